/*
 * Runs kelvo's commands against the network stack: operations that replace networks, tests and
 * listings that leave the stack alone, and apply. An operation driver checks depth and
 * applicability, notes the error count, calls the operation, and pops operands only once
 * usable_result accepts the outcome, so a failure leaves the stack as it was. Listings are
 * composed on the shared scratch page, which must be reset before each use. Apply keeps its
 * context and output stream in file-wide variables that iy_apply_input sets up before it calls
 * back for each word.
 */
#include "tools/interactive/operation_drivers.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "calculus/analysis.h"
#include "calculus/apply.h"
#include "calculus/path_index.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "calculus/reverse.h"
#include "calculus/subtract.h"
#include "calculus/words.h"
#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/lab_vector.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_page.h"
#include "core/net_summary.h"
#include "core/output_buffer.h"
#include "core/page.h"
#include "core/page_print.h"
#include "core/string_buffer.h"
#include "core/traversal.h"
#include "formats/dot_output.h"
#include "formats/text_input.h"
#include "lib/program/output_check.h"
#include "tools/interactive/command_entry.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/net_inspector.h"
#include "tools/interactive/settings.h"
#include "tools/interactive/stack_table.h"

namespace {

// The apply context, made on the first apply and reused.
APPLY_CONTEXT *apply_context = nullptr;
// Set by iy_apply_input while a command runs and null between commands, so iy_apply_and_print can
// work only as its callback.
FILE *apply_output = nullptr;

const char *command_name(void) { return iy_state.current_command != nullptr ? iy_state.current_command->name : ""; }

// The start of the timing of an operation command, 0 when none is taken.
time_t timer_start(void) {
  // Zero means "not timed", which lets timer_report decide from the start value alone, even if the
  // setting changes while the command runs.
  if (!fsm_settings.use_timer || iy_state.current_command == nullptr) return 0;
  if (iy_state.current_command->entry_class != IY_OPERATION_COMMANDS) return 0;
  return time(nullptr);
}

void timer_report(time_t start) {
  if (start != 0) iy_report_time(command_name(), start, 0);
}

// A result that the driver may keep: not null, and no error reported while
// the operation ran. A refused result is freed (unless it is an operand).
bool usable_result(NETWORK *result, long errors_before, NV *operands) {
  // An error reported on the way disqualifies even a non-null result: a count of 3 before and 4
  // after means refusal.
  if (result != nullptr && delivered_error_count() == errors_before) return true;
  bool operand = false;
  // Operands are recognised by pointer. They are still on the stack at this point, so freeing one
  // would leave a dangling entry there.
  for (int i = 0; operands != nullptr && i < operands->len; i++) operand = operand || operands->nets[i] == result;
  if (result != nullptr && !operand) free_network(result);
  iy_mark_failed();
  return false;
}

// Takes the top count networks off the current stack and frees them,
// except keep.
void drop_operands(int count, NETWORK *keep) {
  // Popping does not free, so an operand that is also the result can be spared here and pushed
  // again by the caller. If a binary operation returns its second operand, only the first is
  // freed.
  for (int i = 0; i < count; i++) {
    NETWORK *net = iy_pop();
    if (net != nullptr && net != keep) free_network(net);
  }
}

// Must come before any access to the first network of the stack; iy_check_applicable does not
// replace it, since it accepts an empty stack.
bool has_nets(int count) {
  if (iy_stack_size() >= count) return true;
  if (count == 1) {
    fprintf(stderr, "'%s' requires a net.\n", command_name());
  } else {
    fprintf(stderr, "'%s' requires %d nets.\n", command_name(), count);
  }
  iy_mark_failed();
  return false;
}

// While it lives, the page spills to out (standard output for null) as its
// lines are completed: a long listing is written a page at a time instead
// of being held whole.
class SpilledListing {
 public:
  // The page must be reset before this or before anything is added to it, or text from an earlier
  // listing would be written too.
  SpilledListing(PAGE *page, FILE *out) { spill_page(page, out != nullptr ? out : stdout); }
  // Ends the spilling on every way out of the scope. The call names no page, so two listings
  // should not be alive at once.
  ~SpilledListing() { spill_page(nullptr, nullptr); }
  SpilledListing(const SpilledListing &) = delete;
  SpilledListing &operator=(const SpilledListing &) = delete;
};

// Writes the page to out, ending its line unless it ends in one.
void print_net_page(PAGE *page, FILE *out) {
  const char *separator = page->line_sep != nullptr ? page->line_sep : "\n";
  const size_t length = strlen(separator);
  // The length test keeps the comparison from starting before the text. For "abc" and a newline,
  // length 4, the comparison starts at offset 3 and matches, so no line is added; an empty page
  // gets a line end.
  if (page->length < length || strcmp(page->text + page->length - length, separator) != 0) new_page_line(page);
  print_page(out != nullptr ? out : stdout, page);
}

void print_verdict(int value, FILE *out) {
  fputs(value ? "1 (1 = TRUE, 0 = FALSE)\n" : "0 (1 = TRUE, 0 = FALSE)\n", out);
}

// The lower side is universal: ?* minus the lower language is empty.
// Runs under the network's label map and makes the previous one current
// again.
int lower_universal_p(NETWORK *net) {
  SYMBOL_MAP *previous = LABEL_MAP;
  if (net->label_map != nullptr) set_label_map(net->label_map);
  // A one-sided network is copied so that minus_fsm does not work on the network being queried.
  NETWORK *side = net->arity > 1 ? lower_fsm(net, 1, 1) : copy_fsm(net);
  NETWORK *difference = minus_fsm(sigma_star_fsm(), side, 0, 0, 1);
  // Emptiness is read from the start state alone: not final and without arcs. This depends on the
  // difference having no dead paths, since an arc leading nowhere would count as a missing string.
  // A null difference gives "not universal".
  const int universal = difference != nullptr && difference->start != nullptr &&
                        (difference->start->flags & STATE_FINAL) == 0 && difference->start->arcs == nullptr;
  if (difference != nullptr) free_network(difference);
  // The previous map comes back only after the last work on the networks that were built under the
  // other one.
  if (set_label_map(previous) != 0) report_error("Cannot set label map to a non-existing label map.");
  return universal;
}

int string_size(NETWORK *net, int side, int longest) {
  // State data is cleared on both sides of the walk, so it neither meets marks from an earlier
  // traversal nor leaves its own to a later one.
  clear_state_data(net);
  const int size = extreme_string_size(net->start, side, 0, fsm_settings.obey_flags, longest);
  clear_state_data(net);
  return size;
}

void print_string_sizes(NETWORK *net, int code, FILE *out) {
  const int longest = code == IY_PRINT_LONGEST_STRING_SIZE ? 1 : 0;
  // With two sides, both sizes are printed with a heading; a one-sided network gets the bare
  // number, for example "5", measured as side 1.
  if (net->arity > 1) {
    fprintf(out, "Upper side: %d\n", string_size(net, 0, longest));
    fputs(longest ? "Lower side: " : "Lower_side: ", out);
  }
  fprintf(out, "%d\n", string_size(net, 1, longest));
}

void print_extreme_strings(NETWORK *net, int code, FILE *out) {
  PAGE *page = scratch_page();
  // Appends to the page without resetting it, so the heading of a side has to be on the page
  // before the call.
  auto side_string = [&](int side) {
    if (code == IY_PRINT_LONGEST_STRING) {
      longest_string_to_page(page, side, net);
    } else {
      shortest_string_to_page(page, side, net);
    }
  };
  if (net->arity > 1) {
    reset_page(page);
    string_to_page(page, "Upper side: ", 0);
    side_string(0);
    print_net_page(page, out);
    // The first side has already been printed; without this reset it would appear again in front
    // of the second.
    reset_page(page);
    string_to_page(page, "Lower side: ", 0);
  } else {
    reset_page(page);
  }
  side_string(1);
  print_net_page(page, out);
}

// Serves both sides with one table, which it leaves empty for the next call.
void print_side_loops(NETWORK *net, int side, LAB_VECTOR_TABLE *table, FILE *out) {
  if (collect_side_loops(net, side, table) && table->used > 0) {
    // A full table means there may be more loops than it could hold, hence "The first 10"; with 4
    // of 10 slots used the heading says "The 4".
    printf("The%s %d %s side loops:\n", table->used >= table->vector_count ? " first" : "", table->used,
           side == 0 ? "upper" : "lower");
    print_lab_vectors(table, out);
    fputs("\n", out);
  }
  for (int i = 0; i < table->vector_count; i++) {
    free_lab_vector(table->vectors[i]);
    // The null keeps the final free_lab_vectors from meeting a vector that is already freed.
    table->vectors[i] = nullptr;
  }
  table->used = 0;
}

void collect_epsilon_loops(NETWORK *net, FILE *out) {
  LAB_VECTOR_TABLE *table =
      static_cast<LAB_VECTOR_TABLE *>(vantle_calloc(1, sizeof(LAB_VECTOR_TABLE), "MAKE_LAB_VECTOR_TABLE"));
  // Must equal the number of slots allocated below, because print_side_loops clears the table by
  // this count.
  table->vector_count = 10;
  table->vector_length = 10;
  table->vectors = static_cast<LAB_VECTOR **>(vantle_calloc(10, sizeof(LAB_VECTOR *), "MAKE_LAB_VECTOR"));
  {
    // The braces limit the changed print setting to the two listings.
    vantle::SettingsScope spaced;
    spaced.set(&FSM_SETTINGS::print_space, 1);
    print_side_loops(net, 0, table, out);
    print_side_loops(net, 1, table, out);
  }
  free_lab_vectors(table);
}

void word_to_page(const char *word, void *target) {
  // The target passes through print_fsm_words untyped: this callback needs a PAGE and
  // word_to_stream a FILE, so callback and target must be changed together.
  PAGE *page = static_cast<PAGE *>(target);
  string_to_page(page, word, 0);
  new_page_line(page);
}

void word_to_stream(const char *word, void *target) {
  FILE *stream = static_cast<FILE *>(target);
  fputs(word, stream);
  fputs("\n", stream);
}

// Returns true when the caller must stop. The command is marked failed even when the warning is
// not shown; iy_apply_input passes null on purpose to report an empty stack.
bool no_net_found(NETWORK *net) {
  if (net != nullptr) return false;
  if (fsm_settings.verbose) report_warning("No net found.");
  iy_mark_failed();
  return true;
}

}  // namespace

