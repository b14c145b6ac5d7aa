/*
 * Checks how a parse table splits text into symbol ids by longest match, with tables built from
 * alphabets and from networks. Two paths are tested: parse_string reads the global
 * current_parse_table, honours the escapes 0 and % and leaves its ids in INPUT_SEQ, while
 * parse_next_symbol takes the table as an argument, steps a cursor and reads bytes literally.
 * Expected ids come from calling Sym on the same names, so both sides of a comparison draw on one
 * label map. Random symbol sets are also compared with BruteForce, a slow matcher that uses no
 * table.
 */
#include "core/parse_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/context.h"
#include "core/heap.h"
#include "core/network.h"
#include "tests/core/label_test_util.h"

namespace {

using label_test::LabelTest;
using text_test::errors_seen;
using text_test::warnings_seen;
using Ids = std::vector<uint32_t>;

// For tables the test itself owns, that is, those from create_parse_table. Tables from
// get_parse_table go with their network and are kept as raw pointers.
struct TableFree {
  void operator()(PARSE_TABLE *table) const { free_parse_table(table); }
};
using TablePtr = std::unique_ptr<PARSE_TABLE, TableFree>;

class ParseTableTest : public LabelTest {
 protected:
  void TearDown() override {
    // A test's TablePtr objects are destroyed before TearDown runs, so the global may by now point
    // at a freed table.
    current_parse_table = nullptr;
    LabelTest::TearDown();
  }

  // A table over the symbols of UTF-8 names (an alphabet: flags kept).
  TablePtr Table(const std::vector<const char *> &names) {
    // The alphabet is only input to the build: it is freed as soon as the table exists.
    ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
    for (const char *name : names) sigma_add_to(Sym(name), alph);
    TablePtr table(create_parse_table(nullptr, alph, UPPER));
    free_alph(alph);
    return table;
  }

  // Installs the table globally, where it stays after the return, then copies the ids out of
  // INPUT_SEQ. A wrong status is recorded without ending the test. When the parse fails, the
  // result is expected to be empty.
  static Ids ParseString(PARSE_TABLE *table, const char *text, int expected_status = 0) {
    current_parse_table = table;
    EXPECT_EQ(parse_string(text), expected_status) << text;
    Ids ids;
    // NO_LABEL ends the sequence. The ids are copied so that a later parse cannot alter a result
    // already returned.
    for (const uint32_t *p = INPUT_SEQ; *p != NO_LABEL; p++) ids.push_back(*p);
    return ids;
  }

  // Collects ids until the status is nonzero, then requires that the stop was the end of the text
  // and not an error. Characters the table lacks are entered as they are read, so a call can
  // change the table for later ones.
  static Ids ParseNext(PARSE_TABLE *table, const char *text) {
    Ids ids;
    const char *cursor = text;
    uint32_t id;
    int status;
    while ((status = parse_next_symbol(&cursor, cursor, table, &id)) == 0) ids.push_back(id);
    EXPECT_EQ(status, PARSE_END_OF_STRING);
    EXPECT_EQ(*cursor, '\0');
    return ids;
  }

