/*
 * Builds the candidate list for the word being completed by looking at the whole line it stands
 * in. iy_complete_line stores the line in the file-wide request, choose_generator tests it against
 * fixed word lists and the command table and returns one generator, and build_completion_list is
 * given that generator. A generator goes through next_candidate, which fills the shared candidates
 * vector when state is 0 and then hands out one entry per call. Because request, cursor and
 * candidates are shared, request has to be set before a generator runs, and only one list can be
 * walked at a time.
 */
#include "tools/interactive/completion.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/fat_string.h"
#include "core/hash.h"
#include "core/label_map.h"
#include "core/line_editor.h"
#include "core/memory.h"
#include "formats/definitions.h"
#include "tools/interactive/command_table.h"

namespace {

// Lines that begin with one of these are completed as typed.
const char *const kPlainWords[] = {
    "aliases", "arc_tally", "cleanup", "clear", "complete", "compose", "concat", "crossproduct", "directory",
    "down", "dot", "epsilon-remove", "file-info", "flags", "functions", "inspect", "interrupt", "intersect",
    "invert", "label-maps", "label-tally", "longest-string", "load", "lower-side", "lower-words", "minimize",
    "minus", "name", "negate", "net", "nth-lower", "nth-upper", "num-lower", "num-upper", "one-plus",
    "optimize", "pop", "prune", "push", "random-lower", "random-upper", "random-words", "reduce", "regex",
    "reverse", "rotate", "share", "shortest-string", "shuffle", "sigma", "sigma-tally", "sigma-word-tally",
    "sort", "storage", "turn", "uncompact", "union", "unoptimize", "unreduce", "unvectoriz", "up",
    "upper-bounded", "upper-side", "upper-universal", "upper-words", "vectorize", "words", "zero-plus"};

// First words of commands that take a second word.
const char *const kFirstOfMany[] = {"apply", "extract-compile-replace", "compile-replace", "compose-apply", "print",
                                    "read", "test", "virtual", "write"};

// Variables whose value is ON or OFF.
const char *const kOnOffVariables[] = {
    "completion", "count-patterns", "delete-patterns", "extract-patterns", "flag-is-epsilon", "locate-patterns",
    "mark-patterns", "mark-version", "minimal", "name-nets", "need-separators", "obey-flags", "print-pairs",
    "print-sigma", "print-space", "process-in-order", "quit-on-fail", "quote-special", "recode-cp1252",
    "recursive-apply", "recursive-define", "retokenize", "seq-final-arcs", "seq-intern-arcs", "seq-string-one",
    "show-flags", "sort-arcs", "use-mmap", "use-timer", "verbose"};

// What the generators look at: the line and where the word starts in it.
struct Request {
  // Borrowed, not copied: the text must stay valid while the list is built, since collectors read
  // it through this pointer.
  const char *line;
  int start;
  // Must point into line whenever collect_rests runs, because that function subtracts the two
  // pointers. choose_generator may set it to a separate empty text, but it then picks the command
  // generator, which does not read it.
  const char *reference;  // the second-word generator's text
};
Request request;
// The position of the list-walking generators, reset at state 0.
int cursor;
std::vector<std::string> candidates;

// strncmp stops at the end of text, so a text shorter than the prefix simply fails. An empty
// prefix accepts every text, which is how an empty word lists all command names.
bool begins_with(const char *text, const char *prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

const char *skip_blanks(const char *text) {
  while (*text == ' ' || *text == '\t') text++;
  return text;
}

// Tests whether the text starts with a listed word, not whether it equals one: "upper" is accepted
// because of "up", while the unfinished "loa" is not accepted by "load".
template <size_t N>
bool begins_with_one_of(const char *text, const char *const (&words)[N]) {
  for (const char *word : words) {
    if (begins_with(text, word)) return true;
  }
  return false;
}

bool iy_line_starts_with(const char *word) { return begins_with(skip_blanks(request.line), word); }
bool iy_line_contains(const char *word) { return strstr(request.line, word) != nullptr; }
// n must not exceed the line's length; iy_complete_line checks this for start.
bool iy_blank_prefix(int n) {
  for (int i = 0; i < n; i++) {
    if (request.line[i] != ' ' && request.line[i] != '\t') return false;
  }
  return true;
}
bool iy_ends_after_argument() {
  const size_t length = strlen(request.line);
  return length > 11 && request.line[length - 1] == ' ';
}
bool iy_is_plain_word() { return begins_with_one_of(skip_blanks(request.line), kPlainWords); }
bool iy_is_first_of_many(const char *text) { return begins_with_one_of(skip_blanks(text), kFirstOfMany); }
bool iy_is_on_off_variable(const char *text) { return begins_with_one_of(skip_blanks(text), kOnOffVariables); }

// The text after the first n characters of the line (after its blanks).
const char *line_after(size_t n) {
  const char *text = skip_blanks(request.line);
  // The length test keeps the pointer from passing the terminating null: with n = 4, "set" gives
  // the empty text and "set verbose o" gives "verbose o".
  return strlen(text) > n ? text + n : "";
}

char *copy(const std::string &text) { return copy_thin_string(text.c_str()); }

// The alternatives of a pattern, each without its '$' marks.
std::vector<std::string> alternatives(const char *pattern) {
  // Starting with one empty string keeps back() valid from the first character on. "ab$c|d" gives
  // "abc" and "d"; an empty pattern gives one empty alternative.
  std::vector<std::string> result(1);
  for (const char *p = pattern; *p != '\0'; p++) {
    if (*p == '|') {
      result.emplace_back();
    } else if (*p != '$') {
      result.back().push_back(*p);
    }
  }
  return result;
}

// The candidates of a list-walking generator: made at state 0, handed out
// one per call.
char *next_candidate(int state, void (*collect)(const char *word), const char *word) {
  // The word matters only at state 0; later calls walk the list made then, and null after the last
  // candidate ends it.
  if (state == 0) {
    cursor = 0;
    candidates.clear();
    collect(word);
  }
  if (cursor >= static_cast<int>(candidates.size())) return nullptr;
  return copy(candidates[static_cast<size_t>(cursor++)]);
}

// Command names, or an alternative of the pattern, that begin with word.
void collect_commands(const char *word) {
  for (int i = 0; i < iy_entry_count(); i++) {
    const IY_ENTRY &entry = IY_COMMAND[i];
    // Stopping here relies on the table holding its command entries before those of class
    // IY_VARIABLE_CLASS and above.
    if (entry.entry_class >= IY_VARIABLE_CLASS) break;
    // An entry adds at most one candidate: its name if that fits, otherwise the first alternative
    // that does.
    if (begins_with(entry.name, word)) {
      candidates.emplace_back(entry.name);
      continue;
    }
    for (const std::string &alternative : alternatives(entry.pattern)) {
      if (begins_with(alternative.c_str(), word)) {
        candidates.push_back(alternative);
        break;
      }
    }
  }
}

// The rest, from the word's start on, of every command name (with
// alternatives too: of their patterns) that begins with the reference text.
void collect_rests(const char *reference, bool with_alternatives) {
  // The offset of the completed word within the reference text. For "help print n" the word starts
  // at 11 and the reference at 5, so from is 6, and a name "print net" yields "net".
  const size_t from = static_cast<size_t>(request.line + request.start - reference);
  for (int i = 0; i < iy_entry_count(); i++) {
    const IY_ENTRY &entry = IY_COMMAND[i];
    if (entry.entry_class >= IY_VARIABLE_CLASS) break;
    std::vector<std::string> texts{entry.name};
    // The alternatives replace the name here, so a name that is not itself an alternative of its
    // pattern is not offered.
    if (with_alternatives) texts = alternatives(entry.pattern);
    for (const std::string &text : texts) {
      // The size test keeps substr from throwing when the text is shorter than from; a text of
      // exactly that length gives an empty candidate.
      if (begins_with(text.c_str(), reference) && text.size() >= from) candidates.push_back(text.substr(from));
    }
  }
}

void collect_second_words(const char *) { collect_rests(request.reference, false); }
void collect_alternative_rests(const char *) { collect_rests(request.reference, true); }

void collect_variables(const char *word) {
  for (int i = 0; i < iy_entry_count(); i++) {
    const IY_ENTRY &entry = IY_COMMAND[i];
    // Skips instead of stopping, because the variables come after the commands in the table. The
    // "variable " in front of the name is cut off, as the user types only what follows it.
    if (entry.entry_class != IY_VARIABLE_CLASS || !begins_with(entry.name, "variable ")) continue;
    const char *name = entry.name + strlen("variable ");
    if (begins_with(name, word)) candidates.emplace_back(name);
  }
}

// Ignores the word, so both values are offered whatever has been typed of it.
void collect_on_off(const char *) {
  candidates.emplace_back("on");
  candidates.emplace_back("off");
}

void collect_encodings(const char *word) {
  // A word that fits one encoding offers that one alone: "u" gives "utf-8" and "i" gives
  // "iso-8859-1". An empty word, or one that fits neither, offers both.
  const bool utf8 = word[0] != '\0' && begins_with("utf-8", word);
  const bool latin1 = word[0] != '\0' && begins_with("iso-8859-1", word);
  if (utf8 || !latin1) candidates.emplace_back("utf-8");
  if (latin1 || !utf8) candidates.emplace_back("iso-8859-1");
}

void collect_net_word(const char *word) {
  // An empty word gets two candidates, the empty text and "net"; "n" gets "net" alone, and "x"
  // gets nothing.
  if (word[0] == '\0') {
    candidates.emplace_back("");
    candidates.emplace_back("net");
  } else if (begins_with("net", word)) {
    candidates.emplace_back("net");
  }
}

// The names of the defined networks in the table's order, in the output
// encoding.
void collect_defined(const char *) {
  // Reads the current table by swapping null in and at once putting the table back. Without the
  // second call the library would be left without its definitions.
  HASH_TABLE *table = vantle::swap_definitions_table(nullptr);
  vantle::swap_definitions_table(table);
  if (table == nullptr || LABEL_MAP == nullptr) return;
  HASH_ITERATOR iterator;
  hash_iterator_start(&iterator, table);
  for (HASH_ENTRY *entry; (entry = hash_table_next(&iterator)) != nullptr;) {
    // The key is the label id itself stored in a pointer, not an address to follow. Ids outside
    // the label map, and labels whose arity is not 1, are passed over.
    const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry->key));
    if (id >= LABEL_MAP->count || LABEL_MAP->items[id] == nullptr || LABEL_MAP->items[id]->arity != 1) continue;
    const FAT_CHAR *name = LABEL_MAP->items[id]->name;
    // With no buffer given, the conversion returns one of its own, which is released below once
    // the vector holds its string.
    char *text = fsm_context.out_encoding == CHAR_ENC_UTF_8 ? fat_to_utf8(name, nullptr) : fat_to_thin(name, nullptr);
    if (text == nullptr) continue;
    candidates.emplace_back(text);
    vantle_free(text);
  }
}

