// Random non-deterministic acceptors for the determinise-and-minimise
// benchmarks. Self-contained (no library headers), so that the program built
// against the library and the one built against OpenFst make the very same
// networks from the same seed.
#ifndef VANTLE_BENCH_RANDOM_NETS_H
#define VANTLE_BENCH_RANDOM_NETS_H

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace random_nets {

struct Shape {
  int states;          // states; state 0 is the start state
  int labels;          // labels 1 ... labels
  int arcs_per_state;  // arcs tried from each state (repeated arcs are dropped)
  int final_permille;  // chance per thousand that a state is final
};

struct Arc {
  int from;   // source state
  int label;  // 1 ... labels
  int to;     // destination state
};

struct Net {
  int states;               // states
  std::vector<char> final;  // 1 for a final state
  std::vector<Arc> arcs;    // in the order made, grouped by source state
};

// splitmix64: a fixed, portable generator.
inline uint64_t next(uint64_t &state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// States come in twin pairs s and s + states/2 with the same finality and
// the same arcs, except that each arc goes to its destination or to the
// destination's twin at random; so the subset construction makes many
// states that accept the same strings, which minimisation then merges.
inline Net make(const Shape &shape, uint64_t seed) {
  uint64_t state = seed;
  const int half = shape.states / 2 > 0 ? shape.states / 2 : 1;
  const int states = 2 * half;
  Net net{states, std::vector<char>(static_cast<size_t>(states), 0), {}};
  for (int s = 0; s < half; s++)
    net.final[s] = net.final[s + half] = next(state) % 1000 < static_cast<uint64_t>(shape.final_permille);
  std::vector<Arc> base;
  for (int s = 0; s < half; s++) {
    base.clear();
    for (int k = 0; k < shape.arcs_per_state; k++) {
      const Arc arc{s, 1 + static_cast<int>(next(state) % static_cast<uint64_t>(shape.labels)),
                    static_cast<int>(next(state) % static_cast<uint64_t>(half))};
      bool repeated = false;
      for (const Arc &other : base) repeated |= other.label == arc.label && other.to == arc.to;
      if (!repeated) base.push_back(arc);
    }
    for (int copy = 0; copy < 2; copy++)
      for (const Arc &arc : base)
        net.arcs.push_back({s + copy * half, arc.label, arc.to + (next(state) % 2 ? half : 0)});
  }
  return net;
}

// A random deterministic acceptor: from each state every label has an arc
// with the chance arc_permille per thousand, to a state drawn at random;
// arcs come in label order. Products of two such networks reach many of
// the pairs of their states (the calculus benchmarks at scale).
inline Net make_deterministic(const Shape &shape, int arc_permille, uint64_t seed) {
  uint64_t state = seed;
  const int states = shape.states > 0 ? shape.states : 1;
  Net net{states, std::vector<char>(static_cast<size_t>(states), 0), {}};
  for (int s = 0; s < states; s++) {
    net.final[s] = next(state) % 1000 < static_cast<uint64_t>(shape.final_permille);
    for (int label = 1; label <= shape.labels; label++)
      if (next(state) % 1000 < static_cast<uint64_t>(arc_permille))
        net.arcs.push_back({s, label, static_cast<int>(next(state) % static_cast<uint64_t>(states))});
  }
  return net;
}

// The networks of the benchmark: count of them, seeds 1 ... count.
constexpr Shape kShape = {4000, 40, 5, 100};
constexpr int kCount = 20;

// The programs' arguments, each optional: [COUNT [STATES [LABELS
// [ARCS_PER_STATE]]]], kCount and kShape where left out.
inline void read_args(int argc, char **argv, int &count, Shape &shape) {
  shape = kShape;
  count = kCount;
  if (argc > 1) count = atoi(argv[1]);
  if (argc > 2) shape.states = atoi(argv[2]);
  if (argc > 3) shape.labels = atoi(argv[3]);
  if (argc > 4) shape.arcs_per_state = atoi(argv[4]);
}

}  // namespace random_nets

#endif