// Returns 1 if none of the examined networks is refused, and prints the reason for the first that
// is. It does not mark the command as failed; that is left to the caller.
int iy_check_applicable(const char *name, int limit) {
  NV *nets = iy_state.current_stack->nets;
  // A negative limit means the whole stack, and a larger one is cut to its depth: on five
  // networks, limit 2 examines two, while -1 or 9 examines five.
  const int count = nets == nullptr ? 0 : (limit < 0 || limit > nets->len ? nets->len : limit);
  for (int i = 0; i < count; i++) {
    NETWORK *net = nets->nets[i];
    if (net == nullptr) continue;
    const char *reason = nullptr;
    // The first matching reason wins, so a network both virtual and compacted is reported as
    // virtual. The command name matters twice: "compact" gets no advice to uncompact, and
    // "unvectorize net" may take a vectorized network.
    if ((net->flags & NET_VIRTUAL) != 0) {
      reason = "a virtual net.\n";
    } else if ((net->flags & NET_COMPACTED) != 0) {
      reason = strcmp(name, "compact") == 0 ? "a compacted net.\n" : "a compacted net.\n    Please use 'uncompact' first.\n";
    } else if ((net->flags & NET_HAS_ARC_VECTORS) != 0 && strcmp(name, "unvectorize net") != 0) {
      reason = "a vectorized net\n";
    }
    if (reason != nullptr) {
      fprintf(stderr, "*** Error: Cannot apply '%s' to %s", name, reason);
      return 0;
    }
  }
  return 1;
}

