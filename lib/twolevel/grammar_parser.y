/* The rule-file parser: reads one two-level rule file through the rule
   scanner and builds the grammar's records (rule_records.h) while the
   section semantics (declarations.h) run at the points where each section
   begins and ends. grammar_parser.h is its interface. */

%code top {
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/fat_string.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/props.h"
#include "core/prop_text.h"
#include "lib/twolevel/declarations.h"
#include "lib/twolevel/grammar_parser.h"
#include "lib/twolevel/grammar_parser_state.h"
#include "lib/twolevel/grammar_scanner.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_records.h"

/* The stacks start at 200 entries and are doubled up to 10000. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
/* The generated parser is wrapped by grammar_parse below. */
#define grammar_parse grammar_generated_parse
}

%define api.prefix {grammar_}
%define parse.error simple
/* A reduction waits for a token that may follow it, so that a token that
   cannot continue the rules is an error where it stands instead of ending
   the file early. */
%define lr.default-reduction consistent
%define api.header.include {"lib/twolevel/grammar_parser.hh"}

%code requires {
#include <cstdint>

#include "core/fat_string.h"

struct ALPH;
struct CONTEXT;
struct OBJECT;
struct RE_CELL;
struct SEQUENCE;
}

%union {
  char *text;
  int character;
  uint32_t label;
  int32_t code;
  RE_CELL *cell;
  ALPH *alph;
  OBJECT *object;
  SEQUENCE *sequence;
  FAT_CHAR *key;
}

%code {
namespace {

int parse_result = 0;

int lex_with_value(void);
void report_parse_error(const char *message);

uint32_t intern_text(const char *text) {
  uint32_t id = EPSILON;
  intern_thin_symbol(&id, text);
  return id;
}

uint32_t pair_record(uint32_t upper, uint32_t lower) {
  uint32_t id = OTHER;
  intern_pair_record(upper, lower, &id);
  return id;
}

FAT_STRING info_string(const char *text) {
  return fsm_settings.char_encoding == CHAR_ENC_UTF_8 ? utf8_thin_to_fat(text) : thin_to_fat(text);
}

OBJECT *list_object(SEQUENCE *sequence) {
  OBJECT *object = make_object(OBJECT_LIST);
  object->value.sequence = sequence;
  return object;
}

/* Appends a cell to the chain list_head .. list_tail. */
RE_CELL *append_to_list(RE_CELL *cell) {
  cell->next = nullptr;
  if (list_head == nullptr)
    list_head = cell;
  else
    list_tail->next = cell;
  list_tail = cell;
  return list_head;
}

RE_CELL *make_where_variable(uint32_t variable) {
  const int32_t kind = var_in_re_p(variable, current_center) ? RE_CENTER_VARIABLE : RE_FREE_VARIABLE;
  RE_CELL *cell = make_re_cell(kind, static_cast<int32_t>(variable), make_re_name(variable));
  cell->alph = label_vector_alph();
  return cell;
}

bool set_name_p(uint32_t label) {
  for (RE_CELL *set = sets_list; set != nullptr; set = set->next)
    if (static_cast<uint32_t>(set->id) == label) return true;
  return false;
}

/* An empty context side: EPSILON with the empty text. */
RE_CELL *empty_side() { return make_re_cell(RE_SYMBOL, EPSILON, copy_to_string_mem("")); }

}  // namespace

#undef yylex
#define yylex lex_with_value
#undef yyerror
#define yyerror report_parse_error
}

%destructor { free_alph($$); } <alph>
%destructor { free_typed_object($$); } <object>
%destructor { free_sequence($$); } <sequence>

