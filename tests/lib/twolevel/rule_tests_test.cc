// The lexical and pair tests over compiled and installed rules, and the
// install of binary rule files: the round trip, and files refused with the
// current grammar kept.
#include <cstdlib>
#include <string>

#include "core/alph.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "formats/net_file_reader.h"
#include "formats/net_file_writer.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_install.h"
#include "lib/twolevel/rule_save.h"
#include "lib/twolevel/rule_tests.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarDirTest;

// Compiled or installed rules live in global state, and the tests put strings through them and
// compare the text that comes out. The PairTest and LexTest wrappers first ask check_test_status
// whether there are rules to run, then join the messages from stdout and the output file into one
// string. Saving, installing and intersecting change or replace the rules behind the wrappers, so
// the tests around those steps record verdicts beforehand and expect the same ones afterwards.
// Refused operations are checked the same way, by showing that the old rules still answer.
const char kGrammar[] =
    "Alphabet a b c d a:b ;\nRules\n\"r1\" a:b <=> _ c ;\n\"r2\" c => _ d ;\n";

// Wraps the library calls that print or take streams, so that a test can compare plain strings.
class RuleTestsTest : public GrammarDirTest {
 protected:
  static void Compile(const std::string &text) {
    const Parsed parsed = Parse(text);
    ASSERT_EQ(parsed.result, 0) << parsed.out;
    grammar_file_name = vantle_strdup("rules.txt", "test");
    testing::internal::CaptureStdout();
    compile_grammar();
    testing::internal::GetCapturedStdout();
  }
  std::string Path(const char *name) const { return dir_ + "/" + name; }

  // The pair test's output (and, on stdout, its messages) as text.
  static std::string PairTest(const std::string &lexical, const std::string &surface, int *result = nullptr) {
    // Capturing starts before the status check because its messages, like some of the pair test's,
    // go to stdout.
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_test_status(stdout), 1);
    FILE *out = tmpfile();
    const int verdict = pair_test_lines(lexical.c_str(), surface.c_str(), out, 0);
    if (result != nullptr) *result = verdict;
    // Messages from stdout come first in the text, whatever the order in which the two streams
    // were written.
    std::string text = testing::internal::GetCapturedStdout() + Contents(out);
    fclose(out);
    return text;
  }
  static std::string LexTest(const std::string &lexical) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_test_status(stdout), 1);
    FILE *out = tmpfile();
    lex_test_line(lexical.c_str(), out, 0);
    std::string text = testing::internal::GetCapturedStdout() + Contents(out);
    fclose(out);
    return text;
  }
  static std::string Contents(FILE *file) {
    std::string text;
    // The file was just written, so its position is at the end; rewinding also allows the change
    // from writing to reading.
    rewind(file);
    // The character stays an int until it has been compared, so that a byte 0xFF is not taken for
    // EOF.
    for (int c = fgetc(file); c != EOF; c = fgetc(file)) text.push_back(static_cast<char>(c));
    return text;
  }
  // 0 when installed.
  static int Install(const std::string &path, std::string *out = nullptr) {
    // The stream belongs to this function, which closes it after the install whether that
    // succeeded or not.
    FILE *file = fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = install_binary_rules(file);
    std::string text = testing::internal::GetCapturedStdout();
    text += testing::internal::GetCapturedStderr();
    if (out != nullptr) *out = text;
    fclose(file);
    return result;
  }
  // The saved file with the class vector of its second network replaced.
  void SaveWithVector(const std::string &path, std::initializer_list<int> classes) {
    ASSERT_EQ(save_binary_rules(path.c_str()), 0);
    FILE *file = fopen(path.c_str(), "rb");
    NV *nets = networks_from_stream(file, nullptr);
    fclose(file);
    ASSERT_NE(nets, nullptr);
    SEQUENCE *vector = make_sequence(static_cast<int32_t>(classes.size()), OBJECT_INTEGER);
    int32_t i = 0;
    for (int c : classes) vector->items.numbers[i++] = c;
    // The old property is unlinked and freed first, so that the network carries only the new
    // vector.
    free_prop(remove_prop(EQV_VECTOR, nets->nets[1]));
    add_eqv_vector_prop(nets->nets[1], vector);
    file = fopen(path.c_str(), "wb");
    ASSERT_EQ(networks_to_stream(0, nets, file, nullptr, NET_FILE_MODE_OFFSET), 0);
    fclose(file);
    // The networks are freed through the vector, so the vector itself has to go last.
    for (int32_t k = 0; k < nets->len; k++) free_network(nets->nets[k]);
    free_nv_only(nets);
  }

};