void iy_report_time(const char *command, time_t start, long bytes) {
  fsm_printf("%s: ", command);
  // The time itself goes to stderr; without the flush it could appear before the command name
  // still buffered for stdout.
  fflush(stdout);
  PAGE *page = scratch_page();
  reset_page(page);
  const time_t end = time(nullptr);
  time_to_page(page, end, start);
  const long seconds = static_cast<long>(end - start);
  // The clock counts whole seconds, so a run within one second has no rate; this also prevents a
  // division by zero. 3000 bytes in 2 seconds give 1500 bytes/sec.
  if (bytes > 0 && seconds > 0) {
    char rate[64];
    snprintf(rate, sizeof rate, " %ld bytes/sec", bytes / seconds);
    string_to_page(page, rate, 0);
  }
  print_net_page(page, stderr);
}

void iy_unary_op(IY_UNARY_OPERATION operation, FSM_CONTEXT *context) {
  if (!has_nets(1)) return;
  if (!iy_check_applicable(command_name(), 1)) {
    iy_mark_failed();
    return;
  }
  NETWORK *net = iy_state.current_stack->nets->nets[0];
  const time_t start = timer_start();
  const long errors = delivered_error_count();
  // Asks for copy 1, because the operand is still on the stack and must remain intact if the
  // result is refused.
  NETWORK *result = operation(net, 1, fsm_settings.minimal, context);
  // Wraps the one operand as a vector, so that usable_result does not free it when an operation
  // returns it after reporting an error.
  NV operands = {1, &net};
  if (!usable_result(result, errors, &operands)) return;
  if (result == net) {
    // Changed in place: it stays where it is.
    if (fsm_settings.verbose) print_net_size(stdout, net);
  } else {
    // The result is known to be a different network here, so nothing has to be spared.
    drop_operands(1, nullptr);
    iy_push(result);
  }
  timer_report(start);
}

