// Copying a network of 300,000 states and 1.5 million arcs (copy_fsm), and
// the small records around it: pushing a million networks onto a net
// vector, stamping and copying property lists. Prints nanoseconds per arc
// or per operation and the process's peak resident size.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/fixtures.h"
#include "bench/harness.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "library/startup.h"

namespace {

using bench::now_ns;
using bench::peak_kib;

int kStates = 300000;  // times --scale
constexpr int kArcsPerState = 5;
constexpr int kLabels = 26;

// A network whose arcs go to pseudo-random states (a fixed linear
// congruential sequence, so every run builds the same network).
NETWORK *build_network() {
  const std::vector<uint32_t> labels = bench::letter_labels();
  return bench::random_network(
      kStates, kArcsPerState, [&](int i, int j, uint64_t) { return labels[(i + j) % kLabels]; },
      [](NETWORK *, const std::vector<STATE *> &, int) {});
}

void bench_copy() {
  NETWORK *net = build_network();
  add_networkname_prop("bench", net);
  mark_version(net);
  const double t0 = now_ns();
  NETWORK *copy = copy_fsm(net);
  const double t1 = now_ns();
  free_prop_list(copy);
  free_network(copy);
  const double t2 = now_ns();
  copy = copy_fsm(net);  // into the cells the first copy gave back
  const double t3 = now_ns();
  bench::line("copy_fsm", "states=%d arcs=%d ms=%.1f ns_per_arc=%.1f recycled_ms=%.1f recycled_ns_per_arc=%.1f",
              copy->num_states, copy->num_arcs, (t1 - t0) / 1e6, (t1 - t0) / copy->num_arcs, (t3 - t2) / 1e6,
              (t3 - t2) / copy->num_arcs);
  free_prop_list(copy);
  free_network(copy);
  free_prop_list(net);
  free_network(net);
}

void bench_nv() {
  constexpr int kPushes = 1000000;
  NV *nv = make_nv(0);
  NETWORK *net = make_network();
  const double t0 = now_ns();
  for (int i = 0; i < kPushes; i++) nv_push_back(nv, net);
  const double t1 = now_ns();
  NV *distinct = nv_remove_duplicates(nv);
  const double t2 = now_ns();
  bench::line("net_vector", "pushes=%d push_ns=%.1f remove_duplicates_ms=%.1f left=%d", kPushes, (t1 - t0) / kPushes,
              (t2 - t1) / 1e6, distinct->len);
  free_nv_only(distinct);
  free_nv_only(nv);
  free_network(net);
}

void bench_props() {
  constexpr int kRounds = 100000;
  NETWORK *net = make_network();
  add_networkname_prop("bench", net);
  add_definition_prop("a b c", net);
  const double t0 = now_ns();
  for (int i = 0; i < kRounds; i++) mark_version(net);
  const double t1 = now_ns();
  NETWORK *copy = make_network();
  for (int i = 0; i < kRounds; i++) copy_prop_list(net, copy);
  const double t2 = now_ns();
  bench::line("props", "rounds=%d mark_version_ns=%.1f copy_prop_list_ns=%.1f peak_mib=%.1f", kRounds,
              (t1 - t0) / kRounds, (t2 - t1) / kRounds, peak_kib() / 1024.0);
  free_prop_list(copy);
  free_network(copy);
  free_prop_list(net);
  free_network(net);
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("copy_bench", argc, argv, {"copy_fsm", "net_vector", "props"});
  if (harness.listed()) return 0;
  kStates = static_cast<int>(harness.scaled(kStates));
  initialize_vantle();
  bench_copy();
  bench_nv();
  bench_props();
  return 0;
}
