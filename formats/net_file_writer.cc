#include "formats/net_file_writer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "calculus/flag_elimination.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/config.h"
#include "core/containers.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/flags.h"
#include "core/internal/label_map_scope.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/props.h"
#include "core/startup.h"
#include "formats/definitions.h"
#include "formats/internal/write_errors.h"
#include "formats/net_file.h"
#include "formats/net_file_header.h"
#include "formats/progress_bar.h"

namespace {

static_assert(NET_FILE_PROGRESS_ARCS == vantle::kProgressArcs, "one threshold for reading and writing");

using vantle::OpenSet;
using vantle::PodArray;

// A set of label ids.
class StampedSet {
 public:
  bool contains(uint32_t id) const { return table_.contains(id); }
  void insert(uint32_t id) { table_.set(id, 1); }

 private:
  vantle::StampedTable<uint8_t> table_{"MAKE_ALPH"};
};

constexpr uint32_t kStoredDefinitionOnly = 1u << 19;  // stored bit of a network saved only as a definition
constexpr const char *kDateUnknown = "Date unknown";
constexpr FAT_CHAR kCopyrightNoticeKey[] = {'C', 'O', 'P', 'Y', 'R', 'I', 'G', 'H', 'T', '-',
                                            'N', 'O', 'T', 'I', 'C', 'E', 0};

// ---------------------------------------------------------------------------
// The record being written, for the slot-2 writer, which the record writer
// calls through the hook table with only the file in hand.

struct RecordSession {
  BINARY_OUTPUT *out;                  // the record's output
  const PodArray<uint32_t> *index_of;  // label id -> label index
  int64_t arcs;                        // arcs met by the counting walk
};

RecordSession *record_session = nullptr;

// ---------------------------------------------------------------------------
// Walking a network's states depth first through the arc iterator.

// A state whose arcs are still being walked and the iterator's position in
// them.
struct WalkFrame {
  STATE *state;
  uintptr_t position;
};

// Depth-first walk from the start state in the order of the arc section:
// after an arc whose destination is reached for the first time and has
// arcs, that destination's arcs, then the rest of the state's arcs. Plain
// arc lists are followed directly, anything else through the arc
// iterator. An explicit stack of states whose arcs are still being walked.
class StateWalk {
 public:
  explicit StateWalk(NETWORK *net)
      : net_(net), frames_("Arcs to write"), plain_((net->flags & (NET_HAS_ARC_VECTORS | NET_VIRTUAL)) == 0) {
    iterator_ = {};
    init_arc_iterator(&iterator_, net);
  }
  ~StateWalk() { free_arc_iterator(&iterator_); }
  StateWalk(const StateWalk &) = delete;
  StateWalk &operator=(const StateWalk &) = delete;

  // visit(label, destination, final, last) -> true when the destination is
  // reached for the first time; after it, descended(has_arcs) says whether
  // its arcs come next.
  template <typename Visit, typename Descended>
  void run(Visit visit, Descended descended) {
    frames_.clear();
    current_ = nullptr;
    WalkFrame first;
    if (open(net_->start, &first)) frames_.push(first);
    while (!frames_.empty()) {
      WalkFrame &top = frames_.back();
      ARC *arc;
      int last = 0;
      bool final;
      if (plain_) {
        // Plain lists need no iterator.
        arc = reinterpret_cast<ARC *>(top.position);
        top.position = reinterpret_cast<uintptr_t>(arc->next);
        last = arc->next == nullptr;
        final = final_state_p(arc->destination) != 0;
      } else {
        select(top.state);
        arc = next_arc(&iterator_, &top.position, &last);
        if (arc == nullptr) {
          frames_.pop();
          continue;
        }
        final = iterator_.destination_final != 0;
      }
      const uint32_t label = arc_label(arc);
      STATE *destination = arc->destination;
      if (last) frames_.pop();
      if (!visit(label, destination, final, last != 0)) continue;
      WalkFrame next;
      const bool has_arcs = open(destination, &next);
      descended(has_arcs);
      if (has_arcs) frames_.push(next);
    }
  }

 private:
  // Readies a frame for the state; false when it has no arcs.
  bool open(STATE *state, WalkFrame *frame) {
    frame->state = state;
    if (plain_) {
      // The states the arcs lead to are fetched together: the walk reads
      // each of them next.
      for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) __builtin_prefetch(arc->destination);
      frame->position = reinterpret_cast<uintptr_t>(state->arcs);
      return state->arcs != nullptr;
    }
    int last = 0;
    start_arc_walk(&iterator_, state, &frame->position, &last);
    current_ = state;
    uintptr_t peek = frame->position;
    return next_arc(&iterator_, &peek, &last) != nullptr;
  }
  // Points the iterator at the state's arcs again (a vectorized state
  // keeps its table in the iterator).
  void select(STATE *state) {
    if (state == current_) return;
    uintptr_t ignored = 0;
    int last = 0;
    start_arc_walk(&iterator_, state, &ignored, &last);
    current_ = state;
  }

