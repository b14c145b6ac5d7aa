// Depth-first lookup: a cascade search over the networks of a strategy.
//
// Two searches give the same results in the same order: the one over the
// packed copies made at preparation (lookup_packed.cc), used whenever it
// can be, and the search in place below, over the networks' own arc lists
// and vectors, for check nets, networks without a copy and words with
// special symbols.
//
// The search in place is an explicit stack of frames, one per state entered. A
// frame first handles the end of its network's input (finality: the next
// network, or a result), then walks its candidate arcs one at a time: the
// arc list in list order, or for a vectorized state the recoded EPSILON
// range and then the range of the input symbol. Outputs are written in
// place in LOOKUP_ID_SEQUENCE and overwritten by later branches.
//
// Cycles of arcs that read nothing: every state entered carries, in its
// client word, the stamp of the run of such arcs it was entered in (a new
// stamp for each arc that reads input and each network entered); a state
// already carrying the current run's stamp is not entered again. The
// previous word is restored when the frame goes, so nothing is cleared per
// word. Flag registers are restored when a frame entered through a flag arc
// goes, and at once when the flag's action fails.
//
// OTHER between networks: a network that writes OTHER as one side of a
// pair (x:?, ?:?, 0:?) hands the next network OTHER, not the text "?",
// with a note beside it in the buffer: the network that wrote it and the
// symbol it cannot be (the one ?:? read). The next network reads it by its
// OTHER arcs and by the arcs of symbols that none of the networks from the
// writer on knows; its identity OTHER passes it on with the note. Only the
// last network writes "?".
#include <cstdlib>
#include <cstring>

#include "calculus/determinize.h"
#include "calculus/match_rule.h"
#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/apply_tables.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vector_state.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/lookup/lookup_program.h"

NETWORK *LOOKUP_RESULT;
LOOKUP_RESULT_FN LOOKUP_print_result_fn;
int64_t NUM_WORDS_TOTAL;
int64_t NUM_WORDS_NOT_FOUND;
FILE *LOOKUP_OUTPUT_FILE;

namespace {

constinit char found_marker_byte = 0;

}  // namespace

NETWORK *const LOOKUP_FOUND_MARKER = reinterpret_cast<NETWORK *>(&found_marker_byte);
constinit LookupLabelTables lookup_label_tables;

