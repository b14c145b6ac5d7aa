// Cells to networks: each operator against the calculus applied directly,
// compared as finite relations over a small universe.
#include <string>

#include "calculus/complement.h"
#include "calculus/ignore.h"
#include "calculus/iterate.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/net_vector.h"
#include "lib/twolevel/label_values.h"
#include "lib/twolevel/re_to_net.h"
#include "tests/calculus/oracle.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarTest;

// Compiles trees of regular expression cells with re_to_net and checks the networks that come out.
// Definiens parses a small grammar and returns the cell tree of D; the tests compile it and
// compare the result with a network built by calculus calls or a relation written out by hand, or
// inspect its arcs and cells. A network returned by re_to_net belongs to the test, which frees it
// or puts it in a NetPtr.
class ReToNetTest : public GrammarTest {
 protected:
  // The definiens of D in a file whose alphabet is a b.
  static RE_CELL *Definiens(const std::string &re) {
    const Parsed parsed = Parse("Alphabet a b ;\nDefinitions D = " + re + " ;\nRules\n\"r\" a <= _ ;\n");
    // EXPECT rather than ASSERT, which returns without a value and so does not compile in this
    // function. After a failed parse the result may therefore be null.
    EXPECT_EQ(parsed.result, 0) << parsed.out;
    return definitions_list == nullptr ? nullptr : definitions_list->args;
  }
  static uint32_t Id(const char *name) {
    uint32_t id = NO_LABEL;
    intern_thin_symbol(&id, name);
    return id;
  }
  static NETWORK *Sym(const char *name) { return label_fsm(Id(name)); }
  static NETWORK *Concat2(NETWORK *x, NETWORK *y) {
    NV *nv = make_nv(0);
    nv_push_back(nv, x);
    nv_push_back(nv, y);
    NETWORK *result = concat_fsm(nv, 0, 1);
    // Frees the vector but not the networks in it. x and y were handed over to concat_fsm, so
    // callers must not use them again.
    free_nv_only(nv);
    return result;
  }
  // zz is not in the grammar's alphabet, so it gives OTHER a symbol to match besides a and b.
  std::vector<uint32_t> Universe() { return {Id("a"), Id("b"), Id("zz")}; }
};

TEST_F(ReToNetTest, OperatorsMatchTheCalculus) {
  struct Case {
    const char *re;
    // A function rather than a network, so the reference is built when its case runs, after the
    // parse.
    NETWORK *(*direct)();
  };
  // The bounds are strict: a^>1 means two or more, built as one a followed by a+, and a^<3 means
  // zero to two. a^<1 leaves just the empty string, and a^<0 no string at all.
  const Case cases[] = {
      {"a^>0", [] { return one_plus_fsm(Sym("a"), 0, 0); }},
      {"a^>1", [] { return Concat2(Sym("a"), one_plus_fsm(Sym("a"), 0, 0)); }},
      {"a^<1", [] { return label_fsm(EPSILON); }},
      {"a^<0", [] { return null_fsm(); }},
      {"a^<3", [] { return repeat_fsm(Sym("a"), 0, 2); }},
      {"a^2,3", [] { return repeat_fsm(Sym("a"), 2, 3); }},
      {"a^2", [] { return Concat2(Sym("a"), Sym("a")); }},
      {"$a", [] { return contains_fsm(Sym("a"), 0, 0); }},
      {"~a", [] { return complement_fsm_aux(0, Sym("a"), 1); }},
      {"a/b", [] { return ignore_fsm(Sym("a"), Sym("b"), 0, 0, 0); }},
      {"(a)", [] { return optional_fsm(Sym("a"), 0); }},
      {"a*", [] { return zero_plus_fsm(Sym("a"), 0, 0); }},
      {"[a b]+", [] { return one_plus_fsm(Concat2(Sym("a"), Sym("b")), 0, 0); }},
      {"a - a", [] { return null_fsm(); }},
      {"[a|b] & a", [] { return Sym("a"); }},
      {"\\a", [] { return minus_fsm(label_fsm(OTHER), Sym("a"), 0, 0, 0); }},
  };
  for (const Case &c : cases) {
    RE_CELL *root = Definiens(c.re);
    ASSERT_NE(root, nullptr) << c.re;
    NETWORK *net = re_to_net(root);
    ASSERT_NE(net, nullptr) << c.re;
    EXPECT_EQ(root->net, net) << c.re;
    oracle::NetPtr direct(c.direct());
    EXPECT_TRUE(oracle::RelationIs(net, oracle::EnumerateOver(direct.get(), Universe(), 4), Universe(), 4)) << c.re;
    // root->net still points to this network, so it must not be followed after this.
    free_network(net);
  }
}

