// The search of apply: every path whose input side matches the input, on
// an explicit stack of entries (see apply.h). One loop serves the four
// storage forms; each form only supplies the candidate steps of a state:
//   arc lists and compacted arcs: each arc, decided by its label;
//   arc vectors: at a vectorized state the EPSILON range (consuming
//     nothing, flags not acted on) and then the input symbol's range
//     (consuming it); at a state with an arc list its arcs, insert, apply
//     and function flags passed over;
//   reduced label sets: per arc (a class), the class's labels that the
//     input symbol selects (consuming it), or its members when the input
//     is an OTHER the table does not know, then its labels filed under
//     EPSILON.
#include <algorithm>
#include <cstring>

#include "calculus/apply.h"
#include "calculus/apply_internal.h"
#include "calculus/match_rule.h"
#include "calculus/range_map.h"
#include "core/compact_net.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/vector_state.h"

namespace vantle_apply {
namespace {

// Cursor phases.
constexpr uint8_t PH_NEW = 0;        // just arrived: read, maybe report
constexpr uint8_t PH_RETURN = 1;     // a return step is tried first
constexpr uint8_t PH_ARCS = 2;       // arc lists and compacted arcs
constexpr uint8_t PH_VEC_EPS = 3;    // vector state: EPSILON range
constexpr uint8_t PH_VEC_SYM = 4;    // vector state: the symbol's range
constexpr uint8_t PH_RED_ARC = 5;    // reduced: next class arc
constexpr uint8_t PH_RED_LIST = 6;   // reduced: labels selected by the symbol
constexpr uint8_t PH_RED_MEMBERS = 7;  // reduced: members for an unknown OTHER
constexpr uint8_t PH_RED_EPS = 8;    // reduced: labels under EPSILON
constexpr uint8_t PH_RED_FLAGS = 9;  // reduced: members with insert, list or apply flags
constexpr uint8_t PH_FLAT = 10;      // the contiguous copy of the arcs
constexpr uint8_t PH_FLAT_ALL = 11;  // the copy, every arc in list order
constexpr uint8_t PH_DONE = 12;

// An entry's final mark not read yet from the copy of the arcs.
constexpr uint8_t FINAL_UNREAD = 2;

// Kinds of steps.
constexpr uint8_t K_START = 0;
constexpr uint8_t K_ARC = 1;
constexpr uint8_t K_ENTER = 2;
constexpr uint8_t K_RETURN = 3;

// How a candidate is decided.
constexpr int M_ARC = 0;      // by its label (flags act)
constexpr int M_CONSUME = 1;  // consumes the input symbol
constexpr int M_FREE = 2;     // consumes nothing, no flag action
constexpr int M_RETURN = 3;   // leaves an inserted network

struct Candidate {
  uint32_t label;
  uintptr_t dest;
  int dest_final;
  int mode;
  int no_insert;  // I, T and F flags with a target are passed over
};

template <typename T>
void reserve(T *&items, int32_t &capacity, int32_t need, const char *tag) {
  if (need <= capacity) return;
  int32_t grown = capacity < 16 ? 16 : capacity;
  while (grown < need) grown *= 2;
  items = static_cast<T *>(vantle_realloc(items, sizeof(T) * static_cast<size_t>(grown), tag));
  capacity = grown;
}

inline bool epsilon_like(uint32_t s) { return s == EPSILON || s == ALTCHAIN_SYMBOL || s == VECTOR_EPSILON; }

inline const FLAG_DIACR *flag_of(uint32_t s) {
  if (s >= LABEL_MAP->count) return nullptr;
  return LABEL_MAP->items[s]->flag;
}

// A state's record in the copy of the arcs (see FlatArc), decoded.
struct FlatRecord {
  uint32_t plain;             // ordinary arcs
  uint32_t special;           // other arcs
  const uint16_t *keys16;     // their symbols (FLAT_SHORT), else null
  const uint32_t *keys32;     // their symbols (not FLAT_SHORT)
  const uint32_t *dests;      // their destination records
  const uint32_t *labels;     // their labels; null with FLAT_IDENTITY (the label is the symbol)
  const uint32_t *positions;  // their list positions (FLAT_SPECIAL)
  const uint32_t *others;     // the other arcs (FLAT_SPECIAL)
  uint32_t key(uint32_t k) const { return keys16 != nullptr ? keys16[k] : keys32[k]; }
  uint32_t label(uint32_t k) const { return labels != nullptr ? labels[k] : key(k); }
};

inline FlatRecord read_record(const uint32_t *record) {
  FlatRecord f{};
  const uint32_t head = record[0];
  f.plain = head & FLAT_COUNT;
  const uint32_t *at = record + 1;
  if (head & FLAT_SPECIAL) f.special = *at++;
  if (head & FLAT_SHORT) {
    f.keys16 = reinterpret_cast<const uint16_t *>(at);
    at += (f.plain + 1) / 2;
  } else {
    f.keys32 = at;
    at += f.plain;
  }
  f.dests = at;
  at += f.plain;
  if (!(head & FLAT_IDENTITY)) {
    f.labels = at;
    at += f.plain;
  }
  if (f.special > 0) {
    f.positions = at;
    f.others = at + f.plain;
  }
  return f;
}

// The first of n ascending keys not below b (branch-free).
template <typename K>
inline uint32_t lower_bound(const K *keys, uint32_t n, uint32_t b) {
  const K *at = keys;
  for (uint32_t left = n; left > 1;) {
    const uint32_t half = left / 2;
    at = at[half] < b ? at + half : at;
    left -= half;
  }
  return static_cast<uint32_t>(at - keys) + (*at < b ? 1 : 0);
}

// The state number of a record, by its offset.
inline uint32_t flat_number(const NetView &view, const uint32_t *record) {
  const auto offset = static_cast<uint32_t>(record - view.flat);
  return view.flat_numbers[lower_bound(view.flat_offsets, view.flat_count, offset)];
}

using vantle::match_other_handed_on_p;
using vantle::match_reads_p;
using vantle::match_reads_unknown_p;


// The run of one search.
struct Run : SearchLabels {
  int status = APPLY_OK;
  bool depth_reported = false;

