// Compiling lexicon source against reading the same words as a word list.
//
//   lexicon_bench [LIST]            full size: lexicon and word list, interleaved
//   lexicon_bench --growth [LIST]   lexicons of every fourth stem, every second, all
//                                   (the old spelling --scale still works)
//   lexicon_bench --regex [LIST]    10,000, 20,000 and 40,000 expression entries in one class
//   lexicon_bench --long            one long expression entry: 100, 200 and 400 KB of
//                                   letters, of distinct symbols, and 500, 1,000 and
//                                   2,000 nested containments ($$...$a); no list needed
//   lexicon_bench --tagged LIST FILE [STEP]
//                                   writes the tagged lexicon source of lines 1,
//                                   1 + STEP, 1 + 2 STEP, ... of LIST (default every
//                                   line) to FILE and measures nothing
//
// LIST is a word list (one word a line, UTF-8; default /usr/share/dict/polish).
// The lexicon source is written at run time (bench/lexicon_source.h); its
// language is the word list's, so both networks have the same size.
//
// Each line gives states, arcs, seconds, the peak resident memory the step
// added (MiB) and the peak bytes per entry (or per word); --long adds the
// processor seconds and the growth of each figure per doubling.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/harness.h"
#include "bench/lexicon_source.h"
#include "bench/word_list.h"
#include "compilers/lexicon.h"
#include "core/context.h"
#include "core/network.h"
#include "formats/text_net.h"
#include "library/startup.h"

