// Compiling subrules by operator; `=>` with several contexts through
// marked occurrences; the compile driver.
#include "lib/twolevel/rule_compile.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/prune.h"
#include "calculus/reverse.h"
#include "calculus/substitute.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/lab_vector.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/output_buffer.h"
#include "lib/program/output_check.h"
#include "lib/twolevel/analysis.h"
#include "lib/twolevel/expansion.h"
#include "lib/twolevel/grammar_parser_state.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/label_values.h"
#include "lib/twolevel/re_to_net.h"
#include "lib/twolevel/rule_components.h"
#include "lib/twolevel/rule_conflicts.h"
#include "lib/twolevel/rule_display.h"

int32_t bracket_pairs = 0;
uint32_t *left_brackets = nullptr;
uint32_t *right_brackets = nullptr;

namespace {

int32_t bracket_capacity = 0;

NETWORK *concat3(NETWORK *x, NETWORK *y, NETWORK *z) {
  NV *nv = make_nv(0);
  nv_push_back(nv, x);
  nv_push_back(nv, y);
  if (z != nullptr) nv_push_back(nv, z);
  NETWORK *result = concat_fsm(nv, 0, 1);
  free_nv_only(nv);
  return result;
}

// The network of the empty string.
NETWORK *empty_string_net() { return label_fsm(EPSILON); }

// The network over the whole label list and n bracket pairs: OTHER arcs
// get the labels the sigma lacks beside them, then every label joins the
// sigma. A network that lost labels it never uses (a context anchored at
// the string start has none) then means the same against S*.
NETWORK *over_labels(NETWORK *net, int32_t n) {
  ALPH *labels = make_alph(ALPH_LABEL_FORM, 0);
  const int32_t count = label_vector == nullptr ? 0 : static_cast<int32_t>(label_vector[0]);
  for (int32_t i = 1; i <= count; i++) labels = sigma_add_to(label_vector[i], labels);
  for (int32_t k = 0; k < n; k++) {
    labels = sigma_add_to(left_brackets[k], labels);
    labels = sigma_add_to(right_brackets[k], labels);
  }
  net = expand_other_pairs(net, labels, 1);
  // OTHER in the list stands for the labels no component names: a
  // network that claims a closed sigma would leave them out.
  if (sigma_member(labels, OTHER)) net->flags &= ~NET_CLOSED_SIGMA;
  for (int32_t i = 0; i < labels->len; i++)
    if (labels->items[i] != OTHER) net->sigma = sigma_add_to(labels->items[i], net->sigma);
  free_alph(labels);
  return net;
}

// S* with n bracket pairs minus net (consumed): its complement.
NETWORK *complement_in(NETWORK *net, int32_t n) { return minus_fsm(lab_star_fsm(n), over_labels(net, n), 0, 0, 1); }

// One pair of the label list that is not a string of the center.
NETWORK *non_center_pair(NETWORK *center) {
  ALPH *labels = labels_to_alph(label_vector + 1, static_cast<int32_t>(label_vector[0]));
  NETWORK *one = alph_to_fsm(labels);
  free_alph(labels);
  return minus_fsm(one, copy_fsm(center), 0, 0, 1);
}

// The complement of net (consumed) over S* with n bracket pairs.
NETWORK *forbid_in(NETWORK *acc, NETWORK *x, NETWORK *y, NETWORK *z, int32_t n) {
  NETWORK *sequence = min_fsm(concat3(x, y, z), 0);
  if (acc == nullptr) return complement_in(sequence, n);
  return minus_fsm(acc, sequence, 0, 0, 1);
}

// An empty context side as the parser makes it: EPSILON with no text.
bool empty_side_p(const RE_CELL *side) {
  return side != nullptr && side->kind == RE_SYMBOL && side->id == static_cast<int32_t>(EPSILON) &&
         (side->text == nullptr || side->text[0] == '\0');
}

bool bracket_label_p(uint32_t label) { return label_value_kind(label) == LABEL_VALUE_BRACKET; }

int32_t context_count(const CONTEXT *contexts) {
  int32_t n = 0;
  for (; contexts != nullptr; contexts = contexts->next) n++;
  return n;
}

void word(const char *text) {
  printf(" %s", text);
  flush_output(stdout);
}

// The trace shows each compiled part as a table.
void trace_result(NETWORK *net, int base) {
  if (!twol_settings().trace || net == nullptr) return;
  display_fsm(net, stdout, base, 1);
  wait_for_return();
}

}  // namespace