  NetView *view_of(NETWORK *net) {
    if (s->view_count > 0 && s->views[0].net == net) return &s->views[0];
    for (int32_t i = 1; i < s->view_count; i++)
      if (s->views[i].net == net) return &s->views[i];
    reserve(s->views, s->view_capacity, s->view_count + 1, "APPLY_VIEWS");
    NetView &view = s->views[s->view_count++];
    view = {net, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};
    const int side = ctx->direction ? LOWER : UPPER;
    if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
    label_to_binary(net->sigma);
    view.sigma = net->sigma;
    if (net->flags & NET_COMPACTED) {
      view.kind = 1;
      view.conf = make_comp_conf(nullptr);
      init_comp_conf_net(view.conf, net);
    } else if (net->flags & NET_REDUCED_LABELSET) {
      view.kind = 3;
      view.match = net_match_table(net, side);
      if (view.match != nullptr) {
        // Whether some full label has an insert, list or apply flag on
        // the input side (the match table files those under themselves).
        for (int32_t cls = 0; cls < view.match->count && !view.structural_flags; cls++) {
          int32_t count = 0;
          const uint32_t *members = match_table_members(view.match, static_cast<uint32_t>(cls), &count);
          for (int32_t i = 0; i < count; i++) {
            const FLAG_DIACR *flag = flag_of(input_side(members[i]));
            if (flag != nullptr && flag_action_kind(flag) != FLAG_KIND_ORDINARY) view.structural_flags = 1;
          }
        }
      }
    } else if (net->flags & NET_HAS_ARC_VECTORS) {
      view.kind = 2;
      view.range = make_range_map(net, side);
      view.dense = sigma_member(net->sigma, VECTOR_EPSILON);
    } else if (net == s->flat_candidate && !(net->flags & NET_VIRTUAL) && net->start != nullptr) {
      make_flat(*this, view);
    }
    return &view;
  }

  // Makes the network of an entry the context's network.
  void activate(NETWORK *net) {
    if (ctx->network == net) return;
    NetView *view = view_of(net);
    ctx->network = net;
    ctx->sigma = view->sigma;
    ctx->match_table = view->match;
    ctx->range_map = view->range;
  }

  // The input symbol at position p, read when needed; NO_LABEL at the end.
  uint32_t symbol_at(int32_t p) {
    if (p < s->input_count) return s->input[p];
    while (p >= s->input_count) {
      if (s->input_count > 0 && s->input[s->input_count - 1] == NO_LABEL) return NO_LABEL;
      uint32_t symbol = NO_LABEL;
      ctx->input_position = s->input_count;
      const int got = ctx->input_fn == apply_string_reader && read_string_byte(ctx, &symbol) ? APPLY_OK
                      : ctx->input_fn != nullptr                                            ? ctx->input_fn(&symbol, ctx)
                                                                                            : APPLY_END_OF_INPUT;
      if (got == APPLY_INPUT_ERROR) {
        status = APPLY_INPUT_ERROR;
        return NO_LABEL;
      }
      if (got == APPLY_END_OF_INPUT || symbol == NO_LABEL) {
        symbol = NO_LABEL;
        if (ctx->string_input)
          ctx->string_exhausted = 1;
        else
          ctx->end_of_input = 1;
      }
      reserve(s->input, s->input_capacity, s->input_count + 1, "APPLY_INPUT");
      s->input[s->input_count++] = symbol;
    }
    return s->input[p];
  }

  Entry &push_entry() {
    reserve(s->entries, s->entry_capacity, s->entry_count + 1, "EXTEND_VECTOR");
    Entry &e = s->entries[s->entry_count++];
    e.phase = PH_NEW;
    e.in_pos = 0;
    e.final = 0;
    e.consumed = 0;
    e.kind = K_ARC;
    e.attribute = -1;
    e.label = EPSILON;
    return e;
  }

