// Compiling two-level rule grammars.
//
//   twolevel_compile_bench [WORDLIST] [CASE...]
//
// Named cases (see --list) run alone; without any, every case runs.
// Grammars of 50, 100 and 200 rules, and the doubling series of 40 to 640
// rules, are generated with a fixed seed over 30 symbols and about 60
// feasible pairs: every arrow, one to three contexts
// with sets, ?, optional parts and .#., a few where clauses. Each is
// compiled with conflict resolution on and off, every case in a fresh
// process (its peak memory is its own). Per case:
//   rules= subrules= pairs_examined= read_s= analyze_s= components_s=
//   resolve_s= compile_s= per_pair_us= report_s= example_words= max_contexts=
//   max_left_contexts= compared= remembered= peak_mib=
// read_s parses, analyze_s expands and analyses (definitions included),
// components_s compiles the components, resolve_s is the conflict search
// and resolution, compile_s the compilation by operator and the class
// check; report_s is the part of resolve_s spent writing the reports of
// unresolved conflicts (example_words words of context examples, to
// /dev/null), and per_pair_us the rest of resolve_s per pair of subrules
// examined; max_contexts is the most contexts one subrule was compiled
// with (its own and those it received), max_left_contexts the most
// contexts a <= half was left with by resolution; compared counts the comparisons
// of component languages that resolution asked for, remembered those
// answered from its memo.
//
// Then one => rule with 4, 8 and 16 contexts (bracket pairs):
//   contexts= compile_s= states= arcs= peak_mib=
//
// Then, when the word list is there (default
// /usr/share/dict/american-english-insane), its minimal network installed
// as the lexicon of the conflict reports and the 100-rule grammar compiled
// with resolution on: lexicon_states= lexicon_arcs= resolve_s= pairs_examined=
// (the lexicon's build not counted).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/twolevel_grammar.h"
#include "core/context.h"
#include "core/network.h"
#include "formats/text_input.h"
#include "formats/text_net.h"
#include "lib/twolevel/analysis.h"
#include "lib/twolevel/expansion.h"
#include "lib/twolevel/grammar_parser.h"
#include "lib/twolevel/grammar_parser_state.h"
#include "lib/twolevel/grammar_scanner.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/language_memo.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_components.h"
#include "lib/twolevel/rule_conflicts.h"
#include "library/startup.h"

using bench::now_seconds;
using bench::peak_kib;
using bench::make_grammar;
using bench::kSymbols;
using bench::kSymbolCount;

namespace {

struct Phases {
  double read_s = 0, analyze_s = 0, components_s = 0, resolve_s = 0, compile_s = 0;
  int subrules = 0;
};

// The driver's stages one by one, timed; false when a stage failed.
bool compile_timed(const std::string &text, Phases *phases) {
  double t = now_seconds();
  reset_grammar_storage();
  FILE *file = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  grammar_restart(file);
  const int parsed = grammar_parse();
  fclose(file);
  phases->read_s = now_seconds() - t;
  if (parsed != 0 || grammar_parse_failed) return false;
  t = now_seconds();
  grammar_error = 0;
  collect_set_and_def_names();
  expand_sets(sets_list);
  make_subrules();
  grammar_status = GRAMMAR_ANALYSING;
  make_feasible_pairs();
  interpret_implied_defs();
  if (grammar_error) return false;
  grammar_status = GRAMMAR_COMPILED;
  compile_definitions();
  phases->analyze_s = now_seconds() - t;
  t = now_seconds();
  compile_rule_components();
  phases->components_s = now_seconds() - t;
  if (grammar_error) return false;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    current_rule = rule;
    for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) phases->subrules++;
    t = now_seconds();
    if (twol_settings().resolve) resolve_conflicts();
    phases->resolve_s += now_seconds() - t;
    t = now_seconds();
    compact_rule_components();
    compile_subrules();
    if (rule->net != nullptr) adjust_eqv_partition();
    phases->compile_s += now_seconds() - t;
  }
  return true;
}

// Runs one case in a child process whose compiler output goes to
// /dev/null; its result line comes back on the bench's standard output.
template <typename Case>
void in_child(Case run) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = dup(1);
    if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    FILE *results = fdopen(out, "w");
    run(results);
    fclose(results);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) printf("case failed (status %d)\n", status);
}

