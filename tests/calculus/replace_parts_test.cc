// The parts of the replacement compilers: auxiliary symbols, the variable
// stack, replacement everywhere, restriction to a context, OTHER across a
// vector, marker functions, refusals and repeatable results.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "calculus/crossproduct.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "calculus/replace.h"
#include "calculus/replace_internal.h"
#include "calculus/reverse.h"
#include "core/context.h"
#include "core/label_map.h"
#include "formats/definitions.h"
#include "tests/calculus/live_cells.h"
#include "tests/calculus/oracle.h"
#include "tests/calculus/replace_test_util.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/test_support.h"

namespace {

using replace_test::AuxInSigma;
using replace_test::MessageLog;
using replace_test::Name;
using replace_test::Outputs;
using replace_test::Str;
using replace_test::Sym;
using replace_test::WithContexts;
using Set = std::set<std::string>;

// Builds small networks through the entry points of the replacement calculus and checks what they
// do to given strings, rather than how they are built inside. Operands come from short texts and
// go into the function under test, and the result is applied to inputs whose outputs are compared
// as sets. Refused calls are judged by the first message logged and by the network returned in
// place of a result. Several tests also compare the count of live network cells before and after,
// so an operand that is neither consumed nor freed shows up as a difference. Ownership therefore
// matters throughout: a test frees results, and frees operands only where the call leaves them to
// it.
class ReplacePartsTest : public CoreTest {};

// stem followed by the number, and the pieces joined.
std::string Numbered(const char *stem, int i) { return std::string(stem).append(std::to_string(i)); }
std::string Join(std::initializer_list<std::string> pieces) {
  std::string out;
  for (const std::string &piece : pieces) out.append(piece);
  return out;
}

// A string counts as accepted when it has at least one output. The empty string works too: its
// output set then holds one empty string, which differs from the empty set of a rejected input.
bool Accepts(const NETWORK *net, const std::string &text) { return !Outputs(net, text).empty(); }

TEST_F(ReplacePartsTest, AuxiliaryNamesAreDistinctAndPadded) {
  struct Case {
    const char *prefix;
    int n;
    // Only the indexes worth checking are listed; the distinctness check covers the whole run.
    std::vector<std::pair<int, std::string>> names;  // index, name
  };
  // The number written is the index plus one, padded with zeros to the width of n: with n = 12,
  // index 8 gives 09 and index 11 gives 12. The last prefix has 23 characters and only its first
  // 20 are kept, so KLM is missing from the expected name.
  const std::vector<Case> cases = {
      {"*<0-", 3, {{0, "*<0-1*"}, {2, "*<0-3*"}}},
      {"*<0-", 12, {{0, "*<0-01*"}, {8, "*<0-09*"}, {9, "*<0-10*"}, {11, "*<0-12*"}}},
      {"*CPR-AUX", 100, {{0, "*CPR-AUX001*"}, {99, "*CPR-AUX100*"}}},
      {"0123456789abcdefghijKLM", 2, {{1, "0123456789abcdefghij2*"}}},
  };
  for (const Case &c : cases) {
    std::vector<uint32_t> ids(c.n);
    NV *nets = make_nv(c.n);
    make_aux_symbols(ids.data(), c.prefix, nets);
    // The set drops repeated ids, so its size equals n only if no two symbols of the run are the
    // same.
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), static_cast<size_t>(c.n)) << c.prefix;
    for (const auto &[i, name] : c.names) {
      EXPECT_EQ(Name(ids[i]), name);
      // The input is given as a symbol id, so the long name is not split into characters on the
      // way in.
      EXPECT_EQ(Outputs(nets->nets[i], std::vector<uint32_t>{ids[i]}), Set{name}) << oracle::Dump(nets->nets[i]) << " id " << ids[i];
    }
    free_nv_and_nets(nets);
  }
}

