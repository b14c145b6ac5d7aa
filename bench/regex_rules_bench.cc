// Regular expressions of n rules, for n = 5, 10, 20 and 40:
//
//   regex_rules_bench [N...]
//   regex_rules_bench --shapes [N...]
//   regex_rules_bench --upper [KIND] [WORDS...]
//
// Four kinds, each compiled with compile_regex_string while `minimal` is
// ON; rule i uses symbols of its own (a<i>, b<i>, l<i>, r<i>), so the
// alphabet grows with n:
//   contextual  a1 -> b1 || l1 _ r1 ,, a2 -> b2 || l2 _ r2 ,, ...
//   pairs       a1 -> b1 , a2 -> b2 , ... (one rule of n pairs)
//   composed    a1 -> b1 || l1 _ r1 .o. a2 -> b2 || l2 _ r2 .o. ...
//   directed    a1 b1+ @-> r1 || l1 _ r1 ,, a2 b2+ @-> r2 || l2 _ r2 ,, ...
// With --shapes (n = 8, 16, 32 by default), rule sets joined by ",," in
// each context shape, rule i writing its own symbol p<i>:
//   left-OP   a -> p1 OP l1 _ ,, a -> p2 OP l2 _ ,, ...
//   right-OP  a -> p1 OP _ r1 ,, ...
//   both-OP   a -> p1 OP l1 _ r1 ,, ...
//   none-OP   a1 -> p1 OP _ ,, a2 -> p2 OP _ ,, ...
// for OP in ||, // and \\ (kinds such as left-||).
// With --directed [ARROW] (n = 8, 16, 32 by default), the same sets with
// the directed arrows @->, ->@, @>, >@ and their optional forms (or the
// one ARROW) in place of ->, also with \/ for OP, kinds such as
// @->:left-|| (given in place of ARROW, that one kind).
// With --sets [SHAPE] (n = 16, 32, 64, 128, 256 by default), the "->"
// sets of --shapes under "||" in left, right and two-sided contexts (or
// the one kind, left-|| right-|| or both-||), goal x4.5 per doubling.
// With --deleting [KIND] (k = 1, 2, 4, 8, 16 contexts by default), one
// directed rule [a a]+ ARROW LOWER OP C1 , ... , Ck in the first k of
// sixteen contexts that read the rule's own symbol a, b, x and .#.:
//   b _ , _ x , a _ [a|b] , [.#. a] _ [a a] , _ ? , [a|b] _ [a b] , _ .#. ,
//   .#. _ , x a _ , _ a b , a a _ b , b _ .#. , .#. b _ , _ x a , a x _ , b a _ a
// for ARROW @->, ->@, @>, >@ and their optional forms (@->), (->@), (@>),
// (>@), LOWER 0, x and "x y" (written 0, x, xy in
// the kind), OP \/, //, \\ and || (kinds such as del:@>:0:\/); each line
// also gives its ratios to the goal of 1 second of processor time and
// 64 MiB added: cpu_goal=C/1 mib_goal=D/64 (met when both are at most 1),
// and the summary names the kinds over it.
// With --drawn [COUNT] (100 by default), COUNT directed rules drawn by a
// fixed generator (kinds drawn:0 ...), each an upper of a, b, x and ?
// ([? a], [a a]+, a ?, [a|b] a ...), any directed arrow, a lower 0, x or
// [x y], any OP, and 1 to 16 contexts whose sides hold up to two of a, b,
// x, ?, [a|b], [a a], [a b], a* (some none, some at an edge .#.); the
// lines and summary of --deleting, and each rule over the goal spelled;
// then COUNT more (apart:0 ...) whose right contexts are strings of three
// of a, b and x, no two alike, so that no context makes another redundant
// (two with left contexts alike still join into one).
// With --upper (625, 1250, 2500 and 5000 words by default), one rule whose
// upper side is a union of WORDS distinct words of 20 letters drawn from
// a-j by a fixed generator, built beforehand (only the replacement is
// timed), in three kinds (or the one KIND):
//   upper-ctx   {w1} | {w2} | ... -> x || a _ b    (parallel_replace)
//   upper-none  {w1} | {w2} | ... -> x || _        (parallel_replace)
//   upper-bare  {w1} | {w2} | ... -> x             (parallel_replace_no_context)
// With --shapes, --directed and --upper, after each size that doubles the
// one before, a line of the growth:
//   growth KIND n=N/2N: seconds xG cpu_seconds xG peak_mib xG added_mib xG
// and at the end a summary of the last doubling over every kind: the
// largest growth of each figure and its kind, the median growth of
// processor time, and whether every kind met the goal (processor time and
// added memory at most x4 per doubling, quadratic in the rules; x2.2 for
// --upper), then the kinds over it and those that stopped:
//   summary n=N/2N over K of M kinds: max cpu_seconds xG (KIND), median xG; ...; goal xG: met|missed
// Each compilation runs in a child process limited to REGEX_RULES_MIB of
// address space (default 3072) and REGEX_RULES_SECONDS of time (default
// 60), so that a blow-up is reported instead of taking the machine.
// Prints one line per kind and n (bench/harness.h; --scale multiplies N,
// --repeats=R compiles each R times and keeps the run of median processor
// time; R is 5 by default for --shapes and --directed, else 1):
//   bench=regex_rules_bench case=K n=N states=S arcs=A seconds=T cpu_seconds=C peak_mib=P added_mib=D
// where C is the processor time of the compilation (steadier than T on a
// busy machine), P the peak resident memory of the child and D what the
// compilation added to it, states -1 when the expression did not compile,
// and "stopped=REASON" in place of the figures when the child ran out of
// its time or memory.
// Where even processor time is noisy (a loaded machine), instruction
// counts are steady: run one kind and size under
//   REGEX_RULES_MIB=100000 REGEX_RULES_SECONDS=3000 valgrind --tool=callgrind
//     --toggle-collect=compile_regex_string regex_rules_bench --directed KIND N --repeats=1
// and read the child's total ("summary:" of its callgrind.out.PID).
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/child_run.h"
#include "bench/harness.h"
#include "calculus/minimize.h"
#include "calculus/primitives.h"
#include "calculus/repl_struct.h"
#include "calculus/replace.h"
#include "calculus/union_concat.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "core/network.h"
#include "library/startup.h"

