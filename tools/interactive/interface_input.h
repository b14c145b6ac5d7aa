// Where the command scanner's lines come from, outside the generated
// scanner: the console line being handed to it, the facts learnt about
// the stream lines are read from, the prompt, and the streams of the
// sources it reads.
#ifndef VANTLE_TOOLS_INTERACTIVE_INTERFACE_INPUT_H
#define VANTLE_TOOLS_INTERACTIVE_INTERFACE_INPUT_H

#include <cstddef>
#include <cstdio>

#include "tools/interactive/interface_text.h"

struct IY_SOURCE;

// The line input's state, in one record.
struct IY_LINE_INPUT {
  Text prompt_text;      // the prompt for the next console line
  Text pending;          // the rest of a console line not yet given to the scanner
  size_t pending_at = 0;
  // Whether the stream that lines are read from is a terminal or a regular
  // file, asked once per stream rather than once per line; forgotten
  // whenever a source opens or closes (a stream record may be reused).
  FILE *stream = nullptr;
  bool terminal = false;
  bool regular = false;
};
extern IY_LINE_INPUT iy_line_input;

bool reading_terminal(FILE *stream);
// Whether the stream is a regular file (asked once per stream too).
bool reading_regular_file(FILE *stream);
void forget_line_stream(void);

// Reads more input for the current buffer from in (the scanner's stream):
// at a terminal with the line editor on, one edited line (kept whole: what
// does not fit waits for the next refill); otherwise bytes up to and
// including a line feed.
int read_line_input(FILE *in, char *buffer, int max_size);
// Bytes of the stream up to and with a line feed, at most max_size (more
// than 0). A read error with nothing read is fatal.
int read_stream_line(FILE *in, char *buffer, int max_size);

// Closes the source's stream, unless it is standard input or none.
void close_stream(IY_SOURCE *source);

// An empty answer to a yes-or-no question: 1 at the third in a row (taken
// as no), else 0 after asking again.
int empty_answer(void);

#endif