  // Sets the cursor of a state for its first candidate.
  void start_cursor(Entry &e, uint32_t b) {
    const NetView *view = view_of(e.net);
    switch (view->kind) {
      case 1: {
        e.cpos = static_cast<uint32_t>(e.state - reinterpret_cast<uintptr_t>(view->conf->block));
        e.phase = enter_compact_state(view->conf, &e.cpos) ? PH_ARCS : PH_DONE;
        break;
      }
      case 2: {
        const auto *state = reinterpret_cast<STATE *>(e.state);
        if ((state->flags & STATE_VECTORIZED) && view->dense) {
          e.phase = PH_DONE;  // a dense vector has no labels to match
        } else if (state->flags & STATE_VECTORIZED) {
          e.phase = PH_VEC_EPS;
          const RANGE *range = range_of_symbol(view->range, EPSILON);
          e.cands = range != nullptr ? range->labels : nullptr;
          e.cand_count = range != nullptr ? range->count : 0;
          e.cand_index = 0;
        } else {
          e.arc = state->arcs;
          e.phase = PH_ARCS;
        }
        break;
      }
      case 3:
        e.arc = reinterpret_cast<STATE *>(e.state)->arcs;
        e.phase = PH_RED_ARC;
        break;
      case 4: {
        const auto *state = reinterpret_cast<const uint32_t *>(e.state);
        if (match_other_handed_on_p(b)) {
          // An OTHER from a cascade may match any ordinary arc: every arc
          // in list order.
          const uint32_t number = flat_number(*view, state);
          e.cpos = view->flat_first[number];
          e.cand_count = static_cast<int32_t>(view->flat_first[number + 1]);
          e.other = e.other_end = 0;
          e.phase = PH_FLAT_ALL;
          break;
        }
        const FlatRecord record = read_record(state);
        uint32_t lo = record.plain, hi = record.plain;
        if (b != NO_LABEL && record.plain > 0) {
          lo = record.keys16 != nullptr ? (b > 0xffff ? record.plain : lower_bound(record.keys16, record.plain, b))
                                        : lower_bound(record.keys32, record.plain, b);
          hi = lo;
          while (hi < record.plain && record.key(hi) == b) hi++;
        }
        e.cpos = lo;
        e.cand_count = static_cast<int32_t>(hi);
        e.other = 0;
        e.other_end = record.special;
        e.phase = PH_FLAT;
        break;
      }
      default: {
        auto *state = reinterpret_cast<STATE *>(e.state);
        if (state->flags & STATE_VIRTUAL) make_virtual_arcs(state, nullptr);
        e.arc = state->arcs;
        e.phase = PH_ARCS;
        break;
      }
    }
  }

  // The destination of a label at a vectorized state, 0 when none.
  static uintptr_t vector_dest(const NETWORK *net, const STATE *state, uint32_t label) {
    const ALPH *positions = net->compacted_labels;
    if (positions == nullptr || label >= static_cast<uint32_t>(positions->len)) return 0;
    const uint32_t p = positions->items[label];
    if (p >= static_cast<uint32_t>(net->vectorized_label_count)) return 0;
    return reinterpret_cast<uintptr_t>(state->vector->destinations[p]);
  }

  // The next candidate step of the top entry; false when it has none.
  // Each storage form has its own source of candidates.
  bool next_candidate(Entry &e, uint32_t b, Candidate &c) {
    c.no_insert = 0;
    switch (e.phase) {
      case PH_RETURN:
        start_cursor(e, b);
        c = {EPSILON, 0, 0, M_RETURN, 0};
        return true;
      case PH_ARCS: {
        const NetView *view = view_of(e.net);
        return view->kind == 1 ? next_compact_arc(e, view->conf, c) : next_list_arc(e, view->kind == 2, c);
      }
      case PH_FLAT:
        return next_flat_arc(e, c);
      case PH_FLAT_ALL:
        return next_flat_any(e, c);
      case PH_VEC_EPS:
      case PH_VEC_SYM:
        return next_vector_label(e, b, c);
      case PH_RED_ARC:
      case PH_RED_LIST:
      case PH_RED_MEMBERS:
      case PH_RED_EPS:
      case PH_RED_FLAGS:
        return next_reduced_label(e, b, c);
      default:
        return false;
    }
  }

  // Compacted arcs: the next arc, decided by its label.
  static bool next_compact_arc(Entry &e, COMP_CONF *conf, Candidate &c) {
    if (read_compact_arc(conf, &e.cpos) != 1) {
      e.phase = PH_DONE;
      return false;
    }
    if (conf->last_arc) e.phase = PH_DONE;
    c = {compact_arc_label(conf), reinterpret_cast<uintptr_t>(conf->block) + conf->location, conf->destination_final,
         M_ARC, 0};
    return true;
  }

  // Arc lists (and the states of a network with arc vectors that keep
  // theirs, where insert, apply and function flags are passed over): the
  // next arc, decided by its label.
  static bool next_list_arc(Entry &e, bool no_insert, Candidate &c) {
    for (;;) {
      if (e.arc == nullptr) return false;
      const ARC *arc = e.arc;
      e.arc = arc->next;
      c = {arc_label(arc), reinterpret_cast<uintptr_t>(arc->destination), -1, M_ARC, no_insert};
      if (arc->destination != nullptr) return true;
    }
  }

