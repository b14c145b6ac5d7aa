// What conflict resolution has learnt about the languages of rule
// components, kept by content so that each comparison of two languages is
// made once per compilation of the rule list.
//
// Each network is known by its content: its states in list order (the
// start named), each with its finality and its arcs in list order, and its
// sigma (which says what OTHER stands for). Networks with the same content
// (a network and its copies, the results of one operation on the same
// operands) get the same number; a network stored in another form
// (optimized, shared arc lists, vectors, compacted, virtual) gets none and
// is compared afresh each time. A network's number is kept by its address
// until the network is freed or changed in place by an operation of the
// calculus (while the memo holds anything, it is a network listener) or
// forget_language, and a network whose state or arc count changed is read
// again. The comparisons (intersect_p,
// sublanguage_p, the intersection whose words the reports show) leave
// their operands as they were, so a kept answer is the one a new
// comparison would give. A number is given only to a network whose whole
// content matches; once given, it is trusted for the same address while the
// start state and the state and arc counts stay the same, so a caller that
// changes a network in place otherwise (relabels its arcs) calls
// forget_language first.
//
// The words of an intersection, and for two numbered networks whether they
// have a word in common and whether the words of one are all words of the
// other, are found without building anything: each operand's content is
// read once into the sets of labels that lead from each state to each next
// state, and the pairs of states are walked (an operand with EPSILON arcs,
// several arcs of one label at a state, or a pair label with OTHER as a
// member is intersected into a network first, or given to intersect_p or
// sublanguage_p).
//
// Memory: the contents of the distinct networks seen, their label sets
// once they were walked, the examples shown as printed (and the printed
// names of their labels), and a few words per pair compared; released by
// reset_language_memo. Label ids are read as the current label map's: the
// memo empties itself when the map changes.
#ifndef VANTLE_LIB_TWOLEVEL_LANGUAGE_MEMO_H
#define VANTLE_LIB_TWOLEVEL_LANGUAGE_MEMO_H

#include <cstdint>
#include <cstdio>

struct NETWORK;

// Forgets everything (and gives the memory back).
void reset_language_memo(void);
// The network is about to be changed in place: its number is not kept.
// (A freed network is forgotten without it.)
void forget_language(NETWORK *net);
// 1 by default; 0 makes every comparison afresh (for tests that compare).
void set_language_memo(int on);
// 1 by default: the words of an intersection are found by walking the
// pairs of states of its operands; 0 builds the intersection first (for
// tests that compare). Forgets what the memo holds.
void set_example_walk_on_pairs(int on);
// intersect_p and sublanguage_p, answered from the memo when both
// networks were seen.
int memo_intersect_p(NETWORK *a, NETWORK *b);
int memo_sublanguage_p(NETWORK *a, NETWORK *b);
// Writes to stdout the shortest words of the intersection of a and b (at
// most 10, each on a line, labels separated by a space): the shortest
// first, words of one length in the display order of their labels
// (compare_arc_labels), label by label; then "...\n" when there are more.
// stdout is flushed before words not known yet are looked for (anything
// written to stderr meanwhile comes after what was written before), not
// otherwise. Returns the number of words written.
int64_t memo_print_intersection_words(NETWORK *a, NETWORK *b);
// a & b (minimized under minimize 1) and a - b (minimized), new networks;
// a and b are left as they were. a - b is the network minus_fsm makes.
// When neither operand's OTHER stands for a symbol the other names, a is
// deterministic and the difference is not empty, it is made from the walk
// of pairs of states: the product with a dead state on b's side, its
// states that reach no final state left out, merged into classes by
// rounds of signatures when it has few states; the sigma is then
// compacted and the labels listed as minus_fsm does.
NETWORK *intersection_as_is(NETWORK *a, NETWORK *b, int minimize);
NETWORK *memo_minus(NETWORK *a, NETWORK *b);
// Figures of this process: comparisons asked and answered from the memo.
int64_t language_memo_asked(void);
int64_t language_memo_answered(void);
// Differences made from the walk of pairs.
int64_t language_memo_walked(void);

#endif
