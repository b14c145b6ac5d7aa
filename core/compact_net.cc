/*
 * Decodes a network packed into one byte block, reading states and arcs by byte offset, and keeps
 * one record per destination state asked for. The first byte of the block is a format code that
 * selects the decoding functions stored in the configuration. A caller binds a network with
 * init_comp_conf_net, enters a state, reads arcs until the last one, and turns the decoded
 * destination into a record. Each arc overwrites the label index, flags and location in the
 * configuration, so they must be used before the next read. A corrupt block sets a failure flag
 * that stops decoding until the next init_comp_conf_net.
 */
#include "core/compact_net.h"

#include <new>

#include "core/errors.h"
#include "core/support.h"
#include "core/memory.h"

namespace {

// The records of a configuration: by location, and in the order made.
struct StateTable {
  // Both containers hold the same pointers into conf->state_heap: record_of adds to both together,
  // and empty_records clears both along with the heap.
  vantle::OpenMap<uint32_t, COMPACT_STATE *> by_location{"GET_DEST_STATE"};
  vantle::PodArray<COMPACT_STATE *> in_order{"GET_DEST_STATE"};
};

// COMP_CONF keeps the table as an untyped pointer, so this is the one place that casts it back; it
// is null until make_comp_conf has run.
StateTable *table_of(const COMP_CONF *conf) { return static_cast<StateTable *>(conf->state_table); }

constexpr uint32_t kMax32 = 0xffffffffu;

// Reports a corrupt block once per configuration and stops its decoding.
int corrupt(COMP_CONF *conf, const char *what, uint32_t at) {
  // The flag is tested before it is set, so follow-on errors of the same damage stay silent. The 0
  // returned lets a decoder fail with "return corrupt(...)".
  if (!conf->failed)
    report_error("Corrupt compacted network: %s at byte %lu.", what, static_cast<unsigned long>(at));
  conf->failed = 1;
  return 0;
}

// A variable-length number: 7 bits a byte, highest first, bit 7 "more";
// at most 5 bytes and 32 bits.
int read_varlen(COMP_CONF *conf, uint32_t *position, uint32_t *value) {
  // Works on a copy of the position, so a failure leaves both *position and *value untouched.
  // Example: the bytes 0x81 0x00 give 1, then (1 << 7) | 0 = 128.
  uint32_t at = *position;
  uint64_t number = 0;
  for (int bytes = 1;; bytes++) {
    if (at >= conf->block_size) return corrupt(conf, "a number cut by the end of the block", *position);
    const unsigned byte = conf->block[at++];
    number = (number << 7) | (byte & 0x7f);
    // Tested after each group: the number is at most 32 bits before a shift, so the 64-bit
    // accumulator cannot lose high bits. Five groups could otherwise carry 35 bits.
    if (number > kMax32) return corrupt(conf, "a number beyond 32 bits", *position);
    if (!(byte & 0x80)) break;
    if (bytes == 5) return corrupt(conf, "a number of more than 5 bytes", *position);
  }
  *value = static_cast<uint32_t>(number);
  *position = at;
  return 1;
}

// An unsigned number of width bytes, most significant first.
int read_fixed(COMP_CONF *conf, uint32_t *position, int width, uint32_t *value) {
  const uint32_t at = *position;
  // Compares the bytes left instead of adding width to the offset, because a 32-bit sum near the
  // top of the range would wrap and pass the test.
  if (at > conf->block_size || conf->block_size - at < static_cast<uint32_t>(width))
    return corrupt(conf, "a number cut by the end of the block", at);
  uint32_t number = 0;
  for (int i = 0; i < width; i++) number = (number << 8) | conf->block[at + i];
  *value = number;
  *position = at + static_cast<uint32_t>(width);
  return 1;
}

// Shows that the offset lies in the block, not that a state begins there. The at argument is where
// the number began, for the message. A good destination becomes conf->location, which
// get_conf_dest_state reads.
int checked_destination(COMP_CONF *conf, uint32_t destination, uint32_t at) {
  if (destination >= conf->block_size) return corrupt(conf, "a destination outside the block", at);
  conf->location = destination;
  return 1;
}

// Codes 0-4: the header byte and its 7-bit groups.
int header_groups(COMP_CONF *conf, uint32_t *position) {
  uint32_t at = *position;
  if (at >= conf->block_size) return corrupt(conf, "a header cut by the end of the block", *position);
  unsigned byte = conf->block[at++];
  // Bit 7 says that more bytes follow, bit 6 is final, bit 5 is last, and the low five bits begin
  // the index. Example: 0xC1 0x05 is a final destination, not the last arc, with index (1 << 7) |
  // 5 = 133.
  conf->destination_final = (byte >> 6) & 1;
  conf->last_arc = (byte >> 5) & 1;
  uint64_t index = byte & 0x1f;
  for (int bytes = 1; byte & 0x80; bytes++) {
    if (bytes == 5) return corrupt(conf, "a header of more than 5 bytes", *position);
    if (at >= conf->block_size) return corrupt(conf, "a header cut by the end of the block", *position);
    byte = conf->block[at++];
    index = (index << 7) | (byte & 0x7f);
    if (index > kMax32) return corrupt(conf, "a label index beyond 32 bits", *position);
  }
  conf->label_index = static_cast<uint32_t>(index);
  *position = at;
  return 1;
}

int varlen_destination(COMP_CONF *conf, uint32_t *position) {
  const uint32_t at = *position;
  uint32_t destination;
  return read_varlen(conf, position, &destination) && checked_destination(conf, destination, at);
}

// The width is a template parameter so that each instance has the plain decoder signature and fits
// the destination_decoder pointer.
template <int kWidth>
int fixed_destination(COMP_CONF *conf, uint32_t *position) {
  const uint32_t at = *position;
  uint32_t destination;
  return read_fixed(conf, position, kWidth, &destination) && checked_destination(conf, destination, at);
}

int varlen_number(COMP_CONF *conf, uint32_t *position) {
  return read_varlen(conf, position, &conf->state_number);
}

// Decodes the number in full just to move past it; conf->state_number keeps its value.
int varlen_skip(COMP_CONF *conf, uint32_t *position) {
  uint32_t ignored;
  return read_varlen(conf, position, &ignored);
}

int word_number(COMP_CONF *conf, uint32_t *position) { return read_fixed(conf, position, 4, &conf->state_number); }

int word_skip(COMP_CONF *conf, uint32_t *position) {
  uint32_t ignored;
  return read_fixed(conf, position, 4, &ignored);
}

// Code 99: a 16-bit word, bit 0 final, bit 1 last, the index from bit 2.
int header_word(COMP_CONF *conf, uint32_t *position) {
  uint32_t word;
  // Tested here as well as in read_fixed so that the message speaks of a header. Example of a
  // word: 23 is binary 10111, so final and last are set and the index is 5.
  if (*position >= conf->block_size || conf->block_size - *position < 2)
    return corrupt(conf, "a header cut by the end of the block", *position);
  if (!read_fixed(conf, position, 2, &word)) return 0;
  conf->destination_final = word & 1;
  conf->last_arc = (word >> 1) & 1;
  conf->label_index = word >> 2;
  return 1;
}

// Code 100: last-arc byte, final byte, 4-byte index.
int header_bytes(COMP_CONF *conf, uint32_t *position) {
  const uint32_t at = *position;
  // Six bytes: two flag bytes, where any nonzero value counts as set, and the four of the index.
  if (at >= conf->block_size || conf->block_size - at < 6)
    return corrupt(conf, "a header cut by the end of the block", at);
  conf->last_arc = conf->block[at] != 0;
  conf->destination_final = conf->block[at + 1] != 0;
  *position = at + 2;
  return read_fixed(conf, position, 4, &conf->label_index);
}

// Finds or makes the record of a location. The final argument counts just when the record is made;
// a later call with another value gets the existing record unchanged.
COMPACT_STATE *record_of(COMP_CONF *conf, uint32_t location, bool final) {
  StateTable *table = table_of(conf);
  COMPACT_STATE **found = table->by_location.find(location);
  if (found != nullptr) return *found;
  auto *state = static_cast<COMPACT_STATE *>(cell_alloc(conf->state_heap));
  if (state == nullptr) not_enough_memory("GET_DEST_STATE");
  state->location = location;
  // Locations from 128 up, which need more than one byte in 7-bit groups, are marked far.
  state->flags = (final ? COMPACT_STATE_FINAL : 0) | (location >= 128 ? COMPACT_STATE_FAR : 0);
  // Taken before the push below, so the number is the record's index in in_order; the first record
  // gets 0.
  state->number = static_cast<intptr_t>(table->in_order.size());
  table->by_location.insert(location, state);
  table->in_order.push(state);
  return state;
}

// Invalidates every record pointer handed out so far, and numbering starts again at 0.
void empty_records(COMP_CONF *conf) {
  StateTable *table = table_of(conf);
  table->by_location.clear();
  table->in_order.clear();
  reset_heap(conf->state_heap);
}

// With null decoders, read_compact_arc reports no arc and enter_compact_state skips nothing, so an
// unbound configuration can be walked without effect.
void clear_decoders(COMP_CONF *conf) {
  conf->label_decoder = nullptr;
  conf->destination_decoder = nullptr;
  conf->number_reader = nullptr;
  conf->skip = nullptr;
  conf->width = 0;
  conf->format = -1;
}

// Constant initialization leaves state_table null before any code runs; compact_module_conf relies
// on that to build the tables on first use.
constinit COMP_CONF module_conf = {};

}  // namespace

