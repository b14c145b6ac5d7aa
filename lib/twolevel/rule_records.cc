// Regular-expression cells, their printed texts, the rule constructor and
// the searches.
#include "lib/twolevel/rule_records.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/heap.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "lib/twolevel/grammar_storage.h"

namespace {

// Builds expression trees out of cells linked by next and args, and gives each cell a text that
// reads back as the same expression. Postfix, power, minus and ignore cells get their text on
// creation, while union, intersection and concatenation cells leave it null until re_text is
// called, since their operand lists may still grow. The builders relink and rebracket the cells
// passed to them, so an operand belongs to one parent and callers go on with the returned cell.
// The searches and the repetition count walk finished trees with explicit stacks, so deep nesting
// does not use up the call stack.
bool flat_op_p(const RE_CELL *cell, int32_t op) { return cell->kind == RE_OPERATOR && cell->id == op; }

bool operator_p(const RE_CELL *cell) { return cell->kind == RE_OPERATOR; }

// Union, minus or intersection: bracketed inside a concatenation.
bool loose_op_p(const RE_CELL *cell) {
  // Without the brackets, a union a | b followed by c would print as "a | b c", where c joins only
  // the second branch.
  return operator_p(cell) && (cell->id == OP_UNION || cell->id == OP_MINUS || cell->id == OP_INTERSECT);
}

// An operand of a postfix or power operator keeps its text bare when it is
// no operator, another postfix or power, or a prefix operator (which binds
// tighter, so the text reads back the same).
bool postfix_bare_p(const RE_CELL *cell) {
  if (!operator_p(cell)) return true;
  switch (cell->id) {
    case OP_STAR:
    case OP_PLUS:
    case OP_MORE_THAN:
    case OP_FEWER_THAN:
    case OP_POWER:
    case OP_CONTAINS:
    case OP_COMPLEMENT:
    case OP_TERM_COMPLEMENT:
      return true;
    default:
      return false;
  }
}

// A postfix operand is bracketed here: the complement of a* prints as "~[a*]", because "~a*" is
// how the star of ~a prints.
bool prefix_bare_p(const RE_CELL *cell) {
  return !operator_p(cell) || cell->id == OP_COMPLEMENT || cell->id == OP_TERM_COMPLEMENT;
}

bool ignore_bracketed_p(const RE_CELL *cell) { return loose_op_p(cell) || flat_op_p(cell, OP_CONCAT); }

char *join_texts(const char *const *parts, int count) {
  // The total starts at 1 for the terminating zero: "a", ":" and "b" need 4 bytes. It is summed as
  // size_t and checked before the cast, because alloc_string takes a 32-bit size.
  size_t total = 1;
  for (int i = 0; i < count; i++) total += strlen(parts[i]);
  if (total > INT32_MAX) not_enough_memory("alloc_string");
  char *text = alloc_string(static_cast<int32_t>(total));
  char *at = text;
  for (int i = 0; i < count; i++) {
    const size_t length = strlen(parts[i]);
    memcpy(at, parts[i], length);
    at += length;
  }
  *at = '\0';
  return text;
}

const char *nary_separator(int32_t op) {
  switch (op) {
    case OP_UNION:
      return " | ";
    case OP_INTERSECT:
      return " & ";
    case OP_MINUS:
      return " - ";
    default:
      return " ";
  }
}

// A null text is the mark for "not made yet"; every change to an operand list must reset it, or
// re_text would return the old text.
bool pending_text_p(const RE_CELL *cell) { return cell->text == nullptr; }

// Appends b to a's operands (b's own operands when b is the same flat
// operator); a's text becomes pending.
RE_CELL *append_operand(RE_CELL *a, RE_CELL *b) {
  RE_CELL *first = b;
  RE_CELL *last = b;
  // Splicing keeps the list flat: a | b joined with c | d becomes one union of four operands, and
  // the second operator cell drops out of the tree.
  if (flat_op_p(b, a->id)) {
    first = b->args;
    last = b->last_arg;
  }
  a->last_arg->next = first;
  a->last_arg = last;
  last->next = nullptr;
  a->text = nullptr;
  return a;
}

// Puts a before b's operands, so order is kept, which matters for concatenation. b's last_arg
// stays valid because b already had operands.
RE_CELL *prepend_operand(RE_CELL *a, RE_CELL *b) {
  a->next = b->args;
  b->args = a;
  b->text = nullptr;
  return b;
}

RE_CELL *make_flat_re(int32_t op, RE_CELL *a, RE_CELL *b) {
  // This test comes first, so when both sides have the operator, append_operand merges them.
  // prepend_operand is then reached only with an a that is not itself such a list.
  if (flat_op_p(a, op)) return append_operand(a, b);
  if (flat_op_p(b, op)) return prepend_operand(a, b);
  a->next = b;
  b->next = nullptr;
  RE_CELL *cell = make_op_re(op, a, nullptr);
  // make_op_re leaves last_arg unset, and append_operand writes through it, so a flat operator
  // cell must have it set before it can grow.
  cell->last_arg = b;
  return cell;
}

// Makes the text of one cell whose operands all have theirs.
void make_own_text(RE_CELL *cell) {
  if (cell->kind != RE_OPERATOR) return;
  // These go straight to make_nary_re_text. For a concatenation, remake_re_text would bracket
  // loose operands a second time, after make_concat_re has already done so.
  if (cell->id == OP_UNION || cell->id == OP_INTERSECT || cell->id == OP_CONCAT) {
    make_nary_re_text(cell, nary_separator(cell->id));
  } else {
    remake_re_text(cell);
  }
}

}  // namespace

