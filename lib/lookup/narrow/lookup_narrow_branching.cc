// The search of a copy read from a file whose search branches: an
// analyser's, with labels that read nothing (tags, deleted letters) or
// states that read a symbol on several arcs (lookup_narrow_file.cc lays
// such copies out).
//
// It is the depth-first search of the network, each state's arcs tried in
// the order in which the search in place tries them, which the copy keeps.
// An arc that reads nothing is followed at the same input position, but
// not to a state that the run of such arcs it belongs to has entered (a
// run starts at each arc that reads); a state entered at the end of the
// input that is final gives a result before its arcs are tried. A state
// stays on the path while it has arcs left to try, or belongs to a run of
// arcs that read nothing. The others are passed in walks, loops of their
// own, as the search of a copy that does not branch passes states: those
// where the symbol read leaves one arc to take, and that one reads (plain
// states, chain and hop bytes whose arc reads, and states whose arcs that
// read nothing lead nowhere the symbol is read); walks take an arc that
// reads nothing too where it alone may go on, into states whose arcs that
// read nothing go round no loop, so that no run of the search could have
// entered them (whether a state may read a symbol, and the one after it,
// through such arcs is found by lookup_narrow_reach.cc). A word with a symbol
// that no label reads (most words converted to their ids hold one that
// the copy does not know) is not walked at all. The first walk, from the
// start state, keeps the labels it takes aside and is taken before a
// search is set up: a word that fails in it costs no more. At the end of
// the input, a state whose arcs that read nothing lead to states without
// arcs (a tag's last arc), at once or through a few states of one such
// arc (a class's tags), gives their results without a branch point. An
// arc that reads a symbol into a state that cannot read the next one (nor
// give a result at the end of the input) is passed like one that does not
// apply, so that a letter read both by a word and by a tag leaves no
// branch point where the tag's branch ends at once. Label indices are
// numbered in the order of their input symbols, those that read nothing
// first: an arc applies when its index is below the copy's `silent` or in
// the range of the symbol it reads.
#include <algorithm>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/memory.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/lookup/narrow/internal/lookup_narrow_end.h"
#include "lib/lookup/narrow/internal/lookup_narrow_reach.h"
#include "lib/lookup/narrow/internal/lookup_narrow_text.h"
#include "lib/lookup/lookup_program.h"

using namespace lookup_narrow;

namespace {

// A state of the path that has arcs left to try: its offset, its next
// arc, the positions it reads and writes from, and the place on the path
// of the first state of its run of arcs that read nothing.
struct Branch {
  uint32_t state;
  uint32_t arc;
  int32_t src;
  int32_t dst;
  uint32_t run;
};

constinit vantle::PodArray<Branch> branch_path("LOOKUP_NARROW_PATH");
constinit int branch_searches = 0;  // under way (a result's printer may start another)

// A search counted in branch_searches while it lasts.
struct SearchUnderWay {
  SearchUnderWay() { branch_searches++; }
  ~SearchUnderWay() { branch_searches--; }
  SearchUnderWay(const SearchUnderWay &) = delete;
  SearchUnderWay &operator=(const SearchUnderWay &) = delete;
};

template <uint32_t kWidth>
class BranchingSearch {
 public:
  BranchingSearch(const Narrow *n, vantle::PodArray<Branch> *path)
      : n_(n), bytes_(n->bytes), silent_(n->silent), path_(*path) {
    at_ = n->start;
  }
  ~BranchingSearch() { count_branching_search(walked_, given_); }

  // Where the first walk (walk_first) stops.
  struct FirstWalk {
    uint32_t at;  // the state reached
    int32_t src;  // the symbols walked
  };
  static constexpr uint32_t kFirstSteps = 64;
  // The search from where the first walk (walk_first) stopped, the
  // labels it took in taken, the input ending at `end`.
  void run(const uint8_t *taken, const FirstWalk &walk, int32_t end) {
    walked_ += static_cast<uint64_t>(walk.src);
    at_ = walk.at;
    src_ = walk.src;
    const int32_t dst = end + 1 + src_;  // room for a symbol written per label taken
    if (dst >= LOOKUP_ID_SEQUENCE_SIZE && !grow_id_sequence(dst)) {
      lookup_warn_cut();
      return;
    }
    LOOKUP_ID *const out = LOOKUP_ID_SEQUENCE + end + 1;
    int32_t written = 0;
    for (int32_t k = 0; k < src_; k++) {
      out[written] = n_->written[taken[k]];
      written += out[written] != EPSILON ? 1 : 0;
    }
    search_from(end, end + 1 + written);
  }

  // Goes on from where the walk of a word given as text (WordWalk) left
  // off: the search of the ids from the state it reached, the results at
  // the end of the input given where the walk read it all.
  void go_on(const WalkEnd &w) {
    walked_ += static_cast<uint64_t>(w.walked);
    at_ = w.at;
    src_ = w.walked;
    end_ = w.end;
    dst_ = w.dst;
    walk_ = &w;
    on_input_ = w.on_input;
    if (w.on_input && w.stopped) take_input();
    if (final_at_end(at_, src_)) give(dst_);
    // At the end of the input, most often a tag's arcs to states without
    // arcs: their results given at once, no search set up.
    if (w.stopped) {
      search(false);
    } else if (at_end() != kDead) {
      // Most often a class's tags: given at once too.
      take_input();
      path_.clear();
      if (end_chains() != kDead) search();
    }
  }

