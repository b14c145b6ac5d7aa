// The command scanner's line input, its prompt and console prompting.
#include "tools/interactive/interface_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "core/line_editor.h"
#include "core/memory.h"
#include "lib/program/output_check.h"
#include "tools/interactive/kelvo_state.h"

int console_prompting = 0;
IY_LINE_INPUT iy_line_input;

namespace {

// A failed read ends the source as its end would, but is not taken for
// it: the report names the source and the cause (once: the scanner may
// ask again after the end), the status becomes 1 and the error flag stops
// the script that reads it.
void input_failed(FILE *in, int cause) {
  if (iy_line_input.failed == in) return;
  iy_line_input.failed = in;
  // The source's path names the stream only when the current source is the one reading it.
  // Otherwise the report falls back to a general name, so a failure is not put down to the wrong
  // file.
  const IY_SOURCE *source = iy_state.current_source;
  const char *name = source != nullptr && source->stream == in && source->path != nullptr ? source->path
                     : in == stdin                                                        ? "standard input"
                                                                                          : "input";
  // Output already printed is flushed first, so that the report follows it when both streams go to
  // the same place.
  fflush(stdout);
  fprintf(stderr, "*** %s\n", read_error_message(name, cause));
  fsm_context.status = 1;
  fsm_settings.error_flag = 1;
}

bool stream_is_terminal(FILE *stream) { return stream != nullptr && isatty(fileno(stream)) == 1; }

void learn_line_stream(FILE *stream) {
  if (stream == iy_line_input.stream) return;
  iy_line_input.stream = stream;
  iy_line_input.terminal = stream_is_terminal(stream);
  struct stat status;
  // A terminal is ruled out before fstat runs, and a null stream or a failed fstat counts as not
  // regular.
  iy_line_input.regular =
      stream != nullptr && !iy_line_input.terminal && fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

bool reading_terminal(FILE *stream) {
  learn_line_stream(stream);
  return iy_line_input.terminal;
}

bool reading_regular_file(FILE *stream) {
  learn_line_stream(stream);
  return iy_line_input.regular;
}

void forget_line_stream(void) {
  iy_line_input.stream = nullptr;
  iy_line_input.failed = nullptr;
}

int read_line_input(FILE *in, char *buffer, int max_size) {
  if (max_size <= 0) return 0;
  size_t room = static_cast<size_t>(max_size);
  // Text left from an edited line is served before the stream is looked at. With "help\n" pending
  // and max_size 3, this call gives "hel" and moves pending_at to 3; the next gives "p\n" and
  // moves it to 5, the length, so the call after that reads a new line.
  if (iy_line_input.pending_at < iy_line_input.pending.length) {
    size_t n = iy_line_input.pending.length - iy_line_input.pending_at;
    if (n > room) n = room;
    memcpy(buffer, iy_line_input.pending.bytes + iy_line_input.pending_at, n);
    iy_line_input.pending_at += n;
    return static_cast<int>(n);
  }
  if (in == nullptr) return 0;
  if (fsm_settings.line_editor && reading_terminal(in)) {
    char *line = console_readline(iy_line_input.prompt_text.length > 0 ? iy_line_input.prompt_text.bytes : nullptr);
    iy_line_input.prompt_text.Set("", 0);
    if (line == nullptr) return 0;
    add_history_line(line);
    // The line is copied before it is freed, and the line feed is put back because the scanner
    // needs it to see the line end. Even an empty line therefore leaves one byte pending, so the
    // call below is served by the pending branch and cannot prompt again.
    iy_line_input.pending.Set(line, strlen(line));
    iy_line_input.pending.Append("\n", 1);
    iy_line_input.pending_at = 0;
    vantle_free(line);
    return read_line_input(in, buffer, max_size);
  }
  return read_stream_line(in, buffer, max_size);
}

int read_stream_line(FILE *in, char *buffer, int max_size) {
  int count = 0;
  // Cleared so that the test after the loop sees only a cause set by this read; an error that sets
  // none is reported as EIO.
  errno = 0;
  /* One thread reads the stream: no lock per byte. */
  while (count < max_size) {
#if defined(__GLIBC__)
    /* What the stream holds already is copied up to the line feed at
       once, as getc_unlocked would take it byte by byte. */
    const char *at = in->_IO_read_ptr;
    // When the stream's buffer is empty, getc_unlocked below refills it and yields one byte, and
    // the next round copies the rest from here. With "ab\ncd" held and room for 10, n starts at 5,
    // the line feed at offset 2 cuts it to 3, and "cd" stays for the next call.
    if (at < in->_IO_read_end) {
      size_t n = static_cast<size_t>(in->_IO_read_end - at);
      if (n > static_cast<size_t>(max_size - count)) n = static_cast<size_t>(max_size - count);
      const char *line_feed = static_cast<const char *>(memchr(at, '\n', n));
      if (line_feed != nullptr) n = static_cast<size_t>(line_feed - at) + 1;
      memcpy(buffer + count, at, n);
      in->_IO_read_ptr += n;
      count += static_cast<int>(n);
      if (line_feed != nullptr) break;
      continue;
    }
#endif
    int c = getc_unlocked(in);
    if (c == EOF) break;
    buffer[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  // Bytes read before an error are returned without a report, so the scanner still gets them. A
  // count of 0 without the error flag is the plain end of input.
  if (count == 0 && ferror(in)) input_failed(in, errno != 0 ? errno : EIO);
  return count;
}

void close_stream(IY_SOURCE *source) {
  if (source->stream == nullptr || source->stream == stdin) return;
  // A pipe has to be closed with pclose, which also waits for its command; fclose would not.
  // Setting the stream to null afterwards makes a second call do nothing.
  if (source->kind == IY_SOURCE_PIPE) pclose(source->stream);
  else fclose(source->stream);
  source->stream = nullptr;
}

void iy_set_console_prompting(int on) {
  console_prompting = on ? 1 : 0;
  console_input_level = console_prompting;
}

void iy_set_prompt(const char *prompt) {
  if (prompt == nullptr) prompt = "";
  // Clearing a prompt that is already empty returns before Set, which would allocate a buffer on
  // first use.
  if (prompt[0] == '\0' && iy_line_input.prompt_text.length == 0) return;
  iy_line_input.prompt_text.Set(prompt, strlen(prompt));
}

int empty_answer(void) {
  // The count goes 1, 2 with a repeated question each time, then 3 gives up and starts again from
  // 0 for the next question.
  if (++iy_state.answer_count >= 3) {
    iy_state.answer_count = 0;
    return 1;
  }
  fputs("Please answer yes or no> ", stdout);
  fflush(stdout);
  return 0;
}

int iy_line_number(void) { return iy_state.current_source != nullptr ? iy_state.current_source->line : 0; }
