// The constraints on the brackets of contextual replacement: the order of
// the brackets that stand side by side, the domain that keeps apart the
// brackets no context puts in one run, the constraints on markers and
// edges, and the context constraints that tie each bracket to its
// context.
#include <cstdio>
#include <cstring>

#include "calculus/analysis.h"
#include "calculus/compact.h"
#include "calculus/complement.h"
#include "calculus/crossproduct.h"
#include "calculus/ignore.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "calculus/replace.h"
#include "calculus/replace_compiler_internal.h"
#include "calculus/replace_internal.h"
#include "calculus/reverse.h"
#include "calculus/subtract.h"
#include "calculus/substitute.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"

using namespace vantle::replace;
using vantle::OpenMap;
using vantle::OpenSet;

namespace vantle::replace::contextual {

// Brackets that stand side by side stand in one order: every right
// bracket before every left one (no left bracket may be followed directly
// by a right one anyway), each kind in the order of the rules:
// ~$[B_j [B_1 | ... | B_j-1]] over that sequence. The constraints on
// brackets do not depend on their order within such a run, so this keeps
// one of the equivalent bracketings, and the context constraints no longer
// hold every order of every rule's brackets. Directed rules need the
// bracket of an application first in its run of left brackets (last in
// its run of right ones, right to left): there the first left bracket of
// a run (the last right one) may be any, the others keep a strict order,
// no bracket twice in a row. A bracketed upper then ends (begins) at the
// first bracket of its rule after the others of its run, wherever that
// stands, without tracking which of them it has passed.
// kinds selects the runs kept in order; a left bracket directly before a
// right one is always refused, so that a run of one kind is never broken
// by one of the other (where it could start over in any order).
// With a bracket around, only the pairs out of order across it are
// refused (the earlier bracket at or after it in the order, the later one
// at or before it): a coarser order with a few states, and the orders
// around every bracket of a kind together refuse what the full one does.
NETWORK *Compiler::bracket_order(int kinds, uint32_t around) {
  Ids rights(kTag), lefts(kTag);
  distinct(right_ids, &rights);
  distinct(left_ids, &lefts);
  return order_of(rights, lefts, kinds, around);
}

// The bracket order over the given brackets of each kind, in their order.
NETWORK *Compiler::order_of(const Ids &rights, const Ids &lefts, int kinds, uint32_t around) const {
  // Without direction every refusal is of a bracket directly followed by
  // another: the order is made as such, without determinizing the union
  // of the refused pairs and complementing it.
  PodArray<Refusal> pairs(kTag);
  pairs.push({lefts.data(), count_of(lefts), rights.data(), count_of(rights)});
  bool plain = !directed && !lefts.empty() && !rights.empty();
  for (int kind = 0; kind < 2 && plain; kind++) {
    if ((kinds & (kind == 0 ? kRightKind : kLeftKind)) == 0) continue;
    const Ids &ids = kind == 0 ? rights : lefts;
    const int32_t count = count_of(ids);
    int32_t at = count;
    for (int32_t i = 0; i < count; i++)
      if (ids[i] == around) at = i;
    auto refuse = [&](int32_t from, int32_t to, int32_t before) {
      pairs.push({ids.data() + from, to - from, ids.data(), before});
    };
    if (at == count) {
      for (int32_t j = 1; j < count; j++) refuse(j, j + 1, j);
    } else {
      if (at > 0) refuse(at, at + 1, at);
      if (at + 1 < count) refuse(at + 1, count, at + 1);
    }
  }
  if (plain) return without_pairs(pairs);
  NETWORK *disorder = null_fsm();
  // A left bracket directly before a right one.
  disorder = union_fsm_aux(disorder, cat({syms(lefts.data(), count_of(lefts)), syms(rights.data(), count_of(rights))}),
                           0);
  for (int kind = 0; kind < 2; kind++) {
    if ((kinds & (kind == 0 ? kRightKind : kLeftKind)) == 0) continue;
    const Ids &ids = kind == 0 ? rights : lefts;
    const int32_t count = count_of(ids);
    int32_t at = count;  // the place of around in ids (count: none)
    for (int32_t i = 0; i < count; i++)
      if (ids[i] == around) at = i;
    const bool strict = directed;
    // Refused: a bracket of ids[from, to) directly followed by one of
    // ids[0, before).
    struct Refused {
      int32_t from, to, before;
    };
    PodArray<Refused> refused(kTag);
    if (at == count) {
      for (int32_t j = strict ? 0 : 1; j < count; j++) refused.push({j, j + 1, strict ? j + 1 : j});
    } else if (strict) {
      refused.push({at, count, at + 1});
    } else {
      if (at > 0) refused.push({at, at + 1, at});
      if (at + 1 < count) refused.push({at + 1, count, at + 1});
    }
    for (const Refused &r : refused) {
      NETWORK *pair = cat({syms(ids.data() + r.from, r.to - r.from), syms(ids.data(), r.before)});
      if (directed && kind == 1 && left_to_right) pair = cat({syms(ids.data(), count), pair});
      if (directed && kind == 0 && !left_to_right) pair = cat({pair, syms(ids.data(), count)});
      disorder = union_fsm_aux(disorder, pair, 0);
    }
  }
  return without(min_fsm(disorder, 0));
}

// The brackets of one kind that may stand in one run at one position, as
// the context constraints lc and rc (null: not read on the upper side)
// allow: two brackets that no string of lc (rc) puts in one run never
// stand side by side in a string of the cascade. The domain is the
// bracket order with those pairs kept apart; the patterns over runs of
// brackets are determinized within it, where alone they would track every
// subset of the brackets of a run.
NETWORK *Compiler::bracket_domain(NETWORK *lc, NETWORK *rc) {
  NETWORK *apart = null_fsm();
  for (int side = 0; side < 2; side++) {
    NETWORK *constraint = side == 0 ? lc : rc;
    if (constraint == nullptr) continue;
    Ids kind(kTag);
    distinct(side == 0 ? left_ids : right_ids, &kind);
    const size_t k = kind.size();
    // rank[id] is the bracket's place in kind.
    vantle::StampedTable<uint32_t> rank(kTag);
    for (size_t i = 0; i < k; i++) rank.set(kind[i], static_cast<uint32_t>(i));
    // together[i * k + j]: bracket j may follow bracket i in a run.
    PodArray<uint8_t> together(kTag);
    together.resize_zeroed(k * k);
    // The brackets that may follow in a run from a state: found once for
    // each state that a bracket leads to (a row of k flags in followers),
    // where a search from every bracket arc would walk the same runs again
    // for each bracket of each state.
    PodArray<uint8_t> followers(kTag);
    OpenMap<STATE *, uint32_t> row_of(kTag);
    PodArray<STATE *> agenda(kTag);
    OpenSet<STATE *> seen(kTag);
    auto row_from = [&](STATE *from) {
      if (const uint32_t *row = row_of.find(from)) return *row;
      const uint32_t row = static_cast<uint32_t>(followers.size() / (k > 0 ? k : 1));
      followers.resize(followers.size() + k);
      memset(followers.data() + static_cast<size_t>(row) * k, 0, k);
      agenda.clear();
      seen.clear();
      agenda.push(from);
      seen.insert(from);
      while (!agenda.empty()) {
        STATE *at = agenda.pop();
        for (ARC *next = at->arcs; next != nullptr; next = next->next) {
          const uint32_t *then = rank.find(arc_label(next));
          if (then == nullptr) continue;
          followers[static_cast<size_t>(row) * k + *then] = 1;
          if (seen.insert(next->destination)) agenda.push(next->destination);
        }
      }
      row_of.insert(from, row);
      return row;
    };
    for (STATE *state = constraint->states; state != nullptr; state = state->next) {
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
        const uint32_t *first = rank.find(arc_label(arc));
        if (first == nullptr) continue;
        const size_t row = static_cast<size_t>(row_from(arc->destination)) * k;
        for (size_t j = 0; j < k; j++) together[*first * k + j] |= followers[row + j];
      }
    }
    Ids never(kTag);
    for (size_t i = 0; i < k; i++) {
      never.clear();
      for (size_t j = 0; j < k; j++)
        if (i != j && !together[i * k + j]) never.push(kind[j]);
      if (!never.empty()) apart = union_fsm_aux(apart, cat({sym(kind[i]), syms(never.data(), count_of(never))}), 0);
    }
  }
  return meet({copy_fsm(order), without(min_fsm(apart, 0))});
}