void collect_number(const char *) { candidates.push_back(std::to_string(IY_COMPLETION_NUMBER)); }
void collect_as_typed(const char *word) { candidates.emplace_back(word); }

// Gives each collector the (word, state) signature that build_completion_list expects, since
// next_candidate needs to be told which collector to run.
#define GENERATOR(name, collect) \
  char *name(const char *word, int state) { return next_candidate(state, collect, word); }
GENERATOR(iy_complete_command, collect_commands)
GENERATOR(iy_complete_second_word, collect_second_words)
GENERATOR(iy_complete_alternative_rest, collect_alternative_rests)
GENERATOR(iy_complete_variable, collect_variables)
GENERATOR(iy_complete_on_off, collect_on_off)
GENERATOR(iy_complete_encoding, collect_encodings)
GENERATOR(iy_complete_net_word, collect_net_word)
GENERATOR(iy_complete_defined, collect_defined)
GENERATOR(iy_complete_number, collect_number)
GENERATOR(iy_complete_as_typed, collect_as_typed)
#undef GENERATOR

// Whether an alternative of some command's pattern begins with the line,
// which then is a command written in one of its short forms.
bool line_begins_alternative() {
  const char *line = skip_blanks(request.line);
  for (int i = 0; i < iy_entry_count(); i++) {
    const IY_ENTRY &entry = IY_COMMAND[i];
    if (entry.entry_class >= IY_VARIABLE_CLASS) break;
    for (const std::string &alternative : alternatives(entry.pattern)) {
      // The reverse of the word-list tests: the line has to be a prefix of the alternative, so an
      // unfinished command counts.
      if (begins_with(alternative.c_str(), line)) return true;
    }
  }
  return false;
}

