// The command shell that dovric and pellar stand on.
//
// A program installs its commands (install_cmd) after tool_shell_start
// and reads them with read_cmd (the console) or takes words itself from a
// script. Commands take no parameter lists: each argument is asked for,
// and an ask first takes the next word of the command's own line and
// prompts only when none is left. The shell keeps its own cursor over the
// current line; the asks come in three kinds:
//   shell_ask_word    the next word of the line, else a prompted line's
//                     first word (an empty answer is null);
//   shell_ask_rest    the rest of the line, else a prompted line;
//   shell_ask_line    a prompted line, never taken from the command line;
//   shell_read_line   a fresh line of standard input, never taken from
//                     the command line.
// End of input is an empty answer at a terminal: nothing loops or waits.
// In a batch (answers not from a terminal) a question that meets the end
// of input fails its command: "No answer to "QUESTION": end of input." on
// standard output, the error flag raised when quit-on-fail is ON, and
// shell_answer_ended() is 1 until the next command line is set, so that
// the command stops rather than going on with its default.
//
// With completion ON, console lines are read with the line editor, whose
// Tab completes command names at the start of the line, and are kept in a
// history of at most 50 lines (frozen once full). The history file lives
// in HOME (the working directory when HOME is unset), is created with mode
// 0600 and is read and written only when standard input is a terminal; it
// is saved to a new file beside it (mode 0600) renamed over it, so that a
// symbolic link in its place is replaced, never written through. A history
// file that is there but could not be read (it does not open, a read
// fails, or it holds a NUL byte: no text) is reported at the first read
// and never written: the session starts with an empty history.
//
// All state is process-wide (one shell per process, one thread). Lines
// and names are as long as they are: nothing here cuts outside input.
#ifndef VANTLE_LIB_SHELL_TOOL_SHELL_H
#define VANTLE_LIB_SHELL_TOOL_SHELL_H

#include <cstdio>

struct HASH_TABLE;

// One command.
struct CMD {
  char *name;    // the command word (owned), matched exactly
  int id;        // index in the by-id array, 0 to n - 1
  int group;     // menu section: 0 input/output, 1 operations, 2 display
  int subgroup;  // line within the section
};

// Per-program parameters, kept by reference (static texts).
struct TOOL_SHELL_CONFIG {
  const char *prompt;        // "dovric> "
  const char *history_name;  // ".dovric_history", in the home directory
  int command_count;         // commands the program installs (ids 0 to n - 1)
  int menu_title_column;     // column where menu names start (17 in dovric)
  int menu_count_breaks;     // 1: lines break on the running count (dovric); 0: on the real column
  int strict_history;        // 1: history file failures raise the error flag and a failed save at quit is reported (pellar)
};

// The command table (100 buckets, chains in ascending byte order) and the
// by-id array of command_count + 1 slots.
extern HASH_TABLE *Commands;
// The word last taken from the current line (points into the shell's own
// copy of the line), or null.
extern char *current_word;
// The script being recorded by begin-script, or null.
extern FILE *recording_file;
// 1 when the last query_fopen gave no file.
extern int query_cancelled;
// The completion switch (1 at start).
extern int completion_switch;
// 1 when the last read_cmd_checked stopped at a word that is no command.
extern int unknown_word_stopped;
// 1 when the last read_cmd_checked, or shell_check_read, met a failed read.
extern int input_read_failed;

// Makes the command table and the by-id array; forgets the current line.
void tool_shell_start(const TOOL_SHELL_CONFIG *config);
// Frees the command table, the history, the line and the names kept.
void tool_shell_release(void);

// Makes a CMD and enters it; an equal name gets the new CMD as its value.
// Nothing before tool_shell_start.
void install_cmd(const char *name, int id, int group, int subgroup);
// The command of exactly this word, or null (also for a null word).
CMD *find_cmd(const char *word);
// The command with this id, or null.
CMD *cmd_by_id(int id);

// The completion hook: candidates for a word at position 0, else null.
char **complete_command_name(const char *text, int start, int end);
// State 0 restarts; each call gives a new copy of the next command name (id
// order) that starts with text, or null.
char *cmd_name_generator(const char *text, int state);

// Removes leading and trailing white space in place (isspace).
void trim_line(char *line);

// Reads lines until one starts with a command word (the console: standard
// input). Null at end of input in the plain-line mode; with completion ON
// end of input reads as "quit".
CMD *read_cmd(void);
// read_cmd, except that when interactive is 0 a word that is no command
// ends the reading after its message: null, with unknown_word_stopped set.
CMD *read_cmd_checked(int interactive);

