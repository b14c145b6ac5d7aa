// Intersecting composition of the lexicon with the rule transducers.
//
// The rules run in parallel: a configuration is the tuple of their current
// states, numbered per rule (32-bit), interned once in a hash so that a
// configuration number stands for its tuple. Each configuration caches its
// step over every rule-label position (0 not computed, -1 blocked, else the
// target's number + 1). RESULT gets one state per reachable pair of a
// lexicon state and a configuration, found by a hash on the pair; the
// lexicon is walked depth first with an explicit work stack.
#include "tools/lexicon/dovric_compose.h"

#include <cstdio>
#include <cstring>

#include "calculus/compact.h"
#include "calculus/compose.h"
#include "calculus/minimize.h"
#include "calculus/substitute.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_summary.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/order.h"
#include "core/output_buffer.h"
#include "core/vector_state.h"
#include "lib/program/output_check.h"

namespace {

using vantle::OpenMap;
using vantle::PodArray;

constexpr int32_t kBlocked = -1;

// A RESULT state under its (lexicon state, configuration) pair; an empty
// slot has no lexicon state. Key and value share one slot, so a lookup
// touches one place.
struct ResultSlot {
  STATE *lexicon;
  STATE *result;
  uint64_t configuration;
};

// One rule label a lexicon label can meet, with the RESULT label it makes.
struct Match {
  uint32_t rule_label;
  uint32_t upper;
  uint32_t lower;
  uint32_t composite;  // NO_LABEL until first used
};

// What a lexicon label position leads to.
enum : uint8_t { kNoMatch = 0, kPassThrough = 1, kRuleList = 2 };

struct WorkItem {
  STATE *lexicon;
  STATE *result;
};

struct Composer {
  NV *rules = nullptr;
  int32_t n = 0;                      // rule transducers
  int32_t label_count = 0;            // rule-label positions
  const ALPH *rule_positions = nullptr;
  PodArray<STATE *> rule_states{"full_compose_lexicon_fst"};  // by rule offset + number
  PodArray<uint32_t> rule_offsets{"full_compose_lexicon_fst"};

  // Configurations.
  PodArray<uint32_t> tuples{"init_config_mem"};    // n words each
  PodArray<uint8_t> finals{"init_config_mem"};
  PodArray<uint32_t> delta_at{"init_config_mem"}; // 0 none, else block + 1
  PodArray<int32_t> deltas{"init_config_mem"};     // label_count words a block
  PodArray<uint32_t> slots{"init_config_mem"};     // configuration + 1, 0 empty
  PodArray<uint32_t> scratch{"init_config_mem"};
  size_t configurations = 0;

  // Lexicon label positions and their matches.
  PodArray<int32_t> lexicon_position{"build_middle_match"};  // label id -> position, -1
  PodArray<uint8_t> kind{"build_middle_match"};              // m + 1 entries
  PodArray<uint32_t> match_begin{"build_composite_labels"};  // m + 2 entries
  PodArray<Match> matches{"build_composite_labels"};
  PodArray<uint32_t> source_labels{"build_middle_match"};
  int32_t m = 0;

  PodArray<ResultSlot> result_slots{"full_compose_lexicon_fst"};  // open addressing, power of 2
  size_t result_count = 0;
  OpenMap<uint64_t, STATE *> epenthesis_copy{"full_compose_lexicon_fst"};
  PodArray<WorkItem> stack{"full_compose_lexicon_fst"};
  NETWORK *epenthesis_net = nullptr;
  NETWORK *result = nullptr;
  ALPH *result_labels = nullptr;
  long long shared_arcs = 0;

  // The rules' labels (label form, sorted by read-rules) and alphabet;
  // whether some rule label reads OTHER.
  ALPH *rule_labels = nullptr;
  ALPH *rule_sigma = nullptr;
  bool rule_other = false;
  // The lexicon's symbols (flags aside) that the rules' sigma lacks: what
  // a rule label writing OTHER as one side of a pair also writes.
  PodArray<uint32_t> lexicon_only{"build_composite_labels"};
  // Whether rule labels read nothing (epenthesis), and the boundary label
  // that begins and ends every word (NO_LABEL: none added).
  bool epenthesis = false;
  uint32_t boundary = NO_LABEL;

