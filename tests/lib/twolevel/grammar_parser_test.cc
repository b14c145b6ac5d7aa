// The rule-file parser: shapes and texts of centers, contexts, where
// clauses, INFO properties, and failures.
#include <cstring>
#include <string>

#include "core/label_map.h"
#include "core/props.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarTest;

// Parses rule files from strings and inspects the cells, rules and properties the parser builds in
// global storage. Center wraps one expression in a complete file and returns the root of its tree,
// which the tables compare by text, operator and operand count. Other tests cover rules with
// contexts and where clauses, failures followed by a good file, and inputs large enough to strain
// recursion, buffers or the parser's stack. Two small fixtures at the end check very long symbols
// and the layout of traced rules. A cell is read before the next parse, which replaces the
// grammar.
class ParserTest : public GrammarTest {
 protected:
  // The center of the one rule of OneRule(center).
  RE_CELL *Center(const std::string &center) {
    const Parsed parsed = Parse(OneRule(center));
    EXPECT_EQ(parsed.result, 0) << parsed.out;
    // A failed parse may leave no rule; callers get null and stop with an ASSERT rather than
    // follow a missing center.
    if (rule_list == nullptr) return nullptr;
    return rule_list->center;
  }
};

TEST_F(ParserTest, CenterTexts) {
  struct Case {
    const char *center;
    const char *text;
    int op;        // operator of the center cell, 0 for a symbol
    int operands;  // its operand count
  };
  // Nested unions are merged into one cell, so [a | b] | [c | d] has four operands, while a - b -
  // c keeps two because its first operand is itself a difference. The text is rebuilt from the
  // tree: brackets that change nothing disappear, and a:a becomes the symbol a. A colon with
  // blanks around it is no pair but an operand of its own, printed as "?", which makes a : b a
  // concatenation of three.
  const Case cases[] = {
      {"a | b | c", "a | b | c", OP_UNION, 3},
      {"[a | b] | [c | d]", "a | b | c | d", OP_UNION, 4},
      {"[a | b] c", "[a | b] c", OP_CONCAT, 2},
      {"a - b - c", "a - b - c", OP_MINUS, 2},
      {"[a b]*", "[a b]*", OP_STAR, 1},
      {"a**", "a**", OP_STAR, 1},
      {"~a*", "~a*", OP_STAR, 1},
      {"~[a b]", "~[a b]", OP_COMPLEMENT, 1},
      {"a^>2", "a^>2", OP_MORE_THAN, 2},
      {"a^<2", "a^<2", OP_FEWER_THAN, 2},
      {"a^2,3", "a^2,3", OP_RANGE, 3},
      {"[a b]^2", "[a b]^2", OP_POWER, 2},
      {"a : b", "a ? b", OP_CONCAT, 3},
      {"a::b", "a: :b", OP_CONCAT, 2},
      {"a b c d", "a b c d", OP_CONCAT, 4},
      {"a & b & c", "a & b & c", OP_INTERSECT, 3},
      {"{a | b}", "a | b", OP_UNION, 2},
      {"((a))", "(a)", OP_OPTIONAL, 1},
      {"[a | b]/c", "[a | b]/c", OP_IGNORE, 2},
      {"\\a $b", "\\a $b", OP_CONCAT, 2},
      {"[]", "0", 0, 0},
      {"a:b", "a:b", 0, 0},
      {"a:a", "a", 0, 0},
  };
  for (const Case &c : cases) {
    RE_CELL *center = Center(c.center);
    ASSERT_NE(center, nullptr) << c.center;
    EXPECT_STREQ(center->text, c.text) << c.center;
    EXPECT_EQ(center->kind, c.op == 0 ? RE_SYMBOL : RE_OPERATOR) << c.center;
    // A symbol has no operator or operands to compare.
    if (c.op == 0) continue;
    EXPECT_EQ(center->id, c.op) << c.center;
    EXPECT_EQ(CountOperands(center), c.operands) << c.center;
  }
}

