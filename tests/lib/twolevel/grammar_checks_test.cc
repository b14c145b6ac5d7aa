// The checks of a rule file's declarations and rules: exact messages, the
// count line and grammar_parse_failed.
#include <string>

#include "lib/twolevel/label_values.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarTest;

// Feeds small rule files to the parser and checks what it reports about declarations and rules.
// Parse gives back the printed text and the parser's result, while grammar_parse_failed and the
// label values are read from the global grammar afterwards. The first test compares the whole
// output, the second looks at the marks left on labels once parsing is over, and the third
// searches the output for one message. Each file is parsed afresh, so the rows do not depend on
// each other.
class ChecksTest : public GrammarTest {};

TEST_F(ChecksTest, ErrorFilesPrintTheirMessagesAndCount) {
  struct Case {
    const char *file;
    const char *out;
    int failed;
    // The parser's return value, which is not the same as failure. Errors in declarations,
    // Attention clauses and centers are counted and parsing goes on, giving failed 1 with result
    // 0; an error in the variables of a where clause gives 1 for both.
    int result;
  };
  // Section words are printed as the sections are reached, so the place of a message shows when
  // its check runs. An Attention error comes before the rule's name and an error in the center
  // after it. The count line ends the output when there are errors, with "error" for one and
  // "errors" for two; warnings alone print no such line.
  const Case cases[] = {
      {"Alphabet a ; Sets V = a .#. ; Rules \"r\" V <= _ ;",
       "Alphabet... Sets...\n*** Error: '.#.' means the start or the end of a string.\n"
       "It is legal only in the context part of a rule.\n Rules...\n  \"r\"\n\n1 error found.\n",
       1, 0},
      {"Alphabet V ; Sets V = a ; Rules \"r\" a <= _ ;",
       "Alphabet... Sets...\n*** Error: \"V\" used before it is defined.\n Rules...\n  \"r\"\n\n1 error found.\n", 1,
       0},
      {"Alphabet a ; Definitions X = a ; X = a a ; Rules \"r\" a <= _ ;",
       "Alphabet... Definitions...\n*** Error: Multiple definitions for \"X\".\n Rules...\n  \"r\"\n\n1 error found.\n",
       1, 0},
      {"Alphabet a ; Definitions X = X a ; Rules \"r\" a <= _ ;",
       "Alphabet... Definitions...\n*** Error: \"X\" used before it is defined.\n Rules...\n  \"r\"\n\n1 error found.\n",
       1, 0},
      {"Alphabet a ; Rules \"r\" Attention = (x) a <= _ ;",
       "Alphabet... Rules...\n\n*** Error: Attention clause is meaningless without diacritics..\n  \"r\"\n\n"
       "1 error found.\n",
       1, 0},
      {"Alphabet a ; Diacritics d e ; Rules \"r\" Attention = (d x) a <= _ ;",
       "Alphabet... Diacritics... Rules...\n\n*** Error: Bad Attention clause..\n'x' was not declared as a diacritic.\n"
       "  \"r\"\n\n1 error found.\n",
       1, 0},
      {"Alphabet a ; Diacritics d e ; Rules \"r\" Attention = (e) a <= _ ;",
       "Alphabet... Diacritics... Rules...\n  \"r\"\n", 0, 0},
      {"Alphabet a ; Rules \"r\" a .#. <= _ ;",
       "Alphabet... Rules...\n  \"r\"\n\n*** Error: '.#.' means the start or the end of a string.\n"
       "In rule \"r\" it occurs in the center part of the rule.\n\n1 error found.\n",
       1, 0},
      // A suspicious symbol is a warning, not counted.
      {"Alphabet a .# ; Rules \"r\" a <= .# _ ;",
       "Alphabet... Rules...\n  \"r\"\n*** Warning: Suspicious symbol, \".#\" in rule \n    \"r\". \n"
       "    Should it be \".#.\" instead?\n",
       0, 0},
      {"Alphabet a #. ; Definitions D = a #. ; Rules \"r\" a <= _ D ;",
       "Alphabet... Definitions... Rules...\n  \"r\"\n*** Warning: Suspicious symbol, \"#.\" in definition \"D\".\n"
       "    Should it be \".#.\" instead?\n",
       0, 0},
      {"Alphabet a ; Rules \"r\" a <= _ ; where X in (a b) ;",
       "Alphabet... Rules...\n  \"r\"\n*** Error: Variable \"X\" doesn't occur in rule\n    \"r\".\n\n1 error found.\n", 1,
       1},
      {"Alphabet a ; Rules \"r\" X <= _ ; where X in (a b) X in (c) ;",
       "Alphabet... Rules...\n  \"r\"\n*** Error: Variable \"X\" is multiply defined in rule\n    \"r\".\n\n"
       "1 error found.\n",
       1, 1},
      {"Alphabet a ; Rules \"r\" X <= _ ; where X in (X b) ;",
       "Alphabet... Rules...\n  \"r\"\n*** Error: In rule \"r\"\n   variable \"X\" occurs as value of variable \"X\".\n\n"
       "1 error found.\n",
       1, 1},
      {"Alphabet a ; Rules \"r\" X:0 <= _ ; where X in (a:b c) ;",
       "Alphabet... Rules...\n  \"r\"\n*** Error: In rule \"r\"\n    variable \"X\" occurs in a symbol pair. Therefore,\n"
       "    it cannot range over \"a:b\" -- another symbol pair.\n\n1 error found.\n",
       1, 1},
      // A pair value is fine where the variable stands alone.
      {"Alphabet a ; Rules \"r\" X <= _ ; where X in (a:b c) ;", "Alphabet... Rules...\n  \"r\"\n", 0, 0},
      {"Alphabet a ; Restricted a ; Restricted b ; Sets V = a ; Sets W = a ; Rules \"r\" a <= _ ;",
       "Alphabet... Restricted...\n*** Error: Multiple Restrictions declarations.\n Restricted... Sets...\n"
       "*** Error: Multiple Sets declarations.\n Sets... Rules...\n  \"r\"\n\n2 errors found.\n",
       1, 0},
      // Progress words on one line, then the quoted rule names; no count line.
      {"Alphabet a b ; Sets V = a b ; Rules \"r1\" a <= _ ; \"r2\" b <= _ ;",
       "Alphabet... Sets... Rules...\n  \"r1\" \"r2\"\n", 0, 0},
  };
  for (const Case &c : cases) {
    const Parsed parsed = Parse(c.file);
    // The whole text is compared, line breaks included, so a change of order or spacing in the
    // messages shows up here.
    EXPECT_EQ(parsed.out, c.out) << c.file;
    EXPECT_EQ(grammar_parse_failed, c.failed) << c.file;
    EXPECT_EQ(parsed.result, c.result) << c.file;
  }
}

