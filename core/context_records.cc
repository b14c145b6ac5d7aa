/*
 * Defines the process-wide settings, context and I/O hooks, and the functions that reach them. The
 * records have constant initial values, so they are usable before dynamic initialisation runs.
 * fsm_fprintf passes through fsm_vfprintf to the stream hook, while fsm_printf uses a hook of its
 * own, so replacing one does not redirect the other.
 */
#include "core/context_records.h"

namespace {

// Serves as both the start value and the reset value. The designators must follow the declaration
// order in FSM_SETTINGS.
constexpr FSM_SETTINGS kDefaultSettings = {
    .regex_error_count = 0,
    .max_regex_errors = 10,
    .option_state = 0,
    .error_flag = 0,
    .record_files = 0,
    .print_pairs = 0,
    .reserved_29 = 0,
    .reserved_a = 1,
    .recode_cp1252 = 1,
    .sort_arcs = 1,
    .verbose = 1,
    .line_editor = 1,
    .command_state = 0,
    .name_nets = 0,
    .minimal = 1,
    .quit_on_fail = 1,
    .assert_tests = 0,
    .quote_special = 0,
    .reserved_b = {1, 1},
    .recursive_define = 0,
    .depth_first_cascades = 0,
    .flag_is_epsilon = 0,
    .apply_setting_16 = 1,
    .apply_ring_size = 254,
    .completion_setting = 50,
    .compose_setting = 0,
    .stack_setting = 0,
    .print_sigma = 1,
    .print_space = 0,
    .obey_flags = 1,
    .save_setting = 1,
    .retokenize = 1,
    .show_flags = 0,
    .word_loop_limit = 1,
    .max_apply_depth = 5000,
    .apply_setting_3 = 0,
    .apply_setting_4 = 0,
    .apply_setting_5 = 0,
    .apply_tag_labels = 0,
    .apply_setting_10 = 1,
    .char_encoding = CHAR_ENC_UTF_8,
    .reserved_36 = 1,
    .use_timer = 0,
    .interactive = 1,
    .display_setting = 0,
    .reserved_31 = 0,
    .reserved_32 = 0,
};

int default_getc(FILE *stream) { return getc(stream); }
int default_getchar(void) { return getchar(); }

// Positional: the order must match the fields of IO_HOOKS.
constexpr IO_HOOKS kDefaultIoHooks = {
    vfprintf, vprintf, fputs, fputc, fgets, fgetc, default_getc, default_getchar,
};

}  // namespace

constinit FSM_SETTINGS fsm_settings = kDefaultSettings;
constinit IO_HOOKS io_hooks = kDefaultIoHooks;
constinit FSM_CONTEXT fsm_context = {};
// Replaces the whole record, counts and error_flag included. char_encoding returns to UTF-8, but
// the context's two encodings are not touched.
void reset_fsm_settings(void) { fsm_settings = kDefaultSettings; }

// The pointer leads into the live record, so a write takes effect at once and unchecked. Writing
// through number 1 changes char_encoding alone, not the context's encodings. Numbers 7, 8 and 24
// have no field and give null.
int32_t *fsm_setting_by_number(int number) {
  FSM_SETTINGS &s = fsm_settings;
  switch (number) {
    case 1: return &s.char_encoding;
    case 2: return &s.line_editor;
    case 3: return &s.apply_setting_3;
    case 4: return &s.apply_setting_4;
    case 5: return &s.apply_setting_5;
    case 6: return &s.flag_is_epsilon;
    case 9: return &s.apply_tag_labels;
    case 10: return &s.apply_setting_10;
    case 11: return &s.save_setting;
    case 12: return &s.max_regex_errors;
    case 13: return &s.word_loop_limit;
    case 14: return &s.minimal;
    case 15: return &s.name_nets;
    case 16: return &s.apply_setting_16;
    case 17: return &s.obey_flags;
    case 18: return &s.print_pairs;
    case 19: return &s.print_sigma;
    case 20: return &s.print_space;
    case 21: return &s.stack_setting;
    case 22: return &s.quit_on_fail;
    case 23: return &s.quote_special;
    case 25: return &s.recode_cp1252;
    case 26: return &s.depth_first_cascades;
    case 27: return &s.recursive_define;
    case 28: return &s.retokenize;
    case 29: return &s.reserved_29;
    case 30: return &s.display_setting;
    case 31: return &s.reserved_31;
    case 32: return &s.reserved_32;
    case 33: return &s.show_flags;
    case 34: return &s.sort_arcs;
    case 35: return &s.use_timer;
    case 36: return &s.reserved_36;
    case 37: return &s.assert_tests;
    case 38: return &s.verbose;
    case 39: return &s.apply_ring_size;
    case 40: return &s.completion_setting;
    case 41: return &s.compose_setting;
    case 42: return &s.max_apply_depth;
    default: return nullptr;
  }
}

void set_encodings(ENCODINGS encodings, FSM_CONTEXT *context) {
  // Done before the null test, so char_encoding changes even without a context. {2, 0, 1} sets it
  // to 2, keeps in_encoding and makes out_encoding 1.
  if (encodings.setting != 0) fsm_settings.char_encoding = encodings.setting;
  if (context == nullptr) return;
  if (encodings.in != 0) context->in_encoding = encodings.in;
  if (encodings.out != 0) context->out_encoding = encodings.out;
}

int fsm_vfprintf(FILE *stream, const char *format, va_list args) {
  if (io_hooks.vfprintf_hook == nullptr) return 0;
  return io_hooks.vfprintf_hook(stream, format, args);
}

int fsm_write_text(FILE *stream, const char *text, size_t length) {
  // Both paths print the same bytes only if text has no zero byte, where "%.*s" would stop. length
  // must fit an int. A null or replaced hook takes the formatted path, so a replacement sees this
  // output too.
  if (io_hooks.vfprintf_hook == kDefaultIoHooks.vfprintf_hook)
    return fwrite(text, 1, length, stream) == length ? static_cast<int>(length) : -1;
  return fsm_fprintf(stream, "%.*s", static_cast<int>(length), text);
}

int fsm_fprintf(FILE *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int result = fsm_vfprintf(stream, format, args);
  va_end(args);
  return result;
}

int fsm_printf(const char *format, ...) {
  // Tested before va_start, so the early return leaves no va_list open.
  if (io_hooks.vprintf_hook == nullptr) return 0;
  va_list args;
  va_start(args, format);
  int result = io_hooks.vprintf_hook(format, args);
  va_end(args);
  return result;
}

int flush_fprintf(FILE *stream, const char *format, va_list args) {
  // Calls vfprintf directly: with this function in slot 0, going through fsm_vfprintf would
  // recurse without end. The result is the print's, not the flush's.
  int result = vfprintf(stream, format, args);
  fflush(stream);
  return result;
}

