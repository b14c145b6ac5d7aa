// The rule compiler's representation of a rule file: regular-expression
// cells, contexts, where clauses, rules and subrules; the builders of cells
// and of their printed texts; the rule constructor; the searches for a
// symbol in a cell tree; and the trace printers.
//
// Every record lives in a grammar heap (grammar_storage.h) and every text
// in the grammar's string memory: nothing here is freed singly, a new
// grammar resets the heaps. Operands of one operator are chained through
// their `next` fields; unions, intersections and concatenations are kept
// flat (one cell, any number of operands), so a union of 100,000 symbols is
// one cell. Walks over cells use explicit stacks, never recursion.
//
// The text of a flat cell is made when it is first read (re_text): the
// builders only link operands, so a long union costs linear time and
// memory; the text equals the one the operands' texts give at that time.
#ifndef VANTLE_LIB_TWOLEVEL_RULE_RECORDS_H
#define VANTLE_LIB_TWOLEVEL_RULE_RECORDS_H

#include <cstdint>
#include <cstdio>

struct ALPH;
struct NETWORK;

// Cell kinds (RE_CELL.kind).
constexpr int32_t RE_OPERATOR = 0;
constexpr int32_t RE_SYMBOL = 1;
constexpr int32_t RE_SET = 2;
constexpr int32_t RE_DEFINITION = 3;
constexpr int32_t RE_FREE_VARIABLE = 4;    // a where variable the center lacks
constexpr int32_t RE_CENTER_VARIABLE = 5;  // a where variable of the center
constexpr int32_t RE_NUMBER = 6;

// Operator codes (RE_CELL.id of an operator cell); the token codes where
// the operator has a token.
constexpr int32_t OP_STAR = 304;
constexpr int32_t OP_PLUS = 305;
constexpr int32_t OP_MINUS = 310;
constexpr int32_t OP_UNION = 311;
constexpr int32_t OP_INTERSECT = 312;
constexpr int32_t OP_CONTAINS = 313;
constexpr int32_t OP_COMPLEMENT = 316;
constexpr int32_t OP_IGNORE = 317;
constexpr int32_t OP_TERM_COMPLEMENT = 318;
constexpr int32_t OP_CONCAT = 319;
constexpr int32_t OP_OPTIONAL = 320;
constexpr int32_t OP_MORE_THAN = 323;
constexpr int32_t OP_FEWER_THAN = 324;
constexpr int32_t OP_RANGE = 325;
constexpr int32_t OP_POWER = 326;

// Arrow codes (RULE.op) and where-clause modes.
constexpr int32_t ARROW_LEFT = 349;     // "<="
constexpr int32_t ARROW_RIGHT = 350;    // "=>"
constexpr int32_t ARROW_BOTH = 351;     // "<=>"
constexpr int32_t ARROW_EXCLUDE = 352;  // "/<="
constexpr int32_t MODE_MIXED = 331;
constexpr int32_t MODE_MATCHED = 332;
constexpr int32_t MODE_FREELY = 333;

struct RE_CELL {
  int32_t kind;      // RE_OPERATOR ... RE_NUMBER
  int32_t id;        // operator code, label id, or the count of a number cell
  char *text;        // printed form (null while a flat cell's text is pending: read it with re_text)
  RE_CELL *args;     // first operand; the definiens of a definition cell
  union {
    void *value;     // untyped
    NETWORK *net;    // operator and symbol cells: the compiled network
    ALPH *alph;      // set cells: the members; variable cells: the values
  };
  RE_CELL *next;     // next operand of the same operator, or next cell of a chain
  RE_CELL *last_arg; // last operand of a flat cell (appending is O(1)); else null
};

struct CONTEXT {
  RE_CELL *left;   // left side (an empty side: EPSILON with the empty text)
  RE_CELL *right;  // right side
  CONTEXT *next;   // next context of the rule
};

struct WHERE_CLAUSE {
  RE_CELL *variables;  // chain of variable cells
  int32_t mode;        // MODE_MIXED, MODE_MATCHED or MODE_FREELY
};

struct EQV_CLASS_TBL;
struct ALPH_VECTOR;
struct SUBRULE;

struct RULE {
  char *name;                    // without its quotes
  int32_t serial;                // 1-based position in the file (-1 while defective)
  int32_t cases;                 // number of cases (filled by the compiler)
  int32_t components;            // number of component networks (filled by the compiler)
  EQV_CLASS_TBL *eqv_class_tbl;  // class representatives by label id
  ALPH *attention;               // the Attention symbols, or null
  ALPH_VECTOR *partition;        // the class partition
  RE_CELL *center;               // the center as written
  int32_t op;                    // arrow code; 0 for a rule made by intersection
  CONTEXT *contexts;             // the contexts as written
  WHERE_CLAUSE *where;           // or null
  SUBRULE *subrules;             // made by the expansion
  NETWORK *net;                  // the rule transducer
  RULE *next;                    // next rule of the list
};

