// Small builders of the replacement compilers.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "calculus/complement.h"
#include "calculus/compose.h"
#include "calculus/compose_internal.h"
#include "calculus/crossproduct.h"
#include "calculus/ignore.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/optimize.h"
#include "calculus/primitives.h"
#include "calculus/replace.h"
#include "calculus/replace_internal.h"
#include "calculus/reverse.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/internal/label_map_scope.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "calculus/compound_operators.h"

namespace {

// Whether name is prefix, one to ten digits (a number the compilers can
// write) and suffix.
bool numbered_name(const char *name, const char *prefix, const char *suffix) {
  // With the prefix "*<0-" and the suffix "*", the name "*<0-12*" leaves digits at "12*" and past
  // at the final "*", which is all that may remain.
  const size_t length = std::strlen(prefix);
  if (std::strncmp(name, prefix, length) != 0) return false;
  const char *digits = name + length;
  const char *past = digits;
  while (*past >= '0' && *past <= '9') past++;
  // Without a digit past equals digits, so "*<0-*" does not match; nor does a run of eleven
  // digits, or a name with more text after the suffix.
  return past != digits && past - digits <= 10 && std::strcmp(past, suffix) == 0;
}

// The reserved names refused so far.
long long refusals = 0;

// Appends to names the reserved names among the symbols of the network:
// its sigma and both sides of every arc label. The names are read in the
// network's own label map.
void reserved_names_of(const NETWORK *net, std::vector<std::string> *names) {
  vantle::LabelMapScope scope(net);
  ALPH *symbols = sigma_from_arcs(const_cast<NETWORK *>(net));
  // The sigma is added into the alphabet made from the arcs, not the other way round: symbols is
  // freed at the end, while the sigma stays the network's. Reading both finds a reserved name that
  // no arc carries as well as one missing from the sigma.
  if (net->sigma != nullptr) symbols = sigma_add_alph(net->sigma, symbols);
  ALPH_ITERATOR members;
  start_alph_iterator(&members, symbols);
  for (uint32_t id; (id = next_alph_item(&members)) != NO_LABEL;) {
    const LABEL *label = find_label(id);
    // A pair label is looked at one symbol at a time, since a reserved name may stand on either
    // side; a plain label, or one that find_label does not know, is looked at as itself.
    const uint32_t arity = label != nullptr && label->arity > 1 ? label->arity : 1;
    for (uint32_t i = 0; i < arity; i++) {
      char name[RESERVED_NAME_ROOM];
      const uint32_t symbol = arity > 1 ? label->tuple->ids[i] : id;
      if (copy_symbol_name(name, symbol, sizeof name, 0, 0) <= 0 || !reserved_symbol_name_p(name)) continue;
      bool known = false;
      // The list is shared by all the networks of one refusal, so a name that several of them hold
      // is kept, and later reported, once.
      for (const std::string &seen : *names) known = known || seen == name;
      if (!known) names->emplace_back(name);
    }
  }
  free_alph(symbols);
}

}  // namespace

int reserved_symbol_name_p(const char *name) {
  // A quick way out for ordinary names. It holds because the reserved names below all begin with *
  // or +; one added with another first character would never be reached unless this test is
  // widened too.
  if (name == nullptr || (name[0] != '*' && name[0] != '+')) return 0;
  static const char *const kNames[] = {
      "*^^*", "*<<*", "*>>*", "*RST-OK*", "++++ANCRE++++", "**EPS-SINGLE**0*", "**EPS-MULTIPLE**0*",
      "**STR-BEGIN**0*", "**STR-END**0*", "**APPLIC-LEFT**0*", "**APPLIC-RIGHT**0*", "**APPLIED-MARK**0*",
      "**BRACKETS-ACROSS**0*"};
  for (const char *reserved : kNames)
    if (std::strcmp(name, reserved) == 0) return 1;
  static const char *const kNumbered[] = {"*<0-", "*>0-", "*UPR-AUX", "*CPR-AUX"};
  for (const char *prefix : kNumbered)
    if (numbered_name(name, prefix, "*")) return 1;
  // This family closes with two asterisks, where the numbered ones above close with one.
  return numbered_name(name, "**BRACKETS-FROM-", "**") ? 1 : 0;
}

int refuse_reserved_symbol_name(const char *name) {
  // An ordinary name, or null, leaves no error and does not change the count.
  if (!reserved_symbol_name_p(name)) return 0;
  report_error("The symbol '%s' is reserved for the library's own brackets and markers.", name);
  refusals++;
  return 1;
}

