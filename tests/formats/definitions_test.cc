/*
 * Defines networks, lists and functions under symbols and checks return codes, printed lines,
 * warnings and errors along with the resulting tables. Small networks are built from word lists or
 * numbered states, handed to the define calls and then looked up again by symbol id. The
 * definitions outlive a single test, so the fixture clears networks and functions after each one.
 * Ownership matters throughout: an accepted network belongs to its definition, while a refused one
 * stays with the test. Later tests follow definitions into their users: flags, parse tables and
 * the vector of networks from a loaded file.
 */
#include "formats/definitions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calculus/predicates.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/flags.h"
#include "core/lab_vector.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/parse_table.h"
#include "core/network.h"
#include "core/props.h"
#include "tests/core/label_test_util.h"
#include "tests/core/test_support.h"
#include "tests/formats/symbol_nets.h"

namespace {

using label_test::LabelTest;
using text_test::errors_seen;
using text_test::warnings_seen;

using symbol_nets::NetPtr;
using symbol_nets::Word;

// The network of a finite set of words (a trie), labels and sigma filled.
NETWORK *Words(const std::vector<Word> &words) { return symbol_nets::Trie(words); }

// A network of numbered states: arcs (from, label, to) and final states.
NETWORK *Shape(int states, const std::vector<std::array<uint32_t, 3>> &arcs, const std::vector<int> &finals) {
  // State 0 becomes the start, so at least one state is needed. Each arc's label is entered in
  // both labels and sigma, because the recursion test asks the two alphabets separately about its
  // symbol.
  NETWORK *net = make_bare_network();
  std::vector<STATE *> made(static_cast<size_t>(states));
  for (int i = states; i-- > 0;) made[static_cast<size_t>(i)] = make_state(nullptr, net);
  net->start = made[0];
  for (const auto &arc : arcs) {
    append_arc_to_state(make_arc(arc[1], made[arc[2]], net), made[arc[0]], net);
    sigma_add_to(arc[1], net->labels);
    sigma_add_label(arc[1], net->sigma);
  }
  for (int final : finals) made[static_cast<size_t>(final)]->flags |= STATE_FINAL;
  return net;
}

// An alphabet for define_list. The tests hand it over and do not free it, even when the definition
// is refused.
ALPH *Members(const std::vector<uint32_t> &ids) {
  ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
  for (uint32_t id : ids) sigma_add_to(id, alph);
  return alph;
}

class DefinitionsTest : public LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    fsm_settings.verbose = 0;
  }
  void TearDown() override {
    // The tables are process-wide: every test leaves them empty.
    {
      // Removing definitions can print in verbose mode, and a test may have raised the level. The
      // block ends the life of quiet before the base class tears down.
      vantle::SettingsScope quiet;
      quiet.set(&FSM_SETTINGS::verbose, 0);
      for (uint32_t id = 0; id < LABEL_MAP->count; id++) {
        // The network is taken out of the table before it is freed, since freeing one that is
        // still defined gives a warning. For an id without a definition the removal yields null.
        free_network(remove_net_definition(id));
        free_function_def(get_function_def(id));
      }
    }
    LabelTest::TearDown();
  }

};

TEST_F(DefinitionsTest, DefineRedefineAndUndefineSayWhatTheyDo) {
  const uint32_t x = Sym("x"), a = Sym("a"), b = Sym("b");
  fsm_settings.verbose = 1;
  NETWORK *first = Words({{a}});
  EXPECT_EQ(CapturedStdout([&] { EXPECT_EQ(define_net(x, first, 0), 0); }), "Defined 'x': 604 bytes. 2 states, 1 arc, 1 path.\n");
  EXPECT_EQ(get_net_definition(x), first);
  EXPECT_EQ(first->defined_symbol, x);
  // Defining the definition again changes and prints nothing.
  EXPECT_EQ(CapturedStdout([&] { EXPECT_EQ(define_net(x, first, 0), 0); }), "");
  NETWORK *second = Words({{a, b}, {b}});
  // The words a b and b share no prefix: the start, two states for a b and one for b make 4 states
  // and 3 arcs.
  EXPECT_EQ(CapturedStdout([&] { EXPECT_EQ(define_net(x, second, 0), 0); }), "Redefined 'x': 660 bytes. 4 states, 3 arcs, 2 paths.\n");
  EXPECT_EQ(get_net_definition(x), second);
  EXPECT_EQ(CapturedStdout([&] { EXPECT_EQ(undefine_symbol(x), 0); }), "Undefined network 'x'.\n");
  EXPECT_EQ(get_net_definition(x), nullptr);
  // A second undefine is an error and returns 1, while remove_net_definition on the same missing
  // entry just gives null.
  EXPECT_EQ(undefine_symbol(x), 1);
  EXPECT_EQ(errors_seen, std::vector<std::string>{"'x' has no network or list definition."});
  EXPECT_EQ(remove_net_definition(x), nullptr);
  EXPECT_TRUE(warnings_seen.empty());
}

