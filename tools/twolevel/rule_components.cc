// Rule components: C, A, L and R of every subrule, closed against the
// feasible pairs.
#include "tools/twolevel/rule_components.h"

#include <cstdio>

#include "calculus/ignore.h"
#include "calculus/minimize.h"
#include "calculus/primitives.h"
#include "calculus/replace.h"
#include "calculus/reverse.h"
#include "calculus/sigma_other.h"
#include "calculus/substitute.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/errors.h"
#include "core/lab_vector.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/output_buffer.h"
#include "tools/twolevel/expansion.h"
#include "tools/twolevel/grammar_storage.h"
#include "tools/twolevel/re_to_net.h"
#include "tools/twolevel/rule_compile.h"

namespace {

// The full ignore alphabet while a rule with an Attention clause has its
// attended pairs removed.
ALPH *diacritics_swap = nullptr;

// Empties the process-wide label list, making it on first use.
void empty_label_vector() {
  // The EPSILON is added just to get the list allocated; the reset below drops it again.
  if (label_vector == nullptr) {
    add_label_vector(EPSILON);
  }
  // Slot 0 holds the count and the labels start at slot 1, so clearing the count empties the list
  // without freeing it.
  label_vector[0] = 0;
}

// The network of a context side with the ignored diacritics looping in it.
NETWORK *context_side(RE_CELL *side) {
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

// With the closed-sigma switch on, OTHER gives way to the feasible pairs; with it off, the pairs
// are spelled out and OTHER stays beside them. A null net passes through.
NETWORK *close_component(NETWORK *net) {
  if (net == nullptr) return net;
  if (closed_sigma_switch) return close_sigma(net, feasible_pairs);
  return min_fsm(expand_other_pairs(net, feasible_pairs, 1), 0);
}

// Makes explicit what OTHER covers in net. With sigma {a, OTHER} and alphabet {a, b, c}, the
// missing labels are b and c, so OTHER becomes {b, c, OTHER} when keep_other is set and {b, c}
// when it is not. A net without OTHER comes back unchanged.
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
    // Replacing OTHER by itself alone would change nothing. Without keep_other the substitution
    // must run even on an empty list, because OTHER has to go.
    if (missing->len == 0) {
      free_alph(missing);
      return net;
    }
    missing = sigma_add_to(OTHER, missing);
  }
  net = substitute_symbol(net, missing, OTHER, 0, 1, 0);
  free_alph(missing);
  return net;
}

NETWORK *close_sigma(NETWORK *net, ALPH *alphabet) {
  if (net == nullptr) return net;
  net = expand_other_pairs(net, alphabet, 0);
  // The flag is set only once OTHER is really out of the sigma; otherwise the net is still
  // minimized and returned, unflagged.
  if (sigma_member(net->sigma, OTHER))
    report_warning("close_sigma: Sigma not closed.");
  else
    net->flags |= NET_CLOSED_SIGMA;
  return min_fsm(net, 0);
}

NETWORK *twol_ignore_labels_fsm(NETWORK *net, ALPH *labels) {
  // OTHER stands only for symbols the sigma lacks, so labels it covers are spelled out before the
  // ignored ones join the sigma.
  net = expand_other_pairs(net, labels, 1);
  return ignore_labels_fsm(net, labels, 0, 1, 0, 2, 0);
}

// Needs a non-null diacritic_pairs, which the caller checks. The change lasts for one rule:
// compile_rule_components puts the full alphabet back after the last subrule.
void apply_attention(ALPH *attention) {
  // The ignored pairs whose diacritic the rule attends to leave the ignore
  // alphabet; the full one waits in the swap buffer.
  ALPH *kept = make_alph(ALPH_LABEL_FORM, 0);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, diacritic_pairs);
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it)) {
    // A pair is judged by its upper symbol, so attending to x removes x:y as well as a plain x.
    const uint32_t symbol = pair_label_p(label) ? upper_id(label) : label;
    if (!sigma_member(attention, symbol)) kept = sigma_add_to(label, kept);
  }
  ALPH *full = diacritic_pairs;
  diacritic_pairs = kept;
  free_alph(diacritics_swap);
  diacritics_swap = full;
}

// Appends to label_vector the feasible pairs that realize symbol but are not in the center. If k:k
// and k:v are feasible and the center has k:v, symbol k yields k:k. OTHER takes every feasible
// pair outside the center.
void center_symbol_alternatives(uint32_t symbol, ALPH *center_sigma) {
  ALPH_ITERATOR it;
  start_alph_iterator(&it, feasible_pairs);
  for (uint32_t pair = next_alph_item(&it); pair != NO_LABEL; pair = next_alph_item(&it)) {
    if (sigma_member(center_sigma, pair)) continue;
    if (pair == symbol || symbol == OTHER || (pair_label_p(pair) && upper_id(pair) == symbol)) add_label_vector(pair);
  }
}

