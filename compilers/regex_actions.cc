// The actions of the regular-expression parser, regex_parse around the
// generated parser, regex_error and lenient composition.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "calculus/compact.h"
#include "calculus/compose.h"
#include "calculus/complement.h"
#include "calculus/internal/conventions.h"
#include "calculus/crossproduct.h"
#include "calculus/guarded.h"
#include "calculus/ignore.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/path_tree.h"
#include "calculus/replace.h"
#include "calculus/restrict.h"
#include "calculus/reverse.h"
#include "calculus/primitives.h"
#include "calculus/state_manager.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/props.h"
#include "compilers/case_functions.h"
#include "calculus/compound_operators.h"
#include "compilers/defined_nets.h"
#include "compilers/explode.h"
#include "compilers/internal/regex_actions.h"
#include "compilers/internal/regex_parser.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "formats/definitions.h"
#include "calculus/repl_struct.h"
#include "compilers/user_functions.h"

// The scanner's current stream (the generated scanner's own global).
extern FILE *regex_in;

NETWORK *regex_result = nullptr;
uint32_t marker_function = 0;
int marker_function_pending = 0;
RE2N_VAR_STACK *re2n_current_stack = nullptr;
int regex_command_line_mode = 0;

using vantle::compacted_p;
using vantle::report_compacted;

namespace {

NETWORK *empty_language() { return null_fsm(); }

// A vector of two networks for the calculus; the vector record is freed
// when the guard goes.
struct Pair {
  NV *nv;
  Pair(NETWORK *a, NETWORK *b) : nv(make_nv(0)) {
    nv_push_back(nv, a);
    nv_push_back(nv, b);
  }
  ~Pair() { free_nv_only(nv); }
  Pair(const Pair &) = delete;
  Pair &operator=(const Pair &) = delete;
};

// The compacted check of a binary operator: true after the refusal, both
// operands freed.
bool refuse_compacted_pair(NETWORK *a, NETWORK *b, const char *word) {
  if (!compacted_p(a) && !compacted_p(b)) return false;
  report_compacted(word);
  free_network(a);
  if (b != a) free_network(b);
  return true;
}

// Frees a network with its own label map current.
void free_in_own_map(NETWORK *net) {
  if (net == nullptr) return;
  SYMBOL_MAP *previous = LABEL_MAP;
  if (net->label_map != nullptr && net->label_map != previous) set_label_map(net->label_map);
  free_network(net);
  if (LABEL_MAP != previous) set_label_map(previous);
}

void complement_error() {
  report_error(
      "The complement operator ~ is defined only for regular languages:\n~A denotes the language [?* - A]. You "
      "must use the expression\n[[?:?]* - A] instead of ~A if A represents a relation.");
}

// ~A, or the complement step of "<" and ">".
NETWORK *complement_net(NETWORK *net, int minimize) {
  if (net->arity == 1 || PAIR_SIGMA == 1) {
    if (compacted_p(net)) {
      report_compacted("complementation");
      return net;
    }
    return complement_fsm_aux(0, net, minimize);
  }
  complement_error();
  free_in_own_map(net);
  return empty_language();
}

NETWORK *one_side(NETWORK *net, int side) {
  const char *word = side == 0 ? "upper-side net" : "lower-side net";
  if (compacted_p(net)) {
    report_compacted(word);
    return net;
  }
  if (net->arity == 2 && (net->flags & NET_REDUCED_LABELSET) != 0) {
    report_error("'%s' cannot be applied to a net with a reduced labelset.\n", word);
    return net;
  }
  return oneside_fsm(0, net, 1, side);
}

// $?A: the strings that contain at most one string of A.
NETWORK *contains_at_most_one(NETWORK *net) {
  const int minimal = fsm_settings.minimal;
  NETWORK *some = contains_fsm(net, 1, minimal);
  if (some->arity != 1) {
    report_error("Negation is not defined for transducers.");
    free_network(some);
    free_network(net);
    return empty_language();
  }
  if (compacted_p(some)) report_compacted("complementation");
  else some = complement_fsm_aux(0, some, minimal);
  NETWORK *once = contains_exactly_one(net);
  if (refuse_compacted_pair(some, once, "union")) return empty_language();
  Pair pair(some, once);
  return union_fsm(pair.nv, 0, minimal);
}

uint32_t intern_in_input_encoding(const char *text, int *status) {
  uint32_t id = NO_LABEL;
  *status = fsm_context.in_encoding == CHAR_ENC_UTF_8 ? intern_utf8_symbol(&id, text) : intern_thin_symbol(&id, text);
  return id;
}

// The head of a context condition: the network that its symbol is
// defined as, else the symbol itself.
NETWORK *condition_head(uint32_t symbol) {
  NETWORK *head = defined_nets_product(symbol);
  return head != nullptr ? head : label_fsm(symbol);
}

NETWORK *concat_pair(NETWORK *a, NETWORK *b, int minimize) {
  if (refuse_compacted_pair(a, b, "concatenation")) return empty_language();
  Pair pair(a, b);
  return concat_fsm(pair.nv, 0, minimize);
}

// Parses the leading decimal digits of text; false when they do not fit
// 32 signed bits.
bool read_count(const char *text, int32_t *value) {
  int64_t number = 0;
  const char *p = text;
  while (*p >= '0' && *p <= '9') {
    number = number * 10 + (*p - '0');
    if (number > INT32_MAX) return false;
    p++;
  }
  *value = static_cast<int32_t>(number);
  return true;
}

// The blank, or the ";", handed back to the command scanner after an
// error.
void hand_back_after_error() {
  const char *token = regex_token_text();
  regex_unput(token != nullptr && token[0] == ';' ? ';' : ' ');
}

}  // namespace

