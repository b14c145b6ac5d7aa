// Compiling rules by operator: each small grammar's transducer against the
// pair strings it must accept and reject.
#include <sstream>
#include <string>
#include <vector>

#include "core/label_map.h"
#include "core/network.h"
#include "lib/twolevel/analysis.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_components.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarTest;

class RuleCompileTest : public GrammarTest {
 protected:
  // Walks the rule's (deterministic) transducer over blank-separated pair
  // labels, each through its class representative (as OTHER when the
  // transducer's sigma lacks it).
  static bool Accepts(const RULE *rule, const std::string &pairs) {
    NETWORK *net = rule->net;
    std::istringstream words(pairs);
    std::string name;
    STATE *state = net->start;
    while (state != nullptr && words >> name) {
      const uint32_t label = Label(name);
      uint32_t walked = class_representative(rule->partition, label);
      if (!sigma_member(net->sigma, walked)) walked = OTHER;
      STATE *next = nullptr;
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
        if (arc_label(arc) == walked) next = arc->destination;
      state = next;
    }
    return state != nullptr && final_state_p(state);
  }
  struct Case {
    const char *rules;
    std::vector<const char *> accepted;
    std::vector<const char *> rejected;
  };
  void Check(const char *declarations, const std::vector<Case> &cases) {
    for (const Case &c : cases) {
      std::string out;
      ASSERT_EQ(Compile(std::string("Alphabet ") + declarations + " ;\nRules\n" + c.rules + "\n", &out), 0)
          << c.rules << "\n" << out;
      NETWORK *net = rule_list->net;
      ASSERT_NE(net, nullptr) << c.rules;
      for (const char *w : c.accepted) EXPECT_TRUE(Accepts(rule_list, w)) << c.rules << " should accept " << w;
      for (const char *w : c.rejected) EXPECT_FALSE(Accepts(rule_list, w)) << c.rules << " should reject " << w;
    }
  }
};

TEST_F(RuleCompileTest, OperatorsAcceptAndRejectPairStrings) {
  for (int closed : {0, 1}) {
    SCOPED_TRACE(closed ? "closed sigma" : "open sigma");
    set_closed_sigma_switch(closed);
    Check("a b c a:b", {
      {"\"r\" a:b => c _ ;", {"c a:b", "c a", "a", "", "c a:b c a:b"}, {"a:b", "b a:b", "c a:b a:b"}},
      {"\"r\" a:b <= c _ ;", {"c a:b", "b a", "a:b", "a"}, {"c a", "a:b c a"}},
      {"\"r\" a:b <=> c _ ;", {"c a:b", "b a", "a"}, {"a:b", "c a", "b a:b"}},
      {"\"r\" a:b /<= c _ ;", {"a:b", "b a:b", "c a"}, {"c a:b", "a c a:b"}},
      {"\"r\" a:b => c _ ; b _ ;", {"c a:b", "b a:b", "c a:b b a:b", "a"}, {"a a:b", "c a:b a a:b", "a:b"}},
      {"\"r\" a:b => c _ ; b _ ; _ c ;", {"c a:b", "b a:b", "a:b c", "a a:b c"}, {"a a:b", "a:b a"}},
      {"\"r\" a:b => c _ c ; b _ b ;", {"c a:b c", "b a:b b"}, {"c a:b b", "b a:b c", "c a:b"}},
      {"\"r\" a:b => .#. _ ;", {"a:b c", "a:b"}, {"c a:b", "a a:b"}},
      {"\"r\" a:b => _ .#. ;", {"c a:b", "a:b"}, {"a:b c"}},
      {"\"r\" a:b <= .#. _ ;", {"a:b c", "c a"}, {"a", "a c"}},
      {"\"r\" a:b => ? _ ;", {"c a:b", "a a:b"}, {"a:b"}},
      // A center of two pairs with several contexts: each occurrence
      // stands in one of them, also one that overlaps another.
      {"\"r\" a:b a:b => c _ ; b _ ;",
       {"c a:b a:b", "b a:b a:b", "a:b", "c a:b a:b b a:b a:b", "a:b c a:b"},
       {"a:b a:b", "a a:b a:b", "c a:b a:b a:b", "c a:b a:b a a:b a:b"}},
      {"\"r\" a:b c => b _ ; .#. _ ; _ c ;", {"a:b c", "b a:b c", "a a:b c c"}, {"a a:b c", "c a:b c b"}},
      {"\"r\" a:b a:b /<= c _ ; b _ ;", {"a:b a:b", "a a:b a:b", "c a:b"}, {"c a:b a:b", "a b a:b a:b"}},
    });
  }
  set_closed_sigma_switch(0);
}

