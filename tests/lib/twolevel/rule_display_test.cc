// Rule names and the tables of rule transducers: quotes around names, the
// display names of labels and their widths, an illegal numbering base.
#include <string>

#include "core/context.h"
#include "core/label_map.h"
#include "lib/twolevel/analysis.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_display.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarTest;

class RuleDisplayTest : public GrammarTest {};

// A pair needs two quote characters, one at each end. A lone quote therefore stays as it is, while
// two quotes with nothing between them leave an empty string.
TEST_F(RuleDisplayTest, QuotesAreStrippedOnlyInPairs) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {{"\"r1\"", "r1"}, {"\"\"", ""}, {"\"", "\""}, {"\"a", "\"a"}, {"a\"", "a\""}, {"r1", "r1"},
               {"\"a b\"", "a b"}};
  for (const auto &c : cases) {
    // The stripping happens inside the buffer, so each case needs a writable copy. The result is
    // read as a C string because the std::string still holds its old length.
    std::string text = c.in;
    strip_quotes(text.data());
    EXPECT_STREQ(text.c_str(), c.out) << c.in;
  }
}

TEST_F(RuleDisplayTest, RulesAreFoundWithOrWithoutQuotes) {
  ASSERT_EQ(Parse("Alphabet a b a:b ;\nRules\n\"one\" a:b <=> _ b ;\n\"two words\" a:b => _ ;\n").result, 0);
  // Both spellings must reach the same rule, whose stored name has no quotes. The lookup also
  // strips the caller's buffer, which is why the text equals the rule name afterwards.
  for (const char *name : {"one", "\"one\"", "two words", "\"two words\""}) {
    std::string text = name;
    RULE *rule = find_rule(text.data());
    ASSERT_NE(rule, nullptr) << name;
    EXPECT_STREQ(text.c_str(), rule->name);
  }
  // A prefix, a name with an unpaired quote and a name in another case must all miss.
  for (const char *name : {"on", "\"one", "One"}) {
    std::string text = name;
    EXPECT_EQ(find_rule(text.data()), nullptr) << name;
  }
}

TEST_F(RuleDisplayTest, LabelsShowTheirNamesAndWidths) {
  // A null lower side asks for the label of a single symbol; otherwise both sides are interned as
  // a pair.
  auto label = [](const char *upper, const char *lower) {
    uint32_t id = NO_LABEL;
    if (lower == nullptr) return name_to_label(upper);
    intern_label_pair(name_to_label(upper), name_to_label(lower), &id);
    return id;
  };
  uint32_t open = NO_LABEL;
  intern_pair_record(name_to_label("a"), DUMMY_SYMBOL, &open);
  // Widths count characters, not bytes: the two-byte UTF-8 letter has width 1, and "%0:%?" has 2 +
  // 1 + 2 = 5. The percent sign keeps a literal 0 or ? apart from EPSILON and OTHER.
  const struct {
    uint32_t label;
    const char *text;
    int32_t width;
  } cases[] = {
      {EPSILON, "0", 1},          {OTHER, "?", 1},           {DUMMY_SYMBOL, "=", 1},
      {label("%0", nullptr), "%0", 2}, {label("%?", nullptr), "%?", 2}, {label("0a", nullptr), "%0a", 3},
      {label("a", "b"), "a:b", 3}, {label("0", "b"), "0:b", 3}, {label("%0", "%?"), "%0:%?", 5},
      {label("\xc3\xa4", nullptr), "\xc3\xa4", 1}, {open, "a:=", 3},
  };
  for (const auto &c : cases) {
    vantle::PodArray<char> out("test");
    const int32_t width = label_display_name(c.label, out);
    EXPECT_EQ(std::string(out.data(), out.size()), c.text);
    EXPECT_EQ(width, c.width) << c.text;
  }
}

TEST_F(RuleDisplayTest, AnIllegalBaseIsReportedAndReplaced) {
  ASSERT_EQ(Parse("Alphabet a b a:b ;\nRules\n\"r\" a:b <=> _ b ;\n").result, 0);
  // GoogleTest allows one capture per stream at a time, so the compiler's output is collected and
  // dropped before the display is captured.
  testing::internal::CaptureStdout();
  ASSERT_EQ(compile_grammar(), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  display_fsm(rule_list->net, stdout, 2, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, "\n***Illegal parameter to display_fsm()***\n***Detected in set_maxrowwid()***\n");
  // Standard output falls back to numbering from 0.
  EXPECT_NE(out.find("\n0: "), std::string::npos) << out;
  // Numbering that really began at 2 would give a second state the number 3 at the start of a
  // line.
  EXPECT_EQ(out.find("\n3"), std::string::npos) << out;
}

}  // namespace
