// Rule components: C, A, L and R of every subrule, closed against the
// feasible pairs.
#include "lib/twolevel/rule_components.h"

#include <algorithm>
#include <cstdio>

#include "calculus/ignore.h"
#include "calculus/labelset.h"
#include "calculus/minimize.h"
#include "calculus/primitives.h"
#include "calculus/replace.h"
#include "calculus/reverse.h"
#include "calculus/sigma_other.h"
#include "calculus/substitute.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/char_class.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/lab_vector.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/output_buffer.h"
#include "core/support.h"
#include "lib/twolevel/expansion.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/re_to_net.h"

namespace {

// The full ignore alphabet while a rule with an Attention clause has its
// attended pairs removed.
ALPH *diacritics_swap = nullptr;

// Empties the process-wide label list, making it on first use.
void empty_label_vector() {
  // The throwaway EPSILON only makes add_label_vector allocate the vector; setting slot 0, the
  // count, to zero drops it again.
  if (label_vector == nullptr) {
    add_label_vector(EPSILON);
  }
  label_vector[0] = 0;
}

// The network of a context side with the ignored diacritics looping in it.
NETWORK *context_side(RE_CELL *side) {
  // Diacritics are ignored here, before the side is joined to ?*. diacritic_pairs is read at the
  // time of the call, so apply_attention must already have narrowed it.
  NETWORK *net = re_to_net(side);
  if (net == nullptr) return null_fsm();
  if (diacritic_pairs != nullptr && diacritic_pairs->len > 0) net = twol_ignore_labels_fsm(net, diacritic_pairs);
  return min_fsm(net, 0);
}

NETWORK *concat2(NETWORK *x, NETWORK *y) {
  NV *nv = make_nv(0);
  nv_push_back(nv, x);
  nv_push_back(nv, y);
  NETWORK *result = concat_fsm(nv, 0, 1);
  free_nv_only(nv);
  return result;
}

}  // namespace

NETWORK *close_component(NETWORK *net) {
  if (net == nullptr) return net;
  // A grammar that writes ? keeps OTHER feasible under a closed sigma too:
  // its components keep OTHER as an open sigma's do.
  if (twol_settings().closed_sigma && !sigma_member(feasible_pairs, OTHER)) return close_sigma(net, feasible_pairs);
  return min_fsm(expand_other_pairs(net, feasible_pairs, 1), 0);
}

// The labels of the alphabet found neither in the sigma nor in the label alphabet are those OTHER
// stood for. With sigma {a, OTHER}, alphabet {a, b, c:d} and keep_other 1, every OTHER arc gives
// way to parallel arcs b, c:d and OTHER; with keep_other 0, to b and c:d. A network without OTHER
// comes back as it was.
NETWORK *expand_other_pairs(NETWORK *net, ALPH *alphabet, int keep_other) {
  if (net == nullptr || !sigma_member(net->sigma, OTHER)) return net;
  ALPH *missing = make_alph(ALPH_LABEL_FORM, 0);
  if (alphabet != nullptr) {
    ALPH_ITERATOR it;
    start_alph_iterator(&it, alphabet);
    for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
      if (label != OTHER && label != EPSILON && !sigma_member(net->sigma, label) && !sigma_member(net->labels, label))
        missing = sigma_add_to(label, missing);
  }
  if (keep_other) {
    if (missing->len == 0) {
      free_alph(missing);
      return net;
    }
    missing = sigma_add_to(OTHER, missing);
  }
  // The list can be empty when keep_other is 0; the OTHER arcs then go with no replacement.
  net = substitute_symbol(net, missing, OTHER, 0, 1, 0);
  free_alph(missing);
  return net;
}

NETWORK *close_sigma(NETWORK *net, ALPH *alphabet) {
  if (net == nullptr) return net;
  net = expand_other_pairs(net, alphabet, 0);
  if (sigma_member(net->sigma, OTHER))
    report_warning("close_sigma: Sigma not closed.");
  else
    net->flags |= NET_CLOSED_SIGMA;
  return min_fsm(net, 0);
}

