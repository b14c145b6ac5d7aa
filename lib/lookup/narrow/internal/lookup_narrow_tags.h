// The tags of a copy whose search branches, read as whole ways
// (lookup_narrow_tags.cc): the states that an analyser's tag arcs lead to
// (arcs that read nothing, or that write other than they read) whose arcs
// go round no loop and end within a few states, each with every way from
// it to a final state listed once, the symbols it reads and writes. The
// walk of a word given as text asks, at a state where tag arcs and a
// word's letter leave, whether the tags can read the rest of the word:
// where none can, the letter's arc is the one to take; where one can,
// the rest of the word is given from there by ways looked up, without a
// search. Internal to the lookup engine.
#ifndef VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_TAGS_H
#define VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_TAGS_H

#include <cstddef>
#include <cstdint>

#include "lib/lookup/narrow/lookup_narrow.h"

namespace lookup_narrow {

// What tag_step finds besides an arc index (or the arc count, none).
constexpr uint32_t kTagsGive = UINT32_MAX - 1;     // tag arcs read the rest of the word: give_rest
constexpr uint32_t kTagsUnknown = UINT32_MAX - 2;  // not known here: the search's way decides

// What tag_step knows of the end of the word walked, made at its first
// need: the hash of the symbols from each of the last kTailBytes bytes to
// the end, where each of those bytes is a symbol with labels (plain).
constexpr uint32_t kTailBytes = 13;
struct WordTail {
  size_t from = SIZE_MAX;  // the first byte covered (SIZE_MAX: not made yet)
  bool plain = false;
  uint32_t hash[kTailBytes + 1];
};

// Of the state at offset `state` of a copy whose search branches (kWidth
// its destination bytes), before the symbol of entry e (see TextTable),
// the rest of the word being word[after, length) (each byte or character
// one symbol through entries): the one arc of a
// letter (that writes what it reads) that reads the symbol, where no tag
// arc can read the rest of the word; the arc count where neither can;
// kTagsGive where a tag arc can read it (and the rest converts, one symbol
// at a time); kTagsUnknown where a tag arc leads to a state that is not
// read as whole ways, or two letters' arcs read the symbol. tail: the
// word's, kept by the walk for the next calls.
template <uint32_t kWidth>
uint32_t tag_step(const Narrow *n, uint32_t state, uint64_t e, const unsigned char *word, size_t after,
                  size_t length, const uint64_t *entries, WordTail *tail);

// Gives the results of the input LOOKUP_ID_SEQUENCE[at, end) (end holding
// LOOKUP_ID_END) from the state at offset `state`, the output written up
// to dst (from end + 1 on), in the order of the depth-first search: the
// arcs of letters followed one by one, tag arcs' results looked up, and
// the search set up at a state where neither does (word and length: the
// word's text, for the search). Where tag_step gave kTagsGive.
template <uint32_t kWidth>
void give_rest(const Narrow *n, uint32_t state, int32_t at, int32_t end, int32_t dst, const unsigned char *word,
               size_t length);

// Since the start of the process: the words whose rest was given so, and
// the tables of ways made.
uint64_t tag_rests_given();
uint64_t tag_tables_made();

}  // namespace lookup_narrow

#endif  // VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_TAGS_H