// The result is 1 for accepted, 0 for rejected and 2 when the strings could not be run. In the
// second case r1 demands a:b before c, so plain a fails as soon as c is read, and d is never
// printed. In the third no symbol fails, but r2 still waits for a d when the string ends.
TEST_F(RuleTestsTest, PairTestVerdictsAndMessages) {
  Compile(kGrammar);
  const struct {
    const char *lexical;
    const char *surface;
    int result;
    const char *expected;
  } cases[] = {
      {"a c d", "b c d", 1, "a:b\nc\nd\nACCEPTED\n"},
      {"a c d", "a c d", 0, "a\nc\nREJECTED: \"r1\" fails in state 2.\n"},
      {"c", "c", 0, "c\nREJECTED: \"r2\" in nonfinal state 2.\n"},
      {"d", "b", 2, "Error: 'd:b' is not a feasible pair.\n"},
      {"a b c", "a b", 2, "\nError: Strings have an unequal number of symbols.\n"},
      // A symbol outside the alphabet goes through OTHER.
      {"x d", "x d", 1, "x\nd\nACCEPTED\n"},
      // "0" is EPSILON: 0:0 is no feasible pair and runs as OTHER, which
      // r1 lets through only where no a:b waits for its c.
      {"0", "0", 1, "0\nACCEPTED\n"},
      {"a 0 c", "b 0 c", 0, "a:b\n0\nREJECTED: \"r1\" fails in state 3.\n"},
      {"", "", 1, "ACCEPTED\n"},
  };
  for (const auto &c : cases) {
    // Starts at a value that is no verdict, so a result that was never set cannot pass.
    int result = -1;
    EXPECT_EQ(PairTest(c.lexical, c.surface, &result), c.expected) << c.lexical << " / " << c.surface;
    EXPECT_EQ(result, c.result) << c.lexical;
  }
}

// The first output line is the surface string, and its pairs follow, indented. Before c the a must
// become b, which gives bcd; in x a d no c follows, so a stays itself.
TEST_F(RuleTestsTest, LexTestRealizations) {
  Compile(kGrammar);
  EXPECT_EQ(LexTest("a c d"), "bcd\n  a:b\n  c\n  d\n");
  EXPECT_EQ(LexTest("x a d"), "xad\n  x\n  a\n  d\n");
  // "0" is a symbol of its own in the lexical test, realized through OTHER.
  EXPECT_EQ(LexTest("0"), "0\n  0\n");
  EXPECT_EQ(LexTest("  "), "\n");
}

TEST_F(RuleTestsTest, StringsLongerThanTheSequencesAreRefused) {
  Compile(kGrammar);
  std::string fits;
  // Fills the sequence exactly to its limit; the blank after the last d adds no symbol.
  for (int i = 0; i < TEST_SEQUENCE_ROOM; i++) fits += "d ";
  int result = -1;
  const std::string out = PairTest(fits, fits, &result);
  EXPECT_EQ(result, 1);
  // The output has a line for every symbol, so only its last 11 characters are compared: the final
  // d and the verdict.
  EXPECT_EQ(out.substr(out.size() - 11), "d\nACCEPTED\n");
  // One symbol more than fits, which both tests must refuse with the message alone.
  const std::string longer = fits + "d";
  EXPECT_EQ(PairTest(longer, longer, &result), "Error: A test string may have at most 10000 symbols.\n");
  EXPECT_EQ(result, 2);
  EXPECT_EQ(LexTest(longer), "Error: A test string may have at most 10000 symbols.\n");
}

TEST_F(RuleTestsTest, TestsNeedRules) {
  const struct {
    int32_t status;
    const char *expected;
  } cases[] = {
      {GRAMMAR_NONE, "\nPlease compile or install rules first.\n"},
      {GRAMMAR_PARSED, "\nPlease compile the rules first.\n"},
      // Installed from a file without rules: nothing to size the
      // configurations by.
      {GRAMMAR_INSTALLED, "\nPlease compile or install rules first.\n"},
  };
  for (const auto &c : cases) {
    reset_grammar_storage();
    // Set by hand after the reset, so that the status is the one under test while the rule list
    // stays empty.
    grammar_status = c.status;
    FILE *out = tmpfile();
    EXPECT_EQ(check_test_status(out), 0);
    EXPECT_EQ(Contents(out), c.expected) << c.status;
    fclose(out);
  }
  // The last case leaves the status at installed with no rules behind it; this puts it back for
  // whatever runs next.
  grammar_status = GRAMMAR_NONE;
}

