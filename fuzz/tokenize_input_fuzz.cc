// Runs text through fixed tokenizers, as tokenize does.
//
// Input: a settings byte (bit 0 UTF-8 input), then the text.
//
// The tokenizers (made once): a deterministic one whose start state has
// enough arcs to be vectorized (letters copied, a blank becomes the
// boundary, "." gets a boundary inserted after it, any other character
// copied through OTHER); an ambiguous one (a read as X or Y, with b
// after it as Z or W).
//
// Checks: every run ends; the deterministic tokenizer writes the same
// bytes with vectorized states as with arc lists, and as with unbuffered
// output (-e), where it steps symbol by symbol instead of walking the
// bytes of the input into the output buffer; -n too; when it read the whole
// text, -n writes the same bytes too; the ambiguous tokenizer under -n
// writes balanced brackets, one level deep, around its alternatives
// (for a text without brackets of its own).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compilers/regex_input.h"
#include "core/context.h"
#include "core/network.h"
#include "fuzz/fuzz_support.h"
#include "library/startup.h"
#include "tools/tokenize/tokenize_internal.h"

namespace {

const char *kLetters =
    "[a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z]";

NETWORK *Compile(const std::string &expression) {
  NETWORK *net = compile_regex_string(expression.c_str());
  FUZZ_CHECK(net != nullptr);
  return net;
}

std::string Deterministic() {
  return std::string("[ ") + kLetters + " | \"\\n\":\" \" | \".\" \"\\n\":0 | [? - " + kLetters +
         " - \" \" - \".\"] ]*";
}

// Runs one tokenizer over the text: what it wrote, and the status.
std::string Run(NETWORK *tokenizer, bool nondet, bool no_vectors, const uint8_t *text, size_t size, int *status,
                bool unbuffered = false) {
  FILE *in = tmpfile();
  FILE *out = tmpfile();
  FUZZ_CHECK(in != nullptr && out != nullptr);
  if (size > 0) FUZZ_CHECK(fwrite(text, 1, size, in) == size);
  fflush(in);
  rewind(in);
  set_tokenize_status(0);
  set_tokenize_unbuffered(unbuffered);
  if (nondet)
    tokenize_nondet(tokenizer, in, out, no_vectors ? 1 : 0, "\n");
  else
    tokenize_det(tokenizer, in, out, no_vectors ? 1 : 0, "\n");
  *status = tokenize_state.status;
  set_tokenize_unbuffered(false);
  set_output_stream(nullptr);
  std::string written;
  rewind(out);
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, out)) > 0) written.append(buffer, got);
  fclose(in);
  fclose(out);
  return written;
}

struct Tokenizers {
  NETWORK *vectors[2];
  NETWORK *lists[2];
  NETWORK *lattice[2];
  NETWORK *ambiguous[2];
  NETWORK *stepwise[2];
  NETWORK *lattice_stepwise[2];
};

Tokenizers *tokenizers = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  if (tokenizers == nullptr) {
    initialize_vantle();
    fsm_settings.verbose = 0;
    tokenizers = new Tokenizers();
    // One set per encoding: the parse tables follow the encoding.
    for (int utf8 = 0; utf8 < 2; utf8++) {
      set_char_encoding(utf8 ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1, &fsm_context);
      tokenizers->vectors[utf8] = Compile(Deterministic());
      tokenizers->lists[utf8] = Compile(Deterministic());
      tokenizers->lattice[utf8] = Compile(Deterministic());
      tokenizers->stepwise[utf8] = Compile(Deterministic());
      tokenizers->lattice_stepwise[utf8] = Compile(Deterministic());
      tokenizers->ambiguous[utf8] = Compile("[ \"X\":a \"Z\":b | \"Y\":a \"W\":b | \"\\n\":\" \" | [? - a - \" \"] ]*");
    }
  }
  const int utf8 = data[0] & 1;
  set_char_encoding(utf8 ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1, &fsm_context);
  fsm_settings.verbose = 0;
  const uint8_t *text = data + 1;
  const size_t length = size - 1 > 4096 ? 4096 : size - 1;
  int with_vectors = 0, with_lists = 0, with_lattice = 0, ambiguous = 0;
  const std::string vectors = Run(tokenizers->vectors[utf8], false, false, text, length, &with_vectors);
  const std::string lists = Run(tokenizers->lists[utf8], false, true, text, length, &with_lists);
  if (vectors != lists) fprintf(stderr, "[%s] [%s]\n", vectors.c_str(), lists.c_str());
  FUZZ_CHECK(vectors == lists);
  FUZZ_CHECK(with_vectors == with_lists);
  int with_steps = 0, with_lattice_steps = 0;
  FUZZ_CHECK(Run(tokenizers->stepwise[utf8], false, false, text, length, &with_steps, true) == vectors);
  FUZZ_CHECK(with_steps == with_vectors);
  const std::string lattice = Run(tokenizers->lattice[utf8], true, false, text, length, &with_lattice);
  FUZZ_CHECK(Run(tokenizers->lattice_stepwise[utf8], true, false, text, length, &with_lattice_steps, true) == lattice);
  FUZZ_CHECK(with_lattice_steps == with_lattice);
  if (with_vectors == 0 && vectors.find("FAIL_TOKEN") == std::string::npos) FUZZ_CHECK(lattice == vectors);
  const std::string alternatives = Run(tokenizers->ambiguous[utf8], true, false, text, length, &ambiguous);
  // Brackets of the text itself are copied through: only a text without
  // them shows the writer's brackets alone.
  const std::string source(reinterpret_cast<const char *>(text), length);
  if (source.find_first_of("[]") != std::string::npos) return 0;
  int depth = 0;
  for (char c : alternatives) {
    if (c == '[') depth++;
    if (c == ']') depth--;
    FUZZ_CHECK(depth == 0 || depth == 1);
  }
  return 0;
}