  // The copy of the arcs: the run of b among the ordinary arcs merged by
  // list position with the other arcs.
  bool next_flat_arc(Entry &e, Candidate &c) {
    const bool more_plain = e.cpos < static_cast<uint32_t>(e.cand_count);
    const bool more_other = e.other < e.other_end;
    if (!more_plain && !more_other) return false;
    const FlatRecord record = read_record(reinterpret_cast<const uint32_t *>(e.state));
    const uint32_t *base = view_of(e.net)->flat;
    if (more_other && (!more_plain || record.others[3 * e.other + 2] < record.positions[e.cpos])) {
      const uint32_t *arc = record.others + 3 * e.other++;
      c = {arc[0], reinterpret_cast<uintptr_t>(base + arc[1]), -2, M_ARC, 0};
      return true;
    }
    // An ordinary arc of the run of b: its input symbol is b.
    const uint32_t k = e.cpos++;
    c = {record.label(k), reinterpret_cast<uintptr_t>(base + record.dests[k]), -2, M_CONSUME, 0};
    return true;
  }

  // The copy of the arcs, for an OTHER: every arc in list order.
  bool next_flat_any(Entry &e, Candidate &c) {
    if (e.cpos >= static_cast<uint32_t>(e.cand_count)) return false;
    const NetView *view = view_of(e.net);
    const FlatArc &arc = view->flat_all[e.cpos++];
    c = {arc.label, reinterpret_cast<uintptr_t>(view->flat + arc.dest), -2, M_ARC, 0};
    return true;
  }

  // A vectorized state: the labels of the EPSILON range, then those of
  // the input symbol's range.
  bool next_vector_label(Entry &e, uint32_t b, Candidate &c) {
    const auto *state = reinterpret_cast<const STATE *>(e.state);
    for (;;) {
      while (e.cand_index < e.cand_count) {
        const uint32_t label = e.cands[e.cand_index++];
        const uintptr_t dest = vector_dest(e.net, state, label);
        if (dest == 0) continue;
        c = {label, dest, -1, e.phase == PH_VEC_EPS ? M_FREE : M_CONSUME, 0};
        return true;
      }
      if (e.phase == PH_VEC_SYM || b == NO_LABEL) return false;
      e.phase = PH_VEC_SYM;
      const NetView *view = view_of(e.net);
      const uint32_t key = sigma_member(view->sigma, b) ? b : OTHER;
      const RANGE *range = range_of_symbol(view->range, key);
      e.cands = range != nullptr ? range->labels : nullptr;
      e.cand_count = range != nullptr ? range->count : 0;
      e.cand_index = 0;
    }
  }

  // A reduced label set: per class arc, the labels the input symbol
  // selects, then those filed under EPSILON, then the members with an
  // insert, list or apply flag.
  bool next_reduced_label(Entry &e, uint32_t b, Candidate &c) {
    for (;;) {
      switch (e.phase) {
        case PH_RED_ARC:
          if (e.arc == nullptr) return false;
          if (arc_label(e.arc) == EPSILON) {
            // EPSILON is no label of the table: the arc stands for itself.
            const ARC *arc = e.arc;
            e.arc = arc->next;
            c = {EPSILON, reinterpret_cast<uintptr_t>(arc->destination), -1, M_ARC, 0};
            return true;
          }
          open_class(e, b);
          continue;
        case PH_RED_LIST:
        case PH_RED_MEMBERS:
          if (next_selected_label(e, b, c)) return true;
          prepare_red_eps(e);
          continue;
        case PH_RED_EPS:
          if (e.cand_index < e.cand_count) {
            const uint32_t label = e.cands[e.cand_index++];
            c = {label, reinterpret_cast<uintptr_t>(e.arc->destination), -1, M_ARC, 0};
            return true;
          }
          if (view_of(e.net)->structural_flags) {
            // Insert, list and apply flags are filed under themselves: the
            // class's members that have one on the input side.
            int32_t count = 0;
            e.cands = match_table_members(view_of(e.net)->match, arc_label(e.arc), &count);
            e.cand_count = count;
            e.cand_index = 0;
            e.phase = PH_RED_FLAGS;
            continue;
          }
          e.arc = e.arc->next;
          e.phase = PH_RED_ARC;
          continue;
        case PH_RED_FLAGS:
          if (next_structural_flag(e, c)) return true;
          e.arc = e.arc->next;
          e.phase = PH_RED_ARC;
          continue;
        default:
          return false;
      }
    }
  }

  // Sets the candidates of the class of the current arc for the input
  // symbol b: the labels it selects, the members for an OTHER the table
  // does not know, or (at the end of the input) those under EPSILON.
  void open_class(Entry &e, uint32_t b) {
    const NetView *view = view_of(e.net);
    const uint32_t cls = arc_label(e.arc);
    e.cand_count = 0;
    e.cand_index = 0;
    e.phase = PH_RED_EPS;
    if (b != NO_LABEL && view->match != nullptr) {
      // A symbol of the sigma selects its own cell (none beyond the
      // table's symbols: it is on the other side only); any other
      // symbol selects OTHER's.
      int32_t count = 0;
      const uint32_t *list = nullptr;
      if (!sigma_member(view->sigma, b))
        list = match_table_cell(view->match, cls, OTHER, &count);
      else if (b < static_cast<uint32_t>(view->match->symbol_count))
        list = match_table_cell(view->match, cls, b, &count);
      if (count > 0 || !match_other_handed_on_p(b)) {
        e.cands = list;
        e.cand_count = count;
        e.phase = PH_RED_LIST;
      } else {
        e.cands = match_table_members(view->match, cls, &count);
        e.cand_count = count;
        e.phase = PH_RED_MEMBERS;
      }
    }
    if (e.phase == PH_RED_EPS) prepare_red_eps(e);
  }

