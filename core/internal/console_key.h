// Internal to the library: the console's keys, for the line editor and the
// questions that the completion listing asks.
#ifndef VANTLE_CORE_INTERNAL_CONSOLE_KEY_H
#define VANTLE_CORE_INTERNAL_CONSOLE_KEY_H

namespace vantle {

// Flushes standard output and reads one key without echo: from the key
// source when one is set, else in raw mode when standard input is a
// terminal, else the next byte of standard input. Returns the key as
// platform_read_key numbers it, or -1 at end of input.
int read_console_key();

// Replaces the terminal as the source of keys (for fuzz targets and tests):
// while set, console_readline edits with keys from source (-1: end of input)
// whether or not standard input is a terminal, and takes no raw mode. Null
// gives the terminal back.
void set_console_key_source(int (*source)(void));

}  // namespace vantle

#endif
