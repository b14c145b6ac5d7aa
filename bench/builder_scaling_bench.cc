// How the network builders scale: each figure is taken at an input size n,
// 2n and 4n, and the ratio of the 4n time to the n time is printed (about 4
// for a linear cost, about 16 for a quadratic one).
//
//   (a) add_arc_to_state_indexed of n distinct labels on one state (n arcs);
//   (b) append_arc_indexed alternating between two states, n arcs each
//       (both through one arc-list index, as the library's builds go;
//       the plain builders walk the list);
//   (c) epsilon_remove_fsm on an EPSILON chain of n states, and on an
//       EPSILON cycle of n states, every state of which is also entered by a
//       symbol arc from the start state;
//   (d) reading a prolog file of one network whose start state has n arcs;
//   (e) define_net with the self-reference rule on a network with n arcs
//       labelled with the defined symbol, each from its own state, and one
//       final state, which gets an EPSILON arc for each of them.
//
// Pass a scale factor (default 1) to multiply every size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/net_vector.h"
#include "formats/definitions.h"
#include "formats/prolog.h"
#include "library/startup.h"

namespace {

using bench::now_seconds;

// Symbols "L0", "L1", ... interned once and kept for all the runs.
std::vector<uint32_t> &symbols(size_t count) {
  static std::vector<uint32_t> ids;
  while (ids.size() < count) {
    char name[32];
    snprintf(name, sizeof name, "L%zu", ids.size());
    uint32_t id = NO_LABEL;
    intern_utf8_symbol(&id, name);
    ids.push_back(id);
  }
  return ids;
}

double add_distinct_labels(int n) {
  const std::vector<uint32_t> &labels = symbols(static_cast<size_t>(n));
  NETWORK *net = null_fsm();
  STATE *to = add_state_to_net(net);
  to->flags |= STATE_FINAL;
  ARC_INDEX index = {};
  const double t0 = now_seconds();
  for (int i = 0; i < n; i++) add_arc_to_state_indexed(&index, net, net->start, labels[static_cast<size_t>(i)], to);
  const double t1 = now_seconds();
  release_arc_index(&index);
  if (net->num_arcs != n) printf("  (a) wrong arc count %d\n", net->num_arcs);
  free_network(net);
  return t1 - t0;
}

double append_alternating(int n) {
  const std::vector<uint32_t> &labels = symbols(64);
  NETWORK *net = null_fsm();
  STATE *first = add_state_to_net(net);
  STATE *second = add_state_to_net(net);
  STATE *to = add_state_to_net(net);
  to->flags |= STATE_FINAL;
  ARC_INDEX index = {};
  const double t0 = now_seconds();
  for (int i = 0; i < n; i++) {
    append_arc_indexed(&index, make_arc(labels[static_cast<size_t>(i) % 64], to, net), first, net);
    append_arc_indexed(&index, make_arc(labels[static_cast<size_t>(i) % 64], to, net), second, net);
  }
  const double t1 = now_seconds();
  release_arc_index(&index);
  if (net->num_arcs != 2 * n) printf("  (b) wrong arc count %d\n", net->num_arcs);
  free_network(net);
  return t1 - t0;
}

// An EPSILON chain (or cycle) of n states below the start state, each also
// entered from the start by a symbol arc; the last chain state is final.
double remove_epsilons(int n, bool cycle) {
  const std::vector<uint32_t> &labels = symbols(1);
  NETWORK *net = null_fsm();
  std::vector<STATE *> chain(static_cast<size_t>(n));
  // Made last first, so that the list (and epsilon removal) meets the
  // chain from its first state on.
  for (int i = n - 1; i >= 0; i--) chain[static_cast<size_t>(i)] = add_state_to_net(net);
  chain.back()->flags |= STATE_FINAL;
  for (int i = 0; i + 1 < n; i++)
    append_arc_to_state(make_arc(EPSILON, chain[static_cast<size_t>(i) + 1], net), chain[static_cast<size_t>(i)], net);
  if (cycle) append_arc_to_state(make_arc(EPSILON, chain[0], net), chain.back(), net);
  ARC_INDEX index = {};
  for (int i = 0; i < n; i++)
    append_arc_indexed(&index, make_arc(labels[0], chain[static_cast<size_t>(i)], net), net->start, net);
  release_arc_index(&index);
  sigma_add_to(labels[0], net->labels);
  sigma_add_label(labels[0], net->sigma);
  const double t0 = now_seconds();
  epsilon_remove_fsm(net, 0);
  const double t1 = now_seconds();
  free_network(net);
  return t1 - t0;
}

double read_prolog(int n) {
  std::string text = "network(net).\n";
  for (int i = 0; i < n; i++) text += "arc(net, 0, 1, \"L" + std::to_string(i) + "\").\n";
  text += "final(net, 1).\n";
  FILE *file = fmemopen(text.data(), text.size(), "r");
  const double t0 = now_seconds();
  NV *nv = networks_from_prolog_file(file, nullptr);
  const double t1 = now_seconds();
  fclose(file);
  if (nv->len != 1 || nv->nets[0]->num_arcs != n) printf("  (d) wrong network\n");
  free_nv_and_nets(nv);
  return t1 - t0;
}

double define_self_reference(int n) {
  const std::vector<uint32_t> &labels = symbols(static_cast<size_t>(n));
  uint32_t symbol = NO_LABEL;
  intern_utf8_symbol(&symbol, "X");
  NETWORK *net = null_fsm();
  STATE *final = add_state_to_net(net);
  final->flags |= STATE_FINAL;
  ARC_INDEX index = {};
  for (int i = 0; i < n; i++) {
    STATE *before = add_state_to_net(net), *after = add_state_to_net(net);
    const uint32_t label = labels[static_cast<size_t>(i)];
    add_arc_to_state_indexed(&index, net, net->start, label, before);
    add_arc_to_state(net, before, symbol, after);
    add_arc_to_state(net, after, label, final);
  }
  release_arc_index(&index);
  const double t0 = now_seconds();
  define_net(symbol, net, 1);
  const double t1 = now_seconds();
  free_network(remove_net_definition(symbol));
  return t1 - t0;
}

// One line: the times at n, 2n and 4n (each the best of five runs when
// a run takes under half a second, after a warm-up run at n) and the ratio
// of the last to the first.
template <typename Run>
void row(const char *what, int n, Run run) {
  run(n);
  auto best = [&run](int k) {
    double t = run(k);
    for (int i = 0; i < 4 && t < 0.5; i++) {
      const double again = run(k);
      if (again < t) t = again;
    }
    return t;
  };
  const double one = best(n), two = best(2 * n), four = best(4 * n);
  bench::line(what, "n=%d seconds=%.4f seconds_2n=%.4f seconds_4n=%.4f ratio_4n_n=%.1f peak_mib=%.1f", n, one, two,
              four, one > 0 ? four / one : 0.0, bench::peak_kib() / 1024.0);
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("builder_scaling_bench", argc, argv,
                         {"add_arc_distinct_labels", "append_arc_alternating", "epsilon_chain", "epsilon_cycle", "prolog_wide_state",
                          "self_reference"});
  if (harness.listed()) return 0;
  initialize_vantle();
  auto size = [&harness](int n) { return static_cast<int>(harness.scaled(n)); };
  for (int n : {size(10000), size(100000)}) {
    row("add_arc_distinct_labels", n, add_distinct_labels);
    row("append_arc_alternating", n, append_alternating);
  }
  for (int n : {size(10000), size(100000)}) {
    row("epsilon_chain", n, [](int k) { return remove_epsilons(k, false); });
    row("epsilon_cycle", n, [](int k) { return remove_epsilons(k, true); });
  }
  for (int n : {size(10000), size(40000)}) {
    row("prolog_wide_state", n, read_prolog);
    row("self_reference", n, define_self_reference);
  }
  return 0;
}
