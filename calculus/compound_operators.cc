// Compound operators of the regular-expression language, each a short
// composition of calculus operations.
#include "calculus/compound_operators.h"

#include <climits>
#include <cstdio>

#include "calculus/compact.h"
#include "calculus/internal/conventions.h"
#include "calculus/guarded.h"
#include "calculus/ignore.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/primitives.h"
#include "calculus/sigma_other.h"
#include "calculus/splice.h"
#include "calculus/substitute.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/char_print.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/internal/label_map_scope.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/net_vector.h"
#include "core/output_buffer.h"
#include "core/definition_hooks.h"

using vantle::compacted_p;
using vantle::report_compacted;

namespace {

// A copy of net (null stays null).
NETWORK *copy_of(NETWORK *net) { return net == nullptr ? nullptr : copy_fsm(net); }

// The range error: its first line, then the range string escaped between
// double quotes on a second line, delivered as one error.
void range_error(const char *first_line, const FAT_CHAR *range) {
  // Without a message stream the error is still reported, but only its first line; the range
  // string is left out.
  FILE *stream = message_stream();
  if (stream == nullptr) {
    report_error("%s", first_line);
    return;
  }
  fsm_fprintf(stream, "%s", first_line);
  fsm_fprintf(stream, "    The string containing the error is: \"");
  if (fsm_context.out_encoding == CHAR_ENC_UTF_8)
    print_fat_string_c_esc_utf8(stream, range);
  else
    print_fat_string_c_esc(stream, range);
  fsm_fprintf(stream, "\"");
  flush_message_stream(deliver_error);
}

}  // namespace

int ordinary_label_check(uint32_t symbol) {
  if (net_definition_of(symbol) == nullptr) return 1;
  FILE *stream = message_stream();
  // The fallback warning can't name the symbol, because its name is printed only into the message
  // stream.
  if (stream == nullptr) {
    report_warning("***Illegal use of a defined symbol as an ordinary label.");
    return 0;
  }
  fsm_fprintf(stream, "***Illegal use of '");
  print_label(symbol, stream, 1);
  fsm_fprintf(stream, "' as an ordinary label.");
  flush_message_stream(deliver_warning);
  return 0;
}

NETWORK *substitute_symbol_operator(ALPH *list, uint32_t symbol, NETWORK *a) {
  if (list == nullptr) list = make_alph(ALPH_LABEL_FORM, 0);
  // The list is replaced by what the conversion returns, so the substitution and the final
  // free_alph both work on that one and the caller's pointer must not be used afterwards.
  list = binary_to_label(list);
  NETWORK *result = a;
  // Compaction is tested first, so a compacted A gives only its refusal and the symbol isn't
  // checked. On both refusals result is still a.
  if (compacted_p(a))
    report_compacted("substitute");
  else if (ordinary_label_check(symbol)) {
    result = substitute_symbol(a, list, symbol, 0, 0, 1);
    if (result != nullptr) compact_sigma(result);
  }
  free_alph(list);
  return result;
}

void term_complement_message(void) {
  static const char *const pieces[] = {
      "The term complement operator \\ is defined only for ",
      "regular languages:\n",
      "\\A denotes the language [? - A]. You must use the ",
      "expression\n",
      "[?:? - A] instead of \\A if A represents a relation.",
  };
  FILE *stream = message_stream();
  if (stream == nullptr) {
    // This format needs one %s for each entry of pieces; the loop below adapts to their number by
    // itself.
    report_warning("%s%s%s%s%s", pieces[0], pieces[1], pieces[2], pieces[3], pieces[4]);
    return;
  }
  for (const char *piece : pieces) fsm_fprintf(stream, "%s", piece);
  flush_message_stream(deliver_warning);
}

NETWORK *term_complement(NETWORK *a) {
  if (a == nullptr) return null_fsm();
  if (a->arity == 1 || PAIR_SIGMA != 0) {
    const bool relation = a->arity != 1;
    NETWORK *other = nullptr;
    {
      // The block keeps a's label map in force only while the ? network is made, and ends before
      // the subtraction consumes a.
      vantle::LabelMapScope scope(a);
      other = label_fsm(OTHER);
    }
    // Since ? holds only strings of one symbol, longer strings of A have no effect: for A = [a | b
    // c] the result is every single symbol but a.
    NETWORK *result = minus_fsm(other, a, 0, 0, 0);
    if (relation && result != nullptr) compact_sigma(result);
    return result;
  }
  term_complement_message();
  free_network(a);
  return null_fsm();
}

NETWORK *term_complement_symbol(uint32_t symbol) {
  // term_complement consumes its operand, so it gets a copy and the definition stays intact.
  if (NETWORK *defined = net_definition_of(symbol); defined != nullptr)
    return term_complement(copy_fsm(defined));
  // The bound is tested before the map is indexed; a symbol beyond the map counts as a single
  // symbol, not as a pair.
  const bool pair = LABEL_MAP != nullptr && symbol < LABEL_MAP->count && LABEL_MAP->items[symbol]->arity != 1;
  if (pair && PAIR_SIGMA == 0) {
    term_complement_message();
    return null_fsm();
  }
  if (symbol == OTHER) return null_fsm();
  NETWORK *net = label_fsm(OTHER);
  ALPH *alphabet = sigma(net);
  net->sigma = sigma_add_to(symbol, alphabet);
  return net;
}

