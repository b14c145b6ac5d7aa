// Apply: the text of solutions both ways, the search's edge cases (EPSILON
// cycles, flags obeyed or not, OTHER, insert and list flags), the faults
// it must not have (stray control bytes, backtracking over flags at the
// start, deep inputs and trees), cascades and their set-up failures.
#include "calculus/apply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculus/labelset.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/lab_vector.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/definitions.h"
#include "tests/calculus/apply_test_util.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"

namespace {

using apply_test::Apply;
using apply_test::ContextPtr;
using apply_test::MakeContext;
using apply_test::RunApply;
using oracle::ArcDef;
using oracle::BuildNetwork;
using oracle::NetPtr;
using Lines = std::vector<std::string>;

class ApplyTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    saved_ = fsm_settings;
    fsm_settings.verbose = 0;
    fsm_settings.obey_flags = 1;
    fsm_settings.show_flags = 0;
    fsm_settings.print_space = 0;
  }
  void TearDown() override {
    for (uint32_t id = 0; id < LABEL_MAP->count; id++) free_network(remove_net_definition(id));
    undefine_all_lists();
    fsm_settings = saved_;
    LabelTest::TearDown();
  }
  // The network of one string of labels.
  static NETWORK *Path(const std::vector<uint32_t> &labels) {
    std::vector<ArcDef> arcs;
    for (size_t i = 0; i < labels.size(); i++) arcs.push_back({static_cast<int>(i), labels[i], static_cast<int>(i + 1)});
    return BuildNetwork(static_cast<int>(labels.size() + 1), {static_cast<int>(labels.size())}, arcs);
  }
  uint32_t List(const char *name, const std::vector<uint32_t> &members) {
    ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
    for (uint32_t id : members) sigma_add_to(id, alph);
    const uint32_t symbol = Sym(name);
    EXPECT_EQ(define_list(symbol, alph, 1), 0);
    return symbol;
  }
  FSM_SETTINGS saved_;
};

// The writer's text: pairs, print-space, "0" and "?", OTHER echoing the
// input, flags by obey-flags and show-flags, in both directions.
TEST_F(ApplyTest, TextOfSolutions) {
  const uint32_t c = Sym("c"), a = Sym("a"), t = Sym("t"), x = Sym("x"), y = Sym("y"), z = Sym("z");
  const uint32_t flag = Sym("@U.f.v@");
  NetPtr cat(Path({c, a, t, Pair(x, y)}));
  NetPtr other(Path({OTHER}));
  NetPtr other_out(Path({Pair(OTHER, a)}));
  NetPtr deleted(Path({Pair(x, EPSILON), a}));
  NetPtr flagged(Path({flag, a}));
  (void)z;
  struct Case {
    NETWORK *net;
    int direction;
    int print_space, pairs, obey, show;
    const char *input;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {cat.get(), 1, 0, 0, 1, 0, "caty", {"catx"}},
      {cat.get(), 1, 1, 0, 1, 0, "caty", {"c a t x"}},
      {cat.get(), 1, 1, 1, 1, 0, "caty", {"c a t <x:y>"}},
      {cat.get(), 0, 0, 0, 1, 0, "catx", {"caty"}},
      {cat.get(), 0, 1, 1, 1, 0, "catx", {"c a t <x:y>"}},
      {cat.get(), 1, 0, 0, 1, 0, "catx", {}},
      {other.get(), 1, 0, 0, 1, 0, "z", {"z"}},
      {other.get(), 1, 0, 1, 1, 0, "z", {"z"}},
      {other_out.get(), 1, 0, 0, 1, 0, "a", {"?"}},
      {other_out.get(), 1, 0, 1, 1, 0, "a", {"<?:a>"}},
      {deleted.get(), 1, 0, 0, 1, 0, "a", {"xa"}},
      {deleted.get(), 1, 1, 1, 1, 0, "a", {"<x:0> a"}},
      {deleted.get(), 0, 1, 1, 1, 0, "xa", {"<x:0> a"}},
      {flagged.get(), 1, 0, 0, 1, 0, "a", {"a"}},
      {flagged.get(), 1, 1, 0, 1, 1, "a", {"@U.f.v@ a"}},
      {flagged.get(), 1, 0, 0, 0, 0, "a", {"@U.f.v@a"}},
  };
  for (const Case &test : cases) {
    fsm_settings.print_space = test.print_space;
    fsm_settings.obey_flags = test.obey;
    fsm_settings.show_flags = test.show;
    ContextPtr context = MakeContext(test.direction);
    context->output_side = test.pairs ? 2 : (test.direction ? 0 : 1);
    EXPECT_EQ(RunApply(context.get(), test.net, test.input), test.expected)
        << "input " << test.input << " direction " << test.direction << " pairs " << test.pairs;
  }
}

