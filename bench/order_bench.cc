// Numbering and ordering a network of 300,000 states and 1.5 million arcs
// (breadth first, depth first, sorting the state list by number, sorting
// every state's arcs by label), and sharing the arc lists of an optimized
// network of the same size whose states continue through ALTCHAIN arcs.
// Prints nanoseconds per state or per arc and the peak resident size.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/fixtures.h"
#include "bench/harness.h"
#include "calculus/optimize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/order.h"
#include "library/startup.h"

namespace {

using bench::now_ns;
using bench::peak_kib;

int kStates = 300000;  // times --scale
constexpr int kArcsPerState = 5;
constexpr int kLabels = 26;

// Arcs to pseudo-random states with labels in a scrambled order (a fixed
// linear congruential sequence, so every run builds the same network).
// With altchain, every second state ends its list with an ALTCHAIN arc to
// a continuation state that no other arc reaches.
NETWORK *build_network(bool altchain) {
  const std::vector<uint32_t> labels = bench::letter_labels();
  return bench::random_network(
      kStates, kArcsPerState, [&](int, int, uint64_t seed) { return labels[(seed >> 20) % kLabels]; },
      [&](NETWORK *net, const std::vector<STATE *> &states, int i) {
        if (!altchain || i % 2 != 0) return;
        STATE *continuation = make_state(nullptr, net);
        append_arc_to_state(make_arc(labels[i % kLabels], states[i / 2], net), continuation, net);
        append_arc_to_state(make_arc(ALTCHAIN_SYMBOL, continuation, net), states[i], net);
      });
}

template <typename F>
double time_ns(F &&work) {
  const double start = now_ns();
  work();
  return now_ns() - start;
}

void bench_order() {
  NETWORK *net = build_network(false);
  const double arcs = net->num_arcs, states = net->num_states;
  const int num_states = net->num_states, num_arcs = net->num_arcs;
  const double top_sort = time_ns([&] { top_sort_net(net); }) / states;
  const double by_number = time_ns([&] { reorder_states(net, state_number_cmp); }) / states;
  const double depth_first = time_ns([&] { number_states_depth_first(net); }) / states;
  const double by_label = time_ns([&] { reorder_arcs(net, arc_label_cmp); }) / arcs;
  const double sorted_upper = time_ns([&] { reorder_arcs(net, upper_arc_cmp); }) / arcs;
  bench::line("order",
              "states=%d arcs=%d top_sort_ns_per_state=%.1f reorder_states_ns_per_state=%.1f "
              "depth_first_ns_per_state=%.1f reorder_arcs_label_ns_per_arc=%.1f "
              "reorder_arcs_upper_sorted_ns_per_arc=%.1f",
              num_states, num_arcs, top_sort, by_number, depth_first, by_label, sorted_upper);
  free_network(net);
}

void bench_share() {
  NETWORK *net = build_network(true);
  const double arcs = net->num_arcs;
  const int num_states = net->num_states, num_arcs = net->num_arcs;
  const double altchain = time_ns([&] { altchain_arcs_p(net); }) / arcs;
  const double share = time_ns([&] { SHARE_make_shared_arclists(net); }) / arcs;
  const int left_states = net->num_states, left_arcs = net->num_arcs;
  const double free_shared = time_ns([&] { free_network(net); }) / arcs;
  bench::line("share",
              "states=%d arcs=%d altchain_ns_per_arc=%.1f share_ns_per_arc=%.1f left_states=%d left_arcs=%d "
              "free_shared_ns_per_arc=%.1f peak_mib=%.1f",
              num_states, num_arcs, altchain, share, left_states, left_arcs, free_shared, peak_kib() / 1024.0);
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("order_bench", argc, argv, {"order", "share"});
  if (harness.listed()) return 0;
  kStates = static_cast<int>(harness.scaled(kStates));
  initialize_vantle();
  bench_order();
  bench_share();
  return 0;
}
