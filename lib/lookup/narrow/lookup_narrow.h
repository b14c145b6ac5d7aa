// Narrow copies, the lookup engine's byte form: the entries that the rest
// of the engine calls, then what the copies made from a network's states
// (lookup_narrow.cc) and those read straight from a file
// (lookup_narrow_file.cc) share with the searches that walk them.
#ifndef VANTLE_LIB_LOOKUP_NARROW_LOOKUP_NARROW_H
#define VANTLE_LIB_LOOKUP_NARROW_LOOKUP_NARROW_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/network.h"
#include "lib/lookup/lookup_engine.h"

struct BINARY_INPUT;

// Narrow copies (lookup_narrow.cc): the packed form of a network whose
// search never branches (no label reads nothing or OTHER, no state reads
// a symbol on two arcs, at most 256 labels), arcs in 4 bytes, walked for
// a strategy of that network alone; read straight from a file, also of a
// network whose labels read nothing or a symbol, searched depth first.
// Makes the copy; false when the network does not qualify.
bool make_narrow_network(NETWORK *net);
bool network_narrow_p(const NETWORK *net);
// Whether the network was read straight into its copy and has no states
// (only the copy can search it).
bool network_stateless_p(const NETWORK *net);
void drop_narrow_network(const NETWORK *net);
// Frees the copies (those of stateless networks too when asked).
void free_narrow_networks(bool stateless_too);
// The search of a strategy of one network with a copy: false, with
// nothing done, when it has none.
bool search_narrow(NV *strategy);
// The networks of a network file's stream, as networks_from_stream reads
// them; with LOOKUP_READ_NARROW, a file of one network that qualifies is
// read into its copy.
NV *lookup_networks_from_stream(FILE *file);
// The next record of a network file's input, as network_from_stream reads
// it; with LOOKUP_READ_NARROW, a record that qualifies is read into its
// copy (a network searched alone: the caller knows).
NETWORK *lookup_network_from_input(BINARY_INPUT *in);
// Copies read from a file that would take more than this many bytes with
// destinations of three bytes take four (2^24, the most that three cover,
// unless a test asks for less).
void lookup_set_narrow_wide_from(uint32_t bytes);
// While a copy is read from a file, destinations behind the walk are found
// from an offset kept for every 16th state, or every 32nd or 64th: as
// many as this where they can (2^15 unless a test asks for fewer).
void lookup_set_narrow_offsets(uint32_t offsets);
// Copies with destinations of three bytes keep the offsets of states that
// arcs lead back to packed (an offset and its state number's high bits in
// a word) where the packing holds their numbers and they have fewer states
// than this (2^32 - 1 unless a test asks for fewer); the others keep them
// in a table of numbers and offsets, as copies of four bytes do.
void lookup_set_narrow_packed_below(uint32_t states);
// Copies read from a file of this many bytes or more are mapped from the
// system on their own, offered to its huge pages (1 MiB, half a huge page,
// unless a test asks for less).
void lookup_set_narrow_mapped_from(size_t bytes);
// The walks of words given as text over a copy whose search branches
// settle the states where tag arcs leave by the ways of the tags, listed
// once per state they lead to (on unless a test asks for the search's way
// alone).
void lookup_set_tag_ways(bool on);
// A file's arc section is read into a copy this many bytes at a time
// (2^16, at least 32: a test asks for fewer so that arcs straddle blocks).
void lookup_set_narrow_block(uint32_t bytes);
// While a copy is laid out, the states' counts are held in chunks of this
// many states, released as the layout passes them: the highest power of
// two within it from 64 to 2^17 (2^17 unless a test asks for fewer).
void lookup_set_narrow_info_chunk(uint32_t states);