char *concat2_strings(const char *a, const char *b) {
  const char *parts[] = {a, b};
  return join_texts(parts, 2);
}

char *concat3_strings(const char *a, const char *b, const char *c) {
  const char *parts[] = {a, b, c};
  return join_texts(parts, 3);
}

char *make_power_range_text(const char *a, const char *n, const char *m) {
  const char *parts[] = {a, "^", n, ",", m};
  return join_texts(parts, 5);
}

// The four special labels are handled before the label map is consulted, so they print even when
// there is no map. A label outside the map gives an empty text, not null.
char *make_re_name(uint32_t label) {
  switch (label) {
    case EPSILON:
      return copy_to_string_mem("0");
    case OTHER:
      return copy_to_string_mem("?");
    case DUMMY_SYMBOL:
      return copy_to_string_mem("=");
    case BOUNDARY_SYMBOL:
      return copy_to_string_mem(".#.");
    default:
      break;
  }
  if (LABEL_MAP == nullptr || label >= LABEL_MAP->count) return copy_to_string_mem("");
  const LABEL *record = id_to_label(label);
  if (record->arity == 1) {
    // The converted name is a separate allocation, so it is copied into string memory and then
    // freed.
    char *name = fsm_context.out_encoding == CHAR_ENC_UTF_8 ? fat_to_utf8(record->name, nullptr)
                                                               : fat_to_thin(record->name, nullptr);
    if (name == nullptr) not_enough_memory("make_re_name");
    char *text = copy_to_string_mem(name);
    vantle_free(name);
    return text;
  }
  const uint32_t upper = record->tuple->ids[0];
  const uint32_t lower = record->tuple->ids[1];
  // A DUMMY_SYMBOL side is left out of a pair: a with a dummy lower side prints "a:", the reverse
  // prints ":a", and two dummies print ":". EPSILON is still written, as in "0:b".
  if (upper == DUMMY_SYMBOL && lower == DUMMY_SYMBOL) return copy_to_string_mem(":");
  if (upper == DUMMY_SYMBOL) return concat2_strings(":", make_re_name(lower));
  if (lower == DUMMY_SYMBOL) return concat2_strings(make_re_name(upper), ":");
  return concat3_strings(make_re_name(upper), ":", make_re_name(lower));
}

// Only the stored text changes, not the tree. Each call adds another pair of brackets, so callers
// first test whether the operand needs them.
RE_CELL *bracket_re_text(RE_CELL *cell) {
  cell->text = concat3_strings("[", re_text(cell), "]");
  return cell;
}