NETWORK *twol_ignore_labels_fsm(NETWORK *net, ALPH *labels) {
  // OTHER covers only what the sigma does not name. The loops bring the labels into the sigma, so
  // without this expansion the OTHER arcs would silently stop matching them.
  net = expand_other_pairs(net, labels, 1);
  return ignore_labels_fsm(net, labels, 0, 1, 0, 2, 0);
}

// With D:0 and E:0 ignored and D attended to, kept holds E:0 alone, and D:0 has to be matched
// explicitly in the contexts. compile_rule_components puts the full alphabet back after the rule's
// last subrule.
void apply_attention(ALPH *attention) {
  // The ignored pairs whose diacritic the rule attends to leave the ignore
  // alphabet; the full one waits in the swap buffer.
  ALPH *kept = make_alph(ALPH_LABEL_FORM, 0);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, diacritic_pairs);
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it)) {
    const uint32_t symbol = pair_label_p(label) ? upper_id(label) : label;
    if (!sigma_member(attention, symbol)) kept = sigma_add_to(label, kept);
  }
  ALPH *full = diacritic_pairs;
  diacritic_pairs = kept;
  free_alph(diacritics_swap);
  diacritics_swap = full;
}

// Appends to label_vector, which the caller empties first, the feasible pairs that realize the
// symbol and that the center does not use. For center a:b with a, a:b and a:c feasible, symbol a
// yields a and a:c. OTHER takes every feasible pair outside the center's labels.
void center_symbol_alternatives(uint32_t symbol, ALPH *center_sigma) {
  ALPH_ITERATOR it;
  start_alph_iterator(&it, feasible_pairs);
  for (uint32_t pair = next_alph_item(&it); pair != NO_LABEL; pair = next_alph_item(&it)) {
    if (sigma_member(center_sigma, pair)) continue;
    if (pair == symbol || symbol == OTHER || (pair_label_p(pair) && upper_id(pair) == symbol)) add_label_vector(pair);
  }
}

namespace {

// The lexical side of a copy of the center: every arc takes its upper
// symbol, and an insertion stays as an EPSILON arc, the place where another
// insertion pair may stand instead.
NETWORK *lexical_side_keeping_insertions(NETWORK *center) {
  NETWORK *upper = copy_fsm(center);
  for (STATE *state = upper->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) relabel_arc(upper, state, arc, upper_id(arc_label(arc)));
  ALPH *symbols = make_alph(ALPH_BINARY_FORM, 0);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, sigma(center));
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
    symbols = sigma_add_to(upper_id(label), symbols);
  free_alph(upper->sigma);
  upper->sigma = symbols;
  update_label_alphabet(upper);
  return upper;
}

}  // namespace

// Reads the center's network from current_subrule, so the center must be compiled and closed
// first. Each symbol of the lexical side is replaced in turn by the list that
// center_symbol_alternatives finds for it, as parallel arcs.
NETWORK *center_alternatives(void) {
  NETWORK *center = current_subrule->center->net;
  NETWORK *upper = lexical_side_keeping_insertions(center);
  // A copy, because the substitutions below change the labels of upper while the loop still runs
  // over the original symbols.
  ALPH *symbols = binary_to_label(copy_alphabet(upper->labels));
  // An alphabet never lists EPSILON: the insertions come last, by hand.
  const bool insertions = !(upper->flags & NET_EPSILON_FREE);
  ALPH *center_sigma = center->labels;
  for (int32_t i = 0; i < symbols->len + (insertions ? 1 : 0); i++) {
    const uint32_t symbol = i < symbols->len ? symbols->items[i] : EPSILON;
    empty_label_vector();
    center_symbol_alternatives(symbol, center_sigma);
    if (symbol == OTHER || symbol == EPSILON) add_label_vector(symbol);
    if (label_vector[0] == 1 && label_vector[1] == symbol) continue;
    // Slot 0 is the count and the labels start at slot 1. An empty list deletes the symbol's arcs:
    // a symbol with no other realization offers no alternative path.
    ALPH *list = labels_to_alph(label_vector + 1, static_cast<int32_t>(label_vector[0]));
    upper = substitute_symbol(upper, list, symbol, 0, 1, 0);
    free_alph(list);
  }
  free_alph(symbols);
  NETWORK *alternatives = min_fsm(upper, 0);
  current_subrule->alternatives = alternatives;
  return alternatives;
}

