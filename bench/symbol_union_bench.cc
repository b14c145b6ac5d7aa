// Unions of many distinct symbols, the shape of a tokenizer's character
// class or of a list of tags:
//
//   symbol_union_bench [N...]
//
// For each alphabet, route and N (10,000, 20,000, 50,000 and 100,000 by
// default, times --scale), the union of N distinct symbols:
//   alphabets  chars      single characters from U+0100 up (surrogates
//                         left out)
//              cjk        single ideographs: U+4E00-9FFF, U+3400-4DBF,
//                         then the ideographic planes from U+20000
//              multichar  multi-character symbols a0, a1, ...
//   routes     regex      "[s1 | s2 | ... ];" through compile_regex_string
//                         while `minimal` is ON (scanning, parsing, the
//                         union and the minimisation)
//              union      union_fsm over the symbols' networks, made
//                         beforehand (the union alone)
// Then unions that hold ?: for each route and K of 0, 1 and 20 (and 1,000
// through regex, whose union is minimized: not minimized, the union holds
// an arc for every symbol from each ?), the
// multichar symbols with K ? spread evenly among them (the first before
// the first symbol), for N of 1,000 to 100,000 (by doubling, times
// --scale; the sizes given, when given), as the case other/ROUTE?K.
// Each runs in a child process of its own. Prints one line per alphabet,
// route and N:
//   bench=symbol_union_bench case=ALPHABET/ROUTE n=N states=S arcs=A cpu_seconds=C peak_mib=P
// where C is the processor time of the step and P the child's peak
// resident memory; and after each size the growth of both figures from
// the size before, taken per doubling of N:
//   growth ALPHABET/ROUTE n=N1/N2: cpu_seconds xG peak_mib xG per doubling
// and for a union with ? its processor time against the same union
// without ?, at the same N and in the same run:
//   ratio other/ROUTE?K n=N: cpu_seconds xR of the union without ?
// A case that takes more than 20 s at one size is not run at larger ones
// (a line says so). The goal: 100,000 symbols, with or without ?, in
// under a second, the processor time growing at most x2.3 per doubling.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/harness.h"
#include "calculus/union_concat.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "library/startup.h"

