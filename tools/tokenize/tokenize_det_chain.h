// The deterministic tokenizer's pending output: chains of output cells,
// newest first, each cell holding one label or a run of labels, shared by
// reference counts between the configurations with a common output
// history; the pending run of a lone configuration; writing a chain out.
// Inline, for the general step and the lone configuration's loop alike.
#ifndef VANTLE_TOOLS_TOKENIZE_TOKENIZE_DET_CHAIN_H
#define VANTLE_TOOLS_TOKENIZE_TOKENIZE_DET_CHAIN_H

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/tokenize/tokenize_det_run.h"
#include "tools/tokenize/tokenize_internal.h"

namespace det_tokenizer {

inline void reserve_run(TOK_RUN *labels, size_t count) {
  if (count <= labels->capacity) return;
  size_t capacity = labels->capacity < 64 ? 64 : labels->capacity * 2;
  if (capacity < count) capacity = count;
  void *grown = realloc(labels->ids, capacity * sizeof(uint32_t));
  if (grown == nullptr) {
    flush_output();
    fputs("Out of memory: Tokenizer pending output\n", stderr);
    tokenize_exit(1);
  }
  labels->ids = static_cast<uint32_t *>(grown);
  labels->capacity = capacity;
}

// Empties the pending run; a large block is given back.
inline void clear_pending(void) {
  TOK_RUN &pending = run->pending;
  pending.count = 0;
  pending.has_boundary = false;
  if (pending.capacity > (size_t{1} << 16)) {
    free(pending.ids);
    pending = TOK_RUN{};
  }
}

// A cell for the label (kNoRun) or the run in front of the chain, taking
// over one hold on it.
inline TOK_OUT_CELL *new_chain_cell(uint32_t label, uint32_t run_index, bool boundary, TOK_OUT_CELL *chain) {
  TOK_OUT_CELL *cell = run->cells.take();
  cell->label = label;
  cell->refs = 1;
  cell->next = chain;
  cell->run = run_index;
  cell->has_boundary = boundary || (chain != nullptr && chain->has_boundary);
  return cell;
}

inline TOK_OUT_CELL *new_out_cell(uint32_t label, TOK_OUT_CELL *chain) {
  return new_chain_cell(label, kNoRun, label == run->boundary, chain);
}

inline void free_out_cell(TOK_OUT_CELL *cell) {
  if (cell->run != kNoRun) {
    free(run->runs[cell->run].ids);
    run->runs[cell->run] = TOK_RUN{};
    run->free_runs.push_back(cell->run);
  }
  run->cells.give(cell);
}

// The labels of a chain, newest first.
struct ChainCursor {
  const TOK_OUT_CELL *cell;
  size_t left;  // labels of a run cell not given yet
};

inline size_t labels_of_cell(const TOK_OUT_CELL *cell) {
  return cell != nullptr && cell->run != kNoRun ? run->runs[cell->run].count : 0;
}

inline ChainCursor chain_cursor(const TOK_OUT_CELL *chain) { return ChainCursor{chain, labels_of_cell(chain)}; }

inline bool next_chain_label(ChainCursor *cursor, uint32_t *label) {
  while (cursor->cell != nullptr) {
    const TOK_OUT_CELL *cell = cursor->cell;
    if (cell->run == kNoRun) {
      *label = cell->label;
      *cursor = chain_cursor(cell->next);
      return true;
    }
    if (cursor->left > 0) {
      *label = run->runs[cell->run].ids[--cursor->left];
      if (cursor->left == 0) *cursor = chain_cursor(cell->next);
      return true;
    }
    *cursor = chain_cursor(cell->next);
  }
  return false;
}

// From the cell on, while no one refers to a cell: frees it and lets go
// of the older one.
inline void tok_release_out_chain(TOK_OUT_CELL *cell) {
  while (cell != nullptr && cell->refs == 0) {
    TOK_OUT_CELL *next = cell->next;
    if (next != nullptr) next->refs--;
    free_out_cell(cell);
    cell = next;
  }
}

// Writes a chain oldest first and lets go of it.
inline void tok_print_out_chain(TOK_CONFIG *config) {
  TOK_OUT_CELL *chain = config->chain;
  config->chain = nullptr;
  run->token_symbols = 0;
  if (chain == nullptr) return;
  std::vector<const TOK_OUT_CELL *> &cells = run->written;
  cells.clear();
  for (const TOK_OUT_CELL *cell = chain; cell != nullptr; cell = cell->next) cells.push_back(cell);
  for (size_t k = cells.size(); k-- > 0;) {
    const TOK_OUT_CELL *cell = cells[k];
    if (cell->run == kNoRun) {
      write_output_label(cell->label);
    } else {
      const TOK_RUN &labels = run->runs[cell->run];
      write_output_labels(labels.ids, labels.count);
    }
  }
  chain->refs--;
  tok_release_out_chain(chain);
}

// Takes the newest part of a lone configuration's chain back into the
// (empty) pending run: the cells of one label on top and the run cell
// under them, when no one else holds them. Each cell is taken up once, so
// the work is paid for by the moves that made the cells.
inline void chain_to_pending(TOK_CONFIG *config) {
  TOK_OUT_CELL *cell = config->chain;
  size_t singles = 0;
  for (; cell != nullptr && cell->run == kNoRun && cell->refs == 1; cell = cell->next) singles++;
  const bool reopen = cell != nullptr && cell->run != kNoRun && cell->refs == 1;
  if (!reopen && singles == 0) return;
  TOK_RUN &pending = run->pending;
  TOK_OUT_CELL *rest = cell;
  if (reopen) {
    free(pending.ids);
    pending = run->runs[cell->run];
    run->runs[cell->run] = TOK_RUN{};
    run->free_runs.push_back(cell->run);
    rest = cell->next;
  }
  reserve_run(&pending, pending.count + singles);
  size_t at = pending.count + singles;
  for (TOK_OUT_CELL *single = config->chain; single != cell;) {
    TOK_OUT_CELL *older = single->next;
    pending.ids[--at] = single->label;
    pending.has_boundary |= single->label == run->boundary;
    run->cells.give(single);
    single = older;
  }
  pending.count += singles;
  if (reopen) run->cells.give(cell);
  // The configuration takes over the hold on the rest.
  config->chain = rest;
}

// Puts the pending run on the configuration's chain as one cell.
inline void pending_to_cells(TOK_CONFIG *config) {
  TOK_RUN &pending = run->pending;
  if (pending.count == 0) return;
  uint32_t index = 0;
  if (!run->free_runs.empty()) {
    index = run->free_runs.back();
    run->free_runs.pop_back();
  } else {
    index = static_cast<uint32_t>(run->runs.size());
    run->runs.emplace_back();
  }
  run->runs[index] = pending;
  config->chain = new_chain_cell(NO_LABEL, index, pending.has_boundary, config->chain);
  pending = TOK_RUN{};
}

// Chains are equal when they hold the same labels; two empty chains are not.
inline bool tok_out_chains_equal(const TOK_OUT_CELL *a, const TOK_OUT_CELL *b) {
  if (a == nullptr || b == nullptr) return false;
  ChainCursor x = chain_cursor(a);
  ChainCursor y = chain_cursor(b);
  while (true) {
    if (x.cell == y.cell && x.left == y.left) return true;
    uint32_t p = NO_LABEL;
    uint32_t q = NO_LABEL;
    const bool more_x = next_chain_label(&x, &p);
    const bool more_y = next_chain_label(&y, &q);
    if (more_x != more_y || p != q) return false;
    if (!more_x) return true;
  }
}

}  // namespace det_tokenizer

#endif
