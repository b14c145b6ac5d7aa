// Regular expressions from strings and files, and the file operators of
// the regular-expression language.
//
// compile_regex_string compiles one expression held in a string (for the
// lexicon compiler, user-defined functions and compile-replace). The file
// operators make a network from a file named inside an expression: "@"
// (or "@bin") a binary network file, "@re" a file of expressions (their
// union), "@txt" a word list, "@stxt" spaced text, "@pl" a prolog file,
// "@lx" a lexicon source file.
//
// Every function here saves the scanner state it changes and restores it
// before returning, so that a file or a string can be read while the
// scanner is in the middle of another expression. A nested parse counts
// its own syntax errors: the enclosing count is kept and put back.
// Function expansions and "@re" files share one nesting counter; past
// regex_nesting_limit nested parses the construct reports an error and
// yields the empty network.
//
// Results are new networks (or vectors) owned by the caller. One thread.
#ifndef VANTLE_COMPILERS_REGEX_INPUT_H
#define VANTLE_COMPILERS_REGEX_INPUT_H

#include <cstddef>
#include <cstdio>

#include "compilers/regex_scanner.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Nested parses (function expansions and "@re" files) allowed at once.
VANTLE_API extern const int regex_nesting_limit;

// Compiles text as one expression (";" appended unless it ends in one):
// the network, or null after any syntax error (reported as a warning) or
// an empty text. The scanner's switches, the verbose setting and the
// enclosing parse's error count are kept.
VANTLE_API NETWORK *compile_regex_string(const char *text);
// text with ";" appended unless its last non-blank character is ";" (a
// new string, the caller's).
VANTLE_API char *copy_regex_string(const char *text);
// 1 when, scanning back from the end of text[0 .. length), a ";" comes
// before any character that is not white space.
VANTLE_API int ends_in_semicolon_p(const char *text, size_t length);

// "@", "@re", "@txt", "@stxt", "@pl" or "@lx" for the kinds 0 to 5,
// "@unknown" for any other.
VANTLE_API const char *file_operator_name(int kind);

// The value of a file operator: name is a fat string when quoted is set
// (a path over 500 bytes is refused), else a text. Never null: every
// failure is reported and gives the empty network.
VANTLE_API NETWORK *included_file_to_net(const void *name, int kind, int quoted);
// The first network of a binary file (a warning when there are more),
// or the empty network after an error.
VANTLE_API NETWORK *binary_file_first_net(const char *path);
// The union of the expressions of a file (the one network itself when
// there is one), or the empty network after an error. A file already
// being read further out is refused.
VANTLE_API NETWORK *regex_file_to_net(const char *path);
// The networks of the expressions of an open file, in order, or null when
// the file is null, looks binary or had a syntax error (one failed
// expression fails the file). Each end of the expressions gives a null
// slot: an "END;" line where it stands, and the end of the file after the
// last network, so that the vector always ends in a null slot (an empty
// file gives that slot alone). The stream stays the caller's: it is left
// open, also in an application that has parsed nothing before (the
// scanner is started then), and the caller closes it. The error count
// starts at 0 and is left with the errors of this file; the console level
// and the scanner's switches are put back.
VANTLE_API NV *parse_regex_file(FILE *file, const char *path);
// The first network of a prolog file, or the empty network after an
// error.
VANTLE_API NETWORK *prolog_file_first_net(const char *path, FILE *file);
// Opens a text file for the operator kind through the include path,
// refusing a binary file, and switches the input encoding to the file's;
// null after an error (and the error count set to 1). The caller closes
// with fclose_text_file and the two encodings.
VANTLE_API FILE *open_included_text_file(int kind, const char *path, int *saved, int *detected);
// Returns the scanner to previous (1) or, without one, to standard input
// (0); closing is the source storage being left.
VANTLE_API int restore_regex_input(REGEX_SOURCE *closing, REGEX_SOURCE *previous);
// 1 when path is being read by an enclosing "@re".
VANTLE_API int regex_file_open_p(const char *path);
// Parses the next statement of the scanner's input (the caller sets the
// scanner's mode and sources first) and hands its network over: the
// network, or null after a syntax error or when the block ended without
// a statement. *status (when status is not null) is 1 when more input may
// follow, 0 when the block ended, 2 when the parser's stack overflowed.
// With command_line set, a syntax error at the end of the block drops the
// rest of the block (an expression written on a command line).
VANTLE_API NETWORK *regex_next_network(int command_line, int *status);

VANTLE_END_DECLS

// Enters one nested parse: false (nothing entered) when the limit is
// reached, and from then on until the outermost nested parse is left, so
// that a function whose body calls it twice is not expanded two to the
// limit's power times. *first is true for the refusal that reached the
// limit (its caller reports it), false for those that follow. Every true
// is matched by regex_leave_nesting.
bool regex_enter_nesting(bool *first);
void regex_leave_nesting();

#endif
