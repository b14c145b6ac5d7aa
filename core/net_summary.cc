/*
 * Sizes networks and prints summaries or compacted listings of them. The two size functions add up
 * fixed figures and call each other for the operands of virtual networks; print_net_size puts that
 * size before the counts and, where the network can be indexed, the paths. A compacted network is
 * handled in three passes: a walk from the start collects its state records, each is numbered, and
 * then each is printed. The passes share the module's decoder and one counter, so two listings
 * must not interleave.
 */
#include "core/net_summary.h"

#include "core/alph.h"
#include "core/internal/calculus_hooks.h"
#include "core/context.h"
#include "core/internal/label_map_scope.h"
#include "core/internal/byte_size.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/output_buffer.h"

namespace {

// The fixed figures of the summaries.
constexpr uint64_t kStateBytes = 16;
constexpr uint64_t kArcBytes = 12;
constexpr uint64_t kSlotBytes = 4;
constexpr uint64_t kAlphabetBytes = 16;

// max is the capacity, so unused slots count too: a max of 10 gives 4 * 10 + 16 = 56. A negative
// max counts as 0, since the cast to unsigned would make it huge.
uint64_t alphabet_bytes(const ALPH *alph) {
  if (alph == nullptr) return 0;
  return kSlotBytes * static_cast<uint64_t>(alph->max > 0 ? alph->max : 0) + kAlphabetBytes;
}

// The destination slots of the vectorized states.
uint64_t vector_bytes(const NETWORK *net) {
  const uint64_t slots = net->vectorized_label_count > 0 ? static_cast<uint64_t>(net->vectorized_label_count) : 0;
  uint64_t total = 0;
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    if ((state->flags & STATE_VECTORIZED) && state->vector != nullptr) total += kSlotBytes * slots;
  return total;
}

// Counter of number_compact_state.
intptr_t compact_state_counter = 0;

// Makes the network's label map current until the scope ends.
class MapScope {
 public:
  // The old map is saved before the switch, and the destructor restores it on every way out of the
  // scope.
  explicit MapScope(const NETWORK *net) : previous_(LABEL_MAP) {
    if (net->label_map != nullptr && net->label_map != LABEL_MAP) set_label_map(net->label_map);
  }
  ~MapScope() { vantle::make_label_map_current(previous_); }
  MapScope(const MapScope &) = delete;
  MapScope &operator=(const MapScope &) = delete;

 private:
  SYMBOL_MAP *previous_;
};

}  // namespace

uint64_t net_memory_size(NETWORK *net) {
  if (net == nullptr) return 0;
  // Tested first: the virtual form has its own sum, which comes back here for the operands, so
  // nested virtual networks are summed recursively.
  if (net->flags & NET_VIRTUAL) return virtual_net_memory_size(net);
  uint64_t size = alphabet_bytes(net->sigma) + alphabet_bytes(net->labels);
  if (net->flags & NET_COMPACTED) return size + static_cast<uint64_t>(net->compacted_size > 0 ? net->compacted_size : 0);
  size += kStateBytes * static_cast<uint64_t>(net->num_states > 0 ? net->num_states : 0);
  size += kArcBytes * static_cast<uint64_t>(net->num_arcs > 0 ? net->num_arcs : 0);
  if (net->flags & NET_HAS_ARC_VECTORS) size += vector_bytes(net);
  return size;
}

uint64_t virtual_net_memory_size(NETWORK *net) {
  if (net == nullptr) return 0;
  uint64_t size = kStateBytes * static_cast<uint64_t>(net->num_states > 0 ? net->num_states : 0) +
                  kArcBytes * static_cast<uint64_t>(net->num_arcs > 0 ? net->num_arcs : 0) +
                  alphabet_bytes(net->sigma);
  // alphabet_bytes gives 0 for a null sigma; adding the 16 here makes it count the same as an
  // empty one.
  if (net->sigma == nullptr) size += kAlphabetBytes;
  const VIRTUAL_NET_DATA *data = (net->flags & NET_VIRTUAL) ? net->virtual_data : nullptr;
  const HEAP *heap = data != nullptr ? data->state_heap : nullptr;
  // Added even without a virtual record. With a heap of one block of 100 cells the store comes to
  // 44 + 64 + 16 * 100 + 8 = 1716.
  size += 44;
  if (heap != nullptr) {
    size += 64;
    if (heap->first_block != nullptr && heap->first_block->cells != nullptr)
      for (const HEAP_BLOCK *block = heap->first_block; block != nullptr; block = block->next)
        size += kStateBytes * heap->cells_per_block + 8;
  }
  if (data != nullptr) {
    size += net_memory_size(data->first);
    if (data->second != nullptr) size += net_memory_size(data->second);
  }
  return size;
}

void print_byte_size(uint64_t size, FILE *stream) {
  char text[vantle::kByteSizeText];
  // The formatter takes a signed value, so a larger size is held at INT64_MAX instead of turning
  // negative.
  const long long value = size > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<long long>(size);
  fsm_fprintf(stream != nullptr ? stream : stdout, "%s", vantle::format_byte_size(text, value));
}

