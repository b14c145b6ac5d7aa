// Writing and reading the AT&T text format on the minimal network of a
// word list.
//
//   att_bench WORDFILE OUTDIR
//
// Builds the minimal network of WORDFILE (fopen_text_file and
// word_file_to_fsm, as users read a word list), writes it as OUTDIR/net.att
// with its symbol file OUTDIR/net.syms, reads the text back with the symbol
// file as label map, and prints, as its last line,
//   states=N arcs=M write_s=S text_bytes=B read_s=S read_states=N read_arcs=M peak_mib=P
// bench/compare_att.sh compiles the written text with OpenFst's tools.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "bench/harness.h"
#include "core/context.h"
#include "core/network.h"
#include "formats/att_text.h"
#include "formats/text_input.h"
#include "formats/text_net.h"
#include "library/startup.h"

int main(int argc, char **argv) {
  bench::Harness harness("att_bench", argc, argv, {"write_read"});
  if (harness.stop(2, "WORDFILE OUTDIR")) return harness.status();
  initialize_vantle();
  fsm_settings.verbose = 0;
  int saved = 0, detected = 0;
  FILE *file = fopen_text_file(argv[1], &saved, &detected);
  if (file == nullptr) return 1;
  NETWORK *net = word_file_to_fsm(file, nullptr);
  fclose_text_file(file, argv[1], saved, detected);

  const std::string text_path = std::string(argv[2]) + "/net.att", symbols_path = std::string(argv[2]) + "/net.syms";
  FILE *text = fopen(text_path.c_str(), "w");
  FILE *symbols = fopen(symbols_path.c_str(), "w");
  if (text == nullptr || symbols == nullptr) {
    perror(argv[2]);
    return 1;
  }
  const double t0 = bench::now_seconds();
  const int status = network_to_ATT_file(net, text, symbols, nullptr);
  fclose(text);
  fclose(symbols);
  const double write_s = bench::now_seconds() - t0;
  if (status != 0) return 1;
  struct stat info;
  stat(text_path.c_str(), &info);

  text = fopen(text_path.c_str(), "r");
  symbols = fopen(symbols_path.c_str(), "r");
  const double t1 = bench::now_seconds();
  NETWORK *back = network_from_ATT_file(text, 1, symbols, nullptr, nullptr);
  const double read_s = bench::now_seconds() - t1;
  fclose(text);
  fclose(symbols);
  if (back == nullptr) return 1;
  bench::line("write_read",
              "states=%d arcs=%d write_s=%.3f text_bytes=%lld read_s=%.3f read_states=%d read_arcs=%d peak_mib=%.1f",
              net->num_states, net->num_arcs, write_s, static_cast<long long>(info.st_size), read_s, back->num_states,
              back->num_arcs, bench::peak_kib() / 1024.0);
  free_network(back);
  free_network(net);
  return 0;
}