void iy_binary_op(IY_BINARY_OPERATION operation) {
  if (!has_nets(2)) return;
  if (!iy_check_applicable(command_name(), 2)) {
    iy_mark_failed();
    return;
  }
  NV *nets = iy_state.current_stack->nets;
  const long errors = delivered_error_count();
  NETWORK *result = operation(nets->nets[0], nets->nets[1], fsm_settings.minimal);
  // Points into the live stack array, so it is valid only until the first pop.
  NV operands = {2, nets->nets};
  if (!usable_result(result, errors, &operands)) return;
  // The operation may return one of its operands; that one is popped but not freed, and then
  // pushed as the result.
  drop_operands(2, result);
  iy_push(result);
}

void iy_stack_op(IY_STACK_OPERATION operation) {
  if (!has_nets(1)) return;
  if (!iy_check_applicable(command_name(), -1)) {
    iy_mark_failed();
    return;
  }
  const time_t start = timer_start();
  NV *nets = iy_state.current_stack->nets;
  const long errors = delivered_error_count();
  NETWORK *result = operation(nets, fsm_settings.minimal, fsm_settings.flag_is_epsilon);
  if (!usable_result(result, errors, nets)) return;
  // The depth is passed by value before the first pop, so the loop covers the original stack
  // although popping shortens it.
  drop_operands(nets->len, result);
  iy_push(result);
  timer_report(start);
}

// Compares the top network with each one below and stops at the first "no": for A, B and C it
// tests A with B, then A with C, but not B with C. The stack is left alone, and a "no" is an
// answer, not a failed command; it raises the error flag only if both assert_tests and
// quit_on_fail are on.
void iy_test_2_op(IY_TEST_2 test) {
  if (!has_nets(2)) return;
  if (!iy_check_applicable(command_name(), -1)) {
    iy_mark_failed();
    return;
  }
  NV *nets = iy_state.current_stack->nets;
  for (int i = 1; i < nets->len; i++) {
    if (!test(nets->nets[0], nets->nets[i])) {
      fputs("0, (0=NO,1=YES)\n", stdout);
      if (fsm_settings.assert_tests && fsm_settings.quit_on_fail) fsm_settings.error_flag = 1;
      return;
    }
  }
  fputs("1, (0=NO,1=YES)\n", stdout);
}

namespace {

// The queries that describe the network on a page: printed, true; false
// for the other codes.
bool print_page_query(NETWORK *net, int code, FILE *out) {
  PAGE *page = scratch_page();
  // Spilling ends when the function returns, also for a code it does not handle, so the caller can
  // go on to use the same scratch page for other output.
  SpilledListing spilled(page, out);
  switch (code) {
    case IY_PRINT_NET:
      // Such a network cannot be listed, so its flags go to out instead. The query still counts as
      // handled, which keeps the caller from trying the code again.
      if ((net->flags & NET_PEMBLOR_COMPRESSED) != 0) {
        fputs("Can't print a net having this format...\n", stderr);
        print_net_flags(out, net);
        return true;
      }
      reset_page(page);
      network_to_page(net, page);
      print_net_page(page, out);
      return true;
    case IY_PRINT_SIZE:
      reset_page(page);
      net_size_to_page(net, page);
      print_net_page(page, out);
      return true;
    case IY_PRINT_SIGMA:
      reset_page(page);
      sigma_to_page(net, page);
      print_net_page(page, out);
      return true;
    case IY_PRINT_LABELS:
      reset_page(page);
      labels_to_page(net, page);
      print_net_page(page, out);
      return true;
    case IY_PRINT_LABEL_TALLY:
      reset_page(page);
      arc_label_tally_to_page(net, page);
      print_net_page(page, out);
      return true;
    case IY_PRINT_SIGMA_TALLY:
      reset_page(page);
      arc_symbol_tally_to_page(net, page);
      print_net_page(page, out);
      return true;
    case IY_PRINT_ARC_TALLY:
      reset_page(page);
      arc_tally_to_page(net, page);
      print_net_page(page, out);
      return true;
    case IY_PRINT_FLAGS:
      reset_page(page);
      net_name_to_page(net, page);
      net_flags_to_page(page, net);
      // Printed as composed, without the line end that print_net_page may add.
      print_page(out, page);
      return true;
    default:
      return false;
  }
}

}  // namespace