// Returns the number of component networks made: one for the center, one for the alternatives of
// <= and <=>, two per context. A <=> with two contexts gives 1 + 1 + 4 = 6.
// compile_rule_components adds the number to the rule's total.
int compile_subrule_components(void) {
  SUBRULE *subrule = current_subrule;
  NETWORK *center = re_to_net(subrule->center);
  if (center == nullptr) center = null_fsm();
  // The error only sets grammar_error; the components are still built, so the remaining subrules
  // are compiled and checked too.
  if (sigma_member(center->sigma, BOUNDARY_SYMBOL)) {
    printf("\nError: '.#.' is legal only in the context ");
    printf("part of a rule.\n");
    grammar_error = 1;
  }
  // Must come before the alternatives: center_alternatives reads this network both for the lexical
  // side and for the pairs to leave out.
  subrule->center->net = close_component(center);
  int count = 1;
  if (subrule->op == ARROW_LEFT || subrule->op == ARROW_BOTH) {
    subrule->alternatives = close_component(center_alternatives());
    count++;
  }
  for (CONTEXT *context = subrule->contexts; context != nullptr; context = context->next) {
    // The star in front lets the left side end a string of any length, so L covers everything that
    // may stand before the center.
    NETWORK *left = concat2(min_fsm(sigma_star_fsm(), 0), context_side(context->left));
    left = min_fsm(left, 0);
    // The boundary becomes an anchor before the network is closed. For a left side .#. a, L then
    // accepts a at the string start only, not after other material.
    if (sigma_member(left->sigma, BOUNDARY_SYMBOL)) left = min_fsm(boundary_to_start(left), 0);
    context->left->net = close_component(left);
    NETWORK *right = concat2(context_side(context->right), min_fsm(sigma_star_fsm(), 0));
    right = min_fsm(right, 0);
    if (sigma_member(right->sigma, BOUNDARY_SYMBOL)) right = min_fsm(boundary_to_final(right), 0);
    context->right->net = close_component(right);
    count += 2;
  }
  return count;
}

void compile_rule_components(void) {
  printf("Compiling rule components:\n ");
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    current_rule = rule;
    print_quoted(rule->name);
    if (rule->attention != nullptr && diacritic_pairs != nullptr) apply_attention(rule->attention);
    for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) {
      current_subrule = subrule;
      rule->cases++;
      rule->components += compile_subrule_components();
    }
    if (rule->attention != nullptr) {
      // The swap is empty when there were no diacritic pairs to narrow. Otherwise the reduced
      // alphabet is freed and the full one returns, so that the next rule does not inherit this
      // rule's clause.
      if (diacritics_swap != nullptr) {
        free_alph(diacritic_pairs);
        diacritic_pairs = diacritics_swap;
        diacritics_swap = nullptr;
      }
      free_alph(rule->attention);
      rule->attention = nullptr;
    }
  }
  end_line_out(72, stdout);
}

