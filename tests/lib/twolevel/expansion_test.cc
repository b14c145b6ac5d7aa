// Expansion of sets and where clauses, and the analysis that follows it,
// run in the compiler's order on rule files read from strings.
#include <string>
#include <vector>

#include "core/network.h"
#include "lib/twolevel/analysis.h"
#include "lib/twolevel/expansion.h"
#include "lib/twolevel/label_values.h"
#include "tests/calculus/live_cells.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarTest;

// Runs rule files held in strings through the compiler's phases and compares what each phase
// leaves in the global grammar. Expand parses, collects the names, expands the sets and splits the
// rules into subrules; Analyse goes on to the feasible pairs and the networks of the pair
// patterns, unless expansion reported an error. Cases and Names turn the resulting cells and
// alphabets into short strings for the tables. The phases share rule_list, sets_list, the label
// values and grammar_error, so their order is fixed and results are read before the next file is
// parsed.
class ExpansionTest : public GrammarTest {
 protected:
  // The tables leave both switches at the value of their last row; they are global, so they are
  // put back before another test can see them.
  void TearDown() override {
    set_resolve_switch(1);
    set_closed_sigma_switch(0);
    GrammarTest::TearDown();
  }

  // Reads the file (errors or not) and expands it; the expansion's output.
  static std::string Expand(const std::string &text) {
    Parse(text);
    // From here on the flag tells of expansion alone. An error counted while parsing still shows
    // in grammar_parse_failed, and the phases below run in spite of it.
    grammar_error = 0;
    testing::internal::CaptureStdout();
    collect_set_and_def_names();
    expand_sets(sets_list);
    make_subrules();
    return testing::internal::GetCapturedStdout();
  }

  // Expansion, then the analysis when the expansion had no error.
  static std::string Analyse(const std::string &text) {
    std::string out = Expand(text);
    // After an expansion error the analysis is not run, so the text returned holds the expansion's
    // messages and nothing else.
    if (grammar_error) return out;
    // GoogleTest allows one capture of stdout at a time. Expand has ended its own, so a second one
    // starts here and the two texts are joined.
    testing::internal::CaptureStdout();
    make_feasible_pairs();
    interpret_implied_defs();
    return out + testing::internal::GetCapturedStdout();
  }

  // "center: left_right, left_right" for each subrule of the rule.
  static std::vector<std::string> Cases(const RULE *rule) {
    std::vector<std::string> out;
    for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) {
      std::string text = re_text(subrule->center);
      text += ':';
      int contexts = 0;
      for (CONTEXT *context = subrule->contexts; context != nullptr; context = context->next, contexts++)
      {
        text += ' ';
        text += re_text(context->left);
        text += '_';
        text += re_text(context->right);
      }
      // The stored count has to agree with the length of the list. A context with two empty sides
      // prints as a bare "_", so a subrule for a with one such context reads "a: _".
      EXPECT_EQ(subrule->n_contexts, contexts) << text;
      out.push_back(text);
    }
    return out;
  }

  static std::string Names(ALPH *alph) {
    std::string out;
    ALPH_ITERATOR it;
    start_alph_iterator(&it, alph);
    // The names come out in the iterator's order, which the expected strings rely on; NO_LABEL
    // ends the walk, and an empty alphabet gives an empty string.
    for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it))
    {
      if (!out.empty()) out += ' ';
      out += make_re_name(id);
    }
    return out;
  }

  static uint32_t Id(const char *name) { return name_to_label(name); }
};