  // Gives the live count of the heap with this name, or -1 if there is none. A result of 0 or more
  // therefore proves that the heap exists, even when nothing is allocated from it.
  static int64_t Live(const char *heap_name) {
    for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
      if (strcmp(heap->name, heap_name) == 0) return heap->live;
    return -1;
  }
};

TEST_F(ParseTableTest, StartUpMakesTheHeapsAndTheFunctionTable) {
  for (const char *name : {"Parse table vectors", "Parse table nodes", "Parse table", "Function records"})
    EXPECT_GE(Live(name), 0) << name;
}

TEST_F(ParseTableTest, LongestMatchEscapesAndEpsilon) {
  TablePtr table = Table({"a", "ab", "abc"});
  const uint32_t a = Sym("a"), ab = Sym("ab"), abc = Sym("abc");
  // At the first byte a, ab and abc all match and the longest wins; the text then ends after ab,
  // so the second match is the shorter name.
  EXPECT_EQ(ParseString(table.get(), "abcab"), (Ids{abc, ab}));
  // The match gets as far as ab, cannot go on to abc, and settles for ab. The d is in no name and
  // becomes a symbol of its own.
  EXPECT_EQ(ParseString(table.get(), "abd"), (Ids{ab, Sym("d")}));
  EXPECT_EQ(ParseNext(table.get(), "abcaab"), (Ids{abc, a, ab}));
  // An unescaped 0 is EPSILON; % makes the next byte literal, also inside
  // a name.
  EXPECT_EQ(ParseString(table.get(), "0"), (Ids{EPSILON}));
  EXPECT_EQ(ParseString(table.get(), "%0"), (Ids{Sym("0")}));
  EXPECT_EQ(ParseString(table.get(), "%%"), (Ids{Sym("%")}));
  // The % before b is skipped without breaking the match, so the bytes still spell abc. The last %
  // has nothing after it to escape and stands for itself.
  EXPECT_EQ(ParseString(table.get(), "a%bc0%"), (Ids{abc, EPSILON, Sym("%")}));
  // parse_next_symbol takes every byte literally.
  EXPECT_EQ(ParseNext(table.get(), "0%a"), (Ids{Sym("0"), Sym("%"), a}));
  EXPECT_EQ(ParseString(table.get(), ""), Ids{});
  EXPECT_TRUE(errors_seen.empty());
  EXPECT_TRUE(table->multichar);
}

TEST_F(ParseTableTest, CharactersAboveTheBasicPlaneStayApart) {
  TablePtr table = Table({"a"});
  // The two characters differ only in their last UTF-8 byte, 0x80 against 0x81, so all four bytes
  // must count. Neither is in the table beforehand.
  const Ids ids = ParseString(table.get(), "\xf0\x9f\x98\x80\xf0\x9f\x98\x81\xf0\x9f\x98\x80");
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(ids[0], ids[2]);
  EXPECT_EQ(ids[0], Sym(U'\U0001F600'));
  EXPECT_EQ(ids[1], Sym(U'\U0001F601'));
  // A malformed sequence gives an empty sequence and 1.
  EXPECT_EQ(ParseString(table.get(), "a\xf0\x9f", 1), Ids{});
  // 0xC3 opens a two-byte sequence, but ( is not a continuation byte. In the case above, 0xF0
  // needs three more bytes and gets one, and the good a before it is dropped from the result as
  // well.
  EXPECT_EQ(ParseString(table.get(), "\xc3(", 1), Ids{});
}

TEST_F(ParseTableTest, LongInputParsesWhole) {
  TablePtr table = Table({"ab"});
  std::string text;
  // Gives 10000 times ab and 10000 times c: 30000 bytes but 20000 symbols. The last index, 19999,
  // is odd and so holds c.
  for (int i = 0; i < 20000; i++) text += (i % 2 == 0) ? "ab" : "c";
  const Ids ids = ParseString(table.get(), text.c_str());
  ASSERT_EQ(ids.size(), 20000u);
  EXPECT_EQ(ids[19998], Sym("ab"));
  EXPECT_EQ(ids[19999], Sym("c"));
  // A shorter string afterwards is ended at its own length.
  EXPECT_EQ(ParseString(table.get(), "c"), (Ids{Sym("c")}));
}

TEST_F(ParseTableTest, ControlCodesOneToFourAreOrdinarySymbols) {
  for (int32_t encoding : {CHAR_ENC_ISO_8859_1, CHAR_ENC_UTF_8}) {
    SetEncoding(encoding);
    TablePtr table = Table({"a"});
    for (int code = 1; code <= 4; code++) {
      // The code stands both first and after an ordinary symbol, so it is tried at the start of
      // the text and in the middle.
      const char text[] = {static_cast<char>(code), 'a', static_cast<char>(code), 0};
      const uint32_t symbol = Sym(static_cast<char32_t>(code));
      // The id is not the character code itself: codes 1 to 4 get ids above 127.
      EXPECT_GT(symbol, 127u);
      EXPECT_EQ(Label(symbol)->name[0], static_cast<FAT_CHAR>(code));
      EXPECT_EQ(ParseString(table.get(), text), (Ids{symbol, Sym("a"), symbol})) << code;
      uint32_t id;
      const char *cursor = text;
      EXPECT_EQ(read_symbol_char(&id, &cursor), 0);
      EXPECT_EQ(id, symbol);
      // One byte is consumed in either encoding, since UTF-8 also writes codes below 0x80 as a
      // single byte.
      EXPECT_EQ(cursor, text + 1);
      EXPECT_EQ(ParseNext(table.get(), text), (Ids{symbol, Sym("a"), symbol}));
    }
  }
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(ParseTableTest, ReadSymbolCharInBothModes) {
  uint32_t id;
  const char *cursor;
  // UTF-8: a stray Latin-1 byte is reported and read as Latin-1.
  const char latin[] = "\xe9x";
  cursor = latin;
  // In UTF-8, 0xE9 must be followed by continuation bytes and x is not one. The read still returns
  // 0 and moves one byte, so only the message tells that something was odd.
  EXPECT_EQ(read_symbol_char(&id, &cursor), 0);
  EXPECT_EQ(id, Sym(U'\u00e9'));
  EXPECT_EQ(cursor, latin + 1);
  const char bad[] = "\xff";
  cursor = bad;
  // 0xFF cannot occur in UTF-8 at all. This read returns 1 and gives U+FFFD as the id.
  EXPECT_EQ(read_symbol_char(&id, &cursor), 1);
  EXPECT_EQ(id, Sym(U'\ufffd'));
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"8 bit (Latin-1) character 0xE9 in UTF-8 mode",
                                                   "Cannot parse a symbol starting with 0xFF in UTF8-mode."}));
  // Latin-1: one byte whatever it is.
  SetEncoding(CHAR_ENC_ISO_8859_1);
  const char bytes[] = "\xc3\xa9";
  // These two bytes are one character in UTF-8 but two in Latin-1, so only the first is read and
  // the cursor moves by one.
  cursor = bytes;
  EXPECT_EQ(read_symbol_char(&id, &cursor), 0);
  EXPECT_EQ(id, Sym(U'\u00c3'));
  EXPECT_EQ(cursor, bytes + 1);
  // parse_table_add_char enters what it read: the next time it matches.
  TablePtr table = Table({"a"});
  // The first 0xFE is unknown and gets entered; the second is then found in the table. Both must
  // give the same id.
  EXPECT_EQ(ParseNext(table.get(), "\xfe\xfe"), (Ids{Sym(U'\u00fe'), Sym(U'\u00fe')}));
  EXPECT_NE(table->root->nodes[0xfe], nullptr);
}

