// Where-clause and set expansion, and the filing of the grammar's symbols.
#include "lib/twolevel/expansion.h"

#include <cstdio>

#include "core/alph.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/label_map.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/label_values.h"

// Turns the parsed rules into subrules without where variables, replaces set names inside sets by
// their members, and files the remaining symbols as feasible pairs or pair patterns.
// collect_set_and_def_names has to come first, because the later steps test labels against its two
// alphabets. expand_sets belongs before make_subrules, whose where clauses read set members from
// the label values, and collect_rule_symbols walks the finished subrules. The expansion works
// through current_rule and current_subrule, cloning a subrule or context before a substitution
// when further values are to come. Faults in the grammar are printed and set grammar_error.
RULE *current_rule = nullptr;
// Moves along the rule's chain during expansion: copies are linked right behind it, and the
// helpers work on whatever it points to.
SUBRULE *current_subrule = nullptr;

namespace {

using CellList = vantle::PodArray<RE_CELL *>;

// The where variables of the rule being expanded, split by where they
// occur (the rule's own chain of variables is left as it is).
CellList center_variables{"center_variables"};
CellList context_variables{"context_variables"};

// The k-th value of a variable (label form).
uint32_t value_of(RE_CELL *variable, int32_t k) { return variable->alph->items[k]; }

int32_t value_count(RE_CELL *variable) { return variable->alph == nullptr ? 0 : variable->alph->len; }

bool holds_any(CONTEXT *context, const CellList &variables) {
  for (RE_CELL *variable : variables) {
    const auto label = static_cast<uint32_t>(variable->id);
    if (var_in_re_p(label, context->left) || var_in_re_p(label, context->right)) return true;
  }
  return false;
}

void substitute_in_context(CONTEXT *context, uint32_t variable, uint32_t value) {
  substitute(context->left, variable, value);
  substitute(context->right, variable, value);
}

CONTEXT *copy_context(CONTEXT *context) {
  auto *copy = static_cast<CONTEXT *>(cell_alloc(grammar_heaps().context));
  copy->left = copy_re(context->left);
  copy->right = copy_re(context->right);
  copy->next = nullptr;
  return copy;
}

void subst_value_in_subrule(RE_CELL *variable, int32_t k, bool more) {
  const uint32_t value = value_of(variable, k);
  const auto label = static_cast<uint32_t>(variable->id);
  // The copy is taken before the substitution, so it still holds the variable for the next value.
  // With values a and b, k = 0 leaves a subrule for a followed by an untouched one; the caller
  // moves on to it for b.
  if (more) {
    SUBRULE *copy = copy_subrule();
    copy->next = current_subrule->next;
    current_subrule->next = copy;
  }
  substitute(current_subrule->center, label, value);
  for (CONTEXT *context = current_subrule->contexts; context != nullptr; context = context->next)
    substitute_in_context(context, label, value);
}

void subst_value_in_contexts(RE_CELL *variable, int32_t k, bool more) {
  const uint32_t value = value_of(variable, k);
  const auto label = static_cast<uint32_t>(variable->id);
  for (CONTEXT *context = current_subrule->contexts; context != nullptr; context = context->next) {
    // The copy keeps the variable, and the loop steps over it so that this value is not used
    // twice. For one context and values a, b, c, the calls for k = 0 and 1 each add a copy and the
    // last adds none, giving three contexts in value order.
    if (more && (var_in_re_p(label, context->left) || var_in_re_p(label, context->right))) {
      CONTEXT *copy = copy_context(context);
      copy->next = context->next;
      context->next = copy;
      current_subrule->n_contexts++;
      substitute_in_context(context, label, value);
      context = copy;
      continue;
    }
    substitute_in_context(context, label, value);
  }
}

// Matched mode without center variables: every context holding a context
// variable takes the k-th values, a copy kept for the next k.
void subst_value_by_context(int32_t k, bool more) {
  for (CONTEXT *context = current_subrule->contexts; context != nullptr; context = context->next) {
    if (!holds_any(context, context_variables)) continue;
    CONTEXT *here = context;
    if (more) {
      CONTEXT *copy = copy_context(context);
      copy->next = context->next;
      context->next = copy;
      current_subrule->n_contexts++;
      context = copy;
    }
    // All context variables of a context take their k-th values together. With x in (a, b) and y
    // in (c, d), a context holding both gives versions for a with c and b with d, never a with d.
    for (RE_CELL *variable : context_variables)
      substitute_in_context(here, static_cast<uint32_t>(variable->id), value_of(variable, k));
  }
}

// Center variables may stand in contexts as well. A union of centers would lose which context
// value goes with which center value, so one such occurrence rules it out.
bool vars_only_in_center_p(void) {
  for (RE_CELL *variable : center_variables)
    for (CONTEXT *context = current_subrule->contexts; context != nullptr; context = context->next)
      if (var_in_re_p(static_cast<uint32_t>(variable->id), context->left) ||
          var_in_re_p(static_cast<uint32_t>(variable->id), context->right))
        return false;
  return true;
}

// One subrule whose center is the union of the substituted centers.
void union_substituted_centers(int32_t n) {
  RE_CELL *center = current_subrule->center;
  vantle::PodArray<RE_CELL *> cases{"union_substituted_centers"};
  for (int32_t k = 0; k < n; k++) {
    // The last value takes the original cells, so n values need n - 1 copies. With a single value
    // the center is thereby finished in place and no union is needed.
    RE_CELL *one = k < n - 1 ? copy_re(center) : center;
    for (RE_CELL *variable : center_variables) substitute(one, static_cast<uint32_t>(variable->id), value_of(variable, k));
    cases.push(one);
  }
  if (n == 1) return;
  // The text runs in value order although the operands are chained in reverse: three cases read
  // first | second | third, while the chain starts with the third.
  const char *text = re_text(cases[0]);
  for (size_t k = 1; k < cases.size(); k++) text = concat3_strings(text, " | ", re_text(cases[k]));
  RE_CELL *chain = nullptr;
  for (RE_CELL *one : cases) {  // operands from the last value to the first
    one->next = chain;
    chain = one;
  }
  current_subrule->center = make_op_re(OP_UNION, chain, const_cast<char *>(text));
}

// Copies of the contexts that still hold context variables.
CONTEXT *split_contexts_by_vars(void) {
  CONTEXT *head = nullptr;
  CONTEXT **tail = &head;
  for (CONTEXT *context = current_subrule->contexts; context != nullptr; context = context->next) {
    if (!holds_any(context, context_variables)) continue;
    *tail = copy_context(context);
    tail = &(*tail)->next;
    current_subrule->n_contexts++;
  }
  return head;
}

// Mixed mode: every arrangement of the variables over pairwise different
// value positions, center variables first, in the order of a depth-first
// search over positions 0 .. n-1. Arrangements sharing the center
// variables' positions make one subrule; each of them gives one version of
// every context that holds context variables.
void expand_mixed(int32_t n) {
  const auto c = static_cast<int32_t>(center_variables.size());
  const int32_t m = c + static_cast<int32_t>(context_variables.size());
  auto variable_at = [c](int32_t i) { return i < c ? center_variables[i] : context_variables[i - c]; };
  vantle::PodArray<int32_t> position{"EXPAND_MIXED"};
  vantle::PodArray<uint8_t> in_use{"EXPAND_MIXED"};
  position.resize_zeroed(static_cast<size_t>(m));
  in_use.resize_zeroed(static_cast<size_t>(n));
  // Arrangements in search order.
  vantle::PodArray<int32_t> arrangements{"EXPAND_MIXED"};
  int32_t depth = 0;
  position[0] = -1;
  while (depth >= 0) {
    // Give back the value this depth holds before looking for the next one, or it would stay
    // blocked for the deeper variables.
    if (position[depth] >= 0) in_use[position[depth]] = 0;
    int32_t next = position[depth] + 1;
    while (next < n && in_use[next]) next++;
    if (next >= n) {
      depth--;
      continue;
    }
    position[depth] = next;
    in_use[next] = 1;
    // An arrangement is complete; depth stays, so the last variable tries its next value. Two
    // variables over three values give 01, 02, 10, 12, 20, 21.
    if (depth == m - 1) {
      for (int32_t i = 0; i < m; i++) arrangements.push(position[i]);
    } else {
      depth++;
      position[depth] = -1;
    }
  }
  const size_t count = arrangements.size() / static_cast<size_t>(m);
  auto same_center = [&](size_t a, size_t b) {
    for (int32_t i = 0; i < c; i++)
      if (arrangements[a * m + i] != arrangements[b * m + i]) return false;
    return true;
  };
  for (size_t first = 0; first < count;) {
    // The search order puts arrangements with equal center positions side by side. For two
    // variables over three values, one of them a center variable, the groups are 01 02, 10 12 and
    // 20 21, so three subrules arise with two context versions each. Without center variables the
    // whole list is one group.
    size_t end = first + 1;
    while (end < count && same_center(first, end)) end++;
    if (first > 0) current_subrule = current_subrule->next;
    // Copy while the center variables are still in place; the next group advances to this copy,
    // and the last group needs none.
    if (end < count) {
      SUBRULE *copy = copy_subrule();
      copy->next = current_subrule->next;
      current_subrule->next = copy;
    }
    for (int32_t i = 0; i < c; i++) {
      RE_CELL *variable = variable_at(i);
      const uint32_t value = value_of(variable, arrangements[first * m + i]);
      substitute(current_subrule->center, static_cast<uint32_t>(variable->id), value);
      for (CONTEXT *context = current_subrule->contexts; context != nullptr; context = context->next)
        substitute_in_context(context, static_cast<uint32_t>(variable->id), value);
    }
    for (size_t a = first; a < end; a++) {
      // The copies stay off the chain until the substitution is over, so they still hold the
      // context variables for the next arrangement. Contexts finished in earlier rounds hold none
      // and pass unchanged.
      CONTEXT *copies = a + 1 < end ? split_contexts_by_vars() : nullptr;
      for (int32_t i = c; i < m; i++) {
        RE_CELL *variable = variable_at(i);
        const uint32_t value = value_of(variable, arrangements[a * m + i]);
        for (CONTEXT *context = current_subrule->contexts; context != nullptr; context = context->next)
          substitute_in_context(context, static_cast<uint32_t>(variable->id), value);
      }
      if (copies != nullptr) {
        CONTEXT **tail = &current_subrule->contexts;
        while (*tail != nullptr) tail = &(*tail)->next;
        *tail = copies;
      }
    }
    first = end;
  }
}

// Splits and checks the variables; expands a lone set name into its
// members. Returns the number of variables; *smallest gets the smallest
// number of values.
int32_t check_where_values(WHERE_CLAUSE *where, const char *rule_name, int32_t *smallest) {
  center_variables.clear();
  context_variables.clear();
  int32_t fewest = -1;
  int32_t most = -1;
  int32_t variables = 0;
  for (RE_CELL *variable = where->variables; variable != nullptr; variable = variable->next) {
    if (variable->alph != nullptr && variable->alph->len == 1) {
      // Only a lone name is taken as a set. With V holding a, e and i, a variable over V alone
      // gets three values; in a longer list V stays one value.
      RE_CELL *set = find_set_cell(variable->alph->items[0]);
      if (set != nullptr) {
        const LABEL_VALUE members = label_value(static_cast<uint32_t>(set->id));
        ALPH *copy = members.kind == LABEL_VALUE_ALPH && members.alph != nullptr ? copy_alphabet(members.alph) : nullptr;
        free_alph(variable->alph);
        variable->alph = copy;
      }
    }
    const int32_t values = value_count(variable);
    if (fewest < 0 || values < fewest) fewest = values;
    if (values > most) most = values;
    variables++;
    if (variable->kind == RE_CENTER_VARIABLE)
      center_variables.push(variable);
    else
      context_variables.push(variable);
  }
  // Matched expansion reads the k-th value of each variable for the same k, so the surplus values
  // of a longer list would have no partner.
  if (where->mode == MODE_MATCHED && fewest != most) {
    printf("*** Error in \"%s\"\n", rule_name);
    printf("    In MATCHED mode variables must have ");
    printf("the same number of values.\n");
    grammar_error = 1;
  }
  if (where->mode == MODE_MIXED) {
    if (fewest != most) {
      printf("*** Error in \"%s\"\n", rule_name);
      printf("    In MIXED mode variables must have. ");
      printf("the same number of values.\n");
      grammar_error = 1;
    }
    // Variables have to take different positions, so three variables over two values have no
    // arrangement.
    if (variables > fewest) {
      printf("*** Error in \"%s\"\n", rule_name);
      printf("    More variables than values in MIXED mode.\n");
      grammar_error = 1;
    }
  }
  *smallest = fewest < 0 ? 0 : fewest;
  return variables;
}

void free_var_values(WHERE_CLAUSE *where) {
  for (RE_CELL *variable = where->variables; variable != nullptr; variable = variable->next) {
    if (variable->alph != nullptr && variable->alph->live) free_alph(variable->alph);
    variable->alph = nullptr;
  }
}

void expand_matched(int32_t n) {
  if (center_variables.empty()) {
    for (int32_t k = 0; k < n; k++) subst_value_by_context(k, k < n - 1);
    return;
  }
  // One subrule with a union center will do when only the center depends on the values; with the
  // resolve setting on, each value gets its own subrule.
  if (context_variables.empty() && !twol_settings().resolve && vars_only_in_center_p()) {
    union_substituted_centers(n);
    return;
  }
  // One subrule per value. Only the first center variable makes the copy, at a time when none has
  // been replaced in it, and the contexts need no copies because the subrule's copy brought its
  // own.
  for (int32_t k = 0; k < n; k++) {
    for (size_t i = 0; i < center_variables.size(); i++)
      subst_value_in_subrule(center_variables[i], k, i == 0 && k < n - 1);
    for (RE_CELL *variable : context_variables) subst_value_in_contexts(variable, k, false);
    current_subrule = current_subrule->next;
  }
}

void expand_freely(void) {
  SUBRULE *first = current_subrule;
  int32_t subrules = 1;
  for (RE_CELL *variable : center_variables) {
    const int32_t values = value_count(variable);
    // A variable without values is passed over; multiplying by 0 would end the expansion for the
    // variables after it.
    if (values == 0) continue;
    SUBRULE *next = first;
    for (int32_t j = 0; j < subrules; j++) {
      for (int32_t i = 0; i < values; i++) {
        current_subrule = next;
        subst_value_in_subrule(variable, i, i < values - 1);
        // Read after the call, which may just have linked a copy here. Each old subrule is thus
        // replaced by one per value before the walk reaches the next: two values, then three, give
        // six subrules.
        next = current_subrule->next;
      }
    }
    subrules *= values;
  }
  for (SUBRULE *subrule = first; subrule != nullptr; subrule = subrule->next) {
    current_subrule = subrule;
    for (RE_CELL *variable : context_variables) {
      // Inside a subrule, each context with a variable is multiplied in the same way, so two
      // context variables with two and three values turn a context holding both into six.
      const int32_t values = value_count(variable);
      for (int32_t i = 0; i < values; i++) subst_value_in_contexts(variable, i, i < values - 1);
    }
  }
}

int32_t count_contexts(CONTEXT *contexts) {
  int32_t n = 0;
  for (CONTEXT *context = contexts; context != nullptr; context = context->next) n++;
  return n;
}

SUBRULE *new_subrule(RE_CELL *center, int32_t op, CONTEXT *contexts) {
  auto *subrule = static_cast<SUBRULE *>(cell_alloc(grammar_heaps().subrule));
  *subrule = SUBRULE{};
  subrule->center = center;
  subrule->op = op;
  subrule->contexts = contexts;
  subrule->n_contexts = count_contexts(contexts);
  return subrule;
}

}  // namespace

