// The trace printers: declarations, sets, definitions and rules laid out on
// standard output.
#include <cstdio>
#include <cstring>

#include "core/alph.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/output_buffer.h"
#include "lib/program/output_check.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_records.h"

namespace {

// The hooks' quiet forms: typed, so that no call goes through a cast.
void no_declaration_trace(ALPH *) {}
void no_cell_trace(RE_CELL *) {}

}  // namespace

// All four hooks hold a callable function from the start, so they can be called before
// set_trace_hooks has run. Until then declarations, sets and definitions print nothing and a rule
// prints its quoted name.
void (*declaration_hook)(ALPH *alph) = no_declaration_trace;
void (*set_hook)(RE_CELL *cell) = no_cell_trace;
void (*definition_hook)(RE_CELL *cell) = no_cell_trace;
void (*rule_hook)(RULE *rule) = print_rule_name_hook;

namespace {

void blanks(int count) {
  for (int i = 0; i < count; i++) putchar(' ');
}

void new_line(int indent) {
  putchar('\n');
  blanks(indent);
}

}  // namespace

void no_trace(void *) {}

void wait_for_return(void) {
  printf("\nType <CR> to continue...");
  // The prompt does not end in a line feed, so it is flushed before getchar blocks.
  flush_output(stdout);
  // Ends at a line feed or at the end of the input.
  for (int c = getchar(); c != '\n' && c != EOF; c = getchar()) {
  }
}

void print_phase(const char *name) {
  // Under trace the phase name gets lines of its own. Otherwise the name and its dots are built up
  // in the output buffer and sent out as one word.
  if (twol_settings().trace) {
    printf("\n%s\n", name);
    flush_output(stdout);
    return;
  }
  string_out(name);
  string_out("...");
  flush_word_out(stdout, 0, 72);
  flush_output(stdout);
}

// A pair with DUMMY_SYMBOL on one side is shortened to the other side and a colon: dummy over "a"
// gives ":a", "a" over dummy gives "a:". Other pairs and plain labels go to print_label whole.
void trace_label(uint32_t label) {
  if (pair_label_p(label)) {
    const uint32_t upper = id_to_label(label)->tuple->ids[0];
    const uint32_t lower = id_to_label(label)->tuple->ids[1];
    if (upper == DUMMY_SYMBOL) {
      putchar(':');
      print_label(lower, stdout, 0);
      return;
    }
    if (lower == DUMMY_SYMBOL) {
      print_label(upper, stdout, 0);
      putchar(':');
      return;
    }
  }
  print_label(label, stdout, 0);
}

void trace_labels(ALPH *alph, int parenthesised) {
  if (alph == nullptr) return;
  // The labels are collected before anything is written because their number decides the form: a
  // single label stands bare even when parentheses are asked for, while an empty alphabet then
  // gives "()".
  vantle::PodArray<uint32_t> labels{"trace_labels"};
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, alph);
  for (uint32_t id = next_alph_item(&iterator); id != NO_LABEL; id = next_alph_item(&iterator)) labels.push(id);
  if (labels.size() == 1) {
    print_label(labels[0], stdout, 0);
  } else {
    if (parenthesised) putchar('(');
    for (size_t i = 0; i < labels.size(); i++) {
      if (i > 0) putchar(' ');
      trace_label(labels[i]);
    }
    if (parenthesised) putchar(')');
  }
  flush_output(stdout);
}

// Stops for a carriage return after each declaration without testing the trace setting, so it is
// installed as a hook only under trace.
void trace_declaration(ALPH *alph) {
  if (alph == nullptr) return;
  printf("  ");
  trace_labels(alph, 0);
  wait_for_return();
}

void trace_set_def(RE_CELL *cell) {
  printf("  %s = ", re_text(cell));
  trace_labels(cell->alph, 0);
  printf(";\n");
}

void trace_definition(RE_CELL *cell) { printf("  %s = %s;\n", re_text(cell), re_text(cell->args)); }

// Op 0, which a rule made by intersection carries, has no arrow and falls to the default marker.
void trace_arrow(int32_t op) {
  switch (op) {
    case ARROW_LEFT:
      printf(" <=");
      break;
    case ARROW_RIGHT:
      printf(" =>");
      break;
    case ARROW_BOTH:
      printf(" <=>");
      break;
    case ARROW_EXCLUDE:
      printf(" /<=");
      break;
    default:
      printf(" **BAD OPERATOR**");
      break;
  }
}

