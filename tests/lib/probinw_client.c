/* A C application of the lookup library: loads it with dlopen, binds
 * every name it uses with dlsym and looks up the words of standard input
 * depth first, writing what the lookup program writes on standard output.
 *
 *   probinw_client [-null-output] LIBRARY FLAGS SIDE ALGORITHM NETWORK-FILE... < words
 *
 * With -null-output LOOKUP_OUTPUT_FILE is left null: the library writes
 * on standard output all the same.
 *
 * SIDE 1 looks up (input on the lower side), 0 generates. ALGORITHM 1 is
 * depth-first, 2 breadth-first, 3 word-to-number, 4 compose-apply (with the counters on
 * standard error), 5 breadth-first with the control records made step by
 * step (checked before the words are read), 6 depth-first through
 * apply_id_seq_to_nv_simple from the start of the first strategy (its
 * "+?" line written here when nothing is found), 7 breadth-first with the
 * results as id sequences into LOOKUP_OUTPUT_BUFFER and to the library's
 * line of label names, 8 the same into the application's buffer and to
 * its callback (each result in brackets), 9 depth-first with the range
 * maps made without recoding and each network recoded by the application,
 * 10 depth-first with a result function that prints each result and looks
 * it up again in the first strategy through apply_id_seq_to_nv_simple,
 * 11 breadth-first through apply_input_seq_to_nv_oskrin, strategy by
 * strategy until one finds the word (its "+?" line written here when none
 * does). Each network file is one strategy of one network. The names file and
 * the strategies file are memory streams. Status 2 when the library or a
 * name cannot be had. A writer of the library that returns -1 (its output
 * lost) stops the reading of words: its name on standard error, status 1;
 * so does standard output that cannot be flushed at the end. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lib/lookup/probinw.h"

static void *library;

static void *bind(const char *name) {
  void *address = dlsym(library, name);
  if (address == NULL) {
    fprintf(stderr, "probinw_client: %s: %s\n", name, dlerror());
    exit(2);
  }
  return address;
}

/* Every exported data item is zero right after loading. */
static void check_zero_at_load(void) {
  static const struct {
    const char *name;
    size_t size;
  } items[] = {
      {"LOOKUP_FLAGS", sizeof(LOOKUP_SETTINGS)}, {"LEXNETS", sizeof(void *)}, {"STRATEGIES", sizeof(void *)},
      {"STRATEGIES_APPLY_CONTEXT", sizeof(void *)}, {"LOOKUP_INPUT_WORD", sizeof(char *)},
      {"LOOKUP_OUTPUT_BUFFER", sizeof(char *)}, {"LOOKUP_ID_SEQUENCE", sizeof(void *)},
      {"ID_SEQUENCE_LENGTH", sizeof(long)}, {"LOOKUP_PARSE_TABLE", sizeof(void *)},
      {"LOOKUP_ID_TABLE", sizeof(void *)}, {"LOOKUP_INPUT_MATCH", sizeof(void *)},
      {"LOOKUP_OUTPUT_MATCH", sizeof(void *)}, {"LOOKUP_print_result_fn", sizeof(void *)},
      {"LOOKUP_RESULT", sizeof(void *)}, {"LOOKUP_OUTPUT_FILE", sizeof(FILE *)},
      {"LOOKUP_INPUT_FILE", sizeof(FILE *)}, {"LOOKUP_SECONDS", sizeof(int64_t)},
      {"SUCCESS_COUNT", sizeof(void *)}, {"NUM_WORDS_TOTAL", sizeof(int64_t)},
      {"NUM_WORDS_NOT_FOUND", sizeof(int64_t)}, {"CUR_LINE_NUM", sizeof(int64_t)},
      {"READING_SCRIPT", sizeof(int)}, {"READING_INPUT", sizeof(int)},
      {"LOWER_SIGMAS_LEXNETS", sizeof(void *)}, {"NET_FILES", sizeof(long)},
      {"LK_CONFIG_HEAP", sizeof(void *)}, {"LK_OUT_CELL_HEAP", sizeof(void *)},
      {"LK_OUT_CHAIN_DEPTH", sizeof(uint32_t)}, {"STRATS_CONTROL", sizeof(void *)},
      {"STR_NO", sizeof(int32_t)}, {"SYMBOL", sizeof(SCRIPT_SYMBOL_TABLE)},
      {"TEMP_DATA", sizeof(SCRIPT_TEMP_DATA)}, {"TEMP_FILES", sizeof(SCRIPT_TEMP_FILES)},
      {"EVALUATE", sizeof(METHOD_EVALUATION)}, {"LOOKUP_CHAR_TABLE", sizeof(uint32_t)},
      {"LOOKUP_CHAR_VECT", sizeof(uint32_t)}, {"NORM_ID_SEQUENCE", sizeof(uint32_t)}};
  for (size_t i = 0; i < sizeof items / sizeof items[0]; i++) {
    const unsigned char *bytes = bind(items[i].name);
    for (size_t b = 0; b < items[i].size; b++)
      if (bytes[b] != 0) {
        fprintf(stderr, "probinw_client: %s is not zero at load\n", items[i].name);
        exit(2);
      }
  }
}