RE_CELL *find_set_cell(uint32_t label) {
  for (RE_CELL *set = sets_list; set != nullptr; set = set->next)
    if (static_cast<uint32_t>(set->id) == label) return set;
  return nullptr;
}

void reset_label_alph(ALPH **alph) {
  if (*alph != nullptr && (*alph)->live) free_alph(*alph);
  *alph = make_alph(ALPH_BINARY_FORM, LABEL_MAP == nullptr ? 0 : static_cast<int32_t>(LABEL_MAP->count));
}

void collect_set_and_def_names(void) {
  reset_label_alph(&set_names);
  reset_label_alph(&definition_names);
  for (RE_CELL *set = sets_list; set != nullptr; set = set->next)
    set_names = sigma_add_to(static_cast<uint32_t>(set->id), set_names);
  for (RE_CELL *definition = definitions_list; definition != nullptr; definition = definition->next)
    definition_names = sigma_add_to(static_cast<uint32_t>(definition->id), definition_names);
}

void expand_sets(RE_CELL *sets) {
  for (RE_CELL *set = sets; set != nullptr; set = set->next) {
    if (set->alph == nullptr) continue;
    bool names_a_set = false;
    for (int32_t i = 0; i < set->alph->len; i++) {
      const uint32_t member = set->alph->items[i];
      if (sigma_member(set_names, member)) {
        names_a_set = true;
      } else if (sigma_member(definition_names, member)) {
        printf("Error: \"%s\" cannot appear ", make_re_name(member));
        printf("in the definition of set \"%s\"\n", re_text(set));
        printf("  because it is defined as a context.\n");
        grammar_error = 1;
      } else if (label_value_kind(member) != LABEL_VALUE_NONE) {
        // begin_rules has cleared the used marks, so a label that names neither a set nor a
        // definition should have no value.
        report_error("expand_sets: Shouldn't happen");
      }
    }
    if (!names_a_set) continue;
    vantle::PodArray<uint32_t> members{"ADD_LABEL_VECTOR"};
    for (int32_t i = 0; i < set->alph->len; i++) {
      const uint32_t member = set->alph->items[i];
      const LABEL_VALUE value = label_value(member);
      // The nested set is read from its label value, which this loop refreshes for each set it
      // expands, so sets nested several deep unfold if the inner one comes first. A nested set
      // without an alphabet adds nothing.
      if (sigma_member(set_names, member) && value.kind == LABEL_VALUE_ALPH && value.alph != nullptr) {
        for (int32_t j = 0; j < value.alph->len; j++) members.push(value.alph->items[j]);
      } else if (!sigma_member(set_names, member)) {
        members.push(member);
      }
    }
    ALPH *expanded = lab_vector_to_alph(members.data(), static_cast<int32_t>(members.size()));
    // Through the binary form and back, so that a member arriving twice, directly and from a
    // nested set, is held once.
    binary_to_label(label_to_binary(expanded));
    free_alph(set->alph);
    set->alph = expanded;
    set_label_alph(static_cast<uint32_t>(set->id), copy_alphabet(expanded));
  }
}