  // The step from the state at `from` by the symbol whose first label
  // index is `label`: see branching_step.
  uint32_t step_of(uint32_t from, uint32_t label, uint8_t *place) const {
    const uint8_t *state = bytes_ + from;
    uint32_t taken = 0, span = 0;
    while (label + span < n_->label_count && n_->key[label + span] == n_->key[label]) span++;
    const Passed passed = label < silent_ || span == 0 ? kNone : pass(&state, label, span, &taken, -1, 0);
    if (passed == kStop) return kStepBranches;
    *place = static_cast<uint8_t>(passed == kTaken ? taken - label : 0);
    return passed == kTaken ? static_cast<uint32_t>(state - bytes_) + 1 : 0;
  }

 private:
  // The search from the state at_, the input read up to src_ and ending
  // at `end`, the output so far written up to dst.
  void search_from(int32_t end, int32_t dst) {
    end_ = end;
    dst_ = dst;
    if (final_at_end(at_, src_)) print_narrow_result(end_, dst_);
    search();
  }

  // The search from the state at_ once its own result is given (kept out
  // of the walks, which it would widen); without its first walk where a
  // walk has just stopped there (it would stop again).
  [[gnu::noinline]] void search(bool walk_first = true) {
    sorted_from_ = n_->sorted_from > 0 ? n_->sorted_from : UINT32_MAX;
    path_.clear();
    for (bool walks = walk_first;; walks = true) {
      if (!on_path_ && walks && walk() == kDead) {
        if (!back()) return;
        continue;
      }
      take_range();
      Arcs arcs = arcs_of(bytes_ + at_);
      uint32_t to = 0;
      int32_t out_at = dst_;
      const uint32_t i = choose(arcs, &to, &out_at);
      if (i == arcs.count) {
        if (!back()) return;
        continue;
      }
      keep(arcs, i);
      const bool reads = label_at(arcs, i) >= silent_;
      at_ = to;
      dst_ = out_at;
      if (reads) {
        src_++;
        run_ = static_cast<uint32_t>(path_.size());
      }
      first_ = 0;
      on_path_ = false;
      if (final_at_end(at_, src_)) print_narrow_result(end_, dst_);
    }
  }

  // The labels that read the symbol at src_, [lo_, lo_ + width_), and
  // those that read the next one.
  void take_range() {
    if (range_of_ == src_) return;
    range_of_ = src_;
    range_at(src_, &lo_, &width_);
    range_at(src_ + 1, &next_lo_, &next_width_);
  }

  void range_at(int32_t at, uint32_t *lo, uint32_t *width) const {
    *lo = *width = 0;
    if (at < end_) {
      index_range(n_, LOOKUP_ID_SEQUENCE[at], lo, width);
      *width = *lo < silent_ ? 0 : *width - *lo;  // nothing reads EPSILON
    }
  }

  static Arcs arcs_of(const uint8_t *state) { return arcs_at(state); }
  static uint32_t label_at(const Arcs &arcs, uint32_t i) { return arc_label(arcs, i); }
  uint32_t destination(const Arcs &arcs, uint32_t i) const { return arc_destination<kWidth>(bytes_, arcs, i); }

  bool final_at_end(uint32_t to, int32_t from) const {
    return from == end_ && bytes_[to] < kHop && (bytes_[to] & 1u);
  }

  // Whether a state entered from an input position may give something:
  // the input is read and it is final or has arcs (a final state without
  // arcs has the header 1, any other 0), or it may read the symbol there.
  bool gives(uint32_t to, int32_t from) const {
    if (from == end_) return bytes_[to] > 3 || bytes_[to] == 1;
    return may_read(to, lo_, width_);
  }

  // Whether a state entered by an arc that reads the symbol at src_ may
  // give something.
  bool gives_after(uint32_t to) const {
    if (src_ + 1 == end_) return bytes_[to] > 3 || bytes_[to] == 1;
    return may_read(to, next_lo_, next_width_);
  }

  // Whether a state may read a symbol, whose labels are the `span` label
  // indices from lo: it has an arc that reads it, or one that reads
  // nothing into such a state (a few of them followed); a state where arcs
  // may branch may.
  bool may_read(uint32_t to, uint32_t lo, uint32_t span) const {
    for (uint32_t steps = 0; steps < kTailStates + 2; steps++) {
      const uint32_t header = bytes_[to];
      if (header <= 3) return false;
      if (header >= kHop) {  // a chain or hop byte
        const uint32_t label = single_label(header);
        if (label >= silent_) return label - lo < span;
        to = single_destination<kWidth>(bytes_, to, header);
      } else if ((header >> 2) == 1) {  // one arc after the header
        const uint32_t label = bytes_[to + 1];
        if (label >= silent_) return label - lo < span;
        to = (header & 2u) ? to + 2 : destination_at<kWidth>(bytes_ + to + 2);
      } else if (header & 2u) {  // a plain state: only an arc that reads applies
        const uint32_t wide = (header >> 2) == kWideCount ? 1 : 0;
        const uint32_t count = (header >> 2) + (bytes_[to + 1] & (0u - wide));
        return find_applying(bytes_ + to + 1 + wide, count, lo, span) < count;
      } else {
        break;
      }
    }
    return state_reads<kWidth>(n_, to, lo, span, Then::kAnything);
  }