TEST_F(ParseTableTest, Latin1TablesSpellWideCharactersInHex) {
  SetEncoding(CHAR_ENC_ISO_8859_1);
  const uint32_t wide = Sym(U'\u0100');
  ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
  sigma_add_to(wide, alph);
  TablePtr table(create_parse_table(nullptr, alph, UPPER));
  free_alph(alph);
  EXPECT_EQ(table->char_mode, PARSE_LATIN1);
  EXPECT_TRUE(table->multichar);
  EXPECT_EQ(ParseNext(table.get(), "\\u100"), (Ids{wide}));
  const CH_NODE *node = table->root->nodes[static_cast<unsigned char>('\\')];
  ASSERT_NE(node, nullptr);
  // The backslash only begins a longer name. A node where no symbol ends carries NO_LABEL.
  EXPECT_EQ(node->id, NO_LABEL);
  struct Case {
    uint32_t number;
    const char *digits;
  };
  // The digits are upper case without leading zeros, so 0 gives an empty string. A 32-bit number
  // needs at most eight digits, which fit in the buffer with the terminator.
  for (const Case &c : {Case{0, ""}, Case{0x100, "100"}, Case{0x1F600, "1F600"}, Case{0xDEADBEEF, "DEADBEEF"},
                        Case{0xA, "A"}}) {
    char buffer[12];
    half_byte2hex(buffer, c.number);
    EXPECT_STREQ(buffer, c.digits);
  }
}

