// The intersecting composition of a tagged lexicon with rule transducers
// (dovric's compose-result).
//
//   compose_result_bench write LIST DIR [STEP]
//     Writes the tagged lexicon source (bench/lexicon_source.h) of lines 1,
//     1 + STEP, 1 + 2 STEP, ... of LIST (default every line) as
//     DIR/source.lexc, compiles it into SOURCE (saved as DIR/source.vnt),
//     and writes rule transducers over one pair set through the library:
//     the four rules below as DIR/rules4/rules.vnt, and nine (R1 split into
//     six one-pair rules) as DIR/rules9/rules.vnt. Everything also goes out
//     in OpenFst's text form (bench/openfst_text.h): DIR/L.txt,
//     DIR/rulesN/R1.txt ... and the number of the symbol # in
//     DIR/boundary.txt. Last line:
//       source_states=N source_arcs=M rules4_arcs=A rules9_arcs=B
//   compose_result_bench compose DIR RULES
//     Loads SOURCE and DIR/RULES/rules.vnt as read-rules leaves them
//     (vectorized), untimed; then full_compose_lexicon_fst, standard error
//     (its messages and dots) sent to /dev/null, timed up to its first size
//     line (the composition) and from there on (the minimization). Last
//     line:
//       source_states=N source_arcs=M rules=K compose_s=S compose_states=N compose_arcs=M
//       min_s=S states=N arcs=M paths=P peak_mib=P compose_cpu_s=S min_cpu_s=S
//     (the _cpu_s figures: the process's processor time of each phase,
//     steadier than wall time on a shared machine).
//
// The pair set F: x:x for every lower symbol x of SOURCE but ^, and ^:0,
// #:0, k:c, g:z, t:c, d:z, r:ż, ł:l, y:i, 0:j; every rule has every pair of
// F on some arc. In the states S, N, N2, I, IB and X a pair the rule does
// not name goes to S; C1, C2, Y and J have only the arcs named. H is
// k g t d r ł (each with its change X:Y above); "upper i" is every pair
// of F whose upper side is i.
//   R1 (X:Y <=> _ ^:0 [i|e|ę]): S, N, N2 final, C1, C2 not. From S, N, N2:
//     X:X to N, X:Y to C1, ^:0 to N2 from N and to S otherwise; from N2
//     nothing with upper i, e or ę. C1: ^:0 to C2. C2: upper i, e, ę to S.
//   R2 (y:i => _ #:0): S final, Y not. S: y:i to Y. Y: #:0 to S.
//   R3 (0:j <=> i ^:0 _ [a|o|u]): S, I, IB final, J not. From S, I, IB:
//     upper i to I; I: ^:0 to IB; IB: 0:j to J, nothing with upper a, o,
//     u; 0:j from IB only. J: upper a, o, u to S.
//   R4 (x:x /<= _ ^:0): S, X final. From S and X: x:x to X; X: no ^:0.
// The nine-rule set has one R1 for each X of H instead of the one for all.
//
// bench/compare_openfst.sh runs compose against
// bench/openfst/compose_result_openfst.cc.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench/harness.h"
#include "bench/lexicon_source.h"
#include "bench/openfst_text.h"
#include "bench/word_list.h"
#include "calculus/vectorize.h"
#include "compilers/lexicon.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_reader.h"
#include "formats/net_file_writer.h"
#include "formats/twol.h"
#include "library/startup.h"
#include "tools/lexicon/dovric_compose.h"

namespace {

using bench::now_seconds;

uint32_t symbol(const char *utf8) {
  uint32_t id = NO_LABEL;
  intern_utf8_symbol(&id, utf8);
  return id;
}

uint32_t pair_label(uint32_t upper, uint32_t lower) {
  if (upper == lower) return upper;
  uint32_t id = NO_LABEL;
  intern_label_pair(upper, lower, &id);
  return id;
}

// Sends the stream's descriptor to /dev/null while it lives.
class Muted {
 public:
  explicit Muted(FILE *stream) : stream_(stream) {
    fflush(stream_);
    kept_ = dup(fileno(stream_));
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, fileno(stream_));
    close(null);
  }
  ~Muted() {
    fflush(stream_);
    dup2(kept_, fileno(stream_));
    close(kept_);
  }
  Muted(const Muted &) = delete;
  Muted &operator=(const Muted &) = delete;

 private:
  FILE *stream_;
  int kept_;
};

