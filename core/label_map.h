// Label maps: the interning of symbols, symbol pairs and longer tuples.
//
// Networks store label ids, never names. A label is a symbol (arity 1,
// named by a fat string) or a tuple of symbol ids (arity 2 for upper:lower).
// Each label is interned once in a label map and its id is its index there;
// ids are handed out from the map's count and never change, and labels are
// never removed. The process keeps several maps in one list: "Attribute"
// and "Value" (the names of flag-diacritic attributes and values), "Default"
// (every symbol and pair of the networks) and maps made later. One of them
// is current (LABEL_MAP); interning and lookup go through it unless a map is
// named.
//
// The Default map starts with fixed built-in labels (EPSILON 0, OTHER 1,
// the ASCII characters 5-127 under their own code points, the boundary
// symbol 129, ...), followed by the character-class lists (char_class.h).
//
// Interning costs one hash and one probe of an open-addressing index; the
// map owns its labels, their names and tuples (kept in the map's own block
// store for the life of the process). Interning functions store the id in
// an out argument and return 0, or an error code with the id NO_LABEL.
// Allocation failure ends the process through not_enough_memory.
#ifndef VANTLE_CORE_LABEL_MAP_H
#define VANTLE_CORE_LABEL_MAP_H

#include <cstddef>
#include <cstdint>

#include "core/fat_string.h"
#include "core/flags.h"
#include "core/vantle_api.h"

struct ALPH;
struct NETWORK;

// Label ids run from 0 to MAX_LABEL; NO_LABEL means no label.
constexpr uint32_t MAX_LABEL = 0xfffffe;
constexpr uint32_t NO_LABEL = 0xffffff;

// The built-in labels of the Default map and their fixed ids. probinw.h
// gives C++ the first three under the same guard, so that either header
// may come first.
#ifndef VANTLE_BUILTIN_LABEL_IDS
#define VANTLE_BUILTIN_LABEL_IDS
constexpr uint32_t EPSILON = 0;             // "**EPSILON**": the empty string, printed "0"
constexpr uint32_t OTHER = 1;               // "**OTHER**": any symbol outside the alphabet, printed "?"
constexpr uint32_t ALTCHAIN_SYMBOL = 2;     // "*ALTCHAIN*"
#endif
constexpr uint32_t VECTOR_EPSILON = 3;      // "**VECTOR_EPSILON**"
constexpr uint32_t DET_EPSILON = 4;         // "_DET_EPSILON_"
constexpr uint32_t STAR_SYMBOL = 42;        // the character "*"
constexpr uint32_t DUMMY_SYMBOL = 128;      // "**DUMMY_SYMBOL**"
constexpr uint32_t BOUNDARY_SYMBOL = 129;   // ".#."
constexpr uint32_t AND_CHECK_SYMBOL = 130;  // "*AND_CHECK*"
constexpr uint32_t OR_CHECK_SYMBOL = 131;   // "*OR_CHECK*"
constexpr uint32_t LEFT_CONTEXT_SYMBOL = 132;       // "*LEFT_CONTEXT*"
constexpr uint32_t RIGHT_CONTEXT_SYMBOL = 133;      // "*RIGHT_CONTEXT*"
constexpr uint32_t NON_LEFT_CONTEXT_SYMBOL = 134;   // "*NON_LEFT_CONTEXT*"
constexpr uint32_t NON_RIGHT_CONTEXT_SYMBOL = 135;  // "*NON_RIGHT_CONTEXT*"
// The function symbols of the regular-expression language, 136-157.
constexpr uint32_t EXPLODE_SYMBOL = 136;       // "Explode("
constexpr uint32_t IMPLODE_SYMBOL = 137;       // "Implode("
constexpr uint32_t UPCASE_SYMBOL = 138;        // "UpCase("
constexpr uint32_t DOWNCASE_SYMBOL = 139;      // "DownCase("
constexpr uint32_t OPT_UPCASE_SYMBOL = 140;    // "OptUpCase("
constexpr uint32_t OPT_DOWNCASE_SYMBOL = 141;  // "OptDownCase("
constexpr uint32_t CAP_SYMBOL = 142;           // "Cap("
constexpr uint32_t OPT_CAP_SYMBOL = 143;       // "OptCap("
constexpr uint32_t ANY_CASE_SYMBOL = 144;      // "AnyCase("
constexpr uint32_t LATIN1_SYMBOL = 145;        // "Latin1("
constexpr uint32_t AND_SYMBOL = 146;           // "AND("
constexpr uint32_t OR_SYMBOL = 147;            // "OR("
constexpr uint32_t LC_SYMBOL = 148;            // "LC("
constexpr uint32_t RC_SYMBOL = 149;            // "RC("
constexpr uint32_t NLC_SYMBOL = 150;           // "NLC("
constexpr uint32_t NRC_SYMBOL = 151;           // "NRC("
constexpr uint32_t END_TAG_SYMBOL = 152;       // "EndTag("
constexpr uint32_t LST_SYMBOL = 153;           // "Lst("
constexpr uint32_t EXC_SYMBOL = 154;           // "Exc("
constexpr uint32_t INS_SYMBOL = 155;           // "Ins("
constexpr uint32_t EXPLODE_MAP_SYMBOL = 156;   // "ExplodeMap("
constexpr uint32_t IMPLODE_MAP_SYMBOL = 157;   // "ImplodeMap("