namespace {

std::string Symbol(char letter, int i) { return std::string(1, letter) + std::to_string(i); }

std::string Contextual(int i) {
  return Symbol('a', i) + " -> " + Symbol('b', i) + " || " + Symbol('l', i) + " _ " + Symbol('r', i);
}

// The context-shape sets of --shapes (kind "SHAPE-OP").
std::string ShapeExpression(const std::string &kind, int n) {
  const size_t colon = kind.find(':');
  const std::string arrow = colon == std::string::npos ? "->" : kind.substr(0, colon);
  const std::string shaped = colon == std::string::npos ? kind : kind.substr(colon + 1);
  const size_t dash = shaped.find('-');
  const std::string shape = shaped.substr(0, dash), op = shaped.substr(dash + 1);
  std::string text;
  for (int i = 1; i <= n; i++) {
    text += i > 1 ? " ,, " : "";
    text += (shape == "none" ? Symbol('a', i) : std::string("a")) + " " + arrow + " " + Symbol('p', i) + " " + op + " ";
    if (shape == "left" || shape == "both") {
      text += Symbol('l', i);
      text += " ";
    }
    text += "_";
    if (shape == "right" || shape == "both") {
      text += " ";
      text += Symbol('r', i);
    }
  }
  return text + " ;";
}

// The large-upper rule of --upper: n distinct words of 20 letters a-j from
// a linear congruential generator with a fixed seed, their union built
// beforehand (so that only the replacement is timed), and the rule
// compiled through parallel_replace.
REPL_STRUCT *UpperRule(const std::string &kind, int n) {
  uint64_t state = 20261215;
  std::set<std::string> words;
  NV *nets = make_nv(0);
  while (static_cast<int>(words.size()) < n) {
    std::string word;
    for (int k = 0; k < 20; k++) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      word.push_back(static_cast<char>('a' + (state >> 33) % 10));
    }
    if (words.insert(word).second) nv_push_back(nets, utf8_string_to_fsm(word.c_str(), 1, 0));
  }
  NETWORK *upper = min_fsm(union_fsm(nets, 0, 0), 0);
  free_nv_only(nets);
  REPL_STRUCT *rule = make_repl_item(upper, utf8_string_to_fsm("x", 1, 0), 0);
  if (kind == "upper-bare") return rule;
  NV *context = make_nv(0);
  if (kind == "upper-ctx") {
    nv_push_back(context, utf8_string_to_fsm("a", 1, 0));
    nv_push_back(context, utf8_string_to_fsm("b", 1, 0));
  } else {
    nv_push_back(context, nullptr);
    nv_push_back(context, nullptr);
  }
  return add_repl_contexts(rule, context, 0, 0);
}

