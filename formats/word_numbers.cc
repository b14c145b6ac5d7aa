#include "formats/word_numbers.h"

#include <cstdint>

#include "calculus/path_index.h"
#include "calculus/range_map.h"
#include "core/apply_tables.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/parse_table.h"
#include "formats/definitions.h"

namespace {

// The numbers of the last word, followed by -1.
vantle::PodArray<int64_t> path_numbers("ADJUST_PATH_INDEX_VECTOR");
int64_t number_count = 0;

void clear_numbers() {
  path_numbers.clear();
  path_numbers.push(-1);
  number_count = 0;
}

void add_path_index(int64_t number) {
  path_numbers.back() = number;
  path_numbers.push(-1);
  number_count++;
}

int64_t path_count(const STATE *state) { return static_cast<uint32_t>(state->client_number); }

bool silent(uint32_t symbol) { return symbol == EPSILON || symbol == ALTCHAIN_SYMBOL || symbol == VECTOR_EPSILON; }

// The input symbol of a label on the side read.
inline uint32_t input_symbol(uint32_t label, int side) {
  if (label < LABEL_MAP->matched) return side == 1 ? LABEL_MAP->lower_match[label] : LABEL_MAP->upper_match[label];
  return side == 1 ? lower_id(label) : upper_id(label);
}

// One state being walked: where the input stands, the continuation after
// a defined network, the running number, and the next arc (and member of
// its class) to take.
struct Frame {
  NETWORK *net;
  const MATCH_TABLE *classes;  // reduced label set: the classes' members
  STATE *state;
  STATE *cont_state;
  NETWORK *cont_net;
  ARC *arc;
  ARC *uncounted;  // without classes: the first arc whose paths number does not count yet
  int32_t member;
  int64_t position;
  int64_t number;
};

const MATCH_TABLE *classes_of(NETWORK *net, int side) {
  if (!(net->flags & NET_REDUCED_LABELSET)) return nullptr;
  return net_match_table(net, side);
}

// Walks the paths that spell the ids from the start state, appending the
// number of every path that ends with the input. Every network walked is
// indexed, so acyclic, and the walk ends; the stack lives on the heap.
void collect_path_numbers(NETWORK *net, const uint32_t *ids, int side) {
  vantle::PodArray<Frame> stack("MAKE_VECTOR");
  auto enter = [&](NETWORK *in, STATE *state, STATE *cont_state, NETWORK *cont_net, int64_t position,
                   int64_t number) {
    // A defined network's final state goes on after it in the network that
    // called it.
    while (final_state_p(state) && cont_state != nullptr) {
      in = cont_net;
      state = cont_state;
      cont_state = nullptr;
      cont_net = nullptr;
    }
    const bool at_end = ids[position] == NO_LABEL;
    if (final_state_p(state)) {
      if (at_end) add_path_index(number);
      number++;
    }
    stack.push({in, classes_of(in, side), state, cont_state, cont_net, state->arcs, state->arcs, 0, position, number});
  };
  enter(net, net->start, nullptr, nullptr, 0, 0);
  while (!stack.empty()) {
    Frame &frame = stack.back();
    if (frame.arc == nullptr) {
      stack.pop();
      continue;
    }
    ARC *arc = frame.arc;
    uint32_t label = arc_label(arc);
    int32_t members = 0;
    const uint32_t *member_labels = nullptr;
    if (frame.classes != nullptr) member_labels = match_table_members(frame.classes, label, &members);
    if (member_labels != nullptr && members > 0) {
      label = member_labels[frame.member];
      if (++frame.member >= members) frame.member = 0, frame.arc = arc->next;
    } else {
      frame.arc = arc->next;
    }
    STATE *destination = arc->destination;
    const uint32_t symbol = input_symbol(label, side);
    if (frame.classes == nullptr) {
      // The paths of the arcs before this one are counted only when a path
      // goes on here: the states of arcs after the last one taken are not
      // read.
      if (!silent(symbol) && symbol != ids[frame.position] &&
          (ids[frame.position] == NO_LABEL || frame.cont_state != nullptr || get_net_definition(symbol) == nullptr))
        continue;
      if (frame.cont_state == nullptr)
        for (const ARC *skipped = frame.uncounted; skipped != arc; skipped = skipped->next)
          frame.number += path_count(skipped->destination);
      frame.uncounted = arc->next;
    }
    // Copies: entering a state may move the stack.
    const Frame here = frame;
    if (here.cont_state == nullptr) frame.number += path_count(destination);
    if (silent(symbol)) {
      enter(here.net, destination, here.cont_state, here.cont_net, here.position, here.number);
    } else if (ids[here.position] == NO_LABEL) {
      continue;
    } else if (symbol == ids[here.position]) {
      enter(here.net, destination, here.cont_state, here.cont_net, here.position + 1, here.number);
    } else if (here.classes == nullptr && here.cont_state == nullptr) {
      // A symbol with a defined network reads that network's words, then
      // goes on at the destination. Only an indexed (so acyclic) network
      // is entered, and never from inside another one, so the walk ends.
      NETWORK *defined = get_net_definition(symbol);
      if (defined != nullptr && defined != net && defined->start != nullptr && !net_not_indexable_p(defined))
        enter(defined, defined->start, destination, here.net, here.position, here.number);
    }
  }
}

}  // namespace

int net_not_indexable_p(NETWORK *net) {
  if (net == nullptr) return 1;
  if ((net->flags & NET_PATH_INDEXED) && !(net->flags & NET_VIRTUAL) && net->start != nullptr &&
      path_count(net->start) >= 1)
    return 0;
  switch (index_net(net)) {
    case PATHS_COUNTED:
      return 0;
    case PATHS_OVERFLOW:
      // The counts are 32-bit: that is the limit.
      report_error("Cannot print paths of a net that has more than\nUINTMAX_MAX (%llu) paths.",
                   static_cast<unsigned long long>(UINT32_MAX));
      return 1;
    case PATHS_LOOP:
      report_error("Cannot print paths of a cyclic net.");
      return 1;
    case PATHS_VIRTUAL:
      report_error("Cannot print paths of a virtual net.");
      return 1;
    default:
      report_error("Cannot print paths of a vectorized net.");
      return 1;
  }
}

int64_t *word_to_numbers(const char *word, NETWORK *net, int side) {
  clear_numbers();
  if (net == nullptr || word == nullptr || (side != 0 && side != 1)) return nullptr;
  PARSE_TABLE *table = get_parse_table(net, side == 1);
  if (table == nullptr) return nullptr;
  PARSE_TABLE *previous = current_parse_table;
  current_parse_table = table;
  const int failed = parse_string(word);
  current_parse_table = previous;
  if (failed != 0 || net_not_indexable_p(net)) return nullptr;
  if (net->start == nullptr || path_count(net->start) == 0) return path_numbers.data();
  // The ids move when the table grows: keep a copy.
  vantle::PodArray<uint32_t> ids("MAKE_VECTOR");
  for (const uint32_t *id = INPUT_SEQ; *id != NO_LABEL; id++) ids.push(*id);
  ids.push(NO_LABEL);
  collect_path_numbers(net, ids.data(), side);
  return path_numbers.data();
}

int64_t path_index_count(void) { return number_count; }

void free_path_index_vector(void) {
  path_numbers.release();
  number_count = 0;
}
