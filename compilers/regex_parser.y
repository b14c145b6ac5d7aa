/* The regular-expression parser: the grammar, its precedence, its error
   recovery and the action of every construct.
   compilers/internal/regex_parser.h is its interface; the actions'
   helpers live in regex_actions.cc. */

%define api.pure full
%define api.prefix {regex_yy}
%define api.token.prefix {TOK_}
%define parse.error simple
%parse-param {REGEX_PARSE_STATE *state}

%code requires {
#include <cstdint>

#include "compilers/internal/regex_actions.h"
#include "core/alph.h"
#include "core/fat_string.h"
#include "core/net_vector.h"
#include "core/network.h"

/* One machine word a value; the stack is copied as raw memory when it
   grows, which these plain members allow. */
union REGEX_VALUE {
  NETWORK *net;       /* owned until an action consumes it */
  uint32_t label;     /* a label id */
  char *text;         /* a copy of a symbol, function or braces text (owned) */
  FAT_CHAR *fat;      /* a copy of a quoted string (owned) */
  int32_t number;     /* a count or a code */
  NV *nv;             /* arguments or contexts (owned, with their networks) */
  ALPH *alph;         /* a symbol list (owned) */
  REPL_STRUCT *repl;  /* a replacement record (owned) */
  REGEX_TERMS *terms; /* the terms of a concatenation (owned, with their networks) */
  REGEX_ALTERNATIVES *alternatives; /* the union of a union's alternatives so far (owned) */
};
typedef union REGEX_VALUE REGEX_YYSTYPE;
#define REGEX_YYSTYPE_IS_TRIVIAL 1
#define REGEX_YYSTYPE_IS_DECLARED 1
#define YYSTYPE_IS_TRIVIAL 1
}

%code {
#include "calculus/guarded.h"
#include "calculus/iterate.h"
#include "compilers/explode.h"
#include "compilers/regex_scanner.h"
#include "core/memory.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {
/* The next token, with a copy of any text that the scanner would
   overwrite before the value is used. */
int regex_yylex(REGEX_YYSTYPE *value);
void regex_yyerror(REGEX_PARSE_STATE *, const char *message) { regex_error(message); }
}
}

