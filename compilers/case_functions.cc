#include "compilers/case_functions.h"

#include <algorithm>
#include <cstdio>

#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/internal/label_map_scope.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/parse_table.h"

namespace {

struct CasePair {
  FAT_CHAR code;    // a letter
  FAT_CHAR mapped;  // its image
};

#include "compilers/case_table.inc"

using vantle::LabelMapScope;
using vantle::PodArray;
using vantle::StampedTable;

static_assert(ANY_CASE_SYMBOL - UPCASE_SYMBOL == 6, "the case functions are seven ids in a row");

constexpr FAT_CHAR kCapitalSigma = 0x03A3;
constexpr FAT_CHAR kSmallSigma = 0x03C3;
constexpr FAT_CHAR kFinalSigma = 0x03C2;
constexpr uint32_t kFullStop = '.';
constexpr uint32_t kHyphen = '-';

template <size_t N>
FAT_CHAR look_up(const CasePair (&table)[N], FAT_CHAR code) {
  const CasePair *end = table + N;
  const CasePair *found =
      std::lower_bound(table, end, code, [](const CasePair &pair, FAT_CHAR key) { return pair.code < key; });
  return found != end && found->code == code ? found->mapped : code;
}

bool text_symbol_p(uint32_t id) {
  const LABEL *label = find_label(id);
  return label != nullptr && label->arity == 1 && label->text_symbol && label->name != nullptr &&
         label->name[0] != 0;
}

bool flag_symbol_p(uint32_t id) {
  const LABEL *label = find_label(id);
  return label != nullptr && label->flag != nullptr;
}

bool separator_p(uint32_t id) { return id == '\t' || id == '\n' || id == '\r' || id == ' ' || id == kHyphen; }

bool one_char_symbol_p(uint32_t id, FAT_CHAR code) {
  const LABEL *label = find_label(id);
  return label != nullptr && label->arity == 1 && label->name != nullptr && label->name[0] == code &&
         label->name[1] == 0;
}

uint32_t intern_char(FAT_CHAR code) {
  FAT_CHAR name[2] = {code, 0};
  uint32_t id;
  return intern_symbol(&id, name) == 0 ? id : NO_LABEL;
}

uint32_t pair_of(uint32_t upper, uint32_t lower) {
  uint32_t id;
  return intern_label_pair(upper, lower, &id) == 0 ? id : NO_LABEL;
}

// The converted symbol, or the symbol itself.
uint32_t convert_symbol(uint32_t id, int conversion, int capitalize) {
  if (!text_symbol_p(id)) return id;
  const FAT_CHAR *name = find_label(id)->name;
  FAT_STRING converted = case_convert_string(name, conversion, capitalize);
  uint32_t result = id;
  if (fat_strcmp(converted, name) != 0) {
    uint32_t made;
    if (intern_symbol(&made, converted) == 0) result = made;
  }
  vantle_free(converted);
  return result;
}

// A capital sigma on a changed side of old becomes the final form in the
// converted label.
uint32_t final_sigma(uint32_t converted, uint32_t old, int side) {
  uint32_t upper = upper_id(converted), lower = lower_id(converted);
  bool changed = false;
  if (side != LOWER && one_char_symbol_p(upper_id(old), kCapitalSigma)) {
    upper = intern_char(kFinalSigma);
    changed = true;
  }
  if (side != UPPER && one_char_symbol_p(lower_id(old), kCapitalSigma)) {
    lower = intern_char(kFinalSigma);
    changed = true;
  }
  if (!changed || upper == NO_LABEL || lower == NO_LABEL) return converted;
  const uint32_t id = pair_of(upper, lower);
  return id == NO_LABEL ? converted : id;
}

// The label of an arc after the conversion, with the final-sigma rule
// when the arc ends a word.
uint32_t convert_arc_label(uint32_t label, int conversion, int side, bool ends_word) {
  const uint32_t converted = case_convert_label(label, conversion, side, 0);
  return conversion == CASE_TO_LOWER && ends_word ? final_sigma(converted, label, side) : converted;
}

// Puts a new arc with the label and destination right after arc.
ARC *insert_arc_after(ARC *arc, uint32_t label, STATE *destination, NETWORK *net) {
  ARC *copy = make_arc(label, destination, net);
  copy->next = arc->next;
  arc->next = copy;
  return copy;
}

// After arcs were relabelled, added or redirected in place: the claims
// that such changes can break go, labels and sigma are rebuilt from the
// arcs (sigma keeps the symbols it had), and the network is minimized when
// `minimal` is on.
void finish_case_change(NETWORK *net) {
  net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_COMPLETED | NET_SORTED_STATES | NET_ARCS_SORTED |
                  NET_PATH_INDEXED | NET_UPPER_SEQUENTIALIZED | NET_LOWER_SEQUENTIALIZED);
  for (STATE *state = net->states; state != nullptr; state = state->next) state->flags &= ~STATE_DETERMINISTIC;
  free_parse_table(net->upper_parse_table);
  free_parse_table(net->lower_parse_table);
  net->upper_parse_table = nullptr;
  net->lower_parse_table = nullptr;
  free_alph(net->labels);
  net->labels = nullptr;
  update_label_alphabet(net);
  ALPH *fresh = sigma_from_arcs(net);
  if (net->sigma == nullptr) {
    net->sigma = fresh;
  } else {
    label_to_binary(net->sigma);
    sigma_union_in_place(net->sigma, fresh);
    free_alph(fresh);
  }
  if (fsm_settings.minimal) min_fsm(net, 0);
}