void make_subrules(void) {
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    current_rule = rule;
    // The first subrule shares the rule's own cells, so later substitutions in it change the
    // rule's center and contexts too.
    rule->subrules = new_subrule(rule->center, rule->op, rule->contexts);
    current_subrule = rule->subrules;
    if (rule->where != nullptr) expand_where();
  }
}

void expand_where(void) {
  RULE *rule = current_rule;
  WHERE_CLAUSE *where = rule->where;
  if (twol_settings().trace) {
    SUBRULE *subrules = rule->subrules;
    rule->subrules = nullptr;
    trace_rule(rule);
    rule->subrules = subrules;
  }
  int32_t n = 0;
  check_where_values(where, rule->name, &n);
  // The flag belongs to the whole grammar: after one bad where clause the later rules are still
  // checked, but no longer expanded.
  if (grammar_error) return;
  switch (where->mode) {
    case MODE_MATCHED:
      expand_matched(n);
      break;
    case MODE_FREELY:
      expand_freely();
      break;
    case MODE_MIXED:
      // n is also 0 when there are no variables, and the search needs at least one depth.
      // check_where_values has already made sure that there are enough values for the variables.
      if (n > 0) expand_mixed(n);
      break;
    default:
      report_error("expand_where: Bad mode %d", where->mode);
      break;
  }
  free_var_values(where);
  if (twol_settings().trace) trace_rule(rule);
}