  // Room for about `expected` RESULT states before the table grows.
  void size_result_slots(size_t expected) {
    size_t capacity = 64;
    while (7 * capacity < 10 * expected) capacity *= 2;
    PodArray<ResultSlot> fresh(capacity, "full_compose_lexicon_fst");
    fresh.fill(ResultSlot{nullptr, nullptr, 0});
    const size_t mask = capacity - 1;
    for (const ResultSlot &slot : result_slots) {
      if (slot.lexicon == nullptr) continue;
      size_t at = slot_hash(slot.lexicon, slot.configuration) & mask;
      while (fresh[at].lexicon != nullptr) at = (at + 1) & mask;
      fresh[at] = slot;
    }
    result_slots.swap(fresh);
  }

  static size_t slot_hash(const STATE *lexicon, uint64_t configuration) {
    return static_cast<size_t>(vantle::hash_mix64(reinterpret_cast<uintptr_t>(lexicon) ^ (configuration << 32)));
  }

  // The slot of the pair: its RESULT state, or the empty slot where the
  // pair goes (filled by the caller, who counts it).
  ResultSlot &result_slot(STATE *lexicon, uint32_t configuration) {
    if (10 * (result_count + 1) > 7 * result_slots.size()) size_result_slots(2 * (result_count + 1));
    const size_t mask = result_slots.size() - 1;
    size_t at = slot_hash(lexicon, configuration) & mask;
    while (result_slots[at].lexicon != nullptr &&
           (result_slots[at].lexicon != lexicon || result_slots[at].configuration != configuration))
      at = (at + 1) & mask;
    return result_slots[at];
  }

  uint32_t hash_tuple(const uint32_t *tuple) const {
    uint64_t h = 1469598103934665603ull;
    for (int32_t k = 0; k < n; k++) h = (h ^ tuple[k]) * 1099511628211ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
  }

  // The number of the configuration with the scratch tuple, made if new.
  uint32_t intern(uint8_t final) {
    if (2 * (configurations + 1) > slots.size()) {
      const size_t capacity = slots.size() < 64 ? 64 : slots.size() * 2;
      PodArray<uint32_t> fresh(capacity, "init_config_mem");
      fresh.fill(0);
      for (uint32_t c = 0; c < configurations; c++) {
        size_t at = hash_tuple(&tuples[static_cast<size_t>(c) * n]) & (capacity - 1);
        while (fresh[at] != 0) at = (at + 1) & (capacity - 1);
        fresh[at] = c + 1;
      }
      slots.swap(fresh);
    }
    const size_t mask = slots.size() - 1;
    size_t at = hash_tuple(scratch.data()) & mask;
    const size_t bytes = static_cast<size_t>(n) * sizeof(uint32_t);
    while (slots[at] != 0) {
      const uint32_t c = slots[at] - 1;
      if (memcmp(&tuples[static_cast<size_t>(c) * n], scratch.data(), bytes) == 0) return c;
      at = (at + 1) & mask;
    }
    const uint32_t c = static_cast<uint32_t>(configurations++);
    for (int32_t k = 0; k < n; k++) tuples.push(scratch[k]);
    finals.push(final);
    delta_at.push(0);
    slots[at] = c + 1;
    return c;
  }

  STATE *rule_state(uint32_t c, int32_t k) const {
    return rule_states[rule_offsets[k] + tuples[static_cast<size_t>(c) * n + k]];
  }