// A name of the run that has a network definition or is a list gives that
// network.
TEST_F(ReplacePartsTest, AuxiliaryNamesWithDefinitions) {
  fsm_settings.verbose = 0;
  // Both definitions have to exist before make_aux_symbols runs, because it picks the network for
  // each name at that moment. Of the three names made below, the first stays undefined and stands
  // for itself.
  ASSERT_EQ(define_net(Sym("*DEF-2*"), Str("pq"), 0), 0);
  ALPH *list = make_alph(ALPH_LABEL_FORM, 2);
  list->items[0] = Sym("u");
  list->items[1] = Sym("v");
  ASSERT_EQ(define_list(Sym("*DEF-3*"), list, 1), 0);
  std::vector<uint32_t> ids(3);
  NV *nets = make_nv(3);
  make_aux_symbols(ids.data(), "*DEF-", nets);
  EXPECT_EQ(Outputs(nets->nets[0], std::vector<uint32_t>{ids[0]}), Set{"*DEF-1*"});
  EXPECT_EQ(Outputs(nets->nets[1], "pq"), Set{"pq"});
  EXPECT_EQ(Outputs(nets->nets[2], "u"), Set{"u"});
  EXPECT_EQ(Outputs(nets->nets[2], "v"), Set{"v"});
  // The network taken from a list still carries the symbol that names the list.
  EXPECT_EQ(nets->nets[2]->defined_symbol, ids[2]);
  free_nv_and_nets(nets);
  // The definitions live outside this test, so they are removed here to keep them from reaching
  // later ones. The removed network is handed back and has to be freed.
  free_network(remove_net_definition(Sym("*DEF-2*")));
  EXPECT_EQ(undefine_symbol(Sym("*DEF-3*")), 0);
}

TEST_F(ReplacePartsTest, VariableStackCopiesAndRefusesTwice) {
  RE2N_VAR_STACK *stack = RE2N_create_var_stack();
  EXPECT_EQ(RE2N_find_var(stack, "x"), -1);
  EXPECT_EQ(RE2N_get_var(stack, "x"), nullptr);
  // These take the indexes 0 to 39, which is why x is found at 40 further down.
  for (int i = 0; i < 40; i++) EXPECT_EQ(RE2N_save_var(stack, Numbered("v", i).c_str(), Str("a")), 1);
  NETWORK *kept = Str("b");
  EXPECT_EQ(RE2N_save_var(stack, "x", kept), 1);
  NETWORK *twice = Str("c");
  // A refused save does not take the network, so the caller still owns it and frees it. The
  // accepted one, kept, belongs to the stack and goes with it.
  EXPECT_EQ(RE2N_save_var(stack, "x", twice), 0);
  free_network(twice);
  EXPECT_EQ(RE2N_find_var(stack, "x"), 40);
  // The value comes back as a copy that the caller frees; the stack's own network stays in place.
  NETWORK *copy = RE2N_get_var(stack, "x");
  EXPECT_NE(copy, kept);
  EXPECT_EQ(Outputs(copy, "b"), Set{"b"});
  free_network(copy);
  RE2N_free_var_stack(stack);
}

// A stage composed from either end gives what it gives composed as read,
// whichever way the bound lets it be made: as read, turned round, or as
// read after both gave up (bounds 1 and 4 give up both ways, 8 to 24 only
// as read). The stage reads ahead (an a four symbols before the end): as
// read, a state for each way of the last four symbols; turned round, it
// looks back, a state for each position up to the a.
TEST_F(ReplacePartsTest, StageComposedFromEitherEnd) {
  using vantle::replace::cat;
  // The operands are made afresh for each composition, since composing uses them up. This one is
  // [a|b]* c.
  auto acc = [] {
    return cat({vantle::replace::star(vantle::replace::alt({label_fsm(Sym("a")), label_fsm(Sym("b"))})),
                label_fsm(Sym("c"))});
  };
  auto stage = [] {
    return cat({sigma_star_fsm(), label_fsm(Sym("a")), label_fsm(OTHER), label_fsm(OTHER), label_fsm(OTHER),
                label_fsm(Sym("c"))});
  };
  // The composition keeps the strings of a and b, closed by c, whose fourth symbol before the c is
  // an a: abbbc passes and bbbbc does not.
  NETWORK *expected = vantle::replace::compose({acc(), stage()}, 1, 1, 0);
  // One set of symbols serves all the enumerations, so that the relations can be compared
  // directly.
  const std::vector<uint32_t> universe = oracle::Universe({expected}, 2);
  const oracle::Language relation = oracle::EnumerateOver(expected, universe, 7);
  // The shortest string has five symbols, within the length enumerated. Were the relation empty,
  // the comparisons below would hold without showing anything.
  EXPECT_FALSE(relation.empty());
  for (size_t bound : {1, 4, 8, 12, 16, 24, 1000}) {
    const int64_t live = LiveNetworkCells();
    NETWORK *net = vantle::replace::compose_either_way(acc(), stage(), 1, bound);
    EXPECT_EQ(oracle::EnumerateOver(net, universe, 7), relation) << bound;
    free_network(net);
    EXPECT_EQ(LiveNetworkCells(), live) << bound;
  }
  free_network(expected);
}