namespace {

constexpr uint8_t kEnter = 0;  // the frame's finality step is still to come
constexpr uint8_t kArcs = 1;   // the frame walks its candidate arcs

struct Frame {
  STATE *state;             // the state entered
  STATE *check;             // check state of the next network's check net, or null
  const ARC *arc;           // arc-list states: the next arc to try
  const uint32_t *labels;   // vectorized states: the next label of the current range
  int32_t left;             // labels left in that range
  int32_t src;              // input position (this network's input run)
  int32_t dst;              // output position
  int32_t net;              // index of the network in the strategy
  uint32_t x_range;         // vectorized: the symbol whose range comes second (NO_LABEL: none)
  uint32_t old_slot;        // flag register slot to restore when the frame goes
  int32_t attribute;        // that slot's attribute, -1 for none
  uint8_t phase;            // kEnter or kArcs
  uint8_t range_part;       // vectorized: 0 EPSILON range, 1 the symbol's range
  uint8_t stop;             // no more arcs (lower-sequentialized network read the symbol)
  uint8_t scan_all;         // vectorized, reading OTHER: every label position, filtered as a list
  intptr_t old_client;      // the state's client word before this frame
  intptr_t run;             // stamp of the run of arcs that read nothing
};
static_assert(std::is_trivially_copyable_v<Frame>);

// What the search needs of each network of the strategy.
struct NetInfo {
  NETWORK *net;
  NETWORK *check_net;       // check net of this network, or null
  bool has_flags;
  bool eps_scan_always;     // the EPSILON range holds flags or *ALTCHAIN*: scan it at every vectorized state
  bool input_sequentialized;
};

// The note beside an OTHER handed on at a buffer position.
struct OtherNote {
  uint32_t not_symbol;  // the symbol it cannot be (EPSILON: none)
  int32_t writer;       // the network that wrote it
};

constinit vantle::PodArray<Frame> stack("LOOKUP_STACK");
constinit vantle::PodArray<OtherNote> other_notes("LOOKUP_STACK");
constinit vantle::PodArray<NetInfo> infos("LOOKUP_NETS");
constinit intptr_t run_counter = 0;
constinit bool with_check = false;
constinit bool cut_warned = false;
constinit bool in_driver = false;
constinit int32_t searches_running = 0;  // search_from calls under way (a result callback may start another)

bool flag_symbol_p(uint32_t id) {
  return id < LABEL_MAP->count && LABEL_MAP->items[id]->flag != nullptr;
}

constexpr uint8_t kInFlag = LOOKUP_IN_FLAG;
constexpr uint8_t kOutFlag = LOOKUP_OUT_FLAG;
vantle::PodArray<uint32_t> &in_ids = lookup_label_tables.in_ids;
vantle::PodArray<uint32_t> &out_ids = lookup_label_tables.out_ids;
vantle::PodArray<uint8_t> &kinds = lookup_label_tables.kinds;

inline uint32_t input_of(uint32_t label) { return label < in_ids.size() ? in_ids[label] : label; }
inline uint32_t output_of(uint32_t label) { return label < out_ids.size() ? out_ids[label] : label; }
inline uint8_t kind_of(uint32_t label) { return label < kinds.size() ? kinds[label] : 0; }

NETWORK *check_net_of(NETWORK *net) {
  if (LEXNETS == nullptr || LOOKUP_CHECK_NETS == nullptr) return nullptr;
  for (int32_t i = 0; i < LEXNETS->len && i < LOOKUP_CHECK_NETS->len; i++)
    if (LEXNETS->nets[i] == net) return LOOKUP_CHECK_NETS->nets[i];
  return nullptr;
}

bool has_flags_p(const NETWORK *net) { return (net->flags & (NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS)) != 0; }

void fill_infos(NV *strategy) {
  infos.resize(static_cast<size_t>(strategy->len));
  for (int32_t i = 0; i < strategy->len; i++) {
    NETWORK *net = strategy->nets[i];
    NetInfo &info = infos[static_cast<size_t>(i)];
    info.net = net;
    info.check_net = check_net_of(net);
    info.has_flags = has_flags_p(net);
    info.input_sequentialized = input_sequentialized_p(net);
    info.eps_scan_always = false;
    if ((net->flags & NET_HAS_ARC_VECTORS) && input_range_map(net) != nullptr) {
      const RANGE *range = range_of_symbol(input_range_map(net), EPSILON);
      for (int32_t j = 0; range != nullptr && j < range->count; j++)
        if (input_of(range->labels[j]) != EPSILON) info.eps_scan_always = true;
    }
  }
}

// The next state of a check net after the symbol, or null.
STATE *check_net_next_state(uint32_t symbol, NETWORK *check_net, STATE *c) {
  if (c == nullptr || check_net == nullptr) return nullptr;
  if (check_net->sigma != nullptr && !sigma_member(check_net->sigma, symbol)) symbol = OTHER;
  if (c->flags & STATE_VECTORIZED) {
    const ALPH *positions = check_net->compacted_labels;
    if (positions == nullptr || symbol >= static_cast<uint32_t>(positions->len)) return nullptr;
    const uint32_t p = positions->items[symbol];
    if (p >= static_cast<uint32_t>(check_net->vectorized_label_count)) return nullptr;
    return c->vector->destinations[p];
  }
  for (const ARC *arc = c->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == symbol) return arc->destination;
  return nullptr;
}

STATE *check_start(int32_t net_index) {
  if (net_index >= static_cast<int32_t>(infos.size())) return nullptr;
  NETWORK *check_net = infos[static_cast<size_t>(net_index)].check_net;
  return check_net != nullptr ? check_net->start : nullptr;
}

// Enters a state: a new frame, the state stamped with the run.
void push_frame(STATE *state, STATE *check, int32_t src, int32_t dst, int32_t net, intptr_t run, int32_t attribute,
                uint32_t old_slot) {
  Frame frame{};
  frame.state = state;
  frame.check = check;
  frame.src = src;
  frame.dst = dst;
  frame.net = net;
  frame.run = run;
  frame.attribute = attribute;
  frame.old_slot = old_slot;
  frame.phase = kEnter;
  frame.x_range = NO_LABEL;
  frame.old_client = state->client_number;
  state->client_number = run;
  stack.push(frame);
}

void pop_frame(void) {
  const Frame &frame = stack.back();
  frame.state->client_number = frame.old_client;
  if (frame.attribute >= 0) {
    ALPH *reg = infos[static_cast<size_t>(frame.net)].net->flag_register;
    if (reg != nullptr && frame.attribute < reg->len) reg->items[frame.attribute] = frame.old_slot;
  }
  stack.pop();
}

// The next candidate arc of a frame: label and destination; false when
// there is none left.
bool next_candidate(Frame &f, uint32_t x, uint32_t *label, STATE **destination, bool *from_symbol_range) {
  if (f.stop) return false;
  if (!(f.state->flags & STATE_VECTORIZED)) {
    // Only arcs that can match: IN(l) is the symbol, reads nothing, or is
    // OTHER.
    const uint32_t size = static_cast<uint32_t>(in_ids.size());
    while (f.arc != nullptr) {
      const ARC *arc = f.arc;
      f.arc = arc->next;
      const uint32_t l = arc_label(arc);
      // (an arc reading OTHER has a kind of its own, so it is kept)
      if (l < size && kinds[l] == 0 && !vantle::match_reads_in_cascade_p(in_ids[l], x, true)) continue;
      *label = l;
      *destination = arc->destination;
      *from_symbol_range = false;
      return true;
    }
    return false;
  }
  NETWORK *net = infos[static_cast<size_t>(f.net)].net;
  STATE **destinations = f.state->vector->destinations;
  const ALPH *positions = net->compacted_labels;
  const uint32_t count = static_cast<uint32_t>(net->vectorized_label_count);
  while (true) {
    while (f.left > 0) {
      const uint32_t l = *f.labels++;
      f.left--;
      const uint32_t p =
          positions != nullptr && l < static_cast<uint32_t>(positions->len) ? positions->items[l] : NO_LABEL;
      if (p >= count) {
        f.left = 0;  // a label without a position ends the scan of its range
        break;
      }
      if (destinations[p] == nullptr) continue;
      *label = l;
      *destination = destinations[p];
      *from_symbol_range = f.range_part == 1;
      return true;
    }
    if (f.range_part == 0 && f.x_range != NO_LABEL) {
      f.range_part = 1;
      const RANGE *range = range_of_symbol(input_range_map(net), f.x_range);
      f.labels = range != nullptr ? range->labels : nullptr;
      f.left = range != nullptr && range->labels != nullptr ? range->count : 0;
      continue;
    }
    return false;
  }
}

void start_arcs(Frame &f, LOOKUP_ID x) {
  f.phase = kArcs;
  f.range_part = 0;
  if (!(f.state->flags & STATE_VECTORIZED)) {
    f.arc = f.state->arcs;
    return;
  }
  const NetInfo &info = infos[static_cast<size_t>(f.net)];
  NETWORK *net = info.net;
  const ARC_VECTOR *vector = f.state->vector;
  const bool own_epsilons = vector->lower_epsilon_labels != nullptr || vector->upper_epsilon_labels != nullptr ||
                            vector->lower_flag_labels != nullptr || vector->upper_flag_labels != nullptr;
  f.labels = nullptr;
  f.left = 0;
  if (own_epsilons || info.eps_scan_always) {
    const RANGE *range = range_of_symbol(input_range_map(net), EPSILON);
    if (range != nullptr && range->labels != nullptr) {
      f.labels = range->labels;
      f.left = range->count;
    }
  }
  if (vantle::match_other_handed_on_p(x) && net->vectorized_labels != nullptr) {
    // OTHER handed on may be any symbol the writer does not know.
    f.scan_all = 1;
    f.labels = net->vectorized_labels->items;
    f.left = net->vectorized_label_count;
    return;
  }
  if (x != LOOKUP_ID_END)
    f.x_range = vantle::match_read_side(x, net->sigma != nullptr && sigma_member(net->sigma, x));
}

// Whether the frame's candidate arc applies to the input symbol x (at
// the end of the input, only arcs that read nothing do); *reads: it reads x.
inline bool arc_reads(const Frame &f, const NETWORK *net, uint32_t in, bool reads_nothing, bool from_symbol_range,
                      LOOKUP_ID x, bool *reads) {
  *reads = false;
  if (x == LOOKUP_ID_END) return reads_nothing;
  if ((f.state->flags & STATE_VECTORIZED) && !f.scan_all) {
    *reads = from_symbol_range && !reads_nothing;
  } else if (!reads_nothing) {
    const auto known = [net, x] { return net->sigma != nullptr && sigma_member(net->sigma, x); };
    if (!vantle::match_reads_in_cascade_p(in, x, known)) return false;
    *reads = true;
  }
  return true;
}

// Whether network d may read the OTHER that the note describes by an arc
// reading the symbol in: not the symbol the note excludes, nor one that a
// network from the writer to d - 1 knows (each let OTHER through as a
// symbol outside its sigma).
bool reads_other_handed_on(NV *strategy, int32_t d, uint32_t in, const OtherNote &note) {
  if (vantle::match_reads_unknown_p(in)) return true;
  if (in == note.not_symbol) return false;
  for (int32_t j = note.writer; j >= 0 && j < d; j++) {
    const NETWORK *net = strategy->nets[j];
    if (net->sigma != nullptr && sigma_member(net->sigma, in)) return false;
  }
  return true;
}

// Keeps the note of an OTHER that network net writes at position dst by
// the label: the identity OTHER reading an OTHER handed on at src passes
// its note on; any other label makes a new one (?:? reading x: not x).
void note_other(int32_t dst, int32_t net, uint32_t label, uint32_t in, bool reads, LOOKUP_ID x, bool handed_on,
                int32_t src) {
  const bool excludes = vantle::match_reads_unknown_p(in) && reads && !vantle::match_other_handed_on_p(x);
  OtherNote note{excludes ? static_cast<uint32_t>(x) : EPSILON, net};
  if (handed_on && vantle::match_identity_other_p(label)) note = other_notes[static_cast<size_t>(src)];
  if (static_cast<size_t>(dst) >= other_notes.size()) other_notes.resize(static_cast<size_t>(dst) + 1);
  other_notes[static_cast<size_t>(dst)] = note;
}

// The symbol an arc writes, EPSILON for none. The label OTHER copies the
// symbol it read; OTHER as one side of a pair stands for no symbol in
// particular. OTHER goes to the next network as OTHER; the last network
// writes it as "?".
inline uint32_t written_by(uint32_t label, uint32_t in, uint8_t kind, bool reads, LOOKUP_ID x, bool last) {
  const uint32_t out = output_of(label);
  if (vantle::match_writes_other_p(out)) {
    constexpr auto pair = vantle::OtherPairWrites::kOther;
    const uint32_t written = reads ? vantle::match_written(label, in, out, static_cast<uint32_t>(x), pair) : OTHER;
    return vantle::match_writes_other_p(written) && last ? static_cast<uint32_t>('?') : written;
  }
  if (out != EPSILON && (with_check || !(kind & kOutFlag))) return out;
  return EPSILON;
}

// Runs the flag of the symbol in on the network's register: false, the
// register as it was, when its action fails; else the attribute and the
// slot's old value, for the frame to restore.
bool take_flag(NETWORK *net, uint32_t in, int32_t *attribute, uint32_t *old) {
  ALPH *reg = net->flag_register;
  const FLAG_DIACR *flag = LABEL_MAP->items[in]->flag;
  *attribute = flag->attribute;
  *old = reg != nullptr && *attribute < reg->len ? reg->items[*attribute] : 0;
  if (reg != nullptr && flag_action(reg, flag, nullptr)) return true;
  if (reg != nullptr && *attribute < reg->len) reg->items[*attribute] = *old;
  return false;
}

// Runs the search from a state of network `first`, reading the id buffer
// from src and writing from dst; returns the results handed on.
int64_t search_from(NV *strategy, int32_t first, STATE *start, int32_t src, int32_t dst) {
  // The buffer and its size, read anew when it may have grown.
  LOOKUP_ID *buffer = LOOKUP_ID_SEQUENCE;
  int32_t size = LOOKUP_ID_SEQUENCE_SIZE;
  auto room_for = [&](int32_t position) {
    if (position < size) return true;
    const bool grown = grow_id_sequence(position);
    buffer = LOOKUP_ID_SEQUENCE;
    size = LOOKUP_ID_SEQUENCE_SIZE;
    if (!grown) lookup_warn_cut();
    return grown;
  };
  const int32_t last = strategy->len - 1;
  int64_t results = 0;
  stack.clear();
  if (start == nullptr) return 0;
  struct Running {
    Running() { searches_running++; }
    ~Running() { searches_running--; }
  } running;
  push_frame(start, with_check ? check_start(first + 1) : nullptr, src, dst, first, ++run_counter, -1, 0);
  while (!stack.empty()) {
    const size_t top = stack.size() - 1;
    Frame &f = stack[top];
    const LOOKUP_ID x = buffer[f.src];
    if (f.phase == kEnter) {
      start_arcs(f, x);
      if (x == LOOKUP_ID_END && final_state_p(f.state)) {
        const int32_t dst = f.dst, src = f.src, net = f.net;
        if (!room_for(dst)) continue;
        buffer[dst] = LOOKUP_ID_END;
        if (net == last) {
          results++;
          if (LOOKUP_print_result_fn != nullptr) LOOKUP_print_result_fn(buffer + src + 1);
          // A search started by the callback may have grown the buffer.
          buffer = LOOKUP_ID_SEQUENCE;
          size = LOOKUP_ID_SEQUENCE_SIZE;
        } else {
          const int32_t next = f.net + 1;
          const NetInfo &info = infos[static_cast<size_t>(next)];
          if (info.net->start != nullptr)
            push_frame(info.net->start, with_check ? check_start(next + 1) : nullptr, f.src + 1, f.dst + 1, next,
                       ++run_counter, -1, 0);
        }
      }
      continue;
    }
    uint32_t label = 0;
    STATE *destination = nullptr;
    bool from_symbol_range = false;
    if (!next_candidate(f, x, &label, &destination, &from_symbol_range)) {
      pop_frame();
      continue;
    }
    if (destination == nullptr) continue;
    const NetInfo &info = infos[static_cast<size_t>(f.net)];
    NETWORK *net = info.net;
    const uint32_t in = input_of(label);
    const uint8_t kind = kind_of(label);
    const bool in_is_flag = !with_check && (kind & kInFlag) != 0;
    const bool reads_nothing = in == EPSILON || in_is_flag;
    bool reads = false;
    if (!arc_reads(f, net, in, reads_nothing, from_symbol_range, x, &reads)) continue;
    // OTHER written by an earlier network of this search comes with its note.
    const bool handed_on = reads && vantle::match_other_handed_on_p(x) && f.net > first;
    if (handed_on && !reads_other_handed_on(strategy, f.net, in, other_notes[static_cast<size_t>(f.src)])) continue;
    // A run of arcs that read nothing does not return to a state of the run.
    if (!reads && destination->client_number == f.run) continue;
    int32_t dst = f.dst;
    const uint32_t written = written_by(label, in, kind, reads, x, f.net == last);
    STATE *check = f.check;
    if (written != EPSILON) {
      if (!room_for(dst)) continue;
      // A check net steps by symbols; OTHER handed on may be any of several.
      if (vantle::match_writes_other_p(written)) {
        note_other(dst, f.net, label, in, reads, x, handed_on, f.src);
        check = nullptr;
      }
      buffer[dst++] = static_cast<LOOKUP_ID>(written);
      if (with_check && check != nullptr) {
        check = check_net_next_state(written, infos[static_cast<size_t>(f.net) + 1].check_net, check);
        if (check == nullptr) continue;
      }
    }
    if (reads && info.input_sequentialized) f.stop = 1;
    const int32_t src = f.src + (reads ? 1 : 0);
    const intptr_t run = reads ? ++run_counter : f.run;
    const int32_t net_index = f.net;
    int32_t attribute = -1;
    uint32_t old = 0;
    if (in_is_flag && !take_flag(net, in, &attribute, &old)) continue;
    push_frame(destination, check, src, dst, net_index, run, attribute, old);
  }
  return results;
}

// Runs the search from the start state of the strategy's first network.
void search(NV *strategy) {
  int32_t input_end = 0;
  while (LOOKUP_ID_SEQUENCE[input_end] != LOOKUP_ID_END) input_end++;
  search_from(strategy, 0, strategy->nets[0]->start, 0, input_end + 1);
}

void make_flag_registers(NV *strategy) {
  for (int32_t i = 0; i < strategy->len; i++) {
    NETWORK *net = strategy->nets[i];
    if (has_flags_p(net) && net->flag_register == nullptr) net->flag_register = make_flag_register();
  }
}

}  // namespace

