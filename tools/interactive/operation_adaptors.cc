/*
 * Fits library operations on one network to the single call shape of the one-network driver,
 * taking what else they need from iy_op_arg, iy_op_list and iy_state, which must be set
 * beforehand. The pointer returned carries the outcome: the operand itself means it stays in
 * place, another pointer means a replacement. The flag elimination and the substitutions test the
 * operand before a copy is made, so a refusal has nothing to free. Compile-replace learns only
 * afterwards that nothing was done and then discards its copy.
 */
#include "tools/interactive/operation_adaptors.h"

#include <cstdio>
#include <cstring>

#include "calculus/compact.h"
#include "calculus/flag_elimination.h"
#include "calculus/minimize.h"
#include "calculus/sigma_other.h"
#include "calculus/splice.h"
#include "calculus/substitute.h"
#include "compilers/compile_replace.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/fat_string.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/order.h"
#include "core/prop_text.h"
#include "core/props.h"
#include "formats/definitions.h"
#include "formats/text_input.h"
#include "tools/interactive/command_entry.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/operation_drivers.h"
#include "tools/interactive/stack_table.h"

// Null is a valid value: properties() takes it as "stdin", and the other readers replace it before
// passing the word on.
const char *iy_op_arg = nullptr;
ALPH *iy_op_list = nullptr;

namespace {

// The network an adaptor works on: the operand under copy 0, a copy of it
// under copy 1.
NETWORK *working_net(NETWORK *net, int copy) { return copy ? copy_fsm(net) : net; }

// A null result passes through untouched, so a failed operation can be handed on without a test at
// the call.
NETWORK *minimized(NETWORK *net, int minimize) { return minimize && net != nullptr ? min_fsm(net, 0) : net; }

// "No occurrences of symbol 'x' in the network.", the command failed.
NETWORK *no_occurrences(NETWORK *net, const char *kind, uint32_t id) {
  printf("No occurrences of %s '", kind);
  fflush(stdout);
  print_label(id, stdout, 1);
  fputs("' in the network.\n", stdout);
  iy_mark_failed();
  return net;
}

// The length of the list chooses the wording: null or empty reports eliminated paths, one item is
// shown by name, and three labels give "Substituted 3 labels for 'x'." The word is used only for
// several items, so callers pass the plural.
void report_substitution(const ALPH *list, const char *word, uint32_t replaced) {
  if (!fsm_settings.verbose) return;
  const int count = list != nullptr ? list->len : 0;
  if (list == nullptr || count == 0) {
    fputs("Eliminated all paths containing '", stdout);
  } else if (count == 1) {
    ALPH_ITERATOR iterator;
    start_alph_iterator(&iterator, list);
    fputs("Substituted '", stdout);
    print_label(next_alph_item(&iterator), stdout, 1);
    fputs("' for '", stdout);
  } else {
    printf("Substituted %d %s for '", count, word);
  }
  print_label(replaced, stdout, 1);
  fputs("'.\n", stdout);
}

// Reads attribute-value lines from a stream, counting what it took.
int read_properties_from(FILE *stream, void *target) {
  // The target travels untyped through iy_lend_stream, so it must be the NETWORK that properties()
  // hands over; the compiler cannot check this.
  read_net_properties(stream, static_cast<NETWORK *>(target));
  return read_net_properties_line_count();
}

// Chooses between a named file, the console and the lines of the running script. The network is
// edited in place and comes back in every case; failure shows only in the command status.
NETWORK *properties(NETWORK *net) {
  const char *source = iy_op_arg != nullptr ? iy_op_arg : "stdin";
  if (strcmp(source, "stdin") != 0) {
    int saved = 0, detected = 0;
    // saved and detected carry state from the open to the close, so both calls must use the same
    // pair.
    FILE *file = fopen_text_file(source, &saved, &detected);
    if (file == nullptr) {
      iy_mark_failed();
      return net;
    }
    read_net_properties(file, net);
    fclose_text_file(file, source, saved, detected);
    return net;
  }
  if (console_prompting) {
    fputs("Use ^D to terminate input.\n", stdout);
    fflush(stdout);
    read_net_properties(stdin, net);
    // Typing the end of input leaves the end-of-file mark set on stdin; unless it is cleared,
    // later commands could not be read from the console.
    clearerr(stdin);
    // These lines were read past the command source, so its line number is advanced by hand.
    if (iy_state.current_source != nullptr) iy_state.current_source->line += read_net_properties_line_count();
    return net;
  }
  iy_lend_stream(read_properties_from, net);
  return net;
}

}  // namespace