NETWORK *contains_exactly_one(NETWORK *a) {
  if (a == nullptr) return null_fsm();
  if (compacted_p(a)) {
    report_compacted("contains");
    free_network(a);
    return null_fsm();
  }
  // Minimization is tried before the finality test because, with EPSILON arcs left, A could accept
  // the empty string from a start state that isn't final.
  min_fsm_if_possible(a);
  if (a->start != nullptr && final_state_p(a->start)) {
    free_network(a);
    return null_fsm();
  }
  // X: strings that begin with a string of A and hold another one that
  // begins later.
  NETWORK *x = guarded_concat(copy_of(a), sigma_star_fsm());
  // The concatenation consumes its operands, so it takes a copy of x, which the intersection still
  // needs. With A = a, the string "aba" ends up in X and "ab" doesn't.
  NETWORK *later = guarded_concat(sigma_plus_fsm(), copy_of(x));
  x = guarded_intersect(later, x);
  // Y: strings of A with a proper prefix in A.
  NETWORK *y = guarded_intersect(guarded_concat(copy_of(a), sigma_plus_fsm()), copy_of(a));
  NETWORK *twice = contains_fsm(guarded_union(x, y), 0, 0);
  // What remains contains a string of A but nothing from X or Y. Here a itself is consumed, so
  // this has to be its last use.
  return guarded_minus(contains_fsm(a, 0, 0), twice);
}

NETWORK *internal_ignore(NETWORK *a, NETWORK *b) {
  if (a == nullptr || b == nullptr || compacted_p(a) || compacted_p(b)) {
    if (compacted_p(a) || compacted_p(b)) report_compacted("ignore");
    free_network(a);
    // When one network serves as both operands it is freed once.
    if (b != a) free_network(b);
    return null_fsm();
  }
  ALPH *dummy = make_alph(ALPH_LABEL_FORM, 0);
  dummy = sigma_add_to(DUMMY_SYMBOL, dummy);
  // With the dummy in both sigmas, OTHER in neither network stands for it, so the substitution
  // below touches only the dummies inserted here.
  a->sigma = sigma_add_to(DUMMY_SYMBOL, sigma(a));
  b->sigma = sigma_add_to(DUMMY_SYMBOL, sigma(b));
  harmonize_sigmas(a, b);
  // The dummy is first allowed inside A's strings, then each dummy arc is replaced by B. For A =
  // [a b] and B = x this gives "ab", "axb" and "axxb", but not "xab" or "abx".
  a = ignore_labels_fsm(a, dummy, 0, 1, 1, 2, 0);
  NETWORK *result = substitute_net_for_symbol(DUMMY_SYMBOL, b, a, 0, 0, 0);
  // Left in the sigma, the dummy would remain a known symbol that the result's ? doesn't cover.
  if (result != nullptr && result->sigma != nullptr) result->sigma = sigma_remove_from(result->sigma, DUMMY_SYMBOL);
  free_alph(dummy);
  return result;
}

NETWORK *repeat_more_than(NETWORK *a, int n) {
  if (a == nullptr) return null_fsm();
  if (compacted_p(a)) {
    report_compacted("repeat");
    return a;
  }
  a = min_fsm(a, 0);
  // INT_MAX is caught here because n + 1 below would overflow; with negative n excluded too, count
  // is at least 1.
  if (n == INT_MAX || n < 0) {
    NETWORK *empty_string = nullptr;
    {
      vantle::LabelMapScope scope(a);
      empty_string = label_fsm(EPSILON);
    }
    free_network(a);
    return empty_string;
  }
  const int32_t count = n + 1;
  NV *nets = make_nv(count);
  nets->nets[0] = a;
  for (int32_t i = 1; i < count; i++) nets->nets[i] = copy_fsm(a);
  // Only the last slot is iterated: n = 2 gives A A A+, three or more, and n = 0 leaves the single
  // slot as A+.
  nets->nets[count - 1] = one_plus_fsm(nets->nets[count - 1], 0, 0);
  NETWORK *result = concat_fsm(nets, 0, 0);
  free_nv_only(nets);
  return result;
}

ALPH *character_range_alph(ALPH *alph, const FAT_CHAR *range) {
  if (alph == nullptr) alph = make_alph(ALPH_BINARY_FORM, 128);
  if (range == nullptr) return alph;
  for (const FAT_CHAR *group = range; group[0] != 0; group += 3) {
    const FAT_CHAR from = group[0], dash = group[1];
    // Testing the dash before reading group[2] keeps the read inside the string: if it ends after
    // the first character, group[1] is the 0 terminator and the error returns. If it ends after
    // the dash, to is 0, below any from, and the range counts as empty.
    if (dash != '-') {
      range_error("Expecting a '-' separator in a character range.\n", range);
      return alph;
    }
    const FAT_CHAR to = group[2];
    if (static_cast<uint32_t>(from) > static_cast<uint32_t>(to)) {
      range_error("Character range is empty.\n", range);
      return alph;
    }
    // The exit test stands after the body, so the upper end is included and the loop still ends
    // when to is the largest 32-bit value. "a-c" adds a, b and c.
    for (uint32_t code = from;; code++) {
      FAT_CHAR name[2] = {static_cast<FAT_CHAR>(code), 0};
      uint32_t id;
      // A character that can't be interned is skipped without a message and the range goes on.
      if (intern_symbol(&id, name) == 0) alph = sigma_add_to(id, alph);
      if (code == static_cast<uint32_t>(to)) break;
    }
  }
  return alph;
}
