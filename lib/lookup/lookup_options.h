// The lookup program's command line as one table: which arguments are
// options and which of those take the argument after them as their value.
// set_lookup_flags (for -flags) and the program (its options, and before
// them whether a lexicon file may be read into the byte form) read the
// line through it alone, so that they agree on every argument.
//
// -utf8, -utf-8, -latin1 and -latin-1 are whole words (any case); every
// other argument that begins with '-' is named by its second character
// alone; an argument that does not is a lexicon file.
#ifndef VANTLE_LIB_LOOKUP_LOOKUP_OPTIONS_H
#define VANTLE_LIB_LOOKUP_LOOKUP_OPTIONS_H

enum LOOKUP_OPTION {
  LOOKUP_OPTION_NONE,         // a null argument, skipped
  LOOKUP_OPTION_FILE,         // a lexicon file
  LOOKUP_OPTION_UTF8,         // -utf8, -utf-8
  LOOKUP_OPTION_LATIN1,       // -latin1, -latin-1
  LOOKUP_OPTION_ALGORITHM,    // -a, -A + value
  LOOKUP_OPTION_IMMEDIATE,    // -d, -D
  LOOKUP_OPTION_SCRIPT,       // -f (exactly), -l, -L, -F + value
  LOOKUP_OPTION_FLAGS,        // -f and more + value, used when the word is exactly -flags
  LOOKUP_OPTION_CHAIN_DEPTH,  // -o, -O + value
  LOOKUP_OPTION_QUIET,        // -q, -Q
  LOOKUP_OPTION_ID_OUTPUT,    // -x, -X
  LOOKUP_OPTION_UNKNOWN,      // any other word that begins with '-'
};

// One argument of the command line as the table reads it.
struct LOOKUP_ARGUMENT {
  LOOKUP_OPTION option;  // what the argument is
  const char *word;      // the argument
  const char *value;     // the argument after it when the option takes one (null when there is none)
  int next;              // the index of the next argument to read
};

// The argument at index i (1 <= i < argc) of argv.
LOOKUP_ARGUMENT lookup_argument_at(int argc, char **argv, int i);

#endif
