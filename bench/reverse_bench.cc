// Reversal and word listing on the networks of a word list.
//
//   reverse_bench min NET_FILE
//     Loads the network of NET_FILE (the minimal network of a word list,
//     as wordlist_min_bench --write saves it) and reverses it with
//     minimization (reverse_fsm (net, 0, 1)). Last line:
//       states=N arcs=M load_s=S rev_s=S peak_mib=P
//     with the reversed network's size, the reversal's wall time (the
//     minimization included) and the process's peak resident memory.
//
//   reverse_bench words NET_FILE WORD_LIST
//     Lists every word of the network with print_fsm_words into a sink
//     that only counts (timed), then once more into memory, and checks the
//     words, sorted, against the word list sorted in byte order. Last line:
//       words=N bytes=B list_s=S words_per_s=W ns_per_byte=X same=yes|no
//
//   reverse_bench trie WORD_LIST N...
//     For each N, builds the trie of the first N words (byte order) and
//     reverses it without minimization (best of three), one line each:
//       words=N states=S arcs=A rev_s=S ns_per_arc=X
//
// bench/compare_reverse.sh runs all three and the OpenFst counterpart of
// the first (bench/openfst/reverse_openfst.cc).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/word_list.h"
#include "bench/word_trie.h"
#include "calculus/reverse.h"
#include "calculus/words.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_reader.h"
#include "library/startup.h"

namespace {

int g_repeats = 3;  // --repeats
const bench::Harness *g_harness = nullptr;

long g_scaled(long n) { return g_harness->scaled(n); }

using bench::now_seconds;

NETWORK *load(FSM_CONTEXT *context, const char *path) {
  NV *nv = networks_from_file(context, path);
  if (nv == nullptr || nv->len < 1 || nv->nets[0] == nullptr) {
    fprintf(stderr, "%s: not loaded\n", path);
    exit(1);
  }
  NETWORK *net = nv->nets[0];
  nv->nets[0] = nullptr;
  free_nv_and_nets(nv);
  return net;
}

struct Counter {
  long words = 0;
  long bytes = 0;
};

void count_word(const char *word, void *target) {
  auto *counter = static_cast<Counter *>(target);
  counter->words += 1;
  counter->bytes += static_cast<long>(strlen(word)) + 1;
}

struct Store {
  std::string text;             // the words, each ended by a zero byte
  std::vector<size_t> offsets;  // where each starts
};

void store_word(const char *word, void *target) {
  auto *store = static_cast<Store *>(target);
  store->offsets.push_back(store->text.size());
  store->text.append(word);
  store->text.push_back('\0');
}

int run_min(FSM_CONTEXT *context, const char *path) {
  const double t0 = now_seconds();
  NETWORK *net = load(context, path);
  const double t1 = now_seconds();
  reverse_fsm(net, 0, 1);
  const double t2 = now_seconds();
  bench::line("min", "states=%d arcs=%d load_s=%.3f rev_s=%.3f peak_mib=%.1f", net->num_states, net->num_arcs, t1 - t0,
              t2 - t1, bench::peak_kib() / 1024.0);
  free_network(net);
  return 0;
}

int run_words(FSM_CONTEXT *context, const char *path, const char *list_path) {
  NETWORK *net = load(context, path);
  Counter counter;
  int64_t listed = 0;
  const double t0 = now_seconds();
  print_fsm_words(net, 1, -1, UPPER, nullptr, &listed, &counter, 0, 0, 0, count_word);
  const double seconds = now_seconds() - t0;

  Store store;
  store.offsets.reserve(static_cast<size_t>(listed));
  print_fsm_words(net, 1, -1, UPPER, nullptr, nullptr, &store, 0, 0, 0, store_word);
  const char *text = store.text.data();
  std::sort(store.offsets.begin(), store.offsets.end(),
            [text](size_t a, size_t b) { return strcmp(text + a, text + b) < 0; });
  bench::WordList list;
  if (!list.read(list_path)) return 1;
  std::vector<std::string> expected;  // distinct words in byte order
  for (const auto &word : list.words()) {
    std::string item(reinterpret_cast<const char *>(list.text(word)), word.length);
    if (expected.empty() || expected.back() != item) expected.push_back(std::move(item));
  }
  bool same = expected.size() == store.offsets.size();
  for (size_t i = 0; same && i < expected.size(); i++) same = expected[i] == text + store.offsets[i];
  bench::line("words", "words=%lld bytes=%ld list_s=%.3f words_per_s=%.0f ns_per_byte=%.2f same=%s",
              static_cast<long long>(listed), counter.bytes, seconds, listed / seconds, seconds * 1e9 / counter.bytes,
              same ? "yes" : "no");
  free_network(net);
  return 0;
}

int run_trie(const char *list_path, int argc, char **argv) {
  bench::WordList list;
  if (!list.read(list_path)) return 1;
  for (int i = 0; i < argc; i++) {
    const size_t count = static_cast<size_t>(g_scaled(strtol(argv[i], nullptr, 10)));
    NETWORK *trie = bench::word_trie(list, count);
    double best = 1e30;
    int states = 0, arcs = 0;
    for (int run = 0; run < g_repeats; run++) {
      NETWORK *net = copy_fsm(trie);
      const double t0 = now_seconds();
      reverse_fsm(net, 0, 0);
      best = std::min(best, now_seconds() - t0);
      states = net->num_states;
      arcs = net->num_arcs;
      free_network(net);
    }
    bench::line("trie", "words=%zu states=%d arcs=%d rev_s=%.4f ns_per_arc=%.1f", std::min(count, list.words().size()),
                states, arcs, best, best * 1e9 / arcs);
    free_network(trie);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("reverse_bench", argc, argv, {"min", "words", "trie"}, 3);
  if (harness.listed()) return 0;
  g_repeats = harness.repeats();
  g_harness = &harness;
  if (harness.stop(2, "min NET_FILE | words NET_FILE WORD_LIST | trie WORD_LIST N...")) return harness.status();
  FSM_CONTEXT *context = initialize_vantle();
  fsm_settings.verbose = 0;
  set_encodings({.in = CHAR_ENC_UTF_8, .out = CHAR_ENC_UTF_8}, context);
  if (strcmp(argv[1], "min") == 0) return run_min(context, argv[2]);
  if (strcmp(argv[1], "words") == 0 && argc > 3) return run_words(context, argv[2], argv[3]);
  if (strcmp(argv[1], "trie") == 0) return run_trie(argv[2], argc - 3, argv + 3);
  fprintf(stderr, "%s: unknown mode %s\n", argv[0], argv[1]);
  return 2;
}