TEST_F(ChecksTest, DeclarationMarks) {
  // A set with the boundary is still defined; a used symbol of the
  // declarations plays no part in the rules.
  ASSERT_EQ(Parse("Alphabet a b:c ; Sets V = a .#. ; Rules \"r\" V <= _ ;").result, 0);
  uint32_t v = NO_LABEL, a = NO_LABEL, b = NO_LABEL;
  // Interning a name the parser has already seen gives the same label, so the values read below
  // are the ones the parser left.
  intern_thin_symbol(&v, "V");
  intern_thin_symbol(&a, "a");
  intern_thin_symbol(&b, "b");
  // V keeps its kind as a set although one of its members was refused.
  EXPECT_EQ(label_value_kind(v), LABEL_VALUE_ALPH);
  EXPECT_EQ(label_value_kind(a), LABEL_VALUE_NONE);
  // b occurs just as the upper side of b:c. Like a, it was marked as used while the declarations
  // were read, and that mark must be gone by now.
  EXPECT_EQ(label_value_kind(b), LABEL_VALUE_NONE);
}

TEST_F(ChecksTest, UsedMarksComeFromDeclarationsAndDefinientia) {
  struct Case {
    const char *file;
    const char *used;  // the name reported as used before definition, or null
  };
  // Both sides of a declared pair count as used: c in the alphabet's b:c, and b in the restricted
  // one. A name inside brackets and a star is found too, as E is in [E a]*. The last two rows
  // report nothing, because E is defined without an earlier use and V is defined before D uses it.
  const Case cases[] = {
      {"Alphabet b:c ; Sets c = a ; Rules \"r\" a <= _ ;", "c"},
      {"Alphabet a ; Restricted b:c ; Sets b = a ; Rules \"r\" a <= _ ;", "b"},
      {"Alphabet a ; Definitions D = [E a]* ; E = a ; Rules \"r\" a <= _ ;", "E"},
      {"Alphabet a ; Definitions D = a^2 ; E = a ; Rules \"r\" a <= _ ;", nullptr},
      {"Alphabet a ; Sets V = a ; Definitions D = V ; Rules \"r\" a <= _ ;", nullptr},
  };
  for (const Case &c : cases) {
    const Parsed parsed = Parse(c.file);
    const std::string expected =
        c.used == nullptr ? "" : "\n*** Error: \"" + std::string(c.used) + "\" used before it is defined.\n";
    // Rows without a name must print no error at all. For the others the message is searched for
    // with its leading line break, and the rest of the output is left open.
    if (c.used == nullptr)
      EXPECT_EQ(parsed.out.find("*** Error"), std::string::npos) << c.file << parsed.out;
    else
      EXPECT_NE(parsed.out.find(expected), std::string::npos) << c.file << parsed.out;
  }
}

}  // namespace
