// kelvo compiling a word list's union from a file and saving it:
//
//   kelvo_regex_file_bench KELVO FILE [LINES]
//
// Writes words.regex, the union "{w1} | {w2} | ... ;" of the first LINES
// lines of FILE (default 100000) as regex_union_bench builds it, and runs
// `kelvo -q -f` on "read regex < words.regex" and "save stack out.fst"
// (case save), and on the read alone (case read). The saved network is
// loaded back to count it. Each result line:
//   words=N states=S arcs=A total_s=T peak_mib=P
// where total_s and peak_mib are kelvo's, from start to exit.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/child_run.h"
#include "bench/harness.h"
#include "bench/union_expression.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_reader.h"
#include "library/startup.h"

int main(int argc, char **argv) {
  bench::Harness harness("kelvo_regex_file_bench", argc, argv, {"save", "read"});
  if (harness.stop(2, "KELVO FILE [LINES]")) return harness.status();
  const std::string kelvo = argv[1];
  const long limit = harness.scaled(argc > 3 ? strtol(argv[3], nullptr, 10) : 100000);
  std::string text;
  long words = 0;
  if (!bench::union_expression(argv[2], limit, &text, &words)) return 1;
  const std::string dir = bench::scratch_directory("kelvo_regex_file_bench");
  if (dir.empty() || !bench::write_text(dir + "/words.regex", text + "\n")) return 1;
  std::string().swap(text);  // released before kelvo starts (see child_run.h)
  const std::string save = dir + "/save.script", read = dir + "/read.script", out = dir + "/out.fst";
  if (!bench::write_text(save, "read regex < " + dir + "/words.regex\nsave stack " + out + "\n") ||
      !bench::write_text(read, "read regex < " + dir + "/words.regex\n")) {
    return 1;
  }
  const bench::ChildRun read_run = bench::run_child({kelvo, "-q", "-f", read});
  const bench::ChildRun save_run = bench::run_child({kelvo, "-q", "-f", save});
  FSM_CONTEXT *library = initialize_vantle();
  fsm_settings.verbose = 0;
  NV *nets = networks_from_file(library, out.c_str());
  const long states = nets != nullptr && nets->len > 0 ? nets->nets[0]->num_states : 0;
  const long arcs = nets != nullptr && nets->len > 0 ? nets->nets[0]->num_arcs : 0;
  if (nets != nullptr) free_nv_and_nets(nets);
  bench::line("read", "words=%ld total_s=%.3f peak_mib=%.1f", words, read_run.seconds, read_run.peak_mib);
  bench::line("save", "words=%ld states=%ld arcs=%ld total_s=%.3f peak_mib=%.1f", words, states, arcs,
              save_run.seconds, save_run.peak_mib);
  for (const std::string &path : {dir + "/words.regex", save, read, out}) remove(path.c_str());
  remove((dir + "/.kelvo_history").c_str());
  rmdir(dir.c_str());
  return read_run.status != 0 || save_run.status != 0 ? 1 : 0;
}
