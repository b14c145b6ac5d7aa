// The tree of single paths: the union it gives against union_fsm of the
// same paths, its shape (one state a distinct prefix, deterministic, the
// claims it stores), and the networks it must leave alone.
#include "calculus/path_tree.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "calculus/primitives.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::NetPtr;

class PathTreeTest : public label_test::LabelTest {};

// Distinct prefixes of the words, the empty one included: the states of
// their tree.
int32_t Prefixes(const std::vector<std::string> &words) {
  std::set<std::string> prefixes = {""};
  for (const std::string &word : words)
    for (size_t i = 1; i <= word.size(); i++)
      if (i == word.size() || (static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) prefixes.insert(word.substr(0, i));
  return static_cast<int32_t>(prefixes.size());
}

TEST_F(PathTreeTest, WordsMakeTheirTree) {
  const std::vector<std::vector<std::string>> lists = {
      {"cat", "car", "cart", "ca", "dog"},
      {"ca", "cat", "c"},  // a prefix before its longer words
      {"b", "", "a", "b"},  // the empty word and a word twice
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", "et\xC3\xA9"},
      // More first letters than a state's list is searched for, in no
      // order, then words that go on from each.
      {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "a", "s", "qz", "pz", "az", "sz", "q", "zz"},
  };
  for (const auto &words : lists) {
    std::string name;
    for (const std::string &word : words) name += "{" + word + "}";
    vantle::PathTree tree;
    NV *copies = make_nv(static_cast<int32_t>(words.size()));
    for (size_t i = 0; i < words.size(); i++) {
      NETWORK *net = utf8_string_to_fsm(words[i].c_str(), 1, 0);
      copies->nets[i] = copy_fsm(net);
      ASSERT_TRUE(tree.add(net)) << name << " " << i;
    }
    NetPtr result(tree.finish());
    NetPtr expected(union_fsm(copies, 0, 0));
    free_nv_only(copies);
    ASSERT_NE(result, nullptr) << name;
    EXPECT_TRUE(oracle::SameLanguage(result.get(), expected.get(), 8)) << name;
    EXPECT_EQ(result->num_states, Prefixes(words)) << name;
    EXPECT_EQ(oracle::CountArcs(result.get()), result->num_states - 1) << name;
    EXPECT_EQ(result->num_arcs, result->num_states - 1) << name;
    EXPECT_FALSE(oracle::HasNondeterminism(result.get())) << name;
    EXPECT_TRUE(oracle::ClaimsHold(result.get())) << name;
    EXPECT_EQ(result->labels->type, ALPH_LABEL_FORM) << name;
    EXPECT_EQ(oracle::AlphabetMembers(result->labels), oracle::AlphabetMembers(expected->labels)) << name;
    EXPECT_EQ(oracle::AlphabetMembers(result->sigma), oracle::AlphabetMembers(expected->sigma)) << name;
    EXPECT_EQ(tree.finish(), nullptr) << name;
  }
}

// What is not one chain of arcs from the start to a final state, or has
// OTHER, arc user words or another label map, stays out, untouched.
TEST_F(PathTreeTest, LeavesAloneWhatIsNoPath) {
  SYMBOL_MAP other_map{};
  struct Case {
    const char *what;
    NETWORK *net;
  };
  NETWORK *foreign = utf8_string_to_fsm("ab", 1, 0);
  foreign->label_map = &other_map;
  const std::vector<Case> cases = {
      {"an EPSILON arc", utf8_string_to_fsm("a0b", 0, 0)},
      {"OTHER", utf8_string_to_fsm("a?", 0, 0)},
      {"arc user words", utf8_string_to_fsm("ab", 1, 1)},
      {"another label map", foreign},
      {"two arcs of a state", oracle::BuildNetwork(3, {1, 2}, {{0, Sym("a"), 1}, {0, Sym("b"), 2}})},
      {"a loop", oracle::BuildNetwork(3, {1, 2}, {{0, Sym("a"), 1}, {1, Sym("b"), 1}})},
      {"a cycle back", oracle::BuildNetwork(2, {1}, {{0, Sym("a"), 1}, {1, Sym("b"), 0}})},
      {"a last state not final", oracle::BuildNetwork(3, {1}, {{0, Sym("a"), 1}, {1, Sym("b"), 2}})},
      {"a state off the chain", oracle::BuildNetwork(3, {1}, {{0, Sym("a"), 1}, {2, Sym("b"), 1}})},
  };
  for (const Case &c : cases) {
    vantle::PathTree tree;
    ASSERT_TRUE(tree.add(utf8_string_to_fsm("ab", 1, 0)));
    const int32_t states = c.net->num_states, arcs = c.net->num_arcs;
    EXPECT_FALSE(tree.add(c.net)) << c.what;
    EXPECT_EQ(c.net->num_states, states) << c.what;
    EXPECT_EQ(c.net->num_arcs, arcs) << c.what;
    EXPECT_EQ(oracle::CountArcs(c.net), arcs) << c.what;
    NetPtr result(tree.finish());
    EXPECT_EQ(result->num_states, 3) << c.what;
    if (c.net == foreign) c.net->label_map = LABEL_MAP;
    free_network(c.net);
  }
}

}  // namespace