// A rule under construction: the arcs and bans each state names; the
// pairs an open state does not name go to state 0 (S).
class Rule {
 public:
  int state(bool final, bool open) {
    finals_.push_back(final);
    open_.push_back(open);
    named_.emplace_back();
    return static_cast<int>(finals_.size()) - 1;
  }
  void arc(int from, uint32_t label, int to) { named_[from].emplace(label, to); }
  void ban(int from, uint32_t label) { named_[from].emplace(label, -1); }

  NETWORK *build(const std::vector<uint32_t> &pairs) const {
    NETWORK *net = make_bare_network();
    std::vector<STATE *> states;
    for (size_t i = 0; i < finals_.size(); i++) {
      STATE *state = make_state(nullptr, net);
      if (finals_[i])
        state->flags |= STATE_FINAL;
      else
        state->flags &= ~STATE_FINAL;
      states.push_back(state);
    }
    net->start = states[0];
    for (size_t i = 0; i < finals_.size(); i++) {
      for (const auto &[label, to] : named_[i])
        if (to >= 0) push_arc(make_arc(label, states[to], net), states[i]);
      if (!open_[i]) continue;
      for (uint32_t label : pairs)
        if (named_[i].count(label) == 0) push_arc(make_arc(label, states[0], net), states[i]);
    }
    for (uint32_t label : pairs) {
      net->labels = sigma_add_to(label, net->labels);
      sigma_add_label(label, net->sigma);
    }
    net->flags = NET_IN_USE;
    update_net_arity(net);
    return net;
  }

 private:
  std::vector<bool> finals_, open_;
  std::vector<std::map<uint32_t, int>> named_;
};

struct PairSet {
  std::vector<uint32_t> pairs;  // F
  uint32_t caret = 0, boundary = 0, insertion = 0, y_to_i = 0;
  std::vector<std::pair<uint32_t, uint32_t>> changes;  // (X:X or NO_LABEL when X is not in F, X:Y) over H
  // The pairs of F whose upper side is one of the letters.
  std::vector<uint32_t> upper_in(const char *const *letters) const {
    std::set<uint32_t> symbols;
    for (; *letters != nullptr; ++letters) symbols.insert(symbol(*letters));
    std::vector<uint32_t> out;
    for (uint32_t p : pairs)
      if (symbols.count(upper_id(p))) out.push_back(p);
    return out;
  }
};

const char *const kFront[] = {"i", "e", "ę", nullptr};
const char *const kBack[] = {"a", "o", "u", nullptr};
const char *const kI[] = {"i", nullptr};

// R1 over the changes given.
NETWORK *r1(const PairSet &f, const std::vector<std::pair<uint32_t, uint32_t>> &changes) {
  Rule rule;
  const int s = rule.state(true, true), n = rule.state(true, true), n2 = rule.state(true, true);
  const int c1 = rule.state(false, false), c2 = rule.state(false, false);
  for (int from : {s, n, n2}) {
    for (const auto &[same, changed] : changes) {
      if (same != NO_LABEL) rule.arc(from, same, n);
      rule.arc(from, changed, c1);
    }
    rule.arc(from, f.caret, from == n ? n2 : s);
  }
  for (uint32_t p : f.upper_in(kFront)) {
    rule.ban(n2, p);
    rule.arc(c2, p, s);
  }
  rule.arc(c1, f.caret, c2);
  return rule.build(f.pairs);
}

NETWORK *r2(const PairSet &f) {
  Rule rule;
  const int s = rule.state(true, true), y = rule.state(false, false);
  rule.arc(s, f.y_to_i, y);
  rule.arc(y, f.boundary, s);
  return rule.build(f.pairs);
}

NETWORK *r3(const PairSet &f) {
  Rule rule;
  const int s = rule.state(true, true), i = rule.state(true, true), ib = rule.state(true, true);
  const int j = rule.state(false, false);
  for (int from : {s, i, ib})
    for (uint32_t p : f.upper_in(kI)) rule.arc(from, p, i);
  rule.ban(s, f.insertion);
  rule.ban(i, f.insertion);
  rule.arc(i, f.caret, ib);
  rule.arc(ib, f.insertion, j);
  for (uint32_t p : f.upper_in(kBack)) {
    rule.ban(ib, p);
    rule.arc(j, p, s);
  }
  return rule.build(f.pairs);
}