TEST_F(ApplyTest, EpsilonCycleGivesOneSolution) {
  NetPtr net(BuildNetwork(2, {1}, {{0, EPSILON, 1}, {1, EPSILON, 0}}));
  EXPECT_EQ(Apply(net.get(), 1, ""), Lines{""});
  // A cycle through the final start state is not walked round again.
  NetPtr start(BuildNetwork(2, {0}, {{0, EPSILON, 1}, {1, EPSILON, 0}}));
  EXPECT_EQ(Apply(start.get(), 1, ""), Lines{""});
}

TEST_F(ApplyTest, FlagsObeyedOrPassed) {
  const uint32_t p = Sym("@P.a.x@"), r_y = Sym("@R.a.y@"), r_x = Sym("@R.a.x@");
  NetPtr clash(Path({p, r_y}));
  NetPtr agree(Path({p, r_x}));
  EXPECT_EQ(Apply(clash.get(), 1, ""), Lines{});
  EXPECT_EQ(Apply(agree.get(), 1, ""), Lines{""});
  fsm_settings.obey_flags = 0;
  EXPECT_EQ(Apply(clash.get(), 1, ""), Lines{"@P.a.x@@R.a.y@"});
  // The register holds what it held before each search.
  fsm_settings.obey_flags = 1;
  EXPECT_EQ(Apply(agree.get(), 1, ""), Lines{""});
  ALPH *reg = agree->flag_register;
  ASSERT_NE(reg, nullptr);
  for (int32_t i = 0; i < reg->len; i++) EXPECT_EQ(reg->items[i], 0u) << i;
}

TEST_F(ApplyTest, OtherMatchesOnlySymbolsOutsideTheSigma) {
  const uint32_t a = Sym("a");
  Sym("b");
  NetPtr net(BuildNetwork(3, {1}, {{0, OTHER, 1}, {0, a, 2}}));
  EXPECT_EQ(Apply(net.get(), 1, "b"), Lines{"b"});
  EXPECT_EQ(Apply(net.get(), 1, "a"), Lines{});
}

TEST_F(ApplyTest, InsertFlagEntersTheDefinedNetwork) {
  const uint32_t a = Sym("a"), b = Sym("b");
  ASSERT_EQ(define_net(Sym("N"), Path({a, b}), 0), 0);
  NetPtr net(BuildNetwork(3, {1}, {{0, Sym("@I.N@"), 1}, {0, a, 2}}));
  EXPECT_EQ(Apply(net.get(), 1, "ab"), Lines{"ab"});
  EXPECT_EQ(Apply(net.get(), 1, "a"), Lines{});
  EXPECT_EQ(Apply(net.get(), 1, "abab"), Lines{});
}

TEST_F(ApplyTest, ListFlagsConsumeAndRestoreThePosition) {
  const uint32_t a = Sym("a"), b = Sym("b"), e = Sym("e");
  List("Vowel", {a, e});
  const uint32_t l = Sym("@L.Vowel@"), x = Sym("@X.Vowel@");
  // Two ways to read "a": through the list and as itself; the second
  // sees "a" again after the first backtracks.
  NetPtr net(BuildNetwork(4, {3}, {{0, l, 1}, {1, b, 3}, {0, a, 2}, {2, b, 3}}));
  EXPECT_EQ(Apply(net.get(), 1, "ab"), (Lines{"ab", "ab"}));
  EXPECT_EQ(Apply(net.get(), 1, "eb"), Lines{"eb"});
  NetPtr exclude(BuildNetwork(4, {3}, {{0, x, 1}, {1, b, 3}, {0, b, 2}, {2, b, 3}}));
  EXPECT_EQ(Apply(exclude.get(), 1, "bb"), (Lines{"bb", "bb"}));
  EXPECT_EQ(Apply(exclude.get(), 1, "ab"), Lines{});
  // At the end of the input a list flag matches nothing.
  NetPtr at_end(BuildNetwork(3, {1, 2}, {{0, a, 1}, {1, l, 2}, {1, x, 2}}));
  EXPECT_EQ(Apply(at_end.get(), 1, "a"), Lines{"a"});
}