%token RE_END 258 RE_SEMICOLON 259 RE_BAD_CHAR 260
%token <text> RE_SYMBOL 263
%token <fat> RE_QUOTED 264
%token <text> RE_BRACES 265 RE_FUNCTION 266
%token RE_ENDTAG 267 RE_LST 268 RE_EXC 269 RE_INS 270
%token RE_LPAREN 271 RE_RPAREN 272 RE_LBRACKET 273 RE_RBRACKET 274
%token <text> RE_CASE_FUNCTION 275
%token RE_EXPLODE_MAP 276 RE_IMPLODE_MAP 277 RE_SIGMA 278 RE_LABELS 279 RE_LIT 280
%token RE_IMPLODE 281 RE_EXPLODE 282
%token RE_UNION 287 RE_UPPER_PRIORITY 288 RE_LOWER_PRIORITY 289 RE_INTERSECT 290
%token RE_STAR 291 RE_PLUS 292 RE_COLON 293 RE_PRECEDES 294 RE_FOLLOWS 295
%token RE_ITER_OPEN 296 RE_ITER_CLOSE 297 RE_POWER 298 RE_POWER_LESS 299 RE_POWER_MORE 300
%token RE_SUBSTITUTE 301 RE_NEGATE 302 RE_IGNORE 303 RE_TERM_COMPLEMENT 304
%token RE_IGNORE_INSIDE 305 RE_MINUS 306 RE_UPPER_MINUS 307 RE_LOWER_MINUS 308
%token RE_CROSSPRODUCT 309 RE_COMPOSE 310 RE_LENIENT_COMPOSE 311 RE_SHUFFLE 312
%token RE_ZERO 313 RE_ANY 314 RE_CONTAINS 315 RE_CONTAINS_ONE 316 RE_CONTAINS_ONCE 317
%token RE_DOT 318 RE_COMMA 319 RE_UNDERSCORE 320 RE_DOUBLE_COMMA 321
%token <fat> RE_RANGE 322
%token RE_REPLACE_LEFT 323 RE_REPLACE_RIGHT 324 RE_REPLACE_BOTH 325
%token RE_LC 326 RE_RC 327 RE_NLC 328 RE_NRC 329 RE_AND 330 RE_OR 331
%token RE_UPPER_MERGE 332 RE_LOWER_MERGE 333
%token RE_OPT_REPLACE_LEFT 334 RE_OPT_REPLACE_RIGHT 335 RE_OPT_REPLACE_BOTH 336
%token RE_LONGEST_RIGHT 337 RE_LONGEST_RIGHT_END 338 RE_SHORTEST_RIGHT 339 RE_SHORTEST_RIGHT_END 340
%token RE_MARKER 341
%token RE_LONGEST_LEFT 342 RE_LONGEST_LEFT_END 343 RE_SHORTEST_LEFT 344 RE_SHORTEST_LEFT_END 345
%token RE_OPT_LONGEST_RIGHT 346 RE_OPT_LONGEST_RIGHT_END 347 RE_OPT_SHORTEST_RIGHT 348
%token RE_OPT_SHORTEST_RIGHT_END 349 RE_OPT_LONGEST_LEFT 350 RE_OPT_LONGEST_LEFT_END 351
%token RE_OPT_SHORTEST_LEFT 352 RE_OPT_SHORTEST_LEFT_END 353
%token RE_RESTRICT_LEFT 354 RE_RESTRICT_RIGHT 355 RE_RESTRICT_BOTH 356
%token RE_CONTEXT_BOTH_UP 357 RE_CONTEXT_LEFT_RIGHT 358 RE_CONTEXT_RIGHT_LEFT 359 RE_CONTEXT_BOTH_DOWN 360
%token RE_BOUNDARY 361 RE_LIST_OPEN 362 RE_LIST_CLOSE 363
%token RE_FILE_BINARY 364 RE_FILE_REGEX 365 RE_FILE_TEXT 366 RE_FILE_SPACED_TEXT 367
%token RE_FILE_PROLOG 368 RE_FILE_LEXICON 369
%token RE_RE2N_VAR 370 RE_REVERSE 371 RE_INVERT 372 RE_LOWER_SIDE 373 RE_UPPER_SIDE 374

%type <net> regex low expr term bracketed unary atom call explode
%type <net> context_condition case_call sigma_call labels_call file_net
%type <net> side dotted_side insert_clause replacement
%type <label> symbol name quoted implode function_name case_function context_function boolean_function
%type <number> count file_operator arrow left_arrow right_arrow two_way_arrow restriction_arrow direction
%type <nv> arguments contexts context
%type <terms> concatenation
%type <alternatives> alternatives
%type <alph> symbol_list
%type <repl> rule_pairs rule_pair contextual_rules contextual_rule

%destructor { vantle_free($$); } <text> <fat>
%destructor { free_network($$); } <net>
%destructor { free_nv_and_nets($$); } <nv>
%destructor { free_alph($$); } <alph>
%destructor { regex_free_repl($$); } <repl>
%destructor { regex_free_terms($$); } <terms>
%destructor { regex_free_alternatives($$); } <alternatives>

/* From the loosest binding to the tightest. Concatenation (between "/"
   and the merges) and the non-associative "<", ">", ".x." and replacement
   level (between composition and restriction) need no declaration: both
   operands of those are exprs and terms by the grammar itself. The
   comma levels make a "," after rule pairs or a context list (of a rule
   or of a restriction) continue them rather than end a function's
   argument. */
%left RE_COMPOSE RE_LENIENT_COMPOSE
%precedence BEFORE_COMMA
%precedence RE_COMMA
%left RE_RESTRICT_LEFT RE_RESTRICT_RIGHT RE_RESTRICT_BOTH RE_UNDERSCORE
%left RE_SHUFFLE
%precedence UNION_END
%left RE_UNION RE_INTERSECT RE_MINUS RE_UPPER_MINUS RE_LOWER_MINUS RE_UPPER_PRIORITY RE_LOWER_PRIORITY
%left RE_UPPER_MERGE RE_LOWER_MERGE
%left RE_IGNORE
%nonassoc RE_IGNORE_INSIDE
%precedence PREFIX
%precedence RE_STAR RE_PLUS RE_POWER RE_POWER_LESS RE_POWER_MORE RE_ITER_OPEN RE_UPPER_SIDE RE_LOWER_SIDE
      RE_INVERT RE_REVERSE
