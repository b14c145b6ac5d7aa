/* The lexicon source parser. It recognises the sections, classes and
   entries of a lexicon source file and hands each to the builder
   (compilers/internal/lexicon_builder.h). The parse ends as soon as END
   is read, so anything after it is never read. */

%code top {
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "compilers/internal/lexicon_builder.h"
#include "compilers/internal/lexicon_scanner.h"
#include "core/memory.h"

#define YYMAXDEPTH 10000
}

%define api.prefix {lexicon_}
%define api.token.prefix {P_}
%define parse.error simple
/* A reduction waits for a token that may follow it: without END the
   lexicons run to the end of the input, and a token that cannot continue
   an entry is an error where it stands. */
%define lr.default-reduction consistent

%code {
namespace {
void lexicon_error(const char *message);
}
}

%code requires {
#include <cstddef>

/* An expression or definition text with its length: a NUL byte inside it
   must not cut it short unseen. */
struct LexiconText {
  char *bytes;
  size_t length;
};
}

%union {
  char *text;
  uint32_t id;
  LexiconText span;
}

%token LX_MULTICHAR_SYMBOLS 258
%token LX_DEFINITIONS 259
%token LX_LEXICON 260
%token LX_END 261
%token LX_EQUALS 262
%token <span> LX_DEFINITION_TEXT 263
%token LX_REGEX_START 264
%token <span> LX_REGEX_TEXT 265
%token LX_REGEX_END 266
%token LX_ZERO 267
%token LX_COLON 268
%token LX_SEMICOLON 269
%token <text> LX_INFO 270
%token <text> LX_WORD 271

%type <text> form
%type <id> class

%destructor { vantle_free($$); } <text>
%destructor { vantle_free($$.bytes); } <span>

%%

file: multichar_section definitions_section lexicons end_marker { YYACCEPT; } ;

multichar_section:
    LX_MULTICHAR_SYMBOLS { vantle::start_multichar_list(); } symbol_list { vantle::close_multichar_list(); }
  | %empty
  ;

symbol_list:
    symbol_list LX_WORD { vantle::add_multichar_word($2); vantle_free($2); }
  | %empty
  ;

definitions_section: LX_DEFINITIONS definitions | %empty ;

definitions: definitions definition | %empty ;

definition: LX_WORD LX_EQUALS LX_DEFINITION_TEXT LX_SEMICOLON {
      vantle::define_from_text($1, $3.bytes, $3.length);
      vantle_free($1);
      vantle_free($3.bytes);
    } ;

lexicons: { vantle::begin_lexicons(); } lexicon_list { vantle::end_progress_line(); } ;

lexicon_list: lexicon_list lexicon | lexicon ;

lexicon: LX_LEXICON class { vantle::start_lexicon($2); } entries { vantle::end_lexicon(); } ;

entries: entries entry | entry ;

form: LX_WORD { $$ = $1; } ;

class: LX_WORD { $$ = vantle::class_label($1); vantle_free($1); } ;

entry:
    form class entry_end                                   { vantle::add_string_entry($1, $2); vantle_free($1); }
  | class entry_end                                        { vantle::add_string_entry("", $1); }
  | LX_ZERO class entry_end                                { vantle::add_string_entry("", $2); }
  | LX_ZERO LX_COLON LX_ZERO class entry_end               { vantle::add_string_entry("", $4); }
  | form LX_COLON form class entry_end                     { vantle::add_pair_entry($1, $3, $4); vantle_free($1); vantle_free($3); }
  | form LX_COLON class entry_end                          { vantle::add_pair_entry($1, "", $3); vantle_free($1); }
  | form LX_COLON LX_ZERO class entry_end                  { vantle::add_pair_entry($1, "", $4); vantle_free($1); }
  | LX_COLON form class entry_end                          { vantle::add_pair_entry("", $2, $3); vantle_free($2); }
  | LX_ZERO LX_COLON form class entry_end                  { vantle::add_pair_entry("", $3, $4); vantle_free($3); }
  | LX_COLON class entry_end                               { vantle::add_string_entry("", $2); }
  | LX_REGEX_START LX_REGEX_TEXT LX_REGEX_END class entry_end { vantle::add_regex_text_entry($2.bytes, $2.length, $4); vantle_free($2.bytes); }
  ;

entry_end: LX_SEMICOLON | LX_INFO LX_SEMICOLON { vantle::note_info_string(); vantle_free($1); } ;

end_marker: LX_END | %empty ;

%%

namespace {

void lexicon_error(const char *message) { vantle::lexicon_syntax_error(message); }

}  // namespace

/* The next token with its text copied into the semantic value. */
int lexicon_lex(void) {
  const int token = lexicon_scan();
  switch (token) {
    case LX_WORD:
    case LX_INFO:
      lexicon_lval.text = vantle_strdup(vantle::lexicon_last_text(), "LEXICON_PARSER");
      break;
    case LX_DEFINITION_TEXT:
    case LX_REGEX_TEXT: {
      const size_t length = vantle::lexicon_last_length();
      char *bytes = static_cast<char *>(vantle_malloc(length + 1, "LEXICON_PARSER"));
      memcpy(bytes, vantle::lexicon_last_text(), length + 1);
      lexicon_lval.span = {bytes, length};
      break;
    }
    default:
      lexicon_lval.text = nullptr;
  }
  return token;
}
