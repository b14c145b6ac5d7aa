// Loads the input as a binary network file: networks_from_stream over an
// in-memory stream of exactly the input's bytes. Checked on every input:
// - nothing crashes, leaks, reads out of bounds, recurses without bound or
//   allocates more than the input's size accounts for (libFuzzer's malloc
//   limit catches a count taken on trust);
// - a failed load reports an error, unless the file holds no record;
// - every loaded network is consistent: its state and arc counts match
//   its lists, every arc leads to one of its states, its labels list every
//   arc label but EPSILON exactly once, it is neither virtual nor
//   compacted, and the claims deterministic, epsilon_free and loop_free
//   and the states' deterministic marks hold;
// - written back (networks_to_stream, which prunes it first) and loaded
//   again, a network has the same arcs, final states and claims;
// - a copy and the header printout can be made, and the two-level
//   conversion that the loader runs next leaves consistent networks.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/copy.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_header.h"
#include "formats/net_file_reader.h"
#include "formats/twol.h"
#include "fuzz/fuzz_support.h"
#include "tests/formats/net_file_layout.h"

namespace {

struct FreeNv {
  void operator()(NV *nv) const { free_nv_and_nets(nv); }
};
using NvPtr = std::unique_ptr<NV, FreeNv>;

// Loads bytes through a stream over an exact-size copy.
NvPtr Load(const std::string &bytes) {
  std::unique_ptr<unsigned char[]> copy = fuzz::ExactBytes(bytes);
  static unsigned char empty = 0;
  FILE *file = bytes.empty() ? fmemopen(&empty, 1, "rb") : fmemopen(copy.get(), bytes.size(), "rb");
  FUZZ_CHECK(file != nullptr);
  if (bytes.empty()) fseek(file, 0, SEEK_END);
  NvPtr nv(networks_from_stream(file, nullptr));
  fclose(file);
  return nv;
}

using ArcList = std::vector<std::tuple<size_t, uint32_t, size_t>>;

// The states in list order, each one's number, its arcs and final states.
struct Shape {
  std::vector<const STATE *> states;
  std::unordered_map<const STATE *, size_t> number;
  ArcList arcs;
  std::vector<bool> finals;
};

Shape ShapeOf(const NETWORK *net) {
  Shape shape;
  for (const STATE *s = net->states; s != nullptr; s = s->next) {
    FUZZ_CHECK(shape.number.emplace(s, shape.states.size()).second);
    shape.states.push_back(s);
    shape.finals.push_back(final_state_p(s) != 0);
  }
  for (size_t i = 0; i < shape.states.size(); i++)
    for (const ARC *a = shape.states[i]->arcs; a != nullptr; a = a->next) {
      auto found = shape.number.find(a->destination);
      FUZZ_CHECK(found != shape.number.end());
      shape.arcs.emplace_back(i, arc_label(a), found->second);
    }
  return shape;
}

// The states numbered as a file's arc section numbers them: depth first
// from the start state, in arc order.
Shape DepthFirstShape(const NETWORK *net) {
  Shape shape;
  auto reach = [&shape](const STATE *s) {
    if (!shape.number.emplace(s, shape.states.size()).second) return false;
    shape.states.push_back(s);
    shape.finals.push_back(final_state_p(s) != 0);
    return true;
  };
  reach(net->start);
  std::vector<const ARC *> stack;
  if (net->start->arcs != nullptr) stack.push_back(net->start->arcs);
  std::vector<size_t> from;
  if (!stack.empty()) from.push_back(0);
  while (!stack.empty()) {
    const ARC *arc = stack.back();
    const size_t source = from.back();
    if (arc->next == nullptr) {
      stack.pop_back();
      from.pop_back();
    } else {
      stack.back() = arc->next;
    }
    const bool fresh = reach(arc->destination);
    shape.arcs.emplace_back(source, arc_label(arc), shape.number.at(arc->destination));
    if (fresh && arc->destination->arcs != nullptr) {
      stack.push_back(arc->destination->arcs);
      from.push_back(shape.number.at(arc->destination));
    }
  }
  return shape;
}

bool HasCycle(const Shape &shape) {
  std::vector<std::vector<size_t>> next(shape.states.size());
  for (const auto &[from, label, to] : shape.arcs) next[from].push_back(to);
  std::vector<int> color(shape.states.size(), 0);
  for (size_t root = 0; root < shape.states.size(); root++) {
    if (color[root] != 0) continue;
    std::vector<std::pair<size_t, size_t>> stack{{root, 0}};
    color[root] = 1;
    while (!stack.empty()) {
      auto &[state, i] = stack.back();
      if (i == next[state].size()) {
        color[state] = 2;
        stack.pop_back();
        continue;
      }
      const size_t to = next[state][i++];
      if (color[to] == 1) return true;
      if (color[to] == 0) {
        color[to] = 1;
        stack.push_back({to, 0});
      }
    }
  }
  return false;
}

void CheckNetwork(const NETWORK *net) {
  FUZZ_CHECK(net->start == net->states);
  FUZZ_CHECK(!(net->flags & (NET_VIRTUAL | NET_COMPACTED)));
  const Shape shape = ShapeOf(net);
  FUZZ_CHECK(static_cast<size_t>(net->num_states) == shape.states.size());
  FUZZ_CHECK(static_cast<size_t>(net->num_arcs) == shape.arcs.size());
  std::set<uint32_t> listed;
  FUZZ_CHECK(net->labels != nullptr && net->labels->type == ALPH_LABEL_FORM);
  for (int32_t i = 0; i < net->labels->len; i++) {
    FUZZ_CHECK(net->labels->items[i] != EPSILON);
    FUZZ_CHECK(listed.insert(net->labels->items[i]).second);
  }
  bool epsilon = false, deterministic = true;
  for (const STATE *s : shape.states) {
    bool state_det = true;
    std::set<uint32_t> seen;
    for (const ARC *a = s->arcs; a != nullptr; a = a->next) {
      const uint32_t label = arc_label(a);
      FUZZ_CHECK(label < LABEL_MAP->count);
      if (label == EPSILON) {
        epsilon = true;
        state_det = false;
      } else {
        FUZZ_CHECK(listed.count(label) == 1);
      }
      if (!seen.insert(label).second) state_det = false;
    }
    FUZZ_CHECK(((s->flags & STATE_DETERMINISTIC) != 0) == state_det);
    deterministic = deterministic && state_det;
  }
  if (net->flags & NET_EPSILON_FREE) FUZZ_CHECK(!epsilon);
  if (net->flags & NET_DETERMINISTIC) FUZZ_CHECK(deterministic);
  if (net->flags & NET_LOOP_FREE) FUZZ_CHECK(!HasCycle(shape));
}

constexpr NET_FLAGS kCompared = NET_DETERMINISTIC | NET_LOOP_FREE | NET_PRUNED | NET_MINIMIZED | NET_PAIR_SIGMA |
                                NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  set_file_clock(1704067200);  // 2024: files of any date up to then load
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  NvPtr nv = Load(bytes);
  if (nv == nullptr) {
    // Silent only for a file without records: no networks or only
    // locations of 0.
    if (fuzz::errors_seen == 0 && fuzz::warnings_seen == 0) {
      const HEADER &header = fsm_context.current_header;
      for (uint32_t i = 0; i < header.net_count; i++) FUZZ_CHECK(header.locations[i] == 0);
    }
    return 0;
  }
  FUZZ_CHECK(nv->len > 0);
  std::vector<NETWORK *> nets;
  for (int32_t i = 0; i < nv->len; i++) {
    NETWORK *net = nv->nets[i];
    FUZZ_CHECK(net != nullptr);
    CheckNetwork(net);
    nets.push_back(net);
  }
  NETWORK *copy = copy_fsm(nv->nets[0]);
  FUZZ_CHECK(copy != nullptr);
  free_network(copy);
  // What the loader does next: two-level rule networks become pair networks.
  convert_twol_nets(nv.get());
  for (int32_t i = 0; i < nv->len; i++) CheckNetwork(nv->nets[i]);
  fuzz::Capture([](FILE *stream) { print_header(stream, &fsm_context.current_header); });
  // Written back and read again: the same networks.
  nets.clear();
  for (int32_t i = 0; i < nv->len; i++) nets.push_back(nv->nets[i]);
  fuzz::Start();
  set_file_clock(1704067200);
  const std::string written = net_file_test::SaveToBytes(nets);
  NvPtr again = Load(written);
  // (A property of the wrong shape, such as a bad "DEFINED_LISTS", is
  // kept and reported again.)
  FUZZ_CHECK(again != nullptr && again->len == nv->len);
  for (int32_t i = 0; i < nv->len; i++) {
    // The writer pruned the network in place: compare with that.
    const Shape before = DepthFirstShape(nv->nets[i]), after = DepthFirstShape(again->nets[i]);
    FUZZ_CHECK(before.arcs == after.arcs);
    FUZZ_CHECK(before.finals == after.finals);
    FUZZ_CHECK((nv->nets[i]->flags & kCompared) == (again->nets[i]->flags & kCompared));
  }
  // Writing what was read gives the same bytes again.
  std::vector<NETWORK *> reread;
  for (int32_t i = 0; i < again->len; i++) reread.push_back(again->nets[i]);
  FUZZ_CHECK(net_file_test::SaveToBytes(reread) == written);
  set_file_clock(-1);
  return 0;
}