TEST_F(DefinitionsTest, FreeingADefinedNetworkUndefinesItOnce) {
  const uint32_t n = Sym("N"), a = Sym("a");
  NETWORK *net = Words({{a}});
  ASSERT_EQ(define_net(n, net, 0), 0);
  fsm_settings.verbose = 1;
  // The table must not keep a pointer to freed memory, so freeing a network that is still defined
  // clears its entry and warns.
  EXPECT_EQ(CapturedStdout([&] { free_network(net); }), "Undefined network 'N'.\n");
  EXPECT_EQ(warnings_seen, std::vector<std::string>{"Undefined 'N' because the network got deleted."});
  EXPECT_EQ(get_net_definition(n), nullptr);
  // A freed network is freed once: a second free does nothing.
  free_network(net);
  EXPECT_EQ(warnings_seen.size(), 1u);
  // A network that was taken out of the table is an ordinary network.
  NETWORK *other = Words({{a}});
  ASSERT_EQ(define_net(n, other, 0), 0);
  EXPECT_EQ(remove_net_definition(n), other);
  // Removal also clears the network's link to its symbol, and the free below then brings no
  // further warning.
  EXPECT_EQ(other->defined_symbol, NO_LABEL);
  free_network(other);
  EXPECT_EQ(warnings_seen.size(), 1u);
}

