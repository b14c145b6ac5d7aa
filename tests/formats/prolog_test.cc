// Prolog text: the writer's exact text, write-then-read equivalence of
// random networks with two networks a file, sigma-only symbols and names
// that need escapes, the reader's clause forms as a table, refused state
// numbers, and where the stream is left after "END;" (file and pipe).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <random>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "formats/prolog.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using text_test::FileOf;
using text_test::RecordPrintf;
using text_test::printed;
using oracle::NetPtr;

// Reads to the end of the stream and leaves closing it to the caller. `c` is an int so that a byte
// 0xFF stays distinct from EOF.
std::string Rest(FILE *file) {
  std::string rest;
  for (int c; (c = getc(file)) != EOF;) rest.push_back(static_cast<char>(c));
  return rest;
}

// Frees the networks along with the list, so a network pushed onto an `NvPtr` must not be freed by
// the test as well.
struct NvFree {
  void operator()(NV *nv) const { free_nv_and_nets(nv); }
};
using NvPtr = std::unique_ptr<NV, NvFree>;

class PrologTest : public label_test::LabelTest {
 protected:
  // The hooks are saved before the recording one goes in, since `TearDown` puts back whatever
  // `saved_` holds. `minimal` is 0 so that the expected texts can show the states as the clauses
  // gave them.
  void SetUp() override {
    LabelTest::SetUp();
    SetEncoding(CHAR_ENC_UTF_8);
    printed.clear();
    saved_ = io_hooks;
    io_hooks.vprintf_hook = RecordPrintf;
    fsm_settings.minimal = 0;
  }
  void TearDown() override {
    io_hooks = saved_;
    LabelTest::TearDown();
  }
  // Drains what the reader left before closing the file. Passing null for `rest` skips that step.
  static NvPtr Read(const std::string &text, std::string *rest = nullptr) {
    FILE *file = FileOf(text);
    NvPtr nv(networks_from_prolog_file(file, nullptr));
    if (rest != nullptr) *rest = Rest(file);
    fclose(file);
    return nv;
  }
  static std::string Write(NV *nv, int sorted) {
    return text_test::Capture([nv, sorted](FILE *stream) { networks_to_prolog(nv, stream, sorted); });
  }
  // Gives "-" for a network without a name property, so that two unnamed networks compare equal.
  static std::string Name(NETWORK *net) {
    const OBJECT *value = get_prop_value(net, NETWORKNAME);
    return value == nullptr ? "-" : text_test::Hex(text_test::U32(value->value.string));
  }

  IO_HOOKS saved_;
};

TEST_F(PrologTest, WriterText) {
  // These symbols collide with the syntax: a plain "0" is written for epsilon, so the symbol named
  // 0 must come out as "%0", and the quote, backslash, percent sign and tab need escapes inside
  // the quoted text.
  const uint32_t a = Sym("a"), b = Sym("b"), quote = Sym("q\"\\%\t"), zero = Sym("0");
  NETWORK *first = oracle::BuildNetwork(3, {2}, {{0, a, 1}, {1, Pair(b, zero), 2}, {0, EPSILON, 2}, {0, quote, 2}});
  // The name reads back as an atom only after changes: capitals become lower case, the space an
  // underscore, and parentheses and comma get a percent sign.
  add_networkname_prop("My Net(1),x", first);
  // OTHER and the symbol "?" are different members of the sigma and are written as "?" and "%?".
  // None of the three symbols added here is on an arc, which is why they get symbol clauses while
  // a and b do not.
  sigma_add_to(OTHER, first->sigma);
  sigma_add_to(Sym("?"), first->sigma);
  sigma_add_to(Sym("%"), first->sigma);
  NETWORK *second = oracle::BuildNetwork(2, {0, 1}, {{0, OTHER, 1}});
  NvPtr nv(make_nv(0));
  nv_push_back(nv.get(), first);
  nv_push_back(nv.get(), second);
  // States are renumbered on output. The sorted arcs of state 0 begin with the epsilon arc to
  // built state 2, which becomes 1, and the arc on a then makes built state 1 into 2. The final
  // clause therefore names 1. The unnamed second network is called net_1 after its index in the
  // list, counted from 0.
  EXPECT_EQ(Write(nv.get(), 1),
            "# -*- coding: utf-8 -*-\n"
            "network(my_net%(1%)%,x).\n"
            "symbol(my_net%(1%)%,x, \"?\").\n"
            "symbol(my_net%(1%)%,x, \"%%\").\n"
            "symbol(my_net%(1%)%,x, \"%?\").\n"
            "arc(my_net%(1%)%,x, 0, 1, \"0\").\n"
            "arc(my_net%(1%)%,x, 0, 2, \"a\").\n"
            "arc(my_net%(1%)%,x, 0, 1, \"q\\\"\\\\\\%\\t\").\n"
            "arc(my_net%(1%)%,x, 2, 1, \"b\":\"%0\").\n"
            "final(my_net%(1%)%,x, 1).\n"
            "\n"
            "network(net_1).\n"
            "arc(net_1, 0, 1, \"?\").\n"
            "final(net_1, 0).\n"
            "final(net_1, 1).\n");
}

