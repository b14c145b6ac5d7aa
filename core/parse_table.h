// Symbol parse tables and the parsing of input strings.
//
// Input text is bytes, networks work on symbol ids, and a symbol may be
// several characters long ("+Noun"). A parse table is a byte trie over the
// names of the symbols of a network or an alphabet; parsing walks the trie
// and always takes the longest symbol that matches at the current
// position. A character that starts no known symbol becomes a new
// one-character symbol (interned by its own name, so the characters 1 to 4
// are ordinary symbols too) and is entered in the table on the fly.
//
// Byte path of a name: in UTF-8 mode the UTF-8 bytes of each character; in
// Latin-1 mode each character up to 255 as one byte and each character from
// 256 up as "\u" and its upper-case hex digits without leading zeros.
//
// Storage: the root is a dense vector of 256 nodes (a cell of the heap
// "Parse table vectors"); every other node (a cell of "Parse table nodes",
// 3 pointer words) keeps its children in a list sorted by byte, and turns
// it into a dense vector once it has more than PARSE_DENSE_CHILDREN
// children. Memory is O(number of nodes); entering a name of n bytes and
// matching n bytes cost O(n) (at most PARSE_DENSE_CHILDREN steps a byte).
// Running out of memory ends the process ("Out of memory: TAG").
//
// Ownership: a table owns its nodes and its alphabet; free_parse_table
// releases them. A network owns its two cached tables. Nothing recurses.
#ifndef VANTLE_CORE_PARSE_TABLE_H
#define VANTLE_CORE_PARSE_TABLE_H

#include <cstdint>

#include "core/alph.h"
#include "core/network.h"
#include "core/vantle_api.h"

struct NV;
struct CH_NODE;

// Character modes of a table.
constexpr int32_t PARSE_LATIN1 = 1;
constexpr int32_t PARSE_UTF8 = 2;
// Status of parse_next_symbol at the end of the string.
constexpr int PARSE_END_OF_STRING = 15;
// Ids INPUT_SEQ has room for before it first grows (the end mark aside).
constexpr int32_t INPUT_SEQ_START = 10000;
// A node with more children than this keeps them in a dense vector.
constexpr int PARSE_DENSE_CHILDREN = 16;

// A dense branch vector: the node of each byte value, or null.
struct CH_NODE_NEXT {
  CH_NODE *nodes[256];
};

struct CH_NODE {
  uint32_t id;            // symbol whose byte path ends here; NO_LABEL for none
  uint8_t byte;           // the byte that leads here from the parent
  uint8_t dense;          // 1: the children are in vector
  uint16_t child_count;   // children of this node
  CH_NODE *sibling;       // next child of a list parent, by ascending byte
  union {
    CH_NODE *children;    // first child (ascending bytes) when not dense
    CH_NODE_NEXT *vector; // the children by byte when dense
  };
};

struct PARSE_TABLE {
  int32_t char_mode;   // PARSE_LATIN1 or PARSE_UTF8: the input encoding when built
  int32_t multichar;   // 1 once an entered symbol needs more than one byte
  ALPH *alphabet;      // binary alphabet of the symbols entered when built (owned)
  CH_NODE_NEXT *root;  // the first byte's nodes; byte 0 holds EPSILON
};

VANTLE_BEGIN_DECLS

// The ids parse_string writes, ended by NO_LABEL. Null before the first
// parse; the array moves when it grows (it never shrinks).
VANTLE_API extern uint32_t *INPUT_SEQ;
// The table parse_string reads and extends; set by its caller.
VANTLE_API extern PARSE_TABLE *current_parse_table;

// Creates the heaps "Parse table vectors", "Parse table nodes" and "Parse
// table" that do not exist yet.
VANTLE_API void init_parse_table_heaps(void);

// A new table over the symbols of a network (net, side 0 upper, 1 lower, 2
// both: its sigma with the targets of its flags, sigma_with_flag_targets,
// ordinary flag diacritics left out; a virtual network its sigma) or of an
// alphabet (alph, ordinary flags entered too). The network's label map is
// current meanwhile. Given both, the network is used.
VANTLE_API PARSE_TABLE *create_parse_table(NETWORK *net, ALPH *alph, int side);
// The network's cached table for the lower side (lower set) or the upper
// side, rebuilt when missing or built in another character mode than the
// current input encoding (the current map's match tables are updated
// first).
VANTLE_API PARSE_TABLE *get_parse_table(NETWORK *net, int lower);
// Frees the nodes, the alphabet and the table; nothing for null.
VANTLE_API void free_parse_table(PARSE_TABLE *table);
// Frees a branch vector with every node below it.
VANTLE_API void free_parse_table_nodes(CH_NODE_NEXT *vector);

