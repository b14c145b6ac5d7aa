// Internal to the library: one key from the console, for the questions the
// line editor and the completion listing ask.
#ifndef VANTLE_CORE_INTERNAL_CONSOLE_KEY_H
#define VANTLE_CORE_INTERNAL_CONSOLE_KEY_H

namespace vantle {

// Flushes standard output and reads one key without echo: in raw mode when
// standard input is a terminal, else the next byte of standard input.
// Returns the key as platform_read_key numbers it, or -1 at end of input.
int read_console_key();

}  // namespace vantle

#endif
