/*
 * Looks after the properties attached to a network: the shared names used as keys, the value
 * objects, the linked list that joins them, and the version stamps kept in one of those
 * properties. Keys are swapped for interned copies where these exist, so many lists can point at
 * one string. That sharing governs release: free_name_string leaves a string alone when the names
 * table or the current label map holds it, so the right label map has to be current while
 * properties are freed. Nested values are freed from a work stack. The names table is built on
 * first use.
 */
#include "core/props.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/version.h"
#include "core/internal/work_stack.h"
#include "core/internal/label_map_scope.h"

// Maps the text of a name to its one shared copy, with the same pointer as key and value. Null
// until init_prop_names runs and again after free_prop_names.
HASH_TABLE *prop_names = nullptr;
// These globals point into the names table and are null while there is no table. Code here that
// may run first reads them through builtin_name.
FAT_STRING AUTHORS = nullptr;
FAT_STRING CHARENCODING = nullptr;
FAT_STRING CHARNAMES = nullptr;
FAT_STRING COMPACTED_P = nullptr;
FAT_STRING COMPOUNDHAR = nullptr;
FAT_STRING COPYRIGHT = nullptr;
FAT_STRING DATE = nullptr;
FAT_STRING DEFINITION = nullptr;
FAT_STRING DEFINED_LISTS = nullptr;
FAT_STRING DIACRITICS = nullptr;
FAT_STRING EQV_VECTOR = nullptr;
FAT_STRING FUNCTION = nullptr;
FAT_STRING LANGUAGE = nullptr;
FAT_STRING LITERALNAMES = nullptr;
FAT_STRING NETWORKNAME = nullptr;
FAT_STRING NEUTRALLINKINGCHAR = nullptr;
FAT_STRING OPERATION = nullptr;
FAT_STRING POSTFIXLINKINGCHAR = nullptr;
FAT_STRING PREFIXLINKINGCHAR = nullptr;
FAT_STRING SAVED_SIGMA = nullptr;
FAT_STRING SIGMA = nullptr;
FAT_STRING SOURCE = nullptr;
FAT_STRING STATUS = nullptr;
FAT_STRING TAGS = nullptr;
FAT_STRING TOOLVERSIONS = nullptr;
FAT_STRING TRANSCRIPT = nullptr;
FAT_STRING TYPE = nullptr;
FAT_STRING VECTORIZE_N = nullptr;
FAT_STRING VERSIONSTRING = nullptr;
FAT_STRING WORD_TO_FILEPOS_MAP = nullptr;
FAT_STRING ZERO_NAME = nullptr;
FAT_STRING QUESTION_MARK_NAME = nullptr;
FAT_STRING NIL = nullptr;
FAT_STRING OTHER_NAME = nullptr;
FAT_STRING VECTOR_INFO = nullptr;