namespace lookup_narrow {

constexpr uint32_t kMaxLabels = 256;
constexpr uint32_t kFirstPlainSymbol = DET_EPSILON + 1;

// One copy.
struct Narrow {
  NETWORK *net;
  uint32_t *cells;
  uint32_t cell_count;
  uint8_t *bytes;                // a copy read from a file: its bytes, instead of cells
  uint32_t byte_count;
  size_t mapped_bytes;           // of bytes mapped from the system directly (0: allocated)
  uint32_t destination_bytes;    // of a destination in the bytes: 3, or 4 in a large copy
  uint32_t start;                // cell of the start state's header
  uint8_t has_start;
  uint8_t stateless;             // read straight from a file: the network has no states
  // Labels that read nothing, or several labels that read one symbol: the
  // search of a copy read from a file may branch (a label that reads
  // nothing has EPSILON as its input symbol).
  uint8_t branching;
  uint32_t silent;  // the label indices below this read nothing
  // Of a copy whose search branches: states with this many arcs or more
  // keep them in the order of their label indices (0: none do).
  uint32_t sorted_from;
  uint32_t label_count;
  // Label indices are numbered in the order of their input symbols, so
  // that arcs sorted by index are sorted by symbol.
  uint32_t key[kMaxLabels];      // per label index: its input symbol
  uint32_t written[kMaxLabels];  // per label index: the symbol it writes, EPSILON for none
  uint8_t index_of[kMaxLabels];  // per place in the network's labels: its label index
  // Per symbol x below symbol_limit: the first label index whose input
  // symbol is x or more (symbol_limit + 1 entries); null when the symbols
  // reach 2^16.
  uint16_t *first_index;
  uint32_t symbol_limit;
  uint32_t index_cells;           // cells of a direct index: a byte per label index
  uint8_t writes_input;           // every label writes the symbol it reads
  uint8_t reads_write_input;      // every label that reads a symbol writes it (those that read nothing, anything)
  uint64_t serial;                // one number per copy made, never the same twice
  // Of a copy whose search branches: offsets of states that arcs reading
  // nothing lead to and that are tails (tail_from), by tail_slot (a slot
  // keeps the last one put there; UINT32_MAX where none is), so that a
  // search that asks whether such an arc may read on mostly finds the
  // answer in one load.
  uint32_t tails[256];
};

// What a search reads to find the label indices of a symbol, taken from a
// copy into a local (whose fields the search's stores cannot change).
struct SymbolRanges {
  const uint16_t *first_index;
  uint32_t symbol_limit;
  const uint32_t *key;
  uint32_t label_count;

  explicit SymbolRanges(const Narrow *n)
      : first_index(n->first_index), symbol_limit(n->symbol_limit), key(n->key), label_count(n->label_count) {}

