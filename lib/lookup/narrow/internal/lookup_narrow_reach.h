// What a state of a copy read from a file whose search branches can read
// through its arcs that read nothing (lookup_narrow_reach.cc): the arcs
// of a state as the searches decode them, and whether a symbol, and the
// one after it or the end of the input, can be read from a state however
// many arcs that read nothing come first. The walks and the search ask it
// where a state's arcs that read nothing lead to states of several arcs
// (an analyser's tags before the letters of a suffix), so that a branch
// that cannot read on is not taken. Internal to the lookup engine.
#ifndef VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_REACH_H
#define VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_REACH_H

#include <cstdint>

#include "lib/lookup/narrow/lookup_narrow.h"

namespace lookup_narrow {

// A state's arcs: count, label bytes, and where their destinations lie
// (the first, when `next`, is the state that follows).
struct Arcs {
  uint32_t count;
  uint32_t next;
  const uint8_t *labels;
  const uint8_t *targets;
  uint8_t single;  // the label of a chain or hop byte
};

inline Arcs arcs_at(const uint8_t *state) {
  const uint32_t header = state[0];
  if (header >= kHop) {
    const auto single = static_cast<uint8_t>(single_label(header));
    return {1, (header & kChain) ? 1u : 0u, nullptr, state + 1, single};
  }
  const uint32_t wide = (header >> 2) == kWideCount ? 1 : 0;
  const uint32_t count = (header >> 2) + (state[1] & (0u - wide));
  const uint8_t *labels = state + 1 + wide;
  // Bit 1 says that the state is plain where it has two arcs or more.
  return {count, count < 2 ? (header >> 1) & 1u : 0u, labels, labels + count, 0};
}

inline uint32_t arc_label(const Arcs &arcs, uint32_t i) { return arcs.labels != nullptr ? arcs.labels[i] : arcs.single; }

template <uint32_t kWidth>
inline uint32_t arc_destination(const uint8_t *bytes, const Arcs &arcs, uint32_t i) {
  return i < arcs.next ? static_cast<uint32_t>(arcs.targets + kWidth * (arcs.count - arcs.next) - bytes)
                       : destination_at<kWidth>(arcs.targets + kWidth * (i - arcs.next));
}

// What must follow the symbol read: anything, a symbol, or the end of the
// input.
enum class Then : uint8_t { kAnything, kSymbol, kEnd };

// Whether the state at `from` of a copy whose search branches (kWidth its
// destination bytes) reads, at once or after arcs that read nothing, the
// symbol whose labels are the `span` label indices from lo into a state
// that then reads, likewise, the symbol of the `then_span` label indices
// from `then` (Then::kSymbol), or is final, at once or after arcs that
// read nothing (Then::kEnd). Answers are kept, a few thousand of them;
// where the arcs that read nothing reach too many states, true.
template <uint32_t kWidth>
bool state_reads(const Narrow *n, uint32_t from, uint32_t lo, uint32_t span, Then after, uint32_t then = 0,
                 uint32_t then_span = 0);

// Whether the state at `from` is final, or reaches a final state by arcs
// that read nothing (kept as state_reads keeps its answers).
template <uint32_t kWidth>
bool state_ends(const Narrow *n, uint32_t from);

// Whether the arcs that read nothing from the state at `from` lead to a
// few states only (kept as above), none of them twice on one way: a walk
// may take such an arc into the state and hand the word over to the
// search there, whose run of arcs that read nothing could not have
// entered any of them.
template <uint32_t kWidth>
bool state_acyclic(const Narrow *n, uint32_t from);

}  // namespace lookup_narrow

#endif  // VANTLE_LIB_LOOKUP_NARROW_INTERNAL_LOOKUP_NARROW_REACH_H
