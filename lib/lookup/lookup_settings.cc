// LOOKUP_FLAGS: the flag letters of the lookup engine, and its messages.
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_options.h"

// Turns the text of the lookup flags into LOOKUP_FLAGS, the settings that the lookup code reads,
// and gives that code its error and progress messages on stderr. set_lookup_flags clears the
// settings, picks one source text and works on a copy, from which set_flag_separator blanks quoted
// separators before single letters are searched. number_after reads the numbers behind some
// letters. Faults in the text go to error_message, which ends the process, so the parsing code
// goes on without checking for its return.
LOOKUP_SETTINGS LOOKUP_FLAGS;
int READING_SCRIPT;
int READING_INPUT;
// Shared by script and input reading: error_message prints it once for each of READING_SCRIPT and
// READING_INPUT that is not zero.
int64_t CUR_LINE_NUM;

namespace lookup_detail {
constinit LookupEngineSettings engine_settings;
}

void set_lookup_id_output(bool on) { lookup_detail::engine_settings.id_output = on; }
void set_lookup_result_net_writer(LOOKUP_RESULT_NET_FN writer) {
  lookup_detail::engine_settings.write_result_net_fn = writer;
}
void reset_lookup_engine_settings(void) { lookup_detail::engine_settings = LookupEngineSettings{}; }

namespace {

constexpr const char *kDefaultFlags = "cKv29";
constexpr size_t kWorkingText = 2000;

constinit LOOKUP_EXIT_FN exit_hook = nullptr;

// The number right after position at (C "%lli": sign, decimal, octal,
// hexadecimal), for the signed 32-bit field of the flag letter; fallback
// when no number follows. A number beyond the field is refused, naming
// the flag, rather than cut to 32 bits.
int32_t number_after(const char *at, char letter, int32_t fallback) {
  char *end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
  // otherwise refuse a good number.
  errno = 0;
  const long long value = strtoll(at, &end, 0);
  if (end == at) return fallback;
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    error_message("in LOOKUP_FLAGS: the number of flag '%c' is out of range: %.*s", letter,
                  static_cast<int>(end - at), at);
  return static_cast<int32_t>(value);
}

}  // namespace

// Hands back the hook it replaces, so that a caller can put it back later; null means no hook.
LOOKUP_EXIT_FN set_lookup_exit_hook(LOOKUP_EXIT_FN hook) {
  const LOOKUP_EXIT_FN previous = exit_hook;
  exit_hook = hook;
  return previous;
}

void error_message(const char *format, ...) {
  // What was looked up before the error is written first.
  fflush(lookup_output_stream());
  fprintf(stderr, "ERROR in '%s'", "LOOKUP");
  if (READING_SCRIPT) fprintf(stderr, " at script line %lli", static_cast<long long>(CUR_LINE_NUM));
  if (READING_INPUT) fprintf(stderr, " at input line %lli", static_cast<long long>(CUR_LINE_NUM));
  fputs(" :\n", stderr);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputs("\n", stderr);
  fflush(stderr);
  // A hook that returns does not save the process: exit(1) follows. number_after and
  // set_flag_separator rely on this, as they use the refused value next.
  if (exit_hook != nullptr) exit_hook(1);
  exit(1);
}

void work_message(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fflush(stderr);
}

// Copies the text between the first two occurrences of letter into field, a tab when the letter is
// absent. "L+L" gives "+", and "LL" an empty separator. At most 29 characters fit with the closing
// zero, so field needs 30 bytes.
void set_flag_separator(char *text, char letter, char *field) {
  char *first = strchr(text, letter);
  if (first == nullptr) {
    strcpy(field, "\t");
    return;
  }
  char *second = strchr(first + 1, letter);
  if (second == nullptr) error_message("in LOOKUP_FLAGS: wrong specification of flag '%c'", letter);
  const size_t length = static_cast<size_t>(second - first - 1);
  if (length > 29) error_message("flag '%c' specifies a too long separator", letter);
  memcpy(field, first + 1, length);
  field[length] = 0;
  // Blanks both letters and all between them, so that a separator such as the one in "LcL" does
  // not switch on flag c.
  memset(first, ' ', static_cast<size_t>(second - first + 1));
}

