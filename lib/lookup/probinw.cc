// The exported C entries of the lookup library and the data that only the
// library has. Every entry is an extern "C" function whose symbol name is
// the exported one (asm label), so that it can sit beside the engine's own
// C++ functions of the same name; the engine's calls stay on its own
// functions, which the export list keeps local.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alph.h"
#include "core/context.h"
#include "core/heap.h"
#include "core/support.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/word_numbers.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_prepare.h"
#include "lib/lookup/lookup_program.h"

#define PROBINW_ENTRY(name) __asm__(#name)

// Exported data that the engine does not keep under these names and types.
extern "C" {
long ID_SEQUENCE_LENGTH;
uint16_t *LOOKUP_INPUT_MATCH;
uint16_t *LOOKUP_OUTPUT_MATCH;
long NET_FILES;
void *STRATEGIES_APPLY_CONTEXT;
struct METHOD_EVALUATION_DATA {
  long words;
  long ticks_without;
  long ticks_with;
  int32_t method;
} EVALUATE;
uint32_t LOOKUP_CHAR_TABLE;
uint32_t LOOKUP_CHAR_VECT;
uint32_t NORM_ID_SEQUENCE;
}

namespace {

// Fails through error_message when a label id does not fit 16 bits.
void refuse_wide_ids(const NETWORK *net) {
  if (net == nullptr || net->labels == nullptr) return;
  const ALPH *labels = net->labels;
  if (labels->type == ALPH_LABEL_FORM) {
    for (int32_t i = 0; i < labels->len; i++)
      if (labels->items[i] >= LOOKUP_ID_END)
        error_message("label id %lu does not fit the library's 16-bit ids", static_cast<unsigned long>(labels->items[i]));
  } else if (labels->len > static_cast<int32_t>(LOOKUP_ID_END)) {
    error_message("label id %lu does not fit the library's 16-bit ids", static_cast<unsigned long>(labels->len - 1));
  }
}

void refuse_wide_ids_all(void) {
  if (LEXNETS == nullptr) return;
  for (int32_t i = 0; i < LEXNETS->len; i++) refuse_wide_ids(LEXNETS->nets[i]);
}

// Where breadth-first results go with the output switch on.
LOOKUP_ID *alt_alg_buffer;
LOOKUP_RESULT_FN alt_alg_callback;

// Copies a result into the output buffer: the application's buffer holds
// I + 1 ids, and a longer result is cut to fit (with the engine's
// warning); LOOKUP_OUTPUT_BUFFER grows to hold the whole result.
void ids_to_buffer_and_callback(LOOKUP_ID *ids) {
  size_t length = 0;
  while (ids[length] != LOOKUP_ID_END) length++;
  LOOKUP_ID *buffer = alt_alg_buffer;
  size_t room = static_cast<size_t>(LOOKUP_FLAGS.input_buffer_size) + 1;
  if (buffer == nullptr) {
    reserve_output(static_cast<int64_t>((length + 1) * sizeof(LOOKUP_ID)));
    buffer = reinterpret_cast<LOOKUP_ID *>(LOOKUP_OUTPUT_BUFFER);
    room = length + 1;
  }
  if (room == 0) error_message("no buffer for the breadth-first results");
  size_t n = 0;
  for (; n < length && n + 1 < room; n++) buffer[n] = ids[n];
  if (n < length) lookup_warn_cut();
  buffer[n] = LOOKUP_ID_END;
  alt_alg_callback(buffer);
}

// The writers' result: -1 when the library's output stream (standard
// output while LOOKUP_OUTPUT_FILE is null) is in error, text written to it
// lost; else the value given.
int output_result(int value) {
  FILE *out = lookup_output_stream();
  return ferror(out) ? -1 : value;
}

// The index of the strategy's control record, else of the strategy in
// STRATEGIES (reset_strat_control makes the records from those); -1 when
// it is in neither.
int32_t strategy_index(const NV *strategy) {
  for (int32_t i = 0; STRATS_CONTROL != nullptr && i < STR_NO; i++)
    if (STRATS_CONTROL[i].nv == strategy) return i;
  for (int32_t i = 0; STRATEGIES != nullptr && i < STRATEGIES->len; i++)
    if (STRATEGIES->nvs[i] == strategy) return i;
  return -1;
}

void free_match_tables(void) {
  vantle_free(LOOKUP_INPUT_MATCH);
  vantle_free(LOOKUP_OUTPUT_MATCH);
  LOOKUP_INPUT_MATCH = nullptr;
  LOOKUP_OUTPUT_MATCH = nullptr;
}

}  // namespace