TEST_F(ExpansionTest, WhereClausesGiveTheirCases) {
  struct Case {
    const char *rule;
    // With 0, a lone variable over a, b and c stays one subrule with the center "a | b | c". If
    // the variable also stands in a context the cases are split all the same, since a must go with
    // a and b with b.
    int resolve;
    std::vector<std::string> cases;
  };
  // Values of variables in the center make subrules; values of variables found only in the
  // contexts make more contexts inside each subrule. So X in (a b c) with Y in (d e f) on the
  // right gives three subrules of three contexts. MATCHED pairs the values by position and leaves
  // one context each; MIXED drops the combinations where two variables have the same value.
  const Case table[] = {
      {"X <= _ Y ; where X in (a b c) Y in (d e f) matched ;", 1, {"a: _d", "b: _e", "c: _f"}},
      {"X <= _ Y ; where X in (a b c) Y in (d e f) ;",
       1,
       {"a: _d _e _f", "b: _d _e _f", "c: _d _e _f"}},
      {"X Y <= _ ; where X in (a b) Y in (c d) ;", 1, {"a c: _", "a d: _", "b c: _", "b d: _"}},
      {"X Y <= _ ; where X in (a b) Y in (a b) mixed ;", 1, {"a b: _", "b a: _"}},
      {"X Y <= _ ; where X in (a b c) Y in (a b c) mixed ;",
       1,
       {"a b: _", "a c: _", "b a: _", "b c: _", "c a: _", "c b: _"}},
      {"X <= _ Y ; where X in (a b c) Y in (a b c) mixed ;", 1, {"a: _b _c", "b: _a _c", "c: _a _b"}},
      {"a <= X _ Y ; where X in (a b) Y in (a b) mixed ;", 1, {"a: a_b b_a"}},
      {"a <= X _ Y ; where X in (b c) Y in (d e) matched ;", 1, {"a: b_d c_e"}},
      {"X <= _ ; where X in V ;", 1, {"a: _", "b: _", "c: _", "d: _"}},
      {"X <= _ ; where X in (a b) matched ;", 1, {"a: _", "b: _"}},
      {"X <= _ ; where X in (a b c) matched ;", 0, {"a | b | c: _"}},
      {"X c <= _ ; where X in (a) matched ;", 0, {"a c: _"}},
      {"X <= _ X ; where X in (a b) matched ;", 0, {"a: _a", "b: _b"}},
      {"X:b <= _ ; where X in (a b) ;", 1, {"a:b: _", "b: _"}},
      {"X:0 <= _ ; where X in (a 0) ;", 1, {"a:0: _", "0: _"}},
      {"b:X <= _ ; where X in (a b) ;", 1, {"b:a: _", "b: _"}},
  };
  for (const Case &c : table) {
    set_resolve_switch(c.resolve);
    const std::string out =
        Expand(std::string("Alphabet a b c d e f ; Sets V = a b c d ; Rules \"r\" ") + c.rule + "\n");
    EXPECT_EQ(grammar_error, 0) << c.rule << out;
    // Cases follows rule_list without a check, so the test stops here if there is no rule.
    ASSERT_NE(rule_list, nullptr) << c.rule;
    EXPECT_EQ(Cases(rule_list), c.cases) << c.rule;
    // The variables' values are released with the expansion.
    for (RE_CELL *variable = rule_list->where->variables; variable != nullptr; variable = variable->next)
      EXPECT_EQ(variable->alph, nullptr) << c.rule;
  }
}

TEST_F(ExpansionTest, WhereClauseErrors) {
  struct Case {
    const char *rule;
    const char *out;
  };
  // MATCHED and MIXED both refuse three values against two. The last row has equal counts, but
  // three variables cannot all differ when there are two values to share.
  const Case table[] = {
      {"X <= _ Y ; where X in (a b c) Y in (d e) matched ;",
       "*** Error in \"r\"\n    In MATCHED mode variables must have the same number of values.\n"},
      {"X Y <= _ ; where X in (a b c) Y in (d e) mixed ;",
       "*** Error in \"r\"\n    In MIXED mode variables must have. the same number of values.\n"},
      {"X Y Z <= _ ; where X in (a b) Y in (c d) Z in (e f) mixed ;",
       "*** Error in \"r\"\n    More variables than values in MIXED mode.\n"},
  };
  for (const Case &c : table) {
    const std::string out = Expand(std::string("Alphabet a b c d e f ; Rules \"r\" ") + c.rule + "\n");
    EXPECT_EQ(out, c.out) << c.rule;
    EXPECT_EQ(grammar_error, 1) << c.rule;
    // The failed expansion still leaves the rule with one subrule, not an empty list or a partial
    // set of cases.
    EXPECT_EQ(Cases(rule_list).size(), 1u) << c.rule;
  }
}

TEST_F(ExpansionTest, SetsOfSetsExpandOneLevelSortedWithoutDuplicates) {
  // U names the later set W and V the later set U: each gets the members
  // its member set has when it is expanded (V: a, then U as written).
  Expand("Alphabet a b c ; Sets V = a U a ; U = W c ; W = b c ; Rules \"r\" a <= _ ;");
  EXPECT_EQ(grammar_error, 0);
  ASSERT_NE(sets_list, nullptr);
  // V is expanded first, while U still reads "W c". It therefore gets the name W and not W's
  // members, and the second a is dropped.
  EXPECT_EQ(Names(sets_list->alph), "W a c");
  // U takes b and c from W, which is written without nested sets; its own c is then a duplicate
  // and goes.
  EXPECT_EQ(Names(sets_list->next->alph), "b c");
  // The value bound to the label U shows the same expanded members as the list of sets.
  EXPECT_EQ(Names(label_value(Id("U")).alph), "b c");
  const std::string out = Expand("Alphabet a ; Sets V = a D ; Definitions D = a ; Rules \"r\" a <= _ ;");
  EXPECT_EQ(out, "Error: \"D\" cannot appear in the definition of set \"V\"\n  because it is defined as a context.\n");
  EXPECT_EQ(grammar_error, 1);
}

