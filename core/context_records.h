// The library's process-wide records: its settings, its context and its
// input and output hooks.
//
// FSM_CONTEXT holds the encodings, the status word, the message stream and
// the scratch areas that conversions and printers borrow. FSM_SETTINGS holds
// the switches and numbers that the command languages show and set; a
// command-language variable is bound to a field by its number (see
// fsm_setting_by_number). IO_HOOKS routes formatted output and byte input.
// The context also keeps the headers and switches of binary file input.
//
// Everything here is one static record per process, used from one thread.
// The records need nothing of the rest of the library, so that the lowest
// modules (errors, memory) read them; the context's start values, the
// checked encoding switch and the file-format hooks are in context.h.
#ifndef VANTLE_CORE_CONTEXT_RECORDS_H
#define VANTLE_CORE_CONTEXT_RECORDS_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/file_header.h"
#include "core/vantle_api.h"

struct STRING_BUFFER;
struct PAGE;
struct LAB_VECTOR;

// Character encodings of thin (byte) strings.
constexpr int32_t CHAR_ENC_ISO_8859_1 = 1;
constexpr int32_t CHAR_ENC_UTF_8 = 2;

struct FSM_SETTINGS {
  int32_t regex_error_count;     // syntax errors of the current regular expression
  int32_t max_regex_errors;      // 12: parser gives up when the count passes it
  int32_t option_state;          // set by the interactive tool's option handling
  int32_t error_flag;            // raised by errors when quit_on_fail is ON
  int32_t record_files;          // record the files read and written (-M)
  int32_t print_pairs;           // 18: show both sides of labels in apply
  int32_t reserved_29;           // 29
  int32_t reserved_a;            // unnumbered, 1
  int32_t recode_cp1252;         // 25: bytes 0x80-0x9F are Windows-1252
  int32_t sort_arcs;             // 34: sort arcs before printing a network
  int32_t verbose;               // 38: print messages
  int32_t line_editor;           // 2: the line-editor (completion) switch
  int32_t command_state;         // set by a command of the interactive tool
  int32_t name_nets;             // 15: give names to defined networks
  int32_t minimal;               // 14: minimize results of calculus operations
  int32_t quit_on_fail;          // 22: errors abort scripts / end the process
  int32_t assert_tests;          // 37: quit if a test fails and quit_on_fail is ON
  int32_t quote_special;         // 23: print special characters in double quotes
  int32_t reserved_b[2];         // unnumbered, 1 and 1
  int32_t recursive_define;      // 27: allow self-reference in definitions
  int32_t depth_first_cascades;  // 26: apply cascades depth-first
  int32_t flag_is_epsilon;       // 6: flag diacritics are epsilons in composition
  int32_t apply_setting_16;      // 16: copied into every apply context
  int32_t apply_ring_size;       // 39: label-vector ring size of an apply context
  int32_t completion_setting;    // 40: read by the interactive tool's completion
  int32_t compose_setting;       // 41: read by composition
  int32_t stack_setting;         // 21: read by the interactive tool's stack commands
  int32_t print_sigma;           // 19: show the sigma when a network is printed
  int32_t print_space;           // 20: a space between symbols of printed words
  int32_t obey_flags;            // 17: enforce flag diacritics
  int32_t save_setting;          // 11: read by the interactive tool's save command
  int32_t retokenize;            // 28: retokenize regexes in compile-replace
  int32_t show_flags;            // 33: show flag diacritics when printing
  int32_t word_loop_limit;       // 13: revisits of a state on the current path when listing words
  int32_t max_apply_depth;       // 42: maximum path depth of an apply context
  int32_t apply_setting_3;       // 3: copied into every apply context
  int32_t apply_setting_4;       // 4: copied into every apply context
  int32_t apply_setting_5;       // 5: copied into every apply context
  int32_t apply_tag_labels;      // 9: look for tag labels on the output side
  int32_t apply_setting_10;      // 10: copied into every apply context
  int32_t char_encoding;         // 1: 1 ISO-8859-1, 2 UTF-8
  int32_t reserved_36;           // 36
  int32_t use_timer;             // 35: time some commands
  int32_t interactive;           // 0 for scripts, pipes and non-terminal input
  int32_t display_setting;       // 30: ask switch of the dot writer
  int32_t reserved_31;           // 31
  int32_t reserved_32;           // 32
};

// Formatted print to a stream, formatted print to standard output, string
// to a stream, byte to a stream, line from a stream, byte from a stream
// (twice) and byte from standard input. A null slot prints or reads nothing.
struct IO_HOOKS {
  int (*vfprintf_hook)(FILE *stream, const char *format, va_list args);
  int (*vprintf_hook)(const char *format, va_list args);
  int (*fputs_hook)(const char *text, FILE *stream);
  int (*putc_hook)(int byte, FILE *stream);
  char *(*fgets_hook)(char *line, int size, FILE *stream);
  int (*fgetc_hook)(FILE *stream);
  int (*getc_hook)(FILE *stream);
  int (*getchar_hook)(void);
};
struct FSM_CONTEXT {
  int32_t status;                 // exit status of the interactive tool
  int32_t in_encoding;            // encoding of thin input strings
  int32_t out_encoding;           // encoding of thin output strings
  size_t message_capacity;        // capacity of the message read-back buffer
  FILE *message_file;             // the message stream, made on first use
  char *message_buffer;           // read-back buffer of the message stream
  FSM_SETTINGS *settings;         // the settings record
  STRING_BUFFER *thin_scratch;    // thin scratch buffer, made on first use (string_buffer.h)
  STRING_BUFFER *fat_scratch;     // fat scratch buffer of the _shared conversions, made on first use
  PAGE *page;                     // scratch page of the printing commands, made on first use (page.h)
  LAB_VECTOR *label_scratch;      // scratch label vector (512 slots at start-up), every slot NO_LABEL when unused
  int32_t default_indent;         // indentation of pages the printers make
  char *work_area;                // scratch bytes printers may borrow, made at start-up
  int32_t work_area_size;         // its size: 10000
  int32_t default_right_margin;   // right margin of pages the printers make
  const char *line_end;           // line separator of every page
  int32_t definitions_changed;    // a list definition was replaced
  // Binary network files.
  HEADER current_header;          // the last file read or written (file_header.h)
  HEADER read_header;             // the header being read
  int32_t show_progress;          // 1: a bar on standard error while big networks are read
  int32_t progress_step;          // arcs between two marks of the bar, -1 without a bar
  int32_t remember_file_name;     // 1: the loader keeps the path for the compacted-network reader
  char *remembered_file_name;     // that path (vantle_malloc), or null
};