TEST_F(RuleTestsTest, InstallRoundTripKeepsRulesAndVerdicts) {
  Compile(kGrammar);
  // Covers an accepted string, a rejected one (a:b with no c after it) and a realization, messages
  // included, so state numbers have to survive the round trip too.
  const std::string before = PairTest("a c d", "b c d") + PairTest("a d", "b d") + LexTest("a c d");
  ASSERT_EQ(save_binary_rules(Path("r.fst").c_str()), 0);
  std::string out;
  // There is no reset before this, so the install itself has to replace the compiled grammar.
  ASSERT_EQ(Install(Path("r.fst"), &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(grammar_status, GRAMMAR_INSTALLED);
  ASSERT_EQ(rule_count, 2);
  EXPECT_STREQ(rule_list->name, "r1");
  EXPECT_STREQ(rule_list->next->name, "r2");
  EXPECT_STREQ(grammar_file_name, "rules.txt");
  EXPECT_EQ(PairTest("a c d", "b c d") + PairTest("a d", "b d") + LexTest("a c d"), before);
}

TEST_F(RuleTestsTest, BadFilesAreRefusedAndTheGrammarKept) {
  Compile(kGrammar);
  // The grammar has six feasible pairs, counting OTHER, so two entries are too few and nine too
  // many.
  const struct {
    std::initializer_list<int> classes;
    const char *why;
  } vectors[] = {
      {{1, 1}, "shorter than the feasible pairs"},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1}, "longer"},
      {{1, 2, 1, 2, 1000000}, "a class number past the pairs"},
  };
  for (const auto &v : vectors) {
    // Each round saves from the grammar in memory, which works only because the refusal before it
    // left that grammar in place.
    SaveWithVector(Path("bad.fst"), v.classes);
    std::string out;
    EXPECT_EQ(Install(Path("bad.fst"), &out), 1) << v.why;
    EXPECT_NE(out.find("does not fit"), std::string::npos) << v.why << out;
    EXPECT_EQ(rule_count, 2) << v.why;
    EXPECT_EQ(PairTest("a c d", "b c d"), "a:b\nc\nd\nACCEPTED\n") << v.why;
  }
  ASSERT_EQ(save_binary_rules(Path("r.fst").c_str()), 0);
  // Keeps only the first 300 bytes, which gives a file that ends too early.
  const std::string cut = "head -c 300 " + Path("r.fst") + " > " + Path("cut.fst");
  ASSERT_EQ(system(cut.c_str()), 0);
  EXPECT_EQ(Install(Path("cut.fst")), 1);
  EXPECT_EQ(rule_count, 2);
  EXPECT_EQ(PairTest("a c d", "a c d"), "a\nc\nREJECTED: \"r1\" fails in state 2.\n");
}

TEST_F(RuleTestsTest, WorkVectorsReleasedThenMadeAfresh) {
  // The rule has two contexts, either of which permits the a; compiling it leaves bracket pairs in
  // the work vectors, as the check below requires.
  const char grammar[] = "Alphabet a b c d ;\nRules\n\"r\" a => _ c ; _ d ;\n";
  Compile(grammar);
  ASSERT_GT(bracket_pairs, 0);
  const std::string before = PairTest("a d a c", "a d a c") + PairTest("a b", "a b");
  // The count has to return to zero together with the pointers, so that the next compile does not
  // rely on vectors that are gone.
  free_work_vectors();
  EXPECT_EQ(bracket_pairs, 0);
  EXPECT_EQ(left_brackets, nullptr);
  EXPECT_EQ(right_brackets, nullptr);
  Compile(grammar);
  EXPECT_EQ(PairTest("a d a c", "a d a c") + PairTest("a b", "a b"), before);
  // The text must hold both verdicts; otherwise two equal error messages would satisfy the
  // comparison above.
  EXPECT_NE(before.find("ACCEPTED"), std::string::npos);
  EXPECT_NE(before.find("REJECTED"), std::string::npos);
}

const char kFiveRules[] =
    "Alphabet a b c d a:b c:d ;\nRules\n\"r1\" a:b => _ c: ;\n\"r2\" c => _ d ;\n\"r3\" c:d <= a:b _ ;\n"
    "\"r4\" d => c _ ;\n\"r5\" a:b <= _ c:d ;\n";

