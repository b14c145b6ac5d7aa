// Replacement-rule records: building, joining, contexts, insert clauses
// and the names of arrows and directions.
#include "calculus/repl_struct.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/calculus/live_cells.h"
#include "tests/calculus/replace_test_util.h"
#include "tests/core/test_support.h"

namespace {

using replace_test::MessageLog;
using replace_test::Outputs;
using replace_test::Str;
using replace_test::Sym;

class ReplStructTest : public CoreTest {};

TEST_F(ReplStructTest, ArrowAndDirectionNames) {
  // Codes 0 to 9 and -1 name the plain arrows. The parenthesised, optional form lies ten further
  // from zero: 6 is >@ and 16 is (>@), while -1 is <@ and so -11, not 9, is (<@). The values 20,
  // -2 and -12 lie just outside these ranges and, like REPL_NO_ARROW, must give "?" rather than
  // fail.
  const std::vector<std::pair<int32_t, std::string>> arrows = {
      {0, "->"},     {1, "<-"},     {2, "<->"},      {3, "@->"},  {4, "->@"},   {5, "@>"},
      {6, ">@"},     {7, "@<-"},    {8, "<-@"},      {9, "@<"},   {-1, "<@"},   {10, "(->)"},
      {16, "(>@)"},  {19, "(@<)"},  {-11, "(<@)"},   {20, "?"},   {-2, "?"},    {-12, "?"},
      {REPL_NO_ARROW, "?"}};
  for (const auto &[code, name] : arrows) EXPECT_EQ(arrow_name(code), name) << code;
  // The C++ escapes double each backslash, so code 2 is named by two backslashes and code 3 by a
  // backslash and a slash. The values -1 and 4 test both ends of the range.
  const std::vector<std::pair<int32_t, std::string>> directions = {
      {0, "||"}, {1, "//"}, {2, "\\\\"}, {3, "\\/"}, {-1, "?"}, {4, "?"}};
  for (const auto &[code, name] : directions) EXPECT_EQ(context_direction_name(code), name) << code;
}

TEST_F(ReplStructTest, MakeRecords) {
  // A negative first argument must still give a usable record with an empty list of networks. The
  // arrow comes before the direction in the argument list, and the differing values 3 and 1 would
  // expose a swap.
  REPL_STRUCT *empty = make_repl_struct(-3, 3, 1);
  EXPECT_EQ(empty->nets->len, 0);
  EXPECT_EQ(empty->arrow, 3);
  EXPECT_EQ(empty->direction, 1);
  EXPECT_EQ(empty->marker_function, 0u);
  free_repl_struct(empty);
  NETWORK *a = Str("a"), *b = Str("b");
  // The item holds the very networks passed in, upper first and lower second, not copies. They go
  // with the record, so the test doesn't free a and b itself.
  REPL_STRUCT *item = make_repl_item(a, b, -11);
  ASSERT_EQ(item->nets->len, 2);
  EXPECT_EQ(item->nets->nets[0], a);
  EXPECT_EQ(item->nets->nets[1], b);
  EXPECT_EQ(item->arrow, -11);
  EXPECT_EQ(item->direction, REPL_CONTEXT_NONE);
  free_repl_struct(item);
}

// Each merge: arrows and directions of A and B, the expected message (empty
// for none) and whether the merged record keeps all four networks.
TEST_F(ReplStructTest, MergeTable) {
  struct Case {
    int32_t arrow_a, direction_a, arrow_b, direction_b;
    std::string message;
    int32_t arrow, direction;  // of the result when it succeeds
  };
  // A direction of -1 gives way to the other record's direction, whichever side has it: -1 with 0
  // gives 0, and 2 with -1 gives 2. Arrows must agree exactly, so even (<@) and <@, which differ
  // only in being optional, are refused. The last two columns of the refused rows are filler and
  // aren't read.
  const std::vector<Case> cases = {
      {0, -1, 0, -1, "", 0, -1},
      {3, -1, 3, 0, "", 3, 0},
      {3, 2, 3, -1, "", 3, 2},
      {-1, -1, -1, -1, "", -1, -1},
      {0, -1, 3, -1, "E:Mismatched replacement arrows: -> and @->", 0, 0},
      {-1, -1, 0, -1, "E:Mismatched replacement arrows: <@ and ->", 0, 0},
      {0, -1, -1, -1, "E:Mismatched replacement arrows: -> and <@", 0, 0},
      {-11, -1, -1, -1, "E:Mismatched replacement arrows: (<@) and <@", 0, 0},
      {0, 0, 0, 1, "E:Mismatched contexts directives: || and //", 0, 0},
      {0, 3, 0, 2, "E:Mismatched contexts directives: \\/ and \\\\", 0, 0},
  };
  for (const Case &c : cases) {
    // The count is taken before any network is built, so the comparison at the end of the loop
    // also covers networks that a refused merge has to free.
    const int64_t live = LiveNetworkCells();
    MessageLog log;
    REPL_STRUCT *a = make_repl_item(Str("a"), Str("b"), c.arrow_a);
    a->direction = c.direction_a;
    REPL_STRUCT *b = make_repl_item(Str("c"), Str("d"), c.arrow_b);
    b->direction = c.direction_b;
    REPL_STRUCT *merged = merge_repl_structs(a, b);
    if (c.message.empty()) {
      EXPECT_TRUE(log.all().empty()) << log.Joined();
      // The merge extends the first record in place and appends the second one's networks, which
      // is why slot 2 holds the first network of b. The test frees only the merged record
      // afterwards.
      EXPECT_EQ(merged, a);
      EXPECT_EQ(merged->arrow, c.arrow);
      EXPECT_EQ(merged->direction, c.direction);
      ASSERT_EQ(merged->nets->len, 4);
      EXPECT_EQ(Outputs(merged->nets->nets[2], "c"), std::set<std::string>{"c"});
    } else {
      ASSERT_EQ(log.all().size(), 1u) << log.Joined();
      EXPECT_EQ(log.all()[0], c.message);
      // A refused merge gives an empty record without arrow or direction. That state marks the
      // failure, so a later merge can recognise it and stay silent instead of reporting a second
      // mismatch.
      EXPECT_EQ(merged->nets->len, 0);
      EXPECT_EQ(merged->arrow, REPL_NO_ARROW);
      EXPECT_EQ(merged->direction, REPL_CONTEXT_NONE);
      // A further merge with the failed record fails without a message.
      merged = merge_repl_structs(merged, make_repl_item(Str("e"), Str("f"), 0));
      EXPECT_EQ(merged->nets->len, 0);
      EXPECT_EQ(log.all().size(), 1u) << log.Joined();
    }
    free_repl_struct(merged);
    EXPECT_EQ(LiveNetworkCells(), live) << c.message;
  }
}

TEST_F(ReplStructTest, ContextsFillQuadruplesInOrder) {
  REPL_STRUCT *rules = merge_repl_structs(make_repl_item(Str("u"), Str("l"), 0),
                                          make_repl_item(Str("U"), Str("L"), 0));
  rules->marker_function = Sym("Cap(");
  // Contexts are stored flat as pairs of left and right, with null for a side that has none. The
  // three pairs here are x _ y, then only a right Y, then only a left X.
  NV *contexts = make_nv(6);
  contexts->nets[0] = Str("x");
  contexts->nets[1] = Str("y");
  contexts->nets[2] = nullptr;
  contexts->nets[3] = Str("Y");
  contexts->nets[4] = Str("X");
  contexts->nets[5] = nullptr;
  const int64_t before = LiveNetworkCells();
  // The last argument 1 keeps the inputs and works on copies, so the same rules and contexts can
  // be used again. The next call passes 0 and takes them over, so it has to come second, and
  // neither is touched after it.
  REPL_STRUCT *kept = add_repl_contexts(rules, contexts, 2, 1);
  EXPECT_GT(LiveNetworkCells(), before);
  REPL_STRUCT *result = add_repl_contexts(rules, contexts, 1, 0);
  // Two pairs times three contexts, at four networks each, give 24 slots. Pair p with context c
  // starts at slot 4 * (3 * p + c), so U with the second context starts at 16, and slot 18, its
  // left side, is null.
  ASSERT_EQ(result->nets->len, 24);
  EXPECT_EQ(result->direction, 1);
  EXPECT_EQ(result->arrow, 0);
  EXPECT_EQ(result->marker_function, Sym("Cap("));
  const std::vector<std::string> expected = {"u", "l", "x", "y", "u", "l", "", "Y", "u", "l", "X", "",
                                             "U", "L", "x", "y", "U", "L", "", "Y", "U", "L", "X", ""};
  for (int i = 0; i < 24; i++) {
    NETWORK *slot = result->nets->nets[i];
    if (expected[i].empty()) {
      EXPECT_EQ(slot, nullptr) << i;
      continue;
    }
    ASSERT_NE(slot, nullptr) << i;
    EXPECT_EQ(Outputs(slot, expected[i]), std::set<std::string>{expected[i]}) << i;
    // The two results must share no network, since each is freed separately below.
    EXPECT_NE(slot, kept->nets->nets[i]) << i;
  }
  free_repl_struct(result);
  free_repl_struct(kept);
}

TEST_F(ReplStructTest, InsertClauses) {
  const uint32_t marker = insert_marker_id();
  EXPECT_EQ(marker, Sym("..."));
  EXPECT_EQ(marker, insert_marker_id());
  struct Case {
    const char *prefix, *suffix;  // null: none; a "." stands for the marker
    std::string path;
    bool warns;
  };
  // Only the marker placed between prefix and suffix survives. A marker already inside either part
  // is dropped with a warning, so the prefix "x ... y" with the suffix "z" spells xy...z, with one
  // marker.
  const std::vector<Case> cases = {
      {nullptr, nullptr, "...", false},
      {"x", nullptr, "x...", false},
      {nullptr, "y", "...y", false},
      {"x y", "z", "xy...z", false},
      {"x ... y", "z", "xy...z", true},
      {"p", "... q", "p...q", true},
  };
  for (const Case &c : cases) {
    MessageLog log;
    NETWORK *clause = make_insert_clause(c.prefix ? Str(c.prefix) : nullptr, c.suffix ? Str(c.suffix) : nullptr);
    EXPECT_TRUE(sigma_member(clause->sigma, marker));
    std::string spelled;
    const STATE *state = clause->start;
    // The walk follows just the first arc of each state, so it checks that there is no second one.
    // It ends at a state without arcs, which must be final for the spelled path to be the whole
    // language.
    while (state != nullptr && state->arcs != nullptr) {
      EXPECT_EQ(state->arcs->next, nullptr) << c.path;
      spelled += replace_test::Name(arc_label(state->arcs));
      state = state->arcs->destination;
    }
    EXPECT_TRUE(state != nullptr && final_state_p(state));
    EXPECT_EQ(spelled, c.path);
    EXPECT_EQ(log.Has("W:Only one '...' allowed in an insert clause!"), c.warns) << log.Joined();
    free_network(clause);
  }
}

}  // namespace
