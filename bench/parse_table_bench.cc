// Parse table of a big symbol set: every word of a word list is a symbol.
//
//   parse_table_bench [FILE] [--part N]
//
// Reads FILE (one word a line; default /usr/share/dict/american-english-insane,
// skipped when missing), keeps every N-th word (N = 1, 2 or 4), interns
// each kept word as one symbol, builds a parse table over them
// (create_parse_table on their alphabet) and parses every kept word with
// parse_next_symbol, checking that each comes back as its own symbol.
// Without --part the program runs itself once for a quarter, half and all
// of the list, so that each size has its own peak memory.
//
// Prints per size: the words, the table's nodes and its memory (the cells
// of the parse-table heaps), bytes per node, the build time and its cost
// per input byte, the parse speed, the process's peak resident memory
// (VmHWM) and the part of it that was there before the table was built
// (the label map and the words).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "core/parse_table.h"
#include "library/startup.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

const HEAP *heap_named(const char *name) {
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
    if (strcmp(heap->name, name) == 0) return heap;
  return nullptr;
}

size_t heap_bytes(const char *name) {
  const HEAP *heap = heap_named(name);
  return heap != nullptr ? heap_size(heap) : 0;
}

int run_part(const char *path, int part) {
  FILE *file = fopen(path, "r");
  if (file == nullptr) {
    perror(path);
    return 1;
  }
  initialize_vantle();
  set_char_encoding(CHAR_ENC_UTF_8, &fsm_context);
  // The kept words, each ended by a zero byte.
  std::string text;
  std::vector<size_t> starts;
  char line[4096];
  for (long number = 0; fgets(line, sizeof line, file) != nullptr; number++) {
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) n--;
    if (n == 0 || number % part != 0) continue;
    starts.push_back(text.size());
    text.append(line, n);
    text.push_back('\0');
  }
  fclose(file);

  std::vector<uint32_t> ids(starts.size());
  ALPH *alph = make_alph(ALPH_BINARY_FORM, 0);
  for (size_t i = 0; i < starts.size(); i++) {
    intern_utf8_symbol(&ids[i], text.data() + starts[i]);
    sigma_add_to(ids[i], alph);
  }
  const long base_kib = peak_kib();

  const double t0 = now_seconds();
  PARSE_TABLE *table = create_parse_table(nullptr, alph, UPPER);
  const double build_s = now_seconds() - t0;
  const HEAP *nodes_heap = heap_named("Parse table nodes");
  const HEAP *vectors_heap = heap_named("Parse table vectors");
  const long long nodes = nodes_heap != nullptr ? nodes_heap->live : 0;
  const long long vectors = vectors_heap != nullptr ? vectors_heap->live : 0;
  const size_t table_bytes = heap_bytes("Parse table nodes") + heap_bytes("Parse table vectors") +
                             heap_bytes("Parse table");

  // Parse every word a few times; each must be its own symbol.
  constexpr int kRounds = 5;
  long mismatches = 0;
  const double t1 = now_seconds();
  for (int round = 0; round < kRounds; round++) {
    for (size_t i = 0; i < starts.size(); i++) {
      const char *cursor = text.data() + starts[i];
      uint32_t id;
      int symbols = 0;
      uint32_t first = NO_LABEL;
      while (parse_next_symbol(&cursor, cursor, table, &id) == 0) {
        if (symbols++ == 0) first = id;
      }
      if (round == 0 && (symbols != 1 || first != ids[i])) mismatches++;
    }
  }
  const double parse_s = now_seconds() - t1;
  const double input_mb = static_cast<double>(text.size() - starts.size()) / 1e6;
  const std::string case_name = "part_1_" + std::to_string(part);
  bench::line(case_name.c_str(),
              "words=%zu mb=%.1f nodes=%lld dense_vectors=%lld table_mib=%.1f bytes_per_node=%.1f "
              "build_s=%.3f build_ns_per_byte=%.1f parse_mb_s=%.1f mismatches=%ld base_mib=%.1f peak_mib=%.1f",
              starts.size(), input_mb, nodes, vectors, static_cast<double>(table_bytes) / (1 << 20),
              nodes > 0 ? static_cast<double>(table_bytes) / static_cast<double>(nodes) : 0.0, build_s,
              build_s * 1e9 / (input_mb * 1e6), kRounds * input_mb / parse_s, mismatches,
              static_cast<double>(base_kib) / 1024, static_cast<double>(peak_kib()) / 1024);
  free_parse_table(table);
  free_alph(alph);
  return mismatches == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("parse_table_bench", argc, argv, {"part_1_4", "part_1_2", "part_1_1"});
  if (harness.listed()) return 0;
  const char *path = "/usr/share/dict/american-english-insane";
  int part = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--part") == 0 && i + 1 < argc)
      part = atoi(argv[++i]);
    else
      path = argv[i];
  }
  if (access(path, R_OK) != 0) {
    printf("parse_table_bench: %s is missing: skipped (bench/parse_table_bench.sh installs it)\n", path);
    return 0;
  }
  if (part > 0) return run_part(path, part);
  int status = 0;
  for (const char *each : {"4", "2", "1"}) {
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      execl("/proc/self/exe", argv[0], path, "--part", each, static_cast<char *>(nullptr));
      _exit(127);
    }
    int child_status = 0;
    if (child < 0 || waitpid(child, &child_status, 0) < 0 || !WIFEXITED(child_status) ||
        WEXITSTATUS(child_status) != 0)
      status = 1;
  }
  return status;
}
