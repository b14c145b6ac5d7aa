/*
 * Checks the operations that spell a symbol out into one arc per character, join the symbols of a
 * path into one symbol, map between the two forms, and make networks for closing tags, list flags
 * and defined names. The tests build small networks, hand them over to the function under test and
 * compare the strings of the result with a set. Refusals show as an empty network, NO_LABEL or
 * null, depending on the function, with a text in errors_seen that is cleared between steps.
 * Definitions are kept in the shared label map, so the fixture takes them out after each test.
 */
#include "compilers/explode.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "calculus/optimize.h"
#include "compilers/defined_nets.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/lab_vector.h"
#include "core/net_vector.h"
#include "formats/definitions.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/core/shape_net_util.h"
#include "tests/formats/symbol_nets.h"

namespace {

using label_test::LabelTest;
using symbol_nets::Chars;
using symbol_nets::Name;
using symbol_nets::NetPtr;
using symbol_nets::Pair;
using symbol_nets::Strings;
using symbol_nets::Sym;
using symbol_nets::Text;
using symbol_nets::Trie;
using symbol_nets::Word;
using text_test::errors_seen;

using Set = std::set<std::string>;

// Keeps the order of the list. The networks go over to the function that takes the vector, so a
// test holds on to a pointer only where the network is also a definition.
NV *Args(const std::vector<NETWORK *> &nets) {
  NV *nv = make_nv(0);
  for (NETWORK *net : nets) nv_push_back(nv, net);
  return nv;
}

class ExplodeTest : public LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    fsm_settings.verbose = 0;
  }
  void TearDown() override {
    // Networks passed to define_net are not freed by the tests, so they are taken out of the label
    // map and freed here, id by id, before the base TearDown runs.
    for (uint32_t id = 0; id < LABEL_MAP->count; id++) free_network(remove_net_definition(id));
    LabelTest::TearDown();
  }
};

