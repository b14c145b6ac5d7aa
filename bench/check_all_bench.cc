// dovric's check-all on lexicons composed with two-level rules.
//
//   check_all_bench [LIST]...   default: /usr/share/dict/american-english-insane
//                               and /usr/share/dict/polish
//
// For each word list three tiers (lines 1, 5, 9, ...; odd lines; all, in
// the file's order): the
// tagged lexicon of the list (bench/lexicon_source.h) is compiled into
// SOURCE, four rule transducers over SOURCE's lower symbols are built
// through the library and composed with it into RESULT (untimed), then
// check-all writes its report to a file (timed, with the peak resident
// memory it added). Each line gives SOURCE's and RESULT's sizes, the
// report's summary (words, singles, multiples, failures, outputs), the
// seconds, microseconds per word with its ratio to the first tier, and the
// peak MiB.
//
// The rules, over one pair set F (x:x for every lower symbol x of SOURCE
// but ^, and ^:0, #:0, k:c, g:z, t:c, d:z, r:ż, ł:l, y:i, 0:j), every pair
// of F on some arc of each rule; in S, N, N2, I, IB and X a pair the rule
// does not name goes to S:
//   R1  X:Y <=> _ ^:0 [i|e|ę]     (X:Y the six consonant pairs)
//   R2  y:i => _ #:0
//   R3  0:j <=> i ^:0 _ [a|o|u]
//   R4  x:x /<= _ ^:0
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/lexicon_source.h"
#include "calculus/vectorize.h"
#include "compilers/lexicon.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/net_summary.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "library/startup.h"
#include "tools/lexicon/dovric.h"
#include "tools/lexicon/dovric_check.h"
#include "tools/lexicon/dovric_compose.h"