// A running total that is not reset between compilations: what one of them refused is the
// difference of two readings.
long long reserved_symbol_refusals(void) { return refusals; }

// Either argument may be null, and so may entries of the vector; the networks are kept. The names
// are gathered from all the networks before the first error is reported, which is what keeps a
// shared name from being reported twice.
int refuse_reserved_symbols(const NV *nets, const NETWORK *net) {
  std::vector<std::string> names;
  for (int32_t i = 0; nets != nullptr && i < nets->len; i++)
    if (nets->nets[i] != nullptr) reserved_names_of(nets->nets[i], &names);
  if (net != nullptr) reserved_names_of(net, &names);
  for (const std::string &name : names) refuse_reserved_symbol_name(name.c_str());
  return names.empty() ? 0 : 1;
}

namespace vantle::replace {
namespace {

using vantle::OpenSet;
using vantle::PodArray;

// The vector holds the very networks given, not copies. Its users drop it with free_nv_only, which
// leaves the networks to whatever the operation did with them.
NV *vector_of(std::initializer_list<NETWORK *> nets) {
  NV *nv = make_nv(static_cast<int32_t>(nets.size()));
  int32_t i = 0;
  for (NETWORK *net : nets) nv->nets[i++] = net;
  return nv;
}

}  // namespace

// The name is interned by the character encoding set at the time of the call, so that it gets the
// id the same name has when it is read from input.
uint32_t intern_input(const char *name) {
  uint32_t id = NO_LABEL;
  if (fsm_settings.char_encoding == CHAR_ENC_UTF_8) {
    intern_utf8_symbol(&id, name);
  } else {
    intern_thin_symbol(&id, name);
  }
  return id;
}

// The concatenation takes the networks, so just the vector is left to free. A caller that needs an
// operand again, or uses it twice in one expression, must pass a copy.
NETWORK *cat(std::initializer_list<NETWORK *> nets, int minimize) {
  NV *nv = vector_of(nets);
  NETWORK *result = concat_fsm(nv, 0, minimize);
  free_nv_only(nv);
  return result;
}

// The union is made unminimized and minimized once as a whole.
NETWORK *alt(std::initializer_list<NETWORK *> nets) {
  NV *nv = vector_of(nets);
  NETWORK *result = union_fsm(nv, 0, 0);
  free_nv_only(nv);
  return min_fsm(result, 0);
}

NETWORK *meet(std::initializer_list<NETWORK *> nets) {
  NV *nv = vector_of(nets);
  NETWORK *result = guarded_intersect_nv(nv, 0, 1);
  free_nv_only(nv);
  return result;
}

NETWORK *compose(std::initializer_list<NETWORK *> nets, int minimize, int cleanup, int pairwise) {
  NV *nv = vector_of(nets);
  return compose_vector(nv, minimize, cleanup, pairwise);
}

// Takes the record as well as the networks: nv is freed here and must not be touched after the
// call. compose relies on this and frees nothing itself.
NETWORK *compose_vector(NV *nv, int minimize, int cleanup, int pairwise) {
  NETWORK *result = compose_fsm(nv, 0, minimize, cleanup, pairwise, 2);
  free_nv_only(nv);
  return result;
}

namespace {

// Combines neighbours in rounds until one network is left. Five networks a b c d e become ab, cd,
// e, then abcd, e, then the result: three rounds, with e carried over twice by the odd-count line.
NETWORK *pairwise(vantle::PodArray<NETWORK *> &nets, NETWORK *(*combine)(std::initializer_list<NETWORK *>)) {
  while (nets.size() > 1) {
    size_t kept = 0;
    // Writing into the list while reading it works because kept never passes i: a slot is
    // overwritten no earlier than in the step that reads it.
    for (size_t i = 0; i + 1 < nets.size(); i += 2) nets[kept++] = combine({nets[i], nets[i + 1]});
    if (nets.size() % 2 == 1) nets[kept++] = nets.back();
    nets.resize(kept);
  }
  // An empty list gives null, which callers have to expect; a list of one gives that network back
  // as it is, without minimizing it.
  NETWORK *result = nets.empty() ? nullptr : nets[0];
  nets.clear();
  return result;
}

}  // namespace

NETWORK *meet_pairwise(vantle::PodArray<NETWORK *> &nets) { return pairwise(nets, meet); }
NETWORK *unite_pairwise(vantle::PodArray<NETWORK *> &nets) { return pairwise(nets, alt); }

// Up to three attempts are made at the same product, so acc and stage must outlive each of them
// and are freed at the very end. Without a stage, acc comes back untouched. With turn_at 0 the
// first attempt has no bound.
NETWORK *compose_either_way(NETWORK *acc, NETWORK *stage, int tidy, size_t turn_at) {
  if (stage == nullptr) return acc;
  // a .o. b, both kept; nullptr where the product grew past max_states
  // (0: no bound).
  auto compose_two = [tidy](NETWORK *a, NETWORK *b, size_t max_states) {
    NV *nv = vector_of({a, b});
    NETWORK *result = vantle::compose_fsm_within(nv, tidy, tidy, 2, max_states);
    free_nv_only(nv);
    return result;
  };
  NETWORK *result = compose_two(acc, stage, turn_at);
  if (result == nullptr) {
    // Reversing turns each path round but does not exchange the upper and lower sides, so the
    // turned networks are composed in the same order, acc first. Both originals are kept, as the
    // last attempt may still need them.
    NETWORK *turned_acc = reverse_fsm(acc, 1, 0), *turned_stage = reverse_fsm(stage, 1, 1);
    result = compose_two(turned_acc, turned_stage, turn_at);
    free_network(turned_acc);
    free_network(turned_stage);
    if (result != nullptr) result = reverse_fsm(result, 0, 1);
  }
  // Both bounded attempts gave up, so the product is made in the original direction with no bound,
  // whatever its size.
  if (result == nullptr) result = compose_two(acc, stage, 0);
  free_network(acc);
  free_network(stage);
  return result;
}

NETWORK *star(NETWORK *net) { return zero_plus_fsm(net, 0, 1); }
NETWORK *contains(NETWORK *net) { return contains_fsm(net, 0, 1); }
NETWORK *negate(NETWORK *net) { return complement_fsm(net, 0, 1); }
// The inner $a is left unminimized, as it is just a step towards the complement, which is
// minimized.
NETWORK *without(NETWORK *net) { return complement_fsm_aux(0, contains_fsm(net, 0, 0), 1); }
NETWORK *minus(NETWORK *a, NETWORK *b) { return minus_fsm(a, b, 0, 0, 1); }
NETWORK *cross(NETWORK *a, NETWORK *b) { return crossproduct_fsm(a, b, 0, 1); }
NETWORK *sym(uint32_t id) { return label_fsm(id); }
NETWORK *empty_string() { return label_fsm(EPSILON); }
NETWORK *any_string() { return sigma_star_fsm(); }
NETWORK *any_but(NETWORK *net) { return min_fsm(term_complement(net), 0); }

NETWORK *syms(const uint32_t *ids, int32_t count) {
  // Plain symbols make one start state and one final state joined by an
  // arc per distinct symbol, built in one pass: a union of the one-symbol
  // networks would merge the sigma of each in turn.
  bool plain = count > 1;
  // One symbol alone, EPSILON, OTHER, a pair label or an id without a label ends the plain case
  // and sends the whole list to the union at the end.
  for (int32_t i = 0; i < count && plain; i++) {
    const LABEL *label = ids[i] != EPSILON && ids[i] != OTHER ? find_label(ids[i]) : nullptr;
    plain = label != nullptr && label->arity == 1;
  }
  if (plain) {
    NETWORK *net = label_fsm(ids[0]);
    // The one-symbol network already has the two states needed; the further symbols become arcs
    // between the same two.
    STATE *final = net->start->arcs->destination;
    OpenSet<uint32_t> seen("syms");
    seen.insert(ids[0]);
    PodArray<uint32_t> added("syms");
    // Each arc is linked after the one before: appended in turn, each
    // would walk the arcs before it to find the end and a repeated label,
    // where the labels are distinct.
    ARC *last = net->start->arcs;
    for (int32_t i = 1; i < count; i++) {
      // For the ids 5, 7, 5 the second 5 is skipped: there are two arcs, and added holds just 7,
      // because label_fsm has already entered 5 in both alphabets.
      if (!seen.insert(ids[i])) continue;
      ARC *arc = make_arc(ids[i], final, net);
      withdraw_claims_for_new_arc(net, net->start, ids[i], final);
      last->next = arc;
      last = arc;
      added.push(ids[i]);
    }
    // Each alphabet filled in turn: its lookup index is kept for one
    // alphabet at a time, and alternating between the two would rebuild
    // it for every symbol.
    for (uint32_t id : added) sigma_add_to(id, net->labels);
    for (uint32_t id : added) sigma_add_label(id, net->sigma);
    // The mark may come from the one-arc network and no longer describes this one, so it is
    // cleared before min_fsm reads it.
    net->flags &= ~NET_MINIMIZED;
    return min_fsm(net, 0);
  }
  NV *nv = make_nv(count);
  for (int32_t i = 0; i < count; i++) nv->nets[i] = label_fsm(ids[i]);
  NETWORK *result = union_fsm(nv, 0, 0);
  free_nv_only(nv);
  return min_fsm(result, 0);
}

// The run's loops sit on the start state when the run comes first, otherwise on the final state
// that the arc on first leads to. If first were also in the run, one state could have two arcs on
// the same symbol.
NETWORK *with_run(uint32_t first, const uint32_t *run, size_t count, bool run_first) {
  NETWORK *net = label_fsm(first);
  STATE *at = run_first ? net->start : net->start->arcs->destination;
  // Ends up at the null link that closes the state's list, so the loops go after the arc on first
  // at the start state, or begin the empty list of the final state.
  ARC **end = &at->arcs;
  while (*end != nullptr) end = &(*end)->next;
  for (size_t i = 0; i < count; i++) {
    ARC *arc = make_arc(run[i], at, net);
    withdraw_claims_for_new_arc(net, at, run[i], at);
    *end = arc;
    end = &arc->next;
  }
  // Each alphabet filled in turn (see syms).
  for (size_t i = 0; i < count; i++) sigma_add_to(run[i], net->labels);
  for (size_t i = 0; i < count; i++) sigma_add_label(run[i], net->sigma);
  return net;
}

NETWORK *without_pairs(const PodArray<Refusal> &refused) {
  // The symbols in the order first met, and the rows of bits of those
  // that each one refuses after it.
  PodArray<uint32_t> symbols("without_pairs");
  vantle::StampedTable<uint32_t> rank("without_pairs");
  auto note = [&](const uint32_t *ids, int32_t count) {
    for (int32_t i = 0; i < count; i++)
      if (rank.find(ids[i]) == nullptr) {
        rank.set(ids[i], static_cast<uint32_t>(symbols.size()));
        symbols.push(ids[i]);
      }
  };
  // The symbols of then are ranked too, although they may refuse nothing: each needs a bit in the
  // rows and arcs of its own.
  for (const Refusal &r : refused) {
    note(r.first, r.first_count);
    note(r.then, r.then_count);
  }
  // One bit for each symbol, rounded up to whole words: 70 symbols take two words, and the symbol
  // of rank 69 is bit 5 of word 1.
  const size_t count = symbols.size(), words = (count + 63) / 64;
  PodArray<uint64_t> rows("without_pairs");
  rows.resize_zeroed((count + 1) * words);  // the last row refuses nothing: the start's
  for (const Refusal &r : refused)
    for (int32_t i = 0; i < r.first_count; i++) {
      uint64_t *row = rows.data() + *rank.find(r.first[i]) * words;
      for (int32_t j = 0; j < r.then_count; j++) {
        const uint32_t k = *rank.find(r.then[j]);
        // Bits are added to the row, so several refusals that share a first symbol add up.
        row[k / 64] |= uint64_t{1} << (k % 64);
      }
    }
  // One state for each distinct row, the start's first.
  auto row_of = [&](size_t i) { return rows.data() + i * words; };
  std::map<std::vector<uint64_t>, STATE *> state_of;
  NETWORK *net = make_network();
  PodArray<STATE *> target(count + 1, "without_pairs");
  // For the one refusal "a then b", a has the row {b}, while b and the start have empty rows. That
  // makes two states: one shared by the start and b, and one reached after a, which has no arc on
  // b.
  for (size_t i = count + 1; i-- > 0;) {
    std::vector<uint64_t> key(row_of(i), row_of(i) + words);
    auto [at, added] = state_of.emplace(std::move(key), nullptr);
    if (added) {
      at->second = make_state(nullptr, net);
      // Every state is final because a string may stop anywhere; a refused pair fails for want of
      // an arc, not by reaching a bad state.
      at->second->flags |= STATE_FINAL | STATE_DETERMINISTIC;
    }
    target[i] = at->second;
  }
  net->start = target[count];
  for (const auto &[key, state] : state_of) {
    // A symbol that no refusal names refuses nothing after it, so OTHER leads back to the start's
    // state, whose row is empty.
    push_arc(make_arc(OTHER, net->start, net), state);
    for (size_t k = count; k-- > 0;)
      if (!(key[k / 64] >> (k % 64) & 1)) push_arc(make_arc(symbols[k], target[k], net), state);
  }
  update_label_alphabet(net);
  // The named symbols have to be in the sigma beside OTHER. Otherwise OTHER would cover them as
  // well, and a refused symbol could pass on its arc.
  sigma_add(net, OTHER);
  for (uint32_t id : symbols) sigma_add(net, id);
  // The claims are set by hand from how the arcs were made: at most one for each symbol from a
  // state, and none on EPSILON. Minimality is not claimed, so min_fsm still has its work to do.
  net->flags = NET_IN_USE | (net->flags & NET_PAIR_SIGMA) | NET_EPSILON_FREE | NET_DETERMINISTIC;
  update_net_arity(net);
  net = min_fsm(net, 0);
  update_has_flags(net);
  return net;
}

NETWORK *insert_anywhere(NETWORK *net, const PodArray<uint32_t> &ids) {
  // The general way, for networks that the relabelling below cannot take. It consumes net, so it
  // must be the last thing done with it.
  auto composed = [&]() {
    NETWORK *inserted = syms(ids.data(), static_cast<int32_t>(ids.size()));
    NETWORK *ins = invert_fsm(replace_everywhere(inserted, empty_string()), 0);
    return compose({ins, net}, 1, 1, 1);
  };
  constexpr NET_FLAGS kOddForms = NET_OPTIMIZED | NET_SHARED_ARC_LISTS | NET_HAS_ARC_VECTORS | NET_COMPACTED |
                                  NET_VIRTUAL | NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS;
  if (ids.empty() || net->arity != 1 || (net->flags & kOddForms) || altchain_arcs_p(net)) return composed();
  // When the network has OTHER, an id outside its sigma is also read by the OTHER arcs.
  // Relabelling the arcs of that id would miss those, so such a network is composed.
  const bool other = in_sigma(net, OTHER);
  vantle::StampedTable<uint32_t> pair_of("insert_anywhere");
  for (uint32_t id : ids) {
    // All the ids are checked before the first arc is changed, so the composition still gets the
    // network unaltered.
    if (id == EPSILON || id == OTHER || (other && !in_sigma(net, id))) return composed();
    uint32_t pair = NO_LABEL;
    intern_label_pair(EPSILON, id, &pair);
    pair_of.set(id, pair);
  }
  // With b among the ids, a path that reads x b y becomes x, 0:b, y, which maps "xy" to "xby".
  // This matches the composition, where an id on the lower side can come from nothing but an
  // insertion.
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (const uint32_t *pair = pair_of.find(arc_label(arc))) relabel_arc(net, state, arc, *pair);
  // An id that labels no arc goes into the sigma too, so that it counts as a known symbol of the
  // result and not as part of OTHER.
  for (uint32_t id : ids) sigma_add(net, id);
  sigma_add(net, OTHER);
  update_label_alphabet(net);
  update_net_arity(net);
  net = min_fsm(net, 0);
  update_has_flags(net);
  return net;
}

NETWORK *delete_below(NETWORK *net, const PodArray<uint32_t> &ids) {
  // The labels read and interned below belong to the network's own label map, so that map must be
  // the current one throughout.
  vantle::LabelMapScope scope(net);
  vantle::StampedTable<unsigned char> deleted("delete_below");
  for (uint32_t id : ids)
    if (id != EPSILON && id != OTHER) deleted.set(id, 1);
  // The written symbol of each arc and the label that writes nothing in
  // its place, found once per label.
  vantle::StampedTable<uint32_t> silent("delete_below");
  // The first arc with a given label works out its replacement, and later arcs take it from
  // silent. Labels that stay as they are get recorded too, as their own replacement.
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      if (const uint32_t *known = silent.find(label)) {
        if (*known != label) relabel_arc(net, state, arc, *known);
        continue;
      }
      uint32_t to = label;
      // With b deleted, x:b becomes x:0, a plain b becomes b:0 since its upper side is b as well,
      // and 0:b becomes a plain EPSILON, not a pair of two EPSILONs.
      if (deleted.contains(lower_id(label))) {
        const uint32_t upper = upper_id(label);
        to = EPSILON;
        if (upper != EPSILON) intern_label_pair(upper, EPSILON, &to);
      }
      silent.set(label, to);
      if (to != label) relabel_arc(net, state, arc, to);
    }
  update_label_alphabet(net);
  return net;
}