namespace {

using bench::Lexicon;
using bench::make_lexicon;
using bench::write_lexicon;

struct Figures {
  int32_t states = 0;
  int32_t arcs = 0;
  double seconds = 0;
  double cpu_seconds = 0;  // the step's processor time (a loaded machine stretches seconds, not this)
  double peak_mib = 0;
};

// Runs the step in a child process, so that every step starts from the
// same heap (cell heaps keep what a step freed for the next one).
template <class Step>
Figures measure(Step &&step) {
  int channel[2];
  Figures figures;
  if (pipe(channel) != 0) return figures;
  fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return figures;
  if (child > 0) {
    close(channel[1]);
    if (read(channel[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) figures = Figures{};
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return figures;
  }
  close(channel[0]);
  bench::reset_peak();
  const long base = bench::resident_kib();
  const double start = bench::now_seconds();
  const clock_t cpu_start = clock();
  NETWORK *net = step();
  figures.seconds = bench::now_seconds() - start;
  figures.cpu_seconds = static_cast<double>(clock() - cpu_start) / CLOCKS_PER_SEC;
  figures.peak_mib = (bench::peak_kib() - base) / 1024.0;
  if (net != nullptr) {
    figures.states = net->num_states;
    figures.arcs = net->num_arcs;
  }
  if (write(channel[1], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) _exit(1);
  _exit(0);
}

Figures compile_lexicon(const char *path) {
  return measure([path] {
    FILE *in = fopen(path, "r");
    // The compiler's progress counts go to standard error; keep them off the figures.
    fflush(stderr);
    FILE *saved = fdopen(dup(fileno(stderr)), "w");
    if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);  // in the measuring child
    NETWORK *net = network_from_lexicon_file(in, nullptr);
    fflush(stderr);
    dup2(fileno(saved), fileno(stderr));
    fclose(saved);
    fclose(in);
    return net;
  });
}

Figures read_word_list(const char *path) {
  return measure([path] {
    FILE *in = fopen(path, "r");
    NETWORK *net = word_file_to_fsm(in, nullptr);
    fclose(in);
    return net;
  });
}

// One result line; `more` holds further figures (" key=value ...") or is empty.
void print(const char *what, const Figures &f, int64_t items, const char *more = "") {
  bench::line(what, "states=%d arcs=%d seconds=%.3f peak_mib=%.1f peak_bytes_per_entry=%.1f%s", f.states, f.arcs,
              f.seconds, f.peak_mib, f.peak_mib * 1048576.0 / static_cast<double>(items), more);
}

}  // namespace

// One expression entry of each shape and size; each line ends with the
// growth of time and memory over the size before.
static int long_expressions(const char *source) {
  struct Shape {
    const char *name;
    std::string (*text)(size_t size);
    size_t sizes[3];
  };
  const Shape shapes[] = {
      {"letters",  // "a b c ... z a b ...": the concatenation of one-letter symbols
       [](size_t size) {
         std::string text;
         for (size_t i = 0; text.size() + 2 <= size; i++) text.append(1, static_cast<char>('a' + i % 26)).append(" ");
         return text;
       },
       {100000, 200000, 400000}},
      {"symbols",  // "s0 s1 s2 ...": the concatenation of new symbols
       [](size_t size) {
         std::string text;
         for (size_t i = 0; text.size() + 8 <= size; i++) text.append("s").append(std::to_string(i)).append(" ");
         return text;
       },
       {100000, 200000, 400000}},
      {"nested",  // "$$...$a": nested containments
       [](size_t depth) { return std::string(depth, '$') + "a"; },
       {500, 1000, 2000}},
  };
  for (const Shape &shape : shapes) {
    Figures before;
    for (size_t size : shape.sizes) {
      FILE *out = fopen(source, "w");
      if (out == nullptr) return 1;
      const std::string text = shape.text(size);
      fprintf(out, "LEXICON Root\n<%s> # ;\n", text.c_str());
      fclose(out);
      const Figures f = compile_lexicon(source);
      char growth[128] = "";
      if (size != shape.sizes[0])
        snprintf(growth, sizeof growth, " time_growth=%.2f cpu_growth=%.2f peak_growth=%.2f",
                 f.seconds / before.seconds, f.cpu_seconds / before.cpu_seconds, f.peak_mib / before.peak_mib);
      const std::string name = std::string("long_") + shape.name + "_" + std::to_string(size);
      bench::line(name.c_str(),
                  "bytes=%zu states=%d arcs=%d seconds=%.3f cpu_seconds=%.3f peak_mib=%.1f%s", text.size(),
                  f.states, f.arcs, f.seconds, f.cpu_seconds, f.peak_mib, growth);
      fflush(stdout);
      before = f;
    }
  }
  return 0;
}

int main(int argc, char **argv) {
  bench::Harness harness("lexicon_bench", argc, argv,
                         {"lexicon", "word_list", "lexicon_1_4", "lexicon_1_2", "lexicon_1_1", "expressions_10000",
                          "expressions_20000", "expressions_40000", "long_letters_100000", "long_letters_200000",
                          "long_letters_400000", "long_symbols_100000", "long_symbols_200000", "long_symbols_400000",
                          "long_nested_500", "long_nested_1000", "long_nested_2000"});
  if (harness.listed()) return 0;
  const char *mode = argc > 1 && argv[1][0] == '-' ? argv[1] : "";
  if (strcmp(mode, "--long") == 0) {
    init_fsm_context();
    fsm_settings.verbose = 0;
    char source[] = "/tmp/lexicon_bench_XXXXXX";
    const int fd = mkstemp(source);
    if (fd < 0) return 1;
    close(fd);
    const int status = long_expressions(source);
    unlink(source);
    return status;
  }
  if (strcmp(mode, "--tagged") == 0) {
    if (argc < 4) {
      fprintf(stderr, "usage: %s --tagged LIST FILE [STEP]\n", argv[0]);
      return 2;
    }
    const size_t step = argc > 4 ? strtoul(argv[4], nullptr, 10) : 1;
    bench::WordList list;
    if (!list.read(argv[2], step > 0 ? step : 1)) return 1;
    const Lexicon lexicon = make_lexicon(list, true);
    printf("%s: %zu Root entries, %zu classes, %zu words\n", argv[3], lexicon.root.size(), lexicon.classes.size(),
           list.words().size());
    write_lexicon(lexicon, 1, argv[3]);
    return 0;
  }
  const char *list_path = argc > (mode[0] ? 2 : 1) ? argv[mode[0] ? 2 : 1] : "/usr/share/dict/polish";
  init_fsm_context();
  set_encodings({.in = CHAR_ENC_UTF_8, .out = CHAR_ENC_UTF_8}, &fsm_context);
  fsm_settings.verbose = 0;
  bench::WordList list;
  if (!list.read(list_path)) {
    printf("skipped: %s cannot be read\n", list_path);
    return 0;
  }
  const Lexicon lexicon = make_lexicon(list);
  char source[] = "/tmp/lexicon_bench_XXXXXX";
  const int fd = mkstemp(source);
  if (fd < 0) return 1;
  close(fd);
  int64_t class_entries = 0;
  for (const auto &endings : lexicon.classes) class_entries += static_cast<int64_t>(endings.size());
  printf("%s: %zu Root entries, %zu classes holding %lld entries (%lld in all), %zu words\n", list_path,
         lexicon.root.size(), lexicon.classes.size(), static_cast<long long>(class_entries),
         static_cast<long long>(lexicon.root.size() + class_entries), list.words().size());
  if (strcmp(mode, "--growth") == 0 || strcmp(mode, "--scale") == 0) {
    double quarter = 0;
    for (size_t step : {size_t{4}, size_t{2}, size_t{1}}) {
      const int64_t entries = write_lexicon(lexicon, step, source);
      const Figures f = compile_lexicon(source);
      char what[64], more[128];
      snprintf(what, sizeof what, "lexicon_1_%zu", step);
      const double per_entry = f.seconds / static_cast<double>(entries);
      if (step == 4) quarter = per_entry;
      snprintf(more, sizeof more, " entries=%lld us_per_entry=%.3f ratio_to_quarter=%.2f",
               static_cast<long long>(entries), per_entry * 1e6, per_entry / quarter);
      print(what, f, entries, more);
    }
  } else if (strcmp(mode, "--regex") == 0) {
    for (int count : {10000, 20000, 40000}) {
      FILE *out = fopen(source, "w");
      fputs("LEXICON Root\n", out);
      int written = 0;
      for (size_t i = 0; i < lexicon.root.size() && written < count; i += 7, written++)
        fprintf(out, "< {%s} > # ;\n", lexicon.root[i].c_str());
      fclose(out);
      const Figures f = compile_lexicon(source);
      char what[64], more[64];
      snprintf(what, sizeof what, "expressions_%d", written);
      snprintf(more, sizeof more, " us_per_entry=%.2f", f.seconds / written * 1e6);
      print(what, f, written, more);
    }
  } else {
    const int64_t entries = write_lexicon(lexicon, 1, source);
    for (int round = 0; round < 2; round++) {
      const Figures lx = compile_lexicon(source);
      print("lexicon", lx, entries);
      const Figures wl = read_word_list(list_path);
      char more[96];
      snprintf(more, sizeof more, " time_ratio=%.2f peak_ratio=%.2f", lx.seconds / wl.seconds,
               lx.peak_mib / wl.peak_mib);
      print("word_list", wl, static_cast<int64_t>(list.words().size()), more);
    }
  }
  unlink(source);
  return 0;
}
