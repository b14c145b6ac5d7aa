// Regular expressions from strings and files, and the file operators.
#include "compilers/regex_input.h"

#include <cctype>
#include <cstring>

#include "calculus/union_concat.h"
#include "compilers/internal/regex_parser.h"
#include "compilers/lexicon.h"
#include "compilers/regex_switches.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "formats/include_path.h"
#include "formats/net_file_reader.h"
#include "formats/prolog.h"
#include "formats/text_input.h"
#include "formats/text_net.h"

// Compiles regular expressions held in strings and files, and turns the file operators into
// networks. The parser and scanner work through globals, so each string or file is opened as a
// source above the current one and closed again, with switches and settings scoped around it,
// which lets one parse run inside another. included_file_to_net picks a reader by kind; for "@re"
// the path goes through read_regex_file, parse_regex_file and regex_next_network, and the networks
// found are joined by union. A failed file operator reports its error and gives the empty network,
// while compile_regex_string and parse_regex_file give null.
const int regex_nesting_limit = 100;

namespace {

// Nested parses running now (function expansions and "@re" files).
int nesting_depth = 0;
// The limit was reached; every nested parse is refused until the
// outermost one is left.
bool nesting_exhausted = false;

// One "@re" file being read, innermost first.
struct OpenFile {
  REGEX_SOURCE *source;  // the source that was current when the file was entered
  OpenFile *next;
};
// The records live in the stack frames of read_regex_file, so each must be unlinked before its
// call returns.
OpenFile *open_files = nullptr;

// Longest thin path a quoted file name may give, terminator included.
constexpr size_t kPathRoom = 501;

// UTF-8 in either direction is enough for a quoted file name to be converted to UTF-8 bytes.
bool utf8_names() {
  return fsm_context.in_encoding == CHAR_ENC_UTF_8 || fsm_context.out_encoding == CHAR_ENC_UTF_8;
}

NETWORK *empty_language() { return null_fsm(); }

void recursion_error(const char *path) {
  report_error(
      "File '%s' was called by a regular expression.\nIt was already opened on a higher level.\nThis kind of "
      "recursion is not allowed.",
      path);
}

}  // namespace

// A true result must be matched by one regex_leave_nesting; a refusal must not be. *first is true
// just for the refusal that meets the limit, so that callers report it once: with 100 parses
// running, the next request is refused with *first true, and later ones with *first false until
// the depth is back to 0.
bool regex_enter_nesting(bool *first) {
  *first = !nesting_exhausted;
  if (nesting_exhausted || nesting_depth >= regex_nesting_limit) {
    nesting_exhausted = true;
    return false;
  }
  *first = false;
  nesting_depth++;
  return true;
}

void regex_leave_nesting() {
  if (nesting_depth > 0) nesting_depth--;
  // The refusal lasts until the outermost parse is left, not just until the depth drops below the
  // limit. Otherwise an expression that nests twice at each level would climb back to the limit
  // again and again while unwinding.
  if (nesting_depth == 0) nesting_exhausted = false;
}

// ---------------------------------------------------------------------------
// Strings.

int ends_in_semicolon_p(const char *text, size_t length) {
  // Looks backwards past trailing white space: "a; " gives 1, while "a;b", a blank text and an
  // empty one give 0.
  while (length > 0) {
    // isspace is undefined for negative values, which a plain char above 127 may have.
    unsigned char c = static_cast<unsigned char>(text[length - 1]);
    if (c == ';') return 1;
    if (!isspace(c)) return 0;
    length--;
  }
  return 0;
}

// The two extra bytes hold the added semicolon and the terminator. The caller frees the copy.
char *copy_regex_string(const char *text) {
  size_t length = strlen(text);
  char *copy = static_cast<char *>(vantle_malloc(length + 2, "copy_string"));
  memcpy(copy, text, length);
  copy[length] = ';';
  copy[length + 1] = '\0';
  return copy;
}