TEST_F(ParserTest, OperatorGrouping) {
  struct Case {
    const char *center;
    int outer;  // operator of the center
    int first;  // operator of its first operand (0: a symbol)
    int second; // operator of its second operand (0: a symbol)
  };
  // Each row shows which operator is applied first. Star is applied before "/", so a/b* ignores
  // b*, and concatenation before minus, so a - b c subtracts "b c". Union and intersection group
  // from the left, which puts the union inside in a | b & c. Repeated "/" groups from the left as
  // well.
  const Case cases[] = {
      {"$a/b", OP_IGNORE, OP_CONTAINS, 0},
      {"a/b*", OP_IGNORE, 0, OP_STAR},
      {"a b | c", OP_UNION, OP_CONCAT, 0},
      {"a - b c", OP_MINUS, 0, OP_CONCAT},
      {"a - b | c", OP_UNION, OP_MINUS, 0},
      {"a | b & c", OP_INTERSECT, OP_UNION, 0},
      {"a/b/c", OP_IGNORE, OP_IGNORE, 0},
      {"~a b", OP_CONCAT, OP_COMPLEMENT, 0},
  };
  // Gives 0 for a cell that is not an operator, which matches the 0 in the table.
  auto op_of = [](const RE_CELL *cell) { return cell->kind == RE_OPERATOR ? cell->id : 0; };
  for (const Case &c : cases) {
    RE_CELL *center = Center(c.center);
    ASSERT_NE(center, nullptr) << c.center;
    EXPECT_EQ(op_of(center), c.outer) << c.center;
    ASSERT_NE(center->args, nullptr) << c.center;
    // The two ASSERTs keep the checks below from following a missing operand.
    ASSERT_NE(center->args->next, nullptr) << c.center;
    EXPECT_EQ(op_of(center->args), c.first) << c.center;
    EXPECT_EQ(op_of(center->args->next), c.second) << c.center;
  }
}

TEST_F(ParserTest, RulesContextsAndWhereClauses) {
  const Parsed parsed = Parse(
      "Alphabet a b c ;\nSets V = a b ;\nRules\n"
      "\"one\" a <= _ b ; c _ ;\n"
      "\"two\" X => _ Y ; where X in (a b) and Y in V matched ;\n"
      "\"three\" a:b <=> _ ;\n");
  ASSERT_EQ(parsed.result, 0) << parsed.out;
  EXPECT_EQ(grammar_status, GRAMMAR_PARSED);
  EXPECT_EQ(grammar_parse_failed, 0);
  ASSERT_EQ(rule_count, 3);
  RULE *one = rule_list;
  RULE *two = one->next;
  RULE *three = two->next;
  // The tail has to be the last rule in file order, where the next one would be linked.
  EXPECT_EQ(rule_list_tail, three);
  EXPECT_STREQ(one->name, "one");
  // Serial numbers start at 1 and follow the order of the file.
  EXPECT_EQ(one->serial, 1);
  EXPECT_EQ(two->serial, 2);
  EXPECT_EQ(three->serial, 3);
  EXPECT_EQ(one->op, ARROW_LEFT);
  EXPECT_EQ(two->op, ARROW_RIGHT);
  EXPECT_EQ(three->op, ARROW_BOTH);
  // Empty sides are EPSILON with the empty text.
  ASSERT_NE(one->contexts, nullptr);
  EXPECT_STREQ(one->contexts->left->text, "");
  EXPECT_EQ(one->contexts->left->id, static_cast<int32_t>(EPSILON));
  EXPECT_STREQ(one->contexts->right->text, "b");
  // The semicolon in "_ b ; c _" separates two contexts of one rule; it does not end the rule.
  ASSERT_NE(one->contexts->next, nullptr);
  EXPECT_STREQ(one->contexts->next->left->text, "c");
  EXPECT_STREQ(one->contexts->next->right->text, "");
  EXPECT_EQ(one->where, nullptr);
  // X occurs in the center, Y does not; Y ranges over the set V.
  ASSERT_NE(two->where, nullptr);
  EXPECT_EQ(two->where->mode, MODE_MATCHED);
  RE_CELL *x = two->where->variables;
  ASSERT_NE(x, nullptr);
  // The kind tells whether the variable occurs in the center: X does and Y, used on the right side
  // alone, does not. The two searches by label below must agree with it.
  EXPECT_EQ(x->kind, RE_CENTER_VARIABLE);
  EXPECT_EQ(x->alph->len, 2);
  ASSERT_NE(x->next, nullptr);
  EXPECT_EQ(x->next->kind, RE_FREE_VARIABLE);
  EXPECT_STREQ(x->next->text, "Y");
  EXPECT_EQ(x->next->next, nullptr);
  EXPECT_EQ(var_in_re_p(static_cast<uint32_t>(x->id), two->center), 1);
  EXPECT_EQ(var_in_re_p(static_cast<uint32_t>(x->next->id), two->center), 0);
  // A variable that is a side of a pair is found by both searches.
  uint32_t a = NO_LABEL;
  intern_thin_symbol(&a, "a");
  // The label a is a side of a:b in the third rule, so both searches find it. In the first rule a
  // stands alone, and there the search of pairs gives 0.
  EXPECT_EQ(var_in_re_p(a, three->center), 1);
  EXPECT_EQ(var_in_pair_p(a, three->center), 1);
  EXPECT_EQ(var_in_pair_p(a, one->center), 0);
}

