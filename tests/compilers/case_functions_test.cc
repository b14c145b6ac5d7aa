/*
 * Checks case conversion at four levels: single characters, strings, labels, and whole networks
 * through convert_case_fsm and apply_case_function. The table-driven tests build a small network
 * from text, change it in place, and compare its enumerated strings with a written set, often with
 * ClaimsHold checking the network's own bookkeeping as well. The law tests replace the written
 * sets with ones computed from random networks, so the expected result comes from a separate,
 * simpler model. Refused calls are judged by the return value 1 and by the messages gathered in
 * errors_seen, which a test must clear before it provokes the next group.
 */
#include "compilers/case_functions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/flags.h"
#include "calculus/minimize.h"
#include "calculus/optimize.h"
#include "calculus/path_index.h"
#include "core/memory.h"
#include "formats/definitions.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"
#include "tests/core/shape_net_util.h"
#include "tests/formats/symbol_nets.h"

namespace {

using label_test::LabelTest;
using symbol_nets::Chars;
using symbol_nets::NetPtr;
using symbol_nets::Pair;
using symbol_nets::Spell;
using symbol_nets::Strings;
using symbol_nets::Sym;
using symbol_nets::Text;
using symbol_nets::Trie;
using symbol_nets::Word;
using text_test::errors_seen;

using Set = std::set<std::string>;

// Runs case_convert_string on a zero-terminated copy of the text. The result is a separate
// allocation that the caller owns, so it is copied out up to its terminator and then released with
// vantle_free. An empty text still passes a valid buffer holding just the terminator, so null
// input has to be tested without this helper.
std::u32string Convert(const std::u32string &text, int conversion, int capitalize) {
  std::vector<FAT_CHAR> fat(text.begin(), text.end());
  fat.push_back(0);
  FAT_STRING converted = case_convert_string(fat.data(), conversion, capitalize);
  std::u32string out;
  for (const FAT_CHAR *c = converted; *c != 0; c++) out.push_back(static_cast<char32_t>(*c));
  vantle_free(converted);
  return out;
}

class CaseTest : public LabelTest {};

// The mappings of the letters, exceptions first.
TEST_F(CaseTest, CharacterMappingsFollowTheLetterTables) {
  struct Case {
    FAT_CHAR code, upper, lower;
  };
  // Each row gives a code, its upper case and its lower case. A code that equals both has no
  // partner here, while the title form 0x01C5 differs from both, going up to 0x01C4 and down to
  // 0x01C6.
  const Case cases[] = {
      {'a', 'A', 'a'},          {'Z', 'Z', 'z'},          {'1', '1', '1'},
      {0x00E9, 0x00C9, 0x00E9}, {0x00D7, 0x00D7, 0x00D7},  // multiplication sign
      {0x00FF, 0x0178, 0x00FF}, {0x0178, 0x0178, 0x00FF},  // the pair across blocks
      {0x00DF, 0x00DF, 0x00DF}, {0x00B5, 0x00B5, 0x00B5},  // sharp s, micro sign
      {0x0131, 0x0131, 0x0131}, {0x017F, 0x017F, 0x017F},  // dotless i, long s
      {0x0181, 0x0181, 0x0253}, {0x0253, 0x0181, 0x0253},  // into IPA Extensions
      {0x019E, 0x0220, 0x019E}, {0x0220, 0x0220, 0x019E},
      {0x01C5, 0x01C4, 0x01C6}, {0x023A, 0x023A, 0x023A},  // partner outside the ranges
      {0x03C2, 0x03A3, 0x03C2}, {0x03A3, 0x03A3, 0x03C3}, {0x0386, 0x0386, 0x03AC},
      {0x0410, 0x0410, 0x0430}, {0x04F9, 0x04F8, 0x04F9}, {0x0531, 0x0531, 0x0561},
      {0x10A0, 0x10A0, 0x10D0}, {0x10F5, 0x10C5, 0x10F5}, {0x10F6, 0x10F6, 0x10F6},
      {0x1E00, 0x1E00, 0x1E01}, {0x1E9B, 0x1E9B, 0x1E9B}, {0x1E9E, 0x1E9E, 0x1E9E},
      {0x1F00, 0x1F08, 0x1F00}, {0x1F68, 0x1F68, 0x1F60}, {0x1F80, 0x1F80, 0x1F80},  // title forms stay
      {0x2C65, 0x2C65, 0x2C65}, {0xFF21, 0xFF21, 0xFF21},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(upcase_char(c.code), c.upper) << std::hex << c.code;
    EXPECT_EQ(downcase_char(c.code), c.lower) << std::hex << c.code;
  }
}

// The committed table against the Unicode character database, when the
// database is installed (Debian's unicode-data): every code point of the
// ranges maps as the database's simple mappings say, as far as both members
// lie in the ranges.
TEST_F(CaseTest, TableMatchesTheUnicodeDataOnEveryCodePointOfTheRanges) {
  std::ifstream data("/usr/share/unicode/UnicodeData.txt");
  if (!data) GTEST_SKIP() << "UnicodeData.txt is not installed (Debian package unicode-data)";
  struct Range {
    FAT_CHAR first, last;
  };
  // The gaps at 0xD7 and 0xF7 leave out the multiplication and division signs, which sit among the
  // Latin-1 letters. The last range stops at 0x1F6F, so later Greek Extended codes are expected to
  // map to themselves.
  const std::vector<Range> letters = {
      {0x41, 0x5A},     {0x61, 0x7A},     {0xC0, 0xD6},     {0xD8, 0xDE},     {0xE0, 0xF6},
      {0xF8, 0xFE},     {0xFF, 0xFF},     {0x100, 0x24F},   {0x386, 0x3EF},   {0x400, 0x4F9},
      {0x531, 0x556},   {0x561, 0x586},   {0x1E00, 0x1EF9}, {0x1F00, 0x1F6F},
  };
  auto letter = [&](FAT_CHAR code) {
    for (const Range &range : letters)
      if (code >= range.first && code <= range.last) return true;
    return false;
  };
  // These codes are barred both as source and as target of a mapping. The database gives dotless i
  // (0x131) the upper case I, for example, but the expectation here is that 0x131 stays as it is.
  const std::set<FAT_CHAR> unchanged = {0xDF, 0xB5, 0x131, 0x17F, 0x1E96, 0x1E97, 0x1E98, 0x1E99, 0x1E9A, 0x1E9B};
  // Decides whether a database mapping from an in-range letter is expected of the table. A
  // rejected mapping is simply not recorded, and the final loop then requires the code to map to
  // itself.
  auto partner = [&](FAT_CHAR code, FAT_CHAR mapped) {
    if (unchanged.count(code) || unchanged.count(mapped)) return false;
    // In this block a pair counts only if its members lie 8 apart, as 0x1F00 and 0x1F08 do.
    if (code >= 0x1F00 && code <= 0x1F6F) return mapped + 8 == code || code + 8 == mapped;
    // IPA Extensions only as partners of Latin Extended letters.
    if (mapped >= 0x250 && mapped <= 0x2AF) return code >= 0x100 && code <= 0x24F;
    return letter(mapped);
  };
  std::map<FAT_CHAR, FAT_CHAR> upper, lower;
  std::string line;
  while (std::getline(data, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ';');) fields.push_back(field);
    // A row ending in ';' yields no last field from getline, so rows are padded to 15 fields
    // before columns are indexed.
    fields.resize(15);
    const FAT_CHAR code = static_cast<FAT_CHAR>(std::stoul(fields[0], nullptr, 16));
    // IPA codes are not in the letter ranges, but some are the lower case of Latin Extended
    // letters. They are let through so that the way back is recorded too: 0x0253 goes up to
    // 0x0181, which lies in 0x100 to 0x24F and is kept.
    const bool from_ipa = code >= 0x250 && code <= 0x2AF;
    if (!letter(code) && !from_ipa) continue;
    // Column 12 holds the simple upper case and column 13 the simple lower case, both in
    // hexadecimal. An empty field means that the code has no such mapping.
    for (int column : {12, 13}) {
      if (fields[static_cast<size_t>(column)].empty()) continue;
      const FAT_CHAR mapped = static_cast<FAT_CHAR>(std::stoul(fields[static_cast<size_t>(column)], nullptr, 16));
      const bool keep = from_ipa ? mapped >= 0x100 && mapped <= 0x24F && !unchanged.count(code) : partner(code, mapped);
      if (keep) (column == 12 ? upper : lower)[code] = mapped;
    }
  }
  // Georgian is not among the ranges above, so its rows were skipped and the pairs are entered by
  // offset. They run from 0x10A0 with 0x10D0 to 0x10C5 with 0x10F5, which is why 0x10F6 has no
  // partner.
  for (FAT_CHAR offset = 0; offset <= 0x25; offset++) {
    lower[0x10A0 + offset] = 0x10D0 + offset;
    upper[0x10D0 + offset] = 0x10A0 + offset;
  }
  int checked = 0;
  // Codes without a recorded mapping are tested too and must come back unchanged, so a stray entry
  // in the table fails as surely as a lacking one.
  for (FAT_CHAR code = 0; code < 0x2000; code++) {
    const auto up = upper.find(code), down = lower.find(code);
    EXPECT_EQ(upcase_char(code), up == upper.end() ? code : up->second) << std::hex << code;
    EXPECT_EQ(downcase_char(code), down == lower.end() ? code : down->second) << std::hex << code;
    checked += up != upper.end() || down != lower.end();
  }
  // The Georgian pairs alone account for 76 codes, so this bound fails if the database opened but
  // gave few usable rows.
  EXPECT_GT(checked, 1200);
}

