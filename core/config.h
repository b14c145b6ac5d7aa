// The configuration record: the user's home directory, the copyright owner
// that saved network files name in their header, and the line editor's
// completion switch.
//
// One process-wide record, made on first use with its defaults (home: the
// HOME variable, or "" when it is unset; owner "Quorvane"; completion off)
// and never freed; it owns its strings. Users ask for it through
// fsm_read_rcfile, which settles it once by reading the configuration file
// fsmrc, the first of these that opens: ".fsmrc" in the home directory
// (skipped when HOME is unset or empty), "lib/fsmrc" under FSMHOME (when
// that is set), /usr/local/lib/fsmrc. The file holds lines "key: value" or "key = value"
// and "#" comments; the keys "copyright" and "completion" are read, others
// ignored. Paths and lines are bounded (511 characters): an overlong one is
// reported and skipped, never cut. Running out of memory ends the process
// ("Out of memory: CONFIG_INIT").
#ifndef VANTLE_CORE_CONFIG_H
#define VANTLE_CORE_CONFIG_H

#include <cstdint>

#include "core/vantle_api.h"

struct CONFIG {
  int32_t read;           // 1 once the configuration has been settled
  char *home_directory;   // where ".fsmrc" is looked for; "" for none
  char *copyright_owner;  // named by saved files; "Quorvane" by default
  int32_t completion;     // the line editor's completion switch
};

// Longest path and line of the configuration file, in characters.
constexpr int CONFIG_MAX_TEXT = 511;

VANTLE_BEGIN_DECLS

// Makes the record with its defaults, not yet read; nothing when it exists.
VANTLE_API void config_init(void);
// The record, settled: made when missing, and the configuration file read
// once (the record is then marked read whether or not a file was found).
VANTLE_API CONFIG *fsm_read_rcfile(void);
// Replaces the copyright owner with a copy of owner (the record is made
// first when missing).
VANTLE_API void set_copyright_owner(const char *owner);
// 1 for a value beginning with "on" or "true", 0 for "off" or "false"
// (any letter case); else -1 after printing "\"FILE\", line N: Invalid
// Boolean keyword 'VALUE': must be one of 'on', 'off', 'true' or 'false'"
// through fsm_printf.
VANTLE_API int rc_boolean(const char *value, const char *file, int line);

VANTLE_END_DECLS

#endif