// Networks united or met pairwise give the union or the intersection of
// all of them, whatever their number; none gives none.
TEST_F(ReplacePartsTest, NetworksCombinedPairwise) {
  const std::vector<std::string> words = {"ab", "abc", "b", "abcd", "c"};
  // Running from none to five covers odd and even counts, so a network left without a partner in a
  // round is met as well.
  for (size_t count = 0; count <= words.size(); count++) {
    const int64_t live = LiveNetworkCells();
    // The same words feed both vectors: as they are for the union, and as prefixes for the
    // intersection, where plain distinct words would have nothing in common.
    vantle::PodArray<NETWORK *> nets("test"), prefixes("test");
    for (size_t i = 0; i < count; i++) {
      nets.push(Str(words[i]));
      // [words[i] ?*]: the strings that begin with the word.
      prefixes.push(vantle::replace::cat({Str(words[i]), sigma_star_fsm()}));
    }
    NETWORK *united = vantle::replace::unite_pairwise(nets);
    NETWORK *met = vantle::replace::meet_pairwise(prefixes);
    // Both functions take the networks out of the vector, so nothing is left in it to free.
    EXPECT_TRUE(nets.empty());
    EXPECT_TRUE(prefixes.empty());
    if (count == 0) {
      EXPECT_EQ(united, nullptr);
      EXPECT_EQ(met, nullptr);
      continue;
    }
    // A word is accepted exactly when it was among the first count words. With count = 3, abcd is
    // refused although it begins with ab and abc, which shows that the union adds no longer
    // strings.
    for (size_t i = 0; i < words.size(); i++) EXPECT_EQ(Accepts(united, words[i]), i < count) << count << words[i];
    // Strings that begin with each of ab and abc; none once b joins.
    EXPECT_EQ(Accepts(met, "abcd"), count <= 2) << count;
    free_network(united);
    free_network(met);
    EXPECT_EQ(LiveNetworkCells(), live) << count;
  }
}

TEST_F(ReplacePartsTest, ReplaceEverywhereAndRestriction) {
  NETWORK *everywhere = replace_everywhere(Str("ab"), Str("x"));
  // Both matches are rewritten and the c between them passes unchanged.
  EXPECT_EQ(Outputs(everywhere, "abcab"), Set{"xcx"});
  EXPECT_EQ(Outputs(everywhere, "aab"), Set{"ax"});
  free_network(everywhere);
  {
    MessageLog log;
    // The pair a:b makes the upper operand a transducer, which is refused with a warning and the
    // empty network. That network is a normal result and is freed like one.
    NETWORK *refused = replace_everywhere(crossproduct_fsm(Str("a"), Str("b"), 0, 1), Str("x"));
    EXPECT_TRUE(null_fsm_p(refused));
    EXPECT_TRUE(log.Has("W:The operator cannot be applied to a transducer."));
    free_network(refused);
  }
  struct Case {
    std::function<NETWORK *()> make;
    std::vector<std::string> accepted, rejected;
  };
  // The arguments are left context, centre and right context, and each occurrence of the centre
  // needs both sides. In bacac the second a follows c instead of b, so the string fails, while
  // strings without an a pass. A boundary symbol ties a side to the string edge: bba fails because
  // the b before the a is not the first symbol. A null or epsilon side asks for nothing.
  const std::vector<Case> cases = {
      {[] { return restrict_to_context(Str("b"), Str("a"), Str("c")); }, {"bac", "", "xx", "bacbac"}, {"ba", "ac", "bacac"}},
      {[] { return restrict_to_context(concat_label(label_fsm(BOUNDARY_SYMBOL), Sym("b"), 1), Str("a"), nullptr); },
       {"ba", "bab", "cc"},
       {"bba", "a"}},
      {[] { return restrict_to_context(nullptr, Str("a"), concat_label(Str("b"), BOUNDARY_SYMBOL, 1)); },
       {"ab", "cab"},
       {"abc", "a"}},
      {[] { return restrict_to_context(label_fsm(EPSILON), Str("a"), nullptr); }, {"a", "aa"}, {}},
  };
  for (const Case &c : cases) {
    NETWORK *net = c.make();
    for (const std::string &s : c.accepted) EXPECT_TRUE(Accepts(net, s)) << s;
    for (const std::string &s : c.rejected) EXPECT_FALSE(Accepts(net, s)) << s;
    // The boundary symbol is only a device of the construction; if it stayed in the sigma, the
    // result would treat it as an ordinary symbol.
    EXPECT_FALSE(sigma_member(net->sigma, BOUNDARY_SYMBOL));
    free_network(net);
  }
}