// A flag at position 0 that fails, or succeeds and leads nowhere, is
// backtracked without reading before the input.
TEST_F(ApplyTest, FlagAtTheStartBacktracksCleanly) {
  const uint32_t a = Sym("a"), u = Sym("@U.f.v@"), d = Sym("@D.f@"), p = Sym("@P.f.v@");
  NetPtr net(BuildNetwork(5, {2, 4}, {{0, u, 1}, {0, a, 2}, {0, p, 3}, {3, d, 4}, {1, Sym("z"), 2}}));
  for (int obey : {1, 0}) {
    fsm_settings.obey_flags = obey;
    EXPECT_EQ(Apply(net.get(), 1, "a"), Lines{"a"}) << obey;
    EXPECT_EQ(Apply(net.get(), 1, ""), obey ? Lines{} : Lines{"@P.f.v@@D.f@"}) << obey;
  }
}

// Bytes 1-4 of an input string are ordinary symbols: no arc of "ab"
// takes them, and only OTHER arcs match them.
TEST_F(ApplyTest, ControlBytesAreOrdinarySymbols) {
  const uint32_t a = Sym("a"), b = Sym("b");
  NetPtr ab(Path({a, b}));
  NetPtr star(BuildNetwork(2, {1}, {{0, a, 0}, {0, OTHER, 1}}));
  for (const char *input : {"a\x01", "a\x02", "a\x03", "a\x04"}) {
    EXPECT_EQ(Apply(ab.get(), 1, input), Lines{}) << static_cast<int>(input[1]);
    EXPECT_EQ(Apply(star.get(), 1, input), Lines{std::string(input)}) << static_cast<int>(input[1]);
  }
  EXPECT_EQ(Apply(ab.get(), 1, "ab"), Lines{"ab"});
}

// A million symbols through a looping network in each search.
TEST_F(ApplyTest, LongInputInEverySearch) {
  const uint32_t a = Sym("a"), b = Sym("b");
  const std::string input(1000000, 'a');
  NetPtr lists(BuildNetwork(1, {0}, {{0, a, 0}, {0, b, 0}}));
  NetPtr vectors(BuildNetwork(1, {0}, {{0, a, 0}, {0, b, 0}}));
  apply_test::Vectorize(vectors.get());
  NetPtr reduced(BuildNetwork(1, {0}, {{0, a, 0}, {0, b, 0}}));
  reduce_label_set(reduced.get());
  ASSERT_TRUE(reduced->flags & NET_REDUCED_LABELSET);
  compact_test::Encoded encoded = compact_test::Encode(lists.get(), 0, false);
  NetPtr compacted(encoded.net);
  // A network entered through an insert flag is read from its arc lists
  // (the bound network from its copy of the arcs).
  ASSERT_EQ(define_net(Sym("Loop"), BuildNetwork(1, {0}, {{0, a, 0}, {0, b, 0}}), 0), 0);
  NetPtr inserting(Path({Sym("@I.Loop@")}));
  fsm_settings.max_apply_depth = 2000000;
  const char *names[] = {"copy of the arcs", "vectors", "reduced", "compacted", "arc lists"};
  int which = 0;
  for (NETWORK *net : {lists.get(), vectors.get(), reduced.get(), compacted.get(), inserting.get()}) {
    SCOPED_TRACE(names[which++]);
    const Lines got = Apply(net, 1, input);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], input);
    EXPECT_EQ(Apply(net, 1, input + "c"), Lines{});
  }
}

STATE *TreeState(bool final) {
  STATE *state = alloc_state();
  if (final) state->flags |= STATE_FINAL;
  return state;
}

void TreeArc(STATE *from, uint32_t label, STATE *to) { push_arc(make_arc(label, to, nullptr), from); }