// With capitalize set, CASE_TO_UPPER raises the first character and lowers the rest, whereas
// CASE_TO_LOWER ignores the setting and gives "hello". The final sigma depends on position and not
// on the input's case: "σσ" is already lower case, yet its last character becomes ς.
TEST_F(CaseTest, StringConversionCapitalizesAndEndsWordsWithFinalSigma) {
  struct Case {
    std::u32string in;
    int conversion, capitalize;
    std::u32string out;
  };
  const Case cases[] = {
      {U"abC", CASE_TO_UPPER, 0, U"ABC"},
      {U"AbC", CASE_TO_LOWER, 0, U"abc"},
      {U"hELLO", CASE_TO_UPPER, 1, U"Hello"},
      {U"HELLO", CASE_TO_LOWER, 1, U"hello"},
      {U"ΚΑΣ", CASE_TO_LOWER, 0, U"κας"},     // the last character was lowered
      {U"Σ", CASE_TO_LOWER, 0, U"σ"},         // one character: no final form
      {U"σσ", CASE_TO_LOWER, 0, U"σς"},
      {U"ΣΑ", CASE_TO_LOWER, 0, U"σα"},
      {U"ΟΔΟΣ", CASE_TO_UPPER, 1, U"Οδος"},  // capitalized: later letters lowered
      {U"abς", CASE_TO_UPPER, 0, U"ABΣ"},
      {U"\u01C6ungla", CASE_TO_UPPER, 1, U"\u01C5ungla"},  // dž takes its title case
      {U"\u01C4", CASE_TO_UPPER, 1, U"\u01C5"},
      {U"\u01C7a", CASE_TO_UPPER, 1, U"\u01C8a"},
      {U"\u01CAa", CASE_TO_UPPER, 1, U"\u01CBa"},
      {U"\u01F3a", CASE_TO_UPPER, 1, U"\u01F2a"},
      {U"\u01C6a", CASE_TO_UPPER, 0, U"\u01C4A"},  // not capitalizing: upper case
      {U"", CASE_TO_UPPER, 1, U""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Convert(c.in, c.conversion, c.capitalize), c.out) << std::string(c.in.begin(), c.in.end()).size();
  // Null in gives null out. Convert cannot show this because it builds a buffer for whatever text
  // it gets.
  EXPECT_EQ(case_convert_string(nullptr, CASE_TO_UPPER, 0), nullptr);
}

// Pair takes the upper symbol first. A plain symbol stands for itself on both sides, so converting
// one side of a must produce a pair, A:a or a:A, while converting both gives the plain symbol A
// again.
TEST_F(CaseTest, LabelConversionTouchesOnlyTextSymbolsOnTheChosenSide) {
  const uint32_t a = Sym("a"), A = Sym("A"), b = Sym("b"), B = Sym("B");
  const uint32_t tag = Sym("<tag>"), flag = Sym("@U.f.v@"), word = Sym("abc");
  EXPECT_EQ(case_convert_label(a, CASE_TO_UPPER, UPPER, 0), Pair(A, a));
  EXPECT_EQ(case_convert_label(a, CASE_TO_UPPER, LOWER, 0), Pair(a, A));
  EXPECT_EQ(case_convert_label(a, CASE_TO_UPPER, BOTH_SIDES, 0), A);
  EXPECT_EQ(case_convert_label(Pair(a, b), CASE_TO_UPPER, LOWER, 0), Pair(a, B));
  EXPECT_EQ(case_convert_label(Pair(A, B), CASE_TO_LOWER, BOTH_SIDES, 0), Pair(a, b));
  EXPECT_EQ(case_convert_label(Pair(A, a), CASE_TO_LOWER, UPPER, 0), a);  // collapses to the symbol
  // The last argument matters for symbols of several characters: 1 gives Abc and 0 gives ABC.
  EXPECT_EQ(case_convert_label(word, CASE_TO_UPPER, BOTH_SIDES, 1), Sym("Abc"));
  EXPECT_EQ(case_convert_label(word, CASE_TO_UPPER, BOTH_SIDES, 0), Sym("ABC"));
  for (uint32_t unchanged : {A, tag, flag, EPSILON, OTHER, BOUNDARY_SYMBOL, Sym("1")})
    EXPECT_EQ(case_convert_label(unchanged, CASE_TO_UPPER, BOTH_SIDES, 0), unchanged) << unchanged;
  // The chosen side holds a tag, so the pair comes back whole, although its lower side a could
  // have been converted.
  EXPECT_EQ(case_convert_label(Pair(tag, a), CASE_TO_UPPER, UPPER, 0), Pair(tag, a));
  // An id past the end of the label table must be returned as it is, without being used as an
  // index.
  EXPECT_EQ(case_convert_label(LABEL_MAP->count + 5, CASE_TO_UPPER, BOTH_SIDES, 0), LABEL_MAP->count + 5);
}

// Expected strings are written upper:lower when the sides differ, and once when they agree. In ΣΑΣ
// the first sigma leaves the start state and becomes σ, while the last enters the final state and
// becomes ς. The optional form keeps the old arcs beside the new ones, so "ab" gives 2 x 2 = 4
// strings. The side may be a letter or a word, in either letter case where the rows show it.
TEST_F(CaseTest, UpAndDownCaseOfNetworks) {
  struct Case {
    const char *text;
    uint32_t function;
    const char *side;
    Set expected;
  };
  const Case cases[] = {
      {"ΚΑΣ", DOWNCASE_SYMBOL, "both", {"κας"}},   // final sigma on the last arc
      {"Σ", DOWNCASE_SYMBOL, "both", {"σ"}},       // the arc leaves the start state
      {"ΣΑΣ", DOWNCASE_SYMBOL, "L", {"ΣΑΣ:σας"}},  // only the lower side
      {"ab", UPCASE_SYMBOL, "U", {"AB:ab"}},
      {"ab", UPCASE_SYMBOL, "lower", {"ab:AB"}},
      {"aB", UPCASE_SYMBOL, "B", {"AB"}},
      {"ab", OPT_UPCASE_SYMBOL, "both", {"ab", "Ab", "aB", "AB"}},
      {"Ab", OPT_DOWNCASE_SYMBOL, "u", {"Ab", "ab:Ab"}},
      {"a1-", UPCASE_SYMBOL, "b", {"A1-"}},
  };
  for (const Case &c : cases) {
    NetPtr net(Text(c.text));
    EXPECT_EQ(apply_case_function(net.get(), c.side, c.function), 0);
    EXPECT_EQ(Strings(net.get()), c.expected) << c.text << " " << c.side;
    EXPECT_TRUE(oracle::ClaimsHold(net.get())) << c.text;
  }
  EXPECT_TRUE(errors_seen.empty());
}

// The final form belongs to the end of a word: an arc into a final state
// that does not leave the start state, or the end of a multi-character
// symbol.
TEST_F(CaseTest, FinalSigmaInsideSymbolsAndOnLoops) {
  // This network has a single arc, and that arc leaves the start state, so the rule for arcs would
  // give σ. The ς comes from the end of the symbol's own name.
  NetPtr symbol(Trie({{Sym("ΟΔΟΣ")}}));
  convert_case_fsm(symbol.get(), CASE_TO_LOWER, BOTH_SIDES, 0);
  EXPECT_EQ(Strings(symbol.get()), (Set{"[οδος]"}));
  // Σ+ : the looping arc enters the final state from it.
  const uint32_t sigma = Sym("Σ");
  // The form is chosen once per arc and not by where a string ends. The arc out of the start state
  // gives σ and the loop gives ς, so three steps read σςς, with ς in the middle as well.
  NetPtr loop(oracle::BuildNetwork(2, {1}, {{0, sigma, 1}, {1, sigma, 1}}));
  convert_case_fsm(loop.get(), CASE_TO_LOWER, BOTH_SIDES, 0);
  EXPECT_EQ(Strings(loop.get(), 3), (Set{"σ", "σς", "σςς"}));
}

TEST_F(CaseTest, ConversionRebuildsLabelsAndKeepsUnusedSigma) {
  const uint32_t unused = Sym("q");
  NetPtr net(Text("ab"));
  // Puts q in the sigma although no arc carries it. Rebuilding the sigma from the arcs alone would
  // lose it.
  sigma_add_to(unused, net->sigma);
  convert_case_fsm(net.get(), CASE_TO_UPPER, UPPER, 0);
  // The label alphabet, unlike the sigma, must list just what the arcs now carry: the old plain
  // labels a and b are gone, and the pairs raise the arity to 2.
  const std::set<uint32_t> labels = oracle::AlphabetMembers(net->labels);
  EXPECT_EQ(labels, (std::set<uint32_t>{Pair(Sym("A"), Sym("a")), Pair(Sym("B"), Sym("b"))}));
  EXPECT_TRUE(sigma_member(net->sigma, unused));
  EXPECT_TRUE(sigma_member(net->sigma, Sym("A")));
  EXPECT_EQ(net->arity, 2);
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
}

// The original arc stays and variants are added beside it. With both sides chosen the sides vary
// independently, so a gives 2 x 2 = 4 pairs, including the mixed a:A and A:a. Sigma differs from
// plain down-casing here: its arc leaves the start state and still gets the final form.
TEST_F(CaseTest, AnyCaseAddsTheVariantsOfEachSide) {
  struct Case {
    const char *text;
    const char *side;
    Set expected;
  };
  const Case cases[] = {
      {"a", "U", {"a", "A:a"}},
      {"A", "L", {"A", "A:a"}},
      {"a", "B", {"a", "A", "a:A", "A:a"}},
      {"A", "B", {"a", "A", "a:A", "A:a"}},
      {"Σ", "U", {"Σ", "ς:Σ"}},  // into a final state: the final form
      {"1", "B", {"1"}},
  };
  for (const Case &c : cases) {
    NetPtr net(Text(c.text));
    EXPECT_EQ(apply_case_function(net.get(), c.side, ANY_CASE_SYMBOL), 0);
    EXPECT_EQ(Strings(net.get()), c.expected) << c.text << " " << c.side;
    EXPECT_TRUE(oracle::ClaimsHold(net.get())) << c.text;
  }
}

TEST_F(CaseTest, CapOfTheLordOfTheRings) {
  NetPtr net(Text("the lord of the rings"));
  // Cap accepts a null side, and the unpaired results show that both sides were changed. Two inner
  // words, "of" and the second "the", each have two forms, which makes the four strings below.
  EXPECT_EQ(apply_case_function(net.get(), nullptr, CAP_SYMBOL), 0);
  // The short words after the first may stay in lower case; the first word
  // and the longer ones may not.
  EXPECT_EQ(Strings(net.get(), 30), (Set{"The Lord Of The Rings", "The Lord of The Rings", "The Lord Of the Rings",
                                         "The Lord of the Rings"}));
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
}

// The texts of a row go into one network, so that a row can test how words sharing states affect
// each other. Where a short word may stay small, the expected set holds both forms.
TEST_F(CaseTest, CapitalizationCases) {
  struct Case {
    std::vector<std::string> texts;
    uint32_t function;
    const char *side;
    Set expected;
  };
  const Case cases[] = {
      // Hyphens: a one-letter word between two hyphens may stay small; the
      // last word ends without a separator and does not qualify.
      {{"ab-c-de fg"}, CAP_SYMBOL, "B", {"Ab-C-De Fg", "Ab-c-De Fg", "Ab-C-de Fg", "Ab-c-de Fg"}},
      {{"ab c de"}, CAP_SYMBOL, "B", {"Ab C De"}},
      // A longer word sharing the short word's states gains nothing.
      {{"a on x", "a once x"}, CAP_SYMBOL, "B", {"A On X", "A on X", "A Once X"}},
      // A full stop neither counts nor ends the word.
      {{"a o.k. b"}, CAP_SYMBOL, "B", {"A O.k. B", "A o.k. B"}},
      // The word inside "cb" shares its last state with the word after the
      // blank; splitting keeps it small.
      {{"a b", "cb"}, CAP_SYMBOL, "B", {"A B", "Cb"}},
      {{"HELLO"}, CAP_SYMBOL, "B", {"Hello"}},
      {{"ab cd"}, OPT_CAP_SYMBOL, "B", {"ab cd", "Ab cd", "ab Cd", "Ab Cd"}},
      {{"ab cd"}, CAP_SYMBOL, "U", {"Ab Cd:ab cd"}},
      {{"123"}, CAP_SYMBOL, "B", {"123"}},
  };
  for (const Case &c : cases) {
    std::vector<Word> words;
    for (const std::string &text : c.texts) words.push_back(Chars(text));
    // Minimizing merges equal endings, which a trie keeps apart. For "a b" and "cb" the states
    // after the blank and after c become one, so the same b arc is needed as B on one path and as
    // b on the other.
    NetPtr net(min_fsm(Trie(words), 0));
    EXPECT_EQ(apply_case_function(net.get(), c.side, c.function), 0);
    EXPECT_EQ(Strings(net.get(), 20), c.expected) << c.texts[0];
    EXPECT_TRUE(oracle::ClaimsHold(net.get())) << c.texts[0];
  }
}

// The first word begins behind an EPSILON arc and a flag, and the second has a tag between the
// blank and its first letter. Neither c nor a directly follows the start or the separator, yet
// both must be capitalized.
TEST_F(CaseTest, CapPassesOverFlagsTagsAndEpsilonAtWordStarts) {
  const uint32_t flag = Sym("@U.f.v@"), tag = Sym("<tag>");
  Word first = {flag};
  for (uint32_t id : Chars("ab ")) first.push_back(id);
  first.push_back(tag);
  for (uint32_t id : Chars("cd")) first.push_back(id);
  fsm_settings.minimal = 0;
  NetPtr net(Trie({first}));
  // An EPSILON arc in front of the whole network.
  STATE *start = make_state(nullptr, net.get());
  // The arc must be made while net->start is still the old start state. Moving the start first
  // would make the arc a loop on the new state and cut off the rest of the network.
  append_arc_to_state(make_arc(EPSILON, net->start, net.get()), start, net.get());
  net->start = start;
  EXPECT_EQ(apply_case_function(net.get(), "B", CAP_SYMBOL), 0);
  EXPECT_EQ(Strings(net.get()), (Set{"[@U.f.v@]Ab [<tag>]Cd"}));
  EXPECT_TRUE(oracle::ClaimsHold(net.get()));
}

// Cap numbers the states in their client words even when it changes
// nothing: path counts kept there are no longer claimed.
TEST_F(CaseTest, CapWithdrawsPathCountsItOverwrites) {
  NetPtr net(min_fsm(Text("12 3"), 0));
  // The counts must be in place before Cap runs, or the last check would hold without showing
  // anything. The text has no letters, so the flag has to go even though the strings stay the
  // same.
  ASSERT_EQ(index_net(net.get()), PATHS_COUNTED);
  ASSERT_TRUE(net->flags & NET_PATH_INDEXED);
  EXPECT_EQ(apply_case_function(net.get(), "B", CAP_SYMBOL), 0);
  EXPECT_EQ(Strings(net.get()), (Set{"12 3"}));
  EXPECT_FALSE(net->flags & NET_PATH_INDEXED);
}

// The user's lists stay defined and keep their alphabets.
TEST_F(CaseTest, ListDefinitionsSurviveCap) {
  fsm_settings.verbose = 0;
  const uint32_t vowel = Sym("V"), a = Sym("a");
  ALPH *members = make_alph(ALPH_BINARY_FORM, 0);
  sigma_add_to(a, members);
  ASSERT_EQ(define_list(vowel, members, 0), 0);
  NetPtr net(Trie({{vowel, a}}));
  EXPECT_EQ(apply_case_function(net.get(), "B", CAP_SYMBOL), 0);
  // Looks the symbol up in the global table after the call, because the definition belongs to the
  // label and not to the network just changed.
  const LABEL *label = LABEL_MAP->items[vowel];
  EXPECT_EQ(label->type, LABEL_LIST);
  ASSERT_NE(label->list, nullptr);
  EXPECT_TRUE(sigma_member(label->list, a));
  EXPECT_EQ(Strings(net.get()), (Set{"Va"}));
  EXPECT_EQ(undefine_symbol(vowel), 0);
}

TEST_F(CaseTest, NetworksWithoutStatesStayAsTheyAre) {
  // Counts through the function ids, so the ids from UPCASE_SYMBOL to ANY_CASE_SYMBOL must form an
  // unbroken run of case functions. A foreign id in between would be refused with 1, as
  // EXPLODE_SYMBOL is below.
  for (uint32_t function = UPCASE_SYMBOL; function <= ANY_CASE_SYMBOL; function++) {
    NetPtr net(make_network());
    EXPECT_EQ(apply_case_function(net.get(), "B", function), 0);
    EXPECT_EQ(net->start, nullptr);
  }
}

// An unknown side, an empty side and a function of another kind each return 1 and add one message,
// and the strings of the network stay as they were.
TEST_F(CaseTest, RefusedSidesAndFunctionsLeaveTheNetworkAlone) {
  NetPtr net(Text("ab"));
  NETWORK *before = net.get();
  EXPECT_EQ(apply_case_function(net.get(), "x", CAP_SYMBOL), 1);
  EXPECT_EQ(apply_case_function(net.get(), "", UPCASE_SYMBOL), 1);
  EXPECT_EQ(apply_case_function(net.get(), "U", EXPLODE_SYMBOL), 1);
  EXPECT_EQ(net.get(), before);
  EXPECT_EQ(Strings(net.get()), (Set{"ab"}));
  EXPECT_EQ(errors_seen, (std::vector<std::string>{
                             "x is not a valid side.\nOnly U (upper), L (lower), or B (both) are accepted here.",
                             " is not a valid side.\nOnly U (upper), L (lower), or B (both) are accepted here.",
                             "'Explode(' is an unknown function.",
                         }));
  // Cleared so that the comparison at the end sees the message about shared arc lists alone.
  errors_seen.clear();
  // State 2 continues the start state's list.
  const uint32_t a = Sym("a"), b = Sym("b");
  std::vector<STATE *> made;
  // State 0 has an arc for a and an ALTCHAIN_SYMBOL arc to state 2, whose own arc reads b into the
  // final state 1. The flag is asserted before the call, so that the refusal is known to meet a
  // network with shared lists.
  NetPtr shared(shape_net::BuildShape({{false, {{a, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{b, 1}}}}, &made));
  ASSERT_EQ(SHARE_make_shared_arclists(shared.get()), shared.get());
  ASSERT_TRUE(shared->flags & NET_SHARED_ARC_LISTS);
  EXPECT_EQ(apply_case_function(shared.get(), "B", UPCASE_SYMBOL), 1);
  EXPECT_EQ(errors_seen, std::vector<std::string>{"Cannot do this operation on a network with shared arc_lists."});
}

// Long words and long networks are walked without recursion.
TEST_F(CaseTest, DeepNetworksAreWalkedWithExplicitStacks) {
  std::string text;
  // Gives 25000 groups of "xxx", each followed by a blank.
  for (int i = 0; i < 100000; i++) text += i % 4 == 3 ? " " : "x";
  NetPtr net(Text(text));
  EXPECT_EQ(apply_case_function(net.get(), "B", OPT_CAP_SYMBOL), 0);
  int arcs = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) arcs++;
  // The strings are not enumerated, since a choice at each word would give about 2 to the power
  // 25000 of them. The arc count is compared with the stored total instead, and a path of 100000
  // symbols needs at least that many states.
  EXPECT_EQ(arcs, net->num_arcs);
  EXPECT_GE(net->num_states, 100000);
}

}  // namespace

