// install-binary on any bytes as a rule file, over a compiled grammar.
// Whatever the bytes, the install either takes every network of the file
// as a rule (numbered in order, each with its transducer, its classes and
// a name) or refuses the file and leaves the compiled rules as they were;
// either way the rules then answer a pair test and a lexical test, and a
// reset gives back every network.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/alph.h"
#include "fuzz/fuzz_support.h"
#include "lib/twolevel/grammar_parser.h"
#include "lib/twolevel/grammar_scanner.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_install.h"
#include "lib/twolevel/rule_tests.h"

namespace {

void CompileGrammar() {
  static const char kGrammar[] = "Alphabet a b c d a:b ;\nRules\n\"r1\" a:b <=> _ c ;\n\"r2\" c => _ d ;\n";
  reset_grammar_storage();
  FILE *file = fmemopen(const_cast<char *>(kGrammar), sizeof kGrammar - 1, "r");
  if (file == nullptr) abort();
  grammar_restart(file);
  FUZZ_CHECK(grammar_parse() == 0);
  fclose(file);
  FUZZ_CHECK(compile_grammar() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz::QuietStandardStreams()) return 0;
  fuzz::Start();
  PAIR_SIGMA = 1;
  const int64_t networks_before = fuzz::LiveHeapCells({"Networks", "States", "Arcs"});
  CompileGrammar();
  const auto bytes = fuzz::ExactBytes(std::string(reinterpret_cast<const char *>(data), size));
  FILE *file = size == 0 ? fopen("/dev/null", "rb") : fmemopen(bytes.get(), size, "rb");
  if (file == nullptr) abort();
  const int result = install_binary_rules(file);
  fclose(file);
  if (result == 0) {
    FUZZ_CHECK(grammar_status == GRAMMAR_INSTALLED);
    int32_t serial = 0;
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
      FUZZ_CHECK(rule->serial == ++serial);
      FUZZ_CHECK(rule->net != nullptr && rule->partition != nullptr && rule->name != nullptr);
    }
    FUZZ_CHECK(serial == rule_count);
  } else {
    FUZZ_CHECK(result == 1);
    FUZZ_CHECK(grammar_status == GRAMMAR_COMPILED && rule_count == 2);
  }
  FILE *sink = fopen("/dev/null", "w");
  if (check_test_status(sink)) {
    const int verdict = pair_test_lines("a c d", "b c d", sink, 2);
    FUZZ_CHECK(verdict >= 0 && verdict <= 2);
    FUZZ_CHECK(result == 1 ? verdict == 1 : true);
    FUZZ_CHECK(lex_test_line("a c d", sink, 0) >= 0);
  }
  fclose(sink);
  reset_grammar_storage();
  FUZZ_CHECK(fuzz::LiveHeapCells({"Networks", "States", "Arcs"}) == networks_before);
  return 0;
}