%precedence TERM_COMPLEMENT
%nonassoc RE_COLON

%start outcome

%%

outcome
  : statement                 { regex_take_statement(state, $<net>1); YYACCEPT; }
  | error RE_BAD_CHAR         { regex_recover_bad_char(state); YYACCEPT; }
  | error RE_END              { regex_recover_end(state); YYACCEPT; }
  | RE_END                    { state->outcome = 0; regex_result = nullptr; YYACCEPT; }
  ;

statement
  : regex RE_SEMICOLON        { $<net>$ = regex_minimal($1); }
  | RE_SEMICOLON              { $<net>$ = regex_empty_string(); }
  ;

regex
  : low                       { $$ = $1; }
  | expr                      { $$ = $1; }
  ;

low
  : regex RE_COMPOSE regex            { $$ = guarded_compose($1, $3); }
  | regex RE_LENIENT_COMPOSE regex    { $$ = lenient_compose($1, $3); }
  | expr RE_PRECEDES expr             { $$ = regex_precedes($3, $1); }
  | expr RE_FOLLOWS expr              { $$ = regex_precedes($1, $3); }
  | expr RE_CROSSPRODUCT expr         { $$ = regex_product($1, $3); }
  | replacement                       { $$ = $1; }
  ;

expr
  : expr RE_MINUS expr                { $$ = regex_binary(RE_MINUS, $1, $3); }
  | expr RE_UPPER_MINUS expr          { $$ = regex_binary(RE_UPPER_MINUS, $1, $3); }
  | expr RE_LOWER_MINUS expr          { $$ = regex_binary(RE_LOWER_MINUS, $1, $3); }
  | alternatives %prec UNION_END      { $$ = regex_union_alternatives($1); }
  | expr RE_SHUFFLE expr              { $$ = regex_binary(RE_SHUFFLE, $1, $3); }
  | expr RE_UPPER_PRIORITY expr       { $$ = regex_binary(RE_UPPER_PRIORITY, $1, $3); }
  | expr RE_LOWER_PRIORITY expr       { $$ = regex_binary(RE_LOWER_PRIORITY, $1, $3); }
  | expr RE_INTERSECT expr            { $$ = regex_binary(RE_INTERSECT, $1, $3); }
  | expr RE_UPPER_MERGE expr          { $$ = regex_binary(RE_UPPER_MERGE, $1, $3); }
  | expr RE_LOWER_MERGE expr          { $$ = regex_binary(RE_LOWER_MERGE, $1, $3); }
  | concatenation { $$ = regex_minimal(regex_concat_terms($1)); }
  | term        { $$ = $1; }
  | expr restriction_arrow contexts %prec BEFORE_COMMA { $$ = regex_restrict($2, $3, $1); }
  ;

/* Each alternative of a union joins the union of those before it (a "|"
   right after them continues them), so that a long union costs what its
   networks add up to. */
alternatives
  : expr RE_UNION expr                { $$ = regex_add_alternative(regex_add_alternative(nullptr, $1), $3); }
  | alternatives RE_UNION expr        { $$ = regex_add_alternative($1, $3); }
  ;

/* The terms are gathered and joined in one pass when the concatenation
   ends, so that a long one costs what its networks add up to. */
concatenation
  : term term                         { $$ = regex_add_term(regex_add_term(nullptr, $1), $2); }
  | concatenation term                { $$ = regex_add_term($1, $2); }
  ;

term
  : bracketed | unary | atom | call | explode | context_condition | case_call
  | RE_RANGE                          { $$ = regex_range($1); }
  | sigma_call | labels_call
  ;

bracketed
  : RE_LBRACKET regex RE_RBRACKET     { $$ = regex_minimal($2); }
  | RE_LBRACKET RE_RBRACKET           { $$ = regex_empty_string(); }
  | RE_LPAREN regex RE_RPAREN         { $$ = optional_fsm($2, 0); }
  | RE_SUBSTITUTE RE_LBRACKET regex RE_COMMA symbol RE_COMMA symbol_list RE_RBRACKET
                                      { $$ = regex_substitute($7, $5, $3); }
  ;