// The ids are copied into a label alphabet that lives for this call alone; the caller's array is
// neither kept nor freed.
NETWORK *ignore_ids(NETWORK *net, const uint32_t *ids, int32_t count, int internal, int side, int minimize) {
  ALPH *labels = make_alph(ALPH_LABEL_FORM, count);
  for (int32_t i = 0; i < count; i++) labels->items[i] = ids[i];
  NETWORK *result = ignore_labels_fsm(net, labels, 0, minimize, internal, side, 1);
  free_alph(labels);
  return result;
}

NETWORK *ignore_list(NETWORK *net, const PodArray<uint32_t> &ids, int internal, int side, int minimize) {
  // This return comes before minimize is looked at, so the network may come back unminimized even
  // when minimize is 1.
  if (ids.empty()) return net;
  return ignore_ids(net, ids.data(), static_cast<int32_t>(ids.size()), internal, side, minimize);
}

NETWORK *reverse(NETWORK *net) { return reverse_fsm(net, 0, 1); }

// Searches from the start state along arcs labelled EPSILON itself; a pair such as 0:x is not
// followed. A null network, one without a start state and a compacted one give false without any
// search.
bool accepts_empty(const NETWORK *net) {
  if (net == nullptr || net->start == nullptr || (net->flags & NET_COMPACTED)) return false;
  PodArray<const STATE *> agenda("accepts_empty");
  OpenSet<const STATE *> seen("accepts_empty");
  agenda.push(net->start);
  seen.insert(net->start);
  while (!agenda.empty()) {
    const STATE *state = agenda.pop();
    if (final_state_p(state)) return true;
    // A state is marked as seen when it is pushed, so it enters the agenda at most once and a loop
    // of EPSILON arcs ends.
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == EPSILON && seen.insert(arc->destination)) agenda.push(arc->destination);
  }
  return false;
}