  // The next label the input symbol selects in the current class (or
  // member, for an unknown OTHER).
  bool next_selected_label(Entry &e, uint32_t b, Candidate &c) {
    while (e.cand_index < e.cand_count) {
      const uint32_t label = e.cands[e.cand_index++];
      const uint32_t s_in = input_side(label);
      if (e.phase == PH_RED_MEMBERS) {
        // Members that consume nothing come again under EPSILON.
        if (epsilon_like(s_in) || flag_of(s_in) != nullptr) continue;
        c = {label, reinterpret_cast<uintptr_t>(e.arc->destination), -1, M_ARC, 0};
        return true;
      }
      if (match_other_handed_on_p(b) && ctx->previous_sigma != nullptr && sigma_member(ctx->previous_sigma, s_in))
        continue;
      c = {label, reinterpret_cast<uintptr_t>(e.arc->destination), -1, M_CONSUME, 0};
      return true;
    }
    return false;
  }

  // The next member of the current class with an insert, list or apply
  // flag on the input side.
  bool next_structural_flag(Entry &e, Candidate &c) {
    while (e.cand_index < e.cand_count) {
      const uint32_t label = e.cands[e.cand_index++];
      const FLAG_DIACR *flag = flag_of(input_side(label));
      if (flag == nullptr || flag_action_kind(flag) == FLAG_KIND_ORDINARY) continue;
      c = {label, reinterpret_cast<uintptr_t>(e.arc->destination), -1, M_ARC, 0};
      return true;
    }
    return false;
  }

  void prepare_red_eps(Entry &e) {
    const NetView *view = view_of(e.net);
    int32_t count = 0;
    e.cands = view->match != nullptr ? match_table_cell(view->match, arc_label(e.arc), EPSILON, &count) : nullptr;
    e.cand_count = count;
    e.cand_index = 0;
    e.phase = PH_RED_EPS;
  }

  // Whether the OTHER at position p admits the arc symbol s (an unknown
  // symbol passed on by an earlier network of a cascade).
  bool other_admits(uint32_t s_in, int32_t p) const {
    if (ctx->previous_sigma == nullptr) return true;
    const IO_SEQUENCE *seq = ctx->input_seq;
    if (seq == nullptr) return !sigma_member(ctx->previous_sigma, s_in);
    if (s_in == sequence_source(seq, p)) return false;
    const VECTOR *sigmas = sequence_sigmas(seq, p);
    if (sigmas == nullptr) return !sigma_member(ctx->previous_sigma, s_in);
    for (int32_t i = 0; i < sigmas->count; i++)
      if (sigma_member(static_cast<const ALPH *>(sigmas->items[i]), s_in)) return false;
    return true;
  }

  // Whether the step is refused by the loop rule: a step that consumes
  // nothing must not reach a state that the current run of such steps
  // already reached or began at.
  bool loops(uintptr_t dest) const {
    for (int32_t i = s->entry_count - 1; i >= 0; i--) {
      const Entry &e = s->entries[i];
      if (e.state == dest) return true;
      if (e.consumed || e.kind == K_START) break;
    }
    return false;
  }

  void undo_flag(Entry &e) {
    if (e.attribute < 0) return;
    ALPH *reg = ctx->flag_register;
    if (reg != nullptr && e.attribute < reg->len) reg->items[e.attribute] = e.old_slot;
    e.attribute = -1;
  }

  // Tries a candidate from the top entry (index top); true when a new
  // entry was pushed.
  bool try_step(int32_t top, uint32_t b, const Candidate &c) {
    Entry &from = s->entries[top];
    NETWORK *net = from.net;
    const int32_t pos = from.in_pos + from.consumed;
    if (c.mode == M_RETURN) return leave_insert(pos);
    if (c.mode == M_CONSUME) {
      if (b == NO_LABEL) return false;
      return push_arc_step(net, c, pos, 1, -1, 0);
    }
    if (c.mode == M_FREE) {
      if (loops(c.dest)) return false;
      return push_arc_step(net, c, pos, 0, -1, 0);
    }
    const uint32_t s_in = input_side(c.label);
    const uint8_t kind_in = kind_of(s_in);
    if (s_in == b && b != NO_LABEL && (!ctx->flags_active || kind_in != SYM_FLAG))
      return push_arc_step(net, c, pos, 1, -1, 0);
    if (kind_in == SYM_EPSILON) {
      if (loops(c.dest)) return false;
      return push_arc_step(net, c, pos, 0, -1, 0);
    }
    if (kind_in == SYM_PLAIN) {
      // A plain symbol (OTHER included) other than b: OTHER reading an
      // unknown b, or any symbol reading an OTHER handed on that may be it.
      if (b == NO_LABEL || kind_of(b) == SYM_FLAG) return false;
      const bool reads = match_other_handed_on_p(b)
                             ? !match_reads_unknown_p(s_in) && other_admits(s_in, pos)
                             : match_reads_p(s_in, b, [this, b] { return sigma_member(ctx->sigma, b); });
      return reads && push_arc_step(net, c, pos, 1, -1, 0);
    }
    return try_flag_step(net, b, c, s_in, pos);
  }