// Sides of a label.
constexpr int UPPER = 0;
constexpr int LOWER = 1;
constexpr int BOTH_SIDES = 2;

// Label types.
constexpr int16_t LABEL_ORDINARY = 0;
constexpr int16_t LABEL_CLASS = 1;  // class label of a lexicon compilation in progress
constexpr int16_t LABEL_LIST = 2;   // list symbol

// Result codes of interning and lookup.
constexpr int LABEL_NOT_FOUND = 2;
constexpr int LABEL_MAP_FULL = 7;

struct TUPLE {
  uint32_t *ids;     // arity label ids (upper, lower for a pair), owned by the label
  uint32_t inverse;  // id of the reversed tuple, NO_LABEL until computed
};

struct LABEL {
  uint32_t id;             // index in its map
  uint32_t companion;      // for a closing tag </x> the id of <x>; NO_LABEL otherwise
  union {
    ALPH *list;            // members of a list symbol (type LABEL_LIST)
    NETWORK *class_net;    // class network of a class label (type LABEL_CLASS)
  };
  FLAG_DIACR *flag;        // flag record of a flag diacritic (flags.h), else null
  uint16_t arity;          // 1 symbol, 2 pair, n n-tuple
  int16_t plain;           // 1 ordinary symbol or list flag
  int16_t consumes_input;  // 1 when apply must match input for it
  int16_t text_symbol;     // 1 when case functions may change the name
  int16_t closing_tag;     // 1 for a closing tag
  int16_t type;            // LABEL_ORDINARY, LABEL_CLASS or LABEL_LIST
  union {
    FAT_STRING name;       // arity 1: the name, owned
    TUPLE *tuple;          // arity above 1: the ids, owned
  };
};

// A lookup key: arity 1 with a name, or a higher arity with its ids.
struct LABEL_KEY {
  uint32_t arity;         // 1 symbol, 2 pair, n n-tuple
  const FAT_CHAR *name;   // the symbol's name (arity 1)
  const uint32_t *ids;    // the tuple's ids (arity above 1)
};

// Open-addressing index from label contents to ids. A slot holds the
// label's 32-bit hash in its high half and its id in its low half; an
// empty slot is all ones. Kept at most three quarters full.
struct LABEL_TABLE {
  uint64_t *slots;    // mask + 1 slots
  uint32_t mask;      // slot count - 1 (a power of two minus 1)
  uint32_t used;      // slots holding a label
};

// A block of the store that holds a map's labels, names and tuples.
struct LABEL_STORE_BLOCK {
  LABEL_STORE_BLOCK *next;  // older block
  size_t size;              // bytes after this header
};