  // The configuration c moves to over the rule label, or -1.
  int64_t step(uint32_t c, uint32_t label) {
    if (rule_positions == nullptr || label >= static_cast<uint32_t>(rule_positions->len)) return kBlocked;
    const uint32_t p = rule_positions->items[label];
    if (p >= static_cast<uint32_t>(label_count)) return kBlocked;
    if (delta_at[c] == 0) {
      const size_t block = deltas.size() / static_cast<size_t>(label_count);
      deltas.resize_zeroed(deltas.size() + static_cast<size_t>(label_count));
      delta_at[c] = static_cast<uint32_t>(block + 1);
    }
    const size_t word = static_cast<size_t>(delta_at[c] - 1) * label_count + p;
    if (deltas[word] == kBlocked) return kBlocked;
    if (deltas[word] != 0) return deltas[word] - 1;
    uint8_t final = 1;
    for (int32_t k = 0; k < n; k++) {
      STATE *s = rule_state(c, k);
      STATE *d = (s->flags & STATE_VECTORIZED) != 0 ? s->vector->destinations[p] : nullptr;
      if (d == nullptr) {
        deltas[word] = kBlocked;
        return kBlocked;
      }
      scratch[k] = static_cast<uint32_t>(d->client_number);
      if (!final_state_p(d)) final = 0;
    }
    const uint32_t target = intern(final);
    deltas[word] = static_cast<int32_t>(target + 1);
    return target;
  }
};

bool flag_symbol_p(uint32_t id) {
  const LABEL *label = id_to_label(id);
  return label != nullptr && label->flag != nullptr;
}

bool pass_through_p(uint32_t label) {
  const uint32_t lower = lower_id(label);
  return lower == EPSILON || flag_symbol_p(lower);
}

// 1 when every rule has the first rule's label positions and every rule
// state with arcs has its destinations table.
bool rules_share_labels(NV *rules) {
  const NETWORK *first = rules->nets[0];
  for (int32_t k = 0; k < rules->len; k++) {
    NETWORK *rule = rules->nets[k];
    if (rule == nullptr || (rule->flags & NET_COMPACTED) != 0) return false;
    // A rule without arcs blocks every step whatever its positions.
    bool busy = false;
    for (STATE *s = rule->states; s != nullptr; s = s->next)
      if (s->arcs != nullptr || (s->flags & STATE_VECTORIZED) != 0) busy = true;
    if (!busy) continue;
    if (rule->vectorized_label_count != first->vectorized_label_count) return false;
    if (rule->vectorized_label_count > 0) {
      if (rule->vectorized_labels == nullptr || first->vectorized_labels == nullptr ||
          rule->compacted_labels == nullptr || first->compacted_labels == nullptr)
        return false;
      if (memcmp(rule->vectorized_labels->items, first->vectorized_labels->items,
                 sizeof(uint32_t) * static_cast<size_t>(rule->vectorized_label_count)) != 0)
        return false;
    }
    for (STATE *s = rule->states; s != nullptr; s = s->next) {
      if ((s->flags & STATE_VIRTUAL) != 0) return false;
      if ((s->flags & STATE_VECTORIZED) == 0 && s->arcs != nullptr) return false;
      if ((s->flags & STATE_VECTORIZED) != 0 && rule->vectorized_label_count == 0) return false;
    }
  }
  return true;
}

void add_result_label(Composer &cx, uint32_t label) {
  if (label != EPSILON) cx.result_labels = sigma_add_to(label, cx.result_labels);
}

// Adds the arc from r over label to the RESULT state of (d, c2).
void add_result_arc(Composer &cx, STATE *d, uint32_t label, STATE *r, uint32_t c2) {
  ResultSlot &slot = cx.result_slot(d, c2);
  STATE *target = slot.result;
  if (slot.lexicon != nullptr) {
    cx.shared_arcs++;
  } else {
    target = add_state_to_net(cx.result);
    target->client_number = c2;
    if (final_state_p(d) && cx.finals[c2] != 0) target->flags |= STATE_FINAL;
    slot = ResultSlot{d, target, c2};
    cx.result_count++;
    cx.stack.push({d, target});
  }
  add_result_label(cx, label);
  if (add_arc_unless_present(label, r, cx.result, target, nullptr, 0) != nullptr && label == EPSILON) {
    r->flags &= ~STATE_DETERMINISTIC;
    cx.result->flags &= ~(NET_DETERMINISTIC | NET_EPSILON_FREE);
  }
}

void extend(Composer &cx, int32_t i, STATE *d, STATE *r) {
  const uint32_t c = static_cast<uint32_t>(r->client_number);
  if (cx.kind[i] == kNoMatch) return;
  if (cx.kind[i] == kPassThrough) {
    add_result_arc(cx, d, cx.source_labels[i], r, c);
    return;
  }
  for (uint32_t j = cx.match_begin[i]; j < cx.match_begin[i + 1]; j++) {
    const int64_t c2 = cx.step(c, cx.matches[j].rule_label);
    if (c2 < 0) continue;
    Match &match = cx.matches[j];
    if (match.composite == NO_LABEL) intern_label_pair(match.upper, match.lower, &match.composite);
    add_result_arc(cx, d, match.composite, r, static_cast<uint32_t>(c2));
  }
}

// The copy of a lexicon state that epenthesis continues from; a copy is
// its own copy, so epenthesis beside pass-through arcs ends.
STATE *epenthesis_state(Composer &cx, STATE *l) {
  const uint64_t key = reinterpret_cast<uintptr_t>(l);
  if (STATE **found = cx.epenthesis_copy.find(key)) return *found;
  STATE *copy = make_compose_state(l, &cx.epenthesis_net, 0, 0);
  cx.epenthesis_copy.insert(key, copy);
  cx.epenthesis_copy.insert(reinterpret_cast<uintptr_t>(copy), copy);
  return copy;
}

// The symbols, blank-separated on standard error under the heading,
// lines broken past column 78 (indented by indent).
void print_symbol_list(const PodArray<uint32_t> &symbols, const char *heading, int32_t indent) {
  if (symbols.empty()) return;
  flush_output(stdout);
  fsm_fprintf(stderr, "%s", heading);
  output_buffer.column = 0;
  output_buffer.display_column = 0;
  for (size_t i = 0; i < symbols.size(); i++) {
    if (i == 0 && indent > 0) spaces_out(indent);
    symbol_out(symbols[i], 1);
    flush_word_out(stderr, indent, 78);
  }
  end_line_out(78, stderr);
}

// Reports what makes the composition impossible: false when it is.
bool compose_inputs_valid(NETWORK *source, NV *rules) {
  if (source == nullptr) {
    report_error("full_compose_lexicon_fst: Lexicon is NULL");
    return false;
  }
  if (rules == nullptr || rules->len == 0 || rules->nets[0] == nullptr) {
    report_error("full_compose_lexicon_fst: Rules are NULL");
    return false;
  }
  if ((source->flags & (NET_COMPACTED | NET_HAS_ARC_VECTORS | NET_VIRTUAL)) != 0) {
    report_error("full_compose_lexicon_fst: Lexicon is compacted or vectorized.");
    return false;
  }
  if (!rules_share_labels(rules)) {
    report_error("full_compose_lexicon_fst: Rules do not share one label set.");
    return false;
  }
  return true;
}

// The rules, their label positions and their states numbered per rule.
void take_rules(Composer &cx, NV *rules) {
  cx.rules = rules;
  cx.n = rules->len;
  NETWORK *first = rules->nets[0];
  cx.label_count = first->vectorized_label_count;
  cx.rule_positions = cx.label_count > 0 ? first->compacted_labels : nullptr;
  cx.rule_labels = first->labels;
  cx.rule_sigma = sigma(first);
  for (int32_t i = 0; cx.rule_labels != nullptr && i < cx.rule_labels->len; i++)
    if (upper_id(cx.rule_labels->items[i]) == OTHER) cx.rule_other = true;
  for (int32_t k = 0; k < cx.n; k++) {
    cx.rule_offsets.push(static_cast<uint32_t>(cx.rule_states.size()));
    intptr_t number = 0;
    for (STATE *s = rules->nets[k]->states; s != nullptr; s = s->next) {
      s->client_number = number++;
      cx.rule_states.push(s);
    }
  }
  cx.scratch.resize_zeroed(static_cast<size_t>(cx.n));
}

// The lexicon's OTHER arcs expanded to the rule symbols it lacks.
void expand_lexicon_other(NETWORK *source, const ALPH *rule_labels) {
  ALPH *source_sigma = sigma(source);
  if (source_sigma == nullptr || !sigma_member(source_sigma, OTHER)) return;
  ALPH *extra = make_alph(ALPH_BINARY_FORM, 0);
  for (int32_t i = 0; rule_labels != nullptr && i < rule_labels->len; i++) {
    const uint32_t upper = upper_id(rule_labels->items[i]);
    if (upper != EPSILON && !sigma_member(source_sigma, upper)) extra = sigma_add_to(upper, extra);
  }
  if (binary_to_label(extra)->len > 0) {
    extra = sigma_add_to(OTHER, label_to_binary(extra));
    substitute_symbol(source, binary_to_label(extra), OTHER, 0, 0, 0);
  }
  free_alph(extra);
}

// The lexicon's symbols that the rules' sigma lacks, when some rule label
// writes OTHER as one side of a pair (a:?, 0:?, ?:?).
void find_lexicon_only(Composer &cx, NETWORK *source) {
  bool writes_other = false;
  for (int32_t i = 0; cx.rule_labels != nullptr && i < cx.rule_labels->len; i++) {
    const uint32_t q = cx.rule_labels->items[i];
    if (q != OTHER && lower_id(q) == OTHER) writes_other = true;
  }
  if (!writes_other) return;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, sigma(source));
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) {
    if (id <= DET_EPSILON || flag_symbol_p(id)) continue;
    if (cx.rule_sigma != nullptr && sigma_member(cx.rule_sigma, id)) continue;
    cx.lexicon_only.push(id);
  }
}

