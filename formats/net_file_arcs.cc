#include "formats/internal/arc_section.h"

#include <algorithm>

#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/traversal.h"
#include "formats/internal/binary_input.h"
#include "formats/internal/byte_window.h"
#include "formats/progress_bar.h"

namespace vantle {
namespace {

// Marks the record dropped after the caller reported why.
void drop_record(BINARY_INPUT *in) {
  if (in->failed == NET_FILE_OK) in->failed = NET_FILE_MALFORMED;
}

// A state of the walk whose arcs, or whose last arc's subtree, are still
// being read.
struct PathFrame {
  STATE *state;        // the state
  ARC *tail;           // its last arc so far
  uint32_t number;     // its number
  uint32_t done;       // 1 once its last arc was read
  uint32_t undo_mark;  // entries of the label log below this state's own
  int32_t resume;      // the depth whose arcs go on when this state is done (-1: the walk ends)
  uint64_t seen[2];    // with at most 128 labels: the labels of its arcs so far
};

// The depth a state was put on the path at, as a state's entry of the
// reader's depth table keeps it: depths from kDeep on share one entry.
constexpr uint32_t kDeep = 255;

// An arc header as the file has it.
struct ArcHeader {
  uint32_t label_index;  // index into the record's label section
  bool last;             // the last arc of its state
  bool final;            // the destination is final
};

// yes (0 or 1) ? a : b, without a branch: which one it is follows the
// network's shape, which no predictor foresees.
inline int32_t choose(uint32_t yes, int32_t a, int32_t b) {
  const auto mask = static_cast<int32_t>(0 - yes);
  return (a & mask) | (b & ~mask);
}

// A state's entry of the depth table: its depth on the path when it goes
// on it (with_arcs), capped at kDeep; kDeep for a state that never does.
inline uint8_t depth_entry(bool with_arcs, size_t depth) {
  return static_cast<uint8_t>(with_arcs ? std::min<size_t>(depth, kDeep) : kDeep);
}

// Whether state n is on the path, whose first size frames are live, by
// its depth table entry; numbers grow along the path, so that the frames
// from kDeep on are searched. Without a branch on the entry below kDeep:
// whether an arc leads back to the path follows the network's shape.
inline bool on_path(const PathFrame *path, size_t size, const uint8_t *depth_of, uint32_t n) {
  const uint32_t d = depth_of[n];
  // (The path's length first: it passes kDeep seldom, and states that
  // never go on the path, kDeep in the table, are the usual destinations.)
  if (size > kDeep && d >= kDeep) {
    const PathFrame *at = std::lower_bound(path + kDeep, path + size, n,
                                           [](const PathFrame &frame, uint32_t key) { return frame.number < key; });
    return at != path + size && at->number == n;
  }
  const uint32_t live = d < size ? 1 : 0;
  return (live & (path[d & (0 - live)].number == n ? 1 : 0)) != 0;
}

// The bytes the fast reader wants in its window before an arc (the arc's
// header and number and the next header's first byte), and the most an
// arc takes.
constexpr ptrdiff_t kMargin = 8;
constexpr ptrdiff_t kArcBytes = 6;

// Withdraws the claims the reader cannot stand behind, given what the walk
// found: whether some state has EPSILON or a label twice, and whether an
// arc led back to an open state.
void settle_claims(NETWORK *net, bool deterministic, bool has_cycle) {
  const NET_FLAGS stored = net->flags;
  const uint32_t stored2 = net->flags2;
  if ((stored & NET_DETERMINISTIC) && !deterministic) {
    report_warning("network_from_stream: The network is not deterministic; the stored flag is withdrawn.");
    net->flags &= ~NET_DETERMINISTIC;
  }
  if ((stored & NET_LOOP_FREE) && has_cycle) {
    report_warning("network_from_stream: The network has loops; the stored flag loop_free is withdrawn.");
    net->flags &= ~NET_LOOP_FREE;
  }
  // The bounded sides and their checked marks: true of a loop-free
  // network, else checked again when the file claims anything of them.
  constexpr NET_FLAGS kSides = NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED;
  const bool upper = (stored & NET_UPPER_SIDE_BOUNDED) || (stored2 & NET2_UPPER_SIDE_UNBOUNDED);
  const bool lower = (stored & (NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED)) != 0;
  net->flags &= ~kSides;
  net->flags2 &= ~NET2_UPPER_SIDE_UNBOUNDED;
  if (upper || lower) {
    if (!has_cycle) {
      net->flags |= kSides;
      net->flags2 |= NET2_UPPER_SIDE_UNBOUNDED;
    } else {
      if (upper) linearbounded_p(UPPER, net);
      if (lower) linearbounded_p(LOWER, net);
    }
  }
  // Label ids are this process's: an order of the writer's ids may not hold.
  net->flags &= ~NET_ARCS_SORTED;
}

// One reading of the arc section: the states made so far (by number), the
// path of the walk, and what the walk found about determinism and cycles.
// A state is on the path while the walk is inside its subtree; an arc back
// to such a state closes a cycle. Each state's depth on the path is noted
// when it is made (states without arcs never go on it), so that an arc to
// state n closes a cycle when the path's frame at n's depth is n's own;
// numbers grow along the path, so that depths past kDeep are found by a
// search. Each frame also knows the depth the walk returns to once its
// last arc is read: its parent's, or, when the arc to it was its parent's
// last, the parent's own, so that any number of finished states leave the
// path at once.
// Each state's deterministic mark is found as its arcs arrive: with at most
// 128 labels each state on the path keeps a bit set of its labels; with
// more, a log keyed by label records, for every label, the state that last
// used it, and a state's entries are undone when it leaves the path, so
// that its parent, whose arcs continue then, sees its own. The bytes are
// taken through a window on the stream's buffer; the window is brought up
// to date before every report, so that positions are those of the bytes
// read.
class ArcSectionReader {
 public:
  ArcSectionReader(NETWORK *net, BINARY_INPUT *in, long state_count)
      : net_(net),
        in_(in),
        window_(in),
        state_count_(state_count),
        extra_("NETWORK_FROM_FILE"),
        depth_of_("NETWORK_FROM_FILE"),
        canonical_("NETWORK_FROM_FILE"),
        last_user_("NETWORK_FROM_FILE"),
        log_("NETWORK_FROM_FILE"),
        path_("States to read") {}