struct SYMBOL_MAP {
  char *name;                   // copy of the creator's name ("" when none)
  LABEL_TABLE table;            // contents -> id
  uint32_t matched;             // count at the last update_match_tables
  uint32_t count;               // labels in the map, also the next id
  int64_t highest_index;        // highest valid index of items (capacity - 1)
  uint32_t growth_step;         // the capacity given at creation
  uint32_t builtin_count;       // count after init_builtin_labels, 0 without built-ins
  LABEL **items;                // label by id
  uint32_t *upper_match;        // id -> upper id, valid below matched
  uint32_t *lower_match;        // id -> lower id, valid below matched
  uint32_t match_capacity;      // entries of the match arrays
  int32_t ascii_ids;            // 1 when ids 2-127 are the built-ins (one-byte names need no lookup)
  LABEL_STORE_BLOCK *store;     // newest block of the label store
  char *store_next;             // free bytes of the newest block ...
  size_t store_left;            // ... and how many
  SYMBOL_MAP *next;             // next map of the list of all maps
};

VANTLE_BEGIN_DECLS

// The current map, the Default map, and the maps of flag attribute and
// value names. Null until made.
VANTLE_API extern SYMBOL_MAP *LABEL_MAP;
VANTLE_API extern SYMBOL_MAP *DEFAULT_MAP;
VANTLE_API extern SYMBOL_MAP *ATTRIBUTE_MAP;
VANTLE_API extern SYMBOL_MAP *VALUE_MAP;
// The current map's lower_match and upper_match, null while no map is
// current. C programs bind them as LOWER_MATCH and UPPER_MATCH (beside the
// data EPSILON, OTHER and ALTCHAIN_SYMBOL, the ids above); the library
// keeps them current when the tables grow, when another map becomes
// current and when the maps are freed.
VANTLE_API extern uint32_t *current_lower_match __asm__("LOWER_MATCH");
VANTLE_API extern uint32_t *current_upper_match __asm__("UPPER_MATCH");

// Maps.
// A new empty map with room for capacity labels; it grows as needed. It is
// appended to the list of maps when ATTRIBUTE_MAP exists and lives for the
// process.
VANTLE_API SYMBOL_MAP *make_symbol_map(const char *name, int capacity);
// Makes map current (null: DEFAULT_MAP) and returns 0. A map not in the
// list from DEFAULT_MAP on is refused with a warning: 1, current unchanged.
VANTLE_API int set_label_map(SYMBOL_MAP *map);
// Makes ATTRIBUTE_MAP and VALUE_MAP, each with the empty name as id 0.
VANTLE_API void init_flag_maps(void);

// Interning in the current map.
// The symbol of a name, made if new. With recode-cp1252 ON the name's
// characters 0x80-0x9F are recoded in place first. The empty name is
// EPSILON. Tags (<x>) and flag diacritics get their fields; a closing tag
// </x> also makes <x>, its companion.
VANTLE_API int intern_symbol(uint32_t *id, FAT_STRING name);
// The same in a given map, as a plain name: no recoding, tag or flag fields.
VANTLE_API int intern_symbol_in_map(const FAT_CHAR *name, SYMBOL_MAP *map, uint32_t *id);
// A name given as bytes in the input encoding. "" is EPSILON; in a map with
// the built-ins a single byte 2-127 is its own id without any lookup.
VANTLE_API int intern_thin_symbol(uint32_t *id, const char *bytes);
// The same, always decoding UTF-8. Returns 1 (with the symbol interned all
// the same) when the first character is not a complete legal sequence.
VANTLE_API int intern_utf8_symbol(uint32_t *id, const char *bytes);
// One byte as a Latin-1 character (Windows-1252 for 0x80-0x9F when
// recode-cp1252 is ON); byte 0 is EPSILON.
VANTLE_API int intern_latin1_byte(int byte, uint32_t *id);
// intern_thin_symbol, then marks the symbol as a special built-in: not
// plain, not text, and (unless OTHER) not consuming input.
VANTLE_API int intern_special_symbol(const char *bytes, uint32_t *id);
// upper:lower; x:x is x itself unless x is OTHER or a list or insert flag.
VANTLE_API int intern_label_pair(uint32_t upper, uint32_t lower, uint32_t *id);
// Always the 2-tuple upper:lower.
VANTLE_API int intern_pair_record(uint32_t upper, uint32_t lower, uint32_t *id);
// The tuple of arity ids (copied), made if new: 0 with its id. Arity 1
// gives the member's own id. An arity below 1 or above 0xffff is refused
// with "intern_tuple: Bad arity %d", an illegal id with its report: 1 and
// NO_LABEL. A tuple member is reported, not refused.
VANTLE_API int intern_tuple(int arity, uint32_t *id, const uint32_t *ids);
// intern_label_pair for two legal ids of the current map; an illegal id is
// reported and gives NO_LABEL.
VANTLE_API uint32_t label_pair_id(uint32_t upper, uint32_t lower);
// Gives a new label the next id of map and enters it: 0, or LABEL_MAP_FULL.
// The map keeps the pointer: the label must live as long as the map.
VANTLE_API int intern_new_symbol(LABEL *label, SYMBOL_MAP *map);
// The new-symbols flag: set when a symbol of more than one character is
// made in any map. A program that caches parse tables (whose longest-match
// splitting may miss the new symbols) refreshes them and clears the flag;
// the library only sets it. Process-wide, one thread.
VANTLE_API int new_symbols_flag_p(void);
VANTLE_API void clear_new_symbols_flag(void);