unary
  : file_net                          { $$ = $1; }
  | RE_RE2N_VAR RE_SYMBOL             { $$ = regex_re2n_var($2); }
  | RE_RE2N_VAR RE_ZERO               { $$ = regex_re2n_var(vantle_strdup("0", "regex_re2n_var")); }
  | term RE_IGNORE term               { $$ = regex_binary(RE_IGNORE, $1, $3); }
  | term RE_IGNORE_INSIDE term        { $$ = regex_binary(RE_IGNORE_INSIDE, $1, $3); }
  | RE_TERM_COMPLEMENT term %prec TERM_COMPLEMENT { $$ = regex_unary(RE_TERM_COMPLEMENT, $2); }
  | term RE_STAR                      { $$ = regex_unary(RE_STAR, $1); }
  | term RE_PLUS                      { $$ = regex_unary(RE_PLUS, $1); }
  | term RE_POWER count               { $$ = regex_repeat($1, $3, $3); }
  | term RE_POWER_LESS count          { $$ = regex_fewer_than($1, $3); }
  | term RE_POWER_MORE count          { $$ = regex_more_than($1, $3); }
  | term RE_ITER_OPEN count RE_COMMA count RE_ITER_CLOSE { $$ = regex_repeat($1, $3, $5); }
  | RE_NEGATE term %prec PREFIX       { $$ = regex_unary(RE_NEGATE, $2); }
  | RE_CONTAINS term %prec PREFIX     { $$ = regex_unary(RE_CONTAINS, $2); }
  | RE_CONTAINS_ONE term %prec PREFIX { $$ = regex_unary(RE_CONTAINS_ONE, $2); }
  | RE_CONTAINS_ONCE term %prec PREFIX { $$ = regex_unary(RE_CONTAINS_ONCE, $2); }
  | term RE_UPPER_SIDE                { $$ = regex_unary(RE_UPPER_SIDE, $1); }
  | term RE_LOWER_SIDE                { $$ = regex_unary(RE_LOWER_SIDE, $1); }
  | term RE_INVERT                    { $$ = regex_unary(RE_INVERT, $1); }
  | term RE_REVERSE                   { $$ = regex_unary(RE_REVERSE, $1); }
  | term RE_COLON term                { $$ = regex_product($1, $3); }
  ;

count
  : RE_SYMBOL                         { $$ = regex_count($1); }
  | RE_ZERO                           { $$ = 0; }
  ;

atom
  : symbol                            { $$ = regex_symbol_net($1); }
  | RE_BRACES                         { $$ = regex_braces($1); }
  | RE_LIT symbol RE_RPAREN           { $$ = regex_label_net($2); }
  | RE_LST symbol RE_RPAREN           { $$ = regex_list_flag('L', $2); }
  | RE_EXC symbol RE_RPAREN           { $$ = regex_list_flag('X', $2); }
  | RE_INS symbol RE_RPAREN           { $$ = regex_list_flag('I', $2); }
  | RE_ENDTAG symbol RE_RPAREN        { $$ = regex_end_tag($2); }
  ;

symbol_list
  : %empty                            { $$ = regex_new_symbol_list(); }
  | symbol_list symbol                { $$ = regex_add_to_symbol_list($1, $2); }
  ;

symbol
  : name | quoted
  | RE_ZERO                           { $$ = EPSILON; }
  | RE_ANY                            { $$ = OTHER; }
  | RE_BOUNDARY                       { $$ = BOUNDARY_SYMBOL; }
  | implode
  ;

name : RE_SYMBOL                      { $$ = regex_intern_name($1); } ;
quoted : RE_QUOTED                    { $$ = regex_intern_quoted($1); } ;
function_name : RE_FUNCTION           { $$ = regex_intern_function($1); } ;
case_function : RE_CASE_FUNCTION      { $$ = regex_intern_function($1); } ;

context_function
  : RE_LC                             { $$ = LEFT_CONTEXT_SYMBOL; }
  | RE_RC                             { $$ = RIGHT_CONTEXT_SYMBOL; }
  | RE_NLC                            { $$ = NON_LEFT_CONTEXT_SYMBOL; }
  | RE_NRC                            { $$ = NON_RIGHT_CONTEXT_SYMBOL; }
  ;
boolean_function
  : RE_AND                            { $$ = AND_CHECK_SYMBOL; }
  | RE_OR                             { $$ = OR_CHECK_SYMBOL; }
  ;