TEST_F(ExplodeTest, ExplodeSpellsSymbolsOutAndImplodeJoinsThem) {
  NetPtr exploded(explode_fsm(Args({Trie({{Sym("abc")}})})));
  // Strings puts a symbol of several characters in brackets, so an unsplit symbol would read
  // [abc]; the three arcs confirm one for each character.
  EXPECT_EQ(Strings(exploded.get()), (Set{"abc"}));
  EXPECT_EQ(exploded->num_arcs, 3);
  EXPECT_TRUE(oracle::ClaimsHold(exploded.get()));

  EXPECT_EQ(implode_symbol(Args({Text("abc")})), Sym("abc"));
  // Several arguments in order; EPSILON arcs contribute nothing.
  const uint32_t a = Sym("a"), b = Sym("b");
  EXPECT_EQ(implode_symbol(Args({Trie({{a, EPSILON, b}}), Trie({{Sym("cd")}})})), Sym("abcd"));
  NetPtr several(explode_fsm(Args({Trie({{Sym("ab"), Sym("c")}}), Text("de")})));
  EXPECT_EQ(Strings(several.get()), (Set{"abcde"}));
  // The empty string.
  NetPtr empty(explode_fsm(Args({label_fsm(EPSILON)})));
  EXPECT_EQ(Strings(empty.get()), (Set{""}));
  EXPECT_EQ(implode_symbol(Args({label_fsm(EPSILON)})), EPSILON);
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(ExplodeTest, ArgumentsAreCollectedInOrder) {
  const uint32_t ab = Sym("ab"), c = Sym("c");
  LAB_VECTOR *symbols = explode_args(Args({Trie({{ab, c}}), Trie({{c}})}));
  ASSERT_NE(symbols, nullptr);
  // Boundaries between arguments leave no trace and repeated symbols are kept, so c comes twice:
  // as the end of the first argument and as the whole second one.
  EXPECT_EQ(std::vector<uint32_t>(symbols->items, symbols->items + symbols->length), (std::vector<uint32_t>{ab, c, c}));
  free_lab_vector(symbols);
  // Paths longer than the first capacity of the vector.
  std::string long_text(100, 'x');
  symbols = explode_args(Args({Text(long_text)}));
  ASSERT_NE(symbols, nullptr);
  EXPECT_EQ(symbols->length, 100);
  free_lab_vector(symbols);
}

// Each refusal, with the arguments that come after it freed too (the
// sanitizer build sees a leak otherwise).
TEST_F(ExplodeTest, RefusalsInOrderWithTheirTexts) {
  const uint32_t a = Sym("a"), b = Sym("b");
  struct Case {
    // A function rather than a network, because the three calls below each take over the network
    // they are given.
    std::function<NETWORK *()> make;
    const char *text;
  };
  // In the last case a final state has an arc going out: a and ab count as two paths although no
  // state branches.
  const Case cases[] = {
      {[] { return null_fsm(); }, "A null fsm is an illegal argument to Explode( and Implode(."},
      {[] { return static_cast<NETWORK *>(nullptr); }, "A null fsm is an illegal argument to Explode( and Implode(."},
      // A transducer with OTHER: the transducer check comes first.
      {[&] { return Trie({{Pair(a, OTHER)}}); }, "Arguments to Explode( and Implode( cannot be transducers."},
      {[&] { return Trie({{a, OTHER}}); }, "Asguments to Explode( and Implode( cannot contain the unknown symbol."},
      {[&] { return oracle::BuildNetwork(2, {1}, {{0, a, 1}, {1, a, 1}}); },
       "Arguments to Explode( and Implode( cannot be cyclic."},
      {[&] { return oracle::BuildNetwork(1, {0}, {{0, a, 0}}); },
       "Arguments to Explode( and Implode( cannot be cyclic."},
      {[&] { return Trie({{a}, {b}}); }, "Arguments to Explode( and Implode( must consist of a single path."},
      {[&] { return Trie({{a}, {a, b}}); }, "Arguments to Explode( and Implode( must consist of a single path."},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    // The bad argument stands between two good ones, so symbols already gathered must be dropped
    // again, and a single message is expected for the call.
    EXPECT_EQ(explode_args(Args({Text("ok"), c.make(), Text("rest")})), nullptr) << c.text;
    EXPECT_EQ(errors_seen, std::vector<std::string>{c.text});
    errors_seen.clear();
    // explode_fsm turns the refusal into the empty language and implode_symbol into NO_LABEL,
    // where explode_args gives null.
    NetPtr refused(explode_fsm(Args({c.make()})));
    EXPECT_EQ(Strings(refused.get()), Set{}) << c.text;
    EXPECT_EQ(implode_symbol(Args({c.make(), Text("rest")})), NO_LABEL) << c.text;
  }
  errors_seen.clear();
  EXPECT_EQ(explode_args(nullptr), nullptr);
  EXPECT_EQ(errors_seen, std::vector<std::string>{"No arguments to Explode( or Implode(."});
}

// A defined name stands for its own name; the definition stays defined.
TEST_F(ExplodeTest, DefinedNetworksStandForTheirNames) {
  const uint32_t name = Sym("Noun");
  NETWORK *definition = Trie({Chars("cat"), Chars("dog")});
  // The network has two paths, which would be refused in a plain argument. It passes because it is
  // recognised as the definition of Noun and its name is used instead.
  ASSERT_EQ(define_net(name, definition, 0), 0);
  NetPtr exploded(explode_fsm(Args({definition})));
  EXPECT_EQ(Strings(exploded.get()), (Set{"Noun"}));
  // A plain argument is freed by the call. This one still belongs to the label map, so the same
  // pointer must be found there and be usable in the next call.
  EXPECT_EQ(get_net_definition(name), definition);
  EXPECT_EQ(implode_symbol(Args({definition, Text("s")})), Sym("Nouns"));
  EXPECT_EQ(get_net_definition(name), definition);
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(ExplodeTest, ExplodeMapPairsSymbolsWithTheirSpelling) {
  const uint32_t ab = Sym("ab"), c = Sym("c");
  // ab has two characters and is paired with a b, while c maps to itself. The pair, EPSILON and
  // OTHER add nothing to the set.
  NetPtr map(explode_map_fsm(Trie({{ab}, {c}, {Pair(c, ab)}, {EPSILON}, {OTHER}})));
  EXPECT_EQ(Strings(map.get()), (Set{"[ab]:ab", "c"}));
  EXPECT_EQ(map->arity, 2);
  EXPECT_TRUE(oracle::ClaimsHold(map.get()));
  // Only the first arc of each path counts.
  NetPtr first(explode_map_fsm(Trie({{Sym("xyz"), ab}})));
  EXPECT_EQ(Strings(first.get()), (Set{"[xyz]:xyz"}));
  // A path without arcs holds the empty string but has no first arc to map, so the result is the
  // empty language and not the empty string.
  NetPtr none(explode_map_fsm(Trie({{}})));
  EXPECT_EQ(Strings(none.get()), Set{});
  // Networks without states give the empty language.
  NetPtr bare_map(explode_map_fsm(make_network()));
  NetPtr bare_implode(implode_map_fsm(make_network()));
  EXPECT_EQ(Strings(bare_map.get()), Set{});
  EXPECT_EQ(Strings(bare_implode.get()), Set{});
  EXPECT_EQ(implode_symbol(Args({make_network()})), NO_LABEL);
}

TEST_F(ExplodeTest, ImplodeMapJoinsEveryPathAndPrefix) {
  NetPtr map(implode_map_fsm(Text("abc")));
  EXPECT_EQ(Strings(map.get()), (Set{"abc:[abc]"}));
  EXPECT_EQ(map->arity, 2);
  EXPECT_TRUE(oracle::ClaimsHold(map.get()));
  // Prefixes that end in final states get their own paths; EPSILON is
  // skipped; the lower side of a pair is what is joined.
  const uint32_t a = Sym("a"), b = Sym("b"), x = Sym("x");
  // The third path reads x b above and x a below once EPSILON is skipped. The upper side keeps the
  // spelling xb, and the joined symbol comes from the lower side: xb:[xa].
  NetPtr prefixes(implode_map_fsm(Trie({{a}, {a, b}, {x, EPSILON, Pair(b, a)}})));
  EXPECT_EQ(Strings(prefixes.get()), (Set{"a", "ab:[ab]", "xb:[xa]"}));
  // The empty string maps to itself.
  NetPtr empty(implode_map_fsm(label_fsm(EPSILON)));
  EXPECT_EQ(Strings(empty.get()), (Set{""}));
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(ExplodeTest, ImplodeMapRefusesLoopsAndFollowsAltchainArcs) {
  const uint32_t a = Sym("a"), x = Sym("x"), y = Sym("y");
  NetPtr loop(implode_map_fsm(oracle::BuildNetwork(2, {1}, {{0, a, 1}, {1, a, 1}})));
  EXPECT_EQ(Strings(loop.get()), Set{});
  EXPECT_EQ(errors_seen, std::vector<std::string>{"ImplodeMap cannot operate on a circular network"});
  // The start state's list goes on in state 2 through an *ALTCHAIN* arc.
  NetPtr chained(implode_map_fsm(
      oracle::BuildNetwork(4, {1, 3}, {{0, x, 1}, {0, ALTCHAIN_SYMBOL, 2}, {2, y, 3}, {3, a, 1}})));
  // From state 0, x leads to the final state 1. The chain arc brings in y to the final state 3,
  // from which a leads on to state 1 and gives ya. The chain arc itself adds no symbol.
  EXPECT_EQ(Strings(chained.get()), (Set{"x", "y", "ya:[ya]"}));
  // The same lists shared.
  std::vector<STATE *> made;
  NETWORK *shared =
      shape_net::BuildShape({{false, {{x, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{y, 3}}}, {true, {{a, 1}}}}, &made);
  // The conversion works on the network in place, and the flag is asserted so that the next call
  // is known to read the shared form.
  ASSERT_EQ(SHARE_make_shared_arclists(shared), shared);
  ASSERT_TRUE(shared->flags & NET_SHARED_ARC_LISTS);
  NetPtr from_shared(implode_map_fsm(shared));
  EXPECT_EQ(Strings(from_shared.get()), (Set{"x", "y", "ya:[ya]"}));
}

// Paths far longer than any call stack allows recursion for.
TEST_F(ExplodeTest, LongPathsAreWalkedWithExplicitStacks) {
  NetPtr chain(oracle::Chain(200000, Sym("z")));
  // The test keeps the chain, so each function gets a copy to consume. The count stays at one arc
  // per z: the joined symbol takes no arc of its own.
  NetPtr map(implode_map_fsm(copy_fsm(chain.get())));
  EXPECT_EQ(map->num_arcs, 200000);
  NetPtr exploded(explode_fsm(Args({copy_fsm(chain.get())})));
  EXPECT_EQ(exploded->num_arcs, 200000);
}

TEST_F(ExplodeTest, EndTagsAndListFlags) {
  NetPtr tag(end_tag_fsm(Sym("b")));
  const uint32_t closing = Sym("</b>");
  // The tag b gives the symbol </b> on the upper side and nothing on the lower; its label is also
  // marked as a closing tag.
  EXPECT_EQ(oracle::Enumerate(tag.get(), 2), (oracle::Language{{{closing}, {}}}));
  EXPECT_EQ(LABEL_MAP->items[closing]->closing_tag, 1);
  struct Case {
    char letter;
    const char *name;
    const char *shown;
  };
  for (const Case &c : {Case{'L', "@L.Vowel@", "[@L.Vowel@]"}, Case{'X', "@X.Vowel@", "[@X.Vowel@]"},
                        Case{'I', "@I.Vowel@", "[@I.Vowel@]"}}) {
    NetPtr flag(list_flag_fsm(c.letter, Sym("Vowel")));
    EXPECT_EQ(Strings(flag.get()), (Set{c.shown}));
    EXPECT_NE(LABEL_MAP->items[Sym(c.name)]->flag, nullptr) << c.name;
  }
  EXPECT_TRUE(errors_seen.empty());
  // A pair and an id past the end of the label map are both refused. The expected text computes
  // the second id again, so the refusals must not add labels in between.
  const uint32_t pair = Pair(Sym("a"), Sym("b"));
  NetPtr bad_tag(end_tag_fsm(pair));
  NetPtr bad_flag(list_flag_fsm('L', LABEL_MAP->count + 3));
  EXPECT_EQ(Strings(bad_tag.get()), Set{});
  EXPECT_EQ(errors_seen, (std::vector<std::string>{std::to_string(pair) + " is not a legal symbol id",
                                                   std::to_string(LABEL_MAP->count + 3) + " is not a legal symbol id"}));
}

// A defined flag stands for its definition.
TEST_F(ExplodeTest, DefinedFlagsGiveACopyOfTheirDefinition) {
  const uint32_t flag = Sym("@L.V@");
  NETWORK *definition = Text("aeiou");
  ASSERT_EQ(define_net(flag, definition, 0), 0);
  NetPtr made(list_flag_fsm('L', Sym("V")));
  // Freeing the result must leave the definition alone, hence the check that the pointers differ.
  EXPECT_NE(made.get(), definition);
  EXPECT_EQ(Strings(made.get()), (Set{"aeiou"}));
}

TEST_F(ExplodeTest, DefinedPairs) {
  const uint32_t u = Sym("u"), l = Sym("l"), w = Sym("w");
  // Undefined symbols and pairs stand for nothing defined.
  EXPECT_EQ(defined_nets_product(u), nullptr);
  EXPECT_EQ(defined_nets_product(Pair(u, l)), nullptr);
  EXPECT_EQ(defined_nets_product(LABEL_MAP->count + 1), nullptr);
  NETWORK *language = Text("xy");
  ASSERT_EQ(define_net(w, language, 0), 0);
  NetPtr copy(defined_nets_product(w));
  ASSERT_NE(copy.get(), nullptr);
  EXPECT_NE(copy.get(), language);
  EXPECT_EQ(Strings(copy.get()), (Set{"xy"}));
  EXPECT_TRUE(errors_seen.empty());
  // A side defined as a relation gives its message, and nothing.
  ASSERT_EQ(define_net(u, Trie({{Pair(Sym("p"), Sym("q"))}}), 0), 0);
  ASSERT_EQ(define_net(l, Trie({{Pair(Sym("r"), Sym("s"))}}), 0), 0);
  EXPECT_EQ(defined_nets_product(Pair(u, w)), nullptr);
  EXPECT_EQ(defined_nets_product(Pair(u, l)), nullptr);
  // For u:w the one bad side is named. For u:l both sides are relations and their two texts form a
  // single message, so there are two entries and not three.
  EXPECT_EQ(errors_seen,
            (std::vector<std::string>{
                "\n Cannot use the definition of 'u' in 'u:w' because it denotes a relation.",
                "\n Cannot use the definition of 'u' in 'u:l' because it denotes a relation."
                "\n Cannot use the definition of 'l' in 'u:l' because it denotes a relation.",
            }));
  EXPECT_EQ(relation_definition_check(Pair(u, l), nullptr, u), 0);
  EXPECT_EQ(relation_definition_check(Pair(u, l), language, u), 0);
  // EndTag of a closing tag defined as a relation reports it too.
  errors_seen.clear();
  ASSERT_EQ(define_net(Sym("</t>"), Trie({{Pair(Sym("p"), Sym("q"))}}), 0), 0);
  NetPtr tag(end_tag_fsm(Sym("t")));
  EXPECT_EQ(errors_seen,
            std::vector<std::string>{"\n Cannot use the definition of '</t>' in '</t>:0' because it denotes a relation."});
  // The definition is reported but not used: the arc falls back to the symbol </t> itself.
  EXPECT_EQ(Name(upper_id(arc_label(tag->start->arcs))), "[</t>]");
}

// A pair whose sides are defined as languages stands for their
// crossproduct, an undefined side for its symbol; a transducer side
// cannot take part in the product.
TEST_F(ExplodeTest, DefinedPairsAreCrossproducts) {
  const uint32_t u = Sym("u"), l = Sym("l"), x = Sym("x"), y = Sym("y"), z = Sym("z");
  ASSERT_EQ(define_net(u, Text("xy"), 0), 0);
  ASSERT_EQ(define_net(l, Text("z"), 0), 0);
  NetPtr both(defined_nets_product(Pair(u, l)));
  ASSERT_NE(both.get(), nullptr);
  EXPECT_EQ(oracle::Enumerate(both.get(), 3), (oracle::Language{{{x, y}, {z}}}));
  NetPtr upper_only(defined_nets_product(Pair(u, Sym("k"))));
  EXPECT_EQ(oracle::Enumerate(upper_only.get(), 3), (oracle::Language{{{x, y}, {Sym("k")}}}));
  NetPtr lower_only(defined_nets_product(Pair(Sym("k"), l)));
  EXPECT_EQ(oracle::Enumerate(lower_only.get(), 3), (oracle::Language{{{Sym("k")}, {z}}}));
  // EndTag of a closing tag defined as a language: the language paired
  // with the empty string.
  ASSERT_EQ(define_net(Sym("</t>"), Text("xy"), 0), 0);
  NetPtr tag(end_tag_fsm(Sym("t")));
  EXPECT_EQ(oracle::Enumerate(tag.get(), 3), (oracle::Language{{{x, y}, {}}}));
  EXPECT_TRUE(errors_seen.empty());
  // Called with networks rather than labels, so the relation reaches the product itself and is
  // refused there, with a network without arcs instead of null.
  NetPtr refused(defined_sides_product(Text("z"), Trie({{Pair(x, y)}})));
  EXPECT_EQ(refused->num_arcs, 0);
  EXPECT_EQ(errors_seen, (std::vector<std::string>{
                             "Cannot compile the product because one of the component networks\n    is a transducer"}));
}

}  // namespace
