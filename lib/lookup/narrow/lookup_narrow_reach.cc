// What a state of a copy whose search branches can read through its arcs
// that read nothing: a depth-first pass over those arcs from the state,
// each state once, looking at the arcs that read; answers kept in a table
// by state, symbols and copy, so that the states of an analyser's tags,
// which every word's stem leads to, are passed once per question.
#include "lib/lookup/narrow/internal/lookup_narrow_reach.h"

#include <algorithm>

using namespace lookup_narrow;

namespace {

// The states a pass may visit; past them, it answers yes.
constexpr uint32_t kMostStates = 64;

// Visits the state at `from` and those it reaches by arcs that read
// nothing, each once, with visit(offset, arcs) until it says true: 1 then, 0 when
// none did, -1 where more than kMostStates are reached.
template <uint32_t kWidth, class Visit>
int through_silent(const Narrow *n, uint32_t from, Visit visit) {
  uint32_t seen[kMostStates], stack[kMostStates];
  uint32_t seen_count = 1, depth = 1;
  seen[0] = stack[0] = from;
  while (depth > 0) {
    const uint32_t at = stack[--depth];
    const Arcs arcs = arcs_at(n->bytes + at);
    if (visit(at, arcs)) return 1;
    for (uint32_t i = 0; i < arcs.count; i++) {
      if (arc_label(arcs, i) >= n->silent) continue;
      const uint32_t to = arc_destination<kWidth>(n->bytes, arcs, i);
      if (std::find(seen, seen + seen_count, to) != seen + seen_count) continue;
      if (seen_count == kMostStates) return -1;
      seen[seen_count++] = to;
      stack[depth++] = to;
    }
  }
  return 0;
}

// Whether the state at `from` is final or reaches a final state by arcs
// that read nothing.
template <uint32_t kWidth>
[[gnu::noinline]] bool ends_final(const Narrow *n, uint32_t from) {
  const uint8_t *bytes = n->bytes;
  // A chain or hop byte is never final.
  return through_silent<kWidth>(n, from, [bytes](uint32_t at, const Arcs &) {
           return bytes[at] < kHop && (bytes[at] & 1u) != 0;
         }) != 0;
}

// Whether the arcs that read nothing from the state at `from` reach at
// most kMostStates states and no state twice on one way: a depth-first
// pass that keeps the states of the way it is on.
template <uint32_t kWidth>
[[gnu::noinline]] bool silent_dag(const Narrow *n, uint32_t from) {
  struct Frame {
    uint32_t at;
    uint32_t arc;
  };
  Frame way[kMostStates];
  uint32_t seen[kMostStates];
  uint32_t depth = 1, seen_count = 1;
  way[0] = {from, 0};
  seen[0] = from;
  while (depth > 0) {
    Frame &f = way[depth - 1];
    const Arcs arcs = arcs_at(n->bytes + f.at);
    while (f.arc < arcs.count && arc_label(arcs, f.arc) >= n->silent) f.arc++;
    if (f.arc == arcs.count) {
      depth--;
      continue;
    }
    const uint32_t to = arc_destination<kWidth>(n->bytes, arcs, f.arc++);
    for (uint32_t k = 0; k < depth; k++)
      if (way[k].at == to) return false;
    if (std::find(seen, seen + seen_count, to) != seen + seen_count) continue;  // its ways are known to end
    if (seen_count == kMostStates) return false;
    seen[seen_count++] = to;
    way[depth++] = {to, 0};
  }
  return true;
}

template <uint32_t kWidth>
[[gnu::noinline]] bool reads_now(const Narrow *n, uint32_t from, uint32_t lo, uint32_t span, Then after, uint32_t then,
               uint32_t then_span) {
  const uint8_t *bytes = n->bytes;
  return through_silent<kWidth>(n, from, [&](uint32_t, const Arcs &arcs) {
           for (uint32_t i = 0; i < arcs.count; i++) {
             if (arc_label(arcs, i) - lo >= span) continue;
             if (after == Then::kAnything) return true;
             const uint32_t to = arc_destination<kWidth>(bytes, arcs, i);
             if (after == Then::kEnd ? ends_final<kWidth>(n, to)
                                     : state_reads<kWidth>(n, to, then, then_span, Then::kAnything))
               return true;
           }
           return false;
         }) != 0;
}

// The answers kept: a slot per question, the last one asked there.
struct Known {
  uint64_t serial;  // of the copy (0: none)
  uint64_t question;
  uint32_t kind;
  uint32_t answer;
};
constexpr uint32_t kKnownBits = 12;
constinit Known known[1u << kKnownBits] = {};
// Kinds of question besides those of state_reads (its Then).
constexpr uint32_t kEnds = 3;
constexpr uint32_t kAcyclic = 4;

// The answer to a question of a kind about the copy: the one kept, or
// answer()'s, then kept.
template <class Answer>
[[gnu::always_inline]] inline bool kept(const Narrow *n, uint64_t question, uint32_t kind, Answer answer) {
  Known &k = known[((question ^ kind) * 0x9E3779B97F4A7C15ull) >> (64 - kKnownBits)];
  if (k.serial == n->serial && k.question == question && k.kind == kind) return k.answer != 0;
  const bool yes = answer();
  k = {n->serial, question, kind, yes ? 1u : 0u};
  return yes;
}

}  // namespace

namespace lookup_narrow {

template <uint32_t kWidth>
bool state_reads(const Narrow *n, uint32_t from, uint32_t lo, uint32_t span, Then after, uint32_t then,
                 uint32_t then_span) {
  if (span == 0 || (after == Then::kSymbol && then_span == 0)) return false;
  if (after != Then::kSymbol) then = 0, then_span = 1;
  // Label indices and spans below 2^8 + 1 (a copy has at most 2^8 labels).
  const uint64_t question = uint64_t{from} | uint64_t{lo & 0xffu} << 32 | uint64_t{(span - 1) & 0xffu} << 40 |
                            uint64_t{then & 0xffu} << 48 | uint64_t{(then_span - 1) & 0xffu} << 56;
  return kept(n, question, static_cast<uint32_t>(after),
              [&] { return reads_now<kWidth>(n, from, lo, span, after, then, then_span); });
}
template <uint32_t kWidth>
bool state_ends(const Narrow *n, uint32_t from) {
  return kept(n, from, kEnds, [&] { return ends_final<kWidth>(n, from); });
}
template <uint32_t kWidth>
bool state_acyclic(const Narrow *n, uint32_t from) {
  return kept(n, from, kAcyclic, [&] { return silent_dag<kWidth>(n, from); });
}
template bool state_acyclic<3>(const Narrow *, uint32_t);
template bool state_acyclic<4>(const Narrow *, uint32_t);
template bool state_ends<3>(const Narrow *, uint32_t);
template bool state_ends<4>(const Narrow *, uint32_t);
template bool state_reads<3>(const Narrow *, uint32_t, uint32_t, uint32_t, Then, uint32_t, uint32_t);
template bool state_reads<4>(const Narrow *, uint32_t, uint32_t, uint32_t, Then, uint32_t, uint32_t);

}  // namespace lookup_narrow