TEST_F(ReToNetTest, FewerThanNothingIsEmptyNotStar) {
  // Counted like a^<3, which runs from zero to two, a^<0 would run to -1. A star would accept the
  // empty string, so an empty relation tells the two apart.
  for (const char *re : {"a^<0", "[a b]^<0"}) {
    oracle::NetPtr net(re_to_net(Definiens(re)));
    EXPECT_TRUE(oracle::EnumerateOver(net.get(), Universe(), 3).empty()) << re;
  }
}

TEST_F(ReToNetTest, TermComplementIsOneOtherArcWithTheSymbolInSigma) {
  oracle::NetPtr net(re_to_net(Definiens("\\a")));
  ASSERT_NE(net->start, nullptr);
  int arcs = 0;
  for (ARC *arc = net->start->arcs; arc != nullptr; arc = arc->next) {
    arcs++;
    EXPECT_EQ(arc_label(arc), OTHER);
  }
  EXPECT_EQ(arcs, 1);
  // OTHER stands for symbols outside the sigma, so this entry is what keeps a from matching the
  // arc.
  EXPECT_TRUE(sigma_member(net->sigma, Id("a")));
}

TEST_F(ReToNetTest, OnlyTheRootKeepsANetwork) {
  RE_CELL *root = Definiens("[a | b] c*");
  oracle::NetPtr net(re_to_net(root));
  EXPECT_EQ(root->net, net.get());
  // Starts below the root, which does keep its network. Operands are linked through next, and an
  // operator's own operands are pushed for later, so nested cells are reached too.
  std::vector<RE_CELL *> stack{root->args};
  while (!stack.empty()) {
    RE_CELL *chain = stack.back();
    stack.pop_back();
    for (RE_CELL *cell = chain; cell != nullptr; cell = cell->next) {
      EXPECT_EQ(cell->net, nullptr) << re_text(cell);
      if (cell->kind == RE_OPERATOR) stack.push_back(cell->args);
    }
  }
}

TEST_F(ReToNetTest, ThreeOperandMinusReportsOnce) {
  Definiens("a");
  RE_CELL *first = make_symbol_re(Id("a"));
  first->next = make_symbol_re(Id("b"));
  first->next->next = make_symbol_re(Id("a"));
  RE_CELL *minus = make_op_re(OP_MINUS, first, copy_to_string_mem("a - b - a"));
  testing::internal::CaptureStderr();
  oracle::NetPtr net(re_to_net(minus));
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string message = "re_to_net: More than two arguments for MINUS";
  ASSERT_NE(err.find(message), std::string::npos) << err;
  EXPECT_EQ(err.find(message, err.find(message) + 1), std::string::npos) << err;
  // a - b leaves a. Had the third operand been subtracted as well, nothing would be left.
  EXPECT_TRUE(oracle::RelationIs(net.get(), oracle::Identity({{Id("a")}}), Universe(), 3));
}

TEST_F(ReToNetTest, ANamedNetworkCompilesToIndependentCopies) {
  RE_CELL *root = Definiens("a D D");
  const uint32_t d = Id("D");
  // Replaces the value of D, whose definiens names D itself, by a network for b, so that a D D
  // compiles to a b b below. The table holds the network from here on, and the test does not free
  // it.
  set_label_net(d, label_fsm(Id("b")));
  NETWORK *held = label_value(d).net;
  RE_CELL *one = make_symbol_re(d);
  RE_CELL *two = make_symbol_re(d);
  NETWORK *x = re_to_net(one);
  NETWORK *y = re_to_net(two);
  EXPECT_NE(x, held);
  EXPECT_NE(y, held);
  EXPECT_NE(x, y);
  // Freed before the other checks: if x shared states with y or held, they would now read freed
  // memory.
  free_network(x);
  oracle::NetPtr whole(re_to_net(root));
  EXPECT_TRUE(oracle::RelationIs(whole.get(), oracle::Identity({{Id("a"), Id("b"), Id("b")}}), Universe(), 4));
  EXPECT_TRUE(oracle::RelationIs(y, oracle::Identity({{Id("b")}}), Universe(), 2));
  EXPECT_TRUE(oracle::RelationIs(held, oracle::Identity({{Id("b")}}), Universe(), 2));
  free_network(y);
}

}  // namespace