  // Tries a candidate whose input side is the flag s_in.
  bool try_flag_step(NETWORK *net, uint32_t b, const Candidate &c, uint32_t s_in, int32_t pos) {
    const FLAG_DIACR *flag = flag_of(s_in);
    const int kind = flag_action_kind(flag);
    if (kind == FLAG_KIND_ORDINARY) {
      if (!ctx->flags_active) {
        if (loops(c.dest)) return false;
        return push_arc_step(net, c, pos, 0, -1, 0);
      }
      ALPH *reg = ctx->flag_register;
      const int32_t attribute = flag->attribute;
      const uint32_t old = attribute < reg->len ? reg->items[attribute] : 0;
      if (!flag_action(reg, flag, nullptr)) {
        if (attribute < reg->len) reg->items[attribute] = old;
        return false;
      }
      if (loops(c.dest)) {
        if (attribute < reg->len) reg->items[attribute] = old;
        return false;
      }
      return push_arc_step(net, c, pos, 0, attribute, old);
    }
    void *target = nullptr;
    if (!flag_action(ctx->flag_register, flag, &target)) return false;
    if (kind == FLAG_KIND_LIST) {
      // L: b in the list; X: b not the end and not in it. The end mark is
      // in no list.
      if (b == NO_LABEL || kind_of(b) == SYM_FLAG || !list_flag_match_p(b, s_in)) return false;
      return push_arc_step(net, c, pos, 1, -1, 0);
    }
    if (kind == FLAG_KIND_INSERT && target != nullptr) {
      if (c.no_insert) return false;
      return enter_insert(net, c, static_cast<NETWORK *>(target), pos);
    }
    if (target != nullptr && c.no_insert) return false;
    // An apply or function flag (its target runs nowhere here), or an
    // insert flag without a target: a flag that consumes nothing.
    if (loops(c.dest)) return false;
    return push_arc_step(net, c, pos, 0, -1, 0);
  }

  // The start state of a network and whether it is final.
  static void start_of(const NetView &view, const NETWORK *net, uintptr_t &state, bool &final) {
    if (view.kind == 1) {
      state = reinterpret_cast<uintptr_t>(view.conf->block) + view.conf->start;
      final = view.conf->start_final != 0;
    } else if (view.kind == 4) {
      state = reinterpret_cast<uintptr_t>(view.flat + view.flat_start);
      final = (view.flat[view.flat_start] & FLAT_FINAL) != 0;
    } else {
      state = reinterpret_cast<uintptr_t>(net->start);
      final = final_state_p(net->start) != 0;
    }
  }

  // Enters the network an insert flag names, from the step c of net.
  bool enter_insert(NETWORK *net, const Candidate &c, NETWORK *inner, int32_t pos) {
    if (inner->start == nullptr && !(inner->flags & NET_COMPACTED)) return false;
    uintptr_t start;
    bool start_final;
    start_of(*view_of(inner), inner, start, start_final);
    if (loops(start)) return false;
    reserve(s->inserts, s->insert_capacity, s->insert_count + 1, "APPLY_INSERTS");
    const bool dest_final = final_of(c);
    s->inserts[s->insert_count++] = {net, c.dest, static_cast<uint8_t>(dest_final ? 1 : 0), s->insert_top};
    Entry &e = push_entry();
    e.net = inner;
    e.state = start;
    e.final = static_cast<uint8_t>(start_final ? 1 : 0);
    e.label = c.label;
    e.in_pos = pos;
    e.kind = K_ENTER;
    e.insert_ref = s->insert_top;
    s->insert_top = s->insert_count - 1;
    ctx->insert_depth++;
    activate(inner);
    return true;
  }

  // Leaves the current inserted network for the state its insert flag
  // led to.
  bool leave_insert(int32_t pos) {
    const InsertRecord record = s->inserts[s->insert_top];
    Entry &e = push_entry();
    e.net = record.outer;
    e.state = record.dest;
    e.final = record.dest_final;
    e.label = EPSILON;
    e.in_pos = pos;
    e.kind = K_RETURN;
    e.insert_ref = s->insert_top;
    s->insert_top = record.parent;
    ctx->insert_depth--;
    activate(record.outer);
    return true;
  }

  // Whether a candidate's destination is final: -1 read from the state,
  // -2 from the copy of the arcs.
  static bool final_of(const Candidate &c) {
    if (c.dest_final == -1) return final_state_p(reinterpret_cast<const STATE *>(c.dest)) != 0;
    if (c.dest_final == -2) return (*reinterpret_cast<const uint32_t *>(c.dest) & FLAT_FINAL) != 0;
    return c.dest_final != 0;
  }

  bool push_arc_step(NETWORK *net, const Candidate &c, int32_t pos, int consumed, int32_t attribute,
                     uint32_t old) {
    Entry &e = push_entry();
    e.net = net;
    e.state = c.dest;
    // A destination in the copy of the arcs is read when its finality is
    // needed (at the end of the input, or inside an insert).
    e.final = c.dest_final == -2 ? FINAL_UNREAD : static_cast<uint8_t>(final_of(c));
    e.label = c.label;
    e.in_pos = pos;
    e.consumed = static_cast<uint8_t>(consumed);
    e.kind = K_ARC;
    e.attribute = attribute;
    e.old_slot = old;
    return true;
  }