  NETWORK *net_;
  ARC_ITERATOR iterator_;
  PodArray<WalkFrame> frames_;
  bool plain_;  // every state holds a plain arc list
  STATE *current_ = nullptr;
};

// ---------------------------------------------------------------------------
// Characters.

bool wide_string_p(const FAT_CHAR *string) {
  for (const FAT_CHAR *c = string; c != nullptr && *c != 0; c++)
    if (*c > 0xFFFF) return true;
  return false;
}

// Whether a property key or string value (at any depth) holds a character
// above U+FFFF.
bool wide_props_p(const NETWORK *net) {
  PodArray<const SEQUENCE *> pending("WRITE_HEADER");
  for (const PROP *prop = net->props; prop != nullptr; prop = prop->next) {
    if (wide_string_p(prop->key)) return true;
    const OBJECT *value = prop->value;
    if (value == nullptr) continue;
    if (value->type == OBJECT_STRING && wide_string_p(value->value.string)) return true;
    if (value->type == OBJECT_SYMBOL && value->value.symbol != nullptr && wide_string_p(value->value.symbol->name))
      return true;
    if ((value->type == OBJECT_ARRAY || value->type == OBJECT_LIST) && value->value.sequence != nullptr)
      pending.push(value->value.sequence);
  }
  while (!pending.empty()) {
    const SEQUENCE *sequence = pending.pop();
    for (int32_t i = 0; i < sequence->count; i++) {
      switch (sequence->type) {
        case OBJECT_STRING:
        case OBJECT_SYMBOL:
          if (wide_string_p(sequence->items.strings[i])) return true;
          break;
        case SYMBOL_PACKAGE_TYPE:
          if (sequence->items.package != nullptr && sequence->items.package->names != nullptr &&
              wide_string_p(sequence->items.package->names[i]))
            return true;
          break;
        case OBJECT_ARRAY:
        case OBJECT_LIST:
          if (sequence->items.sequences[i] != nullptr) pending.push(sequence->items.sequences[i]);
          break;
        case SEQUENCE_OF_OBJECTS: {
          const OBJECT *object = sequence->items.objects[i];
          if (object == nullptr) break;
          if (object->type == OBJECT_STRING && wide_string_p(object->value.string)) return true;
          if (object->type == OBJECT_SYMBOL && object->value.symbol != nullptr &&
              wide_string_p(object->value.symbol->name))
            return true;
          if ((object->type == OBJECT_ARRAY || object->type == OBJECT_LIST) && object->value.sequence != nullptr)
            pending.push(object->value.sequence);
          break;
        }
        default:
          break;
      }
    }
  }
  return false;
}

bool wide_net_p(NETWORK *net) {
  vantle::LabelMapScope scope(net);
  return sigma_has_wide_chars_p(net) || wide_props_p(net);
}

// Appends the string in the output encoding (characters outside
// ISO-8859-1 as '?' there).
void append_thin(PodArray<char> &text, const FAT_CHAR *string) {
  for (const FAT_CHAR *c = string; c != nullptr && *c != 0; c++) {
    if (fsm_context.out_encoding == CHAR_ENC_UTF_8) {
      unsigned char bytes[8];
      if (utf8_encode_char(*c, bytes, bytes + sizeof bytes) != UTF8_OK) continue;
      for (int i = 0; i < utf8_char_length(*c); i++) text.push(static_cast<char>(bytes[i]));
    } else {
      text.push(*c <= 0xFF ? static_cast<char>(*c) : '?');
    }
  }
}

// ---------------------------------------------------------------------------
// The header.

void store_text(char **buffer, size_t *capacity, const char *text, size_t length) {
  adjust_string_buffer(length + 1, buffer, capacity);
  memcpy(*buffer, text, length);
  (*buffer)[length] = 0;
}

void put_padded_text(const char *text, size_t length, BINARY_OUTPUT *out) {
  for (size_t i = 0; i < length; i++) put_byte(static_cast<unsigned char>(text[i]), out);
  if (length % 2 == 1) put_byte(0, out);
}