%token <text> INFO_BAD_STRING 257
%token <text> INFO_BAD_CHAR 258
%token <text> INFO_WORD 260
%token INFO_LPAREN 261
%token INFO_RPAREN 262
%token <text> INFO_STRING 263
%token <character> INFO_CHAR 264
%token <text> AUTHORS_KW 265
%token <text> CHARENCODING_KW 266
%token <text> COPYRIGHT_KW 267
%token <text> PRETAGSET_KW 268
%token <text> TAGS_KW 269
%token <text> LANGUAGE_KW 270
%token <text> COMPOUNDCHAR_KW 271
%token <text> PREFIXLINKINGCHAR_KW 272
%token <text> POSTFIXLINKINGCHAR_KW 273
%token <text> NEUTRALLINKINGCHAR_KW 274
%token <text> CHARNAMES_KW 275
%token <text> LITERALNAMES_KW 276
%token <text> VERSION_KW 277
%token <text> PAIR_UPPER 278
%token <text> UPPER_ONLY 279
%token <text> LOWER_ONLY 280
%token ZERO_COLON 281
%token ZERO_COLON_ONLY 282
%token COLON_ZERO 283
%token QMARK_COLON 284
%token QMARK_COLON_ONLY 285
%token COLON_QMARK 286
%token EQ_COLON 287
%token EQ_COLON_ONLY 288
%token COLON_EQ 289
%token ZERO 290
%token QMARK 291
%token EQ 292
%token <text> SYMBOL_TEXT 293
%token <text> QUOTED 294
%token BOUNDARY 295
%token LPAREN 296
%token RPAREN 297
%token LBRACKET 298
%token RBRACKET 299
%token LANGLE 300
%token RANGLE 301
%token LBRACE 302
%token RBRACE 303
%token STAR 304
%token PLUS 305
%token CARET 306
%token CARET_LESS 307
%token CARET_MORE 308
%token MINUS 310
%token BAR 311
%token AMPERSAND 312
%token DOLLAR 313
%token DOLLAR_QMARK 314
%token DOLLAR_DOT 315
%token TILDE 316
%token SLASH 317
%token BACKSLASH 318
%token MIXED_KW 331
%token MATCHED_KW 332
%token FREELY_KW 333
%token WHERE_KW 334
%token IN_KW 335
%token COMMA 337
%token COLON 338
%token SEMICOLON 339
%token UNDERSCORE 340
%token AND_KW 341
%token ALPHABET_KW 342
%token DIACRITICS_KW 343
%token SETS_KW 344
%token DEFINITIONS_KW 345
%token RESTRICTED_KW 346
%token RULES_KW 347
%token ATTENTION_KW 348
%token LEFT_ARROW 349
%token RIGHT_ARROW 350
%token BOTH_ARROW 351
%token EXCLUDE_ARROW 352

/* Loosest first. Juxtaposition is the level of the tokens that begin a
   term. */
%left MINUS BAR AMPERSAND
%left LBRACKET LBRACE LPAREN TILDE BACKSLASH DOLLAR SYMBOL_TEXT ZERO QMARK EQ BOUNDARY
      PAIR_UPPER UPPER_ONLY LOWER_ONLY ZERO_COLON ZERO_COLON_ONLY COLON_ZERO QMARK_COLON
      QMARK_COLON_ONLY COLON_QMARK EQ_COLON EQ_COLON_ONLY COLON_EQ COLON
%left SLASH
%precedence STAR PLUS CARET CARET_LESS CARET_MORE
%precedence PREFIX

%type <alph> alphabet_section restricted_section diacritics_section attention_clause
%type <cell> sets_section set_decls set_decl definitions_section definition_decls definition_decl
%type <cell> re term count context_side where_vars where_var
%type <label> symbol list_symbol pair pair_upper
%type <code> arrow mode_word
%type <text> rule_name
%type <key> char_key string_key list_list_key
%type <object> char_value string_value string_list_value list_list_value
%type <sequence> string_list strings string_lists

%%

rule_file:
    info_entries declarations rules_section {
      grammar_status = GRAMMAR_PARSED;
      parse_result = check_grammar();
      YYACCEPT;
    }
  ;

info_entries:
    %empty
  | info_entries char_key char_value { rules_add_prop($2, $3); }
  | info_entries string_key string_value { rules_add_prop($2, $3); }
  | info_entries DIACRITICS_KW string_list_value { rules_add_prop(DIACRITICS, $3); }
  | info_entries list_list_key list_list_value { rules_add_prop($2, $3); }
  ;

char_key:
    COMPOUNDCHAR_KW { $$ = COMPOUNDHAR; }
  | PREFIXLINKINGCHAR_KW { $$ = PREFIXLINKINGCHAR; }
  | POSTFIXLINKINGCHAR_KW { $$ = POSTFIXLINKINGCHAR; }
  | NEUTRALLINKINGCHAR_KW { $$ = NEUTRALLINKINGCHAR; }
  ;

