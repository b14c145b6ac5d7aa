// The grammar's storage: string memory, heap reuse, the storage report and
// the per-label value table.
#include <cstring>
#include <sstream>
#include <string>

#include "core/alph.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "lib/twolevel/label_values.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarTest;

// Checks the memory behind a parsed grammar: how strings are packed, whether heaps are reused, and
// who owns the values held per label. Some tests call the allocators directly; others parse a
// grammar and look at the text of print_storage, which Report captures and Row cuts down to one
// line. The storage is global, so tests that depend on a fresh string cell call reset_string_mem
// first.
class StorageTest : public GrammarTest {
 protected:
  static std::string Report() {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&buffer, &size);
    print_storage(stream);
    // The buffer and size of open_memstream are final once the stream is closed, so they are read
    // after this. The buffer is malloc memory that the caller must free.
    fclose(stream);
    std::string text(buffer, size);
    free(buffer);
    return text;
  }

  static std::string Row(const std::string &report, const std::string &label) {
    const size_t at = report.find(label + ":");
    // An absent label gives an empty string, so two equal rows prove nothing until they are also
    // known not to be empty. The label's leading blanks are part of the search.
    if (at == std::string::npos) return "";
    return report.substr(at, report.find('\n', at) - at);
  }
};

TEST_F(StorageTest, StringsArePackedIntoCells) {
  reset_string_mem();
  char *first = alloc_string(2000);
  char *fits = alloc_string(40);
  EXPECT_EQ(fits, first + 2000);  // exactly the bytes left
  char *next = alloc_string(1);
  EXPECT_NE(next, fits + 40);     // one byte more starts a new cell
  // A cell holds 2040 bytes: 2000 + 40 filled the first one, and 1 + 2039 fills this one to its
  // end.
  char *rest = alloc_string(2039);
  EXPECT_EQ(rest, next + 1);
  // One byte more than the bytes left starts a new cell too.
  reset_string_mem();
  char *start = alloc_string(100);
  // 100 + 1941 is 2041, one more than a cell holds. The writes below touch the full 1941 bytes,
  // terminator included, so that a memory checker can notice a cell that is too short.
  char *over = alloc_string(1941);
  EXPECT_NE(over, start + 100);
  memset(over, 'x', 1940);
  over[1940] = '\0';
}

TEST_F(StorageTest, LongTextsKeepACellOfTheirOwn) {
  reset_string_mem();
  const int64_t bytes_before = string_mem_bytes();
  const std::string text(5000, 'y');
  char *copy = copy_to_string_mem(text.c_str());
  EXPECT_EQ(std::string(copy), text);
  // The bytes grow by the text and its terminator, 5000 + 1, while string_mem_chars leaves the
  // terminator out: 5000 here, and 5002 once ab is added.
  EXPECT_EQ(string_mem_bytes(), bytes_before + 5001);
  EXPECT_EQ(string_mem_chars(), 5000);
  // The cell in use goes on after it.
  char *small = copy_to_string_mem("ab");
  EXPECT_STREQ(small, "ab");
  EXPECT_EQ(string_mem_chars(), 5002);
}

TEST_F(StorageTest, LongCenterTextIsWhole) {
  std::string center = "a";
  // 1 + 1500 * 4 makes 6001 characters, far more than the 2040 bytes of an ordinary cell.
  for (int i = 0; i < 1500; i++) center += " | b";
  const Parsed parsed = Parse(OneRule(center));
  ASSERT_EQ(parsed.result, 0) << parsed.out;
  EXPECT_EQ(std::string(rule_list->center->text), center);
  EXPECT_NE(Row(Report(), "         Strings").find(std::to_string(string_mem_chars()) + " in use"), std::string::npos);
}

TEST_F(StorageTest, OneRuleGrammarRows) {
  const Parsed parsed = Parse(OneRule("a"));
  ASSERT_EQ(parsed.result, 0) << parsed.out;
  const std::string report = Report();
  EXPECT_EQ(Row(report, "           Rules"), "           Rules:     1 in use,    39 total (2K)");
  EXPECT_EQ(Row(report, "   Where clauses"), "   Where clauses:     0 in use,    19 total (0K)");
  // The heading is 19 characters with its two newlines, and the line of dashes is 56 with its own.
  EXPECT_EQ(report.substr(0, 19 + 56), "\nMemory allocation\n" + std::string(55, '-') + "\n");
  EXPECT_NE(report.find("\nTotal allocation: "), std::string::npos);
}

