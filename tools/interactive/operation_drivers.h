// The operation drivers of kelvo: the routines that take networks off the
// current stack, hand them to an operation, a test or a printer of the
// library, and push the result.
//
// Every driver leaves the stack as it was when its operation fails: the
// operands stay on the stack while the operation runs (it is called with
// copy 1, which keeps them on every path) and are freed only once a
// result is in hand. An operation has failed when it returns null or
// reports an error (delivered_error_count moves); its result is then
// dropped and the command is marked failed.
//
// The drivers read the current command's entry for its name (messages)
// and class (the timing line is given for class 4 only).
#ifndef VANTLE_TOOLS_INTERACTIVE_OPERATION_DRIVERS_H
#define VANTLE_TOOLS_INTERACTIVE_OPERATION_DRIVERS_H

#include <cstdio>
#include <ctime>

#include "core/net_vector.h"
#include "core/network.h"

struct FSM_CONTEXT;
struct IY_REQUEST;

// One network in, one out; copy is always 1 here.
using IY_UNARY_OPERATION = NETWORK *(*)(NETWORK *net, int copy, int minimize, FSM_CONTEXT *context);
// Two networks in (the top, then the second), one out; both kept.
using IY_BINARY_OPERATION = NETWORK *(*)(NETWORK *top, NETWORK *second, int minimize);
// The whole stack in, top first, one network out; the networks kept.
using IY_STACK_OPERATION = NETWORK *(*)(NV *nets, int minimize, int flag_mode);
using IY_TEST_2 = int (*)(NETWORK *a, NETWORK *b);

void iy_unary_op(IY_UNARY_OPERATION operation, FSM_CONTEXT *context);
void iy_binary_op(IY_BINARY_OPERATION operation);
void iy_stack_op(IY_STACK_OPERATION operation);
// Tests the top network against each of the others: "1, (0=NO,1=YES)"
// when every test holds, else "0, (0=NO,1=YES)" (and, with assert and
// quit-on-fail ON, the abort flag).
void iy_test_2_op(IY_TEST_2 test);

// 1 when the top limit networks (all for -1) are neither virtual,
// compacted nor vectorized; else the reason on standard error and 0.
int iy_check_applicable(const char *name, int limit);
// "<command>: " and the time since start (and bytes/sec when bytes > 0).
void iy_report_time(const char *command, time_t start, long bytes);

// Query codes of iy_print_or_test_net.
enum IY_QUERY {
  IY_PRINT_NET = 0,
  IY_PRINT_SIZE = 1,
  IY_PRINT_SIGMA = 2,
  IY_PRINT_LABELS = 3,
  IY_PRINT_FLAGS = 4,
  IY_PRINT_LABEL_TALLY = 5,
  IY_INSPECT_NET = 6,
  IY_TEST_LOWER_BOUNDED = 7,
  IY_TEST_UPPER_BOUNDED = 8,
  IY_TEST_LOWER_UNIVERSAL = 9,
  IY_TEST_UPPER_UNIVERSAL = 10,
  IY_PRINT_SIGMA_TALLY = 13,
  IY_PRINT_LONGEST_STRING_SIZE = 14,
  IY_TEST_NON_NULL = 15,
  IY_TEST_NULL = 16,
  IY_PRINT_LONGEST_STRING = 17,
  IY_COLLECT_EPSILON_LOOPS = 18,
  IY_WRITE_DOT = 19,
  IY_PRINT_SHORTEST_STRING_SIZE = 20,
  IY_PRINT_SHORTEST_STRING = 21,
  IY_PRINT_ARC_TALLY = 22,
};

// Runs a query on net (nothing for null) with out as its output.
void iy_print_or_test_net(NETWORK *net, int code, FILE *out);
// Words of a side (0 upper, 1 lower, 2 pairs), at most count (0 all).
void iy_print_words(FILE *out, long count, int side, NETWORK *net);
void iy_print_random_words(NETWORK *net, FILE *out, int count, int side);
// side_word "upper", "lower" or anything else for both.
void iy_print_sigma_word_tally(const char *side_word, NETWORK *net, FILE *out);

// Applies stack 0's top network up (direction 1) or down (0): to word when
// it is not empty, else to each line of input (a file or command output
// when given, else the current source) up to a line "END;" or the end of
// input. The results go to output_file when given, else standard output.
// callback handles one input.
void iy_apply_input(int direction, const IY_REQUEST *input, const char *output_file, const char *word,
                    const char *prompt, void (*callback)(const char *word));
// Applies the bound network to one input and prints its results, or
// "???" when there are none.
void iy_apply_and_print(const char *word);
// Frees the apply context (at exit).
void iy_release_apply(void);

#endif