NETWORK *lab_star_fsm(int32_t n) {
  ALPH *labels = make_alph(ALPH_LABEL_FORM, 0);
  const int32_t count = label_vector == nullptr ? 0 : static_cast<int32_t>(label_vector[0]);
  for (int32_t i = 1; i <= count; i++) {
    if (sigma_member(labels, label_vector[i])) report_error("lab_star_fsm: Duplicate label: %d", label_vector[i]);
    labels = sigma_add_to(label_vector[i], labels);
  }
  for (int32_t k = 0; k < n; k++) {
    labels = sigma_add_to(left_brackets[k], labels);
    labels = sigma_add_to(right_brackets[k], labels);
  }
  const bool closed = !sigma_member(labels, OTHER);
  NETWORK *net = labels->len == 0 ? empty_string_net() : zero_plus_fsm(alph_to_fsm(labels), 0, 1);
  free_alph(labels);
  if (closed) net->flags |= NET_CLOSED_SIGMA;
  return net;
}

int rule_accepts_pairs(const RULE *rule, const uint32_t *labels, int32_t count) {
  const NETWORK *net = rule->net;
  if (net == nullptr) return 1;
  STATE *state = net->start;
  for (int32_t i = 0; i < count && state != nullptr; i++) {
    uint32_t walked = rule->partition == nullptr ? labels[i] : class_representative(rule->partition, labels[i]);
    if (walked == NO_LABEL || !sigma_member(net->sigma, walked)) walked = OTHER;
    STATE *next = nullptr;
    for (ARC *arc = state->arcs; arc != nullptr && next == nullptr; arc = arc->next)
      if (arc_label(arc) == walked) next = arc->destination;
    state = next;
  }
  return state != nullptr && final_state_p(state);
}

NETWORK *forbid_sequence_fsm(NETWORK *acc, NETWORK *x, NETWORK *y, NETWORK *z) { return forbid_in(acc, x, y, z, 0); }

NETWORK *restriction_fsm(NETWORK *x, NETWORK *y, NETWORK *z, int32_t n) {
  NETWORK *not_x = prune_fsm(min_fsm(complement_in(x, n), 0), 0);
  NETWORK *not_z = min_fsm(complement_in(z, n), 0);
  NETWORK *acc;
  if (non_null_fsm_p(not_x)) {
    acc = forbid_in(nullptr, not_x, copy_fsm(y), lab_star_fsm(n), n);
  } else {
    free_network(not_x);
    acc = lab_star_fsm(n);
  }
  return forbid_in(acc, lab_star_fsm(n), y, not_z, n);
}

void format_bracket(int32_t k, char *buffer, char delimiter) { snprintf(buffer, 16, "%c%d%c", delimiter, k, delimiter); }

void make_brackets(int32_t n) {
  if (bracket_pairs < 0) report_error("make_brackets: Unexpected starting number for brackets: %d", bracket_pairs);
  if (n > 99999) report_error("make_brackets: Unexpected number of brackets: %d", n);
  for (int32_t k = bracket_pairs < 0 ? 0 : bracket_pairs; k < n; k++) {
    char name[16];
    format_bracket(k, name, '<');
    intern_thin_symbol(&left_brackets[k], name);
    format_bracket(k, name, '>');
    intern_thin_symbol(&right_brackets[k], name);
  }
}

void ensure_brackets(int32_t n) {
  if (n > bracket_pairs) {
    if (n > bracket_capacity) {
      left_brackets = static_cast<uint32_t *>(vantle_realloc(left_brackets, sizeof(uint32_t) * n, "RESTRICT_TO_ALT_CONTEXTS"));
      right_brackets = static_cast<uint32_t *>(vantle_realloc(right_brackets, sizeof(uint32_t) * n, "RESTRICT_TO_ALT_CONTEXTS"));
      bracket_capacity = n;
    }
    make_brackets(n);
    bracket_pairs = n;
  }
  for (int32_t k = 0; k < n; k++) {
    set_label_mark(left_brackets[k], LABEL_VALUE_BRACKET);
    set_label_mark(right_brackets[k], LABEL_VALUE_BRACKET);
  }
}

