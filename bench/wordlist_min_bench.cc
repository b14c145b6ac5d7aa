// Minimal network of a word list, built the way users build it.
//
//   wordlist_min_bench FILE [--round BYTES] [--build-only] [--write OUT]
//
// Reads FILE (one word a line; default
// /usr/share/dict/american-english-insane, skipped when missing) into the
// minimal network of its words the way users read a word list: opened by
// fopen_text_file and read by word_file_to_fsm, whose builder (seqs_to_net)
// sorts the words and minimises while it reads.
// --round BYTES sets the builder's round limit (more rounds, same result).
// --build-only leaves out the writing back (written=0), for comparisons
// with builders that write no word list.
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

#include <unistd.h>

#include "bench/harness.h"
#include "core/context.h"
#include "core/network.h"
#include "core/net_vector.h"
#include "formats/net_file_writer.h"
#include "formats/seqs_to_net.h"
#include "formats/text_input.h"
#include "formats/text_net.h"
#include "library/startup.h"

using bench::now_seconds;
using bench::peak_kib;

int main(int argc, char **argv) {
  bench::Harness harness("wordlist_min_bench", argc, argv, {"build_min"});
  if (harness.listed()) return 0;
  const char *path = argc > 1 ? argv[1] : "/usr/share/dict/american-english-insane";
  if (argc < 2 && access(path, R_OK) != 0) {
    printf("usage: %s FILE [--round BYTES] [--write OUT]; no word list given and %s is missing: skipped\n", argv[0],
           path);
    return 0;
  }
  const char *write_path = nullptr;
  bool write_back = true;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--round") == 0 && i + 1 < argc) vantle::set_seqs_round_limit(strtoull(argv[++i], nullptr, 10));
    else if (strcmp(argv[i], "--build-only") == 0) write_back = false;
    else if (strcmp(argv[i], "--write") == 0 && i + 1 < argc) write_path = argv[++i];
  }
  initialize_vantle();
  fsm_settings.verbose = 0;
  const double t0 = now_seconds();
  int saved = 0, detected = 0;
  FILE *file = fopen_text_file(path, &saved, &detected);
  if (file == nullptr) return 1;
  TEXT_FILE_INFO info{0};
  NETWORK *net = word_file_to_fsm(file, &info);
  fclose_text_file(file, path, saved, detected);
  const double build_s = now_seconds() - t0;
  const double peak_mib = peak_kib() / 1024.0;
  // Writing the network back: every distinct word once, in linear time.
  FILE *sink = write_back ? fopen("/dev/null", "w") : nullptr;
  const double t1 = now_seconds();
  const long written = sink != nullptr ? network_to_text(net, sink, print_fsm_path, text_line_to_file) : 0;
  const double write_s = now_seconds() - t1;
  if (sink != nullptr) fclose(sink);
  printf("%lld lines read, %ld words written back in %.3f s\n", static_cast<long long>(info.lines), written, write_s);
  bench::line("build_min", "states=%d arcs=%d build_s=%.3f min_s=0 peak_mib=%.1f written=%ld write_s=%.3f",
              net->num_states, net->num_arcs, build_s, peak_mib, written, write_s);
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