TEST_F(ExpansionTest, FeasiblePairsAndImpliedDefinitions) {
  struct Case {
    const char *file;
    // With 0 the feasible pairs also hold "?"; with 1 they are just the pairs and symbols of the
    // file.
    int closed_sigma;
    const char *feasible;
    const char *pattern;   // a pattern whose implied pairs are checked, or null
    const char *implied;   // its network's labels
    const char *out;
  };
  // A pattern stands for the feasible pairs that fit it on both sides. With V = a e and the pairs
  // e, a:0, e:0 and a:e, V:0 gives a:0 and e:0, while V alone gives e and a:e, because 0 is not in
  // V. The boundary "#:" brings in #:0 when the file declares no pair for #, but uses #:x when
  // that is declared. A diacritic d adds d:0.
  const Case table[] = {
      {"Alphabet a:b ; Rules \"r\" a:b <= c _ ;", 0, "? c a:b", nullptr, nullptr, ""},
      {"Alphabet a:b ; Rules \"r\" a:b <= c _ ;", 1, "c a:b", nullptr, nullptr, ""},
      {"Alphabet a:0 e e:0 ; Sets V = a e ; Rules \"r\" V:0 <= _ ; \"s\" V <= _ ;", 0, "? e a:0 e:0", "V:0",
       "a:0 e:0", ""},
      {"Alphabet a:0 e e:0 a:e ; Sets V = a e ; Rules \"r\" V <= _ ;", 0, "? e a:0 e:0 a:e", "V", "e a:e", ""},
      {"Alphabet a ; Rules \"r\" x: <= _ ;", 0, "? a", "x:", "", "Error: No realizations for \"x:\".\n"},
      {"Alphabet a ; Rules \"r\" :a <= _ ;", 0, "? a", ":a", "a", ""},
      {"Alphabet a b ; Sets V = a ; Definitions Def = a ; Rules \"r\" Def: <= _ ;", 0, "? a b", "Def:", "",
       "Error: \"Def:\" is an illegal pair because \"Def\" defined as a context.\n"},
      {"Alphabet a b ; Sets V = a ; Definitions Def = a ; Rules \"r\" Def:V <= _ ;", 0, "? a b", "Def:V", "",
       "Error: \"Def:V\" is an illegal pair because \"Def\" defined as a context.\n"},
      {"Alphabet a b ; Sets V = a ; Definitions Def = a ; Rules \"r\" Def:b <= _ ;", 0, "? a b Def:b", nullptr,
       nullptr, ""},
      {"Alphabet a ; Rules \"r\" #: <= _ ;", 0, "? a #:0", "#:", "#:0", ""},
      {"Alphabet a #:x ; Rules \"r\" #: <= _ ;", 0, "? a #:x", "#:", "#:x", ""},
      {"Alphabet a ; Rules \"r\" a <= .#. _ ;", 0, "? a", nullptr, nullptr, ""},
      {"Alphabet a #:0 ; Rules \"r\" a <= .#. _ ;", 0, "? a #:0", nullptr, nullptr,
       "\n*** Error: Sorry. The convention of using .#. to mark the start or\n"
       "the end of a string is not compatible with having #:0 or #: as symbols\n"
       "because they were previously used for the same purpose as .#. is now.\n"
       "Please use ## as a compound boundary in in the lexicon instead of #.\n"},
      {"Alphabet a ; Diacritics d ; Rules \"r\" a <= _ ;", 0, "? a d:0", nullptr, nullptr, ""},
  };
  for (const Case &c : table) {
    set_closed_sigma_switch(c.closed_sigma);
    const std::string out = Analyse(c.file);
    EXPECT_EQ(out, c.out) << c.file;
    // Each row that prints something is an error row, so the flag follows from the text.
    EXPECT_EQ(grammar_error, c.out[0] != '\0' ? 1 : 0) << c.file;
    EXPECT_EQ(Names(feasible_pairs), c.feasible) << c.file;
    if (c.pattern == nullptr) continue;
    uint32_t pattern = NO_LABEL;
    // The pattern is found by its printed name among the labels marked as pair patterns; the
    // membership test comes first so that other labels are passed over.
    for (uint32_t id = 0; id < LABEL_MAP->count; id++)
      if (sigma_member(pair_patterns, id) && std::string(make_re_name(id)) == c.pattern) pattern = id;
    ASSERT_NE(pattern, NO_LABEL) << c.file;
    const LABEL_VALUE value = label_value(pattern);
    // A pattern without realizations, or one refused as illegal, still gets a network as its
    // value, one with no labels.
    ASSERT_EQ(value.kind, LABEL_VALUE_NET) << c.file;
    EXPECT_EQ(Names(value.net->labels), c.implied) << c.file;
  }
}