// ---------------------------------------------------------------------------
// Values read from the scanner.

char *regex_copy_symbol_text() {
  char *copy = static_cast<char *>(vantle_malloc(regex_symbol_length + 1, "REGEX_VALUE"));
  memcpy(copy, regex_symbol_text, regex_symbol_length);
  copy[regex_symbol_length] = '\0';
  return copy;
}

FAT_CHAR *regex_copy_quoted_text() { return copy_fat_string(regex_quoted_string()); }

// ---------------------------------------------------------------------------
// Outcomes.

void regex_take_statement(REGEX_PARSE_STATE *state, NETWORK *net) {
  if (reserved_symbol_refusals() != state->refused_before) {
    free_network(net);
    net = nullptr;
  }
  regex_result = net;
  if (net != nullptr) update_has_flags(net);
  state->outcome = 1;
}

void regex_recover_bad_char(REGEX_PARSE_STATE *state) {
  regex_result = nullptr;
  state->outcome = regex_skip_expression() == RE_END ? 0 : 1;
}

void regex_recover_end(REGEX_PARSE_STATE *state) {
  regex_result = nullptr;
  if (regex_in == stdin && console_input_level > 0) {
    regex_set_mode(RE_LINE_SKIP);
    regex_lex();
    regex_set_mode(RE_CONFUSED);
  } else if (regex_command_line_mode) {
    regex_set_mode(RE_BETWEEN);
    while (regex_lex() != RE_END) {
    }
  }
  state->outcome = 0;
}

// ---------------------------------------------------------------------------
// Networks.

NETWORK *regex_minimal(NETWORK *net) { return fsm_settings.minimal ? min_fsm(net, 0) : net; }

NETWORK *regex_empty_string() {
  NETWORK *net = null_fsm();
  net->start->flags |= STATE_FINAL;
  return net;
}

NETWORK *regex_precedes(NETWORK *first, NETWORK *second) {
  NETWORK *joined = concat_pair(contains_fsm(first, 0, 0), contains_fsm(second, 0, 0), 0);
  return complement_net(joined, 0);
}

NETWORK *regex_product(NETWORK *upper, NETWORK *lower) {
  if (upper->arity == 1 && lower->arity == 1) return crossproduct_fsm(upper, lower, 0, 1);
  report_error("Cannot compile the product because one of the component networks\n    is a transducer");
  free_network(upper);
  if (lower != upper) free_network(lower);
  return empty_language();
}

