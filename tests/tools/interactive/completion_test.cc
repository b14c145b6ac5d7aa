// kelvo's completion: which candidates a line offers, outside the line
// editor (where the line is the word itself, so the candidates come back
// as they extend the word), and the editor's own filtering through a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compilers/regex_input.h"
#include "core/memory.h"
#include "formats/definitions.h"
#include "tests/formats/temp_dir.h"
#include "tests/tools/interactive/scanner_test_util.h"
#include "tests/tools/pty_terminal.h"
#include "tools/interactive/completion.h"

namespace {

Strings Offered(const char *line, int start) {
  Strings offered;
  char **list = iy_complete_line(line, line + start, start);
  if (list == nullptr) return {"<none>"};
  for (char **p = list; *p != nullptr; p++) {
    offered.push_back(*p);
    vantle_free(*p);
  }
  vantle_free(list);
  return offered;
}

bool Has(const Strings &list, const std::string &text) {
  for (const std::string &s : list) {
    if (s == text) return true;
  }
  return false;
}

TEST_F(CommandScannerTest, CompletionOffersByWhatTheLineHolds) {
  fsm_settings.line_editor = 1;
  struct Case {
    const char *line;
    int start;
    Strings offered;
  };
  // Order counts in this comparison. "set verbose o" keeps both values because both begin with o,
  // while "set char-encoding i" drops utf-8.
  const Case cases[] = {
      {"ss", 0, {"ss"}},                          // an alternative of "save stack"
      {"com-rep l", 8, {"lower"}},                // the rest of a short form
      {"set verbose ", 12, {"on", "off"}},
      {"set verbose o", 12, {"on", "off"}},
      {"set char-encoding ", 18, {"utf-8", "iso-8859-1"}},
      {"set char-encoding i", 18, {"iso-8859-1"}},
      {"set vectorize-n ", 16, {"50"}},
      {"show verbose ", 13, {""}},                // nothing new
      {"print ne", 6, {"net"}},
      {"print random-words ", 19, {"50"}},
      {"sigma ", 6, {"", "net"}},
      {"sigma n", 6, {"net"}},
      {"help print n", 11, {"name", "net"}},
      {"push x", 5, {"<none>"}},                  // nothing defined
      {"up", 0, {"up"}},                          // a plain word is kept as typed
      {"zzz qq", 4, {"<none>"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Offered(c.line, c.start), c.offered);
  }
  const Strings print = Offered("pri", 0);
  EXPECT_TRUE(Has(print, "print net") && Has(print, "print words") && Has(print, "print sigma"));
  // rfind with position 0 can match at the start alone, so this is a prefix test.
  for (const std::string &s : print) EXPECT_EQ(s.rfind("pri", 0), 0u) << s;
  const Strings variables = Offered("set ver", 4);
  EXPECT_TRUE(Has(variables, "verbose"));
  for (const std::string &s : variables) EXPECT_EQ(s.rfind("ver", 0), 0u) << s;
}

TEST_F(CommandScannerTest, PushOffersTheDefinedNetworks) {
  fsm_settings.line_editor = 1;
  uint32_t foo = 0, fob = 0;
  ASSERT_EQ(intern_thin_symbol(&foo, "foo"), 0);
  ASSERT_EQ(intern_thin_symbol(&fob, "fob"), 0);
  ASSERT_EQ(define_net(foo, compile_regex_string("a;"), 0), 0);
  ASSERT_EQ(define_net(fob, compile_regex_string("b;"), 0), 0);
  Strings offered = Offered("push f", 5);
  // Sorted first, so the order in which the two names are offered does not matter here.
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (Strings{"fob", "foo"}));
  EXPECT_EQ(Offered("print net fo", 10).size(), 2u);
  // Definitions live outside the test, so both names are removed again.
  undefine_symbol(foo);
  undefine_symbol(fob);
}

TEST_F(CommandScannerTest, NothingIsCompletedWithTheLineEditorOff) {
  fsm_settings.line_editor = 0;
  for (const char *line : {"pri", "set verbose ", "print random-words "}) {
    EXPECT_EQ(iy_complete_line(line, line, 0), nullptr) << line;
  }
}

// At a terminal the editor completes the line in place or lists the
// candidates under it.
TEST(KelvoCompletionAtATerminal, TheTabKeyCompletesOrLists) {
  TempDir dir("kelvo_completion");
  struct Case {
    const char *typed;
    const char *shown;
  };
  // The listed candidates show the whole line, as in "set verbose off", and off comes before on,
  // unlike the order in the direct test above.
  const Case cases[] = {
      {"com-rep l\t", "kelvo[0]: com-rep lower"},
      {"set ver\t", "kelvo[0]: set verbose"},
      {"set verbose \t", "set verbose off  set verbose on"},
      {"set char-encoding \t", "set char-encoding iso-8859-1  set char-encoding utf-8"},
      {"print ne\t", "kelvo[0]: print net"},
      {"print random-words \t", "kelvo[0]: print random-words 50"},
      {"pri\t", "print net"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    vantle_test::Terminal terminal;
    terminal.Start({KELVO, "-q"}, dir.path());
    // Waits for the prompt, so the keys are not sent before the program is ready to read them.
    ASSERT_TRUE(terminal.Expect("kelvo[0]: "));
    terminal.Send(c.typed);
    ASSERT_TRUE(terminal.Expect(c.shown));
    // Ctrl-A goes to the start of the line and Ctrl-K clears it, so "quit" runs alone whatever the
    // completion left there.
    terminal.Send("\x01\x0bquit\r");
    EXPECT_EQ(terminal.Finish(), 0);
  }
}

}  // namespace