// The contexts of --deleting.
const char *const kDeletingContexts[] = {
    "b _",     "_ x",   "a _ [a|b]", "[.#. a] _ [a a]", "_ ?",     "[a|b] _ [a b]", "_ .#.",   ".#. _",
    "x a _",   "_ a b", "a a _ b",   "b _ .#.",         ".#. b _", "_ x a",         "a x _",   "b a _ a"};

// The rule of a --deleting kind del:ARROW:LOWER:OP in k contexts.
std::string DeletingExpression(const std::string &kind, int k) {
  const size_t a = kind.find(':'), l = kind.find(':', a + 1), o = kind.find(':', l + 1);
  const std::string arrow = kind.substr(a + 1, l - a - 1), lower = kind.substr(l + 1, o - l - 1);
  std::string text = "[a a]+ " + arrow + " " + (lower == "xy" ? "[x y]" : lower) + " " + kind.substr(o + 1);
  for (int i = 0; i < k && i < 16; i++) text += (i > 0 ? " , " : " ") + std::string(kDeletingContexts[i]);
  return text + " ;";
}

// The rule of a --drawn kind drawn:I, in up to k contexts.
std::string DrawnExpression(const std::string &kind, int k) {
  static const char *const uppers[] = {"[? a]", "[a a]+", "a+",  "[a | b] a", "a b",      "a",
                                       "[a b]+", "b a*",  "[a | x]", "a ?",   "[a a | b]"};
  static const char *const arrows[] = {"@->", "->@", "@>", ">@", "(@->)", "(->@)", "(@>)", "(>@)"};
  static const char *const lowers[] = {"0", "x", "[x y]"};
  static const char *const ops[] = {"||", "//", "\\\\", "\\/"};
  static const char *const atoms[] = {"a", "b", "x", "?", "[a | b]", "[a a]", "[a b]", "a*"};
  const bool apart = kind.compare(0, 6, "apart:") == 0;
  uint64_t state = 0xd1b54a32d192ed03ull * (static_cast<uint64_t>(atoi(kind.c_str() + 6)) + 1) + (apart ? 1 : 0);
  auto pick = [&state](int n) {  // splitmix64
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<int>((z ^ (z >> 31)) % static_cast<uint64_t>(n));
  };
  auto side = [&](bool left) {
    static const int lengths[] = {0, 1, 1, 2};
    std::string text;
    for (int i = lengths[pick(4)]; i > 0; i--) text += std::string(text.empty() ? "" : " ") + atoms[pick(8)];
    if (pick(20) < 3) text = left ? ".#. " + text : text + " .#.";
    return text;
  };
  std::string text = std::string(uppers[pick(11)]) + " " + arrows[pick(8)] + " " + lowers[pick(3)] + " " + ops[pick(4)];
  const int contexts = 1 + pick(k > 0 ? k : 1);
  // apart: each right context a string of three of a, b and x of its own.
  std::vector<std::string> rights;
  for (int i = 0; i < 27; i++) rights.push_back(std::string{"abx"[i / 9], ' ', "abx"[i / 3 % 3], ' ', "abx"[i % 3]});
  for (int i = 0; i < contexts; i++) {
    const std::string left = side(true);
    std::string right;
    if (apart) {
      std::swap(rights[static_cast<size_t>(i)], rights[static_cast<size_t>(i + pick(27 - i))]);
      right = rights[static_cast<size_t>(i)];
    } else {
      right = side(false);
    }
    text += (i > 0 ? " , " : " ") + left + " _ " + right;
  }
  return text + " ;";
}

std::string Expression(const std::string &kind, int n) {
  if (kind.compare(0, 4, "del:") == 0) return DeletingExpression(kind, n);
  if (kind.compare(0, 6, "drawn:") == 0 || kind.compare(0, 6, "apart:") == 0) return DrawnExpression(kind, n);
  if (kind.find('-') != std::string::npos || kind.find(':') != std::string::npos) return ShapeExpression(kind, n);
  std::string text;
  for (int i = 1; i <= n; i++) {
    if (kind == "contextual") {
      text += (i > 1 ? " ,, " : "") + Contextual(i);
    } else if (kind == "pairs") {
      text += (i > 1 ? " , " : "") + Symbol('a', i) + " -> " + Symbol('b', i);
    } else if (kind == "composed") {
      text += (i > 1 ? " .o. " : "") + Contextual(i);
    } else {
      text += (i > 1 ? " ,, " : "") + Symbol('a', i) + " " + Symbol('b', i) + "+ @-> " + Symbol('r', i) + " || " +
              Symbol('l', i) + " _ " + Symbol('r', i);
    }
  }
  return text + " ;";
}


