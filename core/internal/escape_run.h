// Internal to the library: what the printers of whole strings carry from
// one character to the next so that their text reads back.
//
// A numeric escape (\x or \u and hex digits) has no end mark: the reader
// takes every hex digit that follows it. A printer of a string keeps an
// EscapeRun; a character that it would write as itself is written as a
// numeric escape instead when it is a hex digit right after a numeric
// escape (runs_on), or it would read back as one more digit. The printers
// of single characters have no run (a null pointer).
#ifndef VANTLE_CORE_INTERNAL_ESCAPE_RUN_H
#define VANTLE_CORE_INTERNAL_ESCAPE_RUN_H

#include <cctype>

#include "core/fat_string.h"

namespace vantle {

struct EscapeRun {
  bool after_numeric = false;  // the character before ended in a numeric escape
  bool numeric = false;        // the character being written does

  // Moves on to the next character of the string.
  void next() {
    after_numeric = numeric;
    numeric = false;
  }
};

// Notes that the character being written ends in a numeric escape.
inline void mark_numeric(EscapeRun *run) {
  if (run != nullptr) run->numeric = true;
}

// Whether code, written as itself, would run on into the numeric escape
// before it.
inline bool runs_on(const EscapeRun *run, FAT_CHAR code) {
  return run != nullptr && run->after_numeric && code < 128 && isxdigit(static_cast<int>(code));
}

}  // namespace vantle

#endif
