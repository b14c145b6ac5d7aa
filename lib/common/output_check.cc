// Checks on the programs' text outputs.
#include "lib/common/output_check.h"

#include <errno.h>
#include <poll.h>
#include <string.h>

namespace {
char message_buffer[512];
}  // namespace

int output_failure(FILE *stream) {
  if (stream == nullptr) return 0;
  errno = 0;
  if (fflush(stream) != 0) return errno != 0 ? errno : -1;
  return ferror(stream) ? -1 : 0;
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

const char *write_error_message(const char *name, int error_number) {
  if (error_number > 0)
    snprintf(message_buffer, sizeof message_buffer, "Write error on '%s': %s.", name, strerror(error_number));
  else
    snprintf(message_buffer, sizeof message_buffer, "Write error on '%s'.", name);
  return message_buffer;
}

int finish_standard_output(int status) {
  if (output_written_cleanly(stdout)) return status;
  fprintf(stderr, "%s\n", write_error_message("standard output", errno));
  fflush(stderr);
  return 1;
}