namespace {

// One operator being laid out by trace_re: its operands are written in
// pieces that fit the width, a piece being a run of short operands joined
// by the sign.
struct OpFrame {
  // Moved on as soon as an operand is taken, so a nested frame can finish and this one resumes at
  // the right place.
  RE_CELL *cursor;       // next operand to lay out
  const char *sign;      // "-", "|", "&" or "" (concatenation)
  int indent;            // indentation of the operator
  int extra;             // 2 inside brackets, else 0
  int bracketed;         // 1: "[ " ... " ]"
  int on_current;        // the next piece goes on the current line
  int sign_pending;      // the operand being written by a nested frame has a follower
  size_t used;           // bytes in line
  char line[200];        // operands collected for the next piece
};

void write_sign_after(const OpFrame &frame) { printf("  %s", frame.sign); }

// Starts laying out a cell: an operator gets a frame, anything else is
// written at once.
void start_cell(vantle::PodArray<OpFrame> &frames, RE_CELL *cell, int indent, int same_line) {
  // Stays null for symbols, sets and the operators that are not broken up; these are written whole
  // from their text.
  const char *sign = nullptr;
  int bracketed = 1;
  if (cell->kind == RE_OPERATOR) {
    if (cell->id == OP_MINUS) sign = "-";
    if (cell->id == OP_UNION) sign = "|";
    if (cell->id == OP_INTERSECT) sign = "&";
    if (cell->id == OP_CONCAT) {
      sign = "";
      bracketed = 0;
    }
  }
  if (sign == nullptr) {
    if (!same_line) new_line(indent);
    printf("%s", re_text(cell));
    return;
  }
  OpFrame frame{};
  frame.cursor = cell->args;
  frame.sign = sign;
  frame.indent = indent;
  frame.bracketed = bracketed;
  frame.extra = bracketed ? 2 : 0;
  frame.on_current = same_line;
  if (bracketed) {
    if (!same_line) new_line(indent);
    printf("[ ");
    // The first operand follows the opening bracket directly, whether or not the bracket itself
    // began a new line.
    frame.on_current = 1;
  }
  frames.push(frame);
}

// Does no bounds check: the caller must have made sure that the text, the sign, the blanks and the
// final null fit in line.
void append_to_line(OpFrame &frame, const char *text) {
  const size_t length = strlen(text);
  memcpy(frame.line + frame.used, text, length);
  frame.used += length;
  frame.line[frame.used] = '\0';
}

}  // namespace

// Works with an explicit stack instead of recursion. Each turn handles one operand of the top
// frame: it is collected in line, written out with what was collected, or given a frame of its
// own.
void trace_re(RE_CELL *cell, int indent, int width, int same_line) {
  vantle::PodArray<OpFrame> frames{"trace_re"};
  start_cell(frames, cell, indent, same_line);
  while (!frames.empty()) {
    OpFrame &frame = frames.back();
    RE_CELL *operand = frame.cursor;
    if (operand == nullptr) {
      if (frame.bracketed) printf(" ]");
      frames.pop();
      // A nested operand's sign belongs after its closing bracket, so the parent writes it only
      // now, when the child's frame is gone.
      if (!frames.empty() && frames.back().sign_pending) {
        frames.back().sign_pending = 0;
        write_sign_after(frames.back());
      }
      continue;
    }
    frame.cursor = operand->next;
    const char *text = re_text(operand);
    const size_t length = strlen(text);
    const size_t sign_length = strlen(frame.sign);
    // Estimates the column reached, with 2 kept for a sign. With used 10, length 5, indent 4 and
    // extra 2, base is 23; a follower of 51 makes with_next 77, which fits a width of 78, while
    // one of 52 makes 78 and ends the piece here.
    const long base = static_cast<long>(frame.used + length) + frame.indent + frame.extra + 2;
    const bool has_next = operand->next != nullptr;
    const long with_next = has_next ? base + static_cast<long>(strlen(re_text(operand->next))) + 3 : base;
    const bool fits_line = frame.used + length + sign_length + 3 < sizeof frame.line;
    if (has_next && with_next < width && fits_line) {
      append_to_line(frame, text);
      append_to_line(frame, " ");
      if (sign_length > 0) {
        append_to_line(frame, frame.sign);
        append_to_line(frame, " ");
      }
      continue;
    }
    // A cell that is not an operator cannot be broken, so it is written even when it passes the
    // width.
    if (static_cast<long>(length) + frame.indent + frame.extra + 2 < width || operand->kind != RE_OPERATOR) {
      if (!frame.on_current) new_line(frame.indent + frame.extra);
      printf("%s%s", frame.line, text);
      frame.used = 0;
      frame.line[0] = '\0';
      frame.on_current = 0;
      if (has_next) write_sign_after(frame);
      continue;
    }
    // An operand too long for a line of its own is laid out in turn.
    if (frame.used > 0) {
      // An operand is collected only when its follower fits as well, so line should be empty here;
      // a leftover is reported and written out rather than lost.
      printf("***Error in trace_op()***");
      if (!frame.on_current) new_line(frame.indent + frame.extra);
      printf("%s", frame.line);
      frame.used = 0;
      frame.line[0] = '\0';
    }
    // Saved before the reset: the nested operand takes over the place on the current line, and
    // this frame's next piece starts a new one.
    const int on_current = frame.on_current;
    const int child_indent = frame.indent + frame.extra;
    frame.on_current = 0;
    frame.sign_pending = has_next;
    start_cell(frames, operand, child_indent, on_current);  // may move frames: frame is not used below
  }
}