NETWORK *regex_binary(int token, NETWORK *a, NETWORK *b) {
  const int minimal = fsm_settings.minimal;
  switch (token) {
    case RE_MINUS:
      if (refuse_compacted_pair(a, b, "minus")) return empty_language();
      return minus_fsm(a, b, 0, 0, 0);
    case RE_UPPER_MINUS: return oneside_minus_fsm(0, 0, a, b, 0);
    case RE_LOWER_MINUS: return oneside_minus_fsm(0, 1, a, b, 0);
    case RE_SHUFFLE: {
      Pair pair(a, b);
      return shuffle_fsm(pair.nv, 0, minimal);
    }
    case RE_UPPER_PRIORITY:
    case RE_LOWER_PRIORITY:
      if (refuse_compacted_pair(a, b, "priority union")) return empty_language();
      return priority_union_fsm(0, a, b, token == RE_UPPER_PRIORITY ? 0 : 1);
    case RE_INTERSECT: {
      if (refuse_compacted_pair(a, b, "intersection")) return empty_language();
      Pair pair(a, b);
      return intersect_nv(pair.nv, 0, 1);
    }
    case RE_UPPER_MERGE: return merge_fsm(a, b);
    case RE_LOWER_MERGE: return merge_fsm(b, a);
    case RE_IGNORE:
      if (refuse_compacted_pair(a, b, "ignore")) return empty_language();
      return ignore_fsm(a, b, 0, 0, 0);
    case RE_IGNORE_INSIDE: return internal_ignore(a, b);
    default:
      prog_error("regex_binary", "unknown operator %d", token);
  }
}

NETWORK *regex_unary(int token, NETWORK *net) {
  switch (token) {
    case RE_TERM_COMPLEMENT: return term_complement(net);
    case RE_STAR:
      if (compacted_p(net)) {
        report_compacted("zero-plus");
        return net;
      }
      return one_plus_fsm(optional_fsm(net, 0), 0, 0);
    case RE_PLUS:
      if (compacted_p(net)) {
        report_compacted("one-plus");
        return net;
      }
      return one_plus_fsm(net, 0, 0);
    case RE_NEGATE: return complement_net(net, 0);
    case RE_CONTAINS:
      if (compacted_p(net)) {
        report_compacted("contains");
        return net;
      }
      return contains_fsm(net, 0, 0);
    case RE_CONTAINS_ONE: return contains_at_most_one(net);
    case RE_CONTAINS_ONCE: return contains_exactly_one(net);
    case RE_UPPER_SIDE: return one_side(net, 0);
    case RE_LOWER_SIDE: return one_side(net, 1);
    case RE_INVERT: return invert_fsm(net, 0);
    case RE_REVERSE: return reverse_fsm(net, 0, 1);
    default:
      prog_error("regex_unary", "unknown operator %d", token);
  }
}

// A concatenation being read: its terms are joined a block at a time as
// the blocks fill, and the blocks in one pass when the concatenation
// ends, so that each network is walked twice and a long concatenation
// holds about the memory of its result. A network's sigma waits in label
// form: in binary form each would keep a word for every symbol id below
// its highest, so that many networks of new symbols would hold memory
// growing with the square of their count.
struct REGEX_TERMS {
  vantle::PodArray<NETWORK *> blocks{"REGEX_TERMS"};
  vantle::PodArray<NETWORK *> loose{"REGEX_TERMS"};
};

// A union being read: each alternative joins the union of those before it
// as it comes. While the result is to be minimized, the single paths that
// open the union (the words of a word list) gather in a tree instead, which
// joins the chain as its first operand when anything else comes: the
// minimal network does not depend on the shape the union had, and the
// chain still meets its operands in their order, so that a refused one
// leaves the empty network to go on from as before. For the same reason a
// ? that the union holds already joins it by the order of its arcs alone
// (UnionChain::minimized_afterwards).
struct REGEX_ALTERNATIVES {
  vantle::PathTree paths;
  vantle::UnionChain chain;
  bool past_paths = false;  // an alternative went to the chain
};