TEST_F(DefinitionsTest, InsertAndFunctionFlagsFindTheirDefinitions) {
  const uint32_t n = Sym("N"), a = Sym("a");
  const uint32_t insert = Sym("@I.N@"), apply = Sym("@F.f(@");
  FLAG_REGISTER *reg = make_flag_register();
  void *out = nullptr;
  fsm_settings.obey_flags = 1;
  // @I.N@ refers to the network N. While N is undefined the action returns 0; messages up to here
  // are dropped, as the calls after the definitions must be silent.
  EXPECT_EQ(flag_action(reg, Label(insert)->flag, &out), 0);
  errors_seen.clear();
  NETWORK *net = Words({{a}});
  ASSERT_EQ(define_net(n, net, 0), 0);
  EXPECT_EQ(flag_action(reg, Label(insert)->flag, &out), 1);
  // The action hands out the defined object itself, not a copy. As out is a void pointer, the kind
  // of flag tells whether it is a network or a function record.
  EXPECT_EQ(out, net);
  FUNCTION_RECORD *record = set_function_def(Sym("f("), nullptr, vantle_strdup("a", "TEST"));
  EXPECT_EQ(flag_action(reg, Label(apply)->flag, &out), 1);
  EXPECT_EQ(out, record);
  free_alph(reg);
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(DefinitionsTest, NetworkAndListDefinitionsMustAgree) {
  const uint32_t l = Sym("L"), a = Sym("a"), b = Sym("b");
  ASSERT_EQ(define_list(l, Members({a, b}), 0), 0);
  // The list's language: the one-symbol strings of its members.
  NETWORK *same = Words({{b}, {a}});
  EXPECT_EQ(define_net(l, same, 0), 0);
  EXPECT_EQ(warnings_seen, std::vector<std::string>{"The network symbol 'L' is also defined as a list.\n"
                                                    "    The two definitions are compatible.\n"});
  EXPECT_EQ(get_net_definition(l), same);
  EXPECT_EQ(Label(l)->type, LABEL_LIST);
  // The word a b has two symbols, while a list stands for strings of one symbol. A refused network
  // is not taken over, so the test keeps it in a NetPtr.
  NetPtr different(Words({{a, b}}));
  EXPECT_EQ(define_net(l, different.get(), 0), 1);
  EXPECT_EQ(errors_seen, std::vector<std::string>{"'L' has already been defined as a list.\n"
                                                  "    It cannot have an incompatible definition as a network.\n"
                                                  "    Please undefine the label first.\n"});
  EXPECT_EQ(get_net_definition(l), same);

  // The other way round: a list for a defined network.
  const uint32_t n = Sym("N");
  ASSERT_EQ(define_net(n, Words({{a}}), 0), 0);
  errors_seen.clear();
  warnings_seen.clear();
  // The network accepts a alone, so a list of a and b is refused, and the list of just a further
  // down is accepted.
  EXPECT_EQ(define_list(n, Members({a, b}), 0), 1);
  EXPECT_EQ(errors_seen, std::vector<std::string>{"'N' has already been defined as a network.\n"
                                                  "    It cannot have an incompatible definition as a list.\n"
                                                  "    Please undefine the label first.\n"});
  EXPECT_NE(Label(n)->type, LABEL_LIST);
  EXPECT_EQ(define_list(n, Members({a}), 0), 0);
  EXPECT_EQ(warnings_seen, std::vector<std::string>{"The list symbol 'N' is also defined as a network.\n"
                                                    "    The two definitions are compatible.\n"});
  // Undefining a symbol with both definitions removes both.
  fsm_settings.verbose = 1;
  EXPECT_EQ(CapturedStdout([&] { EXPECT_EQ(undefine_symbol(n), 0); }), "Undefined network 'N'.\nUndefined list 'N'.\n");
  EXPECT_EQ(get_net_definition(n), nullptr);
  EXPECT_EQ(Label(n)->type, LABEL_ORDINARY);
  EXPECT_EQ(Label(n)->list, nullptr);
}

TEST_F(DefinitionsTest, RedefiningAListWithAnEqualAlphabetKeepsTheOld) {
  const uint32_t l = Sym("vowel"), a = Sym("a"), b = Sym("b");
  fsm_settings.verbose = 1;
  EXPECT_EQ(CapturedStdout([&] { EXPECT_EQ(define_list(l, Members({a, b}), 0), 0); }), "Defined list vowel\n");
  ALPH *old = Label(l)->list;
  fsm_context.definitions_changed = 0;
  // The order of members does not count, so the old alphabet stays and nothing is printed. The
  // change counter still moves from 0 to 1. With a last argument of 1, as in the next call, even
  // an equal list is replaced.
  EXPECT_EQ(CapturedStdout([&] { EXPECT_EQ(define_list(l, Members({b, a}), 0), 0); }), "");
  EXPECT_EQ(Label(l)->list, old);
  EXPECT_EQ(fsm_context.definitions_changed, 1);
  EXPECT_EQ(CapturedStdout([&] { EXPECT_EQ(define_list(l, Members({b, a}), 1), 0); }), "Redefined list vowel\n");
  EXPECT_NE(Label(l)->list, old);
  EXPECT_EQ(CapturedStdout([&] { EXPECT_EQ(define_list(l, Members({a}), 0), 0); }), "Redefined list vowel\n");
  EXPECT_TRUE(sigma_member(Label(l)->list, a));
  EXPECT_FALSE(sigma_member(Label(l)->list, b));
  EXPECT_EQ(CapturedStdout([&] { EXPECT_EQ(undefine_all_lists(), 0); }), "Undefined list 'vowel'.\n");
  EXPECT_NE(Label(l)->type, LABEL_LIST);
}

TEST_F(DefinitionsTest, SelfReferenceLeadsBackToTheStart) {
  const uint32_t s = Sym("S"), a = Sym("a"), b = Sym("b"), c = Sym("c");
  // a S b | c: the S arc (not from the start) goes back to the start and
  // the final state reaches its former destination: a* c b*.
  ASSERT_EQ(define_net(s, Shape(4, {{0, a, 1}, {1, s, 2}, {2, b, 3}, {0, c, 3}}, {3}), 1), 0);
  NETWORK *defined = get_net_definition(s);
  ASSERT_NE(defined, nullptr);
  EXPECT_FALSE(sigma_member(defined->sigma, s));
  EXPECT_FALSE(sigma_member(defined->labels, s));
  // State 1 had the S arc, so after a the path is back at the start, which gives a*. c leads to
  // the final state, which now also has the b arc of state 2 and returns to itself, giving b*. The
  // numbers of a and b are no longer tied: a c is accepted, though a S b | c read as a grammar
  // would demand a b for each a.
  NetPtr expected(Shape(2, {{0, a, 0}, {0, c, 1}, {1, b, 1}}, {1}));
  EXPECT_TRUE(equiv_fsm_p(defined, expected.get()));
  // An S arc from the start state is dropped: S a | b gives b.
  ASSERT_EQ(define_net(s, Shape(3, {{0, s, 1}, {1, a, 2}, {0, b, 2}}, {2}), 1), 0);
  NetPtr just_b(Words({{b}}));
  EXPECT_TRUE(equiv_fsm_p(get_net_definition(s), just_b.get()));
  // Without recursion the symbol stays; as a pair member it stays in the
  // sigma with a warning.
  ASSERT_EQ(define_net(s, Shape(2, {{0, s, 1}}, {1}), 0), 0);
  EXPECT_TRUE(sigma_member(get_net_definition(s)->sigma, s));
  EXPECT_TRUE(warnings_seen.empty());
  const uint32_t pair = Pair(s, a);
  ASSERT_EQ(define_net(s, Shape(3, {{0, pair, 1}, {1, s, 2}}, {2}), 1), 0);
  EXPECT_EQ(warnings_seen, std::vector<std::string>{"Defined symbol 'S' occurs as a component in 'S:a'.\n"});
  // Inside S:a the symbol is no arc label of its own and is not led back to the start. It
  // therefore stays in the sigma, while the plain S arc is gone from labels.
  EXPECT_TRUE(sigma_member(get_net_definition(s)->sigma, s));
  EXPECT_FALSE(sigma_member(get_net_definition(s)->labels, s));
}

TEST_F(DefinitionsTest, FunctionsAreDefinedListedAndRefused) {
  const uint32_t f = Sym("f("), x = Sym("x"), y = Sym("y");
  LAB_VECTOR *parameters = make_lab_vector(2);
  append_to_lab_vector(parameters, x);
  append_to_lab_vector(parameters, y);
  FUNCTION_RECORD *record = set_function_def(f, parameters, vantle_strdup("x y x", "TEST"));
  EXPECT_EQ(get_function_def(f), record);
  EXPECT_EQ(record->encoding, fsm_settings.char_encoding);
  EXPECT_EQ(CapturedStdout([] { print_defined_functions(nullptr); }), "f(x, y)\tx y x\n");
  fsm_settings.verbose = 1;
  // Redefining fills the same record again, so a pointer to it stays good. The warning shows the
  // old parameters x and y; the listing after it shows none.
  EXPECT_EQ(set_function_def(f, nullptr, vantle_strdup("0", "TEST")), record);
  EXPECT_EQ(warnings_seen, std::vector<std::string>{"Function 'f(x, y)' is being redefined."});
  EXPECT_EQ(CapturedStdout([&] { print_function_def(nullptr, record); }), "f()\t0\n");
  EXPECT_EQ(undefine_function(UPCASE_SYMBOL), 1);
  EXPECT_EQ(undefine_function(Sym("g(")), 1);
  EXPECT_EQ(errors_seen, (std::vector<std::string>{"'UpCase(' is a system function. It cannot be undefined.",
                                                   "'g(' has not been defined."}));
  EXPECT_EQ(CapturedStdout([&] { EXPECT_EQ(undefine_function(f), 0); }), "Undefined function 'f('.\n");
  EXPECT_EQ(get_function_def(f), nullptr);
  EXPECT_EQ(CapturedStdout([] { print_defined_functions(nullptr); }), "No user-defined functions.\n");

  // Expected answers for each symbol: first whether it is a map function, then whether it is a
  // system function. The map functions here are system functions too, but not the other way round.
  // By now f is undefined again.
  const std::map<uint32_t, std::pair<int, int>> kinds = {
      {EXPLODE_SYMBOL, {1, 1}},    {IMPLODE_MAP_SYMBOL, {1, 1}}, {INS_SYMBOL, {1, 1}},
      {ANY_CASE_SYMBOL, {0, 1}},   {NRC_SYMBOL, {0, 1}},         {AND_SYMBOL, {0, 1}},
      {LATIN1_SYMBOL, {0, 0}},     {f, {0, 0}},
  };
  for (const auto &[id, kind] : kinds) {
    EXPECT_EQ(map_function_symbol_p(id), kind.first) << id;
    EXPECT_EQ(system_function_symbol_p(id), kind.second) << id;
  }
}

TEST_F(DefinitionsTest, ListingsOfNetworksAndLists) {
  EXPECT_EQ(CapturedStdout([] { print_defined_nets(nullptr); }), "No defined networks.\n");
  EXPECT_EQ(CapturedStdout([] { print_defined_lists(nullptr); }), "No user-defined lists.\n");
  // The notice about an empty table appears on standard output; a stream given by the caller gets
  // nothing.
  EXPECT_EQ(text_test::Capture([](FILE *stream) { print_defined_nets(stream); }), "");
  const uint32_t a = Sym("a"), b = Sym("b");
  const uint32_t second = Sym("second"), first = Sym("first");
  NETWORK *with_source = Words({{a, b}});
  // A network that carries a definition text is listed with that text, one without it by its size.
  add_definition_prop("a b", with_source);
  ASSERT_EQ(define_net(second, with_source, 0), 0);
  ASSERT_EQ(define_net(first, Words({{a}}), 0), 0);
  // Bucket by bucket: ids modulo 50.
  const bool first_bucket_first = first % 50 < second % 50 || (first % 50 == second % 50 && first < second);
  // The order depends on ids that the test does not fix, so it is worked out. If second had id 149
  // and first 150, their buckets would be 49 and 0, and first would be listed before second
  // despite its higher id.
  const std::string first_line = "first\t604 bytes. 2 states, 1 arc, 1 path.\n", second_line = "second\ta b\n";
  EXPECT_EQ(CapturedStdout([] { print_defined_nets(nullptr); }),
            first_bucket_first ? first_line + second_line : second_line + first_line);
  ASSERT_EQ(define_list(Sym("vowels"), Members({Sym("u"), a, Sym("e")}), 0), 0);
  ASSERT_EQ(define_list(Sym("ab"), Members({b, a}), 0), 0);
  // Members print as a e u though given as u, a, e. The lists are not sorted by name: vowels
  // precedes ab.
  EXPECT_EQ(text_test::Capture([](FILE *stream) { print_defined_lists(stream); }), "vowels:\ta e u\nab:\ta b\n");
}

TEST_F(DefinitionsTest, LabelSetsAndTheSpaceList) {
  const uint32_t set = Sym("set"), a = Sym("a"), b = Sym("b");
  // With one step from start to final state, each arc label becomes a member of the set. The
  // network stays with the test.
  NetPtr two(Shape(2, {{0, a, 1}, {0, b, 1}}, {1}));
  EXPECT_EQ(define_label_set(two.get(), set), 0);
  EXPECT_TRUE(sigma_member(Label(set)->list, a) && sigma_member(Label(set)->list, b));
  EXPECT_EQ(Label(set)->type, LABEL_LIST);
  // The word a b needs three states, so it cannot be a label set. The symbol keeps the list it
  // had.
  NetPtr three(Words({{a, b}}));
  EXPECT_EQ(define_label_set(three.get(), set), -1);
  EXPECT_EQ(warnings_seen, std::vector<std::string>{"Incorrect 'define_label_set'. Too many states."});
  EXPECT_EQ(Label(set)->type, LABEL_LIST);

  ALPH *space = space_list();
  ASSERT_NE(space, nullptr);
  EXPECT_TRUE(sigma_member(space, Sym(" ")));
  uint32_t space_id;
  ASSERT_EQ(intern_thin_symbol(&space_id, "space"), 0);
  // space_list looks up the list defined under the symbol space, so it gives null and an error
  // once that definition is gone.
  ASSERT_EQ(undefine_symbol(space_id), 0);
  EXPECT_EQ(space_list(), nullptr);
  EXPECT_EQ(errors_seen, std::vector<std::string>{"'space' has no list definition."});
}

TEST_F(DefinitionsTest, DelimIsADefinedList) {
  uint32_t delim;
  ASSERT_EQ(intern_thin_symbol(&delim, "delim"), 0);
  ASSERT_EQ(Label(delim)->type, LABEL_LIST);
  EXPECT_TRUE(sigma_member(Label(delim)->list, Sym(",")));
  EXPECT_TRUE(sigma_member(Label(delim)->list, Sym(" ")));
  EXPECT_TRUE(sigma_member(Label(delim)->list, Sym(char32_t{0x2000})));
  // Defined at start-up with verbose off, whatever the setting.
  fsm_settings.verbose = 1;
  EXPECT_EQ(CapturedStdout([] { label_test::FreshDefaultMap(); }), "");
}

TEST_F(DefinitionsTest, NamedNetworksOfALoadedFileBecomeDefinitions) {
  const uint32_t a = Sym("a");
  // Makes a network with a name and a type property. The flag set by referred_only changes what
  // define_named_nets leaves in the vector.
  auto named = [&](const char *name, bool referred_only) {
    NETWORK *net = Words({{a}});
    add_networkname_prop(name, net);
    OBJECT *type = make_object(OBJECT_CHARACTER);
    type->value.character = 'D';
    add_prop(TYPE, net, type);
    if (referred_only) net->flags |= NET_DOT_BRACKETED;
    return net;
  };
  NETWORK *kept = named("Kept", false);
  NETWORK *referred = named("Referred", true);
  NETWORK *plain = Words({{a}});
  NV *nv = make_nv(3);
  nv->nets[0] = kept;
  nv->nets[1] = referred;
  nv->nets[2] = plain;
  define_named_nets(nv);
  // Three slots become two: the first now holds a copy, the referred network has left the vector,
  // and the unnamed one has moved from slot 2 to slot 1.
  ASSERT_EQ(nv->len, 2);
  EXPECT_EQ(get_net_definition(Sym("Kept")), kept);
  EXPECT_EQ(get_net_definition(Sym("Referred")), referred);
  EXPECT_FALSE(referred->flags & NET_DOT_BRACKETED);
  // The vector holds a copy of the kept one, no longer named or defined.
  EXPECT_NE(nv->nets[0], kept);
  EXPECT_EQ(nv->nets[0]->defined_symbol, NO_LABEL);
  EXPECT_EQ(get_prop_value(nv->nets[0], NETWORKNAME), nullptr);
  EXPECT_EQ(get_prop_value(nv->nets[0], TYPE), nullptr);
  EXPECT_NE(get_prop_value(kept, NETWORKNAME), nullptr);
  EXPECT_EQ(nv->nets[1], plain);
  EXPECT_EQ(text_test::Capture([&](FILE *stream) { print_net_name(kept, stream); }), "Kept");
  // Frees the copy and the unnamed network. The other two belong to the definitions and are freed
  // in TearDown.
  free_nv_and_nets(nv);
}

TEST_F(DefinitionsTest, ParseTablesOpenInsertFlagsAndLists) {
  const uint32_t a = Sym("a"), inner = Sym("inner"), vowels = Sym("vowels");
  const uint32_t insert = Sym("@I.sub@"), list = Sym("@L.vowels@");
  ASSERT_EQ(define_net(Sym("sub"), Words({{inner}}), 0), 0);
  ASSERT_EQ(define_list(vowels, Members({Sym("e"), Sym("ou")}), 0), 0);
  NETWORK *net = Words({{a, insert}, {list}});
  PARSE_TABLE *table = get_parse_table(net, 0);
  // Splits a text into label ids. parse_next_symbol moves p past each symbol and returns 0; any
  // other result ends the loop, so id is read only after a success.
  auto parse = [&](const char *text) {
    std::vector<uint32_t> ids;
    uint32_t id;
    for (const char *p = text; parse_next_symbol(&p, p, table, &id) == 0;) ids.push_back(id);
    return ids;
  };
  // The defined network's symbols and the list's members are in the table,
  // the insert and list flags themselves are not.
  EXPECT_EQ(parse("innerou"), (std::vector<uint32_t>{inner, Sym("ou")}));
  EXPECT_TRUE(sigma_member(table->alphabet, inner));
  EXPECT_FALSE(sigma_member(table->alphabet, insert));
  EXPECT_FALSE(sigma_member(table->alphabet, list));
  // The flag's name is not one symbol of the table, so its text falls apart into 7 single
  // characters.
  EXPECT_EQ(parse("@I.sub@").size(), 7u);
  free_network(net);
  EXPECT_TRUE(errors_seen.empty());
}

}  // namespace