// Gives the network of the first statement in text, owned by the caller, or null for a null text
// or after any error.
NETWORK *compile_regex_string(const char *text) {
  if (text == nullptr) return nullptr;
  // An expression being read further out goes on where it was.
  vantle::RegexSwitchScope switches;
  switches.save_mode();
  switches.set(&regex_single_expression, 0);
  switches.set(&regex_line_mode, 0);
  vantle::SettingsScope quiet;
  quiet.set(&FSM_SETTINGS::verbose, 0);
  char *copy = nullptr;
  // copy stays null when the text already ends its statement, so the caller's own text is never
  // freed below.
  if (!ends_in_semicolon_p(text, strlen(text))) text = copy = copy_regex_string(text);

  if (regex_current_source == nullptr) init_regex_scanner(nullptr);
  REGEX_SOURCE source{};
  REGEX_REQUEST request = {text, RE_SOURCE_STRING};
  int saved_encoding = 0, detected_encoding = 0;
  REGEX_SOURCE *previous = regex_open_source(&source, &request, &saved_encoding, &detected_encoding);
  switches.set(&regex_hand_back, 0);
  switches.set(&regex_warn_missing_semicolon, 0);
  // Counting from zero here makes the test after the parse concern this expression alone.
  quiet.set(&FSM_SETTINGS::regex_error_count, 0);

  regex_set_mode(RE_BETWEEN);
  int status = 0;
  NETWORK *result = regex_next_network(0, &status);
  // The status alone does not prove success: regex_parse also returns 1 after skipping an
  // expression with a bad character, and a refused reserved symbol shows in the error count. A
  // network that came with an error is dropped.
  if (status == 0 || fsm_settings.regex_error_count != 0) {
    free_network(result);
    result = nullptr;
  }

  // The source was opened on the text that copy may hold, so it is closed before copy is freed.
  regex_close_source(previous, &source);
  vantle_free(copy);
  return result;
}

// ---------------------------------------------------------------------------
// Files.

const char *file_operator_name(int kind) {
  // Indexed by kind, so the order must match the numbers that included_file_to_net tests.
  static const char *const kNames[] = {"@", "@re", "@txt", "@stxt", "@pl", "@lx"};
  return kind >= 0 && kind <= 5 ? kNames[kind] : "@unknown";
}

// Each record holds the source that did the reading, not the file it opened. If a.re reads b.re,
// the record made for b.re holds the source of a.re, so a request for a.re from within b.re gives
// 1. The walk stops at the first source that is not a file.
int regex_file_open_p(const char *path) {
  for (OpenFile *record = open_files; record != nullptr; record = record->next) {
    REGEX_SOURCE *source = record->source;
    if (source == nullptr || source->kind != RE_SOURCE_FILE) break;
    if (source->path != nullptr && strcmp(source->path, path) == 0) return 1;
  }
  return 0;
}

NETWORK *regex_next_network(int command_line, int *status) {
  int parsed = 0;
  {
    // The inner block ends the scope, and with it the command-line setting, before the result is
    // handed out.
    vantle::RegexSwitchScope switches;
    switches.set(&regex_command_line_mode, command_line);
    parsed = regex_parse();
  }
  if (status != nullptr) *status = parsed;
  NETWORK *net = regex_result;
  // Passes ownership to the caller: regex_parse frees whatever regex_result still holds when the
  // next statement starts.
  regex_result = nullptr;
  return net;
}

int restore_regex_input(REGEX_SOURCE *closing, REGEX_SOURCE *previous) {
  // The end just met belongs to the closing source and must not end the reading of the one below
  // it.
  regex_input_ended = 0;
  if (previous != nullptr) {
    console_input_level = 1;
    regex_pop_source(previous, closing);
    return 1;
  }
  regex_close_source(nullptr, closing);
  console_input_level = fsm_settings.interactive ? 1 : 0;
  return 0;
}

// Returns one entry per statement read, some of them null, or null if anything in the file failed.
// The error count in fsm_settings is overwritten, so a caller in the middle of an expression has
// to save it, as read_regex_file does.
NV *parse_regex_file(FILE *file, const char *path) {
  const char *name = path != nullptr ? path : "";
  // A directory opens, but its first read would fail inside the scanner.
  if (file == nullptr || !readable_stream_p(file)) {
    report_warning("File '%s' was called by @.\n    It could not be opened.", name);
    fsm_settings.regex_error_count = 1;
    return nullptr;
  }
  if (binary_file_p(file)) {
    report_warning("File '%s' was opened by @re in a regular expression.\n    It appears not to be a text_file.",
                   name);
    fsm_settings.regex_error_count = 1;
    return nullptr;
  }
  // The file's source is pushed above a running scanner, so that leaving
  // it returns to that scanner's source and leaves the stream open: an
  // application's first parse starts the scanner here.
  if (regex_current_source == nullptr) init_regex_scanner(nullptr);
  // The console level is put back as it was: a file read inside a string
  // parse must not leave the string's level changed.
  vantle::RegexSwitchScope switches;
  switches.set(&regex_line_mode, 0);
  switches.set(&regex_single_expression, 0);
  NV *nets = make_nv(0);
  regex_input_ended = 0;
  switches.set(&console_input_level, 0);
  REGEX_SOURCE source{};
  REGEX_REQUEST request = {path, RE_SOURCE_FILE};
  REGEX_SOURCE *previous = regex_push_file_source(&request, &source, file, 0);
  // The stream stays the caller's: the source must not close it.
  source.file = nullptr;
  fsm_settings.regex_error_count = 0;

  for (;;) {
    regex_set_mode(RE_BETWEEN);
    int status = 0;
    NETWORK *net = regex_next_network(0, &status);
    if (status != 0) {
      // The entry may be null here too, as when a bad character made the parser skip the
      // expression.
      nv_push_back(nets, net);
      if (status == 2) break;
    } else {
      free_network(net);
      // Status 0 does not by itself end the file: after an "END;" line the loop goes on, and it
      // stops once regex_input_ended is set.
      nv_push_back(nets, nullptr);
      if (regex_input_ended) break;
    }
  }
  // One error anywhere discards the networks of the whole file.
  if (fsm_settings.regex_error_count != 0) {
    free_nv_and_nets(nets);
    nets = nullptr;
  }
  // This sets the console level to 1 when there is a source to return to; the switch scope, ending
  // later, puts back the level saved above.
  restore_regex_input(&source, previous);
  return nets;
}