NETWORK *iy_compact_sigma(NETWORK *net, int copy, int, FSM_CONTEXT *) {
  NETWORK *result = working_net(net, copy);
  // Works in place, so under copy 1 it must be given the copy and not the operand.
  compact_sigma(result);
  return result;
}

NETWORK *iy_cleanup_net(NETWORK *net, int copy, int minimize, FSM_CONTEXT *) {
  // The copy flag goes to the library call; using working_net here as well would make a second
  // copy that nobody frees.
  return cleanup_fst(net, copy, minimize);
}

NETWORK *iy_label_net(NETWORK *net, int copy, int, FSM_CONTEXT *) {
  // The new network is built before the operand is freed, because the label alphabet belongs to
  // the operand.
  NETWORK *result = alph_to_fsm(net->labels);
  if (!copy) free_network(net);
  return result;
}

NETWORK *iy_sigma_net(NETWORK *net, int copy, int, FSM_CONTEXT *) {
  // Uses single symbols where iy_label_net uses whole labels: for an arc a:b this gives a and b,
  // not the pair.
  NETWORK *result = alph_to_fsm(sigma(net));
  if (!copy) free_network(net);
  return result;
}

NETWORK *iy_twosided_flags(NETWORK *net, int copy, int, FSM_CONTEXT *) {
  return flag_diacritics_two_sided(working_net(net, copy));
}

void iy_name_net_prompt(NETWORK *net) {
  add_networkname_prop(iy_op_arg != nullptr ? iy_op_arg : "", net);
  print_net_name(net, stdout);
  fputs("\n", stdout);
}

// Ignores copy and returns the operand, which tells the driver that the network was changed in
// place.
NETWORK *iy_name_net(NETWORK *net, int, int, FSM_CONTEXT *) {
  iy_name_net_prompt(net);
  return net;
}

NETWORK *iy_sort_net(NETWORK *net, int, int, FSM_CONTEXT *) {
  // States that share an arc list would all be reordered by sorting one of them, so such a network
  // is refused before anything is touched.
  if (net->flags & NET_SHARED_ARC_LISTS) {
    fputs("Cannot reorder arcs when arcs are shared.\n", stdout);
    iy_mark_failed();
    return net;
  }
  const bool upper = (net->flags & NET_UPPER_SEQUENTIALIZED) != 0;
  ARC_COMPARISON comparison = arc_label_cmp;
  // The left flag is tested first and wins if both are set. A right bimachine with the upper flag
  // gets upper_arc_id_cmp; without either bimachine flag the upper flag has no effect and
  // arc_label_cmp stays.
  if (net->flags & NET_LEFT_BIMACHINE) {
    comparison = upper ? upper_arc_cmp : lower_arc_cmp;
  } else if (net->flags & NET_RIGHT_BIMACHINE) {
    comparison = upper ? upper_arc_id_cmp : lower_arc_id_cmp;
  }
  return reorder_arcs(net, comparison);
}

NETWORK *iy_add_properties(NETWORK *net, int, int, FSM_CONTEXT *) { return properties(net); }

NETWORK *iy_read_properties(NETWORK *net, int, int, FSM_CONTEXT *) {
  free_prop_list(net);
  return properties(net);
}

NETWORK *iy_eliminate_flag(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context) {
  const char *word = iy_op_arg != nullptr ? iy_op_arg : "";
  FAT_STRING name = context != nullptr && context->in_encoding == CHAR_ENC_UTF_8 ? utf8_thin_to_fat(word)
                                                                                   : thin_to_fat(word);
  uint32_t attribute = 0;
  // A word that cannot be converted gets status 1 and so ends in the same refusal as an attribute
  // the network lacks.
  const int status = name != nullptr ? intern_symbol_in_map(name, ATTRIBUTE_MAP, &attribute) : 1;
  // Only the interned number is needed from here on; the message below prints the original word.
  vantle_free(name);
  if (status != 0 || !flag_attribute_occurs_in_p(net, static_cast<int32_t>(attribute))) {
    printf("Flag attribute '%s' does not occur in the network.\n", word);
    iy_mark_failed();
    return net;
  }
  return eliminate_flag_attribute_with_inserted(working_net(net, copy), static_cast<int32_t>(attribute), minimize);
}