  // Makes the start state and reads the byte that follows the counts. The
  // states and arcs are taken from runs of cells made for the counts, as
  // far as the bytes left can hold them (every state but the start and
  // every arc takes at least one byte of the section; a stream of unknown
  // length is trusted with kUnknownRoom of each, the rest made one by one).
  void start(long arc_count) {
    constexpr int64_t kUnknownRoom = int64_t{1} << 16;
    const int64_t room = in_->end == INT64_MAX ? kUnknownRoom : binary_input_left(in_) + 1;
    const auto states = static_cast<uint32_t>(state_count_ < room ? (state_count_ > 0 ? state_count_ : 1) : room);
    const auto arcs = static_cast<uint32_t>(arc_count < room ? arc_count : room);
    state_run_ = alloc_state_run(states);
    state_room_ = states;
    arc_run_ = alloc_arc_run(arcs);
    arc_room_ = arc_run_ != nullptr ? arcs : 0;
    STATE *start = make_state_cell(STATE_DETERMINISTIC | ((net_->flags & NET_START_FINAL) ? STATE_FINAL : 0));
    depth_of_.resize(states);
    depth_of_[0] = 0;
    made_ = 1;
    start_ = start;
    last_ = start;
    in_->pending = window_.next();
  }

  // Reads the arcs, state by state along the walk, up to the end of the
  // walk; false when the section is bad (the reason is reported).
  bool read_arcs(FSM_CONTEXT *context, long arc_count) {
    index_labels();
    path_.push({start_, nullptr, 0, 0, 0, -1, {0, 0}});
    const long step = start_progress_bar(context, context->show_progress && fsm_settings.verbose, arc_count);
    int first = in_->pending;
    bool ok = true;
    for (;;) {
      // The fast reader stops short of each arc that shows a mark of the
      // progress bar, which the general code reads.
      const size_t budget = step > 0 ? static_cast<size_t>(step - 1 - arcs_read_ % step) : SIZE_MAX;
      if (small_labels_ && budget > 0 && state_used_ == made_ && window_.limit() - window_.cursor() >= kMargin &&
          read_usual_arcs(&first, budget) == FastStop::kEnd)
        break;
      ArcHeader header;
      if ((first & 0xC0) == 0x40) {
        header = {static_cast<uint32_t>(first & 0x0F), (first & 0x20) != 0, (first & 0x10) != 0};
      } else if (!decode_long_header(first, &header)) {
        ok = false;
        break;
      }
      if (header.label_index >= label_count_) {
        malformed("a label index outside the label section");
        ok = false;
        break;
      }
      arcs_read_++;
      if (step > 0) progress_tick(step, arcs_read_);
      const int byte = window_.next();
      if (in_->failed != NET_FILE_OK || !read_destination(header, byte)) {
        ok = false;
        break;
      }
      if (byte & 0x40) {
        first = byte;  // the new state's first arc header
        continue;
      }
      leave_finished_states();
      first = window_.next();
      if (in_->failed != NET_FILE_OK) {
        ok = false;
        break;
      }
      if (path_.empty()) break;
    }
    window_.sync();
    in_->pending = first;
    end_progress_bar(context);
    return ok;
  }