namespace {

// The UTF-8 bytes of a code point.
std::string Utf8(uint32_t code) {
  unsigned char bytes[8];
  utf8_encode_char(code, bytes, bytes + sizeof bytes);
  return reinterpret_cast<const char *>(bytes);
}

// The first n symbols of an alphabet.
std::vector<std::string> Symbols(const std::string &alphabet, long n) {
  std::vector<std::string> symbols;
  if (alphabet == "multichar") {
    for (long i = 0; i < n; i++) {
      std::string symbol = "a";
      symbol += std::to_string(i);
      symbols.push_back(symbol);
    }
    return symbols;
  }
  struct Range {
    uint32_t first, last;
  };
  const std::vector<Range> ranges = alphabet == "cjk"
                                        ? std::vector<Range>{{0x4E00, 0x9FFF}, {0x3400, 0x4DBF}, {0x20000, 0x3FFFD}}
                                        : std::vector<Range>{{0x100, 0xD7FF}, {0xE000, 0xFFFD}, {0x10000, 0x3FFFD}};
  for (const Range &range : ranges)
    for (uint32_t c = range.first; c <= range.last && static_cast<long>(symbols.size()) < n; c++)
      symbols.push_back(Utf8(c));
  return symbols;
}

struct Figures {
  double cpu = -1, peak = -1;
};

constexpr double kGiveUpSeconds = 20;

double Field(const std::string &line, const char *name) {
  const std::string key = std::string(" ") + name + "=";
  const size_t at = line.find(key);
  return at == std::string::npos ? -1 : atof(line.c_str() + at + key.size());
}

// Runs one alphabet, route and size in a child; its line printed, its
// figures returned.
// The case's name: ALPHABET/ROUTE, and ?K for others of 0 or more.
std::string CaseName(const std::string &alphabet, const std::string &route, long others) {
  std::string name = alphabet;
  name.append("/").append(route);
  if (others >= 0) name.append("?").append(std::to_string(others));
  return name;
}

// others ? are spread among the symbols.
Figures Run(const std::string &alphabet, const std::string &route, long n, long others = 0) {
  const std::string name = CaseName(alphabet, route, alphabet == "other" ? others : -1);
  int status = 0;
  const std::string line = bench::run_forked([&] {
    initialize_vantle();
    fsm_settings.minimal = 1;
    fsm_settings.verbose = 0;
    init_regex_scanner(stdin);
    const std::vector<std::string> symbols = Symbols(alphabet == "other" ? "multichar" : alphabet, n);
    // The operands in order: a symbol, or "?" where one is spread.
    std::vector<std::string> operands;
    for (long i = 0, spread = 0; i < n; i++) {
      for (; spread < others && spread * n <= i * others; spread++) operands.push_back("?");
      operands.push_back(symbols[static_cast<size_t>(i)]);
    }
    std::string text;
    NV *nets = nullptr;
    if (route == "regex") {
      text = "[";
      for (size_t i = 0; i < operands.size(); i++) {
        if (i > 0) text += " | ";
        text += operands[i];
      }
      text += "];";
    } else {
      nets = make_nv(static_cast<int32_t>(operands.size()));
      for (size_t i = 0; i < operands.size(); i++) {
        uint32_t id = OTHER;
        if (operands[i] != "?") intern_utf8_symbol(&id, operands[i].c_str());
        nets->nets[i] = label_fsm(id);
      }
    }
    bench::reset_peak();
    const double cpu0 = bench::cpu_seconds();
    NETWORK *net = nets == nullptr ? compile_regex_string(text.c_str()) : union_fsm(nets, 0, 0);
    const double cpu = bench::cpu_seconds() - cpu0;
    bench::line(name.c_str(), "n=%ld states=%ld arcs=%ld cpu_seconds=%.4f peak_mib=%.1f", n,
                net != nullptr ? static_cast<long>(net->num_states) : -1L,
                net != nullptr ? static_cast<long>(net->num_arcs) : -1L, cpu, bench::peak_mib());
    fflush(stdout);
    // One arc a symbol and one for ?, minimized; the union alone gives
    // each ? an arc for every symbol besides its own.
    const long arcs = route == "regex" ? n + (others > 0 ? 1 : 0) : n + others * (n + 1);
    _exit(net != nullptr && net->num_arcs == arcs ? 0 : 1);
  }, &status);
  fputs(line.c_str(), stdout);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s n=%ld: the union failed or has not the arcs it should\n", name.c_str(), n);
    return {};
  }
  return {Field(line, "cpu_seconds"), Field(line, "peak_mib")};
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("symbol_union_bench", argc, argv,
                         {"chars/regex", "chars/union", "cjk/regex", "cjk/union", "multichar/regex",
                          "multichar/union", "other/regex?0", "other/regex?1", "other/regex?20", "other/union?0",
                          "other/union?1", "other/union?20"});
  if (harness.stop()) return harness.status();
  std::vector<long> sizes;
  for (int i = 1; i < argc; i++) sizes.push_back(harness.scaled(strtol(argv[i], nullptr, 10)));
  if (sizes.empty())
    for (long n : {10000L, 20000L, 50000L, 100000L}) sizes.push_back(harness.scaled(n));
  std::vector<long> spread_sizes;
  for (int i = 1; i < argc; i++) spread_sizes.push_back(harness.scaled(strtol(argv[i], nullptr, 10)));
  if (spread_sizes.empty())
    for (long n : {1000L, 2000L, 4000L, 8000L, 16000L, 32000L, 64000L, 100000L})
      spread_sizes.push_back(harness.scaled(n));
  int failed = 0;
  // Runs a case over the sizes; its processor times are kept in cpu.
  auto run_case = [&](const char *alphabet, const char *route, long others, const std::vector<long> &ns,
                      std::vector<double> &cpu) {
    const std::string name = CaseName(alphabet, route, others);
    Figures before;
    cpu.assign(ns.size(), -1);
    for (size_t i = 0; i < ns.size(); i++) {
      const Figures now = Run(alphabet, route, ns[i], others < 0 ? 0 : others);
      if (now.cpu < 0) failed = 1;
      cpu[i] = now.cpu;
      if (i > 0 && before.cpu > 0 && now.cpu > 0) {
        const double doublings = std::log2(static_cast<double>(ns[i]) / static_cast<double>(ns[i - 1]));
        printf("growth %s n=%ld/%ld: cpu_seconds x%.2f peak_mib x%.2f per doubling\n", name.c_str(), ns[i - 1],
               ns[i], std::pow(now.cpu / before.cpu, 1 / doublings), std::pow(now.peak / before.peak, 1 / doublings));
      }
      before = now;
      if (now.cpu > kGiveUpSeconds && i + 1 < ns.size()) {
        printf("skipped %s n>%ld: cpu_seconds over %.0f at n=%ld\n", name.c_str(), ns[i], kGiveUpSeconds, ns[i]);
        break;
      }
    }
  };
  std::vector<double> cpu;
  for (const char *alphabet : {"chars", "cjk", "multichar"})
    for (const char *route : {"regex", "union"}) run_case(alphabet, route, -1, sizes, cpu);
  for (const char *route : {"regex", "union"}) {
    std::vector<double> without;
    run_case("other", route, 0, spread_sizes, without);
    for (long others : {1L, 20L, 1000L}) {
      // Not minimized, the union route's result holds an arc for each
      // symbol from each ? (a thousand times n): the regex route alone.
      if (others == 1000 && std::string(route) == "union") continue;
      run_case("other", route, others, spread_sizes, cpu);
      for (size_t i = 0; i < spread_sizes.size(); i++)
        if (cpu[i] > 0 && without[i] > 0)
          printf("ratio other/%s?%ld n=%ld: cpu_seconds x%.2f of the union without ?\n", route, others,
                 spread_sizes[i], cpu[i] / without[i]);
    }
  }
  return failed;
}