void set_lookup_flags(int argc, char **argv) {
  memset(&LOOKUP_FLAGS, 0, sizeof LOOKUP_FLAGS);
  const char *source = nullptr;
  // The value of the first -flags that the command line reads as an
  // option (not the value of another option).
  for (int i = 1; i < argc && source == nullptr;) {
    const LOOKUP_ARGUMENT argument = lookup_argument_at(argc, argv, i);
    if (argument.option == LOOKUP_OPTION_FLAGS && strcmp(argument.word, "-flags") == 0) source = argument.value;
    i = argument.next;
  }
  // The environment counts only without a -flags option, and the default only without either; the
  // sources are not merged.
  if (source == nullptr) source = getenv("LOOKUP_FLAGS");
  if (source == nullptr) source = kDefaultFlags;
  LOOKUP_FLAGS.flags_text = source;

  char text[kWorkingText];
  strncpy(text, source, kWorkingText - 1);
  // strncpy writes no closing zero when the source fills the space; flags past the first 1999
  // characters are ignored.
  text[kWorkingText - 1] = 0;

  set_flag_separator(text, 'L', LOOKUP_FLAGS.l_separator);
  set_flag_separator(text, 'T', LOOKUP_FLAGS.t_separator);
  LOOKUP_SETTINGS &f = LOOKUP_FLAGS;
  if (char *m = strchr(text, 'm'); m != nullptr) {
    f.flag_bits |= LOOKUP_FLAG_MULTICHAR;
    f.multichar_side = m[1];
    m[0] = ' ';
    // When m is the last character, m[1] is the closing zero and must stay; otherwise the side
    // character is blanked so that it is not read as a flag.
    if (m[1] != 0) m[1] = ' ';
  }
  if (strchr(text, 'c') != nullptr) f.flag_bits |= LOOKUP_FLAG_COMMENTS;
  if (strchr(text, 'n') != nullptr) f.flag_bits |= LOOKUP_FLAG_RESULT_NET;
  // K wins over k and takes no number, leaving check_net_states at 0 from the memset; "k2" sets it
  // to 2 and checks without the in-file bit.
  if (strchr(text, 'K') != nullptr) {
    f.flag_bits |= LOOKUP_FLAG_CHECK_NETS | LOOKUP_FLAG_CHECK_NETS_IN_FILE;
  } else if (const char *k = strchr(text, 'k'); k != nullptr) {
    f.flag_bits |= LOOKUP_FLAG_CHECK_NETS;
    f.flag_bits &= ~LOOKUP_FLAG_CHECK_NETS_IN_FILE;
    f.check_net_states = number_after(k + 1, 'k', LOOKUP_DEFAULT_CHECK_STATES);
  }
  if (const char *v = strchr(text, 'v'); v != nullptr) {
    f.flag_bits |= LOOKUP_FLAG_VECTORIZE;
    f.vectorize_arcs = number_after(v + 1, 'v', LOOKUP_DEFAULT_VECTORIZE);
    // Zero and negative numbers are raised to 1, so "v0" acts as "v1".
    if (f.vectorize_arcs < 1) f.vectorize_arcs = 1;
  }
  if (const char *e = strchr(text, 'e'); e != nullptr) {
    f.flag_bits |= LOOKUP_FLAG_EVALUATE;
    f.evaluation_words = number_after(e + 1, 'e', LOOKUP_DEFAULT_EVALUATION_WORDS);
  }
  if (strchr(text, 'x') != nullptr) f.flag_bits |= LOOKUP_FLAG_NO_INPUT_COPY;
  const char *size = strchr(text, 'I');
  f.input_buffer_size = size != nullptr ? number_after(size + 1, 'I', LOOKUP_DEFAULT_BUFFER_SIZE) : LOOKUP_DEFAULT_BUFFER_SIZE;
}