extern "C" {

void pw_set_lookup_flags(int argc, char **argv) PROBINW_ENTRY(set_lookup_flags);
void pw_set_lookup_flags(int argc, char **argv) { set_lookup_flags(argc, argv); }

void pw_alloc_symbol_table(long symbols, long chars) PROBINW_ENTRY(alloc_symbol_table);
void pw_alloc_symbol_table(long symbols, long chars) { alloc_symbol_table(static_cast<int32_t>(symbols), chars); }

void pw_free_symbol_table(void) PROBINW_ENTRY(free_symbol_table);
void pw_free_symbol_table(void) { free_symbol_table(); }

void pw_get_networks(void) PROBINW_ENTRY(get_networks);
void pw_get_networks(void) {
  get_networks();
  NET_FILES = TEMP_DATA.file_count;
}

void pw_get_strategies(void) PROBINW_ENTRY(get_strategies);
void pw_get_strategies(void) { get_strategies(); }

void pw_vectorize_all_networks(void) PROBINW_ENTRY(vectorize_all_networks);
void pw_vectorize_all_networks(void) { vectorize_all_networks(); }

// The engine keeps check nets for LEXNETS; another vector gets them while
// it stands in for LEXNETS.
void pw_CHK_make_all_check_nets(NV *nets) PROBINW_ENTRY(CHK_make_all_check_nets);
void pw_CHK_make_all_check_nets(NV *nets) {
  if (nets == nullptr) return;
  NV *kept = LEXNETS;
  LEXNETS = nets;
  CHK_make_all_check_nets();
  LEXNETS = kept;
}

void pw_CHK_free_all_check_nets(NV *nets) PROBINW_ENTRY(CHK_free_all_check_nets);
void pw_CHK_free_all_check_nets(NV *nets) {
  if (nets == nullptr) return;
  CHK_free_all_check_nets();
}

void pw_make_lower_sigmas_all_networks(void) PROBINW_ENTRY(make_lower_sigmas_all_networks);
void pw_make_lower_sigmas_all_networks(void) { make_lower_sigmas_all_networks(); }

void pw_free_lower_sigmas_all_networks(void) PROBINW_ENTRY(free_lower_sigmas_all_networks);
void pw_free_lower_sigmas_all_networks(void) { free_lower_sigma_table(); }

void pw_make_range_map_for_every_net(int side, int no_recode) PROBINW_ENTRY(make_range_map_for_every_net);
// Side 0 reads the input on the upper side: the maps are made for that
// side and the searches read them there.
void pw_make_range_map_for_every_net(int side, int no_recode) {
  refuse_wide_ids_all();
  set_lookup_input_side(side);
  // no_recode: range maps as made (the breadth-first search reads them so);
  // the depth-first search then runs on the networks in place.
  const int kept = LOOKUP_ALGORITHM;
  if (no_recode) LOOKUP_ALGORITHM = LOOKUP_BREADTH_FIRST;
  make_range_map_for_every_net();
  LOOKUP_ALGORITHM = kept;
}

void pw_recode_eps_range_map(NETWORK *net, int side) PROBINW_ENTRY(recode_eps_range_map);
void pw_recode_eps_range_map(NETWORK *net, int side) { recode_eps_range_map(net, side ? 1 : 0); }

void pw_select_result_function(void) PROBINW_ENTRY(select_result_function);
void pw_select_result_function(void) {
  if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_RESULT_NET) {
    LOOKUP_print_result_fn = write_result_to_net;
    set_lookup_result_net_writer(write_result_net);
  } else {
    LOOKUP_print_result_fn = write_result_text;
    set_lookup_result_net_writer(nullptr);
  }
}