TEST_F(ParseTableTest, WhatAlphabetsAndNetworksEnter) {
  // Specials and control names stay out; an alphabet keeps ordinary flags,
  // a network's table does not.
  const uint32_t flag = Sym("@U.case.nom@"), list_flag = Sym("@L.vowels@");
  ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
  for (uint32_t id : {OTHER, ALTCHAIN_SYMBOL, VECTOR_EPSILON, DET_EPSILON, flag, list_flag, Sym("\t"), Sym("x")})
    sigma_add_to(id, alph);
  sigma_add_to(Sym(char32_t{7}), alph);
  TablePtr from_alph(create_parse_table(nullptr, alph, UPPER));
  EXPECT_EQ(ParseNext(from_alph.get(), "@U.case.nom@\tx"), (Ids{flag, Sym("\t"), Sym("x")}));
  // A null child of the root shows that no entered name begins with that byte. The tab got in and
  // code 7 did not, though both are control characters.
  EXPECT_EQ(from_alph->root->nodes[static_cast<unsigned char>('*')], nullptr);
  EXPECT_EQ(from_alph->root->nodes[7], nullptr);
  NETWORK *net = make_bare_network();
  net->start = make_state(nullptr, net);
  STATE *final = make_state(nullptr, net);
  final->flags |= STATE_FINAL;
  for (uint32_t id : {flag, list_flag, Sym("x")}) add_arc_to_state(net, net->start, id, final);
  // The network does not keep a table made this way, so from_net is still released by its own
  // TablePtr after the network is gone.
  TablePtr from_net(create_parse_table(net, nullptr, UPPER));
  // Without the flag in the table its name falls apart into single characters, so the first id is
  // that of @.
  EXPECT_EQ(ParseNext(from_net.get(), "@U.case.nom@")[0], Sym("@"));
  // The list flag's list is undefined: reported, and it stays a symbol.
  EXPECT_EQ(ParseNext(from_net.get(), "@L.vowels@"), Ids{list_flag});
  EXPECT_EQ(errors_seen, std::vector<std::string>{"List 'vowels' is undefined"});
  free_alph(alph);
  free_network(net);
  // Pairs enter the symbols of their side.
  const uint32_t pair = Pair(Sym("up"), Sym("down"));
  ALPH *pairs = make_alph(ALPH_BINARY_FORM, 0);
  sigma_add_to(pair, pairs);
  for (int side : {UPPER, LOWER, BOTH_SIDES}) {
    TablePtr table(create_parse_table(nullptr, pairs, side));
    // A child u means that up was entered, and d that down was. UPPER must give u alone, LOWER d
    // alone and BOTH_SIDES both.
    EXPECT_EQ(table->root->nodes[static_cast<unsigned char>('u')] != nullptr, side != LOWER) << side;
    EXPECT_EQ(table->root->nodes[static_cast<unsigned char>('d')] != nullptr, side != UPPER) << side;
  }
  free_alph(pairs);
}

TEST_F(ParseTableTest, CachedTablesFollowTheEncodingAndGoWithTheNetwork) {
  // Counted before the network exists, so that equal counts at the end prove that it took all its
  // cached tables and nodes with it.
  const int64_t tables = Live("Parse table"), nodes = Live("Parse table nodes");
  NETWORK *net = make_bare_network();
  net->start = make_state(nullptr, net);
  STATE *final = make_state(nullptr, net);
  final->flags |= STATE_FINAL;
  add_arc_to_state(net, net->start, Pair(Sym("up"), Sym("down")), final);
  // The second argument picks the side: 1 is lower, 0 is upper. Each side has its own cached
  // table, and asking again returns the same pointer.
  PARSE_TABLE *lower = get_parse_table(net, 1);
  PARSE_TABLE *upper = get_parse_table(net, 0);
  EXPECT_EQ(get_parse_table(net, 1), lower);
  EXPECT_EQ(ParseNext(lower, "down"), (Ids{Sym("down")}));
  EXPECT_EQ(ParseNext(upper, "up"), (Ids{Sym("up")}));
  // The cached table was built for the other encoding, so the next request must replace it in the
  // network. The old pointer is not used from here on.
  SetEncoding(CHAR_ENC_ISO_8859_1);
  PARSE_TABLE *rebuilt = get_parse_table(net, 1);
  EXPECT_EQ(rebuilt->char_mode, PARSE_LATIN1);
  EXPECT_EQ(net->lower_parse_table, rebuilt);
  EXPECT_GT(Live("Parse table"), tables);
  free_network(net);
  EXPECT_EQ(Live("Parse table"), tables);
  EXPECT_EQ(Live("Parse table nodes"), nodes);
}

