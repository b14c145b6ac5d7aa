// Recognition of command words, variable names and help topics by the
// abbreviation patterns of the command table (command_table.h).
//
// A text is matched against the patterns of one group of entries; the
// result is the entry whose pattern accepts the longest prefix of the text
// that is followed by a delimiter (a blank, a tab, a carriage return, a
// line feed, ';', '|', or the end of the text), the earlier entry on ties.
// Between the words of a pattern the text may hold any run of blanks and
// tabs. Bytes are compared case-sensitively; a non-ASCII letter of a
// pattern matches its UTF-8 bytes in a UTF-8 session and its ISO-8859-1
// byte in either session.
//
// The only thing kept between calls is, per entry of the (constant) table,
// the set of bytes its patterns may begin with, so that an entry the
// text's first byte rules out is skipped. Each call compiles, into small
// byte automata on the stack, those alternatives of the remaining patterns
// whose leading plain characters begin the text. Cost: linear in the
// patterns' size times the length matched.
#ifndef VANTLE_TOOLS_INTERACTIVE_COMMAND_WORDS_H
#define VANTLE_TOOLS_INTERACTIVE_COMMAND_WORDS_H

#include <cstddef>

struct IY_ENTRY;

enum IY_WORD_GROUP {
  IY_GROUP_COMMANDS = 0,   // classes 0 to 4
  IY_GROUP_VARIABLES = 1,  // class 100
  IY_GROUP_TOPICS = 2,     // class 200
};

// The table the command words are matched against (IY_COMMAND), given
// once at start-up before the first match; later calls change nothing, the
// index built from it stays. Without a table no word matches.
void iy_use_command_table(IY_ENTRY *table);
IY_ENTRY *iy_command_table(void);

// The index in the table of the entry selected by text[0 .. length), or
// -1 when no pattern of the group accepts a prefix followed by a
// delimiter. *matched gets the length of the accepted prefix (0 for -1).
// encoding is the session's: 1 ISO-8859-1, 2 UTF-8.
int iy_match_entry(const char *text, size_t length, int group, int encoding, size_t *matched);

// The longest prefix of text[0 .. length) that one pattern accepts and a
// delimiter follows; -1 when none. 1 when pattern is well formed.
long iy_match_pattern(const char *pattern, const char *text, size_t length, int encoding);
int iy_pattern_well_formed_p(const char *pattern);

#endif