// Writes the header and the zeroed location table, and fills the current
// header. False after an error.
bool write_header(BINARY_OUTPUT *out, FSM_CONTEXT *context, int32_t net_count, NETWORK *first, int mode,
                  bool wide) {
  const int type = mode == NET_FILE_MODE_PLAIN ? NET_FILE_OLD_STANDARD : NET_FILE_STANDARD;
  const int char_size = mode == NET_FILE_MODE_PLAIN || !wide ? 2 : 4;
  int64_t seconds = 0;
  char date[256];
  if (file_clock_now(&seconds) != 0) {
    report_warning("utc_time_ptr: Cannot determine local time.");
    seconds = static_cast<int64_t>(earliest_file_date);
    strcpy(date, kDateUnknown);
  } else {
    format_file_date(seconds, date, sizeof date);
    if (date[0] == 0) {
      report_warning("write_header: Cannot determine local time.");
      strcpy(date, kDateUnknown);
    }
  }
  const size_t date_length = strlen(date);
  const size_t copyright_location = 20 + date_length + date_length % 2;
  if (copyright_location >= 256) {
    report_error("write_header: Bad copyright location: %d", static_cast<int>(copyright_location));
    return false;
  }
  PodArray<char> copyright("adjust_string_buffer");
  const OBJECT *notice = first != nullptr ? get_prop_value(first, kCopyrightNoticeKey) : nullptr;
  if (notice != nullptr && notice->type == OBJECT_STRING) {
    append_thin(copyright, notice->value.string);
  } else {
    const time_t time = static_cast<time_t>(seconds);
    struct tm broken;
    char year[32] = "";
    if (gmtime_r(&time, &broken) != nullptr) strftime(year, sizeof year, "%Y", &broken);
    char prefix[64];
    snprintf(prefix, sizeof prefix, "Copyright (c) %s by ", year);
    for (const char *c = prefix; *c != 0; c++) copyright.push(*c);
    const CONFIG *config = fsm_read_rcfile();
    const char *owner = config != nullptr && config->copyright_owner != nullptr ? config->copyright_owner : "";
    for (const char *c = owner; *c != 0; c++) copyright.push(*c);
  }
  const size_t header_length = copyright_location + copyright.size() + copyright.size() % 2;
  if (header_length > 0xFFFF) {
    report_error("write_header: Bad header length: %d", static_cast<int>(header_length));
    return false;
  }
  put_long(0, out);
  put_byte(type, out);
  put_byte(0, out);
  put_byte(static_cast<int>(copyright_location), out);
  put_long(seconds_to_file_date(seconds), out);
  put_byte(static_cast<int>((header_length >> 8) & 0xff), out);
  put_byte(static_cast<int>(header_length & 0xff), out);
  for (int shift = 16; shift >= 0; shift -= 8) put_byte((net_count >> shift) & 0xff, out);
  put_byte(0, out);
  put_byte(char_size == 4 ? 4 : 0, out);
  put_byte(0, out);
  put_byte(0, out);
  put_padded_text(date, date_length, out);
  put_padded_text(copyright.data(), copyright.size(), out);
  for (int32_t i = 0; i < net_count; i++) put_long(0, out);

  HEADER *header = &context->current_header;
  header->file_length = 0;
  header->file_type = static_cast<uint8_t>(type);
  header->file_version = 0;
  header->copyright_location = static_cast<uint8_t>(copyright_location);
  header->write_date = file_date_to_seconds(seconds_to_file_date(seconds));
  header->header_length = static_cast<uint16_t>(header_length);
  header->net_count = static_cast<uint32_t>(net_count);
  header->reserved = 0;
  header->char_size = static_cast<uint8_t>(char_size);
  header->reserved2[0] = header->reserved2[1] = 0;
  ensure_loc_space(header, net_count);
  for (int32_t i = 0; i < net_count; i++) header->locations[i] = 0;
  store_text(&header->date_text, &header->date_capacity, date, date_length);
  store_text(&header->copyright_text, &header->copyright_capacity, copyright.data(), copyright.size());
  header->written = 1;
  return !out->failed;
}

// ---------------------------------------------------------------------------
// Lists and definitions.

const FAT_CHAR *symbol_name(uint32_t id) {
  if (id >= LABEL_MAP->count) return nullptr;
  const LABEL *label = LABEL_MAP->items[id];
  return label != nullptr && label->arity == 1 ? label->name : nullptr;
}

FAT_STRING copy_symbol_name(uint32_t id) {
  const FAT_CHAR *name = symbol_name(id);
  static const FAT_CHAR kEmpty[] = {0};
  return copy_fat_string(name != nullptr ? name : kEmpty);
}

// The sigma's ids in ascending order, in either form.
void sigma_ids(const ALPH *sigma, PodArray<uint32_t> &ids) {
  ids.clear();
  if (sigma == nullptr) return;
  if (sigma->type == ALPH_BINARY_FORM) {
    for (int32_t id = 0; id < sigma->len; id++)
      if (sigma->items[id] != 0) ids.push(static_cast<uint32_t>(id));
    return;
  }
  for (int32_t i = 0; i < sigma->len; i++) ids.push(sigma->items[i]);
  std::sort(ids.begin(), ids.end());
  ids.resize(static_cast<size_t>(std::unique(ids.begin(), ids.end()) - ids.begin()));
}

