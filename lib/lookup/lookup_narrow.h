// Narrow copies: what the copies made from a network's states
// (lookup_narrow.cc) and those read straight from a file
// (lookup_narrow_file.cc) share. Internal to the lookup engine.
#ifndef VANTLE_LIB_LOOKUP_LOOKUP_NARROW_H
#define VANTLE_LIB_LOOKUP_LOOKUP_NARROW_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/network.h"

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
  uint32_t destination_bytes;    // of a destination in the bytes: 3, or 4 in a large copy
  uint32_t start;                // cell of the start state's header
  uint8_t has_start;
  uint8_t stateless;             // read straight from a file: the network has no states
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
// false when a label does not qualify.
bool fill_label_tables(Narrow *n, const uint32_t *labels, uint32_t count);
// A copy of the network, without content yet; freed by free_narrow.
Narrow *new_narrow(NETWORK *net);
void free_narrow(Narrow *n);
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
// The search of a copy read from a file (lookup_narrow_file.cc); always
// true.
bool search_bytes(const Narrow *n);

}  // namespace lookup_narrow

#endif