// The matches of the rule labels whose upper side reads symbol, making
// RESULT labels with the given upper side. A lexicon lower symbol the
// rules do not know meets the rule labels whose upper side is OTHER. The
// identity OTHER writes the symbol read, so RESULT keeps the lexicon's
// label. OTHER written as one side of a pair stays OTHER and also stands
// for each lexicon symbol the rules do not know (but the one read, under
// ?:?), as the composition of the two networks spells it out.
void add_rule_matches(Composer &cx, uint32_t symbol, uint32_t upper, bool identity) {
  const bool unknown = cx.rule_other && symbol != EPSILON && symbol != OTHER &&
                       (cx.rule_sigma == nullptr || !sigma_member(cx.rule_sigma, symbol));
  const uint32_t read = unknown ? OTHER : symbol;
  for (int32_t i = cx.rule_labels != nullptr ? cx.rule_labels->len - 1 : -1; i >= 0; i--) {
    const uint32_t q = cx.rule_labels->items[i];
    if (upper_id(q) != read) continue;
    const uint32_t lower = q == OTHER ? symbol : lower_id(q);
    // Only OTHER over OTHER keeps the identity OTHER; ?:? stays a pair.
    const bool same = upper == lower && (upper != OTHER || (q == OTHER && identity));
    cx.matches.push({q, upper, lower, same ? upper : NO_LABEL});
    if (q == OTHER || lower != OTHER) continue;
    for (uint32_t s : cx.lexicon_only)
      if (!(read == OTHER && s == symbol)) cx.matches.push({q, upper, s, upper == s ? upper : NO_LABEL});
  }
}