// Sets up the heap and table of a configuration, in new memory for a null argument, otherwise in
// the caller's struct. That struct is overwritten without being read, so it must not still own a
// heap or table.
COMP_CONF *make_comp_conf(COMP_CONF *conf) {
  if (conf == nullptr) {
    conf = static_cast<COMP_CONF *>(vantle_calloc(1, sizeof(COMP_CONF), "MAKE_COMP_CONF"));
    conf->embedded = 0;
  } else {
    *conf = COMP_CONF{};
    // Tells free_comp_conf that the struct itself belongs to the caller.
    conf->embedded = 1;
  }
  conf->state_heap = init_heap(sizeof(COMPACT_STATE), 128, "Compact states");
  if (conf->state_heap == nullptr) not_enough_memory("INIT_HEAP");
  void *table = vantle_malloc(sizeof(StateTable), "MAKE_COMP_CONF");
  // The table is constructed in memory from vantle_malloc, so it has to be destroyed by an
  // explicit destructor call before vantle_free, as free_comp_conf does.
  conf->state_table = new (table) StateTable();
  clear_decoders(conf);
  return conf;
}

void free_comp_conf(COMP_CONF *conf) {
  if (conf == nullptr) return;
  if (conf->state_table != nullptr) {
    table_of(conf)->~StateTable();
    vantle_free(conf->state_table);
    conf->state_table = nullptr;
  }
  free_heap(conf->state_heap);
  // An embedded struct outlives this call; its null pointers let init_comp_conf_net build it
  // afresh.
  conf->state_heap = nullptr;
  if (!conf->embedded) vantle_free(conf);
}

