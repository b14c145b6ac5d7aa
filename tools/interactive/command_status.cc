/*
 * Gives handlers a common way to report a failed command and to show how a command is written. The
 * failure mark is the error flag that the command loop tests after each command. Usage text is
 * built from a table row's name, pattern and usage fields, in a form that depends on how the name
 * begins.
 */
#include "tools/interactive/command_status.h"

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "tools/interactive/command_entry.h"

// With quit-on-fail OFF nothing changes: the flag is not cleared either, so a failure marked
// earlier stands.
void iy_mark_failed(void) {
  if (fsm_settings.quit_on_fail) fsm_settings.error_flag = 1;
}

// Picks the layout by name prefix, so a row named "variable ..." or "regex: ..." prints one line
// and returns. Other rows print a heading with their aliases and one line per form of use.
void iy_print_usage(const IY_ENTRY *entry) {
  if (entry == nullptr) return;
  if (strncmp(entry->name, "variable", 8) == 0) {
    printf("%s == %s\n", entry->name, entry->usage);
    return;
  }
  if (strncmp(entry->name, "regex:", 6) == 0) {
    printf("\t%s (%s)\n", entry->name, entry->usage);
    return;
  }
  fputs("usage", stdout);
  // Alternatives in a pattern are separated by bars, and the first is skipped as the main
  // spelling. A '$' is a pattern mark and is dropped: the help row's pattern gives "help,
  // describe" as aliases.
  const char *bar = strchr(entry->pattern, '|');
  if (bar != nullptr) {
    fputs(" (alias:\t", stdout);
    for (const char *p = bar + 1; *p != '\0'; p++) {
      if (*p == '|') {
        fputs(", ", stdout);
      } else if (*p != '$') {
        putchar(*p);
      }
    }
    putchar(')');
  }
  fputs(":\n", stdout);
  // strtok_r writes into the text it splits, so it works on a copy. Usage longer than 999
  // characters is cut.
  char buffer[1000];
  snprintf(buffer, sizeof buffer, "%s", entry->usage);
  int pieces = 0;
  char *save = nullptr;
  // Empty pieces are skipped by strtok_r, so a leading bar adds no line: "|symbol|symbol
  // >target-file" gives two. A piece holding only a space does count, and shows the command
  // without arguments.
  for (char *piece = strtok_r(buffer, "|", &save); piece != nullptr; piece = strtok_r(nullptr, "|", &save)) {
    printf("\t%s %s\n", entry->name, piece);
    pieces++;
  }
  // An empty usage yields no pieces, so the bare command name is shown instead of a heading with
  // nothing under it.
  if (pieces == 0) printf("\t%s %s\n", entry->name, "");
}
