/*
 * Answers lookups by returning pointers into the tables' own storage, without copying, so a result
 * is valid only until its table is freed. The match-table readers set the count to 0 before any
 * test, so each null return leaves it 0.
 */
#include "core/apply_tables.h"

#include "core/memory.h"

const RANGE *range_of_symbol(const RANGE_MAP *map, uint32_t symbol) {
  // A symbol inside the map that matches nothing still gets a non-null range, with count 0.
  if (map == nullptr || symbol >= static_cast<uint32_t>(map->size)) return nullptr;
  return &map->ranges[symbol];
}

const uint32_t *match_table_cell(const MATCH_TABLE *table, uint32_t class_id, uint32_t symbol, int32_t *count) {
  *count = 0;
  if (table == nullptr || class_id >= static_cast<uint32_t>(table->count)) return nullptr;
  const RANGE_VECTOR *row = table->rows[class_id];
  if (row == nullptr) return nullptr;
  int32_t low = 0, high = row->count;
  // Cells before low have smaller symbols; cells from high on do not. With symbols 3, 7, 9,
  // seeking 8 ends at low 2, whose 9 differs, giving null.
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (row->cells[middle].symbol < symbol)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == row->count || row->cells[low].symbol != symbol) return nullptr;
  *count = static_cast<int32_t>(row->cells[low].span.length);
  return table->labels + row->cells[low].span.start;
}

const uint32_t *match_table_members(const MATCH_TABLE *table, uint32_t class_id, int32_t *count) {
  *count = 0;
  if (table == nullptr || class_id >= static_cast<uint32_t>(table->count)) return nullptr;
  const MATCH_SPAN span = table->members[class_id];
  if (span.length == 0) return nullptr;
  *count = static_cast<int32_t>(span.length);
  return table->labels + span.start;
}

int match_table_has_row(const MATCH_TABLE *table, uint32_t class_id) {
  return table != nullptr && class_id < static_cast<uint32_t>(table->count) && table->rows[class_id] != nullptr;
}

void free_range_map(RANGE_MAP *map) {
  if (map == nullptr) return;
  vantle_free(map->store);
  vantle_free(map->ranges);
  vantle_free(map);
}

void free_match_table(MATCH_TABLE *table) {
  if (table == nullptr) return;
  // Rows and their cells lie in shared stores, so each store is freed once, never row by row.
  vantle_free(table->rows);
  vantle_free(table->members);
  vantle_free(table->labels);
  vantle_free(table->cells);
  vantle_free(table->row_store);
  vantle_free(table);
}