// ---------------------------------------------------------------------------
// One record.

struct RecordTables {
  PodArray<uint32_t> uses{"MAKE_SYMBOL_TALLY"};   // label id -> arcs with it
  PodArray<uint32_t> used{"MAKE_SYMBOL_TALLY"};   // the ids used, later in label-index order
  PodArray<uint32_t> index_of{"MAKE_ALPH"};       // label id -> label index
  PodArray<uint32_t> atom_of{"MAKE_ALPH"};        // symbol id -> atom number, NO_LABEL for none
  PodArray<uint32_t> atoms{"MAKE_ALPH"};          // symbol id of each atom from 2
};

// Why a network cannot be walked here, or null.
const char *unwritable_form(const NETWORK *net) {
  if (net->flags & NET_COMPACTED) return "compacted";
  if (net->flags & NET_VIRTUAL) return "virtual";
  if ((net->flags & NET_HAS_ARC_VECTORS) && sigma_member(net->sigma, VECTOR_EPSILON)) return "vectorized";
  if (net->start == nullptr) return "empty";
  return nullptr;
}

// Prunes a plain network unless it is marked pruned.
void prepare_states(NETWORK *net) {
  if (!(net->flags & NET_PRUNED) && !(net->flags & (NET_HAS_ARC_VECTORS | NET_SHARED_ARC_LISTS))) prune_fsm(net, 0);
}

// After the counting walk of a pruned plain network, whose states are all
// reachable: its counters must agree with what the walk met.
void check_counts(NETWORK *net, int32_t states, int64_t arcs) {
  if (!(net->flags & NET_PRUNED) || (net->flags & (NET_HAS_ARC_VECTORS | NET_SHARED_ARC_LISTS))) return;
  if (states != net->num_states) {
    prog_alert("prepare_states", "Wrong state count.\n");
    net->num_states = states;
  }
  if (arcs != net->num_arcs) {
    prog_alert("prepare_states", "Wrong arc count.\n");
    net->num_arcs = static_cast<int32_t>(arcs);
  }
}

// Whether every state of the list is reachable and holds a plain list of
// its own arcs, so that the counting can follow the list.
bool list_walkable(const NETWORK *net) {
  return (net->flags & NET_PRUNED) && !(net->flags & (NET_HAS_ARC_VECTORS | NET_SHARED_ARC_LISTS));
}

// The counting walk of a list-walkable network: states, arcs and label
// uses in list order (the arc writer numbers the states).
void count_and_tally(NETWORK *net, RecordTables &t, int32_t *states, int64_t *arcs) {
  t.uses.resize_zeroed(LABEL_MAP->count);
  t.used.clear();
  int32_t state_count = 0;
  int64_t count = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state->client_number = -1;
    state_count++;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      count++;
      const uint32_t label = arc_label(arc);
      if (label < t.uses.size() && t.uses[label]++ == 0) t.used.push(label);
    }
  }
  net->start->client_number = 0;
  *states = state_count;
  *arcs = count;
}

// The counting walk of any other network: numbers the states reachable from the start in the
// order of the arc section and tallies the labels of their arcs.
void number_and_tally(NETWORK *net, RecordTables &t, int32_t *states, int64_t *arcs) {
  t.uses.resize_zeroed(LABEL_MAP->count);
  t.used.clear();
  int32_t next = 1;
  int64_t count = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client_number = -1;
  net->start->client_number = 0;
  StateWalk walk(net);
  walk.run(
      [&](uint32_t label, STATE *destination, bool, bool) {
        count++;
        if (label < t.uses.size()) {
          if (t.uses[label]++ == 0) t.used.push(label);
        }
        if (destination->client_number >= 0) return false;
        destination->client_number = next++;
        return true;
      },
      [](bool) {});
  *states = next;
  *arcs = count;
}

// Orders the used labels by use, most used first, equal counts by id, and
// gives each its index.
void order_labels_by_use(RecordTables &t) {
  std::sort(t.used.begin(), t.used.end(), [&](uint32_t a, uint32_t b) {
    if (t.uses[a] != t.uses[b]) return t.uses[a] > t.uses[b];
    return a < b;
  });
  t.index_of.resize(LABEL_MAP->count);
  for (size_t i = 0; i < t.used.size(); i++) t.index_of[t.used[i]] = static_cast<uint32_t>(i);
}

uint16_t label_arity(uint32_t id) {
  const LABEL *label = id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
  return label != nullptr ? label->arity : 1;
}