bool sigma_has_separator(NETWORK *net) {
  ALPH *all = sigma(net);
  if (all == nullptr) return false;
  for (uint32_t id : {uint32_t{'\t'}, uint32_t{'\n'}, uint32_t{'\r'}, uint32_t{' '}, kHyphen})
    if (sigma_member(all, id)) return true;
  return false;
}

// One side of a capitalisation pass: which symbol of a label it reads and
// which side it converts.
struct CapSide {
  int side;  // UPPER, LOWER, or BOTH_SIDES for a network of symbols
  uint32_t read(uint32_t label) const { return side == UPPER ? upper_id(label) : lower_id(label); }
  bool separator(uint32_t label) const { return separator_p(read(label)); }
  // Arcs that lead into a word without being part of it.
  bool passes(uint32_t label) const {
    const uint32_t symbol = read(label);
    return symbol == EPSILON || flag_symbol_p(symbol);
  }
};

// A state entered both by separator arcs and by other arcs gets a copy
// with the same arcs; the separator, EPSILON and flag-diacritic arcs that
// entered it enter the copy instead. Returns whether a state was split.
bool split_word_starts(NETWORK *net, const CapSide &cap) {
  PodArray<STATE *> states("CAPITALIZE_FSM");
  const uint32_t count = vantle::number_states(net, &states);
  PodArray<uint8_t> entered("CAPITALIZE_FSM");  // bit 1: by a separator, bit 2: by another arc
  entered.resize_zeroed(count);
  for (uint32_t i = 0; i < count; i++)
    for (ARC *arc = states[i]->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      const uint32_t target = vantle::state_number(arc->destination);
      if (cap.separator(label))
        entered[target] |= 1;
      else if (!cap.passes(label))
        entered[target] |= 2;
    }
  PodArray<STATE *> copies("CAPITALIZE_FSM");
  copies.resize_zeroed(count);
  bool split = false;
  for (uint32_t i = 0; i < count; i++) {
    if (entered[i] != 3) continue;
    STATE *original = states[i];
    STATE *copy = make_state(nullptr, net);
    copy->flags |= original->flags & STATE_FINAL;
    ARC **tail = &copy->arcs;
    for (ARC *arc = original->arcs; arc != nullptr; arc = arc->next) {
      *tail = make_arc(arc_label(arc), arc->destination, net);
      tail = &(*tail)->next;
    }
    copies[i] = copy;
    split = true;
  }
  if (!split) return false;
  // The copies are not numbered: their arcs lead only to numbered states.
  for (uint32_t i = 0; i < count; i++) {
    for (STATE *from : {states[i], copies[i]}) {
      if (from == nullptr) continue;
      for (ARC *arc = from->arcs; arc != nullptr; arc = arc->next) {
        const uint32_t label = arc_label(arc);
        STATE *copy = copies[vantle::state_number(arc->destination)];
        if (copy != nullptr && (cap.separator(label) || cap.passes(label))) redirect_arc(net, from, arc, copy);
      }
    }
  }
  return true;
}