TEST_F(RuleCompileTest, InsertionCentersAtEmptyContextSides) {
  Check("a b 0:e", {
      {"\"r\" 0:e <= a _ b ;", {"a 0:e b", "b a", "a a"}, {"a b", "b a b"}},
      {"\"r\" 0:e <= _ b ;", {"0:e b", "a 0:e b", "a"}, {"b", "a b", "0:e b b"}},
      {"\"r\" 0:e <= a _ ;", {"a 0:e", "a 0:e b", "b"}, {"a", "a b", "b a"}},
  });
  // A second insertion pair does not make the first one's rule forbid
  // every b.
  Check("a b 0:e 0:i", {
      {"\"r\" 0:e <= _ b ;", {"0:e b", "a 0:e b"}, {"b", "0:i b"}},
  });
  // The other insertion pair is an alternative: it may not stand for the
  // center in its context.
  Check("a d 0:c 0:a", {
      {"\"r\" 0:c <= d _ a ;", {"d 0:c a", "a 0:a d", "d 0:c 0:a a"}, {"d a", "d 0:a a"}},
      {"\"r\" 0:c <=> d _ a ;", {"d 0:c a", "a 0:a d"}, {"d 0:a a", "a 0:c d"}},
      {"\"r\" 0:c <= _ a ;", {"0:c a", "d 0:c a"}, {"0:a a", "d 0:a a", "a"}},
      {"\"r\" 0:c <= d _ ;", {"d 0:c", "d 0:c a"}, {"d 0:a", "d 0:a a", "d"}},
  });
}

TEST_F(RuleCompileTest, TermComplementsBesideTheBoundary) {
  // \k and [? - k] never match k, also where .#. leaves k on no arc of
  // the context.
  for (int closed : {0, 1}) {
    SCOPED_TRACE(closed ? "closed sigma" : "open sigma");
    set_closed_sigma_switch(closed);
    Check("c e k e:c e:k", {
        {"\"r\" e:c <= c _ \\k .#. ;", {"c e k", "c e:c c", "k e c"}, {"c e c", "c e:k e"}},
        {"\"r\" e:c <= c _ [? - k] .#. ;", {"c e k", "c e:c c"}, {"c e c"}},
        {"\"r\" e:c <= .#. \\k _ ;", {"k e", "k e c", "c e:c"}, {"c e", "e e k"}},
        {"\"r\" e:c <= .#. [? - k] _ c ;", {"k e c", "c e k"}, {"c e c"}},
        {"\"r\" e:c => c _ \\k .#. ;", {"c e:c c", "c e k"}, {"c e:c k", "c e:c"}},
        {"\"r\" e:c => .#. \\k _ ;", {"c e:c", "e e:c k"}, {"k e:c", "e:c"}},
        {"\"r\" e:c /<= .#. \\k _ ;", {"k e:c", "e:c"}, {"c e:c"}},
        {"\"r\" e:c /<= _ \\k .#. ;", {"e:c k", "e:c"}, {"e:c c", "k e:c e"}},
    });
  }
  set_closed_sigma_switch(0);
}

TEST_F(RuleCompileTest, AClosedSigmaRefusesUnknownPairs) {
  // With a closed sigma the transducer has no OTHER arc: an unknown pair
  // such as z is refused. With an open sigma it travels as OTHER.
  set_closed_sigma_switch(1);
  Check("a x:y", {{"\"r\" x:y => a _ ;", {"a x:y", "a", "a x:y a x:y"}, {"z", "a z", "x:y", "a z x:y"}}});
  EXPECT_EQ(rule_list->net->num_states, 2);
  EXPECT_FALSE(sigma_member(rule_list->net->sigma, OTHER));
  testing::internal::CaptureStdout();
  print_eqv_partition(rule_list->partition, stdout, 78, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "((a) (x:y))\n");
  // Feasible pairs that no component names share a class of their own.
  Check("a b c x:y", {{"\"r\" x:y /<= .#. _ .#. ;", {"a", "b c", "x:y a"}, {"x:y", "z"}}});
  set_closed_sigma_switch(0);
  Check("a x:y", {{"\"r\" x:y => a _ ;", {"z", "a z", "a x:y z"}, {"x:y", "z x:y"}}});
}

TEST_F(RuleCompileTest, DiacriticsAreIgnoredInContextsUnlessAttended) {
  Check("a b c a:b ; Diacritics d", {
      {"\"r\" a:b => c _ ;", {"c a:b", "c d:0 a:b", "c d:0 d:0 a:b"}, {"d:0 a:b", "c a d:0 a:b"}},
      {"\"r\" a:b <= c _ ;", {"c d:0 a:b"}, {"c d:0 a"}},
      {"\"r\" Attention = (d) a:b => c _ ;", {"c a:b"}, {"c d:0 a:b"}},
  });
  // The attended diacritic is ignored again in the next rule.
  std::string out;
  ASSERT_EQ(Compile("Alphabet a b c a:b ; Diacritics d ;\nRules\n\"r\" Attention = (d) a:b => c _ ;\n"
                    "\"s\" a:b => c _ ;\n", &out), 0) << out;
  EXPECT_FALSE(Accepts(rule_list, "c d:0 a:b"));
  EXPECT_TRUE(Accepts(rule_list->next, "c d:0 a:b"));
}

