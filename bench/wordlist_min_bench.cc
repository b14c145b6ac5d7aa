// Minimal network of a word list, built the way users build it.
//
//   wordlist_min_bench FILE [--round BYTES] [--write OUT]
//
// Reads FILE (one word a line, UTF-8; default
// /usr/share/dict/american-english-insane, skipped when missing) into the
// minimal network of its words through the library's word-list builder
// (seqs_to_net), which sorts the words and minimises while it reads.
// --round BYTES sets the builder's round limit (more rounds, same result).
// --write OUT saves the minimal network as a binary network file (in the
// Standard format, through save_networks_to_file).
//
// Then writes the network back as a word list (network_to_text, to
// /dev/null). Prints, as its last line,
//   states=N arcs=M build_s=S min_s=0 peak_mib=P written=W write_s=S
// where build_s covers reading, sorting and building (minimisation is part
// of building), peak_mib is the peak resident memory (VmHWM) after the
// build, and written the words written back (the coding line aside).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "bench/bench_util.h"
#include "bench/word_list.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/startup.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "formats/net_file_writer.h"
#include "formats/seqs_to_net.h"
#include "formats/text_net.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

// Lines of a file as label sequences: every UTF-8 character one symbol,
// interned through a code-point table; empty lines are skipped.
struct LineSource {
  FILE *file;
  char *line = nullptr;
  size_t capacity = 0;
  std::vector<uint32_t> symbol;  // code point -> label id, NO_LABEL until interned
  std::vector<uint32_t> sequence;
  long words = 0;

  static const uint32_t *next(void *data) {
    LineSource *source = static_cast<LineSource *>(data);
    ssize_t length;
    while ((length = getline(&source->line, &source->capacity, source->file)) >= 0) {
      while (length > 0 && (source->line[length - 1] == '\n' || source->line[length - 1] == '\r')) length--;
      if (length == 0) continue;
      source->sequence.clear();
      const unsigned char *at = reinterpret_cast<const unsigned char *>(source->line);
      for (const unsigned char *end = at + length; at < end;) source->sequence.push_back(source->label_of(bench::decode_utf8(at, end)));
      source->sequence.push_back(NO_LABEL);
      source->words++;
      return source->sequence.data();
    }
    return nullptr;
  }

  uint32_t label_of(uint32_t code) {
    if (code >= symbol.size()) symbol.resize(code + 1, NO_LABEL);
    if (symbol[code] == NO_LABEL) {
      FAT_CHAR name[2] = {static_cast<FAT_CHAR>(code), 0};
      intern_symbol_in_map(name, LABEL_MAP, &symbol[code]);
    }
    return symbol[code];
  }
};

}  // namespace

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "/usr/share/dict/american-english-insane";
  if (argc < 2 && access(path, R_OK) != 0) {
    printf("usage: %s FILE [--round BYTES] [--write OUT]; no word list given and %s is missing: skipped\n", argv[0],
           path);
    return 0;
  }
  const char *write_path = nullptr;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--round") == 0 && i + 1 < argc) vantle::set_seqs_round_limit(strtoull(argv[++i], nullptr, 10));
    else if (strcmp(argv[i], "--write") == 0 && i + 1 < argc) write_path = argv[++i];
  }
  initialize_vantle();
  fsm_settings.verbose = 0;
  const double t0 = now_seconds();
  LineSource source;
  source.file = fopen(path, "r");
  if (source.file == nullptr) {
    perror(path);
    return 1;
  }
  NETWORK *net = seqs_to_net(LineSource::next, &source);
  fclose(source.file);
  free(source.line);
  const double build_s = now_seconds() - t0;
  const double peak_mib = peak_kib() / 1024.0;
  // Writing the network back: every distinct word once, in linear time.
  FILE *sink = fopen("/dev/null", "w");
  const double t1 = now_seconds();
  const long written = sink != nullptr ? network_to_text(net, sink, print_fsm_path, text_line_to_file) : -1;
  const double write_s = now_seconds() - t1;
  if (sink != nullptr) fclose(sink);
  printf("%ld words read, %ld words written back in %.3f s\n", source.words, written, write_s);
  printf("states=%d arcs=%d build_s=%.3f min_s=0 peak_mib=%.1f written=%ld write_s=%.3f\n", net->num_states,
         net->num_arcs, build_s, peak_mib, written, write_s);
  if (write_path != nullptr) {
    NV *nv = net_to_nv(net);
    fsm_context.show_progress = 0;
    const int failed = save_networks_to_file(write_path, 0, nv, nullptr, NET_FILE_MODE_OFFSET);
    free_nv_only(nv);
    if (failed) {
      fprintf(stderr, "%s: not written\n", write_path);
      return 1;
    }
    fprintf(stderr, "wrote %s: %u bytes\n", write_path, fsm_context.current_header.file_length);
  }
  free_network(net);
  return 0;
}
