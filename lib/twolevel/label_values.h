// The rule compiler's value of each label: a table of its own, indexed by
// label id and grown with the label map, holding a tagged value.
//
// The core's LABEL record is never written: its list word belongs to list
// symbols (the built-in character classes "alpha", "space", ...), and a rule
// file may use those names for a set or a definition.
//
// Ownership: the table owns the alphabets and networks it holds; setting a
// new value or clearing the table frees the old one (a definiens is a cell
// of the grammar heaps and is not freed). take_label_value hands an owned
// value back to the caller without freeing it.
#ifndef VANTLE_LIB_TWOLEVEL_LABEL_VALUES_H
#define VANTLE_LIB_TWOLEVEL_LABEL_VALUES_H

#include <cstdint>

struct ALPH;
struct NETWORK;
struct RE_CELL;

enum LABEL_VALUE_KIND : int32_t {
  LABEL_VALUE_NONE = 0,       // plays no part yet
  LABEL_VALUE_USED = -1,      // used in a declaration or definiens, not defined
  LABEL_VALUE_BRACKET = -99,  // a bracket symbol of the compiler
  LABEL_VALUE_ALPH = 1,       // names a set: its members
  LABEL_VALUE_DEFINIENS = 2,  // names a definition: its cells
  LABEL_VALUE_NET = 3,        // names a compiled definition: its network
};

struct LABEL_VALUE {
  int32_t kind;          // LABEL_VALUE_KIND
  union {
    void *pointer;       // untyped
    ALPH *alph;          // LABEL_VALUE_ALPH (owned)
    RE_CELL *definiens;  // LABEL_VALUE_DEFINIENS (a grammar cell)
    NETWORK *net;        // LABEL_VALUE_NET (owned)
  };
};

// The label's value; NONE for a label never set.
LABEL_VALUE label_value(uint32_t label);
int32_t label_value_kind(uint32_t label);
// Sets a mark (NONE, USED, BRACKET), freeing an owned old value.
void set_label_mark(uint32_t label, int32_t kind);
// Sets an owned alphabet, a definiens or an owned network, freeing an owned
// old value unless it is the very same pointer.
void set_label_alph(uint32_t label, ALPH *alph);
void set_label_definiens(uint32_t label, RE_CELL *definiens);
void set_label_net(uint32_t label, NETWORK *net);
// Hands the value to the caller (who then owns it) and leaves NONE.
LABEL_VALUE take_label_value(uint32_t label);
// Every label whose value is the USED mark gets NONE.
void clear_used_label_marks(void);
// Every label gets NONE; owned values are freed.
void clear_label_values(void);
// Frees the table itself (after clear_label_values).
void free_label_values(void);

#endif