TEST_F(PrologTest, NamesThatWouldNotReadBackGetTheDefault) {
  // "Abc" is lowered to abc, so the second name is a duplicate and falls back to net_1. "net_5"
  // looks like a default name and is replaced by net_2, its own index. The missing name gives
  // net_4, and "arc", a clause word, is kept with an escape.
  const char *names[] = {"Abc", "abc", "net_5", "keep", nullptr, "arc"};
  NvPtr nv(make_nv(0));
  for (const char *name : names) {
    NETWORK *net = null_fsm();
    if (name != nullptr) add_networkname_prop(name, net);
    nv_push_back(nv.get(), net);
  }
  EXPECT_EQ(Write(nv.get(), 0),
            "# -*- coding: utf-8 -*-\nnetwork(abc).\n\nnetwork(net_1).\n\nnetwork(net_2).\n\n"
            "network(keep).\n\nnetwork(net_4).\n\nnetwork(%arc).\n");
}

TEST_F(PrologTest, WriteThenReadIsEquivalent) {
  // The fixed seed gives the same networks on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int sorted : {0, 1}) {
    for (int round = 0; round < 30; round++) {
      // The symbols "0" and "?" would turn into epsilon and OTHER if their escapes were lost, and
      // the last one holds a space and a quote.
      std::vector<uint32_t> labels = oracle::MakeLabels(4, 3, true);
      labels.push_back(Sym("0"));
      labels.push_back(Sym("?"));
      labels.push_back(Sym("a b\"c"));
      oracle::RandomShape shape;
      NvPtr nv(make_nv(0));
      for (int i = 0; i < 2; i++) {
        NETWORK *net = oracle::RandomNetwork(random, labels, shape);
        // A symbol that sits in the sigma without being on an arc survives only through its symbol
        // clause.
        sigma_add_to(Sym(i == 0 ? "only" : "0"), net->sigma);
        sigma_add_to(OTHER, net->sigma);
        // Just the first network is named. The second is written as net_1 and must come back
        // without a name, which the comparison of names below checks.
        if (i == 0) add_networkname_prop("odd(name),x:y.z!#%\"0", net);
        nv_push_back(nv.get(), net);
      }
      const std::string text = Write(nv.get(), sorted);
      NvPtr plain = Read(text);
      // The same text is read once without and once with minimization. The languages are compared
      // on the minimized result, the alphabets on the plain one.
      fsm_settings.minimal = 1;
      NvPtr back = Read(text);
      fsm_settings.minimal = 0;
      ASSERT_EQ(plain->len, 2);
      ASSERT_EQ(back->len, 2) << text;
      EXPECT_EQ(printed, "");
      for (int i = 0; i < 2; i++) {
        NETWORK *written = nv->nets[i];
        // The reader returns the networks in reverse order of the file, hence index 1 - i.
        NETWORK *read = back->nets[1 - i];
        EXPECT_TRUE(oracle::SameLanguage(written, read, 5)) << text;
        EXPECT_EQ(oracle::AlphabetMembers(written->sigma), oracle::AlphabetMembers(plain->nets[1 - i]->sigma)) << text;
        EXPECT_EQ(Name(written), Name(read));
      }
    }
  }
}