void free_work_vectors(void) {
  vantle_free(left_brackets);
  vantle_free(right_brackets);
  left_brackets = right_brackets = nullptr;
  bracket_pairs = bracket_capacity = 0;
}

NETWORK *remove_brackets(NETWORK *net, int32_t n) {
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (bracket_label_p(arc_label(arc))) {
        set_arc_label(arc, EPSILON);
        state->flags &= ~STATE_DETERMINISTIC;
      }
  net->flags &= ~(NET_DETERMINISTIC | NET_MINIMIZED | NET_EPSILON_FREE | NET_ARCS_SORTED);
  for (int32_t k = 0; k < n; k++)
    for (uint32_t bracket : {left_brackets[k], right_brackets[k]}) {
      net->sigma = sigma_remove_from(net->sigma, bracket);
      net->labels = sigma_remove_from(net->labels, bracket);
    }
  return min_fsm(net, 0);
}

namespace {

// x, the marker, y, the marker, z (all consumed), minimized: one
// occurrence of y marked at both ends. The marker joins every sigma first,
// so that no OTHER arc stands for it.
NETWORK *marked_occurrence(NETWORK *x, NETWORK *y, NETWORK *z, uint32_t marker) {
  NV *nv = make_nv(0);
  for (NETWORK *net : {x, label_fsm(marker), y, label_fsm(marker), z}) {
    net->sigma = sigma_add_to(marker, sigma(net));
    nv_push_back(nv, net);
  }
  NETWORK *result = concat_fsm(nv, 0, 1);
  free_nv_only(nv);
  return min_fsm(result, 0);
}

// The union of the networks (all consumed; the vector freed), minimized.
// They are united two by two, round after round, each union minimized: no
// network is united with the growing union of all before it.
NETWORK *unite_in_pairs(NV *nets) {
  while (nets->len > 1) {
    int32_t kept = 0;
    for (int32_t i = 0; i < nets->len; i += 2) {
      NV two = {i + 1 < nets->len ? 2 : 1, nets->nets + i};
      nets->nets[kept++] = two.len == 2 ? union_fsm(&two, 0, 1) : nets->nets[i];
    }
    nets->len = kept;
  }
  NETWORK *result = nets->len == 1 ? nets->nets[0] : null_fsm();
  free_nv_only(nets);
  return result;
}

}  // namespace

// Every occurrence of the center stands in at least one context. An
// occurrence is marked at both ends; the marked strings whose occurrence
// stands in no context, with the markers removed, are the strings to
// forbid. Marking one occurrence at a time keeps overlapping occurrences,
// and those with the markers inside, apart, and the contexts share one
// marker however many there are: the work follows the contexts united,
// never a product of one constraint per context.
NETWORK *restrict_to_alt_contexts(void) {
  SUBRULE *subrule = current_subrule;
  const int32_t n = context_count(subrule->contexts);
  ensure_brackets(1);
  const uint32_t marker = left_brackets[0];
  NETWORK *center = subrule->center->net;
  NV *licensed = make_nv(0);
  int32_t k = 0;
  for (CONTEXT *context = subrule->contexts; context != nullptr; context = context->next, k++) {
    printf(" %d", n - k);
    flush_output(stdout);
    nv_push_back(licensed, marked_occurrence(copy_fsm(context->left->net), copy_fsm(center),
                                             copy_fsm(context->right->net), marker));
  }
  NETWORK *occurrences = marked_occurrence(lab_star_fsm(0), copy_fsm(center), lab_star_fsm(0), marker);
  NETWORK *in_context = unite_in_pairs(licensed);
  NETWORK *unlicensed = minus_fsm(occurrences, in_context, 0, 0, 1);
  return complement_in(remove_brackets(unlicensed, 1), 0);
}

