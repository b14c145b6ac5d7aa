// Restriction: the hand examples of each type, the refusals with their
// exact messages and no cells left behind, and thousands of random "=>"
// rules compared with the reference on every short input.
#include "calculus/restrict.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calculus/crossproduct.h"
#include "calculus/primitives.h"
#include "core/alph.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "tests/calculus/live_cells.h"
#include "tests/calculus/oracle.h"
#include "tests/calculus/reference_nets.h"
#include "tests/calculus/replace_reference.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"

namespace {

namespace ref = replace_reference;
using reference_nets::NetOf;
using ref::Chars;
using ref::String;
using ref::StringSet;
using text_test::errors_seen;
using text_test::warnings_seen;

class RestrictTest : public label_test::LabelTest {};

const std::vector<ref::Symbol> kUniverse{"a", "b", "c", "z"};  // z: never named by a rule
// Over four symbols, lengths 0 to 5 give 1 + 4 + 16 + 64 + 256 + 1024 = 1365 inputs, and every
// random rule is run on them, so one more step makes the random tests about four times as long.
constexpr int kMaxLength = 5;

// A context side as written: "" missing, otherwise strings separated by
// "|", symbols by blanks ("b | .#. c").
std::optional<StringSet> Side(const std::string &text) {
  if (text.empty()) return std::nullopt;
  StringSet out;
  std::stringstream alternatives(text);
  for (std::string item; std::getline(alternatives, item, '|');) out.insert(ref::Words(item));
  return out;
}

// The context vector of the reference's contexts (sides with "?" kept as
// OTHER).
NV *ContextsOf(const std::vector<ref::Context> &contexts) {
  // Slots go in pairs, left before right, so two contexts fill four slots. A missing side still
  // takes its slot as null, or the later sides would shift into the wrong role.
  NV *nv = make_nv(0);
  for (const ref::Context &context : contexts) {
    nv_push_back(nv, context.left ? NetOf(*context.left) : nullptr);
    nv_push_back(nv, context.right ? NetOf(*context.right) : nullptr);
  }
  return nv;
}

// "?" read as each symbol of the universe.
StringSet Expand(const StringSet &language) {
  StringSet out;
  for (const String &s : language) {
    // Starts from one empty string, not from none: each symbol multiplies the list by its choices,
    // so "a ?" grows from 1 to 1 to 4 strings and "? ?" from 1 to 4 to 16, while an empty string
    // comes out as itself.
    std::vector<String> partial{String{}};
    for (const ref::Symbol &symbol : s) {
      std::vector<String> next;
      for (const String &p : partial)
        for (const ref::Symbol &choice : symbol == "?" ? kUniverse : std::vector<ref::Symbol>{symbol}) {
          String longer = p;
          longer.push_back(choice);
          next.push_back(longer);
        }
      partial = next;
    }
    out.insert(partial.begin(), partial.end());
  }
  return out;
}

std::optional<StringSet> Expand(const std::optional<StringSet> &side) {
  if (!side) return side;
  return Expand(*side);
}

// The reference gets "?" spelled out over the universe, while the compiled side keeps it as OTHER.
// A boundary mark passes through unchanged, since only "?" has more than one choice.
ref::Restriction Expanded(const ref::Restriction &restriction) {
  ref::Restriction out{Expand(restriction.center), {}};
  for (const ref::Context &context : restriction.contexts)
    out.contexts.push_back(ref::Context{Expand(context.left), Expand(context.right)});
  return out;
}

std::string Describe(const std::optional<StringSet> &language) {
  if (!language) return "-";
  std::ostringstream out;
  out << "{";
  const char *separator = "";
  for (const String &s : *language) {
    out << separator << ref::Spell(s);
    separator = " | ";
  }
  out << "}";
  return out.str();
}

std::string Describe(const ref::Restriction &restriction, const char *arrow) {
  std::ostringstream out;
  out << Describe(restriction.center) << " " << arrow;
  for (const ref::Context &context : restriction.contexts)
    out << " " << Describe(context.left) << " _ " << Describe(context.right) << ",";
  return out.str();
}

// The first input up to kMaxLength on which the compiled restriction and
// the reference differ, or success.
::testing::AssertionResult AgreesWithReference(int type, const ref::Restriction &restriction) {
  // Fresh networks are built for each call and handed over to restrict_fsm. The result is released
  // when this function returns, which lets the caller compare the live cells right after.
  oracle::NetPtr net(restrict_fsm(type, ContextsOf(restriction.contexts), NetOf(restriction.center)));
  // The compiler's own markers have names with '*', such as '*<<*'. No input holds one, so the
  // comparison below could not show a marker left behind; the sigma has to be searched for it.
  for (uint32_t id : oracle::AlphabetMembers(net->sigma)) {
    const ref::Symbol name = reference_nets::NameOf(id);
    if (name.find('*') != std::string::npos)
      return ::testing::AssertionFailure() << "auxiliary symbol " << name << " left in the sigma";
  }
  const ref::Restriction expanded = Expanded(restriction);
  static const std::vector<String> inputs = ref::AllStrings(kUniverse, kMaxLength);
  for (const String &input : inputs) {
    // RESTRICT_IN asks that each center stand in a context, RESTRICT_ONLY that nothing but a
    // center stand between the sides of a context. RESTRICT_BOTH needs both: Surrounds here and
    // Restricts in the next line, which is simply true for the other two types.
    const bool expected = type == RESTRICT_IN ? ref::Restricts(expanded, input) : ref::Surrounds(expanded, input);
    const bool both = type == RESTRICT_BOTH ? ref::Restricts(expanded, input) : true;
    const bool accepted = reference_nets::Accepts(net.get(), input);
    if ((expected && both) != accepted)
      return ::testing::AssertionFailure() << "on '" << ref::Spell(input) << "' the network "
                                           << (accepted ? "accepts" : "rejects");
  }
  return ::testing::AssertionSuccess();
}

TEST_F(RestrictTest, HandExamples) {
  struct Case {
    int type;
    std::string center;
    std::vector<std::pair<std::string, std::string>> contexts;
    std::vector<std::string> accepted, rejected;
  };
  // With b _ c, "bat" fails for RESTRICT_IN because t follows the a, and "bae" fails with two
  // contexts because it joins the left side of one to the right side of the other. RESTRICT_ONLY
  // lets "bat" pass, since an a may stand elsewhere, but not "bxc", where something other than a
  // stands between b and c. RESTRICT_BOTH rejects both words.
  const std::vector<Case> cases{
      {RESTRICT_IN, "a", {{"b", "c"}}, {"back", "bac", "xyz"}, {"bat", "sack"}},
      {RESTRICT_IN, "a", {{"b", "c"}, {"d", "e"}}, {"bac", "dae"}, {"bae"}},
      {RESTRICT_IN, "a", {{".#.", ""}}, {"ab", "b"}, {"ba"}},
      {RESTRICT_ONLY, "a", {{"b", "c"}}, {"bac", "xyz", "bat"}, {"bxc"}},
      {RESTRICT_BOTH, "a", {{"b", "c"}}, {"bac", "xyz"}, {"bxc", "bat"}},
  };
  for (const Case &c : cases) {
    ref::Restriction restriction{StringSet{ref::Words(c.center)}, {}};
    for (const auto &[left, right] : c.contexts) restriction.contexts.push_back({Side(left), Side(right)});
    // The test frees only the result, so an equal count afterwards means that restrict_fsm has
    // released the center and the contexts.
    const int64_t live = LiveNetworkCells();
    {
      NETWORK *net = restrict_fsm(c.type, ContextsOf(restriction.contexts), NetOf(restriction.center));
      // Has to hold every letter of the words above, also those no rule names, and the bound of 4
      // has to cover the longest, "back" and "sack". A rejected word outside these limits would be
      // missing from the set whatever the network does, and its check would prove nothing.
      const std::vector<ref::Symbol> universe{"a", "b", "c", "d", "e", "k", "s", "t", "x", "y", "z"};
      const std::set<String> strings = reference_nets::StringsOf(net, universe, 4);
      for (const std::string &s : c.accepted) EXPECT_EQ(strings.count(Chars(s)), 1u) << c.type << " rejects " << s;
      for (const std::string &s : c.rejected) EXPECT_EQ(strings.count(Chars(s)), 0u) << c.type << " accepts " << s;
      free_network(net);
    }
    EXPECT_EQ(LiveNetworkCells(), live);
  }
  EXPECT_TRUE(warnings_seen.empty());
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(RestrictTest, RefusalsReportAndFreeEverything) {
  const uint32_t a = Sym("a"), b = Sym("b");
  const std::string aborting = "Aborting. Returning [?*] instead.";
  const std::string compacted = "Cannot apply 'restrict' to a compacted net. Please uncompact first.";
  // Encode makes a separate network, so the plain one is freed here; otherwise it would count as a
  // leak of restrict_fsm.
  auto compact = [](NETWORK *net) {
    NETWORK *out = compact_test::Encode(net, 0, false).net;
    free_network(net);
    return out;
  };
  enum Result { kSigmaStar, kEmpty };
  struct Case {
    const char *what;
    int type;
    // Builders instead of networks, so that the operands are made after the live cells were
    // counted.
    std::function<NETWORK *()> center;
    std::function<NETWORK *()> context;
    std::vector<std::string> warnings, errors;
    Result result;
  };
  // The kind of refusal decides the result: a transducer gives two warnings and [?*], a wrong
  // arrow type one error and [?*], a compacted operand or a reserved symbol one error and the
  // empty language.
  const std::vector<Case> cases{
      {"transducer center", RESTRICT_IN, [&] { return label_fsm(Pair(a, b)); }, [&] { return label_fsm(b); },
       {"Error in a restrict statement. CENTER must be a simple network, not a transducer.", aborting},
       {},
       kSigmaStar},
      {"transducer context", RESTRICT_BOTH, [&] { return label_fsm(a); }, [&] { return label_fsm(Pair(a, b)); },
       {"Every context of the restrict operation has to be a simple FSM and not a transducer.", aborting},
       {},
       kSigmaStar},
      {"wrong type", 3, [&] { return label_fsm(a); }, [&] { return label_fsm(b); }, {},
       {"During restriction in multiple contexts: Wrong arrow type: 3"}, kSigmaStar},
      {"compacted center", RESTRICT_IN, [&] { return compact(label_fsm(a)); }, [&] { return label_fsm(b); }, {},
       {compacted}, kEmpty},
      {"compacted context", RESTRICT_ONLY, [&] { return label_fsm(a); }, [&] { return compact(label_fsm(b)); }, {},
       {compacted}, kEmpty},
      // A symbol of a name the compilers reserve is refused before every
      // other check, wherever it stands.
      {"reserved center", RESTRICT_IN, [&] { return label_fsm(Sym("*<<*")); }, [&] { return label_fsm(b); }, {},
       {"The symbol '*<<*' is reserved for the library's own brackets and markers."}, kEmpty},
      {"reserved side of a transducer context", RESTRICT_BOTH, [&] { return label_fsm(a); },
       [&] { return label_fsm(Pair(b, Sym("*RST-OK*"))); }, {},
       {"The symbol '*RST-OK*' is reserved for the library's own brackets and markers."}, kEmpty},
      {"reserved in a compacted context", RESTRICT_ONLY, [&] { return label_fsm(a); },
       [&] { return compact(label_fsm(Sym("*>>*"))); }, {},
       {"The symbol '*>>*' is reserved for the library's own brackets and markers."}, kEmpty},
  };
  for (const Case &c : cases) {
    warnings_seen.clear();
    errors_seen.clear();
    const int64_t live = LiveNetworkCells();
    {
      NV *contexts = make_nv(0);
      nv_push_back(contexts, c.context());
      nv_push_back(contexts, nullptr);
      NETWORK *net = restrict_fsm(c.type, contexts, c.center());
      // Up to length 1, [?*] has exactly two members, the empty string and one OTHER, which is
      // enough to tell it from the empty language.
      const oracle::Language language = oracle::Enumerate(net, 1);
      if (c.result == kSigmaStar)
        EXPECT_EQ(language, (oracle::Language{{{}, {}}, {{OTHER}, {OTHER}}})) << c.what;
      else
        EXPECT_TRUE(language.empty()) << c.what;
      free_network(net);
    }
    EXPECT_EQ(LiveNetworkCells(), live) << c.what;
    EXPECT_EQ(warnings_seen, c.warnings) << c.what;
    EXPECT_EQ(errors_seen, c.errors) << c.what;
  }
}

// A random side: one or two strings of up to two symbols over a, b, c and
// "?", a left one sometimes tied to the start, a right one to the end.
StringSet RandomLanguage(std::mt19937 &random, size_t min_length, size_t max_length, int other_percent,
                         int edge_percent, bool left) {
  static const std::vector<ref::Symbol> named{"a", "b", "c"};
  StringSet out;
  const int count = 1 + static_cast<int>(random() % 2);
  for (int i = 0; i < count; i++) {
    String s;
    // Both ends are included: 0 and 2 give a length of 0, 1 or 2. min_length must not exceed
    // max_length, as the unsigned difference would wrap.
    const size_t length = min_length + random() % (max_length - min_length + 1);
    for (size_t k = 0; k < length; k++)
      s.push_back(static_cast<int>(random() % 100) < other_percent ? "?" : named[random() % named.size()]);
    // The boundary comes on top of the drawn length, so a side of two symbols can reach three, and
    // one of length 0 can become the boundary alone.
    if (static_cast<int>(random() % 100) < edge_percent) {
      if (left) s.insert(s.begin(), ref::kBoundary);
      else s.push_back(ref::kBoundary);
    }
    out.insert(s);
  }
  return out;
}

ref::Restriction RandomRestriction(std::mt19937 &random) {
  ref::Restriction restriction;
  restriction.center = RandomLanguage(random, 1, 2, 5, 0, false);
  if (random() % 20 == 0) restriction.center.insert(String{});
  const int contexts = 1 + static_cast<int>(random() % 3);
  for (int k = 0; k < contexts; k++) {
    ref::Context context;
    // A side is missing in about a quarter of the contexts. That differs from a side holding the
    // empty string, which the minimum length of 0 allows.
    if (random() % 4 != 0) context.left = RandomLanguage(random, 0, 2, 10, 20, true);
    if (random() % 4 != 0) context.right = RandomLanguage(random, 0, 2, 10, 20, false);
    restriction.contexts.push_back(context);
  }
  return restriction;
}

TEST_F(RestrictTest, RandomRulesAgreeWithTheReference) {
  for (uint32_t seed = 1; seed <= 2000; seed++) {
    // A new generator per seed lets a failing rule be rebuilt from the seed in the message alone.
    // RandomRestriction takes plain remainders of its output, which the standard fixes, so a seed
    // gives the same rule with every library.
    std::mt19937 random(seed);
    const ref::Restriction restriction = RandomRestriction(random);
    const int64_t live = LiveNetworkCells();
    ASSERT_TRUE(AgreesWithReference(RESTRICT_IN, restriction))
        << "seed " << seed << ": " << Describe(restriction, "=>");
    ASSERT_EQ(LiveNetworkCells(), live) << "seed " << seed;
  }
}

TEST_F(RestrictTest, RandomRulesOfTheOtherTypesAgreeWithTheReference) {
  for (uint32_t seed = 1; seed <= 300; seed++) {
    // The products start at 7919, above the 2000 seeds of the test before, so no generator seed is
    // shared; the message shows the seed before it is multiplied.
    std::mt19937 random(seed * 7919);
    const ref::Restriction restriction = RandomRestriction(random);
    for (int type : {RESTRICT_ONLY, RESTRICT_BOTH})
      ASSERT_TRUE(AgreesWithReference(type, restriction))
          << "seed " << seed << ": " << Describe(restriction, type == RESTRICT_ONLY ? "<=" : "<=>");
  }
}

}  // namespace