// Lookup without creating: 0 with the id, or LABEL_NOT_FOUND with NO_LABEL
// (with DUMMY_SYMBOL for lookup_label_in_map). A key is a symbol's name
// (arity 1) or a tuple's ids. Null arguments are reported and not found.
// In the current map.
VANTLE_API int lookup_label(const LABEL_KEY *key, uint32_t *id);
// In the given map.
VANTLE_API int lookup_label_in_map(const LABEL_KEY *key, SYMBOL_MAP *map, uint32_t *id);
// The symbol of a name in the current map.
VANTLE_API int find_symbol_id(const FAT_CHAR *name, uint32_t *id);

// Projections and tests (current map).
// The upper (first) or lower (second) member of a tuple; a symbol, and an
// id beyond the map, is its own projection.
VANTLE_API uint32_t upper_id(uint32_t id);
VANTLE_API uint32_t lower_id(uint32_t id);
// Extends the current map's upper_match and lower_match to every label.
VANTLE_API void update_match_tables(void);
// 1 for OTHER, VECTOR_EPSILON, DET_EPSILON and the built-ins from
// BOUNDARY_SYMBOL to NON_RIGHT_CONTEXT_SYMBOL.
VANTLE_API int special_symbol_p(uint32_t id);
// 1 for a tag name: "<", at least two more characters and ">" (not "<=");
// null: 0.
VANTLE_API int tag_name_p(const FAT_CHAR *name);
// 1 when every character of the label's name (of each member's name, for a
// tuple of symbols) is at most 255; an id outside the map gives 0.
VANTLE_API int latin1_symbol_p(uint32_t id);
VANTLE_API int latin1_label_p(uint32_t id);

// Key functions for hash tables whose keys are labels or names; the
// arguments must be non-null.
// A hash of length code points (a name needs no terminator here).
VANTLE_API uint32_t hash_fat_string(const FAT_CHAR *code_points, size_t length);
// hash_fat_string of a terminated fat string.
VANTLE_API uint32_t hash_fat_name(const void *fat_string);
// A hash of a tuple's ids.
VANTLE_API uint32_t hash_id_tuple(const uint32_t *ids, int arity);
// hash_fat_name of a symbol's name, hash_id_tuple of a tuple's ids.
VANTLE_API uint32_t hash_label(const void *label);
// 0 for labels of equal contents: by arity, then name or ids.
VANTLE_API int compare_labels(const void *a, const void *b);
// 0 when the first n ids are equal, else the difference at the first
// that differs.
VANTLE_API int compare_id_tuples(const uint32_t *a, const uint32_t *b, int n);

VANTLE_END_DECLS

// The label of an id of the current map (no range check).
inline LABEL *id_to_label(uint32_t id) { return LABEL_MAP->items[id]; }

// The label of an id of the current map, or null when there is no map or
// the id is not in it.
inline LABEL *find_label(uint32_t id) {
  return LABEL_MAP != nullptr && id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
}

#endif
