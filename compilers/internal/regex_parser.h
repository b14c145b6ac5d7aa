// The regular-expression parser.
//
// regex_parse reads tokens from the regular-expression scanner
// (regex_scanner.h) until one statement (an expression and its ";", or a
// lone ";") or the end of the expression block has been recognised, runs
// the action of every construct on the way (the calculus, the compound
// operators, the replacement and restriction compilers, definitions,
// user-defined functions, the built-in functions and the file operators)
// and leaves the statement's network in regex_result. Nothing past the
// ";" is read, so two statements on one line take two calls.
//
// The parser is pure: a file operator ("@re") or a user-function call
// runs a nested parse from inside an action. Values that point into the
// scanner's storage (symbol texts, quoted strings) are copied when they
// are read, and every value on the parser's stack has a destructor, so
// error recovery and stack overflow release what they pop.
//
// Ownership: the caller takes the network out of regex_result and clears
// the slot. One thread; everything here is process-wide.
#ifndef VANTLE_COMPILERS_INTERNAL_REGEX_PARSER_H
#define VANTLE_COMPILERS_INTERNAL_REGEX_PARSER_H

#include <cstdint>

#include "core/network.h"
#include "core/vantle_api.h"

// Codes of the replace arrows ("->" 0 ... "@<" 9, "<@" -1; the optional
// forms add 10, "(<@)" is -11), the context directions ("||" 0, "//" 1,
// two backslashes 2, backslash slash 3), the restriction types ("=>" 0,
// "<=" 1, "<=>" 2) and the file operators ("@" 0, "@re" 1, "@txt" 2,
// "@stxt" 3, "@pl" 4, "@lx" 5).
enum REGEX_FILE_KIND {
  RE_FILE_KIND_BINARY = 0,
  RE_FILE_KIND_REGEX = 1,
  RE_FILE_KIND_TEXT = 2,
  RE_FILE_KIND_SPACED_TEXT = 3,
  RE_FILE_KIND_PROLOG = 4,
  RE_FILE_KIND_LEXICON = 5,
};

struct RE2N_VAR_STACK;

VANTLE_BEGIN_DECLS

// The network of the last statement parsed, or null. A new parse frees a
// network still lying here before it starts; regex_error clears it
// without freeing.
VANTLE_API extern NETWORK *regex_result;
// The function name written around the insert marker of the replacement
// being read (F( ... )), or 0; marker_function_pending is set with it.
VANTLE_API extern uint32_t marker_function;
VANTLE_API extern int marker_function_pending;
// The stack whose networks ".RE2N_VAR. n" copies; null unless a caller
// sets it.
VANTLE_API extern RE2N_VAR_STACK *re2n_current_stack;
// Set by the interactive tool while it compiles an expression written on
// a command line: after a syntax error at the end of the block the rest
// of the block is read and dropped.
VANTLE_API extern int regex_command_line_mode;

// Parses one statement. Returns 1 when a statement was read (its network
// in regex_result; after a syntax error the slot is empty) and more input
// may follow, 0 when the block ended (RE_END) without a statement or an
// error recovery reached the end of the block, 2 when the parser's stack
// passed 10,000 entries ("memory exhausted"). The caller sets the
// scanner's mode and sources first. With name-nets ON a network read
// from a source with a path gets the property SOURCE "path:line".
VANTLE_API int regex_parse(void);

// Reports a syntax error: "Regex error at TOKEN on line N in 'PATH'" when
// the current source has a path, else "Regex error (MESSAGE) at TOKEN";
// clears regex_result (without freeing), puts the scanner into
// RE_ERROR_SKIP, hands a ";" or a blank back when regex_hand_back is on,
// and counts the error. Past max_regex_errors: "too many errors (%d):
// trying to terminate processing" and the scanner stops (RE_STOPPED), so
// that later parses return 0. Returns 1.
VANTLE_API int regex_error(const char *message);

// A .O. B: every pair of the composition of A and B, plus every pair of A
// whose upper string is no upper string of the composition; minimized.
// Both consumed. A compacted operand: both freed, the compacted refusal
// with "lenient composition", the empty network.
VANTLE_API NETWORK *lenient_compose(NETWORK *a, NETWORK *b);

VANTLE_END_DECLS

#endif
