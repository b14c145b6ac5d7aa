// Runs the lookup program's input loop over the fuzzer's bytes.
//
// Input: a settings byte, then the input text (lines, pre-tagged lines
// with tabs, NUL bytes, carriage returns, bytes that are no UTF-8).
//   bits 0-2: the flag text (kFlags);
//   bits 3-4: the networks: an acceptor, a transducer with multi-character
//             symbols and OTHER, one with flag diacritics, or all three as
//             a lexicon file (strategies [0], [1, 0] and [2, 0]);
//   bit 5:    ISO-8859-1 instead of UTF-8;
//   bits 6-7: the algorithm: depth-first, word-to-number, compose-apply
//             or breadth-first (with output chains shared below the
//             default depth, or never when bit 0 is set).
//
// Checks: no crash, hang or leak; error_message only with the fatal errors
// the loop has (an even pre-tagged line, an output buffer overflow); after
// a run every word counts once, as found by one strategy or as not found.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compilers/regex_input.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/lookup_streams.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_program.h"
#include "tools/lookup/lookup_main.h"

namespace {

struct LookupExit {
  int status;
};
[[noreturn]] void ThrowExit(int status) { throw LookupExit{status}; }

const char *const kFlags[] = {"", "n", "v1", "k0", "e1", "xL = LT+T", "I12", "mb"};

const char *const kNets[] = {
    "{cat} | {cats} | {dog} | a+ b | é ;",
    "[{cat} \"+Noun\":0 (\"+Pl\":s)] | [?+ \"+Guess\":0] | [{go} \"+Verb\":0 \"+Past\":0] ;",
    "\"@P.F.x@\" a \"@R.F.x@\" b | \"@U.C.y@\" c \"@U.C.y@\" d | \"@D.F@\" e | a ;",
};

void SetNetworks(int choice) {
  LEXNETS = make_nv(0);
  for (int i = 0; i < 3; i++)
    if (choice == 3 || choice == i) {
      NETWORK *net = compile_regex_string(kNets[i]);
      FUZZ_CHECK(net != nullptr);
      nv_push_back(LEXNETS, net);
    }
  STRATEGIES = static_cast<NVV *>(calloc(1, sizeof(NVV)));
  STRATEGIES->len = LEXNETS->len;
  STRATEGIES->nvs = static_cast<NV **>(calloc(static_cast<size_t>(LEXNETS->len), sizeof(NV *)));
  for (int32_t i = 0; i < LEXNETS->len; i++) {
    NV *strategy = make_nv(i == 0 ? 1 : 2);
    strategy->nets[0] = LEXNETS->nets[i];
    if (i > 0) strategy->nets[1] = LEXNETS->nets[0];
    STRATEGIES->nvs[i] = strategy;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  fuzz::Start();
  fuzz::Input in(data, size);
  const uint8_t settings = in.Byte();
  const std::string text = in.Rest();
  set_char_encoding((settings & 0x20) ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8, &fsm_context);
  set_lookup_exit_hook(ThrowExit);
  const char *argv[] = {"lookup", "-flags", kFlags[settings & 7]};
  set_lookup_flags(3, const_cast<char **>(argv));
  const int kAlgorithms[] = {LOOKUP_DEPTH_FIRST, LOOKUP_WORD_TO_NUMBER, LOOKUP_COMPOSE_APPLY, LOOKUP_BREADTH_FIRST};
  LOOKUP_ALGORITHM = kAlgorithms[settings >> 6];
  LK_OUT_CHAIN_DEPTH = (settings & 1) ? 0 : 8;
  SetNetworks((settings >> 3) & 3);

  char *output = nullptr;
  size_t output_size = 0;
  LOOKUP_OUTPUT_FILE = open_memstream(&output, &output_size);
  std::unique_ptr<unsigned char[]> bytes = fuzz::ExactBytes(text);
  LOOKUP_INPUT_FILE = fmemopen(bytes.get(), text.size(), "rb");
  FUZZ_CHECK(LOOKUP_OUTPUT_FILE != nullptr && LOOKUP_INPUT_FILE != nullptr);
  NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
  bool ended = false;
  try {
    lookup_prepare_networks();
    init_strats_contr();
    READING_INPUT = 1;
    CUR_LINE_NUM = 0;
    lookup_input_lines();
  } catch (const LookupExit &exit) {
    FUZZ_CHECK(exit.status == 1);
    ended = true;
  }
  if (!ended) {
    int64_t found = 0;
    for (int32_t i = 0; i < STRATEGIES->len; i++) found += SUCCESS_COUNT[i];
    FUZZ_CHECK(found + NUM_WORDS_NOT_FOUND == NUM_WORDS_TOTAL);
  }
  READING_INPUT = 0;
  CUR_LINE_NUM = 0;
  close_lookup_streams(&output);
  lookup_release_all();
  NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
  set_lookup_exit_hook(nullptr);
  return 0;
}