 public:
  // Of a state of two arcs or more that may branch, before the end of the
  // input where the symbol's labels are the `span` label indices from lo:
  // the one arc that applies, count when none does, or kBranches when two
  // may (one that reads nothing into a state that may read the symbol, or
  // two that read it, but where all of those but one, or all, lead to
  // states that cannot read the next symbol, of entry `next` (0: none
  // known, kInputEnds: the input ends after it), as a tag's that reads a
  // letter). With silent_too, the one that may apply may read nothing,
  // into a state whose arcs that read nothing go round no loop
  // (state_acyclic): a tag before a suffix's letters, which a walk takes.
  static constexpr uint32_t kBranches = kArcsBranch;
  // Kept out of the walk's loop, which it would widen.
  [[gnu::noinline]] uint32_t only_arc(const uint8_t *labels, uint32_t count, uint32_t lo, uint32_t span,
                                      uint64_t next = 0, bool silent_too = false) const {
    const uint8_t *targets = labels + count;
    uint32_t found = count, i = 0;
#if defined(__SSE2__)
    // Most often: up to 64 arcs, a bit each, of those that read the
    // symbol and of those that read nothing, sixteen compared at a time
    // (the copy's padding holds sixteen bytes after any label byte).
    static_assert(kPadding >= 17);
    if (count <= 64 && silent_ > 0) {
      uint64_t reading = 0, silent = 0;
      arc_bits(labels, count, lo, span, silent_, &reading, &silent);
      const uint64_t there = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
      reading = span == 0 ? 0 : reading & there;
      if ((reading & (reading - 1)) != 0 && !one_reads_on(targets, next, &reading)) return kBranches;
      uint32_t lone = count;  // the one arc that reads nothing and may go on
      for (silent &= there; silent != 0; silent &= silent - 1) {
        const auto j = static_cast<uint32_t>(__builtin_ctzll(silent));
        const uint32_t to = destination_at<kWidth>(targets + kWidth * j);
        if (!may_read_on(to, lo, span, next)) continue;
        if (!silent_too || lone != count || !state_acyclic<kWidth>(n_, to)) return kBranches;
        lone = j;
      }
      if (lone == count) return reading != 0 ? static_cast<uint32_t>(__builtin_ctzll(reading)) : count;
      // It alone, where no arc that reads the symbol goes on.
      if (reading != 0 && !(one_reads_on(targets, next, &reading) && reading == 0)) return kBranches;
      return lone;
    }
#endif
    for (; i < count; i++) {
      const uint32_t label = labels[i];
      if (label < silent_) {
        if (may_read_on(destination_at<kWidth>(targets + kWidth * i), lo, span, 0)) return kBranches;
      } else if (label - lo < span) {
        if (found != count) return kBranches;
        found = i;
      }
    }
    return found;
  }

 private:
  // The same, of a state that an arc reading nothing leads to: never
  // for a tail that the copy keeps.
  bool may_read_on(uint32_t to, uint32_t lo, uint32_t span, uint64_t next) const {
    return n_->tails[tail_slot(to)] != to && may_read_both(to, lo, span, next);
  }

  // Whether a state may read the symbol whose labels are the `span` label
  // indices from lo and then the one of entry next, as may_read does the
  // first (any, where next is 0): the arcs that read the symbol lead to
  // states that may read the next one. Out of line: only_arc, whose arcs
  // that read nothing mostly lead to tails, prepares nothing for it.
  [[gnu::noinline]] bool may_read_both(uint32_t to, uint32_t lo, uint32_t span, uint64_t next) const {
    if (next & kInputEnds) return state_reads<kWidth>(n_, to, lo, span, Then::kEnd);
    if (!(next & kOneLabel)) return may_read(to, lo, span);
    const uint32_t then = static_cast<uint32_t>(next >> 32) & 0xffu, width = static_cast<uint32_t>(next >> 40) & 0xffu;
    for (uint32_t steps = 0; steps < kTailStates + 2; steps++) {
      const uint32_t header = bytes_[to];
      if (header <= 3) return false;
      uint32_t label = 0;
      if (header >= kHop) {  // a chain or hop byte
        label = single_label(header);
        to = single_destination<kWidth>(bytes_, to, header);
      } else if ((header >> 2) == 1) {  // one arc after the header
        label = bytes_[to + 1];
        to = (header & 2u) ? to + 2 : destination_at<kWidth>(bytes_ + to + 2);
      } else if (header & 2u) {  // a plain state: only an arc that reads applies
        const uint32_t wide = (header >> 2) == kWideCount ? 1 : 0;
        const uint32_t count = (header >> 2) + (bytes_[to + 1] & (0u - wide));
        const uint8_t *labels = bytes_ + to + 1 + wide;
        for (uint32_t i = 0; i < count; i++)
          if (labels[i] - lo < span && may_read(destination_at<kWidth>(labels + count + kWidth * i), then, width)) return true;
        return false;
      } else {
        break;
      }
      if (label >= silent_) return label - lo < span && may_read(to, then, width);
    }
    return state_reads<kWidth>(n_, to, lo, span, Then::kSymbol, then, width);
  }

