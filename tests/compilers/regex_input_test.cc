#include "compilers/regex_input.h"

#include <fcntl.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "calculus/replace.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "compilers/internal/regex_parser.h"
#include "compilers/regex_scanner.h"
#include "compilers/user_functions.h"
#include "formats/att_text.h"
#include "formats/definitions.h"
#include "formats/include_path.h"
#include "formats/net_file_writer.h"
#include "formats/prolog.h"
#include "tests/formats/net_file_layout.h"
#include "tests/compilers/regex_test_util.h"
#include "tests/formats/symbol_nets.h"
#include "tests/formats/temp_dir.h"

namespace {

using symbol_nets::NetPtr;
using symbol_nets::Strings;
using text_test::errors_seen;
using text_test::warnings_seen;

using Set = std::set<std::string>;

class RegexInputTest : public regex_test::RegexTest {
 protected:
  // A file in the test's directory, named in expressions by its full
  // path.
  std::string File(const std::string &name, const std::string &text) { return dir_.Write(name, text); }
  NetPtr At(const std::string &op, const std::string &path, const std::string &rest = "") {
    return Compile(op + " \"" + path + "\"" + rest);
  }
  std::string Dir() const { return dir_.path(); }

  const std::string kRecursion = "It was already opened on a higher level.\nThis kind of recursion is not allowed.";
  bool ReportedRecursion(const std::string &path) {
    return Reported("File '" + path + "' was called by a regular expression.\n" + kRecursion);
  }