struct SUBRULE {
  RE_CELL *center;          // the center of this case
  NETWORK *alternatives;    // the center's alternatives
  int32_t op;               // the rule's arrow code
  int32_t n_contexts;       // contexts in the chain
  CONTEXT *contexts;        // the contexts of this case
  CONTEXT *added_contexts;  // contexts added by conflict resolution
  // The <= half's own contexts once conflict resolution has narrowed them
  // (possibly to none); until then the <= half reads contexts.
  CONTEXT *left_contexts;
  int32_t left_narrowed;    // 1 once left_contexts stands for the <= half
  NETWORK *net;             // compiled subrule
  SUBRULE *next;            // next case
};

// Texts (in the string memory).
char *concat2_strings(const char *a, const char *b);
char *concat3_strings(const char *a, const char *b, const char *c);
char *make_power_range_text(const char *a, const char *n, const char *m);
// The printed name of a label: "0", "?", "=", ".#." for EPSILON, OTHER,
// DUMMY_SYMBOL and the boundary; a symbol's name in the output encoding; a
// pair as "a:b", "a:", ":b" or ":" when a side is DUMMY_SYMBOL.
char *make_re_name(uint32_t label);
// The cell's text becomes "[" + text + "]"; returns the cell.
RE_CELL *bracket_re_text(RE_CELL *cell);
// The cell's text, made first when it is pending (iteratively, however deep
// the pending cells nest).
const char *re_text(RE_CELL *cell);

// Cells (from the heap "Regular expressions").
RE_CELL *make_re_cell(int32_t kind, int32_t id, char *text);
RE_CELL *make_symbol_re(uint32_t label);
// An operator cell over a chain of operands (linked through next).
RE_CELL *make_op_re(int32_t op, RE_CELL *args, char *text);
RE_CELL *make_union_re(RE_CELL *a, RE_CELL *b);
RE_CELL *make_intersection_re(RE_CELL *a, RE_CELL *b);
RE_CELL *make_concat_re(RE_CELL *a, RE_CELL *b);
RE_CELL *make_ignore_re(RE_CELL *a, RE_CELL *b);
RE_CELL *make_minus_re(RE_CELL *a, RE_CELL *b);
// Postfix ("*", "+"), prefix ("~", "\", "$") and power cells with their
// texts; counts are number cells.
RE_CELL *make_postfix_re(int32_t op, RE_CELL *a);
RE_CELL *make_prefix_re(int32_t op, RE_CELL *a);
RE_CELL *make_power_re(int32_t op, RE_CELL *a, RE_CELL *n, RE_CELL *m);
RE_CELL *make_optional_re(RE_CELL *a);
// A number cell from a count's text: the value its leading sign and digits
// give (saturated at 2^31-1), 0 otherwise; a value of 0 or less is warned
// about and its absolute value kept.
RE_CELL *make_num_re(const char *text);
// Recomputes an operator cell's text from its operands' texts.
void remake_re_text(RE_CELL *cell);
// The printed text of a flat cell: its operands' texts joined by separator.
void make_nary_re_text(RE_CELL *cell, const char *separator);
// A new label-form alphabet of the ids, in order, duplicates kept.
ALPH *lab_vector_to_alph(const uint32_t *ids, int32_t count);

// Rules. A rule whose repetition counts ask for more than
// max_repetitions copies of an expression (nested counts multiply) is an
// error of the grammar, reported with the rule's name.
RULE *make_rule(char *name, ALPH *attention, int32_t op);
constexpr int64_t max_repetitions = 10000;
// The most copies of one expression that the repetition counts of the
// chain of cells and their operands ask for (1 without counts), nested
// counts multiplied; held at max_repetitions + 1 once past it.
int64_t repetitions_asked(RE_CELL *cells);
// Reports an error of the grammar when the cells ask for more than
// max_repetitions copies: what is "rule" or "definition", name its name.
void check_repetitions(RE_CELL *cells, const char *what, const char *name);

// 1 when the label is a pair (a tuple of two) of the current map.
int pair_label_p(uint32_t id);

// Searches over a chain of cells and their operands.
int var_in_re_p(uint32_t label, RE_CELL *cells);
int var_in_pair_p(uint32_t label, RE_CELL *cells);

// Trace (standard output).
void wait_for_return(void);
void print_phase(const char *name);
void trace_label(uint32_t label);
void trace_labels(ALPH *alph, int parenthesised);
void trace_declaration(ALPH *alph);
void trace_set_def(RE_CELL *cell);
void trace_definition(RE_CELL *cell);
void trace_rule(RULE *rule);
void trace_subrule(SUBRULE *subrule);
void trace_arrow(int32_t op);
void trace_context(CONTEXT *context, int indent, int width);
void trace_re(RE_CELL *cell, int indent, int width, int same_line);
void trace_where(RE_CELL *variables, int32_t mode);
void trace_var_values(int indent, RE_CELL *variable);
void print_quoted(const char *name);
void print_rule_name_hook(RULE *rule);
// Installs the hooks for the trace switch's present setting.
void set_trace_hooks(void);

void no_trace(void *ignored);

// The hooks that the sections and make_rule call (set_trace_hooks).
extern void (*declaration_hook)(ALPH *alph);
extern void (*set_hook)(RE_CELL *cell);
extern void (*definition_hook)(RE_CELL *cell);
extern void (*rule_hook)(RULE *rule);

#endif
