// The end of a word walked as text over a copy whose search branches
// (an analyser's), where the walk read the whole input: the results of a
// state whose arcs that read nothing lead to states without arcs, given
// without a search, and the writing of a result of such a walk (as the
// ids of its output, or as the word's own text and what follows it). The
// counts of the searches' walks and of those results are kept here.
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_program.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/lookup/narrow/internal/lookup_narrow_end.h"
#include "lib/lookup/narrow/internal/lookup_narrow_text.h"

using namespace lookup_narrow;

namespace {

constinit uint64_t walked_states = 0;  // steps taken in walks, by all searches
constinit uint64_t ends_given = 0;     // results given at the end of the input without a branch point
constinit uint64_t word_tails = 0;     // results written as a word's text and the symbols after it

// The end of the input where a walk read it all, its output written
// as the walk left it, at a state whose results are known at once: a chain
// or hop byte, a state of one arc, or a state of more whose arcs that
// read nothing lead to states without arcs, at once or through a few
// states of one such arc (a plain state, or one whose arcs that read
// matter no more: a letter read both by a word and by a tag). Its own
// result where it is final, then those of its arcs that read nothing
// into final states without arcs so (most often a word's last tags), in
// the order of the arcs, as the search gives them, without setting one
// up; false, nothing given, at another state or where an arc reads
// nothing into a state with arcs that leads elsewhere (the search's).
template <uint32_t kWidth>
bool end_at_once(const Narrow *n, const WalkEnd &w) {
  const uint8_t *bytes = n->bytes, *state = bytes + w.at;
  const uint32_t header = state[0], silent = n->silent;
  // The result of the arc of label `label` into the state at `to`, a
  // tail (see put_tail).
  auto give = [&](uint32_t label, uint32_t to) {
    int32_t out_at = w.dst;
    if (!put_tail<kWidth>(n, label, to, &out_at)) return;
    ends_given++;
    give_walked(w, out_at);
  };
  auto no_tail = [&](uint32_t to) {
    uint32_t tail[kTailStates], leaf = 0;
    return tail_from<kWidth>(bytes, to, silent, tail, &leaf) == kNoTail;
  };
  if (header >= kHop) {  // a chain or hop byte
    const uint32_t label = single_label(header), to = single_destination<kWidth>(bytes, w.at, header);
    if (label < silent && no_tail(to)) return false;
    walked_states += static_cast<uint64_t>(w.walked);
    if (label < silent) give(label, to);
    return true;
  }
  const uint32_t wide = (header >> 2) == kWideCount ? 1 : 0;
  const uint32_t count = (header >> 2) + (state[1] & (0u - wide));
  const uint8_t *labels = state + 1 + wide, *targets = labels + count;
  const uint32_t one = count != 1 ? 0 : (header & 2u) ? w.at + 2 : destination_at<kWidth>(targets);
  // Of a state of two arcs or more that is not plain: an arc that reads
  // nothing into a state that leads elsewhere.
  auto leads_on = [&] {
    for (uint32_t i = 0; i < count; i++)
      if (labels[i] < silent && no_tail(destination_at<kWidth>(targets + kWidth * i))) return true;
    return false;
  };
  if (count == 1 ? labels[0] < silent && no_tail(one) : count >= 2 && !(header & 2u) && leads_on()) return false;
  walked_states += static_cast<uint64_t>(w.walked);
  if (header & 1u) give_walked(w, w.dst);
  if (count == 1 && labels[0] < silent) give(labels[0], one);
  for (uint32_t i = 0; count >= 2 && i < count; i++)
    if (labels[i] < silent) give(labels[i], destination_at<kWidth>(targets + kWidth * i));
  return true;
}

}  // namespace

namespace lookup_narrow {

// A result of the input of the walk w, its output written up to dst: from
// w.end + 1 on, or, where the walk left the output of the symbols walked
// to be those symbols (on_input), from the start of the ids, written
// with the word's own text where its symbols name themselves.
void give_walked(const WalkEnd &w, int32_t dst) {
  if (!w.on_input) {
    print_narrow_result(w.end, dst);
    return;
  }
  if (w.own_text != nullptr) {
    if (dst == w.end) {
      w.own_text(reinterpret_cast<const char *>(w.word), w.length);
      return;
    }
    if (dst < LOOKUP_ID_SEQUENCE_SIZE) {
      LOOKUP_ID_SEQUENCE[dst] = LOOKUP_ID_END;
      if (write_word_with_tail(reinterpret_cast<const char *>(w.word), w.length, LOOKUP_ID_SEQUENCE + w.end)) {
        word_tails++;
        return;
      }
    }
  }
  print_narrow_result(-1, dst);
}

void count_branching_search(uint64_t walked, uint64_t given) {
  walked_states += walked;
  ends_given += given;
}

uint64_t branching_walk_steps() { return walked_states; }
uint64_t branching_ends_given() { return ends_given; }
uint64_t branching_word_tails() { return word_tails; }

template <uint32_t kWidth>
void branching_end(const Narrow *n, const WalkEnd &w) {
  if (!end_at_once<kWidth>(n, w)) branching_go_on<kWidth>(n, w);
}
template void branching_end<3>(const Narrow *, const WalkEnd &);
template void branching_end<4>(const Narrow *, const WalkEnd &);

}  // namespace lookup_narrow
