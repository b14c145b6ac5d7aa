// Seeded differential test of the rule files over pairs beyond ASCII:
// generated grammars whose pairs have accented, three- and four-byte and
// multi-character symbols on either side are compiled and saved, and what
// comes back is held against what was saved:
//   - the binary file read as kelvo and dovric read it (the reader's
//     two-level conversion) gives each rule's network the pairs of every
//     class that the rule's transducer uses, under their own names;
//   - installed in place of the grammar, it gives the same feasible pairs,
//     the same rule tables and classes, and a tabular save identical to the
//     one made from the compiled grammar;
//   - the tabular ALIGNMENT names the same pairs, in the same order.
// The normal run tries 400 grammars; RULE_SAVE_ROUND_TRIPS=N opts in to N.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/char_class.h"
#include "core/context.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "formats/net_file_reader.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_display.h"
#include "lib/twolevel/rule_install.h"
#include "lib/twolevel/rule_save.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarDirTest;

// Symbol names (UTF-8): one-byte, accented, three- and four-byte
// characters, and multi-character names mixing them, one beginning with
// "+" and one with "%".
const char *const kSymbols[] = {"a",  "b",  "\xc3\xa9", "\xc3\xa4", "\xc3\xb6", "\xc3\xb1", "\xe2\x82\xac",
                                "\xe4\xb8\xad", "\xe2\x88\x82", "\xf0\x9d\x94\xb8", "ab", "\xc3\xa9\xc3\xa9",
                                "\xe2\x82\xacx", "\xc3\xa4\xe2\x82\xac", "+Pl", "%x"};

// A symbol name as the rule file writes it.
std::string Token(const std::string &name) {
  if (name == "0") return "0";
  std::string token;
  for (char c : name) {
    if (c == '+' || c == '%') token.push_back('%');
    token.push_back(c);
  }
  return token;
}

struct Pair {
  std::string upper, lower;  // "0" for EPSILON
};

struct Grammar {
  std::vector<std::string> symbols;  // identities of the alphabet
  std::vector<Pair> pairs;           // declared pairs, sides different
  std::string text;
};

Grammar Generate(std::mt19937 &rng) {
  Grammar g;
  auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  const size_t pool = sizeof kSymbols / sizeof kSymbols[0];
  std::set<std::string> chosen;
  const size_t identities = 1 + pick(4);
  while (chosen.size() < identities) chosen.insert(kSymbols[pick(pool)]);
  g.symbols.assign(chosen.begin(), chosen.end());
  std::set<std::pair<std::string, std::string>> seen;
  const size_t pairs = 1 + pick(5);
  while (g.pairs.size() < pairs) {
    // Now and then one side is EPSILON.
    const std::string upper = pick(8) == 0 ? "0" : kSymbols[pick(pool)];
    const std::string lower = upper != "0" && pick(8) == 0 ? "0" : kSymbols[pick(pool)];
    if (upper == lower || !seen.insert({upper, lower}).second) continue;
    g.pairs.push_back({upper, lower});
  }
  auto pair_token = [&](const Pair &p) { return Token(p.upper) + ":" + Token(p.lower); };
  // A context element: an identity, a pair other than the center (a
  // context that needs the center itself mostly makes a defective rule),
  // or any pair.
  auto element = [&](size_t center) {
    for (;;) {
      const size_t n = pick(g.symbols.size() + g.pairs.size() + 1);
      if (n < g.symbols.size()) return Token(g.symbols[n]);
      if (n == g.symbols.size() + center) continue;
      if (n < g.symbols.size() + g.pairs.size()) return pair_token(g.pairs[n - g.symbols.size()]);
      return std::string("?");
    }
  };
  auto side = [&](size_t center) {
    std::string text;
    for (size_t i = pick(3); i > 0; i--) text.append(" ").append(element(center));
    return text;
  };
  g.text = "Alphabet";
  for (const std::string &s : g.symbols) g.text.append(" ").append(Token(s));
  for (const Pair &p : g.pairs) g.text.append(" ").append(pair_token(p));
  g.text += " ;\nRules\n";
  const char *const arrows[] = {"=>", "<=", "<=>", "/<="};
  const size_t rules = 1 + pick(3);
  for (size_t r = 0; r < rules; r++) {
    const size_t center = pick(g.pairs.size());
    // Rule names beyond ASCII too.
    g.text.append("\"").append(r % 2 == 0 ? "r" : "r\xc3\xa8gle").append(std::to_string(r + 1)).append("\" ");
    g.text.append(pair_token(g.pairs[center])).append(" ").append(arrows[pick(4)]);
    g.text.append(side(center)).append(" _").append(side(center)).append(" ;\n");
  }
  return g;
}

