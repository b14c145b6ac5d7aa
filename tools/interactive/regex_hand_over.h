// The command scanner's hand-over to the regular-expression scanner: the
// source through which that scanner reads the text lent to it (a string
// source, the command stream shared with it, or a file source naming the
// script), and what the command scanner needs to take the rest back.
#ifndef VANTLE_TOOLS_INTERACTIVE_REGEX_HAND_OVER_H
#define VANTLE_TOOLS_INTERACTIVE_REGEX_HAND_OVER_H

#include "compilers/regex_scanner.h"

struct IY_SOURCE;

enum LendKind { LEND_NONE, LEND_SHARED, LEND_FILE, LEND_STRING };

// The hand-over's state, in one record.
struct IY_HAND_OVER {
  LendKind kind = LEND_NONE;  // the hand-over in progress
  REGEX_SOURCE source;        // a string source lent (LEND_STRING)
  REGEX_SOURCE *previous = nullptr;
  // The expression scanner's file source for a script: it names the script
  // and the line in that scanner's messages. It stays pushed from one
  // expression of the script to the next (a push copies the path and sets
  // up a buffer) and goes when the script's source closes or restarts, or
  // another source lends a line.
  REGEX_SOURCE file_source;
  REGEX_SOURCE *file_source_previous = nullptr;
  IY_SOURCE *file_source_owner = nullptr;
  long first_line = -1;  // the end of the lent text's first line, when the command scanner resumes there
  int lines_before = 0;  // the expression scanner's line count when the text was lent
};
extern IY_HAND_OVER iy_hand_over;

void drop_file_source(void);
// Ends the hand-over in progress; a file source stays pushed (file_source).
void end_hand_over(void);
// Lends the text, read from the source (null: standard input), to the
// expression scanner, sharing the command stream with the current
// buffer's fill and interactive flags where no string or file source
// serves.
void lend_text_to_regex(IY_SOURCE *source, const char *text, int fill, int interactive);

#endif
