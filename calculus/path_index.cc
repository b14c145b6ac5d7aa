#include "calculus/path_index.h"

#include "calculus/range_map.h"
#include "core/apply_tables.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/network.h"

namespace {

constexpr uint64_t kMaxCount = 0xffffffffu;

uint64_t count_of(const STATE *state) { return static_cast<uint32_t>(state->client_number); }
void set_count(STATE *state, uint64_t count) { state->client_number = static_cast<intptr_t>(count); }

// How many times an arc counts: the size of its label's class in a
// reduced network (a label listed in no class counts once), else 1.
class ArcWeight {
 public:
  explicit ArcWeight(NETWORK *net) {
    if (!(net->flags & NET_REDUCED_LABELSET)) return;
    table_ = net->lower_match_table != nullptr ? net->lower_match_table : net->upper_match_table;
    if (table_ == nullptr) table_ = net_match_table(net, 1);
  }
  uint64_t operator()(const ARC *arc) const {
    if (table_ == nullptr) return 1;
    int32_t members;
    match_table_members(table_, arc_label(arc), &members);
    return members > 0 ? static_cast<uint64_t>(members) : 1;
  }

 private:
  const MATCH_TABLE *table_ = nullptr;
};

}  // namespace

int index_paths(NETWORK *net) {
  if (net == nullptr || net->start == nullptr) return PATHS_COUNTED;
  const ArcWeight weight(net);
  int result = PATHS_COUNTED;
  // One frame per state on the current path: the state and the arc being
  // followed from it (null once its arcs are done).
  struct Frame {
    STATE *state;
    ARC *arc;
  };
  vantle::PodArray<Frame> path("MAKE_VECTOR");
  auto enter = [&](STATE *state) {
    set_state_visit_mark(state, 1);
    set_count(state, final_state_p(state) ? 1 : 0);
    path.push({state, state->arcs});
  };
  // Adds what the arc leads to into its source (while nothing failed) and
  // moves the source on to its next arc.
  auto finish = [&](Frame &frame) {
    ARC *arc = frame.arc;
    if (result == PATHS_COUNTED) {
      const uint64_t sum = count_of(frame.state) + count_of(arc->destination) * weight(arc);
      if (sum > kMaxCount)
        result = PATHS_OVERFLOW;
      else
        set_count(frame.state, sum);
    }
    frame.arc = arc->next;
  };
  const int start_mark = state_visit_mark(net->start);
  if (start_mark != 2) prog_error("index_paths", "Not a legal visit_mark %d\n", start_mark);
  enter(net->start);
  while (!path.empty()) {
    Frame &frame = path.back();
    if (frame.arc == nullptr) {
      set_state_visit_mark(frame.state, 0);
      path.pop();
      if (!path.empty()) finish(path.back());
      continue;
    }
    STATE *destination = frame.arc->destination;
    switch (state_visit_mark(destination)) {
      case 2: enter(destination); break;  // frame is stale from here
      case 1:
        result = PATHS_LOOP;
        finish(frame);
        break;
      case 0: finish(frame); break;
      default: prog_error("index_paths", "Not a legal visit_mark %d\n", state_visit_mark(destination));
    }
  }
  return result;
}

int index_net(NETWORK *net) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "index_net");
    return PATHS_UNINDEXED;
  }
  if (net->flags & NET_VIRTUAL) return PATHS_VIRTUAL;
  if (net->flags & (NET_HAS_ARC_VECTORS | NET_COMPACTED)) return PATHS_UNINDEXED;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    set_state_visit_mark(state, 2);
    set_count(state, 0);
  }
  net->flags |= NET_VISIT_MARKS_DIRTY;
  const int result = index_paths(net);
  if (result == PATHS_LOOP) {
    for (STATE *state = net->states; state != nullptr; state = state->next) {
      set_state_visit_mark(state, 0);
      set_count(state, 0);
    }
    if (net->flags & NET_LOOP_FREE) {
      report_warning("index_net: Net incorrectly marked as loop-free.");
      net->flags &= ~NET_LOOP_FREE;
    }
    net->flags &= ~NET_PATH_INDEXED;
  } else {
    // States the start does not reach keep count 0 and lose their mark.
    for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 0);
    net->flags |= NET_LOOP_FREE;
    if (result == PATHS_COUNTED)
      net->flags |= NET_PATH_INDEXED;
    else
      net->flags &= ~NET_PATH_INDEXED;
  }
  net->flags &= ~NET_VISIT_MARKS_DIRTY;
  return result;
}

