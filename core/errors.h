// Errors, warnings, programming errors and the multi-part message stream.
//
// Errors go to the installed error hook, else to standard error framed as
// "\n*** ERROR: %s ***\n"; with quit-on-fail ON an error raises error_flag,
// and in a non-interactive run ends the process with status 1. Warnings
// never raise the flag nor end the process. Formatted reports keep at most
// 999 characters.
#ifndef VANTLE_CORE_ERRORS_H
#define VANTLE_CORE_ERRORS_H

#include <cstddef>
#include <cstdio>

#include "core/vantle_api.h"

// Both hooks take the finished text, an empty string and 0.
typedef int (*MESSAGE_HOOK)(const char *text, const char *extra, int code);

struct ERROR_HOOKS {
  MESSAGE_HOOK error_hook;    // takes over the delivery of all errors
  MESSAGE_HOOK warning_hook;  // takes over the delivery of all warnings
};

typedef int (*MESSAGE_DELIVERY)(const char *text);

VANTLE_BEGIN_DECLS

// The installed hooks; a null slot prints to standard error.
VANTLE_API extern ERROR_HOOKS error_hooks;

// Formats an error (cut at 999 characters) and delivers it.
VANTLE_API void report_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Gives the finished text to the error hook, or prints it framed on standard
// error and, with quit-on-fail ON, raises error_flag; then, with
// quit-on-fail ON in a non-interactive run, ends the process with status 1
// (also after a hook). Returns 0.
VANTLE_API int deliver_error(const char *text);
// The number of errors delivered so far (hook or not). A caller compares
// it before and after an operation to tell a refusal, which reports an
// error, from a result that is merely empty.
VANTLE_API long delivered_error_count(void);
// Whether deliver_error flushes standard error after each error it prints
// (non-zero, the default). A program that gives standard error a buffer
// where its order against other output cannot be seen turns it off; exit
// writes what the buffer holds.
VANTLE_API void set_error_flushing(int on);
// Formats a warning (cut at 999 characters) and delivers it.
VANTLE_API void report_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Gives the text to the warning hook, or prints it on standard error as
// "\n*** Warning: %s ***\n". Returns 0.
VANTLE_API int deliver_warning(const char *text);

// Reports "Out of memory: <tag>" as an error (through the hook when one is
// installed) and ends the process with status 1, whatever the settings.
[[noreturn]] VANTLE_API void not_enough_memory(const char *tag);

// Names an output file being written that must not outlive a failed
// write: when the library ends the process (out of memory, an error under
// quit-on-fail, a programming error) it removes that file first. The text
// stays the caller's and must live until the name is replaced or cleared
// with null.
VANTLE_API void set_pending_output_file(const char *path);

// Reports a state that a correct program never reaches, on standard error,
// and ends the process with status 1.
[[noreturn]] VANTLE_API void prog_error(const char *function_name, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// The same report without ending the process.
VANTLE_API void prog_alert(const char *function_name, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Writes the message to standard error when flag is non-zero.
VANTLE_API void verbose_message(int flag, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Raises error_flag when flag is non-zero; never clears it.
VANTLE_API void set_error_flag(int flag);

// The stream into which a message is assembled piece by piece. Held in
// memory and owned by the context (never closed by callers); null only
// when it cannot be made.
VANTLE_API FILE *message_stream(void);
// Delivers everything printed into the message stream since the last flush
// as one text, and returns its length (0, without calling deliver, when
// nothing was printed).
VANTLE_API size_t flush_message_stream(MESSAGE_DELIVERY deliver);

// snprintf that always terminates (when size > 0) and reports a result that
// does not fit, terminator included. Returns the full length of the result.
VANTLE_API int safe_snprintf(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

VANTLE_END_DECLS

#endif