  // Of the arcs (bits of reading) whose destinations lie at targets, one
  // alone or none leads to a state that may read the next symbol, of
  // entry next: true, reading left with that one's bit (0 for none: the
  // letter read both by a word and by a tag that neither goes on with).
  bool one_reads_on(const uint8_t *targets, uint64_t next, uint64_t *reading) const {
    if (!(next & (kOneLabel | kInputEnds))) return false;
    const uint32_t lo = static_cast<uint32_t>(next >> 32) & 0xffu, span = static_cast<uint32_t>(next >> 40) & 0xffu;
    uint64_t live = *reading;
    for (uint64_t bits = *reading; bits != 0; bits &= bits - 1) {
      const auto i = static_cast<uint32_t>(__builtin_ctzll(bits));
      const uint32_t to = destination_at<kWidth>(targets + kWidth * i);
      if (!((next & kInputEnds) ? state_ends<kWidth>(n_, to) : may_read(to, lo, span))) live &= ~(uint64_t{1} << i);
    }
    if ((live & (live - 1)) != 0) return false;
    *reading = live;
    return true;
  }

  // From a state just entered, the walk through the states where at most
  // one arc applies and that one reads (chain and hop bytes whose label
  // reads, plain states and states of one arc before the end of the
  // input, and others where the symbol there leaves one arc to take), as
  // the search without branches walks: no state goes on the
  // path, and the output has room for a symbol per symbol read, made once.
  // kDead: an arc to take is missing; kGeneral: the state reached (at the
  // end of the input, or one that may branch) is for the general way.
  enum Walked { kDead, kGeneral };
  Walked walk() {
    if (src_ >= end_) return at_end() == kDead ? kDead : end_chains();
    if (dst_ + (end_ - src_) >= LOOKUP_ID_SEQUENCE_SIZE && !grow_id_sequence(dst_ + (end_ - src_))) return kGeneral;
    const uint32_t silent = silent_;
    const uint32_t *const written = n_->written;
    const SymbolRanges ranges(n_);
    LOOKUP_ID *const ids = LOOKUP_ID_SEQUENCE;
    LOOKUP_ID *out = ids + dst_;
    const uint8_t *state = bytes_ + at_;
    int32_t in = src_;
    bool moved = false;  // by arcs that read nothing
    for (; in < end_; in++) {
      uint32_t lo = 0, hi = 0, label = 0;
      ranges.of(ids[in], &lo, &hi);
      const uint32_t span = lo < silent ? 0 : hi - lo;  // nothing reads EPSILON
      // An arc that reads nothing is taken where it alone may go on, as
      // the walks of words given as text take it, while the output has
      // room for a symbol more than one per symbol left (else it stops
      // where the arc whose output it cannot write leaves).
      const uint8_t *from = state;
      Passed passed = pass(&state, lo, span, &label, in + 1, end_, true);
      for (uint32_t steps = 0; passed == kTaken && label < silent; steps++) {
        if (steps == kMostSilentSteps || out - ids + (end_ - in) + 1 >= LOOKUP_ID_SEQUENCE_SIZE) {
          state = from, passed = kStop;
          break;
        }
        *out = written[label];
        out += *out != EPSILON ? 1 : 0;
        moved = true, from = state;
        passed = pass(&state, lo, span, &label, in + 1, end_, true);
      }
      if (passed == kNone) return kDead;
      if (passed == kStop) break;
      *out = written[label];
      out += *out != EPSILON ? 1 : 0;
    }
    if (in == src_ && !moved) return kGeneral;
    walked_ += static_cast<uint64_t>(in - src_);
    at_ = static_cast<uint32_t>(state - bytes_);
    src_ = in;
    dst_ = static_cast<int32_t>(out - ids);
    run_ = static_cast<uint32_t>(path_.size());
    if (src_ < end_) return kGeneral;
    if (final_at_end(at_, src_)) print_narrow_result(end_, dst_);
    return at_end() == kDead ? kDead : end_chains();
  }

 public:
  // The walk from the start state, up to kFirstSteps symbols of the input
  // (which ends at `end`, its symbols read by labels), which the copy's
  // asked search takes before any search is set up (it only reads the
  // copy): the label it takes at each in taken, where it stops in *walk;
  // false where an arc to take is missing, nothing found. Its first two
  // steps are those of the tables of the words walked as text, where the
  // copy has them (the start state has most arcs of all).
  bool walk_first(int32_t end, uint8_t *taken, FirstWalk *walk) const {
    const SymbolRanges ranges(n_);
    const LOOKUP_ID *const ids = LOOKUP_ID_SEQUENCE;
    const auto last = static_cast<uint32_t>(std::min<int32_t>(end, kFirstSteps));
    const uint8_t *state = bytes_ + n_->start;
    const TextTable *steps = text_steps_of(n_);
    const uint32_t tabled = steps == nullptr ? 0 : steps->seconds != 0 ? 2 : 1;
    uint32_t in = 0;
    bool stopped = false;  // at a state where arcs may branch
    for (uint32_t previous = 0; in < tabled && in < last; in++) {
      uint32_t lo = 0, hi = 0;
      ranges.of(ids[in], &lo, &hi);
      const uint32_t at = in == 0 ? lo : previous * steps->seconds + lo;
      const uint32_t to = in == 0 ? steps->from_start[at] : steps->from_second[at];
      if (to == 0) return false;
      if ((stopped = to == kStepBranches)) break;
      state = bytes_ + (to - 1);
      taken[in] = static_cast<uint8_t>(lo + (in == 0 ? steps->start_taken[at] : steps->second_taken[at]));
      previous = lo;
    }
    for (; !stopped && in < last; in++) {
      uint32_t lo = 0, hi = 0, label = 0;
      ranges.of(ids[in], &lo, &hi);
      const Passed passed = pass(&state, lo, hi - lo, &label, static_cast<int32_t>(in) + 1, end);
      if (passed == kNone) return false;
      if (passed == kStop) break;
      taken[in] = static_cast<uint8_t>(label);
    }
    *walk = {static_cast<uint32_t>(state - bytes_), static_cast<int32_t>(in)};
    return true;
  }

