// Property lists of networks, the typed objects they hold, the "Names"
// table of interned property names, and the version stamp.
//
// A network's property list is an ordered list of key-value pairs; new
// keys go at the end. Keys are fat strings; the names the library itself
// uses are interned once in the "Names" table (each also kept in a global
// below), so that keys compare by pointer first and are shared between
// networks instead of copied.
//
// Ownership: a property list owns its nodes, their values and every key
// that is neither an interned name nor the very name string of a label of
// the current label map. Strings inside objects follow the same rule.
// Interned names and label names are never freed here (free_name_string
// tells them apart). Allocation failure ends the process through
// not_enough_memory.
#ifndef VANTLE_CORE_PROPS_H
#define VANTLE_CORE_PROPS_H

#include <cstddef>
#include <cstdint>

#include "core/fat_string.h"
#include "core/hash.h"
#include "core/vantle_api.h"

struct NETWORK;
struct NV;
struct OBJECT;
struct SEQUENCE;
struct BYTE_BLOCK;

// Object types, also the element types of sequences.
constexpr int32_t OBJECT_INTEGER = 0;
constexpr int32_t OBJECT_CHARACTER = 1;
constexpr int32_t OBJECT_STRING = 2;
constexpr int32_t OBJECT_SYMBOL = 3;
constexpr int32_t OBJECT_ARRAY = 4;
constexpr int32_t OBJECT_LIST = 5;
constexpr int32_t OBJECT_BYTE_BLOCK = 6;
// Element types of sequences only.
constexpr int32_t SEQUENCE_OF_OBJECTS = -1;  // items are OBJECTs of mixed types
constexpr int32_t SEQUENCE_WITHOUT_DATA = -2;  // count elements that carry no data (items null)
constexpr int32_t SYMBOL_PACKAGE_TYPE = -3;  // items are a SYMBOL_PACKAGE of names

// The box of a symbol object: one word.
struct IO_SYMBOL {
  FAT_STRING name;  // the symbol's name
};

// The box of a symbol sequence: one word.
struct SYMBOL_PACKAGE {
  FAT_STRING *names;  // count names
};

union OBJECT_VALUE {
  int32_t integer;       // OBJECT_INTEGER
  FAT_CHAR character;    // OBJECT_CHARACTER: a code point
  FAT_STRING string;     // OBJECT_STRING
  IO_SYMBOL *symbol;     // OBJECT_SYMBOL
  SEQUENCE *sequence;    // OBJECT_ARRAY, OBJECT_LIST
  BYTE_BLOCK *block;     // OBJECT_BYTE_BLOCK
  void *word;            // the value as an untyped word
};

struct OBJECT {
  int32_t type;  // OBJECT_INTEGER .. OBJECT_BYTE_BLOCK
  // Nonzero only when the string value was made for this object alone (never
  // a shared label or property name): it is freed without asking the name
  // tables whether it is shared. Kept in the word's padding.
  int32_t owns_string = 0;
  OBJECT_VALUE value = {.word = nullptr};  // by type; the whole word cleared
};

// One word per element; which member applies follows the element type.
union SEQUENCE_ITEMS {
  intptr_t *numbers;        // OBJECT_INTEGER, OBJECT_CHARACTER
  FAT_STRING *strings;      // OBJECT_STRING, OBJECT_SYMBOL (bare names)
  SEQUENCE **sequences;     // OBJECT_ARRAY, OBJECT_LIST
  BYTE_BLOCK **blocks;      // OBJECT_BYTE_BLOCK
  OBJECT **objects;         // SEQUENCE_OF_OBJECTS
  SYMBOL_PACKAGE *package;  // SYMBOL_PACKAGE_TYPE
  void **words;             // untyped
};

struct SEQUENCE {
  int32_t count;         // elements
  int32_t type;          // element type
  SEQUENCE_ITEMS items;  // null when count is 0 (a package box is always made)
};

struct BYTE_BLOCK {
  uint32_t length;       // bytes
  unsigned char *bytes;  // length bytes, owned
};

struct PROP {
  FAT_STRING key;  // the "Names" table's copy when the name is interned
  OBJECT *value;   // owned
  PROP *next;      // next property
};

static_assert(sizeof(OBJECT) == 2 * sizeof(void *), "an object is a type and one word");
static_assert(sizeof(IO_SYMBOL) == sizeof(void *) && sizeof(SYMBOL_PACKAGE) == sizeof(void *),
              "boxes are one word");