namespace {

uint32_t symbol(const char *name) {
  uint32_t id = NO_LABEL;
  intern_utf8_symbol(&id, name);
  return id;
}

uint32_t pair(uint32_t upper, uint32_t lower) {
  uint32_t id = NO_LABEL;
  intern_label_pair(upper, lower, &id);
  return id;
}

// A rule under construction: named states, and for the states listed as
// "open" every pair of F not named from them goes to S.
struct Rule {
  NETWORK *net = null_fsm();
  std::map<std::string, STATE *> states;
  std::map<STATE *, std::set<uint32_t>> named;
  STATE *state(const std::string &name, bool final) {
    auto it = states.find(name);
    if (it != states.end()) return it->second;
    STATE *s = states.empty() ? net->start : add_state_to_net(net);
    if (final) s->flags |= STATE_FINAL;
    states[name] = s;
    return s;
  }
  void arc(const std::string &from, uint32_t label, const std::string &to) {
    add_arc_to_state(net, states.at(from), label, states.at(to));
    named[states.at(from)].insert(label);
  }
  // Pairs the rule leaves out from this state: named, so not sent to S.
  void none(const std::string &from, uint32_t label) { named[states.at(from)].insert(label); }
  void rest_to_s(const std::vector<std::string> &from, const std::vector<uint32_t> &pairs) {
    for (const std::string &name : from)
      for (uint32_t label : pairs)
        if (!named[states.at(name)].count(label)) add_arc_to_state(net, states.at(name), label, states.at("S"));
  }
};

struct Letters {
  std::map<std::string, uint32_t> id;
  uint32_t operator()(const char *name) {
    auto it = id.find(name);
    if (it != id.end()) return it->second;
    return id[name] = symbol(name);
  }
};

// The four rules over the pair set of the lower symbols of source.
NV *make_rules(NETWORK *source) {
  Letters l;
  const uint32_t boundary = l("^"), hash = l("#");
  std::vector<uint32_t> lower;  // lower symbols but ^
  {
    std::set<uint32_t> seen;
    for (STATE *s = source->states; s != nullptr; s = s->next)
      for (ARC *a = s->arcs; a != nullptr; a = a->next) {
        const uint32_t x = lower_id(arc_label(a));
        if (x != EPSILON && x != boundary && seen.insert(x).second) lower.push_back(x);
      }
  }
  const char *const consonant[6][2] = {{"k", "c"}, {"g", "z"}, {"t", "c"}, {"d", "z"}, {"r", "ż"}, {"ł", "l"}};
  std::vector<uint32_t> F;
  for (uint32_t x : lower) F.push_back(x);
  const uint32_t caret0 = pair(boundary, EPSILON), hash0 = pair(hash, EPSILON), yi = pair(l("y"), l("i")),
                 j0 = pair(EPSILON, l("j"));
  std::vector<uint32_t> xy;
  for (const auto &c : consonant) xy.push_back(pair(l(c[0]), l(c[1])));
  for (uint32_t p : {caret0, hash0}) F.push_back(p);
  for (uint32_t p : xy) F.push_back(p);
  F.push_back(yi);
  F.push_back(j0);
  const std::set<uint32_t> in_f(F.begin(), F.end());
  auto upper_in = [&](uint32_t label, std::initializer_list<const char *> names) {
    for (const char *n : names)
      if (upper_id(label) == l(n)) return true;
    return false;
  };
  NV *rules = make_nv(4);

  // R1.
  {
    Rule r;
    for (const char *n : {"S", "N", "N2"}) r.state(n, true);
    for (const char *n : {"C1", "C2"}) r.state(n, false);
    for (const char *from : {"S", "N", "N2"}) {
      for (int k = 0; k < 6; k++) {
        if (in_f.count(l(consonant[k][0]))) r.arc(from, l(consonant[k][0]), "N");
        r.arc(from, xy[k], "C1");
      }
      r.arc(from, caret0, strcmp(from, "N") == 0 ? "N2" : "S");
    }
    for (uint32_t p : F)
      if (upper_in(p, {"i", "e", "ę"})) r.none("N2", p);
    r.rest_to_s({"S", "N", "N2"}, F);
    r.arc("C1", caret0, "C2");
    for (uint32_t p : F)
      if (upper_in(p, {"i", "e", "ę"})) r.arc("C2", p, "S");
    rules->nets[0] = r.net;
  }
  // R2.
  {
    Rule r;
    r.state("S", true);
    r.state("Y", false);
    r.arc("S", yi, "Y");
    r.rest_to_s({"S"}, F);
    r.arc("Y", hash0, "S");
    rules->nets[1] = r.net;
  }
  // R3.
  {
    Rule r;
    for (const char *n : {"S", "I", "IB"}) r.state(n, true);
    r.state("J", false);
    for (const char *from : {"S", "I", "IB"}) {
      for (uint32_t p : F)
        if (upper_in(p, {"i"})) r.arc(from, p, "I");
      if (strcmp(from, "IB") != 0) r.none(from, j0);
    }
    r.arc("I", caret0, "IB");
    r.arc("IB", j0, "J");
    for (uint32_t p : F)
      if (upper_in(p, {"a", "o", "u"})) r.none("IB", p);
    r.rest_to_s({"S", "I", "IB"}, F);
    for (uint32_t p : F)
      if (upper_in(p, {"a", "o", "u"})) r.arc("J", p, "S");
    rules->nets[2] = r.net;
  }
  // R4.
  {
    Rule r;
    r.state("S", true);
    r.state("X", true);
    if (in_f.count(l("x")))
      for (const char *from : {"S", "X"}) r.arc(from, l("x"), "X");
    r.none("X", caret0);
    r.rest_to_s({"S", "X"}, F);
    rules->nets[3] = r.net;
  }
  for (int i = 0; i < 4; i++) {
    update_label_alphabet(rules->nets[i]);
    update_net_arity(rules->nets[i]);
  }
  {
    vantle::SettingsScope dense;
    dense.set(vectorize_n_setting, set_vectorize_n_setting, 1);
    vectorize_rule_nets(rules);
  }
  return rules;
}

std::string size_line(NETWORK *net) {
  char *text = nullptr;
  size_t length = 0;
  FILE *stream = open_memstream(&text, &length);
  print_net_size(stream, net);
  fclose(stream);
  std::string line(text, length);
  free(text);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

struct Tier {
  double seconds = 0;
  double peak_mib = 0;
  long long words = 0, singles = 0, multiples = 0, failures = 0, outputs = 0;
  char source[160] = "";
  char result[160] = "";
};

// Compiles, composes and checks one tier in a child process, so that each
// tier starts from the same heap.
Tier run_tier(const char *lexicon_path, const char *report_path) {
  Tier tier;
  int channel[2];
  if (pipe(channel) != 0) return tier;
  fflush(stdout);
  const pid_t child = fork();
  if (child > 0) {
    close(channel[1]);
    if (read(channel[0], &tier, sizeof tier) != static_cast<ssize_t>(sizeof tier)) tier = Tier{};
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return tier;
  }
  close(channel[0]);
  // The compilers' progress goes to both streams; keep it off the lines.
  if (freopen("/dev/null", "w", stderr) == nullptr || freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
  FILE *in = fopen(lexicon_path, "r");
  NETWORK *source = network_from_lexicon_file(in, nullptr);
  fclose(in);
  NV *rules = make_rules(source);
  snprintf(tier.source, sizeof tier.source, "%s", size_line(source).c_str());
  NETWORK *result = full_compose_lexicon_fst(source, rules, 0);
  snprintf(tier.result, sizeof tier.result, "%s", result != nullptr ? size_line(result).c_str() : "none");
  dovric_state.source.net = source;
  dovric_state.result.net = result;
  FILE *report = fopen(report_path, "w");
  bench::reset_peak();
  const long base = bench::resident_kib();
  const double start = bench::now_seconds();
  check_all(report);
  tier.seconds = bench::now_seconds() - start;
  tier.peak_mib = (bench::peak_kib() - base) / 1024.0;
  fclose(report);
  report = fopen(report_path, "r");
  char line[256];
  while (fgets(line, sizeof line, report) != nullptr) {
    sscanf(line, "Source word count: %lld", &tier.words);
    sscanf(line, "Single: %lld, Multiple: %lld, Failure: %lld", &tier.singles, &tier.multiples, &tier.failures);
    sscanf(line, "Output word count: %lld", &tier.outputs);
  }
  fclose(report);
  if (write(channel[1], &tier, sizeof tier) != static_cast<ssize_t>(sizeof tier)) _exit(1);
  _exit(0);
}

// Copies the lines 1, 1 + step, 1 + 2 step, ... of a file.
bool write_lines(const char *from, size_t step, const char *to) {
  FILE *in = fopen(from, "r");
  FILE *out = fopen(to, "w");
  if (in == nullptr || out == nullptr) {
    if (in != nullptr) fclose(in);
    if (out != nullptr) fclose(out);
    return false;
  }
  char *line = nullptr;
  size_t room = 0;
  size_t number = 0;
  for (ssize_t got; (got = getline(&line, &room, in)) >= 0; number++)
    if (number % step == 0) fwrite(line, 1, static_cast<size_t>(got), out);
  free(line);
  fclose(in);
  fclose(out);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("check_all_bench", argc, argv, {"check_all_1_4", "check_all_1_2", "check_all_1_1"});
  if (harness.listed()) return 0;
  std::vector<const char *> lists;
  for (int i = 1; i < argc; i++) lists.push_back(argv[i]);
  if (lists.empty()) lists = {"/usr/share/dict/american-english-insane", "/usr/share/dict/polish"};
  init_fsm_context();
  set_encodings({.in = CHAR_ENC_UTF_8, .out = CHAR_ENC_UTF_8}, &fsm_context);
  fsm_settings.verbose = 0;
  char lexicon_path[] = "/tmp/check_all_bench_XXXXXX";
  char report_path[] = "/tmp/check_all_report_XXXXXX";
  char lines_path[] = "/tmp/check_all_lines_XXXXXX";
  for (char *name : {lexicon_path, report_path, lines_path}) {
    const int fd = mkstemp(name);
    if (fd < 0) return 1;
    close(fd);
  }
  for (const char *path : lists) {
    bench::WordList list;
    if (!list.read(path)) {
      printf("skipped: %s cannot be read\n", path);
      continue;
    }
    const char *base = strrchr(path, '/') != nullptr ? strrchr(path, '/') + 1 : path;
    double first = 0;
    for (size_t step : {size_t{4}, size_t{2}, size_t{1}}) {
      // The list's lines 1, 1 + step, ... in file order (the list sorts
      // its words).
      if (!write_lines(path, step, lines_path)) return 1;
      bench::WordList tier_list;
      if (!tier_list.read(lines_path)) return 1;
      const bench::Lexicon lexicon = bench::make_lexicon(tier_list, true);
      bench::write_lexicon(lexicon, 1, lexicon_path);
      const Tier t = run_tier(lexicon_path, report_path);
      const double per_word = t.words > 0 ? t.seconds / static_cast<double>(t.words) : 0;
      if (step == 4) first = per_word;
      char what[96];
      snprintf(what, sizeof what, "check_all_1_%zu", step);
      bench::line(what,
                  "list=%s words=%lld singles=%lld multiples=%lld failures=%lld outputs=%lld seconds=%.3f us_per_word=%.3f "
                  "ratio_to_quarter=%.2f peak_mib=%.1f source=\"%s\" result=\"%s\"",
                  base, t.words, t.singles, t.multiples, t.failures, t.outputs, t.seconds, per_word * 1e6,
                  first > 0 ? per_word / first : 0, t.peak_mib, t.source, t.result);
      fflush(stdout);
    }
  }
  unlink(lexicon_path);
  unlink(report_path);
  unlink(lines_path);
  return 0;
}
