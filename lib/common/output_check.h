// Checks on what the programs write. A text output (a "> file", a pipe,
// standard output) that loses what was written to it must not pass as
// success: the write, flush and close results are tested, the failure is
// reported with a message, the command fails and the program ends with
// status 1.
//
// None of these functions allocates; the message buffer is static and the
// next call overwrites it.
#ifndef VANTLE_LIB_COMMON_OUTPUT_CHECK_H
#define VANTLE_LIB_COMMON_OUTPUT_CHECK_H

#include <stdio.h>

// Flushes the stream and tests its error indicator: true when everything
// written to it so far has reached it. A null stream is clean. After a
// failure errno is its cause, or 0 when the cause is not known.
bool output_written_cleanly(FILE *stream);

// The same test, giving the cause: 0 when everything written to the stream
// so far has reached it; else the errno of the failed flush, or -1 when
// text was lost by an earlier write or flush (the error indicator is set)
// whose cause is no longer known (stdio drops what it could not write).
int output_failure(FILE *stream);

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

// At the end of a program: flushes standard output and, when anything
// written to it was lost, writes the message to standard error and returns
// 1; otherwise returns `status` unchanged.
int finish_standard_output(int status);

#endif