TEST_F(StorageTest, ReadingTwiceDoesNotGrowTheHeaps) {
  const std::string grammar = OneRule("a b | c") + "\"s\" X <= b _ ; where X in (a b) ;\n";
  ASSERT_EQ(Parse(grammar).result, 0);
  const std::string first = Report();
  ASSERT_EQ(Parse(grammar).result, 0);
  const std::string second = Report();
  for (const char *label : {"         Strings", "        RE cells", "           Rules", "        Contexts",
                            "   Where clauses"}) {
    // A row shows both the cells in use and the total, so cells left over from the first reading
    // would show up here as well as a grown heap.
    EXPECT_EQ(Row(first, label), Row(second, label)) << label;
    EXPECT_NE(Row(first, label), "") << label;
  }
}

TEST_F(StorageTest, ReportWithoutGrammarHeaps) {
  free_grammar_storage();
  const std::string report = Report();
  EXPECT_EQ(report.find("Strings"), std::string::npos);
  EXPECT_NE(report.find("    Alph vectors: "), std::string::npos);
  // Sets the heaps up again, so that what runs after this test does not meet freed ones.
  reset_grammar_storage();
}

// The value table never touches the core's label records, whose list word
// belongs to list symbols such as the character class "alpha".
TEST_F(StorageTest, ValuesLeaveListSymbolsAlone) {
  uint32_t alpha = NO_LABEL;
  intern_thin_symbol(&alpha, "alpha");
  ALPH *members_before = id_to_label(alpha)->list;
  const Parsed parsed = Parse("Alphabet a b ;\nSets alpha = a b ;\nDefinitions space = a b ;\nRules\n\"r\" alpha <= _ ;\n");
  ASSERT_EQ(parsed.result, 0) << parsed.out;
  EXPECT_EQ(label_value_kind(alpha), LABEL_VALUE_ALPH);
  uint32_t space = NO_LABEL;
  intern_thin_symbol(&space, "space");
  EXPECT_EQ(label_value_kind(space), LABEL_VALUE_DEFINIENS);
  EXPECT_EQ(id_to_label(alpha)->list, members_before);
  reset_grammar_storage();
  EXPECT_EQ(label_value_kind(alpha), LABEL_VALUE_NONE);
  EXPECT_EQ(id_to_label(alpha)->list, members_before);
}

TEST_F(StorageTest, ValueTableOwnsWhatItHolds) {
  const uint32_t label = 5000;  // beyond the slots any test made so far
  set_label_alph(label, make_alph(ALPH_LABEL_FORM, 0));
  EXPECT_EQ(label_value_kind(label), LABEL_VALUE_ALPH);
  set_label_mark(label, LABEL_VALUE_USED);  // frees the alphabet
  EXPECT_EQ(label_value_kind(label), LABEL_VALUE_USED);
  // Removes marks of the kind LABEL_VALUE_USED; the LABEL_VALUE_BRACKET mark set next survives the
  // same call.
  clear_used_label_marks();
  EXPECT_EQ(label_value_kind(label), LABEL_VALUE_NONE);
  set_label_mark(label, LABEL_VALUE_BRACKET);
  clear_used_label_marks();
  EXPECT_EQ(label_value_kind(label), LABEL_VALUE_BRACKET);
  ALPH *kept = make_alph(ALPH_LABEL_FORM, 0);
  set_label_alph(label, kept);
  // Taking moves ownership to the caller: the slot is emptied but the alphabet is not freed, so
  // the test frees kept itself.
  LABEL_VALUE taken = take_label_value(label);
  EXPECT_EQ(taken.alph, kept);
  EXPECT_EQ(label_value_kind(label), LABEL_VALUE_NONE);
  free_alph(kept);
  set_label_alph(label, make_alph(ALPH_LABEL_FORM, 0));
  clear_label_values();  // frees it: the leak check of the sanitizer build sees to that
  EXPECT_EQ(label_value_kind(label), LABEL_VALUE_NONE);
}

}  // namespace