void print_net_size(FILE *stream, NETWORK *net) {
  if (net == nullptr) return;
  FILE *out = stream != nullptr ? stream : stdout;
  print_byte_size(net_memory_size(net), out);
  fsm_fprintf(out, ". %lld state%s, %lld arc%s", static_cast<long long>(net->num_states),
              net->num_states == 1 ? "" : "s", static_cast<long long>(net->num_arcs), net->num_arcs == 1 ? "" : "s");
  const bool compacted = (net->flags & NET_COMPACTED) != 0;
  if (!compacted && !(net->flags & NET_HAS_ARC_VECTORS) && calculus_hooks.index_net != nullptr) {
    switch (calculus_hooks.index_net(net)) {
      case 1: fsm_fprintf(out, ", more than %llu paths", 4294967295ULL); break;
      case 2: fsm_fprintf(out, ", Circular"); break;
      case 3: fsm_fprintf(out, ", Virtual"); break;
      case 0: {
        // Valid only after index_net has returned 0, as the indexing is what leaves the count in
        // the client word.
        const unsigned long long paths =
            net->start != nullptr ? static_cast<uint32_t>(net->start->client_number) : 0;
        fsm_fprintf(out, ", %llu path%s", paths, paths == 1 ? "" : "s");
        break;
      }
      default: break;
    }
  }
  fsm_fprintf(out, compacted ? ". Compacted.\n" : ".\n");
  if (net->label_map != nullptr && net->label_map != DEFAULT_MAP)
    fsm_fprintf(out, " Label Map: %s.\n", net->label_map->name != nullptr ? net->label_map->name : "");
}

void start_state_first(NETWORK *net) {
  if (net == nullptr || net->start == nullptr || net->states == net->start) return;
  // link is the address of the pointer leading to the current state, so no previous state is
  // tracked. For the list a, b, S, c with start S it stops at b's next; b is joined to c before
  // S's own next is overwritten, giving S, a, b, c.
  STATE **link = &net->states;
  while (*link != nullptr && *link != net->start) link = &(*link)->next;
  if (*link == nullptr) return;  // the start is not in the list
  *link = net->start->next;
  net->start->next = net->states;
  net->states = net->start;
  net->flags &= ~NET_SORTED_STATES;
}

void number_compact_state(COMPACT_STATE *state) {
  if (state != nullptr) state->number = compact_state_counter++;
}

void print_compact_state(COMPACT_STATE *state) {
  if (state == nullptr) return;
  COMP_CONF *conf = compact_module_conf();
  struct Arc {
    uint32_t label;
    const COMPACT_STATE *destination;
  };
  // The arcs are gathered before anything is printed, so a corrupt state leaves no half line in
  // the output buffer.
  vantle::PodArray<Arc> arcs("PRINT_COMPACT_STATE");
  uint32_t position = state->location;
  bool corrupt = !enter_compact_state(conf, &position);
  while (!corrupt) {
    const int read = read_compact_arc(conf, &position);
    corrupt = read < 0;
    // Zero ends the list without an arc and a negative value marks corruption. last_arc is tested
    // only after the push, so that the last arc is kept.
    if (read <= 0) break;
    arcs.push({compact_arc_label(conf), get_conf_dest_state(conf)});
    if (conf->last_arc) break;
  }
  if (corrupt) return;  // reported once; the printing stops
  state_name_out(state->number, (state->flags & COMPACT_STATE_FINAL) != 0);
  string_out(": ");
  if (output_buffer.length < 6) spaces_out(6 - output_buffer.length);
  if (arcs.empty()) {
    string_out("(no arcs)");
    flush_word_out(stdout, 0, 72);
  }
  for (size_t i = 0; i < arcs.size(); i++) {
    label_out(arcs[i].label, 0);
    string_out(" -> ");
    state_name_out(arcs[i].destination->number, (arcs[i].destination->flags & COMPACT_STATE_FINAL) != 0);
    char_out(i + 1 < arcs.size() ? ',' : '.');
    flush_word_out(stdout, 0, 72);
  }
  end_line_out(72, stdout);
}

void print_compacted_net(NETWORK *net) {
  if (net == nullptr || !(net->flags & NET_COMPACTED)) return;
  MapScope scope(net);
  COMP_CONF *conf = compact_module_conf();
  if (init_comp_conf_net(conf, net) == 0) {
    COMPACT_STATE *start = comp_conf_start_state(conf);
    start->flags |= 1;
    walk_compact_net(start->location);
    uint32_t count;
    COMPACT_STATE *const *states = comp_conf_states(conf, &count);
    compact_state_counter = 0;
    // All states are numbered before the first is printed, because an arc names its destination by
    // number and may lead to a state later in the list.
    for (uint32_t i = 0; i < count; i++) number_compact_state(states[i]);
    for (uint32_t i = 0; i < count && !conf->failed; i++) print_compact_state(states[i]);
  }
  // The records go back with their heap and table.
  free_comp_conf(conf);
}
