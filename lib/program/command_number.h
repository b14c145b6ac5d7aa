// Numbers in the arguments and answers of the programs' commands. A word
// read as a number is taken whole and checked against the field it goes
// into: one that is not a number, or that lies outside the field, is
// refused with a message naming it, never wrapped or cut to fit.
#ifndef VANTLE_LIB_PROGRAM_COMMAND_NUMBER_H
#define VANTLE_LIB_PROGRAM_COMMAND_NUMBER_H

#include <string>

// Reads text, the whole word, as a decimal integer from low to high: an
// optional '-' and at least one digit, nothing else. True with *value set;
// otherwise false and, when refusal is given, the message: "'TEXT' is not
// a number" or "'TEXT' is out of range (LOW to HIGH)" (no period, no line
// end).
bool read_command_number(const char *text, long long low, long long high, long long *value,
                         std::string *refusal = nullptr);

#endif