namespace {

constexpr size_t kTermBlock = 1024;

void sigma_waits(NETWORK *net) {
  if (net != nullptr && net->sigma != nullptr && net->sigma->type == ALPH_BINARY_FORM && net->sigma->len > 64)
    binary_to_label(net->sigma);
}

// The networks concatenated in order (the array emptied).
NETWORK *join_all(vantle::PodArray<NETWORK *> &nets) {
  if (nets.size() == 1) {
    NETWORK *only = nets[0];
    nets.clear();
    return only;
  }
  NV *nv = make_nv(0);
  nv->nets = static_cast<NETWORK **>(vantle_malloc(nets.size() * sizeof(NETWORK *), "MAKE_NV"));
  memcpy(nv->nets, nets.data(), nets.size() * sizeof(NETWORK *));
  nv->len = static_cast<int32_t>(nets.size());
  nets.clear();
  NETWORK *joined = concat_fsm(nv, 0, 0);
  free_nv_only(nv);
  return joined;
}

}  // namespace

REGEX_TERMS *regex_add_term(REGEX_TERMS *terms, NETWORK *net) {
  if (terms == nullptr) terms = new (vantle_malloc(sizeof(REGEX_TERMS), "REGEX_TERMS")) REGEX_TERMS;
  sigma_waits(net);
  terms->loose.push(net);
  if (terms->loose.size() == kTermBlock) {
    NETWORK *block = join_all(terms->loose);
    sigma_waits(block);
    terms->blocks.push(block);
  }
  return terms;
}

NETWORK *regex_concat_terms(REGEX_TERMS *terms) {
  if (!terms->loose.empty()) terms->blocks.push(join_all(terms->loose));
  NETWORK *result = join_all(terms->blocks);
  terms->~REGEX_TERMS();
  vantle_free(terms);
  return result;
}

REGEX_ALTERNATIVES *regex_add_alternative(REGEX_ALTERNATIVES *alternatives, NETWORK *net) {
  if (alternatives == nullptr) {
    alternatives = new (vantle_malloc(sizeof(REGEX_ALTERNATIVES), "REGEX_ALTERNATIVES")) REGEX_ALTERNATIVES;
    alternatives->chain.minimized_afterwards(fsm_settings.minimal != 0);
  }
  if (!alternatives->past_paths && fsm_settings.minimal && alternatives->paths.add(net)) return alternatives;
  alternatives->past_paths = true;
  alternatives->chain.add(alternatives->paths.finish());
  alternatives->chain.add(net);
  return alternatives;
}

NETWORK *regex_union_alternatives(REGEX_ALTERNATIVES *alternatives) {
  alternatives->chain.add(alternatives->paths.finish());
  NETWORK *result = alternatives->chain.finish();
  regex_free_alternatives(alternatives);
  return result;
}

void regex_free_alternatives(REGEX_ALTERNATIVES *alternatives) {
  if (alternatives == nullptr) return;
  alternatives->~REGEX_ALTERNATIVES();
  vantle_free(alternatives);
}

void regex_free_terms(REGEX_TERMS *terms) {
  if (terms == nullptr) return;
  for (NETWORK *net : terms->blocks) free_network(net);
  for (NETWORK *net : terms->loose) free_network(net);
  terms->~REGEX_TERMS();
  vantle_free(terms);
}

NETWORK *regex_restrict(int type, NV *contexts, NETWORK *net) { return restrict_fsm(type, contexts, net); }

NETWORK *regex_range(FAT_CHAR *range) {
  ALPH *alph = character_range_alph(nullptr, range);
  vantle_free(range);
  NETWORK *net = alph != nullptr ? alph_to_fsm(alph) : empty_language();
  free_alph(alph);
  return net;
}

NETWORK *regex_substitute(ALPH *list, uint32_t symbol, NETWORK *net) {
  return substitute_symbol_operator(list, symbol, net);
}

