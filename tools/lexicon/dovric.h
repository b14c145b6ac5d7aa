// dovric, the lexicon compiler's shell: three registers (SOURCE, RULES,
// RESULT), 51 commands read one at a time from the console or a script,
// switches, recorded scripts and the display commands.
//
// A command that fails reports in words and, with quit-on-fail ON, raises
// the settings' error flag; a running script then stops. A failed load,
// compile or save leaves the register (network, name and parse tables) as
// it was: the old content is freed only once the new one is in hand.
#ifndef VANTLE_TOOLS_LEXICON_DOVRIC_H
#define VANTLE_TOOLS_LEXICON_DOVRIC_H

#include <cstdio>

#include "tools/lexicon/dovric_match.h"

struct NETWORK;
struct NV;

// Command ids.
enum DOVRIC_COMMAND {
  DV_ADD_PROPS = 0, DV_AMBIGUITIES, DV_BANNER, DV_BEGIN_SCRIPT, DV_CHECK_ALL, DV_CLEAR, DV_COMPILE_SOURCE,
  DV_COMPOSE_RESULT, DV_COMPLETION, DV_DUPLICATES, DV_END_SCRIPT, DV_EXTRACT_SURFACE_FORMS, DV_FAILURES, DV_HELP,
  DV_HISTORY, DV_INVERT_SOURCE, DV_INVERT_RESULT, DV_LABELS, DV_LOOKDOWN, DV_LOOKUP, DV_MERGE_SOURCE,
  DV_MERGE_RESULT, DV_OBEY_FLAGS, DV_PRINT_SPACE, DV_PROPS, DV_RECODE_CP1252, DV_MENU, DV_QUIT, DV_QUIT_ON_FAIL,
  DV_RANDOM, DV_RANDOM_LEX, DV_RANDOM_SURF, DV_READ_RESULT, DV_READ_RULES, DV_READ_SOURCE, DV_RESET_PROPS,
  DV_RESULT_TO_SOURCE, DV_RUN_SCRIPT, DV_SAVE_PROPS, DV_SAVE_RESULT, DV_SAVE_SOURCE, DV_SET, DV_SHOW_FLAGS,
  DV_SINGLES, DV_SOURCE_TO_RESULT, DV_STATUS, DV_STORAGE, DV_TEST, DV_TIME, DV_UTF8_MODE, DV_VERBOSE,
  DV_COMMAND_COUNT
};

// The switches (1 ON, 0 OFF), by name: the order of DOVRIC_SWITCHES.
enum DOVRIC_SWITCH {
  SW_SINGLES = 0, SW_DUPLICATES, SW_FAILURES, SW_AMBIGUITIES, SW_OBEY_FLAGS, SW_PRINT_SPACE, SW_RECODE_CP1252,
  SW_QUIT_ON_FAIL, SW_SHOW_FLAGS, SW_TIME, SW_UTF8_MODE, SW_VERBOSE, SW_COUNT
};

// The switches' values. Those the library reads write through to its
// settings (obey-flags, print-space, recode-cp1252, quit-on-fail,
// show-flags) or its encodings (utf8-mode).
struct DOVRIC_SWITCHES {
  int singles;
  int duplicates;
  int failures;
  int ambiguities;
  int obey_flags;
  int print_space;
  int recode_cp1252;
  int quit_on_fail;
  int show_flags;
  int time;
  int utf8_mode;
  int verbose;
};

// A register: its network (SOURCE, RESULT) or vector (RULES) and its name
// (as long as it is, "" when empty). The parse tables of lookup and
// lookdown are the ones the network caches, so they go with it.
struct DOVRIC_REGISTER {
  NETWORK *net;
  NV *rules;
  char *name;
};

// The attributes that set and clear give RESULT.
constexpr int kResultAttributeCount = 7;

// Everything dovric keeps from one command to the next, in one record (one
// per process): the switches, the registers, the RESULT attributes, the
// scripts run and recorded, and the path matcher's memory. A switch
// changes only through set_dovric_switch; the registers and the rest
// change by the commands that own them.
class DOVRIC_STATE {
 public:
  const DOVRIC_SWITCHES &switches() const { return switches_; }

  DOVRIC_REGISTER source{};
  DOVRIC_REGISTER rules{};
  DOVRIC_REGISTER result{};
  // The values of the RESULT attributes (owned; null when not set).
  char *attribute_values[kResultAttributeCount] = {};
  // The script being run (one at a time), or null.
  FILE *running_script = nullptr;
  // Its name (run_script's), or null.
  const char *running_script_name = nullptr;
  // The name of the script being recorded (owned), or null.
  char *recording_name = nullptr;
  // Set when a script's line starts with a word that is no command, or a
  // read of the commands failed.
  bool script_word_refused = false;
  DOVRIC_MATCH_MEMORY match;

 private:
  friend void set_dovric_switch(DOVRIC_SWITCH which, int value);
  friend void take_library_switches(void);
  DOVRIC_SWITCHES switches_ = {0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0};
};

extern DOVRIC_STATE dovric_state;

// The one setter of the switches: sets the value (1 ON, 0 OFF) and writes
// it through to the library when the library reads it.
void set_dovric_switch(DOVRIC_SWITCH which, int value);
// The value of a switch.
int dovric_switch(DOVRIC_SWITCH which);
// At start-up: the switches that mirror a library setting take its value,
// utf8-mode is ON when the input or the output encoding is UTF-8.
void take_library_switches(void);

// Start-up, options, banner, menu and the loop; the process's status.
int dovric_main(int argc, char **argv);
// Runs the commands of source (standard input or a script): 0 when the
// input ended, 1 when the loop stopped early: a failure under quit-on-fail
// or a word that is no command, in a script or on standard input that is
// not a terminal; a cancelled file ask in a script.
int dovric_command_loop(FILE *source, int in_script);
// Runs a script (a name from the command line, or asked for when null): 0
// when it ran to its end, 1 when it did not run or stopped early.
int run_script(const char *name);

// Shared steps of the commands.
void command_failed(void);
void need_register(const char *what);
// The register a command works on: RESULT or SOURCE, whichever is there,
// asked when both are. Null (the command failed) when neither is, or when
// the question got no answer in a batch.
NETWORK *choose_source_or_result(void);
// A switch command: sets the switch to the ON or OFF that follows on the
// line, else flips it (shell_switch_value), and says "<label> is ON." or
// "... OFF."; another word fails the command and leaves the switch.
void switch_command(const char *label, DOVRIC_SWITCH which);
void free_register(DOVRIC_REGISTER *reg);
void set_register_name(DOVRIC_REGISTER *reg, const char *name);

// The handlers by menu group.
void do_register_command(int id, const char *name);
void do_props_command(int id, const char *name);
void do_compose_command(int id, const char *name);
void do_check_command(int id, const char *name);
void do_switch_command(int id, const char *name);
void do_script_command(int id, const char *name);
void do_display_command(int id, const char *name);
void edit_result_attribute(int clear);
void release_result_attributes(void);

void dovric_command_table(void);
void dovric_menu(void);
void dovric_help(void);
void print_command_help(int id);
void dovric_print_banner(void);
// Starts recording commands into file (begin-script), named name; ends the
// recording (end-script, quit, the end of the program).
void dovric_start_recording(FILE *file, const char *name);
void dovric_end_recording(void);
void print_status(void);

#endif
