// Saving rule transducers: the binary file read back through the library's
// reader (properties, atoms, the two-level mark), the same bytes from two
// saves, the rules unchanged by a save, a save refused before anything is
// written; the tabular names and the class column of a pair in no class.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "formats/net_file_header.h"
#include "formats/net_file_reader.h"
#include "lib/twolevel/analysis.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_display.h"
#include "lib/twolevel/rule_save.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarTest;

// The tests parse and compile a small grammar into the library's global rule list, call a saver on
// it, and inspect what comes out: networks read back from a file, raw bytes, or text caught in a
// memory stream. Feasible pairs, rules and the grammar file name are shared globals, so parsing
// and compiling must come before a save, and some tests then alter a compiled rule in place. In
// this grammar %0 is the symbol 0 while a bare 0 is EPSILON, and %%x is the symbol %x; the doubled
// percent is the rule file's escape, not a printf one.
const char kGrammar[] =
    "Info Version \"1.0\" End\n"
    "Alphabet a b c %0 %%x a:b %0:b 0:b %%x:b ;\n"
    "Rules\n"
    "\"r1\" a:b <=> _ c ;\n"
    "\"z\" %0:b => _ a ;\n"
    "\"e\" 0:b | %%x:b => a _ ;\n";

// Walks the alphabet to NO_LABEL. OTHER counts as a pair too, so kGrammar gives 10: OTHER, the
// five single symbols and the four declared pairs.
int32_t feasible_pairs_count() {
  int32_t count = 0;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, feasible_pairs);
  while (next_alph_item(&it) != NO_LABEL) count++;
  return count;
}

// Narrows each FAT_CHAR to one byte, which keeps the name intact only for ASCII; the names
// compared in these tests are all ASCII.
std::string Name(const FAT_CHAR *fat) {
  std::string text;
  for (; *fat != 0; fat++) text.push_back(static_cast<char>(*fat));
  return text;
}

std::string FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Gives each test its own directory for saved files and removes it afterwards, around the setup
// and teardown of GrammarTest.
class RuleSaveTest : public GrammarTest {
 protected:
  void SetUp() override {
    GrammarTest::SetUp();
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/rule_save_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Undoes the fixed clock of the byte comparison here, not in that test, so that it is undone
    // even when an ASSERT ends the test early.
    set_file_clock(-1);
    std::string command = "rm -rf " + dir_;
    EXPECT_EQ(system(command.c_str()), 0);
    GrammarTest::TearDown();
  }
  // Reads and compiles text; 0 when it compiled cleanly.
  static int Compile(const std::string &text) {
    const Parsed parsed = Parse(text);
    EXPECT_EQ(parsed.result, 0) << parsed.out;
    // The save records this name as the SOURCE property, which the read-back test expects to find
    // as rules.txt.
    grammar_file_name = vantle_strdup("rules.txt", "test");
    testing::internal::CaptureStdout();
    const int result = compile_grammar();
    testing::internal::GetCapturedStdout();
    return result;
  }
  std::string Path(const char *name) const { return dir_ + "/" + name; }

  // The caller owns the returned networks. The checks are EXPECTs because ASSERT cannot be used in
  // a function that returns a value.
  static NV *ReadBack(const std::string &path) {
    FILE *file = fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    NV *nets = networks_from_stream(file, nullptr);
    fclose(file);
    return nets;
  }

  // show_rule prints to stdout, so the table is captured there; two such texts can then be
  // compared to tell whether a rule has changed.
  static std::string Shown(RULE *rule) {
    testing::internal::CaptureStdout();
    show_rule(rule);
    return testing::internal::GetCapturedStdout();
  }

  std::string dir_;
};