// The lexicon's label positions, what each leads to and the rule labels
// it meets; the last position is epenthesis.
void match_lexicon_labels(Composer &cx, NETWORK *source) {
  ALPH *source_labels = binary_to_label(source->labels != nullptr ? source->labels : make_alph(ALPH_LABEL_FORM, 0));
  source->labels = source_labels;
  cx.m = source_labels->len;
  uint32_t top = 0;
  for (int32_t i = 0; i < cx.m; i++) {
    cx.source_labels.push(source_labels->items[i]);
    if (source_labels->items[i] > top) top = source_labels->items[i];
  }
  cx.lexicon_position.resize(static_cast<size_t>(top) + 1);
  cx.lexicon_position.fill(-1);
  for (int32_t i = 0; i < cx.m; i++) {
    const uint32_t label = cx.source_labels[i];
    cx.lexicon_position[label] = i;
    cx.match_begin.push(static_cast<uint32_t>(cx.matches.size()));
    if (pass_through_p(label)) {
      cx.kind.push(kPassThrough);
      continue;
    }
    add_rule_matches(cx, lower_id(label), upper_id(label), label == OTHER);
    cx.kind.push(cx.matches.size() > cx.match_begin[i] ? kRuleList : kNoMatch);
  }
  cx.match_begin.push(static_cast<uint32_t>(cx.matches.size()));
  add_rule_matches(cx, EPSILON, EPSILON, false);
  cx.epenthesis = cx.matches.size() > cx.match_begin[cx.m];
  cx.kind.push(cx.epenthesis ? kRuleList : kNoMatch);
  cx.match_begin.push(static_cast<uint32_t>(cx.matches.size()));
}

// The boundary label: "#" read as nothing, else "#" itself; NO_LABEL when
// the rules have neither.
uint32_t find_boundary(const ALPH *rule_labels) {
  uint32_t hash = NO_LABEL;
  uint32_t boundary = NO_LABEL;
  find_symbol_id(utf8_to_fat_shared("#"), &hash);
  for (int32_t i = 0; hash != NO_LABEL && rule_labels != nullptr && i < rule_labels->len; i++) {
    const uint32_t q = rule_labels->items[i];
    if (q != hash && upper_id(q) == hash && lower_id(q) == EPSILON) boundary = q;
  }
  for (int32_t i = 0; boundary == NO_LABEL && hash != NO_LABEL && rule_labels != nullptr && i < rule_labels->len; i++)
    if (rule_labels->items[i] == hash) boundary = hash;
  return boundary;
}