// Laws on small random networks, checked against the test-only evaluator.
class CaseLawTest : public CaseTest {
 protected:
  using Language = oracle::Language;
  using Variants = std::map<uint32_t, std::vector<uint32_t>>;

  // Every pair of strings made by replacing each symbol by one of its
  // variants (a symbol without variants stays).
  static std::set<Word> Spread(const Word &word, const Variants &variants) {
    // Starts from the empty word, so an empty input yields one empty word and not an empty set.
    // Each symbol then extends every prefix by each choice: a c with {a, A} and {c, C} grows from
    // 1 to 2 to 4 words.
    std::set<Word> out = {{}};
    for (uint32_t id : word) {
      std::set<Word> next;
      const auto found = variants.find(id);
      const std::vector<uint32_t> choices = found == variants.end() ? std::vector<uint32_t>{id} : found->second;
      for (const Word &prefix : out)
        for (uint32_t choice : choices) {
          Word longer = prefix;
          longer.push_back(choice);
          next.insert(longer);
        }
      out.swap(next);
    }
    return out;
  }

  // Computes the expected relation by spreading the two sides separately and joining each upper
  // result with each lower one. An empty map leaves its side alone, which is how one-sided
  // conversions are expressed.
  static Language Map(const Language &language, const Variants &upper, const Variants &lower) {
    Language out;
    for (const oracle::StringPair &pair : language)
      for (const Word &u : Spread(pair.upper, upper))
        for (const Word &l : Spread(pair.lower, lower)) out.insert({u, l});
    return out;
  }
};