  // Pops the top entry, undoing its step.
  void pop() {
    Entry &e = s->entries[s->entry_count - 1];
    undo_flag(e);
    if (e.kind == K_ENTER) {
      s->insert_top = e.insert_ref;
      s->insert_count--;
      ctx->insert_depth--;
    } else if (e.kind == K_RETURN) {
      s->insert_top = e.insert_ref;
      ctx->insert_depth++;
    }
    s->entry_count--;
    // Entries of the copy of the arcs with no candidate left and nothing
    // to undo (an arc step in the same network) go at once.
    while (s->entry_count > 0) {
      const Entry &t = s->entries[s->entry_count - 1];
      if (t.phase != PH_FLAT || t.kind != K_ARC || t.attribute >= 0 || t.cpos < static_cast<uint32_t>(t.cand_count) ||
          t.other < t.other_end)
        break;
      s->entry_count--;
    }
    if (s->entry_count > 0) activate(s->entries[s->entry_count - 1].net);
  }

  void report_solution() {
    ctx->location_path_length = s->entry_count;
    ctx->solutions++;
    if (ctx->solution_fn != nullptr) ctx->solution_fn(ctx);
  }

  // From the entry at index at, whose cursor is set for the input: while
  // one arc can be taken, an ordinary one of the input symbol, take it at
  // once and go on from its destination (outside inserted networks, and
  // short of the end of the input or an OTHER, which the general loop
  // handles).
  void follow_single_arcs(int32_t at) {
    for (;;) {
      Entry &cur = s->entries[at];
      if (cur.phase != PH_FLAT || cur.other_end != 0 || cur.cpos + 1 != static_cast<uint32_t>(cur.cand_count)) break;
      const FlatRecord record = read_record(reinterpret_cast<const uint32_t *>(cur.state));
      const uint32_t k = cur.cpos++;
      const uint32_t *dest = view_of(cur.net)->flat + record.dests[k];
      const uint32_t label = record.label(k);
      NETWORK *net_here = cur.net;
      const int32_t pos = cur.in_pos + cur.consumed;
      Entry &next = push_entry();
      next.net = net_here;
      next.state = reinterpret_cast<uintptr_t>(dest);
      next.final = FINAL_UNREAD;
      __builtin_prefetch(dest);
      next.label = label;
      next.in_pos = pos;
      next.consumed = 1;
      at = s->entry_count - 1;
      if (ctx->insert_depth != 0) break;
      const uint32_t following = symbol_at(pos + 1);
      if (status != APPLY_OK || following == NO_LABEL || match_other_handed_on_p(following)) break;
      start_cursor(s->entries[at], following);
    }
  }