// RESULT with its start state, deterministic when the lexicon (one side)
// and every rule are.
STATE *start_result(Composer &cx, NETWORK *source) {
  cx.result = make_network();
  cx.result->arity = 2;
  cx.result_labels = make_alph(ALPH_BINARY_FORM, 0);
  STATE *start = add_state_to_net(cx.result);
  cx.result->start = start;
  bool deterministic = source->arity == 1 && (source->flags & NET_DETERMINISTIC) != 0;
  for (int32_t k = 0; k < cx.n; k++)
    if ((cx.rules->nets[k]->flags & NET_DETERMINISTIC) == 0) deterministic = false;
  if (deterministic) {
    cx.result->flags |= NET_DETERMINISTIC;
    start->flags |= STATE_DETERMINISTIC;
  }
  return start;
}

// The warning about lexicon lower symbols no rule reads.
void warn_unmatched_lower(const Composer &cx) {
  if (cx.rule_other) return;
  PodArray<uint32_t> unmatched("full_compose_lexicon_fst");
  for (int32_t i = 0; i < cx.m; i++) {
    const uint32_t lower = lower_id(cx.source_labels[i]);
    if (lower == EPSILON || lower == OTHER || flag_symbol_p(lower) || cx.kind[i] == kRuleList) continue;
    unmatched.push(lower);
  }
  print_symbol_list(unmatched, "Warning:  Labels occur in lexicon output, but not in rule input:\n", 5);
}

// The configuration of the rules' start states, past the boundary when
// one is added (cx.boundary stays NO_LABEL when none is); the messages
// about boundaries and epenthesis.
uint32_t initial_configuration(Composer &cx, uint32_t boundary) {
  uint8_t initial_final = 1;
  for (int32_t k = 0; k < cx.n; k++) {
    STATE *s = cx.rules->nets[k]->start;
    cx.scratch[k] = static_cast<uint32_t>(s->client_number);
    if (!final_state_p(s)) initial_final = 0;
  }
  uint32_t initial = cx.intern(initial_final);
  if (boundary == NO_LABEL) {
    fsm_fprintf(stderr, "No surrounding word boundaries added.\n");
  } else {
    const int64_t stepped = cx.step(initial, boundary);
    if (stepped < 0) {
      fsm_fprintf(stderr, "Insertion of word boundaries canceled.\n");
    } else {
      initial = static_cast<uint32_t>(stepped);
      cx.boundary = boundary;
      fsm_fprintf(stderr, "Initial and final word boundaries added.\n");
    }
  }
  fsm_fprintf(stderr, cx.epenthesis ? "Epenthetical forms are possible.\n" : "No epenthesis.\n");
  if (cx.epenthesis) {
    cx.epenthesis_net = null_fsm();
    cx.epenthesis_net->start->flags |= STATE_FINAL;
  }
  return initial;
}

// A RESULT state reached by a final lexicon state: final when the rules
// accept there (after the closing boundary when one is added).
void close_word(Composer &cx, STATE *r) {
  if (cx.boundary != NO_LABEL) {
    const int64_t end = cx.step(static_cast<uint32_t>(r->client_number), cx.boundary);
    if (end >= 0 && cx.finals[end] != 0)
      r->flags |= STATE_FINAL;
    else
      r->flags &= ~STATE_FINAL;
  }
  if (final_state_p(r)) {
    fsm_fprintf(stderr, ".");
    fflush(stderr);
  }
}

// The composition proper: every reachable pair of a lexicon state and a
// configuration, from the start pair, depth first.
void compose_from(Composer &cx, NETWORK *source, STATE *start, uint32_t initial) {
  start->client_number = initial;
  if (final_state_p(source->start) && cx.finals[initial] != 0) start->flags |= STATE_FINAL;
  // About as many RESULT states as lexicon states, as a rule.
  cx.size_result_slots(static_cast<size_t>(source->num_states) + 1);
  cx.result_slot(source->start, initial) = ResultSlot{source->start, start, initial};
  cx.result_count++;
  cx.stack.push({source->start, start});
  while (!cx.stack.empty()) {
    const WorkItem item = cx.stack.pop();
    STATE *l = item.lexicon;
    STATE *r = item.result;
    if (final_state_p(l)) close_word(cx, r);
    bool had_rule_list = false;
    bool had_pass_through = false;
    for (ARC *arc = l->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      if (label >= cx.lexicon_position.size() || cx.lexicon_position[label] < 0) continue;
      const int32_t i = cx.lexicon_position[label];
      if (cx.kind[i] == kNoMatch) continue;
      if (cx.kind[i] == kPassThrough)
        had_pass_through = true;
      else
        had_rule_list = true;
      extend(cx, i, arc->destination, r);
    }
    if (cx.epenthesis) {
      if (had_rule_list)
        extend(cx, cx.m, had_pass_through ? epenthesis_state(cx, l) : l, r);
      else if (final_state_p(l))
        extend(cx, cx.m, cx.epenthesis_net->start, r);
    }
  }
}

