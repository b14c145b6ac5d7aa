// The tables that apply reads to match an input symbol against labels:
// range maps and match tables. They are built by the calculus
// (calculus/range_map.h), cached in their network per side and released
// with it; this module holds their records, reads them and frees them.
//
// A range map (networks with arc vectors) gives for each input symbol id
// the labels whose side it can traverse. A match table (networks with a
// reduced label set, whose arcs carry class representatives) gives for a
// class and an input symbol the full labels of the class that the symbol
// can traverse, and the members of every class. A match table keeps only
// its non-empty cells, so its memory grows with the full labels, not with
// the number of classes times the number of symbol ids.
#ifndef VANTLE_CORE_APPLY_TABLES_H
#define VANTLE_CORE_APPLY_TABLES_H

#include <cstdint>

#include "core/vantle_api.h"

struct RANGE {
  int32_t symbol;    // the input symbol id
  int32_t count;     // labels in the range
  uint32_t *labels;  // count label ids, in the order of the network's labels (the map's store)
};

struct RANGE_MAP {
  int32_t size;      // entries of ranges: one per symbol id up to the largest counted, OTHER at least
  RANGE *ranges;     // indexed by symbol id; a symbol that matches nothing has count 0
  uint32_t *store;   // the labels of every range, owned by the map
};

// A run of a match table's label store.
struct MATCH_SPAN {
  uint32_t start;   // first label
  uint32_t length;  // labels
};

// A non-empty cell of a match-table row.
struct MATCH_CELL {
  uint32_t symbol;  // the input symbol
  MATCH_SPAN span;  // the labels it selects
};

// A row of a match table: its non-empty cells, ascending by symbol.
struct RANGE_VECTOR {
  int32_t count;      // cells
  MATCH_CELL *cells;  // count cells (the table's cell store)
};

struct MATCH_TABLE {
  int32_t count;          // the largest class id + 1
  int32_t symbol_count;   // the largest input symbol of the full labels + 1
  int32_t side;           // 1 indexed by lower symbols, 0 by upper ones
  RANGE_VECTOR **rows;    // count slots; null for a class without a row
  MATCH_SPAN *members;    // count spans: the full labels of each class, ascending
  uint32_t *labels;       // the label store the spans point into
  MATCH_CELL *cells;      // the cell store the rows point into
  RANGE_VECTOR *row_store;  // the rows
};

VANTLE_BEGIN_DECLS

// The range of a symbol, or null when the symbol lies beyond the map.
VANTLE_API const RANGE *range_of_symbol(const RANGE_MAP *map, uint32_t symbol);
// The labels of class c that symbol selects, and their number in *count;
// null (count 0) when the class has no row or the cell is empty. O(log
// cells of the row).
VANTLE_API const uint32_t *match_table_cell(const MATCH_TABLE *table, uint32_t class_id, uint32_t symbol,
                                            int32_t *count);
// The full labels of class c, ascending, and their number in *count; null
// (count 0) for a class without members.
VANTLE_API const uint32_t *match_table_members(const MATCH_TABLE *table, uint32_t class_id, int32_t *count);
// 1 when class c has a row.
VANTLE_API int match_table_has_row(const MATCH_TABLE *table, uint32_t class_id);

// Release; null: nothing.
VANTLE_API void free_range_map(RANGE_MAP *map);
VANTLE_API void free_match_table(MATCH_TABLE *table);

VANTLE_END_DECLS

#endif