string_key:
    AUTHORS_KW { $$ = AUTHORS; }
  | COPYRIGHT_KW { $$ = COPYRIGHT; }
  | VERSION_KW { $$ = VERSIONSTRING; }
  | CHARENCODING_KW { $$ = CHARENCODING; }
  | LANGUAGE_KW { $$ = LANGUAGE; }
  ;

list_list_key:
    LITERALNAMES_KW { $$ = LITERALNAMES; }
  | CHARNAMES_KW { $$ = CHARNAMES; }
  ;

char_value:
    INFO_CHAR {
      $$ = make_object(OBJECT_CHARACTER);
      $$->value.character = static_cast<FAT_CHAR>($1);
    }
  ;

string_value:
    INFO_STRING {
      $$ = make_object(OBJECT_STRING);
      $$->value.string = info_string($1);
    }
  ;

string_list_value: string_list { $$ = list_object($1); } ;

string_list: INFO_LPAREN strings INFO_RPAREN { $$ = $2; } ;

strings:
    INFO_STRING {
      $$ = make_sequence(0, OBJECT_STRING);
      SetSequenceLen(1, $$);
      $$->items.strings[0] = info_string($1);
    }
  | strings INFO_STRING {
      $$ = $1;
      SetSequenceLen($$->count + 1, $$);
      $$->items.strings[$$->count - 1] = info_string($2);
    }
  ;

list_list_value: INFO_LPAREN string_lists INFO_RPAREN { $$ = list_object($2); } ;

string_lists:
    string_list {
      $$ = make_sequence(0, OBJECT_LIST);
      SetSequenceLen(1, $$);
      $$->items.sequences[0] = $1;
    }
  | string_lists string_list {
      $$ = $1;
      SetSequenceLen($$->count + 1, $$);
      $$->items.sequences[$$->count - 1] = $2;
    }
  ;

declarations:
    alphabet_section { register_alphabet($1); }
  | declarations diacritics_section { declare_diacritics($2); }
  | declarations sets_section {
      /* A repeated section replaces the chain; its names keep their values. */
      free_set_list();
      sets_list = $2;
      sets_declared = 1;
      if (twol_settings().trace) wait_for_return();
    }
  | declarations definitions_section {
      definitions_list = $2;
      definitions_declared = 1;
      if (twol_settings().trace) wait_for_return();
    }
  | declarations restricted_section { register_restricted($2); }
  ;

alphabet_section:
    ALPHABET_KW { declare_alphabet(); } pair_list SEMICOLON { $$ = label_vector_alph(); }
  ;

restricted_section:
    RESTRICTED_KW { begin_restricted(); } pair_list SEMICOLON { $$ = label_vector_alph(); }
  | RESTRICTED_KW SEMICOLON { $$ = nullptr; }
  ;

diacritics_section:
    DIACRITICS_KW { begin_diacritics(); } symbol_list SEMICOLON { $$ = label_vector_alph(); }
  | DIACRITICS_KW SEMICOLON { $$ = nullptr; }
  ;

sets_section: SETS_KW { declare_sets(); } set_decls { $$ = $3; } ;

set_decls:
    %empty { $$ = nullptr; }
  | set_decls set_decl { $$ = append_to_list($2); }
  ;

set_decl: symbol EQ { reset_label_vector(); } symbol_list SEMICOLON { $$ = make_set_def($1); } ;

definitions_section: DEFINITIONS_KW { begin_definitions(); } definition_decls { $$ = $3; } ;

definition_decls:
    %empty { $$ = nullptr; }
  | definition_decls definition_decl { $$ = append_to_list($2); }
  ;

definition_decl:
    symbol EQ re SEMICOLON {
      re_text($3);
      $$ = make_definition($1, $3);
    }
  ;

pair_list:
    pair { add_to_label_vector($1); }
  | pair_list pair { add_to_label_vector($2); }
  ;

/* A list member may be the boundary, so that a declaration holding it
   reads on and gets the boundary error instead of a syntax error. */
symbol_list:
    list_symbol { add_to_label_vector($1); }
  | symbol_list list_symbol { add_to_label_vector($2); }
  ;

list_symbol: symbol | BOUNDARY { $$ = BOUNDARY_SYMBOL; } ;

rules_section: RULES_KW { begin_rules(); } rules { reset_declarations(); } ;

rules: rule | rules rule ;

rule:
    rule_name attention_clause re arrow {
      re_text($3);
      current_center = $3;
      context_head = context_tail = nullptr;
    } rule_body {
      make_rule($1, $2, $4);
    }
  ;

