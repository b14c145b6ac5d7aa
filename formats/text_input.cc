// Text input files: the line reader, the binary test, byte-order marks and
// coding declarations, the encoding switch, file dates, the home directory
// and the console's line and yes/no readers.
#include "formats/text_input.h"
#include "formats/internal/release.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/support.h"
#include "formats/include_path.h"

namespace {

// The room of the first line that the encoding detection examines.
constexpr int kDetectLineSize = 511;
// The size of one console read before it grows.
constexpr size_t kConsoleLineSize = 5192;

// The byte-from-a-stream slot, or end of file when it is empty.
int read_byte(FILE *stream) {
  if (io_hooks.fgetc_hook == nullptr) return EOF;
  return io_hooks.fgetc_hook(stream);
}

// get_text_line with the number of bytes stored (NULs included) in *length
// before trimming and in *kept after it, each byte taken by next_byte;
// take_run(stream, to, room) first copies to `to` (at most room) the bytes
// above '\r' that the stream holds already and gives their count.
template <typename NextByte, typename TakeRun>
int read_text_line_by(char *line, int size, FILE *stream, int *length, int *kept, NextByte next_byte,
                      TakeRun take_run) {
  int stored = 0;
  int nul_allowance = 2;
  int status = TEXT_OK;
  int room = size - 1;
  bool read_any = false;
  for (;;) {
    if (const int run = take_run(stream, line + stored, room - stored); run > 0) {
      stored += run;
      read_any = true;
    }
    int c = next_byte(stream);
    if (c > '\r' && stored < room) {  // neither a line end nor a NUL nor the end: kept
      read_any = true;
      line[stored++] = static_cast<char>(c);
      continue;
    }
    if (c == EOF) {
      if (!read_any) {
        line[0] = '\0';
        *length = 0;
        *kept = 0;
        return TEXT_END_OF_FILE;
      }
      verbose_message(fsm_settings.verbose, "Last line is not terminated.\n");
      break;
    }
    read_any = true;
    if (c == '\n') break;
    if (c == '\r') {
      int next = next_byte(stream);
      if (next != '\n' && next != EOF) ungetc(next, stream);
      break;
    }
    if (stored >= room) {
      // Keep the byte that does not fit for the next read.
      ungetc(c, stream);
      verbose_message(fsm_settings.verbose, "%d characters without an end-of-line\n", size);
      status = TEXT_LINE_TOO_LONG;
      break;
    }
    if (c == '\0') {
      if (nul_allowance == 0) {
        status = TEXT_BINARY;
        break;
      }
      nul_allowance--;
    }
    line[stored++] = static_cast<char>(c);
  }
  *length = stored;
  int end = stored;
  while (end > 0 && isspace(static_cast<unsigned char>(line[end - 1]))) end--;
  line[end] = '\0';
  *kept = end;
  return status;
}

// No run taken: every byte through next_byte.
int no_run(FILE *, char *, int) { return 0; }

#if defined(__GLIBC__)
// The run of bytes above '\r' at the head of the stream's buffer, at most
// room of them, copied to `to` and taken from the stream.
int buffered_run(FILE *in, char *to, int room) {
  const char *at = in->_IO_read_ptr;
  if (at == nullptr || at >= in->_IO_read_end || room <= 0) return 0;
  const auto held = static_cast<size_t>(in->_IO_read_end - at);
  const size_t run = vantle::span_above(at, held < static_cast<size_t>(room) ? held : static_cast<size_t>(room), '\r');
  memcpy(to, at, run);
  in->_IO_read_ptr += run;
  return static_cast<int>(run);
}
#endif

int read_text_line(char *line, int size, FILE *stream, int *length, int *kept) {
  // While the byte slot holds the runtime's fgetc, the stream's buffer is
  // read directly.
  if (io_hooks.fgetc_hook == fgetc) {
#if defined(__GLIBC__)
    return read_text_line_by(line, size, stream, length, kept, [](FILE *in) { return getc_unlocked(in); },
                             buffered_run);
#else
    return read_text_line_by(line, size, stream, length, kept, [](FILE *in) { return getc_unlocked(in); }, no_run);
#endif
  }
  return read_text_line_by(line, size, stream, length, kept, read_byte, no_run);
}

bool starts_with_bytes(const unsigned char *line, int length, const char *bytes, int count) {
  return length >= count && memcmp(line, bytes, static_cast<size_t>(count)) == 0;
}

void report_unsupported(const char *what) {
  report_warning("%s is not supported.\n    Use 'iconv' to convert the file to UTF-8.", what);
}

bool coding_name_char(unsigned char c) { return isalnum(c) || c == '-' || c == '/'; }

int deliver_as_error(const char *text) { return deliver_error(text); }

// The process-wide home directory (vantle_malloc), or null before first use.
char *home = nullptr;

// The working directory as a new text, "" when it cannot be had.
char *working_directory() {
  size_t size = 256;
  for (;;) {
    char *buffer = static_cast<char *>(vantle_malloc(size, "WORKING_DIRECTORY"));
    if (getcwd(buffer, size) != nullptr) return buffer;
    vantle_free(buffer);
    if (errno != ERANGE) return vantle_strdup("", "WORKING_DIRECTORY");
    size *= 2;
  }
}

// The text that prompt_and_read_line read last and where its next piece
// begins; the piece last returned ends at a NUL written over its line
// feed.
char *console_text = nullptr;
size_t console_capacity = 0;
char *console_next = nullptr;
bool console_first_call = true;
// The last prompt_and_read_line gave null because the input ended.
bool console_ended = false;
// The errno of the failed read that ended it, 0 when the input simply ended.
int console_read_failure = 0;

// Reads one text through the line slot into console_text, growing it until
// the text ends in a line feed or the input ends. False at end of input
// with nothing read, and at a failed read (console_read_failure set; what
// was read of the line goes with it).
bool read_console_text(FILE *stream) {
  if (console_text == nullptr) {
    console_capacity = kConsoleLineSize;
    console_text = static_cast<char *>(vantle_malloc(console_capacity, "PROMPT_AND_READ_LINE"));
  }
  size_t used = 0;
  console_text[0] = '\0';
  for (;;) {
    if (io_hooks.fgets_hook == nullptr) return used > 0;
    size_t room = console_capacity - used;
    int ask = room > 0x7fffffff ? 0x7fffffff : static_cast<int>(room);
    errno = 0;
    if (io_hooks.fgets_hook(console_text + used, ask, stream) == nullptr) {
      console_text[used] = '\0';
      if (ferror(stream)) {
        console_read_failure = errno != 0 ? errno : EIO;
        return false;
      }
      return used > 0;
    }
    used += strlen(console_text + used);
    if (used > 0 && console_text[used - 1] == '\n') return true;
    // A short read without a line feed: the input ended (or held a NUL).
    if (used + 1 < console_capacity) return true;
    console_capacity *= 2;
    console_text = static_cast<char *>(vantle_realloc(console_text, console_capacity, "PROMPT_AND_READ_LINE"));
  }
}

// The next piece of console_text, or null when none is left.
char *next_console_piece() {
  if (console_next == nullptr || *console_next == '\0') {
    console_next = nullptr;
    return nullptr;
  }
  char *piece = console_next;
  char *end = strchr(piece, '\n');
  if (end != nullptr) {
    *end = '\0';
    console_next = end + 1;
  } else {
    console_next = piece + strlen(piece);
  }
  return piece;
}

// Gives a stream that cannot seek the bytes it just gave, last first, so
// that its next reads take them again: the C library keeps them in its
// push-back area (glibc grows that area as needed). One it refuses is
// reported: the reader would lose it.
void unread_head(FILE *stream, const unsigned char *bytes, size_t count) {
  for (size_t i = count; i > 0; i--) {
    if (ungetc(bytes[i - 1], stream) == EOF) {
      report_error("The first %zu bytes of a stream that cannot seek could not be given back to it.", count);
      return;
    }
  }
}

// binary_file_p over at most the first 99 bytes, or, with to_line_end,
// over those up to the first line feed: a stream that cannot seek gives
// the bytes it read back to its next reads.
bool binary_head_p(FILE *stream, bool to_line_end) {
  long start = ftell(stream);
  if (start >= 0) fseek(stream, 0, SEEK_SET);
  unsigned char head[99];
  int count = 0;
  while (count < 99) {
    int c = getc(stream);
    if (c == EOF) break;
    head[count++] = static_cast<unsigned char>(c);
    if (c == '\n' && to_line_end) break;
  }
  clearerr(stream);
  if (start >= 0)
    fseek(stream, start, SEEK_SET);
  else
    unread_head(stream, head, static_cast<size_t>(count));
  int length = count;
  if (starts_with_bytes(head, length, "\xFF\xFE", 2) || starts_with_bytes(head, length, "\xFE\xFF", 2) ||
      starts_with_bytes(head, length, "\xEF\xBB\xBF", 3) ||
      starts_with_bytes(head, length, "\x00\x00\xFE\xFF", 4))
    return false;
  int nuls = 0;
  for (int i = 0; i < count; i++)
    if (head[i] == 0 && ++nuls == 3) return true;
  return false;
}

// detect_text_encoding on a stream that cannot seek: its first line (as
// many bytes as the line reader takes, and the byte after a carriage
// return) is read, examined as a file of its own, and given back after
// any byte-order mark, so that the stream reads on from where a file
// would be left.
int detect_unseekable_encoding(int *encoding, FILE *stream) {
  unsigned char head[kDetectLineSize + 1];
  size_t count = 0;
  for (int c = 0; count < sizeof head;) {
    const bool after_return = c == '\r';
    c = read_byte(stream);
    if (c == EOF) break;
    head[count++] = static_cast<unsigned char>(c);
    if (c == '\n' || after_return) break;
  }
  clearerr(stream);
  if (count == 0) return TEXT_END_OF_FILE;
  FILE *line = fmemopen(head, count, "rb");
  if (line == nullptr) {
    unread_head(stream, head, count);
    report_error("The first line of a stream that cannot seek could not be examined: %s.", strerror(errno));
    return TEXT_REFUSED;
  }
  const int status = detect_text_encoding(encoding, line);  // a memory stream seeks
  const long skipped = ftell(line);
  fclose(line);
  const size_t kept = skipped > 0 && static_cast<size_t>(skipped) <= count ? static_cast<size_t>(skipped) : 0;
  unread_head(stream, head + kept, count - kept);
  return status;
}

}  // namespace

