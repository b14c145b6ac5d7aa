/*
 * Answers requests for help by walking the command table IY_COMMAND, which ends at an entry with a
 * null name. iy_apropos filters the entries by substring and prints plain lines or, when variables
 * are asked for, lines with values; without a pattern it falls back on iy_help. iy_help_command
 * prints one entry: usage first, then the long text that iy_bind_long_texts has put into the
 * table, then the current value. Both ways of showing a value pick its source with
 * iy_variable_kind, so a new kind needs a case in both switches, or it is shown as ON or OFF.
 */
#include "tools/interactive/help.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/command_table.h"

namespace {

// A threshold, not a hard limit: iy_help tests it after a name has been printed, so a line may run
// past it by the rest of that name.
constexpr int kWrapWidth = 58;

// The text has no final line end; the "\n\n" that iy_help prints before each class heading closes
// its last line.
const char *const kGeneralHelp =
    "\nGeneral:\n        apropos <text>\nwill help in finding the command related to text. Then use\n"
    "        help <full command name>\nSome commands have built-in aliases. They are equivalent, that is,\n"
    "        help <built-in-alias name>\nwill give the same result.  Some full and built-in alias command names\n"
    "can be abbreviated. When in doubt, ask `help' to list and explain\nvalid abbreviations!\n"
    "        help variable\nwill print out a list of variables that control the behavior of\n"
    "the interface and some finite-state operations.\n        show <variable name>\n"
    "shows the current value of the variable. The 'set' command can be\nused to set a variable to a new value.";

// strncmp stops at the end of text, so a text shorter than the prefix is a plain mismatch and is
// not read past its end. Neither argument may be null.
bool starts_with(const char *text, const char *prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool has_text(const char *text) { return text != nullptr && text[0] != '\0'; }

// A variable shows a value when it is bound to a setting, and so do the
// two whose values live elsewhere (the working directory and the owner).
bool has_value(const IY_ENTRY *entry) {
  // The class is tested first because the kind alone does not make a variable: a command whose
  // parameter is a file name would otherwise pass the MODE_FILENAME test below.
  if (entry->entry_class != IY_VARIABLE_CLASS) return false;
  return entry->storage != nullptr || entry->kind == MODE_FILENAME;
}

// Without storage the result is 0, which the callers then show as the number 0, the encoding
// numbered 0 or OFF.
int stored(const IY_ENTRY *entry) { return entry->storage != nullptr ? *entry->storage : 0; }

// The working directory and a line end.
void print_working_directory(void) {
  // With a null buffer and size 0, getcwd allocates a buffer as long as the path needs, so there
  // is no length limit here, but the buffer must be freed below.
  char *directory = getcwd(nullptr, 0);
  if (directory == nullptr) {
    perror("cd");
    return;
  }
  printf("%s\n", directory);
  free(directory);
}

const char *owner_text(void) {
  // The configuration is asked for on each call. The result points into it or is an empty literal,
  // so callers print it and do not free it.
  CONFIG *config = fsm_read_rcfile();
  return config != nullptr && config->copyright_owner != nullptr ? config->copyright_owner : "";
}

// The map and its name may each be null; both cases give an empty string, which keeps a null
// pointer away from the %s of the callers.
const char *label_map_name(void) { return LABEL_MAP != nullptr && LABEL_MAP->name != nullptr ? LABEL_MAP->name : ""; }

// One line of the variable listing.
void print_variable_line(const IY_ENTRY *entry) {
  // Skips the nine characters of "variable " without checking them, so the entry's name must start
  // with that prefix; iy_apropos tests this before the call.
  const char *text = entry->name + strlen("variable ");
  const size_t length = strlen(text);
  // Picks the padding for tab stops eight columns apart. "minimal" has 7 characters and gives 0,
  // the format with two tabs; "obey-flags" has 10 and gives 1; "recursive-define" has 16 and gives
  // 2, the format with no tab after the name.
  const int column = length <= 7 ? 0 : (length <= 15 ? 1 : 2);
  switch (iy_variable_kind(entry)) {
    case IY_VALUE_NUMBER: {
      // Indexed by column, so the three formats must stay in the order short, middle, long, and
      // each must take a string, an int and a string.
      static const char *const kFormats[] = {"%s\t\t :  %d\t: %s\n", "%s\t %d\t : %s\n", "%s :  %d\t: %s\n"};
      printf(kFormats[column], text, stored(entry), entry->short_text);
      break;
    }
    case IY_VALUE_ENCODING:
      printf("%s\t : %s : %s\n", text, encoding_name(stored(entry)), entry->short_text);
      break;
    case IY_VALUE_LABEL_MAP:
      printf("%s\t : %s : %s\n", text, label_map_name(), entry->short_text);
      break;
    case IY_VALUE_OWNER:
      printf("%s\t : %s\n", text, owner_text());
      break;
    case IY_VALUE_DIRECTORY:
      printf("%s\t :  ", text);
      // A failing getcwd reports on stderr, which is not buffered with stdout; flushing first
      // keeps the name of the variable ahead of that message.
      fflush(stdout);
      print_working_directory();
      break;
    default: {
      static const char *const kFormats[] = {"%s\t\t :  %s\t: %s\n", "%s\t :  %s\t: %s\n", "%s :  %s\t: %s\n"};
      printf(kFormats[column], text, iy_on_off_text(entry), entry->short_text);
      break;
    }
  }
}

}  // namespace

void iy_help(void) {
  fputs(kGeneralHelp, stdout);
  // Each integer from the first constant to the last is taken as a class, and the table is scanned
  // once for each. Names therefore come out in table order within a class, and entries of classes
  // outside the range are not listed.
  for (int entry_class = IY_SYSTEM_COMMANDS; entry_class <= IY_OPERATION_COMMANDS; entry_class++) {
    printf("\n\nCOMMAND CLASS: %s\n\n", iy_class_name(entry_class));
    int width = 0;
    bool first = true;
    for (const IY_ENTRY *entry = IY_COMMAND; entry->name != nullptr; entry++) {
      if (entry->entry_class != entry_class) continue;
      // A width of 0 after the first name means that the previous line was just closed with ",\n",
      // so a second comma must not be printed.
      if (!first && width != 0) {
        fputs(", ", stdout);
        width += 2;
      }
      first = false;
      fputs(entry->name, stdout);
      width += static_cast<int>(strlen(entry->name));
      // For names of 30, 20 and 10 characters the width goes 30, 52, 64: the second stays on the
      // line, the third is still printed there and then ends it.
      if (width > kWrapWidth) {
        fputs(",\n", stdout);
        width = 0;
      }
    }
  }
  fputs("\n\n", stdout);
}

int iy_variable_kind(const IY_ENTRY *entry) {
  const char *kind = iy_mode_name(entry->kind);
  // The kind is recognised by a part of its mode name, and the first match wins, so the order of
  // these tests decides for a name that holds more than one of the parts.
  if (strstr(kind, "ON_OR_OFF") != nullptr) return IY_VALUE_ON_OFF;
  if (strstr(kind, "NRO") != nullptr) return IY_VALUE_NUMBER;
  if (strstr(kind, "FILENAME") != nullptr) {
    const bool owner = entry->short_text != nullptr && strstr(entry->short_text, "copyright owner") != nullptr;
    return owner ? IY_VALUE_OWNER : IY_VALUE_DIRECTORY;
  }
  if (strstr(kind, "CHAR_ENCODING") != nullptr) return IY_VALUE_ENCODING;
  if (strstr(kind, "LABEL_MAP") != nullptr) return IY_VALUE_LABEL_MAP;
  return IY_VALUE_ON_OFF;
}

// Any value other than 0 counts as ON, negative ones included.
const char *iy_on_off_text(const IY_ENTRY *entry) { return stored(entry) != 0 ? "ON" : "OFF"; }

void iy_help_command(const IY_ENTRY *entry) {
  if (entry == nullptr) {
    printf("No description for %s.\nType \"help\" to list all commands\nor try \"apropos %s\" to find appropriate "
           "commands.\n",
           "that command", "that command");
    return;
  }
  iy_print_usage(entry);
  // The binding writes into IY_COMMAND, so entry must point into that table: a copy made earlier
  // would not receive its text. It has to come before the test of long_text below.
  iy_bind_long_texts();
  if (!has_text(entry->long_text)) return;
  // Commands, topics and variables without a readable value end here, with the text alone.
  if (!has_value(entry)) {
    printf("\n%s\n\n", entry->long_text);
    return;
  }
  printf("\n%s\nCurrent value is ", entry->long_text);
  switch (iy_variable_kind(entry)) {
    case IY_VALUE_NUMBER: printf("%d.", stored(entry)); break;
    case IY_VALUE_ENCODING: printf("%s.", encoding_name(stored(entry))); break;
    case IY_VALUE_LABEL_MAP: printf("%s.", label_map_name()); break;
    case IY_VALUE_OWNER: printf("\"%s\".", owner_text()); break;
    case IY_VALUE_DIRECTORY:
      // Same reason as in the listing: "Current value is " must be out before a getcwd error can
      // appear on stderr. This case prints no full stop, since the path already ends its own line.
      fflush(stdout);
      print_working_directory();
      break;
    default: printf("%s.", iy_on_off_text(entry)); break;
  }
  fputs("\n\n", stdout);
}

int iy_apropos(const char *pattern, int search_short_texts) {
  if (!has_text(pattern)) {
    iy_help();
    return -1;
  }
  bool listing = false;
  // Entry names hold the singular followed by a blank, so the plural is reduced to it; searching
  // names for "variables" would miss them.
  if (strcmp(pattern, "variables") == 0) pattern = "variable";
  if (strcmp(pattern, "variable") == 0) listing = true;
  int count = 0;
  for (const IY_ENTRY *entry = IY_COMMAND; entry->name != nullptr; entry++) {
    // Entries without a short text are passed over even when their name matches, and are not
    // counted; the lines below can thus print short_text unchecked.
    if (!has_text(entry->short_text)) continue;
    const bool found = strstr(entry->name, pattern) != nullptr ||
                       (search_short_texts && strstr(entry->short_text, pattern) != nullptr);
    if (!found) continue;
    count++;
    const size_t length = strlen(entry->name);
    if (!listing) {
      // Only short topic names get the second tab: "regex: union" has 12 characters and gets two,
      // while a command name of the same length gets one.
      const bool topic = starts_with(entry->name, "regex:");
      printf(topic && length <= 15 ? "%s\t\t:  %s\n" : "%s\t:  %s\n", entry->name, entry->short_text);
    } else if (starts_with(entry->name, "variable ") && has_value(entry)) {
      // The listing still goes through the ordinary match, so an entry that merely mentions
      // "variable", or a variable with no value to show, takes the plain line in the last branch.
      print_variable_line(entry);
    } else {
      printf(length <= 7 ? "%s\t\t\t:  %s\n" : (length <= 15 ? "%s\t\t:  %s\n" : "%s\t:  %s\n"), entry->name,
             entry->short_text);
    }
  }
  // 0 means that nothing matched and nothing was printed; a message for that is left to the
  // caller.
  return count;
}


void iy_bind_long_texts(void) {
  static bool bound = false;
  if (bound) return;
  // Set before the loop, so one pass is all there is: an entry added to the table after it would
  // not be given its text.
  bound = true;
  for (IY_ENTRY *entry = IY_COMMAND; entry->name != nullptr; entry++) {
    const char *text = iy_long_text(entry->name);
    // An entry with no text of its own keeps whatever long_text it already had, rather than being
    // set to null.
    if (text != nullptr) entry->long_text = text;
  }
}