TEST_F(RuleSaveTest, BinaryFileCarriesWhatAReaderNeeds) {
  ASSERT_EQ(Compile(kGrammar), 0);
  ASSERT_EQ(save_binary_rules(Path("r.fst").c_str()), 0);
  NV *nets = ReadBack(Path("r.fst"));
  ASSERT_NE(nets, nullptr);
  ASSERT_EQ(nets->len, 3);
  // The networks come back in the order of the rules in the grammar, which lets the index choose
  // the expected name.
  const char *names[] = {"r1", "z", "e"};
  std::set<std::string> atoms;
  for (int i = 0; i < nets->len; i++) {
    NETWORK *net = nets->nets[i];
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(net->arity, 1);
    const OBJECT *name = get_prop_value(net, NETWORKNAME);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Name(name->value.string), names[i]);
    const OBJECT *classes = get_prop_value(net, EQV_VECTOR);
    ASSERT_NE(classes, nullptr);
    // The vector holds one entry for each feasible pair, not one for each class, so its length is
    // the same in all three networks.
    EXPECT_EQ(classes->value.sequence->count, feasible_pairs_count());
    EXPECT_NE(get_prop_value(net, TOOLVERSIONS), nullptr);
    // Only the first network carries the grammar's own properties.
    EXPECT_EQ(get_prop_value(net, SOURCE) != nullptr, i == 0);
    EXPECT_EQ(get_prop_value(net, SIGMA) != nullptr, i == 0);
    EXPECT_EQ(get_prop_value(net, VERSIONSTRING) != nullptr, i == 0);
    ALPH_ITERATOR it;
    start_alph_iterator(&it, net->labels);
    for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it)) {
      const LABEL *record = find_label(label);
      // In memory a rule's arcs carry pairs, but in the file each pair is a single symbol whose
      // name is the whole text, such as a:b.
      ASSERT_EQ(record->arity, 1);
      // Labels up to DUMMY_SYMBOL are passed over, so the set holds only labels numbered above it.
      if (label > DUMMY_SYMBOL) atoms.insert(Name(record->name));
    }
  }
  EXPECT_TRUE(nets->nets[0]->flags & NET_PAIR_SIGMA);
  EXPECT_EQ(Name(get_prop_value(nets->nets[0], SOURCE)->value.string), "rules.txt");
  // SIGMA lists the atoms of every feasible pair in display order: the
  // symbol 0 over b, EPSILON over b, the symbol %x over b.
  const SEQUENCE *sigma = get_prop_value(nets->nets[0], SIGMA)->value.sequence;
  std::string listed;
  for (int32_t i = 0; i < sigma->count; i++) listed += Name(sigma->items.package->names[i]) + " ";
  // Single symbols are listed by their bare names, 0 and %x, but inside a pair they are escaped:
  // %0:b is the symbol 0 over b, and 0:b is EPSILON over b.
  EXPECT_EQ(listed, "OTHER a b c %x 0 a:b %%x:b 0:b %0:b ");
  EXPECT_EQ(sigma->count, feasible_pairs_count());
  // The arcs carry atoms of the sigma.
  for (const std::string &atom : atoms) EXPECT_NE(listed.find(atom + " "), std::string::npos) << atom;
  EXPECT_EQ(atoms.count("%0:b"), 1u);
  EXPECT_EQ(atoms.count("a:b"), 1u);
  free_nv_and_nets(nets);
}

TEST_F(RuleSaveTest, TwoSavesWriteTheSameBytesAndLeaveTheRules) {
  ASSERT_EQ(Compile(kGrammar), 0);
  // Both saves must see the same time, or a time stamp could make the files differ.
  set_file_clock(1700000000);
  std::vector<std::string> before;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) before.push_back(Shown(rule));
  ASSERT_EQ(save_binary_rules(Path("a.fst").c_str()), 0);
  ASSERT_EQ(save_binary_rules(Path("b.fst").c_str()), 0);
  EXPECT_EQ(FileBytes(Path("a.fst")), FileBytes(Path("b.fst")));
  size_t i = 0;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next, i++) {
    EXPECT_EQ(Shown(rule), before[i]);
    // The file holds one-sided networks, so this shows that the conversion did not stay on the
    // rules in memory.
    EXPECT_EQ(rule->net->arity, 2);
    // Only the version stamp and, on the first, the INFO properties stay.
    EXPECT_EQ(get_prop_value(rule->net, NETWORKNAME), nullptr);
    EXPECT_EQ(get_prop_value(rule->net, EQV_VECTOR), nullptr);
    EXPECT_NE(get_prop_value(rule->net, TOOLVERSIONS), nullptr);
    EXPECT_EQ(get_prop_value(rule->net, VERSIONSTRING) != nullptr, rule == rule_list);
  }
}

TEST_F(RuleSaveTest, RulesWithoutTransducersWriteNothing) {
  // Read but not compiled: no rule has a transducer yet.
  const Parsed parsed = Parse(kGrammar);
  ASSERT_EQ(parsed.result, 0);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // The return value 1 reports the refusal; the stat below shows that not even an empty file was
  // created.
  EXPECT_EQ(save_binary_rules(Path("none.fst").c_str()), 1);
  const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("dump_binary_file: Expecting a network"), std::string::npos) << said;
  struct stat info;
  EXPECT_NE(stat(Path("none.fst").c_str(), &info), 0);
}

