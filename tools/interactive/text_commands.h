// Text, AT&T and prolog commands of kelvo: where their input comes from,
// where the networks go, and what is refused.
//
// Readers push onto the current stack ("read text", "read spaced-text",
// "read dovric", "read att") or onto the Standard stack ("read prolog");
// "write text", "write spaced-text" and "write att" write the top network
// of the Standard stack, "write prolog" the current stack. Failures mark
// the command failed and leave the stacks as they were.
#ifndef VANTLE_TOOLS_INTERACTIVE_TEXT_COMMANDS_H
#define VANTLE_TOOLS_INTERACTIVE_TEXT_COMMANDS_H

#include <cstdio>

#include "core/network.h"

struct IY_REQUEST;

// The text readers.
enum IY_TEXT_READER {
  IY_READ_WORDS = 0,    // a word list
  IY_READ_SPACED = 1,   // spaced text
  IY_READ_LEXICON = 2,  // lexicon source
  IY_READ_PROLOG = 3,   // prolog clauses
};

// The input that a redirection names: standard input (kind console, or a
// file named "-"), a text file (its encoding declaration honoured) or a
// command's output. 0 with *stream set, or 9 when nothing could be opened.
// *saved and *detected are the encodings to restore on closing.
int iy_open_text_input(const IY_REQUEST *input, FILE **stream, int *saved, int *detected);
// Runs one reader on the redirected input, or, without one, on the lines
// that follow the command in a script (up to a line "END;" or the end of
// the script, read through the command scanner so that nothing is seeked
// and the line count follows), or on the console after instructions.
// Returns 0, or 9 when the input could not be opened.
int iy_read_text_from_console(int reader, const IY_REQUEST *input);
// arity 1 or 2; output_symbols and state_names may be null.
void iy_read_att(const char *source, int arity, const char *symbols, const char *output_symbols,
                 const char *state_names);
// output_symbols may be null.
void iy_write_att(const char *target, const char *symbols, const char *output_symbols);
// The network "write text" (spaced 0) or "write spaced-text" (1) would
// write: the top of the standard stack, when there is one, it has no loop
// and (as a word list) every label can be written; else null, the reason
// reported and the command failed.
NETWORK *iy_text_net(int spaced);
// spaced 0 word list, 1 spaced text; out null: nothing is written.
void iy_write_text(int spaced, FILE *out);
// The networks of the current stack, the top first, as prolog clauses.
void iy_write_prolog(FILE *out);

#endif
