// The generated two-level grammars of the rule-compiler benchmark, also
// compiled by the rule compiler's tests: a fixed generator, so the same
// seed gives the same grammar on every system.
//
// make_grammar(rules, seed): an alphabet of 30 symbols and about 30
// feasible pairs beyond them, four sets, and the rules: every arrow, one to
// three contexts with sets, ?, optional parts and .#., a few where clauses.
#ifndef VANTLE_BENCH_TWOLEVEL_GRAMMAR_H
#define VANTLE_BENCH_TWOLEVEL_GRAMMAR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// A fixed generator (the same grammar on every system).
struct GrammarRandom {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  size_t pick(size_t n) { return next() % n; }
};

inline const char *const kSymbols[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
                                "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "A", "B", "C", "D"};
constexpr size_t kSymbolCount = sizeof kSymbols / sizeof kSymbols[0];

inline std::string make_grammar(int rules, uint64_t seed) {
  GrammarRandom random{seed};
  std::vector<std::string> pairs;
  auto add_pair = [&pairs](const std::string &pair) {
    for (const std::string &p : pairs)
      if (p == pair) return;
    pairs.push_back(pair);
  };
  while (pairs.size() < 25) {
    const size_t x = random.pick(kSymbolCount);
    const size_t y = random.pick(kSymbolCount);
    if (x != y) add_pair(std::string(kSymbols[x]) + ":" + kSymbols[y]);
  }
  for (int i = 0; i < 3; i++) add_pair(std::string(kSymbols[random.pick(kSymbolCount)]) + ":0");
  for (int i = 0; i < 2; i++) add_pair(std::string("0:") + kSymbols[random.pick(kSymbolCount)]);
  std::string text = "Alphabet";
  for (const char *symbol : kSymbols) text += std::string(" ") + symbol;
  for (const std::string &pair : pairs) text += " " + pair;
  text += " ;\nSets\n";
  const char *const sets[] = {"V", "K", "L", "N"};
  for (const char *set : sets) {
    text += std::string(set) + " =";
    for (int i = 0; i < 5; i++) text += std::string(" ") + kSymbols[random.pick(kSymbolCount)];
    text += " ;\n";
  }
  text += "Rules\n";
  const char *const arrows[] = {"<=", "=>", "<=>", "/<="};
  auto element = [&]() -> std::string {
    switch (random.pick(6)) {
      case 0: return sets[random.pick(4)];
      case 1: return "?";
      case 2: {
        std::string optional = "(";
        optional += kSymbols[random.pick(kSymbolCount)];
        optional += ')';
        return optional;
      }
      case 3: return pairs[random.pick(pairs.size())];
      default: return kSymbols[random.pick(kSymbolCount)];
    }
  };
  for (int r = 0; r < rules; r++) {
    const std::string &pair = pairs[random.pick(pairs.size() - 2)];  // no insertion centers
    const bool where = random.pick(10) == 0;
    std::string center = where ? "X:" + pair.substr(pair.find(':') + 1) : pair;
    text += "\"r" + std::to_string(r) + "\" " + center + " " + arrows[random.pick(4)];
    const size_t contexts = 1 + random.pick(3);
    for (size_t c = 0; c < contexts; c++) {
      std::string left, right;
      if (random.pick(6) == 0) left = ".#. ";
      for (size_t e = random.pick(3); e > 0; e--) left += element() + " ";
      for (size_t e = random.pick(3); e > 0; e--) right += element() + " ";
      if (random.pick(6) == 0) right += ".#. ";
      text += " " + left + "_ " + right + ";";
    }
    if (where) {
      text += " where X in (";
      for (int i = 0; i < 2; i++) text += std::string(" ") + kSymbols[random.pick(kSymbolCount)];
      text += " ) ;";
    }
    text += "\n";
  }
  return text;
}

}  // namespace bench

#endif