// The reference: at each position the longest name that matches, with
// the escapes of parse_string when escaped is set; an unknown character
// becomes the symbol of its own name and joins the names.
Ids BruteForce(std::map<std::string, uint32_t> &names, const std::string &text, bool escaped) {
  Ids ids;
  size_t i = 0;
  while (i < text.size()) {
    // Tested before any name, so an unescaped 0 always gives EPSILON here, even if a name starts
    // with 0.
    if (escaped && text[i] == '0') {
      ids.push_back(EPSILON);
      i++;
      continue;
    }
    // Matching begins behind an escaping %. A % that is the last byte has nothing to escape and is
    // matched as it stands.
    const size_t start = escaped && text[i] == '%' && i + 1 < text.size() ? i + 1 : i;
    size_t best_end = 0, best_length = 0;
    uint32_t best = NO_LABEL;
    for (const auto &[name, id] : names) {
      size_t j = start, k = 0;
      for (; k < name.size(); k++, j++) {
        // The same escape inside a name. The first byte is left out because start has already
        // dealt with it.
        if (escaped && k > 0 && j + 1 < text.size() && text[j] == '%') j++;
        if (j >= text.size() || text[j] != name[k]) break;
      }
      if (k == name.size() && name.size() > best_length) {
        best_length = name.size();
        // A position in the text, not start plus the name's length: matching abc against a%bc uses
        // three name bytes but ends at 4.
        best_end = j;
        best = id;
      }
    }
    if (best == NO_LABEL) {
      const auto lead = static_cast<unsigned char>(text[start]);
      // The lead byte gives the character's length: 0x61 gives 1, 0xC3 gives 2 and 0xF0 gives 4.
      // This needs start to lie on a character boundary, which holds because names and texts are
      // made of whole characters.
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      const std::string character = text.substr(start, length);
      uint32_t id;
      EXPECT_EQ(intern_utf8_symbol(&id, character.c_str()), 0);
      names[character] = id;
      best = id;
      best_end = start + length;
    }
    ids.push_back(best);
    i = best_end;
  }
  return ids;
}

TEST_F(ParseTableTest, RandomSymbolSetsMatchTheBruteForceReference) {
  // The fixed seed makes each run draw the same sets and texts, so a failing round can be
  // repeated.
  std::mt19937 random(1234);
  const std::vector<std::string> pieces = {"a", "b", "c", "\xc3\xa9", "\xf0\x9f\x98\x80", "+", "%", "0"};
  auto random_text = [&](int max_pieces) {
    std::string text;
    const int n = 1 + static_cast<int>(random() % static_cast<unsigned>(max_pieces));
    for (int i = 0; i < n; i++) text += pieces[random() % pieces.size()];
    return text;
  };
  for (int round = 0; round < 200; round++) {
    SCOPED_TRACE(round);
    label_test::FreshDefaultMap();
    const bool escaped = round % 2 == 0;
    std::map<std::string, uint32_t> names;
    ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
    const int count = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < count; i++) {
      std::string name = random_text(3);
      // A name the escapes could not reach is left out of the escaped
      // rounds' sets.
      if (escaped && (name[0] == '0' || name.find('%') != std::string::npos)) continue;
      const uint32_t id = Sym(name.c_str());
      // A name drawn twice has one id and fills one entry, so the map may end up smaller than
      // count, or even empty.
      names[name] = id;
      sigma_add_to(id, alph);
    }
    TablePtr table(create_parse_table(nullptr, alph, UPPER));
    free_alph(alph);
    // The trials of a round share the table and the map, so characters learned from one text carry
    // over to the next.
    for (int trial = 0; trial < 10; trial++) {
      const std::string text = random_text(12);
      SCOPED_TRACE(text);
      const Ids got = escaped ? ParseString(table.get(), text.c_str()) : ParseNext(table.get(), text.c_str());
      EXPECT_EQ(got, BruteForce(names, text, escaped));
    }
  }
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(ParseTableTest, ManyChildrenTurnDense) {
  std::vector<std::string> storage;
  // The second bytes run from A to h (65 to 104), giving 40 different children under the single
  // node x. The letter x itself, 120, is not among them.
  for (int c = 0; c < 40; c++) storage.push_back(std::string("x") + static_cast<char>('A' + c));
  std::vector<const char *> names;
  for (const std::string &name : storage) names.push_back(name.c_str());
  TablePtr table = Table(names);
  const CH_NODE *x = table->root->nodes[static_cast<unsigned char>('x')];
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->dense);
  EXPECT_EQ(x->child_count, 40);
  for (const std::string &name : storage) EXPECT_EQ(ParseNext(table.get(), name.c_str()), Ids{Sym(name.c_str())});
  // The node x exists only as a prefix and xx is no name, so each x must come out as a symbol by
  // itself.
  EXPECT_EQ(ParseNext(table.get(), "xx"), (Ids{Sym("x"), Sym("x")}));
}

}  // namespace
