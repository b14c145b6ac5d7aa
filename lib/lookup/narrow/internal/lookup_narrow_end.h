// The end of a word walked as text over a copy whose search branches
// (lookup_narrow_end.cc), shared with the search that goes on from it.
// Internal to the lookup engine.
#ifndef VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_END_H
#define VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_END_H

#include <cstdint>

#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/lookup/narrow/internal/lookup_narrow_text.h"

namespace lookup_narrow {

// A result of the input of the walk w, its output written up to dst: from
// w.end + 1 on, or, where the walk left the output of the symbols walked
// to be those symbols (on_input), from the start of the ids, written
// with the word's own text where its symbols name themselves.
void give_walked(const WalkEnd &w, int32_t dst);

// The output of an arc of label `label` that reads nothing, at the end of
// the input, into the state at `to`, and of the arcs of its tail (see
// tail_from), written at *out_at: false, where it gives nothing (no tail,
// a tail whose end is not final, or no room to write).
template <uint32_t kWidth>
inline bool put_tail(const Narrow *n, uint32_t label, uint32_t to, int32_t *out_at) {
  uint32_t tail[kTailStates], leaf = 0;
  const uint32_t steps = tail_from<kWidth>(n->bytes, to, n->silent, tail, &leaf);
  if (steps == kNoTail || n->bytes[leaf] != 1 || !lookup_put_output(n->written[label], out_at)) return false;
  for (uint32_t k = 0; k < steps; k++)
    if (!lookup_put_output(n->written[tail[k]], out_at)) return false;
  return true;
}

// Adds a search's steps taken in walks and results given at the end of
// the input without a branch point to the counts (branching_walk_steps,
// branching_ends_given).
void count_branching_search(uint64_t walked, uint64_t given);

// The results of walks of words given as text, kept by the copy, a state
// and the symbols left (lookup_narrow_kept.cc): those from the first
// state of a word's tags, entered by the first arc that reads nothing
// that the walk takes (kEntered; w.at that state, w.walked the symbol
// there, w.dst the end of the output written before), or from where a
// walk handed a word over to the search (kHandedOver). give_kept_results
// gives those of w again, in their order, where they are kept, each
// written after w.dst and printed: the walk's outcome then (bit 0: found;
// bit 1: handed over before the end of the input), else -1. A
// KeptResults that keeps w, while no other keeps, keeps the results that
// print_narrow_result gives until its end, told the outcome (-1: none
// kept).
constexpr uint8_t kEntered = 2;
constexpr uint8_t kHandedOver = 4;
int give_kept_results(const Narrow *n, const WalkEnd &w, uint8_t kind);
class KeptResults {
 public:
  KeptResults() = default;
  ~KeptResults() {
    if (serial_ != 0) drop();
  }
  KeptResults(const KeptResults &) = delete;
  KeptResults &operator=(const KeptResults &) = delete;
  void keep(const Narrow *n, const WalkEnd &w, uint8_t kind);
  void end(int outcome) {
    if (serial_ != 0) finish(outcome);
  }

 private:
  void finish(int outcome);
  void drop();  // left by an exception: nothing kept
  uint64_t serial_ = 0;  // of the copy whose results are kept (0: none)
};
// give_kept_results where no search is under way (lookup_narrow_branching.cc),
// as one: -1 while one is; and whether none is.
int branching_give_kept(const Narrow *n, const WalkEnd &w, uint8_t kind);
bool branching_idle();
// Since the start of the process: the searches whose results were kept,
// and the results given again.
uint64_t kept_searches();
uint64_t kept_results_given();

}  // namespace lookup_narrow

#endif  // VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_END_H
