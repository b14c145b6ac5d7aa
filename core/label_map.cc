/*
 * Gives symbols and tuples of symbols dense numeric ids, one numbering per map. An intern function
 * hashes the name or the member ids, probes the map's index, and on a miss copies the label into
 * the map's store and lets enter_label assign the next id, extend the items array and file the
 * hash. Labels stay where they were stored for the life of the map, whereas items, the index and
 * the match arrays move as they grow. Most entry points work on LABEL_MAP, the current map, so one
 * must be set before they are called. The match arrays trail behind the labels until
 * update_match_tables is run. init_flag_maps starts the list of maps, and free_label_maps ends
 * them all.
 */
#include "core/label_map.h"
#include "core/label_map_internal.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "core/internal/release.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/label_names.h"
#include "core/memory.h"

// Names and tuples are laid directly behind their label in the store, so the size also decides
// where they begin; 48 keeps them on an 8-byte boundary.
static_assert(sizeof(void *) != 8 || sizeof(LABEL) == 48, "LABEL layout");

// Constant initialisation makes these null before any dynamic initialiser can run, so early code
// sees "no map" rather than an unset pointer.
constinit SYMBOL_MAP *LABEL_MAP = nullptr;
constinit SYMBOL_MAP *DEFAULT_MAP = nullptr;
constinit SYMBOL_MAP *ATTRIBUTE_MAP = nullptr;
constinit SYMBOL_MAP *VALUE_MAP = nullptr;
// Copies of the current map's match array pointers. They go stale when the arrays are reallocated,
// so update_match_tables sets them again after growing.
constinit uint32_t *current_lower_match = nullptr;
constinit uint32_t *current_upper_match = nullptr;
// Raised by make_symbol when a new name has more than one code point, and left up until
// clear_new_symbols_flag.
static constinit int new_symbols_flag = 0;  // see new_symbols_flag_p

// The built-in ids as C data of the shared library, under the names that
// C programs bind; C++ code keeps the constants of label_map.h.
extern "C" VANTLE_API const uint32_t exported_epsilon_id __asm__("EPSILON") = EPSILON;
extern "C" VANTLE_API const uint32_t exported_other_id __asm__("OTHER") = OTHER;
extern "C" VANTLE_API const uint32_t exported_altchain_id __asm__("ALTCHAIN_SYMBOL") = ALTCHAIN_SYMBOL;

// The map and the two match arrays must change together, or ids of one map would be looked up in
// the arrays of another. There is no check that the map is on the list; set_label_map does that.
// Null clears all three.
void vantle::make_label_map_current(SYMBOL_MAP *map) {
  LABEL_MAP = map;
  current_lower_match = map != nullptr ? map->lower_match : nullptr;
  current_upper_match = map != nullptr ? map->upper_match : nullptr;
}

