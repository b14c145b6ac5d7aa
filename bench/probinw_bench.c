/* Depth-first lookup through the lookup library, loaded with dlopen, on
 * the acceptor and queries of lookup_bench:
 *
 *   probinw_bench LIBRARY NETFILE QUERIES
 *
 * NETFILE: wordlist_min_bench WORDLIST --write NETFILE; QUERIES:
 * lookup_bench_inputs queries WORDLIST COUNT QUERIES (lookup_bench's
 * draws). The network is prepared under the flags "Kv29" as lookup_bench
 * prepares it; the queries are read into memory first; only their
 * conversion and the depth-first driver, with a result callback that
 * counts, are timed. Prints
 *   queries=Q words_per_s=W found=F results=R rss_1e4_mib=A rss_end_mib=B
 *   load_cpu_s=L load_peak_mib=P
 * L: the processor time from the start of the process to the end of the
 * preparation (library loaded, network read and prepared), P: the peak
 * resident memory then. An empty QUERIES file leaves the load alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "lib/lookup/probinw.h"

static void *library;
static long results;
static PROBINW_NETWORK **result_marker;

static void *bind(const char *name) {
  void *address = dlsym(library, name);
  if (address == NULL) {
    fprintf(stderr, "probinw_bench: %s: %s\n", name, dlerror());
    exit(2);
  }
  return address;
}

#define BIND(type, name) __typeof__(type) name = (__typeof__(type))bind(#name)

static void count_result(uint16_t *ids) {
  (void)ids;
  results++;
  /* Marks the word found, as the library's text writer does. */
  *result_marker = (PROBINW_NETWORK *)&results;
}

static double status_mib(const char *key) {
  FILE *status = fopen("/proc/self/status", "r");
  char line[256];
  double kib = 0;
  while (status != NULL && fgets(line, sizeof line, status) != NULL)
    if (strncmp(line, key, strlen(key)) == 0) kib = atof(line + strlen(key));
  if (status != NULL) fclose(status);
  return kib / 1024;
}

static double rss_mib(void) { return status_mib("VmRSS:"); }

int main(int argc, char **argv) {
  if (argc != 4) {
    fputs("usage: probinw_bench LIBRARY NETFILE QUERIES\n", stderr);
    return 2;
  }
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "probinw_bench: %s\n", dlerror());
    return 2;
  }
  BIND(void *(*)(void), initialize_vantle);
  BIND(void (*)(int, char **), set_lookup_flags);
  BIND(void (*)(void), get_networks);
  BIND(void (*)(void), get_strategies);
  BIND(void (*)(void), vectorize_all_networks);
  BIND(void (*)(void), make_lower_sigmas_all_networks);
  BIND(void (*)(int, int), make_range_map_for_every_net);
  BIND(void (*)(void), select_result_function);
  BIND(void (*)(int), select_match_tables);
  BIND(void (*)(int), make_id_vector_or_parse_table);
  BIND(void (*)(void), alloc_success_count);
  BIND(void (*)(void), alloc_in_out_buffers);
  BIND(int (*)(const char *, uint16_t *), convert_string_to_id_seq);
  BIND(void (*)(void), lookup_input_and_write_result_quarrin);
  BIND(void (**)(uint16_t *), LOOKUP_print_result_fn);
  BIND(PROBINW_NETWORK **, LOOKUP_RESULT);
  BIND(SCRIPT_TEMP_FILES *, TEMP_FILES);
  BIND(SCRIPT_TEMP_DATA *, TEMP_DATA);
  BIND(char **, LOOKUP_INPUT_WORD);
  BIND(uint16_t **, LOOKUP_ID_SEQUENCE);

  initialize_vantle();
  char *flag_argv[] = {"probinw_bench", "-flags", "Kv29", NULL};
  set_lookup_flags(3, flag_argv);
  char names[4096];
  snprintf(names, sizeof names, "%s\n", argv[2]);
  int32_t strategy[2] = {0, -1};
  TEMP_FILES->names = fmemopen(names, strlen(names), "r");
  TEMP_FILES->strategies = fmemopen(strategy, sizeof strategy, "rb");
  TEMP_DATA->file_count = 1;
  TEMP_DATA->strategy_count = 1;
  TEMP_DATA->longest_strategy = 1;
  get_networks();
  get_strategies();
  fclose(TEMP_FILES->names);
  fclose(TEMP_FILES->strategies);
  vectorize_all_networks();
  make_range_map_for_every_net(1, 0);
  select_result_function();
  select_match_tables(1);
  make_id_vector_or_parse_table(1);
  alloc_success_count();
  alloc_in_out_buffers();
  make_lower_sigmas_all_networks();
  struct timespec load_cpu;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &load_cpu);
  const double load_peak = status_mib("VmHWM:");
  *LOOKUP_print_result_fn = count_result;
  result_marker = LOOKUP_RESULT;
  /* The "+?" lines of unknown words. */
  BIND(FILE **, LOOKUP_OUTPUT_FILE);
  *LOOKUP_OUTPUT_FILE = fopen("/dev/null", "w");

  /* The queries, in memory. */
  FILE *file = fopen(argv[3], "rb");
  if (file == NULL) {
    perror(argv[3]);
    return 2;
  }
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  rewind(file);
  char *text = malloc((size_t)size + 1);
  if (fread(text, 1, (size_t)size, file) != (size_t)size) return 2;
  fclose(file);
  text[size] = 0;
  long count = 0;
  for (long i = 0; i < size; i++)
    if (text[i] == '\n') {
      text[i] = 0;
      count++;
    }
  char **queries = malloc((size_t)count * sizeof(char *));
  for (long i = 0, at = 0; i < count; i++) {
    queries[i] = text + at;
    at += (long)strlen(text + at) + 1;
  }

  long found = 0;
  double rss_1e4 = 0;
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (long i = 0; i < count; i++) {
    strcpy(*LOOKUP_INPUT_WORD, queries[i]);
    if (convert_string_to_id_seq(*LOOKUP_INPUT_WORD, *LOOKUP_ID_SEQUENCE) == 0) {
      lookup_input_and_write_result_quarrin();
      if (*LOOKUP_RESULT != NULL) found++;
    }
    if (i + 1 == 10000) rss_1e4 = rss_mib();
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  printf("queries=%ld words_per_s=%.0f found=%ld results=%ld rss_1e4_mib=%.2f rss_end_mib=%.2f load_cpu_s=%.4f "
         "load_peak_mib=%.2f\n",
         count, seconds > 0 ? (double)count / seconds : 0.0, found, results, rss_1e4, rss_mib(),
         (double)load_cpu.tv_sec + (double)load_cpu.tv_nsec / 1e9, load_peak);
  return 0;
}