// Answers one query about a network without touching the stack. Page listings are tried first; in
// the switch below, the cases that break share the verdict printing at the end, while those that
// return have done their own output.
void iy_print_or_test_net(NETWORK *net, int code, FILE *out) {
  if (net == nullptr) return;
  if (out == nullptr) out = stdout;
  // Only these codes are let through for a virtual network; a new query is refused for one until
  // its code is added here.
  if ((net->flags & NET_VIRTUAL) != 0 && code != IY_PRINT_NET && code != IY_PRINT_SIZE && code != IY_PRINT_SIGMA &&
      code != IY_PRINT_FLAGS && code != IY_INSPECT_NET) {
    report_error("This command cannot be applied to a virtual net.");
    return;
  }
  if (print_page_query(net, code, out)) return;
  const bool compacted = (net->flags & NET_COMPACTED) != 0;
  int verdict = -1;
  switch (code) {
    case IY_TEST_LOWER_BOUNDED:
      if (compacted) {
        fputs("Can't check for epsilon cycles in a compacted network.\n", stderr);
        return;
      }
      print_verdict(linearbounded_p(1, net), out);
      return;
    case IY_TEST_UPPER_BOUNDED:
      verdict = linearbounded_p(0, net);
      break;
    case IY_TEST_LOWER_UNIVERSAL:
      if (compacted) {
        report_error("Cannot apply '%s' to a compacted net. Please uncompact first.", "test universal");
        verdict = 0;
      } else {
        verdict = lower_universal_p(net);
      }
      break;
    case IY_TEST_UPPER_UNIVERSAL:
      verdict = universal_side_p(net, nullptr, 0);
      break;
    case IY_TEST_NON_NULL:
      verdict = !null_fsm_p(net);
      break;
    case IY_TEST_NULL:
      verdict = null_fsm_p(net);
      break;
    case IY_PRINT_LONGEST_STRING_SIZE:
    case IY_PRINT_SHORTEST_STRING_SIZE:
      print_string_sizes(net, code, out);
      return;
    case IY_PRINT_LONGEST_STRING:
    case IY_PRINT_SHORTEST_STRING:
      print_extreme_strings(net, code, out);
      return;
    case IY_COLLECT_EPSILON_LOOPS:
      collect_epsilon_loops(net, out);
      return;
    case IY_INSPECT_NET:
      inspect_net(net);
      return;
    case IY_WRITE_DOT:
      write_dot(out, net, fsm_settings.interactive, fsm_settings.verbose);
      return;
    default:
      return;
  }
  print_verdict(verdict, out);
  // A TRUE verdict leaves the error flag alone; a FALSE one passes on the quit_on_fail setting,
  // and only while assert_tests is on.
  if (verdict == 0 && fsm_settings.assert_tests) set_error_flag(fsm_settings.quit_on_fail);
}