namespace {

// Last map of the list that starts at ATTRIBUTE_MAP.
constinit SYMBOL_MAP *last_map = nullptr;

// Doubles as the pattern that memset with 0xff writes. A real entry cannot equal it, since its low
// half would have to be id 0xffffffff.
constexpr uint64_t kEmptySlot = ~uint64_t{0};
constexpr size_t kFirstStoreBlock = 4096;
// The index of a new map is sized for at most this many labels: it grows
// by doubling as labels come, so that a map made for many labels does not
// fill a large table (and touch its pages) before it holds any.
constexpr uint32_t kFirstIndexCapacity = 1024;
// Store blocks double from 4096 bytes up to this size; one larger request still gets a block of
// its own size.
constexpr size_t kLargestStoreBlock = size_t{1} << 20;

// ---------------------------------------------------------------------------
// Hashing for the map's own index (never observable: ids come from the
// count). One multiply per code point or id, then a final mix.

constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ULL;

// The rotation makes the order of the values count, so that "ab" and "ba" hash differently in
// general.
inline uint64_t hash_step(uint64_t h, uint32_t value) {
  return (std::rotl(h, 5) ^ value) * kHashMultiplier;
}

// Folds the high bits down, because the table picks its slot from the low bits of the result.
inline uint32_t hash_finish(uint64_t h) {
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 29;
  return static_cast<uint32_t>(h);
}

// Hash of a symbol name; also gives its length.
inline uint32_t symbol_hash(const FAT_CHAR *name, size_t *length) {
  uint64_t h = 1;
  const FAT_CHAR *p = name;
  for (; *p != 0; p++) h = hash_step(h, *p);
  *length = static_cast<size_t>(p - name);
  return hash_finish(h);
}

// Starts from the arity and alters the state before the final mix, which keeps tuples apart from
// symbols. A collision would only cost a comparison, since the finders test the arity as well.
inline uint32_t tuple_hash(const uint32_t *ids, uint32_t arity) {
  uint64_t h = arity;
  for (uint32_t i = 0; i < arity; i++) h = hash_step(h, ids[i]);
  return hash_finish(h ^ 0x5555);
}

// The loop stops at the first difference or at the end of a; the last comparison is true only when
// both strings ended together.
inline bool same_name(const FAT_CHAR *a, const FAT_CHAR *b) {
  while (*a != 0 && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}

// ---------------------------------------------------------------------------
// The index.

uint32_t table_size_for(uint32_t capacity) {
  // Leaves the table at most three quarters full at the given capacity, rounded up to a power of
  // two as the mask requires: 10 labels want 14 and get 16 slots, 50 want 67 and get 128, 1024
  // want 1366 and get 2048.
  uint64_t want = static_cast<uint64_t>(capacity) * 4 / 3 + 1;
  uint64_t size = 16;
  while (size < want) size *= 2;
  return static_cast<uint32_t>(size);
}

// Replaces the slots pointer without freeing it and sets used to 0, so a caller that is growing a
// table must save both beforehand.
void table_init(LABEL_TABLE *table, uint32_t size) {
  table->slots = static_cast<uint64_t *>(vantle_malloc(size * sizeof(uint64_t), "MAKE_SYMBOL_MAP"));
  memset(table->slots, 0xff, size * sizeof(uint64_t));
  table->mask = size - 1;
  table->used = 0;
}

// A slot holds the full hash in its high half and the id in its low half.
inline uint32_t slot_hash(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }
inline uint32_t slot_id(uint64_t slot) { return static_cast<uint32_t>(slot); }

// Probes for an id whose label satisfies matches; NO_LABEL when absent.
template <typename Matches>
inline uint32_t table_find(const SYMBOL_MAP *map, uint32_t hash, Matches matches) {
  // The steps grow by one each time, which in a power-of-two table reaches each slot: with mask 15
  // and a start at 5 the probe goes 5, 6, 8, 11, 15, 4. Entries are not removed and the table is
  // kept at most three quarters full, so an empty slot is always met and proves that the label is
  // absent.
  const LABEL_TABLE &table = map->table;
  uint32_t position = hash & table.mask;
  for (uint32_t step = 1;; step++) {
    uint64_t slot = table.slots[position];
    if (slot == kEmptySlot) return NO_LABEL;
    // Comparing the stored hash first avoids following the label pointer for most slots that
    // merely share a position.
    if (slot_hash(slot) == hash && matches(map->items[slot_id(slot)])) return slot_id(slot);
    position = (position + step) & table.mask;
  }
}

// Does not look for a duplicate or for lack of room: the caller must know that the entry is absent
// and that an empty slot exists, or the loop would not end.
void table_place(LABEL_TABLE *table, uint64_t entry) {
  uint32_t position = slot_hash(entry) & table->mask;
  for (uint32_t step = 1; table->slots[position] != kEmptySlot; step++)
    position = (position + step) & table->mask;
  table->slots[position] = entry;
}

void table_insert(LABEL_TABLE *table, uint32_t hash, uint32_t id) {
  uint64_t size = uint64_t{table->mask} + 1;
  // Grows before three quarters would be exceeded: a table of 16 takes 12 entries, and the
  // thirteenth (13 * 4 = 52 > 48) doubles it to 32.
  if ((uint64_t{table->used} + 1) * 4 > size * 3) {
    uint64_t *old = table->slots;
    uint32_t used = table->used;
    table_init(table, static_cast<uint32_t>(size * 2));
    // The hashes kept in the slots are enough to place the entries again, so no label is read or
    // hashed here.
    for (uint64_t i = 0; i < size; i++)
      if (old[i] != kEmptySlot) table_place(table, old[i]);
    table->used = used;
    vantle_free(old);
  }
  table_place(table, (uint64_t{hash} << 32) | id);
  table->used++;
}

// The arity test has to come first: symbols and tuples share one table, and a tuple has no name to
// compare.
inline uint32_t find_symbol(const SYMBOL_MAP *map, const FAT_CHAR *name, uint32_t hash) {
  return table_find(map, hash, [name](const LABEL *label) {
    return label->arity == 1 && same_name(label->name, name);
  });
}

inline uint32_t find_tuple(const SYMBOL_MAP *map, const uint32_t *ids, uint32_t arity, uint32_t hash) {
  return table_find(map, hash, [ids, arity](const LABEL *label) {
    return label->arity == arity && memcmp(label->tuple->ids, ids, arity * sizeof(uint32_t)) == 0;
  });
}

// Must give the same value as the hash that the finders compute for this name or these ids, or the
// label would be entered where lookups do not probe.
uint32_t label_hash(const LABEL *label) {
  size_t length;
  if (label->arity == 1) return symbol_hash(label->name, &length);
  return tuple_hash(label->tuple->ids, label->arity);
}

// ---------------------------------------------------------------------------
// The store of labels, names and tuples: blocks that are never released
// (labels live as long as their map).

void *store_alloc(SYMBOL_MAP *map, size_t bytes) {
  // Sizes are rounded up to a multiple of 8 (100 becomes 104), which keeps each label that is
  // handed out aligned.
  bytes = (bytes + 7) & ~size_t{7};
  // When the request does not fit, a new block goes to the front of the chain and what was left of
  // the old one stays unused. Old blocks are not moved, so pointers into them remain valid.
  if (bytes > map->store_left) {
    size_t size = map->store == nullptr ? kFirstStoreBlock : map->store->size * 2;
    if (size > kLargestStoreBlock) size = kLargestStoreBlock;
    if (size < bytes) size = bytes;
    auto *block = static_cast<LABEL_STORE_BLOCK *>(
        vantle_malloc(sizeof(LABEL_STORE_BLOCK) + size, "INTERN_NEW_SYMBOL"));
    block->next = map->store;
    block->size = size;
    map->store = block;
    map->store_next = reinterpret_cast<char *>(block + 1);
    map->store_left = size;
  }
  void *result = map->store_next;
  map->store_next += bytes;
  map->store_left -= bytes;
  return result;
}

// A symbol label with a copy of the name and every field at its neutral
// value (not yet entered).
LABEL *new_symbol_label(SYMBOL_MAP *map, const FAT_CHAR *name, size_t length) {
  // Label and name share one allocation, with the terminator copied too, so the caller's string
  // may change or go away afterwards.
  auto *label = static_cast<LABEL *>(store_alloc(map, sizeof(LABEL) + (length + 1) * sizeof(FAT_CHAR)));
  auto *copy = reinterpret_cast<FAT_CHAR *>(label + 1);
  memcpy(copy, name, (length + 1) * sizeof(FAT_CHAR));
  *label = LABEL{};
  label->companion = NO_LABEL;
  label->arity = 1;
  label->name = copy;
  return label;
}

// Label, TUPLE record and member ids lie one after another in a single allocation. The arity is
// stored in 16 bits, so the caller must have checked that it is at most 0xffff.
LABEL *new_tuple_label(SYMBOL_MAP *map, const uint32_t *ids, uint32_t arity) {
  auto *label = static_cast<LABEL *>(
      store_alloc(map, sizeof(LABEL) + sizeof(TUPLE) + arity * sizeof(uint32_t)));
  auto *tuple = reinterpret_cast<TUPLE *>(label + 1);
  auto *copy = reinterpret_cast<uint32_t *>(tuple + 1);
  memcpy(copy, ids, arity * sizeof(uint32_t));
  tuple->ids = copy;
  tuple->inverse = NO_LABEL;
  *label = LABEL{};
  label->companion = NO_LABEL;
  label->arity = static_cast<uint16_t>(arity);
  label->tuple = tuple;
  return label;
}

// Gives the label the next id and enters it under its hash.
int enter_label(SYMBOL_MAP *map, LABEL *label, uint32_t hash) {
  // The count is also the next id, so MAX_LABEL itself can still be given out. A refused label
  // stays unused in the store until the map is freed.
  if (map->count > MAX_LABEL) {
    report_error("%s: Too many labels. (%d)", "intern_new_symbol", static_cast<int>(map->count));
    return LABEL_MAP_FULL;
  }
  // highest_index is the last index that items has room for, -1 for a map made with capacity 0. It
  // is compared as a signed 64-bit number so that -1 counts as below 0.
  if (map->highest_index < static_cast<int64_t>(map->count)) {
    // Grow by the creation capacity, and by at least half the count, so
    // that a map of millions of labels is not copied thousands of times.
    uint64_t step = map->growth_step;
    if (step < map->count / 2) step = map->count / 2;
    if (step == 0) step = 16;
    // A map made for 10 labels that now holds 10 takes step 10, so highest becomes 20 and items
    // gets 21 slots; with capacity 0 the first label gives 17 slots. Cutting to MAX_LABEL still
    // leaves room for this id, because the count is not above it.
    uint64_t highest = map->count + step;
    if (highest > MAX_LABEL) highest = MAX_LABEL;
    uint64_t old_size = static_cast<uint64_t>(map->highest_index + 1);
    map->items = static_cast<LABEL **>(
        vantle_realloc(map->items, (highest + 1) * sizeof(LABEL *), "INTERN_NEW_LABEL"));
    // Slots without a label read as null.
    memset(map->items + old_size, 0, (highest + 1 - old_size) * sizeof(LABEL *));
    map->highest_index = static_cast<int64_t>(highest);
  }
  uint32_t id = map->count;
  label->id = id;
  table_insert(&map->table, hash, id);
  map->items[id] = label;
  // Raised last: legal_id_p accepts an id as soon as it is below the count, and by then its label
  // must be in items.
  map->count++;
  return 0;
}

// ---------------------------------------------------------------------------
// Symbols.

inline bool closing_tag_name_p(const FAT_CHAR *name) { return tag_name_p(name) && name[1] == '/'; }

// Makes the symbol of a name known to be absent, with its tag and flag
// fields; companion is the opening tag of a closing tag.
int make_symbol(SYMBOL_MAP *map, const FAT_CHAR *name, size_t length, uint32_t hash, uint32_t companion,
                uint32_t *id) {
  LABEL *label = new_symbol_label(map, name, length);
  label->consumes_input = 1;
  // Tags keep plain and text_symbol at 0; any other name starts with both set, and a flag
  // diacritic changes them again below.
  if (tag_name_p(name)) {
    label->closing_tag = name[1] == '/';
    label->companion = label->closing_tag ? companion : NO_LABEL;
  } else {
    label->plain = 1;
    label->text_symbol = 1;
  }
  int rc = enter_label(map, label, hash);
  if (rc != 0) {
    *id = NO_LABEL;
    return rc;
  }
  if (length > 1) new_symbols_flag = 1;
  // The record is made after the label is entered, since free_label_maps finds flag records
  // through items and would miss one that hangs on a refused label.
  if (flag_diacr_p(name)) {
    // Making the record deletes the escapes of its fields from the text it
    // is given: give it a copy, so that the caller's name stays as it was.
    FAT_CHAR local[64];
    // Names of up to 63 code points and their terminator fit the local array; longer ones go to
    // the heap and are freed below.
    FAT_CHAR *copy = length < 64 ? local
                                 : static_cast<FAT_CHAR *>(vantle_malloc((length + 1) * sizeof(FAT_CHAR),
                                                                         "MAKE_FLAG_DIACR"));
    memcpy(copy, name, (length + 1) * sizeof(FAT_CHAR));
    label->flag = make_flag_diacr(copy);
    if (copy != local) vantle_free(copy);
    // A list flag goes on consuming input and counting as plain, and the other kinds do neither.
    const bool list = flag_action_kind(label->flag) == FLAG_KIND_LIST;
    label->consumes_input = list;
    label->plain = list;
    label->text_symbol = 0;
  }
  *id = label->id;
  return 0;
}

// The symbol of a non-empty name in map, made if new. A closing tag </x>
// first needs its opening tag <x>; the chain </…/x> is walked without
// recursion, innermost first, so that the ids come out in that order.
int intern_symbol_aux(SYMBOL_MAP *map, const FAT_CHAR *name, uint32_t *id) {
  size_t length;
  // The full name is tried first, so a closing tag that exists already costs one lookup and its
  // opening tag is not searched.
  uint32_t hash = symbol_hash(name, &length);
  uint32_t found = find_symbol(map, name, hash);
  if (found != NO_LABEL) {
    *id = found;
    return 0;
  }
  if (!closing_tag_name_p(name)) return make_symbol(map, name, length, hash, NO_LABEL, id);

  // variant j is "<" followed by name[j+1..]: the name with j slashes fewer.
  auto *work = static_cast<FAT_CHAR *>(vantle_malloc((length + 1) * sizeof(FAT_CHAR), "INTERN_NEW_SYMBOL"));
  memcpy(work, name, (length + 1) * sizeof(FAT_CHAR));
  size_t j = 0;
  uint32_t companion = NO_LABEL;
  int rc = 0;
  // Goes inward until a variant exists or is no closing tag. For "<//ab>" with nothing interned, j
  // = 1 gives "</ab>", still a closing tag, and j = 2 gives "<ab>", which is made here. Each pass
  // drops one slash, so the loop ends.
  for (;;) {
    j++;
    work[j] = '<';
    const FAT_CHAR *variant = work + j;
    size_t variant_length;
    uint32_t variant_hash = symbol_hash(variant, &variant_length);
    companion = find_symbol(map, variant, variant_hash);
    if (companion != NO_LABEL) break;
    if (!closing_tag_name_p(variant)) {
      rc = make_symbol(map, variant, variant_length, variant_hash, NO_LABEL, &companion);
      break;
    }
  }
  // Comes back outward and restores the slash that the first loop overwrote. In the example
  // "</ab>" is made with "<ab>" as companion, then "<//ab>" with "</ab>", so the three ids are
  // consecutive. A failure stops the walk, and tags made up to then stay in the map.
  while (rc == 0 && j-- > 0) {
    work[j + 1] = '/';
    work[j] = '<';
    const FAT_CHAR *variant = work + j;
    size_t variant_length;
    uint32_t variant_hash = symbol_hash(variant, &variant_length);
    rc = make_symbol(map, variant, variant_length, variant_hash, companion, &companion);
  }
  vantle_free(work);
  *id = rc == 0 ? companion : NO_LABEL;
  return rc;
}

bool report_null(const void *pointer, const char *function) {
  if (pointer != nullptr) return false;
  report_error("Unexpected NULL pointer in %s.", function);
  return true;
}

bool legal_id_p(const SYMBOL_MAP *map, uint32_t id) { return id < map->count; }

// Names the upper id when it is illegal, else the lower one. The callers have found at least one
// of the two illegal.
void report_illegal_id(uint32_t upper, uint32_t lower, const SYMBOL_MAP *map) {
  report_error("%d is not a legal symbol id", static_cast<int>(legal_id_p(map, upper) ? lower : upper));
}

// Reports and nothing more: the callers carry on and still hand out an id. Without a message
// stream the member is given by number instead of by name.
void tuple_constituent_error(uint32_t member) {
  FILE *stream = message_stream();
  if (stream == nullptr) {
    report_error("%d: Tuple as a tuple constituent in %s (%d)", static_cast<int>(member), "TUPLE_ERROR",
                 static_cast<int>(member));
    return;
  }
  print_label(member, stream, 1);
  fsm_fprintf(stream, ": Tuple as a tuple constituent in %s (%d)", "TUPLE_ERROR", static_cast<int>(member));
  flush_message_stream(deliver_error);
}

void flags_on_both_sides_error(uint32_t pair) {
  FILE *stream = message_stream();
  if (stream == nullptr) return;
  fsm_fprintf(stream, "Label '");
  print_label(pair, stream, 0);
  fsm_fprintf(stream, "' is illegal: flag diacritics  on both sides of the symbol pair.");
  flush_message_stream(deliver_error);
}

// A one-byte name that a map with the built-ins gives without lookup.
inline bool builtin_byte_p(const SYMBOL_MAP *map, unsigned byte) {
  return byte >= 2 && byte <= 127 && map->ascii_ids;
}

}  // namespace

// ---------------------------------------------------------------------------
// Maps.

SYMBOL_MAP *make_symbol_map(const char *name, int capacity) {
  // A negative capacity is taken as 0; such a map gets its items array when its first label is
  // entered.
  if (capacity < 0) capacity = 0;
  auto *map = static_cast<SYMBOL_MAP *>(vantle_calloc(1, sizeof(SYMBOL_MAP), "MAKE_SYMBOL_MAP"));
  map->name = vantle_strdup(name != nullptr ? name : "", "MAKE_SYMBOL_MAP");
  table_init(&map->table, table_size_for(std::min(static_cast<uint32_t>(capacity), kFirstIndexCapacity)));
  map->highest_index = static_cast<int64_t>(capacity) - 1;
  map->growth_step = static_cast<uint32_t>(capacity);
  if (capacity > 0)
    map->items = static_cast<LABEL **>(vantle_calloc(static_cast<size_t>(capacity), sizeof(LABEL *),
                                                     "MAKE_SYMBOL_MAP"));
  // Until ATTRIBUTE_MAP is set, a new map is not linked into the list. The walk from last_map
  // finds the true end even if maps were appended behind it by other means.
  if (ATTRIBUTE_MAP != nullptr) {
    if (last_map == nullptr) last_map = ATTRIBUTE_MAP;
    while (last_map->next != nullptr) last_map = last_map->next;
    last_map->next = map;
    last_map = map;
  }
  return map;
}

int set_label_map(SYMBOL_MAP *map) {
  if (map == nullptr) {
    vantle::make_label_map_current(DEFAULT_MAP);
    return 0;
  }
  // The search begins at DEFAULT_MAP, so a map that stands before it in the list cannot be made
  // current this way, and with no Default map each non-null argument ends in the warning.
  for (SYMBOL_MAP *m = DEFAULT_MAP; m != nullptr; m = m->next) {
    if (m == map) {
      vantle::make_label_map_current(map);
      return 0;
    }
  }
  report_warning("Cannot set label map to a non-existing label map.");
  return 1;
}

void init_flag_maps(void) {
  static const FAT_CHAR empty[1] = {0};
  uint32_t id;
  // Expects ATTRIBUTE_MAP to be null: the first map is then made unlinked and becomes the head,
  // and the Value map is appended to it.
  ATTRIBUTE_MAP = make_symbol_map("Attribute", 10);
  last_map = ATTRIBUTE_MAP;
  // The empty name is entered first in both maps, so it has id 0 there.
  intern_symbol_in_map(empty, ATTRIBUTE_MAP, &id);
  VALUE_MAP = make_symbol_map("Value", 50);
  intern_symbol_in_map(empty, VALUE_MAP, &id);
}

int intern_symbol(uint32_t *id, FAT_STRING name) {
  if (report_null(id, "intern_symbol")) return 1;
  *id = NO_LABEL;
  if (report_null(name, "intern_symbol") || report_null(LABEL_MAP, "intern_symbol")) return 1;
  // Recoding works on the caller's own string, which therefore has to be writable and may come
  // back changed.
  if (fsm_settings.recode_cp1252) recode_cp1252_fat(name);
  // The empty name is EPSILON by definition and is not looked up in the map.
  if (name[0] == 0) {
    *id = EPSILON;
    return 0;
  }
  return intern_symbol_aux(LABEL_MAP, name, id);
}

// The bare form for names that are just keys: the empty name is an ordinary entry, nothing is
// recoded, and no tag, flag or text fields are set, even when the name looks like a tag.
int intern_symbol_in_map(const FAT_CHAR *name, SYMBOL_MAP *map, uint32_t *id) {
  if (report_null(id, "intern_symbol_in_map")) return 1;
  *id = NO_LABEL;
  if (report_null(name, "intern_symbol_in_map") || report_null(map, "intern_symbol_in_map")) return 1;
  size_t length;
  uint32_t hash = symbol_hash(name, &length);
  uint32_t found = find_symbol(map, name, hash);
  if (found != NO_LABEL) {
    *id = found;
    return 0;
  }
  LABEL *label = new_symbol_label(map, name, length);
  int rc = enter_label(map, label, hash);
  if (rc == 0) *id = label->id;
  return rc;
}

int intern_thin_symbol(uint32_t *id, const char *bytes) {
  if (report_null(id, "intern_thin_symbol")) return 1;
  *id = NO_LABEL;
  if (report_null(bytes, "intern_thin_symbol") || report_null(LABEL_MAP, "intern_thin_symbol")) return 1;
  auto first = static_cast<unsigned char>(bytes[0]);
  if (first == 0) {
    *id = EPSILON;
    return 0;
  }
  // A lone ASCII character needs neither decoding nor hashing where the built-ins are present: "A"
  // gives id 65 at once.
  if (bytes[1] == 0 && builtin_byte_p(LABEL_MAP, first)) {
    *id = first;
    return 0;
  }
  FAT_STRING fat = fsm_context.in_encoding == CHAR_ENC_UTF_8 ? utf8_to_fat_shared(bytes)
                                                             : thin_to_fat_shared(bytes);
  // A new label takes its own copy of the name, so the converter's shared string is not needed
  // after this call.
  return intern_symbol(id, fat);
}

int intern_utf8_symbol(uint32_t *id, const char *bytes) {
  if (report_null(id, "intern_utf8_symbol")) return 1;
  *id = NO_LABEL;
  if (report_null(bytes, "intern_utf8_symbol") || report_null(LABEL_MAP, "intern_utf8_symbol")) return 1;
  auto first = static_cast<unsigned char>(bytes[0]);
  if (first == 0) {
    *id = EPSILON;
    return 0;
  }
  if (bytes[1] == 0 && builtin_byte_p(LABEL_MAP, first)) {
    *id = first;
    return 0;
  }
  // The first character must be a complete, legal sequence.
  int sequence = first < 0xC0 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : first < 0xF8 ? 4 : first < 0xFC ? 5 : 6;
  // strnlen keeps the legality test from reading past the terminator: a lead byte 0xE2 asks for
  // three bytes, and a string that ends after two counts as incomplete.
  bool complete = strnlen(bytes, static_cast<size_t>(sequence)) == static_cast<size_t>(sequence);
  bool legal = complete && utf8_legal_p(reinterpret_cast<const unsigned char *>(bytes), sequence);
  int rc = intern_symbol(id, utf8_to_fat_shared(bytes));
  // An illegal first character still gets interned as the decoder gave it and *id is set, yet the
  // result is 1; callers must go by the return value, not by the id.
  return rc != 0 || !legal ? 1 : 0;
}

int intern_latin1_byte(int byte, uint32_t *id) {
  if (report_null(id, "intern_latin1_byte")) return 1;
  *id = NO_LABEL;
  if (report_null(LABEL_MAP, "intern_latin1_byte")) return 1;
  // The cast brings a byte passed as a negative char back into range: -23 becomes 233.
  auto value = static_cast<unsigned char>(byte);
  if (value == 0) {
    *id = EPSILON;
    return 0;
  }
  if (builtin_byte_p(LABEL_MAP, value)) {
    *id = value;
    return 0;
  }
  // The byte is a Latin-1 character whatever the input encoding;
  // intern_symbol recodes 0x80-0x9F when recode-cp1252 is ON.
  FAT_CHAR name[2] = {value, 0};
  return intern_symbol(id, name);
}

int intern_special_symbol(const char *bytes, uint32_t *id) {
  int rc = intern_thin_symbol(id, bytes);
  if (rc != 0) return rc;
  // Changes the label in place, so a symbol that was interned earlier becomes special too, for
  // each user of this map. OTHER goes on consuming input.
  LABEL *label = LABEL_MAP->items[*id];
  label->plain = 0;
  label->text_symbol = 0;
  if (*id != OTHER) label->consumes_input = 0;
  return 0;
}

// Interns the pair as a record of its own even when both sides are equal; intern_label_pair is the
// entry that reduces such pairs to the symbol.
int intern_pair_record(uint32_t upper, uint32_t lower, uint32_t *id) {
  if (report_null(id, "intern_pair_record")) return 1;
  *id = NO_LABEL;
  SYMBOL_MAP *map = LABEL_MAP;
  if (report_null(map, "intern_pair_record")) return 1;
  if (!legal_id_p(map, upper) || !legal_id_p(map, lower)) {
    report_illegal_id(upper, lower, map);
    return 1;
  }
  const uint32_t ids[2] = {upper, lower};
  uint32_t hash = tuple_hash(ids, 2);
  uint32_t found = find_tuple(map, ids, 2, hash);
  if (found != NO_LABEL) {
    *id = found;
    return 0;
  }
  // Checked for a new pair only, so a pair that exists already is returned without repeating the
  // message.
  for (uint32_t side : ids)
    if (map->items[side]->arity > 1) tuple_constituent_error(side);
  LABEL *label = new_tuple_label(map, ids, 2);
  int rc = enter_label(map, label, hash);
  if (rc != 0) return rc;
  *id = label->id;
  // Comes after the pair is entered because the message prints it by its id. The pair stays in the
  // map and the call still succeeds.
  if (map->items[upper]->flag != nullptr && map->items[lower]->flag != nullptr) flags_on_both_sides_error(*id);
  return 0;
}

int intern_label_pair(uint32_t upper, uint32_t lower, uint32_t *id) {
  if (report_null(id, "intern_label_pair")) return 1;
  *id = NO_LABEL;
  SYMBOL_MAP *map = LABEL_MAP;
  if (report_null(map, "intern_label_pair")) return 1;
  if (!legal_id_p(map, upper) || !legal_id_p(map, lower)) {
    report_illegal_id(upper, lower, map);
    return 1;
  }
  // An identity pair is the symbol itself: (97, 97) gives 97, whereas (97, 98) gets a pair record.
  // OTHER is left out, so OTHER alone and OTHER on both sides remain two different labels; list
  // and insert flags likewise keep their pair record.
  if (upper == lower && upper != OTHER) {
    const LABEL *label = map->items[upper];
    const int kind = flag_action_kind(label->flag);
    if (kind != FLAG_KIND_LIST && kind != FLAG_KIND_INSERT) {
      if (label->arity > 1) tuple_constituent_error(upper);
      *id = upper;
      return 0;
    }
  }
  return intern_pair_record(upper, lower, id);
}

int intern_tuple(int arity, uint32_t *id, const uint32_t *ids) {
  if (report_null(id, "intern_tuple")) return 1;
  *id = NO_LABEL;
  SYMBOL_MAP *map = LABEL_MAP;
  if (report_null(ids, "intern_tuple") || report_null(map, "intern_tuple")) return 1;
  // The upper limit is what the label's 16-bit arity field can hold.
  if (arity < 1 || arity > 0xffff) {
    report_error("intern_tuple: Bad arity %d", arity);
    return 1;
  }
  // Each member is checked before anything is made, because the lines below index items with them.
  for (int i = 0; i < arity; i++) {
    if (!legal_id_p(map, ids[i])) {
      report_error("%d is not a legal symbol id", static_cast<int>(ids[i]));
      return 1;
    }
  }
  // A one-tuple is its only member.
  if (arity == 1) {
    *id = ids[0];
    return 0;
  }
  for (int i = 0; i < arity; i++)
    if (map->items[ids[i]]->arity > 1) tuple_constituent_error(ids[i]);
  auto n = static_cast<uint32_t>(arity);
  // Pairs use the same hash and search as intern_pair_record, so {97, 98} gives the same id
  // through either. Equal members are not reduced here: {97, 97} gets a pair record.
  uint32_t hash = tuple_hash(ids, n);
  uint32_t found = find_tuple(map, ids, n, hash);
  if (found != NO_LABEL) {
    *id = found;
    return 0;
  }
  LABEL *label = new_tuple_label(map, ids, n);
  int rc = enter_label(map, label, hash);
  if (rc == 0) *id = label->id;
  return rc;
}

// Interns the pair if it is new, so this is not a pure lookup and may grow the map. Every failure
// comes back as NO_LABEL.
uint32_t label_pair_id(uint32_t upper, uint32_t lower) {
  SYMBOL_MAP *map = LABEL_MAP;
  if (report_null(map, "label_pair_id")) return NO_LABEL;
  if (!legal_id_p(map, upper) || !legal_id_p(map, lower)) {
    report_illegal_id(upper, lower, map);
    return NO_LABEL;
  }
  uint32_t id;
  return intern_label_pair(upper, lower, &id) == 0 ? id : NO_LABEL;
}

// Enters the label without searching for it first: the caller must know it is absent, since a
// duplicate would get a second id while lookups return just one of the two. The map keeps the
// pointer and does not free the label, though it does free its flag record, so the label has to
// live as long as the map.
int intern_new_symbol(LABEL *label, SYMBOL_MAP *map) {
  if (report_null(label, "intern_new_symbol") || report_null(map, "intern_new_symbol")) return 1;
  return enter_label(map, label, label_hash(label));
}

int new_symbols_flag_p(void) { return new_symbols_flag; }

void clear_new_symbols_flag(void) { new_symbols_flag = 0; }

// ---------------------------------------------------------------------------
// Lookup.

int lookup_label_in_map(const LABEL_KEY *key, SYMBOL_MAP *map, uint32_t *id) {
  if (report_null(id, "lookup_label_in_map")) return LABEL_NOT_FOUND;
  *id = DUMMY_SYMBOL;
  if (report_null(key, "lookup_label_in_map") || report_null(map, "lookup_label_in_map")) return LABEL_NOT_FOUND;
  uint32_t found = NO_LABEL;
  // A key with arity 1 is searched by name and a larger one by its ids; a key whose needed pointer
  // is null, or whose arity is 0, counts as not found.
  if (key->arity == 1) {
    if (key->name != nullptr) {
      size_t length;
      found = find_symbol(map, key->name, symbol_hash(key->name, &length));
    }
  } else if (key->arity > 1 && key->ids != nullptr) {
    found = find_tuple(map, key->ids, key->arity, tuple_hash(key->ids, key->arity));
  }
  if (found == NO_LABEL) return LABEL_NOT_FOUND;
  *id = found;
  return 0;
}

int lookup_label(const LABEL_KEY *key, uint32_t *id) {
  if (report_null(id, "lookup_label")) return LABEL_NOT_FOUND;
  *id = NO_LABEL;
  if (report_null(LABEL_MAP, "lookup_label")) return LABEL_NOT_FOUND;
  int rc = lookup_label_in_map(key, LABEL_MAP, id);
  // Replaces the DUMMY_SYMBOL that lookup_label_in_map leaves on a miss, so the two functions
  // differ in what *id holds after a failure.
  if (rc != 0) *id = NO_LABEL;
  return rc;
}

// A pure search: unlike intern_symbol it neither recodes the name nor turns an empty one into
// EPSILON, so the empty name is found only if the map holds it.
int find_symbol_id(const FAT_CHAR *name, uint32_t *id) {
  if (report_null(id, "find_symbol_id")) return LABEL_NOT_FOUND;
  *id = NO_LABEL;
  if (report_null(name, "find_symbol_id") || report_null(LABEL_MAP, "find_symbol_id")) return LABEL_NOT_FOUND;
  size_t length;
  uint32_t found = find_symbol(LABEL_MAP, name, symbol_hash(name, &length));
  if (found == NO_LABEL) return LABEL_NOT_FOUND;
  *id = found;
  return 0;
}

// ---------------------------------------------------------------------------
// Projections and tests.

uint32_t upper_id(uint32_t id) {
  const SYMBOL_MAP *map = LABEL_MAP;
  // Ids the map does not know, NO_LABEL among them, pass through unchanged. The current map itself
  // must not be null.
  if (id >= map->count) return id;
  const LABEL *label = map->items[id];
  return label->arity == 1 ? id : label->tuple->ids[0];
}

uint32_t lower_id(uint32_t id) {
  const SYMBOL_MAP *map = LABEL_MAP;
  if (id >= map->count) return id;
  const LABEL *label = map->items[id];
  // For tuples longer than a pair this is the second member, not the last.
  return label->arity == 1 ? id : label->tuple->ids[1];
}

void update_match_tables(void) {
  SYMBOL_MAP *map = LABEL_MAP;
  // Even with nothing to add, the current pointers are set again.
  if (map == nullptr || map->matched == map->count) {
    vantle::make_label_map_current(map);
    return;
  }
  // Doubles, or goes straight to the count when that is more: from 100, a count of 150 gives 200
  // and a count of 250 gives 250.
  if (map->match_capacity < map->count) {
    uint32_t capacity = map->match_capacity * 2;
    if (capacity < map->count) capacity = map->count;
    map->upper_match = static_cast<uint32_t *>(
        vantle_realloc(map->upper_match, capacity * sizeof(uint32_t), "UPDATE_MATCH_TABLES"));
    map->lower_match = static_cast<uint32_t *>(
        vantle_realloc(map->lower_match, capacity * sizeof(uint32_t), "UPDATE_MATCH_TABLES"));
    map->match_capacity = capacity;
  }
  // Only ids added since the last call are filled, as the sides of a label do not change. A symbol
  // stands for itself on both sides. Labels interned after this call are not covered until the
  // next one.
  for (uint32_t id = map->matched; id < map->count; id++) {
    const LABEL *label = map->items[id];
    map->upper_match[id] = label->arity == 1 ? id : label->tuple->ids[0];
    map->lower_match[id] = label->arity == 1 ? id : label->tuple->ids[1];
  }
  map->matched = map->count;
  vantle::make_label_map_current(map);
}

// The range test relies on the ids from BOUNDARY_SYMBOL to NON_RIGHT_CONTEXT_SYMBOL being
// consecutive with nothing else between them.
int special_symbol_p(uint32_t id) {
  return id == OTHER || id == VECTOR_EPSILON || id == DET_EPSILON ||
         (id >= BOUNDARY_SYMBOL && id <= NON_RIGHT_CONTEXT_SYMBOL);
}

int tag_name_p(const FAT_CHAR *name) {
  // "<ab>" is a tag; "<a>" is too short, and "<=ab>" is ruled out by its second character. Because
  // name[0] is tested first, name[1] is at most the terminator.
  if (name == nullptr || name[0] != '<' || name[1] == '=' || name[1] == 0) return 0;
  size_t length = fat_length(name);
  return length >= 4 && name[length - 1] == '>';
}

int latin1_symbol_p(uint32_t id) {
  const SYMBOL_MAP *map = LABEL_MAP;
  if (map == nullptr || id >= map->count) return 0;
  const LABEL *label = map->items[id];
  // The two latin1 functions hand each other the kind of label they do not treat; each tests the
  // arity first, so the calls cannot go round in circles.
  if (label->arity != 1) return latin1_label_p(id);
  for (const FAT_CHAR *p = label->name; *p != 0; p++)
    if (*p > 255) return 0;
  return 1;
}

int latin1_label_p(uint32_t id) {
  const SYMBOL_MAP *map = LABEL_MAP;
  if (map == nullptr || id >= map->count) return 0;
  const LABEL *label = map->items[id];
  if (label->arity == 1) return latin1_symbol_p(id);
  for (uint32_t i = 0; i < label->arity; i++) {
    uint32_t side = label->tuple->ids[i];
    // A member that is itself a tuple makes the answer 0 and is not searched further.
    if (side >= map->count || map->items[side]->arity != 1 || !latin1_symbol_p(side)) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Key functions.

namespace {

// k must lie between 1 and 31, because a shift by 32 is undefined; the calls below use 4 to 25.
inline uint32_t rotate(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

inline void lookup3_mix(uint32_t &a, uint32_t &b, uint32_t &c) {
  a -= c; a ^= rotate(c, 4);  c += b;
  b -= a; b ^= rotate(a, 6);  a += c;
  c -= b; c ^= rotate(b, 8);  b += a;
  a -= c; a ^= rotate(c, 16); c += b;
  b -= a; b ^= rotate(a, 19); a += c;
  c -= b; c ^= rotate(b, 4);  b += a;
}

inline void lookup3_final(uint32_t &a, uint32_t &b, uint32_t &c) {
  c ^= b; c -= rotate(b, 14);
  a ^= c; a -= rotate(c, 11);
  b ^= a; b -= rotate(a, 25);
  c ^= b; c -= rotate(b, 16);
  a ^= c; a -= rotate(c, 4);
  b ^= a; b -= rotate(a, 14);
  c ^= b; c -= rotate(b, 24);
}

}  // namespace

uint32_t hash_fat_string(const FAT_CHAR *k, size_t length) {
  uint32_t a, b, c;
  a = b = c = 0xdeadbeef + (static_cast<uint32_t>(length) << 2) + 101;
  // Takes three code points a round but leaves the last one to three for the switch: length 7 goes
  // to 4, then 1, and ends in case 1, while length 6 goes to 3 and ends in case 3. Length 0
  // returns the starting value unmixed.
  while (length > 3) {
    a += k[0];
    b += k[1];
    c += k[2];
    lookup3_mix(a, b, c);
    length -= 3;
    k += 3;
  }
  switch (length) {
    case 3: c += k[2]; [[fallthrough]];
    case 2: b += k[1]; [[fallthrough]];
    case 1:
      a += k[0];
      lookup3_final(a, b, c);
      break;
    default: break;
  }
  return c;
}

uint32_t hash_fat_name(const void *fat_string) {
  const auto *fat = static_cast<const FAT_CHAR *>(fat_string);
  return hash_fat_string(fat, fat_length(fat));
}

uint32_t hash_id_tuple(const uint32_t *ids, int arity) {
  uint32_t h = 58;
  for (int i = 0; i < arity; i++) {
    // Shifts by the width of each id, then adds it: {1, 2} goes from 58 to 117 to 470. An id of 0
    // has width 0 and leaves the hash as it was. The shift is done in 64 bits because the width
    // can reach 32.
    int bits = std::bit_width(ids[i]);
    h = static_cast<uint32_t>((static_cast<uint64_t>(h) << bits) + ids[i]);
  }
  return h;
}

// Fits compare_labels: labels that compare equal have the same arity and the same name or ids, and
// so the same hash.
uint32_t hash_label(const void *label_pointer) {
  const auto *label = static_cast<const LABEL *>(label_pointer);
  if (label->arity == 1) return hash_fat_name(label->name);
  return hash_id_tuple(label->tuple->ids, label->arity);
}

int compare_labels(const void *a_pointer, const void *b_pointer) {
  const auto *a = static_cast<const LABEL *>(a_pointer);
  const auto *b = static_cast<const LABEL *>(b_pointer);
  // Symbols sort before tuples and shorter tuples before longer ones; name or ids decide only
  // between labels of equal arity, as each kind has its own field to read.
  if (a->arity != b->arity) return static_cast<int>(a->arity) - static_cast<int>(b->arity);
  if (a->arity == 1) return fat_strcmp(a->name, b->name);
  return compare_id_tuples(a->tuple->ids, b->tuple->ids, a->arity);
}

int compare_id_tuples(const uint32_t *a, const uint32_t *b, int n) {
  for (int i = 0; i < n; i++)
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  return 0;
}

void vantle::free_label_maps() {
  // ATTRIBUTE_MAP heads the list when it exists, so it needs no entry among the loose maps below.
  SYMBOL_MAP *first = ATTRIBUTE_MAP != nullptr ? ATTRIBUTE_MAP : DEFAULT_MAP;
  auto free_map = [](SYMBOL_MAP *map) {
    // Flag records are separate allocations and must be freed while the labels can still be read;
    // labels, names and tuples go with the store blocks.
    for (uint32_t id = 0; id < map->count; id++) {
      LABEL *label = map->items != nullptr ? map->items[id] : nullptr;
      if (label != nullptr && label->flag != nullptr) vantle_free(label->flag);
    }
    for (LABEL_STORE_BLOCK *block = map->store; block != nullptr;) {
      LABEL_STORE_BLOCK *older = block->next;
      vantle_free(block);
      block = older;
    }
    vantle_free(map->table.slots);
    vantle_free(map->items);
    vantle_free(map->upper_match);
    vantle_free(map->lower_match);
    vantle_free(map->name);
    vantle_free(map);
  };
  // The maps of the list, then any of the named ones that was not on it.
  SYMBOL_MAP *loose[3] = {DEFAULT_MAP, VALUE_MAP, LABEL_MAP};
  for (SYMBOL_MAP *map = first; map != nullptr;) {
    SYMBOL_MAP *next = map->next;
    // Clears each named pointer to a map that is about to be freed, so that the second pass does
    // not free it again. The next pointer was read before for the same reason: the record is gone
    // afterwards.
    for (SYMBOL_MAP *&l : loose)
      if (l == map) l = nullptr;
    free_map(map);
    map = next;
  }
  for (int i = 0; i < 3; i++) {
    SYMBOL_MAP *map = loose[i];
    if (map == nullptr) continue;
    // Two of the named pointers may mean the same unlisted map, for instance when the current map
    // is the Default one.
    for (int j = i + 1; j < 3; j++)
      if (loose[j] == map) loose[j] = nullptr;
    free_map(map);
  }
  // Also drops the two match pointers, which would otherwise point into freed arrays. With
  // last_map null as well, make_symbol_map and init_flag_maps can start a new list.
  vantle::make_label_map_current(nullptr);
  DEFAULT_MAP = nullptr;
  ATTRIBUTE_MAP = nullptr;
  VALUE_MAP = nullptr;
  last_map = nullptr;
}
