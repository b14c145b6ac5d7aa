// Console keys on a POSIX terminal.
//
// The line editor reads keys one at a time without echo. On a terminal this
// needs raw mode (termios: no canonical input, no echo, no signal keys, no
// flow control, no carriage-return translation; output processing is kept so
// that a line feed still starts a new line). Raw mode is taken by
// platform_raw_mode_begin and given back by platform_raw_mode_end; the pair
// nests, and only the outermost end restores the modes the terminal had
// before. While raw mode is held the modes are also restored when the
// process exits and when it receives a terminating signal (SIGTERM, SIGINT,
// SIGHUP, SIGQUIT; a signal the process ignores stays ignored); a stop
// (SIGTSTP) restores them before stopping, and raw mode is taken again when
// the process continues (SIGCONT).
//
// Keys come back as the editor numbers them: a byte as its value (0-255),
// DEL (127) as Backspace (8), and the ANSI escape sequences of the arrow keys
// and Delete as 256 plus the extended code of a PC console: Up 328, Left 331,
// Right 333, Down 336, Delete 339; Home 327 and End 335. Every other escape
// sequence (CSI, SS3, or ESC and one byte) is read whole and gives
// PLATFORM_KEY_IGNORED. ESC always begins a sequence: the byte after it is
// waited for, so the bytes of a sequence are never taken for typed text.
#ifndef VANTLE_PLATFORM_TERMINAL_H
#define VANTLE_PLATFORM_TERMINAL_H

constexpr int PLATFORM_KEY_UP = 256 + 72;
constexpr int PLATFORM_KEY_LEFT = 256 + 75;
constexpr int PLATFORM_KEY_RIGHT = 256 + 77;
constexpr int PLATFORM_KEY_DOWN = 256 + 80;
constexpr int PLATFORM_KEY_DELETE = 256 + 83;
constexpr int PLATFORM_KEY_HOME = 256 + 71;
constexpr int PLATFORM_KEY_END = 256 + 79;
// An escape sequence that names no key the editor knows.
constexpr int PLATFORM_KEY_IGNORED = 256;

// 1 when standard input is a terminal, else 0.
int platform_stdin_is_terminal(void);

// Puts standard input into raw mode when it is a terminal. Returns 1 when
// raw mode is held (also when an enclosing call already holds it), 0 when
// standard input is not a terminal or its modes cannot be read or set.
// Every call that returned 1 is matched by platform_raw_mode_end.
int platform_raw_mode_begin(void);

// Ends one platform_raw_mode_begin that returned 1; the outermost one
// restores the terminal's earlier modes.
void platform_raw_mode_end(void);

// Reads one key from standard input without echo (blocking), mapped as
// above. Returns -1 at end of input and on a read error (a hung-up
// terminal); an interrupted read is retried.
int platform_read_key(void);

// The key that the bytes from next_byte (-1: no more) begin with, mapped as
// above; -1 when they end first. platform_read_key decodes standard input
// with it.
int platform_decode_key(int (*next_byte)(void *context), void *context);

#endif