NETWORK *r4(const PairSet &f) {
  Rule rule;
  const int s = rule.state(true, true), x = rule.state(true, true);
  const uint32_t letter = symbol("x");
  for (uint32_t p : f.pairs)
    if (p == letter) {
      rule.arc(s, p, x);
      rule.arc(x, p, x);
    }
  rule.ban(x, f.caret);
  return rule.build(f.pairs);
}

void write_rules(NV *rules, const std::string &dir) {
  mkdir(dir.c_str(), 0777);
  for (int32_t k = 0; k < rules->len; k++) bench::write_net(rules->nets[k], dir + "/R" + std::to_string(k + 1) + ".txt");
  if (save_networks_to_file((dir + "/rules.vnt").c_str(), 0, rules, nullptr, NET_FILE_MODE_OFFSET) != 0) exit(1);
}

long long arcs_of(NV *rules) {
  long long arcs = 0;
  for (int32_t k = 0; k < rules->len; k++) arcs += rules->nets[k]->num_arcs;
  return arcs;
}

int write_data(const char *list_path, const std::string &dir, size_t step) {
  bench::WordList list;
  if (!list.read(list_path, step)) return 1;
  mkdir(dir.c_str(), 0777);
  const std::string source_path = dir + "/source.lexc";
  bench::write_lexicon(bench::make_lexicon(list, true), 1, source_path.c_str());
  FILE *in = fopen(source_path.c_str(), "r");
  if (in == nullptr) {
    perror(source_path.c_str());
    return 1;
  }
  // The compiler's and the writer's progress stays off the result line.
  Muted quiet(stderr);
  NETWORK *source = nullptr;
  {
    Muted quiet_output(stdout);
    source = network_from_lexicon_file(in, nullptr);
  }
  fclose(in);
  if (source == nullptr) return 1;

  // F from SOURCE's lower symbols.
  PairSet f;
  f.caret = pair_label(symbol("^"), EPSILON);
  f.boundary = pair_label(symbol("#"), EPSILON);
  f.insertion = pair_label(EPSILON, symbol("j"));
  f.y_to_i = pair_label(symbol("y"), symbol("i"));
  std::set<uint32_t> lower;
  for (int32_t i = 0; source->labels != nullptr && i < source->labels->len; i++) {
    const uint32_t symbol_id = lower_id(source->labels->items[i]);
    if (symbol_id != EPSILON && symbol_id != symbol("^")) lower.insert(symbol_id);
  }
  f.pairs.assign(lower.begin(), lower.end());
  const char *const hard[][2] = {{"k", "c"}, {"g", "z"}, {"t", "c"}, {"d", "z"}, {"r", "ż"}, {"ł", "l"}};
  for (const auto &change : hard) {
    const uint32_t x = symbol(change[0]), changed = pair_label(x, symbol(change[1]));
    f.pairs.push_back(changed);
    f.changes.push_back({lower.count(x) ? x : NO_LABEL, changed});
  }
  for (uint32_t p : {f.caret, f.boundary, f.y_to_i, f.insertion}) f.pairs.push_back(p);

  NV *four = make_nv(4);
  four->nets[0] = r1(f, f.changes);
  four->nets[1] = r2(f);
  four->nets[2] = r3(f);
  four->nets[3] = r4(f);
  NV *nine = make_nv(static_cast<int32_t>(f.changes.size()) + 3);
  int32_t k = 0;
  for (const auto &change : f.changes) nine->nets[k++] = r1(f, {change});
  nine->nets[k++] = r2(f);
  nine->nets[k++] = r3(f);
  nine->nets[k++] = r4(f);
  write_rules(four, dir + "/rules4");
  write_rules(nine, dir + "/rules9");
  bench::write_net(source, dir + "/L.txt");
  FILE *out = fopen((dir + "/boundary.txt").c_str(), "w");
  fprintf(out, "%u\n", symbol("#"));
  fclose(out);
  NV *sources = make_nv(1);
  sources->nets[0] = source;
  if (save_networks_to_file((dir + "/source.vnt").c_str(), 0, sources, nullptr, NET_FILE_MODE_OFFSET) != 0) return 1;
  bench::line("write", "source_states=%d source_arcs=%d rules4_arcs=%lld rules9_arcs=%lld", source->num_states,
              source->num_arcs, arcs_of(four), arcs_of(nine));
  free_nv_and_nets(sources);
  free_nv_and_nets(four);
  free_nv_and_nets(nine);
  return 0;
}

