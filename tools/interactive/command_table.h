// The command table of kelvo: every command, variable and help topic of
// the command language, with the abbreviation patterns that the command
// scanner recognises them by.
//
// IY_COMMAND is the one source of the vocabulary: the scanner matches its
// patterns at run time (command_words.h), and help, apropos and completion
// read it. The table ends with an entry whose fields are all empty. Only
// the storage and long-text fields change, once, in iy_bind_variables and
// iy_bind_long_texts (help.h).
//
// Pattern syntax: alternatives are separated by '|'; an alternative is
// words separated by single blanks (any run of blanks and tabs may stand
// between typed words); a '$' inside a word makes the rest of the word
// optional, any prefix of it may follow; "( ... )?" may be left out and
// "( ... )" groups an abbreviable word inside a longer one; '\' makes the
// next character literal. Patterns are UTF-8 texts.
#ifndef VANTLE_TOOLS_INTERACTIVE_COMMAND_TABLE_H
#define VANTLE_TOOLS_INTERACTIVE_COMMAND_TABLE_H

#include <cstdint>

#include "tools/interactive/command_entry.h"

// The table, in its significant order, ended by an all-empty entry.
extern IY_ENTRY IY_COMMAND[];
// Entries before the end marker.
int iy_entry_count(void);

// Binds every variable to its setting (fsm_setting_by_number); random-seed
// (slot 24) and the variables without a slot get no storage.
void iy_bind_variables(void);

// The name of a mode ("ANY_PARAMETER"), "" for a value outside the modes.
const char *iy_mode_name(int mode);

// The class heading help prints for a command class, "" for others.
const char *iy_class_name(int entry_class);

#endif
