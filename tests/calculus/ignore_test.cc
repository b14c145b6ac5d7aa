// Ignore: A ignoring B against an evaluator that puts strings of B between
// the symbols of A's strings, internal ignore never at either end, loops on
// one side of a relation, and the refusals that must free only what the
// call consumes.
#include "calculus/ignore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "calculus/guarded.h"
#include "calculus/iterate.h"
#include "calculus/primitives.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"
#include "tests/calculus/live_cells.h"

namespace {

using oracle::Language;
using oracle::NetPtr;
using oracle::StringPair;
using oracle::Word;

class IgnoreTest : public label_test::LabelTest {};

// The longest string compared, in symbols. Interleave and the enumeration of the result must use
// the same bound, or strings present in both languages would look like differences.
constexpr int kBound = 5;

NETWORK *Text(const char *text) { return utf8_string_to_fsm(text, 0, 0); }

// The vector and its slots live on this function's stack, so only the two networks pass to
// union_fsm. Callers give up a and b and own just the result.
NETWORK *Union(NETWORK *a, NETWORK *b) {
  NETWORK *slots[2] = {a, b};
  NV nv{2, slots};
  return union_fsm(&nv, 0, 0);
}

// Every string (identity pair) of a with x standing between its symbols:
// also before the first and after the last unless internal (then a string
// of fewer than two symbols gets nothing).
Language Interleave(const Language &a, const Language &x, bool internal) {
  // The star includes the empty string, so strings with nothing inserted stay in the result. It
  // also makes an empty x, or one holding just the empty string, leave a unchanged.
  const Language gap = oracle::Star(x, kBound);
  Language out;
  for (const StringPair &pair : a) {
    const Word &word = pair.upper;
    // For "ab" and x the pieces are gap a gap b gap, or a gap b when internal. An empty word gives
    // the gap alone in the first case and only the empty string in the second.
    Language so_far = internal ? oracle::EmptyString() : gap;
    for (size_t i = 0; i < word.size(); i++) {
      so_far = oracle::Concat(so_far, Language{StringPair{Word{word[i]}, Word{word[i]}}}, kBound);
      if (!internal || i + 1 < word.size()) so_far = oracle::Concat(so_far, gap, kBound);
    }
    out = oracle::Union(out, so_far);
  }
  return out;
}

TEST_F(IgnoreTest, IgnoringInsertsStringsOfBAtEveryPosition) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // These are builders rather than networks because a round with keep 0 consumes its operand. The
  // list covers single labels, longer strings, a loop, strings containing a symbol of A, the empty
  // string and the empty language.
  const std::vector<std::function<NETWORK *()>> ignored{
      [] { return Text("x"); },
      [] { return Union(Text("x"), Text("y")); },  // a label set
      [] { return Text("xy"); },
      [] { return Union(Text("x"), Text("yx")); },
      [] { return zero_plus_fsm(Text("xy"), 0, 0); },
      [] { return Union(label_fsm(EPSILON), Text("xa")); },
      [] { return label_fsm(EPSILON); },
      [] { return null_fsm(); },
  };
  std::mt19937 random(33);
  oracle::RandomShape shape;
  shape.states = 4;
  shape.arcs = 6;
  for (int round = 0; round < 160; round++) {
    NetPtr net(oracle::RandomSizedNetwork(random, {a, b}, shape));
    const size_t which = random() % ignored.size();
    NetPtr inserted(ignored[which]());
    // The expected language has to be computed before the call, since the rounds that release net
    // or inserted leave nothing to enumerate afterwards.
    const Language expected =
        Interleave(oracle::Enumerate(net.get(), kBound), oracle::Enumerate(inserted.get(), kBound), false);
    // The three flags are the low bits of the round number, so every eight rounds run through all
    // their combinations. Round 5, for example, has copy 1, keep 0 and minimize 1.
    const int copy = round % 2, keep = (round / 2) % 2, minimize = (round / 4) % 2;
    // An operand that the call keeps is only lent and stays with its NetPtr. One that the call
    // consumes is released first, as it would otherwise be freed twice.
    NETWORK *b_given = keep == 1 ? inserted.get() : inserted.release();
    NETWORK *a_given = copy == 1 ? net.get() : net.release();
    NetPtr result(ignore_fsm(a_given, b_given, copy, keep, minimize));
    ASSERT_TRUE(oracle::ClaimsHold(result.get())) << "round " << round;
    EXPECT_EQ(oracle::Enumerate(result.get(), kBound), expected) << "round " << round << " ignored " << which;
  }
}

TEST_F(IgnoreTest, LabelLoopsOnEachSideAndInternal) {
  const uint32_t a = Sym("a"), b = Sym("b"), x = Sym("x");
  ALPH *labels = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(x, labels);
  std::mt19937 random(7);
  oracle::RandomShape shape;
  shape.states = 4;
  shape.arcs = 6;
  // Indexed by side: 0 puts x on the upper string only, 1 on the lower only, 2 on both. Round 4,
  // for example, tests side 1 with internal set.
  const StringPair steps[3] = {{Word{x}, Word{}}, {Word{}, Word{x}}, {Word{x}, Word{x}}};
  for (int round = 0; round < 120; round++) {
    NetPtr net(oracle::RandomSizedNetwork(random, {a, b}, shape));
    const int side = round % 3, internal = (round / 3) % 2;
    const Language original = oracle::Enumerate(net.get(), kBound);
    Language expected;
    // Interleave on each side: the loops add x on the side's string only.
    for (const StringPair &pair : original) {
      const Language one = Interleave(Language{pair}, Language{steps[side]}, internal == 1);
      expected = oracle::Union(expected, one);
    }
    // The network is given up to the call, but the label alphabet is used again in every round and
    // stays with the test, which frees it at the end.
    NetPtr result(ignore_labels_fsm(net.release(), labels, 0, round % 2, internal, side, 0));
    ASSERT_TRUE(oracle::ClaimsHold(result.get())) << "round " << round;
    EXPECT_EQ(oracle::Enumerate(result.get(), kBound), expected) << "round " << round;
  }
  // keep_existing: the state with an x arc gets no x loop.
  NetPtr xa(ignore_labels_fsm(Text("xa"), labels, 0, 0, 0, 2, 1));
  int x_arcs = 0;
  for (const ARC *arc = xa->start->arcs; arc != nullptr; arc = arc->next) x_arcs += arc_label(arc) == x;
  EXPECT_EQ(x_arcs, 1);
  EXPECT_TRUE(oracle::ClaimsHold(xa.get()));
  free_alph(labels);
}

