// Drives the lookup library's C entries in the order an application calls
// them, on a fixed pair of networks that get_networks and get_strategies
// read through memory streams, with the input lines from memory and the
// output into a memory stream.
//
// Input: a settings byte (bits 0-1 the driver: depth-first, breadth-first,
// word-to-number, compose-apply; bit 2 generation, side 0; bits 3-4 the
// strategies: [A], [A] then [B], [B A], [B] then [B A]; bit 5 depth-first
// through apply_id_seq_to_nv_simple from the start of the first strategy,
// or breadth-first results written as label names; bit 6 the breadth-first
// control records made in two steps; bit 7 print_success_count at the
// end), then the flag text up to the first line feed (at most 40 bytes),
// then the input lines. Word-to-number takes the first strategy alone.
//
// The networks: A, an analyser with multi-character tags, flag diacritics,
// ?:x and tags on arcs that read nothing; B, a transducer that swaps the
// case of a few letters and copies every other symbol, OTHER too (one
// result a word on either side, so that results do not multiply along a
// word).
//
// What makes the library end the process by design is not handed to it,
// as an application would avoid it: a flag text with an unfinished or
// over-long L or T separator, m without one of b, i, l, u after it, check
// nets (k, K: A has flag diacritics), a number after v, e or I beyond 32
// bits, an input buffer size (I) outside 1 to 4096; a pre-tagged line with an even number of tokens; a word whose
// longest result might not fit the output buffer (8 bytes per character
// and 64 more).
//
// Checks: the library never ends the process; a converted word ends with
// 0xffff inside the id buffer; the counters add up (compose-apply counts
// nothing); the output holds no zero byte; what the library made is freed
// by its free functions (LeakSanitizer).
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compilers/regex_input.h"
#include "core/net_vector.h"
#include "formats/net_file_writer.h"
#include "fuzz/fuzz_support.h"
#include "lib/lookup/probinw.h"