call
  : function_name arguments RE_RPAREN { $$ = regex_call($2, $1); }
  | function_name RE_RPAREN           { $$ = regex_call(make_nv(0), $1); }
  ;

arguments
  : arguments RE_COMMA regex          { nv_push_back($1, $3); $$ = $1; }
  | regex                             { $$ = net_to_nv($1); }
  ;

implode : RE_IMPLODE arguments RE_RPAREN { $$ = regex_implode($2); } ;

explode
  : RE_EXPLODE arguments RE_RPAREN    { $$ = regex_explode($2); }
  | RE_EXPLODE_MAP regex RE_RPAREN    { $$ = explode_map_fsm($2); }
  | RE_IMPLODE_MAP regex RE_RPAREN    { $$ = implode_map_fsm($2); }
  ;

context_condition
  : boolean_function context_condition RE_COMMA context_condition RE_RPAREN
                                      { $$ = regex_boolean_condition($1, $2, $4); }
  | context_function regex RE_RPAREN  { $$ = regex_context_condition($1, $2); }
  ;

case_call
  : case_function regex RE_COMMA RE_SYMBOL RE_RPAREN { $$ = regex_case_call($2, $4, $1); }
  | case_function regex RE_RPAREN     { $$ = regex_case_call($2, nullptr, $1); }
  ;

sigma_call : RE_SIGMA regex RE_RPAREN { $$ = regex_sigma_net($2, 0); } ;
labels_call : RE_LABELS regex RE_RPAREN { $$ = regex_sigma_net($2, 1); } ;

file_net
  : file_operator RE_QUOTED           { $$ = regex_file_net($1, nullptr, $2); }
  | file_operator RE_SYMBOL           { $$ = regex_file_net($1, $2, nullptr); }
  ;

file_operator
  : RE_FILE_BINARY                    { $$ = RE_FILE_KIND_BINARY; }
  | RE_FILE_REGEX                     { $$ = RE_FILE_KIND_REGEX; }
  | RE_FILE_TEXT                      { $$ = RE_FILE_KIND_TEXT; }
  | RE_FILE_SPACED_TEXT               { $$ = RE_FILE_KIND_SPACED_TEXT; }
  | RE_FILE_PROLOG                    { $$ = RE_FILE_KIND_PROLOG; }
  | RE_FILE_LEXICON                   { $$ = RE_FILE_KIND_LEXICON; }
  ;

replacement
  : rule_pairs %prec BEFORE_COMMA     { $$ = regex_replace($1, 0); }
  | contextual_rules                  { $$ = regex_replace($1, 1); }
  ;

contextual_rules
  : contextual_rules RE_DOUBLE_COMMA contextual_rule { $$ = regex_merge_repl($1, $3); }
  | contextual_rule                   { $$ = $1; }
  ;

contextual_rule
  : rule_pairs direction contexts %prec BEFORE_COMMA { $$ = regex_add_contexts($1, $3, $2); }
  ;

rule_pairs
  : rule_pairs RE_COMMA rule_pair     { $$ = regex_merge_repl($1, $3); }
  | rule_pair                         { $$ = $1; }
  ;

rule_pair
  : side arrow insert_clause          { $$ = regex_repl_item($1, $3, $2); }
  | insert_clause left_arrow side     { $$ = regex_repl_item($1, $3, $2); }
  | side arrow side                   { $$ = regex_repl_item($1, $3, $2); }
  | side arrow dotted_side            { $$ = regex_repl_item($1, $3, $2); }
  | dotted_side arrow insert_clause   { $$ = regex_repl_item($1, $3, $2); }
  | insert_clause left_arrow dotted_side { $$ = regex_repl_item($1, $3, $2); }
  | dotted_side arrow side            { $$ = regex_repl_item($1, $3, $2); }
  | dotted_side arrow dotted_side     { $$ = regex_repl_item($1, $3, $2); }
  ;

side : expr                           { $$ = regex_dot_bracketed($1, 0); } ;

dotted_side
  : RE_LIST_OPEN expr RE_LIST_CLOSE   { $$ = regex_dot_bracketed($2, 1); }
  | RE_LIST_OPEN RE_LIST_CLOSE        { $$ = regex_dot_bracketed(regex_empty_string(), 1); }
  ;

