// Rules that write "?" (any symbol): the compilers' auxiliary symbols
// (markers, brackets) must stay outside what that OTHER stands for, so a
// result never writes one, whatever the arrow and with or without
// contexts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculus/replace.h"
#include "calculus/reverse.h"
#include "core/label_map.h"
#include "tests/calculus/oracle.h"
#include "tests/calculus/replace_test_util.h"
#include "tests/core/test_support.h"

namespace {

using oracle::Language;
using oracle::Word;
using replace_test::AuxInSigma;
using replace_test::Str;

class ReplaceAnySymbolTest : public CoreTest {};

// "a ARROW ?" (or "? ARROW a" for a leftward arrow, applied upward) over
// a, b and z, with no context or with "b _" read on the upper side
// (direction 0) or on the lower side (direction 1): each a in context
// becomes any symbol of the universe, everything else stays.
Language Expected(const std::vector<uint32_t> &universe, uint32_t a, uint32_t b, int context, int n) {
  Language out;
  std::vector<std::pair<Word, Word>> agenda{{{}, {}}};
  while (!agenda.empty()) {
    auto [upper, lower] = agenda.back();
    agenda.pop_back();
    out.insert({upper, lower});
    if (static_cast<int>(upper.size()) == n) continue;
    const Word &read = context == 1 ? lower : upper;
    for (uint32_t x : universe) {
      const bool rewritten = x == a && (context < 0 || (!read.empty() && read.back() == b));
      for (uint32_t y : universe) {
        if (!rewritten && y != x) continue;
        Word u = upper, l = lower;
        u.push_back(x);
        l.push_back(y);
        agenda.push_back({u, l});
      }
    }
  }
  return out;
}

TEST_F(ReplaceAnySymbolTest, WrittenAnySymbolNeverCoversAuxiliarySymbols) {
  const uint32_t a = replace_test::Sym("a"), b = replace_test::Sym("b"), z = replace_test::Sym("z");
  const std::vector<uint32_t> universe{a, b, z};
  // Arrow codes: parallel, directed (longest, shortest, both directions,
  // optional), leftward.
  const int arrows[] = {0, 10, 3, 4, 5, 6, 13, 16, 1, 7, 9, -1};
  for (const int arrow : arrows) {
    for (const int context : {-1, 0, 1}) {
      const int plain = arrow == -1 ? -1 : arrow % 10;
      const bool leftward = plain == 1 || plain >= 7 || plain == -1;
      NETWORK *any = label_fsm(OTHER);
      REPL_STRUCT *record = leftward ? make_repl_item(any, Str("a"), arrow) : make_repl_item(Str("a"), any, arrow);
      NETWORK *net;
      if (context >= 0) {
        NV *sides = make_nv(2);
        sides->nets[0] = Str("b");
        sides->nets[1] = nullptr;
        net = parallel_replace(add_repl_contexts(record, sides, context, 0));
      } else {
        net = parallel_replace_no_context(record);
      }
      if (leftward) net = invert_fsm(net, 0);
      const std::string what = std::string(arrow_name(arrow)) + (context == 0 ? " || b _" : context == 1 ? " // b _" : "");
      EXPECT_EQ(AuxInSigma(net), "") << what;
      EXPECT_TRUE(oracle::RelationIs(net, Expected(universe, a, b, context, 3), universe, 3)) << what;
      free_network(net);
    }
  }
}

}  // namespace