namespace {

constexpr size_t kLongestFlags = 40;
constexpr size_t kLongestWord = 64;

// The two network files, written once per process.
std::string network_files[2];

void RemoveNetworkFiles() {
  for (const std::string &path : network_files)
    if (!path.empty()) unlink(path.c_str());
}

bool WriteNetworkFiles() {
  static bool written = false;
  if (written) return true;
  static const char *const expressions[2] = {
      "[{cat} \"+Noun\":0 (\"+Pl\":s) | {ca} \"+Noun\":0 [t:0]^2 | \"@P.A.on@\" {q} \"@R.A.on@\" | \"@R.A.on@\" {r}"
      " | ?:x {y} | {ab}:{x} | {dög} \"+Verb\":0 \"+Past\":{ed}] ;",
      "[a:A | A:a | c:C | C:c | t:T | T:t | [? - [a | A | c | C | t | T]]]* ;"};
  for (int i = 0; i < 2; i++) {
    char path[] = "/tmp/probinw_entries_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    close(fd);
    network_files[i] = path;
    NV *nets = make_nv(0);
    NETWORK *net = compile_regex_string(expressions[i]);
    FUZZ_CHECK(net != nullptr);
    nv_push_back(nets, net);
    const int status = save_networks_to_file(path, 0, nets, nullptr, NET_FILE_MODE_OFFSET);
    free_nv_and_nets(nets);
    FUZZ_CHECK(status == 0);
  }
  atexit(RemoveNetworkFiles);
  written = true;
  return true;
}

// Whether the library reads the flag text without ending the process, the
// way set_lookup_flags and the preparation read it: the L separator, then
// the T separator, each blanked out, then m and the side after it.
bool Admissible(std::string text) {
  for (char letter : {'L', 'T'}) {
    const size_t first = text.find(letter);
    if (first == std::string::npos) continue;
    const size_t second = text.find(letter, first + 1);
    if (second == std::string::npos || second - first - 1 > 29) return false;
    text.replace(first, second - first + 1, second - first + 1, ' ');
  }
  if (const size_t m = text.find('m'); m != std::string::npos) {
    if (m + 1 >= text.size() || strchr("bilu", text[m + 1]) == nullptr) return false;
    text.replace(m, 2, 2, ' ');
  }
  if (text.find_first_of("kK") != std::string::npos) return false;
  // A number after v, e or I beyond 32 bits is refused as a fatal error.
  for (char letter : {'v', 'e', 'I'}) {
    const size_t at = text.find(letter);
    if (at == std::string::npos) continue;
    const char *digits = text.c_str() + at + 1;
    char *end = nullptr;
    errno = 0;
    const long long value = strtoll(digits, &end, 0);
    if (end != digits && (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)) return false;
  }
  return true;
}

// The number of tab- and line-feed-separated tokens of a line.
int Tokens(const char *line) {
  int count = 0;
  for (const char *at = line; *at != 0; at++)
    if (*at != '\t' && *at != '\n' && (at == line || at[-1] == '\t' || at[-1] == '\n')) count++;
  return count;
}

int64_t Successes(int32_t strategies) {
  int64_t sum = 0;
  for (int32_t i = 0; i < strategies; i++) sum += SUCCESS_COUNT[i];
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  fuzz::Start();
  if (!WriteNetworkFiles()) return 0;
  const uint8_t settings = data[0];
  const int driver = settings & 3;
  const int side = (settings & 4) ? 0 : 1;
  int layout = (settings >> 3) & 3;
  if (driver == 2) layout &= 2;  // one strategy
  const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
  const size_t line_feed = rest.find('\n');
  const std::string flags = rest.substr(0, line_feed).c_str();
  if (flags.size() > kLongestFlags || !Admissible(flags)) return 0;
  const std::string lines = line_feed == std::string::npos ? std::string() : rest.substr(line_feed + 1);

  std::unique_ptr<char[]> flag_text = fuzz::CString(flags);
  char program[] = "probinw_entries", option[] = "-flags";
  char *argv[] = {program, option, flag_text.get(), nullptr};
  set_lookup_flags(3, argv);
  const int32_t buffer_size = LOOKUP_FLAGS.input_buffer_size;
  if (buffer_size < 1 || buffer_size > 4096) return 0;

  // The names file and the strategies file.
  std::string names = network_files[0] + "\n" + network_files[1] + "\n";
  static const int32_t kStrategies[4][6] = {
      {0, -1}, {0, -1, 1, -1}, {1, 0, -1}, {1, -1, 1, 0, -1}};
  static const int32_t kStrategyCount[4] = {1, 2, 1, 2}, kIndexCount[4] = {2, 4, 3, 5};
  TEMP_FILES.names = fmemopen(names.data(), names.size(), "r");
  TEMP_FILES.strategies =
      fmemopen(const_cast<int32_t *>(kStrategies[layout]), kIndexCount[layout] * sizeof(int32_t), "rb");
  FUZZ_CHECK(TEMP_FILES.names != nullptr && TEMP_FILES.strategies != nullptr);
  TEMP_DATA.file_count = 2;
  TEMP_DATA.strategy_count = kStrategyCount[layout];
  TEMP_DATA.longest_strategy = 2;
  get_networks();
  get_strategies();
  fclose(TEMP_FILES.names);
  fclose(TEMP_FILES.strategies);
  TEMP_FILES.names = TEMP_FILES.strategies = nullptr;

  char *output = nullptr;
  size_t output_size = 0;
  LOOKUP_OUTPUT_FILE = open_memstream(&output, &output_size);
  FUZZ_CHECK(LOOKUP_OUTPUT_FILE != nullptr);
  const bool breadth_first = driver == 1;
  if (LOOKUP_FLAGS.flag_bits & PROBINW_FLAG_VECTORIZE) vectorize_all_networks();
  make_range_map_for_every_net(side, breadth_first ? 1 : 0);
  select_result_function();
  select_match_tables(side);
  make_id_vector_or_parse_table(side);
  alloc_success_count();
  alloc_in_out_buffers();
  make_lower_sigmas_all_networks();
  if (driver == 3) STRATEGIES_APPLY_CONTEXT = init_compose_apply_for_lookup();
  if (breadth_first) {
    allocate_alt_alg_memory((settings & 0x20) ? 1 : 0, nullptr, nullptr);
    if (settings & 0x40) {
      init_strats_contr_memory(static_cast<unsigned long>(STRATEGIES->len));
      for (int32_t i = STRATEGIES->len - 1; i >= 0; i--)
        init_strat_control_strategy(static_cast<unsigned long>(i), STRATEGIES->nvs[i], buffer_size + 1);
    } else {
      init_strats_contr();
    }
  }

  NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
  CUR_LINE_NUM = 0;
  READING_INPUT = 1;
  const int32_t strategies = STRATEGIES->len;
  if (!lines.empty()) {
    std::unique_ptr<char[]> text = fuzz::CString(lines);
    FILE *input = fmemopen(text.get(), lines.size(), "r");
    FUZZ_CHECK(input != nullptr);
    const int line_size = buffer_size + 2;
    std::unique_ptr<char[]> line(new char[line_size]);
    while (lookup_read_line(line.get(), line_size, input) != nullptr) {
      if (line_is_empty(line.get())) continue;
      if (line_contains_tags(line.get())) {
        if (Tokens(line.get()) % 2 == 1) write_tagged_line(line.get());
        continue;
      }
      const size_t length = strlen(line.get());
      FUZZ_CHECK(length <= static_cast<size_t>(buffer_size));
      memcpy(LOOKUP_INPUT_WORD, line.get(), length + 1);
      if (convert_string_to_id_seq(LOOKUP_INPUT_WORD, LOOKUP_ID_SEQUENCE) != 0) continue;
      long end = 0;
      while (end < ID_SEQUENCE_LENGTH && LOOKUP_ID_SEQUENCE[end] != 0xffff) end++;
      FUZZ_CHECK(end < ID_SEQUENCE_LENGTH && end <= static_cast<long>(length));
      if (length > kLongestWord || 8 * static_cast<int64_t>(length) + 64 > buffer_size - 1) continue;
      const int64_t total = NUM_WORDS_TOTAL, not_found = NUM_WORDS_NOT_FOUND, found = Successes(strategies);
      switch (driver) {
        case 0:
          if (settings & 0x20)
            apply_id_seq_to_nv_simple(LOOKUP_ID_SEQUENCE, LOOKUP_ID_SEQUENCE + end + 1, STRATEGIES->nvs[0], 0,
                                      nullptr);
          else
            lookup_input_and_write_result_quarrin();
          break;
        case 1:
          lookup_input_and_write_result_oskrin();
          break;
        case 2:
          lookup_input_and_write_result_word_to_number();
          break;
        default:
          lookup_input_and_write_result_compose_apply();
          break;
      }
      const int64_t counted = NUM_WORDS_TOTAL - total, missed = NUM_WORDS_NOT_FOUND - not_found,
                    hits = Successes(strategies) - found;
      if (driver == 3 || (driver == 0 && (settings & 0x20)))
        FUZZ_CHECK(counted == 0 && missed == 0 && hits <= (driver == 3 ? 1 : 0));
      else
        FUZZ_CHECK(counted == 1 && missed + hits == 1);
    }
    fclose(input);
  }
  READING_INPUT = 0;
  if (settings & 0x80) print_success_count();

  reclaim_alt_alg_memory();
  free_in_out_buffers();
  free_success_count();
  free_lower_sigmas_all_networks();
  CHK_free_all_check_nets(LEXNETS);
  free_all_networks();
  fclose(LOOKUP_OUTPUT_FILE);
  LOOKUP_OUTPUT_FILE = nullptr;
  FUZZ_CHECK(output_size == 0 || memchr(output, 0, output_size) == nullptr);
  free(output);
  NUM_WORDS_TOTAL = NUM_WORDS_NOT_FOUND = 0;
  CUR_LINE_NUM = 0;
  return 0;
}