namespace {

// The union of the expressions of path.
NETWORK *read_regex_file(const char *path) {
  if (regex_file_open_p(path)) {
    recursion_error(path);
    return empty_language();
  }
  bool first = false;
  if (!regex_enter_nesting(&first)) {
    if (first) {
      report_error("File '%s' was called by a regular expression.\nIt is nested more than %d levels deep. The file "
                   "is not read.",
                   path, regex_nesting_limit);
    }
    // No regex_leave_nesting here, since a refused entry was not counted.
    return empty_language();
  }
  // The scanner has to run before the record is made, because the record keeps its current source.
  if (regex_current_source == nullptr) init_regex_scanner(nullptr);
  OpenFile record = {regex_current_source, open_files};
  open_files = &record;

  FILE *file = nullptr;
  bool from_stdin = strcmp(path, "-") == 0;
  if (from_stdin) {
    file = stdin;
  } else {
    if (fsm_settings.verbose) fsm_printf("Opening '%s'\n", path);
    file = fopen_in_include_path(path, "r");
    if (file != nullptr && fsm_settings.verbose) fsm_printf("%s\n", file_date_string(file));
  }
  int saved_encoding = fsm_context.in_encoding;
  int detected_encoding = 0;
  if (file != nullptr && !from_stdin) {
    int declared = 0;
    if (detect_text_encoding(&declared, file) == TEXT_REFUSED) {
      report_error("Error in match_input_encoding.");
    } else if (declared != 0 && declared != fsm_context.in_encoding) {
      // Any declared encoding other than ISO 8859-1 is read as UTF-8. detected_encoding stays 0
      // when nothing was switched.
      detected_encoding = declared == CHAR_ENC_ISO_8859_1 ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8;
      set_encodings({.in = detected_encoding}, &fsm_context);
    }
  }

  NV *nets = nullptr;
  {
    vantle::SettingsScope enclosing;  // the error count of the expression that reads the file
    enclosing.save(&FSM_SETTINGS::regex_error_count);
    nets = parse_regex_file(file, path);
  }
  if (!from_stdin) fclose_text_file(file, path, saved_encoding, detected_encoding);

  open_files = record.next;
  regex_leave_nesting();

  // An "END;" line leaves an empty entry: only the entries with networks
  // count.
  NV *kept = make_nv(0);
  if (nets != nullptr)
    for (int32_t i = 0; i < nets->len; i++)
      if (nets->nets[i] != nullptr) nv_push_back(kept, nets->nets[i]);
  // The networks now belong to kept, so only the vector goes.
  if (nets != nullptr) free_nv_only(nets);
  NETWORK *result;
  if (nets == nullptr || kept->len == 0) {
    report_error("Failed while parsing the regular expressions in file '%s'.", path);
    result = empty_language();
    free_nv_and_nets(kept);
    return result;
  }
  // A single expression is returned as it is; only two or more need the union.
  result = kept->len == 1 ? kept->nets[0] : union_fsm(kept, 0, 1);
  free_nv_only(kept);
  return result;
}

}  // namespace

NETWORK *regex_file_to_net(const char *path) { return read_regex_file(path != nullptr ? path : ""); }