// Title-cases the first text symbol of every path from the start state
// and from the destination of every separator arc, passing over arcs whose
// symbol is not a text symbol. Each state is walked once. Returns whether
// a label changed.
bool title_case_words(NETWORK *net, const CapSide &cap, int optional) {
  PodArray<STATE *> states("CAPITALIZE_FSM");
  const uint32_t count = vantle::number_states(net, &states);
  PodArray<uint8_t> seen("CAPITALIZE_FSM");
  seen.resize_zeroed(count);
  PodArray<STATE *> stack("CAPITALIZE_FSM");
  for (uint32_t i = count; i-- > 0;)
    for (ARC *arc = states[i]->arcs; arc != nullptr; arc = arc->next)
      if (cap.separator(arc_label(arc))) stack.push(arc->destination);
  stack.push(net->start);
  bool changed = false;
  while (!stack.empty()) {
    STATE *state = stack.pop();
    uint8_t &mark = seen[vantle::state_number(state)];
    if (mark) continue;
    mark = 1;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      if (!text_symbol_p(cap.read(label))) {
        if (!seen[vantle::state_number(arc->destination)]) stack.push(arc->destination);
        continue;
      }
      const uint32_t title = case_convert_label(label, CASE_TO_UPPER, cap.side, 1);
      if (title == label) continue;
      relabel_arc(net, state, arc, title);
      changed = true;
      if (optional) arc = insert_arc_after(arc, label, arc->destination, net);
    }
  }
  return changed;
}

// The lower-case alternatives of short words. A word is walked from the
// arc that begins it; a node of the walk is a state with the number of
// letters read so far (1 to 3) and whether the word follows a hyphen. The
// copy of a node accepts what the state accepts up to the separator that
// ends a short word, and then leads back into the network.
class ShortWords {
 public:
  ShortWords(NETWORK *net, const CapSide &cap) : net_(net), cap_(cap) {
    count_ = vantle::number_states(net, &states_);
  }

