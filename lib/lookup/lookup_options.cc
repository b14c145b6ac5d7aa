// The lookup program's option table.
#include "lib/lookup/lookup_options.h"

#include <strings.h>

namespace {

// One row per exact letter: the match is case-sensitive, so an option that works in both cases
// needs two rows.
struct OptionRow {
  char letter;           // the option's second character
  LOOKUP_OPTION option;  // what it names
};

constexpr OptionRow kOptions[] = {
    {'a', LOOKUP_OPTION_ALGORITHM},   {'A', LOOKUP_OPTION_ALGORITHM},   {'d', LOOKUP_OPTION_IMMEDIATE},
    {'D', LOOKUP_OPTION_IMMEDIATE},   {'f', LOOKUP_OPTION_SCRIPT},      {'l', LOOKUP_OPTION_SCRIPT},
    {'L', LOOKUP_OPTION_SCRIPT},      {'F', LOOKUP_OPTION_SCRIPT},      {'o', LOOKUP_OPTION_CHAIN_DEPTH},
    {'O', LOOKUP_OPTION_CHAIN_DEPTH}, {'q', LOOKUP_OPTION_QUIET},       {'Q', LOOKUP_OPTION_QUIET},
    {'x', LOOKUP_OPTION_ID_OUTPUT},   {'X', LOOKUP_OPTION_ID_OUTPUT},
};

// FLAGS counts for every longer -f word, so -fx also consumes the argument after it.
bool takes_value(LOOKUP_OPTION option) {
  return option == LOOKUP_OPTION_ALGORITHM || option == LOOKUP_OPTION_SCRIPT || option == LOOKUP_OPTION_FLAGS ||
         option == LOOKUP_OPTION_CHAIN_DEPTH;
}

LOOKUP_OPTION option_of(const char *word) {
  if (word == nullptr) return LOOKUP_OPTION_NONE;
  // The whole words must be tested before the table: by its second character -latin1 would match
  // the 'l' row, become a script and take the next argument as its value.
  if (strcasecmp(word, "-utf8") == 0 || strcasecmp(word, "-utf-8") == 0) return LOOKUP_OPTION_UTF8;
  if (strcasecmp(word, "-latin1") == 0 || strcasecmp(word, "-latin-1") == 0) return LOOKUP_OPTION_LATIN1;
  if (word[0] != '-') return LOOKUP_OPTION_FILE;
  // -f alone names a script; followed by more (-flags), the flags.
  if (word[1] == 'f' && word[2] != 0) return LOOKUP_OPTION_FLAGS;
  for (const OptionRow &row : kOptions)
    if (row.letter == word[1]) return row.option;
  // A lone "-" ends here too, as its second character is the terminating null, which no row has.
  return LOOKUP_OPTION_UNKNOWN;
}

}  // namespace

LOOKUP_ARGUMENT lookup_argument_at(int argc, char **argv, int i) {
  LOOKUP_ARGUMENT argument{option_of(argv[i]), argv[i], nullptr, i + 1};
  if (takes_value(argument.option)) {
    if (i + 1 < argc) argument.value = argv[i + 1];
    // Skips the value even when it is missing: with argc 3 and i 2, value stays null and next is
    // 4, past argc, so a loop must test next < argc, not equality.
    argument.next = i + 2;
  }
  return argument;
}