// Numbers the atoms: the sigma's symbols in id order (the sides of a pair
// in it too), then label components missing from the sigma, which join
// it with a warning.
void number_atoms(NETWORK *net, RecordTables &t) {
  t.atom_of.resize(LABEL_MAP->count);
  t.atom_of.fill(NO_LABEL);
  t.atoms.clear();
  if (EPSILON < t.atom_of.size()) t.atom_of[EPSILON] = 0;
  if (OTHER < t.atom_of.size()) t.atom_of[OTHER] = 1;
  auto give = [&](uint32_t id) {
    if (id >= t.atom_of.size() || t.atom_of[id] != NO_LABEL) return;
    t.atom_of[id] = static_cast<uint32_t>(t.atoms.size()) + 2;
    t.atoms.push(id);
  };
  // The sigma's symbols and the sides of the pairs in it, in id order.
  PodArray<uint32_t> ids("MAKE_ALPH");
  sigma_ids(net->sigma, ids);
  PodArray<uint32_t> symbols("MAKE_ALPH");
  for (uint32_t id : ids) {
    if (label_arity(id) == 1) {
      symbols.push(id);
      continue;
    }
    const LABEL *label = LABEL_MAP->items[id];
    if (label->arity > net->arity) {
      report_warning("write_atoms: NET arity incorrectly set.");
      net->arity = label->arity;
    }
    for (uint16_t side = 0; side < label->arity; side++) symbols.push(label->tuple->ids[side]);
  }
  // Label components missing from the sigma join it (a network whose
  // labels and sigma disagree is mended in memory too).
  StampedSet in_sigma;
  for (uint32_t id : symbols) in_sigma.insert(id);
  for (uint32_t id : t.used) {
    const uint16_t arity = label_arity(id);
    for (uint16_t side = 0; side < arity; side++) {
      const uint32_t component = arity == 1 ? id : LABEL_MAP->items[id]->tuple->ids[side];
      if (component == EPSILON || component == OTHER || in_sigma.contains(component)) continue;
      in_sigma.insert(component);
      symbols.push(component);
      PodArray<char> text("MAKE_ALPH");
      append_thin(text, symbol_name(component));
      text.push(0);
      report_warning("'%s' appears as a label component but it is not in the sigma.", text.data());
      if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
      net->sigma = sigma_add_to(component, net->sigma);
    }
  }
  std::sort(symbols.begin(), symbols.end());
  for (uint32_t id : symbols) give(id);
}

void write_atoms(const RecordTables &t, BINARY_OUTPUT *out, int mode) {
  put_number(static_cast<int64_t>(t.atoms.size()), out);
  put_number(OBJECT_STRING, out);
  for (uint32_t id : t.atoms) put_fat_str(symbol_name(id), out, mode);
}

void write_labels(const NETWORK *net, const RecordTables &t, BINARY_OUTPUT *out) {
  put_number(static_cast<int64_t>(t.used.size()), out);
  put_number(net->arity, out);
  for (uint32_t id : t.used) {
    if (net->arity == 1) {
      put_number(t.atom_of[id], out);
      continue;
    }
    if (label_arity(id) == 1) {
      put_number(t.atom_of[id], out);
      put_number(t.atom_of[id], out);
      continue;
    }
    const uint32_t upper = LABEL_MAP->items[id]->tuple->ids[0];
    const uint32_t lower = LABEL_MAP->items[id]->tuple->ids[1];
    if (upper == lower) {
      put_number(upper == OTHER ? -1 : static_cast<int64_t>(t.atom_of[upper]), out);
      put_number(-1, out);
    } else {
      put_number(t.atom_of[upper], out);
      put_number(t.atom_of[lower], out);
    }
  }
}

void write_properties(const NETWORK *net, BINARY_OUTPUT *out, int mode) {
  int64_t count = 0;
  for (const PROP *prop = net->props; prop != nullptr; prop = prop->next) count++;
  put_number(count, out);
  for (const PROP *prop = net->props; prop != nullptr && !out->failed; prop = prop->next) {
    put_fat_str(prop->key, out, mode);
    write_object(prop->value, out, mode);
  }
}