 private:
  // The symbol at `at` of the input that ends at `end` as the walks of
  // words given as text tell only_arc of the symbol after one read:
  // kInputEnds past the last, 0 where none is known (`at` below 0) or no
  // label reads it.
  uint64_t entry_at(int32_t at, int32_t end) const {
    if (at < 0) return 0;
    if (at >= end) return kInputEnds;
    uint32_t lo = 0, hi = 0;
    index_range(n_, LOOKUP_ID_SEQUENCE[at], &lo, &hi);
    return hi > lo && lo >= silent_ ? kOneLabel | uint64_t{lo} << 32 | uint64_t{hi - lo} << 40 : 0;
  }

  // A state of a walk, before the end of the input where the symbol's
  // labels are the `span` label indices from lo: kTaken, *state moved on
  // and *label set, where one arc applies and it reads (chain and hop
  // bytes whose label reads, plain states, states of one arc, and others
  // where the symbol leaves one arc to take); kNone where none applies;
  // kStop where arcs may branch.
  [[gnu::always_inline]] Passed pass(const uint8_t **at, uint32_t lo, uint32_t span, uint32_t *taken, int32_t then,
                                     int32_t end, bool silent_too = false) const {
    const uint8_t *state = *at;
    const uint32_t header = state[0];
    if (header >= kHop) {  // a chain or hop byte
      if (silent_too && single_label(header) < silent_)
        return silent_step(at, single_label(header), single_destination<kWidth>(bytes_, static_cast<uint32_t>(state - bytes_), header),
                           lo, span, entry_at(then, end), taken);
      return pass_single<kWidth>(bytes_, at, header, silent_, lo, span, taken);
    }
    const uint32_t wide = (header >> 2) == kWideCount ? 1 : 0;
    const uint32_t count = (header >> 2) + (state[1] & (0u - wide));
    const uint8_t *labels = state + 1 + wide;
    uint32_t i = 0, next = 0;
    if (count >= 2 && (header & 2u)) {  // a plain state
      i = find_applying(labels, count, lo, span);
    } else if (count == 1 && labels[0] >= silent_) {
      i = labels[0] - lo < span ? 0 : 1;
      next = (header >> 1) & 1u;
    } else if (count == 0) {
      return kNone;
    } else if (count == 1 && silent_too) {
      const uint32_t to = (header & 2u) ? static_cast<uint32_t>(labels + 1 - bytes_) : destination_at<kWidth>(labels + 1);
      return silent_step(at, labels[0], to, lo, span, entry_at(then, end), taken);
    } else if (count == 1 || (i = only_arc(labels, count, lo, span, entry_at(then, end), silent_too)) == kBranches) {
      return kStop;
    }
    if (i == count) return kNone;
    *taken = labels[i];
    const uint8_t *targets = labels + count;
    *at = i < next ? targets + kWidth * (count - next) : bytes_ + destination_at<kWidth>(targets + kWidth * (i - next));
    return kTaken;
  }

 public:
  // The step by the one arc of a state, of label `label` (that reads
  // nothing), into the state at `to` (see branching_silent_step).
  Passed silent_step(const uint8_t **at, uint32_t label, uint32_t to, uint32_t lo, uint32_t span, uint64_t next,
                     uint32_t *taken) const {
    if (!may_read_on(to, lo, span, next)) return kNone;
    if (!state_acyclic<kWidth>(n_, to)) return kStop;
    *taken = label;
    *at = bytes_ + to;
    return kTaken;
  }