// 16-bit copies of the label map's match tables, *ALTCHAIN* read as
// EPSILON; side non-zero: input lower, output upper; zero: the reverse.
void pw_select_match_tables(int side) PROBINW_ENTRY(select_match_tables);
void pw_select_match_tables(int side) {
  refuse_wide_ids_all();
  update_match_tables();
  free_match_tables();
  const uint32_t count = LABEL_MAP->matched;
  auto *lower = static_cast<uint16_t *>(vantle_calloc(count + 1, sizeof(uint16_t), "LOOKUP_INPUT_MATCH"));
  auto *upper = static_cast<uint16_t *>(vantle_calloc(count + 1, sizeof(uint16_t), "LOOKUP_OUTPUT_MATCH"));
  for (uint32_t l = 0; l < count; l++) {
    uint32_t in = LABEL_MAP->lower_match[l], out = LABEL_MAP->upper_match[l];
    if (in == ALTCHAIN_SYMBOL) in = EPSILON;
    if (out == ALTCHAIN_SYMBOL) out = EPSILON;
    lower[l] = in < LOOKUP_ID_END ? static_cast<uint16_t>(in) : LOOKUP_ID_END;
    upper[l] = out < LOOKUP_ID_END ? static_cast<uint16_t>(out) : LOOKUP_ID_END;
  }
  lower[count] = upper[count] = LOOKUP_ID_END;
  LOOKUP_INPUT_MATCH = side ? lower : upper;
  LOOKUP_OUTPUT_MATCH = side ? upper : lower;
}

void pw_make_id_vector_or_parse_table(int side) PROBINW_ENTRY(make_id_vector_or_parse_table);
void pw_make_id_vector_or_parse_table(int side) {
  refuse_wide_ids_all();
  make_id_vector_or_parse_table(side ? 1 : 0);
}

void pw_alloc_success_count(void) PROBINW_ENTRY(alloc_success_count);
void pw_alloc_success_count(void) { alloc_success_count(); }

void pw_free_success_count(void) PROBINW_ENTRY(free_success_count);
void pw_free_success_count(void) {
  vantle_free(SUCCESS_COUNT);
  SUCCESS_COUNT = nullptr;
}

void pw_alloc_in_out_buffers(void) PROBINW_ENTRY(alloc_in_out_buffers);
void pw_alloc_in_out_buffers(void) {
  alloc_in_out_buffers();
  ID_SEQUENCE_LENGTH = LOOKUP_ID_SEQUENCE_SIZE;
}

void pw_free_in_out_buffers(void) PROBINW_ENTRY(free_in_out_buffers);
void pw_free_in_out_buffers(void) {
  vantle_free(LOOKUP_INPUT_WORD);
  free_output_buffer();
  vantle_free(LOOKUP_ID_SEQUENCE);
  LOOKUP_INPUT_WORD = nullptr;
  LOOKUP_ID_SEQUENCE = nullptr;
  LOOKUP_ID_SEQUENCE_SIZE = 0;
  ID_SEQUENCE_LENGTH = 0;
}

// Breadth-first entries. With on, each result goes as an id sequence into
// the buffer (LOOKUP_OUTPUT_BUFFER when null) and to the callback (null:
// a line of label names); off, results are written as text as the program
// writes them, an unresolved OTHER as "?" (the depth-first writer refuses
// OTHER).
void pw_alt_alg_set_buffer_and_function(int on, LOOKUP_ID *buffer, LOOKUP_RESULT_FN callback)
    PROBINW_ENTRY(alt_alg_set_buffer_and_function);
void pw_alt_alg_set_buffer_and_function(int on, LOOKUP_ID *buffer, LOOKUP_RESULT_FN callback) {
  alt_alg_buffer = buffer;
  alt_alg_callback = callback != nullptr ? callback : print_id_sequence_line;
  LOOKUP_alt_alg_result_fn = on ? ids_to_buffer_and_callback : write_alt_alg_result_text;
}
void pw_init_alt_alg_memory(void) PROBINW_ENTRY(init_alt_alg_memory);
void pw_init_alt_alg_memory(void) { init_alt_alg_memory(); }
void pw_allocate_alt_alg_memory(int on, LOOKUP_ID *buffer, LOOKUP_RESULT_FN callback)
    PROBINW_ENTRY(allocate_alt_alg_memory);