// The encodings of thin strings, as set_encodings takes them: a zero field
// leaves its encoding as it is.
struct ENCODINGS {
  int32_t setting = 0;  // char-encoding of FSM_SETTINGS
  int32_t in = 0;       // the context's in_encoding
  int32_t out = 0;      // the context's out_encoding
};

VANTLE_BEGIN_DECLS

// The process's settings, context and hooks. Callers may read and set
// fields directly, except the three encodings (char_encoding, in_encoding,
// out_encoding), which change through set_char_encoding, set_encodings and
// vantle::SettingsScope alone; the context's scratch areas belong to it.
VANTLE_API extern FSM_SETTINGS fsm_settings;
VANTLE_API extern FSM_CONTEXT fsm_context;
VANTLE_API extern IO_HOOKS io_hooks;

// Restores every setting to its default.
VANTLE_API void reset_fsm_settings(void);

// The settings field bound to a command-language variable number (1-42),
// or null for a number that names no field.
VANTLE_API int32_t *fsm_setting_by_number(int number);
// Sets the encodings that are not zero in `encodings`: char-encoding, and
// the context's input and output encodings (ignored for a null context).
// The codes are not checked: a code from a user goes to set_char_encoding.
VANTLE_API void set_encodings(ENCODINGS encodings, FSM_CONTEXT *context);

// Formatted print through IO hook slot 1 (standard output) and slot 0 (a
// stream). Return what the hook returns, 0 when the slot is null.
VANTLE_API int fsm_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
VANTLE_API int fsm_fprintf(FILE *stream, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
VANTLE_API int fsm_vfprintf(FILE *stream, const char *format, va_list args);
// Writes the length bytes of text (no zero byte among them) through slot 0
// as fsm_fprintf(stream, "%.*s", length, text) does; the library's own
// printer in the slot takes them whole, without formatting. What the
// slot's printer returns (the library's own: length, or -1 on a failed
// write).
VANTLE_API int fsm_write_text(FILE *stream, const char *text, size_t length);

// A slot-0 replacement that prints and then flushes the stream.
VANTLE_API int flush_fprintf(FILE *stream, const char *format, va_list args);
VANTLE_END_DECLS

namespace vantle {

// Settings overridden for the length of a call: the scope saves the three
// encodings when asked (save_encodings; the call then changes them through
// set_char_encoding or set_encodings) and each settings field it sets, and
// puts all back when it ends, on every way out, in the reverse order.
// Fields changed inside the call that the scope did not save (an error
// flag raised, a count) stay as they are.
class SettingsScope {
 public:
  SettingsScope() = default;
  SettingsScope(const SettingsScope &) = delete;
  SettingsScope &operator=(const SettingsScope &) = delete;
  ~SettingsScope() {
    while (count_ > 0) {
      count_--;
      const Saved &saved = saved_[count_];
      if (saved.put != nullptr)
        saved.put(saved.value);
      else
        fsm_settings.*saved.field = saved.value;
    }
    if (encodings_saved_) {
      fsm_settings.char_encoding = encodings_.setting;
      fsm_context.in_encoding = encodings_.in;
      fsm_context.out_encoding = encodings_.out;
    }
  }

  // Saves char-encoding and fsm_context's two encodings.
  void save_encodings() {
    if (encodings_saved_) return;
    encodings_ = {fsm_settings.char_encoding, fsm_context.in_encoding, fsm_context.out_encoding};
    encodings_saved_ = true;
  }
  // Saves the settings field, then sets it to value. At most kFields
  // fields a scope.
  void set(int32_t FSM_SETTINGS::*field, int32_t value) {
    save(field);
    fsm_settings.*field = value;
  }
  // Saves the settings field as it is (the call may change it).
  void save(int32_t FSM_SETTINGS::*field) {
    if (count_ == kFields) __builtin_trap();  // a scope that saves more needs a larger kFields
    saved_[count_++] = {field, nullptr, fsm_settings.*field};
  }
  // The same for a setting kept outside fsm_settings, read by get and
  // written by put.
  void set(int32_t (*get)(void), void (*put)(int32_t), int32_t value) {
    if (count_ == kFields) __builtin_trap();
    saved_[count_++] = {nullptr, put, get()};
    put(value);
  }

 private:
  static constexpr int kFields = 4;
  struct Saved {
    int32_t FSM_SETTINGS::*field;  // the field set, or null
    void (*put)(int32_t);          // else the setter of the setting
    int32_t value;                 // its value before
  };
  Saved saved_[kFields] = {};
  int count_ = 0;                // fields saved
  bool encodings_saved_ = false;
  ENCODINGS encodings_ = {};     // the encodings before, when saved
};

}  // namespace vantle

#endif