  // Links the states made so far into net, also after a failure, so that
  // freeing net frees them, and gives back the cells not used.
  void link_states() {
    window_.sync();
    free_state_run(state_run_ + state_used_, static_cast<uint32_t>(state_room_ - state_used_));
    free_arc_run(arc_run_ + arc_used_, static_cast<uint32_t>(arc_room_ - arc_used_));
    net_->num_arcs += static_cast<int32_t>(arc_used_);
    state_room_ = state_used_;
    arc_room_ = arc_used_;
    last_->next = nullptr;
    net_->start = start_;
    net_->states = start_;
    net_->num_states = static_cast<int32_t>(made_);
  }

  long arcs_read() const { return arcs_read_; }
  bool deterministic() const { return deterministic_; }
  bool has_cycle() const { return has_cycle_; }

 private:
  struct Undo {
    uint32_t label;  // canonical label index
    uint32_t user;   // the state that used it before
  };

  // Where read_usual_arcs stopped: before an arc it leaves to the general
  // code (its header's first byte read), or at the end of the walk.
  enum class FastStop { kArc, kEnd };

  // The usual arcs, as read_destination and add_arc make them, with what
  // the walk changes held in locals and written back when it stops:
  // headers and destinations whose bytes lie in the window, states and
  // arcs from the runs (so that the states made are the run's first ones,
  // each linked to the next), at most 128 labels (so that the label log
  // stays empty), at most budget of them. Any other arc, and every arc the
  // general code refuses, is left with nothing but its header's first byte
  // taken, so that the general code reads and reports it from there.
  FastStop read_usual_arcs(int *first_byte, size_t budget) {
    const unsigned char *at = window_.cursor();
    const unsigned char *const limit = window_.limit();
    PathFrame *const path = path_.data();
    PathFrame *const path_end = path + path_.capacity();
    auto depth = static_cast<uint32_t>(path_.size() - 1);
    PathFrame *frame = path + depth;  // the top of the path
    STATE *const state_run = state_run_;
    const size_t new_limit = state_count_ <= 0 ? 0 : std::min(static_cast<size_t>(state_count_), state_room_);
    size_t made = made_;
    ARC *const arc_run = arc_run_;
    // As many arcs as the runs, the budget and the window hold: each takes
    // at most kArcBytes and leaves kMargin bytes before the next.
    const auto window_arcs = static_cast<size_t>((limit - at - kMargin) / kArcBytes + 1);
    ARC *const arc_end = arc_run + arc_used_ + std::min({arc_room_ - arc_used_, budget, window_arcs});
    ARC *next_arc = arc_run + arc_used_;
    uint8_t *const depth_of = depth_of_.data();
    bool has_cycle = false;
    const uint32_t label_count = label_count_;
    const uint32_t *const label_ids = label_ids_;
    const uint32_t *const canonical = canonical_.data();
    ARC *tail = frame->tail;  // the top's last arc, and where its next arc goes
    ARC **link = tail != nullptr ? &tail->next : &frame->state->arcs;
    int first = *first_byte;
    FastStop stop = FastStop::kArc;
    for (;;) {
      // The header and the destination, nothing taken yet. Headers of one
      // or two bytes and numbers of one to four are decoded without a
      // branch on their length, which follows the labels and the state
      // numbers; the margin holds every byte they can read.
      if ((first & 0x40) == 0 || next_arc == arc_end) break;
      const unsigned char *p = at;
      const uint32_t more = static_cast<uint32_t>(first) >> 7;
      const uint32_t b1 = p[0];
      if ((more & (b1 >> 7)) != 0) break;
      // Both bytes taken as an index, the second shifted out again when
      // it is not the header's.
      const uint32_t index = (((static_cast<uint32_t>(first) & 0x0F) << 7) | (b1 & 0x7F)) >> (7 * (more ^ 1));
      p += more;
      if (index >= label_count) break;
      const uint32_t label = label_ids[index];
      const uint32_t byte = *p++;
      const bool with_arcs = (byte & 0x40) != 0;
      STATE *destination;
      if (with_arcs) {
        if (made >= new_limit || frame + 1 == path_end) break;
        destination = state_run + made;
      } else {
        const uint32_t c1 = p[0];
        const uint32_t c2 = p[1];
        const uint32_t c3 = p[2];
        const uint32_t m0 = byte >> 7;
        const uint32_t m1 = m0 & (c1 >> 7);
        const uint32_t m2 = m1 & (c2 >> 7);
        if ((m2 & (c3 >> 7)) != 0) break;
        // Four bytes taken as a number, those past its end shifted out.
        const uint32_t extra = m0 + m1 + m2;
        const uint32_t number = (((byte & 0x3F) << 21) | ((c1 & 0x7F) << 14) | ((c2 & 0x7F) << 7) | (c3 & 0x7F)) >>
                                (7 * (3 - extra));
        p += extra;
        const size_t n = number;
        if (n < made) {
          if (label == EPSILON && n == frame->number) break;
          has_cycle |= on_path(path, depth + 1, depth_of, number);
        } else if (n != made || made >= new_limit) {
          break;
        }
        destination = state_run + n;
      }
      // The arc is taken.
      at = p;
      if (destination == state_run + made) {
        run_state(destination, STATE_DETERMINISTIC | ((first & 0x10) != 0 ? STATE_FINAL : 0));
        state_run[made - 1].next = destination;
        depth_of[made] = depth_entry(with_arcs, depth + 1);
        made++;
      }
      ARC *arc = run_arc(next_arc++, label, destination);
      *link = arc;
      link = &arc->next;
      tail = arc;
      const uint32_t c = canonical[index];
      const uint64_t bit = uint64_t{1} << (c & 63);
      uint64_t &seen = frame->seen[c >> 6];
      if (label == EPSILON || (seen & bit) != 0) {
        frame->state->flags &= ~STATE_DETERMINISTIC;
        deterministic_ = false;
      }
      seen |= bit;
      const uint32_t last = (first & 0x20) != 0 ? 1 : 0;
      if (with_arcs) {
        frame->tail = tail;
        frame->done |= last;
        const int32_t resume = choose(last, frame->resume, static_cast<int32_t>(depth));
        *++frame = {destination, nullptr, static_cast<uint32_t>(made - 1), 0, 0, resume, {0, 0}};
        depth++;
        tail = nullptr;
        link = &destination->arcs;
        first = byte;  // the new state's first arc header
        continue;
      }
      // After its last arc a state leaves the path, with the states whose
      // last arc led to it. The top keeps the arc just read.
      frame->tail = tail;
      const int32_t resume = choose(last, frame->resume, static_cast<int32_t>(depth));
      if (resume < 0) {
        frame = nullptr;
      } else {
        depth = static_cast<uint32_t>(resume);
        frame = path + depth;
        tail = frame->tail;
        link = &tail->next;
      }
      first = *at++;
      if (frame == nullptr) {
        stop = FastStop::kEnd;
        break;
      }
    }
    if (frame != nullptr) frame->tail = tail;
    path_.resize(frame != nullptr ? static_cast<size_t>(depth) + 1 : 0);
    has_cycle_ |= has_cycle;
    window_.take_to(at);
    *first_byte = first;
    arcs_read_ += next_arc - (arc_run + arc_used_);
    arc_used_ = static_cast<size_t>(next_arc - arc_run);
    state_used_ = made;
    made_ = made;
    last_ = state_run + made - 1;
    return stop;
  }