// Makes text (a copy is kept) the current line, the cursor at its start;
// a new command line: no ask of it has met the end of input.
void shell_set_line(const char *text);
// The next word of the current line (blank, tab, newline), or null; it
// becomes the current word.
char *shell_next_word(void);
// Asks for a word: the next word of the line, else prompt_and_read_line on
// source with prompt and the first word of the line it reads (which
// becomes the current line). Null for an empty answer or end of input.
char *shell_ask_word(FILE *source, const char *prompt);
// Asks for the rest of the line (leading blanks dropped), else a prompted
// line read once from source. Null for an empty answer or end of input.
char *shell_ask_rest(FILE *source, const char *prompt);
// The rest of the current line (leading blanks dropped), or null when
// nothing is left; never prompts.
char *shell_take_rest(void);
// Asks for a line: prompt_and_read_line on source with prompt (an empty
// line asked again when repeat_on_empty is set). Null for an empty answer
// or end of input.
const char *shell_ask_line(FILE *source, const char *prompt, int repeat_on_empty);
// 1 when an ask of the command being run (since the current line was set)
// got no answer because the input ended in a batch: the command failed.
int shell_answer_ended(void);
// Prints question and reads a whole fresh line of standard input without
// its line end (the shell's buffer, valid until the next call); null at
// end of input.
const char *shell_read_line(const char *question);
// Drops the words of the current line not taken yet.
void skip_line_words(void);

// The value a switch command gives its switch, current being its value
// now: 1 or 0 when the next word of the command's line is ON or OFF (any
// case; the word is taken), the flip of current when no word is left.
// Any other word is taken and refused: "'%s' is not ON or OFF.\n" on
// standard output, the error flag raised when quit-on-fail is ON, and -1
// (the switch stays as it is).
int shell_switch_value(int current);
// The completion switch command (shell_switch_value), then "Automatic
// completion is now enabled" or "disabled".
void toggle_completion(void);
void print_history(void);
void init_history(void);
// Loads the history file's lines (at most 1023 bytes a piece, empty lines
// skipped) while the history has room; the number of lines held. A file
// that opens but cannot be read loads nothing and is marked unread.
int read_history_file(void);
// Writes the history to the history file at a terminal: 1 when written, 0
// when not (also for a file marked unread, which is left as it is).
int write_history_file(void);
// The history file's name, once the history is set up (else null).
const char *history_file_name(void);
// Names the history file (a copy is kept); read_cmd names it in HOME.
void set_history_file_name(const char *name);

// Text outputs of the programs (files, pipes, standard output). A write,
// flush or close that failed lost text: the loss is reported on standard
// error ("Write error on 'NAME': CAUSE.", the loss of standard output
// once), the error flag is raised whatever quit-on-fail says (a script
// stops) and the program ends with status 1 (shell_exit_status).
// Reports a lost output: name (the file's name; standard_output set: it
// was standard output) and the errno of the failure (0 or -1 when unknown).
void shell_output_lost(const char *name, int error_number, int standard_output);
// Flushes a stream that a command wrote, tests it and closes it unless it
// is a standard stream: 1 when everything written reached it, else 0
// after the report.
int shell_close_output(FILE *stream, const char *name);
// Between two commands: when standard output has already lost text (a
// write failed as its buffer filled), the loss is reported as above and
// the error flag raised, so that a batch stops there. Standard output is
// not flushed otherwise.
void shell_check_standard_output(void);
// Outside input (a script, standard input, a test file) whose read failed
// has not ended: the failure is reported on standard error ("Read error on
// 'NAME': CAUSE."), the error flag is raised whatever quit-on-fail says (a
// script stops) and the program ends with status 1 (shell_exit_status).
void shell_input_lost(const char *name, int error_number);
// After prompt_and_read_line gave null: when a read failed, the report
// above for the input called name, and 1 (input_read_failed set); 0 at a
// plain end of input.
int shell_check_read(const char *name);
// The status a program ends with: standard output is flushed and tested
// (a loss is reported unless it was already); 1 when any output was lost
// or any input failed, else status.
int shell_exit_status(int status);

// 1 when a command-line argument asks for ISO-8859-1 input and output:
// "-latin1" or "-latin-1", or the program's own further name for it (also;
// null for none), in any case.
int shell_latin1_argument(const char *argument, const char *also);

// A section rule: the title, a blank and dashes to 79 characters.
void print_menu_header(const char *title);
// The line of a section: the title and the names of the commands of that
// group and subgroup in id order.
void print_menu_names(const char *title, int group, int subgroup);

// The file name asks of query_fopen without opening the file. Returns the
// name (the shell's copy, also the last file name), "stdin" or "stdout" as
// *standard = 1 or 2, or null when no file results (cancelled flag set;
// also when the question got no answer in a batch, where an empty answer
// would have meant standard input).
const char *query_file_name(const char *mode, FILE *source, int *standard);
// With cancel 1, mode "r" (or "rt") asks "Input file (- = stdin) [cancel]:"
// and an empty answer cancels (only "-" is standard input).
const char *query_file_name_cancel(const char *mode, FILE *source, int *standard, int cancel);
// Asks for a file name and opens it: "r"/"rt", "rb", "w"/"wt", "wb".
FILE *query_fopen(const char *mode, FILE *source);
FILE *query_fopen_cancel(const char *mode, FILE *source, int cancel);
// The name of the last file asked for ("stdin", "stdout" for the standard
// streams); "" before the first.
const char *last_file_name(void);

// 1 when an open file starts like a binary network file: a known type
// byte and the two reserved header bytes zero. The file is rewound.
int network_file_p(FILE *file);

#endif