TEST_F(ExpansionTest, WrittenNamesAndEncodings) {
  uint32_t ab = NO_LABEL;
  // Interned first, so that there is a label to compare both "ab" and "%ab" with: the percent sign
  // takes away a special meaning and changes nothing where there is none.
  intern_thin_symbol(&ab, "ab");
  const struct {
    const char *name;
    uint32_t label;
  } names[] = {{"0", EPSILON}, {"?", OTHER}, {"%0", '0'}, {"%?", '?'}, {"%", '%'}, {"%%", '%'}, {"ab", ab},
               {"%ab", ab}, {"a", 'a'}};
  for (const auto &n : names) EXPECT_EQ(name_to_label(n.name), n.label) << n.name;
  // The loop writes to the global context itself, so a copy is kept to restore it.
  FSM_CONTEXT saved = fsm_context;
  // Mode 1 gives encoding 1; the other modes tried here, among them 0 and 7, give 2.
  for (const auto &[mode, encoding] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{0, 2}, std::pair{7, 2}}) {
    set_fileinfo_encoding(mode, &fsm_context);
    EXPECT_EQ(fsm_context.in_encoding, encoding) << mode;
    EXPECT_EQ(fsm_context.out_encoding, encoding) << mode;
  }
  fsm_context = saved;
}

// Every stopping point, then the next read: whatever the phases made is
// released exactly once (the sanitizer build catches a second release).
TEST_F(ExpansionTest, EveryStopReleasesWhatThePhasesMade) {
  const char *const files[] = {
      "Alphabet a ; Rules \"r\" a <= ",                                                // syntax error
      "Alphabet a ; Sets V = a ; V = a ; Rules \"r\" X <= _ ; where X in V ;",         // counted error
      "Alphabet a b ; Rules \"r\" X <= _ Y ; where X in (a b) Y in (a) matched ;",     // stops at expansion
      "Alphabet a ; Sets V = a ; Definitions D = a ; Rules \"r\" x: V <= D _ ;",       // stops at analysis
      ("Alphabet a b a:0 ; Sets V = a b ; W = V a ; Definitions D = V:0 | b ; E = D D* ;\n"
       "Rules \"r\" X:0 <= D _ E ; where X in W ;\n\"s\" V:b <= _ E .#. ;"),  // completes
  };
  // The second round runs the file with the syntax error straight after the one that completes, so
  // leftovers of a full run meet an early stop.
  for (int round = 0; round < 2; round++) {
    for (const char *file : files) {
      // Storage of the previous file is released before counting; otherwise its cells would be in
      // the base count and hide a leak.
      reset_grammar_storage();
      const int64_t before = LiveNetworkCells();
      Analyse(file);
      // Both flags are needed: Expand clears grammar_error after parsing, so a parse failure is
      // visible only in the second one.
      if (!grammar_error && !grammar_parse_failed) {
        testing::internal::CaptureStdout();
        compile_definitions();
        testing::internal::GetCapturedStdout();
      }
      reset_grammar_storage();
      EXPECT_EQ(LiveNetworkCells(), before) << file;
    }
  }
  // The complete file compiled its definitions into independent networks.
  Analyse(files[4]);
  EXPECT_EQ(grammar_error, 0);
  testing::internal::CaptureStdout();
  compile_definitions();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Compiling definitions:\n \"D\" \"E\"\n");
  EXPECT_EQ(label_value(name_to_label("D")).kind, LABEL_VALUE_NET);
  EXPECT_EQ(label_value(name_to_label("E")).kind, LABEL_VALUE_NET);
}

}  // namespace
