// The console line editor of the interactive programs.
//
// console_readline prints a prompt and reads one line. At a terminal it
// reads raw keys (raw mode is held only while it runs, see
// platform/terminal.h) and lets the user edit the line:
//   Ctrl-A, Ctrl-E       cursor to the start, to the end
//   Left, Right          one position, within the line
//   Backspace (or DEL)   deletes the character before the cursor
//   Ctrl-D, Delete       delete the character under the cursor
//   Ctrl-K               deletes from the cursor to the end
//   Ctrl-T               exchanges the characters before and after the one
//                        under the cursor (0 < cursor < length - 1)
//   Up, Down             recall history lines
//   Tab                  completes the word before the cursor
//   Return, Line feed    finish the line
//   Ctrl-C               abandons the line (the result is null)
// Any other key below 256 is inserted while the line holds fewer than
// LINE_EDITOR_MAX_LENGTH characters; other extended keys (Home, End, ...)
// are ignored. Output is flushed after every key. A line reading exactly
// "ok_ibn" prints "Q-KEYSMITH\n" and the line is read again.
//
// When standard input is not a terminal, the prompt is printed and one
// plain line is read whole, whatever its length (a script's long file name
// is never cut), a carriage return before its line feed is dropped, and the
// result is null at end of input.
//
// Completion (Tab) first asks the completion hook; when there is none, or it
// gives null, the word is completed as a file name (completion_list.h),
// after the file-name expander hook (when installed) has expanded it. A
// completion that would make the line longer than LINE_EDITOR_MAX_LENGTH
// leaves the line as it was and rings the bell.
#ifndef VANTLE_CORE_LINE_EDITOR_H
#define VANTLE_CORE_LINE_EDITOR_H

#include "core/vantle_api.h"

// The most characters a line typed at a terminal holds.
constexpr int LINE_EDITOR_MAX_LENGTH = 1023;

// The history of lines that Up and Down recall. The program allocates the
// array of `size` slots (zeroed) and sets `size`; the lines in it are owned
// by the history. Without an array nothing is stored or recalled.
struct LINE_HISTORY {
  char **lines;   // the slots, or null: no history
  int size;       // number of slots (50 in the programs)
  int count;      // lines held, in lines[0..count)
  int position;   // the history cursor that Up and Down move
  int direction;  // last history key: 0 none, 1 Up, 2 Down
};

// A completion hook: the word under completion (a copy), and its start and
// end positions in the line. Returns a null-terminated array of candidate
// lines allocated with vantle_malloc (each text too, the editor frees them
// all), or null to let file-name completion run.
typedef char **(*COMPLETION_HOOK)(const char *word, int start, int end);

// A candidate generator for build_completion_list: the text of state 0, 1,
// 2, ... (a new text from vantle_malloc), null when there are no more.
typedef char *(*COMPLETION_GENERATOR)(const char *word, int state);

// Expands a file name before it is completed ("~/x" to the home directory's
// "x"); returns a new text from vantle_malloc, or null to leave the name as
// typed. Installed by the text-input module at library start-up.
typedef char *(*FILE_NAME_EXPANDER)(const char *name);

VANTLE_BEGIN_DECLS

VANTLE_API extern LINE_HISTORY line_history;
// The program's completion hook; null: file names only.
VANTLE_API extern COMPLETION_HOOK completion_hook;
// The file-name expander; null: names are completed as typed.
VANTLE_API extern FILE_NAME_EXPANDER file_name_expander;

// Prints prompt (null: none) and reads one line as described above. Returns
// a new text (vantle_free) without its line end, or null when Ctrl-C was
// pressed or input ended (end of file, a read error, a hung-up terminal).
VANTLE_API char *console_readline(const char *prompt);

// Appends a copy of a non-empty line to the history while it holds fewer
// lines than its size; a full history keeps its earliest lines. A slot that
// still holds an old line is freed first. Null line or no array: nothing.
VANTLE_API void add_history_line(const char *line);

// Frees every history line (the array stays); count, position and
// direction become 0.
VANTLE_API void clear_history(void);

// For completion hooks: asks generator for candidates with states 0, 1,
// 2, ... until it gives null. A candidate is taken when it extends, without
// regard to case, the text of the line being edited from the word's start
// to the line's end; it is stored as the line's text before the word
// followed by the candidate. Dropped candidates are freed. Outside an
// editing call the line is taken to be the word itself. Returns a
// null-terminated array (vantle_malloc, as are its texts), or null when no
// candidate was taken or word or generator is null.
VANTLE_API char **build_completion_list(const char *word, COMPLETION_GENERATOR generator);

// The line being edited, for completion hooks that look at more than the
// word; null outside a console_readline call.
VANTLE_API const char *console_line_text(void);

// A new copy of text (vantle_free); null for a null text. Exhausted memory
// ends the process like every allocation of the library.
VANTLE_API char *copy_thin_string(const char *text);

VANTLE_END_DECLS

#endif
