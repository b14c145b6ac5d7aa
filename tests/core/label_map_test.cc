/*
 * Checks the table that turns symbol names and tuples of ids into small integer labels. Names and
 * tuples are interned through the library or the fixture's Sym and Pair, and the tests then read
 * the resulting records for their fields, companions, flags and ids. Much of it rests on ids being
 * handed out densely: a new label gets the current count as its id, so saving the count beforehand
 * predicts ids and proves that a lookup or a refusal made nothing. Reports collect in errors_seen,
 * which is cleared wherever a later count must start from zero.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/char_class.h"
#include "core/label_map.h"
#include "tests/core/label_test_util.h"

namespace {

using label_test::LabelTest;
using text_test::errors_seen;
using text_test::Fat;
using text_test::U32;
using text_test::warnings_seen;

// The three properties are compared together, so a table row can state them as one braced value.
struct LabelFields {
  int16_t plain, consumes_input, text_symbol;
};

LabelFields FieldsOf(const LABEL *label) {
  return {label->plain, label->consumes_input, label->text_symbol};
}

// printf-style text (std::string concatenation trips a GCC 12 warning).
std::string Text(const char *format, uint32_t number) {
  char text[200];
  // The format must hold exactly one %u; the cast makes the argument match it whatever type
  // uint32_t is.
  snprintf(text, sizeof text, format, static_cast<unsigned>(number));
  return text;
}

bool operator==(const LabelFields &a, const LabelFields &b) {
  return a.plain == b.plain && a.consumes_input == b.consumes_input && a.text_symbol == b.text_symbol;
}

TEST_F(LabelTest, BuiltInLabelsHaveTheirFixedIdsAndFields) {
  const uint32_t count = LABEL_MAP->count;
  struct Case {
    const char *name;
    uint32_t id;
    LabelFields fields;
  };
  const Case cases[] = {
      {"**EPSILON**", EPSILON, {0, 0, 0}},
      {"**OTHER**", OTHER, {0, 1, 0}},
      {"*ALTCHAIN*", ALTCHAIN_SYMBOL, {0, 0, 0}},
      {"**VECTOR_EPSILON**", VECTOR_EPSILON, {0, 0, 0}},
      {"_DET_EPSILON_", DET_EPSILON, {0, 0, 0}},
      {"\x05", 5, {1, 1, 1}},
      {"*", STAR_SYMBOL, {1, 1, 1}},
      {"a", 97, {1, 1, 1}},
      {"\x7f", 127, {1, 1, 1}},
      {"**DUMMY_SYMBOL**", DUMMY_SYMBOL, {1, 1, 1}},
      {".#.", BOUNDARY_SYMBOL, {0, 0, 0}},
      {"*AND_CHECK*", AND_CHECK_SYMBOL, {0, 0, 0}},
      {"*NON_RIGHT_CONTEXT*", NON_RIGHT_CONTEXT_SYMBOL, {0, 0, 0}},
      {"Explode(", EXPLODE_SYMBOL, {0, 0, 0}},
      {"Latin1(", LATIN1_SYMBOL, {0, 0, 0}},
      {"ImplodeMap(", IMPLODE_MAP_SYMBOL, {0, 0, 0}},
  };
  // Interning a built-in name must find the existing label. The two count checks after the loops
  // would fail if any of these names had made a new one.
  for (const Case &c : cases) {
    uint32_t id;
    EXPECT_EQ(intern_thin_symbol(&id, c.name), 0);
    EXPECT_EQ(id, c.id) << c.name;
    EXPECT_TRUE(FieldsOf(Label(id)) == c.fields) << c.name;
  }
  // One-byte strings of bytes 2-4 name the built-ins of those ids; "" is EPSILON.
  for (const char *bytes : {"\x02", "\x03", "\x04", ""}) {
    uint32_t id;
    EXPECT_EQ(intern_thin_symbol(&id, bytes), 0);
    EXPECT_EQ(id, static_cast<uint32_t>(bytes[0]));
  }
  EXPECT_EQ(LABEL_MAP->count, count);
  EXPECT_EQ(LABEL_MAP->builtin_count, count);
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(LabelTest, NewSymbolsFollowTheBuiltInsAndAreInternedOnce) {
  const uint32_t first = LABEL_MAP->builtin_count;
  // Ids continue directly after the built-ins, and the repeated "hello" returns its first id
  // without using up another, so the count rises by 2 for three calls.
  EXPECT_EQ(Sym("hello"), first);
  EXPECT_EQ(Sym("wörld"), first + 1);
  EXPECT_EQ(Sym("hello"), first);
  EXPECT_EQ(LABEL_MAP->count, first + 2);
  uint32_t id;
  // The temporary from Fat lives until the end of the full expression, long enough for the call to
  // read its characters.
  EXPECT_EQ(find_symbol_id(Fat(U"wörld").data(), &id), 0);
  EXPECT_EQ(id, first + 1);
  EXPECT_EQ(U32(Label(id)->name), U"wörld");
  EXPECT_EQ(Label(id)->companion, NO_LABEL);
}

TEST_F(LabelTest, PairsCollapseOnlyWhereTheyShould) {
  const uint32_t a = 'a', b = 'b';
  EXPECT_EQ(Pair(a, a), a);
  // OTHER:OTHER must stay a tuple of arity 2, unlike a:a, which collapses to a. Code that takes
  // equal sides to mean a plain symbol would get this case wrong.
  const uint32_t any = Pair(OTHER, OTHER);
  EXPECT_NE(any, OTHER);
  EXPECT_EQ(Label(any)->arity, 2);
  const uint32_t ab = Pair(a, b), ba = Pair(b, a);
  EXPECT_NE(ab, ba);
  EXPECT_EQ(Pair(a, b), ab);
  uint32_t record;
  // This call skips the collapsing and makes a real a:a tuple. Looking the pair up afterwards must
  // still yield the plain a, even though that tuple now exists.
  ASSERT_EQ(intern_pair_record(a, a, &record), 0);
  EXPECT_NE(record, a);
  EXPECT_EQ(label_pair_id(a, a), a);
  EXPECT_EQ(label_pair_id(b, a), ba);

  // Projections, directly and through the match tables.
  const LabelFields none{0, 0, 0};
  EXPECT_TRUE(FieldsOf(Label(ab)) == none);
  // The inverse is not filled in when a pair is made, although b:a already exists at this point.
  EXPECT_EQ(Label(ab)->tuple->inverse, NO_LABEL);
  EXPECT_EQ(upper_id(ab), a);
  EXPECT_EQ(lower_id(ab), b);
  EXPECT_EQ(upper_id(a), a);
  update_match_tables();
  EXPECT_EQ(LABEL_MAP->matched, LABEL_MAP->count);
  // This pair is made after the first update, so the tables do not cover it yet. The second update
  // must extend them to the new id and keep the earlier entries right; matched tells how far they
  // reach.
  const uint32_t later = Pair(b, EPSILON);
  update_match_tables();
  EXPECT_EQ(LABEL_MAP->upper_match[ba], b);
  EXPECT_EQ(LABEL_MAP->lower_match[ba], a);
  EXPECT_EQ(LABEL_MAP->upper_match[later], b);
  EXPECT_EQ(LABEL_MAP->lower_match[later], EPSILON);
  EXPECT_EQ(LABEL_MAP->lower_match[a], a);

  // Tuples of any arity, looked up by key.
  const uint32_t ids[3] = {a, b, 'c'};
  uint32_t triple, again;
  ASSERT_EQ(intern_tuple(3, &triple, ids), 0);
  ASSERT_EQ(intern_tuple(3, &again, ids), 0);
  EXPECT_EQ(triple, again);
  // A key holds either a name with arity 1 or an id array with a larger arity; the pointer it does
  // not need is null.
  LABEL_KEY key{3, nullptr, ids};
  ASSERT_EQ(lookup_label(&key, &again), 0);
  EXPECT_EQ(again, triple);
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(LabelTest, TuplesInsideTuplesAreReportedButMade) {
  const uint32_t ab = Pair('a', 'b');
  uint32_t id;
  ASSERT_EQ(intern_pair_record(ab, 'c', &id), 0);
  EXPECT_NE(id, NO_LABEL);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], Text("a:b: Tuple as a tuple constituent in TUPLE_ERROR (%u)", ab));
  // x:x of a tuple is the tuple itself, after the report.
  EXPECT_EQ(Pair(ab, ab), ab);
  EXPECT_EQ(errors_seen.size(), 2u);
}

TEST_F(LabelTest, IllegalIdsAreRefused) {
  // The count itself is the first id not yet assigned, so it tests the exact upper bound of the
  // legal range.
  const uint32_t beyond = LABEL_MAP->count;
  EXPECT_EQ(label_pair_id(NO_LABEL, 'a'), NO_LABEL);
  EXPECT_EQ(label_pair_id('a', beyond), NO_LABEL);
  uint32_t id = 0;
  EXPECT_NE(intern_pair_record(beyond, 'a', &id), 0);
  EXPECT_EQ(id, NO_LABEL);
  // One report for each of the three calls: a refused id stops the work before a second message or
  // a new label can follow.
  ASSERT_EQ(errors_seen.size(), 3u);
  EXPECT_EQ(errors_seen[0], Text("%u is not a legal symbol id", NO_LABEL));
  EXPECT_EQ(errors_seen[1], Text("%u is not a legal symbol id", beyond));
  EXPECT_EQ(LABEL_MAP->count, beyond);
}

// A one-tuple is its member; arities below 1 and above 0xffff are refused
// before any member is read.
TEST_F(LabelTest, TupleArities) {
  struct Case {
    int arity;
    int result;
    const char *error;  // null: none
  };
  const Case cases[] = {
      {1, 0, nullptr},
      {0, 1, "intern_tuple: Bad arity 0"},
      {-1, 1, "intern_tuple: Bad arity -1"},
      {0x10000, 1, "intern_tuple: Bad arity 65536"},
  };
  const uint32_t member = Sym("m");
  const uint32_t count = LABEL_MAP->count;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arity);
    errors_seen.clear();
    uint32_t id = 0;
    EXPECT_EQ(intern_tuple(c.arity, &id, &member), c.result);
    // On refusal the output is overwritten with NO_LABEL rather than left at its old value, so a
    // caller who ignores the result does not go on with a stale id.
    EXPECT_EQ(id, c.result == 0 ? member : NO_LABEL);
    EXPECT_EQ(errors_seen, c.error == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.error});
  }
  EXPECT_EQ(LABEL_MAP->count, count);  // nothing made
}

TEST_F(LabelTest, ClosingTagsMakeTheirOpeningTags) {
  const uint32_t first = LABEL_MAP->count;
  // The closing tag is interned first, yet its opening tag gets the lower id, because the
  // companion is made before the closing label itself. The later Sym("<tag>") just finds it.
  const uint32_t close = Sym("</tag>");
  const uint32_t open = Sym("<tag>");
  EXPECT_EQ(open, first);
  EXPECT_EQ(close, first + 1);
  EXPECT_EQ(Label(close)->companion, open);
  EXPECT_EQ(Label(close)->closing_tag, 1);
  EXPECT_EQ(Label(open)->closing_tag, 0);
  EXPECT_EQ(Label(open)->companion, NO_LABEL);
  EXPECT_TRUE(FieldsOf(Label(close)) == (LabelFields{0, 1, 0}));
  EXPECT_TRUE(FieldsOf(Label(open)) == (LabelFields{0, 1, 0}));

  // Every closing level gets its companion; the innermost name is made first.
  const uint32_t twice = Sym("<//x>");
  // Removing one slash at a time gives the chain: "<x>" is first + 2, "</x>" is first + 3 and
  // "<//x>" is first + 4. Each closing label points to the one made just before it.
  EXPECT_EQ(twice, first + 4);
  EXPECT_EQ(Label(twice)->companion, first + 3);
  EXPECT_EQ(Label(first + 3)->companion, first + 2);
  EXPECT_EQ(U32(Label(first + 2)->name), U"<x>");

  // Near misses stay plain symbols: a single character between the brackets, an equals sign after
  // the first one, or a bracket missing at either end.
  for (const char *name : {"<a>", "<=x>", "<ab", "a>"}) {
    EXPECT_EQ(tag_name_p(Fat(std::u32string(name, name + strlen(name))).data()), 0) << name;
    EXPECT_EQ(Label(Sym(name))->plain, 1) << name;
  }
}

TEST_F(LabelTest, FlagDiacriticsAreDetectedWhenInterned) {
  struct Case {
    const char *name;
    int action;        // 0: not a flag
    int16_t consumes;  // list flags consume input
    size_t errors;     // ill-formed reports
  };
  // The letter alone does not settle the action: "@F@" gives 7, while "@F.fn(@" gives 13. The
  // number of parts matters too, so "@P.CASE@" lacks a value and "@C.a.b@" has one too many; both
  // are reported and become ordinary symbols. Other misfits, such as the unknown letter in
  // "@Q.a.b@", become ordinary symbols without a report.
  const Case cases[] = {
      {"@U.CASE.nom@", 4, 0, 0}, {"@P.a%.b.c@", 2, 0, 0}, {"@D.CASE@", 5, 0, 0}, {"@R.CASE@", 6, 0, 0},
      {"@C.CASE@", 1, 0, 0},     {"@F@", 7, 0, 0},        {"@I.net@", 8, 0, 0},  {"@F.fn(@", 13, 0, 0},
      {"@L.Vowel@", 11, 1, 0},   {"@X.Vowel@", 14, 1, 0}, {"@E.a.b@", 10, 0, 0}, {"@P.CASE@", 0, 1, 1},
      {"@C.a.b@", 0, 1, 1},      {"@F.x@", 0, 1, 2},      {"@P.@", 0, 1, 0},     {"@Q.a.b@", 0, 1, 0},
      {"@foo", 0, 1, 0},         {"@N.a.b", 0, 1, 1},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    const LABEL *label = Label(Sym(c.name));
    EXPECT_EQ(errors_seen.size(), c.errors) << c.name;
    EXPECT_EQ(label->consumes_input, c.consumes) << c.name;
    if (c.action == 0) {
      EXPECT_EQ(label->flag, nullptr) << c.name;
      EXPECT_EQ(label->plain, 1) << c.name;
      continue;
    }
    ASSERT_NE(label->flag, nullptr) << c.name;
    EXPECT_EQ(label->flag->action, c.action) << c.name;
    // For real flags plain follows consumes_input: both are 1 for the list flags L and X, and 0
    // for the others in the table.
    EXPECT_EQ(label->plain, c.consumes) << c.name;
    EXPECT_EQ(label->text_symbol, 0) << c.name;
  }
  errors_seen.clear();
  // A fresh name is used because "@F.x@" from the table is already interned. It draws two
  // messages, the general complaint and then the reason.
  Sym("@F.y@");
  ASSERT_EQ(errors_seen.size(), 2u);
  EXPECT_EQ(errors_seen[0], "Symbol '@F.y@' looks like an illformed flag diacritic.");
  EXPECT_EQ(errors_seen[1], "    Function name must end with '('");
}

TEST_F(LabelTest, FlagPairs) {
  // Flags on both sides of a pair are reported; the pair is made all the same.
  const uint32_t unify = Sym("@U.a.b@");
  const uint32_t both = Pair(unify, Sym("@P.a.c@"));
  EXPECT_NE(both, NO_LABEL);
  EXPECT_EQ(Label(both)->arity, 2);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0],
            "Label '@U.a.b@:@P.a.c@' is illegal: flag diacritics  on both sides of the symbol pair.");
  // x:x is x for an ordinary flag, but stays a pair for list and insert flags.
  errors_seen.clear();
  EXPECT_EQ(Pair(unify, unify), unify);
  EXPECT_TRUE(errors_seen.empty());
  // Here the collapse would lose meaning, so the result is a new id whose upper side is the flag
  // itself.
  for (const char *name : {"@L.V@", "@I.net@"}) {
    const uint32_t flag = Sym(name);
    const uint32_t pair = Pair(flag, flag);
    EXPECT_NE(pair, flag) << name;
    EXPECT_EQ(upper_id(pair), flag) << name;
  }
}

TEST_F(LabelTest, LookupsDoNotCreate) {
  const uint32_t count = LABEL_MAP->count;
  // The key keeps just a pointer, so the characters sit in a named variable that outlives the
  // lookups below.
  const auto absent = Fat(U"absent");
  LABEL_KEY key{1, absent.data(), nullptr};
  uint32_t id = 0;
  // The two lookups signal a miss with the same result code but different ids: the map-level one
  // stores DUMMY_SYMBOL, the general one NO_LABEL. Callers should test the result, not the id.
  EXPECT_EQ(lookup_label_in_map(&key, LABEL_MAP, &id), LABEL_NOT_FOUND);
  EXPECT_EQ(id, DUMMY_SYMBOL);
  EXPECT_EQ(lookup_label(&key, &id), LABEL_NOT_FOUND);
  EXPECT_EQ(id, NO_LABEL);
  EXPECT_EQ(find_symbol_id(absent.data(), &id), LABEL_NOT_FOUND);
  EXPECT_EQ(id, NO_LABEL);
  const uint32_t pair[2] = {'x', 'y'};
  LABEL_KEY pair_key{2, nullptr, pair};
  EXPECT_EQ(lookup_label(&pair_key, &id), LABEL_NOT_FOUND);
  EXPECT_EQ(LABEL_MAP->count, count);
  // Once the pair has been made, the same unchanged key finds it, which shows that the earlier
  // miss was about the label and not about the key.
  const uint32_t xy = Pair('x', 'y');
  EXPECT_EQ(lookup_label(&pair_key, &id), 0);
  EXPECT_EQ(id, xy);
  const auto a = Fat(U"a");
  key.name = a.data();
  EXPECT_EQ(lookup_label(&key, &id), 0);
  EXPECT_EQ(id, 97u);
}

TEST_F(LabelTest, Windows1252Recoding) {
  // In Windows-1252 byte 0x80 is the euro sign, U+20AC, whereas 0xE9 means the same as in Latin-1
  // and passes unchanged.
  uint32_t euro;
  ASSERT_EQ(intern_latin1_byte(0x80, &euro), 0);
  EXPECT_EQ(U32(Label(euro)->name), U"\u20AC");
  uint32_t e_acute;  // a Latin-1 byte whatever the input encoding
  ASSERT_EQ(intern_latin1_byte(0xE9, &e_acute), 0);
  EXPECT_EQ(U32(Label(e_acute)->name), U"é");
  // Not const, because intern_symbol rewrites the caller's characters when recoding is on.
  auto name = Fat(U"x\u0080");
  uint32_t id;
  ASSERT_EQ(intern_symbol(&id, name.data()), 0);
  EXPECT_EQ(U32(name.data()), U"x\u20AC");  // recoded in place

  // With recoding off the same byte stands for U+0080, which is a different name and so a
  // different label from the euro.
  fsm_settings.recode_cp1252 = 0;
  uint32_t raw;
  ASSERT_EQ(intern_latin1_byte(0x80, &raw), 0);
  EXPECT_NE(raw, euro);
  EXPECT_EQ(U32(Label(raw)->name), U"\u0080");
}

TEST_F(LabelTest, Utf8InterningReportsABadFirstCharacter) {
  const uint32_t count = LABEL_MAP->count;
  uint32_t id;
  EXPECT_EQ(intern_utf8_symbol(&id, "\xC3\xA9t\xC3\xA9"), 0);
  EXPECT_EQ(U32(Label(id)->name), U"été");
  // 0xE9 opens a three-byte UTF-8 sequence, but x cannot continue it. The result is 1, yet a label
  // is made: "été" took the id count, so this one is count + 1.
  EXPECT_EQ(intern_utf8_symbol(&id, "\xE9x"), 1);  // illegal, interned all the same
  EXPECT_EQ(id, count + 1);
  // These are the first two of the three bytes that encode the euro sign.
  EXPECT_EQ(intern_utf8_symbol(&id, "\xE2\x82"), 1);  // truncated
  EXPECT_NE(id, NO_LABEL);
}

TEST_F(LabelTest, CurrentMapAndMapsWithoutBuiltIns) {
  SYMBOL_MAP *mine = make_symbol_map("mine", 0);
  // With nothing in the map the highest index is -1, so it cannot be mistaken for id 0.
  EXPECT_EQ(mine->highest_index, -1);
  // A refused switch returns 1 with a warning and leaves the current map as it was.
  EXPECT_EQ(set_label_map(ATTRIBUTE_MAP), 1);
  ASSERT_EQ(warnings_seen.size(), 1u);
  EXPECT_EQ(warnings_seen[0], "Cannot set label map to a non-existing label map.");
  EXPECT_EQ(LABEL_MAP, DEFAULT_MAP);
  ASSERT_EQ(set_label_map(mine), 0);
  EXPECT_EQ(LABEL_MAP, mine);
  // No built-ins: one-byte names are interned like any other.
  uint32_t id;
  ASSERT_EQ(intern_thin_symbol(&id, "a"), 0);
  EXPECT_EQ(id, 0u);
  ASSERT_EQ(intern_latin1_byte('b', &id), 0);
  EXPECT_EQ(id, 1u);
  ASSERT_EQ(intern_thin_symbol(&id, "a"), 0);
  EXPECT_EQ(id, 0u);
  // Growth from a capacity of 0 keeps every id reachable.
  char name[16];
  // Ids 0 and 1 went to "a" and "b", so "s0" gets 2 and "s4999" gets 5001. The second loop interns
  // some of the names again, which would yield new ids if growth had lost an entry.
  for (int i = 0; i < 5000; i++) {
    snprintf(name, sizeof name, "s%d", i);
    ASSERT_EQ(intern_thin_symbol(&id, name), 0);
    ASSERT_EQ(id, static_cast<uint32_t>(i + 2));
  }
  for (int i = 0; i < 5000; i += 7) {
    snprintf(name, sizeof name, "s%d", i);
    ASSERT_EQ(intern_thin_symbol(&id, name), 0);
    ASSERT_EQ(id, static_cast<uint32_t>(i + 2));
  }
  EXPECT_GE(mine->highest_index, static_cast<int64_t>(mine->count) - 1);
  // Null selects the default map again.
  ASSERT_EQ(set_label_map(nullptr), 0);
  EXPECT_EQ(LABEL_MAP, DEFAULT_MAP);
}

TEST_F(LabelTest, FlagMapsStartWithTheEmptyName) {
  for (SYMBOL_MAP *map : {ATTRIBUTE_MAP, VALUE_MAP}) {
    ASSERT_NE(map, nullptr);
    ASSERT_GE(map->count, 1u);
    // Id 0 is the empty name in both maps, and interning an empty name later must find that entry
    // instead of adding another.
    EXPECT_EQ(map->items[0]->name[0], 0u);
    const auto empty = Fat(U"");
    uint32_t id;
    ASSERT_EQ(intern_symbol_in_map(empty.data(), map, &id), 0);
    EXPECT_EQ(id, 0u);
  }
  // Interning in a named map does no tag or flag work.
  const auto tag = Fat(U"</t>");
  uint32_t id;
  // The same name in the label map would be marked as a closing tag and bring its opening tag
  // along.
  ASSERT_EQ(intern_symbol_in_map(tag.data(), VALUE_MAP, &id), 0);
  EXPECT_EQ(VALUE_MAP->items[id]->closing_tag, 0);
  EXPECT_EQ(VALUE_MAP->items[id]->companion, NO_LABEL);
}

TEST_F(LabelTest, AFullMapRefusesNewLabels) {
  const uint32_t count = LABEL_MAP->count;
  // Ids run from 0 to MAX_LABEL, so this count leaves none free. The item array is not really that
  // long, which is why the true count goes back before anything else uses the map.
  LABEL_MAP->count = MAX_LABEL + 1;  // pretend every id is taken
  uint32_t id = 0;
  EXPECT_EQ(intern_thin_symbol(&id, "one more"), LABEL_MAP_FULL);
  EXPECT_EQ(id, NO_LABEL);
  LABEL_MAP->count = count;
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], "intern_new_symbol: Too many labels. (16777215)");
  // The refused attempt left no trace: the same name now gets the id it would have had in the
  // first place.
  EXPECT_EQ(intern_thin_symbol(&id, "one more"), 0);
  EXPECT_EQ(id, count);
}

TEST_F(LabelTest, PredicatesOnIds) {
  for (uint32_t id : {OTHER, BOUNDARY_SYMBOL, AND_CHECK_SYMBOL, OR_CHECK_SYMBOL, LEFT_CONTEXT_SYMBOL,
                      NON_RIGHT_CONTEXT_SYMBOL, VECTOR_EPSILON, DET_EPSILON})
    EXPECT_TRUE(special_symbol_p(id)) << id;
  // Being built in is not enough to be special, as EPSILON, ALTCHAIN_SYMBOL and EXPLODE_SYMBOL
  // show.
  for (uint32_t id : {EPSILON, ALTCHAIN_SYMBOL, DUMMY_SYMBOL, uint32_t{'a'}, EXPLODE_SYMBOL})
    EXPECT_FALSE(special_symbol_p(id)) << id;

  const uint32_t e_acute = Sym("é"), euro = Sym("€");
  EXPECT_TRUE(latin1_symbol_p(e_acute));
  EXPECT_FALSE(latin1_symbol_p(euro));
  // A pair passes only if both sides do: é is U+00E9 and fits in one byte, while the euro sign,
  // U+20AC, does not.
  EXPECT_TRUE(latin1_label_p(Pair(e_acute, 'a')));
  EXPECT_FALSE(latin1_label_p(Pair('a', euro)));
}

TEST_F(LabelTest, KeyFunctions) {
  // Length 0 means that no character is read, so null is fine and the starting value comes back
  // unmixed.
  EXPECT_EQ(hash_fat_string(nullptr, 0), 0xdeadbeefu + 101u);
  const uint32_t pair[2] = {1, 2};
  // The hash starts at 58 and shifts before adding each id: 58 * 2 + 1 = 117, then 117 * 4 + 2 =
  // 470. Zero ids neither shift nor add, so {0, 0} stays at 58.
  EXPECT_EQ(hash_id_tuple(pair, 2), ((58u << 1) + 1) * 4 + 2);
  const uint32_t zeros[2] = {0, 0};
  EXPECT_EQ(hash_id_tuple(zeros, 2), 58u);
  // lookup3 reads three words at a time: names that differ in any position differ.
  const auto a = Fat(U"abcdefg"), b = Fat(U"abcdefh");
  // With seven characters the last one falls outside the two full groups of three, so this
  // exercises the handling of the remainder.
  EXPECT_NE(hash_fat_name(a.data()), hash_fat_name(b.data()));
  // A stored symbol must hash like its bare name, or a lookup by key would search in the wrong
  // place.
  EXPECT_EQ(hash_label(Label(Sym("abcdefg"))), hash_fat_name(a.data()));

  const LABEL *x = Label('x'), *y = Label('y'), *xy = Label(Pair('x', 'y')), *yx = Label(Pair('y', 'x'));
  EXPECT_LT(compare_labels(x, y), 0);
  EXPECT_LT(compare_labels(y, xy), 0);  // arity first
  // Equal arities fall back to the members, where x:y and y:x already differ on the first one.
  EXPECT_LT(compare_labels(xy, yx), 0);
  EXPECT_EQ(compare_labels(xy, xy), 0);
}

}  // namespace
