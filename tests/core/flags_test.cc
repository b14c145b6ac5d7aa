/*
 * Follows flag diacritics from their spelling to their effects: names are checked and interned,
 * the resulting records act on a register of attribute values, and networks are searched for arcs
 * that carry them. Interning fills the attribute, value and label maps, and a record holds ids
 * from these, so a name must be interned before its ids are looked up. Reported errors gather in
 * `errors_seen`, which tests clear before each expected message. Registers, alphabets and networks
 * made here are released by the test that made them.
 */
#include "core/flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/string_buffer.h"
#include "tests/core/label_test_util.h"
#include "tests/core/test_support.h"

namespace {

using label_test::LabelTest;
using text_test::errors_seen;
using text_test::Fat;
using text_test::Hex;
using text_test::U32;

constexpr NET_FLAGS kUpper = NET_UPPER_HAS_FLAGS;
constexpr NET_FLAGS kLower = NET_LOWER_HAS_FLAGS;
// Also serves as the mask that isolates the two bits from a network's other flags.
constexpr NET_FLAGS kBoth = kUpper | kLower;

// Each byte becomes one code point, so this suits ASCII only; an é written in UTF-8 would come out
// as two characters.
std::u32string Utf32(const char *ascii) { return std::u32string(ascii, ascii + strlen(ascii)); }

// The id of a name in a map, or NO_LABEL.
uint32_t IdIn(SYMBOL_MAP *map, const char *ascii) {
  const auto fat = Fat(Utf32(ascii));
  // The key only points at the characters in `fat`, which must stay alive until the lookup is
  // done. The lookup adds nothing: a name that was never interned yields NO_LABEL.
  LABEL_KEY key{1, fat.data(), nullptr};
  uint32_t id;
  return lookup_label_in_map(&key, map, &id) == 0 ? id : NO_LABEL;
}

class FlagTest : public LabelTest {
 protected:
  // Interns the name if it is new, which may add to the attribute and value maps. Returns null for
  // a name that is not a flag; the record belongs to the label and is not freed by callers.
  static const FLAG_DIACR *Flag(const char *name) { return Label(Sym(name))->flag; }

