// Where the command scanner's lines come from, outside the generated
// scanner: its chain of sources, the console line being handed to it, the facts learnt about
// the stream lines are read from, the prompt, and the streams of the
// sources it reads.
#ifndef VANTLE_TOOLS_INTERACTIVE_INTERFACE_INPUT_H
#define VANTLE_TOOLS_INTERACTIVE_INTERFACE_INPUT_H

#include <cstddef>
#include <cstdio>

#include "tools/interactive/interface_text.h"

// Kinds of source.
enum IY_SOURCE_KIND {
  IY_SOURCE_CONSOLE = 0,
  IY_SOURCE_FILE = 1,
  IY_SOURCE_PIPE = 2,
  IY_SOURCE_STRING = 3,
};

struct yy_buffer_state;

// One input source; the chain's head is the current source.
struct IY_SOURCE {
  yy_buffer_state *buffer;  // the scanner's buffer for this source
  char *buffer_text;        // start of that buffer's text when opened
  IY_SOURCE *previous;      // current again when this one closes
  long position;            // characters of this source lent to the regular-expression scanner
  int line;                 // line ends read so far in this source
  char *path;               // owned copy of the file name or command, or null
  FILE *stream;             // file, pipe or standard input; null for strings
  int kind;                 // IY_SOURCE_KIND
};

// The scanner's state that the parser and the command loop read and set
// lives in kelvo's state record (kelvo_state.h). console_prompting is 1
// while commands come from the console of an interactive run: prompts are
// shown, and a line end is echoed at the end of input. Set through
// iy_set_console_prompting, which keeps the regular-expression scanner's
// console level in step.
extern int console_prompting;
void iy_set_console_prompting(int on);
// The prompt the line editor shows for the next line it reads (copied;
// null or "" for none). Cleared after each line read.
void iy_set_prompt(const char *prompt);
// The current source's line number.
int iy_line_number(void);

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
  FILE *failed = nullptr;  // a stream whose failed read was reported (forgotten with the stream)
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
// than 0). A read error with nothing read ends the input there after its
// report ("*** Read error on 'NAME': CAUSE."), with status 1 and the error
// flag raised.
int read_stream_line(FILE *in, char *buffer, int max_size);

// Closes the source's stream, unless it is standard input or none.
void close_stream(IY_SOURCE *source);

// An empty answer to a yes-or-no question: 1 at the third in a row (taken
// as no), else 0 after asking again.
int empty_answer(void);

#endif
