#include "core/errors.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/internal/release.h"
#include "core/context_records.h"
#include "platform/platform.h"

constinit ERROR_HOOKS error_hooks = {nullptr, nullptr};

namespace {

constexpr size_t kMessageSize = 1000;
char message_area[kMessageSize];

// Backing store of the in-memory message stream, updated by the C library.
char *message_store = nullptr;
size_t message_store_size = 0;

// The output file to remove before the library ends the process.
const char *pending_output_file = nullptr;

// Errors delivered since the process started.
long error_count = 0;

// Whether each error printed is flushed at once.
bool flushing_errors = true;

void remove_pending_output_file() {
  if (pending_output_file == nullptr) return;
  remove(pending_output_file);
  pending_output_file = nullptr;
}

// Prints "\n*** ERROR: <text> ***\n" on standard error in one piece. A
// text that fits the report area is framed here and written whole, not
// formatted: an error may come with every line of a run.
void write_framed_error(const char *text) {
  static constexpr char kOpen[] = "\n*** ERROR: ";
  static constexpr char kClose[] = " ***\n";
  const size_t length = strlen(text);
  if (length >= kMessageSize) {
    fsm_fprintf(stderr, "\n*** ERROR: %s ***\n", text);
    return;
  }
  char framed[sizeof kOpen + kMessageSize + sizeof kClose];
  char *at = framed;
  memcpy(at, kOpen, sizeof kOpen - 1);
  at += sizeof kOpen - 1;
  memcpy(at, text, length);
  at += length;
  memcpy(at, kClose, sizeof kClose - 1);
  at += sizeof kClose - 1;
  fsm_write_text(stderr, framed, static_cast<size_t>(at - framed));
}

}  // namespace

void set_pending_output_file(const char *path) { pending_output_file = path; }

long delivered_error_count(void) { return error_count; }

void set_error_flushing(int on) { flushing_errors = on != 0; }

int deliver_error(const char *text) {
  FSM_SETTINGS &settings = fsm_settings;
  error_count++;
  if (error_hooks.error_hook != nullptr) {
    error_hooks.error_hook(text, "", 0);
  } else {
    write_framed_error(text);
    if (flushing_errors) fflush(stderr);
    if (settings.quit_on_fail) settings.error_flag = 1;
  }
  if (settings.quit_on_fail && !settings.interactive) {
    fflush(stdout);
    remove_pending_output_file();
    exit(1);
  }
  return 0;
}

void report_error(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(message_area, kMessageSize, format, args);
  va_end(args);
  deliver_error(message_area);
}

int deliver_warning(const char *text) {
  if (error_hooks.warning_hook != nullptr) {
    error_hooks.warning_hook(text, "", 0);
  } else {
    fsm_fprintf(stderr, "\n*** Warning: %s ***\n", text);
  }
  return 0;
}

void report_warning(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(message_area, kMessageSize, format, args);
  va_end(args);
  deliver_warning(message_area);
}

void not_enough_memory(const char *tag) {
  report_error("Out of memory: %s", tag);
  fflush(stdout);
  remove_pending_output_file();
  exit(1);
}

void prog_error(const char *function_name, const char *format, ...) {
  fprintf(stderr, "\nPROGRAMMING ERROR in %s :\n  ", function_name);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputs("\n\n  ---- Please report ----\n\n", stderr);
  fflush(stderr);
  fflush(stdout);
  remove_pending_output_file();
  exit(1);
}

void prog_alert(const char *function_name, const char *format, ...) {
  fprintf(stderr, "\nProgrammer alert in %s :\n  ", function_name);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputs("\n", stderr);
}

void verbose_message(int flag, const char *format, ...) {
  if (!flag) return;
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fflush(stderr);
}

void set_error_flag(int flag) {
  if (flag) fsm_settings.error_flag = 1;
}

FILE *message_stream(void) {
  if (fsm_context.message_file == nullptr)
    fsm_context.message_file = platform_memory_stream(&message_store, &message_store_size);
  return fsm_context.message_file;
}

size_t flush_message_stream(MESSAGE_DELIVERY deliver) {
  FILE *stream = fsm_context.message_file;
  if (stream == nullptr) return 0;
  fflush(stream);
  long position = ftell(stream);
  if (position <= 0) return 0;
  size_t n = static_cast<size_t>(position);
  if (fsm_context.message_capacity < n + 1) {
    size_t capacity = 2 * n;
    // Plain realloc: the allocators of memory.h report through this module.
    char *grown = static_cast<char *>(realloc(fsm_context.message_buffer, capacity));
    if (grown == nullptr) not_enough_memory("MESSAGE_STREAM");
    fsm_context.message_buffer = grown;
    fsm_context.message_capacity = capacity;
  }
  memcpy(fsm_context.message_buffer, message_store, n);
  fsm_context.message_buffer[n] = '\0';
  // Rewind before delivering: the next message overwrites this one from the
  // start, and a delivery that ends the process leaves nothing half-read.
  fseek(stream, 0, SEEK_SET);
  deliver(fsm_context.message_buffer);
  return n;
}

int safe_snprintf(char *buffer, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int length = vsnprintf(buffer, size, format, args);
  va_end(args);
  if (length >= 0 && static_cast<size_t>(length) >= size) {
    report_error("safe_snprintf: Buffer Overrun. Result would be %d chars, buffer is only %d.",
                 length, static_cast<int>(size));
  }
  return length;
}

void vantle::close_message_stream() {
  if (fsm_context.message_file != nullptr) fclose(fsm_context.message_file);
  fsm_context.message_file = nullptr;
  // The C library made the store; it is freed the C library's way.
  free(message_store);
  message_store = nullptr;
  message_store_size = 0;
}