  // A network with one arc per label, all from the start state to one final state.
  static NETWORK *NetOf(const std::vector<uint32_t> &labels) {
    NETWORK *net = make_bare_network();
    STATE *start = add_state_to_net(net);
    STATE *final = add_state_to_net(net);
    final->flags |= STATE_FINAL;
    net->start = start;
    for (uint32_t label : labels) EXPECT_NE(add_arc_to_state(net, start, label, final), nullptr);
    return net;
  }
};

TEST_F(FlagTest, WellFormednessAndRecords) {
  const char *kIllformed = "Symbol '%s' looks like an illformed flag diacritic.";
  auto illformed = [kIllformed](const char *name) {
    char text[200];
    snprintf(text, sizeof text, kIllformed, name);
    return std::string(text);
  };
  // The map that `flag.value` indexes depends on the action: values for U, P and N, attributes for
  // E and S, and the label map for names of networks, functions and lists.
  enum Where { kNone, kValue, kAttribute, kCurrent };
  struct Case {
    const char *name;
    int32_t action;           // 0: not a flag
    std::vector<std::string> errors;
    const char *attribute;    // text in the Attribute map
    Where where;              // map of the value
    const char *value;        // its text
  };
  // A percent sign quotes the next character, so "@P.a%.b.c@" has attribute "a.b" and value "c"
  // instead of three parts. Names with a known letter but the wrong parts are reported, whereas
  // "@P.@", "@Q.a.b@" and "P.a.b@" are taken quietly as ordinary symbols.
  const Case cases[] = {
      {"@F@", FLAG_FAIL, {}, "", kNone, nullptr},
      {"@F.x@", 0, {illformed("@F.x@"), "    Function name must end with '('"}, nullptr, kNone, nullptr},
      {"@F.@", 0, {illformed("@F.@"), "    Function name must end with '('"}, nullptr, kNone, nullptr},
      {"@F.x(@", FLAG_FUNCTION, {}, "x(", kCurrent, "x("},
      {"@P.CASE@", 0, {illformed("@P.CASE@")}, nullptr, kNone, nullptr},
      {"@D.CASE@", FLAG_DISALLOW, {}, "CASE", kNone, nullptr},
      {"@R.CASE@", FLAG_REQUIRE, {}, "CASE", kNone, nullptr},
      {"@C.CASE@", FLAG_CLEAR, {}, "CASE", kNone, nullptr},
      {"@C.attr.val@", 0, {illformed("@C.attr.val@")}, nullptr, kNone, nullptr},
      {"@U.CASE.nom@", FLAG_UNIFY, {}, "CASE", kValue, "nom"},
      {"@P.a%.b.c@", FLAG_POSITIVE_SET, {}, "a.b", kValue, "c"},
      {"@N.x%@y.z%.w@", FLAG_NEGATIVE_SET, {}, "x@y", kValue, "z.w"},
      {"@E.a.b@", FLAG_EQUAL_ATTR, {}, "a", kAttribute, "b"},
      {"@S.a.b@", FLAG_SET_TO_ATTR, {}, "a", kAttribute, "b"},
      {"@I.net@", FLAG_INSERT, {}, "net", kCurrent, "net"},
      {"@T.tr@", FLAG_TRANSDUCER, {}, "tr", kCurrent, "tr"},
      {"@L.Vowel@", FLAG_LIST, {}, "Vowel", kCurrent, "Vowel"},
      {"@X.Vowel@", FLAG_EXCLUDE_LIST, {}, "Vowel", kCurrent, "Vowel"},
      {"@U.a.b.c@", 0, {illformed("@U.a.b.c@")}, nullptr, kNone, nullptr},
      {"@P.a.b%@", 0, {illformed("@P.a.b%@")}, nullptr, kNone, nullptr},
      {"@L.x@y@", 0, {illformed("@L.x@y@")}, nullptr, kNone, nullptr},
      {"@P.@", 0, {}, nullptr, kNone, nullptr},
      {"@Q.a.b@", 0, {}, nullptr, kNone, nullptr},
      {"P.a.b@", 0, {}, nullptr, kNone, nullptr},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    const auto fat = Fat(Utf32(c.name));
    // The check alone already reports a bad name, and interning reports it again, hence the second
    // clearing before Sym.
    EXPECT_EQ(flag_diacr_p(fat.data()), c.action != 0) << c.name;
    EXPECT_EQ(errors_seen, c.errors) << c.name;

    // Interning makes the record: the label keeps its name as written.
    errors_seen.clear();
    const uint32_t id = Sym(c.name);
    const LABEL *label = Label(id);
    EXPECT_EQ(errors_seen, c.errors) << c.name;
    EXPECT_EQ(U32(label->name), Utf32(c.name)) << c.name;
    // A rejected name is still interned, as a plain symbol without a record.
    if (c.action == 0) {
      EXPECT_EQ(label->flag, nullptr) << c.name;
      EXPECT_EQ(label->plain, 1) << c.name;
      continue;
    }
    ASSERT_NE(label->flag, nullptr) << c.name;
    const FLAG_DIACR &flag = *label->flag;
    EXPECT_EQ(flag.action, c.action) << c.name;
    // Looked up only now, because it was interning that entered the attribute and value in their
    // maps.
    EXPECT_EQ(static_cast<uint32_t>(flag.attribute), IdIn(ATTRIBUTE_MAP, c.attribute)) << c.name;
    uint32_t value = 0;
    if (c.where == kValue) value = IdIn(VALUE_MAP, c.value);
    if (c.where == kAttribute) value = IdIn(ATTRIBUTE_MAP, c.value);
    if (c.where == kCurrent) value = IdIn(LABEL_MAP, c.value);
    // Without this, a missing entry on both sides could pass as a match.
    EXPECT_NE(value, NO_LABEL) << c.name;
    EXPECT_EQ(static_cast<uint32_t>(flag.value), value) << c.name;
    // List flags stand for a symbol of the input and so consume one; the other actions only test
    // or change the register.
    const bool list = c.action == FLAG_LIST || c.action == FLAG_EXCLUDE_LIST;
    EXPECT_EQ(label->consumes_input, list) << c.name;
    EXPECT_EQ(label->plain, list) << c.name;
    EXPECT_EQ(label->text_symbol, 0) << c.name;
  }
  // The name of an insert flag's target is an ordinary symbol.
  const LABEL *target = Label(IdIn(LABEL_MAP, "net"));
  EXPECT_EQ(target->flag, nullptr);
  EXPECT_EQ(target->plain, 1);
  EXPECT_EQ(target->consumes_input, 1);
}

TEST_F(FlagTest, InterningLeavesTheCallersNameAlone) {
  // Contains an escaped dot, so unescaping in place would visibly turn the caller's text into
  // "@P.q.r.s@" and the second interning would then see a different name.
  auto name = Fat(U"@P.q%.r.s@");
  uint32_t first, second;
  ASSERT_EQ(intern_symbol(&first, name.data()), 0);
  EXPECT_EQ(U32(name.data()), U"@P.q%.r.s@");
  ASSERT_EQ(intern_symbol(&second, name.data()), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(IdIn(ATTRIBUTE_MAP, "q.r"), static_cast<uint32_t>(Label(first)->flag->attribute));

  // make_flag_diacr itself deletes the escapes of the text it is given.
  auto text = Fat(U"@U.m%.n.o%@p@");
  // The text must be writable, and the returned record belongs to the caller, unlike one made by
  // interning.
  FLAG_DIACR *flag = make_flag_diacr(text.data());
  EXPECT_EQ(U32(text.data()), U"@U.m.n.o@p@");
  EXPECT_EQ(static_cast<uint32_t>(flag->attribute), IdIn(ATTRIBUTE_MAP, "m.n"));
  EXPECT_EQ(static_cast<uint32_t>(flag->value), IdIn(VALUE_MAP, "o@p"));
  vantle_free(flag);
}

TEST_F(FlagTest, ActionLetters) {
  struct Case {
    const char32_t *name;
    int32_t action;
    const char *error;  // null: none
  };
  // The letter is judged together with what follows it: F before '@' is fail, F before a dot is a
  // function, and C before 'x' is no action at all. Text without the leading '@', or with a letter
  // outside ASCII, gives 0 without a report.
  const Case cases[] = {
      {U"@F@", FLAG_FAIL, nullptr},          {U"@F.f(@", FLAG_FUNCTION, nullptr},
      {U"@X.l@", FLAG_EXCLUDE_LIST, nullptr}, {U"@S.a.b@", FLAG_SET_TO_ATTR, nullptr},
      {U"@Q.a@", 0, "flag_diacr_action: No such action 'Q'"},
      {U"@Cx@", 0, "flag_diacr_action: No such action 'C'"},
      {U"C.a@", 0, nullptr},                  {U"@\x100.a@", 0, nullptr},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    const auto fat = Fat(c.name);
    EXPECT_EQ(flag_diacr_action(fat.data()), c.action) << Hex(c.name);
    EXPECT_EQ(errors_seen, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{})
        << Hex(c.name);
  }
  // Action 15 is not one of the known actions, so it is reported and classed as no kind; a null
  // record gives the same kind.
  FLAG_DIACR bad{15, 0, 0};
  EXPECT_EQ(flag_action_kind(&bad), FLAG_KIND_NONE);
  EXPECT_EQ(errors_seen.back(), "Unknown flag action 15");
  EXPECT_EQ(flag_action_kind(nullptr), FLAG_KIND_NONE);
  EXPECT_EQ(flag_action_kind(Flag("@E.a.b@")), FLAG_KIND_ORDINARY);
  EXPECT_EQ(flag_action_kind(Flag("@I.n@")), FLAG_KIND_INSERT);
  EXPECT_EQ(flag_action_kind(Flag("@T.n@")), FLAG_KIND_APPLY);
}

TEST_F(FlagTest, ActionsOnARegister) {
  struct Step {
    const char *flag;
    int result;
  };
  struct Case {
    const char *what;
    std::vector<Step> steps;  // from a fresh register
  };
  // Steps share one register, so each depends on those before it. After "@N.a.c@" the slot means
  // anything but c: unifying with b succeeds and fixes the slot to b, but disallowing b fails. A
  // failed step leaves the slot alone: once "@U.a.b@" has set b, "@U.a.c@" returns 0 and "@R.a.b@"
  // still succeeds.
  const Case cases[] = {
      {"unify after negation of its value", {{"@N.a.b@", 1}, {"@U.a.b@", 0}}},
      {"unify after negation of another value", {{"@N.a.c@", 1}, {"@U.a.b@", 1}, {"@R.a.b@", 1}}},
      {"unify after another value", {{"@P.a.c@", 1}, {"@U.a.b@", 0}}},
      {"unify sets an unset slot", {{"@U.a.b@", 1}, {"@U.a.b@", 1}, {"@U.a.c@", 0}, {"@R.a.b@", 1}}},
      {"disallow on unset", {{"@D.a.b@", 1}, {"@D.a@", 1}}},
      {"disallow after its value", {{"@P.a.b@", 1}, {"@D.a.b@", 0}, {"@D.a@", 0}}},
      {"disallow after another value", {{"@P.a.c@", 1}, {"@D.a.b@", 1}}},
      {"disallow after negation of another value", {{"@N.a.c@", 1}, {"@D.a.b@", 0}}},
      {"disallow after negation of its value", {{"@N.a.b@", 1}, {"@D.a.b@", 1}}},
      {"require", {{"@R.a@", 0}, {"@R.a.b@", 0}, {"@P.a.b@", 1}, {"@R.a@", 1}, {"@R.a.b@", 1}, {"@R.a.c@", 0}}},
      {"require after negation", {{"@N.a.b@", 1}, {"@R.a@", 1}, {"@R.a.b@", 0}}},
      {"clear", {{"@P.a.b@", 1}, {"@C.a@", 1}, {"@R.a@", 0}, {"@D.a@", 1}, {"@U.a.c@", 1}}},
      {"equality while either is unset", {{"@E.a.b@", 1}, {"@P.a.x@", 1}, {"@E.a.b@", 1}}},
      {"equality of set slots", {{"@P.a.x@", 1}, {"@P.b.x@", 1}, {"@E.a.b@", 1}, {"@P.b.y@", 1}, {"@E.a.b@", 0}}},
      {"copy another attribute", {{"@P.b.y@", 1}, {"@S.a.b@", 1}, {"@R.a.y@", 1}, {"@E.a.b@", 1}}},
      {"fail", {{"@F@", 0}}},
  };
  for (const Case &c : cases) {
    // Intern first: the register covers every attribute known when made.
    for (const Step &step : c.steps) Sym(step.flag);
    FLAG_REGISTER *reg = make_flag_register();
    ASSERT_EQ(reg->len, static_cast<int32_t>(ATTRIBUTE_MAP->count));
    for (const Step &step : c.steps) {
      // Points at itself merely to be non-null, so the null found afterwards proves that
      // flag_action stored it.
      void *out = &out;
      EXPECT_EQ(flag_action(reg, Flag(step.flag), &out), step.result) << c.what << ": " << step.flag;
      EXPECT_EQ(out, nullptr);
    }
    // A register is an alphabet indexed by attribute id, so the alphabet's own release function
    // fits.
    free_alph(reg);
  }
  EXPECT_TRUE(errors_seen.empty());

  // A register made before an attribute was interned grows to hold it.
  FLAG_REGISTER *reg = make_flag_register();
  const int32_t before = reg->len;
  // Interned after the register was made, so its attribute id lies beyond the slots the register
  // has. The null passed as the last argument below is allowed when no result is wanted.
  const FLAG_DIACR *late = Flag("@P.attribute_after_register.v@");
  EXPECT_EQ(flag_action(reg, late, nullptr), 1);
  EXPECT_GT(reg->len, before);
  EXPECT_EQ(reg->items[late->attribute], static_cast<uint32_t>(late->value));

  // A value id above 32767 is reported and the action goes on; unknown
  // actions fail; action 0 succeeds.
  const FLAG_DIACR big{FLAG_POSITIVE_SET, late->attribute, 0x8001};
  EXPECT_EQ(flag_action(reg, &big, nullptr), 1);
  ASSERT_EQ(errors_seen.size(), 1u);
  EXPECT_EQ(errors_seen[0], "flag_action: Id of the flag value is 32769, greater than 32767");
  const FLAG_DIACR unknown{15, late->attribute, 1};
  EXPECT_EQ(flag_action(reg, &unknown, nullptr), 0);
  EXPECT_EQ(errors_seen.back(), "flag_action: Unknown flag action: 15");
  const FLAG_DIACR none{0, late->attribute, 1};
  EXPECT_EQ(flag_action(reg, &none, nullptr), 1);
  free_alph(reg);
}

TEST_F(FlagTest, UndefinedTargets) {
  struct Case {
    const char *flag;
    int result_off;  // obey-flags OFF
    const char *error;
  };
  // With obey-flags OFF, an undefined network, transducer or function is passed over and the
  // action succeeds. Undefined lists fail under both settings, since there is no alphabet to match
  // against.
  const Case cases[] = {
      {"@I.net@", 1, "Action fails because the symbol 'net' in '@I.net@'\n    is not defined as a network."},
      {"@T.tr@", 1, "Action fails because the symbol 'tr' in '@T.tr@'\n    is not defined as a transducer."},
      {"@F.fn(@", 1, "Action fails because the symbol 'fn(' in '@F.fn(@'\n    is not defined as a function."},
      {"@L.x@", 0, "Action fails because the symbol 'x' in '@L.x@'\n    is not defined as a list."},
      {"@X.x@", 0, "Action fails because the symbol 'x' in '@X.x@'\n    is not defined as a list."},
  };
  FLAG_REGISTER *reg = make_flag_register();
  for (const Case &c : cases) {
    const FLAG_DIACR *flag = Flag(c.flag);
    for (int obey : {0, 1}) {
      fsm_settings.obey_flags = obey;
      errors_seen.clear();
      void *out = &out;
      const int expected = obey ? 0 : c.result_off;
      EXPECT_EQ(flag_action(reg, flag, &out), expected) << c.flag << " obey " << obey;
      EXPECT_EQ(out, nullptr);
      // A message goes with each failure and with no success, so the expected result also decides
      // whether the error should be there.
      EXPECT_EQ(errors_seen, expected ? std::vector<std::string>{} : std::vector<std::string>{c.error})
          << c.flag << " obey " << obey;
    }
  }
  free_alph(reg);

  // A list name without a list alphabet: no match, reported.
  errors_seen.clear();
  const uint32_t list_flag = Sym("@L.x@");
  // The matcher has its own report, without the "Action fails" opening that flag_action uses.
  EXPECT_EQ(list_flag_match_p('a', list_flag), 0);
  EXPECT_EQ(errors_seen, std::vector<std::string>{"Symbol 'x' in '@L.x@'\n    is not defined as a list."});
}

TEST_F(FlagTest, ListFlags) {
  const uint32_t in_list = Sym("@L.Vowel@");
  const uint32_t out_list = Sym("@X.Vowel@");
  // Both flags name the same list, so their value is the id of the one label "Vowel". That label
  // becomes a defined list only through the type and alphabet set here.
  LABEL *list = Label(static_cast<uint32_t>(Label(in_list)->flag->value));
  list->type = LABEL_LIST;
  const uint32_t vowels[] = {'a', 'e'};
  list->list = labels_to_alph(vowels, 2);

  FLAG_REGISTER *reg = make_flag_register();
  for (uint32_t flag : {in_list, out_list}) {
    void *out = nullptr;
    // For a list flag the action tests no symbol; it succeeds and hands out the alphabet.
    // Membership is decided separately by list_flag_match_p.
    EXPECT_EQ(flag_action(reg, Label(flag)->flag, &out), 1);
    EXPECT_EQ(out, list->list);
  }
  free_alph(reg);
  struct Case {
    uint32_t symbol;
    int in_l, in_x;
  };
  // The newly interned symbol has an id past the list's members, so it must count as absent: it
  // fails the L flag and satisfies the X flag.
  for (const Case &c : {Case{'a', 1, 0}, Case{'e', 1, 0}, Case{'b', 0, 1}, Case{Sym("far_beyond"), 0, 1}}) {
    EXPECT_EQ(list_flag_match_p(c.symbol, in_list), c.in_l) << c.symbol;
    EXPECT_EQ(list_flag_match_p(c.symbol, out_list), c.in_x) << c.symbol;
  }
  // Other labels never match.
  EXPECT_EQ(list_flag_match_p('a', Sym("@U.a.b@")), 0);
  EXPECT_EQ(list_flag_match_p('a', 'a'), 0);
  EXPECT_TRUE(errors_seen.empty());
  free_alph(list->list);
  // The label outlives this test's alphabet, so it must not keep a pointer to freed memory.
  list->list = nullptr;
}

TEST_F(FlagTest, DescriptionsInWords) {
  struct Case {
    const char *flag;
    const char *text;
  };
  // The flag is printed as written, escapes included, while the feature and value are printed from
  // their maps without them: "@P.a%.b.c@" shows feature 'a.b'.
  const Case cases[] = {
      {"@U.CASE.nom@", "@U.CASE.nom@: UNIFY feature 'CASE' with value 'nom'"},
      {"@N.CASE.nom@", "@N.CASE.nom@: SET feature 'CASE' to the complement of value 'nom'"},
      {"@P.CASE.nom@", "@P.CASE.nom@: SET feature 'CASE' to value 'nom'"},
      {"@D.CASE.nom@", "@D.CASE.nom@: DISALLOW feature 'CASE' with value 'nom'"},
      {"@R.CASE@", "@R.CASE@: REQUIRE feature 'CASE'"},
      {"@C.CASE@", "@C.CASE@: CLEAR feature 'CASE'"},
      {"@L.Vowel@", "@L.Vowel@: MEMBER OF LIST 'Vowel'"},
      {"@X.Vowel@", "@X.Vowel@: NOT MEMBER OF LIST 'Vowel'"},
      {"@I.net@", "@I.net@: INSERT network 'net'"},
      {"@T.tr@", "@T.tr@: APPLY TRANSDUCER 'tr'"},
      {"@F.fn(@", "@F.fn(@: APPLY FUNCTION 'fn('"},
      {"@F@", "@F@: FAIL"},
      {"@E.a.b@", "@E.a.b@: EQUALITY TEST of feature 'a' and feature 'b'"},
      {"@S.a.b@", "@S.a.b@: SET feature 'a' to feature 'b'"},
      {"@P.a%.b.c@", "@P.a%.b.c@: SET feature 'a.b' to value 'c'"},
      {"@P.g\xC3\xA9n.\xC3\xA9@", "@P.g\xC3\xA9n.\xC3\xA9@: SET feature 'g\xC3\xA9n' to value '\xC3\xA9'"},
  };
  // Eight is shorter than the finished texts, so printing has to enlarge the buffer, and
  // `buffer->thin` is read afresh after each call.
  STRING_BUFFER *buffer = make_string_buffer(8);
  for (const Case &c : cases) {
    initialize_string_buffer(buffer);
    append_string_to_buffer(buffer, "> ");
    const size_t length = print_flag_diacritic(Sym(c.flag), buffer);
    EXPECT_EQ(std::string(buffer->thin), std::string("> ") + c.text);
    // The prefix "> " must survive and is part of the result: the function appends, and returns
    // the length of the whole buffer, not of what it added.
    EXPECT_EQ(length, buffer->length);
  }
  EXPECT_TRUE(errors_seen.empty());

  // Latin-1 output writes the names in Latin-1.
  SetEncoding(CHAR_ENC_ISO_8859_1);
  initialize_string_buffer(buffer);
  print_flag_diacritic(Sym("@P.g\xC3\xA9n.\xC3\xA9@"), buffer);
  EXPECT_EQ(std::string(buffer->thin), "@P.g\xE9n.\xE9@: SET feature 'g\xE9n' to value '\xE9'");
  SetEncoding(CHAR_ENC_UTF_8);

  initialize_string_buffer(buffer);
  print_flag_diacritic(Sym("abc"), buffer);
  // The same sentence lands in the buffer and in the error report, so a caller that prints the
  // buffer shows it as well.
  EXPECT_EQ(std::string(buffer->thin), "abc is not a flag diacritic symbol");
  EXPECT_EQ(errors_seen, std::vector<std::string>{"abc is not a flag diacritic symbol"});
  free_string_buffer(buffer);
}

TEST_F(FlagTest, HasFlagsBitsOfNetworks) {
  const uint32_t unify = Sym("@U.f.v@");
  const uint32_t lower_pair = Pair('x', unify);  // x:@U.f.v@
  NETWORK *net = NetOf({'a', lower_pair});
  // Set although no upper label has a flag: the update has to work the bits out anew, not just add
  // to them.
  net->flags |= kUpper;  // stale
  update_has_flags(net);
  EXPECT_EQ(net->flags & kBoth, kLower);
  EXPECT_TRUE(sigma_has_flags_p(net));
  EXPECT_TRUE(flag_attribute_occurs_in_p(net, Label(unify)->flag->attribute));
  EXPECT_FALSE(flag_attribute_occurs_in_p(net, Label(Sym("@U.g.v@"))->flag->attribute));

  struct SideCase {
    int side;
    bool found;
    NET_FLAGS bits;  // after the test, starting from both bits set
  };
  // A side test that finds nothing also clears the bits it was asked about: UPPER leaves only the
  // lower bit and BOTH_SIDES leaves neither. A successful test changes nothing. Both bits are set
  // again before each row so that the rows stay independent.
  for (const SideCase &c : {SideCase{UPPER, false, kLower}, SideCase{LOWER, true, kBoth},
                            SideCase{BOTH_SIDES, false, 0}}) {
    net->flags |= kBoth;
    EXPECT_EQ(has_flag_diacritics_side_p(net, c.side) != 0, c.found) << c.side;
    EXPECT_EQ(net->flags & kBoth, c.bits) << c.side;
  }

  // An atomic flag is on both sides.
  NETWORK *atomic = NetOf({'a', Sym("@P.f.w@")});
  update_has_flags(atomic);
  EXPECT_EQ(atomic->flags & kBoth, kBoth);
  // BOTH_SIDES needs one label with flags above and below, which an atomic flag gives and
  // x:@U.f.v@ does not.
  EXPECT_TRUE(has_flag_diacritics_side_p(atomic, BOTH_SIDES));

  NETWORK *plain = NetOf({'a', Pair('b', 'c')});
  plain->flags |= kBoth;
  update_has_flags(plain);
  EXPECT_EQ(plain->flags & kBoth, 0u);
  EXPECT_FALSE(sigma_has_flags_p(plain));
  EXPECT_FALSE(flag_attribute_occurs_in_p(plain, Label(unify)->flag->attribute));

  // A compressed network has no bits.
  atomic->flags |= NET_PEMBLOR_COMPRESSED;
  update_has_flags(atomic);
  EXPECT_EQ(atomic->flags & kBoth, 0u);
  atomic->flags &= ~NET_PEMBLOR_COMPRESSED;

  // A virtual network takes the bits of its operands, nested ones included.
  NETWORK *upper_only = NetOf({Pair(unify, 'y')});
  NETWORK *inner = make_network();
  NETWORK *outer = make_network();
  VIRTUAL_NET_DATA inner_data{};
  inner_data.first = plain;
  inner_data.second = upper_only;
  VIRTUAL_NET_DATA outer_data{};
  outer_data.first = inner;
  outer_data.second = net;
  inner->flags |= NET_VIRTUAL;
  inner->virtual_data = &inner_data;
  outer->flags |= NET_VIRTUAL;
  outer->virtual_data = &outer_data;
  // Called on the outer network only, so the inner bits checked next show that the update also
  // stores results in nested operands.
  update_has_flags(outer);
  EXPECT_EQ(inner->flags & kBoth, kUpper);
  EXPECT_EQ(outer->flags & kBoth, kBoth);
  EXPECT_EQ(update_has_flags_virtual(inner), kUpper);
  // The operand data are local variables, so each virtual network is detached from them before it
  // is freed. The operands are then freed once each by the last loop.
  for (NETWORK *v : {inner, outer}) {
    v->flags &= ~NET_VIRTUAL;
    v->virtual_data = nullptr;
    free_network(v);
  }
  EXPECT_TRUE(errors_seen.empty());
  for (NETWORK *n : {net, atomic, plain, upper_only}) free_network(n);
}

TEST_F(FlagTest, CollectFlagSymbols) {
  const uint32_t insert = Sym("@I.net@");
  const uint32_t list = Sym("@L.Vowel@");
  const uint32_t unify = Sym("@U.f.v@");
  const uint32_t clear = Sym("@C.f@");
  // The list flag sits on the upper side of its pair and the unify flag on the lower, so a search
  // of one side only would miss one of them.
  NETWORK *net = NetOf({'a', insert, Pair(list, 'b'), Pair('c', unify), clear});
  struct Case {
    int lists_only, no_lists;
    std::vector<uint32_t> others;
  };
  // The insert flag goes to its own alphabet under each setting. The switches govern the other
  // one: lists_only keeps just the list flag, and no_lists leaves it empty, the unify and clear
  // flags included.
  const Case cases[] = {
      {0, 0, {list, unify, clear}},
      {1, 0, {list}},
      {0, 1, {}},
  };
  for (const Case &c : cases) {
    // Made in label form on purpose: the collector must hand it back in binary form, as checked
    // below.
    ALPH *inserts = make_alph(ALPH_LABEL_FORM, 0);
    ALPH *others = make_alph(ALPH_BINARY_FORM, 0);
    collect_flag_symbols(net, inserts, others, c.lists_only, c.no_lists);
    EXPECT_EQ(inserts->type, ALPH_BINARY_FORM);
    EXPECT_EQ(AlphMembers(inserts), std::vector<uint32_t>{insert});
    std::vector<uint32_t> expected = c.others;
    // The table gives the labels in order of writing, while the members are compared in ascending
    // order of id.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(AlphMembers(others), expected) << c.lists_only << c.no_lists;
    free_alph(inserts);
    free_alph(others);
  }
  free_network(net);
}

}  // namespace