// The answer depends on the alphabet passed in, not on the grammar: b is a symbol of the grammar,
// yet it is a valid name here because it was not added to the set.
TEST_F(RuleSaveTest, ReplacementNamesRefuseReservedAndExistingNames) {
  ASSERT_EQ(Compile(kGrammar), 0);
  ALPH *symbols = make_alph(ALPH_LABEL_FORM, 0);
  for (const char *name : {"a", "%x", "0"}) {
    uint32_t id = NO_LABEL;
    intern_thin_symbol(&id, name);
    symbols = sigma_add_to(id, symbols);
  }
  // EPSILON is added beside the symbol named 0, since the two are different labels.
  symbols = sigma_add_to(EPSILON, symbols);
  const struct {
    const char *name;
    int valid;
  } cases[] = {{"0", 0}, {"?", 0}, {"%", 0}, {"a", 0}, {"%x", 0}, {"NIL", 1}, {"%%", 1}, {"b", 1}, {"", 1}};
  for (const auto &c : cases) EXPECT_EQ(valid_replacement_p(symbols, c.name), c.valid) << c.name;
  free_alph(symbols);
}

TEST_F(RuleSaveTest, APairInNoClassIsMarkedInTheAlignment) {
  ASSERT_EQ(Compile(kGrammar), 0);
  // A rule whose classes leave a:b out, as a rule file may give it.
  uint32_t pair = NO_LABEL;
  intern_label_pair(name_to_label("a"), name_to_label("b"), &pair);
  ALPH_VECTOR *partition = rule_list->next->partition;
  int32_t holder = -1;
  for (int32_t i = 0; i < partition->len; i++)
    if (sigma_member(partition->alphs[i], pair)) holder = i;
  // Without a holder the index would be -1 and the removal below would read before the array.
  ASSERT_GE(holder, 0);
  partition->alphs[holder] = sigma_remove_from(partition->alphs[holder], pair);
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  dump_alignment(stream);
  // The memory stream sets the buffer and its size on flush or close, so they are read only after
  // this, and the buffer is then freed by the test.
  fclose(stream);
  const std::string text(buffer, size);
  free(buffer);
  // After the pair come the class numbers in rule order: class 4 in the first rule, a question
  // mark for the second, which lost the pair, and class 1 in the third.
  EXPECT_NE(text.find("\n  a b 4 ? 1\n"), std::string::npos) << text;
}

// The symbol s100, s101, ... of rule i.
std::string Symbol(int i) {
  char name[16];
  // Counting from 100 keeps every name used here at four characters and makes string order agree
  // with number order.
  snprintf(name, sizeof name, "s%d", 100 + i);
  return name;
}

TEST_F(RuleSaveTest, LongLinesAreFilledAndContinuedWithTheirIndentation) {
  std::string text = "Alphabet a";
  for (int i = 0; i < 40; i++) text.append(" ").append(Symbol(i));
  text += " ;\nRules\n";
  for (int i = 0; i < 40; i++) text.append("\"").append(Symbol(i)).append("\" ").append(Symbol(i)).append(" => _ a ;\n");
  ASSERT_EQ(Compile(text), 0);
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  ALPH *symbols = make_alph(ALPH_LABEL_FORM, 0);
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) symbols = sigma_add_to(name_to_label(re_text(rule->center)), symbols);
  // Although a is added last, it is expected first in the output, so the listing does not follow
  // the order of insertion.
  symbols = sigma_add_to(name_to_label("a"), symbols);
  dump_alphabet(stream, symbols);
  dump_alignment(stream);
  fclose(stream);
  const std::string out(buffer, size);
  free(buffer);
  free_alph(symbols);
  // ALPHABET: a line breaks once it holds more than 72 characters after
  // its indentation of 2.
  std::string alphabet = "ALPHABET\n  a";
  // Models the line filling. The a takes 1 column and each symbol adds 5, so after 15 symbols the
  // column is 76 and s115 opens a new line. That line starts at 4 and reaches 74 after 15 symbols,
  // so s130 opens the third.
  int column = 1;
  for (int i = 0; i < 40; i++) {
    const std::string name = Symbol(i);
    const bool full = column > 72;
    alphabet.append(full ? "\n  " : " ");
    alphabet.append(name);
    column = (full ? 0 : column + 1) + static_cast<int>(name.size());
  }
  // The extra character takes in the line end, so a further symbol after s139 would fail the
  // comparison.
  EXPECT_EQ(out.substr(0, alphabet.size() + 1), alphabet + "\n") << out;
  // ALIGNMENT: the class numbers of 40 rules, 37 on the line of the pair
  // and the rest after 22 blanks.
  std::string ones;
  // With the blanks between them 36 numbers take 71 characters and 37 take 73, the first width
  // past 72.
  for (int i = 0; i < 37; i++) ones += i == 0 ? "1" : " 1";
  std::string line = "\n  ? ? ";
  line.append(ones).append("\n").append(22, ' ').append("1 1 1\n");
  EXPECT_NE(out.find(line), std::string::npos) << out;
}

}  // namespace