VANTLE_BEGIN_DECLS

// The "Names" table (fixed, 101 buckets; each entry's key and value are the
// same fat string) and the interned names, null until init_prop_names.
VANTLE_API extern HASH_TABLE *prop_names;
VANTLE_API extern FAT_STRING AUTHORS;              // "AUTHORS"
VANTLE_API extern FAT_STRING CHARENCODING;         // "CHARENCODING"
VANTLE_API extern FAT_STRING CHARNAMES;            // "CHARNAMES"
VANTLE_API extern FAT_STRING COMPACTED_P;          // "COMPACTED-P"
VANTLE_API extern FAT_STRING COMPOUNDHAR;          // "COMPOUNDHAR"
VANTLE_API extern FAT_STRING COPYRIGHT;            // "COPYRIGHT"
VANTLE_API extern FAT_STRING DATE;                 // "DATE"
VANTLE_API extern FAT_STRING DEFINITION;           // "DEFINITION"
VANTLE_API extern FAT_STRING DEFINED_LISTS;        // "DEFINED_LISTS"
VANTLE_API extern FAT_STRING DIACRITICS;           // "DIACRITICS"
VANTLE_API extern FAT_STRING EQV_VECTOR;           // "EQV-VECTOR"
VANTLE_API extern FAT_STRING FUNCTION;             // "FUNCTION"
VANTLE_API extern FAT_STRING LANGUAGE;             // "LANGUAGE"
VANTLE_API extern FAT_STRING LITERALNAMES;         // "LITERALNAMES"
VANTLE_API extern FAT_STRING NETWORKNAME;          // "NETWORKNAME"
VANTLE_API extern FAT_STRING NEUTRALLINKINGCHAR;   // "NEUTRALLINKINGCHAR"
VANTLE_API extern FAT_STRING OPERATION;            // "OPERATION"
VANTLE_API extern FAT_STRING POSTFIXLINKINGCHAR;   // "POSTFIXLINKINGCHAR"
VANTLE_API extern FAT_STRING PREFIXLINKINGCHAR;    // "PREFIXLINKINGCHAR"
VANTLE_API extern FAT_STRING SAVED_SIGMA;          // "SAVED-SIGMA"
VANTLE_API extern FAT_STRING SIGMA;                // "SIGMA"
VANTLE_API extern FAT_STRING SOURCE;               // "SOURCE"
VANTLE_API extern FAT_STRING STATUS;               // "STATUS"
VANTLE_API extern FAT_STRING TAGS;                 // "TAGS"
VANTLE_API extern FAT_STRING TOOLVERSIONS;         // "TOOLVERSIONS"
VANTLE_API extern FAT_STRING TRANSCRIPT;           // "TRANSCRIPT"
VANTLE_API extern FAT_STRING TYPE;                 // "TYPE"
VANTLE_API extern FAT_STRING VECTORIZE_N;          // "VECTORIZE-N"
VANTLE_API extern FAT_STRING VERSIONSTRING;        // "VERSIONSTRING"
VANTLE_API extern FAT_STRING WORD_TO_FILEPOS_MAP;  // "WORD-TO-FILEPOS-MAP"
VANTLE_API extern FAT_STRING ZERO_NAME;            // "0"
VANTLE_API extern FAT_STRING QUESTION_MARK_NAME;   // "?"
VANTLE_API extern FAT_STRING NIL;                  // "NIL"
VANTLE_API extern FAT_STRING OTHER_NAME;           // "OTHER"
VANTLE_API extern FAT_STRING VECTOR_INFO;          // "VECTOR_INFO"

// Makes the "Names" table and interns the library's names (converted in
// the input encoding), in the order above. Done once; later calls do
// nothing. The name functions below call it when the table is missing.
VANTLE_API void init_prop_names(void);
// Frees the table and every interned name, and clears the globals; the
// next use makes them again. For the release of all library memory, once
// no property list uses the names.
VANTLE_API void free_prop_names(void);