namespace {

// Holds the address of the global and not its value, so that one constant table serves both to
// fill the globals and to clear them.
struct BuiltinName {
  const char *text;    // the name
  FAT_STRING *global;  // where its interned copy is kept
};

// In the order they are interned.
constexpr BuiltinName kBuiltinNames[] = {
    {"AUTHORS", &AUTHORS},
    {"CHARENCODING", &CHARENCODING},
    {"CHARNAMES", &CHARNAMES},
    {"COMPACTED-P", &COMPACTED_P},
    {"COMPOUNDHAR", &COMPOUNDHAR},
    {"COPYRIGHT", &COPYRIGHT},
    {"DATE", &DATE},
    {"DEFINITION", &DEFINITION},
    {"DEFINED_LISTS", &DEFINED_LISTS},
    {"DIACRITICS", &DIACRITICS},
    {"EQV-VECTOR", &EQV_VECTOR},
    {"FUNCTION", &FUNCTION},
    {"LANGUAGE", &LANGUAGE},
    {"LITERALNAMES", &LITERALNAMES},
    {"NETWORKNAME", &NETWORKNAME},
    {"NEUTRALLINKINGCHAR", &NEUTRALLINKINGCHAR},
    {"OPERATION", &OPERATION},
    {"POSTFIXLINKINGCHAR", &POSTFIXLINKINGCHAR},
    {"PREFIXLINKINGCHAR", &PREFIXLINKINGCHAR},
    {"SAVED-SIGMA", &SAVED_SIGMA},
    {"SIGMA", &SIGMA},
    {"SOURCE", &SOURCE},
    {"STATUS", &STATUS},
    {"TAGS", &TAGS},
    {"TOOLVERSIONS", &TOOLVERSIONS},
    {"TRANSCRIPT", &TRANSCRIPT},
    {"TYPE", &TYPE},
    {"VECTORIZE-N", &VECTORIZE_N},
    {"VERSIONSTRING", &VERSIONSTRING},
    {"WORD-TO-FILEPOS-MAP", &WORD_TO_FILEPOS_MAP},
    {"0", &ZERO_NAME},
    {"?", &QUESTION_MARK_NAME},
    {"NIL", &NIL},
    {"OTHER", &OTHER_NAME},
    {"VECTOR_INFO", &VECTOR_INFO},
};

constexpr uint32_t kNamesBuckets = 101;
// Counts the terminator, so a longer program name or version is cut to 63 characters.
constexpr size_t kProgramFieldSize = 64;

constinit char program_name[kProgramFieldSize] = VANTLE_DEFAULT_PROGRAM_NAME;
constinit char program_version[kProgramFieldSize] = VANTLE_DEFAULT_PROGRAM_VERSION;

// Returns true for a null pointer, so callers can chain checks with ||; the chain stops, and
// reports, at the first null one.
bool null_argument(const void *pointer, const char *function_name) {
  if (pointer != nullptr) return false;
  report_error("Unexpected NULL pointer in %s.", function_name);
  return true;
}

int compare_names(const void *a, const void *b) {
  return fat_strcmp(static_cast<const FAT_CHAR *>(a), static_cast<const FAT_CHAR *>(b));
}

// A new fat string of text read in the input encoding.
FAT_STRING input_to_fat(const char *text) {
  return fsm_context.in_encoding == CHAR_ENC_UTF_8 ? utf8_thin_to_fat(text) : thin_to_fat(text);
}

// A new fat string of length bytes, one code point per byte.
FAT_STRING bytes_to_fat(const char *text, size_t length) {
  auto *fat = static_cast<FAT_CHAR *>(vantle_malloc((length + 1) * sizeof(FAT_CHAR), "THIN_TO_FAT"));
  // The cast keeps bytes above 127 from being sign-extended where char is signed: the byte 0xE9
  // must become 233, not a huge or negative code.
  for (size_t i = 0; i < length; i++) fat[i] = static_cast<unsigned char>(text[i]);
  fat[length] = 0;
  return fat;
}

HASH_TABLE *names_table() {
  if (prop_names == nullptr) init_prop_names();
  return prop_names;
}

// An interned name's global, made first when the table is missing.
FAT_STRING builtin_name(const FAT_STRING &global) {
  // global is a reference so that it is read after the table has been made. Passed by value, it
  // would still hold the null from before the call.
  names_table();
  return global;
}

// Frees the key alone, because key and value of an entry are the same string.
void free_name_entry(void *key, void *) { vantle_free(key); }

// The addresses of the built-in names' interned copies, in a small
// open-addressing table: the common keys of property lists are known as
// interned without hashing their text.
constexpr size_t kBuiltinSlots = 128;
// Free slots are also what ends a probe: builtin_name_p stops at the first null one. With 35 names
// the check asks for 70 slots, and there are 128.
static_assert(kBuiltinSlots >= 2 * std::size(kBuiltinNames), "the table stays at most half full");
constinit const FAT_CHAR *builtin_slots[kBuiltinSlots] = {};

size_t builtin_slot(const FAT_CHAR *name) {
  // The shift keeps the top 7 of 64 bits, which gives 0 to 127, one value for each slot. The shift
  // and kBuiltinSlots must change together.
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(name) * 0x9e3779b97f4a7c15ULL) >> 57);
}

