// Range maps and match tables on generated networks.
//
//   range_map_bench
//
// Scaling: at 1x, 2x and 4x (20,000, 40,000 and 80,000 new symbols; four
// labels a symbol: the symbol, two pairs, and one label in forty an L flag
// of a 20-member list, with two X flags and ten ordinary flags besides),
// the time of the range maps of both sides of a vectorized network of
// those labels, and of the match tables of both sides of a reduced
// network whose full labels they are, in classes of five. Each scale runs
// in a process of its own with a fresh label map, so that symbol ids grow
// with the scale alone. Each time is the best of five builds. Prints each
// time and its ratio to 1x (the goal: 4x costs at most 5x).
//
// Memory: after 100,000 symbols are interned, a reduced network of
// 2,000 classes of five labels over the newest symbols, and its match
// table for the lower side: the bytes the table holds and the peak memory
// its building adds (goal: at most 50 MB).
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/fixtures.h"
#include "bench/harness.h"
#include "calculus/labelset.h"
#include "calculus/range_map.h"
#include "core/alph.h"
#include "core/apply_tables.h"
#include "core/context.h"
#include "core/char_class.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/vector_state.h"
#include "formats/definitions.h"
#include "library/startup.h"

namespace {

int g_symbols = 20000;  // symbols at scale 1, times --scale

using bench::now_seconds;

uint32_t intern(const char *format, int i) { return bench::intern_numbered(format, i); }

uint32_t pair(uint32_t upper, uint32_t lower) {
  uint32_t id = NO_LABEL;
  intern_label_pair(upper, lower, &id);
  return id;
}

// The labels of one scale: symbols of their own, pairs of them, and flags.
std::vector<uint32_t> make_labels(int scale, int symbol_count, std::mt19937 &random) {
  std::vector<uint32_t> symbols, labels;
  for (int i = 0; i < symbol_count; i++) symbols.push_back(intern("s%d_", scale * 1000000 + i));
  for (int i = 0; i < symbol_count; i++) {
    labels.push_back(symbols[i]);
    labels.push_back(pair(symbols[i], symbols[random() % symbol_count]));
    labels.push_back(pair(symbols[random() % symbol_count], symbols[i]));
    if (i % 40 == 0) {
      // An L flag of a list of 20 of the symbols (in label form: a binary
      // list costs its length, the highest id, to enumerate).
      ALPH *list = make_alph(ALPH_LABEL_FORM, 0);
      for (int k = 0; k < 20; k++) sigma_add_to(symbols[random() % symbol_count], list);
      const uint32_t name = intern("List%d", scale * 1000000 + i);
      define_list(name, list, 1);
      char flag[48];
      snprintf(flag, sizeof flag, "@L.List%d@", scale * 1000000 + i);
      uint32_t id;
      intern_utf8_symbol(&id, flag);
      labels.push_back(id);
      if (i / 40 < 2) {
        snprintf(flag, sizeof flag, "@X.List%d@", scale * 1000000 + i);
        intern_utf8_symbol(&id, flag);
        labels.push_back(id);
      }
    }
  }
  for (int k = 0; k < 10; k++) labels.push_back(intern("@U.feature.v%d@", k));
  return labels;
}

// A start state with one arc a label to a final state, vectorized.
NETWORK *vectorized(const std::vector<uint32_t> &labels) {
  NETWORK *net = null_fsm();
  STATE *end = add_state_to_net(net);
  end->flags |= STATE_FINAL;
  for (uint32_t label : labels) add_arc_to_state(net, net->start, label, end);
  net->vectorized_labels = copy_alphabet(net->labels);
  net->vectorized_label_count = net->labels->len;
  net->compacted_labels = alph_inverse_map(net->labels);
  net->start->client = nullptr;
  make_vector_state(net->start, net, net->compacted_labels, net->vectorized_label_count);
  free_state_arcs(net->start, net);
  net->start->vector = static_cast<ARC_VECTOR *>(net->start->client);
  net->start->client = nullptr;
  net->start->flags |= STATE_VECTORIZED;
  net->flags |= NET_HAS_ARC_VECTORS;
  return net;
}

// The labels in classes of five: the labels of a class lead from the start
// to a final state of their own. Reduced.
NETWORK *reduced(const std::vector<uint32_t> &labels) {
  NETWORK *net = null_fsm();
  STATE *target = nullptr;
  for (size_t i = 0; i < labels.size(); i++) {
    if (i % 5 == 0) {
      target = add_state_to_net(net);
      target->flags |= STATE_FINAL;
    }
    add_arc_to_state(net, net->start, labels[i], target);
  }
  reduce_label_set(net);
  return net;
}

double best_range_maps(NETWORK *net) {
  double best = 1e30;
  for (int run = 0; run < 5; run++) {
    free_range_map(net->lower_range_map);
    free_range_map(net->upper_range_map);
    net->lower_range_map = net->upper_range_map = nullptr;
    const double t0 = now_seconds();
    make_net_range_map(net, LOWER);
    make_net_range_map(net, UPPER);
    const double seconds = now_seconds() - t0;
    if (seconds < best) best = seconds;
  }
  return best;
}

double best_match_tables(NETWORK *net) {
  double best = 1e30;
  for (int run = 0; run < 5; run++) {
    const double t0 = now_seconds();
    MATCH_TABLE *lower = make_match_table(net, LOWER);
    MATCH_TABLE *upper = make_match_table(net, UPPER);
    const double seconds = now_seconds() - t0;
    free_match_table(lower);
    free_match_table(upper);
    if (seconds < best) best = seconds;
  }
  return best;
}

// Bytes a match table holds.
size_t table_bytes(const MATCH_TABLE *table) {
  size_t cells = 0, rows = 0, labels = 0;
  for (int32_t c = 0; c < table->count; c++) {
    labels += table->members[c].length;
    if (table->rows[c] == nullptr) continue;
    rows++;
    cells += static_cast<size_t>(table->rows[c]->count);
    for (int32_t k = 0; k < table->rows[c]->count; k++) labels += table->rows[c]->cells[k].span.length;
  }
  return sizeof(MATCH_TABLE) + static_cast<size_t>(table->count) * (sizeof(RANGE_VECTOR *) + sizeof(MATCH_SPAN)) +
         rows * sizeof(RANGE_VECTOR) + cells * sizeof(MATCH_CELL) + labels * sizeof(uint32_t);
}

// Times one scale; run in a child process, so that every scale interns
// its symbols into the same fresh map (ranges are indexed by symbol id).
struct Times {
  double range_s;
  double match_s;
  size_t labels;
};

Times time_scale(int scale) {
  std::mt19937 random(42 + scale);
  const std::vector<uint32_t> labels = make_labels(scale, g_symbols * scale, random);
  NETWORK *net = vectorized(labels);
  Times times{best_range_maps(net), 0, labels.size()};
  free_network(net);
  net = reduced(labels);
  times.match_s = best_match_tables(net);
  free_network(net);
  return times;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("range_map_bench", argc, argv, {"match_table_memory", "scale_1", "scale_2", "scale_4"});
  if (harness.listed()) return 0;
  g_symbols = static_cast<int>(harness.scaled(g_symbols));
  initialize_vantle();
  fsm_settings.verbose = 0;

  // The memory case, in this process's fresh map.
  std::mt19937 random(42);
  for (int i = 0; i < 100000; i++) intern("many%d", i);
  std::vector<uint32_t> symbols, labels;
  for (int i = 0; i < 4000; i++) symbols.push_back(intern("late%d", i));
  for (int i = 0; i < 10000; i++) labels.push_back(pair(symbols[random() % 4000], symbols[random() % 4000]));
  NETWORK *net = reduced(labels);
  bench::reset_peak();
  const long before = bench::resident_kib();
  MATCH_TABLE *table = make_match_table(net, LOWER);
  const long added = bench::peak_kib() - before;
  int32_t classes = 0;
  for (int32_t c = 0; c < table->count; c++) classes += table->members[c].length > 0;
  bench::line("match_table_memory", "labels_interned=%u classes=%d slots=%d held_mb=%.2f peak_added_mib=%.1f",
              LABEL_MAP->count, classes, table->count, table_bytes(table) / 1e6, added > 0 ? added / 1024.0 : 0.0);
  free_match_table(table);
  free_network(net);

  Times base{};
  for (int scale : {1, 2, 4}) {
    int channel[2];
    if (pipe(channel) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      // A fresh Default map with the built-ins only.
      DEFAULT_MAP = make_symbol_map("Default", 0x8000);
      LABEL_MAP = DEFAULT_MAP;
      init_builtin_labels();
      const Times times = time_scale(scale);
      const bool sent = write(channel[1], &times, sizeof times) == static_cast<ssize_t>(sizeof times);
      _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    Times times{};
    const bool got = read(channel[0], &times, sizeof times) == static_cast<ssize_t>(sizeof times);
    close(channel[0]);
    waitpid(child, nullptr, 0);
    if (!got) return 1;
    if (scale == 1) base = times;
    const std::string name = "scale_" + std::to_string(scale);
    bench::line(name.c_str(),
                "symbols=%d labels=%zu range_maps_s=%.5f range_ratio=%.2f match_tab_s=%.5f match_ratio=%.2f",
                g_symbols * scale, times.labels, times.range_s, times.range_s / base.range_s, times.match_s,
                times.match_s / base.match_s);
  }
  return 0;
}