TEST_F(ParserTest, WhereModeDefaultsToFreely) {
  const Parsed parsed = Parse("Alphabet a b c d ;\nRules\n\"r\" X <= _ Y ; where X in (a b) Y in (c d) ;\n");
  ASSERT_EQ(parsed.result, 0) << parsed.out;
  ASSERT_NE(rule_list->where, nullptr);
  EXPECT_EQ(rule_list->where->mode, MODE_FREELY);
}

TEST_F(ParserTest, SetNameMissingInWhereClauseIsCounted) {
  const Parsed parsed = Parse(OneRule("X") + "where X in b ;\n");
  // The missing set is a counted error, not a syntax error: the parse runs to its end with result
  // 0 and only grammar_parse_failed tells of it.
  EXPECT_EQ(parsed.result, 0);
  EXPECT_NE(parsed.out.find("\n*** Error: A single symbol that is not a set name is invalid in a where clause.\n"),
            std::string::npos)
      << parsed.out;
  EXPECT_EQ(grammar_parse_failed, 1);
}

TEST_F(ParserTest, SyntaxErrorsAndTheNextFile) {
  struct Case {
    const char *text;
    const char *line;
  };
  const Case cases[] = {
      {"Alphabet a ; Rules", "parse error at ''\n  in line 1\n"},
      {"Alphabet a ;\nRules\n", "parse error at ''\n  in line 2\n"},
      {"Alphabet ;", "parse error at ';'\n  in line 1\n"},
      {"Alphabet a ;\nRules\n\"r\" a <=\n ;", "parse error at ';'\n  in line 4\n"},
      {"Alphabet a ; Rules \"r\" a <= _ ; where ;", "parse error at ';'\n  in line 1\n"},
      {"! a comment\n\nalphabet a ; Rules \"r\" a <= _ ;", "parse error at 'alphabet'\n  in line 3\n"},
      {"Alphabet a ; Info Version \"1\" End Rules \"r\" a <= _ ;", "parse error at 'Version'\n  in line 1\n"},
      {"Alphabet a\nb\n< ; Rules \"r\" a <= _ ;", "parse error at '<'\n  in line 3\n"},
      {"Alphabet a ;\n\"b\nc\" ;", "parse error at '\"b\nc\"'\n  in line 2\n"},
  };
  for (const Case &c : cases) {
    const Parsed parsed = Parse(c.text);
    EXPECT_EQ(parsed.result, 1) << c.text;
    EXPECT_EQ(grammar_parse_failed, 1) << c.text;
    EXPECT_EQ(grammar_status, GRAMMAR_NONE) << c.text;
    const size_t at = parsed.out.find("parse error");
    ASSERT_NE(at, std::string::npos) << c.text << "\n" << parsed.out;
    // The comparison covers the length of the expected message, so whatever is printed after it
    // does not matter.
    EXPECT_EQ(parsed.out.substr(at, strlen(c.line)), c.line) << c.text;
    // One syntax error gives one message; the parser must not go on and report a second.
    EXPECT_EQ(parsed.out.find("parse error", at + 1), std::string::npos) << c.text;
    // The failed file must leave no tokens, line count or rules behind: the next one parses and
    // holds exactly one rule.
    const Parsed next = Parse(OneRule("a"));
    EXPECT_EQ(next.result, 0) << c.text << "\n" << next.out;
    EXPECT_EQ(grammar_parse_failed, 0);
    EXPECT_EQ(rule_count, 1);
  }
}

TEST_F(ParserTest, StackOverflowGivesResultTwo) {
  // Each open bracket waits on the parser's stack until its partner is read, so 12000 of them
  // overflow it, while the 1000 used further down fit.
  const int depth = 12000;
  const Parsed parsed = Parse(OneRule(std::string(depth, '[') + "a" + std::string(depth, ']')));
  // 2 tells an overflow from a syntax error, which gives 1; the message is a different one too.
  EXPECT_EQ(parsed.result, 2);
  EXPECT_NE(parsed.out.find("parser stack overflow at '['\n"), std::string::npos) << parsed.out.substr(0, 200);
  EXPECT_EQ(parsed.out.find("parse error"), std::string::npos);
  const Parsed next = Parse(OneRule("a"));
  EXPECT_EQ(next.result, 0) << next.out;
  // Nesting that fits the stack parses.
  const Parsed deep = Parse(OneRule(std::string(1000, '[') + "a" + std::string(1000, ']')));
  EXPECT_EQ(deep.result, 0);
  ASSERT_NE(rule_list, nullptr);
  // Brackets group but build no cells, so a thousand of them leave the plain symbol.
  EXPECT_STREQ(rule_list->center->text, "a");
}