RE_CELL *copy_re(RE_CELL *cells) {
  struct Pending {
    RE_CELL *from;    // a chain still to copy
    RE_CELL **slot;   // where its first copy goes
    RE_CELL *parent;  // the copied flat operator whose operands these are, or null
  };
  RE_CELL *head = nullptr;
  vantle::PodArray<Pending> stack{"copy_re"};
  stack.push(Pending{cells, &head, nullptr});
  while (!stack.empty()) {
    const Pending pending = stack.pop();
    RE_CELL **slot = pending.slot;
    RE_CELL *last = nullptr;
    for (RE_CELL *cell = pending.from; cell != nullptr; cell = cell->next) {
      if (cell->kind != RE_OPERATOR && cell->kind != RE_SYMBOL && cell->kind != RE_NUMBER) {
        report_error("copy_re: Unexpected type %d", cell->kind);
        continue;
      }
      RE_CELL *copy = make_re_cell(cell->kind, cell->id, cell->text);
      *slot = copy;
      slot = &copy->next;
      last = copy;
      if (cell->kind == RE_OPERATOR && cell->args != nullptr)
        stack.push(Pending{cell->args, &copy->args, cell->last_arg != nullptr ? copy : nullptr});
    }
    // last_arg is remade only where the original has one; it has to point at the copy's own last
    // operand, which is known once that chain is copied.
    if (pending.parent != nullptr) pending.parent->last_arg = last;
  }
  return head;
}

