// The minimal network of a set of label sequences.
//
// seqs_to_net takes label sequences one at a time from a source (the
// word-list and spaced-text readers, the mapping functions of the
// regular-expression language) and builds the minimal deterministic network
// that accepts exactly those sequences, each taken as one path.
//
// How: the builder takes the sequences in one fixed order of labels (a
// label that is one character by its code point, any other after every
// character by its id), so that a word list sorted by its bytes comes in
// order. While the sequences come in that order they are added one after
// another along the path of the last one; a state that the sorted input
// has left can never change again, so it is frozen at once: looked up in a
// register of frozen states by its finality and its arcs (label and
// destination), and replaced by the equal state found there or registered
// itself. Frozen states are kept in flat arrays (8 bytes an arc), so memory
// stays near the size of the minimal network, never the whole trie; the
// network's states and arcs are made once, from the frozen states, at the
// end. From the first sequence out of order on, the sequences are stored
// compactly, each label's place in the order written in a UTF-8-like
// variable-length form (1 to 5 bytes, never a zero byte) and the sequence
// ended by a zero byte, so that sorting the byte strings sorts the
// sequences, a sequence before its extensions. When the stored sequences
// pass a round limit (see seqs_round_limit), and at the end, they are
// sorted and merged, in order, with the words built so far into a new
// minimal network, and storing starts afresh.
//
// Costs: O(L) expected for building, L the total length of the sequences;
// for stored sequences O(L log) more for sorting (a multikey quicksort on
// the stored bytes, explicit stacks only); a round merge adds the length of
// the words built so far.
#ifndef VANTLE_FORMATS_SEQS_TO_NET_H
#define VANTLE_FORMATS_SEQS_TO_NET_H

#include <cstddef>
#include <cstdint>

#include "core/network.h"
#include "core/vantle_api.h"

// The source of sequences: returns the next sequence, an array of label ids
// ended by NO_LABEL (0xffffff), which must stay valid until the next call;
// null when there are no more. data is the caller's word, passed through.
typedef const uint32_t *(*SEQ_SOURCE)(void *data);

VANTLE_BEGIN_DECLS

// The minimal network of the sequences that next hands out (called until it
// returns null). EPSILON ids are skipped; a sequence that is empty (or all
// EPSILON) makes the start state final; a sequence given twice is one path.
// Any label ids of the current label map are taken, pairs included; a
// sequence holding an id the map does not have is reported as
// "binary_labels_add_to: Unexpected label: %d" and left out. The result is
// owned by the caller and never null: no sequence at all gives the
// empty-language network (null_fsm). It is built under the current label
// map; its labels (label form) are those on its arcs, its sigma is made from
// them, its arity is the largest of theirs and its has-flags bits are set.
// It is flagged deterministic, epsilon-free, loop-free, pruned and minimized.
// Arc lists are in descending order of label id. Out of memory: the process
// ends with "Out of memory: SEQS_TO_NET" (or a cell heap's own tag).
// With the setting verbose on, "." goes to standard error (flushed) after
// every 100th sequence, and each round merge before the last is announced
// as "%lld words so far. Compressing intermediate nets.\n" (then a newline
// on standard error); after at least 100 sequences a newline ends the dots.
VANTLE_API NETWORK *seqs_to_net(SEQ_SOURCE next, void *data);

VANTLE_END_DECLS

namespace vantle {

// The bytes of stored sequences that start a round merge: at least this
// many, and at least as many as the words built so far take. 0 restores the
// default (1 GiB). Tests set it low to force many rounds; the result does
// not depend on it. Returns the previous value.
size_t set_seqs_round_limit(size_t bytes);

}  // namespace vantle

#endif  // VANTLE_FORMATS_SEQS_TO_NET_H