TEST_F(ReplacePartsTest, OtherIsWidenedAcrossTheVector) {
  NV *nets = make_nv(3);
  nets->nets[0] = sigma_star_fsm();
  nets->nets[1] = Str("b");
  nets->nets[2] = Str("c");
  // Before this call the ?* network reads b and c through OTHER. Once they enter its sigma, OTHER
  // no longer covers them, so they need arcs of their own; the outputs below check that b and c
  // still pass, and that z still does through OTHER.
  harmonize_other_in_nv(nets);
  EXPECT_TRUE(sigma_member(nets->nets[0]->sigma, Sym("b")));
  EXPECT_TRUE(sigma_member(nets->nets[0]->sigma, Sym("c")));
  for (const char *s : {"b", "c", "z", "bz"}) EXPECT_EQ(Outputs(nets->nets[0], s), Set{s});
  free_nv_and_nets(nets);
}

NETWORK *Reversing(NV *arguments, uint32_t) {
  NETWORK *net = arguments->nets[0];
  // The slot is cleared because reverse_fsm takes the network over; otherwise the vector would
  // still point to it.
  arguments->nets[0] = nullptr;
  return reverse_fsm(net, 0, 1);
}

TEST_F(ReplacePartsTest, MarkerFunctions) {
  NETWORK *upper = apply_marker_function(Str("ab"), UPCASE_SYMBOL);
  EXPECT_EQ(Outputs(upper, "ab"), Set{"AB"});
  free_network(upper);
  const uint32_t user = Sym("Mine(");
  // With no caller installed yet, a function name that is not built in leaves the network as it
  // is. This has to run before Reversing is set below.
  NETWORK *plain = apply_marker_function(Str("ab"), user);
  EXPECT_EQ(Outputs(plain, "ab"), Set{"ab"});
  free_network(plain);
  USER_FUNCTION_CALLER old = set_user_function_caller(Reversing);
  NETWORK *reversed = apply_marker_function(Str("ab"), user);
  EXPECT_EQ(Outputs(reversed, "ba"), Set{"ba"});
  free_network(reversed);
  // A marked insert clause writes the function of the match around it.
  REPL_STRUCT *rule = make_repl_item(Str("ab"), make_insert_clause(Str("x"), Str("y")), 0);
  rule->marker_function = UPCASE_SYMBOL;
  // The c lies outside the match and passes unchanged. The match ab is written in upper case
  // between the inserted x and y, giving cxABy.
  NETWORK *net = parallel_replace_no_context(rule);
  EXPECT_EQ(Outputs(net, "cab"), Set{"cxABy"});
  free_network(net);
  // The earlier caller is put back for later tests, and the value returned shows that Reversing
  // was the one in place until now.
  EXPECT_EQ(set_user_function_caller(old), Reversing);
}

// A dotted empty upper ([..], which the parser marks) matches once at each
// position: [..] -> x inserts one x between symbols, not any number.
TEST_F(ReplacePartsTest, DottedEmptyUpperAppliesOncePerPosition) {
  auto dotted = [] {
    NETWORK *net = label_fsm(EPSILON);
    // The flag is what sets this network apart from a plain epsilon upper.
    net->flags |= NET_DOT_BRACKETED;
    return net;
  };
  struct Case {
    std::function<NETWORK *()> compile;
    std::vector<std::pair<std::string, Set>> down;
  };
  // For ab there are three positions, so the obligatory rule gives xaxbx. With arrow 10 each
  // application is optional: a has two positions, each with or without x, hence four outputs. With
  // the left context a, only positions right after an a count, so aa gives axax and the empty
  // string stays empty.
  const std::vector<Case> cases = {
      {[&] { return parallel_replace_no_context(make_repl_item(dotted(), Str("x"), 0)); },
       {{"", {"x"}}, {"ab", {"xaxbx"}}}},
      {[&] { return parallel_replace_no_context(make_repl_item(dotted(), Str("x"), 10)); },
       {{"a", {"a", "ax", "xa", "xax"}}}},
      {[&] { return parallel_replace(WithContexts(make_repl_item(dotted(), Str("x"), 0), {{Str("a"), nullptr}}, 0)); },
       {{"", {""}}, {"ab", {"axb"}}, {"aa", {"axax"}}}},
  };
  for (const Case &c : cases) {
    NETWORK *net = c.compile();
    for (const auto &[input, outputs] : c.down) EXPECT_EQ(Outputs(net, input), outputs) << input;
    // No auxiliary symbol of the compiler may remain in the sigma of the finished network.
    EXPECT_EQ(AuxInSigma(net), "");
    free_network(net);
  }
}

