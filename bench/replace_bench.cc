// Compilation of contextual replacement rules.
//
//   replace_bench ARROW N...
//     ARROW is an arrow code (0 "->", 10 "(->)", 3 "@->", ...). For each N,
//     compiles one record of N rules u_i ARROW l_i || c_i _ d_i, where u_i,
//     l_i, c_i and d_i are one- or two-letter strings that differ from rule
//     to rule, so that no two rules share their contexts, one line each:
//       rules=N states=S arcs=A compile_s=T peak_mib=P
//     with the size of the transducer, the wall time of the compilation and
//     the peak resident memory during it (above what was resident before).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/harness.h"
#include "calculus/primitives.h"
#include "calculus/replace.h"
#include "core/context.h"
#include "core/network.h"
#include "core/startup.h"
#include "calculus/repl_struct.h"

namespace {

// The i-th string of one or two letters from the letters of the set.
std::string Spelled(int i, const char *letters) {
  const int n = static_cast<int>(std::string(letters).size());
  std::string out(1, letters[i % n]);
  if (i >= n) out.push_back(letters[(i / n) % n]);
  return out;
}

NETWORK *Text(const std::string &text) { return utf8_string_to_fsm(text.c_str(), 1, 0); }

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("replace_bench", argc, argv, {"rules"});
  if (harness.stop(2, "ARROW N...")) return harness.status();
  initialize_vantle();
  fsm_settings.verbose = 0;
  const int arrow = atoi(argv[1]);
  for (int a = 2; a < argc; a++) {
    const int n = static_cast<int>(harness.scaled(atoi(argv[a])));
    REPL_STRUCT *record = nullptr;
    NV *contexts = make_nv(0);
    for (int i = 0; i < n; i++) {
      REPL_STRUCT *rule = make_repl_item(Text(Spelled(i, "abcdefg")), Text(Spelled(i, "hijk")), arrow);
      NV *context = make_nv(0);
      nv_push_back(context, Text(Spelled(i, "lmnopq")));
      nv_push_back(context, Text(Spelled(i, "rstuvw")));
      rule = add_repl_contexts(rule, context, 0, 0);
      record = record == nullptr ? rule : merge_repl_structs(record, rule);
    }
    free_nv_only(contexts);
    bench::reset_peak();
    const long before = bench::resident_kib();
    const double start = bench::now_seconds();
    NETWORK *net = parallel_replace(record);
    const double seconds = bench::now_seconds() - start;
    bench::line("rules", "rules=%d states=%d arcs=%d compile_s=%.3f peak_mib=%.1f", n, net->num_states, net->num_arcs,
                seconds, (bench::peak_kib() - before) / 1024.0);
    fflush(stdout);
    free_network(net);
  }
  return 0;
}