CONTEXT *copy_contexts(CONTEXT *contexts) {
  CONTEXT *head = nullptr;
  CONTEXT **tail = &head;
  for (CONTEXT *context = contexts; context != nullptr; context = context->next) {
    *tail = copy_context(context);
    tail = &(*tail)->next;
  }
  return head;
}

SUBRULE *copy_subrule(void) {
  // Deep copies are needed, because substitute rewrites cells in place and would otherwise change
  // both subrules.
  return new_subrule(copy_re(current_subrule->center), current_subrule->op, copy_contexts(current_subrule->contexts));
}

void set_re_symbol(RE_CELL *cell, uint32_t upper, uint32_t lower) {
  uint32_t label = upper;
  intern_label_pair(upper, lower, &label);
  cell->id = static_cast<int32_t>(label);
  cell->text = make_re_name(label);
}

int substitute(RE_CELL *cells, uint32_t variable, uint32_t value) {
  // Every cell in preorder with its parent's position; walked backwards,
  // operands come before their operator, whose text is remade when
  // anything below it changed.
  struct Entry {
    RE_CELL *cell;
    int64_t parent;
    bool changed;
  };
  vantle::PodArray<Entry> cells_seen{"substitute"};
  vantle::PodArray<Entry> stack{"substitute"};
  for (RE_CELL *cell = cells; cell != nullptr; cell = cell->next) stack.push(Entry{cell, -1, false});
  // Preorder (operands of a chain in any order: only parents matter).
  while (!stack.empty()) {
    const Entry entry = stack.pop();
    cells_seen.push(entry);
    const auto index = static_cast<int64_t>(cells_seen.size() - 1);
    if (entry.cell->kind == RE_OPERATOR)
      for (RE_CELL *arg = entry.cell->args; arg != nullptr; arg = arg->next) stack.push(Entry{arg, index, false});
  }
  int changed_any = 0;
  for (size_t i = cells_seen.size(); i-- > 0;) {
    Entry &entry = cells_seen[i];
    RE_CELL *cell = entry.cell;
    switch (cell->kind) {
      case RE_OPERATOR:
        if (entry.changed) remake_re_text(cell);
        break;
      case RE_SYMBOL: {
        const auto id = static_cast<uint32_t>(cell->id);
        if (id == variable) {
          cell->id = static_cast<int32_t>(value);
          cell->text = make_re_name(value);
          entry.changed = true;
        } else if (pair_label_p(id) && upper_id(id) == variable) {
          // The other side is kept: for x = a, x:b becomes a:b.
          set_re_symbol(cell, value, lower_id(id));
          entry.changed = true;
        } else if (pair_label_p(id) && lower_id(id) == variable) {
          set_re_symbol(cell, upper_id(id), value);
          entry.changed = true;
        }
        break;
      }
      case RE_NUMBER:
        break;
      default:
        report_error("substitute: Invalid RE type %d", cell->kind);
        break;
    }
    if (entry.changed) {
      changed_any = 1;
      // The change climbs one level at a time. With x replaced inside an operand of a union, first
      // that operand's text is remade, then the union's, while operands without x keep theirs.
      if (entry.parent >= 0) cells_seen[static_cast<size_t>(entry.parent)].changed = true;
    }
  }
  return changed_any;
}