rule_name: QUOTED { $$ = copy_to_string_mem($1); } ;

attention_clause:
    %empty { $$ = nullptr; }
  | ATTENTION_KW EQ { reset_label_vector(); } LPAREN symbol_list RPAREN { $$ = label_vector_alph(); }
  ;

arrow:
    LEFT_ARROW { $$ = ARROW_LEFT; }
  | RIGHT_ARROW { $$ = ARROW_RIGHT; }
  | BOTH_ARROW { $$ = ARROW_BOTH; }
  | EXCLUDE_ARROW { $$ = ARROW_EXCLUDE; }
  ;

rule_body: context_list | context_list where_clause ;

context_list: context | context_list context ;

context:
    context_side UNDERSCORE context_side SEMICOLON {
      auto *context = static_cast<CONTEXT *>(cell_alloc(grammar_heaps().context));
      if (context == nullptr) not_enough_memory("MAKE_CONTEXT");
      context->left = $1;
      context->right = $3;
      context->next = nullptr;
      if (context_head == nullptr)
        context_head = context;
      else
        context_tail->next = context;
      context_tail = context;
    }
  ;

context_side:
    re { re_text($1); $$ = $1; }
  | %empty { $$ = empty_side(); }
  ;

where_clause:
    WHERE_KW where_vars mode_word SEMICOLON {
      where_variables = $2;
      where_mode = $3;
    }
  ;

where_vars:
    where_var { list_head = list_tail = nullptr; $$ = append_to_list($1); }
  | where_vars where_var { $$ = append_to_list($2); }
  | where_vars AND_KW where_var { $$ = append_to_list($3); }
  ;

where_var:
    symbol IN_KW LPAREN { reset_label_vector(); } pair_list RPAREN { $$ = make_where_variable($1); }
  | symbol IN_KW symbol {
      reset_label_vector();
      add_to_label_vector($3);
      if (!set_name_p($3)) grammar_error_message("A single symbol that is not a set name is invalid in a where clause");
      $$ = make_where_variable($1);
    }
  ;

mode_word:
    MIXED_KW { $$ = MODE_MIXED; }
  | MATCHED_KW { $$ = MODE_MATCHED; }
  | FREELY_KW { $$ = MODE_FREELY; }
  | %empty { $$ = MODE_FREELY; }
  ;

re:
    re MINUS re { $$ = make_minus_re($1, $3); }
  | re BAR re { $$ = make_union_re($1, $3); }
  | re AMPERSAND re { $$ = make_intersection_re($1, $3); }
  | re re %prec SYMBOL_TEXT { $$ = make_concat_re($1, $2); }
  | term { $$ = $1; }
  ;

term:
    term STAR { $$ = make_postfix_re(OP_STAR, $1); }
  | term PLUS { $$ = make_postfix_re(OP_PLUS, $1); }
  | term CARET count { $$ = make_power_re(OP_POWER, $1, $3, nullptr); }
  | term CARET count COMMA count { $$ = make_power_re(OP_RANGE, $1, $3, $5); }
  | term CARET_LESS count { $$ = make_power_re(OP_FEWER_THAN, $1, $3, nullptr); }
  | term CARET_MORE count { $$ = make_power_re(OP_MORE_THAN, $1, $3, nullptr); }
  | term SLASH term { $$ = make_ignore_re($1, $3); }
  | TILDE term %prec PREFIX { $$ = make_prefix_re(OP_COMPLEMENT, $2); }
  | BACKSLASH term %prec PREFIX { $$ = make_prefix_re(OP_TERM_COMPLEMENT, $2); }
  | DOLLAR term %prec PREFIX { $$ = make_prefix_re(OP_CONTAINS, $2); }
  | LBRACKET re RBRACKET { $$ = $2; }
  | LBRACKET RBRACKET { $$ = make_symbol_re(EPSILON); }
  | LBRACE re BAR re RBRACE { $$ = make_union_re($2, $4); }
  | LPAREN re RPAREN { $$ = make_optional_re($2); }
  | LPAREN RPAREN { $$ = make_symbol_re(EPSILON); }
  | pair { $$ = make_symbol_re($1); }
  ;

count:
    SYMBOL_TEXT { $$ = make_num_re($1); }
  | ZERO { $$ = make_num_re("0"); }
  ;