  void run() {
    // Word starts: destinations of separator arcs, with the kind of
    // separator, each once.
    PodArray<uint8_t> starts("CAPITALIZE_FSM");
    starts.resize_zeroed(count_);
    for (uint32_t i = 0; i < count_; i++)
      for (ARC *arc = states_[i]->arcs; arc != nullptr; arc = arc->next) {
        const uint32_t symbol = cap_.read(arc_label(arc));
        if (separator_p(symbol)) starts[vantle::state_number(arc->destination)] |= symbol == kHyphen ? 2 : 1;
      }
    struct Alternative {
      ARC *arc;        // the arc that begins the word
      uint32_t label;  // its lower-case label
      STATE *copy;     // where the alternative leads
    };
    PodArray<Alternative> alternatives("CAPITALIZE_FSM");
    StampedTable<uint8_t> seen("CAPITALIZE_FSM");
    PodArray<STATE *> stack("CAPITALIZE_FSM");
    for (uint32_t i = 0; i < count_; i++) {
      for (int hyphen = 0; hyphen < 2; hyphen++) {
        if (!(starts[i] & (hyphen ? 2 : 1))) continue;
        seen.clear();
        stack.clear();
        stack.push(states_[i]);
        while (!stack.empty()) {
          STATE *state = stack.pop();
          if (!seen.insert(vantle::state_number(state), 1)) continue;
          for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
            const uint32_t label = arc_label(arc);
            if (skips(label)) {
              stack.push(arc->destination);
              continue;
            }
            if (separator_p(cap_.read(label))) continue;
            const uint32_t lower = case_convert_label(label, CASE_TO_LOWER, cap_.side, 0);
            if (lower == label) continue;
            STATE *copy = copy_of(arc->destination, 1, hyphen);
            if (copy != nullptr) alternatives.push({arc, lower, copy});
          }
        }
      }
    }
    for (const Alternative &alternative : alternatives)
      insert_arc_after(alternative.arc, alternative.label, alternative.copy, net_);
  }

 private:
  struct Node {
    STATE *state;  // the state of the network
    int32_t letters;  // letters read from the start of the word, 1 to 3
    int32_t hyphen;   // 1 when the word follows a hyphen
    int32_t useful;   // -1 not known yet, else 0 or 1
    STATE *copy;      // made for a useful node
  };
  struct Edge {
    int32_t from;    // node
    int32_t to;      // node, or -1 for an exit into the network
    ARC *arc;        // the arc of the network it copies
  };

  // Arcs that neither count as letters nor end a word.
  bool skips(uint32_t label) const {
    const uint32_t symbol = cap_.read(label);
    return label == EPSILON || symbol == EPSILON || symbol == ALTCHAIN_SYMBOL || symbol == VECTOR_EPSILON ||
           flag_symbol_p(symbol) || symbol == kFullStop;
  }

  int32_t node(STATE *state, int letters, int hyphen, PodArray<int32_t> *fresh) {
    const uint64_t key = (uint64_t{vantle::state_number(state)} * 3 + static_cast<uint64_t>(letters - 1)) * 2 +
                         static_cast<uint64_t>(hyphen);
    if (const int32_t *known = node_of_.find(key)) return *known;
    const int32_t id = static_cast<int32_t>(nodes_.size());
    node_of_.insert(key, id);
    nodes_.push({state, letters, hyphen, -1, nullptr});
    fresh->push(id);
    return id;
  }

  // The copy for a word that goes on from state with the letters read so
  // far, or null when no short word goes on from there.
  STATE *copy_of(STATE *state, int letters, int hyphen) {
    PodArray<int32_t> fresh("CAPITALIZE_FSM");
    PodArray<Edge> edges("CAPITALIZE_FSM");
    const int32_t root = node(state, letters, hyphen, &fresh);
    if (fresh.empty()) return nodes_[static_cast<size_t>(root)].copy;
    // Discover the nodes not met before and their edges.
    for (size_t next = 0; next < fresh.size(); next++) {
      const int32_t from = fresh[next];
      const Node current = nodes_[static_cast<size_t>(from)];
      for (ARC *arc = current.state->arcs; arc != nullptr; arc = arc->next) {
        const uint32_t label = arc_label(arc);
        const uint32_t symbol = cap_.read(label);
        if (separator_p(symbol)) {
          const bool ends = current.letters >= 2 || (current.hyphen && symbol == kHyphen);
          if (ends) edges.push({from, -1, arc});
        } else if (skips(label)) {
          edges.push({from, node(arc->destination, current.letters, current.hyphen, &fresh), arc});
        } else if (current.letters < 3) {
          edges.push({from, node(arc->destination, current.letters + 1, current.hyphen, &fresh), arc});
        }
      }
    }
    // A node is useful when a short word ends from it: propagate backwards
    // from the exits over the new edges. The new nodes are numbered from
    // base on, in the order met.
    const int32_t base = fresh[0];
    const size_t fresh_count = fresh.size();
    for (int32_t id : fresh) nodes_[static_cast<size_t>(id)].useful = 0;
    PodArray<int32_t> work("CAPITALIZE_FSM");
    auto mark_useful = [&](int32_t id) {
      Node &n = nodes_[static_cast<size_t>(id)];
      if (n.useful == 1) return;
      n.useful = 1;
      work.push(id);
    };
    // Edges into each new node, grouped by target (counting sort).
    PodArray<uint32_t> first("CAPITALIZE_FSM");
    first.resize_zeroed(fresh_count + 1);
    for (const Edge &edge : edges)
      if (edge.to >= base) first[static_cast<size_t>(edge.to - base) + 1] += 1;
    for (size_t i = 0; i < fresh_count; i++) first[i + 1] += first[i];
    PodArray<int32_t> sources("CAPITALIZE_FSM");
    sources.resize(first[fresh_count]);
    PodArray<uint32_t> filled("CAPITALIZE_FSM");
    filled.resize_zeroed(fresh_count);
    for (const Edge &edge : edges) {
      if (edge.to < 0 || (edge.to < base && nodes_[static_cast<size_t>(edge.to)].useful == 1)) {
        mark_useful(edge.from);
      } else if (edge.to >= base) {
        const size_t target = static_cast<size_t>(edge.to - base);
        sources[first[target] + filled[target]++] = edge.from;
      }
    }
    while (!work.empty()) {
      const size_t target = static_cast<size_t>(work.pop() - base);
      for (uint32_t k = first[target]; k < first[target + 1]; k++) mark_useful(sources[k]);
    }
    for (int32_t id : fresh) {
      Node &n = nodes_[static_cast<size_t>(id)];
      if (n.useful == 1) n.copy = make_state(nullptr, net_);
    }
    for (const Edge &edge : edges) {
      const Node &from = nodes_[static_cast<size_t>(edge.from)];
      if (from.copy == nullptr) continue;
      STATE *to = edge.arc->destination;
      if (edge.to >= 0) {
        to = nodes_[static_cast<size_t>(edge.to)].copy;
        if (to == nullptr) continue;
      }
      push_arc(make_arc(arc_label(edge.arc), to, net_), from.copy);
    }
    return nodes_[static_cast<size_t>(root)].copy;
  }

  NETWORK *net_;
  CapSide cap_;
  PodArray<STATE *> states_{"CAPITALIZE_FSM"};
  uint32_t count_ = 0;
  vantle::OpenMap<uint64_t, int32_t> node_of_{"CAPITALIZE_FSM"};  // (state, letters, hyphen) -> node
  PodArray<Node> nodes_{"CAPITALIZE_FSM"};
};

}  // namespace