int64_t apply_id_seq_to_nv_simple(int32_t src, int32_t dst, NV *nets, int32_t index, STATE *state) {
  if (nets == nullptr || index < 0 || index >= nets->len || state == nullptr || LOOKUP_ID_SEQUENCE == nullptr)
    return 0;
  extend_label_tables();
  make_flag_registers(nets);
  // Called from a result callback: the search under way keeps its stack,
  // network records and check-net switch, and goes on when this one ends
  // (both undo their marks on states and flag registers as they go back).
  const bool nested = searches_running > 0;
  vantle::PodArray<Frame> outer_stack("LOOKUP_STACK");
  vantle::PodArray<NetInfo> outer_infos("LOOKUP_NETS");
  vantle::PodArray<OtherNote> outer_notes("LOOKUP_STACK");
  const bool outer_with_check = with_check;
  if (nested) {
    stack.swap(outer_stack);
    infos.swap(outer_infos);
    other_notes.swap(outer_notes);
  }
  with_check = false;
  fill_infos(nets);
  const int64_t results = search_from(nets, index, state, src, dst);
  if (nested) {
    stack.swap(outer_stack);
    infos.swap(outer_infos);
    other_notes.swap(outer_notes);
    with_check = outer_with_check;
  }
  return results;
}

void extend_label_tables(void) {
  static int tables_side = 1;
  if (tables_side != lookup_engine_settings().input_side) {  // the sides change places: start again
    in_ids.clear();
    out_ids.clear();
    kinds.clear();
    tables_side = lookup_engine_settings().input_side;
  }
  if (LABEL_MAP->matched == LABEL_MAP->count && in_ids.size() == LABEL_MAP->matched) return;
  update_match_tables();
  const size_t count = LABEL_MAP->matched;
  if (in_ids.size() == count) return;
  if (in_ids.size() > count) {  // another label map: start again
    in_ids.clear();
    out_ids.clear();
    kinds.clear();
  }
  const uint32_t *input = lookup_engine_settings().input_side ? LABEL_MAP->lower_match : LABEL_MAP->upper_match;
  const uint32_t *output = lookup_engine_settings().input_side ? LABEL_MAP->upper_match : LABEL_MAP->lower_match;
  in_ids.reserve(count);
  out_ids.reserve(count);
  kinds.reserve(count);
  for (size_t l = in_ids.size(); l < count; l++) {
    uint32_t in = input[l], out = output[l];
    if (in == ALTCHAIN_SYMBOL) in = EPSILON;
    if (out == ALTCHAIN_SYMBOL) out = EPSILON;
    uint8_t kind = 0;
    if (in == EPSILON) kind |= LOOKUP_IN_SILENT;
    if (in != EPSILON && flag_symbol_p(in)) kind |= LOOKUP_IN_FLAG;
    if (vantle::match_reads_unknown_p(in)) kind |= LOOKUP_IN_OTHER;
    if (out != EPSILON && flag_symbol_p(out)) kind |= LOOKUP_OUT_FLAG;
    in_ids.push(in);
    out_ids.push(out);
    kinds.push(kind);
  }
}

