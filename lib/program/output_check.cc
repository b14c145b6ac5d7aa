// Checks on the programs' text outputs.
#include "lib/program/output_check.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>

namespace {
char message_buffer[512];

// The first cause of a failed flush_output, per stream (one thread; a
// few streams are open for writing at a time, and the oldest cause
// gives way when more are).
struct KeptCause {
  FILE *stream;
  int cause;
};
constexpr int kKeptCauses = 8;
KeptCause kept_causes[kKeptCauses];
int next_kept = 0;

int kept_cause(FILE *stream) {
  for (const KeptCause &kept : kept_causes)
    if (kept.stream == stream) return kept.cause;
  return 0;
}

void keep_cause(FILE *stream, int cause) {
  if (kept_cause(stream) != 0) return;
  kept_causes[next_kept] = {stream, cause};
  next_kept = (next_kept + 1) % kKeptCauses;
}

void forget_cause(FILE *stream) {
  for (KeptCause &kept : kept_causes)
    if (kept.stream == stream) kept = {nullptr, 0};
}

void ignore_write_signal(int) {}

void take_write_signal(int sig) {
  struct sigaction action = {};
  action.sa_handler = ignore_write_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}
}  // namespace

void take_write_signals(void) {
  take_write_signal(SIGPIPE);
  take_write_signal(SIGXFSZ);
}

void take_file_size_signal(void) { take_write_signal(SIGXFSZ); }

int output_failure(FILE *stream) {
  if (stream == nullptr) return 0;
  errno = 0;
  if (fflush(stream) != 0) return errno != 0 ? errno : -1;
  if (!ferror(stream)) return 0;
  const int kept = kept_cause(stream);
  if (kept == 0) return -1;
  forget_cause(stream);
  return kept;
}

int flush_output(FILE *stream) {
  if (stream == nullptr) return 0;
  errno = 0;
  if (fflush(stream) == 0) return 0;
  const int cause = errno;
  if (cause == 0) return -1;
  keep_cause(stream, cause);
  return cause;
}

bool output_written_cleanly(FILE *stream) {
  const int failure = output_failure(stream);
  if (failure == 0) return true;
  errno = failure > 0 ? failure : 0;
  return false;
}

bool close_output_checked(FILE *stream, bool is_pipe) {
  if (stream == nullptr) return true;
  bool clean = output_written_cleanly(stream);
  int saved = errno;
  forget_cause(stream);  // the stream goes
  errno = 0;  // a close that fails without a cause gives none
  if (is_pipe) {
    // A reader that closed its end chose to stop: what it did not read
    // is not lost. The write end then polls as an error.
    if (!clean) {
      pollfd end = {fileno(stream), POLLOUT, 0};
      if (poll(&end, 1, 0) == 1 && (end.revents & POLLERR) != 0) clean = true;
    }
    if (pclose(stream) == -1 && clean) return false;
  } else if (fclose(stream) != 0 && clean) {
    return false;
  }
  if (!clean) errno = saved;
  return clean;
}

namespace {

// "KIND error on 'NAME': CAUSE." (without the cause when it is not known).
const char *error_message_on(const char *kind, const char *name, int error_number) {
  if (error_number > 0)
    snprintf(message_buffer, sizeof message_buffer, "%s error on '%s': %s.", kind, name, strerror(error_number));
  else
    snprintf(message_buffer, sizeof message_buffer, "%s error on '%s'.", kind, name);
  return message_buffer;
}

}  // namespace

const char *write_error_message(const char *name, int error_number) {
  return error_message_on("Write", name, error_number);
}

const char *read_error_message(const char *name, int error_number) {
  return error_message_on("Read", name, error_number);
}

int finish_standard_output(int status) {
  if (output_written_cleanly(stdout)) return status;
  fprintf(stderr, "%s\n", write_error_message("standard output", errno));
  fflush(stderr);
  return 1;
}
