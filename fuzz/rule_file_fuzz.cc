// The rule-file reader on any text: scanner, parser and section actions,
// with the grammar storage reset per input. The first byte picks the
// encoding and the trace switch; the rest is the file. Whatever the text,
// the parse gives 0, 1 or 2 with a consistent grammar (rules numbered in
// order, every text present), the rules lay out through the trace, the
// next file reads normally, and a reset gives back every alphabet the
// grammar held.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/alph.h"
#include "core/heap.h"
#include "fuzz/fuzz_support.h"
#include "tools/twolevel/grammar_parser.h"
#include "tools/twolevel/grammar_parser_state.h"
#include "tools/twolevel/grammar_scanner.h"
#include "tools/twolevel/grammar_storage.h"
#include "tools/twolevel/rule_records.h"

namespace {

int ParseBytes(const char *bytes, size_t size) {
  reset_grammar_storage();
  FILE *file = size == 0 ? fopen("/dev/null", "r") : fmemopen(const_cast<char *>(bytes), size, "r");
  if (file == nullptr) abort();
  grammar_restart(file);
  const int result = grammar_parse();
  fclose(file);
  return result;
}

void CheckCell(RE_CELL *cell) {
  FUZZ_CHECK(cell != nullptr);
  FUZZ_CHECK(cell->text != nullptr);
}

void CheckGrammar() {
  int32_t serial = 0;
  RULE *last = nullptr;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    FUZZ_CHECK(rule->serial == ++serial);
    FUZZ_CHECK(rule->name != nullptr);
    CheckCell(rule->center);
    FUZZ_CHECK(rule->contexts != nullptr);
    for (CONTEXT *context = rule->contexts; context != nullptr; context = context->next) {
      CheckCell(context->left);
      CheckCell(context->right);
    }
    if (rule->where != nullptr)
      for (RE_CELL *variable = rule->where->variables; variable != nullptr; variable = variable->next)
        FUZZ_CHECK(variable->kind == RE_FREE_VARIABLE || variable->kind == RE_CENTER_VARIABLE);
    trace_rule(rule);
    last = rule;
  }
  FUZZ_CHECK(serial == rule_count);
  FUZZ_CHECK(last == rule_list_tail || rule_list == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz::QuietStandardStreams()) return 0;
  fuzz::Start();
  PAIR_SIGMA = 1;
  if (size == 0) return 0;
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  set_char_encoding((mode & 1) ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8, &fsm_context);
  trace_switch = (mode >> 1) & 1;
  reset_grammar_storage();
  const int64_t alphabets_before = fuzz::LiveHeapCells({"Alphabets"});
  const auto bytes = fuzz::ExactBytes(in.Rest());
  const int result = ParseBytes(reinterpret_cast<const char *>(bytes.get()), size - 1);
  FUZZ_CHECK(result == 0 || result == 1 || result == 2);
  if (grammar_status == GRAMMAR_PARSED) {
    FUZZ_CHECK(result != 2);
    FUZZ_CHECK(rule_count > 0);
    CheckGrammar();
  } else {
    FUZZ_CHECK(grammar_status == GRAMMAR_NONE);
    FUZZ_CHECK(result != 0);
  }
  reset_grammar_storage();
  FUZZ_CHECK(fuzz::LiveHeapCells({"Alphabets"}) == alphabets_before);
  // The next file reads normally.
  static const char kGood[] = "Alphabet a b ; Rules \"r\" a <= _ b ;";
  trace_switch = 0;
  FUZZ_CHECK(ParseBytes(kGood, sizeof kGood - 1) == 0);
  FUZZ_CHECK(grammar_status == GRAMMAR_PARSED && rule_count == 1);
  reset_grammar_storage();
  return 0;
}
