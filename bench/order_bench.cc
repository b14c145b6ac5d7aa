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

#include "bench/bench_util.h"
#include "calculus/optimize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/order.h"
#include "core/startup.h"

namespace {

using bench::now_ns;
using bench::peak_kib;

constexpr int kStates = 300000;
constexpr int kArcsPerState = 5;
constexpr int kLabels = 26;

// Arcs to pseudo-random states with labels in a scrambled order (a fixed
// linear congruential sequence, so every run builds the same network).
// With altchain, every second state ends its list with an ALTCHAIN arc to
// a continuation state that no other arc reaches.
NETWORK *build_network(bool altchain) {
  std::vector<uint32_t> labels(kLabels);
  for (int i = 0; i < kLabels; i++) {
    const char name[2] = {static_cast<char>('a' + i), 0};
    intern_thin_symbol(&labels[i], name);
  }
  NETWORK *net = make_network();
  std::vector<STATE *> states(kStates);
  for (int i = kStates - 1; i >= 0; i--) states[i] = make_state(nullptr, net);
  uint64_t seed = 12345;
  for (int i = 0; i < kStates; i++) {
    for (int j = 0; j < kArcsPerState; j++) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      STATE *to = states[(seed >> 33) % kStates];
      append_arc_to_state(make_arc(labels[(seed >> 20) % kLabels], to, net), states[i], net);
    }
    if (i % 7 == 0) states[i]->flags |= STATE_FINAL;
    if (altchain && i % 2 == 0) {
      STATE *continuation = make_state(nullptr, net);
      append_arc_to_state(make_arc(labels[i % kLabels], states[i / 2], net), continuation, net);
      append_arc_to_state(make_arc(ALTCHAIN_SYMBOL, continuation, net), states[i], net);
    }
  }
  net->start = states[0];
  update_label_alphabet(net);
  sigma(net);
  return net;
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
  printf("order: %d states, %d arcs\n", net->num_states, net->num_arcs);
  printf("  top_sort_net                %6.1f ns/state\n", time_ns([&] { top_sort_net(net); }) / states);
  printf("  reorder_states by number    %6.1f ns/state\n",
         time_ns([&] { reorder_states(net, state_number_cmp); }) / states);
  printf("  number_states_depth_first   %6.1f ns/state\n", time_ns([&] { number_states_depth_first(net); }) / states);
  printf("  reorder_arcs arc_label_cmp  %6.1f ns/arc\n", time_ns([&] { reorder_arcs(net, arc_label_cmp); }) / arcs);
  printf("  reorder_arcs upper_arc_cmp  %6.1f ns/arc (sorted input)\n",
         time_ns([&] { reorder_arcs(net, upper_arc_cmp); }) / arcs);
  free_network(net);
}

void bench_share() {
  NETWORK *net = build_network(true);
  const double arcs = net->num_arcs;
  printf("share: %d states, %d arcs, optimized\n", net->num_states, net->num_arcs);
  printf("  altchain_arcs_p             %6.1f ns/arc\n", time_ns([&] { altchain_arcs_p(net); }) / arcs);
  printf("  SHARE_make_shared_arclists  %6.1f ns/arc\n", time_ns([&] { SHARE_make_shared_arclists(net); }) / arcs);
  printf("    left: %d states, %d arcs\n", net->num_states, net->num_arcs);
  printf("  free_network (shared)       %6.1f ns/arc\n", time_ns([&] { free_network(net); }) / arcs);
}

}  // namespace

int main() {
  initialize_vantle();
  bench_order();
  bench_share();
  printf("peak resident size: %.1f MiB\n", peak_kib() / 1024.0);
  return 0;
}