TEST_F(ApplyTest, SolutionTreesPrintAndFree) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  // A final state with arcs ends its path there.
  STATE *root = TreeState(false);
  STATE *mid = TreeState(true);
  TreeArc(mid, c, TreeState(true));
  TreeArc(root, a, mid);
  STATE *leaf = TreeState(false);
  TreeArc(root, b, leaf);
  LAB_VECTOR *labels = make_lab_vector(4);
  int result = 0;
  const std::string text = text_test::Capture([&](FILE *out) { result = print_solution_tree(root, labels, out, 0); });
  EXPECT_EQ(text, "a\n");  // not "ac": the walk stops at a final state
  EXPECT_EQ(result, 1);     // the non-final leaf under b
  EXPECT_EQ(labels->length, 0);
  free_solution_tree(root);

  // A million levels deep.
  const int depth = 1000000;
  STATE *top = TreeState(false);
  STATE *at = top;
  for (int i = 0; i < depth; i++) {
    STATE *next = TreeState(i + 1 == depth);
    TreeArc(at, a, next);
    at = next;
  }
  const std::string deep = text_test::Capture([&](FILE *out) { result = print_solution_tree(top, labels, out, 0); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(deep, std::string(depth, 'a').append("\n"));
  free_solution_tree(top);
  free_lab_vector(labels);
}

// Applying down [A, B] runs A then B; up runs B up then A up. Both
// strategies agree.
TEST_F(ApplyTest, CascadesBothWays) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  NV *nv = make_nv(2);
  nv->nets[0] = Path({Pair(a, b)});
  nv->nets[1] = Path({Pair(b, c)});
  struct Case {
    int direction;
    const char *input;
    const char *expected;
  };
  for (const Case &test : {Case{0, "a", "c"}, Case{1, "c", "a"}}) {
    ContextPtr bf = MakeContext(test.direction);
    bf->net_vector = nv;
    EXPECT_EQ(apply_nv_breadth_first(bf.get(), test.input, nullptr), 0);
    EXPECT_EQ(apply_test::TableTexts(bf->output_table), Lines{test.expected});
    ContextPtr df = MakeContext(test.direction);
    df->net_vector = nv;
    EXPECT_EQ(apply_nv_depth_first(test.input, df.get(), nullptr), 1);
    APPLY_CONTEXT *last = df->context_vector->contexts[1];
    EXPECT_EQ(apply_test::TableTexts(last->output_table), Lines{test.expected});
  }
  // A first network without output ends the breadth-first cascade.
  ContextPtr bf = MakeContext(0);
  bf->net_vector = nv;
  EXPECT_EQ(apply_nv_breadth_first(bf.get(), "b", nullptr), 0);
  EXPECT_EQ(bf->output_table->count, 0);
  free_nv_and_nets(nv);
}

// A network with arc vectors whose range map cannot be made (an undefined
// insert flag) fails the set-up: -1, not a count, and the caller's vector
// keeps its order.
TEST_F(ApplyTest, FailedDepthFirstSetUp) {
  const uint32_t a = Sym("a");
  NETWORK *broken = BuildNetwork(2, {1}, {{0, Sym("@I.Missing@"), 1}});
  apply_test::Vectorize(broken);
  NETWORK *plain = Path({a});
  NV *nv = make_nv(2);
  nv->nets[0] = plain;
  nv->nets[1] = broken;
  for (int direction : {1, 0}) {
    ContextPtr context = MakeContext(direction);
    context->net_vector = nv;
    EXPECT_EQ(apply_nv_depth_first("a", context.get(), nullptr), -1);
    EXPECT_EQ(create_apply_context_vector(nv, direction, nullptr), nullptr);
    EXPECT_EQ(nv->nets[0], plain);
    EXPECT_EQ(nv->nets[1], broken);
  }
  EXPECT_FALSE(text_test::errors_seen.empty());
  free_nv_and_nets(nv);
}

// An input symbol that is a flag diacritic is refused unless flags are
// off and an arc carries that very flag.
TEST_F(ApplyTest, FlagAsInputSymbol) {
  const uint32_t a = Sym("a");
  const uint32_t insert = Sym("@I.Nowhere@");
  NetPtr literal(Path({insert, a}));
  NetPtr other(Path({OTHER, a}));
  fsm_settings.obey_flags = 0;
  EXPECT_EQ(Apply(literal.get(), 1, "@I.Nowhere@a"), Lines{"@I.Nowhere@a"});
  EXPECT_EQ(Apply(other.get(), 1, "@I.Nowhere@a"), Lines{});
}

}  // namespace

namespace {

// A context bound once follows its network: a new arc is seen at once; a
// label changed in place is seen after binding no network.
TEST_F(ApplyTest, ReboundAfterTheNetworkChanges) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  NetPtr net(Path({a}));
  ContextPtr context = MakeContext(1);
  EXPECT_EQ(RunApply(context.get(), net.get(), "a"), Lines{"a"});
  STATE *end = net->start->arcs->destination;
  add_arc_to_state(net.get(), net->start, b, end);
  EXPECT_EQ(RunApply(context.get(), net.get(), "b"), Lines{"b"});
  for (ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == a) set_arc_label(arc, c);
  context->network = nullptr;
  EXPECT_EQ(init_apply_net(context.get()), 1);
  EXPECT_EQ(RunApply(context.get(), net.get(), "c"), Lines{"c"});
  EXPECT_EQ(RunApply(context.get(), net.get(), "a"), Lines{});
}

}  // namespace
