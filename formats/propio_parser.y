/* The parser of property-list text: one property a call. Each call reads
   the tokens of one "NAME: value" line (a value may run over several lines
   inside brackets) and leaves the name and the value for the caller, or
   reports the line and skips it. */

%code requires {
#include <cstdint>

#include "core/fat_string.h"
#include "formats/internal/propio.h"

struct OBJECT;
}

%code {
#include <cstdio>

#include "core/context.h"
#include "core/memory.h"
#include "core/prop_text.h"
#include "core/props.h"

namespace {

FAT_STRING result_name = nullptr;
OBJECT *result_value = nullptr;
int list_done = 0;

void warn(const char *what) { fsm_printf("WARNING: %s at %s\n", what, propio_token_text()); }

void propio_error(const char *message) { warn(message); }

OBJECT *new_object(int32_t type) { return make_object(type); }

OBJECT *symbol_object(FAT_STRING name) {
  OBJECT *object = new_object(OBJECT_SYMBOL);
  object->value.symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "NewObject"));
  object->value.symbol->name = name;
  return object;
}

propio::ItemList *start_items(OBJECT *first) {
  auto *items = static_cast<propio::ItemList *>(vantle_malloc(sizeof(propio::ItemList), "NewSequence"));
  items->sequence = make_sequence(0, SEQUENCE_OF_OBJECTS);
  items->capacity = 0;
  SetSequenceLen(0, items->sequence);
  if (first != nullptr) {
    items->sequence->items.objects = static_cast<OBJECT **>(vantle_malloc(4 * sizeof(OBJECT *), "NewSequence"));
    items->capacity = 4;
    items->sequence->items.objects[0] = first;
    items->sequence->count = 1;
  }
  return items;
}

/* Lengthens the list by one, its room doubling as needed. */
void add_item(propio::ItemList *items, OBJECT *item) {
  SEQUENCE *sequence = items->sequence;
  if (sequence->count == items->capacity) {
    if (items->capacity > INT32_MAX / 2) {
      free_typed_object(item);
      return;
    }
    items->capacity *= 2;
    sequence->items.objects = static_cast<OBJECT **>(vantle_realloc(
        sequence->items.objects, static_cast<size_t>(items->capacity) * sizeof(OBJECT *), "SetSequenceLen"));
  }
  sequence->items.objects[sequence->count++] = item;
}

/* The finished list as an array or list object, typed when its items are
   of one type. */
OBJECT *finish_items(int32_t type, propio::ItemList *items) {
  SEQUENCE *sequence = items != nullptr ? items->sequence : make_sequence(0, SEQUENCE_OF_OBJECTS);
  vantle_free(items);
  SetSequenceLen(sequence->count, sequence);
  NewSequence(sequence);
  OBJECT *object = new_object(type);
  object->value.sequence = sequence;
  return object;
}

void free_items(propio::ItemList *items) {
  if (items == nullptr) return;
  free_sequence(items->sequence);
  vantle_free(items);
}

/* After an erroneous property: a lookahead that begins the next property
   (or ends the list) is kept for the next call; any other is dropped with
   the rest of its line. */
void recover(int &lookahead) {
  if (lookahead == P_NAME || lookahead == P_END_LIST || lookahead == P_END_INPUT) {
    propio_put_back(lookahead);
    lookahead = PROPIO_EMPTY;
    return;
  }
  if (lookahead != PROPIO_EMPTY) propio_skip_line();
}

}  // namespace
}

%define api.prefix {propio_}
%define parse.error simple

%union {
  long long number;
  FAT_STRING text;
  OBJECT *object;
  propio::ItemList *items;
}

%token <number> P_INTEGER P_CHARACTER
%token <text> P_NAME P_STRING P_SYMBOL P_PACKAGE
%token P_END_LIST P_END_INPUT P_BAD_STRING P_BAD_CHARACTER P_BAD_SYMBOL P_BAD_INTEGER P_ERROR_WORD
%type <object> value item symbol sequence
%type <items> items

%destructor { free_name_string($$); } <text>
%destructor { free_typed_object($$); } <object>
%destructor { free_items($$); } <items>

%start property

%%

property:
    P_END_INPUT           { list_done = 1; YYACCEPT; }
  | P_END_LIST            { list_done = 1; YYACCEPT; }
  | P_NAME value          {
                            if ($2 != nullptr) {
                              result_name = $1;
                              result_value = $2;
                            } else {
                              free_name_string($1);
                            }
                            YYACCEPT;
                          }
  | P_NAME error          { warn("Illegal value"); free_name_string($1); recover(yychar); YYACCEPT; }
  | error                 { warn("Error found"); recover(yychar); YYACCEPT; }
  | P_ERROR_WORD          { warn("Invalid Properpty Name"); propio_skip_line(); YYACCEPT; }
  ;

value:
    item                  { $$ = $1; }
  | P_BAD_CHARACTER       { warn("Invalid Character definition"); $$ = nullptr; }
  | P_BAD_STRING          { warn("Invalid String definition"); $$ = nullptr; }
  | P_BAD_SYMBOL          { warn("Invalid Symbol definition"); $$ = nullptr; }
  | P_ERROR_WORD          { warn("Error in Value "); $$ = nullptr; }
  | P_BAD_INTEGER         { $$ = nullptr; }
  ;

item:
    P_INTEGER             { $$ = new_object(OBJECT_INTEGER); $$->value.integer = static_cast<int32_t>($1); }
  | P_CHARACTER           { $$ = new_object(OBJECT_CHARACTER); $$->value.character = static_cast<FAT_CHAR>($1); }
  | P_STRING              { $$ = new_object(OBJECT_STRING); $$->value.string = $1; }
  | symbol                { $$ = $1; }
  | sequence              { $$ = $1; }
  ;

symbol:
    P_SYMBOL              { $$ = symbol_object($1); }
  | P_PACKAGE P_SYMBOL    { warn("Package no more supported"); free_name_string($1); $$ = symbol_object($2); }
  ;

sequence:
    '<' items '>'         { $$ = finish_items(OBJECT_ARRAY, $2); }
  | '<' '>'               { $$ = finish_items(OBJECT_ARRAY, nullptr); }
  | '(' items ')'         { $$ = finish_items(OBJECT_LIST, $2); }
  | '(' ')'               { $$ = finish_items(OBJECT_LIST, nullptr); }
  ;

items:
    item                  { $$ = start_items($1); }
  | items item            { add_item($1, $2); $$ = $1; }
  ;

%%

namespace {

int next_property(FAT_STRING *key, OBJECT **value, int *done) {
  result_name = nullptr;
  result_value = nullptr;
  list_done = 0;
  int status = propio_parse();
  if (status != 0) propio_skip_line();
  *key = result_name;
  *value = result_value;
  *done = list_done || (status != 0 && propio_at_end());
  result_name = nullptr;
  result_value = nullptr;
  return status;
}

}  // namespace

void install_property_reader_hooks(void) {
  property_reader_hooks.open_input = propio_open_input;
  property_reader_hooks.next_property = next_property;
  property_reader_hooks.close_input = propio_close_input;
  property_reader_hooks.line_count = propio_line_count;
}