NETWORK *regex_re2n_var(char *number) {
  // The number is read in decimal; one that is not a number or does not
  // fit counts as outside the stack.
  int64_t position = -1;
  if (number[0] != 0 && std::strlen(number) <= 10) {
    position = 0;
    for (const char *c = number; *c != 0 && position >= 0; c++)
      position = std::isdigit(static_cast<unsigned char>(*c)) ? position * 10 + (*c - '0') : -1;
  }
  NETWORK *net = RE2N_get_var_at(re2n_current_stack, position);
  if (net == nullptr) {
    if (re2n_current_stack == nullptr)
      report_error("'.RE2N_VAR. %s': there is no current variable stack.", number);
    else
      report_error("'.RE2N_VAR. %s': the current variable stack has no network of that number.", number);
    net = empty_language();
  }
  vantle_free(number);
  return net;
}

NETWORK *regex_repeat(NETWORK *net, int32_t min, int32_t max) { return repeat_fsm(min_fsm(net, 0), min, max); }

NETWORK *regex_fewer_than(NETWORK *net, int32_t n) {
  if (n <= 0) {
    free_network(net);
    return empty_language();
  }
  return repeat_fsm(min_fsm(net, 0), 0, n - 1);
}

NETWORK *regex_more_than(NETWORK *net, int32_t n) { return repeat_more_than(net, n); }

int32_t regex_count(char *text) {
  int32_t value = 0;
  if (!read_count(text, &value)) {
    value = 0;
    report_warning("regex_parse: Positive integer expeted, got %d.", value);
  } else if (value < 1) {
    report_warning("regex_parse: Positive integer expeted, got %d.", value);
  }
  vantle_free(text);
  return value;
}

NETWORK *regex_symbol_net(uint32_t symbol) {
  if (symbol == NO_LABEL) return empty_language();
  NETWORK *defined = get_net_definition(symbol);
  if (defined != nullptr) return copy_fsm(defined);
  LABEL *label = find_label(symbol);
  if (label != nullptr && label->arity == 1 && label->type == LABEL_LIST && label->list != nullptr) {
    NETWORK *net = alph_to_fsm(label->list);
    net->defined_symbol = symbol;
    return net;
  }
  return label_fsm(symbol);
}

NETWORK *regex_label_net(uint32_t symbol) { return symbol == NO_LABEL ? empty_language() : label_fsm(symbol); }

NETWORK *regex_braces(char *text) {
  NETWORK *net = fsm_context.in_encoding == CHAR_ENC_UTF_8 ? utf8_string_to_fsm(text, 1, 0)
                                                            : latin1_string_to_fsm(text, 1, 0);
  vantle_free(text);
  return net != nullptr ? net : empty_language();
}

NETWORK *regex_list_flag(char letter, uint32_t symbol) { return list_flag_fsm(letter, symbol); }

NETWORK *regex_end_tag(uint32_t symbol) { return end_tag_fsm(symbol); }

ALPH *regex_new_symbol_list() { return make_alph(ALPH_BINARY_FORM, static_cast<int32_t>(LABEL_MAP->count)); }

ALPH *regex_add_to_symbol_list(ALPH *list, uint32_t symbol) {
  if (symbol == NO_LABEL) return list;
  if (!ordinary_label_check(symbol)) return list;
  if (symbol == EPSILON) {
    if (list->len <= 0) list = adjust_alph_size(list, 1);
    list->items[EPSILON] = 1;
    return list;
  }
  return sigma_add_to(symbol, list);
}

// A written symbol whose name the rule compilers reserve for their
// brackets and markers is refused with an error naming it: taken for
// theirs, it would silently change what a rule means. The statement is
// read to its end and then gives no network, as after a syntax error; so
// does one in which a rule compiler refused such a symbol of a network it
// was handed (a file, a definition).
uint32_t regex_intern_name(char *text) {
  if (refuse_reserved_symbol_name(text)) {
    vantle_free(text);
    return NO_LABEL;
  }
  int status = 0;
  uint32_t id = intern_in_input_encoding(text, &status);
  vantle_free(text);
  if (id == NO_LABEL || status > 1) {
    regex_error("vantle error: cannot intern symbol in function intern_literal()");
    return NO_LABEL;
  }
  return id;
}