// The figure named key of a result line (0 when it has none).
double Field(const std::string &line, const char *key) {
  const size_t at = line.find(std::string(" ") + key + "=");
  return at == std::string::npos ? 0 : atof(line.c_str() + at + strlen(key) + 2);
}

// The goal of each --deleting compilation.
constexpr double kDeletingSeconds = 1.0, kDeletingMib = 64.0;

// Compiles one kind at one size in a child process limited to mib of
// address space and to the seconds, and returns its result line (the
// "stopped=" line when it ran out of either).
std::string Compile(const std::string &name, int n, long mib, long seconds) {
  const char *kind = name.c_str();
  int status = 0;
  const std::string output = bench::run_forked([&] {
    const rlim_t bytes = static_cast<rlim_t>(mib) << 20;
    const struct rlimit space = {bytes, bytes};
    setrlimit(RLIMIT_AS, &space);
    alarm(static_cast<unsigned>(seconds));
    initialize_vantle();
    fsm_settings.minimal = 1;
    fsm_settings.verbose = 0;
    init_regex_scanner(stdin);
    const bool upper = name.compare(0, 6, "upper-") == 0;
    const std::string text = upper ? "" : Expression(kind, n);
    REPL_STRUCT *rule = upper ? UpperRule(name, n) : nullptr;
    bench::reset_peak();
    const double resident = bench::resident_kib() / 1024.0;
    struct rusage usage0;
    getrusage(RUSAGE_SELF, &usage0);
    const double cpu0 = static_cast<double>(usage0.ru_utime.tv_sec + usage0.ru_stime.tv_sec) +
                        static_cast<double>(usage0.ru_utime.tv_usec + usage0.ru_stime.tv_usec) * 1e-6;
    const double t0 = bench::now_seconds();
    NETWORK *net = !upper                ? compile_regex_string(text.c_str())
                   : name == "upper-bare" ? parallel_replace_no_context(rule)
                                          : parallel_replace(rule);
    const double t1 = bench::now_seconds();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6 - cpu0;
    const double peak = bench::peak_kib() / 1024.0;
    char goal[64] = "";
    if (name.compare(0, 4, "del:") == 0 || name.compare(0, 6, "drawn:") == 0 || name.compare(0, 6, "apart:") == 0)
      snprintf(goal, sizeof goal, " cpu_goal=%.2f mib_goal=%.2f", cpu / kDeletingSeconds,
               (peak - resident) / kDeletingMib);
    bench::line(kind, "n=%d states=%ld arcs=%ld seconds=%.4f cpu_seconds=%.4f peak_mib=%.1f added_mib=%.1f%s", n,
                net != nullptr ? static_cast<long>(net->num_states) : -1L,
                net != nullptr ? static_cast<long>(net->num_arcs) : -1L, t1 - t0, cpu, peak, peak - resident, goal);
  }, &status);
  char stopped[128];
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    snprintf(stopped, sizeof stopped, "n=%d stopped=time_over_%lds", n, seconds);
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty()) {
    snprintf(stopped, sizeof stopped, "n=%d stopped=memory_over_%ldMiB_or_failure", n, mib);
  } else {
    return output;
  }
  return std::string("bench=") + bench::program_name() + " case=" + kind + " " + stopped + "\n";
}

// The run of median processor time among the result lines of one kind
// and size (the lower of the two middle ones for an even count).
std::string Median(std::vector<std::string> runs) {
  std::sort(runs.begin(), runs.end(), [](const std::string &a, const std::string &b) {
    return Field(a, "cpu_seconds") < Field(b, "cpu_seconds");
  });
  return runs[(runs.size() - 1) / 2];
}

// The growth of every kind over the last doubling of the sizes, for the
// summary line: the largest of each figure with its kind, the median of
// processor time, the kinds over the goal, and those that stopped.
struct Summary {
  double goal = 4.0;  // at most quadratic in the rules
  struct Worst {
    double growth = 0;
    std::string kind;
  };
  int from = 0;  // the smaller size of the doubling summed up
  std::vector<std::pair<std::string, std::vector<double>>> kinds;  // wall, cpu, peak, added
  std::vector<std::string> stopped;