void trace_context(CONTEXT *context, int indent, int width) {
  RE_CELL *left = context->left;
  RE_CELL *right = context->right;
  // Measured through re_text before the direct reads of text below, since a flat cell's text is
  // null while pending.
  const int l = static_cast<int>(strlen(re_text(left)));
  const int r = static_cast<int>(strlen(re_text(right)));
  // The 3 is for " _ ". At indent 4 and width 78, sides of 30 and 40 give 77 and share a line; 30
  // and 41 give 78 and are split. Once the grammar is compiled the width is ignored.
  if (grammar_status == GRAMMAR_COMPILED || l + r + indent + 3 < width) {
    new_line(indent);
    printf("%s _ %s", left->text, right->text);
  } else if (l > 0) {
    if (l + 2 + indent < width) {
      new_line(indent);
      printf("%s _", left->text);
    } else {
      trace_re(left, indent, width, 0);
      printf(" _");
    }
    if (r > 0) {
      if (r + 5 + indent >= width) {
        // The right side goes below the left one, 5 columns further in, and is broken up only if
        // it is too long for that line.
        trace_re(right, indent + 5, width, 0);
      } else {
        new_line(indent + 5);
        printf("%s", right->text);
      }
    }
  } else if (r == 0) {
    new_line(indent);
    printf("_");
  } else if (r + 2 + indent >= width) {
    new_line(indent);
    printf("_ ");
    // Starts on the current line after "_ ", hence the indent of 2 more for its continuation
    // lines.
    trace_re(right, indent + 2, width, 1);
  } else {
    new_line(indent);
    printf("_ %s", right->text);
  }
  printf(" ;");
}

void trace_var_values(int indent, RE_CELL *variable) {
  blanks(indent);
  // Only variable cells keep their values in alph; in other kinds the union may hold something
  // else, so the kind is reported and alph is left unread.
  if (variable->kind != RE_FREE_VARIABLE && variable->kind != RE_CENTER_VARIABLE) {
    printf("%s IN **BAD re_type**: %d", re_text(variable), variable->kind);
    return;
  }
  printf("%s in ", re_text(variable));
  trace_labels(variable->alph, 1);
}

void trace_where(RE_CELL *variables, int32_t mode) {
  putchar('\n');
  blanks(15);
  printf("where ");
  if (variables != nullptr) {
    trace_var_values(0, variables);
    for (RE_CELL *variable = variables->next; variable != nullptr; variable = variable->next) {
      putchar('\n');
      // Column 21 is 15 blanks plus the 6 characters of "where ", which lines the later variables
      // up under the first.
      trace_var_values(21, variable);
    }
  }
  // The freely mode is not named in the output; the clause just ends.
  if (mode == MODE_FREELY) {
    printf(";\n");
    return;
  }
  new_line(21);
  printf("%s;", mode == MODE_MIXED ? "mixed" : mode == MODE_MATCHED ? "matched" : "**BAD MODE**");
}

void trace_subrule(SUBRULE *subrule) {
  printf("\n%s", re_text(subrule->center));
  trace_arrow(subrule->op);
  for (CONTEXT *context = subrule->contexts; context != nullptr; context = context->next) trace_context(context, 4, 78);
  flush_output(stdout);
}

void trace_rule(RULE *rule) {
  printf("\n\"%s\"", rule->name);
  if (rule->attention != nullptr) {
    printf("\n  Attention = (");
    trace_labels(rule->attention, 0);
    printf(")");
  }
  // Once a rule has subrules they are printed in place of the center and contexts as written, and
  // the where clause is left out with those.
  if (rule->subrules != nullptr) {
    for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) trace_subrule(subrule);
  } else {
    printf("\n%s", re_text(rule->center));
    trace_arrow(rule->op);
    for (CONTEXT *context = rule->contexts; context != nullptr; context = context->next) trace_context(context, 4, 78);
    if (rule->where != nullptr) trace_where(rule->where->variables, rule->where->mode);
  }
  flush_output(stdout);
  // Unlike trace_declaration, this tests the setting itself, so a direct call outside trace mode
  // does not wait for input.
  if (twol_settings().trace) wait_for_return();
}

void print_quoted(const char *name) {
  char_out('"');
  string_out(name);
  char_out('"');
  flush_word_out(stdout, 2, 72);
  flush_output(stdout);
}

void print_rule_name_hook(RULE *rule) { print_quoted(rule->name); }

// The hooks keep the functions chosen here, so a later change of the trace setting reaches them
// only through another call. Both branches set all four, which makes switching back and forth
// possible.
void set_trace_hooks(void) {
  if (twol_settings().trace) {
    declaration_hook = trace_declaration;
    set_hook = trace_set_def;
    definition_hook = trace_definition;
    rule_hook = trace_rule;
  } else {
    declaration_hook = no_declaration_trace;
    set_hook = no_cell_trace;
    definition_hook = no_cell_trace;
    rule_hook = print_rule_name_hook;
  }
}