// Writes one record. 0 when written, 1 when refused (nothing written), -1
// after a write error.
int network_to_stream(FSM_CONTEXT *context, NETWORK *net, BINARY_OUTPUT *out, int mode, bool definition_only) {
  if (net->flags & NET_PEMBLOR_COMPRESSED) {
    FILE_FORMAT_WRITER writer =
        file_format_hooks.writers[3] != nullptr ? file_format_hooks.writers[3] : refuse_network_writer;
    long arcs = 0, states = 0;
    const long before = ftell(out->file);
    const int result = writer(net, out->file, context, 0, &arcs, &states, static_cast<long>(out->position), 0);
    if (result == 0 && before >= 0) {
      const long after = ftell(out->file);
      if (after > before) out->position += after - before;
    }
    return result == 0 ? 0 : 1;
  }
  if (const char *form = unwritable_form(net)) {
    report_warning("network_to_stream: Cannot write a%s %s network.", form[0] == 'e' ? "n" : "", form);
    return 1;
  }
  vantle::LabelMapScope scope(net);
  RecordTables t;
  prepare_states(net);
  int32_t states = 0;
  int64_t arcs = 0;
  if (list_walkable(net))
    count_and_tally(net, t, &states, &arcs);
  else
    number_and_tally(net, t, &states, &arcs);
  check_counts(net, states, arcs);
  net->flags &= ~NET_PATH_INDEXED;
  uint16_t arity = 1;
  for (uint32_t id : t.used) arity = std::max(arity, label_arity(id));
  // The arcs of a network with a reduced label set carry one label of each
  // class, perhaps no pair when the transducer has some: its arity is that
  // of the full label set, which the reduction did not change.
  const bool reduced = (net->flags & NET_REDUCED_LABELSET) != 0;
  if (arity != net->arity && !t.used.empty() && !(reduced && arity < net->arity)) {
    prog_alert("check_net_arity", "Wrong arity. Marked as %d, should be %d. Fixed.\n", net->arity, arity);
    net->arity = arity;
  }
  order_labels_by_use(t);
  number_atoms(net, t);
  record_defined_lists(net);

  out->count = 0;
  put_number(states, out);
  put_number(arcs, out);
  // The counting walk saw every arc: EPSILON-free or not is known (a
  // reader takes it from the labels).
  const bool epsilon_free = EPSILON >= t.uses.size() || t.uses[EPSILON] == 0;
  if (epsilon_free && !(net->flags & (NET_HAS_ARC_VECTORS | NET_SHARED_ARC_LISTS)))
    net->flags |= NET_EPSILON_FREE;
  else if (!epsilon_free)
    net->flags &= ~(NET_EPSILON_FREE | NET_DETERMINISTIC);
  uint32_t stored = net_flags_to_stored(net) & ~kStoredDefinitionOnly;
  stored = epsilon_free ? stored | (1u << 4) : stored & ~((1u << 4) | 1u);
  if (definition_only) stored |= kStoredDefinitionOnly;
  put_number(stored, out);
  write_properties(net, out, mode);
  write_atoms(t, out, mode);
  write_labels(net, t, out);
  if (out->failed) return -1;

  RecordSession session = {out, &t.index_of, arcs};
  record_session = &session;
  long arcs_written = 0, states_numbered = 0;
  FILE_FORMAT_WRITER writer =
      file_format_hooks.writers[2] != nullptr ? file_format_hooks.writers[2] : write_arcs_and_states;
  const int result =
      writer(net, out->file, context, out->count, &arcs_written, &states_numbered, static_cast<long>(out->position), mode);
  record_session = nullptr;
  if (out->failed) return -1;
  if (result != 0) return 1;
  put_number(record_byte_count(out->count), out);
  if (out->failed) return -1;
  if (states_numbered != states || arcs_written != arcs) {
    // Only a network whose pruned claim is false gets here; its record
    // would not read back.
    if (states_numbered != states)
      report_error("network_to_stream: state count mismatch. Difference is %ld.", states - states_numbered);
    if (arcs_written != arcs)
      report_error("network_to_stream: arc count mismatch. Difference is %ld.", static_cast<long>(arcs) - arcs_written);
    out->failed = 1;
    return -1;
  }
  return 0;
}

// Flushes, rewinds and patches the file length and the locations, then
// leaves the stream after the location table.
bool patch_header(BINARY_OUTPUT *out, const HEADER *header) {
  if (out->failed) return false;
  const int64_t end = out->position;
  const long table_end = header->header_length + 4 * static_cast<long>(header->net_count);
  // A failed flush or seek is reported with its own errno (none when it
  // set none); a failed byte was reported when it failed.
  FILE *file = out->file;
  int cause = 0;
  auto call = [&cause](auto operation) { return vantle::call_succeeds(operation, &cause); };
  auto flush = [file] { return fflush(file); };
  auto seek_to = [file](long offset) { return [file, offset] { return fseek(file, offset, SEEK_SET); }; };
  bool ok = call(flush) && call(seek_to(0));
  if (ok) {
    put_long(static_cast<uint32_t>(end), out);
    ok = !out->failed && call(seek_to(header->header_length));
  }
  for (uint32_t i = 0; ok && i < header->net_count; i++) {
    put_long(header->locations[i], out);
    ok = !out->failed;
  }
  if (ok) ok = call(flush) && call(seek_to(table_end));
  if (!ok) {
    if (!out->failed) report_write_error(cause);
    out->failed = 1;
    return false;
  }
  out->position = end;
  return true;
}

// ---------------------------------------------------------------------------
// Saving by path.