extern "C" {

int get_text_line(char *line, int size, FILE *stream) {
  int length = 0, kept = 0;
  return read_text_line(line, size, stream, &length, &kept);
}

int get_text_line_length(char *line, int size, FILE *stream, int *kept) {
  int length = 0;
  return read_text_line(line, size, stream, &length, kept);
}

int binary_file_p(FILE *stream) { return binary_head_p(stream, false); }

int detect_text_encoding(int *encoding, FILE *stream) {
  *encoding = 0;
  long start = ftell(stream);
  if (start < 0) return detect_unseekable_encoding(encoding, stream);
  char line[kDetectLineSize];
  int length = 0, kept = 0;
  int status = TEXT_OK;
  {
    vantle::SettingsScope quiet;
    quiet.set(&FSM_SETTINGS::verbose, 0);
    status = read_text_line(line, kDetectLineSize, stream, &length, &kept);
  }
  if (status == TEXT_LINE_TOO_LONG) status = TEXT_OK;
  if (status != TEXT_OK) {
    if (start >= 0) fseek(stream, start, SEEK_SET);
    clearerr(stream);
    return status;
  }
  const auto *bytes = reinterpret_cast<const unsigned char *>(line);
  int skipped = 0;
  if (starts_with_bytes(bytes, length, "\x00\x00\xFE\xFF", 4)) {
    report_unsupported("Big Endian UTF-32");
    status = TEXT_REFUSED;
    skipped = 4;
  } else if (length == 2 && bytes[0] == 0 && bytes[1] == 0) {
    status = parse_coding_declaration("", encoding);
  } else if (length > 0 && bytes[0] == 0) {
    status = TEXT_BINARY;
  } else if (length > 0 && bytes[0] == 0xEF) {
    if (starts_with_bytes(bytes, length, "\xEF\xBB\xBF", 3)) {
      *encoding = CHAR_ENC_UTF_8;
      skipped = 3;
      status = parse_coding_declaration(line + 3, encoding);
    } else {
      status = TEXT_REFUSED;
    }
  } else if (length > 0 && bytes[0] == 0xFE) {
    if (length > 1 && bytes[1] == 0xFF) {
      report_unsupported("Big Endian UTF-16");
      skipped = 2;
    }
    status = TEXT_REFUSED;
  } else if (length > 0 && bytes[0] == 0xFF) {
    if (starts_with_bytes(bytes, length, "\xFF\xFE\x00\x00", 4)) {
      report_unsupported("Little Endian UTF-32");
      skipped = 4;
    } else if (length > 1 && bytes[1] == 0xFE) {
      report_unsupported("Little Endian UTF-16");
      skipped = 2;
    }
    status = TEXT_REFUSED;
  } else {
    status = parse_coding_declaration(line, encoding);
  }
  clearerr(stream);
  if (start >= 0) fseek(stream, start + skipped, SEEK_SET);
  return status;
}

int parse_coding_declaration(const char *line, int *encoding) {
  if (strchr(line, '#') == nullptr && strchr(line, '!') == nullptr) return TEXT_OK;
  const char *marker = strstr(line, "-*-");
  if (marker == nullptr) return TEXT_OK;
  const char *coding = strstr(marker + 3, "coding:");
  if (coding == nullptr) return TEXT_OK;
  const char *name = coding + 7;
  while (isspace(static_cast<unsigned char>(*name))) name++;
  size_t length = 0;
  while (coding_name_char(static_cast<unsigned char>(name[length]))) length++;
  char *copy = static_cast<char *>(vantle_malloc(length + 1, "PARSE_CODING_DECLARATION"));
  memcpy(copy, name, length);
  copy[length] = '\0';
  static const char *const kLatin1[] = {"iso-8859-1", "iso88591", "iso8859-1", "iso-8859/1",
                                        "iso8859/1",  "latin-1",  "latin1"};
  int status = TEXT_REFUSED;
  if (strcasecmp(copy, "utf-8") == 0 || strcasecmp(copy, "utf8") == 0) {
    *encoding = CHAR_ENC_UTF_8;
    status = TEXT_OK;
  } else {
    bool latin1 = false;
    for (const char *known : kLatin1)
      if (strcasecmp(copy, known) == 0) latin1 = true;
    if (latin1) {
      if (*encoding == CHAR_ENC_UTF_8) {
        report_warning(
            "The declaration\n\t\t      %s\n\t\t      comes after a UTF_8 byte order mark in the "
            "beginning of the line.",
            line);
      } else {
        *encoding = CHAR_ENC_ISO_8859_1;
        status = TEXT_OK;
      }
    } else {
      report_warning("Unknown character encoding: %s.", copy);
    }
  }
  vantle_free(copy);
  return status;
}

int match_input_encoding(int *detected, int *saved, FILE *stream, const char *path, int verbose) {
  *saved = fsm_context.in_encoding;
  *detected = 0;
  FILE *opened = nullptr;
  if (stream == nullptr) {
    opened = path != nullptr ? fopen(path, "r") : nullptr;
    if (opened == nullptr) {
      report_warning("'%s' cannot be opened.", path != nullptr ? path : "");
      *detected = *saved;
      return TEXT_UNOPENABLE;
    }
    stream = opened;
  }
  int found = 0;
  int status = detect_text_encoding(&found, stream);
  if (status == TEXT_OK && found != 0) {
    if (found != fsm_context.in_encoding) {
      set_encodings({.in = found}, &fsm_context);
      if (verbose) fsm_printf("Input encoding set to %s\n", found == CHAR_ENC_UTF_8 ? "UTF-8" : "ISO-8859-1");
    }
    *detected = found;
  } else {
    *detected = *saved;
  }
  if (opened != nullptr) fclose(opened);
  if (status == TEXT_BINARY) report_error("'%s' appears to be a binary file.", path != nullptr ? path : "");
  return status;
}

void restore_input_encoding(int saved, int detected, int verbose) {
  if (detected == 0 || detected == saved) return;
  set_encodings({.in = saved == CHAR_ENC_ISO_8859_1 ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8}, &fsm_context);
  if (verbose)
    fsm_printf("Input encoding restored to %s.\n",
               fsm_context.in_encoding == CHAR_ENC_UTF_8 ? "UTF-8" : "ISO-8859-1");
}

FILE *fopen_text_file(const char *path, int *saved, int *detected) {
  *saved = fsm_context.in_encoding;
  *detected = 0;
  if (fsm_settings.verbose) fsm_fprintf(stdout, "Opening input file '%s'\n", path);
  FILE *stream = fopen_in_include_path(path, "r");
  if (stream == nullptr) {
    FILE *message = message_stream();
    if (message != nullptr) {
      fprintf(message, "Input file '%s' cannot be opened.", path);
      flush_message_stream(deliver_as_error);
    } else {
      report_error("Input file '%s' cannot be opened.", path);
    }
    return nullptr;
  }
  verbose_message(fsm_settings.verbose, "%s\n", file_date_string(stream));
  int status;
  // Bytes ahead of the first line's end may come from a pipe's writer only
  // after the reader has answered that line (a script): a stream that
  // cannot seek is looked at up to there.
  if (binary_head_p(stream, ftell(stream) < 0)) {
    report_warning("'%s' appears not to be a text file.", path);
    status = TEXT_BINARY;
  } else {
    status = match_input_encoding(detected, saved, stream, path, fsm_settings.verbose);
    if (status == TEXT_OK) return stream;
  }
  fclose_text_file(stream, path, *saved, *detected);
  report_error("fopen_text_file() failed.");
  return nullptr;
}

void fclose_text_file(FILE *stream, const char *path, int saved, int detected) {
  if (stream == nullptr || stream == stdin) return;
  if (fsm_settings.verbose) fsm_fprintf(stderr, "Closing '%s'\n", path != nullptr ? path : "");
  fclose(stream);
  restore_input_encoding(saved, detected, fsm_settings.verbose);
}

const char *file_date_string(FILE *stream) {
  static char date[80];
  date[0] = '\0';
  if (stream == nullptr || stream == stdin) return date;
  struct stat status;
  if (fstat(fileno(stream), &status) != 0) return date;
  time_t when = status.st_mtime;
  struct tm broken;
  if (gmtime_r(&when, &broken) == nullptr) return date;
  if (strftime(date, sizeof date, "%B %d, %Y %H:%M:%S GMT", &broken) == 0) date[0] = '\0';
  return date;
}

void init_home_directory(void) {
  if (home != nullptr) return;
  const char *value = getenv("HOME");
  if (value == nullptr) value = getenv("windir");
  home = value != nullptr ? vantle_strdup(value, "INIT_HOME_DIRECTORY") : working_directory();
}

const char *home_directory(void) {
  init_home_directory();
  return home;
}

char *expand_file_name(const char *name) {
  if (name == nullptr) return nullptr;
  if (name[0] == '\0') {
    char *directory = working_directory();
    size_t length = strlen(directory);
    if (length > 0 && directory[length - 1] == '/') return directory;
    char *result = static_cast<char *>(vantle_malloc(length + 2, "EXPAND_FILE_NAME"));
    memcpy(result, directory, length);
    result[length] = '/';
    result[length + 1] = '\0';
    vantle_free(directory);
    return result;
  }
  if (name[0] != '~') return vantle_strdup(name, "EXPAND_FILE_NAME");
  const char *base = home_directory();
  const char *slash = strchr(name, '/');
  if (slash == nullptr) return vantle_strdup(base, "EXPAND_FILE_NAME");
  size_t base_length = strlen(base);
  bool needs_slash = base_length == 0 || base[base_length - 1] != '/';
  const char *rest = slash + 1;
  size_t rest_length = strlen(rest);
  char *result = static_cast<char *>(
      vantle_malloc(base_length + (needs_slash ? 1 : 0) + rest_length + 1, "EXPAND_FILE_NAME"));
  memcpy(result, base, base_length);
  size_t at = base_length;
  if (needs_slash) result[at++] = '/';
  memcpy(result + at, rest, rest_length + 1);
  return result;
}

const char *prompt_and_read_line(FILE *stream, const char *prompt, int repeat_on_empty) {
  console_ended = false;
  console_read_failure = 0;
  if (!console_first_call) {
    char *piece = next_console_piece();
    if (piece != nullptr) return piece;
  }
  console_first_call = false;
  for (;;) {
    if (stream == stdin) fsm_fprintf(stdout, "%s ", prompt != nullptr ? prompt : "");
    if (!read_console_text(stream)) {
      if (stream == stdin) clearerr(stdin);
      console_next = nullptr;
      console_ended = true;
      return nullptr;
    }
    if (strcmp(console_text, "\n") != 0) {
      if (stream != stdin) {
        fsm_printf(">>> SCRIPT: %s", console_text);
      } else if (!isatty(fileno(stdin))) {
        size_t length = strlen(console_text);
        bool ends_in_line_feed = length > 0 && console_text[length - 1] == '\n';
        fsm_printf("%.*s\n", static_cast<int>(length - (ends_in_line_feed ? 1 : 0)), console_text);
      }
    }
    console_next = console_text;
    char *piece = next_console_piece();
    if (piece != nullptr && piece[0] != '\0') return piece;
    if (stream == stdin && !repeat_on_empty) return nullptr;
  }
}

int prompt_reader_ended(void) { return console_ended ? 1 : 0; }

int prompt_reader_failure(void) { return console_read_failure; }

void reset_prompt_reader(void) {
  console_next = nullptr;
  console_first_call = true;
  console_ended = false;
  console_read_failure = 0;
}

int ask_yes_no(const char *question, int default_answer) {
  int default_yes = default_answer == 'y' || default_answer == 'Y';
  for (;;) {
    fsm_printf("%s (y/n) [%c]: ", question, default_answer);
    if (io_hooks.getchar_hook == nullptr) return default_yes;
    int c = io_hooks.getchar_hook();
    if (c == EOF) {
      clearerr(stdin);
      return default_yes;
    }
    if (c != '\n') {
      int rest;
      do rest = io_hooks.getchar_hook();
      while (rest != '\n' && rest != EOF);
      if (rest == EOF) clearerr(stdin);
    }
    if (c == 'y' || c == 'Y') return 1;
    if (c == 'n' || c == 'N') return 0;
    if (c == '\n') return default_yes;
    fsm_printf("Please answer 'y' or 'n'.\n");
  }
}

}  // extern "C"

void vantle::release_text_input() {
  vantle_free(console_text);
  console_text = nullptr;
  console_capacity = 0;
  console_next = nullptr;
  console_first_call = true;
  console_ended = false;
  console_read_failure = 0;
  vantle_free(home);
  home = nullptr;
}