TEST_F(RuleCompileTest, ProgressNoticesAndBrackets) {
  struct Progress {
    const char *rules;
    const char *expected;  // a piece of the output
  };
  const Progress cases[] = {
      {"\"r\" a:b => c _ ; b _ ; _ c ;", "    a:b => 3 2 1"},
      {"\"r\" a:b <=> c _ ;", "    a:b <=>"},
      {"\"r\" c <= a _ ;",
       "\n*** Notice: In \"r\""},
      {"\"r\" c <= a _ ;", "\n*** is redundant because the lexical side of \"c\"\n"
                            "    has no other possible surface realization.\n"},
      {"\"r\" c <=> a _ ;", "\n*** the left arrow part is redundant because"},
  };
  for (const Progress &c : cases) {
    std::string out;
    ASSERT_EQ(Compile(std::string("Alphabet a b c a:b ;\nRules\n") + c.rules + "\n", &out), 0) << out;
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.rules << "\n" << out;
  }
  // Three contexts share one marker pair in the label map; no bracket
  // label stays in a transducer.
  std::string out;
  ASSERT_EQ(Compile("Alphabet a b c a:b ;\nRules\n\"r\" a:b => c _ ; b _ ; _ c ;\n", &out), 0);
  for (const char *name : {"<0<", ">0>", "<1<", ">1>", "<2<", ">2>"}) {
    uint32_t id = NO_LABEL;
    intern_thin_symbol(&id, name);
    EXPECT_FALSE(sigma_member(rule_list->net->sigma, id)) << name;
    EXPECT_FALSE(sigma_member(rule_list->net->labels, id)) << name;
  }
  EXPECT_GE(bracket_pairs, 1);
}

TEST_F(RuleCompileTest, ClassesKeepOneRepresentativePerClass) {
  struct Classes {
    const char *rules;
    const char *partition;
  };
  const Classes cases[] = {
      {"\"r\" a:b => c _ ;", "((? a b) (c) (a:b))\n"},
      // The transducer treats a:b as it treats ? and b: one class.
      {"\"r\" a:b <= c _ ;", "((? b a:b) (a) (c))\n"},
      {"\"r\" a:b => [c | b] _ ;", "((? a) (b c) (a:b))\n"},
      // Contexts anchored at both ends have no ?* to name the pairs the
      // rule does not mention: those travel as OTHER, in its class.
      {"\"r\" a:b => .#. _ .#. ;", "((? a b c) (a:b))\n"},
      {"\"r\" a:b <= .#. _ .#. ;", "((? b c a:b) (a))\n"},
      {"\"r\" a:b <=> .#. _ .#. ;", "((? b c) (a) (a:b))\n"},
      {"\"r\" a:b /<= .#. _ .#. ;", "((? a b c) (a:b))\n"},
      {"\"r\" a:b => .#. _ c .#. ; .#. b _ .#. ;", "((? a) (b) (c) (a:b))\n"},
  };
  for (const Classes &c : cases) {
    std::string out;
    ASSERT_EQ(Compile(std::string("Alphabet a b c a:b ;\nRules\n") + c.rules + "\n", &out), 0) << out;
    testing::internal::CaptureStdout();
    print_eqv_partition(rule_list->partition, stdout, 78, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.partition) << c.rules;
    // Every feasible pair has a class (a saved class vector gives each one
    // a class number).
    for (const char *pair : {"?", "a", "b", "c", "a:b"}) {
      bool found = false;
      for (int32_t i = 0; i < rule_list->partition->len; i++) found = found || sigma_member(rule_list->partition->alphs[i], Label(pair));
      EXPECT_TRUE(found) << c.rules << ": " << pair;
    }
    // The transducer has one arc per class at most at each state.
    for (STATE *state = rule_list->net->states; state != nullptr; state = state->next) {
      int arcs = 0;
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) arcs++;
      EXPECT_LE(arcs, rule_list->partition->len) << c.rules;
    }
  }
}

