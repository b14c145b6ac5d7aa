/* The grammar of prolog clauses, generated twice like the scanner: with
   PROLOG_PREPASS its actions only find the networks and their highest
   state numbers; without it they build the networks. The prefix (prolog_
   or preprolog_) comes from the build. */

%code requires {
#include <cstdint>

#include "core/fat_string.h"
}

%code {
#include <cstdio>

#include "core/context.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "formats/internal/prolog_reader.h"

#ifdef PROLOG_PREPASS
#define PL(name) preprolog_##name
#else
#define PL(name) prolog_##name
#endif

int PL(lex)(void);
const char *PL(token_text)(void);

namespace {

void report(const char *what) { fsm_printf("*** %s at '%s'\n", what, PL(token_text)()); }

void PL(error)(const char *message) { report(message); }

/* A state number, or a refusal that ends the parse. */
bool number_of(char *text, int32_t *number) {
  const int ok = prolog_reader::state_number(text, number, PL(line_count)() + 1);
  vantle_free(text);
  return ok != 0;
}

}  // namespace
}

%define parse.error simple

%union {
  char *text;
  FAT_STRING fat;
  uint32_t label;
  int net;
}

%token T_NETWORK T_START T_ARC T_FINAL T_SYMBOL T_END T_EPSILON T_OTHER
%token <text> T_NAME
%token <fat> T_QUOTED
%type <label> label symbol
%type <net> net

%destructor { vantle_free($$); } <text>
%destructor { vantle_free($$); } <fat>

%start file

%%

/* A text without clauses gives no network and no error. */
file:
    %empty
  | T_END                 { YYACCEPT; }
  | clauses
  | clauses T_END         { YYACCEPT; }
  ;

clauses:
    clause '.'
  | clauses clause '.'
  ;

net:
    T_NAME                { $$ = prolog_reader::network_by_name($1); vantle_free($1); }
  ;

clause:
    T_NETWORK '(' net ')'
  | T_START '(' net ',' T_NAME ')' {
                            int32_t n;
                            if (!number_of($5, &n)) YYABORT;
#ifdef PROLOG_PREPASS
                            prolog_reader::note_state($3, n);
#else
                            prolog_reader::set_start($3, n);
#endif
                          }
  | T_ARC '(' net ',' T_NAME ',' T_NAME ',' label ')' {
                            int32_t s, d;
                            const bool ok = number_of($5, &s);
                            if (!number_of($7, &d) || !ok) YYABORT;
#ifdef PROLOG_PREPASS
                            prolog_reader::note_state($3, s);
                            prolog_reader::note_state($3, d);
#else
                            if ($9 != NO_LABEL) prolog_reader::add_arc($3, s, d, $9);
#endif
                          }
  | T_FINAL '(' net ',' T_NAME ')' {
                            int32_t n;
                            if (!number_of($5, &n)) YYABORT;
#ifdef PROLOG_PREPASS
                            prolog_reader::note_state($3, n);
#else
                            prolog_reader::set_final($3, n);
#endif
                          }
  | T_SYMBOL '(' net ',' label ')' {
#ifndef PROLOG_PREPASS
                            if ($5 != NO_LABEL) prolog_reader::add_symbol($3, $5);
#endif
                          }
  ;

label:
    symbol                { $$ = $1; }
  | symbol ':' symbol     {
#ifdef PROLOG_PREPASS
                            $$ = EPSILON;
#else
                            $$ = $1 == NO_LABEL || $3 == NO_LABEL ? NO_LABEL
                                 : prolog_reader::intern_pair($1, $3, PL(token_text)());
#endif
                          }
  ;

symbol:
    T_QUOTED              {
#ifdef PROLOG_PREPASS
                            $$ = EPSILON;
#else
                            $$ = prolog_reader::intern_quoted($1, PL(token_text)());
#endif
                          }
  | T_EPSILON             { $$ = EPSILON; }
  | T_OTHER               { $$ = OTHER; }
  ;

%%
