// The command table: its shape, the binding of the variables, and the
// recognition of command words, variable names and help topics by the
// table's patterns (longest match followed by a delimiter, the earlier
// entry on ties).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "core/context.h"
#include "tools/interactive/command_table.h"
#include "tools/interactive/command_words.h"

namespace {

// Holds the command table and the word matcher to fixed expectations: how many rows a class has,
// what runs a command, which setting a variable points at, and which row a typed text selects. The
// table is an array that ends at the first row whose name is null, and the loops stop on that null
// or on iy_entry_count. Lookups by full name are a linear search that gives null for an unknown
// name. The matching tests install the table with iy_use_command_table before they ask for a
// match, and the binding test calls iy_bind_variables before it reads storage.
const IY_ENTRY *Entry(const char *name) {
  for (const IY_ENTRY *entry = IY_COMMAND; entry->name != nullptr; entry++)
    if (strcmp(entry->name, name) == 0) return entry;
  return nullptr;
}

TEST(CommandTable, ClassesCountsAndEndMarker) {
  std::map<int, int> counts;
  int entries = iy_entry_count();
  for (int i = 0; i < entries; i++) counts[IY_COMMAND[i].entry_class]++;
  // The seven counts add up to 170 rows. The maps are compared as a whole, so a row with a class
  // not listed here fails too, since counting it adds a key. Adding a row means raising a number
  // here.
  EXPECT_EQ(counts, (std::map<int, int>{{0, 5}, {1, 22}, {2, 39}, {3, 10}, {4, 38}, {100, 21}, {200, 35}}));
  // iy_entry_count leaves the end marker out, so indexing with the count itself lands on the
  // marker.
  const IY_ENTRY &end = IY_COMMAND[entries];
  EXPECT_EQ(end.pattern, nullptr);
  EXPECT_EQ(end.usage, nullptr);
  EXPECT_EQ(end.short_text, nullptr);
  EXPECT_EQ(end.kind, 0);
  EXPECT_EQ(end.entry_class, 0);
  EXPECT_EQ(end.storage, nullptr);
  // Every pattern compiles in both sessions, and every command and
  // variable accepts its own name.
  for (int i = 0; i < entries; i++) {
    const IY_ENTRY &entry = IY_COMMAND[i];
    SCOPED_TRACE(entry.name);
    EXPECT_TRUE(iy_pattern_well_formed_p(entry.pattern));
    EXPECT_NE(entry.short_text, nullptr);
    EXPECT_NE(entry.usage, nullptr);
    if (entry.entry_class == IY_HELP_TOPIC_CLASS) continue;
    const char *name = entry.name;
    // Variable rows carry a prefix of nine characters. Skipping it turns "variable verbose" into
    // "verbose", so the pattern has to accept the bare name.
    if (entry.entry_class == IY_VARIABLE_CLASS) name += strlen("variable ");
    // The matcher returns the length it accepted, so a pattern that covers just part of its name
    // fails: "verbose" must give 7.
    EXPECT_EQ(iy_match_pattern(entry.pattern, name, strlen(name), CHAR_ENC_UTF_8), static_cast<long>(strlen(name)));
  }
  EXPECT_STREQ(iy_class_name(3), "Tests of network properties");
  EXPECT_STREQ(iy_mode_name(MODE_IN_LINE_OR_FILE), "IN_LINE_OR_FILE");
}

// Each command's row names what runs it, and no two commands run the same
// way; variables and help topics run nothing of their own.
TEST(CommandTable, EveryCommandHasItsOwnHandler) {
  // Keyed on handler and route together, so commands may share a handler as long as their routes
  // differ.
  std::set<std::pair<IY_HANDLER, int>> ways;
  int commands = 0;
  for (const IY_ENTRY *entry = IY_COMMAND; entry->name != nullptr; entry++) {
    SCOPED_TRACE(entry->name);
    if (entry->entry_class == IY_VARIABLE_CLASS || entry->entry_class == IY_HELP_TOPIC_CLASS) {
      EXPECT_EQ(entry->handler, nullptr);
      continue;
    }
    ASSERT_NE(entry->handler, nullptr);
    ways.insert({entry->handler, entry->route});
    commands++;
  }
  // A repeated pair enters the set once, which leaves the set smaller than the count of commands.
  EXPECT_EQ(static_cast<int>(ways.size()), commands);
}

TEST(CommandTable, VariablesAreBoundToTheirSettings) {
  iy_bind_variables();
  struct Binding {
    const char *name;
    // Null for the three variables whose row must keep a null storage pointer.
    int32_t *field;
  };
  const Binding bindings[] = {
      {"variable assert", &fsm_settings.assert_tests},
      {"variable char-encoding", &fsm_settings.char_encoding},
      {"variable flag-is-epsilon", &fsm_settings.flag_is_epsilon},
      {"variable minimal", &fsm_settings.minimal},
      {"variable name-nets", &fsm_settings.name_nets},
      {"variable obey-flags", &fsm_settings.obey_flags},
      {"variable print-pairs", &fsm_settings.print_pairs},
      {"variable print-sigma", &fsm_settings.print_sigma},
      {"variable print-space", &fsm_settings.print_space},
      {"variable quit-on-fail", &fsm_settings.quit_on_fail},
      {"variable quote-special", &fsm_settings.quote_special},
      {"variable recode-cp1252", &fsm_settings.recode_cp1252},
      {"variable recursive-define", &fsm_settings.recursive_define},
      {"variable retokenize", &fsm_settings.retokenize},
      {"variable show-flags", &fsm_settings.show_flags},
      {"variable sort-arcs", &fsm_settings.sort_arcs},
      {"variable use-timer", &fsm_settings.use_timer},
      {"variable verbose", &fsm_settings.verbose},
      {"variable random-seed", nullptr},
      {"variable copyright-owner", nullptr},
      {"variable directory", nullptr},
  };
  int variables = 0;
  for (const IY_ENTRY *entry = IY_COMMAND; entry->name != nullptr; entry++)
    if (entry->entry_class == IY_VARIABLE_CLASS) variables++;
  // Counted from the table itself, so a variable added there without a line in the list above
  // fails, which the loop below could not notice.
  EXPECT_EQ(variables, static_cast<int>(std::size(bindings)));
  for (const Binding &binding : bindings) {
    SCOPED_TRACE(binding.name);
    const IY_ENTRY *entry = Entry(binding.name);
    ASSERT_NE(entry, nullptr);
    // Compares addresses, not values, so two settings that hold the same number are still told
    // apart.
    EXPECT_EQ(entry->storage, binding.field);
  }
  // Commands and topics hold no storage.
  EXPECT_EQ(Entry("print net")->storage, nullptr);
  EXPECT_EQ(Entry("regex: union")->storage, nullptr);
}

struct WordCase {
  const char *text;
  int group;
  int encoding;
  const char *entry;  // null: no entry
  size_t matched;     // length consumed when an entry is selected
};

// C, V and T fill the group column of the rows below, U and L the encoding column.
constexpr int C = IY_GROUP_COMMANDS;
constexpr int V = IY_GROUP_VARIABLES;
constexpr int T = IY_GROUP_TOPICS;
constexpr int U = CHAR_ENC_UTF_8;
constexpr int L = CHAR_ENC_ISO_8859_1;

TEST(CommandWords, EdgeCasesSelectTheirEntries) {
  // The matched length counts bytes of the typed text, blanks included: "print \t  net" gives 5 +
  // 4 + 3 = 12. The same quit word takes 7 bytes with \xE4 and 8 with \xC3\xA4. "sig" stops at
  // "print sigma" with 3, while "sig n" lets "sigma net" take 5 and win. "print netx" selects
  // nothing because an x, not a delimiter, follows "print net".
  const WordCase cases[] = {
      // Ties go to the earlier entry; a longer accepted text wins.
      {"print lo", C, U, "print longest-string", 8},
      {"print low", C, U, "print lower-words", 9},
      {"sig", C, U, "print sigma", 3},
      {"sig n", C, U, "sigma net", 5},
      {"subs d", C, U, "substring net", 4},
      {"subs def", C, U, "substitute defined", 8},
      {"up", C, U, "apply up", 2},
      {"down", C, U, "apply down", 4},
      {"apply u", C, U, nullptr, 0},
      {"PRINT NET", C, U, nullptr, 0},
      {"print", C, U, nullptr, 0},
      // Blanks and tabs between the words; a delimiter must follow.
      {"print \t  net", C, U, "print net", 12},
      {"print net;print size", C, U, "print net", 9},
      {"print net|less", C, U, "print net", 9},
      {"print net\r\n", C, U, "print net", 9},
      {"print netx", C, U, nullptr, 0},
      {"net", C, U, "print net", 3},
      {"print shortest-string-size", C, U, "print shortest-string-size", 26},
      {"shortest-string-size", C, U, "print shortest-string-size", 20},
      {"psz", C, U, "print shortest-string-size", 3},
      {"?", C, U, "help", 1},
      {"he", C, U, "help", 2},
      {"regex a b;", C, U, "read regex", 5},
      {"au   revoir", C, U, "quit", 11},
      {"visz", C, U, "quit", 4},
      // The quit words in the session's encoding; the ISO-8859-1 byte
      // in either session.
      {"hyv\xE4sti", C, L, "quit", 7},
      {"hyv\xE4sti", C, U, "quit", 7},
      {"hyv\xC3\xA4sti", C, U, "quit", 8},
      {"hyv\xC3\xA4sti", C, L, nullptr, 0},
      {"viszl\xC3\xA1t", C, U, "quit", 8},
      {"viszl\xE1", C, L, "quit", 6},
      // Variables.
      {"variable verbose", V, U, "variable verbose", 16},
      {"var verbose", V, U, "variable verbose", 11},
      {"verbose", V, U, "variable verbose", 7},
      {"ver on", V, U, "variable verbose", 3},
      {"v verbose", V, U, nullptr, 0},
      {"pr-p", V, U, "variable print-pairs", 4},
      {"prin-pai", V, U, "variable print-pairs", 8},
      {"print-pairs", V, U, "variable print-pairs", 11},
      {"p-p", V, U, nullptr, 0},
      {"compose-flags-as-special", V, U, "variable flag-is-epsilon", 24},
      {"var compose-flags-as-special", V, U, nullptr, 0},
      {"ran 7", V, U, "variable random-seed", 3},
      {"print net", V, U, nullptr, 0},
      // Help topics, with or without "regex:".
      {"regex: union", T, U, "regex: union", 12},
      {"r uni", T, U, "regex: union", 5},
      {"union", T, U, "regex: union", 5},
      {"op pre", T, U, "regex: operator precedence", 6},
      {"con", T, U, "regex: concatenate", 3},
      {"print net", T, U, nullptr, 0},
  };
  iy_use_command_table(IY_COMMAND);
  for (const WordCase &c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects 99, so the refused cases prove that the matcher itself writes 0.
    size_t matched = 99;
    int index = iy_match_entry(c.text, strlen(c.text), c.group, c.encoding, &matched);
    if (c.entry == nullptr) {
      // Row 0 stands in for a negative index, so building the failure message cannot read before
      // the table.
      EXPECT_EQ(index, -1) << IY_COMMAND[index < 0 ? 0 : index].name;
      EXPECT_EQ(matched, 0u);
    } else {
      ASSERT_GE(index, 0);
      EXPECT_STREQ(IY_COMMAND[index].name, c.entry);
      EXPECT_EQ(matched, c.matched);
    }
  }
}

// Entry selection skips entries by the first byte of the text: it chooses
// what trying every pattern of the group chooses, for every prefix of every
// name and abbreviation, in both sessions and in every group.
TEST(CommandWords, SelectionAgreesWithTryingEveryPattern) {
  // The command group covers a range of classes, the other two groups one class apiece.
  auto in_group = [](int entry_class, int group) {
    if (group == C) return entry_class >= IY_SYSTEM_COMMANDS && entry_class <= IY_OPERATION_COMMANDS;
    return entry_class == (group == V ? IY_VARIABLE_CLASS : IY_HELP_TOPIC_CLASS);
  };
  iy_use_command_table(IY_COMMAND);
  // Seeds that start with a blank, a sign or a byte above 0x7F, to reach first bytes that the
  // names may not supply.
  std::vector<std::string> texts = {"(", "$", " apply", "\xE4", "\xC3\xA4", "?", "!x"};
  for (int i = 0; IY_COMMAND[i].name != nullptr; i++) {
    const std::string name = IY_COMMAND[i].name;
    // "print net" adds nine texts, from "p" to the full name, and the line after the loop adds
    // "print net x", where a further word follows the delimiter.
    for (size_t n = 1; n <= name.size(); n++) texts.push_back(name.substr(0, n));
    texts.push_back(name + " x");
  }
  for (const std::string &text : texts)
    for (int group : {C, V, T})
      for (int encoding : {CHAR_ENC_UTF_8, CHAR_ENC_ISO_8859_1}) {
        int expected = -1;
        long best = 0;
        for (int i = 0; IY_COMMAND[i].name != nullptr; i++) {
          if (!in_group(IY_COMMAND[i].entry_class, group)) continue;
          const long n = iy_match_pattern(IY_COMMAND[i].pattern, text.data(), text.size(), encoding);
          // Strictly greater, with best starting at 0: on a tie the earlier row stays, and a
          // pattern that accepts nothing is not chosen. This plain scan is the reference that
          // iy_match_entry must agree with.
          if (n > best) {
            best = n;
            expected = i;
          }
        }
        size_t matched = 0;
        ASSERT_EQ(iy_match_entry(text.data(), text.size(), group, encoding, &matched), expected)
            << text << " group " << group << " encoding " << encoding;
        EXPECT_EQ(matched, expected >= 0 ? static_cast<size_t>(best) : 0u) << text;
      }
}

}  // namespace