// The epsilon markers in use as a network (the empty language for none).
NETWORK *Compiler::markers() const {
  if (single_used && multi_used) return alt({sym(eps_single), sym(eps_multi)});
  if (single_used) return sym(eps_single);
  if (multi_used) return sym(eps_multi);
  return null_fsm();
}

NETWORK *Compiler::aux_constraints() {
  NETWORK *first;
  // The bracketed input holds only the markers of the matched sides: a
  // written side's multiple marker leaves every position its one single
  // marker, which the shortest match needs to see where an empty match
  // stands.
  if (single_used && matched_multi) {
    NETWORK *inner = ignore_fsm(alt({sym(eps_single), star(sym(eps_multi))}), var("brackets"), 0, 0, 1);
    first = meet({contains(sym(eps_single)), without(meet({star(var("eps+brs")), negate(inner)}))});
  } else if (single_used) {
    NETWORK *x = negate(cat({any_string(), var("real_symbol"),
                             negate(cat({star(var("brackets")), sym(eps_single), any_string()}))}));
    NETWORK *x_reversed = reverse(copy_fsm(x));
    first = meet({contains(sym(eps_single)), without(cat({sym(eps_single), star(var("brackets")), sym(eps_single)})),
                  x, x_reversed});
    if (multi_used) first = meet({first, without(sym(eps_multi))});
  } else {
    first = any_string();
  }
  NETWORK *second = without(cat({var("<all|<AP"), var(">all|>AP")}));
  NETWORK *third =
      cat({sym(str_begin), without(alt({sym(str_begin), sym(str_end)})), sym(str_end)});
  return meet({first, second, third, copy_fsm(order)});
}