insert_clause
  : expr RE_MARKER expr               { $$ = regex_insert_clause($1, $3); }
  | expr RE_MARKER { $$ = regex_insert_clause($1, nullptr); }
  | RE_MARKER expr                    { $$ = regex_insert_clause(nullptr, $2); }
  | marker                            { $$ = regex_marker_net(); }
  ;

marker
  : RE_MARKER      { marker_function = 0; }
  | function_name RE_MARKER RE_RPAREN { marker_function = $1; marker_function_pending = 1; }
  | case_function RE_MARKER RE_RPAREN { marker_function = $1; marker_function_pending = 1; }
  ;

contexts
  : contexts RE_COMMA context         { $$ = nv_append($3, $1); }
  | context                           { $$ = $1; }
  ;

context
  : expr RE_UNDERSCORE expr           { $$ = regex_context($1, $3); }
  | expr RE_UNDERSCORE %prec RE_UNDERSCORE { $$ = regex_context($1, nullptr); }
  | RE_UNDERSCORE expr                { $$ = regex_context(nullptr, $2); }
  | RE_UNDERSCORE %prec RE_UNDERSCORE { $$ = regex_context(nullptr, nullptr); }
  ;

arrow
  : left_arrow                        { $$ = $1; marker_function = 0; }
  | right_arrow                       { $$ = $1; marker_function = 0; }
  | two_way_arrow                     { $$ = $1; marker_function = 0; }
  ;

left_arrow
  : RE_REPLACE_LEFT { $$ = 1; } | RE_LONGEST_LEFT { $$ = 7; } | RE_LONGEST_LEFT_END { $$ = 8; }
  | RE_SHORTEST_LEFT { $$ = 9; } | RE_SHORTEST_LEFT_END { $$ = -1; }
  | RE_OPT_REPLACE_LEFT { $$ = 11; } | RE_OPT_LONGEST_LEFT { $$ = 17; } | RE_OPT_LONGEST_LEFT_END { $$ = 18; }
  | RE_OPT_SHORTEST_LEFT { $$ = 19; } | RE_OPT_SHORTEST_LEFT_END { $$ = -11; }
  ;

right_arrow
  : RE_REPLACE_RIGHT { $$ = 0; } | RE_LONGEST_RIGHT { $$ = 3; } | RE_LONGEST_RIGHT_END { $$ = 4; }
  | RE_SHORTEST_RIGHT { $$ = 5; } | RE_SHORTEST_RIGHT_END { $$ = 6; }
  | RE_OPT_REPLACE_RIGHT { $$ = 10; } | RE_OPT_LONGEST_RIGHT { $$ = 13; } | RE_OPT_LONGEST_RIGHT_END { $$ = 14; }
  | RE_OPT_SHORTEST_RIGHT { $$ = 15; } | RE_OPT_SHORTEST_RIGHT_END { $$ = 16; }
  ;

two_way_arrow : RE_REPLACE_BOTH { $$ = 2; } | RE_OPT_REPLACE_BOTH { $$ = 12; } ;

restriction_arrow
  : RE_RESTRICT_RIGHT { $$ = 0; } | RE_RESTRICT_LEFT { $$ = 1; } | RE_RESTRICT_BOTH { $$ = 2; } ;

direction
  : RE_CONTEXT_BOTH_UP { $$ = 0; } | RE_CONTEXT_LEFT_RIGHT { $$ = 1; }
  | RE_CONTEXT_RIGHT_LEFT { $$ = 2; } | RE_CONTEXT_BOTH_DOWN { $$ = 3; }
  ;

%%

namespace {

int regex_yylex(REGEX_YYSTYPE *value) {
  int token = regex_lex();
  switch (token) {
    case RE_SYMBOL:
    case RE_FUNCTION:
    case RE_CASE_FUNCTION:
    case RE_BRACES:
      value->text = regex_copy_symbol_text();
      break;
    case RE_QUOTED:
    case RE_RANGE:
      value->fat = regex_copy_quoted_text();
      break;
    default:
      value->net = nullptr;
      break;
  }
  return token;
}

}  // namespace

int regex_parse_statement(REGEX_PARSE_STATE *state) { return regex_yyparse(state); }