// Prints words of one side, to the page for standard output or straight to the stream for a file.
// Formats that cannot be walked this way are turned off before index_net prepares the network.
void iy_print_words(FILE *out, long count, int side, NETWORK *net) {
  if (no_net_found(net)) return;
  if ((net->flags & NET_PEMBLOR_COMPRESSED) != 0) {
    fputs("Can't process this network format.\n", stderr);
    return;
  }
  if ((net->flags & NET_COMPACTED) != 0) {
    print_compacted_net(net);
    return;
  }
  if ((net->flags & NET_HAS_ARC_VECTORS) != 0) {
    fputs("Cannot print words from a vectorized net.\n", stderr);
    return;
  }
  index_net(net);
  const char *separator = fsm_settings.print_space ? " " : nullptr;
  int64_t words = 0;
  if (out == nullptr || out == stdout) {
    PAGE *page = scratch_page();
    reset_page(page);
    SpilledListing spilled(page, stdout);
    // A count of zero or less is passed on as -1, so 0 does not mean "print nothing".
    print_fsm_words(net, 1, count > 0 ? count : -1, side, separator, &words, page, fsm_settings.quote_special,
                    fsm_settings.obey_flags, fsm_settings.show_flags, word_to_page);
    // Writes what is still on the page, while the spilling is in force until the end of this
    // block.
    print_page(stdout, page);
  } else {
    print_fsm_words(net, 1, count > 0 ? count : -1, side, separator, &words, out, fsm_settings.quote_special,
                    fsm_settings.obey_flags, fsm_settings.show_flags, word_to_stream);
  }
}

void iy_print_random_words(NETWORK *net, FILE *out, int count, int side) {
  if (no_net_found(net)) return;
  if ((net->flags & NET_HAS_ARC_VECTORS) != 0) {
    fputs("Cannot print words from a vectorized net.\n", stderr);
    iy_mark_failed();
  }
  PAGE *page = scratch_page();
  reset_page(page);
  // A null out means standard output, here for the spilled lines as well as for the last part
  // printed below.
  SpilledListing spilled(page, out);
  random_words_to_page(page, side, net, count);
  print_page(out != nullptr ? out : stdout, page);
}

void iy_print_sigma_word_tally(const char *side_word, NETWORK *net, FILE *out) {
  // Stays 2 for a null word or one that is neither "upper" (0) nor "lower" (1).
  int side = 2;
  if (side_word != nullptr && strcmp(side_word, "upper") == 0) side = 0;
  if (side_word != nullptr && strcmp(side_word, "lower") == 0) side = 1;
  if (no_net_found(net)) return;
  PAGE *page = scratch_page();
  reset_page(page);
  SpilledListing spilled(page, out);
  word_label_tally_to_page(side, net, page);
  print_net_page(page, out);
}

// Handles one word and needs apply_context with its network in place and apply_output open, as
// iy_apply_input leaves them.
void iy_apply_and_print(const char *word) {
  APPLY_CONTEXT *context = apply_context;
  if ((context->network->flags & NET_PEMBLOR_COMPRESSED) != 0) {
    report_warning("iy_apply_and_print: Unsupported network format");
  }
  // Initialised again for each word, so that no word starts from the state its predecessor left.
  init_apply_context(context, &fsm_context);
  // The output is the side opposite the input: direction 0 prints side 1, the lower one, and any
  // other direction prints side 0, the upper. With print_pairs on, 2 is chosen whatever the
  // direction.
  context->output_side = fsm_settings.print_pairs ? 2 : (context->direction ? 0 : 1);
  // The application is not attempted if the word cannot be set as input. Either failure marks the
  // command and prints no result.
  if (set_apply_input_string(context, word) != 0 || apply_to_net(context) != APPLY_OK) {
    iy_mark_failed();
    return;
  }
  // A return of 0 means that no result was printed, and the question marks take its place.
  if (print_string_buffer(apply_output, context->result_text) == 0) fputs("???\n", apply_output);
}

namespace {

// Applies callback to each line up to the end mark "END;" or the end of
// the input, prompting at the console; a line read from an input file is
// echoed with verbose ON. The time taken with use-timer ON.
void apply_lines(bool console, bool from_file, FILE *out, const char *prompt, void (*callback)(const char *word)) {
  const time_t start = fsm_settings.use_timer ? time(nullptr) : 0;
  // Counts the words without their line ends and without the end mark: "walk" and "talked" make 10
  // bytes.
  long bytes = 0;
  for (;;) {
    if (console) {
      if (fsm_settings.line_editor && isatty(STDIN_FILENO) == 1) {
        iy_set_prompt(prompt);
      } else {
        print_if_interactive(prompt);
      }
    }
    // The line belongs to this loop and is freed on each path, so the callback must not keep the
    // pointer.
    char *line = iy_read_body_line();
    if (line == nullptr) break;
    if (strcmp(line, "END;") == 0) {
      vantle_free(line);
      break;
    }
    if (from_file && fsm_settings.verbose) fprintf(out, "\n%s\n", line);
    bytes += static_cast<long>(strlen(line));
    callback(line);
    vantle_free(line);
  }
  // Withdraws the prompt from the line editor, or it would still be there when the next command is
  // read.
  if (console) iy_set_prompt(nullptr);
  if (start != 0) iy_report_time(command_name(), start, bytes);
}

}  // namespace