TEST_F(ParserTest, InfoProperties) {
  const Parsed parsed = Parse(
      "Info Version \"1.0\" CompoundChar '+' Version \"2.0\"\nLiteralNames ((\"a\" \"b\") (\"c\"))\nEnd\n" +
      OneRule("a"));
  ASSERT_EQ(parsed.result, 0) << parsed.out;
  // The properties are in the order of their first appearance. The second Version replaces the
  // value of the first in place, so it still heads the list but reads "2.0", and four entries make
  // three properties.
  PROP *version = grammar_props;
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(fat_strcmp(version->key, VERSIONSTRING), 0);
  ASSERT_EQ(version->value->type, OBJECT_STRING);
  EXPECT_EQ(fat_strcmp(version->value->value.string, thin_to_fat_shared("2.0")), 0);
  PROP *compound = version->next;
  ASSERT_NE(compound, nullptr);
  EXPECT_EQ(fat_strcmp(compound->key, thin_to_fat_shared("COMPOUNDHAR")), 0);
  // Single quotes give a character object, double quotes a string object.
  ASSERT_EQ(compound->value->type, OBJECT_CHARACTER);
  EXPECT_EQ(compound->value->value.character, static_cast<FAT_CHAR>('+'));
  PROP *names = compound->next;
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->value->type, OBJECT_LIST);
  // The outer list has two members, and the first of them is again a list, holding "a" and "b".
  ASSERT_EQ(names->value->value.sequence->count, 2);
  EXPECT_EQ(names->value->value.sequence->items.sequences[0]->count, 2);
  EXPECT_EQ(names->next, nullptr);
}

TEST_F(ParserTest, CountsAreSaturated) {
  struct Case {
    const char *center;
    int32_t count;
  };
  // A count too large for 32 bits stops at 2147483647 instead of wrapping round. An escaped minus
  // sign is passed over, so %-5 counts as 5, and a word without digits gives 0.
  const Case cases[] = {
      {"a^3", 3},
      {"a^99999999999999999999", 2147483647},
      {"a^%-5", 5},
      {"a^x", 0},
  };
  for (const Case &c : cases) {
    RE_CELL *center = Center(c.center);
    ASSERT_NE(center, nullptr) << c.center;
    ASSERT_NE(center->args->next, nullptr) << c.center;
    EXPECT_EQ(center->args->next->kind, RE_NUMBER) << c.center;
    EXPECT_EQ(center->args->next->id, c.count) << c.center;
  }
}

// A union of 100,000 symbols is one cell; its text and the searches walk
// the operands without recursion.
TEST_F(ParserTest, HugeUnionIsOneCell) {
  const int count = 100000;
  std::string center = "s0";
  for (int i = 1; i < count; i++) {
    center.append(" | s");
    center.append(std::to_string(i));
  }
  const std::string text = center;
  RE_CELL *cell = Center(center);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->id, OP_UNION);
  // The operands hang in one list below a single cell; one cell for each "|" would make a tree
  // 99,999 levels deep.
  EXPECT_EQ(CountOperands(cell), count);
  EXPECT_EQ(std::string(cell->text), text);
  // The last symbol is looked for, so the search has to pass all the operands before it.
  uint32_t last = NO_LABEL;
  std::string last_name = "s";
  last_name.append(std::to_string(count - 1));
  intern_thin_symbol(&last, last_name.c_str());
  EXPECT_EQ(var_in_re_p(last, cell), 1);
  testing::internal::CaptureStdout();
  trace_rule(rule_list);
  const std::string trace = testing::internal::GetCapturedStdout();
  // The trace too must get as far as the last operand.
  EXPECT_NE(trace.find("s99999"), std::string::npos);
}