void compile_left_arrow(int twice) {
  SUBRULE *subrule = current_subrule;
  NETWORK *alternatives = subrule->alternatives;
  const bool insertion = alternatives != nullptr && alternatives->start != nullptr && final_state_p(alternatives->start);
  word("<=");
  NETWORK *acc = nullptr;
  if (alternatives == nullptr || !non_null_fsm_p(prune_fsm(alternatives, 0))) {
    printf("\n*** Notice: In \"%s\"", current_rule->name);
    trace_subrule(subrule);
    printf("\n*** ");
    if (twice) printf("the left arrow part ");
    printf("is redundant because the lexical side of \"%s\"\n", re_text(subrule->center));
    printf("    has no other possible surface realization.\n");
    acc = lab_star_fsm(0);
  } else {
    NETWORK *center = subrule->center->net;
    for (CONTEXT *context = left_half_contexts(subrule); context != nullptr; context = context->next) {
      NETWORK *left = copy_fsm(context->left->net);
      NETWORK *right = copy_fsm(context->right->net);
      if (insertion) {
        if (empty_side_p(context->left)) {
          acc = forbid_in(acc, empty_string_net(), copy_fsm(alternatives), copy_fsm(right), 0);
          left = min_fsm(concat3(left, non_center_pair(center), nullptr), 0);
        }
        if (empty_side_p(context->right)) {
          right = min_fsm(concat3(non_center_pair(center), right, nullptr), 0);
          acc = forbid_in(acc, copy_fsm(left), copy_fsm(alternatives), empty_string_net(), 0);
        }
      }
      acc = forbid_in(acc, left, copy_fsm(alternatives), right, 0);
    }
    // Conflict resolution took every context: the half forbids nothing.
    if (acc == nullptr) acc = lab_star_fsm(0);
  }
  trace_result(acc, 1);
  subrule->net = acc;
}

void compile_right_arrow(int twice) {
  SUBRULE *subrule = current_subrule;
  if (twice && !twol_settings().trace) {
    putchar('>');
    flush_output(stdout);
  } else {
    word("=>");
  }
  if (subrule->added_contexts != nullptr) {
    CONTEXT **tail = &subrule->contexts;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = subrule->added_contexts;
    subrule->added_contexts = nullptr;
    subrule->n_contexts = context_count(subrule->contexts);
  }
  CONTEXT *context = subrule->contexts;
  if (context != nullptr && context->next == nullptr)
    subrule->net = restriction_fsm(copy_fsm(context->left->net), copy_fsm(subrule->center->net),
                                   copy_fsm(context->right->net), 0);
  else
    subrule->net = restrict_to_alt_contexts();
  trace_result(subrule->net, 1);
}

void compile_exclusion(void) {
  SUBRULE *subrule = current_subrule;
  word("/<=");
  NETWORK *acc = nullptr;
  for (CONTEXT *context = subrule->contexts; context != nullptr; context = context->next)
    acc = forbid_in(acc, copy_fsm(context->left->net), copy_fsm(subrule->center->net),
                    copy_fsm(context->right->net), 0);
  subrule->net = acc == nullptr ? lab_star_fsm(0) : acc;
  trace_result(subrule->net, 0);
}

namespace {

// The label list: the first label of every class of the rule's
// partition, in partition order.
void fill_rule_labels(RULE *rule) {
  if (label_vector == nullptr) add_label_vector(EPSILON);
  label_vector[0] = 0;
  const ALPH_VECTOR *partition = rule->partition;
  for (int32_t i = 0; partition != nullptr && i < partition->len; i++) {
    const ALPH *alph = partition->alphs[i];
    if (alph != nullptr && alph->len > 0 && alph->items[0] != EPSILON) add_label_vector(alph->items[0]);
  }
}

}  // namespace

void compact_rule_components(void) {
  // The contexts of narrowed <= halves join the added contexts while the
  // components are compacted, so that they are compacted with the rest.
  vantle::PodArray<CONTEXT **> joints{"compact_rule_components"};
  for (SUBRULE *subrule = current_rule->subrules; subrule != nullptr; subrule = subrule->next) {
    if (subrule->left_contexts == nullptr) continue;
    CONTEXT **tail = &subrule->added_contexts;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = subrule->left_contexts;
    joints.push(tail);
  }
  compact_components();
  for (CONTEXT **tail : joints) *tail = nullptr;
}

