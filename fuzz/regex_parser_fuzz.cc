// Compiles arbitrary text with the regular-expression parser, either as
// one expression string (compile_regex_string) or as a file of
// expressions held in memory (parse_regex_file), always over the same
// few definitions: a network D, a list L, and the functions F(x), G(x, y)
// and H() (H's body reads an expression file and calls F). The run
// happens in an empty temporary directory that holds only two fixtures,
// the expression file "e" and the word list "w", with standard input
// empty. Inputs that could name other files ("@" together with "/" or a
// backslash) and inputs with a run of three or more digits (counts that
// only make the networks huge) are skipped.
//
// Checks: the parse ends without a crash, a leak or a sanitizer report;
// every network returned is in use; the scanner is back where it was (the
// same current source, console level, switches and mode-independent
// state) and the caller's error count survives the nested parses; the
// definitions are all still there afterwards.
//
// Input: one byte of flags (bit 0: read as a file; bit 1: minimal OFF;
// bit 2: ISO-8859-1 input), then the text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compilers/internal/regex_parser.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "compilers/user_functions.h"
#include "core/context.h"
#include "core/lab_vector.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/definitions.h"
#include "fuzz/fuzz_support.h"

namespace {

void WriteFile(const char *name, const char *text) {
  FILE *file = fopen(name, "w");
  if (file == nullptr) abort();
  fputs(text, file);
  fclose(file);
}

// The temporary directory with its fixtures, made once; standard input
// reads nothing.
void EnterDirectory() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  if (chdir(fuzz::ScratchDirectory("regex_parser_fuzz").c_str()) != 0) abort();
  WriteFile("e", "a b;\nF(c) | D;\nEND;\n");
  WriteFile("w", "ab\ncd\n");
  if (freopen("/dev/null", "r", stdin) == nullptr) abort();
}

void Define(const char *name, const char *body, std::initializer_list<const char *> parameters) {
  LAB_VECTOR *vector = make_lab_vector(4);
  for (const char *parameter : parameters) append_to_lab_vector(vector, fuzz::Symbol(parameter));
  FUZZ_CHECK(define_function(vantle_strdup(body, "fuzz"), fuzz::Symbol(name), vector) == 0);
}

// The definitions every input starts from.
void Definitions() {
  const uint32_t d = fuzz::Symbol("D");
  if (get_net_definition(d) == nullptr) {
    NETWORK *net = compile_regex_string("d e | f");
    FUZZ_CHECK(net != nullptr);
    FUZZ_CHECK(define_net(d, net, 0) == 0);
  }
  ALPH *members = make_alph(ALPH_BINARY_FORM, 0);
  members = sigma_add_to(fuzz::Symbol("l"), members);
  members = sigma_add_to(fuzz::Symbol("m"), members);
  define_list(fuzz::Symbol("L"), members, 1);
  Define("F(", "x x", {"x"});
  Define("G(", "x:y | F(y)", {"x", "y"});
  Define("H(", "[@re \"e\"] F(a)", {});
}

bool DefinitionsStand() {
  FUNCTION_RECORD *record = get_function_def(fuzz::Symbol("F("));
  return get_net_definition(fuzz::Symbol("D")) != nullptr && record != nullptr && record->defined &&
         get_function_def(fuzz::Symbol("H(")) != nullptr;
}

}  // namespace

// It reads its inputs after moving into a scratch directory.
FUZZ_ABSOLUTE_INPUT_NAMES()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  EnterDirectory();
  init_regex_scanner(nullptr);
  fuzz::Input input(data, size);
  const uint8_t flags = input.Byte();
  const std::string text = input.Rest();
  if (fuzz::SkippedExpression(text)) return 0;
  fsm_settings.minimal = (flags & 2) == 0;
  set_encodings({.in = (flags & 4) != 0 ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8}, &fsm_context);
  Definitions();

  REGEX_SOURCE *source = regex_current_source;
  const int level = console_input_level;
  fsm_settings.regex_error_count = 0;
  if ((flags & 1) == 0 || text.empty()) {
    auto copy = fuzz::CString(text);
    NETWORK *net = compile_regex_string(copy.get());
    FUZZ_CHECK(net == nullptr || (net->flags & NET_IN_USE) != 0);
    free_network(net);
  } else {
    auto bytes = fuzz::ExactBytes(text);
    FILE *file = fmemopen(bytes.get(), text.size(), "r");
    FUZZ_CHECK(file != nullptr);
    NV *nets = parse_regex_file(file, "input");
    fclose(file);
    if (nets != nullptr)
      for (int32_t i = 0; i < nets->len; i++)
        FUZZ_CHECK(nets->nets[i] == nullptr || (nets->nets[i]->flags & NET_IN_USE) != 0);
    free_nv_and_nets(nets);
    fsm_settings.regex_error_count = 0;
  }
  FUZZ_CHECK(fsm_settings.regex_error_count == 0);
  FUZZ_CHECK(regex_current_source == source);
  FUZZ_CHECK(console_input_level == level);
  FUZZ_CHECK(regex_single_expression == 0 && regex_line_mode == 0 && regex_hand_back == 1);
  FUZZ_CHECK(regex_result == nullptr);
  FUZZ_CHECK(DefinitionsStand());
  return 0;
}