// Adds helpers for joining rules: one lists them, one selects and intersects, and one sums up
// their behaviour as a string of verdicts.
class IntersectTest : public RuleTestsTest {
 protected:
  static std::string List() {
    std::string out;
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next)
      out += std::to_string(rule->serial) + " " + rule->name + "; ";
    return out;
  }
  // Rules are selected by making their serial numbers negative, and intersect_rules works on the
  // ones so marked. The numbers are those of the current list, which change after an earlier
  // intersection.
  static int Intersect(std::initializer_list<int> serials, const char *name, std::string *out = nullptr) {
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next)
      for (int serial : serials)
        if (rule->serial == serial) rule->serial = -serial;
    testing::internal::CaptureStdout();
    const int result = intersect_rules(name);
    const std::string text = testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = text;
    return result;
  }
  // The pair test's verdict on every string of up to three feasible pairs.
  static std::string Verdicts() {
    const char *const pairs[][2] = {{"a", "a"}, {"a", "b"}, {"c", "c"}, {"c", "d"}, {"d", "d"}};
    std::string verdicts;
    for (int length = 0; length <= 3; length++) {
      int count = 1;
      for (int k = 0; k < length; k++) count *= 5;
      // The number n is read in base 5, its lowest digit choosing the first pair. With length 2, n
      // = 7 gives digits 2 and 1: c:c, then a:b. Lengths 0 to 3 make 1 + 5 + 25 + 125 = 156
      // strings.
      for (int n = 0; n < count; n++) {
        std::string lexical;
        std::string surface;
        for (int k = 0, m = n; k < length; k++, m /= 5) {
          lexical += std::string(pairs[m % 5][0]) + " ";
          surface += std::string(pairs[m % 5][1]) + " ";
        }
        int result = -1;
        PairTest(lexical, surface, &result);
        // Only the verdict digit is kept, because the messages name the failing rule and its
        // state, and these change when rules are joined.
        verdicts += static_cast<char>('0' + result);
      }
    }
    return verdicts;
  }
};

TEST_F(IntersectTest, SelectedRulesBecomeOneInPlaceWithTheSameVerdicts) {
  Compile(kFiveRules);
  ASSERT_EQ(rule_count, 5);
  const std::string verdicts = Verdicts();
  // Both verdicts must occur, or a joined rule that accepted or rejected everything could still
  // match.
  EXPECT_NE(verdicts.find('0'), std::string::npos);
  EXPECT_NE(verdicts.find('1'), std::string::npos);
  std::string out;
  EXPECT_EQ(Intersect({2, 4}, "both", &out), 0);
  // The joined rule takes the place of the first one selected, r4 disappears, and the serials are
  // renumbered, so r5 moves from 5 to 4.
  EXPECT_EQ(List(), "1 r1; 2 both; 3 r3; 4 r5; ");
  EXPECT_EQ(rule_count, 4);
  // A match at position 0 means the output begins with this text; what follows holds counts that
  // the test does not fix.
  EXPECT_EQ(out.rfind("Composing common alphabet...Expanding...Intersecting...\n", 0), 0u) << out;
  EXPECT_NE(out.find(" equivalence classes, "), std::string::npos) << out;
  EXPECT_EQ(Verdicts(), verdicts);
  EXPECT_EQ(Intersect({1, 2, 3, 4}, "", &out), 0) << out;
  EXPECT_EQ(List(), "1 Unnamed 1; ");
  EXPECT_EQ(Verdicts(), verdicts);
}

TEST_F(IntersectTest, RefusalsLeaveTheList) {
  Compile(kFiveRules);
  const std::string list = List();
  // A single selected rule has nothing to be joined with: the call succeeds, keeps the old name,
  // and turns the serial positive again, as the unchanged list shows.
  EXPECT_EQ(Intersect({3}, "one"), 0);
  EXPECT_EQ(List(), list);
  RULE *second = rule_list->next;
  free_network(second->net);
  // Clearing the pointers after freeing makes the rule look uncompiled and keeps later cleanup
  // from freeing the same memory twice.
  second->net = nullptr;
  free_alph_vector(second->partition);
  second->partition = nullptr;
  std::string out;
  EXPECT_EQ(Intersect({2, 4}, "both", &out), -1);
  EXPECT_EQ(out, "Please compile the rules first.\n");
  // The list includes the serials, so this also shows that the refusal removed the selection
  // marks.
  EXPECT_EQ(List(), list);
  EXPECT_EQ(rule_count, 5);
}

}  // namespace
