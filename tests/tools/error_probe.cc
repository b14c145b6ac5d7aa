// A tiny program that drives the library's error reporting from the command
// line, so that exit statuses and standard-error texts can be checked end to
// end. Usage: error_probe [quit-on-fail=on|off] [interactive=on|off]
//                         [hook=on|off] action...
// Actions: error, warning, oom, prog-error, prog-alert, multipart,
//          bad-encoding.
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"
#include "library/startup.h"

static int print_hook(const char *text, const char *extra, int code) {
  fprintf(stderr, "hook: [%s] [%s] %d\n", text, extra, code);
  return 0;
}

// The first n characters must match and be followed by '=', so "hook=on" with name "hook" finds
// '=' at index 4 and stores 1. Any value other than "on" stores 0; on false *value is untouched.
static bool switch_value(const char *arg, const char *name, int *value) {
  size_t n = strlen(name);
  if (strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  *value = strcmp(arg + n + 1, "on") == 0 ? 1 : 0;
  return true;
}

int main(int argc, char **argv) {
  init_fsm_context();
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    int hook = 0;
    // Arguments are handled left to right, so a switch affects just the actions after it: "error
    // quit-on-fail=on" still reports the error under the earlier setting.
    if (switch_value(arg, "quit-on-fail", &fsm_settings.quit_on_fail) ||
        switch_value(arg, "interactive", &fsm_settings.interactive))
      continue;
    if (switch_value(arg, "hook", &hook)) {
      error_hooks.error_hook = hook ? print_hook : nullptr;
      error_hooks.warning_hook = hook ? print_hook : nullptr;
      continue;
    }
    if (strcmp(arg, "error") == 0) {
      report_error("Something failed: %d", 42);
    } else if (strcmp(arg, "warning") == 0) {
      report_warning("Something looks odd: %s", "x");
    } else if (strcmp(arg, "oom") == 0) {
      vantle_fail_allocation_after(1);
      vantle_malloc(16, "PROBE_ALLOC");
    } else if (strcmp(arg, "prog-error") == 0) {
      prog_error("probe", "state %d is impossible", 7);
    } else if (strcmp(arg, "prog-alert") == 0) {
      prog_alert("probe", "state %d is odd", 8);
    } else if (strcmp(arg, "multipart") == 0) {
      // Both pieces go to the same stream before the single flush, which is given deliver_error.
      FILE *stream = message_stream();
      fsm_fprintf(stream, "first piece, ");
      fsm_fprintf(stream, "second piece");
      flush_message_stream(deliver_error);
    } else if (strcmp(arg, "bad-encoding") == 0) {
      set_char_encoding(3, &fsm_context);
    } else {
      // A misspelled switch also ends here, after the actions before it have already run.
      fprintf(stderr, "error_probe: unknown argument '%s'\n", arg);
      return 2;
    }
    // Printed only when the action returns, so a missing line shows that it ended the process. The
    // flag is not cleared here between actions.
    printf("after %s: error_flag=%d\n", arg, fsm_settings.error_flag);
  }
  return 0;
}