void pw_allocate_alt_alg_memory(int on, LOOKUP_ID *buffer, LOOKUP_RESULT_FN callback) {
  init_alt_alg_memory();
  pw_alt_alg_set_buffer_and_function(on, buffer, callback);
}
void pw_init_strats_contr(void) PROBINW_ENTRY(init_strats_contr);
void pw_init_strats_contr(void) { init_strats_contr(); }
void pw_init_strats_contr_memory(unsigned long) PROBINW_ENTRY(init_strats_contr_memory);
void pw_init_strats_contr_memory(unsigned long count) {
  if (count > 0x7fffffffUL) error_message("strategy control count %lu is too large", count);
  init_strats_contr_memory(static_cast<int32_t>(count));
}
void pw_init_strat_control_strategy(unsigned long, NV *, long) PROBINW_ENTRY(init_strat_control_strategy);
// The engine's id buffers grow with the word, so the length is not needed.
void pw_init_strat_control_strategy(unsigned long index, NV *strategy, long) {
  init_strat_control_strategy(index > 0x7fffffffUL ? -1 : static_cast<int32_t>(index), strategy);
}
int pw_lookup_input_and_write_result_oskrin(void) PROBINW_ENTRY(lookup_input_and_write_result_oskrin);
int pw_lookup_input_and_write_result_oskrin(void) {
  lookup_input_and_write_result_oskrin();
  return output_result(0);
}
void pw_reset_strat_control(unsigned long index, NV *strategy) PROBINW_ENTRY(reset_strat_control);
void pw_reset_strat_control(unsigned long index, NV *strategy) {
  reset_strat_control(static_cast<int32_t>(index), strategy);
}
int pw_apply_input_seq_to_nv_oskrin(NV *strategy) PROBINW_ENTRY(apply_input_seq_to_nv_oskrin);
// The word in LOOKUP_ID_SEQUENCE is a new input: the strategy's control
// record is made current and fresh (as reset_strat_control makes it), the
// search runs, and what it made is released.
int pw_apply_input_seq_to_nv_oskrin(NV *strategy) {
  if (strategy == nullptr) return apply_input_seq_to_nv_oskrin(strategy);
  const int32_t index = strategy_index(strategy);
  if (index < 0) error_message("apply_input_seq_to_nv_oskrin: the strategy is not one of STRATEGIES");
  extend_label_tables();
  reset_strat_control(index, strategy);
  const int found = apply_input_seq_to_nv_oskrin(strategy);
  end_breadth_first_word();
  return found ? output_result(found) : 0;
}
void pw_free_alt_alg_memory(void) PROBINW_ENTRY(free_alt_alg_memory);
void pw_free_alt_alg_memory(void) { free_alt_alg_memory(); }
void pw_free_strats_control(void) PROBINW_ENTRY(free_strats_control);
void pw_free_strats_control(void) { free_strats_control(); }
void pw_reclaim_alt_alg_memory(void) PROBINW_ENTRY(reclaim_alt_alg_memory);
void pw_reclaim_alt_alg_memory(void) {
  free_alt_alg_memory();
  free_strats_control();
}
int pw_apply_id_seq_to_nv_simple(LOOKUP_ID *, LOOKUP_ID *, NV *, int, STATE *) PROBINW_ENTRY(apply_id_seq_to_nv_simple);
// Both positions are places in LOOKUP_ID_SEQUENCE; a null state stands for
// the start state of network index (the application need not know the
// network's layout). Returns 1 when a result was written.
int pw_apply_id_seq_to_nv_simple(LOOKUP_ID *input, LOOKUP_ID *output, NV *nets, int index, STATE *state) {
  LOOKUP_ID *const begin = LOOKUP_ID_SEQUENCE;
  const auto inside = [begin](const LOOKUP_ID *at) {
    return begin != nullptr && at >= begin && at < begin + LOOKUP_ID_SEQUENCE_SIZE;
  };
  if (!inside(input) || !inside(output))
    error_message("apply_id_seq_to_nv_simple: the input and output must lie in LOOKUP_ID_SEQUENCE");
  if (nets == nullptr || index < 0 || index >= nets->len)
    error_message("apply_id_seq_to_nv_simple: network %li is not in the net vector", static_cast<long>(index));
  if (state == nullptr) state = nets->nets[index]->start;
  const int64_t results =
      apply_id_seq_to_nv_simple(static_cast<int32_t>(input - begin), static_cast<int32_t>(output - begin), nets, index,
                                state);
  ID_SEQUENCE_LENGTH = LOOKUP_ID_SEQUENCE_SIZE;  // the id buffer may have grown
  return results > 0 ? output_result(1) : 0;
}

void *pw_init_compose_apply_for_lookup(void) PROBINW_ENTRY(init_compose_apply_for_lookup);
void *pw_init_compose_apply_for_lookup(void) {
  init_compose_apply_for_lookup();
  // The units stay inside the library; the handle only marks them made.
  static int handle;
  return &handle;
}

