// The compilers with the file operators ("@", "@re", "@txt", "@stxt", "@pl",
// "@lx") reading a file that the fuzzer writes. The run happens in a
// scratch directory that holds the file "f" (rewritten for every input), a
// directory "d" and nothing else; standard input is empty.
//
// Input: one byte of flags, then the text, a NUL byte and the body of "f"
// (no NUL: the body is empty). Flags:
//   bits 0-2  an operator read before the text: 0 "@", 1 "@re", 2 "@txt",
//             3 "@stxt", 4 "@pl", 5 "@lx" on "f"; 6 the same on "d"; 7 none
//   bit 3     compile the text as a lexicon source instead of an expression
//             (the operator then stands in an expression entry of Root)
//   bit 4     ISO-8859-1 input
//   bit 5     minimal OFF
// Texts and bodies that could name other files ("@" with "/" or a
// backslash) and texts with a run of three or more digits are skipped.
//
// Checks: no crash, hang, leak or sanitizer report; every network returned
// is in use; the scanner is back where it was and the caller's error count
// survives; the same text compiled a second time gives an equivalent
// network over the same sigma (or none both times): nothing a compilation
// leaves behind changes the next one.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "calculus/predicates.h"
#include "compilers/internal/regex_parser.h"
#include "compilers/lexicon.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/network.h"
#include "fuzz/fuzz_support.h"

namespace {

struct NetFree {
  void operator()(NETWORK *net) const { free_network(net); }
};
using Net = std::unique_ptr<NETWORK, NetFree>;

constexpr const char *kOperators[] = {"@", "@re", "@txt", "@stxt", "@pl", "@lx"};

void EnterDirectory() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  if (chdir(fuzz::ScratchDirectory("file_operators_fuzz").c_str()) != 0) abort();
  if (mkdir("d", 0700) != 0) abort();
  if (freopen("/dev/null", "r", stdin) == nullptr) abort();
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
}

void WriteBody(const std::string &body) {
  FILE *file = fopen("f", "wb");
  if (file == nullptr) abort();
  if (!body.empty() && fwrite(body.data(), 1, body.size(), file) != body.size()) abort();
  fclose(file);
}

std::set<uint32_t> Members(const ALPH *alph) {
  std::set<uint32_t> ids;
  if (alph == nullptr) return ids;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) ids.insert(id);
  return ids;
}

NETWORK *CompileExpression(const std::string &text) {
  REGEX_SOURCE *source = regex_current_source;
  const int level = console_input_level;
  fsm_settings.regex_error_count = 0;
  NETWORK *net = compile_regex_string(fuzz::CString(text).get());
  FUZZ_CHECK(fsm_settings.regex_error_count == 0);
  FUZZ_CHECK(regex_current_source == source);
  FUZZ_CHECK(console_input_level == level);
  FUZZ_CHECK(regex_single_expression == 0 && regex_line_mode == 0 && regex_hand_back == 1);
  FUZZ_CHECK(regex_result == nullptr);
  return net;
}

NETWORK *CompileLexicon(const std::string &text) {
  auto bytes = fuzz::ExactBytes(text);
  FILE *file = fmemopen(bytes.get(), text.empty() ? 1 : text.size(), "r");
  FUZZ_CHECK(file != nullptr);
  if (text.empty()) fseek(file, 0, SEEK_END);
  int64_t lines = -1;
  NETWORK *net = network_from_lexicon_file(file, &lines);
  fclose(file);
  return net;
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
  const std::string rest = input.Rest();
  const size_t split = rest.find('\0');
  const std::string body_text = rest.substr(0, split);
  const std::string body = split == std::string::npos ? std::string() : rest.substr(split + 1);
  // The body is read as expressions too: it must not name other files
  // either (a character device such as /dev/zero never ends).
  const bool body_names_files =
      body.find('@') != std::string::npos && (body.find('/') != std::string::npos || body.find('\\') != std::string::npos);
  if (fuzz::SkippedExpression(body_text) || body_names_files) return 0;
  const int pick = flags & 7;
  const bool lexicon = (flags & 8) != 0;
  set_encodings({.in = (flags & 16) != 0 ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8}, &fsm_context);
  fsm_settings.minimal = (flags & 32) == 0;
  WriteBody(body);

  std::string text = body_text;
  if (pick < 7) {
    const std::string call =
        std::string("[") + kOperators[pick < 6 ? pick : 1] + " \"" + (pick < 6 ? "f" : "d") + "\"]";
    text = lexicon ? "LEXICON Root\n<" + call + "> # ;\n" + text : call + " " + text;
  }

  Net first(lexicon ? CompileLexicon(text) : CompileExpression(text));
  Net second(lexicon ? CompileLexicon(text) : CompileExpression(text));
  FUZZ_CHECK((first == nullptr) == (second == nullptr));
  if (first == nullptr) return 0;
  FUZZ_CHECK((first->flags & NET_IN_USE) != 0 && (second->flags & NET_IN_USE) != 0);
  FUZZ_CHECK(Members(first->sigma) == Members(second->sigma));
  Net a(copy_fsm(first.get())), b(copy_fsm(second.get()));
  FUZZ_CHECK(equiv_fsm_p(a.get(), b.get()) == 1);
  return 0;
}
