// Small builders the replacement compilers share. Each one consumes the
// networks it is given and returns a new or reused network; none is
// exported.
#ifndef VANTLE_CALCULUS_REPLACE_INTERNAL_H
#define VANTLE_CALCULUS_REPLACE_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "calculus/repl_struct.h"
#include "core/alph.h"
#include "core/support.h"
#include "core/net_vector.h"
#include "core/network.h"

namespace vantle::replace {

// The id of a reserved name interned in the input encoding.
uint32_t intern_input(const char *name);

// [a b ...], minimized unless minimize is 0.
NETWORK *cat(std::initializer_list<NETWORK *> nets, int minimize = 1);
// a | b | ..., minimized.
NETWORK *alt(std::initializer_list<NETWORK *> nets);
// a & b & ..., minimized.
NETWORK *meet(std::initializer_list<NETWORK *> nets);
// The cascade a .o. b .o. ... (flags ordinary symbols).
NETWORK *compose(std::initializer_list<NETWORK *> nets, int minimize, int cleanup, int pairwise);
// The same over a vector (the record stays the caller's, networks taken).
NETWORK *compose_vector(NV *nets, int minimize, int cleanup, int pairwise);
// The networks met (united) pairwise, neighbours first, each product
// minimized: each network takes part in about log n products instead of
// one per network, and a product of a few networks stays small where one
// of all would read every network's arcs at each of its states. Taken;
// nets is left empty.
NETWORK *meet_pairwise(vantle::PodArray<NETWORK *> &nets);
NETWORK *unite_pairwise(vantle::PodArray<NETWORK *> &nets);
// acc .o. stage (both taken), made as read until the product holds
// turn_at states, then from the other end (both turned round, the stage
// minimized, the product turned back) until it holds as many, then as read
// whatever it holds.
NETWORK *compose_either_way(NETWORK *acc, NETWORK *stage, int tidy, size_t turn_at);
NETWORK *star(NETWORK *net);
// $a, ~a, ~$a, a - b.
NETWORK *contains(NETWORK *net);
NETWORK *negate(NETWORK *net);
NETWORK *without(NETWORK *net);
NETWORK *minus(NETWORK *a, NETWORK *b);
// a .x. b, minimized.
NETWORK *cross(NETWORK *a, NETWORK *b);
// The one-label network; the empty string; ?*.
NETWORK *sym(uint32_t id);
NETWORK *empty_string();
NETWORK *any_string();
// Any one symbol that the language does not accept.
NETWORK *any_but(NETWORK *net);
// The union of the one-symbol networks of the ids.
NETWORK *syms(const uint32_t *ids, int32_t count);
// [first run*] (run_first false) or [run* first] (true), for plain
// distinct run symbols other than first: two states, the arc on first and
// the run's loops, built directly (minimal, though not claimed so: the
// concatenations that read it minimize).
NETWORK *with_run(uint32_t first, const uint32_t *run, size_t count, bool run_first);
// Refused: a symbol of first directly followed by one of then.
struct Refusal {
  const uint32_t *first;
  int32_t first_count;
  const uint32_t *then;
  int32_t then_count;
};
// ~$[F1 T1 | F2 T2 | ...] for the refusals (plain symbols, each list
// not empty), minimized: a state for each set of symbols that the last
// one refuses after it.
NETWORK *without_pairs(const vantle::PodArray<Refusal> &refused);
// INS .o. net, where INS inserts the symbols of ids anywhere (their
// replacement by the empty string everywhere, inverted), minimized: a plain
// acceptor that knows each of the symbols (or has no OTHER) only reads
// nothing on the upper side of its arcs of them; another is composed.
// Consumes net.
NETWORK *insert_anywhere(NETWORK *net, const vantle::PodArray<uint32_t> &ids);
// net .o. [ids -> 0] for a net whose lower side holds the ids only as
// symbols of their own (none stands for OTHER): each arc that writes one
// of them writes nothing instead, relabelled in place, the states and
// arcs kept (an arc that reads nothing either becomes an EPSILON arc).
// The composition would walk the product with the one-state deleter, a
// copy of the network.
NETWORK *delete_below(NETWORK *net, const vantle::PodArray<uint32_t> &ids);
// net with loops of the labels at its states (ignore_labels_fsm).
NETWORK *ignore_ids(NETWORK *net, const uint32_t *ids, int32_t count, int internal, int side, int minimize = 1);
// The same with the ids of a list; net itself when the list is empty.
NETWORK *ignore_list(NETWORK *net, const vantle::PodArray<uint32_t> &ids, int internal, int side, int minimize = 1);
NETWORK *reverse(NETWORK *net);

// The relation of a rule pair: U .x. L, or with a marker function U to
// the function of U (a function that already gives a relation, as the case
// functions do, gives it as it is). U and L stay the caller's.
NETWORK *pair_relation(NETWORK *upper, NETWORK *lower, uint32_t marker_function);

// The strings of the domain that contain no string of the pattern
// (without_within) or that are not strings of the pattern
// (complement_within). The pattern may be nondeterministic: only the part
// of its subset construction that the domain reaches is made, where ~$P
// alone would determinize all of it. The domain is kept, the pattern
// consumed.
NETWORK *without_within(NETWORK *domain, NETWORK *pattern);
NETWORK *complement_within(NETWORK *domain, NETWORK *pattern);
// The strings of the domain (consumed) that contain no string of any of
// the patterns (searched true, as without_within) or that are none of
// their strings (as complement_within); the patterns consumed, the list
// emptied. All the patterns are taken out at once while that product stays
// within a few times the domain's states; otherwise each in turn. A
// pattern that reads a bracketed upper from anywhere tracks, in its
// subset construction, each upper begun and not yet ended: the uppers of
// every bracket pair at once can make sets of all their places, where
// those of one pair make sets of a few, and the domain that the next
// pattern is read in has shrunk.
NETWORK *within_each(NETWORK *domain, vantle::PodArray<NETWORK *> &patterns, bool searched);

// The paths of the transducer (kept) whose lower strings contain no
// string of any of the patterns (searched true) or are none of their
// strings, with their labels: the transducer composed with within_each of
// its lower side, without making that side. The product is walked on the
// transducer's lower side, each path kept or cut by its own lower string.
// The patterns are consumed and the list emptied; null, the list
// untouched, when the patterns hold a symbol the transducer does not
// know or a network is of a form the walk does not read.
NETWORK *lower_within_each(NETWORK *transducer, vantle::PodArray<NETWORK *> &patterns, bool searched);

// The intersection of the acceptors (consumed, the list emptied),
// minimized. Plain deterministic ones are met in one product walk whose
// states are tuples of theirs: meeting them a pair at a time makes each
// pair's product, which may be far larger than the whole (two contexts
// that each leave the other's brackets free).
NETWORK *meet_at_once(vantle::PodArray<NETWORK *> &nets);

// 1 when the language holds the empty string.
bool accepts_empty(const NETWORK *net);
bool is_transducer(const NETWORK *net);
// 1 when some network of the vector is compacted / is a transducer.
bool any_compacted(const NV *nets);
bool any_transducer(const NV *nets);
// The final states of net lose their arcs (in place); the result is
// minimized again when anything was cut.
NETWORK *cut_after_finals(NETWORK *net);
// 1 when the symbol is in the network's sigma.
bool in_sigma(NETWORK *net, uint32_t id);
void sigma_add(NETWORK *net, uint32_t id);
void sigma_drop(NETWORK *net, uint32_t id);
// Adds the symbols of from's sigma to to's.
void add_sigma_of(NETWORK *to, NETWORK *from);
// Appends the labels of the network's sigma other than OTHER and EPSILON
// (none for a null network).
void sigma_label_ids(NETWORK *net, vantle::PodArray<uint32_t> *ids);

// What the compilers give for a record they cannot take, the record
// freed: the empty network after refusing the reserved names its networks
// hold or after the error for a compacted network, ?* after the warning
// for a transducer. Null, the record untouched, when they can take it.
NETWORK *refused_record(REPL_STRUCT *record);

// The rules of a record of quadruples as a record of pairs, when every
// context holds everywhere (a missing side, or one with the empty string)
// and the rules are ones that the compiler without contexts reads alike:
// ->, <-, <-> and their optional forms, no insert clause, no dotted side.
// The pairs are taken from the record, which the caller still frees.
// Otherwise null, the record untouched.
REPL_STRUCT *rules_without_contexts(REPL_STRUCT *record);

// Fewer rules of one record of quadruples, for the same relation, among
// rules with the same upper and lower sides (a rule with several contexts
// is a quadruple for each): a rule is left out when another one's
// contexts hold wherever its own do ("_ , a _ b" or "a _ , b a _ b" need
// only the first), and two whose contexts of one side hold in the same
// places become one with the union of their other sides ("a _ b , a _ c"
// is "a _ [b | c]"), until neither applies. Rules are grouped by the
// shapes of their sides, and only rules of one group compared. Nothing
// changes when a network holds the insert marker or a context is a
// transducer (the compiler refuses those), nor for a two-way rule with an
// empty side, whose insertions the rules it is written as may count. The
// record is changed in place; the rules left keep their order.
void drop_subsumed_rules(REPL_STRUCT *record);

}  // namespace vantle::replace

#endif  // VANTLE_CALCULUS_REPLACE_INTERNAL_H