  int run() {
    NETWORK *net = ctx->network;
    keep_bound_view(s);
    s->entry_count = 0;
    s->input_count = 0;
    s->insert_count = 0;
    s->insert_top = -1;
    ctx->insert_depth = 0;
    ctx->solutions = 0;
    ctx->input_position = 0;
    NetView *view = view_of(net);
    if (view->kind != 1 && view->kind != 4 && net->start == nullptr) return APPLY_OK;
    Entry &start = push_entry();
    start.net = net;
    start.kind = K_START;
    bool start_final = false;
    start_of(*view, net, start.state, start_final);
    start.final = static_cast<uint8_t>(start_final ? 1 : 0);
    const bool vectors = view->kind == 2;
    while (s->entry_count > 0) {
      const int32_t top = s->entry_count - 1;
      Entry &e = s->entries[top];
      const uint32_t b = symbol_at(e.in_pos + e.consumed);
      if (status != APPLY_OK) break;
      if (e.phase == PH_NEW) {
        if (vectors && s->entry_count > ctx->max_depth && !depth_reported) {
          depth_reported = true;
          report_error("Recursion depth in ADVANCE_PATH exceeds maximum, %d", ctx->max_depth);
        }
        if (e.final == FINAL_UNREAD && (b == NO_LABEL || ctx->insert_depth > 0))
          e.final = static_cast<uint8_t>((*reinterpret_cast<const uint32_t *>(e.state) & FLAT_FINAL) != 0);
        if (b == NO_LABEL && e.final == 1 && ctx->insert_depth == 0) report_solution();
        if (ctx->insert_depth > 0 && e.final == 1) {
          e.phase = PH_RETURN;
          continue;
        }
        start_cursor(e, b);
        follow_single_arcs(top);
        continue;
      }
      Candidate c;
      if ((e.phase == PH_FLAT && e.cpos >= static_cast<uint32_t>(e.cand_count) && e.other >= e.other_end) ||
          !next_candidate(e, b, c)) {
        pop();
        continue;
      }
      try_step(top, b, c);
    }
    if (status != APPLY_OK)
      while (s->entry_count > 0) pop();
    activate(net);
    return status;
  }
};

}  // namespace

uint8_t symbol_kind(APPLY_SEARCH *s, uint32_t id) {
  if (s->kind_map != LABEL_MAP) {
    s->kind_map = LABEL_MAP;
    if (s->kind_capacity > 0) memset(s->kinds, SYM_UNKNOWN, static_cast<size_t>(s->kind_capacity));
  }
  if (id >= static_cast<uint32_t>(s->kind_capacity)) {
    if (id == NO_LABEL) return SYM_PLAIN;
    const int32_t old = s->kind_capacity;
    reserve(s->kinds, s->kind_capacity, static_cast<int32_t>(id) + 1, "APPLY_KINDS");
    memset(s->kinds + old, SYM_UNKNOWN, static_cast<size_t>(s->kind_capacity - old));
  }
  uint8_t &kind = s->kinds[id];
  if (kind == SYM_UNKNOWN) kind = epsilon_like(id) ? SYM_EPSILON : flag_of(id) != nullptr ? SYM_FLAG : SYM_PLAIN;
  return kind;
}

APPLY_SEARCH *make_search() {
  auto *search = static_cast<APPLY_SEARCH *>(vantle_calloc(1, sizeof(APPLY_SEARCH), "INITIALIZE_APPLY_CONTEXT"));
  search->insert_top = -1;
  return search;
}

void forget_views(APPLY_SEARCH *search) {
  for (int32_t i = 0; i < search->view_count; i++) {
    free_comp_conf(search->views[i].conf);
    vantle_free(search->views[i].flat_block);
    vantle_free(search->views[i].flat_all);
    vantle_free(search->views[i].flat_first);
    vantle_free(search->views[i].flat_offsets);
    vantle_free(search->views[i].flat_numbers);
  }
  search->view_count = 0;
}

// Keeps only the view of the bound network: the networks entered through
// insert flags are looked at afresh by every search (a definition may have
// changed).
void keep_bound_view(APPLY_SEARCH *search) {
  int32_t kept = 0;
  for (int32_t i = 0; i < search->view_count; i++) {
    NetView &view = search->views[i];
    if (view.net == search->bound) {
      search->views[kept++] = view;
    } else {
      free_comp_conf(view.conf);
      vantle_free(view.flat_block);
      vantle_free(view.flat_all);
      vantle_free(view.flat_first);
      vantle_free(view.flat_offsets);
      vantle_free(view.flat_numbers);
    }
  }
  search->view_count = kept;
}

void free_search(APPLY_SEARCH *search) {
  if (search == nullptr) return;
  forget_views(search);
  vantle_free(search->views);
  vantle_free(search->entries);
  vantle_free(search->input);
  vantle_free(search->inserts);
  vantle_free(search->names);
  vantle_free(search->kinds);
  vantle_free(search->name_pool);
  vantle_free(search);
}

}  // namespace vantle_apply

using vantle_apply::Entry;

int apply_to_net(APPLY_CONTEXT *context) {
  if (vantle_apply::null_argument(context, "apply_to_net") || context->network == nullptr) return APPLY_OK;
  context->input_count++;
  NETWORK *net = context->network;
  context->arc_ops.compacted = (net->flags & NET_COMPACTED) != 0;
  if ((net->flags & NET_COMPACTED) && context->bimachine) {
    report_error("Unsupported format: can't process this network...");
    return APPLY_COMPACTED;
  }
  if (context->search == nullptr) context->search = vantle_apply::make_search();
  SYMBOL_MAP *previous_map = LABEL_MAP;
  if (net->label_map != nullptr && net->label_map != LABEL_MAP) set_label_map(net->label_map);
  update_match_tables();
  if (context->flag_register == nullptr) {
    if (net->flag_register == nullptr) net->flag_register = make_flag_register();
    context->flag_register = net->flag_register;
  }
  if (context->input_side == nullptr) context->input_side = context->direction ? lower_id : upper_id;
  vantle_apply::Run run{{context, context->search,
                         context->direction ? LABEL_MAP->lower_match : LABEL_MAP->upper_match, LABEL_MAP->matched}};
  const int status = run.run();
  if (context->input_seq != nullptr) reset_io_sequence(context->input_seq);
  if (LABEL_MAP != previous_map && previous_map != nullptr) set_label_map(previous_map);
  return status;
}

namespace vantle_apply {

uint32_t step_input(APPLY_CONTEXT *context, int32_t index) {
  APPLY_SEARCH *s = context->search;
  const Entry &e = s->entries[index];
  s->walk_position = e.in_pos;
  if (e.consumed) return e.in_pos < s->input_count ? s->input[e.in_pos] : NO_LABEL;
  const uint32_t side = context->input_side(e.label);
  if (symbol_kind(s, side) == SYM_FLAG) return context->obey_flags && context->output_side != 2 ? EPSILON : side;
  return EPSILON;
}

}  // namespace vantle_apply

void walk_apply_path(APPLY_CONTEXT *context, APPLY_PATH_WRITER writer) {
  APPLY_SEARCH *s = context->search;
  if (s == nullptr || writer == nullptr) return;
  for (int32_t i = 1; i < s->entry_count; i++) {
    const uint32_t label = s->entries[i].label;
    const uint32_t in = vantle_apply::step_input(context, i);
    writer(context, context->output_side_of(label), in, label);
  }
}