// What the composition writes on standard output, and when each line ended.
std::string printed;
std::vector<double> line_ends, line_cpu_ends;
int (*library_vfprintf)(FILE *, const char *, va_list) = nullptr;

int capture_vfprintf(FILE *stream, const char *format, va_list args) {
  if (stream != stdout) return library_vfprintf(stream, format, args);
  char text[512];
  const int n = vsnprintf(text, sizeof text, format, args);
  for (const char *c = text; *c != 0; c++)
    if (*c == '\n') {
      line_ends.push_back(now_seconds());
      line_cpu_ends.push_back(bench::cpu_seconds());
    }
  printed += text;
  return n;
}

// states, arcs and paths of the size line "... N states, M arcs, P paths."
void size_of(const std::string &line, long long *states, long long *arcs, long long *paths) {
  *states = *arcs = *paths = -1;
  const size_t at = line.find(". ");
  if (at != std::string::npos) sscanf(line.c_str() + at + 2, "%lld %*s %lld %*s %lld", states, arcs, paths);
}

int run_compose(const std::string &dir, const std::string &rules_name) {
  // The loader's progress, the composition's messages and dots.
  Muted quiet(stderr);
  NV *sources = networks_from_file(&fsm_context, (dir + "/source.vnt").c_str());
  NV *rules = nullptr;
  {
    vantle::SettingsScope dense;
    dense.set(vectorize_n_setting, set_vectorize_n_setting, 1);
    rules = networks_from_file(&fsm_context, (dir + "/" + rules_name + "/rules.vnt").c_str());
    if (sources == nullptr || sources->len != 1 || rules == nullptr || rules->len == 0) {
      printf("compose_result_bench: cannot load %s\n", dir.c_str());
      return 1;
    }
    convert_twol_nets(rules);
    vectorize_rule_nets(rules);
  }
  NETWORK *source = sources->nets[0];
  const int source_states = source->num_states, source_arcs = source->num_arcs;

  library_vfprintf = io_hooks.vfprintf_hook;
  io_hooks.vfprintf_hook = capture_vfprintf;
  const double t0 = now_seconds(), cpu0 = bench::cpu_seconds();
  NETWORK *result = full_compose_lexicon_fst(source, rules, 0);
  const double t2 = now_seconds(), cpu2 = bench::cpu_seconds();
  io_hooks.vfprintf_hook = library_vfprintf;
  if (result == nullptr || line_ends.size() < 2) {
    printf("compose_result_bench: no result\n%s", printed.c_str());
    return 1;
  }
  const size_t first_end = printed.find('\n');
  long long compose_states, compose_arcs, compose_paths, states, arcs, paths;
  size_of(printed.substr(0, first_end), &compose_states, &compose_arcs, &compose_paths);
  size_of(printed.substr(first_end + 1), &states, &arcs, &paths);
  const double t1 = line_ends[0], cpu1 = line_cpu_ends[0];
  bench::line("compose",
              "source_states=%d source_arcs=%d rules=%d compose_s=%.3f compose_states=%lld compose_arcs=%lld "
              "min_s=%.3f states=%lld arcs=%lld paths=%lld peak_mib=%.1f compose_cpu_s=%.3f min_cpu_s=%.3f",
              source_states, source_arcs, rules->len, t1 - t0, compose_states, compose_arcs, t2 - t1, states, arcs,
              paths, bench::peak_kib() / 1024.0, cpu1 - cpu0, cpu2 - cpu1);
  free_network(result);
  free_nv_and_nets(sources);
  free_nv_and_nets(rules);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("compose_result_bench", argc, argv, {"write", "compose"});
  if (harness.listed()) return 0;
  initialize_vantle();
  set_encodings({.in = CHAR_ENC_UTF_8, .out = CHAR_ENC_UTF_8}, &fsm_context);
  fsm_settings.verbose = 0;
  if (argc >= 4 && strcmp(argv[1], "write") == 0)
    return write_data(argv[2], argv[3], argc > 4 ? strtoul(argv[4], nullptr, 10) : 1);
  if (argc >= 4 && strcmp(argv[1], "compose") == 0) return run_compose(argv[2], argv[3]);
  fprintf(stderr, "usage: %s write LIST DIR [STEP] | compose DIR RULES\n", argv[0]);
  return 2;
}