  void add(const std::string &kind, int n, double wall, double cpu, double peak, double added) {
    if (n > from) {
      from = n;
      kinds.clear();
    }
    if (n == from) kinds.push_back({kind, {wall, cpu, peak, added}});
  }
  void print(size_t count) const {
    if (kinds.empty()) {
      printf("summary: no doubling measured%s\n", stopped.empty() ? "" : " (some kinds stopped)");
      return;
    }
    Worst worst[4];
    std::vector<double> cpus;
    std::string over;
    for (const auto &[kind, figures] : kinds) {
      for (int f = 0; f < 4; f++)
        if (figures[f] > worst[f].growth) worst[f] = {figures[f], kind};
      cpus.push_back(figures[1]);
      if (figures[1] > goal || figures[3] > goal) over += " " + kind;
    }
    std::sort(cpus.begin(), cpus.end());
    printf("summary n=%d/%d over %zu of %zu kinds: max cpu_seconds x%.2f (%s), median x%.2f; max seconds x%.2f (%s); "
           "max peak_mib x%.2f (%s); max added_mib x%.2f (%s); goal x%.1f: %s\n",
           from, 2 * from, kinds.size(), count, worst[1].growth, worst[1].kind.c_str(), cpus[cpus.size() / 2],
           worst[0].growth, worst[0].kind.c_str(), worst[2].growth, worst[2].kind.c_str(), worst[3].growth,
           worst[3].kind.c_str(), goal, over.empty() && stopped.empty() ? "met" : "missed");
    if (!over.empty()) printf("  over the goal (cpu_seconds or added_mib):%s\n", over.c_str());
    for (const std::string &each : stopped) printf("  stopped: %s\n", each.c_str());
  }
};

}  // namespace