FAT_CHAR upcase_char(FAT_CHAR code) { return look_up(kUpcasePairs, code); }

FAT_CHAR downcase_char(FAT_CHAR code) { return look_up(kDowncasePairs, code); }

FAT_STRING case_convert_string(const FAT_CHAR *s, int conversion, int capitalize) {
  if (s == nullptr) return nullptr;
  const size_t length = fat_length(s);
  FAT_STRING out = static_cast<FAT_STRING>(vantle_malloc((length + 1) * sizeof(FAT_CHAR), "CASE_CONVERT_STRING"));
  bool last_lowered = false;
  for (size_t i = 0; i < length; i++) {
    last_lowered = conversion == CASE_TO_LOWER || (capitalize && i > 0);
    FAT_CHAR mapped = last_lowered ? downcase_char(s[i]) : upcase_char(s[i]);
    if (i == 0 && capitalize && conversion == CASE_TO_UPPER &&
        (mapped == 0x01C4 || mapped == 0x01C7 || mapped == 0x01CA || mapped == 0x01F1))
      mapped += 1;
    out[i] = mapped;
  }
  if (length > 1 && last_lowered && out[length - 1] == kSmallSigma) out[length - 1] = kFinalSigma;
  out[length] = 0;
  return out;
}

uint32_t case_convert_label(uint32_t label, int conversion, int side, int capitalize) {
  const LABEL *record = find_label(label);
  if (record == nullptr || record->arity > 2) return label;
  const uint32_t upper = upper_id(label), lower = lower_id(label);
  const uint32_t new_upper = side == LOWER ? upper : convert_symbol(upper, conversion, capitalize);
  const uint32_t new_lower = side == UPPER ? lower : convert_symbol(lower, conversion, capitalize);
  if (new_upper == upper && new_lower == lower) return label;
  const uint32_t id = pair_of(new_upper, new_lower);
  return id == NO_LABEL ? label : id;
}

NETWORK *convert_case_fsm(NETWORK *net, int conversion, int side, int optional) {
  if (net == nullptr || check_net_modifiable(net)) return net;
  LabelMapScope scope(net);
  StampedTable<uint32_t> converted("CONVERT_CASE_FSM");
  bool changed = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      uint32_t target = converted.at(label, NO_LABEL);
      if (target == NO_LABEL) {
        target = case_convert_label(label, conversion, side, 0);
        converted.set(label, target);
      }
      if (conversion == CASE_TO_LOWER && state != net->start && final_state_p(arc->destination))
        target = final_sigma(target, label, side);
      if (target == label) continue;
      relabel_arc(net, state, arc, target);
      changed = true;
      if (optional) arc = insert_arc_after(arc, label, arc->destination, net);
    }
  }
  if (changed) finish_case_change(net);
  return net;
}

