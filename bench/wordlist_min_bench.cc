// Minimal network of a word list.
//
//   wordlist_min_bench FILE [--whole | --batch N] [--write OUT]
//
// Reads FILE (one word a line, UTF-8; empty lines are skipped; default
// /usr/share/dict/american-english-insane, skipped when missing), interns
// each character as a symbol, builds the letter trie of the words through
// the public network functions and minimizes it with min_fsm. The words are
// added in code-point order (they are sorted first), so only the path of
// the last word added can still change; every state off that path is
// finished. By default the finished part is minimized as the trie grows:
// whenever the states added since the last minimization outnumber the
// states kept by it (and two million), min_fsm runs on the whole network
// while a temporary arc with a label of its own hangs at the end of the
// current path, so that no state of the path can be merged with another.
// The arc is removed afterwards and building goes on. The last min_fsm
// runs without it. --whole builds the entire trie first and minimizes once;
// --batch N sets the number of new states that triggers a minimization.
// The trie is deterministic as built, so nothing determinizes it.
// --write OUT saves the minimal network as a binary network file (in the
// Standard format, through save_networks_to_file).
//
// Prints the words and timings on the way and, as its last line,
//   states=N arcs=M build_s=S min_s=S peak_mib=P
// where build_s covers reading, sorting and adding words, min_s every
// min_fsm call, and peak_mib the peak resident memory (VmHWM).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "bench/bench_util.h"
#include "bench/word_list.h"
#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/startup.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "formats/net_file_writer.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

struct Builder {
  NETWORK *net;                   // the network being built
  std::vector<uint32_t> symbol;   // code point -> label id, NO_LABEL until interned
  std::vector<STATE *> path;      // states of the last word added, start first
  std::vector<uint32_t> last;     // labels of the last word added
  std::vector<uint32_t> word;     // labels of the word being added
  uint32_t sentinel;              // label of the temporary arc
  long since_min = 0;             // states added since the last minimization
  long batch;                     // states that trigger a minimization (0: never)
  double min_seconds = 0;         // time spent in min_fsm
  int minimizations = 0;

  uint32_t label_of(uint32_t code) {
    if (code >= symbol.size()) symbol.resize(code + 1, NO_LABEL);
    if (symbol[code] == NO_LABEL) {
      FAT_CHAR name[2] = {static_cast<FAT_CHAR>(code), 0};
      uint32_t id = NO_LABEL;
      intern_symbol_in_map(name, LABEL_MAP, &id);
      symbol[code] = id;
      sigma_add_to(id, net->labels);
      sigma_add_label(id, net->sigma);
    }
    return symbol[code];
  }

  void minimize(bool last_time) {
    const double t0 = now_seconds();
    STATE *end = path.back();
    if (!last_time) {
      STATE *sink = make_state(nullptr, net);
      sink->flags |= STATE_FINAL;
      push_arc(make_arc(sentinel, sink, net), end);
    }
    min_fsm(net, 0);
    if (!last_time) {
      // The temporary arc is the only arc of its state, the end of the
      // last word: freeing it leaves the sink useless until the next
      // minimization, and the network claims neither pruned nor minimized.
      free_state_arcs(end, net);
    }
    since_min = 0;
    minimizations++;
    min_seconds += now_seconds() - t0;
  }

  void add(const unsigned char *text, uint32_t length) {
    word.clear();
    for (const unsigned char *end = text + length; text < end;) word.push_back(label_of(bench::decode_utf8(text, end)));
    size_t common = 0;
    while (common < word.size() && common < last.size() && word[common] == last[common]) common++;
    if (common == word.size() && common == last.size() && !path.empty() && final_state_p(path.back())) return;
    path.resize(common + 1);
    for (size_t i = common; i < word.size(); i++) {
      STATE *next = make_state(nullptr, net);
      push_arc(make_arc(word[i], next, net), path.back());
      path.push_back(next);
    }
    path.back()->flags |= STATE_FINAL;
    since_min += static_cast<long>(word.size() - common);
    last.swap(word);
    if (batch > 0 && since_min >= batch && since_min >= net->num_states - since_min) minimize(false);
  }
};

}  // namespace

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "/usr/share/dict/american-english-insane";
  if (argc < 2 && access(path, R_OK) != 0) {
    printf("usage: %s FILE [--whole | --batch N]; no word list given and %s is missing: skipped\n", argv[0], path);
    return 0;
  }
  long batch = 2000000;
  const char *write_path = nullptr;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--whole") == 0) batch = 0;
    else if (strcmp(argv[i], "--batch") == 0 && i + 1 < argc) batch = strtol(argv[++i], nullptr, 10);
    else if (strcmp(argv[i], "--write") == 0 && i + 1 < argc) write_path = argv[++i];
  }
  initialize_vantle();
  const double t0 = now_seconds();

  // The file is mapped, not copied; a word ends at its line end.
  bench::WordList list;
  if (!list.read(path)) return 1;
  const double t_read = now_seconds();

  Builder builder;
  builder.net = null_fsm();
  builder.batch = batch;
  builder.path.push_back(builder.net->start);
  intern_utf8_symbol(&builder.sentinel, "**bench-sentinel**");
  // The temporary arc's label must be known to the network while it is
  // there; it leaves again before the last minimization.
  sigma_add_to(builder.sentinel, builder.net->labels);
  sigma_add_label(builder.sentinel, builder.net->sigma);
  for (const auto &word : list.words()) builder.add(list.text(word), word.length);
  label_remove_from(builder.net->labels, builder.sentinel);
  sigma_remove_from(builder.net->sigma, builder.sentinel);
  const long trie_states = builder.net->num_states;
  builder.minimize(true);
  const double t_end = now_seconds();
  NETWORK *net = builder.net;
  const double build_s = (t_end - t0) - builder.min_seconds;
  printf("%zu words (%s), read and sorted in %.3f s; %d minimizations; %ld states before the last\n",
         list.words().size(), list.was_sorted() ? "already sorted" : "sorted here", t_read - t0, builder.minimizations,
         trie_states);
  printf("states=%d arcs=%d build_s=%.3f min_s=%.3f peak_mib=%.1f\n", net->num_states, net->num_arcs, build_s,
         builder.min_seconds, peak_kib() / 1024.0);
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