TEST_F(CaseLawTest, ConversionsMapEveryStringOfTheRelation) {
  const uint32_t a = Sym("a"), A = Sym("A"), B = Sym("B"), b = Sym("b"), c = Sym("c"), C = Sym("C");
  const std::vector<uint32_t> labels = {a, B, c, Sym(" "), Pair(a, B), Pair(B, c)};
  // Symbols missing from a map stay as they are, so B has no entry under up and a and c have none
  // under down.
  const Variants up = {{a, {A}}, {c, {C}}}, down = {{B, {b}}}, none = {};
  const Variants either = {{a, {a, A}}, {B, {b, B}}, {c, {c, C}}};
  // The fixed seed repeats the same networks on each run, so the round number in a failure message
  // is enough to find the case again.
  std::mt19937 random(2026);
  for (int round = 0; round < 60; round++) {
    NetPtr source(oracle::RandomSizedNetwork(random, labels, {6, 12, 0.1, 0.3}));
    // Conversion replaces symbol by symbol and keeps lengths, so the same bound of 4 can be used
    // before and after.
    const Language before = oracle::Enumerate(source.get(), 4);
    struct Case {
      uint32_t function;
      const char *side;
      Language expected;
    };
    const Case cases[] = {
        {UPCASE_SYMBOL, "B", Map(before, up, up)},
        {UPCASE_SYMBOL, "U", Map(before, up, none)},
        {DOWNCASE_SYMBOL, "L", Map(before, none, down)},
    };
    for (const Case &k : cases) {
      // The functions change their operand in place, so each case works on a copy and the source
      // stays valid for the next one.
      NetPtr net(copy_fsm(source.get()));
      ASSERT_EQ(apply_case_function(net.get(), k.side, k.function), 0);
      EXPECT_EQ(oracle::Enumerate(net.get(), 4), k.expected) << round << " " << k.side;
      EXPECT_TRUE(oracle::ClaimsHold(net.get())) << round;
    }
    // Languages only: each position keeps or changes its case on its own
    // (optional forms), or on each side on its own (AnyCase).
    if (source->arity != 1) continue;
    Language words;
    for (const oracle::StringPair &pair : before) words.insert({pair.upper, pair.upper});
    Language optional, any;
    for (const oracle::StringPair &pair : words) {
      // The optional form makes one choice per position for both sides, so a gives a and A.
      // AnyCase chooses for each side, which adds a:A and A:a.
      for (const Word &w : Spread(pair.upper, {{a, {a, A}}, {c, {c, C}}})) optional.insert({w, w});
      for (const oracle::StringPair &both : Map({pair}, either, either)) any.insert(both);
    }
    NetPtr opt(copy_fsm(source.get()));
    ASSERT_EQ(apply_case_function(opt.get(), "B", OPT_UPCASE_SYMBOL), 0);
    EXPECT_EQ(oracle::Enumerate(opt.get(), 4), optional) << round;
    NetPtr any_case(copy_fsm(source.get()));
    ASSERT_EQ(apply_case_function(any_case.get(), "B", ANY_CASE_SYMBOL), 0);
    EXPECT_EQ(oracle::Enumerate(any_case.get(), 4), any) << round;
    EXPECT_TRUE(oracle::ClaimsHold(any_case.get())) << round;
  }
}