NETWORK *iy_substitute_symbol(NETWORK *net, int copy, int minimize, FSM_CONTEXT *) {
  const uint32_t symbol = iy_state.op_id;
  // Epsilon needs its own test: it qualifies if the network is not marked epsilon-free, or if it
  // is one side of a pair, as in a:0.
  const bool qualified =
      sigma_member(sigma(net), symbol) ||
      (symbol == EPSILON && (!(net->flags & NET_EPSILON_FREE) || symbol_in_pair_labels_p(EPSILON, net->labels)));
  if (!qualified) return no_occurrences(net, "symbol", symbol);
  NETWORK *result = substitute_symbol(net, iy_op_list, symbol, copy, 0, 0);
  result = minimized(result, fsm_settings.minimal);
  report_substitution(iy_op_list, "symbols", symbol);
  return minimized(result, minimize);
}

NETWORK *iy_substitute_label(NETWORK *net, int copy, int, FSM_CONTEXT *) {
  const uint32_t label = iy_state.op_id;
  // Looks for the label as a whole, so a symbol that occurs only inside pairs does not qualify.
  const bool qualified = sigma_member(net->labels, label) || (label == EPSILON && !(net->flags & NET_EPSILON_FREE));
  if (!qualified) return no_occurrences(net, "label", label);
  NETWORK *result = substitute_label(iy_op_list, working_net(net, copy), label);
  report_substitution(iy_op_list, "labels", label);
  return result;
}

NETWORK *iy_substitute_defined(NETWORK *net, int copy, int minimize, FSM_CONTEXT *) {
  const uint32_t label = iy_state.op_id;
  NETWORK *definition = get_net_definition(iy_state.op_name);
  if (definition == nullptr) {
    fputs("Symbol '", stdout);
    fflush(stdout);
    print_label(iy_state.op_name, stdout, 0);
    fputs("' is undefined.\n", stdout);
    iy_mark_failed();
    return net;
  }
  if (!sigma_member(sigma(net), label)) return no_occurrences(net, "symbol", label);
  // A transducer cannot stand on one side of a pair: putting x:y for b in a:b would leave three
  // symbols for two sides.
  if (definition->arity > 1 && symbol_in_pair_labels_p(label, net->labels)) {
    fputs("Symbol '", stdout);
    fflush(stdout);
    print_label(iy_state.op_name, stdout, 0);
    fputs("' names a transducer and '", stdout);
    print_label(label, stdout, 0);
    fputs("' occurs in a symbol pair.\nCannot substitute.\n", stdout);
    iy_mark_failed();
    return net;
  }
  NETWORK *target = working_net(net, copy);
  ALPH *alphabet = sigma(target);
  // The label is taken out while the definition is expanded, so that unknown symbols in it are not
  // expanded to the very symbol being replaced. With a and b in sigma and b replaced, only a is
  // considered. It must be back before the substitution runs.
  sigma_remove_from(alphabet, label);
  NETWORK *inserted = expand_other(definition, alphabet, 1);
  sigma_add_to(label, sigma(target));
  NETWORK *result = substitute_net_for_symbol(label, inserted, target, 0, fsm_settings.minimal, 0);
  if (fsm_settings.verbose) {
    fputs("Substituted network '", stdout);
    fflush(stdout);
    print_label(iy_state.op_name, stdout, 0);
    fputs("' for '", stdout);
    print_label(label, stdout, 0);
    fputs("'.\n", stdout);
  }
  return minimized(result, minimize);
}

NETWORK *iy_compile_replace(NETWORK *net, int copy, int, FSM_CONTEXT *) {
  NETWORK *target = working_net(net, copy);
  NETWORK *result = compile_and_replace_self(target, iy_state.op_id == 1 ? 1 : 0, fsm_settings.minimal,
                                             fsm_settings.retokenize);
  // The same pointer coming back is the sign that nothing was compiled.
  if (result != target) return result;
  // Nothing to compile: the command fails and the operand stays.
  iy_mark_failed();
  // Under copy 1 the result is the unused copy, which is freed here; under copy 0 it is the
  // operand itself and must survive.
  if (copy) {
    free_network(result);
    return net;
  }
  return result;
}

// Does the depth and applicability checks itself; complaints go to stderr, so out receives nothing
// but the name. Reading the first network is valid only after the depth check.
void iy_print_name(FILE *out) {
  if (iy_stack_size() == 0) {
    fprintf(stderr, "'%s' requires a net.\n", iy_state.current_command != nullptr ? iy_state.current_command->name : "");
    iy_mark_failed();
    return;
  }
  if (!iy_check_applicable(iy_state.current_command != nullptr ? iy_state.current_command->name : "", 1)) {
    iy_mark_failed();
    return;
  }
  print_net_name(iy_state.current_stack->nets->nets[0], out);
  fputs("\n", out);
}