symbol:
    SYMBOL_TEXT { $$ = intern_text($1); }
  | ZERO { $$ = EPSILON; }
  | QMARK { $$ = OTHER; }
  | EQ { $$ = DUMMY_SYMBOL; }
  ;

pair_upper:
    PAIR_UPPER { $$ = intern_text($1); }
  | ZERO_COLON { $$ = EPSILON; }
  | QMARK_COLON { $$ = OTHER; }
  | EQ_COLON { $$ = DUMMY_SYMBOL; }
  ;

pair:
    pair_upper symbol {
      $$ = OTHER;
      intern_label_pair($1, $2, &$$);
    }
  | UPPER_ONLY { $$ = pair_record(intern_text($1), DUMMY_SYMBOL); }
  | LOWER_ONLY { $$ = pair_record(DUMMY_SYMBOL, intern_text($1)); }
  | ZERO_COLON_ONLY { $$ = pair_record(EPSILON, DUMMY_SYMBOL); }
  | COLON_ZERO { $$ = pair_record(DUMMY_SYMBOL, EPSILON); }
  | QMARK_COLON_ONLY { $$ = OTHER; }
  | COLON_QMARK { $$ = OTHER; }
  | EQ_COLON_ONLY { $$ = OTHER; }
  | COLON_EQ { $$ = OTHER; }
  | COLON { $$ = OTHER; }
  | BOUNDARY { $$ = BOUNDARY_SYMBOL; }
  | symbol { $$ = $1 == DUMMY_SYMBOL ? OTHER : $1; }
  ;

%%

namespace {

/* Token texts outlive the scanner's buffer for as long as the parser may
   hold them: a value is read at most a few tokens after it was scanned. */
constexpr int kTextRing = 4;
vantle::TextBuffer text_ring[kTextRing] = {vantle::TextBuffer{"grammar_parse"}, vantle::TextBuffer{"grammar_parse"},
                                           vantle::TextBuffer{"grammar_parse"}, vantle::TextBuffer{"grammar_parse"}};
int ring_next = 0;

int lex_with_value(void) {
  const int code = grammar_lex();
  if (code == INFO_CHAR) {
    grammar_lval.character = grammar_token_value.character;
  } else if (grammar_token_value.text != nullptr) {
    vantle::TextBuffer &slot = text_ring[ring_next];
    ring_next = (ring_next + 1) % kTextRing;
    slot.clear();
    slot.append(grammar_token_value.text);
    grammar_lval.text = const_cast<char *>(slot.c_str());
  } else {
    grammar_lval.text = nullptr;
  }
  return code;
}

int stack_overflowed = 0;

void report_parse_error(const char *message) {
  const bool overflow = strcmp(message, "memory exhausted") == 0;
  if (overflow) stack_overflowed = 1;
  printf("%s at '%s'\n", overflow ? "parser stack overflow" : "parse error", grammar_token_text());
  if (grammar_file_name != nullptr && grammar_file_name[0] != '\0')
    printf("  in %s, line %d\n", grammar_file_name, grammar_token_line());
  else
    printf("  in line %d\n", grammar_token_line());
}

/* Alphabets of cells that no declaration or rule holds yet: the chain being
   built and a where clause that no rule took. */
void release_unattached_cells() {
  for (RE_CELL *chain : {list_head, where_variables}) {
    if (chain == nullptr || chain == sets_list) continue;
    for (RE_CELL *cell = chain; cell != nullptr; cell = cell->next) {
      if (cell->kind != RE_SET && cell->kind != RE_FREE_VARIABLE && cell->kind != RE_CENTER_VARIABLE) continue;
      if (cell->alph != nullptr && cell->alph->live) free_alph(cell->alph);
      cell->alph = nullptr;
    }
  }
  list_head = list_tail = nullptr;
  where_variables = nullptr;
}

}  // namespace

#undef grammar_parse

int grammar_parse(void) {
  parse_result = 0;
  stack_overflowed = 0;
  current_center = nullptr;
  context_head = context_tail = nullptr;
  list_head = list_tail = nullptr;
  where_variables = nullptr;
  where_mode = MODE_FREELY;
  const int status = grammar_generated_parse();
  if (status == 0) return parse_result;
  release_unattached_cells();
  reset_declarations();
  grammar_scanner_reinit();
  if (status == 2 || stack_overflowed) return 2;
  grammar_parse_failed = 1;
  return 1;
}
