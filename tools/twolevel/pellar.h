// pellar, the two-level rule compiler's shell: reads a rule file, compiles
// it, saves, lists and shows the rule transducers, and sets the
// compiler's switches. 31 commands, read one at a time from the console or
// from piped standard input; each command asks for its arguments, taking
// the next words of its own line first.
//
// A command that fails reports in words and, with quit-on-fail ON, raises
// the settings' error flag. At a terminal the flag is cleared and the next
// command read; with piped input the first failure (or a word that is no
// command) ends the loop, and the program then ends with status 1 after
// its release and "Bye!".
#ifndef VANTLE_TOOLS_TWOLEVEL_PELLAR_H
#define VANTLE_TOOLS_TWOLEVEL_PELLAR_H

#include <cstdint>

// Command ids, in the order of the command table.
enum PELLAR_COMMAND {
  PL_BANNER = 0, PL_CLOSED_SIGMA, PL_COMPILE, PL_COMPLETION, PL_HELP, PL_HISTORY, PL_INSTALL_BINARY,
  PL_INSTALL_LEXICON, PL_INTERSECT, PL_LABELS, PL_LEX_TEST, PL_LEX_TEST_FILE, PL_LIST_RULES, PL_PAIR_TEST,
  PL_PAIR_TEST_FILE, PL_MENU, PL_QUIT, PL_QUIT_ON_FAIL, PL_READ_GRAMMAR, PL_REDO, PL_RESOLVE, PL_SAVE_BINARY,
  PL_SAVE_TABULAR, PL_SHOW, PL_SHOW_RULES, PL_STORAGE, PL_SWITCHES, PL_TIME, PL_TRACE, PL_UNINSTALL_LEXICON,
  PL_UTF8_MODE, PL_COMMAND_COUNT
};

// The shell's own settings (the compiler's are in grammar_storage.h),
// kept in pellar_state.cc and read through pellar_settings(); each changes
// only through its setter.
struct PellarSettings {
  int32_t time = 0;  // timed commands report their seconds
  int32_t utf8 = 1;  // utf8-mode, else latin1-mode
  int quiet = 0;     // under -q: no banner, menu or mode messages
};
const PellarSettings &pellar_settings(void);
void set_pellar_time_switch(int32_t on);
void set_pellar_utf8_switch(int32_t on);
void set_pellar_quiet(int on);

// Start-up, options, banner, menu, the loop and the release; the process's
// status.
int pellar_main(int argc, char **argv);

// The command table (100 buckets, 31 commands).
void make_command_table(void);
// Runs one command; 0 success, non-zero failure. *started gets the time
// the work began for a timed command (else stays -1).
int run_command(int id, long *started);

// Flips the switch whose value is given through its setter, then prints
// "  %s is " and "ON." or "OFF.".
void toggle_switch(const char *label, int32_t value, void (*set)(int32_t));
// A switch command: the switch set to the ON or OFF that follows on the
// line, else flipped (shell_switch_value), then printed as toggle_switch
// prints it; 0. Another word: nothing set, 1 (the command failed).
int switch_command(const char *label, int32_t value, void (*set)(int32_t));
void print_switches(void);
// Forgets the last rule file, the installed lexicon and the names kept.
void release_pellar_state(void);

// The banner, the version line of -v, the '?' menu and the help command;
// print_command_help prints the help text of one command id.
void pellar_print_banner(void);
void pellar_print_version(void);
void print_menu(void);
void help_command(void);
void print_command_help(int id);

#endif