char *pw_lookup_read_line(char *buffer, int size, FILE *file) PROBINW_ENTRY(lookup_read_line);
char *pw_lookup_read_line(char *buffer, int size, FILE *file) {
  CUR_LINE_NUM++;
  if (size < 2 || fgets(buffer, size - 1, file) == nullptr) return nullptr;
  const size_t length = strlen(buffer);
  if (length > 0 && buffer[length - 1] == '\n') buffer[length - 1] = 0;
  return buffer;
}

int pw_line_is_empty(const char *line) PROBINW_ENTRY(line_is_empty);
int pw_line_is_empty(const char *line) { return line[strspn(line, "\t\n")] == 0 ? 1 : 0; }

int pw_line_contains_tags(const char *line) PROBINW_ENTRY(line_contains_tags);
int pw_line_contains_tags(const char *line) { return strpbrk(line, "\t\n") != nullptr ? 1 : 0; }

int pw_write_tagged_line(const char *line) PROBINW_ENTRY(write_tagged_line);
int pw_write_tagged_line(const char *line) {
  write_tagged_line(line);
  return output_result(0);
}

int pw_convert_string_to_id_seq(const char *word, LOOKUP_ID *ids) PROBINW_ENTRY(convert_string_to_id_seq);
int pw_convert_string_to_id_seq(const char *word, LOOKUP_ID *ids) { return convert_string_to_id_seq(word, ids); }

int pw_lookup_input_and_write_result_quarrin(void) PROBINW_ENTRY(lookup_input_and_write_result_quarrin);
int pw_lookup_input_and_write_result_quarrin(void) {
  lookup_input_and_write_result_quarrin();
  ID_SEQUENCE_LENGTH = LOOKUP_ID_SEQUENCE_SIZE;  // the id buffer may have grown
  return output_result(0);
}

int pw_lookup_input_and_write_result_word_to_number(void) PROBINW_ENTRY(lookup_input_and_write_result_word_to_number);
int pw_lookup_input_and_write_result_word_to_number(void) {
  lookup_input_and_write_result_word_to_number();
  return output_result(0);
}

int pw_lookup_input_and_write_result_compose_apply(void) PROBINW_ENTRY(lookup_input_and_write_result_compose_apply);
int pw_lookup_input_and_write_result_compose_apply(void) {
  lookup_input_and_write_result_compose_apply();
  return output_result(0);
}

void pw_print_success_count(void) PROBINW_ENTRY(print_success_count);
void pw_print_success_count(void) { print_success_count(); }

// The networks and strategies, and every table the engine made for them.
void pw_free_all_networks(void) PROBINW_ENTRY(free_all_networks);
void pw_free_all_networks(void) {
  free_compose_apply_for_lookup();
  STRATEGIES_APPLY_CONTEXT = nullptr;
  free_lookup_engine();
  free_output_tables();
  free_path_index_vector();
  free_match_tables();
  ID_SEQUENCE_LENGTH = 0;
  free_nv_and_nets(LEXNETS);
  LEXNETS = nullptr;
  free_nvv_and_nvs_only(STRATEGIES);
  STRATEGIES = nullptr;
}

void pw_error_message(const char *format, ...) PROBINW_ENTRY(error_message);
void pw_error_message(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = nullptr;
  if (vasprintf(&text, format, args) < 0) text = nullptr;
  va_end(args);
  error_message("%s", text != nullptr ? text : format);
}

void pw_work_message(const char *format, ...) PROBINW_ENTRY(work_message);
void pw_work_message(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fflush(stderr);
}

void *pw_mem_alloc(long size) PROBINW_ENTRY(mem_alloc);
void *pw_mem_alloc(long size) {
  void *block = size >= 0 ? calloc(static_cast<size_t>(size > 0 ? size : 1), 1) : nullptr;
  if (block == nullptr) error_message("allocation of %li bytes memory failed", size);
  return block;
}

// The tokens go into the caller's array (room for every token; at most
// 1000 are stored).
long pw_tokenize_line(char *line, char **tokens, const char *separators) PROBINW_ENTRY(tokenize_line);
long pw_tokenize_line(char *line, char **tokens, const char *separators) {
  char **found = nullptr;
  const int64_t count = tokenize_line(line, separators, &found);
  for (int64_t i = 0; i < count && i < 1000; i++) tokens[i] = found[i];
  return static_cast<long>(count);
}

}  // extern "C"