// One rule's part of a context constraint (see context_constraint), over
// the brackets given: this side's in their order, the rule's own among
// them, and the other side's. The context's sigma holds them where it
// holds OTHER. A right context's part reads its strings forward, where
// the context follows the bracket, unless built the old way (see
// right_forward), on the strings turned round.
NETWORK *Compiler::context_part(int32_t i, bool left, const Ids &kind, const Ids &other_kind) {
  const uint32_t g = (left ? left_ids : right_ids)[i];
  Ids brackets(kTag), e_ids(kTag), other_ids(kTag);
  if (directed) {
    brackets.push(ap_left);
    brackets.push(ap_right);
  }
  for (const Ids *list : {&kind, &other_kind})
    for (uint32_t id : *list) brackets.push(id);
  var_ids(v, "epsilons", &e_ids);
  for (uint32_t id : brackets) {
    e_ids.push(id);
    if (id != g) other_ids.push(id);
  }
  // after: the context is read after the bracket (a right one, forward).
  const bool after = !left && right_forward;
  NETWORK *f = left || after ? copy_fsm(slot(left ? kLeft : kRight, i)) : reverse(copy_fsm(slot(kRight, i)));
  if (in_sigma(f, OTHER)) {
    // OTHER stands for no bracket: the context knows the brackets given
    // and no others.
    Ids real(kTag);
    var_ids(v, "brackets", &real);
    for (uint32_t id : real) sigma_drop(f, id);
    for (uint32_t id : brackets) sigma_add(f, id);
  }
  // Each of the rule's brackets has its context beside it.
  NETWORK *f_ignoring = ignore_list(copy_fsm(f), e_ids, 0, 2);
  NETWORK *t1 = after ? negate(cat({any_string(), sym(g), negate(cat({f_ignoring, any_string()}))}))
                      : negate(cat({negate(cat({any_string(), f_ignoring})), sym(g), any_string()}));
  NETWORK *f_inside = ignore_list(f, e_ids, 1, 2);
  // The brackets other than g are ignored.
  NETWORK *run = cat({star(cat({sym(g), markers()})), sym(g)});
  run = ignore_list(run, other_ids, 0, 2);
  // A context ends (begins, read after the bracket) right after (before) a
  // symbol that is not auxiliary, between the two edge symbols: a context
  // that accepts the empty string would otherwise also end between
  // brackets and outside the edges. Where it does, a run of the rule's
  // brackets stands.
  NETWORK *aux = syms(e_ids.data(), count_of(e_ids));
  NETWORK *t2;
  if (after) {
    NETWORK *starts = meet({cat({f_inside, any_string()}), cat({any_but(copy_fsm(aux)), any_string()}),
                            cat({without(var("boundaries")), sym(str_end), any_string()})});
    t2 = negate(cat({negate(cat({any_string(), any_but(aux), run})), starts}));
  } else {
    NETWORK *ends = meet({cat({any_string(), f_inside}), cat({any_string(), any_but(copy_fsm(aux))}),
                          cat({any_string(), sym(left ? str_begin : str_end), without(var("boundaries"))})});
    t2 = negate(cat({ends, negate(cat({run, any_but(aux), any_string()}))}));
  }
  NETWORK *around = left    ? order_of(other_kind, kind, kLeftKind, g)
                    : after ? order_of(kind, other_kind, kRightKind, g)
                            : reverse(order_of(kind, other_kind, kRightKind, g));
  return meet({t1, t2, around});
}

