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
//
//   replace_bench --contexts ARROW OP K...
//     For each K, compiles the expression of one directed (or other) rule
//     in K two-sided contexts, each context its own pair of symbols:
//       [a a]+ ARROW x OP b1 _ e1 , b2 _ e2 , ... , bK _ eK
//     (ARROW such as @> or @->, OP one of || // \\ \/; with OP ",,": the
//     same as K rules [a a]+ ARROW x || bi _ ei joined by ",,").
//
//   replace_bench --mixed ARROW OP K...
//     For each K, the same rule in the first K of sixteen contexts that mix
//     two-sided and one-sided ones and read the symbols of the upper side:
//       [a a]+ ARROW x OP a _ a , _ b , x a _ , a a _ b , b _ b a ,
//                         _ a x , a x _ , b a _ b , b a _ a c , _ a a ,
//                         a _ , c _ b a , x _ a b , _ c a b , a c _ a ,
//                         c a _ x
//     (where uppers may begin inside one another).
//
//   replace_bench --right ARROW N...
//     For each N, compiles N rules in right contexts, each writing its own
//     symbol: a ARROW O1 || _ c1 ,, ... ,, a ARROW ON || _ cN.
//
//   The expression forms print, one line each,
//       kind=KIND n=K states=S arcs=A compile_s=T cpu_s=C peak_mib=P
//     with the processor time of the compilation besides its wall time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/harness.h"
#include "calculus/primitives.h"
#include "calculus/replace.h"
#include "core/context.h"
#include "core/network.h"
#include "calculus/repl_struct.h"
#include "compilers/regex_input.h"
#include "library/startup.h"

namespace {

// The i-th string of one or two letters from the letters of the set.
std::string Spelled(int i, const char *letters) {
  const int n = static_cast<int>(std::string(letters).size());
  std::string out(1, letters[i % n]);
  if (i >= n) out.push_back(letters[(i / n) % n]);
  return out;
}

NETWORK *Text(const std::string &text) { return utf8_string_to_fsm(text.c_str(), 1, 0); }

// The contexts of --mixed.
const char *const kMixedContexts[] = {
    "a _ a",     "_ b",   "x a _", "a a _ b", "b _ b a", "_ a x",   "a x _",   "b a _ b",
    "b a _ a c", "_ a a", "a _",   "c _ b a", "x _ a b", "_ c a b", "a c _ a", "c a _ x"};

// The expression of --contexts (form "contexts"), --mixed (form "mixed")
// or --right (form "right").
std::string Expression(const std::string &form, const std::string &arrow, const std::string &op, int n) {
  std::string out;
  if (form == "mixed") {
    out = "[a a]+ " + arrow + " x " + op;
    for (int i = 0; i < n && i < 16; i++) out += (i > 0 ? " , " : " ") + std::string(kMixedContexts[i]);
    return out;
  }
  for (int i = 1; i <= n; i++) {
    const std::string k = std::to_string(i);
    if (form == "right") {
      out += (i > 1 ? " ,, " : "") + ("a " + arrow + " O" + k + " || _ c" + k);
    } else if (op == ",,") {
      out += (i > 1 ? " ,, " : "") + ("[a a]+ " + arrow + " x || b" + k + " _ e" + k);
    } else {
      out += (i > 1 ? " , " : "[a a]+ " + arrow + " x " + op + " ") + ("b" + k + " _ e" + k);
    }
  }
  return out;
}

// --contexts ARROW OP K..., --mixed ARROW OP K... and --right ARROW N...
int CompileExpressions(bench::Harness &harness, int argc, char **argv) {
  const std::string form = strcmp(argv[1], "--right") == 0   ? "right"
                           : strcmp(argv[1], "--mixed") == 0 ? "mixed"
                                                             : "contexts";
  const std::string arrow = argv[2];
  const std::string op = form == "right" ? "||" : argv[3];
  const std::string name = form == "right" ? "right:" + arrow : form + ":" + arrow + op;
  fsm_settings.minimal = 1;
  for (int a = form == "right" ? 3 : 4; a < argc; a++) {
    int n = static_cast<int>(harness.scaled(atoi(argv[a])));
    if (form == "mixed" && n > 16) n = 16;
    const std::string text = Expression(form, arrow, op, n);
    bench::reset_peak();
    const long before = bench::resident_kib();
    const double start = bench::now_seconds(), cpu = bench::cpu_seconds();
    NETWORK *net = compile_regex_string(text.c_str());
    const double seconds = bench::now_seconds() - start, cpu_seconds = bench::cpu_seconds() - cpu;
    bench::line(form.c_str(),
                "kind=%s n=%d states=%d arcs=%d compile_s=%.3f cpu_s=%.3f peak_mib=%.1f", name.c_str(), n,
                net != nullptr ? net->num_states : -1, net != nullptr ? net->num_arcs : -1, seconds, cpu_seconds,
                (bench::peak_kib() - before) / 1024.0);
    fflush(stdout);
    free_network(net);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("replace_bench", argc, argv, {"rules", "contexts", "mixed", "right"});
  if (harness.stop(2, "ARROW N... | --contexts ARROW OP K... | --mixed ARROW OP K... | --right ARROW N..."))
    return harness.status();
  initialize_vantle();
  fsm_settings.verbose = 0;
  if (strcmp(argv[1], "--contexts") == 0 || strcmp(argv[1], "--mixed") == 0 || strcmp(argv[1], "--right") == 0) {
    if (argc < (strcmp(argv[1], "--right") == 0 ? 4 : 5)) {
      fprintf(stderr, "replace_bench: %s wants its arrow%s and sizes\n", argv[1],
              strcmp(argv[1], "--right") == 0 ? "" : ", its context operator");
      return 2;
    }
    return CompileExpressions(harness, argc, argv);
  }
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