uint32_t regex_intern_quoted(FAT_CHAR *text) {
  uint32_t id = EPSILON;
  char thin[RESERVED_NAME_ROOM];
  if (text[0] != 0 && fat_to_thin_name(thin, text, sizeof thin, 0) >= 0 && refuse_reserved_symbol_name(thin)) {
    id = NO_LABEL;
  } else if (text[0] != 0) {
    id = NO_LABEL;
    int status = intern_symbol(&id, text);
    if (id == NO_LABEL || status > 1) {
      regex_error("vantle error: cannot intern symbol in function intern_unicode()");
      id = NO_LABEL;
    }
  }
  vantle_free(text);
  return id;
}

uint32_t regex_intern_function(char *text) {
  int status = 0;
  uint32_t id = intern_in_input_encoding(text, &status);
  vantle_free(text);
  return status > 1 ? NO_LABEL : id;
}

NETWORK *regex_call(NV *arguments, uint32_t function) {
  NETWORK *net = call_user_function(arguments, function);
  return net != nullptr ? net : empty_language();
}

uint32_t regex_implode(NV *arguments) {
  const uint32_t id = implode_symbol(arguments);
  char thin[RESERVED_NAME_ROOM];
  if (id != NO_LABEL && copy_symbol_name(thin, id, sizeof thin, 0, 0) >= 0 && refuse_reserved_symbol_name(thin))
    return NO_LABEL;
  return id;
}

NETWORK *regex_explode(NV *arguments) {
  NETWORK *net = explode_fsm(arguments);
  return net != nullptr ? net : empty_language();
}

NETWORK *regex_boolean_condition(uint32_t function, NETWORK *a, NETWORK *b) {
  const int minimal = fsm_settings.minimal;
  NETWORK *either;
  if (refuse_compacted_pair(a, b, "union")) {
    either = empty_language();
  } else {
    Pair pair(a, b);
    either = union_fsm(pair.nv, 0, minimal);
  }
  return concat_pair(condition_head(function), either, minimal);
}

NETWORK *regex_context_condition(uint32_t function, NETWORK *net) {
  const int minimal = fsm_settings.minimal;
  if (function == LEFT_CONTEXT_SYMBOL || function == NON_LEFT_CONTEXT_SYMBOL) net = reverse_fsm(net, 0, minimal);
  return concat_pair(condition_head(function), net, minimal);
}

NETWORK *regex_case_call(NETWORK *net, char *side, uint32_t function) {
  apply_case_function(net, side != nullptr ? side : "both", function);
  vantle_free(side);
  return net;
}

NETWORK *regex_sigma_net(NETWORK *net, int labels) {
  ALPH *source;
  if (labels) {
    source = net->labels != nullptr ? net->labels : update_label_alphabet(net);
  } else {
    source = net->sigma != nullptr ? net->sigma : sigma(net);
  }
  NETWORK *result;
  if (source == nullptr) {
    result = label_fsm(OTHER);
  } else {
    ALPH *copy = copy_alphabet(source);
    result = alph_to_fsm(copy);
    free_alph(copy);
  }
  free_network(net);
  return result;
}

NETWORK *regex_file_net(int kind, char *name, FAT_CHAR *quoted) {
  FILE *file = regex_in;
  NETWORK *net = included_file_to_net(quoted != nullptr ? static_cast<const void *>(quoted) : name, kind,
                                      quoted != nullptr);
  vantle_free(name);
  vantle_free(quoted);
  // The file's own errors were reported and gave the empty network: the
  // enclosing expression goes on in every case.
  if (kind == RE_FILE_KIND_REGEX) regex_start_input(file, 1);
  return net;
}

// ---------------------------------------------------------------------------
// Replacement rules.

NETWORK *regex_replace(REPL_STRUCT *rules, int with_contexts) {
  rules->marker_function = marker_function;
  NETWORK *net;
  if (rules->nets == nullptr || rules->nets->len == 0) {
    free_repl_struct(rules);
    net = empty_language();
  } else {
    net = with_contexts ? parallel_replace(rules) : parallel_replace_no_context(rules);
  }
  if (marker_function_pending) {
    regex_unput(';');
    marker_function_pending = 0;
  }
  marker_function = 0;
  return net != nullptr ? net : empty_language();
}

REPL_STRUCT *regex_merge_repl(REPL_STRUCT *a, REPL_STRUCT *b) { return merge_repl_structs(a, b); }