// The context constraint of one side: where a rule's bracket stands, its
// context stands before it (after it on the right side).
NETWORK *Compiler::context_constraint(bool left, int select) {
  const uint32_t *ids = left ? left_ids : right_ids;
  Ids done(kTag), kind(kTag), other_kind(kTag), real(kTag);
  distinct(ids, &kind);
  distinct(left ? right_ids : left_ids, &other_kind);
  var_ids(v, "brackets", &real);
  // The right side is read forward, its contexts after their brackets:
  // built on the strings turned round (and turned back at the end), the
  // product of its parts would tell apart the states after each rule's
  // context, each with an arc for every other rule's context symbol, about
  // n * n arcs where forward holds a few per rule.
  // Only the runs of this side's brackets are kept in order: the cascade
  // orders every run anyway, and ordering the other kind too would pair
  // each place in such a run with each rule's context state. Each rule's
  // part is ordered itself: a product of parts without the order would
  // track which subset of their brackets a run has shown so far, and the
  // cost would grow exponentially with the rules where the result does
  // not. select keeps the rules whose contexts hold everywhere, or the
  // others (the order alone when none is kept).
  // A part holds the order around its own bracket only: the full order
  // would pair each of its states with every bracket that a run may end
  // in, and every product of parts would carry that, where the coarse
  // orders of a run of neighbouring rules tell only the brackets before,
  // within and after theirs apart. The full order is met once at the end.
  PodArray<int32_t> rules(kTag);  // the rules whose parts are made, one a bracket
  bool reads_brackets = false;    // some context reads a bracket itself
  for (int32_t i = 0; i < n; i++) {
    const uint32_t g = ids[i];
    if (holds(done, g)) continue;  // rules that share a bracket share their contexts
    done.push(g);
    if (select != kAllContexts && everywhere[left ? 0 : 1][i] != (select == kEverywhere)) continue;
    rules.push(i);
    NETWORK *context = slot(left ? kLeft : kRight, i);
    for (uint32_t id : real) reads_brackets = reads_brackets || sigma_member(context->labels, id);
  }
  const bool turned = !left && !right_forward;  // built on the strings turned round
  NETWORK *&side = side_order[left ? 0 : 1];
  if (side == nullptr) side = turned ? reverse(bracket_order(kRightKind)) : bracket_order(left ? kLeftKind : kRightKind);
  NETWORK *order_part = copy_fsm(side);
  PodArray<NETWORK *> parts(kTag);
  if (reads_brackets) {
    // Built over every bracket, and intersected pairwise.
    for (int32_t i : rules) parts.push(context_part(i, left, kind, other_kind));
    if (NETWORK *met = meet_pairwise(parts)) parts.push(met);
  } else if (!rules.empty()) {
    parts.push(stand_in_product(rules, left, kind, other_kind));
  }
  NETWORK *result = parts.empty() ? order_part : meet({parts[0], order_part});
  return turned ? reverse(result) : result;
}

