// OpenFst counterpart of intersect_compose_bench compose / intersect: reads
// the machines that intersect_compose_bench write-* wrote in the text form
// (lines "from to in out" and "final"; the first line's state is the
// start), then
//   compose DIR: ArcSort (timed apart), Compose (L, R), then RmEpsilon and
//     encoded Determinize and Minimize; last line
//       compose_states=N compose_arcs=M compose_s=S sort_s=S min_states=N min_arcs=M min_s=S peak_mib=P
//   intersect DIR: ArcSort, Intersect (A, B) (connected), then Determinize
//     and Minimize; last line
//       pruned_states=N pruned_arcs=M intersect_s=S sort_s=S min_states=N min_arcs=M min_s=S peak_mib=P
//   subtract DIR: ArcSort, Difference (A, B) (connected), then Determinize
//     and Minimize; last line
//       pruned_states=N pruned_arcs=M subtract_s=S sort_s=S min_states=N min_arcs=M min_s=S peak_mib=P
// Built by bench/compare_openfst.sh only.
#include <fst/fstlib.h>

#include <cstdio>
#include <string>

#include "bench/bench_util.h"
#include "bench/openfst/openfst_text_reader.h"

namespace {

using fst::StdArc;
using fst::StdVectorFst;

using openfst_text::count_arcs;
using openfst_text::read_text;

void minimize(StdVectorFst *net) {
  fst::RmEpsilon(net);
  fst::EncodeMapper<StdArc> encoder(fst::kEncodeLabels, fst::ENCODE);
  fst::Encode(net, &encoder);
  StdVectorFst determinized;
  fst::Determinize(*net, &determinized);
  fst::Minimize(&determinized);
  fst::Decode(&determinized, encoder);
  *net = determinized;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s compose|intersect|subtract DIR\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1], dir = argv[2];
  const bool compose = mode == "compose", subtract = mode == "subtract";
  StdVectorFst first, second;
  if (!read_text(dir + (compose ? "/L.txt" : "/A.txt"), &first) ||
      !read_text(dir + (compose ? "/R.txt" : "/B.txt"), &second))
    return 1;
  const double t0 = bench::now_seconds();
  fst::ArcSort(&first, fst::OLabelCompare<StdArc>());
  fst::ArcSort(&second, fst::ILabelCompare<StdArc>());
  const double t1 = bench::now_seconds();
  StdVectorFst result;
  if (compose)
    fst::Compose(first, second, &result);
  else if (subtract)
    fst::Difference(first, second, &result);
  else
    fst::Intersect(first, second, &result);
  const double t2 = bench::now_seconds();
  const long states = result.NumStates();
  const size_t arcs = count_arcs(result);
  minimize(&result);
  const double t3 = bench::now_seconds();
  printf("%s_states=%ld %s_arcs=%zu %s_s=%.3f sort_s=%.3f min_states=%d min_arcs=%zu min_s=%.3f peak_mib=%.1f\n",
         compose ? "compose" : "pruned", states, compose ? "compose" : "pruned", arcs,
         compose ? "compose" : subtract ? "subtract" : "intersect", t2 - t1, t1 - t0, result.NumStates(), count_arcs(result), t3 - t2,
         bench::peak_kib() / 1024.0);
  return 0;
}