/* Names the library also exports: the library's own calls must not come
 * here. */
void error_message(const char *format, ...) {
  (void)format;
  fputs("probinw_client: the application's error_message was called\n", stderr);
  exit(3);
}
void *mem_alloc(long size) {
  (void)size;
  fputs("probinw_client: the application's mem_alloc was called\n", stderr);
  exit(3);
}
long tokenize_line(char *line, char **tokens, const char *separators) {
  (void)line;
  (void)tokens;
  (void)separators;
  fputs("probinw_client: the application's tokenize_line was called\n", stderr);
  exit(3);
}
const uint32_t EPSILON = 12345;

static void (*print_label_fn)(uint32_t id, FILE *out, int escape);

/* Algorithm 10's result function: each result of the word is printed
 * and looked up again in the first strategy from inside the callback, and
 * each of those results once more (the second level runs inside a search
 * of the library's lower entry). */
static void (**result_fn)(uint16_t *ids);
static PROBINW_NETWORK **found;
static int (*apply_simple)(uint16_t *, uint16_t *, PROBINW_NV *, int, PROBINW_STATE *);
static PROBINW_NV *first_strategy;
static int level;
static void nested_result(uint16_t *ids) {
  static const char *const leads[] = {"result: ", "  again: ", "    and again: "};
  *found = (PROBINW_NETWORK *)&found; /* any non-null marker: found */
  fputs(leads[level], stdout);
  size_t end = 0;
  for (; ids[end] != 0xffff; end++) print_label_fn(ids[end], stdout, 0);
  putchar('\n');
  if (level == 2) return;
  level++;
  if (!apply_simple(ids, ids + end + 1, first_strategy, 0, NULL)) printf("%snothing\n", leads[level]);
  level--;
}

/* Algorithm 8's buffer and callback. */
static uint16_t *result_buffer;
static void bracketed_result(uint16_t *ids) {
  if (ids != result_buffer) {
    fputs("probinw_client: the result is not in the application's buffer\n", stderr);
    exit(2);
  }
  putchar('[');
  for (; *ids != 0xffff; ids++) print_label_fn(*ids, stdout, 0);
  puts("]");
}

#define BIND(type, name) __typeof__(type) name = (__typeof__(type))bind(#name)