bool is_transducer(const NETWORK *net) { return net != nullptr && net->arity > 1; }

bool any_compacted(const NV *nets) {
  for (int32_t i = 0; i < nets->len; i++)
    if (nets->nets[i] != nullptr && (nets->nets[i]->flags & NET_COMPACTED)) return true;
  return false;
}

bool any_transducer(const NV *nets) {
  for (int32_t i = 0; i < nets->len; i++)
    if (is_transducer(nets->nets[i])) return true;
  return false;
}

// Keeps the strings that have no shorter string of the language at their beginning: of a, ab and
// cd, it leaves a and cd. This needs a deterministic network, as match_uppers provides through
// min_fsm; otherwise ab could survive on a path beside the one that ends at a.
NETWORK *cut_after_finals(NETWORK *net) {
  bool removed = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!final_state_p(state) || state->arcs == nullptr) continue;
    free_state_arcs(state, net);
    removed = true;
  }
  if (removed) {
    // States behind the removed arcs may no longer be reachable, and states that differed may now
    // be alike, so both marks are cleared before minimizing.
    net->flags &= ~(NET_PRUNED | NET_MINIMIZED);
    withdraw_claims_for_removal(net);
    update_label_alphabet(net);
    net = min_fsm(net, 0);
  }
  return net;
}

bool in_sigma(NETWORK *net, uint32_t id) { return net != nullptr && sigma_member(sigma(net), id) != 0; }

// The alphabet returned is stored back, since adding a symbol may give another one than was passed
// in.
void sigma_add(NETWORK *net, uint32_t id) { net->sigma = sigma_add_to(id, sigma(net)); }

// Takes the symbol out of both alphabets but does not look at the arcs, so an arc that still
// carries it stays as it is.
void sigma_drop(NETWORK *net, uint32_t id) {
  if (net->sigma != nullptr) net->sigma = sigma_remove_from(net->sigma, id);
  if (net->labels != nullptr && sigma_member(net->labels, id)) net->labels = label_remove_from(net->labels, id);
}

void add_sigma_of(NETWORK *to, NETWORK *from) { to->sigma = sigma_add_alph(sigma(from), sigma(to)); }

// Appends without clearing the list, so several networks' symbols can be gathered in one; a symbol
// they share is then listed more than once. The network is kept.
void sigma_label_ids(NETWORK *net, PodArray<uint32_t> *ids) {
  if (net == nullptr) return;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, sigma(net));
  for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it))
    if (id != OTHER && id != EPSILON) ids->push(id);
}

}  // namespace vantle::replace