// The networks of one save, written by save_file_by_rename.
struct NetworksJob {
  const char *path;
  int n;
  NV *nv;
  FSM_CONTEXT *context;
  int mode;
  bool named;  // the header names path
};

// Names the header once the networks are out (before any rename: nothing
// may run out of memory once the target is replaced).
int write_networks_job(FILE *file, void *data) {
  auto *job = static_cast<NetworksJob *>(data);
  if (networks_to_stream(job->n, job->nv, file, job->context, job->mode) != 0) return 1;
  set_header_file_name(&job->context->current_header, job->path);
  job->named = true;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

void install_file_format_writers(void) { file_format_hooks.writers[2] = write_arcs_and_states; }

int write_arcs_and_states(NETWORK *net, FILE *file, FSM_CONTEXT *context, long, long *arcs_written,
                          long *states_numbered, long, int) {
  RecordSession *session = record_session;
  if (net == nullptr || session == nullptr || session->out->file != file) {
    report_error("write_arcs_and_states: no record is being written.");
    return 1;
  }
  if (context == nullptr) context = &fsm_context;
  BINARY_OUTPUT *out = session->out;
  const PodArray<uint32_t> &index_of = *session->index_of;
  long count = 0;
  int32_t next = 1;
  const long step = vantle::start_progress_bar(context, context->show_progress, session->arcs);
  StateWalk walk(net);
  walk.run(
      [&](uint32_t label, STATE *destination, bool final, bool last) {
        count++;
        vantle::progress_tick(step, count);
        put_arc_header_fields(index_of[label], last, final, out);
        // Reached for the first time: unnumbered (a list-walked network)
        // or numbered next by the counting walk.
        if (destination->client_number < 0 || destination->client_number == next) {
          destination->client_number = next++;
          return true;
        }
        put_number(destination->client_number, out);
        return false;
      },
      [&](bool has_arcs) {
        if (!has_arcs) put_number(next - 1, out);
      });
  vantle::end_progress_bar(context);
  *arcs_written = count;
  *states_numbered = next;
  net->flags &= ~NET_PATH_INDEXED;
  return out->failed ? 1 : 0;
}

void mark_defined_net(uint32_t symbol, NETWORK *net) {
  if (net == nullptr) return;
  init_prop_names();
  vantle::LabelMapScope scope(net);
  add_string_prop(net, NETWORKNAME, copy_symbol_name(symbol));
  OBJECT *type = make_object(OBJECT_CHARACTER);
  type->value.character = 'D';
  add_prop(TYPE, net, type);
}

void record_defined_lists(NETWORK *net) {
  if (net == nullptr || net->sigma == nullptr) return;
  init_prop_names();
  vantle::LabelMapScope scope(net);
  PodArray<uint32_t> ids("MAKE_VECTOR");
  sigma_ids(net->sigma, ids);
  PodArray<uint32_t> recorded("MAKE_VECTOR");
  PodArray<SEQUENCE *> entries("MAKE_VECTOR");
  for (uint32_t id : ids) {
    if (id >= LABEL_MAP->count) continue;
    const LABEL *label = LABEL_MAP->items[id];
    if (label == nullptr || label->flag == nullptr) continue;
    const int32_t action = label->flag->action;
    if (action != FLAG_LIST && action != FLAG_EXCLUDE_LIST) continue;
    const uint32_t list = static_cast<uint32_t>(label->flag->value);
    const LABEL *list_label = list < LABEL_MAP->count ? LABEL_MAP->items[list] : nullptr;
    if (list_label == nullptr || list_label->type != LABEL_LIST || list_label->list == nullptr) {
      PodArray<char> value("MAKE_VECTOR"), flag("MAKE_VECTOR");
      append_thin(value, symbol_name(list));
      value.push(0);
      append_thin(flag, label->name);
      flag.push(0);
      report_warning("list '%s' referred to by '%s' is undefined.", value.data(), flag.data());
      continue;
    }
    if (std::find(recorded.begin(), recorded.end(), list) != recorded.end()) continue;
    recorded.push(list);
    PodArray<uint32_t> members("MAKE_VECTOR");
    sigma_ids(list_label->list, members);
    if (list_label->list->type == ALPH_LABEL_FORM) {
      // Keep the list's own order.
      members.clear();
      for (int32_t i = 0; i < list_label->list->len; i++) members.push(list_label->list->items[i]);
    }
    SEQUENCE *entry = make_sequence(static_cast<int32_t>(members.size()) + 1, OBJECT_STRING);
    entry->items.strings[0] = copy_symbol_name(list);
    for (size_t i = 0; i < members.size(); i++) entry->items.strings[i + 1] = copy_symbol_name(members[i]);
    entries.push(entry);
  }
  if (entries.empty()) return;
  SEQUENCE *lists = make_sequence(static_cast<int32_t>(entries.size()), OBJECT_LIST);
  for (size_t i = 0; i < entries.size(); i++) lists->items.sequences[i] = entries[i];
  OBJECT *value = make_object(OBJECT_LIST);
  value->value.sequence = lists;
  add_prop(DEFINED_LISTS, net, value);
}

void collect_nets_to_save(VECTOR *work, NV *nv, int n) {
  if (work == nullptr || nv == nullptr) return;
  const int32_t count = n > 0 && n < nv->len ? n : nv->len;
  OpenSet<uint64_t> in_work("MAKE_VECTOR");
  auto key = [](const NETWORK *net) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(net)); };
  for (int32_t i = 0; i < count; i++) {
    NETWORK *net = nv->nets[i];
    if (net == nullptr || !in_work.insert(key(net))) continue;
    push_to_vector(work, net);
    if (net->defined_symbol != NO_LABEL) mark_defined_net(net->defined_symbol, net);
    if (net->labels == nullptr || (net->flags & (NET_COMPACTED | NET_VIRTUAL))) continue;
    VECTOR *inserted = nullptr;
    {
      vantle::LabelMapScope scope(net);
      inserted = collect_inserted_nets(net->labels, nullptr);
    }
    for (int32_t k = 0; inserted != nullptr && k < inserted->count; k++) {
      NETWORK *h = static_cast<NETWORK *>(inserted->items[k]);
      if (h == nullptr) continue;
      if (h->defined_symbol == NO_LABEL) {
        report_warning("Cannot find the defined symbol");
        continue;
      }
      if (!in_work.insert(key(h))) continue;
      mark_defined_net(h->defined_symbol, h);
      push_to_vector(work, h);
    }
    free_vector(inserted);
  }
}