TEST_F(ReplacePartsTest, TwelveRulesKeepTheirOwnContexts) {
  // Twelve rules bring the numbers to two digits, so that names such as c1 and c11, where one
  // begins the other, occur together.
  REPL_STRUCT *record = nullptr;
  for (int i = 0; i < 12; i++) {
    REPL_STRUCT *rule = make_repl_item(Str("a"), Str(Join({Numbered("L", i), " "})), 0);
    rule = WithContexts(rule, {{Str(Join({Numbered("c", i), " "})), nullptr}}, 0);
    record = record == nullptr ? rule : merge_repl_structs(record, rule);
  }
  // Each rule contributes four places: upper, lower, left and right context. The missing right
  // context keeps its place, so 12 rules make 48.
  ASSERT_EQ(record->nets->len, 48);
  NETWORK *net = parallel_replace(record);
  for (int i = 0; i < 12; i++) {
    const std::string c = Numbered("c", i), l = Numbered("L", i);
    EXPECT_EQ(Outputs(net, Join({c, " a"})), Set{Join({c, l})}) << i;
    // Only the first a follows the context symbol. The second follows another a on the upper side,
    // so no rule applies to it.
    EXPECT_EQ(Outputs(net, Join({c, " a a"})), Set{Join({c, l, "a"})}) << i;
  }
  EXPECT_EQ(Outputs(net, "a"), Set{"a"});
  // Both contexts in one input: each a must take the lower of its own rule, with c1 not mistaken
  // for c11.
  EXPECT_EQ(Outputs(net, "c1 a c11 a"), Set{"c1L1c11L11"});
  EXPECT_EQ(AuxInSigma(net), "");
  free_network(net);
}

TEST_F(ReplacePartsTest, SameRecordGivesTheSameNetwork) {
  // Arrow 2 is the two-way arrow and goes through its own function; the others are compiled
  // downward by contextual_replace.
  for (int32_t arrow : {0, 3, 16, 2}) {
    REPL_STRUCT *record = merge_repl_structs(make_repl_item(Str("ab"), Str("x"), arrow),
                                             make_repl_item(Str("b"), Str("yy"), arrow));
    record = WithContexts(record, {{Str("c"), nullptr}, {nullptr, Str("d")}}, 0);
    // The record is only read by these functions, so it can be compiled twice and is freed once at
    // the end of the round. parallel_replace, used in the other tests, takes its record over.
    NETWORK *first = arrow == 2 ? two_way_contextual_replace(record) : contextual_replace(record, 0);
    NETWORK *second = arrow == 2 ? two_way_contextual_replace(record) : contextual_replace(record, 0);
    EXPECT_EQ(first->num_states, second->num_states) << arrow;
    EXPECT_EQ(first->num_arcs, second->num_arcs) << arrow;
    // Equal dumps ask for more than equal relations: any order that varies between runs, in states
    // or arcs, would show here.
    EXPECT_EQ(oracle::Dump(first), oracle::Dump(second)) << arrow;
    free_network(first);
    free_network(second);
    free_repl_struct(record);
  }
}