void remember_builtin(const FAT_CHAR *name) {
  // Probing stops at a free slot or at the name itself, so remembering the same address twice uses
  // one slot.
  size_t at = builtin_slot(name);
  while (builtin_slots[at] != nullptr && builtin_slots[at] != name) at = (at + 1) % kBuiltinSlots;
  builtin_slots[at] = name;
}

// Compares addresses, not text: a string that merely spells a built-in name is not found here.
bool builtin_name_p(const FAT_CHAR *name) {
  for (size_t at = builtin_slot(name); builtin_slots[at] != nullptr; at = (at + 1) % kBuiltinSlots)
    if (builtin_slots[at] == name) return true;
  return false;
}

// The address test comes first because interned keys usually settle it without reading any text.
// key must not be null unless stored is null too; the callers here check it beforehand.
bool same_key(const FAT_CHAR *stored, const FAT_CHAR *key) {
  return stored == key || (stored != nullptr && fat_strcmp(stored, key) == 0);
}

// The pair sequence of a TOOLVERSIONS item, or null with *got set to the
// type that was found instead of a sequence.
SEQUENCE *version_pair(const SEQUENCE *list, int32_t index, int32_t *got) {
  *got = list->type;
  // Typed lists hold the pair itself, while a sequence of objects wraps each pair in an object.
  // Both forms are accepted, so a list can be stamped before or after its items have been given a
  // common type.
  if (list->type == OBJECT_ARRAY || list->type == OBJECT_LIST) return list->items.sequences[index];
  if (list->type == SEQUENCE_OF_OBJECTS) {
    const OBJECT *object = list->items.objects[index];
    if (object == nullptr) return nullptr;
    *got = object->type;
    if (object->type == OBJECT_ARRAY || object->type == OBJECT_LIST) return object->value.sequence;
  }
  return nullptr;
}