  void malformed(const char *what) {
    window_.sync();
    binary_input_malformed(in_, what);
  }

  // Labels by index, and each index's first index with the same label.
  void index_labels() {
    label_count_ = net_->labels != nullptr ? static_cast<uint32_t>(net_->labels->len) : 0;
    label_ids_ = net_->labels != nullptr ? net_->labels->items : nullptr;
    small_labels_ = label_count_ <= 128;
    canonical_.resize(label_count_);
    last_user_.resize(label_count_);
    StampedTable<uint32_t> first("NETWORK_FROM_FILE");
    for (uint32_t i = 0; i < label_count_; i++) {
      canonical_[i] = first.at(label_ids_[i], i);
      last_user_[i] = UINT32_MAX;
    }
  }

  // The rest of a number of the file's variable form (bit 7 of a byte for
  // one more, seven bits in each byte after the first), whose first byte
  // gave value: at most four bytes more; false after a failure (reported
  // with too_long when there are more).
  bool read_rest(int first, uint64_t value, const char *too_long, uint64_t *number) {
    int byte = first;
    for (int extra = 0; (byte & 0x80) != 0;) {
      if (++extra > 4) {
        malformed(too_long);
        return false;
      }
      byte = window_.next();
      if (in_->failed != NET_FILE_OK) return false;
      value = (value << 7) | static_cast<uint64_t>(byte & 0x7F);
    }
    *number = value;
    return true;
  }

