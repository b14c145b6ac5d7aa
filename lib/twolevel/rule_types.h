// The rule compiler's representation of a rule file: regular-expression
// cells, contexts, where clauses, rules and subrules, with their codes.
// The builders are in rule_records.h, the heaps they live in in
// grammar_storage.h.
#ifndef VANTLE_LIB_TWOLEVEL_RULE_TYPES_H
#define VANTLE_LIB_TWOLEVEL_RULE_TYPES_H

#include <cstdint>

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

#endif