// Takes over name and version, which from then on belong to the new pair. A list that still has
// items holds pairs by now, because update_sublist has checked each of them.
void append_version_pair(SEQUENCE *list, FAT_STRING name, FAT_STRING version) {
  SEQUENCE *pair = make_sequence(2, OBJECT_STRING);
  pair->items.strings[0] = name;
  pair->items.strings[1] = version;
  if (list->count == 0 && list->type != SEQUENCE_OF_OBJECTS && list->type != OBJECT_ARRAY &&
      list->type != OBJECT_LIST) {
    // An empty list of another element type (a symbol package keeps a box
    // even when empty) becomes an empty list of lists.
    if (list->type == SYMBOL_PACKAGE_TYPE && list->items.package != nullptr)
      vantle_free(list->items.package->names);
    // For a symbol package this word is the box, whose names array was freed just before.
    vantle_free(list->items.words);
    list->items.words = nullptr;
    list->type = OBJECT_LIST;
  }
  list->items.words = static_cast<void **>(
      vantle_realloc(list->items.words, (static_cast<size_t>(list->count) + 1) * sizeof(void *), "PAIR_TO_LIST"));
  // The new item takes the form the list already uses, so that its items stay alike.
  if (list->type == SEQUENCE_OF_OBJECTS) {
    OBJECT *object = make_object(OBJECT_LIST);
    object->value.sequence = pair;
    list->items.objects[list->count] = object;
  } else {
    list->items.sequences[list->count] = pair;
  }
  list->count += 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names.

void init_prop_names(void) {
  if (prop_names != nullptr) return;
  // prop_names has to be set before the loop: intern_prop_name asks names_table for the table, and
  // that would call this function again as long as the pointer is null.
  prop_names = make_hash_table(kNamesBuckets, nullptr, "Names");
  for (const BuiltinName &name : kBuiltinNames) {
    *name.global = intern_prop_name(input_to_fat(name.text));
    remember_builtin(*name.global);
  }
}

void free_prop_names(void) {
  if (prop_names == nullptr) return;
  // The strings are freed while the table can still be walked, and the table itself after them.
  hash_table_walk_fixed(prop_names, free_name_entry);
  free_hash_table(prop_names);
  prop_names = nullptr;
  for (const BuiltinName &name : kBuiltinNames) *name.global = nullptr;
  // An address left in these slots could later be that of an unrelated string, which
  // free_name_string would then take for a built-in name and not free.
  for (const FAT_CHAR *&slot : builtin_slots) slot = nullptr;
}

// An equal name already interned is kept: replacing it would leave keys of
// existing property lists that no longer count as interned, and that their
// lists would then free while others still use them.
FAT_STRING intern_prop_name(FAT_STRING name) {
  // Callers must go on with the returned pointer. A new name is taken over by the table; when an
  // equal one is there, the argument is neither stored nor freed and stays with the caller.
  if (null_argument(name, "intern_prop_name")) return nullptr;
  HASH_TABLE *table = names_table();
  void *found;
  if (hash_table_get(table, name, hash_fat_name, compare_names, &found) == 0) return static_cast<FAT_STRING>(found);
  hash_table_put_fixed(table, name, name, hash_fat_name, compare_names);
  return name;
}

FAT_STRING find_interned_name(const FAT_CHAR *name) {
  if (name == nullptr) return nullptr;
  void *found;
  // The result code is not looked at: found is relied on to be null when the name is missing. The
  // string returned belongs to the table.
  hash_table_get(names_table(), name, hash_fat_name, compare_names, &found);
  return static_cast<FAT_STRING>(found);
}

int interned_name_p(const FAT_CHAR *name) {
  // Being interned is a matter of identity: an equal text at another address gives 0, which lets
  // free_name_string free private copies of common names. The built-in slots are asked first to
  // spare the hashing.
  return name != nullptr && (builtin_name_p(name) || find_interned_name(name) == name);
}

FAT_STRING thin_to_prop_name(const char *text) {
  if (null_argument(text, "thin_to_prop_name")) return nullptr;
  const FAT_CHAR *fat =
      fsm_context.in_encoding == CHAR_ENC_UTF_8 ? utf8_to_fat_shared(text) : thin_to_fat_shared(text);
  // The text is copied only when no interned name equals it. The caller gets either a shared
  // string or a new one, and free_name_string deals rightly with both.
  FAT_STRING interned = find_interned_name(fat);
  return interned != nullptr ? interned : copy_fat_string(fat);
}

// Looks in the map that is current at the time of the call, so the answer for one string can
// change with the map. The text finds the label, but the last comparison is of addresses: a
// separate copy of a label's name does not count.
int label_name_p(const FAT_CHAR *name) {
  if (name == nullptr || LABEL_MAP == nullptr) return 0;
  uint32_t id;
  if (find_symbol_id(name, &id) != 0) return 0;
  const LABEL *label = LABEL_MAP->items[id];
  return label->arity == 1 && label->name == name;
}

// The tests read the text of the name, so it must still be allocated, and a name from a label map
// must be released while that map is current. Otherwise it looks like a private copy and is freed
// under the map.
void free_name_string(FAT_STRING name) {
  if (name == nullptr || interned_name_p(name) || label_name_p(name)) return;
  vantle_free(name);
}

// ---------------------------------------------------------------------------
// Objects.

OBJECT *make_object(int32_t type) {
  // malloc and clear: calloc takes the allocator's slow path for a block
  // this small, and a network gets an object for each of its properties.
  auto *object = static_cast<OBJECT *>(vantle_malloc(sizeof(OBJECT), "MAKE_OBJECT"));
  *object = OBJECT{};
  // The cleared record has owns_string at 0, so a string put into it is released by the rules of
  // free_name_string unless the caller sets the flag.
  object->type = type;
  return object;
}

SEQUENCE *make_sequence(int32_t count, int32_t type) {
  auto *sequence = static_cast<SEQUENCE *>(vantle_calloc(1, sizeof(SEQUENCE), "MAKE_SEQUENCE"));
  // Count and type must be in place before allocate_sequence_data, which is given nothing but the
  // record to work from.
  sequence->count = count;
  sequence->type = type;
  allocate_sequence_data(sequence);
  return sequence;
}

BYTE_BLOCK *make_byte_block(uint32_t length, const unsigned char *bytes) {
  auto *block = static_cast<BYTE_BLOCK *>(vantle_malloc(sizeof(BYTE_BLOCK), "MAKE_BYTE_BLOCK"));
  block->length = length;
  // An empty block still gets one byte, so that bytes is a real pointer. With a length but no
  // source bytes the block is all zeros.
  block->bytes = static_cast<unsigned char *>(vantle_calloc(length > 0 ? length : 1, 1, "MAKE_BYTE_BLOCK"));
  if (bytes != nullptr && length > 0) memcpy(block->bytes, bytes, length);
  return block;
}

// ---------------------------------------------------------------------------
// Properties.

PROP *add_prop(FAT_STRING key, NETWORK *net, OBJECT *value) {
  if (null_argument(net, "add_prop") || null_argument(key, "add_prop")) return nullptr;
  // A key equal to an interned name is replaced by that copy, and the string passed in is not
  // freed. A caller that made its own key must compare it with the key of the returned node, as
  // read_net_properties does.
  if (!builtin_name_p(key)) {
    FAT_STRING interned = find_interned_name(key);
    if (interned != nullptr) key = interned;
  }
  // Walking the links instead of the nodes lets the same code append to an empty list and to the
  // end of a longer one.
  PROP **link = &net->props;
  for (; *link != nullptr; link = &(*link)->next) {
    PROP *node = *link;
    if (!same_key(node->key, key)) continue;
    // Setting the object that is already there must not free it. The node keeps its own key in
    // either case.
    if (node->value != value) free_typed_object(node->value);
    node->value = value;
    return node;
  }
  auto *node = static_cast<PROP *>(vantle_malloc(sizeof(PROP), "ADD_PROP"));
  node->key = key;
  node->value = value;
  node->next = nullptr;
  *link = node;
  return node;
}

PROP *add_int_prop(NETWORK *net, FAT_STRING key, int32_t number) {
  if (null_argument(net, "add_int_prop")) return nullptr;
  OBJECT *object = make_object(OBJECT_INTEGER);
  object->value.integer = number;
  return add_prop(key, net, object);
}

PROP *add_string_prop(NETWORK *net, FAT_STRING key, FAT_STRING string) {
  if (null_argument(net, "add_string_prop")) return nullptr;
  OBJECT *object = make_object(OBJECT_STRING);
  // owns_string stays 0, so the string may be a shared name: it is released through
  // free_name_string, which spares interned names and label names.
  object->value.string = string;
  return add_prop(key, net, object);
}

PROP *add_eqv_vector_prop(NETWORK *net, SEQUENCE *sequence) {
  if (null_argument(net, "add_eqv_vector_prop")) return nullptr;
  OBJECT *object = make_object(OBJECT_ARRAY);
  // The sequence now belongs to the value and is freed with it, so the caller must not free it as
  // well.
  object->value.sequence = sequence;
  return add_prop(builtin_name(EQV_VECTOR), net, object);
}

// The string is new, so the object owns it.
PROP *add_definition_prop(const char *text, NETWORK *net) {
  if (null_argument(net, "add_definition_prop") || null_argument(text, "add_definition_prop")) return nullptr;
  PROP *prop = add_string_prop(net, builtin_name(DEFINITION), input_to_fat(text));
  // prop cannot be null here, since add_string_prop refuses only a null network or key and both
  // are known to be set.
  prop->value->owns_string = 1;
  return prop;
}

PROP *add_networkname_prop(const char *text, NETWORK *net) {
  if (null_argument(net, "add_networkname_prop") || null_argument(text, "add_networkname_prop")) return nullptr;
  PROP *prop = add_string_prop(net, builtin_name(NETWORKNAME), input_to_fat(text));
  prop->value->owns_string = 1;
  return prop;
}

// The object still belongs to the list, and the pointer is good until the property is replaced, or
// removed and freed.
OBJECT *get_prop_value(NETWORK *net, const FAT_CHAR *key) {
  if (null_argument(net, "get_prop_value") || null_argument(key, "get_prop_value")) return nullptr;
  for (PROP *node = net->props; node != nullptr; node = node->next)
    if (same_key(node->key, key)) return node->value;
  return nullptr;
}

PROP *remove_prop(const FAT_CHAR *key, NETWORK *net) {
  if (null_argument(net, "remove_prop") || null_argument(key, "remove_prop")) return nullptr;
  for (PROP **link = &net->props; *link != nullptr; link = &(*link)->next) {
    PROP *node = *link;
    if (!same_key(node->key, key)) continue;
    *link = node->next;
    // The node leaves the list with key and value intact and is the caller's to release, for
    // instance with free_prop. Clearing next keeps the caller from walking on into the list.
    node->next = nullptr;
    return node;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Release. Values nest as deep as the text or file that made them, so the
// nested objects and sequences are freed from a work stack.

namespace {

// One of the two pointers is set in each task; the functions that push tasks leave out null items.
struct FreeTask {
  OBJECT *object;      // an object to free, or null ...
  SEQUENCE *sequence;  // ... a sequence to free
};

// Nested objects and sequences are pushed, while strings and blocks are freed on the spot. The
// array and the record can go at the end although tasks are still waiting, because the tasks hold
// copies of the pointers.
void free_sequence_items(SEQUENCE *sequence, vantle::WorkStack<FreeTask> &pending) {
  const int32_t count = sequence->items.words != nullptr ? sequence->count : 0;
  switch (sequence->type) {
    case SEQUENCE_OF_OBJECTS:
      for (int32_t i = 0; i < count; i++)
        if (sequence->items.objects[i] != nullptr) pending.push({sequence->items.objects[i], nullptr});
      break;
    case OBJECT_STRING:
    case OBJECT_SYMBOL:
      for (int32_t i = 0; i < count; i++) free_name_string(sequence->items.strings[i]);
      break;
    case SYMBOL_PACKAGE_TYPE:
      if (sequence->items.package != nullptr && sequence->items.package->names != nullptr) {
        for (int32_t i = 0; i < sequence->count; i++) free_name_string(sequence->items.package->names[i]);
        vantle_free(sequence->items.package->names);
      }
      break;
    case OBJECT_ARRAY:
    case OBJECT_LIST:
      for (int32_t i = 0; i < count; i++)
        if (sequence->items.sequences[i] != nullptr) pending.push({nullptr, sequence->items.sequences[i]});
      break;
    case OBJECT_BYTE_BLOCK:
      for (int32_t i = 0; i < count; i++) free_byte_block(sequence->items.blocks[i]);
      break;
    default:
      break;
  }
  // For a symbol package this releases the box, after its names array has been freed above.
  vantle_free(sequence->items.words);
  vantle_free(sequence);
}

bool container_object_p(const OBJECT *object) {
  return object->type == OBJECT_ARRAY || object->type == OBJECT_LIST;
}

// Frees an object that holds no sequence.
void free_leaf_object(OBJECT *object) {
  switch (object->type) {
    case OBJECT_STRING:
      // An owned string was made for this object alone, so it is freed without the lookups in the
      // names table and the label map.
      if (object->owns_string)
        vantle_free(object->value.string);
      else
        free_name_string(object->value.string);
      break;
    case OBJECT_SYMBOL:
      if (object->value.symbol != nullptr) {
        free_name_string(object->value.symbol->name);
        vantle_free(object->value.symbol);
      }
      break;
    case OBJECT_BYTE_BLOCK:
      free_byte_block(object->value.block);
      break;
    default:
      break;
  }
  vantle_free(object);
}

void free_object_value(OBJECT *object, vantle::WorkStack<FreeTask> &pending) {
  if (!container_object_p(object)) {
    free_leaf_object(object);
    return;
  }
  // The sequence is noted on the stack before the record that points to it is freed.
  if (object->value.sequence != nullptr) pending.push({nullptr, object->value.sequence});
  vantle_free(object);
}

// Each round frees one record and may push its children, so the depth of nesting costs stack
// entries and not C++ calls. A list holding one array takes three rounds when root is the object:
// the object, its sequence, and the array's sequence.
void free_value_tree(FreeTask root) {
  vantle::WorkStack<FreeTask> pending("FREE_OBJECT");
  pending.push(root);
  while (!pending.empty()) {
    const FreeTask task = pending.pop();
    if (task.object != nullptr)
      free_object_value(task.object, pending);
    else
      free_sequence_items(task.sequence, pending);
  }
}

}  // namespace

void free_byte_block(BYTE_BLOCK *block) {
  if (block == nullptr) return;
  vantle_free(block->bytes);
  vantle_free(block);
}

void free_sequence(SEQUENCE *sequence) {
  if (sequence != nullptr) free_value_tree({nullptr, sequence});
}

// A string, symbol or byte block is freed at once; only lists and arrays
// need the stack that frees nested values without recursion.
void free_typed_object(OBJECT *object) {
  if (object == nullptr) return;
  if (container_object_p(object))
    free_value_tree({object, nullptr});
  else
    free_leaf_object(object);
}

// Frees this one node without following next, so it suits a node that remove_prop has unlinked.
// Outside free_prop_list the caller has to see to the label map.
void free_prop(PROP *prop) {
  if (prop == nullptr) return;
  free_name_string(prop->key);
  free_typed_object(prop->value);
  vantle_free(prop);
}

// Keys and strings that are label names belong to the network's own map,
// which is therefore current while the list is freed.
void free_prop_list(NETWORK *net) {
  if (net == nullptr || net->props == nullptr) return;
  // Noted so that the map can be put back once the list is freed.
  SYMBOL_MAP *previous = LABEL_MAP;
  if (net->label_map != nullptr && net->label_map != LABEL_MAP) set_label_map(net->label_map);
  PROP *node = net->props;
  // The list is detached first, so the network does not point at nodes while they are being freed.
  net->props = nullptr;
  while (node != nullptr) {
    PROP *next = node->next;
    free_prop(node);
    node = next;
  }
  vantle::make_label_map_current(previous);
}

// ---------------------------------------------------------------------------
// Version stamps.

void vantle_set_program_version(const char *name, const char *version) {
  // A null argument leaves that field as it was, so either one can be set alone.
  if (name != nullptr) snprintf(program_name, sizeof program_name, "%s", name);
  if (version != nullptr) snprintf(program_version, sizeof program_version, "%s", version);
}

const char *vantle_program_name(void) { return program_name; }
const char *vantle_program_version(void) { return program_version; }

int mark_version(NETWORK *net) {
  if (null_argument(net, "mark_version")) return 1;
  OBJECT *value = get_prop_value(net, builtin_name(TOOLVERSIONS));
  if (value != nullptr && value->type != OBJECT_LIST) {
    report_warning("mark_version: Value of TOOLVERSIONS should be a list of lists. Instead got object type %d.",
                   value->type);
    return 1;
  }
  if (value == nullptr) {
    value = make_object(OBJECT_LIST);
    // The global can be read directly here, because the builtin_name call above has already made
    // the table.
    add_prop(TOOLVERSIONS, net, value);
  }
  // A list object may come with no sequence, whether just made or found so; both get an empty list
  // of lists to append to.
  if (value->value.sequence == nullptr) value->value.sequence = make_sequence(0, OBJECT_LIST);
  SEQUENCE *list = value->value.sequence;
  // update_sublist takes over both new strings whatever its result, so nothing is freed here.
  int failed = update_sublist(list, bytes_to_fat(program_name, strlen(program_name)), input_to_fat(program_version));
  // The library stamp is tried even when the program stamp failed, and either failure makes the
  // result 1.
  failed |= update_libversion(VANTLE_CORE_BANNER, list);
  return failed != 0 ? 1 : 0;
}

int mark_version_nv(NV *nv) {
  if (nv == nullptr) return 0;
  int failed = 0;
  // One failing network does not stop the loop; the others are still stamped. Null entries are
  // passed over and do not count as failures.
  for (int32_t i = 0; i < nv->len; i++)
    if (nv->nets[i] != nullptr && mark_version(nv->nets[i]) != 0) failed = 1;
  return failed;
}

// Every item is checked before any is changed, so that a malformed list is
// left as it was.
int update_sublist(SEQUENCE *list, FAT_STRING name, FAT_STRING version) {
  // name and version belong to this function from the call on: each path either stores them in the
  // list or frees them, and the caller must not use them again.
  if (null_argument(list, "update_sublist") || null_argument(name, "update_sublist") ||
      null_argument(version, "update_sublist")) {
    free_name_string(name);
    free_name_string(version);
    return 1;
  }
  const int32_t count = list->items.words != nullptr ? list->count : 0;
  for (int32_t i = 0; i < count; i++) {
    int32_t got;
    const SEQUENCE *pair = version_pair(list, i, &got);
    const char *problem = nullptr;
    int32_t detail = 0;
    // A missing pair reports the type found in its place, and a pair of the wrong kind reports its
    // own element type.
    if (pair == nullptr || pair->type != OBJECT_STRING) {
      problem = "update_sublist: Expected a list of strings. Got type %d.";
      detail = pair == nullptr ? got : pair->type;
    } else if (pair->count != 2 || pair->items.strings == nullptr) {
      problem = "update_sublist: Expected a list of 2 strings. Got %d.";
      detail = pair->count;
    }
    if (problem != nullptr) {
      report_warning(problem, detail);
      free_name_string(name);
      free_name_string(version);
      return 1;
    }
  }
  // Given a list with the pair "A" and "1", the call with "A" and "2" changes the version in that
  // pair, while "B" and "3" matches nothing and is appended after the loop. The first match ends
  // the search.
  for (int32_t i = 0; i < count; i++) {
    int32_t got;
    SEQUENCE *pair = version_pair(list, i, &got);
    FAT_STRING stored_name = pair->items.strings[0];
    if (stored_name == nullptr || fat_strcmp(stored_name, name) != 0) continue;
    // The pair keeps the name it has, so the equal one passed in is released.
    free_name_string(name);
    FAT_STRING &stored_version = pair->items.strings[1];
    // The old version is released only when the new one takes its place; when the two are equal,
    // the new one goes instead.
    if (stored_version == nullptr || fat_strcmp(stored_version, version) != 0) {
      free_name_string(stored_version);
      stored_version = version;
    } else {
      free_name_string(version);
    }
    return 0;
  }
  // A count with no array behind it would make the append write past slot 0 and leave empty slots
  // before it.
  if (list->count > 0 && list->items.words == nullptr) list->count = 0;
  append_version_pair(list, name, version);
  return 0;
}

int update_libversion(const char *banner, SEQUENCE *list) {
  if (null_argument(banner, "update_libversion") || null_argument(list, "update_libversion")) return 1;
  // A copy is needed because a terminator is written into the text to cut off the end of the
  // version.
  char *copy = vantle_strdup(banner, "UPDATE_LIBVERSION");
  // The first dash divides name from version: "lib-1.2 (x)" gives "lib" and "1.2", as the part
  // from "(" and the blanks before it are dropped. A name with a dash of its own would be split
  // too early.
  char *dash = strchr(copy, '-');
  if (dash == nullptr) {
    report_error("Not finding '-' in %s", banner);
    vantle_free(copy);
    return 1;
  }
  FAT_STRING name = bytes_to_fat(copy, static_cast<size_t>(dash - copy));
  char *version = dash + 1;
  char *end = strchr(version, '(');
  if (end == nullptr) end = version + strlen(version);
  while (end > version && (end[-1] == ' ' || end[-1] == '\t')) end--;
  *end = '\0';
  // version points into copy, so copy is freed only after the text has been converted.
  const int result = update_sublist(list, name, input_to_fat(version));
  vantle_free(copy);
  return result;
}

// Makes a new string of one character, which the caller must free; a null object gives an empty
// string. The object has to be a character object, since value.character is read without looking
// at the type.
FAT_STRING char_object_to_fstring(const OBJECT *object) {
  auto *string = static_cast<FAT_STRING>(vantle_malloc(2 * sizeof(FAT_CHAR), "NETWORK_FROM_FILE"));
  string[0] = object != nullptr ? object->value.character : 0;
  string[1] = 0;
  return string;
}
