/* A C application of the lookup library probinw: looks up the words of
 * standard input, one a line, in a network file (input on the lower side)
 * and writes what `lookup NETWORK-FILE` writes on standard output, under
 * the same flags (LOOKUP_FLAGS in the environment, else the defaults).
 *
 *   cc analyse.c $(pkg-config --cflags --libs probinw) -o analyse
 *   ./analyse NETWORK-FILE < words
 */
#define _POSIX_C_SOURCE 200809L
#include <probinw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: analyse NETWORK-FILE < words\n", stderr);
    return 2;
  }
  struct FSM_CONTEXT *context = initialize_vantle();
  char *flag_argv[] = {argv[0], NULL};
  set_lookup_flags(1, flag_argv);

  /* The library reads the names of the network files, one a line, and the
   * strategies (network indices, each strategy ended by -1) from streams:
   * here one file and one strategy of its network. */
  int32_t strategy[2] = {0, -1};
  TEMP_FILES.names = fmemopen(argv[1], strlen(argv[1]), "r");
  TEMP_FILES.strategies = fmemopen(strategy, sizeof strategy, "rb");
  if (TEMP_FILES.names == NULL || TEMP_FILES.strategies == NULL) {
    perror("analyse");
    return 2;
  }
  TEMP_DATA.file_count = 1;
  TEMP_DATA.strategy_count = 1;
  TEMP_DATA.longest_strategy = 1;
  get_networks();
  get_strategies();
  fclose(TEMP_FILES.names);
  fclose(TEMP_FILES.strategies);
  TEMP_FILES.names = TEMP_FILES.strategies = NULL;

  /* Preparation for looking up (side 1: the input is on the lower side). */
  LOOKUP_OUTPUT_FILE = stdout;
  const uint32_t bits = LOOKUP_FLAGS.flag_bits;
  if ((bits & PROBINW_FLAG_CHECK_NETS) && !(bits & PROBINW_FLAG_CHECK_NETS_IN_FILE)) CHK_make_all_check_nets(LEXNETS);
  if (bits & PROBINW_FLAG_VECTORIZE) vectorize_all_networks();
  make_range_map_for_every_net(1, 0);
  select_result_function();
  select_match_tables(1);
  make_id_vector_or_parse_table(1);
  alloc_success_count();
  alloc_in_out_buffers();
  make_lower_sigmas_all_networks();

  /* Each word: its results, or the word and "+?", then an empty line. */
  const int size = LOOKUP_FLAGS.input_buffer_size + 1;
  char *line = calloc((size_t)size + 1, 1);
  int status = 0;
  READING_INPUT = 1;
  while (status == 0 && lookup_read_line(line, size + 1, stdin) != NULL) {
    if (line_is_empty(line)) continue;
    if (line_contains_tags(line)) {
      status = write_tagged_line(line) < 0;
    } else {
      strcpy(LOOKUP_INPUT_WORD, line);
      if (convert_string_to_id_seq(LOOKUP_INPUT_WORD, LOOKUP_ID_SEQUENCE) != 0)
        printf("%s\t%s\t+?\n", line, line);
      else
        status = lookup_input_and_write_result_quarrin() < 0;
    }
    putchar('\n');
  }
  READING_INPUT = 0;
  free(line);

  /* Release, in the library's order. */
  free_in_out_buffers();
  free_success_count();
  free_lower_sigmas_all_networks();
  CHK_free_all_check_nets(LEXNETS);
  free_all_networks();
  free_library_memory();
  free_global_context(context);
  if (fflush(stdout) != 0 || status != 0) {
    fputs("analyse: standard output: write error\n", stderr);
    return 1;
  }
  return 0;
}