// The first test that fits decides, so the narrower tests must stay ahead of the general ones. The
// bounds on start make sure that the word lies beyond the command word being tested, so that a
// command still being typed is completed as a command.
COMPLETION_GENERATOR choose_generator() {
  const int start = request.start;
  request.reference = skip_blanks(request.line);
  if (start == 0 || iy_blank_prefix(start)) return iy_is_plain_word() ? iy_complete_as_typed : iy_complete_command;
  if (start > 3 && iy_line_starts_with("set")) {
    // In "set verbose o" the text after "set " begins with an ON/OFF variable, so its values are
    // offered; in "set verb" no listed variable is complete yet, and the variable names are.
    if (iy_is_on_off_variable(line_after(4))) return iy_complete_on_off;
    if (iy_line_contains("encoding")) return iy_complete_encoding;
    if (iy_line_contains("vectorize-n")) return iy_complete_number;
    return iy_complete_variable;
  }
  if (start > 4 && iy_line_starts_with("show")) return iy_ends_after_argument() ? iy_complete_as_typed : iy_complete_variable;
  // Has to come before the test for first words of several, where "print" would lead to second
  // words instead of network names.
  if (start > 4 && (iy_line_starts_with("push") || iy_line_starts_with("print net") || iy_line_starts_with("inspect net")))
    return iy_ends_after_argument() ? iy_complete_as_typed : iy_complete_defined;
  if (start > 5 && iy_line_starts_with("sigma")) return iy_complete_net_word;
  const bool apropos = start > 7 && iy_line_starts_with("apropos");
  if (apropos || (start > 4 && iy_line_starts_with("help"))) {
    // Drops "apropos " (8 characters) or "help " (5), so that the command named after it is
    // completed as if it stood at the start of the line.
    request.reference = line_after(apropos ? 8 : 5);
    return iy_is_first_of_many(request.reference) ? iy_complete_second_word : iy_complete_command;
  }
  // These names are searched for anywhere in the line, so "print random-words " gets the number
  // and not another second word.
  if (iy_line_contains("random-words") || iy_line_contains("random-upper") || iy_line_contains("random-lower") ||
      iy_line_contains("nth-lower") || iy_line_contains("nth-upper"))
    return iy_complete_number;
  // In "write definition" the second word starts at 6, which fails the bound and leaves it to the
  // second-word generator below; the name after it starts at 17 and gets the defined networks.
  if (start > 13 && iy_line_contains("definition")) return iy_complete_defined;
  if (start > 4 && iy_is_first_of_many(request.line)) return iy_complete_second_word;
  // A command typed in a short form of several words ("com-rep l"): the
  // rest of the form.
  if (line_begins_alternative()) return iy_complete_alternative_rest;
  return nullptr;
}

}  // namespace

// start may equal the line's length, which means an empty word at its end. A null result stands
// both for refused input and for a line that no generator fits.
char **iy_complete_line(const char *line, const char *word, int start) {
  if (!fsm_settings.line_editor || line == nullptr || word == nullptr) return nullptr;
  if (start < 0 || static_cast<size_t>(start) > strlen(line)) return nullptr;
  request = Request{line, start, line};
  COMPLETION_GENERATOR generator = choose_generator();
  if (generator == nullptr) return nullptr;
  return build_completion_list(word, generator);
}

char **iy_attempted_completion(const char *word, int start, int) {
  const char *line = console_line_text();
  // Without a console line the word itself serves as the line, starting at 0, so it is completed
  // as a command name.
  return iy_complete_line(line != nullptr ? line : word, word, line != nullptr ? start : 0);
}