 private:
  TempDir dir_{"regex_input"};
};

TEST_F(RegexInputTest, SemicolonIsAddedOnlyWhenMissing) {
  struct Case {
    const char *text;
    int ends;
  };
  for (const Case &c : {Case{"a b", 0}, Case{"a b ;", 1}, Case{"a;\n\t ", 1}, Case{"", 0}, Case{"; a", 0}}) {
    EXPECT_EQ(ends_in_semicolon_p(c.text, strlen(c.text)), c.ends) << c.text;
    char *copy = copy_regex_string(c.text);
    EXPECT_EQ(std::string(copy), std::string(c.text) + ";");
    vantle_free(copy);
  }
  EXPECT_EQ(Strings(Compile("a b").get()), (Set{"ab"}));
  EXPECT_EQ(Strings(Compile("a b ;").get()), (Set{"ab"}));
  EXPECT_TRUE(warnings_seen.empty());
  // A syntax error gives none, and the caller's error count survives.
  fsm_settings.regex_error_count = 4;
  EXPECT_EQ(Compile("a |"), nullptr);
  EXPECT_EQ(fsm_settings.regex_error_count, 4);
  EXPECT_EQ(regex_single_expression, 0);
  EXPECT_EQ(regex_hand_back, 1);
}

TEST_F(RegexInputTest, RegexFilesGiveTheUnionOfTheirExpressions) {
  const std::string three = File("three", "a;\nb c;\n# a comment\nd\n;\n");
  const std::string one = File("one", "x:y;\n");
  const std::string ended = File("ended", "a;\nEND;\nb;\n");
  EXPECT_EQ(Strings(At("@re", three).get()), (Set{"a", "bc", "d"}));
  EXPECT_EQ(Strings(At("@re", one).get()), (Set{"x:y"}));
  EXPECT_EQ(Strings(At("@re", ended).get()), (Set{"a", "b"}));
  // The expression goes on after the file; a sibling reads it again.
  EXPECT_EQ(Strings(Compile("[@re \"" + one + "\"] c").get()), (Set{"xc:yc"}));
  EXPECT_EQ(Strings(Compile("[@re \"" + one + "\"] | [@re \"" + three + "\"] e").get()),
            (Set{"x:y", "ae", "bce", "de"}));
  EXPECT_TRUE(errors_seen.empty()) << errors_seen.front();
  // The file's SOURCE line and the scanner state are the caller's again.
  EXPECT_EQ(console_input_level, 0);
  EXPECT_EQ(regex_line_mode, 0);
}

TEST_F(RegexInputTest, FailuresGiveTheEmptyNetworkAndTheExpressionGoesOn) {
  const std::string bad = File("bad", "a |;\nb;\n");
  const std::string binary = File("binary", std::string("a\0\0\0b;\n", 7));
  struct Case {
    std::string op, path, message;
  };
  const std::vector<Case> cases = {
      {"@re", bad, "Failed while parsing the regular expressions in file '" + bad + "'."},
      {"@re", Dir() + "/none", "Failed while parsing the regular expressions in file '" + Dir() + "/none'."},
      {"@txt", binary,
       "File '" + binary + "' was opened by @txt in a regular expression.\nIt appears not to be a text_file.."},
      {"@stxt", Dir() + "/none",
       "File '" + Dir() + "/none' was called by @stxt in a regular expression.\nIt could not be opened."},
      {"@", binary, "Failed to load the nets from the binary file '" + binary + "'."},
      {"@pl", bad, "Failed to build networks from the prolog file '" + bad + "'."},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    // Some failures count as errors of the expression too: read it as a
    // file's statement.
    NetPtr net = ParseOne(c.op + " \"" + c.path + "\" | z;");
    ASSERT_NE(net, nullptr) << c.op;
    EXPECT_EQ(Strings(net.get()), (Set{"z"})) << c.op;
    EXPECT_TRUE(Reported(c.message)) << c.op << ": " << (errors_seen.empty() ? "" : errors_seen.back());
  }
  // A quoted name longer than 500 bytes is refused, not cut.
  errors_seen.clear();
  EXPECT_EQ(Strings(At("@re", std::string(501, 'n'), " | z").get()), (Set{"z"}));
  EXPECT_TRUE(Reported("A file name in a regular expression is longer than 500 bytes."));
  // No stack of variables: an error and the empty network.
  EXPECT_EQ(Strings(Compile(".RE2N_VAR. 1 | z").get()), (Set{"z"}));
  EXPECT_EQ(Strings(Compile(".RE2N_VAR. 99999999999 | z").get()), (Set{"z"}));
  // With a stack: the network by its number, counted from 0.
  RE2N_VAR_STACK *stack = RE2N_create_var_stack();
  RE2N_save_var(stack, "first", Compile("a").release());
  RE2N_save_var(stack, "second", Compile("b c").release());
  re2n_current_stack = stack;
  errors_seen.clear();
  EXPECT_EQ(Strings(Compile(".RE2N_VAR. 1 | z").get()), (Set{"bc", "z"}));
  EXPECT_EQ(Strings(Compile(".RE2N_VAR. 0 | z").get()), (Set{"a", "z"}));
  EXPECT_TRUE(errors_seen.empty()) << errors_seen.front();
  EXPECT_EQ(Strings(Compile(".RE2N_VAR. 2 | z").get()), (Set{"z"}));
  EXPECT_TRUE(Reported("'.RE2N_VAR. 2': the current variable stack has no network of that number."));
  re2n_current_stack = nullptr;
  RE2N_free_var_stack(stack);
}

TEST_F(RegexInputTest, DirectoriesAreRefusedByEveryFileOperator) {
  // A directory opens for reading, but its first read fails: each operator
  // refuses it when it opens it, and the expression goes on.
  const std::string dir = Dir();
  auto called = [&dir](const char *op) {
    return "File '" + dir + "' was called by " + op + " in a regular expression.\nIt could not be opened.";
  };
  const struct {
    const char *op;
    std::string message;
  } cases[] = {
      {"@", "Failed to load the nets from the binary file '" + dir + "'."},
      {"@re", "Failed while parsing the regular expressions in file '" + dir + "'."},
      {"@txt", called("@txt")},
      {"@stxt", called("@stxt")},
      {"@pl", called("@pl")},
      {"@lx", called("@lx")},
  };
  for (const auto &c : cases) {
    errors_seen.clear();
    EXPECT_EQ(Strings(At(c.op, dir, " | z").get()), (Set{"z"})) << c.op;
    EXPECT_TRUE(Reported(c.message)) << c.op << ": " << (errors_seen.empty() ? "" : errors_seen.back());
  }
  // The same through the include path: a directory found there is not
  // opened either.
  EXPECT_EQ(fopen_in_include_path(dir.c_str(), "r"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  // A directory as standard input of "@re -".
  fflush(stdin);
  const int saved = dup(0);
  const int replacement = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(replacement, 0);
  ASSERT_EQ(dup2(replacement, 0), 0);
  close(replacement);
  clearerr(stdin);
  errors_seen.clear();
  NetPtr net = Compile("@re \"-\" | z");
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
  EXPECT_EQ(Strings(net.get()), (Set{"z"}));
  EXPECT_TRUE(Reported("Failed while parsing the regular expressions in file '-'."));
}

TEST_F(RegexInputTest, NestingLimitNamesTheFileThatPassesIt) {
  // A chain of 101 files, each reading the next: the 101st passes the
  // limit of 100 nested files; none of them was opened twice.
  const int kChain = regex_nesting_limit + 1;
  auto chain = [](int i) {
    std::string name = "chain";
    name += std::to_string(i);
    return name;
  };
  for (int i = kChain - 1; i >= 0; i--) {
    std::string body = "end;\n";
    if (i + 1 < kChain) {
      body = "\"c";
      body += std::to_string(i);
      body += "\" | @re \"" + Dir() + "/" + chain(i + 1) + "\";\n";
    }
    File(chain(i), body);
  }
  const std::string last = Dir() + "/" + chain(kChain - 1);
  NetPtr net = At("@re", Dir() + "/chain0");
  ASSERT_NE(net, nullptr);
  // The 100 files read give their words; the last gives nothing.
  EXPECT_EQ(Strings(net.get()).size(), 100u);
  EXPECT_EQ(Strings(net.get()).count("[end]"), 0u);
  EXPECT_TRUE(Reported("File '" + last + "' was called by a regular expression.\nIt is nested more than 100 levels "
                       "deep. The file is not read."))
      << (errors_seen.empty() ? "" : errors_seen.front());
  for (const std::string &error : errors_seen) EXPECT_EQ(error.find("already opened"), std::string::npos) << error;
  // One file short of the limit reads whole.
  errors_seen.clear();
  NetPtr whole = At("@re", Dir() + "/chain1");
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(Strings(whole.get()).size(), 100u);
  EXPECT_EQ(Strings(whole.get()).count("[end]"), 1u);
  EXPECT_TRUE(errors_seen.empty()) << errors_seen.front();
}

TEST_F(RegexInputTest, RecursionThroughFilesAndFunctionsEnds) {
  const std::string self = File("self", "a | @re \"" + Dir() + "/self\";\n");
  EXPECT_EQ(Strings(At("@re", self).get()), (Set{"a"}));
  EXPECT_TRUE(ReportedRecursion(self));

  // Named another way each time round, the file is missed by the list of
  // open files; the nesting limit stops it.
  File("dotted", "b | @re \"" + Dir() + "/./dotted\";\n");
  errors_seen.clear();
  EXPECT_EQ(Strings(At("@re", Dir() + "/dotted").get()), (Set{"b"}));
  EXPECT_FALSE(errors_seen.empty());

  // A file that calls a function whose body reads the file.
  const std::string loop = File("loop", "c | Loop(c);\n");
  const uint32_t function = Sym("Loop(");
  LAB_VECTOR *parameters = make_lab_vector(1);
  append_to_lab_vector(parameters, Sym("x"));
  ASSERT_EQ(define_function(vantle_strdup(("x @re \"" + loop + "\"").c_str(), "test"), function, parameters), 0);
  errors_seen.clear();
  NetPtr net = At("@re", loop);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(Strings(net.get()).count("c"), 1u);
  EXPECT_FALSE(errors_seen.empty());
  EXPECT_EQ(undefine_function(function), 0);
}

TEST_F(RegexInputTest, ErrorsInsideAFileSurviveNestedCalls) {
  // Expression 1 fails; expression 2 calls a function, whose own parse
  // must not clear the count of the file.
  const uint32_t function = Sym("Id(");
  LAB_VECTOR *parameters = make_lab_vector(1);
  append_to_lab_vector(parameters, Sym("x"));
  ASSERT_EQ(define_function(vantle_strdup("x", "test"), function, parameters), 0);
  const std::string path = File("mixed", "a:b:c;\nId(d);\n");
  EXPECT_EQ(Strings(At("@re", path, " | z").get()), (Set{"z"}));
  EXPECT_TRUE(Reported("Failed while parsing the regular expressions in file '" + path + "'."));
  EXPECT_EQ(undefine_function(function), 0);
}

TEST_F(RegexInputTest, BinaryFilesGiveTheirFirstNetwork) {
  std::vector<NETWORK *> nets;
  for (const char *text : {"a", "b b", "c"}) nets.push_back(Compile(text).release());
  const std::string path = File("three.fst", net_file_test::SaveToBytes(nets));
  for (NETWORK *net : nets) free_network(net);
  EXPECT_EQ(Strings(At("@", path).get()), (Set{"a"}));
  EXPECT_TRUE(Reported("File '" + path +
                       "' was called by a regular expression.\nIt contains 3 binary networks.\nOnly the first "
                       "network was used !!!"));
}

TEST_F(RegexInputTest, PrologFilesGiveTheirFirstNetwork) {
  const std::string one = File("one.pl", "network(n).\narc(n, 0, 1, \"a\").\nfinal(n, 1).\n");
  EXPECT_EQ(Strings(At("@pl", one, " c").get()), (Set{"ac"}));
  EXPECT_TRUE(errors_seen.empty()) << errors_seen.front();
  const std::string two = File("two.pl",
                               "network(n).\narc(n, 0, 1, \"a\").\nfinal(n, 1).\n"
                               "network(m).\narc(m, 0, 1, \"b\").\nfinal(m, 1).\n");
  NV *all = nullptr;
  {
    FILE *file = fopen(two.c_str(), "r");
    ASSERT_NE(file, nullptr);
    all = networks_from_prolog_file(file, nullptr);
    fclose(file);
  }
  ASSERT_TRUE(all != nullptr && all->len == 2);
  const Set first = Strings(all->nets[0]);
  free_nv_and_nets(all);
  EXPECT_EQ(Strings(At("@pl", two).get()), first);
  EXPECT_TRUE(Reported("File '" + two +
                       "' was called by a regular expression.\nIt contains 2 prolog networks.\nOnly the first "
                       "network was used !!!"));
}

TEST_F(RegexInputTest, TextFileOperators) {
  const std::string words = File("words", "ab\ncd\n");
  const std::string spaced = File("spaced", "ab c\n\nx\n");
  EXPECT_EQ(Strings(At("@txt", words).get()), (Set{"ab", "cd"}));
  EXPECT_EQ(Strings(At("@stxt", spaced).get()), (Set{"[ab]c", "x"}));
  EXPECT_TRUE(errors_seen.empty()) << errors_seen.front();
  errors_seen.clear();
  EXPECT_EQ(Strings(At("@lx", words, " | z").get()), (Set{"z"}));
  EXPECT_FALSE(errors_seen.empty());
}

// A name the rule compilers reserve for their brackets and markers that
// arrives inside a network (a binary file, a prolog or spaced-text file,
// a network read from an AT&T file and defined under a name) is refused
// by every rule that is handed it, with the error a written one gets, and
// the expression gives no network; where no rule is compiled it stays an
// ordinary symbol.
TEST_F(RegexInputTest, ReservedNamesInsideNetworksAreRefusedByRules) {
  const std::string att = File("br.att", "0\t1\t*<0-1*\n1\n");
  const std::string symbols = File("br.sym", "**EPSILON**\t0\n**OTHER**\t1\n*<0-1*\t2\n");
  FILE *text = fopen(att.c_str(), "r");
  FILE *map = fopen(symbols.c_str(), "r");
  ASSERT_TRUE(text != nullptr && map != nullptr);
  NETWORK *from_att = network_from_ATT_file(text, 1, map, nullptr, nullptr);
  fclose(text);
  fclose(map);
  ASSERT_NE(from_att, nullptr);
  const std::string binary = Dir() + "/br.fst";
  NV *saved = make_nv(0);
  nv_push_back(saved, copy_fsm(from_att));
  ASSERT_EQ(save_networks_to_file(binary.c_str(), 0, saved, nullptr, 0), 0);
  free_nv_and_nets(saved);
  const std::string prolog = Dir() + "/br.pl";
  FILE *out = fopen(prolog.c_str(), "w");
  ASSERT_NE(out, nullptr);
  network_to_prolog(from_att, out, 0);
  fclose(out);
  const uint32_t defined = Sym("Br");
  ASSERT_EQ(define_net(defined, from_att, 0), 0);
  const std::string spaced = File("br.txt", "*<0-1*\n");

  const std::vector<std::string> sources = {"@\"" + binary + "\"", "@pl\"" + prolog + "\"",
                                            "@stxt\"" + spaced + "\"", "Br"};
  const std::vector<std::string> rules = {
      "a -> b || S _",  "a -> b // _ S", "S -> b",         "a -> S",  "a (->) S || c _", "a <-> S", "S <- a || _ c",
      "a @-> b || S _", "a ->@ S",       "[S | a] @> b",   "S => a _", "a => S _",         "a <= _ S", "a <=> S _ b",
  };
  const std::string refused = "The symbol '*<0-1*' is reserved for the library's own brackets and markers.";
  for (const std::string &source : sources) {
    for (std::string rule : rules) {
      rule.replace(rule.find('S'), 1, source);
      errors_seen.clear();
      EXPECT_EQ(Compile(rule).get(), nullptr) << rule;
      EXPECT_EQ(errors_seen, std::vector<std::string>{refused}) << rule;
    }
    errors_seen.clear();
    NetPtr plain = Compile(source + " | a");
    EXPECT_EQ(Strings(plain.get()), (Set{"a", "[*<0-1*]"})) << source;
    EXPECT_TRUE(errors_seen.empty()) << source << ": " << errors_seen.front();
  }
  EXPECT_EQ(undefine_symbol(defined), 0);
}

TEST_F(RegexInputTest, HyphenReadsStandardInput) {
  const std::string words = File("stdin", "xy\nz\n");
  fflush(stdin);
  const int saved = dup(0);
  const int replacement = open(words.c_str(), O_RDONLY);
  ASSERT_GE(replacement, 0);
  ASSERT_EQ(dup2(replacement, 0), 0);
  close(replacement);
  clearerr(stdin);
  NetPtr net = Compile("@txt \"-\"");
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
  EXPECT_EQ(Strings(net.get()), (Set{"xy", "z"}));
}

// An application's first parse, the scanner not running yet: the vector
// ends in the null slot of the end of the file, an "END;" line has one
// where it stands, and the stream is left to the caller, who reads it
// again and closes it once.
TEST_F(RegexInputTest, FirstParseOfAnApplicationLeavesTheStreamToTheCaller) {
  const std::string path = File("two", "a b ;\nEND;\nc | d ;\n");
  auto first_parse = [&path] {
    release_regex_scanner();
    FILE *file = fopen(path.c_str(), "r");
    NV *nets = parse_regex_file(file, path.c_str());
    std::string slots = "slots";
    for (int32_t i = 0; nets != nullptr && i < nets->len; i++) slots += nets->nets[i] != nullptr ? " net" : " null";
    free_nv_and_nets(nets);
    rewind(file);
    const bool open = getc(file) == 'a';
    fprintf(stderr, "%s; stream %s\n", slots.c_str(), open && fclose(file) == 0 ? "open" : "lost");
    exit(0);
  };
  EXPECT_EXIT(first_parse(), testing::ExitedWithCode(0), "^slots net null net null; stream open\n$");
}

TEST_F(RegexInputTest, UnopenedFileIsCheckedBeforeASourceIsPushed) {
  REGEX_SOURCE *before = regex_current_source;
  EXPECT_EQ(parse_regex_file(nullptr, "missing"), nullptr);
  EXPECT_TRUE(Reported("File 'missing' was called by @.\n    It could not be opened."));
  EXPECT_EQ(fsm_settings.regex_error_count, 1);
  EXPECT_EQ(regex_current_source, before);
  EXPECT_EQ(std::string(file_operator_name(4)) + file_operator_name(9), "@pl@unknown");
}

}  // namespace
