// Network analysis: read-only summaries of a network that the programs
// print, and the refusal of compacted operands for operations over a net
// vector.
//
//   label tallies   how often each label (or symbol) occurs on the arcs,
//                   or over all the words of a side (make_label_stats,
//                   make_word_label_stats);
//   arc histogram   how many states have how many arcs (new_arc_histogram);
//   side loops      the loops on which one side of a transducer is empty
//                   (collect_side_loops).
//
// Counts are 64-bit: a network can have more than 2^31 words. Every walk
// here uses explicit stacks and works for any number of states. Running
// out of memory ends the process with "Out of memory: TAG" and the tags
// named below.
#ifndef VANTLE_CALCULUS_ANALYSIS_H
#define VANTLE_CALCULUS_ANALYSIS_H

#include <cstdint>

#include "core/lab_vector.h"
#include "core/network.h"
#include "core/tallies.h"
#include "core/vantle_api.h"

struct NV;

VANTLE_BEGIN_DECLS

// Tally over the arcs. split 0: one count per arc label (pairs as they
// are; EPSILON arcs count as EPSILON), one entry per id up to the highest
// id of the labels alphabet. split 1: one count per symbol, a pair
// counting its upper and its lower symbol, each unless it is EPSILON, one
// entry per position of the sigma (binary form). A missing alphabet gives
// one entry. An id beyond the entries is reported, once per tally, as
// "Incorrect size of alphabet tally in MAKE_LABEL_STATS." and not counted.
// The arcs of vectorized states count the labels of their positions; a
// compacted network counts the states reached from its start. The caller
// owns the result (free_label_stats). Null: reported, null.
VANTLE_API LABEL_STATS *make_label_stats(NETWORK *net, int split);
// Tally over the words of a side (0 upper, 1 lower: one entry per
// position of the sigma; 2: whole labels, one entry per id of the labels),
// listed by collect_word_labels with the settings word_loop_limit,
// obey_flags and show_flags. There are always entries up to the label "*",
// which marks words that went around a loop. Owned by the caller.
VANTLE_API LABEL_STATS *make_word_label_stats(int side, NETWORK *net);
// Frees the entries and the record; null: nothing.
VANTLE_API void free_label_stats(LABEL_STATS *stats);
// Sorts the entries by count, descending, then by id, ascending.
VANTLE_API void sort_label_stats(LABEL_STATS *stats);

// The arc histogram of net. A network that is neither vectorized nor
// compacted is pruned first (prune_fsm). The states are counted before
// anything is stored, so a wrong state count never leads past an array:
// when it differs from the states found, the warning "State count is set
// incorrectly.\n    Should be %lld but set to %lld. Error corrected."
// (found, recorded) is given and the count is corrected. A vectorized
// state counts its non-empty positions. Owned by the caller
// (free_arc_histogram). Null: reported, null.
VANTLE_API ARC_HISTOGRAM *new_arc_histogram(NETWORK *net);
VANTLE_API void free_arc_histogram(ARC_HISTOGRAM *histogram);

// Collects into table the label sequences of the loops on which side (0
// upper, 1 lower) is empty: every arc of the loop has EPSILON on that side
// (*ALTCHAIN* arcs, the continuations of optimized arc lists, are followed
// without a label). The candidates are the destinations of such arcs, each
// once, taken last found first; from each, a depth-first search collects
// the labels of every loop back to it, in depth-first order, passing
// through no earlier candidate; a sequence that equals no member of the
// table already is added as the next member ("MAKE_LAB_VECTOR" for members
// the table lacks). The search stops when the candidates are done or the
// table holds as many sequences as it had members at the call. States
// outside the candidate's strongly connected part of the side-empty arcs
// are never entered, so side-empty paths without loops cost linear time.
// Works on any storage (through the arc iterator) and leaves the network
// untouched. 1 when some loop was found, else 0. The caller empties the
// table after printing it.
VANTLE_API int collect_side_loops(NETWORK *net, int side, LAB_VECTOR_TABLE *table);

// Refuses an operation over a vector that holds a compacted network:
// reports "Cannot apply '%s' to a compacted net. Please uncompact first."
// with the operation's name as an error, frees every distinct network of
// nets once (a network standing in two slots is freed once) and empties
// its slots, and returns the empty-language network (null_fsm). Callers
// pass only the networks they own: an operation asked to work on copies
// passes none of the caller's networks (a null vector is allowed) and
// tests for compaction before it copies anything.
VANTLE_API NETWORK *compacted_nv_error(NV *nets, const char *operation);

VANTLE_END_DECLS

namespace vantle {

// Adds one occurrence of id to the tally; false (nothing counted) when id
// lies beyond its entries. Internal to the library.
bool count_label(LABEL_STATS *stats, uint32_t id);

}  // namespace vantle

#endif  // VANTLE_CALCULUS_ANALYSIS_H