// Frees the composition's tables and clears the client words it used;
// gives RESULT its labels, alphabet and arity. RESULT's sigma takes in the
// lexicon's and the rules' sigmas, so that its OTHER leaves out what the
// networks composed knew (compacting drops the symbols OTHER stands for).
NETWORK *finish_result(Composer &cx, NETWORK *source) {
  // The composition's tables go before the minimization needs the room.
  cx.result_slots.release();
  cx.stack.release();
  cx.deltas.release();
  free_network(cx.epenthesis_net);
  cx.epenthesis_net = nullptr;
  for (int32_t k = 0; k < cx.n; k++)
    for (STATE *s = cx.rules->nets[k]->states; s != nullptr; s = s->next) s->client = nullptr;
  for (STATE *s = source->states; s != nullptr; s = s->next) s->client = nullptr;
  for (STATE *s = cx.result->states; s != nullptr; s = s->next) s->client = nullptr;
  NETWORK *result = cx.result;
  free_alph(result->labels);
  result->labels = binary_to_label(cx.result_labels);
  free_alph(result->sigma);
  result->sigma = side_sigma(result, BOTH_SIDES);
  result->sigma = sigma_union_in_place(result->sigma, sigma(source));
  result->sigma = sigma_union_in_place(result->sigma, cx.rule_sigma);
  update_net_arity(result);
  return result;
}

// The warning about lexicon upper symbols that RESULT lost.
void warn_lost_upper(const Composer &cx, const NETWORK *result) {
  ALPH *result_upper = make_alph(ALPH_BINARY_FORM, 0);
  for (int32_t i = 0; result->labels != nullptr && i < result->labels->len; i++)
    result_upper = sigma_add_to(upper_id(result->labels->items[i]), result_upper);
  PodArray<uint32_t> lost("full_compose_lexicon_fst");
  for (int32_t i = 0; i < cx.m; i++) {
    const uint32_t upper = upper_id(cx.source_labels[i]);
    if (upper == EPSILON || upper == OTHER || flag_symbol_p(upper) || sigma_member(result_upper, upper)) continue;
    result_upper = sigma_add_to(upper, result_upper);
    lost.push(upper);
  }
  print_symbol_list(lost, "*** Warning:  Some SOURCE labels do not occur in RESULT:\n", 0);
  free_alph(result_upper);
}

}  // namespace

NETWORK *full_compose_lexicon_fst(NETWORK *source, NV *rules, int verbose) {
  if (!compose_inputs_valid(source, rules)) return nullptr;
  Composer cx;
  take_rules(cx, rules);
  expand_lexicon_other(source, cx.rule_labels);
  find_lexicon_only(cx, source);
  match_lexicon_labels(cx, source);
  const uint32_t boundary = find_boundary(cx.rule_labels);
  STATE *start = start_result(cx, source);
  warn_unmatched_lower(cx);
  const uint32_t initial = initial_configuration(cx, boundary);
  compose_from(cx, source, start, initial);
  // The initial configuration counts twice.
  const long long configurations = static_cast<long long>(cx.configurations) + 1;
  NETWORK *result = finish_result(cx, source);
  fsm_fprintf(stderr, "Done.\n");
  if (verbose) {
    fsm_fprintf(stderr, "%lld automata configurations.\n", configurations);
    fsm_fprintf(stderr, "%lld arcs share destinations.\n", cx.shared_arcs);
  }
  print_net_size(stdout, result);
  fsm_fprintf(stderr, "Minimizing...");
  fflush(stderr);
  result = min_fsm(result, 0);
  compact_sigma(result);
  fsm_fprintf(stderr, "Done.\n");
  print_net_size(stdout, result);
  warn_lost_upper(cx, result);
  reorder_arcs(result, arc_label_cmp);
  return result;
}