TEST_F(ReplacePartsTest, RefusalsGiveTheirMessageAndLeakNothing) {
  const std::string transducers =
      "W:Error in parallel replacement: All UPPER, LOWER, LEFT and RIGHT must be simple fsm, and no "
      "transducers.\n.";
  // The source is made before the live count is taken and outlives the cases, since encoding it
  // leaves it with the caller. It is freed after the loop.
  NETWORK *source = Str("cd");
  struct Case {
    std::string name;
    std::function<NETWORK *()> run;
    std::string message;
    bool universal;  // ?* rather than the empty network
  };
  // Makes a record of one rule with one pair of contexts, where a null side means no context
  // there.
  const auto context_rule = [](NETWORK *upper, NETWORK *lower, NETWORK *left, NETWORK *right, int32_t arrow,
                               int32_t direction) {
    return WithContexts(make_repl_item(upper, lower, arrow), {{left, right}}, direction);
  };
  // Each case builds its operands inside its function, after the live count is read, so operands
  // dropped by a refusal are counted as leaks. In the mismatched merge, the message comes from
  // joining two different arrows, before anything is compiled.
  const std::vector<Case> cases = {
      {"bad direction", [&] { return parallel_replace(context_rule(Str("a"), Str("b"), Str("c"), nullptr, 0, 7)); },
       "W:Error in parallel replacement: wrong context direction.", false},
      {"no direction", [&] { return parallel_replace(context_rule(Str("a"), Str("b"), Str("c"), nullptr, 3, -1)); },
       "W:Error in parallel replacement: wrong context direction.", false},
      {"insert upper",
       [&] {
         return parallel_replace(context_rule(make_insert_clause(Str("a"), nullptr), Str("b"), nullptr, nullptr, 0, 0));
       },
       "W:INSERT_SYMBOL occurred in UPPER.", false},
      {"insert left",
       [&] { return parallel_replace(context_rule(Str("a"), Str("b"), make_insert_clause(nullptr, nullptr), nullptr, 0, 0)); },
       "W:INSERT_SYMBOL occurred in LEFT context.", false},
      {"insert right",
       [&] { return parallel_replace(context_rule(Str("a"), Str("b"), nullptr, make_insert_clause(Str("c"), nullptr), 0, 1)); },
       "W:INSERT_SYMBOL occurred in RIGHT context.", false},
      {"transducer context",
       [&] {
         return parallel_replace(
             context_rule(Str("a"), Str("b"), crossproduct_fsm(Str("a"), Str("b"), 0, 1), nullptr, 0, 0));
       },
       transducers, true},
      {"bad arrow", [&] { return parallel_replace(context_rule(Str("a"), Str("b"), nullptr, nullptr, -2, 0)); },
       "W:In parallel replacement: Arrow variable must not have value -2.", false},
      {"compacted",
       [&] {
         return parallel_replace(
             context_rule(Str("a"), Str("b"), compact_test::Encode(source, 0, false).net, nullptr, 0, 0));
       },
       "E:Cannot apply 'replace' to a compacted net. Please uncompact first.", false},
      {"compacted without contexts",
       [&] { return parallel_replace_no_context(make_repl_item(compact_test::Encode(source, 0, false).net, Str("b"), 0)); },
       "E:Cannot apply 'replace' to a compacted net. Please uncompact first.", false},
      {"mismatched merge",
       [&] {
         return parallel_replace_no_context(
             merge_repl_structs(make_repl_item(Str("a"), Str("b"), -1), make_repl_item(Str("c"), Str("d"), 0)));
       },
       "E:Mismatched replacement arrows: <@ and ->", true},
  };
  for (const Case &c : cases) {
    const int64_t live = LiveNetworkCells();
    MessageLog log;
    NETWORK *net = c.run();
    ASSERT_GE(log.all().size(), 1u) << c.name;
    // Only the first message is compared, so a refusal may log more after it.
    EXPECT_EQ(log.all()[0], c.message) << c.name;
    // The universal network returns xyz unchanged and the empty one gives no output, which is
    // enough to tell the two apart.
    EXPECT_EQ(Outputs(net, "xyz"), c.universal ? Set{"xyz"} : Set{}) << c.name;
    free_network(net);
    EXPECT_EQ(LiveNetworkCells(), live) << c.name;
  }
  free_network(source);
  MessageLog log;
  uint32_t *left = nullptr, *right = nullptr;
  REPL_STRUCT *record = WithContexts(make_repl_item(Str("a"), Str("b"), 0), {{nullptr, nullptr}}, 0);
  // The value 2 is neither of the two directions, downward 0 and upward 1. The call returns null
  // and leaves the record with the caller, which frees it below.
  EXPECT_EQ(repl_struct_to_nvv(record, 2, &left, &right), nullptr);
  EXPECT_TRUE(log.Has("W:Error in parallel replacement: wrong upwards_p in 'repl_struct_to_nvv'\n."));
  free_repl_struct(record);
}

}  // namespace