void lookup_warn_cut(void) {
  if (cut_warned) return;
  cut_warned = true;
  report_warning("The output of '%s' does not fit in the id buffer; a result is cut.",
                 LOOKUP_INPUT_WORD != nullptr ? LOOKUP_INPUT_WORD : "");
}

[[noreturn]] void lookup_fatal(const char *text) {
  fflush(lookup_output_stream());
  fflush(stdout);
  fputs(text, stderr);
  fflush(stderr);
  const LOOKUP_EXIT_FN hook = set_lookup_exit_hook(nullptr);
  set_lookup_exit_hook(hook);
  if (hook != nullptr) hook(1);
  exit(1);
}

void write_result_to_net(LOOKUP_ID *ids) {
  NETWORK *result = LOOKUP_RESULT;
  if (result == nullptr || result == LOOKUP_FOUND_MARKER) return;
  if (ids[0] == LOOKUP_ID_END) {
    result->start->flags |= STATE_FINAL;
    return;
  }
  STATE *state = result->start;
  bool first = true;
  for (const LOOKUP_ID *id = ids; *id != LOOKUP_ID_END; id++) {
    STATE *next = make_state(nullptr, result);
    ARC *arc = make_arc(*id, next, result);
    push_arc(arc, state);
    withdraw_claims_for_new_arc(result, state, *id, next);
    if (first) {
      state->flags &= ~STATE_DETERMINISTIC;
      result->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_PRUNED | NET_ARCS_SORTED | NET_LOOP_FREE);
      first = false;
    }
    state = next;
  }
  state->flags |= STATE_FINAL;
}