void compile_subrules(void) {
  RULE *rule = current_rule;
  fill_rule_labels(rule);
  NV *nets = make_nv(0);
  for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) {
    current_subrule = subrule;
    printf("\n    %s", re_text(subrule->center));
    flush_output(stdout);
    switch (subrule->op) {
      case ARROW_LEFT:
        compile_left_arrow(0);
        break;
      case ARROW_RIGHT:
        compile_right_arrow(0);
        break;
      case ARROW_BOTH: {
        compile_left_arrow(1);
        NETWORK *left = subrule->net;
        subrule->net = nullptr;
        compile_right_arrow(1);
        NV *halves = make_nv(0);
        nv_push_back(halves, left);
        nv_push_back(halves, subrule->net);
        subrule->net = intersect_nv(halves, 0, 1);
        free_nv_only(halves);
        break;
      }
      case ARROW_EXCLUDE:
        compile_exclusion();
        break;
      default:
        report_error("compile_subrules: Bad operator: %d", subrule->op);
        break;
    }
    if (subrule->net != nullptr) {
      nv_push_back(nets, min_fsm(subrule->net, 0));
      subrule->net = nullptr;
    }
  }
  if (nets->len == 1)
    rule->net = nets->nets[0];
  else if (nets->len > 1)
    rule->net = min_fsm(guarded_intersect_nv(nets, 0, 1), 0);
  free_nv_only(nets);
}

void compile_rules(void) {
  printf("\nCompiling rules:");
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    current_rule = rule;
    printf("\n ");
    if (rule->cases > 1) printf("%d cases of ", rule->cases);
    printf("\"%s\"", rule->name);
    flush_output(stdout);
    if (twol_settings().resolve) resolve_conflicts();
    compact_rule_components();
    compile_subrules();
    if (rule->net != nullptr) adjust_eqv_partition();
  }
  if (grammar_error) {
    printf("\n*** Warning: The following rules are defective:\n");
    int32_t serial = 1;
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next, serial++)
      if (rule->serial < 0) {
        printf("   \"%s\"\n", rule->name);
        rule->serial = serial;
      }
  }
}

int compile_grammar(void) {
  if (grammar_status == GRAMMAR_NONE) {
    printf("No grammar. Please read it in first\n");
    return -1;
  }
  if (grammar_parse_failed || grammar_error) {
    printf("Please fix errors before compilation.\n");
    return -1;
  }
  if (grammar_status != GRAMMAR_PARSED) {
    printf("Compilation has already been done.\n");
    return -1;
  }
  grammar_error = 0;
  printf("Compiling \"%s\"\n", grammar_file_name != nullptr ? grammar_file_name : "");
  print_phase("Expanding");
  collect_set_and_def_names();
  expand_sets(sets_list);
  if (grammar_error) return -1;
  make_subrules();
  if (grammar_error) return -1;
  print_phase("Analyzing");
  grammar_status = GRAMMAR_ANALYSING;
  make_feasible_pairs();
  interpret_implied_defs();
  if (grammar_error) return -1;
  grammar_status = GRAMMAR_COMPILED;
  compile_definitions();
  compile_rule_components();
  if (grammar_error) return -1;
  // The sets' alphabets served the analysis only; a compiled grammar no
  // longer owns them.
  for (RE_CELL *set = sets_list; set != nullptr; set = set->next) {
    if (set->alph != nullptr && set->alph->live) free_alph(set->alph);
    set->alph = nullptr;
  }
  compile_rules();
  printf("\nDone.\n");
  return grammar_error;
}

namespace {

bool all_contexts_empty(const RULE *rule) {
  for (const SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next)
    for (const CONTEXT *context = subrule->contexts; context != nullptr; context = context->next)
      if (!empty_side_p(context->left) || !empty_side_p(context->right)) return false;
  return true;
}

// Whether the lexical side of the rule's center accepts the empty string,
// from the center compiled afresh.
// The center cell is also the first subrule's, whose compiled network
// stays in it.
bool center_lexical_empty_p(RULE *rule) {
  NETWORK *compiled = rule->center->net;
  rule->center->net = nullptr;
  NETWORK *center = re_to_net(rule->center);
  rule->center->net = compiled;
  if (center == nullptr) return false;
  center = upper_fsm(center, 0, 1);
  const bool empty = center->start != nullptr && final_state_p(center->start);
  free_network(center);
  return empty;
}

}  // namespace