int main(int argc, char **argv) {
  const int null_output = argc > 1 && strcmp(argv[1], "-null-output") == 0;
  if (null_output) {
    argv++;
    argc--;
  }
  if (argc < 6) {
    fputs("usage: probinw_client [-null-output] LIBRARY FLAGS SIDE ALGORITHM NETWORK-FILE...\n", stderr);
    return 2;
  }
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "probinw_client: %s\n", dlerror());
    return 2;
  }
  check_zero_at_load();
  BIND(void *(*)(void), initialize_vantle);
  BIND(void (*)(void), free_library_memory);
  BIND(void (*)(void *), free_global_context);
  BIND(void (*)(int, char **), set_lookup_flags);
  BIND(void (*)(void), get_networks);
  BIND(void (*)(void), get_strategies);
  BIND(void (*)(void), vectorize_all_networks);
  BIND(void (*)(PROBINW_NV *), CHK_make_all_check_nets);
  BIND(void (*)(PROBINW_NV *), CHK_free_all_check_nets);
  BIND(void (*)(void), make_lower_sigmas_all_networks);
  BIND(void (*)(int, int), make_range_map_for_every_net);
  BIND(void (*)(PROBINW_NETWORK *, int), recode_eps_range_map);
  BIND(void (*)(void), select_result_function);
  BIND(void (*)(int), select_match_tables);
  BIND(void (*)(int), make_id_vector_or_parse_table);
  BIND(void (*)(void), alloc_success_count);
  BIND(void (*)(void), alloc_in_out_buffers);
  BIND(char *(*)(char *, int, FILE *), lookup_read_line);
  BIND(int (*)(const char *), line_is_empty);
  BIND(int (*)(const char *), line_contains_tags);
  BIND(int (*)(const char *), write_tagged_line);
  BIND(int (*)(const char *, uint16_t *), convert_string_to_id_seq);
  BIND(int (*)(void), lookup_input_and_write_result_quarrin);
  BIND(int (*)(void), lookup_input_and_write_result_compose_apply);
  BIND(int (*)(void), lookup_input_and_write_result_word_to_number);
  BIND(void *(*)(void), init_compose_apply_for_lookup);
  BIND(void **, STRATEGIES_APPLY_CONTEXT);
  BIND(void (*)(int, uint16_t *, void (*)(uint16_t *)), allocate_alt_alg_memory);
  print_label_fn = (void (*)(uint32_t, FILE *, int))bind("print_label");
  result_fn = bind("LOOKUP_print_result_fn");
  BIND(void (*)(void), init_strats_contr);
  BIND(int (*)(uint16_t *, uint16_t *, PROBINW_NV *, int, PROBINW_STATE *), apply_id_seq_to_nv_simple);
  BIND(void (*)(unsigned long), init_strats_contr_memory);
  BIND(void (*)(unsigned long, PROBINW_NV *, long), init_strat_control_strategy);
  BIND(PROBINW_NVV **, STRATEGIES);
  BIND(PROBINW_STRAT_CONTROL **, STRATS_CONTROL);
  BIND(int32_t *, STR_NO);
  BIND(int (*)(void), lookup_input_and_write_result_oskrin);
  BIND(int (*)(PROBINW_NV *), apply_input_seq_to_nv_oskrin);
  BIND(void (*)(void), reclaim_alt_alg_memory);
  BIND(void (*)(void), free_in_out_buffers);
  BIND(void (*)(void), free_success_count);
  BIND(void (*)(void), free_lower_sigmas_all_networks);
  BIND(void (*)(void), free_all_networks);
  BIND(LOOKUP_SETTINGS *, LOOKUP_FLAGS);
  BIND(PROBINW_NV **, LEXNETS);
  BIND(SCRIPT_TEMP_FILES *, TEMP_FILES);
  BIND(SCRIPT_TEMP_DATA *, TEMP_DATA);
  BIND(FILE **, LOOKUP_OUTPUT_FILE);
  BIND(char **, LOOKUP_INPUT_WORD);
  BIND(uint16_t **, LOOKUP_ID_SEQUENCE);
  BIND(long *, NUM_WORDS_TOTAL);
  BIND(long *, NUM_WORDS_NOT_FOUND);
  BIND(int *, READING_INPUT);

  void *context = initialize_vantle();
  char *flag_argv[] = {"probinw_client", "-flags", argv[2], NULL};
  set_lookup_flags(3, flag_argv);

  /* The names file: one network file a line; one strategy per network. */
  const int side = atoi(argv[3]);
  const int algorithm = atoi(argv[4]);
  int count = argc - 5;
  char *names = NULL;
  size_t names_size = 0;
  FILE *names_file = open_memstream(&names, &names_size);
  for (int i = 0; i < count; i++) fprintf(names_file, "%s\n", argv[5 + i]);
  fclose(names_file);
  int32_t *indices = calloc((size_t)count * 2, sizeof(int32_t));
  for (int i = 0; i < count; i++) {
    indices[2 * i] = i;
    indices[2 * i + 1] = -1;
  }
  TEMP_FILES->names = fmemopen(names, names_size, "r");
  TEMP_FILES->strategies = fmemopen(indices, (size_t)count * 2 * sizeof(int32_t), "rb");
  TEMP_DATA->file_count = count;
  TEMP_DATA->strategy_count = count;
  TEMP_DATA->longest_strategy = 1;
  get_networks();
  get_strategies();
  fclose(TEMP_FILES->names);
  fclose(TEMP_FILES->strategies);
  TEMP_FILES->names = TEMP_FILES->strategies = NULL;
  free(names);
  free(indices);

  if (!null_output) *LOOKUP_OUTPUT_FILE = stdout;
  const uint32_t bits = LOOKUP_FLAGS->flag_bits;
  if ((bits & PROBINW_FLAG_CHECK_NETS) && !(bits & PROBINW_FLAG_CHECK_NETS_IN_FILE)) CHK_make_all_check_nets(*LEXNETS);
  if (bits & PROBINW_FLAG_VECTORIZE) vectorize_all_networks();
  make_range_map_for_every_net(side, algorithm == 2 || algorithm == 9);
  if (algorithm == 9)
    for (int32_t i = 0; i < (*LEXNETS)->len; i++) recode_eps_range_map((*LEXNETS)->nets[i], side);
  select_result_function();
  select_match_tables(side);
  make_id_vector_or_parse_table(side);
  alloc_success_count();
  alloc_in_out_buffers();
  make_lower_sigmas_all_networks();
  if (algorithm == 4) *STRATEGIES_APPLY_CONTEXT = init_compose_apply_for_lookup();
  if (algorithm == 10) {
    first_strategy = (*STRATEGIES)->nvs[0];
    apply_simple = apply_id_seq_to_nv_simple;
    found = bind("LOOKUP_RESULT");
    *result_fn = nested_result;
  }
  const int breadth_first = algorithm == 2 || algorithm == 5 || algorithm == 7 || algorithm == 8 || algorithm == 11;
  if (algorithm == 8) result_buffer = calloc((size_t)LOOKUP_FLAGS->input_buffer_size + 1, sizeof(uint16_t));
  if (algorithm == 7)
    allocate_alt_alg_memory(1, NULL, NULL);
  else if (algorithm == 8)
    allocate_alt_alg_memory(1, result_buffer, bracketed_result);
  else if (breadth_first)
    allocate_alt_alg_memory(0, NULL, NULL);
  if (algorithm == 2 || algorithm == 7 || algorithm == 8 || algorithm == 11) init_strats_contr();
  if (algorithm == 5) {
    /* Filled last index first; offering record 0 the last strategy again
     * keeps the one it has. */
    const PROBINW_NVV *strategies = *STRATEGIES;
    const int32_t n = strategies->len;
    const long length = LOOKUP_FLAGS->input_buffer_size + 1;
    init_strats_contr_memory((unsigned long)n);
    for (int32_t i = n - 1; i >= 0; i--) init_strat_control_strategy((unsigned long)i, strategies->nvs[i], length);
    init_strat_control_strategy(0, strategies->nvs[n - 1], length);
    if (*STR_NO != n) {
      fprintf(stderr, "probinw_client: STR_NO is %ld, not %ld\n", (long)*STR_NO, (long)n);
      return 2;
    }
    for (int32_t i = 0; i < n; i++) {
      const PROBINW_STRAT_CONTROL *control = &(*STRATS_CONTROL)[i];
      if (control->nv != strategies->nvs[i] || control->count != strategies->nvs[i]->len) {
        fprintf(stderr, "probinw_client: control record %ld does not hold strategy %ld\n", (long)i, (long)i);
        return 2;
      }
    }
  }

  int size = LOOKUP_FLAGS->input_buffer_size + 1;
  char *line = calloc((size_t)size + 1, 1);
  *READING_INPUT = 1;
  /* The writer that reported its output lost, or null. */
  const char *lost = NULL;
  while (lost == NULL && lookup_read_line(line, size + 1, stdin) != NULL) {
    if (line_is_empty(line)) continue;
    if (line_contains_tags(line)) {
      if (write_tagged_line(line) < 0) lost = "write_tagged_line";
    } else {
      strcpy(*LOOKUP_INPUT_WORD, line);
      if (convert_string_to_id_seq(*LOOKUP_INPUT_WORD, *LOOKUP_ID_SEQUENCE) != 0) {
        *NUM_WORDS_TOTAL += 1;
        *NUM_WORDS_NOT_FOUND += 1;
        printf("%s\t%s\t+?\n", line, line);
      } else {
        /* The converted word ends with the 16-bit end id. */
        size_t end = 0;
        while ((*LOOKUP_ID_SEQUENCE)[end] != 0xffff && end < strlen(line) + 1) end++;
        if ((*LOOKUP_ID_SEQUENCE)[end] != 0xffff) {
          fprintf(stderr, "probinw_client: no end id after '%s'\n", line);
          return 2;
        }
        if (algorithm == 3) {
          if (lookup_input_and_write_result_word_to_number() < 0) lost = "lookup_input_and_write_result_word_to_number";
        } else if (algorithm == 4) {
          if (lookup_input_and_write_result_compose_apply() < 0) lost = "lookup_input_and_write_result_compose_apply";
        } else if (algorithm == 6) {
          const int found = apply_id_seq_to_nv_simple(*LOOKUP_ID_SEQUENCE, *LOOKUP_ID_SEQUENCE + end + 1,
                                                      (*STRATEGIES)->nvs[0], 0, NULL);
          if (found < 0) lost = "apply_id_seq_to_nv_simple";
          if (found == 0) printf("%s\t%s\t+?\n", line, line);
        } else if (algorithm == 11) {
          int found = 0;
          for (int32_t i = 0; found == 0 && i < (*STRATEGIES)->len; i++)
            found = apply_input_seq_to_nv_oskrin((*STRATEGIES)->nvs[i]);
          if (found < 0) lost = "apply_input_seq_to_nv_oskrin";
          if (found == 0) printf("%s\t%s\t+?\n", line, line);
        } else if (breadth_first) {
          if (lookup_input_and_write_result_oskrin() < 0) lost = "lookup_input_and_write_result_oskrin";
        } else if (lookup_input_and_write_result_quarrin() < 0) {
          lost = "lookup_input_and_write_result_quarrin";
        }
      }
    }
    putchar('\n');
  }
  *READING_INPUT = 0;
  if (lost != NULL) fprintf(stderr, "probinw_client: %s: the output is lost\n", lost);
  if (algorithm == 4) fprintf(stderr, "words %ld, not found %ld\n", (long)*NUM_WORDS_TOTAL, (long)*NUM_WORDS_NOT_FOUND);
  free(line);
  free(result_buffer);

  reclaim_alt_alg_memory();
  free_in_out_buffers();
  free_success_count();
  free_lower_sigmas_all_networks();
  CHK_free_all_check_nets(*LEXNETS);
  free_all_networks();
  free_library_memory();
  free_global_context(context);
  int status = lost != NULL ? 1 : 0;
  if ((fflush(stdout) != 0 || ferror(stdout)) && lost == NULL) {
    fputs("probinw_client: standard output: write error\n", stderr);
    status = 1;
  }
  dlclose(library);
  return status;
}