void collect_symbol(uint32_t label) {
  // A label already filed needs no second look, and definition names belong in neither alphabet.
  if (sigma_member(feasible_pairs, label) || sigma_member(pair_patterns, label) ||
      sigma_member(definition_names, label))
    return;
  bool pattern = sigma_member(set_names, label) != 0;
  // A single symbol that names no set is filed as feasible. Of pairs, a:b is feasible, while a:?
  // and V:b with V a set are patterns.
  if (!pattern && pair_label_p(label)) {
    const uint32_t upper = upper_id(label);
    const uint32_t lower = lower_id(label);
    // "?" on one side of a pair leaves that side open, as "=" does.
    pattern = upper == DUMMY_SYMBOL || lower == DUMMY_SYMBOL || upper == OTHER || lower == OTHER ||
              sigma_member(set_names, upper) || sigma_member(set_names, lower);
  }
  if (pattern)
    pair_patterns = sigma_add_to(label, pair_patterns);
  else
    feasible_pairs = sigma_add_to(label, feasible_pairs);
}

void re_collect(RE_CELL *cells) {
  vantle::PodArray<RE_CELL *> stack{"re_collect"};
  if (cells != nullptr) stack.push(cells);
  while (!stack.empty()) {
    for (RE_CELL *cell = stack.pop(); cell != nullptr; cell = cell->next) {
      switch (cell->kind) {
        case RE_OPERATOR:
        case RE_DEFINITION:
          if (cell->args != nullptr) stack.push(cell->args);
          break;
        case RE_SYMBOL:
          collect_symbol(static_cast<uint32_t>(cell->id));
          break;
        case RE_NUMBER:
          break;
        default:
          report_error("re_collect: Invalid RE type %d", cell->kind);
          break;
      }
    }
  }
}

void collect_rule_symbols(void) {
  // Reads the subrules rather than the rules, because there the where variables have been replaced
  // by their values; before make_subrules there are none to read.
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) {
      re_collect(subrule->center);
      for (CONTEXT *context = subrule->contexts; context != nullptr; context = context->next) {
        re_collect(context->left);
        re_collect(context->right);
      }
    }
  }
}