namespace {

// Label order of classes: a class without labels first, then by first
// label.
bool class_before(const ALPH *a, const ALPH *b) {
  if (a == nullptr || a->len == 0) return b != nullptr && b->len != 0;
  if (b == nullptr || b->len == 0) return false;
  return compare_arc_labels(a->items[0], b->items[0]) < 0;
}

// The labels inside each class are sorted first, because class_before looks only at the first
// label. That label also serves as the representative of the class.
void sort_classes(ALPH_VECTOR *partition) {
  for (int32_t i = 0; i < partition->len; i++) sort_label_class(partition->alphs[i]);
  std::stable_sort(partition->alphs, partition->alphs + partition->len, class_before);
}

// The feasible pairs that no component names behave as OTHER in every
// component: they join OTHER's class, made when no component names OTHER
// either (a rule whose contexts are anchored at both ends has no ?* to
// name them). With a closed sigma OTHER is not feasible (an unknown pair
// has no arc): those pairs then make a class of their own.
void join_unnamed_pairs(ALPH_VECTOR *partition) {
  // With a and OTHER named by the components and a, b, c and OTHER feasible, b and c end up in
  // OTHER's class.
  ALPH *named = make_alph(ALPH_BINARY_FORM, 0);
  int32_t other = -1;
  for (int32_t i = 0; i < partition->len; i++) {
    const ALPH *alph = partition->alphs[i];
    for (int32_t j = 0; alph != nullptr && j < alph->len; j++) {
      named = sigma_add_to(alph->items[j], named);
      if (alph->items[j] == OTHER) other = i;
    }
  }
  ALPH *rest = make_alph(ALPH_LABEL_FORM, 0);
  if (other < 0 && sigma_member(feasible_pairs, OTHER)) rest = sigma_add_to(OTHER, rest);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, feasible_pairs);
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
    if (!sigma_member(named, label)) rest = sigma_add_to(label, rest);
  free_alph(named);
  if (rest->len == 0) {
    free_alph(rest);
    return;
  }
  if (other >= 0) {
    for (int32_t j = 0; j < rest->len; j++) partition->alphs[other] = sigma_add_to(rest->items[j], partition->alphs[other]);
    free_alph(rest);
  } else {
    // partition_of_networks allocates one slot more than the table has classes, which is the room
    // this class uses.
    partition->alphs[partition->len++] = rest;
  }
  // A new label may sort before the old first one, which changes both the representative and the
  // place of the class.
  sort_classes(partition);
}

// A feasible pair in a component's sigma that no arc carries is refused
// there, unlike the pairs OTHER stands for: it joins the label alphabet,
// so that the classes tell it from OTHER (a context anchored by .#. keeps
// the x of \x or [? - x] on no arc).
void list_refused_pairs(NETWORK *net) {
  // If x were left in one class with OTHER, recoding would let x pass wherever that class's
  // representative passes, although this network refuses it.
  ALPH *labels = binary_to_label(net->labels != nullptr ? net->labels : update_label_alphabet(net));
  ALPH_ITERATOR it;
  start_alph_iterator(&it, sigma(net));
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
    if (label != OTHER && sigma_member(feasible_pairs, label)) labels = sigma_add_to(label, labels);
  net->labels = labels;
}

// The rule's component networks, each once (contexts may share a side).
struct Components {
  NV *nets = make_nv(0);
  vantle::OpenSet<NETWORK *> pushed{"COMPACT_COMPONENTS"};

  void push(NETWORK *net) {
    if (net == nullptr || !pushed.insert(net)) return;
    net = min_fsm(net, 0);
    list_refused_pairs(net);
    nv_push_back(nets, net);
  }

  void push_contexts(CONTEXT *contexts) {
    for (CONTEXT *context = contexts; context != nullptr; context = context->next) {
      push(context->left->net);
      push(context->right->net);
    }
  }
};

}  // namespace

void sort_label_class(ALPH *alph) {
  if (alph == nullptr || alph->len < 2) return;
  std::stable_sort(alph->items, alph->items + alph->len,
                   [](uint32_t a, uint32_t b) { return compare_arc_labels(a, b) < 0; });
}

ALPH_VECTOR *partition_of_networks(NV *nets) {
  EQV_CLASS_TABLE *table = eqv_classes(nets);
  ALPH_VECTOR *partition = static_cast<ALPH_VECTOR *>(vantle_malloc(sizeof(ALPH_VECTOR), "MAKE_ALPH_VECTOR"));
  partition->len = 0;
  partition->alphs = static_cast<ALPH **>(vantle_malloc(sizeof(ALPH *) * (table->count + 1), "MAKE_ALPH_VECTOR"));
  for (int32_t i = 0; i < table->count; i++) {
    if (table->entries[i] == nullptr) continue;
    // The class alphabet moves from the table to the partition; the entry is then cleared so that
    // freeing the table does not free it too.
    partition->alphs[partition->len++] = binary_to_label(table->entries[i]);
    table->entries[i] = nullptr;
  }
  free_eqv_class_table(&table);
  sort_classes(partition);
  return partition;
}

