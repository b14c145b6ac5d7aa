// What the command-scanner tests share: the library and both scanners
// started afresh for each test, warnings collected, and tokens rendered as
// "NAME" or "NAME:text".
#ifndef VANTLE_TESTS_TOOLS_INTERACTIVE_SCANNER_TEST_UTIL_H
#define VANTLE_TESTS_TOOLS_INTERACTIVE_SCANNER_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "core/errors.h"
#include "library/startup.h"
#include "tools/interactive/command_table.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"

using Strings = std::vector<std::string>;

// Being inline, this is one vector for all files that include the header. CollectWarning appends
// to it and SetUp empties it, so a test that checks the warnings of a single step clears it again
// just before that step.
inline Strings warnings_seen;

inline int CollectWarning(const char *text, const char *, int) {
  warnings_seen.push_back(text);
  return 0;
}

inline std::string TokenName(int token) {
  // Command tokens are table positions shifted by the base, so a token equal to
  // IY_COMMAND_TOKEN_BASE names entry 0.
  if (token >= IY_COMMAND_TOKEN_BASE) return IY_COMMAND[token - IY_COMMAND_TOKEN_BASE].name;
  // Indexed by distance from TK_EOL, so the order has to match the token constants up to
  // TK_BINARY_FILE; a token added between them needs its name at the same place.
  static const char *const kNames[] = {
      "EOL",     "EOL2",     "SEMI",     "PIPE",     "SEMICOLON", "UNEXPECTED", "EOF_COMMAND", "IF",
      "ELSE",    "ENDIF",    "NUMBER",   "ALL",      "WORD",      "FUNCTION_NAME", "QUOTED",  "RANGE",
      "NOTHING", "FOR",      "COLON",    "COMMA",    "RPAREN",    "QUESTION",   "DIGIT",       "LIST_END",
      "FUNCTION_BODY", "IN_NAME", "OUT_NAME", "COMMAND_TEXT", "LINE", "VALUE", "ON",        "OFF",
      "UTF8",    "LATIN1",   "END_MARK", "YES",      "NO",        "VARIABLE",   "HELP_TOPIC",  "TEXT_FILE",
      "BINARY_FILE"};
  if (token >= TK_EOL && token <= TK_BINARY_FILE) return kNames[token - TK_EOL];
  std::string unknown("?");
  unknown += std::to_string(token);
  return unknown;
}

// "NAME", with ":text" for the tokens that carry a text.
inline std::string Render(int token) {
  // The text comes from the scanner's current state, not from the token, so a token has to be
  // rendered before the next one is read, as Tokens does.
  std::string name = TokenName(token);
  switch (token) {
    case TK_NUMBER: case TK_WORD: case TK_FUNCTION_NAME: case TK_QUOTED: case TK_RANGE: case TK_DIGIT:
    case TK_FUNCTION_BODY: case TK_IN_NAME: case TK_OUT_NAME: case TK_COMMAND_TEXT: case TK_LINE:
    case TK_VALUE: case TK_ALL: case TK_IF: case TK_ELSE: case TK_ENDIF:
      return name + ":" + iy_token_text();
    case TK_VARIABLE:
      return name + ":" + iy_state.current_variable->name;
    case TK_HELP_TOPIC:
      return name + ":" + iy_state.current_topic->name;
    default:
      return name;
  }
}

class CommandScannerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { initialize_vantle(); }

  void SetUp() override {
    // The reset comes first because the assignments below override some of its settings for
    // unattended runs.
    reset_fsm_settings();
    fsm_settings.interactive = 0;
    fsm_settings.line_editor = 0;
    fsm_settings.verbose = 0;
    set_encodings({.in = CHAR_ENC_UTF_8}, &fsm_context);
    error_hooks = {nullptr, CollectWarning};
    warnings_seen.clear();
    // Both scanners are released before they are initialized, so nothing a previous test left half
    // read reaches this one.
    iy_release_scanner();
    release_regex_scanner();
    iy_init_scanner(stdin, IY_COMMAND);
    init_regex_scanner(stdin);
    iy_set_console_prompting(0);
    iy_state.running_e = 0;
  }

  // Removes CollectWarning from the global hooks and resets the settings, so tests outside this
  // fixture don't inherit them.
  void TearDown() override {
    iy_release_scanner();
    release_regex_scanner();
    console_input_level = 0;
    error_hooks = {nullptr, nullptr};
    reset_fsm_settings();
  }

  // Opens a string source over text.
  IY_SOURCE *OpenString(const std::string &text) {
    // The request only points into text, while the source itself is a fixture member and outlives
    // this call. A second call in the same test reuses that one object.
    IY_REQUEST request = {text.c_str(), nullptr, IY_SOURCE_STRING};
    return iy_open_source(&string_source_, &request);
  }

  // The next count tokens.
  Strings Tokens(size_t count) {
    Strings tokens;
    for (size_t i = 0; i < count; i++) tokens.push_back(Render(interface_lex()));
    return tokens;
  }

  IY_SOURCE string_source_;
};

#endif  // VANTLE_TESTS_TOOLS_INTERACTIVE_SCANNER_TEST_UTIL_H
