/*
 * Defines functions from a name, parameters and a body text, then calls them inside compiled
 * regular expressions. The tests compare the strings of the resulting network, or the messages
 * recorded on the way, with what is expected. A function is known by a symbol that ends in an
 * opening parenthesis, and its definition is looked up by that symbol's id. The fixture notes the
 * ids it has used, so that definitions can be removed before the base fixture is torn down.
 */
#include "compilers/user_functions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "formats/definitions.h"
#include "tests/compilers/regex_test_util.h"
#include "tests/formats/symbol_nets.h"
#include "tests/formats/temp_dir.h"

namespace {

using symbol_nets::NetPtr;
using symbol_nets::Strings;
using text_test::errors_seen;
using text_test::warnings_seen;

using Set = std::set<std::string>;

class UserFunctionsTest : public regex_test::RegexTest {
 protected:
  void TearDown() override {
    for (uint32_t function : defined_) {
      // The list can hold an id twice, or one whose definition was refused or already undone, so
      // each is looked up at this point and a null record is skipped.
      FUNCTION_RECORD *record = get_function_def(function);
      if (record != nullptr) free_function_def(record);
    }
    // Comes last because the noted ids belong to the label map of this test.
    RegexTest::TearDown();
  }
  // Defines name( with the parameters and the body: define_function's
  // result.
  int Define(const std::string &name, const std::vector<std::string> &parameters, const std::string &body) {
    // The parenthesis is part of the symbol: "F" is defined under "F(", so the plain symbol F
    // remains free for other uses.
    std::string symbol = name;
    symbol.push_back('(');
    const uint32_t function = Sym(symbol.c_str());
    defined_.push_back(function);
    LAB_VECTOR *vector = make_lab_vector(1);
    for (const std::string &parameter : parameters) append_to_lab_vector(vector, Sym(parameter.c_str()));
    // The body is passed as a heap copy and neither it nor the vector is freed here. The result is
    // 0 when the function is defined and 1 when it is refused.
    return define_function(vantle_strdup(body.c_str(), "test"), function, vector);
  }