// With classes (a b) and (c OTHER), b gives a and an unlisted x gives c. When no class holds
// OTHER, as can happen under a closed sigma, an unlisted label gives NO_LABEL and the caller must
// be ready for that.
uint32_t class_representative(const ALPH_VECTOR *partition, uint32_t label) {
  uint32_t other = NO_LABEL;
  for (int32_t i = 0; i < partition->len; i++) {
    const ALPH *alph = partition->alphs[i];
    if (alph == nullptr || alph->len == 0) continue;
    if (sigma_member(alph, label)) return alph->items[0];
    if (sigma_member(alph, OTHER)) other = alph->items[0];
  }
  return other;
}

// This loses nothing because the labels of one class leave a state for the same destination: for
// class (a b c), the arcs b and c run parallel to a, which now stands for all three. Labels
// outside members are kept.
NETWORK *keep_class_representatives(NETWORK *net, ALPH *members, ALPH *representatives) {
  bool removed = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    ARC **link = &state->arcs;
    while (*link != nullptr) {
      ARC *arc = *link;
      const uint32_t label = arc_label(arc);
      if (sigma_member(members, label) && !sigma_member(representatives, label)) {
        *link = arc->next;
        free_arc(arc);
        net->num_arcs--;
        removed = true;
      } else {
        link = &arc->next;
      }
    }
  }
  if (removed) withdraw_claims_for_removal(net);
  // The labels pass the same test as the arcs, and the sigma becomes a copy of them. A
  // representative that is on no arc, listed by list_refused_pairs, stays known to the network
  // that way.
  ALPH *labels = make_alph(ALPH_BINARY_FORM, 0);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, net->labels);
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
    if (!sigma_member(members, label) || sigma_member(representatives, label)) labels = sigma_add_to(label, labels);
  free_alph(net->labels);
  net->labels = binary_to_label(labels);
  free_alph(net->sigma);
  net->sigma = label_to_binary(copy_alphabet(net->labels));
  return net;
}

// All these components are partitioned together, since a class is valid only if none of them tells
// its labels apart. Recoding one network alone would let a representative mean different things in
// C, L and R.
void compact_components(void) {
  RULE *rule = current_rule;
  Components components;
  for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) {
    components.push(subrule->center->net);
    components.push(subrule->alternatives);
    components.push_contexts(subrule->contexts);
    components.push_contexts(subrule->added_contexts);
  }
  NV *nets = components.nets;
  ALPH_VECTOR *partition = partition_of_networks(nets);
  join_unnamed_pairs(partition);
  ALPH *members = make_alph(ALPH_BINARY_FORM, 0);
  ALPH *representatives = make_alph(ALPH_BINARY_FORM, 0);
  for (int32_t i = 0; i < partition->len; i++) {
    const ALPH *alph = partition->alphs[i];
    for (int32_t j = 0; alph != nullptr && j < alph->len; j++) {
      members = sigma_add_to(alph->items[j], members);
      if (j == 0) representatives = sigma_add_to(alph->items[j], representatives);
    }
  }
  for (int32_t i = 0; i < nets->len; i++) keep_class_representatives(nets->nets[i], members, representatives);
  free_alph(members);
  free_alph(representatives);
  // Only the vector goes: the networks still belong to the cells of the subrules.
  free_nv_only(nets);
  if (rule->partition != nullptr) free_alph_vector(rule->partition);
  rule->partition = partition;
}

void print_eqv_partition(const ALPH_VECTOR *partition, FILE *stream, int32_t margin, int32_t indent) {
  if (stream == nullptr) stream = stdout;
  char_out('(');
  const int32_t count = partition == nullptr ? 0 : partition->len;
  for (int32_t i = 0; i < count; i++) {
    const ALPH *alph = partition->alphs[i];
    const int32_t len = alph == nullptr ? 0 : alph->len;
    char_out('(');
    for (int32_t j = 0; j < len; j++) {
      label_out(alph->items[j], 0);
      // No break is offered after a class's last label, which keeps the closing parenthesis on its
      // line.
      if (j + 1 < len) flush_word_out(stream, indent, margin);
    }
    char_out(')');
    if (i + 1 < count) flush_word_out(stream, indent, margin);
  }
  char_out(')');
  flush_word_out(stream, indent, margin);
  end_line_out(margin, stream);
}