 private:
  // A state entered at the end of the input whose arcs that read nothing
  // lead to states without arcs (a tag's last arc): the results of the
  // final ones in the order of the arcs, and nothing to come back to
  // (kDead); kGeneral for a state whose arcs may lead further (see
  // end_chains).
  Walked at_end() {
    const uint8_t *state = bytes_ + at_;
    const uint32_t header = state[0];
    if (header >= kHop) {  // a chain or hop byte
      const uint32_t label = single_label(header);
      if (label >= silent_) return kDead;
      const uint32_t to = (header & kChain) ? at_ + 1 : destination_at<kWidth>(state + 1);
      if (bytes_[to] > 3) return kGeneral;
      if (bytes_[to] == 1) give_at_end(label);
      return kDead;
    }
    const uint32_t wide = (header >> 2) == kWideCount ? 1 : 0;
    const uint32_t count = (header >> 2) + (state[1] & (0u - wide));
    const uint8_t *labels = state + 1 + wide, *targets = labels + count;
    if (count == 1) {
      if (labels[0] >= silent_) return kDead;
      const uint32_t to = (header & 2u) ? static_cast<uint32_t>(targets - bytes_) : destination_at<kWidth>(targets);
      if (bytes_[to] > 3) return kGeneral;
      if (bytes_[to] == 1) give_at_end(labels[0]);
      return kDead;
    }
    // Those that read nothing lead to states without arcs (in a plain
    // state, at once or through a few states of one such arc): their
    // results in the order of the arcs, as the search gives them (no arc
    // that reads applies).
    for (uint32_t i = 0; count >= 2 && !(header & 2u) && i < count; i++)
      if (labels[i] < silent_ && bytes_[destination_at<kWidth>(targets + kWidth * i)] > 3) return kGeneral;
    for (uint32_t i = 0; i < count; i++) {
      if (labels[i] >= silent_) continue;
      const uint32_t to = destination_at<kWidth>(targets + kWidth * i);
      if (bytes_[to] == 1)
        give_at_end(labels[i]);
      else if (bytes_[to] > 3)
        give_tail(labels[i], to);
    }
    return kDead;
  }

  // The result of an arc that reads nothing from the state at the end of
  // the input to a final state without arcs.
  void give_at_end(uint32_t label) {
    int32_t out_at = dst_;
    if (!lookup_put_output(n_->written[label], &out_at)) return;
    given_++;
    give(out_at);
  }

  // The same, of label `label`, into the state at `to` whose tail leads
  // there (see put_tail).
  [[gnu::noinline]] void give_tail(uint32_t label, uint32_t to) {
    int32_t out_at = dst_;
    if (!put_tail<kWidth>(n_, label, to, &out_at)) return;
    given_++;
    give(out_at);
  }

  // The same where the arcs that read nothing lead to final states
  // without arcs through states of one such arc (a class's tags): their
  // results given at once, in the order of the arcs; kGeneral, nothing
  // given, where they lead elsewhere.
  [[gnu::noinline]] Walked end_chains() {
    const Arcs arcs = arcs_of(bytes_ + at_);
    for (uint32_t i = 0; i < arcs.count; i++)
      if (label_at(arcs, i) < silent_ && !ends_in_tail(destination(arcs, i))) return kGeneral;
    for (uint32_t i = 0; i < arcs.count; i++)
      if (label_at(arcs, i) < silent_) give_tail(label_at(arcs, i), destination(arcs, i));
    return kDead;
  }

  // Whether a state entered by an arc that reads nothing at the end of the
  // input is a tail (see tail_from) whose states are none of the search's
  // run, or a state without arcs.
  bool ends_in_tail(uint32_t to) const {
    if (bytes_[to] <= 3) return true;
    uint32_t tail[kTailStates], leaf = 0;
    return run_ >= path_.size() && tail_from<kWidth>(bytes_, to, silent_, tail, &leaf) != kNoTail;
  }

  // The first of a state's `count` label bytes in the `span` label indices
  // from lo, or count.
  uint32_t find_applying(const uint8_t *labels, uint32_t count, uint32_t lo, uint32_t span) const {
    return span == 0 ? count : first_label_in(labels, count, lo, span, nullptr);
  }

  // In sorted labels from i on (past those that read nothing), near the
  // first that reads the symbol or one above it: a binary search down to a
  // few labels.
  uint32_t sorted_start(const Arcs &arcs, uint32_t i) const {
    uint32_t b = arcs.count;
    while (b - i > 8) {
      const uint32_t m = (i + b) / 2;
      if (arcs.labels[m] < lo_)
        i = m + 1;
      else
        b = m;
    }
    return i;
  }

  // The first arc from first_ on that applies and can be taken, its
  // destination in *to and its output written at *out_at; arcs.count for
  // none. Those that apply (read the symbol, or nothing) are found
  // sixteen at a time (the copy's padding holds sixteen bytes after any
  // label byte).
  uint32_t choose(const Arcs &arcs, uint32_t *to, int32_t *out_at) {
    const bool sorted = arcs.count >= sorted_from_;
    uint32_t i = first_;
#if defined(__SSE2__)
    for (; !sorted && arcs.labels != nullptr && i < arcs.count; i += 16) {
      for (uint32_t bits = applying_bits(arcs, i, lo_, width_); bits != 0; bits &= bits - 1) {
        const uint32_t j = i + static_cast<uint32_t>(__builtin_ctz(bits));
        if (take(arcs, j, arcs.labels[j], to, out_at)) return j;
      }
    }
#endif
    for (; i < arcs.count; i++) {
      const uint32_t label = label_at(arcs, i);
      if (label < silent_ || label - lo_ < width_) {
        if (take(arcs, i, label, to, out_at)) return i;
      } else if (sorted) {
        if (label >= lo_) return arcs.count;
        i = sorted_start(arcs, i + 1) - 1;
      }
    }
    return arcs.count;
  }

#if defined(__SSE2__)
  // Of the sixteen arcs from the i-th on (those there are), the ones that
  // apply (read nothing, or one of the `span` label indices from lo), as
  // bits.
  uint32_t applying_bits(const Arcs &arcs, uint32_t i, uint32_t lo, uint32_t span) const {
    const uint32_t there = arcs.count - i >= 16 ? 0xffffu : (1u << (arcs.count - i)) - 1;
    return (label_bits(arcs.labels + i, lo, span) | label_bits(arcs.labels + i, 0, silent_)) & there;
  }
#endif

