// Checks on what the programs write. A text output (a "> file", a pipe,
// standard output) that loses what was written to it must not pass as
// success: the write, flush and close results are tested, the failure is
// reported with a message, the command fails and the program ends with
// status 1.
//
// None of these functions allocates; the message buffer is static and the
// next call overwrites it.
#ifndef VANTLE_LIB_PROGRAM_OUTPUT_CHECK_H
#define VANTLE_LIB_PROGRAM_OUTPUT_CHECK_H

#include <stdio.h>

// Flushes the stream and tests its error indicator: true when everything
// written to it so far has reached it. A null stream is clean. After a
// failure errno is its cause, or 0 when the cause is not known.
bool output_written_cleanly(FILE *stream);

// The same test, giving the cause: 0 when everything written to the stream
// so far has reached it; else the errno of the failed flush, or, when text
// was lost by an earlier write or flush (the error indicator is set), the
// cause flush_output kept for the stream (given once: the stream's record
// goes with it), or -1 when none is known (stdio drops what it could not
// write, and its cause with it).
int output_failure(FILE *stream);

// Flushes a stream in the middle of its output: 0, or the errno of the
// failed flush (-1 when it gave none). The first such cause is kept for
// the stream until output_failure gives it or close_output_checked closes
// the stream, so that the final check names it although the text it lost
// is gone.
int flush_output(FILE *stream);

// Flushes and closes a stream the program opened for writing (a file or a
// pipe opened with popen when `is_pipe`): true when every write, the flush
// and the close succeeded. The stream is closed in every case. A pipe whose
// command ended with a nonzero status is not a write error, nor one whose
// reader closed its end before reading everything (EPIPE: the reader chose
// to stop, as in a shell pipeline). After a failure errno is its cause (the
// first one), or 0 when it is not known.
bool close_output_checked(FILE *stream, bool is_pipe);

// The message for a failed output named `name` ("standard output", a file
// name), with the cause from `error_number` when it is positive (0 or -1,
// as output_failure gives it: the cause is not known):
// "Write error on 'NAME': No space left on device." Static buffer.
const char *write_error_message(const char *name, int error_number);

// The message for outside input named `name` ("standard input", a file
// name) whose read failed, with the cause from `error_number` when it is
// positive: "Read error on 'NAME': Is a directory." Static buffer.
const char *read_error_message(const char *name, int error_number);

// A reader that stops early (SIGPIPE) and a file-size limit (SIGXFSZ)
// reach the program as failed writes (EPIPE, EFBIG) instead of ending it.
// They are caught by a handler that does nothing rather than set to
// SIG_IGN: a caught signal goes back to its default action in the
// programs this one starts (pipes, a shell, a viewer), which would keep an
// ignored one. take_file_size_signal takes SIGXFSZ alone, for the filters
// that end by SIGPIPE, quietly, when the reader of their output goes.
void take_write_signals(void);
void take_file_size_signal(void);

// At the end of a program: flushes standard output and, when anything
// written to it was lost, writes the message to standard error and returns
// 1; otherwise returns `status` unchanged.
int finish_standard_output(int status);

#endif
