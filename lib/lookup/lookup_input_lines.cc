// The lookup program's per-line loop: lines read from the input, each
// looked up and its results written (lookup_output.cc writes them).
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/support.h"
#include "formats/text_input.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_program.h"

int LOOKUP_IMMEDIATE_OUTPUT;
FILE *LOOKUP_INPUT_FILE;

namespace {

// Reads the stream up to the end of the current line (LF, CR or CR LF).
void skip_rest_of_line(FILE *stream) {
  while (true) {
    const int c = getc_unlocked(stream);
    if (c == EOF || c == '\n') return;
    if (c == '\r') {
      const int next = getc_unlocked(stream);
      if (next != '\n' && next != EOF) ungetc(next, stream);
      return;
    }
  }
}

// The next line of the input as get_text_line_length reads it, when the
// stream's buffer holds it whole: ended by a line feed, shorter than the
// room of size bytes, its bytes above '\r' and its last no space. The line
// is copied to `line` (a zero byte after it) and taken from the stream;
// its length, or -1 (nothing taken) for any other.
int take_plain_line(FILE *in, char *line, int size) {
#if defined(__GLIBC__)
  if (io_hooks.fgetc_hook != fgetc || size < 2) return -1;
  const char *at = in->_IO_read_ptr;
  if (at == nullptr || at >= in->_IO_read_end) return -1;
  const auto held = static_cast<size_t>(in->_IO_read_end - at);
  const auto room = static_cast<size_t>(size - 1);
  const size_t run = vantle::span_above(at, held < room ? held : room, '\r');
  if (run == 0 || run >= held || run >= room || at[run] != '\n') return -1;
  const auto last = static_cast<unsigned char>(at[run - 1]);
  if ((last <= ' ' || last >= 0x7f) && isspace(last)) return -1;
  lookup_copy_bytes(line, at, run);
  line[run] = 0;
  in->_IO_read_ptr += run + 1;
  return static_cast<int>(run);
#else
  (void)in;
  (void)line;
  (void)size;
  return -1;
#endif
}

// Makes the length of the line known to the writers while it is looked up
// (the line ends with a zero byte there and holds none before it).
class KnownWord {
 public:
  KnownWord(const char *line, int length) {
    if (length >= 0 && line[length] == 0) lookup_know_word(line, static_cast<size_t>(length));
  }
  ~KnownWord() { lookup_forget_word(); }
  KnownWord(const KnownWord &) = delete;
  KnownWord &operator=(const KnownWord &) = delete;
};

// A line's errors, which standard error may hold, and its results, out at
// once.
void write_line_now(FILE *out) {
  fflush(stderr);
  fflush(out);
}

}  // namespace

int lookup_input_lines(void) {
  const int size = LOOKUP_FLAGS.input_buffer_size;
  // The line is read where the word is looked up from (size + 1 bytes).
  char *line = LOOKUP_INPUT_WORD;
  if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_EVALUATE) reset_lookup_evaluation();
  FILE *out = lookup_output_stream();
  int stopped = 0;
  lookup_start_lines();
  while (true) {
    int length = take_plain_line(LOOKUP_INPUT_FILE, line, size);
    const bool plain = length >= 0;
    int status = TEXT_OK;
    if (!plain) {
      length = 0;
      errno = 0;
      status = get_text_line_length(line, size, LOOKUP_INPUT_FILE, &length);
    }
    if (status == TEXT_END_OF_FILE && ferror(LOOKUP_INPUT_FILE)) {
      // A failed read is not the end of the input.
      const int cause = errno != 0 ? errno : EIO;
      fflush(out);
      fprintf(stderr, "lookup: Read error on '%s': %s.\n", LOOKUP_INPUT_FILE == stdin ? "standard input" : "input",
              strerror(cause));
      stopped = 1;
      break;
    }
    if (status == TEXT_END_OF_FILE) break;
    CUR_LINE_NUM += 1;
    if (status == TEXT_LINE_TOO_LONG) {
      fflush(out);
      fprintf(stderr, "lookup: input line %lli has %d or more characters (see flag I); the rest of the input is "
              "not read\n", static_cast<long long>(CUR_LINE_NUM), size);
      stopped = 1;
      break;
    }
    // Most lines hold no zero byte, tab or line feed, nor any byte below
    // them: the words looked up.
    const bool low = !plain && vantle::span_above(line, static_cast<size_t>(length), '\n') < static_cast<size_t>(length);
    if (status == TEXT_BINARY || (low && memchr(line, 0, static_cast<size_t>(length)) != nullptr)) {
      // A zero byte would cut the word: the line is reported and gets the
      // line of an unknown word (its bytes as read; the reader stops
      // storing at a third zero byte, and the rest of that line is
      // skipped).
      if (status == TEXT_BINARY) skip_rest_of_line(LOOKUP_INPUT_FILE);
      fflush(out);
      fprintf(stderr, "lookup: input line %lli holds a zero byte; it is not looked up\n",
              static_cast<long long>(CUR_LINE_NUM));
      NUM_WORDS_TOTAL += 1;
      NUM_WORDS_NOT_FOUND += 1;
      lookup_write_unknown_line(line, static_cast<size_t>(length));
      putc_unlocked('\n', out);
      if (LOOKUP_IMMEDIATE_OUTPUT) write_line_now(out);
      continue;
    }
    if ((low || length == 0) && line[strspn(line, "\t\n")] == 0) continue;
    if (low && (memchr(line, '\t', static_cast<size_t>(length)) != nullptr ||
                memchr(line, '\n', static_cast<size_t>(length)) != nullptr)) {
      write_tagged_line(line);
    } else {
      const KnownWord known(line, length);
      if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_EVALUATE) evaluate_lookup_methods();
      if (LOOKUP_ALGORITHM == LOOKUP_DEPTH_FIRST &&
          lookup_text_and_write_result_quarrin(line, static_cast<size_t>(length))) {
        // Walked as it was converted.
      } else if (convert_string_to_id_seq(line, LOOKUP_ID_SEQUENCE) != 0) {
        NUM_WORDS_TOTAL += 1;
        NUM_WORDS_NOT_FOUND += 1;
        lookup_write_unknown_line(line, static_cast<size_t>(length));
      } else {
        switch (LOOKUP_ALGORITHM) {
          case LOOKUP_DEPTH_FIRST:
            lookup_input_and_write_result_quarrin();
            break;
          case LOOKUP_BREADTH_FIRST:
            lookup_input_and_write_result_oskrin();
            break;
          case LOOKUP_COMPOSE_APPLY:
            lookup_input_and_write_result_compose_apply();
            break;
          case LOOKUP_WORD_TO_NUMBER:
            lookup_input_and_write_result_word_to_number();
            break;
          default:
            fflush(out);
            fprintf(stderr, "lookup: no such algorithm: %d\n", LOOKUP_ALGORITHM);
            exit(1);
        }
      }
    }
    putc_unlocked('\n', out);
    if (LOOKUP_IMMEDIATE_OUTPUT) write_line_now(out);
    // A stream that lost what was written to it takes nothing more: the
    // rest of the input is not looked up (the caller reports the loss).
    if (ferror_unlocked(out)) break;
  }
  return stopped;
}
