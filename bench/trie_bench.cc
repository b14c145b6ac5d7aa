// Builds the letter trie of N random words (letters a-z, lengths 3-15,
// fixed seed; N = 1,000,000 unless given as the first argument) through the
// public network functions, twice: with the checked add_arc_to_state and
// add_state_to_net, and with make_state, make_arc and append_arc_to_state
// (and the first once more, now on recycled cells).
// Prints the time of each build and of freeing, the states and arcs, the
// peak resident memory (VmHWM) and the heap bytes per state and per arc.
// Then appends N/5 arcs of distinct labels to one state and rebuilds the
// label alphabet of that network, which take linear time only when neither
// walks the lists it extends.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/fixtures.h"
#include "bench/harness.h"
#include "core/context.h"
#include "core/alph.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "core/network.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

size_t heap_bytes(const char *name) {
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
    if (strcmp(heap->name, name) == 0) return heap_size(heap);
  return 0;
}

// The words, end to end, each ended by a zero byte.
std::vector<char> make_words(long count) {
  std::mt19937_64 random(20240531);
  std::vector<char> text;
  text.reserve(static_cast<size_t>(count) * 10);
  for (long i = 0; i < count; i++) {
    const int length = 3 + static_cast<int>(random() % 13);
    for (int j = 0; j < length; j++) text.push_back(static_cast<char>('a' + random() % 26));
    text.push_back('\0');
  }
  return text;
}

STATE *child(STATE *state, uint32_t label) {
  for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == label) return arc->destination;
  return nullptr;
}

// The trie of the words (each terminated by '\0'); add_child makes the
// state a missing letter leads to, through the functions a user would call.
template <typename AddChild>
NETWORK *build_trie(const std::vector<char> &words, AddChild add_child) {
  NETWORK *net = null_fsm();
  for (size_t i = 0; i < words.size(); i++) {
    STATE *state = net->start;
    for (; words[i] != '\0'; i++) {
      const uint32_t label = static_cast<unsigned char>(words[i]);
      STATE *next = child(state, label);
      if (next == nullptr) next = add_child(net, state, label);
      state = next;
    }
    state->flags |= STATE_FINAL;
  }
  return net;
}

// Checked: add_state_to_net and add_arc_to_state.
NETWORK *build_checked(const std::vector<char> &words) {
  return build_trie(words, [](NETWORK *net, STATE *state, uint32_t label) {
    STATE *next = add_state_to_net(net);
    add_arc_to_state(net, state, label, next);
    return next;
  });
}

// Unchecked: make_state, make_arc and append_arc_to_state.
NETWORK *build_unchecked(const std::vector<char> &words) {
  return build_trie(words, [](NETWORK *net, STATE *state, uint32_t label) {
    STATE *next = make_state(nullptr, net);
    append_arc_to_state(make_arc(label, next, net), state, net);
    return next;
  });
}

void report(const char *what, NETWORK *net, double seconds) {
  const double states = net->num_states, arcs = net->num_arcs;
  bench::line(what, "seconds=%.3f states=%d arcs=%d bytes_per_state=%.1f bytes_per_arc=%.1f peak_mib=%.1f", seconds,
              net->num_states, net->num_arcs, heap_bytes("States") / states, heap_bytes("Arcs") / arcs,
              peak_kib() / 1024.0);
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("trie_bench", argc, argv,
                         {"checked", "free_checked", "unchecked", "free_unchecked", "checked_again", "wide_state",
                          "update_label_alphabet"});
  if (harness.listed()) return 0;
  const long count = harness.scaled(argc > 1 ? strtol(argv[1], nullptr, 10) : 1000000);
  bench::init_bare_toolkit();

  const std::vector<char> words = make_words(count);
  printf("%ld words, %zu bytes of text; sizeof(STATE) %zu, sizeof(ARC) %zu; peak %.1f MiB before building\n", count,
         words.size(), sizeof(STATE), sizeof(ARC), peak_kib() / 1024.0);

  double t0 = now_seconds();
  NETWORK *net = build_checked(words);
  report("checked", net, now_seconds() - t0);
  t0 = now_seconds();
  free_network(net);
  bench::line("free_checked", "seconds=%.3f", now_seconds() - t0);

  t0 = now_seconds();
  net = build_unchecked(words);
  report("unchecked", net, now_seconds() - t0);
  t0 = now_seconds();
  free_network(net);
  bench::line("free_unchecked", "seconds=%.3f", now_seconds() - t0);
  // The first build also paid for the first touch of the heaps' memory.
  t0 = now_seconds();
  net = build_checked(words);
  report("checked_again", net, now_seconds() - t0);
  free_network(net);

  // Arc labels need not be interned for appending: ids past the map count
  // as symbols.
  const uint32_t wide = static_cast<uint32_t>(count / 5);
  net = null_fsm();
  STATE *target = make_state(nullptr, net);
  t0 = now_seconds();
  ARC_INDEX index = {};
  for (uint32_t i = 0; i < wide; i++) append_arc_indexed(&index, make_arc(1000 + i, target, net), net->start, net);
  release_arc_index(&index);
  bench::line("wide_state", "seconds=%.3f arcs=%u", now_seconds() - t0, wide);
  t0 = now_seconds();
  update_label_alphabet(net);
  bench::line("update_label_alphabet", "seconds=%.3f labels=%d", now_seconds() - t0, net->labels->len);
  free_network(net);
  return 0;
}
