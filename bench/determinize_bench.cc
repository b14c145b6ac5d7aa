// Determinisation on four shapes (N = 300,000 words unless given as the
// first argument; random words of letters a-z, lengths 3-15, fixed seed):
// - a trie of the N words not flagged deterministic: only the linear walk;
// - the N words as separate paths from one start state: the subset
//   construction rebuilds the trie, with sets as large as the words that
//   share a prefix;
// - (a|b)* a (a|b)^17 as its small nondeterministic network: 2^18 sets;
// - two parallel a-chains of a million states each: a million sets, depth
//   a million.
// Prints the time of determinize_fsm, the states and arcs before and after,
// and the peak resident memory (VmHWM).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/fixtures.h"
#include "bench/harness.h"
#include "calculus/determinize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/network.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

// Label ids past the built-in ones; they need not be interned.
constexpr uint32_t kA = 1000, kB = 1001;

std::vector<std::vector<uint32_t>> make_words(long count) {
  std::mt19937_64 random(20240531);
  std::vector<std::vector<uint32_t>> words(static_cast<size_t>(count));
  for (auto &word : words) {
    const int length = 3 + static_cast<int>(random() % 13);
    for (int j = 0; j < length; j++) word.push_back(kA + static_cast<uint32_t>(random() % 26));
  }
  return words;
}

// A network of the given states (0 the start) with plain arcs appended in
// order; it claims nothing (made from a bare network).
NETWORK *build(int states, const std::vector<int> &finals, const std::vector<std::vector<uint32_t>> &arcs) {
  NETWORK *net = make_bare_network();
  std::vector<STATE *> cells(static_cast<size_t>(states));
  for (int i = states - 1; i >= 0; i--) cells[i] = make_state(nullptr, net);
  net->start = cells[0];
  for (int f : finals) cells[f]->flags |= STATE_FINAL;
  ARC_INDEX index = {};
  for (const auto &a : arcs) append_arc_indexed(&index, make_arc(a[1], cells[a[2]], net), cells[a[0]], net);
  release_arc_index(&index);
  update_label_alphabet(net);
  return net;
}

NETWORK *trie(const std::vector<std::vector<uint32_t>> &words) {
  NETWORK *net = make_bare_network();
  ARC_INDEX index = {};
  net->start = make_state(nullptr, net);
  for (const auto &word : words) {
    STATE *state = net->start;
    for (uint32_t label : word) {
      STATE *next = nullptr;
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc_label(arc) == label) next = arc->destination;
      if (next == nullptr) {
        next = make_state(nullptr, net);
        append_arc_indexed(&index, make_arc(label, next, net), state, net);
      }
      state = next;
    }
    state->flags |= STATE_FINAL;
  }
  release_arc_index(&index);
  update_label_alphabet(net);
  return net;
}

NETWORK *word_paths(const std::vector<std::vector<uint32_t>> &words) {
  NETWORK *net = make_bare_network();
  ARC_INDEX index = {};
  net->start = make_state(nullptr, net);
  for (const auto &word : words) {
    STATE *state = net->start;
    for (uint32_t label : word) {
      STATE *next = make_state(nullptr, net);
      append_arc_indexed(&index, make_arc(label, next, net), state, net);
      state = next;
    }
    state->flags |= STATE_FINAL;
  }
  release_arc_index(&index);
  update_label_alphabet(net);
  return net;
}

void run(const char *what, NETWORK *net) {
  const int states = net->num_states, arcs = net->num_arcs;
  const double t0 = now_seconds();
  determinize_fsm(net, 0);
  const double seconds = now_seconds() - t0;
  bench::line(what, "seconds=%.3f states_in=%d states=%d arcs_in=%d arcs=%d peak_mib=%.1f", seconds, states,
              net->num_states, arcs, net->num_arcs, peak_kib() / 1024.0);
  free_network(net);
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("determinize_bench", argc, argv,
                         {"trie_not_flagged", "word_paths", "ab_star_a_ab17", "two_chains"});
  if (harness.listed()) return 0;
  const long count = harness.scaled(argc > 1 ? strtol(argv[1], nullptr, 10) : 300000);
  bench::init_bare_toolkit();
  const auto words = make_words(count);

  run("trie_not_flagged", trie(words));
  run("word_paths", word_paths(words));

  constexpr int k = 17;  // (a|b)* a (a|b)^k
  std::vector<std::vector<uint32_t>> arcs = {{0, kA, 0}, {0, kB, 0}, {0, kA, 1}};
  for (int i = 1; i <= k; i++) {
    arcs.push_back({static_cast<uint32_t>(i), kA, static_cast<uint32_t>(i + 1)});
    arcs.push_back({static_cast<uint32_t>(i), kB, static_cast<uint32_t>(i + 1)});
  }
  run("ab_star_a_ab17", build(k + 2, {k + 1}, arcs));

  const int depth = static_cast<int>(harness.scaled(1000000));
  arcs.clear();
  arcs.push_back({0, kA, 1});
  arcs.push_back({0, kA, 2});
  for (uint32_t i = 1; i + 2 <= 2 * static_cast<uint32_t>(depth); i++) arcs.push_back({i, kA, i + 2});
  run("two_chains", build(2 * depth + 1, {2 * depth - 1, 2 * depth}, arcs));
  return 0;
}
