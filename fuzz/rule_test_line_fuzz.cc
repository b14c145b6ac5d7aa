// The lexical and pair tests on any lines, over two compiled grammars (one
// with the boundary pair and a surface insertion). The first byte picks
// the grammar and the encoding; the rest up to the first line feed is the
// lexical line, after it the surface line. Every pair of lines gives a
// verdict or a reported refusal, and every lexical line a finished or an
// aborted search, without a read or write past the test sequences.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alph.h"
#include "fuzz/fuzz_support.h"
#include "lib/twolevel/grammar_parser.h"
#include "lib/twolevel/grammar_scanner.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_tests.h"

namespace {

const char *const kGrammars[] = {
    "Alphabet a b c d a:b ;\nRules\n\"r1\" a:b <=> _ c ;\n\"r2\" c => _ d ;\n",
    "Alphabet a b c 0:b #:0 ;\nRules\n\"i\" 0:b <=> a _ c ;\n\"j\" c => _ #: ;\n",
};

void CompileGrammar(const char *text) {
  reset_grammar_storage();
  FILE *file = fmemopen(const_cast<char *>(text), strlen(text), "r");
  if (file == nullptr) abort();
  grammar_restart(file);
  FUZZ_CHECK(grammar_parse() == 0);
  fclose(file);
  compile_grammar();
  FUZZ_CHECK(grammar_status == GRAMMAR_COMPILED);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz::QuietStandardStreams()) return 0;
  fuzz::Start();
  PAIR_SIGMA = 1;
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  static int compiled = -1;
  static int encoding = -1;
  const int grammar = mode & 1;
  const int wanted = (mode & 2) ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8;
  if (grammar != compiled || wanted != encoding) {
    set_char_encoding(wanted, &fsm_context);
    CompileGrammar(kGrammars[grammar]);
    compiled = grammar;
    encoding = wanted;
  }
  const std::string rest = in.Rest();
  const size_t feed = rest.find('\n');
  std::string lexical = rest.substr(0, feed);
  std::string surface = feed == std::string::npos ? std::string() : rest.substr(feed + 1);
  lexical = lexical.substr(0, lexical.find('\0'));
  surface = surface.substr(0, surface.find('\0'));
  const auto lex = fuzz::CString(lexical);
  const auto surf = fuzz::CString(surface);
  FILE *sink = fopen("/dev/null", "w");
  FUZZ_CHECK(check_test_status(sink) == 1);
  const int verdict = pair_test_lines(lex.get(), surf.get(), sink, 2);
  FUZZ_CHECK(verdict >= 0 && verdict <= 2);
  const int searched = lex_test_line(lex.get(), sink, 29);
  FUZZ_CHECK(searched >= 0 && searched <= 2);
  fclose(sink);
  return 0;
}