  // The label indices [*lo, *hi) whose input symbol is x.
  void of(uint32_t x, uint32_t *lo, uint32_t *hi) const {
    if (first_index != nullptr) {
      if (x < symbol_limit) {
        *lo = first_index[x];
        *hi = first_index[x + 1];
      } else {
        *lo = *hi = 0;
      }
      return;
    }
    *lo = static_cast<uint32_t>(std::lower_bound(key, key + label_count, x) - key);
    *hi = static_cast<uint32_t>(std::upper_bound(key + *lo, key + label_count, x) - key);
  }
};

// The label tables of a copy, from the network's labels in label form;
// false when a label does not qualify. silent: labels that read nothing
// qualify (a copy read from a file, whose search may branch).
bool fill_label_tables(Narrow *n, const uint32_t *labels, uint32_t count, bool silent);
// A copy of the network, without content yet; freed by free_narrow.
Narrow *new_narrow(NETWORK *net);
void free_narrow(Narrow *n);
// The states of a copy whose search branches with two arcs or more keep
// them in the order of the file, which is the search's, each with its
// destination; in their header, the bit that says so of an arc to the
// state that follows says instead that the state is plain: each of its
// arcs that read nothing leads to a state without arcs, at once or
// through a few states of one such arc (tail_from), and no two read one
// symbol, so that before the end of the input at most one arc applies.
// Sorts the arcs of those with `dense` arcs or more (0: none) by label
// index, the order of the arc vectors of a vectorized state (those that
// read nothing first), and marks the plain states.
void mark_states(Narrow *n, uint32_t states, uint32_t dense);
// Gives n bytes for a copy of `size` bytes read from a file, mapped on
// their own from `mapped_from` bytes on; freed by free_narrow.
void make_narrow_bytes(Narrow *n, size_t size, size_t mapped_from);
// The copies kept (the registry owns them): their number, one of them,
// a new one (replacing any copy of a network at its network's address),
// and the removal of one (freed; the last copy takes its place).
size_t narrow_count(void);
Narrow *narrow_at(size_t i);
void keep_narrow(Narrow *n);
void drop_narrow_at(size_t i);
// Ends the output written from dst's start (end + 1) and hands it to the
// printer; a sequence that cannot grow is cut with a warning.
void print_narrow_result(int32_t end, int32_t dst);
// Notes the result written up to dst where a search's results are being
// kept (lookup_narrow_kept.cc): true, and no more are noted until
// resume_noting (the printer's own searches are not), else false.
bool note_narrow_result(int32_t dst);
void resume_noting();
// Whether note_narrow_result notes the next result.
extern bool noting_results;
// Forgets the walks of words given as text (lookup_narrow_walk.cc) left
// under way by a printer that ended the run (an exception through them),
// and the results they were keeping, as the copies are freed.
void forget_walks_under_way();
// The label indices [*lo, *hi) whose input symbol is x.
inline void index_range(const Narrow *n, uint32_t x, uint32_t *lo, uint32_t *hi) {
  if (n->first_index != nullptr) {
    if (x < n->symbol_limit) {
      *lo = n->first_index[x];
      *hi = n->first_index[x + 1];
    } else {
      *lo = *hi = 0;
    }
    return;
  }
  const uint32_t *key = n->key;
  *lo = static_cast<uint32_t>(std::lower_bound(key, key + n->label_count, x) - key);
  *hi = static_cast<uint32_t>(std::upper_bound(key + *lo, key + n->label_count, x) - key);
}

// The first byte of a state of a copy read from a file: a chain byte, a
// hop byte or a header whose arc count, below kWideCount, is in bits 2-5
// (lookup_narrow_file.cc).
constexpr uint32_t kChain = 0x80;
constexpr uint32_t kHop = 0x40;
constexpr uint32_t kWideCount = 15;
// Bytes after a copy's own, zero: an eight-byte read at its last state,
// or a sixteen-byte one after any state's first byte, stays within the
// copy's memory.
constexpr uint32_t kPadding = 24;
// A destination of such a copy, kWidth bytes least significant first.
template <uint32_t kWidth>
inline uint32_t destination_at(const uint8_t *at) {
  uint32_t v;
  memcpy(&v, at, sizeof v);
  return kWidth == 3 ? v & 0xffffffu : v;
}
// The label index that a chain or hop byte holds.
inline uint32_t single_label(uint32_t header) { return header & ((header & kChain) ? kChain - 1 : kHop - 1); }
// The destination of the arc of the chain or hop byte `header` at offset
// `to` of a copy's bytes: the state after it, or the one its bytes name.
template <uint32_t kWidth>
inline uint32_t single_destination(const uint8_t *bytes, uint32_t to, uint32_t header) {
  return (header & kChain) ? to + 1 : destination_at<kWidth>(bytes + to + 1);
}
// Of a copy whose search branches, the way from the state at `to`,
// entered by an arc that reads nothing (label index below `silent`),
// through at most kTailStates states of one such arc, none final, to a
// state without arcs (a word's last tags): the labels of those arcs in
// labels[0, n), n returned, and the state without arcs in *leaf; kNoTail
// where the way leads elsewhere. Eight such states hold the runs of tags
// that analysers write after a word (the checks of what a state may read
// follow runs of such arcs as far, and two states more).
constexpr uint32_t kTailStates = 8;
constexpr uint32_t kNoTail = UINT32_MAX;
template <uint32_t kWidth>
inline uint32_t tail_from(const uint8_t *bytes, uint32_t to, uint32_t silent, uint32_t *labels, uint32_t *leaf) {
  for (uint32_t n = 0;; n++) {
    const uint32_t header = bytes[to];
    if (header <= 3) {
      *leaf = to;
      return n;
    }
    if (n == kTailStates) return kNoTail;
    uint32_t label = 0;
    if (header >= kHop) {  // a chain or hop byte
      label = single_label(header);
      to = single_destination<kWidth>(bytes, to, header);
    } else if ((header >> 2) == 1 && !(header & 1u)) {  // one arc after the header, not final
      label = bytes[to + 1];
      to = (header & 2u) ? to + 2 : destination_at<kWidth>(bytes + to + 2);
    } else {
      return kNoTail;
    }
    if (label >= silent) return kNoTail;
    labels[n] = label;
  }
}
// The slot of Narrow::tails of the state at offset `at`.
inline uint32_t tail_slot(uint32_t at) { return (at * 0x9E3779B1u) >> 24; }
// The size of the state at `state` of a copy read from a file (whose next
// byte may be read: the copy ends in padding). Without branches: the
// layout's scans meet the three forms in no order a predictor learns.
inline uint32_t bytes_at(uint32_t width, const uint8_t *state) {
  const uint32_t header = state[0];
  const uint32_t wide = ((header >> 2) & 0xfu) == kWideCount ? 1 : 0;
  const uint32_t count = ((header >> 2) & 0xfu) + (state[1] & (0u - wide));
  const uint32_t general = 1 + wide + count + width * (count - ((header >> 1) & 1u));
  const uint32_t single = (header & kHop) ? 1 + width : general;
  return (header & kChain) ? 1 : single;
}

// The end of the input in LOOKUP_ID_SEQUENCE, where a label of the copy
// reads each of its symbols; -1 where one is read by none (most words
// converted to their ids hold a symbol that the copy does not know, and
// nothing is found), nothing walked (nothing reads EPSILON).
int32_t read_input_end(const Narrow *n);
// The search of a copy read from a file whose search branches
// (lookup_narrow_branching.cc); always true.
bool search_branching(const Narrow *n);
// Since the start of the process: the steps that such searches have taken
// in walks (states passed without a branch point), and the results they
// have given at the end of the input without one.
uint64_t branching_walk_steps();
uint64_t branching_ends_given();
// The search of a copy read from a file (lookup_narrow_file.cc): one
// walk, or for a copy whose search branches the depth-first search's
// results in its order; always true.
bool search_bytes(const Narrow *n);
// The writer of a result that is the word looked up (length bytes).
using OwnText = void (*)(const char *word, size_t length);
// The walk of a word given as text (length bytes, a zero byte after them)
// over a copy read from a file whose search does not branch, each byte or
// character one symbol through byte_ids (lookup_byte_ids), as the search
// of the word's ids does it after its conversion; the ids are left in
// LOOKUP_ID_SEQUENCE as the conversion leaves them. A copy whose labels
// that read write what they read hands a result whose symbols are named
// by their bytes to own_text (when not null; the printer is then
// write_result_text) instead of the printer. -1 when the
// word is to be converted or the id buffer has no room for twice the word
// (nothing done), else whether it was found (lookup_narrow_search.cc).
int walk_text(const Narrow *n, const unsigned char *word, size_t length, const LookupByteIds &byte_ids,
              OwnText own_text);
// The copy of the network, or null.
const Narrow *narrow_of(const NETWORK *net);

// The states of a copy read from a file, one after the other from the
// first (the start state), as they lie in its bytes: whether each is final
// and its arcs in the order of the copy, each a label index and the offset
// of the state it leads to.
class CopyStates {
 public:
  explicit CopyStates(const Narrow *n) : n_(n) {}
  // Moves to the next state (at first, the first); false past the last.
  bool next();
  uint32_t offset() const { return at_; }
  bool final() const { return final_; }
  uint32_t arc_count() const { return count_; }
  uint32_t label(uint32_t i) const;
  uint32_t destination(uint32_t i) const;

 private:
  const Narrow *n_;
  uint32_t at_ = 0;
  uint32_t next_at_ = 0;  // the offset of the state after this one
  uint32_t count_ = 0;
  uint32_t labels_ = 0;   // the offset of the label bytes, or of the chain or hop byte
  uint32_t targets_ = 0;  // the offset of the destinations
  bool final_ = false;
  bool chain_ = false;    // one arc, to the state that follows
  bool next_ = false;     // arc 0 leads to the state that follows
};

}  // namespace lookup_narrow

#endif
