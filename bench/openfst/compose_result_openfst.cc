// OpenFst counterpart of compose_result_bench compose: reads the machines
// that compose_result_bench write wrote in the text form (DIR/L.txt, the
// rules DIR/RULES/R1.txt, R2.txt, ... and the number of # in
// DIR/boundary.txt) and sorts their arcs, untimed; then, timed as the
// composition: encodes the rules' labels with one shared mapper,
// intersects them as acceptors, decodes, puts one 0:# arc before and after
// L (Concat) and composes; timed as the minimization: RmEpsilon, encoded
// Determinize and Minimize. The paths of the (acyclic) result are counted
// afterwards. Last line:
//   source_states=N source_arcs=M rules=K compose_s=S compose_states=N compose_arcs=M
//   min_s=S states=N arcs=M paths=P peak_mib=P compose_cpu_s=S min_cpu_s=S
// Built by bench/compare_openfst.sh only.
#include <fst/fstlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/openfst/openfst_text_reader.h"

namespace {

using fst::StdArc;
using fst::StdVectorFst;

using openfst_text::count_arcs;
using openfst_text::read_text;

// Paths from the start to a final state of an acyclic machine, by a
// depth-first walk with an explicit stack (counts summed on the way back).
unsigned long long count_paths(const StdVectorFst &net) {
  if (net.Start() == fst::kNoStateId) return 0;
  const int n = net.NumStates();
  std::vector<unsigned long long> paths(n, 0);
  std::vector<char> done(n, 0);
  std::vector<std::pair<int, bool>> stack{{net.Start(), false}};
  while (!stack.empty()) {
    auto [state, expanded] = stack.back();
    stack.pop_back();
    if (done[state]) continue;
    if (!expanded) {
      stack.push_back({state, true});
      for (fst::ArcIterator<StdVectorFst> it(net, state); !it.Done(); it.Next())
        if (!done[it.Value().nextstate]) stack.push_back({it.Value().nextstate, false});
      continue;
    }
    unsigned long long sum = net.Final(state) != StdArc::Weight::Zero() ? 1 : 0;
    for (fst::ArcIterator<StdVectorFst> it(net, state); !it.Done(); it.Next()) sum += paths[it.Value().nextstate];
    paths[state] = sum;
    done[state] = 1;
  }
  return paths[net.Start()];
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s DIR RULES\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1], rules_dir = dir + "/" + argv[2];
  StdVectorFst lexicon;
  std::vector<StdVectorFst> rules;
  if (!read_text(dir + "/L.txt", &lexicon)) return 1;
  for (int k = 1;; k++) {
    StdVectorFst rule;
    if (!read_text(rules_dir + "/R" + std::to_string(k) + ".txt", &rule, true)) break;
    fst::ArcSort(&rule, fst::ILabelCompare<StdArc>());
    rules.push_back(std::move(rule));
  }
  unsigned boundary = 0;
  FILE *in = fopen((dir + "/boundary.txt").c_str(), "r");
  if (in == nullptr || fscanf(in, "%u", &boundary) != 1 || rules.empty()) return 1;
  fclose(in);
  const long source_states = lexicon.NumStates();
  const size_t source_arcs = count_arcs(lexicon);
  fst::ArcSort(&lexicon, fst::OLabelCompare<StdArc>());

  const double t0 = bench::now_seconds(), cpu0 = bench::cpu_seconds();
  fst::EncodeMapper<StdArc> labels(fst::kEncodeLabels, fst::ENCODE);
  StdVectorFst together = rules[0];
  fst::Encode(&together, &labels);
  for (size_t k = 1; k < rules.size(); k++) {
    StdVectorFst next = rules[k];
    fst::Encode(&next, &labels);
    fst::ArcSort(&next, fst::ILabelCompare<StdArc>());
    StdVectorFst both;
    fst::Intersect(together, next, &both);
    together = both;
  }
  fst::Decode(&together, labels);
  fst::ArcSort(&together, fst::ILabelCompare<StdArc>());
  StdVectorFst edge;
  edge.AddState();
  edge.AddState();
  edge.SetStart(0);
  edge.SetFinal(1, StdArc::Weight::One());
  edge.AddArc(0, StdArc(0, static_cast<int>(boundary), StdArc::Weight::One(), 1));
  StdVectorFst framed = edge;
  fst::Concat(&framed, lexicon);
  fst::Concat(&framed, edge);
  StdVectorFst result;
  fst::Compose(framed, together, &result);
  const double t1 = bench::now_seconds(), cpu1 = bench::cpu_seconds();
  const long compose_states = result.NumStates();
  const size_t compose_arcs = count_arcs(result);

  fst::RmEpsilon(&result);
  fst::EncodeMapper<StdArc> pairs(fst::kEncodeLabels, fst::ENCODE);
  fst::Encode(&result, &pairs);
  StdVectorFst determinized;
  fst::Determinize(result, &determinized);
  fst::Minimize(&determinized);
  fst::Decode(&determinized, pairs);
  const double t2 = bench::now_seconds(), cpu2 = bench::cpu_seconds();
  printf("source_states=%ld source_arcs=%zu rules=%zu compose_s=%.3f compose_states=%ld compose_arcs=%zu min_s=%.3f "
         "states=%d arcs=%zu paths=%llu peak_mib=%.1f compose_cpu_s=%.3f min_cpu_s=%.3f\n",
         source_states, source_arcs, rules.size(), t1 - t0, compose_states, compose_arcs, t2 - t1,
         determinized.NumStates(), count_arcs(determinized), count_paths(determinized), bench::peak_kib() / 1024.0,
         cpu1 - cpu0, cpu2 - cpu1);
  return 0;
}
