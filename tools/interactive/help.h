// Help, apropos and the variable listing of kelvo, read from the command
// table (command_table.h).
//
// Everything is printed on standard output with printf, never through a
// redirection. The long texts that help prints are bound into the table
// by iy_bind_long_texts, once, when help first prints one (a run that
// asks for no help does not search them).
#ifndef VANTLE_TOOLS_INTERACTIVE_HELP_H
#define VANTLE_TOOLS_INTERACTIVE_HELP_H

struct IY_ENTRY;

// Kinds of variable values, decided by the entry's parameter kind.
enum IY_VARIABLE_KIND {
  IY_VALUE_ON_OFF = 0,     // "ON" or "OFF"
  IY_VALUE_NUMBER = 1,     // the stored integer
  IY_VALUE_DIRECTORY = 2,  // the working directory
  IY_VALUE_ENCODING = 4,   // the name of the stored encoding
  IY_VALUE_LABEL_MAP = 5,  // the name of the current label map
  IY_VALUE_OWNER = 6,      // the copyright owner of the configuration
};

// The general help: how to ask for help, then the command names class by
// class, wrapped once a line passes 58 characters.
void iy_help(void);
// The usage of the entry, then its long text and, for a variable that has
// a value, "Current value is " and the value; for none, the advice to
// type "help".
void iy_help_command(const IY_ENTRY *entry);
// Prints the entries whose name (with search_short_texts also whose short
// text) holds pattern, case-sensitively; "variable" and "variables" list
// the variables with their values. Returns the number printed, or -1 after
// printing the general help for a null or empty pattern.
int iy_apropos(const char *pattern, int search_short_texts);
int iy_variable_kind(const IY_ENTRY *entry);
const char *iy_on_off_text(const IY_ENTRY *entry);

// Binds every entry of the table to its long text (the first call only).
void iy_bind_long_texts(void);
// The long text written for the entry name, or null when there is none.
const char *iy_long_text(const char *name);

#endif