int main(int argc, char **argv) {
  bool repeats_given = false;  // else the default of the mode
  for (int i = 1; i < argc; i++) repeats_given = repeats_given || strncmp(argv[i], "--repeats=", 10) == 0;
  bench::Harness harness("regex_rules_bench", argc, argv,
                         {"contextual", "pairs", "composed", "directed", "left-||", "right-||", "both-||", "none-||",
                          "left-//", "right-//", "both-//", "none-//", "left-\\\\", "right-\\\\", "both-\\\\",
                          "none-\\\\", "upper-ctx", "upper-none", "upper-bare"},
                         1);
  if (harness.listed()) return 0;
  std::vector<int> sizes;
  std::vector<std::string> kinds = {"contextual", "pairs", "composed", "directed"};
  int first = 1;
  bool growth = false;  // a line of each doubling's growth
  bool deleting = false;  // lines against the goal of --deleting
  if (argc > 1 && std::string(argv[1]) == "--shapes") {
    kinds.clear();
    for (const char *op : {"||", "//", "\\\\"})
      for (const char *shape : {"left", "right", "both", "none"}) kinds.push_back(std::string(shape) + "-" + op);
    sizes = {8, 16, 32};
    first = 2;
    growth = true;
  } else if (argc > 1 && std::string(argv[1]) == "--directed") {
    kinds.clear();
    first = 2;
    std::vector<std::string> arrows = {"@->", "->@", "@>", ">@", "(@->)", "(->@)", "(@>)", "(>@)"};
    if (argc > 2 && (argv[2][0] < '0' || argv[2][0] > '9')) {
      arrows = {argv[2]};
      first = 3;
    }
    for (const std::string &arrow : arrows)
      for (const char *op : {"||", "//", "\\\\", "\\/"})
        for (const char *shape : {"left", "right", "both", "none"})
          kinds.push_back(arrow + ":" + shape + "-" + op);
    // A whole kind (ARROW:SHAPE-OP) keeps that one.
    if (first == 3 && std::string(argv[2]).find(':') != std::string::npos) kinds = {argv[2]};
    sizes = {8, 16, 32};
    growth = true;
  } else if (argc > 1 && std::string(argv[1]) == "--sets") {
    kinds = {"left-||", "right-||", "both-||"};
    first = 2;
    if (argc > 2 && (argv[2][0] < '0' || argv[2][0] > '9')) {
      kinds = {argv[2]};
      first = 3;
    }
    sizes = {16, 32, 64, 128, 256};
    growth = true;
  } else if (argc > 1 && std::string(argv[1]) == "--deleting") {
    kinds.clear();
    first = 2;
    for (const char *arrow : {"@->", "->@", "@>", ">@", "(@->)", "(->@)", "(@>)", "(>@)"})
      for (const char *lower : {"0", "x", "xy"})
        for (const char *op : {"\\/", "//", "\\\\", "||"})
          kinds.push_back(std::string("del:") + arrow + ":" + lower + ":" + op);
    if (argc > 2 && std::string(argv[2]).compare(0, 4, "del:") == 0) {
      kinds = {argv[2]};
      first = 3;
    }
    sizes = {1, 2, 4, 8, 16};
    deleting = true;
  } else if (argc > 1 && std::string(argv[1]) == "--drawn") {
    kinds.clear();
    const int count = argc > 2 ? atoi(argv[2]) : 100;
    for (const char *family : {"drawn:", "apart:"})
      for (int i = 0; i < count; i++) kinds.push_back(family + std::to_string(i));
    first = argc;
    sizes = {16};
    deleting = true;
  } else if (argc > 1 && std::string(argv[1]) == "--upper") {
    kinds = {"upper-ctx", "upper-none", "upper-bare"};
    sizes = {625, 1250, 2500, 5000};
    first = 2;
    growth = true;
    if (argc > 2 && std::string(argv[2]).compare(0, 6, "upper-") == 0) {
      kinds = {argv[2]};
      first = 3;
    }
  }
  if (argc > first) sizes.clear();
  for (int i = first; i < argc; i++) sizes.push_back(atoi(argv[i]));
  if (sizes.empty()) sizes = {5, 10, 20, 40};
  for (int &size : sizes) size = static_cast<int>(harness.scaled(size));
  const long mib = getenv("REGEX_RULES_MIB") != nullptr ? atol(getenv("REGEX_RULES_MIB")) : 3072;
  const long seconds = getenv("REGEX_RULES_SECONDS") != nullptr ? atol(getenv("REGEX_RULES_SECONDS")) : 60;
  const int repeats = repeats_given || !growth || kinds[0].compare(0, 6, "upper-") == 0 ? harness.repeats() : 5;
  Summary summary;
  if (!kinds.empty() && kinds[0].compare(0, 6, "upper-") == 0) summary.goal = 2.2;
  if (argc > 1 && std::string(argv[1]) == "--sets") summary.goal = 4.5;
  std::string over_goal;  // the --deleting kinds and sizes over their goal
  for (const std::string &name : kinds) {
    const char *kind = name.c_str();
    std::string previous;  // the line of the size before, for the growth
    int previous_n = 0;
    for (int n : sizes) {
      std::vector<std::string> runs;
      std::string stopped;
      for (int run = 0; run < repeats && stopped.empty(); run++) {
        const std::string line = Compile(name, n, mib, seconds);
        if (line.find(" seconds=") == std::string::npos) stopped = line;
        runs.push_back(line);
      }
      const std::string line = stopped.empty() ? Median(runs) : stopped;
      fputs(line.c_str(), stdout);
      if (deleting && (!stopped.empty() || Field(line, "cpu_goal") > 1 || Field(line, "mib_goal") > 1))
      {
        over_goal += " " + name + "@" + std::to_string(n);
        if (name.compare(0, 4, "del:") != 0) printf("  over the goal: %s\n", Expression(name, n).c_str());
      }
      if (!stopped.empty()) summary.stopped.push_back(name + " n=" + std::to_string(n));
      if (growth && n == 2 * previous_n && !previous.empty() && stopped.empty()) {
        const double by_wall = Field(line, "seconds") / Field(previous, "seconds");
        const double by_cpu = Field(line, "cpu_seconds") / Field(previous, "cpu_seconds");
        const double by_peak = Field(line, "peak_mib") / Field(previous, "peak_mib");
        const double by_added = Field(line, "added_mib") / std::max(Field(previous, "added_mib"), 0.1);
        printf("  growth %s n=%d/%d: seconds x%.2f cpu_seconds x%.2f peak_mib x%.2f added_mib x%.2f\n", kind,
               previous_n, n, by_wall, by_cpu, by_peak, by_added);
        summary.add(name, previous_n, by_wall, by_cpu, by_peak, by_added);
      }
      fflush(stdout);
      previous = stopped.empty() ? line : "";
      previous_n = n;
    }
  }
  if (growth) summary.print(kinds.size());
  if (deleting)
    printf("summary: %zu kinds, goal %.0f s and %.0f MiB each: %s%s\n", kinds.size(), kDeletingSeconds, kDeletingMib,
           over_goal.empty() ? "met" : "missed, over it:", over_goal.c_str());
  return 0;
}
