// The match rule: one row per case of arc label, sigma membership and
// symbol read.
#include "calculus/match_rule.h"

#include <gtest/gtest.h>

namespace {

using vantle::OtherPairWrites;

constexpr uint32_t kA = 'a', kB = 'b', kX = 'x';  // plain symbols
constexpr uint32_t kPairOO = 300;                  // the pair ?:? (not the identity)
constexpr uint32_t kPairAO = 301;                  // a:?
constexpr uint32_t kPairOA = 302;                  // ?:a
constexpr uint32_t kPairAB = 303;                  // a:b
constexpr uint32_t kPairEO = 304;                  // 0:?

struct Row {
  const char *name;
  uint32_t label, in, out;  // the arc
  bool known;               // the symbol read is in the sigma
  uint32_t x;               // the symbol read
  bool reads;
  uint32_t writes_lookup;    // under OtherPairWrites::kOther
  uint32_t writes_tokenize;  // under OtherPairWrites::kSymbolRead
};

constexpr Row kRows[] = {
    {"a on a", kA, kA, kA, true, kA, true, kA, kA},
    {"a on b", kA, kA, kA, true, kB, false, 0, 0},
    {"a:b on a", kPairAB, kA, kB, true, kA, true, kB, kB},
    {"identity ? on unknown x", OTHER, OTHER, OTHER, false, kX, true, kX, kX},
    {"identity ? on known a", OTHER, OTHER, OTHER, true, kA, false, 0, 0},
    {"?:? on unknown x", kPairOO, OTHER, OTHER, false, kX, true, OTHER, kX},
    {"?:? on known a", kPairOO, OTHER, OTHER, true, kA, false, 0, 0},
    {"a:? on a", kPairAO, kA, OTHER, true, kA, true, OTHER, OTHER},
    {"a:? on unknown x", kPairAO, kA, OTHER, false, kX, false, 0, 0},
    {"?:a on unknown x", kPairOA, OTHER, kA, false, kX, true, kA, kA},
    {"?:a on known b", kPairOA, OTHER, kA, true, kB, false, 0, 0},
    {"0:? reads nothing", kPairEO, EPSILON, OTHER, true, kA, false, 0, 0},
    {"identity ? on OTHER itself", OTHER, OTHER, OTHER, false, OTHER, true, OTHER, OTHER},
};

TEST(MatchRuleTest, Table) {
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(vantle::match_reads_p(row.in, row.x, row.known), row.reads);
    if (!row.reads) continue;
    // Tables of arcs by input side find the arc under this key.
    EXPECT_TRUE(row.in == row.x || row.in == vantle::match_read_side(row.x, row.known));
    EXPECT_EQ(vantle::match_written(row.label, row.in, row.out, row.x, OtherPairWrites::kOther), row.writes_lookup);
    EXPECT_EQ(vantle::match_written(row.label, row.in, row.out, row.x, OtherPairWrites::kSymbolRead),
              row.writes_tokenize);
  }
}

// A cascade hands OTHER on: every arc that reads may take it.
TEST(MatchRuleTest, OtherHandedOn) {
  EXPECT_TRUE(vantle::match_reads_in_cascade_p(kA, OTHER, false));
  EXPECT_TRUE(vantle::match_reads_in_cascade_p(OTHER, OTHER, false));
  EXPECT_FALSE(vantle::match_reads_in_cascade_p(kA, kB, true));
}

}  // namespace