  // An arc header other than the usual one byte: a first byte with bit 6
  // set and bit 7 for more, at most four bytes more, an index within 32
  // bits.
  bool decode_long_header(int first, ArcHeader *header) {
    if ((first & 0x40) == 0) {
      malformed("an arc header expected");
      return false;
    }
    header->last = (first & 0x20) != 0;
    header->final = (first & 0x10) != 0;
    uint64_t index = 0;
    if (!read_rest(first, first & 0x0F, "an arc header longer than five bytes", &index)) return false;
    if (index > 0xFFFFFFFFULL) {
      malformed("a label index beyond 32 bits");
      return false;
    }
    header->label_index = static_cast<uint32_t>(index);
    return true;
  }

  // The state number whose first byte (bit 7 set) was read: at most four
  // bytes more, within 31 bits; -1 after a failure.
  int64_t long_number(int first) {
    uint64_t number = 0;
    if (!read_rest(first, first & 0x3F, "a number longer than five bytes", &number)) return -1;
    if (number > 0x7FFFFFFFULL) {
      malformed("a number beyond 32 bits");
      return -1;
    }
    return static_cast<int64_t>(number);
  }

  // The destination that follows the header, whose first byte is read: a
  // new state with arcs (whose first arc header is that byte), a state
  // seen before, or a new state without arcs.
  bool read_destination(const ArcHeader &header, int byte) {
    const uint32_t label = label_ids_[header.label_index];
    const uint32_t c = canonical_[header.label_index];
    PathFrame *top = &path_.back();
    if (header.last) top->done = 1;
    if (byte & 0x40) {
      if (static_cast<long>(made_) >= state_count_) {
        malformed("more states than the state count");
        return false;
      }
      const auto number = static_cast<uint32_t>(made_);
      const int32_t resume = header.last ? top->resume : static_cast<int32_t>(path_.size() - 1);
      STATE *state = new_state(header.final, true);
      add_arc(top, label, c, state);
      path_.push({state, nullptr, number, 0, static_cast<uint32_t>(log_.size()), resume, {0, 0}});
      return true;
    }
    const int64_t number = (byte & 0x80) == 0 ? byte & 0x3F : long_number(byte);
    if (number < 0) return false;
    const auto n = static_cast<size_t>(number);
    if (n < made_) {
      // An EPSILON arc to its own state says nothing: no builder keeps one.
      if (label != EPSILON || n != top->number) {
        add_arc(top, label, c, state_at(n));
        if (is_open(n)) has_cycle_ = true;
      }
    } else if (n == made_ && static_cast<long>(n) < state_count_) {
      add_arc(top, label, c, new_state(header.final, false));
    } else {
      window_.sync();
      if (n == made_)
        binary_input_malformed(in_, "more states than the state count");
      else
        report_error("get_arc: no state at loc %lld", static_cast<long long>(number));
      drop_record(in_);
      return false;
    }
    return true;
  }

  // The next state by number, linked after the last one; with_arcs: it
  // goes on the path next.
  STATE *new_state(bool final, bool with_arcs) {
    STATE *state = make_state_cell(STATE_DETERMINISTIC | (final ? STATE_FINAL : 0));
    if (made_ >= depth_of_.size()) depth_of_.resize(made_ + 1);
    depth_of_[made_] = depth_entry(with_arcs, path_.size());
    made_++;
    last_->next = state;
    last_ = state;
    return state;
  }

