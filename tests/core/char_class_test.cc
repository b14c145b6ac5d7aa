/*
 * Checks the built-in character classes and label comparison of the current LABEL_MAP: which ids
 * the start-up symbols get, which members each class name yields and in what order, and how labels
 * sort for display. Most tests go from a name to an id through IdOf, or from a class name to ids
 * through Members and on to characters through Chars, and compare the result with literal values.
 * The map, fsm_settings and errors_seen are shared state. A changed setting needs a freshly built
 * map before ids are looked up, since the expected ids differ with recoding on and off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/char_class.h"
#include "core/label_map.h"
#include "tests/core/label_test_util.h"

namespace {

using label_test::LabelTest;
using text_test::errors_seen;
using text_test::Fat;
using text_test::U32;

// Asks for at most CLASS_LIST_MAX_MEMBERS ids and cuts the vector to the number returned. An
// unknown class returns -1, which fails the first check.
std::vector<uint32_t> Members(const char *name) {
  std::vector<uint32_t> ids(CLASS_LIST_MAX_MEMBERS);
  int n = class_list_members(name, ids.data(), CLASS_LIST_MAX_MEMBERS);
  EXPECT_GE(n, 0) << (name != nullptr ? name : "(null)");
  EXPECT_LE(n, CLASS_LIST_MAX_MEMBERS);
  // The checks above do not stop the function, so a negative count becomes 0 here; cast straight
  // to size_t it would ask for a huge vector.
  ids.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return ids;
}

// The single code point of each member's name.
std::u32string Chars(const std::vector<uint32_t> &ids) {
  std::u32string chars;
  for (uint32_t id : ids) {
    const std::u32string name = U32(LABEL_MAP->items[id]->name);
    EXPECT_EQ(name.size(), 1u) << id;
    // An empty name adds 0 so that the result keeps one character for each id.
    chars.push_back(name.empty() ? 0 : name[0]);
  }
  return chars;
}

// Counts by walking the iterator until it returns NO_LABEL, so an alphabet without items gives 0.
int next_alph_item_count(const ALPH *alph) {
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  int count = 0;
  while (next_alph_item(&it) != NO_LABEL) count++;
  return count;
}

uint32_t IdOf(char32_t code) {
  // The lookup takes a zero-terminated name, so a single code point needs a second element holding
  // 0.
  FAT_CHAR name[2] = {static_cast<FAT_CHAR>(code), 0};
  uint32_t id;
  EXPECT_EQ(find_symbol_id(name, &id), 0) << static_cast<unsigned>(code);
  return id;
}

uint32_t IdOf(const char *name) {
  uint32_t id;
  // Widens the name one byte at a time, which is right for ASCII names only; a UTF-8 name would
  // split into several characters.
  EXPECT_EQ(find_symbol_id(Fat(std::u32string(name, name + strlen(name))).data(), &id), 0) << name;
  return id;
}

// The order of adding fixes the ids the non-ASCII and control characters
// get at start-up; the class names follow their members.
TEST_F(LabelTest, StartUpIdsWithRecodingOn) {
  struct Case {
    char32_t code;
    uint32_t id;
  };
  // Ids run against the code points: 0xFF gets 158 and 0xA0, 95 lower, gets 158 + 95 = 253. The 27
  // Windows-1252 characters then take 254 to 280, and 0x04 down to 0x01 take 281 to 284.
  const Case cases[] = {{0xFF, 158}, {0xFE, 159}, {0xC0, 221}, {0xA0, 253}, {0x178, 254}, {0x17E, 255},
                        {0x20AC, 280}, {0x04, 281}, {0x01, 284}, {0x2000, 301}};
  for (const Case &c : cases) EXPECT_EQ(IdOf(c.code), c.id) << std::hex << static_cast<unsigned>(c.code);
  EXPECT_EQ(IdOf("all"), 285u);
  EXPECT_EQ(IdOf("alnum"), 286u);
  EXPECT_EQ(IdOf("rabr"), 300u);
  const uint32_t delim = IdOf("delim");
  // "delim" is the last built-in symbol, so its id plus one equals the built-in count.
  EXPECT_EQ(delim + 1, LABEL_MAP->builtin_count);
  for (uint32_t list : {IdOf("all"), IdOf("space"), IdOf("empty"), delim})
    EXPECT_EQ(LABEL_MAP->items[list]->type, LABEL_LIST);
  EXPECT_EQ(LABEL_MAP->items[IdOf("a")]->type, LABEL_ORDINARY);
}

TEST_F(LabelTest, StartUpIdsWithRecodingOff) {
  // The setting has to change before the map is built, because the ids are handed out during the
  // build.
  fsm_settings.recode_cp1252 = 0;
  label_test::FreshDefaultMap();
  EXPECT_EQ(IdOf(0xA0), 253u);
  EXPECT_EQ(IdOf(0x04), 254u);
  EXPECT_EQ(IdOf(0x01), 257u);
  // "all" moves from 285 to 258, exactly the 27 Windows-1252 characters that now come later. Once
  // "windows" has added them the ids meet again, and 0x2000 is 301 in both modes.
  EXPECT_EQ(IdOf("all"), 258u);
  EXPECT_EQ(IdOf("space"), 270u);
  EXPECT_EQ(IdOf(0x178), 271u);  // "windows" still adds them
  EXPECT_EQ(IdOf(0x20AC), 297u);
  EXPECT_EQ(IdOf("windows"), 298u);
  EXPECT_EQ(IdOf(0x2000), 301u);
  // Without recoding "all", "upper", "lower" and "punct" hold no Windows-1252 characters.
  for (const char *name : {"all", "upper", "lower", "punct"})
    for (char32_t c : Chars(Members(name))) EXPECT_LT(c, 0x100u) << name;
  EXPECT_EQ(Members("windows").size(), 27u);
  // 126 characters from U+0001 to U+007E plus 96 from U+00A0 to U+00FF make 222. With recoding on,
  // the 27 Windows-1252 characters raise this to 249.
  EXPECT_EQ(Members("all").size(), 222u);
}

TEST_F(LabelTest, ClassMembersInOrderOfAdding) {
  EXPECT_EQ(Chars(Members("digit")), U"9876543210");
  EXPECT_EQ(Chars(Members("space")), U"\u00A0 \r\f\v\n\t");
  EXPECT_EQ(Chars(Members("upper")).substr(0, 6), U"\u0178\u017D\u0152\u0160\u00DE\u00DD");
  EXPECT_EQ(Chars(Members("lower")).substr(0, 4), U"\u017E\u0153\u0161\u00FF");
  EXPECT_EQ(Chars(Members("punct")).substr(0, 3), U"\u2122\u02DC\u2014");
  // Class names ignore case, a null name means "all", and '<' stands for itself while '>' gives
  // the same members as "rabr".
  EXPECT_EQ(Members("ALPHA"), Members("alpha"));
  EXPECT_EQ(Members(nullptr), Members("all"));
  EXPECT_EQ(Chars(Members("<")), U"<");
  EXPECT_EQ(Members(">"), Members("rabr"));
  EXPECT_TRUE(Members("empty").empty());

  std::vector<uint32_t> alpha = Members("alpha"), lower = Members("lower"), upper = Members("upper");
  lower.insert(lower.end(), upper.begin(), upper.end());
  EXPECT_EQ(alpha, lower);

  // "ascii" is U+0001 to U+007F; "all" has U+0001 to U+007E and U+00A0 to U+00FF.
  const std::u32string ascii = Chars(Members("ascii"));
  EXPECT_EQ(std::set<char32_t>(ascii.begin(), ascii.end()).size(), 127u);
  EXPECT_EQ(*std::max_element(ascii.begin(), ascii.end()), 0x7Fu);
  const std::u32string all = Chars(Members("all"));
  const std::set<char32_t> all_set(all.begin(), all.end());
  EXPECT_EQ(all.size(), 249u);
  // Equal sizes of the set and the string show that no character is listed twice.
  EXPECT_EQ(all_set.size(), all.size());
  EXPECT_EQ(all_set.count(0x7F), 0u);
  for (char32_t c : {0x01, 0x7E, 0xA0, 0xFF, 0x20AC}) EXPECT_EQ(all_set.count(c), 1u) << static_cast<unsigned>(c);
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(LabelTest, UnknownClassNames) {
  uint32_t ids[CLASS_LIST_MAX_MEMBERS];
  // An unknown name returns -1 and reports one error that lists the valid arguments.
  EXPECT_EQ(class_list_members("vowels", ids, CLASS_LIST_MAX_MEMBERS), -1);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0],
            "Subset 'vowels' of Latin-1 is not defined.\n"
            "    Valid arguments: 'alnum', 'alpha', 'ascii', 'digit', 'empty', 'graph', 'lower', 'print',\n"
            "     'punct', 'upper', 'space', 'windows', '<', '>'");
}

TEST_F(LabelTest, DelimNeedsTheSpaceList) {
  // This map has no "space" symbol. define_delim_list then returns 1 and reports the error, but
  // still defines "delim" as a list.
  SYMBOL_MAP *bare = make_symbol_map("bare", 16);
  ASSERT_EQ(set_label_map(bare), 0);
  EXPECT_EQ(define_delim_list(), 1);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], "Latin-1 list 'space' is undefined.");
  const uint32_t delim = IdOf("delim");
  EXPECT_EQ(bare->items[delim]->type, LABEL_LIST);
  EXPECT_EQ(fsm_settings.verbose, 1);
  set_label_map(nullptr);
}

TEST_F(LabelTest, DisplayOrderOfLabels) {
  // ASCII characters serve directly as their own label ids here.
  const uint32_t a = 'a', B = 'B', percent = '%';
  const uint32_t ab = Pair(a, B);
  std::vector<uint32_t> ids = {OTHER, a, B, percent, ab, EPSILON, ALTCHAIN_SYMBOL, NO_LABEL};
  qsort(ids.data(), ids.size(), sizeof(uint32_t), label_id_cmp);
  // Special symbols come first, then single characters with letters ahead of '%', then the pair.
  // NO_LABEL sorts to the end.
  EXPECT_EQ(ids, (std::vector<uint32_t>{EPSILON, OTHER, B, a, percent, ab, ALTCHAIN_SYMBOL, NO_LABEL}));

  // Tuples by their upper names, then their lower names.
  const uint32_t a_c = Pair(a, 'c'), b_a = Pair('b', a), a_eps = Pair(a, EPSILON);
  EXPECT_LT(compare_arc_labels(ab, a_c), 0);  // B before c
  EXPECT_LT(compare_arc_labels(a_c, b_a), 0);
  EXPECT_GT(compare_arc_labels(b_a, ab), 0);
  EXPECT_LT(compare_label_names(B, Sym("aa")), 0);
  EXPECT_LT(compare_label_names(a, Sym("aa")), 0);
  EXPECT_LT(compare_label_names(Sym("é"), ab), 0);
  EXPECT_NE(compare_arc_labels(a_eps, a_c), 0);
  EXPECT_EQ(compare_arc_labels(ab, ab), 0);
  // An id beyond the map's count has no symbol and compares equal to NO_LABEL.
  EXPECT_EQ(compare_arc_labels(NO_LABEL, LABEL_MAP->count + 5), 0);
}

}  // namespace

namespace {

// The list symbols carry their members as a binary alphabet.
TEST_F(LabelTest, ListSymbolsCarryTheirClassAlphabets) {
  ALPH *alpha = LABEL_MAP->items[IdOf("alpha")]->list;
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->type, 0);
  EXPECT_TRUE(sigma_member(alpha, 'a'));
  EXPECT_TRUE(sigma_member(alpha, IdOf(0xE9)));
  EXPECT_FALSE(sigma_member(alpha, '1'));

  // The caller owns the alphabet that make_class_alph returns and frees it, while the lists read
  // from LABEL_MAP->items stay with the map.
  ALPH *upper_case_name = make_class_alph("ALPHA");
  EXPECT_EQ(sigma_equal_p(upper_case_name, alpha), 1);
  free_alph(upper_case_name);

  ALPH *empty = LABEL_MAP->items[IdOf("empty")]->list;
  ASSERT_NE(empty, nullptr);
  // The "empty" class still carries an alphabet, one without items, so callers get a non-null
  // pointer.
  EXPECT_EQ(next_alph_item_count(empty), 0);

  ALPH *delim = LABEL_MAP->items[IdOf("delim")]->list;
  ASSERT_NE(delim, nullptr);
  for (uint32_t member : {uint32_t{','}, uint32_t{' '}, IdOf(0xA0), IdOf(0x2000), IdOf(0x2057)})
    EXPECT_TRUE(sigma_member(delim, member)) << member;
  EXPECT_FALSE(sigma_member(delim, 'a'));

  EXPECT_EQ(alph_latin1_p(LABEL_MAP->items[IdOf("digit")]->list), 1);
  EXPECT_EQ(alph_latin1_p(alpha), 0);  // recoded Windows-1252 letters such as U+0160
  EXPECT_EQ(alph_latin1_p(delim), 0);
}

}  // namespace