namespace {

// The first network of those a file operator read; the others are freed.
// None or no networks: the failure message and the empty network; more
// than one: the warning naming the file and the count.
NETWORK *first_of_file_networks(NV *nets, const char *path, const char *failure, const char *kind) {
  // A null first entry counts as failure even if later entries hold networks. The failure text is
  // a format that takes the path as its one argument.
  if (nets == nullptr || nets->len == 0 || nets->nets[0] == nullptr) {
    report_error(failure, path);
    if (nets != nullptr) free_nv_and_nets(nets);
    return empty_language();
  }
  if (nets->len > 1)
    report_warning("File '%s' was called by a regular expression.\nIt contains %d %s networks.\nOnly the first network "
                   "was used !!!",
                   path, nets->len, kind);
  // Taking the network out of the vector first keeps it from being freed with the others.
  NETWORK *first = nv_extract(0, nets);
  free_nv_and_nets(nets);
  return first;
}

}  // namespace

NETWORK *binary_file_first_net(const char *path) {
  return first_of_file_networks(networks_from_file(&fsm_context, path), path,
                                "Failed to load the nets from the binary file '%s'.", "binary");
}

NETWORK *prolog_file_first_net(const char *path, FILE *file) {
  // The name is set only while the file is read. The stream is left open for the caller to close.
  set_prolog_file_name(path);
  NV *nets = networks_from_prolog_file(file, nullptr);
  set_prolog_file_name(nullptr);
  return first_of_file_networks(nets, path, "Failed to build networks from the prolog file '%s'.", "prolog");
}

// On success the caller closes the stream with fclose_text_file, passing on *saved and *detected.
// On failure the error has been reported, an opened stream is closed here, and null is returned.
FILE *open_included_text_file(int kind, const char *path, int *saved, int *detected) {
  *saved = fsm_context.in_encoding;
  *detected = 0;
  verbose_message(fsm_settings.verbose, "Opening input file %s\n", path);
  FILE *file = fopen_in_include_path(path, "r");
  if (file == nullptr) {
    report_error("File '%s' was called by %s in a regular expression.\nIt could not be opened.", path,
                 file_operator_name(kind));
    return nullptr;
  }
  if (fsm_settings.verbose) fsm_printf("%s\n", file_date_string(file));
  bool failed = false;
  if (binary_file_p(file)) {
    report_error("File '%s' was opened by %s in a regular expression.\nIt appears not to be a text_file..", path,
                 file_operator_name(kind));
    failed = true;
  } else if (match_input_encoding(detected, saved, file, path, fsm_settings.verbose) != TEXT_OK) {
    report_error("Error in match_input_encoding.");
    failed = true;
  }
  if (failed) {
    fclose_text_file(file, path, *saved, *detected);
    fsm_settings.regex_error_count = 1;
    return nullptr;
  }
  return file;
}

// name points to FAT_CHAR text when quoted is set and to plain bytes otherwise; a mismatch would
// misread the memory. The caller keeps ownership of it.
NETWORK *included_file_to_net(const void *name, int kind, int quoted) {
  char path[kPathRoom];
  const char *thin = static_cast<const char *>(name);
  if (quoted) {
    const auto *fat = static_cast<const FAT_CHAR *>(name);
    int length = utf8_names() ? fat_to_thin_name_utf8(path, fat, sizeof path, 0)
                              : fat_to_thin_name(path, fat, sizeof path, 0);
    // A negative length means that the name and its terminator do not fit: 500 bytes pass, 501 do
    // not.
    if (length < 0) {
      report_error("A file name in a regular expression is longer than %d bytes.", static_cast<int>(kPathRoom - 1));
      return empty_language();
    }
    thin = path;
  }
  if (thin == nullptr) thin = "";
  if (kind < 0 || kind > 5) {
    report_error("File '%s' was called by a regular expression.\nIt has a wrong type specification after '@'.", thin);
    return empty_language();
  }
  // Kinds 0 and 1 open their files themselves; the text kinds below share one opening and closing.
  if (kind == 0) return binary_file_first_net(thin);
  if (kind == 1) return regex_file_to_net(thin);

  int saved = fsm_context.in_encoding, detected = 0;
  FILE *file = stdin;
  if (strcmp(thin, "-") != 0) {
    file = open_included_text_file(kind, thin, &saved, &detected);
    if (file == nullptr) return empty_language();
  }
  NETWORK *net = nullptr;
  TEXT_FILE_INFO info{};
  switch (kind) {
    case 2: net = word_file_to_fsm(file, &info); break;
    case 3: net = network_from_text_file(file, &info); break;
    case 4: net = prolog_file_first_net(thin, file); break;
    case 5: net = network_from_lexicon_file(file, nullptr); break;
    default: break;
  }
  fclose_text_file(file, thin, saved, detected);
  // regex_file_net hands this on unchecked, so a reader's null becomes the empty network here.
  return net != nullptr ? net : empty_language();
}