int networks_to_stream(int n, NV *nv, FILE *file, FSM_CONTEXT *context, int mode) {
  if (context == nullptr) context = &fsm_context;
  if (nv == nullptr || file == nullptr) {
    report_error("Unexpected NULL pointer in networks_to_stream.");
    return 1;
  }
  if (n < 0 || n > nv->len) {
    report_warning("Only %d nets present. Cannot write %d.", nv->len, n);
    return 1;
  }
  mode = mode == NET_FILE_MODE_PLAIN ? NET_FILE_MODE_PLAIN : NET_FILE_MODE_OFFSET;
  const int32_t requested = n == 0 ? nv->len : n;
  VECTOR *work = make_vector(10);
  collect_nets_to_save(work, nv, requested);
  OpenSet<uint64_t> given("MAKE_VECTOR");
  for (int32_t i = 0; i < requested; i++)
    if (nv->nets[i] != nullptr) given.insert(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(nv->nets[i])));
  bool wide = false;
  for (int32_t i = 0; i < work->count && !wide && mode == NET_FILE_MODE_OFFSET; i++)
    wide = wide_net_p(static_cast<NETWORK *>(work->items[i]));
  BINARY_OUTPUT out;
  init_binary_output(&out, file);
  NETWORK *first = nv->len > 0 ? nv->nets[0] : nullptr;
  bool ok = write_header(&out, context, work->count, first, mode, wide);
  HEADER *header = &context->current_header;
  for (int32_t i = 0; ok && i < work->count; i++) {
    NETWORK *net = static_cast<NETWORK *>(work->items[i]);
    const bool definition_only = !given.contains(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(net)));
    const int64_t location = out.position;
    const int result = network_to_stream(context, net, &out, mode, definition_only);
    if (result < 0 || out.failed) {
      ok = false;
      break;
    }
    header->locations[i] = result == 0 ? static_cast<uint32_t>(location) : 0;
  }
  free_vector(work);
  if (ok && out.position > static_cast<int64_t>(UINT32_MAX)) {
    report_error("networks_to_stream: The file is too long for its header.");
    ok = false;
  }
  if (ok) ok = patch_header(&out, header);
  if (ok) header->file_length = static_cast<uint32_t>(out.position);
  return ok ? 0 : 1;
}

int save_networks_to_file(const char *path, int n, NV *nv, FSM_CONTEXT *context, int mode) {
  if (context == nullptr) context = &fsm_context;
  if (path == nullptr || nv == nullptr) {
    report_error("Unexpected NULL pointer in save_networks_to_file.");
    return 1;
  }
  if (n < 0 || n > nv->len) {
    report_warning("Only %d nets present. Cannot write %d.", nv->len, n);
    return 1;
  }
  NetworksJob job = {path, n, nv, context, mode, false};
  const int result = save_file_by_rename(path, "wb", write_networks_job, &job);
  if (result != 0 && job.named) set_header_file_name(&context->current_header, nullptr);
  return result == 0 ? 0 : 1;
}