TEST_F(RuleCompileTest, UnconditionalAndAnchoredContexts) {
  for (int closed : {0, 1}) {
    SCOPED_TRACE(closed ? "closed sigma" : "open sigma");
    set_closed_sigma_switch(closed);
    Check("a b c b:0 0:c 0:a", {
      {"\"r1\" a => _ ;", {"a", "a a", "b a"}, {}},
      {"\"r1\" a => _ ; b _ ;", {"a", "a a", "b a"}, {}},
      {"\"r1\" b => _ ;", {"b", "a a", "b a"}, {}},
    });
    Check("a b c b:0 0:c c:a", {
      {"\"r0\" a /<= .#. _ c .#. ;", {"b", "a c b", "c"}, {"a c"}},
      {"\"r0\" a /<= .#. _ c ;", {"b", "b a c", "c"}, {"a c", "a c b"}},
      {"\"r0\" a /<= _ c .#. ;", {"b", "a c b", "c"}, {"a c", "b a c"}},
      {"\"r0\" a /<= .#. _ .#. ;", {"b", "a c", "c"}, {"a"}},
    });
  }
  set_closed_sigma_switch(0);
}
TEST_F(RuleCompileTest, DefectiveRules) {
  struct Defect {
    const char *rules;
    int result;
    const char *expected;  // a piece of the output, or null for no report
  };
  const Defect cases[] = {
      {"\"r\" a:b /<= _ ;", 0, nullptr},
      {"\"r\" a:b => c _ ;", 0, nullptr},
      {"\"r\" a:b => c _ ;\n\"s\" a:b /<= ? _ ; _ ? ; .#. _ .#. ;", 1,
       "\n*** Error: Rule \"s\" \n    is defective.  It disallows\n    a:b\n"},
      {"\"r\" a:b => c _ ;\n\"s\" a:b /<= ? _ ; _ ? ; .#. _ .#. ;", 1,
       "\n*** Warning: The following rules are defective:\n   \"s\"\n"},
      // Every insertion would need another after it.
      {"\"r\" 0:e => _ 0:e ;", 1,
       "\n*** Error: Rule \"r\" \n    is defective.  It disallows\n    0:e\n"
       "    Perhaps the rule requires an infinite progression of \"0:e\"\n"},
  };
  for (const Defect &c : cases) {
    std::string out;
    EXPECT_EQ(Compile(std::string("Alphabet a b c a:b ;\nRules\n") + c.rules + "\n", &out), c.result) << out;
    // The report leaves every compiled center in place.
    for (const RULE *rule = rule_list; rule != nullptr; rule = rule->next)
      for (const SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next)
        EXPECT_NE(subrule->center->net, nullptr) << c.rules;
    if (c.expected == nullptr)
      EXPECT_EQ(out.find("defective"), std::string::npos) << c.rules << "\n" << out;
    else
      EXPECT_NE(out.find(c.expected), std::string::npos) << c.rules << "\n" << out;
  }
}

}  // namespace

namespace {

TEST_F(RuleCompileTest, QuestionMarkOnOneSideOfAPairLeavesItOpen) {
  for (int closed : {0, 1}) {
    SCOPED_TRACE(closed ? "closed sigma" : "open sigma");
    set_closed_sigma_switch(closed);
    Check("a b c a:b a:c c:b", {
      {"\"r\" a:? => c _ ;", {"c a:b", "c a:c", "c a", "b"}, {"a:b", "b a:c", "a"}},
      {"\"r\" ?:b => c _ ;", {"c a:b", "c c:b", "c b", "a"}, {"a:b", "c:b", "a b"}},
      {"\"r\" a:b => a:? _ ;", {"a a:b", "a:c a:b"}, {"b a:b", "c:b a:b"}},
    });
    // ? alone in a center: every feasible pair (and OTHER when sigma is open).
    Check("a b c a:b", {
      {"\"r\" ? /<= c _ ;", {"a c", "b", ""}, {"c a", "c c", "c a:b"}},
    });
  }
  set_closed_sigma_switch(0);
}

}  // namespace

namespace {

TEST_F(RuleCompileTest, RefusalsChangeNothing) {
  struct Refusal {
    const char *file;  // null: no grammar read
    bool compile_first;
    const char *message;
  };
  const Refusal cases[] = {
      {nullptr, false, "No grammar. Please read it in first\n"},
      {"Alphabet a ; Sets V = a ; V = a ; Rules \"r\" a <= _ ;", false, "Please fix errors before compilation.\n"},
      {"Alphabet a b a:b ; Rules \"r\" a:b => b _ ;", true, "Compilation has already been done.\n"},
  };
  for (const Refusal &c : cases) {
    reset_grammar_storage();
    if (c.file != nullptr) Parse(c.file);
    if (c.compile_first) {
      testing::internal::CaptureStdout();
      EXPECT_EQ(compile_grammar(), 0);
      testing::internal::GetCapturedStdout();
    }
    const int32_t status = grammar_status;
    NETWORK *net = rule_list == nullptr ? nullptr : rule_list->net;
    testing::internal::CaptureStdout();
    EXPECT_EQ(compile_grammar(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(grammar_status, status);
    if (rule_list != nullptr) {
      EXPECT_EQ(rule_list->net, net);
    }
  }
}

}  // namespace