const char *re_text(RE_CELL *cell) {
  if (!pending_text_p(cell)) return cell->text;
  // Post-order over the pending cells: a cell's text is made once all of
  // its operands have theirs.
  vantle::PodArray<RE_CELL *> stack{"re_text"};
  stack.push(cell);
  while (!stack.empty()) {
    RE_CELL *top = stack.back();
    bool ready = true;
    // All pending operands go on the stack above their parent, which stays there and is looked at
    // again once they are done.
    for (RE_CELL *arg = top->args; arg != nullptr; arg = arg->next) {
      if (pending_text_p(arg)) {
        stack.push(arg);
        ready = false;
      }
    }
    if (ready) {
      stack.pop();
      // The second test skips a cell whose text was made after it was pushed.
      if (pending_text_p(top)) make_own_text(top);
    }
  }
  return cell->text;
}

RE_CELL *make_re_cell(int32_t kind, int32_t id, char *text) {
  auto *cell = static_cast<RE_CELL *>(cell_alloc(grammar_heaps().re));
  if (cell == nullptr) not_enough_memory("MAKE_RE_CELL");
  *cell = RE_CELL{};
  cell->kind = kind;
  cell->id = id;
  cell->text = text;
  return cell;
}

RE_CELL *make_symbol_re(uint32_t label) {
  return make_re_cell(RE_SYMBOL, static_cast<int32_t>(label), make_re_name(label));
}

// Leaves last_arg unset and makes no text: a null text stays pending until re_text or
// remake_re_text fills it.
RE_CELL *make_op_re(int32_t op, RE_CELL *args, char *text) {
  RE_CELL *cell = make_re_cell(RE_OPERATOR, op, text);
  cell->args = args;
  return cell;
}

RE_CELL *make_union_re(RE_CELL *a, RE_CELL *b) { return make_flat_re(OP_UNION, a, b); }

RE_CELL *make_intersection_re(RE_CELL *a, RE_CELL *b) { return make_flat_re(OP_INTERSECT, a, b); }

RE_CELL *make_concat_re(RE_CELL *a, RE_CELL *b) {
  // Bracketing comes before the join, while a and b are still separate cells; afterwards the
  // brackets are part of the operands' own texts.
  if (loose_op_p(a)) bracket_re_text(a);
  if (loose_op_p(b)) bracket_re_text(b);
  return make_flat_re(OP_CONCAT, a, b);
}

RE_CELL *make_ignore_re(RE_CELL *a, RE_CELL *b) { return make_power_re(OP_IGNORE, a, b, nullptr); }

RE_CELL *make_minus_re(RE_CELL *a, RE_CELL *b) { return make_power_re(OP_MINUS, a, b, nullptr); }

RE_CELL *make_postfix_re(int32_t op, RE_CELL *a) { return make_power_re(op, a, nullptr, nullptr); }

RE_CELL *make_prefix_re(int32_t op, RE_CELL *a) { return make_postfix_re(op, a); }

// The operands a, n, m (the last ones may be null) chained in order.
RE_CELL *make_power_re(int32_t op, RE_CELL *a, RE_CELL *n, RE_CELL *m) {
  a->next = n;
  if (n != nullptr) n->next = m;
  if (m != nullptr) m->next = nullptr;
  RE_CELL *cell = make_op_re(op, a, nullptr);
  remake_re_text(cell);
  return cell;
}

RE_CELL *make_optional_re(RE_CELL *a) {
  // An optional expression made optional again is returned unchanged, so "(a)" does not become
  // "((a))".
  if (flat_op_p(a, OP_OPTIONAL)) return a;
  return make_postfix_re(OP_OPTIONAL, a);
}