// Interns name (the table takes it) and returns it. When an equal name is
// interned already, that one is kept and returned, and name stays the
// caller's.
VANTLE_API FAT_STRING intern_prop_name(FAT_STRING name);
// The interned string equal to name, or null.
VANTLE_API FAT_STRING find_interned_name(const FAT_CHAR *name);
// 1 when this very pointer is an interned name.
VANTLE_API int interned_name_p(const FAT_CHAR *name);
// The interned name of text (in the input encoding), else a new fat copy.
VANTLE_API FAT_STRING thin_to_prop_name(const char *text);
// 1 when this very pointer is the name of the label that the current map
// holds under that name.
VANTLE_API int label_name_p(const FAT_CHAR *name);
// Frees name unless it is null, interned or a label's name.
VANTLE_API void free_name_string(FAT_STRING name);

// Objects. make_object leaves the value zero.
VANTLE_API OBJECT *make_object(int32_t type);
// A new one-character fat string of a character object's code point.
VANTLE_API FAT_STRING char_object_to_fstring(const OBJECT *object);
// A sequence of count zero elements of the element type (tag
// "MAKE_SEQUENCE"); an unknown element type ends the process.
VANTLE_API SEQUENCE *make_sequence(int32_t count, int32_t type);
// A block with a copy of length bytes (none when bytes is null: zeros).
VANTLE_API BYTE_BLOCK *make_byte_block(uint32_t length, const unsigned char *bytes);

// Properties. add_prop stores value under key (replacing and freeing the
// old value of an equal key; a value is never freed by being stored again)
// and returns the node that holds it. The interned copy of key is used when
// there is one. The node's key is the stored key: when it is not the key
// passed, the list did not take that key and the caller still owns it.
// A null network is reported and gives null; the value stays the caller's.
VANTLE_API PROP *add_prop(FAT_STRING key, NETWORK *net, OBJECT *value);
// add_prop of a new integer object.
VANTLE_API PROP *add_int_prop(NETWORK *net, FAT_STRING key, int32_t number);
// The string object takes string.
VANTLE_API PROP *add_string_prop(NETWORK *net, FAT_STRING key, FAT_STRING string);
// An array object of sequence under "EQV-VECTOR"; it takes sequence.
VANTLE_API PROP *add_eqv_vector_prop(NETWORK *net, SEQUENCE *sequence);
// text in the input encoding as a string object under "DEFINITION" or
// "NETWORKNAME".
VANTLE_API PROP *add_definition_prop(const char *text, NETWORK *net);
VANTLE_API PROP *add_networkname_prop(const char *text, NETWORK *net);
// The value of the first node whose key is key or equal to it, or null.
VANTLE_API OBJECT *get_prop_value(NETWORK *net, const FAT_CHAR *key);
// Unlinks and returns the node of key (the caller frees it with
// free_prop), or null.
VANTLE_API PROP *remove_prop(const FAT_CHAR *key, NETWORK *net);

// Release; each accepts null.
VANTLE_API void free_byte_block(BYTE_BLOCK *block);
VANTLE_API void free_sequence(SEQUENCE *sequence);
VANTLE_API void free_typed_object(OBJECT *object);
VANTLE_API void free_prop(PROP *prop);
// Frees every node in order, under the network's own label map (so that
// label names used as keys or strings are recognised); the network's list
// becomes empty.
VANTLE_API void free_prop_list(NETWORK *net);

// Version stamps. The program's name and version (default "kelvo" and
// "2.15.7") are copied; each is cut at 63 bytes, and a null one is left
// as it was.
VANTLE_API void vantle_set_program_version(const char *name, const char *version);
// The name and version in force, in the library's storage.
VANTLE_API const char *vantle_program_name(void);
VANTLE_API const char *vantle_program_version(void);
// Records the program's and the library's name and version in the
// network's "TOOLVERSIONS" list of (name, version) pairs: 0, or 1 when the
// value is malformed (reported, list unchanged).
VANTLE_API int mark_version(NETWORK *net);
// 1 when any mark_version of the vector's networks failed, else 0.
VANTLE_API int mark_version_nv(NV *nv);
// Sets the version of the pair named name, or appends the pair; takes name
// and version either way. 0, or 1 when an item is not a pair of strings
// (reported, list unchanged).
VANTLE_API int update_sublist(SEQUENCE *list, FAT_STRING name, FAT_STRING version);
// The pair of a banner "name-version (...) ...": 0, or 1 when it has no
// '-' (reported).
VANTLE_API int update_libversion(const char *banner, SEQUENCE *list);

VANTLE_END_DECLS

#endif