// Each case's networks as the writer writes them back (sorted), the
// reader's output and its warnings.
TEST_F(PrologTest, ClauseForms) {
  // State numbers are labels, not indexes: 2000000000 simply comes out as 1, and final(n, 7) adds
  // a third state, written as 2. With start(n, 9) the new state is written as 0, which moves the
  // old state 0 to 2. "net_1f" counts as a default name and is dropped. After an error the network
  // remains but is empty, even where earlier clauses were good.
  struct Case {
    const char *text;
    const char *written;
    const char *output;
    const char *warning;
  } cases[] = {
      {"arc(n, 0, 1, \"0\").\nfinal(n, 1).", "network(n).\narc(n, 0, 1, \"0\").\nfinal(n, 1).\n", "", ""},
      {"arc(n, 0, 1, \"%0\").\nfinal(n, 1).", "network(n).\narc(n, 0, 1, \"%0\").\nfinal(n, 1).\n", "", ""},
      {"arc(n, 0, 1, \"a\":\"a\").", "network(n).\narc(n, 0, 1, \"a\").\n", "", ""},
      {"arc(n, 0, 1, \"?\":\"a\").", "network(n).\narc(n, 0, 1, \"?\":\"a\").\n", "", ""},
      {"network(net_1f).\nfinal(net_1f, 0).", "network(net_0).\nfinal(net_0, 0).\n", "", ""},
      {"network(foo).\nnetwork(bar).\n", "network(bar).\nnetwork(foo).\n", "", ""},
      {"arc(n, 0, 1, \"a\").\nfinal(n, 7).", "network(n).\narc(n, 0, 1, \"a\").\nfinal(n, 2).\n", "", ""},
      {"arc(n, 0, 1, \"a\").\nstart(n, 9).\nfinal(n, 1).", "network(n).\narc(n, 2, 1, \"a\").\nfinal(n, 1).\n", "", ""},
      {"! comment\narc(n, 0, 2000000000, \"a\"). # far\nfinal(n, 2000000000).",
       "network(n).\narc(n, 0, 1, \"a\").\nfinal(n, 1).\n", "", ""},
      {"arc(n, 0, 1, \"x\\ty\\x41\").", "network(n).\narc(n, 0, 1, \"x\\tyA\").\n", "", ""},
      {"symbol(n, \"?\").\nsymbol(n, \"%?\").\nsymbol(n, \"%%\").",
       "network(n).\nsymbol(n, \"?\").\nsymbol(n, \"%%\").\nsymbol(n, \"%?\").\n", "", ""},
      {"arc(n%(1%), 0, 1, \"a\").", "network(n%(1%)).\narc(n%(1%), 0, 1, \"a\").\n", "", ""},
      {"arc(n, 0, 1, \"a\").\nfinal(n, -3).\n", "network(n).\n", "*** Negative state number -3 on line 2\n",
       "Parse error on line 2."},
      {"final(n, 99999999999).\n", "network(n).\n", "*** State number 99999999999 too large on line 1\n",
       "Parse error on line 1."},
      {"arc(n, 0, 1, \"a\").\narc(n 0, 2, \"b\").\n", "network(n).\n", "*** syntax error at '0'\n",
       "Parse error on line 2."},
  };
  for (const Case &c : cases) {
    printed.clear();
    text_test::warnings_seen.clear();
    NvPtr nv = Read(c.text);
    const std::string output = printed;
    std::string written;
    // Networks are written one at a time, so the expected texts have no coding line and no blank
    // lines between networks, and an unnamed network is net_0.
    for (int32_t i = 0; i < nv->len; i++)
      written += text_test::Capture([&nv, i](FILE *stream) { network_to_prolog(nv->nets[i], stream, 1); });
    EXPECT_EQ(written, c.written) << c.text;
    EXPECT_EQ(output, c.output) << c.text;
    // Compares the first warning, or an empty text if there was none, so an unexpected warning
    // fails the case too.
    EXPECT_EQ(text_test::warnings_seen.empty() ? "" : text_test::warnings_seen[0], std::string(c.warning)) << c.text;
  }
}

TEST_F(PrologTest, StreamIsLeftAfterEnd) {
  const std::string text = "network(a).\narc(a, 0, 1, \"x\").\nfinal(a, 1).\nEND;\nrest of it\n";
  std::string rest;
  NvPtr nv = Read(text, &rest);
  ASSERT_EQ(nv->len, 1);
  // The newline after "END;" is not consumed and belongs to the rest.
  EXPECT_EQ(rest, "\nrest of it\n");

  // A pipe is read one character at a time and given back what was read
  // ahead.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The text is small enough for the pipe's buffer, so this write does not block although nobody
  // reads yet.
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // Without closing the write end, `Rest` below would wait for more input instead of meeting the
  // end of the stream.
  close(fds[1]);
  FILE *in = fdopen(fds[0], "r");
  int lines = 0;
  NvPtr piped(networks_from_prolog_file(in, &lines));
  ASSERT_EQ(piped->len, 1);
  // Three newlines were read. The one that ends the "END;" line is still in the stream.
  EXPECT_EQ(lines, 3);
  EXPECT_TRUE(oracle::SameLanguage(nv->nets[0], piped->nets[0], 3));
  EXPECT_EQ(Rest(in), "\nrest of it\n");
  fclose(in);

  // A second read goes on where the first stopped.
  FILE *two = FileOf("final(a, 0).\nEND;\nfinal(b, 0).\nfinal(c, 0).\nEND; tail");
  NvPtr first(networks_from_prolog_file(two, nullptr));
  NvPtr second(networks_from_prolog_file(two, nullptr));
  EXPECT_EQ(first->len, 1);
  // The second read starts at the newline left behind by the first and takes both b and c.
  EXPECT_EQ(second->len, 2);
  EXPECT_EQ(Rest(two), " tail");
  fclose(two);

  // A stream that cannot be read is reported and gives no network.
  FILE *unreadable = fopen("/dev/null", "w");
  // The stream was opened for writing, so reading from it fails. The result is still a list, with
  // length 0, not a null pointer.
  NvPtr none(networks_from_prolog_file(unreadable, nullptr));
  fclose(unreadable);
  EXPECT_EQ(none->len, 0);
  ASSERT_FALSE(text_test::errors_seen.empty());
  EXPECT_EQ(text_test::errors_seen[0], "networks_from_prolog_file: reading the input failed.");

  // Without "END;" the file is read to its end.
  nv = Read("final(b, 0).\n", &rest);
  EXPECT_EQ(rest, "");
  EXPECT_EQ(nv->len, 1);
}

}  // namespace