std::string Utf8(const FAT_CHAR *fat) {
  std::vector<char> buffer(utf8_fat_length(fat));
  fat_to_utf8(fat, buffer.data());
  return buffer.data();
}

// A label as "upper:lower" or a single name; EPSILON "0", OTHER "?".
std::string LabelText(uint32_t id) {
  if (id == EPSILON) return "0";
  if (id == OTHER) return "?";
  const LABEL *label = find_label(id);
  if (label == nullptr) return "<none>";
  if (label->arity == 1) return Utf8(label->name);
  return LabelText(label->tuple->ids[0]) + ":" + LabelText(label->tuple->ids[1]);
}

// The feasible pairs in label display order.
std::vector<std::string> FeasibleTexts() {
  std::vector<uint32_t> ids;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, feasible_pairs);
  for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) ids.push_back(id);
  std::stable_sort(ids.begin(), ids.end(), [](uint32_t a, uint32_t b) { return compare_arc_labels(a, b) < 0; });
  std::vector<std::string> texts;
  for (uint32_t id : ids) texts.push_back(LabelText(id));
  return texts;
}

std::string FileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pairs the ALIGNMENT section names: "U L" as "U:L", "S S" as "S".
std::vector<std::string> AlignmentTexts(const std::string &tabular) {
  std::vector<std::string> texts;
  const size_t start = tabular.find("\nALIGNMENT\n");
  if (start == std::string::npos) return texts;
  std::istringstream lines(tabular.substr(start + 11));
  std::string line;
  while (std::getline(lines, line) && line != "END") {
    std::istringstream words(line);
    std::string upper, lower;
    words >> upper >> lower;
    texts.push_back(upper == lower && upper != "0" ? upper : upper + ":" + lower);
  }
  return texts;
}

// What a grammar shows: its feasible pairs and every rule's table.
struct Snapshot {
  std::vector<std::string> feasible;
  std::string rules;  // every rule's name and table
  std::string tabular;
};

class RuleSaveRoundTripTest : public GrammarDirTest {
 protected:

  Snapshot Take(const std::string &tabular_path) {
    Snapshot s;
    s.feasible = FeasibleTexts();
    testing::internal::CaptureStdout();
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
      printf("\"%s\"\n", rule->name);
      show_rule(rule);
    }
    fflush(stdout);
    s.rules = testing::internal::GetCapturedStdout();
    EXPECT_EQ(save_tabular_rules(tabular_path.c_str()), 0);
    s.tabular = FileText(tabular_path);
    return s;
  }

  // The labels a rule's network has once its classes are spread out: every
  // member of each class whose representative labels an arc.
  static std::set<std::string> SpreadLabels(const RULE *rule) {
    std::set<std::string> labels;
    ALPH_ITERATOR it;
    start_alph_iterator(&it, rule->net->labels);
    for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) {
      for (int32_t c = 0; c < rule->partition->len; c++) {
        const ALPH *members = rule->partition->alphs[c];
        if (members == nullptr || !sigma_member(const_cast<ALPH *>(members), id)) continue;
        ALPH_ITERATOR m;
        start_alph_iterator(&m, members);
        for (uint32_t member = next_alph_item(&m); member != NO_LABEL; member = next_alph_item(&m))
          labels.insert(LabelText(member));
      }
    }
    return labels;
  }

  // Every network of the file, read as kelvo and dovric read it, has the
  // labels of its rule; a list of what differs.
  static std::string ReaderDisagrees(const std::string &path) {
    NV *nets = nullptr;
    {
      vantle::SettingsScope quiet;
      quiet.set(&FSM_SETTINGS::verbose, 0);
      nets = networks_from_file(&fsm_context, path.c_str());
    }
    if (nets == nullptr) return "the file did not read";
    std::string said;
    const RULE *rule = rule_list;
    for (int32_t i = 0; i < nets->len; i++, rule = rule->next) {
      if (rule == nullptr) return "more networks than rules";
      std::set<std::string> labels;
      ALPH_ITERATOR it;
      start_alph_iterator(&it, nets->nets[i]->labels);
      for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) labels.insert(LabelText(id));
      if (labels != SpreadLabels(rule)) {
        said.append("network ").append(std::to_string(i)).append(" has");
        for (const std::string &l : labels) said.append(" ").append(l);
        said.append(";");
      }
    }
    free_nv_and_nets(nets);
    if (rule != nullptr) said += "fewer networks than rules;";
    return said;
  }

};