NETWORK *any_case_fsm(NETWORK *net, int side) {
  if (net == nullptr || check_net_modifiable(net)) return net;
  LabelMapScope scope(net);
  bool changed = false;
  uint32_t variants[5];
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      const bool ends_word = final_state_p(arc->destination);
      int count = 0;
      auto add = [&](uint32_t variant) {
        if (variant == label || std::find(variants, variants + count, variant) != variants + count) return false;
        variants[count++] = variant;
        return true;
      };
      uint32_t last_upper = NO_LABEL, last_lower = NO_LABEL;
      for (int conversion : {CASE_TO_UPPER, CASE_TO_LOWER}) {
        if (side != LOWER) {
          const uint32_t variant = convert_arc_label(label, conversion, UPPER, ends_word);
          if (add(variant)) last_upper = variant;
        }
      }
      for (int conversion : {CASE_TO_UPPER, CASE_TO_LOWER}) {
        if (side != UPPER) {
          const uint32_t variant = convert_arc_label(label, conversion, LOWER, ends_word);
          if (add(variant)) last_lower = variant;
        }
      }
      if (side == BOTH_SIDES && last_upper != NO_LABEL && last_lower != NO_LABEL) {
        const uint32_t both = pair_of(upper_id(last_upper), lower_id(last_lower));
        if (both != NO_LABEL) add(both);
      }
      // In front of the list: the walk goes on over the arcs that were there.
      for (int i = 0; i < count; i++) push_arc(make_arc(variants[i], arc->destination, net), state);
      changed = changed || count > 0;
    }
  }
  if (changed) finish_case_change(net);
  return net;
}

NETWORK *capitalize_fsm(NETWORK *net, int side, int optional) {
  if (net == nullptr || check_net_modifiable(net)) return net;
  LabelMapScope scope(net);
  const bool separators = sigma_has_separator(net);
  convert_case_fsm(net, CASE_TO_LOWER, side, optional);
  if (net->start == nullptr) return net;
  CapSide passes[2] = {{side}, {side}};
  int pass_count = 1;
  if (side == BOTH_SIDES && net->arity == 2) {
    passes[0].side = UPPER;
    passes[1].side = LOWER;
    pass_count = 2;
  }
  // The passes number the states in their client words.
  net->flags &= ~NET_PATH_INDEXED;
  bool changed = false;
  for (int i = 0; i < pass_count; i++) {
    if (separators) changed = split_word_starts(net, passes[i]) || changed;
    changed = title_case_words(net, passes[i], optional) || changed;
  }
  if (!changed) return net;
  if (separators)
    for (int i = 0; i < pass_count; i++) ShortWords(net, passes[i]).run();
  finish_case_change(net);
  return net;
}

int apply_case_function(NETWORK *net, const char *side_name, uint32_t function) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "apply_case_function");
    return 1;
  }
  int side = BOTH_SIDES;
  if (side_name != nullptr) {
    switch (side_name[0]) {
      case 'U':
      case 'u':
        side = UPPER;
        break;
      case 'L':
      case 'l':
        side = LOWER;
        break;
      case 'B':
      case 'b':
        side = BOTH_SIDES;
        break;
      default:
        report_error("%s is not a valid side.\nOnly U (upper), L (lower), or B (both) are accepted here.",
                     side_name);
        return 1;
    }
  }
  if (function < UPCASE_SYMBOL || function > ANY_CASE_SYMBOL) {
    FILE *stream = message_stream();
    if (stream == nullptr) return 1;
    fputc('\'', stream);
    print_label(function, stream, 0);
    fputs("' is an unknown function.", stream);
    flush_message_stream(deliver_error);
    return 1;
  }
  if (check_net_modifiable(net)) return 1;
  switch (function) {
    case UPCASE_SYMBOL:
    case OPT_UPCASE_SYMBOL:
      convert_case_fsm(net, CASE_TO_UPPER, side, function == OPT_UPCASE_SYMBOL);
      break;
    case DOWNCASE_SYMBOL:
    case OPT_DOWNCASE_SYMBOL:
      convert_case_fsm(net, CASE_TO_LOWER, side, function == OPT_DOWNCASE_SYMBOL);
      break;
    case CAP_SYMBOL:
    case OPT_CAP_SYMBOL:
      capitalize_fsm(net, side, function == OPT_CAP_SYMBOL);
      break;
    default:
      any_case_fsm(net, side);
      break;
  }
  if (fsm_settings.minimal) min_fsm(net, 0);
  return 0;
}