RE_CELL *make_num_re(const char *text) {
  // An optional sign and decimal digits; a count past the largest int is
  // held at it.
  const char *at = text;
  bool negative = false;
  // The sign is consumed in either case, but only a minus sets negative.
  if (*at == '+' || *at == '-') negative = *at++ == '-';
  int64_t value = 0;
  while (*at >= '0' && *at <= '9') {
    value = value * 10 + (*at++ - '0');
    // Clamping after each digit keeps the next multiplication by ten within 64 bits, however many
    // digits follow.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  if (negative) value = -value;
  // Zero and negative counts draw a warning but still give a cell: "-2" becomes 2 and "0" stays 0.
  // The cell's text keeps the input as written, sign included.
  if (value <= 0) {
    report_warning("make_num_re: Positive integer expected, got %d.", static_cast<int>(value));
    value = -value;
  }
  return make_re_cell(RE_NUMBER, static_cast<int32_t>(value), copy_to_string_mem(text));
}

void make_nary_re_text(RE_CELL *cell, const char *separator) {
  const size_t separator_length = strlen(separator);
  size_t total = 1;
  for (RE_CELL *arg = cell->args; arg != nullptr; arg = arg->next) {
    // re_text fills in pending operand texts during this measuring pass, so the copying pass below
    // can read arg->text directly. Three one-letter operands with " | " need 3 + 6 + 1 = 10 bytes.
    total += strlen(re_text(arg));
    if (arg->next != nullptr) total += separator_length;
  }
  if (total > INT32_MAX) not_enough_memory("alloc_string");
  char *text = alloc_string(static_cast<int32_t>(total));
  char *at = text;
  for (RE_CELL *arg = cell->args; arg != nullptr; arg = arg->next) {
    const size_t length = strlen(arg->text);
    memcpy(at, arg->text, length);
    at += length;
    if (arg->next != nullptr) {
      memcpy(at, separator, separator_length);
      at += separator_length;
    }
  }
  *at = '\0';
  cell->text = text;
}

// Rebuilds the text from the operands even if one exists. Number cells keep theirs, since it
// cannot be derived from the clamped id.
void remake_re_text(RE_CELL *cell) {
  if (cell->kind == RE_SYMBOL) {
    cell->text = make_re_name(static_cast<uint32_t>(cell->id));
    return;
  }
  if (cell->kind != RE_OPERATOR) return;
  RE_CELL *a = cell->args;
  switch (cell->id) {
    case OP_STAR:
    case OP_PLUS:
      if (!postfix_bare_p(a)) bracket_re_text(a);
      cell->text = concat2_strings(re_text(a), cell->id == OP_STAR ? "*" : "+");
      return;
    case OP_POWER:
    case OP_FEWER_THAN:
    case OP_MORE_THAN: {
      if (!postfix_bare_p(a)) bracket_re_text(a);
      const char *sign = cell->id == OP_POWER ? "^" : cell->id == OP_FEWER_THAN ? "^<" : "^>";
      // The count's text is read directly, without re_text, so it must already be made, as
      // make_num_re does.
      cell->text = concat3_strings(re_text(a), sign, a->next->text);
      return;
    }
    case OP_RANGE:
      if (!postfix_bare_p(a)) bracket_re_text(a);
      cell->text = make_power_range_text(re_text(a), a->next->text, a->next->next->text);
      return;
    case OP_COMPLEMENT:
    case OP_TERM_COMPLEMENT:
    case OP_CONTAINS: {
      if (!prefix_bare_p(a)) bracket_re_text(a);
      const char *sign = cell->id == OP_COMPLEMENT ? "~" : cell->id == OP_CONTAINS ? "$" : "\\";
      cell->text = concat2_strings(sign, re_text(a));
      return;
    }
    case OP_OPTIONAL:
      cell->text = concat3_strings("(", re_text(a), ")");
      return;
    case OP_MINUS:
      cell->text = concat3_strings(re_text(a), " - ", re_text(a->next));
      return;
    case OP_IGNORE:
      if (ignore_bracketed_p(a)) bracket_re_text(a);
      if (ignore_bracketed_p(a->next)) bracket_re_text(a->next);
      cell->text = concat3_strings(re_text(a), "/", re_text(a->next));
      return;
    case OP_UNION:
    case OP_INTERSECT:
      make_nary_re_text(cell, nary_separator(cell->id));
      return;
    case OP_CONCAT:
      for (RE_CELL *arg = a; arg != nullptr; arg = arg->next)
        if (loose_op_p(arg)) bracket_re_text(arg);
      make_nary_re_text(cell, " ");
      return;
    default:
      report_error("re_to_net: Unknown RE operator %d", cell->id);
      // Leaving the text null would keep the cell pending, and a parent waiting for it in re_text
      // would never become ready.
      if (cell->text == nullptr) cell->text = copy_to_string_mem("");
      return;
  }
}

// A request above MAX_LABEL is reported and yields an empty alphabet rather than null. The ids are
// copied, so the caller keeps its array.
ALPH *lab_vector_to_alph(const uint32_t *ids, int32_t count) {
  if (count > static_cast<int32_t>(MAX_LABEL)) {
    report_error("make_alph: Cannot allocate alphabet larger than MAX_LABEL, size requested was %d", count);
    count = 0;
  }
  ALPH *alph = make_alph(ALPH_LABEL_FORM, count);
  if (alph == nullptr) not_enough_memory("MAKE_ALPH");
  if (count > 0) memcpy(alph->items, ids, static_cast<size_t>(count) * sizeof(uint32_t));
  return alph;
}

// Finds the largest product of nested repetition counts on any path down the tree, at least 1. For
// a^3 raised to the power 4, the outer cell passes 4 copies down and the inner one makes 12.
int64_t repetitions_asked(RE_CELL *cells) {
  struct Frame {
    RE_CELL *chain;
    int64_t copies;  // of each expression of the chain
  };
  vantle::PodArray<Frame> stack{"repetitions_asked"};
  if (cells != nullptr) stack.push(Frame{cells, 1});
  int64_t most = 1;
  while (!stack.empty()) {
    const Frame frame = stack.pop();
    for (RE_CELL *cell = frame.chain; cell != nullptr; cell = cell->next) {
      if (cell->kind != RE_OPERATOR || cell->args == nullptr) continue;
      int64_t copies = frame.copies;
      if (cell->id == OP_POWER || cell->id == OP_RANGE || cell->id == OP_MORE_THAN || cell->id == OP_FEWER_THAN) {
        int64_t count = 1;
        // The largest number operand counts, so a range from 2 to 5 asks for 5 copies. A count of
        // 0 is taken as 1.
        for (RE_CELL *arg = cell->args; arg != nullptr; arg = arg->next)
          if (arg->kind == RE_NUMBER && arg->id > count) count = arg->id;
        // More than n repetitions are n + 1 copies.
        if (cell->id == OP_MORE_THAN) count++;
        // The result sticks at max_repetitions + 1, enough to show that the limit is passed.
        // Testing count alone first keeps the product from being formed with a huge count.
        copies = count > max_repetitions || copies * count > max_repetitions ? max_repetitions + 1 : copies * count;
      }
      if (copies > most) most = copies;
      stack.push(Frame{cell->args, copies});
    }
  }
  return most;
}

namespace {

// Walks a chain and every operand below it; test(cell) on symbol cells.
template <typename Test>
int search_cells(RE_CELL *cells, const char *caller, Test test) {
  vantle::PodArray<RE_CELL *> stack{"search_cells"};
  if (cells != nullptr) stack.push(cells);
  while (!stack.empty()) {
    for (RE_CELL *cell = stack.pop(); cell != nullptr; cell = cell->next) {
      switch (cell->kind) {
        case RE_OPERATOR:
          if (cell->args != nullptr) stack.push(cell->args);
          break;
        case RE_SYMBOL:
          if (test(static_cast<uint32_t>(cell->id))) return 1;
          break;
        // A number cell's id is a count, not a label, so it must not reach the test.
        case RE_NUMBER:
          break;
        default:
          report_error("%s: Wrong RE type: %d", caller, cell->kind);
          break;
      }
    }
  }
  return 0;
}

}  // namespace

int pair_label_p(uint32_t id) {
  // The range check has to come before id_to_label, which is called only with ids the map holds.
  return LABEL_MAP != nullptr && id < LABEL_MAP->count && id_to_label(id)->arity == 2 ? 1 : 0;
}

// Matches the label standing alone or as either side of a pair: a is found both in "a" and in
// "a:b".
int var_in_re_p(uint32_t label, RE_CELL *cells) {
  return search_cells(cells, "var_in_re_p", [label](uint32_t id) {
    if (id == label) return true;
    return pair_label_p(id) && (id_to_label(id)->tuple->ids[0] == label || id_to_label(id)->tuple->ids[1] == label);
  });
}

// Unlike var_in_re_p, a label standing alone does not match: a is found in "a:b" or "b:a", but not
// in "a".
int var_in_pair_p(uint32_t label, RE_CELL *cells) {
  return search_cells(cells, "var_in_pair_p", [label](uint32_t id) {
    return pair_label_p(id) && (id_to_label(id)->tuple->ids[0] == label || id_to_label(id)->tuple->ids[1] == label);
  });
}