// Enters every member of the alphabet except EPSILON, OTHER, *ALTCHAIN*,
// _DET_EPSILON_, **VECTOR_EPSILON** and one-character names that are
// control characters (below 32 or 127 to 159) other than white space. A
// pair enters its upper symbol (side 0), its lower symbol (side 1) or both
// (side 2).
VANTLE_API void add_alph_to_parse_table(PARSE_TABLE *table, int keep_ordinary_flags, ALPH *alph, int side);
// Enters one symbol under its byte path (replacing the id a node held).
// EPSILON, OTHER, tuples and, unless keep is set, ordinary flag diacritics
// are not entered; an empty name warns "Symbol %d is an empty string.".
VANTLE_API void add_symbol_to_parse_table(PARSE_TABLE *table, uint32_t id, int keep_ordinary_flags);
// The sigma a table for the side parses: the network's sigma less the
// symbols found only on the other side (side 2: all of it), where an I
// flag naming a defined network gives way to that network's own part (each
// network once; visited lists the networks seen, null for a fresh list),
// and an L or X flag naming a list gives way to the list's members (a name
// that is no list is reported as "List '%s' is undefined"). Added to the
// accumulator, which is returned, when one is given; else a new binary
// alphabet.
VANTLE_API ALPH *sigma_with_flag_targets(NETWORK *net, ALPH *accumulator, int side, NV *visited);

// Splits text into symbol ids with current_parse_table into INPUT_SEQ:
// longest match first; an unescaped '0' is EPSILON; '%' followed by a byte
// makes that byte literal (also inside a name); a character that starts no
// symbol is decoded (UTF-8 input: the whole code point) and interned as a
// one-character symbol, which is entered in the table. INPUT_SEQ grows as
// needed. 0, or 1 with an empty sequence for a malformed UTF-8 character
// or when there is no table (reported).
VANTLE_API int parse_string(const char *text);
// The longest symbol of the table at the start of text, every byte
// literal: 0 with *id set and *end past it; PARSE_END_OF_STRING with
// NO_LABEL at the end of text; else the status of parse_table_add_char.
VANTLE_API int parse_next_symbol(const char **end, const char *text, PARSE_TABLE *table, uint32_t *id);
// parse_next_symbol, setting *entered to 1 when the symbol it read was
// entered in the table by this call, else to 0.
VANTLE_API int parse_next_symbol_entering(const char **end, const char *text, PARSE_TABLE *table, uint32_t *id,
                                          int *entered);
// Reads one character at *cursor with read_symbol_char and enters the
// bytes it took under the new id. Its non-zero status, or 1 when no byte
// was read; else 0.
VANTLE_API int parse_table_add_char(uint32_t *id, PARSE_TABLE *table, const char **cursor);
// Interns the next character of a string as a one-character symbol and
// moves the cursor past it. Neither encoding UTF-8: one byte as a Latin-1
// character. Otherwise a UTF-8 character; a malformed one that starts
// with 0x80 to 0xFE is reported ("8 bit (Latin-1) character 0x%X in UTF-8
// mode") and its first byte interned as Latin-1 (0); one that starts with
// 0xFF interns U+FFFD and reports "Cannot parse a symbol starting with 0x%X
// in UTF8-mode." (1).
VANTLE_API int read_symbol_char(uint32_t *id, const char **cursor);
// The upper-case hex digits of number from its highest non-zero half-byte
// down, terminated (9 bytes suffice); 0 gives "".
VANTLE_API void half_byte2hex(char *buffer, uint32_t number);

VANTLE_END_DECLS

#ifdef __cplusplus
// The child of node along byte, or null.
inline const CH_NODE *parse_table_child(const CH_NODE *node, unsigned char byte) {
  if (node->dense) return node->vector->nodes[byte];
  const CH_NODE *child = node->children;
  while (child != nullptr && child->byte < byte) child = child->sibling;
  return child != nullptr && child->byte == byte ? child : nullptr;
}

// The longest symbol of the table that the text (ended by a zero byte)
// starts with: its id and *end past it, or NO_LABEL (a character the table
// does not know yet) with *end unchanged. Every byte is literal, or, with
// escapes, '%' followed by a byte makes that byte literal.
template <bool kEscapes = false>
inline uint32_t longest_table_symbol(const PARSE_TABLE *table, const unsigned char *text,
                                     const unsigned char **end) {
  uint32_t best = NO_LABEL;
  const unsigned char *p = text;
  const CH_NODE *node = table->root->nodes[*p];
  while (node != nullptr) {
    p++;
    if (node->id != NO_LABEL) {
      best = node->id;
      *end = p;
    }
    if (kEscapes && *p == '%' && p[1] != 0) p++;
    if (*p == 0 || node->child_count == 0) break;
    node = parse_table_child(node, *p);
  }
  return best;
}
#endif

#endif