// Applies the top network of IY_STACK[0] to a given word, or to lines from the opened input or the
// current source. A non-empty word takes precedence, and input is then not opened. Both streams
// are closed again on the paths that opened them, and a failure along the way marks the command.
void iy_apply_input(int direction, const IY_REQUEST *input, const char *output_file, const char *word,
                    const char *prompt, void (*callback)(const char *word)) {
  NV *nets = IY_STACK[0].nets;
  if (nets == nullptr || nets->len == 0) {
    no_net_found(nullptr);
    return;
  }
  // The input is opened first: the output file is created (or emptied)
  // only for a command that can run.
  const bool from_lines = word == nullptr || word[0] == '\0';
  IY_SOURCE source;
  IY_SOURCE *previous = nullptr;
  int saved = 0, detected = 0;
  bool opened = false;
  if (from_lines && input != nullptr) {
    // The caller's request is const, so the stream is filled in on a copy.
    IY_REQUEST request = *input;
    if (input->kind == IY_SOURCE_FILE) request.stream = fopen_text_file(input->text, &saved, &detected);
    if (input->kind != IY_SOURCE_FILE || request.stream != nullptr) previous = iy_open_source(&source, &request);
    opened = previous != nullptr;
    if (!opened) {
      if (input->kind == IY_SOURCE_FILE && request.stream != nullptr) {
        // The file was opened but no source was made of it, so the encoding settings changed by
        // the open have to be put back here; close_input acts only on an opened source.
        restore_input_encoding(saved, detected, fsm_settings.verbose);
      }
      iy_mark_failed();
      return;
    }
  }
  // Used after a failed output open and at the normal end. Clearing the flag makes a second call
  // do nothing, so the previous source is not restored twice.
  auto close_input = [&]() {
    if (!opened) return;
    iy_close_source(previous, &source);
    if (input->kind == IY_SOURCE_FILE) restore_input_encoding(saved, detected, fsm_settings.verbose);
    opened = false;
  };
  FILE *out = stdout;
  if (output_file != nullptr) {
    out = fopen(output_file, "wb");
    if (out == nullptr) {
      perror(output_file);
      close_input();
      iy_mark_failed();
      return;
    }
  }
  apply_output = out;
  // Made before the direction and network are set, and kept for later commands; the steps below
  // replace what the last command left in it.
  if (apply_context == nullptr) apply_context = init_apply_context(nullptr, &fsm_context);
  APPLY_CONTEXT *context = apply_context;
  // What was derived from an earlier network is forgotten: that network
  // may be gone and another made in its cells.
  context->network = nullptr;
  init_apply_net(context);
  context->direction = direction;
  select_apply_match_tables(direction);
  NETWORK *net = nets->nets[0];
  update_has_flags(net);
  init_apply_context(context, &fsm_context);
  context->network = net;
  // Failure falls through instead of returning, so that the input, the solution tree and the
  // output file are still released below.
  if (init_apply_net(context) != 0) {
    iy_mark_failed();
  } else if (!from_lines) {
    callback(word);
  } else {
    // Prompts only when the lines are typed at the console; lines from an opened source are echoed
    // instead if verbose is on.
    apply_lines(!opened && console_prompting, opened, out, prompt, callback);
  }
  close_input();
  if (context->solution_tree != nullptr) {
    free_solution_tree(context->solution_tree);
    // The context outlives this command, so a pointer left here would lead the next one to a freed
    // tree.
    context->solution_tree = nullptr;
  }
  if (out != stdout) {
    if (fsm_settings.verbose) printf("Closing output file '%s'\n", output_file);
    // Buffered output may fail to be written only at the close, for example on a full disk, so the
    // result of closing decides whether the command succeeded.
    if (!close_output_checked(out, false)) {
      // Taken at once, because the flush and the printing that follow may change errno.
      const int cause = errno;
      fflush(stdout);
      fprintf(stderr, "%s\n", write_error_message(output_file, cause));
      iy_mark_failed();
    }
  }
  apply_output = nullptr;
}

// Resetting the pointer lets a later iy_apply_input make a new context instead of using the freed
// one.
void iy_release_apply(void) {
  free_apply_context(apply_context);
  apply_context = nullptr;
}