// Cap and OptCap change only the case of what is there: lower-cased, the
// result is the lower-cased operand.
TEST_F(CaseLawTest, CapChangesOnlyCase) {
  const std::vector<uint32_t> labels = {Sym("a"), Sym("B"), Sym("c"), Sym(" "), Sym("-"), Sym("."),
                                        Sym("@U.f.v@")};
  std::mt19937 random(1215);
  for (int round = 0; round < 120; round++) {
    NetPtr source(oracle::RandomSizedNetwork(random, labels, {7, 14, 0.1, 0.3}));
    // The reference is the lowered source and not the source itself, because Cap also lowers
    // letters inside words, as HELLO becoming Hello shows. For "aB", Cap gives "Ab", and lowering
    // either one gives "ab".
    NetPtr lowered(copy_fsm(source.get()));
    ASSERT_EQ(apply_case_function(lowered.get(), "B", DOWNCASE_SYMBOL), 0);
    for (uint32_t function : {CAP_SYMBOL, OPT_CAP_SYMBOL}) {
      NetPtr net(copy_fsm(source.get()));
      ASSERT_EQ(apply_case_function(net.get(), "B", function), 0);
      EXPECT_TRUE(oracle::ClaimsHold(net.get())) << round;
      ASSERT_EQ(apply_case_function(net.get(), "B", DOWNCASE_SYMBOL), 0);
      // Compares languages and not states and arcs, since Cap may split states and leave a network
      // of another shape with the same strings.
      EXPECT_TRUE(oracle::SameLanguage(net.get(), lowered.get(), 4)) << round << " " << function;
    }
  }
}