NETWORK *lookup_strategy_depth_first(NV *strategy) {
  if (strategy == nullptr || strategy->len == 0 || LOOKUP_ID_SEQUENCE == nullptr) return nullptr;
  if (!in_driver) cut_warned = false;
  const bool result_net = (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_RESULT_NET) != 0;
  // A network read straight into its copy is searched there, alone and
  // without flags: nothing else is prepared.
  if (!result_net && strategy->len == 1 && network_stateless_p(strategy->nets[0])) {
    LOOKUP_RESULT = nullptr;
    search_narrow(strategy);
    return LOOKUP_RESULT;
  }
  extend_label_tables();
  make_flag_registers(strategy);
  for (int32_t i = 0; i < strategy->len; i++) {
    ALPH *reg = strategy->nets[i]->flag_register;
    if (!has_flags_p(strategy->nets[i])) continue;
    for (int32_t j = 0; j < reg->len; j++) reg->items[j] = 0;
  }
  LOOKUP_RESULT = result_net ? null_fsm() : nullptr;
  // Check nets cut branches by the output alone, which the flags of a
  // network may still refuse or allow: a strategy with flag diacritics is
  // searched without them (the same results).
  with_check = (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_CHECK_NETS) && strategy->len >= 2;
  for (int32_t i = 0; with_check && i < strategy->len; i++)
    if (has_flags_p(strategy->nets[i])) with_check = false;
  // Check nets are stepped by the search in place only.
  if (with_check || !search_packed(strategy)) {
    fill_infos(strategy);
    search(strategy);
  }
  if (!result_net) return LOOKUP_RESULT;
  NETWORK *result = LOOKUP_RESULT;
  LOOKUP_RESULT = nullptr;
  update_label_alphabet(result);
  free_alph(result->sigma);
  result->sigma = nullptr;
  sigma(result);
  result = determinize_fsm(result, 0);
  result = min_fsm(result, 0);
  if (result->num_arcs == 0 && (result->start == nullptr || !final_state_p(result->start))) {
    free_network(result);
    return nullptr;
  }
  return result;
}