// The product of the parts of the rules (whose brackets stand in the order
// of this side's brackets, kind), made pairwise, neighbours first. A
// network of the product tells apart only the brackets of its own rules
// and the other side's: the brackets of this side between two of its own
// (before the first, after the last) are one stand-in symbol, those of the
// other side another. Before two neighbours meet, each one's stand-in for
// the brackets of the other is replaced by the symbols of the other; at
// the end the stand-ins are replaced by the brackets they stand for. The
// parts and the products of a few rules are then small; built over every
// bracket, each step would read an arc for each bracket at each state.
NETWORK *Compiler::stand_in_product(const PodArray<int32_t> &rules, bool left, const Ids &kind,
                                    const Ids &other_kind) {
  const uint32_t *ids = left ? left_ids : right_ids;
  const int32_t count = count_of(kind);
  // The stand-in for the brackets of kind from position from up to the
  // next one of the network's own, and the one for the other side's.
  auto gap_symbol = [](int32_t from) {
    char name[48];
    snprintf(name, sizeof name, "**BRACKETS-FROM-%d**", static_cast<int>(from));
    return intern_input(name);
  };
  const uint32_t across = aux_symbol("**BRACKETS-ACROSS**");
  struct Piece {
    NETWORK *net;
    size_t first, past;  // the rules[first, past) of the piece
  };
  PodArray<int32_t> place(kTag);  // the place in kind of each rule's bracket
  for (int32_t i : rules) {
    int32_t at = 0;
    while (kind[static_cast<size_t>(at)] != ids[i]) at++;
    place.push(at);
  }
  // The symbols that stand for the brackets of kind in [from, to) in a
  // piece of rules[first, past): its own brackets and the stand-ins of
  // the gaps between them.
  auto symbols = [&](size_t first, size_t past, int32_t from, int32_t to, Ids *out) {
    out->clear();
    int32_t at = 0;  // the start of the next gap
    for (size_t r = first; r <= past; r++) {
      const int32_t own = r < past ? place[r] : count;
      if (own > at && at >= from && at < to) out->push(gap_symbol(at));
      if (r < past && own >= from && own < to) out->push(kind[static_cast<size_t>(own)]);
      at = own + 1;
    }
  };
  auto replace_symbol = [](NETWORK *net, uint32_t symbol, const Ids &by) {
    ALPH *list = make_alph(ALPH_LABEL_FORM, count_of(by));
    for (size_t j = 0; j < by.size(); j++) list->items[j] = by[j];
    net = substitute_symbol(net, list, symbol, 0, 0, 0);
    free_alph(list);
    return net;
  };
  Ids local_kind(kTag), local_other(kTag), by(kTag);
  if (!other_kind.empty()) local_other.push(across);
  PodArray<Piece> pieces(kTag);
  for (size_t r = 0; r < rules.size(); r++) {
    symbols(r, r + 1, 0, count, &local_kind);
    pieces.push({context_part(rules[r], left, local_kind, local_other), r, r + 1});
  }
  while (pieces.size() > 1) {
    size_t kept = 0;
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
      Piece a = pieces[i], b = pieces[i + 1];
      // a's last gap reaches over b, b's first gap over a.
      const int32_t a_last = place[a.past - 1], b_first = place[b.first];
      symbols(a.first, b.past, a_last + 1, count, &by);
      a.net = replace_symbol(a.net, gap_symbol(a_last + 1), by);
      symbols(a.first, b.past, 0, b_first, &by);
      b.net = replace_symbol(b.net, gap_symbol(0), by);
      pieces[kept++] = {meet({a.net, b.net}), a.first, b.past};
    }
    if (pieces.size() % 2 == 1) pieces[kept++] = pieces.back();
    pieces.resize(kept);
  }
  NETWORK *net = pieces[0].net;
  // The stand-ins left give way to the brackets.
  int32_t at = 0;
  for (size_t r = 0; r <= rules.size(); r++) {
    const int32_t own = r < rules.size() ? place[r] : count;
    if (own > at) {
      by.clear();
      for (int32_t k = at; k < own; k++) by.push(kind[static_cast<size_t>(k)]);
      net = replace_symbol(net, gap_symbol(at), by);
    }
    at = own + 1;
  }
  if (!other_kind.empty()) net = replace_symbol(net, across, other_kind);
  return net;
}

}  // namespace vantle::replace::contextual
