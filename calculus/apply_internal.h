// Private to the apply modules (apply_context.cc, apply_search.cc,
// apply_flat.cc, apply_cascade.cc): the search's storage owned by a context.
#ifndef VANTLE_CALCULUS_APPLY_INTERNAL_H
#define VANTLE_CALCULUS_APPLY_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "calculus/apply.h"
#include "core/label_map.h"
#include "core/parse_table.h"

struct COMP_CONF;

namespace vantle_apply {

// One entry of the path stack: a state being expanded, its cursor over
// candidate steps, and the step that led to it.
struct Entry {
  NETWORK *net;            // network of the state
  uintptr_t state;         // STATE *, or a compacted location
  const ARC *arc;          // next arc to try (arc lists; reduced label sets: the current arc)
  const uint32_t *cands;   // candidate labels (range of a vector state, match-table cell)
  uint32_t label;          // label of the step that led here (EPSILON for the start and returns)
  int32_t in_pos;          // input position before that step
  int32_t cand_count;      // candidates
  int32_t cand_index;      // next candidate
  uint32_t cpos;           // compacted: byte position of the next arc
  uint32_t old_slot;       // flag undo: the register slot before the step
  int32_t attribute;       // flag undo: the slot, -1 when none
  int32_t insert_ref;      // enter: the insert top before; return: the record left
  uint8_t consumed;        // the step consumed the input symbol at in_pos
  uint8_t final;           // the state is final
  uint8_t phase;           // cursor phase
  uint8_t kind;            // how the step was taken
  uint32_t other;          // copy of the arcs: next of the other arcs
  uint32_t other_end;      // and their end
};

// A network entered through an insert flag: where to go on when it ends.
struct InsertRecord {
  NETWORK *outer;     // the network that was left
  uintptr_t dest;     // the state to continue at
  uint8_t dest_final; // whether it is final
  int32_t parent;     // the record below, -1 at the bottom
};

// A read-only contiguous copy of a network's arcs, made for the network
// that is bound while it stays unchanged (its states numbered in list
// order). Each state is one record of 32-bit words, the arcs that can
// match a symbol next to the state's own words, so that visiting a state
// touches one or two cache lines. Records are laid out in the depth-first
// preorder of a walk from the start state (heaviest successors first in a
// network without cycles), and one that fits in a cache line does not
// straddle two. A record holds:
//   the number n of ordinary arcs (input side an ordinary symbol) with
//   the bits FLAT_FINAL, FLAT_SPECIAL (the state has other arcs),
//   FLAT_IDENTITY (every ordinary arc's label is its input symbol) and
//   FLAT_SHORT (every such symbol fits in 16 bits); with FLAT_SPECIAL the
//   number of other arcs;
//   the ordinary arcs sorted by (symbol, list position) as arrays of n:
//   symbols (16-bit with FLAT_SHORT, padded to a word), destination
//   records, labels (left out with FLAT_IDENTITY);
//   with FLAT_SPECIAL the list positions of the ordinary arcs, then the
//   other arcs (EPSILON and its kin, OTHER, flags) in list order, three
//   words each: label, destination record, list position.
// A destination record is the offset of the state's first word. A search
// at a state with input symbol b merges, by list position, the run of b
// among the ordinary arcs with the other arcs: the arcs that can match, in
// list order. For an OTHER passed on by a cascade, every arc in list
// order comes from a second table (label, destination record), indexed by
// state number (found from the record's offset).
constexpr uint32_t FLAT_FINAL = 0x80000000u;
constexpr uint32_t FLAT_SPECIAL = 0x40000000u;
constexpr uint32_t FLAT_IDENTITY = 0x20000000u;
constexpr uint32_t FLAT_SHORT = 0x10000000u;
constexpr uint32_t FLAT_COUNT = 0x00ffffffu;
struct FlatArc {
  uint32_t label;  // the arc's label
  uint32_t dest;   // the destination record
};

// What the search needs of a network, derived once per network.
struct NetView {
  NETWORK *net;
  int kind;                // 0 arc lists, 1 compacted, 2 arc vectors, 3 reduced label set
  ALPH *sigma;             // binary form
  MATCH_TABLE *match;      // kind 3
  RANGE_MAP *range;        // kind 2
  COMP_CONF *conf;         // kind 1 (owned by the search)
  int dense;               // kind 2: vectorized states hold dense vectors, which this search cannot read
  int structural_flags;    // kind 3: some label has an insert, list or apply flag on the input side
  uint32_t *flat_block;    // kind 4: the block that holds the records (owned by the search)
  uint32_t *flat;          // kind 4: the state records, from the block's first cache line
  FlatArc *flat_all;       // kind 4: every arc in list order, by state
  uint32_t *flat_first;    // kind 4: by state number, the first of its arcs in flat_all (one more at the end)
  uint32_t *flat_offsets;  // kind 4: the records' offsets, ascending ...
  uint32_t *flat_numbers;  // ... and their states' numbers
  uint32_t flat_count;     // kind 4: states
  uint32_t flat_start;     // kind 4: the start state's record
};

struct NameText {
  uint32_t offset;  // in the pool
  uint32_t length;  // bytes; UINT32_MAX until made
};

}  // namespace vantle_apply