// Returns 0 for success and 1 for an unknown code, the reverse of the decoders' convention. An
// unknown code leaves the current decoders and format as they were.
int init_compact_net_decoders(COMP_CONF *conf, int code) {
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
      static constexpr COMPACT_DECODER kDestinations[5] = {varlen_destination, fixed_destination<1>,
                                                           fixed_destination<2>, fixed_destination<3>,
                                                           fixed_destination<4>};
      conf->label_decoder = header_groups;
      conf->destination_decoder = kDestinations[code];
      conf->number_reader = varlen_number;
      conf->skip = varlen_skip;
      // Codes 1 to 4 are themselves the byte width of a destination; 0 stands for the
      // variable-length form.
      conf->width = code;
      break;
    }
    case 99:
    case 100:
      conf->label_decoder = code == 99 ? header_word : header_bytes;
      conf->destination_decoder = fixed_destination<4>;
      conf->number_reader = word_number;
      conf->skip = word_skip;
      conf->width = 4;
      break;
    default:
      report_error("init_compact_net_globals: Bad first byte: %d", code);
      return 1;
  }
  conf->format = code;
  return 0;
}

// Binds the configuration to a network and drops the records of the previous one. Returns 0 when
// decoding can begin, 1 after a reported problem; a null network counts as an empty block.
int init_comp_conf_net(COMP_CONF *conf, const NETWORK *net) {
  if (conf->state_table == nullptr) make_comp_conf(conf);
  empty_records(conf);
  clear_decoders(conf);
  // Cleared before the checks below, or a failure left from an earlier network would silence their
  // reports.
  conf->failed = 0;
  conf->block = net != nullptr ? net->compacted_block : nullptr;
  // A missing block or a size that is not positive becomes 0, so the bounds checks need no
  // separate null test.
  conf->block_size = conf->block != nullptr && net->compacted_size > 0 ? static_cast<uint32_t>(net->compacted_size) : 0;
  conf->start = net != nullptr ? net->compacted_start : 0;
  conf->labels = net != nullptr ? net->compacted_labels : nullptr;
  conf->label_count = conf->labels != nullptr && conf->labels->items != nullptr ? conf->labels->len : 0;
  conf->path_counts = net != nullptr && (net->flags & NET_PATH_INDEXED) != 0;
  conf->start_final = net != nullptr && (net->flags & NET_START_FINAL) != 0;
  conf->location = conf->start;
  if (conf->block_size == 0) {
    corrupt(conf, "an empty block", 0);
    return 1;
  }
  if (init_compact_net_decoders(conf, conf->block[0]) != 0) return 1;
  if (conf->start >= conf->block_size) {
    corrupt(conf, "a start state outside the block", conf->start);
    return 1;
  }
  return 0;
}