  // Whether the i-th arc, whose label applies, can be taken: its
  // destination in *to and its output written at *out_at. One that reads
  // nothing leads into a state that may give something, not back to one
  // of its run.
  bool take(const Arcs &arcs, uint32_t i, uint32_t label, uint32_t *to, int32_t *out_at) {
    *to = destination(arcs, i);
    if (label >= silent_) return gives_after(*to) && lookup_put_output(n_->written[label], out_at);
    if (!gives(*to, src_)) return false;
    bool on_run = *to == at_;
    for (size_t k = run_; k < path_.size() && !on_run; k++) on_run = path_[k].state == *to;
    return !on_run && lookup_put_output(n_->written[label], out_at);
  }

  // Keeps the state on the path, or takes it off, as arcs after the i-th
  // may still apply.
  void keep(const Arcs &arcs, uint32_t i) {
    const uint32_t label = label_at(arcs, i);
    bool more = label < silent_;  // a state in a run of arcs that read nothing stays on the path
    if (!more && arcs.count >= sorted_from_) {  // the symbol's labels lie together
      more = i + 1 < arcs.count && arcs.labels[i + 1] - lo_ < width_;
    } else if (!more) {
      more = applies_after(arcs, i + 1);
    }
    if (!on_path_ && more)
      path_.push({at_, i + 1, src_, dst_, run_});
    else if (on_path_ && !more)
      path_.pop();  // nothing left to try there
    else if (on_path_)
      path_.back().arc = i + 1;
  }

  // Whether an arc from the j-th on may apply: one that reads the symbol,
  // or one that reads nothing into a state that may give something.
  bool applies_after(const Arcs &arcs, uint32_t j) const {
#if defined(__SSE2__)
    for (; arcs.labels != nullptr && j < arcs.count; j += 16) {
      const uint32_t there = arcs.count - j >= 16 ? 0xffffu : (1u << (arcs.count - j)) - 1;
      for (uint32_t bits = label_bits(arcs.labels + j, lo_, width_) & there; bits != 0; bits &= bits - 1)
        if (gives_after(destination(arcs, j + static_cast<uint32_t>(__builtin_ctz(bits))))) return true;
      for (uint32_t bits = label_bits(arcs.labels + j, 0, silent_) & there; bits != 0; bits &= bits - 1)
        if (gives(destination(arcs, j + static_cast<uint32_t>(__builtin_ctz(bits))), src_)) return true;
    }
#endif
    for (; j < arcs.count; j++) {
      const uint32_t other = label_at(arcs, j);
      if (other < silent_ ? gives(destination(arcs, j), src_) : other - lo_ < width_ && gives_after(destination(arcs, j)))
        return true;
    }
    return false;
  }

  // Back to the last state with arcs left to try; false when none is left.
  bool back() {
    if (on_path_) path_.pop();
    if (path_.empty()) return false;
    const Branch &b = path_.back();
    at_ = b.state;
    first_ = b.arc;
    src_ = b.src;
    dst_ = b.dst;
    run_ = b.run;
    on_path_ = true;
    return true;
  }

  // A result, the output written up to dst: from end_ + 1 on, or after
  // the symbols walked (see WalkEnd), written with the word's own text
  // where its symbols name themselves.
  void give(int32_t dst) {
    if (!on_input_)
      print_narrow_result(end_, dst);
    else
      give_walked(*walk_, dst);
  }

  // The output of the symbols walked, where the walk left it to be those
  // symbols, written out after the input for the search (nothing written
  // after them: dst_ is end_).
  void take_input() {
    if (!on_input_) return;
    on_input_ = false;
    LOOKUP_ID *const ids = LOOKUP_ID_SEQUENCE;
    ids[end_] = LOOKUP_ID_END;
    memcpy(ids + end_ + 1, ids, static_cast<size_t>(src_) * sizeof(LOOKUP_ID));
    dst_ = end_ + 1 + src_;
  }