struct APPLY_SEARCH {
  vantle_apply::Entry *entries;   // the path stack
  int32_t entry_count;
  int32_t entry_capacity;
  uint32_t *input;                // input symbols read so far (NO_LABEL once the end is read)
  int32_t input_count;
  int32_t input_capacity;
  vantle_apply::InsertRecord *inserts;  // records of entered networks
  int32_t insert_count;
  int32_t insert_capacity;
  int32_t insert_top;             // current record, -1 outside inserts
  vantle_apply::NetView *views;   // networks met (bound and inserted)
  int32_t view_count;
  int32_t view_capacity;
  int32_t walk_position;          // while walking a path: the input position the step consumed
  // The network init_apply_net derived its tables from, and what it found.
  NETWORK *bound;
  STATE *bound_start;             // its start state and first state (the compacted block for a compacted one)
  STATE *bound_first;
  int32_t bound_states;
  int32_t bound_arcs;
  uint32_t bound_flags;
  const ALPH *bound_labels;
  int32_t bound_label_len;
  int32_t bound_direction;
  int32_t bound_obey;
  int32_t bound_tag_setting;
  int32_t bound_flags_active;
  int32_t bound_tag_labels;
  NETWORK *flat_candidate;        // the bound network, once checked unchanged: it may be copied
  // Kinds of symbols (plain, consuming nothing, flag) by id, for kind_map.
  SYMBOL_MAP *kind_map;
  uint8_t *kinds;
  int32_t kind_capacity;
  // Names of symbols in the output encoding, by id.
  SYMBOL_MAP *name_map;
  int32_t name_encoding;
  vantle_apply::NameText *names;
  uint32_t name_capacity;
  char *name_pool;
  size_t name_pool_length;
  size_t name_pool_capacity;
};

namespace vantle_apply {

// Kinds of symbols, cached per id by the search.
constexpr uint8_t SYM_PLAIN = 0;
constexpr uint8_t SYM_EPSILON = 1;  // EPSILON, *ALTCHAIN*, **VECTOR_EPSILON**
constexpr uint8_t SYM_FLAG = 2;
constexpr uint8_t SYM_UNKNOWN = 0xff;
// The kind of a symbol of the current map.
uint8_t symbol_kind(APPLY_SEARCH *search, uint32_t id);

// The labels of the network being searched as the search reads them.
struct SearchLabels {
  APPLY_CONTEXT *ctx;
  APPLY_SEARCH *s;
  const uint32_t *in_match;  // label -> input-side symbol, below matched
  uint32_t matched;

  uint8_t kind_of(uint32_t id) { return symbol_kind(s, id); }

  uint32_t input_side(uint32_t label) const {
    return label < matched ? in_match[label] : ctx->input_side(label);
  }
};

// Gives the view of a network in arc lists the contiguous copy of its arcs
// (kind 4), unless the network is too large for one.
void make_flat(SearchLabels labels, NetView &view);

// The input symbol that step index of the current path consumed (see
// walk_apply_path).
uint32_t step_input(APPLY_CONTEXT *context, int32_t index);

// The next symbol of a string input when it is one byte the reader maps
// without looking further (see apply_string_reader): true with *symbol
// set and the cursor moved on; false when the reader must run.
inline bool read_string_byte(APPLY_CONTEXT *context, uint32_t *symbol) {
  const auto byte = static_cast<unsigned char>(*context->cursor);
  if (byte == 0 || byte >= 128) return false;
  const PARSE_TABLE *table = context->parse_table;
  uint32_t id = NO_LABEL;
  if (byte >= 5 && (table == nullptr || !table->multichar) && LABEL_MAP->ascii_ids) {
    id = byte;
  } else if (table != nullptr && table->root != nullptr) {
    const CH_NODE *node = table->root->nodes[byte];
    if (node == nullptr || node->child_count != 0 || node->id == NO_LABEL) return false;
    id = node->id;
  } else {
    return false;
  }
  *symbol = id;
  context->cursor++;
  context->bytes_consumed++;
  return true;
}

APPLY_SEARCH *make_search();
void free_search(APPLY_SEARCH *search);
// Forgets the views (a network may have changed); storage kept.
void forget_views(APPLY_SEARCH *search);
// Forgets the views of every network but the bound one.
void keep_bound_view(APPLY_SEARCH *search);
// The bytes of a symbol's text (EPSILON "0", OTHER "?").
const char *symbol_text(APPLY_SEARCH *search, uint32_t id, uint32_t *length);
// Appends bytes to a thin buffer.
void append_bytes(STRING_BUFFER *buffer, const char *bytes, size_t length);
// The source symbol and the sigma records of an OTHER at position p of a
// sequence.
// Reports a missing argument: "Unexpected NULL pointer in %s.".
bool null_argument(const void *pointer, const char *function);
uint32_t sequence_source(const IO_SEQUENCE *sequence, int32_t p);
VECTOR *sequence_sigmas(const IO_SEQUENCE *sequence, int32_t p);

}  // namespace vantle_apply

#endif