void grammar_case(FILE *results, int rules, int resolve) {
  initialize_vantle();
  PAIR_SIGMA = 1;
  set_resolve_switch(resolve);
  const int64_t examined_before = conflict_pairs_examined();
  const int64_t words_before = conflict_example_words();
  const double report_before = conflict_report_seconds();
  const int64_t asked_before = language_memo_asked();
  const int64_t answered_before = language_memo_answered();
  Phases phases;
  const bool ok = compile_timed(make_grammar(rules, 44), &phases);
  const int64_t examined = conflict_pairs_examined() - examined_before;
  const double report_s = conflict_report_seconds() - report_before;
  int max_contexts = 0, max_left = 0;
  for (RULE *rule = rule_list; ok && rule != nullptr; rule = rule->next)
    for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) {
      int n = 0, left = 0;
      for (CONTEXT *context = subrule->contexts; context != nullptr; context = context->next) n++;
      for (CONTEXT *context = left_half_contexts(subrule); context != nullptr; context = context->next) left++;
      if (n > max_contexts) max_contexts = n;
      if (left > max_left) max_left = left;
    }
  fprintf(results, "bench=twolevel_compile_bench case=rules%d_%s rules=%d subrules=%d pairs_examined=%lld "
          "read_s=%.4f analyze_s=%.4f components_s=%.4f resolve_s=%.4f compile_s=%.4f per_pair_us=%.2f "
          "report_s=%.4f example_words=%lld max_contexts=%d max_left_contexts=%d compared=%lld remembered=%lld peak_mib=%.1f%s\n",
          rules, resolve ? "resolve" : "noresolve", rules, phases.subrules, static_cast<long long>(examined),
          phases.read_s, phases.analyze_s, phases.components_s, phases.resolve_s, phases.compile_s,
          examined > 0 ? (phases.resolve_s - report_s) * 1e6 / static_cast<double>(examined) : 0.0, report_s,
          static_cast<long long>(conflict_example_words() - words_before), max_contexts, max_left,
          static_cast<long long>(language_memo_asked() - asked_before),
          static_cast<long long>(language_memo_answered() - answered_before), peak_kib() / 1024.0,
          ok ? "" : " failed=1");
}

void contexts_case(FILE *results, int contexts) {
  initialize_vantle();
  PAIR_SIGMA = 1;
  std::string text = "Alphabet";
  for (const char *symbol : kSymbols) text += std::string(" ") + symbol;
  text += " a:b ;\nRules\n\"r\" a:b =>";
  for (int k = 0; k < contexts; k++)
    text += std::string(" ") + kSymbols[k % kSymbolCount] + " _ " + kSymbols[(3 * k + 1) % kSymbolCount] + " ;";
  text += "\n";
  Phases phases;
  const bool ok = compile_timed(text, &phases);
  const NETWORK *net = ok && rule_list != nullptr ? rule_list->net : nullptr;
  fprintf(results, "bench=twolevel_compile_bench case=contexts%d contexts=%d compile_s=%.4f states=%d arcs=%d "
          "peak_mib=%.1f\n",
          contexts, contexts, phases.compile_s, net != nullptr ? net->num_states : 0,
          net != nullptr ? net->num_arcs : 0, peak_kib() / 1024.0);
}

void lexicon_case(FILE *results, const char *path) {
  initialize_vantle();
  fsm_settings.verbose = 0;
  int saved = 0, detected = 0;
  FILE *file = fopen_text_file(path, &saved, &detected);
  if (file == nullptr) return;
  TEXT_FILE_INFO info{0};
  NETWORK *lexicon = word_file_to_fsm(file, &info);
  fclose_text_file(file, path, saved, detected);
  PAIR_SIGMA = 1;
  const int states = lexicon->num_states;
  const int arcs = lexicon->num_arcs;
  install_conflict_lexicon(lexicon);
  set_resolve_switch(1);
  const int64_t examined_before = conflict_pairs_examined();
  Phases phases;
  compile_timed(make_grammar(100, 44), &phases);
  fprintf(results, "bench=twolevel_compile_bench case=lexicon_rules100 lexicon_states=%d lexicon_arcs=%d "
          "resolve_s=%.3f report_s=%.3f sample_words=%lld pairs_examined=%lld peak_mib=%.1f\n",
          states, arcs, phases.resolve_s, conflict_report_seconds(), static_cast<long long>(conflict_example_words()),
          static_cast<long long>(conflict_pairs_examined() - examined_before), peak_kib() / 1024.0);
}

constexpr std::initializer_list<const char *> kCases = {
    "rules50_resolve",  "rules50_noresolve",  "rules100_resolve", "rules100_noresolve", "rules200_resolve",
    "rules200_noresolve", "rules40_resolve",  "rules40_noresolve", "rules80_resolve",  "rules80_noresolve",
    "rules160_resolve", "rules160_noresolve", "rules320_resolve", "rules320_noresolve", "rules640_resolve",
    "rules640_noresolve", "contexts4",        "contexts8",        "contexts16",       "lexicon_rules100"};

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("twolevel_compile_bench", argc, argv, kCases);
  if (harness.listed()) return 0;
  const char *path = "/usr/share/dict/american-english-insane";
  std::vector<std::string> chosen;
  for (int i = 1; i < argc; i++) {
    bool is_case = false;
    for (const char *name : kCases) is_case = is_case || strcmp(argv[i], name) == 0;
    if (is_case)
      chosen.push_back(argv[i]);
    else
      path = argv[i];
  }
  auto wanted = [&chosen](const std::string &name) {
    if (chosen.empty()) return true;
    for (const std::string &c : chosen)
      if (c == name) return true;
    return false;
  };
  for (int rules : {50, 100, 200, 40, 80, 160, 320, 640})
    for (int resolve : {1, 0})
      if (wanted("rules" + std::to_string(rules) + (resolve ? "_resolve" : "_noresolve")))
        in_child([rules, resolve](FILE *results) { grammar_case(results, rules, resolve); });
  for (int contexts : {4, 8, 16})
    if (wanted("contexts" + std::to_string(contexts)))
      in_child([contexts](FILE *results) { contexts_case(results, contexts); });
  if (!wanted("lexicon_rules100")) return 0;
  if (access(path, R_OK) == 0)
    in_child([path](FILE *results) { lexicon_case(results, path); });
  else
    printf("%s is missing: the lexicon case is skipped\n", path);
  return 0;
}