  const Narrow *n_;
  const uint8_t *bytes_;
  uint32_t silent_;
  uint32_t sorted_from_;  // states with this many arcs or more have their labels sorted
  vantle::PodArray<Branch> &path_;
  int32_t end_ = 0;
  uint32_t at_ = 0;
  int32_t src_ = 0;
  int32_t dst_ = 0;
  uint32_t run_ = 0;    // the place on the path where the run of arcs that read nothing starts
  uint32_t first_ = 0;  // the first arc of the state to try
  bool on_path_ = false;  // the state is the path's last
  uint32_t lo_ = 0, width_ = 0;
  uint32_t next_lo_, next_width_;  // the labels that read the symbol after src_ (set with lo_)
  int32_t range_of_ = -1;
  uint64_t walked_ = 0;  // steps of walks
  uint64_t given_ = 0;   // results given by at_end
  const WalkEnd *walk_ = nullptr;  // the walk that the search goes on from
  bool on_input_ = false;         // its output is still the symbols walked (see WalkEnd)
};

// A search of the copy that the walks ask which arc of a state applies
// (only_arc, which reads the copy alone), made again for another copy.
template <uint32_t kWidth>
const BranchingSearch<kWidth> &asked_search(const Narrow *n) {
  alignas(BranchingSearch<kWidth>) static unsigned char room[sizeof(BranchingSearch<kWidth>)];
  static uint64_t serial = 0;  // of the copy it was made for (0: none made)
  if (serial != n->serial) {
    if (serial != 0) std::launder(reinterpret_cast<BranchingSearch<kWidth> *>(room))->~BranchingSearch();
    new (room) BranchingSearch<kWidth>(n, &branch_path);
    serial = n->serial;
  }
  return *std::launder(reinterpret_cast<const BranchingSearch<kWidth> *>(room));
}

// The search of a copy from its start state, the input ending at `end`:
// its first walk taken by the copy's asked search, a search set up only
// where it does not fail.
template <uint32_t kWidth>
[[gnu::noinline]] void search_from_start(const Narrow *n, int32_t end) {
  uint8_t taken[BranchingSearch<kWidth>::kFirstSteps];
  typename BranchingSearch<kWidth>::FirstWalk walk;
  if (!asked_search<kWidth>(n).walk_first(end, taken, &walk)) return;
  const SearchUnderWay running;
  if (branch_searches == 1) {
    BranchingSearch<kWidth>(n, &branch_path).run(taken, walk, end);
  } else {  // a result's printer's search: a path of its own
    vantle::PodArray<Branch> own("LOOKUP_NARROW_PATH");
    BranchingSearch<kWidth>(n, &own).run(taken, walk, end);
  }
}

// The search going on from a walk while another search is under way (a
// result's printer's), on a path of its own.
template <uint32_t kWidth>
[[gnu::noinline]] void go_on_nested(const Narrow *n, const WalkEnd &w) {
  vantle::PodArray<Branch> own("LOOKUP_NARROW_PATH");
  BranchingSearch<kWidth>(n, &own).go_on(w);
}

// The search going on from a walk.
// Where no other is under way, its results are given again where they
// are kept (as a search under way: a printer's own searches keep nothing
// then), else kept.
template <uint32_t kWidth>
[[gnu::noinline]] void go_on_from(const Narrow *n, const WalkEnd &w) {
  if (branch_searches == 0) {
    const SearchUnderWay giving;
    if (give_kept_results(n, w, kHandedOver) >= 0) return;
  }
  const SearchUnderWay running;
  if (branch_searches == 1) {
    KeptResults kept;
    kept.keep(n, w, kHandedOver);
    BranchingSearch<kWidth>(n, &branch_path).go_on(w);
    kept.end(1);
  } else {
    go_on_nested<kWidth>(n, w);
  }
}

}  // namespace

namespace lookup_narrow {

uint32_t branching_step(const Narrow *n, uint32_t from, uint32_t label, uint8_t *taken) {
  if (n->destination_bytes == 4) return BranchingSearch<4>(n, &branch_path).step_of(from, label, taken);
  return BranchingSearch<3>(n, &branch_path).step_of(from, label, taken);
}

template <uint32_t kWidth>
uint32_t branching_only_arc(const Narrow *n, const uint8_t *labels, uint32_t count, uint32_t lo, uint32_t span,
                            uint64_t next, bool silent_too) {
  return asked_search<kWidth>(n).only_arc(labels, count, lo, span, next, silent_too);
}
template uint32_t branching_only_arc<3>(const Narrow *, const uint8_t *, uint32_t, uint32_t, uint32_t, uint64_t, bool);
template uint32_t branching_only_arc<4>(const Narrow *, const uint8_t *, uint32_t, uint32_t, uint32_t, uint64_t, bool);

template <uint32_t kWidth>
Passed branching_silent_step(const Narrow *n, uint32_t to, uint32_t lo, uint32_t span, uint64_t next) {
  const uint8_t *state = nullptr;
  uint32_t label = 0;
  return asked_search<kWidth>(n).silent_step(&state, 0, to, lo, span, next, &label);
}
template Passed branching_silent_step<3>(const Narrow *, uint32_t, uint32_t, uint32_t, uint64_t);
template Passed branching_silent_step<4>(const Narrow *, uint32_t, uint32_t, uint32_t, uint64_t);

int branching_give_kept(const Narrow *n, const WalkEnd &w, uint8_t kind) {
  if (branch_searches != 0) return -1;
  const SearchUnderWay giving;  // a printer's own searches keep nothing meanwhile
  return give_kept_results(n, w, kind);
}

bool branching_idle() { return branch_searches == 0; }

template <uint32_t kWidth>
void branching_go_on(const Narrow *n, const WalkEnd &w) {
  go_on_from<kWidth>(n, w);
}
template void branching_go_on<3>(const Narrow *, const WalkEnd &);
template void branching_go_on<4>(const Narrow *, const WalkEnd &);

bool search_branching(const Narrow *n) {
  // Most words converted to their ids hold a symbol that the copy does not
  // know (the walk of the word as text left them for it): no label reads
  // it, and nothing is found nor set up.
  const int32_t end = read_input_end(n);
  if (end < 0) return true;
  if (n->destination_bytes == 4)
    search_from_start<4>(n, end);
  else
    search_from_start<3>(n, end);
  return true;
}

}  // namespace lookup_narrow