// Operators nest thousands deep without brackets when unions and
// intersections alternate.
TEST_F(ParserTest, DeepAlternationIsWalkedWithoutRecursion) {
  const int count = 3000;
  std::string center = "a";
  // Even steps add a union and odd ones an intersection. As the two cannot be merged into one
  // cell, each step puts the tree so far one level deeper.
  for (int i = 0; i < count; i++) center += i % 2 == 0 ? " | b" : " & c";
  RE_CELL *cell = Center(center);
  ASSERT_NE(cell, nullptr);
  // Equal length shows that the text was written to its end and that no brackets were added: 1 +
  // 3000 * 4 = 12001 characters.
  EXPECT_EQ(strlen(cell->text), center.size());
  uint32_t a = NO_LABEL;
  intern_thin_symbol(&a, "a");
  // a is the first operand of the innermost cell, so the search must go down through all 3000
  // levels.
  EXPECT_EQ(var_in_re_p(a, cell), 1);
}

TEST_F(ParserTest, UnreadableFileFailsLikeASyntaxError) {
  // On Linux a directory can be opened for reading, but every read from it fails, which gives a
  // read error without a special file.
  FILE *directory = fopen("/", "r");
  ASSERT_NE(directory, nullptr);
  // Parse takes a string, so the steps for a file are done by hand: release the old grammar, point
  // the scanner at the file, then parse. The file is closed after that, because the scanner reads
  // from it.
  reset_grammar_storage();
  grammar_restart(directory);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int result = grammar_parse();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  fclose(directory);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(grammar_parse_failed, 1);
  // The scanner reports the failed read on stderr, and no syntax error is printed besides; the
  // result and the flag are the same as for a syntax error.
  EXPECT_EQ(err, "input in flex scanner failed\n");
  EXPECT_EQ(out.find("parse error"), std::string::npos);
  const Parsed next = Parse(OneRule("a"));
  EXPECT_EQ(next.result, 0) << next.out;
}

}  // namespace

namespace {

using twolevel_test::GrammarTest;

class LongSymbolTest : public GrammarTest {};

// A symbol of 100,000 bytes is read whole, interned and printed whole.
TEST_F(LongSymbolTest, SymbolLongerThanTheBufferIsKept) {
  const std::string symbol(100000, 'x');
  // The symbol is used both as a declaration and as the upper side of a pair, so the text of the
  // center is 100,002 bytes long.
  const Parsed parsed = Parse("Alphabet " + symbol + " ;\nRules\n\"r\" " + symbol + ":a <= _ ;\n");
  ASSERT_EQ(parsed.result, 0) << parsed.out.substr(0, 200);
  ASSERT_NE(rule_list, nullptr);
  EXPECT_EQ(std::string(rule_list->center->text), symbol + ":a");
}

}  // namespace

namespace {

using twolevel_test::GrammarTest;

class TraceTest : public GrammarTest {};

// Long contexts are laid out in pieces that keep within 78 columns, every
// operand in order.
TEST_F(TraceTest, LongContextsWrapWithinTheWidth) {
  // The left side is a union inside a concatenation and the right side one long concatenation, so
  // wrapping is tried on both operators and on a nested one.
  std::string left = "[sym0";
  std::string right = "w0";
  for (int i = 1; i < 40; i++) {
    left += " | sym" + std::to_string(i);
    right += " w" + std::to_string(i);
  }
  left += "] b";
  const Parsed parsed = Parse("Alphabet a b ;\nRules\n\"long\" a <= " + left + " _ " + right + " ;\n");
  ASSERT_EQ(parsed.result, 0) << parsed.out;
  testing::internal::CaptureStdout();
  trace_rule(rule_list);
  const std::string trace = testing::internal::GetCapturedStdout();
  size_t start = 0;
  std::string words;
  while (start < trace.size()) {
    size_t end = trace.find('\n', start);
    // The last line may lack its line break; it then ends with the trace.
    if (end == std::string::npos) end = trace.size();
    EXPECT_LE(end - start, 78u) << trace.substr(start, end - start);
    // Lines are joined with a blank, so that a name at the end of a line has one after it like the
    // others.
    words += trace.substr(start, end - start) + " ";
    start = end + 1;
  }
  size_t at = 0;
  for (int i = 0; i < 40; i++) {
    // The blanks on both sides keep sym1 from being found in sym10. The search goes on from the
    // last hit, so the names must come in order, and the second loop, which does not start again,
    // wants the right side after the left.
    at = words.find(" sym" + std::to_string(i) + " ", at);
    ASSERT_NE(at, std::string::npos) << i << "\n" << trace;
  }
  for (int i = 0; i < 40; i++) {
    at = words.find(" w" + std::to_string(i) + " ", at);
    ASSERT_NE(at, std::string::npos) << i << "\n" << trace;
  }
}

}  // namespace