  // A state from the run while it lasts.
  STATE *make_state_cell(uint32_t flags) {
    if (state_used_ < state_room_) return run_state(state_run_ + state_used_++, flags);
    STATE *state = alloc_state();
    state->flags |= flags;
    extra_.push(state);
    return state;
  }

  // The state numbered n (below made_).
  STATE *state_at(size_t n) const { return n < state_room_ ? state_run_ + n : extra_[n - state_room_]; }

  // Whether state n (below made_) is on the path.
  bool is_open(size_t n) const { return on_path(path_.data(), path_.size(), depth_of_.data(), static_cast<uint32_t>(n)); }

  // Makes the arc, appends it to the state's list and notes whether the
  // state still has each label once and no EPSILON. The network counts the
  // arcs of the run when they are linked.
  void add_arc(PathFrame *top, uint32_t label, uint32_t c, STATE *destination) {
    ARC *arc = arc_used_ < arc_room_ ? run_arc(arc_run_ + arc_used_++, label, destination)
                                     : make_arc(label, destination, net_);
    if (top->tail != nullptr)
      top->tail->next = arc;
    else
      top->state->arcs = arc;
    top->tail = arc;
    bool repeated;
    if (small_labels_) {
      const uint64_t bit = uint64_t{1} << (c & 63);
      uint64_t &seen = top->seen[c >> 6];
      repeated = (seen & bit) != 0;
      seen |= bit;
    } else {
      repeated = last_user_[c] == top->number;
      if (!repeated) {
        log_.push({c, last_user_[c]});
        last_user_[c] = top->number;
      }
    }
    if (label == EPSILON || repeated) {
      top->state->flags &= ~STATE_DETERMINISTIC;
      deterministic_ = false;
    }
  }

  // Takes off the path the states whose last arc is read and whose last
  // subtree is done: each is no longer open, and its entries of the label
  // log are undone.
  void leave_finished_states() {
    while (!path_.empty() && path_.back().done) {
      const PathFrame &done = path_.back();
      while (log_.size() > done.undo_mark) {
        const Undo undo = log_.pop();
        last_user_[undo.label] = undo.user;
      }
      path_.pop();
    }
  }

  NETWORK *net_;
  BINARY_INPUT *in_;
  ByteWindow window_;
  const long state_count_;
  // The counters are of a type that no store into a cell can change, so
  // that they stay in registers across the stores.
  STATE *state_run_ = nullptr;  // cells for the states, state_room_ of them
  size_t state_room_ = 0;
  size_t state_used_ = 0;
  ARC *arc_run_ = nullptr;      // cells for the arcs, arc_room_ of them
  size_t arc_room_ = 0;
  size_t arc_used_ = 0;
  STATE *start_ = nullptr;
  STATE *last_ = nullptr;       // states are linked in number order as they are made
  size_t made_ = 0;             // states made: numbers 0 ... made_ - 1
  PodArray<STATE *> extra_;     // states made after the run, from number state_room_ on
  PodArray<uint8_t> depth_of_;  // by number: the depth the state went on the path at, at most kDeep
  uint32_t label_count_ = 0;
  const uint32_t *label_ids_ = nullptr;
  bool small_labels_ = true;
  PodArray<uint32_t> canonical_;
  PodArray<uint32_t> last_user_;
  PodArray<Undo> log_;
  PodArray<PathFrame> path_;
  long arcs_read_ = 0;
  bool has_cycle_ = false;
  bool deterministic_ = true;
};

}  // namespace

bool read_arc_section(NETWORK *net, BINARY_INPUT *in, FSM_CONTEXT *context, long state_count, long arc_count) {
  ArcSectionReader reader(net, in, state_count);
  reader.start(arc_count);
  bool ok = true;
  if (arc_count > 0 && in->failed == NET_FILE_OK) ok = reader.read_arcs(context, arc_count);
  if (in->failed != NET_FILE_OK) ok = false;
  reader.link_states();
  if (!ok) return false;
  if (reader.arcs_read() != arc_count) {
    report_error("get_arcs_and_states: Arc count mismatch. Difference is %ld.", arc_count - reader.arcs_read());
    drop_record(in);
    return false;
  }
  if (net->num_states != state_count) {
    report_error("get_arcs_and_states: State count mismatch. Difference is %ld.", state_count - net->num_states);
    drop_record(in);
    return false;
  }
  settle_claims(net, reader.deterministic(), reader.has_cycle());
  return true;
}

}  // namespace vantle