 private:
  std::vector<uint32_t> defined_;
};

TEST_F(UserFunctionsTest, CallsCompileTheBodyWithTheArguments) {
  ASSERT_EQ(Define("F", {"x"}, "  x x\r\n"), 0);
  ASSERT_EQ(Define("Pair", {"u", "l"}, "u:l F(u)"), 0);
  ASSERT_EQ(Define("None", {}, "n"), 0);
  EXPECT_TRUE(errors_seen.empty()) << errors_seen.front();
  // The blanks before the body and the line end after it are gone, while the blank inside it
  // stays.
  EXPECT_EQ(std::string(get_function_def(Sym("F("))->body), "x x");
  EXPECT_EQ(Strings(Compile("F(a) b c").get()), (Set{"aabc"}));
  // The parameter stands for a whole network, not for one chosen string. Both places of x pick
  // independently, which gives 2 times 2 strings.
  EXPECT_EQ(Strings(Compile("F(a | b)").get()), (Set{"aa", "ab", "ba", "bb"}));
  // u:l becomes a:b and the nested F(u) adds aa on both sides, so the upper string is aaa and the
  // lower one baa.
  EXPECT_EQ(Strings(Compile("Pair(a, b)").get()), (Set{"aaa:baa"}));
  EXPECT_EQ(Strings(Compile("None()").get()), (Set{"n"}));
  // A parameter that is a defined network keeps its definition.
  const uint32_t x = Sym("x");
  ASSERT_EQ(define_net(x, Compile("q").release(), 0), 0);
  // Inside the call x is bound to a and gives aa; after the call the same symbol means the defined
  // network again and adds q.
  EXPECT_EQ(Strings(Compile("F(a) x").get()), (Set{"aaq"}));
  EXPECT_EQ(Strings(Compile("x").get()), (Set{"q"}));
  EXPECT_EQ(undefine_symbol(x), 0);
  // Without a definition the parameter stands for itself again.
  EXPECT_EQ(Strings(Compile("F(a) x").get()), (Set{"aax"}));
}

TEST_F(UserFunctionsTest, BadCallsGiveTheEmptyLanguage) {
  ASSERT_EQ(Define("F", {"x", "y"}, "x y"), 0);
  struct Case {
    const char *text, *message;
  };
  // A failed call contributes the empty language, so the union with z leaves exactly z. This also
  // shows that the rest of the expression is still compiled.
  for (const Case &c : {Case{"F(a) | z", "Function 'F(x, y)' called with too few arguments."},
                        Case{"F(a, b, c) | z", "Function 'F(x, y)' called with too many arguments."},
                        Case{"G(a) | z", "'G(' is an undefined function symbol."}}) {
    errors_seen.clear();
    EXPECT_EQ(Strings(Compile(c.text).get()), (Set{"z"})) << c.text;
    EXPECT_TRUE(Reported(c.message)) << c.text;
  }
}

TEST_F(UserFunctionsTest, DefinitionChecks) {
  // Refused, an earlier definition left in place.
  ASSERT_EQ(Define("F", {"x"}, "x"), 0);
  EXPECT_EQ(Define("F", {"x"}, "x |"), 1);
  EXPECT_TRUE(Reported("'x |'\n is not a valid regular expression. Function 'F(x)' cannot be defined."));
  EXPECT_EQ(std::string(get_function_def(Sym("F("))->body), "x");
  EXPECT_EQ(Define("UpCase", {"x"}, "x"), 1);
  EXPECT_TRUE(Reported("'UpCase(' is a system function. It cannot be redefined."));
  EXPECT_EQ(Define("D", {}, "@re \"f\" define x y;"), 1);
  EXPECT_TRUE(Reported(
      "A function definition cannot contain another definition.\nFunction 'D()' cannot be defined.\nA closing "
      "semicolon is missing before 'define' in \n@re \"f\" define x y;"));
  std::vector<std::string> many;
  // The loop includes the limit itself, so the list ends up with one parameter more than is
  // allowed, named p0, p1 and so on.
  for (int i = 0; i <= max_function_parameters; i++) {
    std::string parameter = std::to_string(i);
    parameter.insert(parameter.begin(), 'p');
    many.push_back(parameter);
  }
  errors_seen.clear();
  EXPECT_EQ(Define("Many", many, "p0"), 1);
  EXPECT_EQ(errors_seen.size(), 1u) << errors_seen[0] << "|" << errors_seen.back();
  EXPECT_EQ(get_function_def(Sym("Many(")), nullptr);

  // Defined, with one error of two paragraphs.
  errors_seen.clear();
  // The parameter y is used normally, z stands inside Lit( ) and w is absent from the body. Both
  // complaints arrive as one message, and the function is defined nevertheless.
  EXPECT_EQ(Define("P", {"y", "z", "w"}, "Lit( z ) y"), 0);
  ASSERT_EQ(errors_seen.size(), 1u) << errors_seen[0] << "|" << errors_seen.back();
  EXPECT_EQ(errors_seen[0],
            "Parameter 'z' cannot be literalized in the function definition:\n           'Lit( z ) y'\n"
            "Parameter 'w' does not occur in the function definition:\n           'Lit( z ) y'");
  EXPECT_NE(get_function_def(Sym("P(")), nullptr);
}

TEST_F(UserFunctionsTest, BodiesThatFailAtTheCallGiveTheEmptyNetwork) {
  // A body naming a file is not compiled when defined: its syntax error
  // shows at the call.
  ASSERT_EQ(Define("Late", {"x"}, "x : : @re \"nowhere\""), 0);
  ASSERT_EQ(Define("Unfinished", {"x"}, "x | @re \"nowhere\" |"), 0);
  for (const char *text : {"Late(a) | z", "Unfinished(a) | z"}) {
    warnings_seen.clear();
    EXPECT_EQ(Strings(Compile(text).get()), (Set{"z"})) << text;
    EXPECT_FALSE(warnings_seen.empty()) << text;
  }
  // A function that calls itself stops at the nesting limit.
  ASSERT_EQ(Define("Self", {"x"}, "x | Self(x a)"), 0);
  errors_seen.clear();
  NetPtr net = Compile("Self(a)");
  ASSERT_NE(net, nullptr);
  EXPECT_FALSE(errors_seen.empty());
  // Each level of nesting appends one a to the argument: Self(a) offers a, its inner call aa, the
  // next one aaa. Reaching the nesting limit is reported, yet the strings gathered up to there
  // remain.
  EXPECT_EQ(Strings(net.get(), 3), (Set{"a", "aa", "aaa"}));
}

TEST_F(UserFunctionsTest, FunctionFlagsFindOnlyDefinedFunctions) {
  uint32_t flag_id;
  // The flag names the function symbol "f(", so the symbol can exist before any function is
  // defined under it.
  ASSERT_EQ(intern_utf8_symbol(&flag_id, "@F.f(@"), 0);
  const FLAG_DIACR *flag = LABEL_MAP->items[flag_id]->flag;
  ASSERT_NE(flag, nullptr);
  FLAG_REGISTER *reg = make_flag_register();
  void *target = nullptr;
  flag_action(reg, flag, &target);
  EXPECT_EQ(target, nullptr);
  ASSERT_EQ(Define("f", {}, "a"), 0);
  flag_action(reg, flag, &target);
  EXPECT_EQ(target, get_function_def(Sym("f(")));
  EXPECT_EQ(undefine_function(Sym("f(")), 0);
  // The target still holds the address of the removed record from the call before, so a null here
  // proves that flag_action overwrites it when nothing is found.
  flag_action(reg, flag, &target);
  EXPECT_EQ(target, nullptr);
  free_alph(reg);
}

}  // namespace
