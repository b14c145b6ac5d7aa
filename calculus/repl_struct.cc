// Replacement-rule records and insert clauses.
#include "calculus/repl_struct.h"

#include "calculus/minimize.h"
#include "calculus/replace_internal.h"
#include "calculus/substitute.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"

namespace {

// Indexed directly by arrow code 0 to 9, so the order must follow the REPL_ARROW_ constants. Code
// -1 has no entry here and is handled in arrow_name.
constexpr const char *kArrowNames[] = {"->", "<-", "<->", "@->", "->@", "@>", ">@", "@<-", "<-@", "@<"};
// Entry i is the optional form of code i + 10, in the same order as the plain table.
constexpr const char *kOptionalArrowNames[] = {"(->)", "(<-)", "(<->)", "(@->)", "(->@)",
                                              "(@>)", "(>@)", "(@<-)", "(<-@)", "(@<)"};
constexpr const char *kDirectionNames[] = {"||", "//", "\\\\", "\\/"};

}  // namespace

uint32_t insert_marker_id(void) { return vantle::replace::intern_input("..."); }

REPL_STRUCT *make_repl_struct(int32_t n, int32_t arrow, int32_t direction) {
  REPL_STRUCT *record = static_cast<REPL_STRUCT *>(vantle_malloc(sizeof(REPL_STRUCT), "MAKE_NV"));
  // A negative n is clamped to 0, so the record gets an empty vector rather than a null one.
  record->nets = make_nv(n > 0 ? n : 0);
  record->arrow = arrow;
  record->direction = direction;
  record->marker_function = 0;
  return record;
}

REPL_STRUCT *make_repl_item(NETWORK *left, NETWORK *right, int32_t arrow) {
  REPL_STRUCT *record = make_repl_struct(2, arrow, REPL_CONTEXT_NONE);
  record->nets->nets[0] = left;
  record->nets->nets[1] = right;
  return record;
}

void free_repl_struct(REPL_STRUCT *record) {
  if (record == nullptr) return;
  free_nv_and_nets(record->nets);
  vantle_free(record);
}

const char *arrow_name(int32_t arrow) {
  if (arrow >= 0 && arrow <= 9) return kArrowNames[arrow];
  // Code 13, for example, reads entry 3, "(@->)".
  if (arrow >= 10 && arrow <= 19) return kOptionalArrowNames[arrow - 10];
  if (arrow == -1) return "<@";
  // This code is -1 - 10. Adding 10 to -1 would give 9, which is already "@<".
  if (arrow == -11) return "(<@)";
  return "?";
}

const char *context_direction_name(int32_t direction) {
  if (direction >= 0 && direction <= 3) return kDirectionNames[direction];
  return "?";
}

void context_mismatch_error(int32_t direction_a, int32_t direction_b) {
  report_error("Mismatched contexts directives: %s and %s", context_direction_name(direction_a),
               context_direction_name(direction_b));
}

REPL_STRUCT *merge_repl_structs(REPL_STRUCT *a, REPL_STRUCT *b) {
  bool failed = false;
  if (a->arrow == REPL_NO_ARROW || b->arrow == REPL_NO_ARROW) {
    // One side is the empty record of an earlier failed merge, which has
    // already been reported.
    failed = true;
  } else if (a->arrow != b->arrow) {
    report_error("Mismatched replacement arrows: %s and %s", arrow_name(a->arrow), arrow_name(b->arrow));
    failed = true;
  } else if (b->direction >= 0) {
    // Only a set direction in b is compared. When b has none, a keeps whatever it has.
    if (a->direction < 0) {
      a->direction = b->direction;
    } else if (a->direction != b->direction) {
      context_mismatch_error(a->direction, b->direction);
      failed = true;
    }
  }
  // Both inputs are freed on each failure path, so callers must use only the returned record.
  if (failed) {
    free_repl_struct(a);
    free_repl_struct(b);
    return make_repl_struct(0, REPL_NO_ARROW, REPL_CONTEXT_NONE);
  }
  // When both records name a function, a's is kept and b's is dropped without a message.
  if (a->marker_function == 0) a->marker_function = b->marker_function;
  a->nets = nv_append(b->nets, a->nets);
  // The networks now belong to a's vector, so only b's shell may be freed. Calling
  // free_repl_struct with the vector still attached would free them under a.
  b->nets = nullptr;
  vantle_free(b);
  return a;
}

REPL_STRUCT *add_repl_contexts(REPL_STRUCT *r, NV *contexts, int32_t direction, int keep) {
  const int32_t p = r->nets != nullptr ? r->nets->len : 0;
  const int32_t c = contexts != nullptr ? contexts->len : 0;
  // There are p/2 rule pairs, c/2 contexts and 4 slots for each combination, which makes p * c.
  // With p = 4 and c = 6 that is 2 * 3 * 4 = 24. Without contexts the result holds no rules at
  // all.
  REPL_STRUCT *result = make_repl_struct(p * c, r->arrow, direction);
  result->marker_function = r->marker_function;
  NETWORK **slot = result->nets->nets;
  for (int32_t i = 0; i + 1 < p; i += 2) {
    for (int32_t k = 0; k + 1 < c; k += 2) {
      NETWORK *sides[4] = {r->nets->nets[i], r->nets->nets[i + 1], contexts->nets[k], contexts->nets[k + 1]};
      // Each network recurs in several quadruples, and the record frees every slot, so each slot
      // needs a copy of its own.
      for (NETWORK *side : sides) *slot++ = side != nullptr ? copy_fsm(side) : nullptr;
    }
  }
  if (!keep) {
    free_repl_struct(r);
    free_nv_and_nets(contexts);
  }
  return result;
}

NETWORK *make_insert_clause(NETWORK *prefix, NETWORK *suffix) {
  const uint32_t marker = insert_marker_id();
  NETWORK *sides[2] = {prefix, suffix};
  // The loop variable is a reference, so a replaced network lands back in sides for the
  // concatenation below.
  for (NETWORK *&side : sides) {
    if (side == nullptr) {
      side = label_fsm(EPSILON);
    } else if (sigma_member(sigma(side), marker)) {
      // An alphabet holding just EPSILON makes the substitution turn each marker arc into an empty
      // step. insert_clause_pair splits the clause at the marker and relies on there being one
      // place to split.
      ALPH *empty = make_alph(ALPH_LABEL_FORM, 1);
      empty->items[0] = EPSILON;
      side = min_fsm(substitute_symbol(side, empty, marker, 0, 0, 1), 0);
      free_alph(empty);
      report_warning("Only one '%s' allowed in an insert clause!", "...");
    }
    // With the marker in its sigma, an OTHER in the side does not stand for "..." once the parts
    // are joined.
    side->sigma = sigma_add_to(marker, sigma(side));
  }
  NV *parts = make_nv(3);
  parts->nets[0] = sides[0];
  parts->nets[1] = label_fsm(marker);
  parts->nets[2] = sides[1];
  NETWORK *clause = concat_fsm(parts, 0, 1);
  free_nv_only(parts);
  return clause;
}