TEST_F(IgnoreTest, ExamplesAndErrors) {
  const uint32_t x = Sym("x");
  ALPH *labels = make_alph(ALPH_LABEL_FORM, 0);
  sigma_add_to(x, labels);
  NetPtr plain(ignore_fsm(Text("ab"), Text("x"), 0, 0, 1));
  NetPtr internal(ignore_labels_fsm(Text("ab"), labels, 0, 1, 1, 2, 0));
  // The bound is 6 and not kBound because the longest word looked up, "xxaxbx", has six symbols
  // and would be missing from a shorter enumeration.
  const Language plain_words = oracle::Enumerate(plain.get(), 6);
  const Language internal_words = oracle::Enumerate(internal.get(), 6);
  // Each character is looked up as a symbol of its own, and the word must be present as an
  // identity pair, the same on both sides.
  auto has = [](const Language &words, const char *text) {
    Word word;
    for (const char *p = text; *p != 0; p++) word.push_back(Sym(std::string(1, *p).c_str()));
    return words.count(StringPair{word, word}) == 1;
  };
  for (const char *word : {"ab", "xab", "axb", "abx", "xxaxbx"}) EXPECT_TRUE(has(plain_words, word)) << word;
  for (const char *word : {"ab", "axb", "axxb"}) EXPECT_TRUE(has(internal_words, word)) << word;
  for (const char *word : {"xab", "abx"}) EXPECT_FALSE(has(internal_words, word)) << word;

  text_test::errors_seen.clear();
  // The sides run from 0 to 2, so 3 is refused. What comes back is an empty alphabet separate from
  // labels, and the caller has to free both.
  ALPH *bad = ignore_alph(labels, 3);
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_EQ(text_test::errors_seen[0], "ignore_alph: Bad side_p argument: 3");
  EXPECT_EQ(bad->len, 0);
  free_alph(bad);
  free_alph(labels);

  // Each string of x|y is a single label, which makes it a label set. "xy" needs two arcs in a row
  // and so is not one.
  NetPtr set(Union(Text("x"), Text("y")));
  EXPECT_EQ(label_set_net_p(set.get()), 1);
  NetPtr two(Text("xy"));
  EXPECT_EQ(label_set_net_p(two.get()), 0);
}

// A compacted operand: only what the call consumes is freed.
TEST_F(IgnoreTest, RefusalsFreeOnlyWhatTheCallConsumes) {
  NetPtr source(Text("cd"));
  // The bits of mode choose copy, keep and the guarded entry point. Mode 5, for example, is the
  // guarded call with copy 1 and keep 0, after which the test still owns a but not b.
  for (int mode = 0; mode < 8; mode++) {
    const int copy = mode & 1, keep = (mode >> 1) & 1;
    const bool guarded = (mode >> 2) & 1;
    // The guarded call is tried here with a compacted first operand only, while ignore_fsm is
    // tried with each operand compacted in turn.
    for (int which = 0; which < (guarded ? 1 : 2); which++) {
      const int64_t live_before = LiveNetworkCells();
      NETWORK *plain = Text("ab");
      NETWORK *compacted = compact_test::Encode(source.get(), 0, false).net;
      NETWORK *a = which == 0 ? compacted : plain;
      NETWORK *b = which == 0 ? plain : compacted;
      text_test::errors_seen.clear();
      NETWORK *result = guarded ? guarded_ignore_net(a, b, copy, keep) : ignore_fsm(a, b, copy, keep, 0);
      ASSERT_EQ(text_test::errors_seen.size(), 1u);
      EXPECT_EQ(text_test::errors_seen[0], std::string("Cannot apply '") + (guarded ? "ignore_net" : "ignore") +
                                               "' to a compacted net. Please uncompact first.");
      // The result is a network apart from both operands even after a refusal, so it is freed in
      // every mode, and a and b only where copy or keep left them with the caller.
      free_network(result);
      if (copy == 1) free_network(a);
      if (keep == 1) free_network(b);
      EXPECT_EQ(LiveNetworkCells(), live_before) << "mode " << mode << " operand " << which;
    }
  }
  const int64_t live_before = LiveNetworkCells();
  text_test::errors_seen.clear();
  // This entry point takes no ownership flags and consumes both operands, here with the second one
  // compacted. Freeing the result alone must bring the live count back.
  NETWORK *result = guarded_ignore(Text("ab"), compact_test::Encode(source.get(), 0, false).net);
  EXPECT_EQ(text_test::errors_seen.size(), 1u);
  free_network(result);
  EXPECT_EQ(LiveNetworkCells(), live_before);
}

}  // namespace