namespace {

// The class of P whose first label is label, below index limit; -1 when
// none.
int32_t class_below(const ALPH_VECTOR *partition, uint32_t label, int32_t limit) {
  for (int32_t i = 0; i < limit; i++) {
    const ALPH *alph = partition->alphs[i];
    if (alph != nullptr && alph->len > 0 && alph->items[0] == label) return i;
  }
  return -1;
}

// P[i] joins P[target] (kept in label order); P[i] leaves the partition.
void merge_class(ALPH_VECTOR *partition, int32_t i, int32_t target) {
  ALPH *from = partition->alphs[i];
  if (target >= 0) {
    for (int32_t j = 0; j < from->len; j++) partition->alphs[target] = sigma_add_to(from->items[j], partition->alphs[target]);
    sort_label_class(partition->alphs[target]);
  }
  free_alph(from);
  for (int32_t j = i + 1; j < partition->len; j++) partition->alphs[j - 1] = partition->alphs[j];
  partition->len--;
}

// T lets no pair of the class through.
void report_disallowed(RULE *rule, ALPH *members) {
  if (rule->op == 0) {
    if (!grammar_error) {
      printf("\n*** Error: The rules are ");
      printf("contradictory. ");
      printf("They disallow the pair(s)\n");
    }
    grammar_error = 1;
    printf("    ");
    twol_sigma_out(members, stdout, 2);
    end_line_out(72, stdout);
    return;
  }
  if (rule->op == ARROW_EXCLUDE && all_contexts_empty(rule)) return;
  grammar_error = 1;
  if (rule->serial > 0) {
    printf("\n");
    rule->serial = -1;
  }
  printf("*** Error: Rule \"%s\" ", rule->name);
  printf("\n    is defective.  ");
  printf("It disallows\n    ");
  twol_sigma_out(members, stdout, 2);
  end_line_out(72, stdout);
  if (center_lexical_empty_p(rule)) {
    printf("    Perhaps the rule requires an ");
    printf("infinite progression of ");
    printf("\"%s\"\n", re_text(rule->center));
  }
}

}  // namespace

void adjust_eqv_partition(void) {
  RULE *rule = current_rule;
  ALPH_VECTOR *partition = rule->partition;
  if (rule->net == nullptr || partition == nullptr) return;
  NV *alone = make_nv(0);
  nv_push_back(alone, rule->net);
  ALPH_VECTOR *classes = partition_of_networks(alone);
  free_nv_only(alone);
  if (classes->len > partition->len) {
    printf("Initial partition:\n");
    print_eqv_partition(partition, stdout, 72, 0);
    printf("\nFinal partition:\n");
    print_eqv_partition(classes, stdout, 72, 0);
    report_error("adjust_eqv_partition: New unknown symbols in the alphabet");
  }
  if (classes->len >= partition->len) {
    free_alph_vector(classes);
    return;
  }
  for (int32_t i = 0; i < partition->len;) {
    ALPH *members = partition->alphs[i];
    if (members == nullptr || members->len == 0) {
      i++;
      continue;
    }
    const uint32_t representative = members->items[0];
    int32_t decided = 0;  // 1 stays, 2 merged
    for (int32_t q = 0; q < classes->len && decided == 0; q++) {
      const ALPH *seen = classes->alphs[q];
      if (seen == nullptr || seen->len == 0 || seen->items[0] == representative) {
        decided = 1;
      } else if (sigma_member(seen, representative) ||
                 (seen->items[0] == OTHER && !sigma_member(rule->net->sigma, representative))) {
        const uint32_t target_label = sigma_member(seen, representative) ? seen->items[0] : OTHER;
        const int32_t target = class_below(partition, target_label, i);
        if (target < 0) report_error("adjust_eqv_partition: Missing class");
        merge_class(partition, i, target);
        rule->net = substitute_symbol(rule->net, nullptr, representative, 0, 1, 0);
        decided = 2;
      }
    }
    if (decided == 2) continue;
    if (decided == 0) report_disallowed(rule, members);
    i++;
  }
  rule->net = min_fsm(rule->net, 0);
  // A class the transducer never lets through stays in its sigma, so
  // that a walk does not take its pairs as OTHER.
  for (int32_t i = 0; i < partition->len; i++) {
    const ALPH *alph = partition->alphs[i];
    if (alph != nullptr && alph->len > 0 && alph->items[0] != OTHER)
      rule->net->sigma = sigma_add_to(alph->items[0], rule->net->sigma);
  }
  if (twol_settings().trace) {
    printf("Adjusted Equivalence Classes:\n");
    print_eqv_partition(partition, stdout, 78, 2);
    wait_for_return();
    printf("\n");
  }
  free_alph_vector(classes);
}
