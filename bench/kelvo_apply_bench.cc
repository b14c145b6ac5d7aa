// kelvo applying a saved network to many words, end to end:
//
//   kelvo_apply_bench KELVO WORDLIST NETFILE [QUERIES...]
//
// NETFILE holds the minimal network of the whole WORDLIST
// (wordlist_min_bench WORDLIST --write NETFILE); the queries are
// apply_bench's acceptor queries (bench/apply_queries.h: words of the
// list, one in ten reversed), 1,000,000 by default, one a line in q.txt.
// For each count `kelvo -q -f` runs "load stack NETFILE" and
// "apply up < q.txt > out.txt"; each result line:
//   queries=Q seconds=T words_per_s=W peak_mib=P lines_out=L
// where seconds and peak_mib are kelvo's from start to exit (the load
// included) and lines_out counts the lines of out.txt.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/apply_queries.h"
#include "bench/child_run.h"
#include "bench/harness.h"
#include "bench/word_list.h"

int main(int argc, char **argv) {
  bench::Harness harness("kelvo_apply_bench", argc, argv, {"apply_up"});
  if (harness.stop(3, "KELVO WORDLIST NETFILE [QUERIES...]")) return harness.status();
  const std::string kelvo = argv[1], net = argv[3];
  std::vector<long> counts;
  for (int i = 4; i < argc; i++) counts.push_back(harness.scaled(strtol(argv[i], nullptr, 10)));
  if (counts.empty()) counts.push_back(harness.scaled(1000000));
  const std::string dir = bench::scratch_directory("kelvo_apply_bench");
  if (dir.empty()) return 1;
  // The query files are written first and the word list released before
  // kelvo starts: a child's peak counts what it shared with its parent.
  std::vector<std::string> query_files;
  {
    bench::WordList list;
    if (!list.read(argv[2])) return 1;
    const std::vector<uint32_t> pool = bench::distinct_words(list);
    for (long count : counts) {
      const bench::Queries queries = bench::make_queries(list, pool, static_cast<size_t>(count));
      std::string text;
      for (uint32_t offset : queries.offsets) {
        text += queries.bytes.c_str() + offset;
        text += '\n';
      }
      query_files.push_back(dir + "/q" + std::to_string(count) + ".txt");
      if (!bench::write_text(query_files.back(), text)) return 1;
    }
  }
  const std::string out = dir + "/out.txt", script = dir + "/apply.script";
  int status = 0;
  for (size_t i = 0; i < counts.size(); i++) {
    if (!bench::write_text(script, "load stack " + net + "\napply up < " + query_files[i] + " > " + out + "\n")) {
      return 1;
    }
    const bench::ChildRun run = bench::run_child({kelvo, "-q", "-f", script});
    if (run.status != 0) status = 1;
    long lines = 0;
    if (FILE *file = fopen(out.c_str(), "rb")) {
      for (int c = fgetc(file); c != EOF; c = fgetc(file)) lines += c == '\n';
      fclose(file);
    }
    const long count = counts[i];
    bench::line("apply_up", "queries=%ld seconds=%.3f words_per_s=%.0f peak_mib=%.1f lines_out=%ld", count,
                run.seconds, run.seconds > 0 ? static_cast<double>(count) / run.seconds : 0.0, run.peak_mib, lines);
    remove(query_files[i].c_str());
  }
  for (const std::string &path : {out, script, dir + "/.kelvo_history"}) remove(path.c_str());
  rmdir(dir.c_str());
  return status;
}