TEST_F(RuleSaveRoundTripTest, GeneratedGrammarsOverUtf8PairsRoundTrip) {
  int count = 400;
  if (const char *env = getenv("RULE_SAVE_ROUND_TRIPS")) count = atoi(env);
  std::mt19937 rng(20261216);
  const std::string binary = dir_ + "/r.fst", first = dir_ + "/1.tab", second = dir_ + "/2.tab";
  int saved = 0, disagreements = 0, not_compiled = 0;
  for (int n = 0; n < count; n++) {
    const Grammar g = Generate(rng);
    SCOPED_TRACE(g.text);
    const Parsed parsed = Parse(g.text);
    ASSERT_EQ(parsed.result, 0) << parsed.out;
    grammar_file_name = vantle_strdup("r\xc3\xa8gles.txt", "test");
    testing::internal::CaptureStdout();
    const int compiled = compile_grammar();
    testing::internal::GetCapturedStdout();
    // A defective rule (a context that no string can give) stops the save.
    if (compiled != 0 || rule_list == nullptr || rule_list->net == nullptr) {
      not_compiled++;
      continue;
    }
    const Snapshot before = Take(first);
    // Every declared pair is feasible under its own name.
    std::set<std::string> feasible(before.feasible.begin(), before.feasible.end());
    bool same = true;
    for (const Pair &p : g.pairs) {
      const bool found = feasible.count(p.upper + ":" + p.lower) == 1;
      EXPECT_TRUE(found) << p.upper << ":" << p.lower;
      same = same && found;
    }
    // The tabular file names the feasible pairs.
    const std::vector<std::string> aligned = AlignmentTexts(before.tabular);
    EXPECT_EQ(aligned, before.feasible) << before.tabular;
    same = same && aligned == before.feasible;
    ASSERT_EQ(save_binary_rules(binary.c_str()), 0);
    saved++;
    const std::string said = ReaderDisagrees(binary);
    EXPECT_EQ(said, "");
    same = same && said.empty();
    // Installed in place of the grammar.
    reset_grammar_storage();
    FILE *file = fopen(binary.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int installed = install_binary_rules(file);
    const std::string install_said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    fclose(file);
    EXPECT_EQ(installed, 0) << install_said;
    if (installed != 0) {
      disagreements++;
      continue;
    }
    const Snapshot after = Take(second);
    EXPECT_EQ(after.feasible, before.feasible);
    EXPECT_EQ(after.rules, before.rules);
    EXPECT_EQ(after.tabular, before.tabular);
    same = same && after.feasible == before.feasible && after.rules == before.rules && after.tabular == before.tabular;
    if (!same) disagreements++;
  }
  printf("%d grammars with UTF-8 pairs round-tripped, %d disagreements (%d did not compile).\n", saved,
         disagreements, not_compiled);
  RecordProperty("round_tripped", saved);
  RecordProperty("disagreements", disagreements);
  EXPECT_EQ(disagreements, 0);
  // Nearly every generated grammar compiles.
  EXPECT_GE(saved, count * 9 / 10);
}

}  // namespace