// Uses the location and final flag left by the latest successful read_compact_arc.
COMPACT_STATE *get_conf_dest_state(COMP_CONF *conf) {
  return record_of(conf, conf->location, conf->destination_final != 0);
}

COMPACT_STATE *comp_conf_start_state(COMP_CONF *conf) { return record_of(conf, conf->start, conf->start_final != 0); }

// In a path-indexed network a number precedes the arcs of a state; this moves *position past it.
// Call it once per state, before the first arc. Returns 0 on failure.
int enter_compact_state(COMP_CONF *conf, uint32_t *position) {
  if (conf->failed) return 0;
  if (!conf->path_counts || conf->skip == nullptr) return 1;
  return conf->skip(conf, position);
}

// Returns 1 for an arc, 0 for no arc, and -1 for a corrupt block. After 1, *position is at the
// next arc, if conf->last_arc is not set.
int read_compact_arc(COMP_CONF *conf, uint32_t *position) {
  if (conf->failed) return -1;
  if (conf->label_decoder == nullptr || *position >= conf->block_size) return 0;
  if (!conf->label_decoder(conf, position)) return -1;
  // An index past the label table means a state without a further arc, and no destination is read.
  // With 10 labels, indexes 0 to 9 are arcs and 10 ends the state.
  if (conf->label_index >= static_cast<uint32_t>(conf->label_count)) return 0;
  if (!conf->destination_decoder(conf, position)) return -1;
  return 1;
}

uint32_t compact_arc_label(const COMP_CONF *conf) {
  if (conf->labels == nullptr || conf->label_index >= static_cast<uint32_t>(conf->label_count)) return NO_LABEL;
  return conf->labels->items[conf->label_index];
}

// Walks depth first and makes a record for each destination reached. The starting location gets
// one here just when an arc leads to it. Visit marks stay in the records, so walking again needs
// them emptied first.
void walk_compact_net_ctx(uint32_t location, COMP_CONF *conf) {
  if (conf == nullptr || conf->state_table == nullptr) return;
  // One frame per state on the current path, as a recursive walk would
  // keep it: the state and where its next arc begins.
  struct Frame {
    uint32_t position;  // next arc of the state, or its location before entering
    bool entered;       // the number a state starts with was skipped
    bool done;          // its last arc was read
  };
  vantle::PodArray<Frame> path("WALK_COMPACT_NET");
  path.push({location, false, false});
  while (!path.empty() && !conf->failed) {
    Frame &frame = path.back();
    if (frame.done) {
      path.pop();
      continue;
    }
    if (!frame.entered) {
      frame.entered = true;
      if (!enter_compact_state(conf, &frame.position)) break;
    }
    const int read = read_compact_arc(conf, &frame.position);
    // Zero ends this state and the walk resumes in its parent; on -1 conf->failed is set and ends
    // the loop.
    if (read <= 0) {
      path.pop();
      continue;
    }
    // Stored before the push below, so nothing is written through the frame reference once the
    // array has grown.
    frame.done = conf->last_arc != 0;
    COMPACT_STATE *destination = get_conf_dest_state(conf);
    // A state with a visit bit set is not entered again, which makes cycles end.
    if ((destination->flags & COMPACT_STATE_VISIT_MASK) == 0) {
      destination->flags |= 1;
      path.push({destination->location, false, false});
    }
  }
}

COMP_CONF *compact_module_conf(void) {
  if (module_conf.state_table == nullptr) make_comp_conf(&module_conf);
  return &module_conf;
}

void walk_compact_net(uint32_t location) { walk_compact_net_ctx(location, compact_module_conf()); }

// Sets the decoders alone; the block and labels of the shared configuration come from
// init_comp_conf_net.
int init_compact_net_globals(int code) { return init_compact_net_decoders(compact_module_conf(), code); }

COMPACT_STATE *get_dest_state(void) { return get_conf_dest_state(compact_module_conf()); }

void reset_compact_states(void) { empty_records(compact_module_conf()); }

// Lists the records in the order made. The array belongs to the configuration, and making or
// emptying records can invalidate it. Without a configuration or table the result is null and
// *count is 0.
COMPACT_STATE *const *comp_conf_states(const COMP_CONF *conf, uint32_t *count) {
  const StateTable *table = conf != nullptr ? table_of(conf) : nullptr;
  *count = table != nullptr ? static_cast<uint32_t>(table->in_order.size()) : 0;
  return table != nullptr ? table->in_order.data() : nullptr;
}