REPL_STRUCT *regex_add_contexts(REPL_STRUCT *rules, NV *contexts, int direction) {
  return add_repl_contexts(rules, contexts, direction, 0);
}

REPL_STRUCT *regex_repl_item(NETWORK *left, NETWORK *right, int arrow) { return make_repl_item(left, right, arrow); }

void regex_free_repl(REPL_STRUCT *rules) { free_repl_struct(rules); }

NETWORK *regex_dot_bracketed(NETWORK *net, int dotted) {
  if (dotted) net->flags |= NET_DOT_BRACKETED;
  else net->flags &= ~NET_DOT_BRACKETED;
  return net;
}

NETWORK *regex_insert_clause(NETWORK *prefix, NETWORK *suffix) { return make_insert_clause(prefix, suffix); }

NETWORK *regex_marker_net() {
  const uint32_t marker = insert_marker_id();
  NETWORK *before = regex_empty_string();
  NETWORK *after = regex_empty_string();
  sigma_add_to(marker, before->sigma);
  sigma_add_to(marker, after->sigma);
  NV *nv = make_nv(0);
  nv_push_back(nv, before);
  nv_push_back(nv, label_fsm(marker));
  nv_push_back(nv, after);
  NETWORK *net = concat_fsm(nv, 0, 1);
  free_nv_only(nv);
  return net;
}

NV *regex_context(NETWORK *left, NETWORK *right) {
  NV *nv = make_nv(0);
  nv_push_back(nv, left);
  nv_push_back(nv, right);
  return nv;
}

// ---------------------------------------------------------------------------
// The interface.

int regex_parse(void) {
  if (regex_result != nullptr) free_network(regex_result);
  regex_result = nullptr;
  REGEX_PARSE_STATE state = {0, reserved_symbol_refusals()};
  int status = regex_parse_statement(&state);
  // Each refused symbol is an error of the statement.
  fsm_settings.regex_error_count += static_cast<int32_t>(reserved_symbol_refusals() - state.refused_before);
  int value = status == 0 ? state.outcome : status;
  if (fsm_settings.name_nets && regex_result != nullptr && regex_current_source != nullptr &&
      regex_current_source->path != nullptr) {
    vantle::TextBuffer text("REGEX_SOURCE", regex_current_source->path);
    char line[32];
    snprintf(line, sizeof line, ":%lld", static_cast<long long>(regex_current_source->line_count));
    text.append(line);
    FAT_STRING fat = fsm_context.in_encoding == CHAR_ENC_UTF_8 ? utf8_thin_to_fat(text.c_str())
                                                                : thin_to_fat(text.c_str());
    add_string_prop(regex_result, SOURCE, fat);
  }
  return value;
}

int regex_error(const char *message) {
  regex_result = nullptr;
  const char *token = regex_token_text();
  if (token == nullptr) token = "";
  if (regex_current_source != nullptr && regex_current_source->path != nullptr) {
    report_warning("Regex error at %s on line %lld in '%s'", token,
                   static_cast<long long>(regex_current_source->line_count) + 1, regex_current_source->path);
  } else {
    report_warning("Regex error (%s) at %s", message, token);
  }
  regex_set_mode(RE_ERROR_SKIP);
  if (regex_hand_back) hand_back_after_error();
  fsm_settings.regex_error_count++;
  if (fsm_settings.regex_error_count > fsm_settings.max_regex_errors) {
    report_warning("too many errors (%d): trying to terminate processing", fsm_settings.regex_error_count);
    regex_set_mode(RE_STOPPED);
    if (console_input_level > 0 && regex_in == stdin && regex_hand_back) regex_unput(' ');
  }
  return 1;
}

NETWORK *lenient_compose(NETWORK *a, NETWORK *b) {
  if (compacted_p(a) || compacted_p(b)) {
    free_network(a);
    if (b != a) free_network(b);
    report_compacted("lenient composition");
    return empty_language();
  }
  Pair pair(copy_fsm(a), b);
  NETWORK *composed = compose_fsm(pair.nv, 0, 1, 0, 1, 0);
  return priority_union_fsm(1, composed, a, 0);
}