// Takes the upper side of the center and replaces each symbol by its other realizations. The
// center's net must already be stored in current_subrule.
NETWORK *center_alternatives(void) {
  NETWORK *center = current_subrule->center->net;
  NETWORK *upper = oneside_fsm(1, center, 0, 0);
  ALPH *symbols = copy_alphabet(upper->labels != nullptr ? upper->labels : center->labels);
  if (upper->labels == nullptr) {
    free_alph(symbols);
    symbols = make_alph(ALPH_LABEL_FORM, 0);
  }
  symbols = binary_to_label(symbols);
  // An upper side that may hold epsilon needs EPSILON in the list too, or pairs with an epsilon
  // upper side would not be considered.
  if (!(upper->flags & NET_EPSILON_FREE) && !sigma_member(symbols, EPSILON)) symbols = sigma_add_to(EPSILON, symbols);
  ALPH *center_sigma = center->labels;
  for (int32_t i = 0; i < symbols->len; i++) {
    const uint32_t symbol = symbols->items[i];
    empty_label_vector();
    center_symbol_alternatives(symbol, center_sigma);
    // OTHER and EPSILON also keep standing for themselves, beside the pairs found.
    if (symbol == OTHER || symbol == EPSILON) add_label_vector(symbol);
    // A symbol whose sole alternative is itself needs no substitution. An empty list does not stop
    // here and is still substituted.
    if (label_vector[0] == 1 && label_vector[1] == symbol) continue;
    ALPH *list = labels_to_alph(label_vector + 1, static_cast<int32_t>(label_vector[0]));
    upper = substitute_symbol(upper, list, symbol, 0, 1, 0);
    free_alph(list);
  }
  free_alph(symbols);
  NETWORK *alternatives = min_fsm(upper, 0);
  // compile_subrule_components later overwrites this with the closed network.
  current_subrule->alternatives = alternatives;
  return alternatives;
}

// Returns the number of networks built: one center, one more for alternatives, two per context. An
// ARROW_BOTH subrule with two contexts gives 1 + 1 + 4 = 6.
int compile_subrule_components(void) {
  SUBRULE *subrule = current_subrule;
  NETWORK *center = re_to_net(subrule->center);
  if (center == nullptr) center = null_fsm();
  if (sigma_member(center->sigma, BOUNDARY_SYMBOL)) {
    printf("\nError: '.#.' is legal only in the context ");
    printf("part of a rule.\n");
    // Only the error flag is raised; the remaining components are still compiled.
    grammar_error = 1;
  }
  // Stored before the alternatives are built, since center_alternatives reads it from here.
  subrule->center->net = close_component(center);
  int count = 1;
  if (subrule->op == ARROW_LEFT || subrule->op == ARROW_BOTH) {
    subrule->alternatives = close_component(center_alternatives());
    count++;
  }
  for (CONTEXT *context = subrule->contexts; context != nullptr; context = context->next) {
    current_context = context;
    // Anything may precede the left context, so sigma star goes in front of it; for the right
    // context it goes behind.
    NETWORK *left = concat2(min_fsm(sigma_star_fsm(), 0), context_side(context->left));
    left = min_fsm(left, 0);
    // The boundary symbol is dealt with before closing, so that close_component works on the sigma
    // that results.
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
    // The current_rule and current_subrule globals are set before each compile step because the
    // functions called read them instead of taking arguments.
    current_rule = rule;
    print_quoted(rule->name);
    if (rule->attention != nullptr && diacritic_pairs != nullptr) apply_attention(rule->attention);
    for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) {
      current_subrule = subrule;
      rule->cases++;
      // Both counters add to what the rule already holds; nothing here resets them.
      rule->components += compile_subrule_components();
    }
    if (rule->attention != nullptr) {
      // The swap is empty when apply_attention did not run, and then diacritic_pairs must stay as
      // it is.
      if (diacritics_swap != nullptr) {
        free_alph(diacritic_pairs);
        diacritic_pairs = diacritics_swap;
        diacritics_swap = nullptr;
      }
      // The attention list is used up here, so compiling the same rule again would ignore the full
      // set of diacritics.
      free_alph(rule->attention);
      rule->attention = nullptr;
    }
  }
  flush_word_out(stdout, 1, 72);
}