void lookup_input_and_write_result_quarrin(void) {
  in_driver = true;
  cut_warned = false;
  NETWORK *result = nullptr;
  for (int32_t i = 0; STRATEGIES != nullptr && i < STRATEGIES->len; i++) {
    result = lookup_strategy_depth_first(STRATEGIES->nvs[i]);
    if (result != nullptr) {
      if (SUCCESS_COUNT != nullptr) SUCCESS_COUNT[i] += 1;
      break;
    }
  }
  in_driver = false;
  NUM_WORDS_TOTAL += 1;
  if (result == nullptr) {
    lookup_write_not_found();
    return;
  }
  if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_RESULT_NET) {
    if (lookup_engine_settings().write_result_net_fn != nullptr) lookup_engine_settings().write_result_net_fn(result);
    free_network(result);
  }
}

namespace {

constinit bool walking_text = true;
constinit LookupTextWalks text_walks = {0, 0};

// The writer of a result that is the word's own text, counted.
void write_own_text(const char *word, size_t length) {
  text_walks.own_text++;
  write_word_as_result(word, length);
}

}  // namespace

void lookup_walk_text(bool on) { walking_text = on; }

LookupTextWalks lookup_text_walks(void) { return text_walks; }

bool lookup_text_and_write_result_quarrin(const char *line, size_t length) {
  if (!walking_text || (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_RESULT_NET)) return false;
  if (length > static_cast<size_t>(LOOKUP_FLAGS.input_buffer_size) || line[length] != 0) return false;
  if (STRATEGIES == nullptr || STRATEGIES->len != 1 || LOOKUP_ID_SEQUENCE == nullptr) return false;
  const NV *strategy = STRATEGIES->nvs[0];
  if (strategy == nullptr || strategy->len != 1) return false;
  const lookup_narrow::Narrow *n = lookup_narrow::narrow_of(strategy->nets[0]);
  if (n == nullptr || !n->stateless || n->bytes == nullptr || !n->has_start) return false;
  const LookupByteIds *byte_ids = lookup_byte_ids();
  if (byte_ids == nullptr) return false;
  in_driver = true;
  cut_warned = false;
  LOOKUP_RESULT = nullptr;
  const int walked = lookup_narrow::walk_text(n, reinterpret_cast<const unsigned char *>(line), length, *byte_ids,
                                              LOOKUP_print_result_fn == write_result_text ? write_own_text : nullptr);
  in_driver = false;
  if (walked < 0) return false;
  text_walks.words++;
  const bool found = LOOKUP_RESULT != nullptr;
  if (found && SUCCESS_COUNT != nullptr) SUCCESS_COUNT[0] += 1;
  NUM_WORDS_TOTAL += 1;
  if (!found) lookup_write_not_found();
  return true;
}

void free_depth_first_state(void) {
  free_packed_networks();
  free_narrow_networks(true);
  stack.release();
  infos.release();
  other_notes.release();
  in_ids.release();
  out_ids.release();
  kinds.release();
  in_driver = false;
  with_check = false;
}
