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
// Each runs in a child process of its own. Prints one line per alphabet,
// route and N:
//   bench=symbol_union_bench case=ALPHABET/ROUTE n=N states=S arcs=A cpu_seconds=C peak_mib=P
// where C is the processor time of the step and P the child's peak
// resident memory; and after each size the growth of both figures from
// the size before, taken per doubling of N:
//   growth ALPHABET/ROUTE n=N1/N2: cpu_seconds xG peak_mib xG per doubling
// The goal: 100,000 symbols in under a second, the processor time growing
// at most x2.3 per doubling.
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

double Field(const std::string &line, const char *name) {
  const std::string key = std::string(" ") + name + "=";
  const size_t at = line.find(key);
  return at == std::string::npos ? -1 : atof(line.c_str() + at + key.size());
}

// Runs one alphabet, route and size in a child; its line printed, its
// figures returned.
Figures Run(const std::string &alphabet, const std::string &route, long n) {
  int status = 0;
  const std::string line = bench::run_forked([&] {
    initialize_vantle();
    fsm_settings.minimal = 1;
    fsm_settings.verbose = 0;
    init_regex_scanner(stdin);
    const std::vector<std::string> symbols = Symbols(alphabet, n);
    std::string text;
    NV *nets = nullptr;
    if (route == "regex") {
      text = "[";
      for (size_t i = 0; i < symbols.size(); i++) {
        if (i > 0) text += " | ";
        text += symbols[i];
      }
      text += "];";
    } else {
      nets = make_nv(static_cast<int32_t>(symbols.size()));
      for (size_t i = 0; i < symbols.size(); i++) {
        uint32_t id = 0;
        intern_utf8_symbol(&id, symbols[i].c_str());
        nets->nets[i] = label_fsm(id);
      }
    }
    bench::reset_peak();
    const double cpu0 = bench::cpu_seconds();
    NETWORK *net = nets == nullptr ? compile_regex_string(text.c_str()) : union_fsm(nets, 0, 0);
    const double cpu = bench::cpu_seconds() - cpu0;
    bench::line((alphabet + "/" + route).c_str(), "n=%ld states=%ld arcs=%ld cpu_seconds=%.4f peak_mib=%.1f", n,
                net != nullptr ? static_cast<long>(net->num_states) : -1L,
                net != nullptr ? static_cast<long>(net->num_arcs) : -1L, cpu, bench::peak_mib());
    fflush(stdout);
    _exit(net != nullptr && net->num_arcs == n ? 0 : 1);
  }, &status);
  fputs(line.c_str(), stdout);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s/%s n=%ld: the union failed or is not one arc a symbol\n", alphabet.c_str(), route.c_str(), n);
    return {};
  }
  return {Field(line, "cpu_seconds"), Field(line, "peak_mib")};
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("symbol_union_bench", argc, argv,
                         {"chars/regex", "chars/union", "cjk/regex", "cjk/union", "multichar/regex",
                          "multichar/union"});
  if (harness.stop()) return harness.status();
  std::vector<long> sizes;
  for (int i = 1; i < argc; i++) sizes.push_back(harness.scaled(strtol(argv[i], nullptr, 10)));
  if (sizes.empty())
    for (long n : {10000L, 20000L, 50000L, 100000L}) sizes.push_back(harness.scaled(n));
  int failed = 0;
  for (const char *alphabet : {"chars", "cjk", "multichar"})
    for (const char *route : {"regex", "union"}) {
      Figures before;
      for (size_t i = 0; i < sizes.size(); i++) {
        const Figures now = Run(alphabet, route, sizes[i]);
        if (now.cpu < 0) failed = 1;
        if (i > 0 && before.cpu > 0 && now.cpu > 0) {
          const double doublings = std::log2(static_cast<double>(sizes[i]) / static_cast<double>(sizes[i - 1]));
          printf("growth %s/%s n=%ld/%ld: cpu_seconds x%.2f peak_mib x%.2f per doubling\n", alphabet, route,
                 sizes[i - 1], sizes[i], std::pow(now.cpu / before.cpu, 1 / doublings),
                 std::pow(now.peak / before.peak, 1 / doublings));
        }
        before = now;
      }
    }
  return failed;
}
