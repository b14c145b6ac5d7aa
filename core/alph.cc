/*
 * Keeps sets of label ids in one of two forms and uses them to work out which symbols a network
 * has. In binary form the slot numbered by an id is 1 when the id is a member; in label form the
 * items are the ids themselves. Records and item vectors come from heaps kept by cell size. One
 * shared position table speeds up additions to the label-form set filled last, so code that moves
 * or replaces items must keep it in step. On top of the sets, the network functions derive sigma
 * and labels, decide whether networks can share a label map, and renumber arcs.
 */
#include "core/alph.h"

#include <cstddef>
#include <cstring>

#include "core/internal/release.h"
#include "core/compact_net.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "core/sigma_prop.h"
#include "core/vector_state.h"

// When nonzero, a pair label enters a sigma as one id; when zero, the ids of its sides are entered
// instead.
int32_t PAIR_SIGMA = 0;

namespace {

constexpr int32_t kMaxItems = 0xffffff;  // largest item vector a length may ask for

// Slot 0 holds the "Alphabets" heap, slot k (2 ... MAX_LV) the vectors of
// 2^k words, made on first need.
HEAP *alph_heaps[MAX_LV + 1];

// A cell of heap lg is 4 << lg bytes, that is 2^lg words of 32 bits: lg 3 gives 32 bytes for 8
// ids.
HEAP *vector_heap(int lg) {
  if (alph_heaps[lg] == nullptr) alph_heaps[lg] = init_heap(4u << lg, 8, "Label vectors");
  return alph_heaps[lg];
}

// Gives -1 for anything that is not a positive power of two. For 8, 8 & 7 is 0 and the result is
// 3; for 12, 12 & 11 is 8 and the result is -1.
int exact_log2(int32_t max) {
  if (max <= 0 || (max & (max - 1)) != 0) return -1;
  int lg = 0;
  while ((1 << lg) < max) lg++;
  return lg;
}

// Returns zeroed storage with the capacity rounded up to a power of two, at least 4: length 5 gets
// 8 slots. The result is null with capacity 0 both for a length of zero or less and after a
// reported refusal.
uint32_t *new_items(int32_t length, int32_t *capacity, const char *tag) {
  *capacity = 0;
  if (length <= 0) return nullptr;
  if (length > kMaxItems) {
    report_error("make_alph_items: Alphabet length (%d) exceeds MAX_LABEL (%d)", length,
                 static_cast<int>(MAX_LABEL));
    return nullptr;
  }
  int lg = 2;
  while ((1 << lg) < length) lg++;
  // Has to come before vector_heap, which uses lg as an index into alph_heaps.
  if (lg > MAX_LV) {
    report_error("make_alph_items: lg(max) exceeds MAX_LV, len=%d", length);
    return nullptr;
  }
  HEAP *heap = vector_heap(lg);
  // Read before cell_alloc, which may take the cell off the free list. A recycled cell still holds
  // old contents, and binary alphabets need unset slots to be 0.
  const bool recycled = heap->free_list != nullptr;  // else a cell of a zero-filled block
  auto *items = static_cast<uint32_t *>(cell_alloc(heap));
  if (items == nullptr) not_enough_memory(tag);
  if (recycled) memset(items, 0, 4u << lg);
  *capacity = 1 << lg;
  return items;
}

// The heap is found from max alone, so an alphabet's max must stay exactly the capacity new_items
// gave. Its len may shrink freely.
void release_items(uint32_t *items, int32_t max) {
  if (items == nullptr) return;
  int lg = exact_log2(max);
  if (lg < 2 || lg > MAX_LV || alph_heaps[lg] == nullptr) {
    report_error("free_alph_items: Illegal ALPH_max");
    return;
  }
  free_cell(alph_heaps[lg], items);
}

// NO_LABEL marks an empty entry, as in alph_inverse_map, and so does not count as a member.
bool valid_id(uint32_t id) { return id < NO_LABEL; }

// Highest member of either form, or -1.
int64_t highest_member(const ALPH *alph) {
  // The result is 64 bits wide so that -1 for an empty set cannot be confused with an id.
  if (alph == nullptr || alph->items == nullptr) return -1;
  if (alph->type == ALPH_BINARY_FORM) {
    for (int32_t i = alph->len - 1; i >= 0; i--)
      if (alph->items[i] != 0) return i;
    return -1;
  }
  // A label-form list need not be sorted, so the whole list is looked at.
  int64_t highest = -1;
  for (int32_t i = 0; i < alph->len; i++) {
    uint32_t id = alph->items[i];
    if (valid_id(id) && id > highest) highest = id;
  }
  return highest;
}

bool has_members(const ALPH *alph) {
  if (alph == nullptr || alph->items == nullptr) return false;
  // In binary form len may run past the last member, so a positive len alone proves nothing.
  if (alph->type == ALPH_BINARY_FORM) return highest_member(alph) >= 0;
  for (int32_t i = 0; i < alph->len; i++)
    if (valid_id(alph->items[i])) return true;
  return false;
}

// Calls visit(id) for every member, in order.
template <typename Visit>
void for_each_member(const ALPH *alph, Visit visit) {
  // The items pointer and length are read once. The visitor must not resize or free the alphabet
  // being walked; sigma_add_alph makes a copy for that reason.
  if (alph == nullptr || alph->items == nullptr) return;
  const int32_t len = alph->len;
  const uint32_t *items = alph->items;
  if (alph->type == ALPH_BINARY_FORM) {
    for (int32_t i = 0; i < len; i++)
      if (items[i] != 0) visit(static_cast<uint32_t>(i));
  } else {
    for (int32_t i = 0; i < len; i++)
      if (valid_id(items[i])) visit(items[i]);
  }
}

// An id without a label record counts as a single symbol.
int label_arity(uint32_t id) {
  const LABEL *label = find_label(id);
  return label == nullptr ? 1 : label->arity;
}

// ---------------------------------------------------------------------
// Position table of the label-form alphabet filled last: positions maps
// each listed id to its place in the list. The table is kept
// for one alphabet at a time and checked against it on every use; moving
// on to another alphabet costs one pass over that alphabet's list.

struct LabelFormIndex {
  const ALPH *alph;                          // the alphabet indexed, or null
  const uint32_t *items;                     // its items when last seen
  int32_t len;                               // its len when last seen
  vantle::StampedTable<uint32_t> positions;  // label id -> position in the list
};

// constinit makes the compiler refuse an initializer that would need to run at start-up, so the
// table is ready before any dynamic initialization.
constinit LabelFormIndex label_index = {nullptr, nullptr, 0, vantle::StampedTable<uint32_t>("MAKE_ALPH")};

// Drops only the link to the alphabet; the old positions stay until index_rebuild clears them. It
// is needed whenever items are freed or reordered, since the heaps can hand the same address out
// again.
void index_forget(const ALPH *alph) {
  if (label_index.alph == alph) label_index.alph = nullptr;
}

int64_t index_position(uint32_t id) {
  const uint32_t *position = label_index.positions.find(id);
  return position == nullptr ? -1 : static_cast<int64_t>(*position);
}

// The index describes alph as it is now: same record, items and len, and
// its last entry is where the index has it.
bool index_valid(const ALPH *alph) {
  // A cheap test that takes the same time for any length. It notices new storage, a new length or
  // a changed last entry, but not a change further up the list, which is why callers check a found
  // position against the list.
  if (label_index.alph != alph || alph->items != label_index.items || alph->len != label_index.len ||
      alph->type != ALPH_LABEL_FORM || !alph->live)
    return false;
  if (alph->len == 0) return true;
  uint32_t last = alph->items[alph->len - 1];
  return index_position(last) == alph->len - 1;
}

// Entries equal to NO_LABEL are left out, so they are not reported as listed.
void index_rebuild(const ALPH *alph) {
  label_index.positions.clear();
  for (int32_t i = 0; i < alph->len; i++) {
    uint32_t id = alph->items[i];
    if (valid_id(id)) label_index.positions.insert(id, static_cast<uint32_t>(i));
  }
  label_index.alph = alph;
  label_index.items = alph->items;
  label_index.len = alph->len;
}

// Is id listed in alph (label form)? Positive answers are checked against
// the list; a failed check means the list changed in place and the index
// is built again.
bool index_listed(const ALPH *alph, uint32_t id) {
  if (!index_valid(alph)) index_rebuild(alph);
  int64_t position = index_position(id);
  if (position < 0) return false;
  if (position < alph->len && alph->items[position] == id) return true;
  index_rebuild(alph);
  position = index_position(id);
  return position >= 0;
}

void append_label(ALPH *alph, uint32_t id) {
  int32_t position = alph->len;
  // Storage grows to the next power of two, so a growing list is copied at lengths 4, 8, 16 and so
  // on, not at each addition.
  adjust_alph_size(alph, position + 1);
  if (alph->len != position + 1) return;  // could not grow (reported)
  alph->items[position] = id;
}

const char *map_name(const SYMBOL_MAP *map) { return map != nullptr && map->name != nullptr ? map->name : ""; }

bool builtin_only(const ALPH *alph, const SYMBOL_MAP *map) {
  // Built-in ids are the ones below builtin_count, so in binary form the highest member decides.
  // With a count of 3, {0, 2} passes and {0, 3} does not. A null map has no built-ins, and only an
  // alphabet without members passes.
  const int64_t builtin = map == nullptr ? 0 : map->builtin_count;
  if (alph == nullptr) return true;
  if (alph->type == ALPH_BINARY_FORM) return highest_member(alph) < builtin;
  for (int32_t i = 0; i < alph->len; i++)
    if (valid_id(alph->items[i]) && alph->items[i] >= builtin) return false;
  return true;
}

// A network's symbols are all built-ins of map (judged by its sigma, or by
// its labels when it has no sigma yet).
bool net_builtin_only(const NETWORK *net, const SYMBOL_MAP *map) {
  return builtin_only(net->sigma != nullptr ? net->sigma : net->labels, map);
}

// A network may change maps when its ids mean the same in both: every id is
// a built-in of its own map and of the other one. A map without built-ins
// shares no ids with any other map.
bool can_move_to(const NETWORK *net, const SYMBOL_MAP *map) {
  return net_builtin_only(net, net->label_map) && net_builtin_only(net, map);
}

// Calls visit(label) for every arc of the network: the arc lists of
// ordinary states and the filled positions of vectorized ones. States whose
// arcs are still to be computed are passed over.
template <typename Visit>
void for_each_arc_label(const NETWORK *net, Visit visit) {
  // Calls visit once for each arc, so repeated labels come up repeatedly and the visitor has to
  // cope with that.
  if (net->flags & NET_COMPACTED) {
    // Every state reachable from the start, then the arcs of each.
    COMP_CONF conf{};
    make_comp_conf(&conf);
    // A failed set-up visits nothing, but free_comp_conf below still runs, as it does after the
    // breaks inside the loops.
    if (init_comp_conf_net(&conf, net) == 0) {
      COMPACT_STATE *start = comp_conf_start_state(&conf);
      start->flags |= 1;
      walk_compact_net_ctx(start->location, &conf);
      uint32_t count;
      COMPACT_STATE *const *states = comp_conf_states(&conf, &count);
      for (uint32_t i = 0; i < count && !conf.failed; i++) {
        uint32_t position = states[i]->location;
        if (!enter_compact_state(&conf, &position)) break;
        while (read_compact_arc(&conf, &position) > 0) {
          visit(compact_arc_label(&conf));
          if (conf.last_arc) break;
        }
      }
    }
    free_comp_conf(&conf);
    return;
  }
  const bool dense = (net->flags & NET_HAS_ARC_VECTORS) && sigma_member(net->sigma, VECTOR_EPSILON);
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->flags & STATE_VIRTUAL) continue;
    if (state->flags & STATE_VECTORIZED) {
      // Dense vectors keep input ids, not labels; such networks keep their
      // label alphabet.
      if (dense || state->vector == nullptr || net->vectorized_labels == nullptr) continue;
      const ALPH *positions = net->vectorized_labels;
      // Destination p belongs to the label at position p. Taking the smaller count keeps p inside
      // the label list.
      const int32_t count = net->vectorized_label_count < positions->len ? net->vectorized_label_count : positions->len;
      for (int32_t p = 0; p < count; p++)
        if (state->vector->destinations[p] != nullptr) visit(positions->items[p]);
      continue;
    }
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) visit(arc_label(arc));
  }
}

}  // namespace

// ---------------------------------------------------------------------
// Records and storage

void init_alph_heaps(void) {
  // Slot 0 doubles as the sign that set-up is done, so make_alph can call this each time.
  if (alph_heaps[0] != nullptr) return;
  alph_heaps[0] = init_heap(sizeof(ALPH), 4 * 4096 / sizeof(ALPH), "Alphabets");
  heap_set_guard(alph_heaps[0], offsetof(ALPH, live), sizeof(uint8_t));
}

ALPH *make_alph(int type, int32_t len) {
  if (type != ALPH_BINARY_FORM && type != ALPH_LABEL_FORM) report_error("make_alph: Bad type: %d", type);
  if (len > static_cast<int32_t>(MAX_LABEL))
    report_error("make_alph: Cannot allocate alphabet larger than MAX_LABEL, size requested was %d", len);
  init_alph_heaps();
  auto *alph = static_cast<ALPH *>(cell_alloc(alph_heaps[0]));
  if (alph == nullptr) not_enough_memory("MAKE_ALPH");
  int32_t capacity;
  // If the storage is refused, the caller still gets a record, but with len 0. Code that asked for
  // n slots must therefore look at len before it writes.
  alph->items = new_items(len, &capacity, "MAKE_ALPH");
  alph->max = capacity;
  // In label form the new entries hold id 0 until the caller fills them in.
  alph->len = alph->items == nullptr ? 0 : len;
  alph->type = static_cast<uint8_t>(type);
  alph->live = 1;
  return alph;
}

uint32_t *make_alph_items(int32_t length, int32_t *capacity) {
  // A caller that puts these items into an alphabet must store the capacity as its max, because
  // the items are released by that number.
  int32_t ignored;
  return new_items(length, capacity != nullptr ? capacity : &ignored, "MAKE_ALPH");
}

void free_alph_items(ALPH *alph) {
  // The record itself survives as an empty alphabet of the same form and can be filled again.
  if (alph == nullptr || alph->items == nullptr) return;
  index_forget(alph);
  release_items(alph->items, alph->max);
  alph->items = nullptr;
  alph->len = 0;
  alph->max = 0;
}

void free_alph(ALPH *alph) {
  // live is cleared before the cell goes back to its heap, and a record whose live is already
  // clear is passed over.
  if (alph == nullptr || !alph->live) return;
  alph->live = 0;
  free_alph_items(alph);
  // Not a repeat: free_alph_items returns early for an alphabet without items, and the index can
  // describe an empty alphabet too.
  index_forget(alph);
  free_cell(alph_heaps[0], alph);
}

ALPH *copy_alphabet(const ALPH *alph) {
  if (alph == nullptr) return nullptr;
  // Sized by len and not by max, so a copy of 5 items held in 16 slots gets 8 slots.
  ALPH *copy = make_alph(alph->type, alph->items != nullptr ? alph->len : 0);
  if (copy->items != nullptr) memcpy(copy->items, alph->items, static_cast<size_t>(copy->len) * sizeof(uint32_t));
  return copy;
}

ALPH *adjust_alph_size(ALPH *alph, int32_t length) {
  if (alph == nullptr) {
    report_error("adjust_alph_size: argument is NULL");
    return nullptr;
  }
  // Only grows: a length at or below len changes nothing.
  if (alph->len >= length) return alph;
  if (length > alph->max) {
    int32_t capacity;
    uint32_t *items = new_items(length, &capacity, "MAKE_ALPH");
    if (items == nullptr) return alph;  // reported; the alphabet stays as it was
    if (alph->items != nullptr && alph->len > 0)
      memcpy(items, alph->items, static_cast<size_t>(alph->len) * sizeof(uint32_t));
    // The old storage goes only after its items are copied. Pointers taken from alph->items before
    // the call may be stale after it.
    release_items(alph->items, alph->max);
    alph->items = items;
    alph->max = capacity;
  } else {
    // Removals shorten len without clearing what lies behind it, so slots that come back into use
    // must be zeroed here. Fresh storage is zero already.
    memset(alph->items + alph->len, 0, static_cast<size_t>(length - alph->len) * sizeof(uint32_t));
  }
  alph->len = length;
  return alph;
}

ALPH *labels_to_alph(const uint32_t *ids, int32_t count) {
  // Two maxima are kept: highest sizes the result from usable ids, while highest_any also takes in
  // NO_LABEL, for the range check against the label map.
  int64_t highest = -1;
  uint32_t highest_any = 0;
  bool any = false;
  for (int32_t i = 0; ids != nullptr && i < count; i++) {
    if (!any || ids[i] > highest_any) highest_any = ids[i];
    any = true;
    if (valid_id(ids[i]) && ids[i] > highest) highest = ids[i];
  }
  if (any && LABEL_MAP != nullptr && highest_any >= LABEL_MAP->count)
    report_error("labels_to_alph: Bad label id: %d", static_cast<int>(highest_any));
  // The ids {2, 5, 2} give length 6 with slots 2 and 5 set. Without a usable id, highest stays -1
  // and the length is 0.
  ALPH *alph = make_alph(ALPH_BINARY_FORM, static_cast<int32_t>(highest + 1));
  // The test against len also covers the case where the storage was refused and items is null.
  for (int32_t i = 0; ids != nullptr && i < count; i++)
    if (valid_id(ids[i]) && ids[i] < static_cast<uint32_t>(alph->len)) alph->items[ids[i]] = 1;
  return alph;
}

void free_alph_vector(ALPH_VECTOR *vector) {
  if (vector == nullptr) return;
  // Empty slots and alphabets already freed are passed over.
  for (int32_t i = 0; i < vector->len; i++)
    if (vector->alphs[i] != nullptr && vector->alphs[i]->live) free_alph(vector->alphs[i]);
  vantle_free(vector->alphs);
  vantle_free(vector);
}

void start_alph_iterator(ALPH_ITERATOR *iterator, const ALPH *alph) {
  // Takes the items pointer and length as they are now, so the alphabet must not be resized,
  // converted or freed while the iterator is in use.
  iterator->position = 0;
  iterator->size = alph != nullptr && alph->items != nullptr ? alph->len : 0;
  iterator->type = alph != nullptr ? alph->type : ALPH_BINARY_FORM;
  iterator->items = alph != nullptr ? alph->items : nullptr;
}

uint32_t next_alph_item(ALPH_ITERATOR *iterator) {
  if (iterator == nullptr) return NO_LABEL;
  // Entries come back as stored, so a NO_LABEL entry in the list looks like the end to the caller.
  if (iterator->type == ALPH_LABEL_FORM) {
    if (iterator->position < iterator->size) return iterator->items[iterator->position++];
    return NO_LABEL;
  }
  while (iterator->position < iterator->size) {
    int32_t p = iterator->position++;
    if (iterator->items[p] != 0) return static_cast<uint32_t>(p);
  }
  return NO_LABEL;
}

// ---------------------------------------------------------------------
// Form conversions

ALPH *binary_to_label(ALPH *alph) {
  // Converts the record in place, so holders of the pointer see the new form. Counting first
  // allows a single allocation, and the ids come out in ascending order: slots 0, 1, 0, 1 become
  // the list {1, 3}.
  if (alph == nullptr || alph->type == ALPH_LABEL_FORM) return alph;
  int32_t count = 0;
  for (int32_t i = 0; i < alph->len; i++) count += alph->items[i] == 1;
  int32_t capacity;
  uint32_t *items = new_items(count, &capacity, "BINARY_TO_LABEL");
  int32_t n = 0;
  for (int32_t i = 0; i < alph->len && items != nullptr; i++)
    if (alph->items[i] == 1) items[n++] = static_cast<uint32_t>(i);
  // The old items can go only now, since the loop above still reads them.
  release_items(alph->items, alph->max);
  index_forget(alph);
  alph->items = items;
  alph->max = capacity;
  alph->len = n;
  alph->type = ALPH_LABEL_FORM;
  return alph;
}

ALPH *label_to_binary(ALPH *alph) {
  // Converts in place; list order and duplicates are lost. {7, 2, 7} becomes length 8 with slots 2
  // and 7 set.
  if (alph == nullptr || alph->type == ALPH_BINARY_FORM) return alph;
  const int64_t highest = highest_member(alph);
  int32_t capacity = 0;
  uint32_t *items = highest < 0 ? nullptr : new_items(static_cast<int32_t>(highest + 1), &capacity, "LABEL_TO_BINARY");
  for (int32_t i = 0; i < alph->len && items != nullptr; i++)
    if (valid_id(alph->items[i])) items[alph->items[i]] = 1;
  release_items(alph->items, alph->max);
  // The index describes the list that was just released.
  index_forget(alph);
  alph->items = items;
  alph->max = capacity;
  alph->len = items == nullptr ? 0 : static_cast<int32_t>(highest + 1);
  alph->type = ALPH_BINARY_FORM;
  return alph;
}

// ---------------------------------------------------------------------
// Membership and single changes

int sigma_member(const ALPH *alph, uint32_t id) {
  if (alph == nullptr || alph->items == nullptr) return 0;
  // Membership is tested as exactly 1 here and in binary_to_label, but as nonzero in
  // for_each_member. Binary slots must therefore hold only 0 or 1.
  if (alph->type == ALPH_BINARY_FORM) return id < static_cast<uint32_t>(alph->len) && alph->items[id] == 1;
  // A lookup uses the index if it fits but does not rebuild it, so asking about one alphabet does
  // not take the index from another that is being filled. A stale hit falls through to the scan.
  if (index_valid(alph)) {
    int64_t position = index_position(id);
    if (position < 0) return 0;
    if (position < alph->len && alph->items[position] == id) return 1;
  }
  for (int32_t i = 0; i < alph->len; i++)
    if (alph->items[i] == id) return 1;
  return 0;
}

ALPH *sigma_add_to(uint32_t id, ALPH *alph) {
  // EPSILON and NO_LABEL are never entered by this function, so callers can pass the side of a
  // pair without testing it.
  if (alph == nullptr || id == EPSILON || !valid_id(id)) return alph;
  if (alph->type == ALPH_BINARY_FORM) {
    // Adding id 9 to a length of 4 makes the length 10, with slots 4 to 8 zero. The next line
    // tests again because the growth may have been refused.
    if (id >= static_cast<uint32_t>(alph->len)) adjust_alph_size(alph, static_cast<int32_t>(id + 1));
    if (id < static_cast<uint32_t>(alph->len)) alph->items[id] = 1;
    return alph;
  }
  if (index_listed(alph, id)) return alph;
  const int32_t position = alph->len;
  append_label(alph, id);
  // Brings the index up to date by hand after a successful append. Otherwise the changed len would
  // fail index_valid and each addition would rebuild the whole table.
  if (alph->len == position + 1) {
    label_index.positions.set(id, static_cast<uint32_t>(position));
    label_index.items = alph->items;
    label_index.len = alph->len;
  }
  return alph;
}

void sigma_add_label(uint32_t id, ALPH *alph) {
  if (alph == nullptr) return;
  const LABEL *label = find_label(id);
  // An id without a label record is added as it stands, since it has no sides to split into.
  if (PAIR_SIGMA || label == nullptr || label->arity <= 1) {
    sigma_add_to(id, alph);
    return;
  }
  for (int i = 0; i < label->arity; i++) sigma_add_to(label->tuple->ids[i], alph);
}

ALPH *sigma_add_alph(const ALPH *from, ALPH *to) {
  if (to == nullptr) return nullptr;
  // The target ends in binary form whatever it was before.
  label_to_binary(to);
  // Adding the sides of a pair may move the items being walked, so adding an alphabet to itself
  // walks a copy.
  if (from == to) {
    ALPH *copy = copy_alphabet(from);
    for_each_member(copy, [to](uint32_t id) { sigma_add_label(id, to); });
    free_alph(copy);
    return to;
  }
  for_each_member(from, [to](uint32_t id) { sigma_add_label(id, to); });
  return to;
}

ALPH *sigma_remove_from(ALPH *alph, uint32_t id) {
  if (alph == nullptr) return alph;
  if (alph->type == ALPH_LABEL_FORM) return label_remove_from(alph, id);
  // Also covers an alphabet without items, whose len is 0.
  if (id >= static_cast<uint32_t>(alph->len)) return alph;
  alph->items[id] = 0;
  // Removing the highest member pulls len back to just past the next one: with members 0 and 3,
  // removing 3 takes len from 4 to 1.
  if (id == static_cast<uint32_t>(alph->len - 1)) {
    int32_t len = static_cast<int32_t>(id);
    while (len > 0 && alph->items[len - 1] == 0) len--;
    alph->len = len;
  }
  return alph;
}

ALPH *label_remove_from(ALPH *alph, uint32_t id) {
  if (alph == nullptr || alph->items == nullptr) return alph;
  if (alph->type == ALPH_BINARY_FORM) {
    // Unlike sigma_remove_from, this leaves len alone in binary form, even when the last slot is
    // cleared.
    if (id < static_cast<uint32_t>(alph->len)) alph->items[id] = 0;
    return alph;
  }
  // Closes the gaps in place and keeps the order of the remaining ids.
  int32_t kept = 0, seen = 0;
  for (int32_t i = 0; i < alph->len; i++) {
    if (alph->items[i] == id) {
      seen++;
      continue;
    }
    alph->items[kept++] = alph->items[i];
  }
  if (seen > 1) prog_alert("label_remove_from", "Two occurrences of the same label in a label alphabet.");
  if (seen > 0) {
    // Later ids have moved down, so their indexed positions are wrong. When nothing was removed,
    // the index stays usable.
    index_forget(alph);
    alph->len = kept;
  }
  return alph;
}

// ---------------------------------------------------------------------
// Set operations

ALPH *sigma_union_in_place(ALPH *target, const ALPH *other) {
  // A null target yields a new copy, so callers have to use the return value and not rely on the
  // argument.
  if (target == nullptr) return other != nullptr ? copy_alphabet(other) : nullptr;
  if (other == nullptr) return target;
  const int64_t other_len = other->type == ALPH_BINARY_FORM ? other->len : highest_member(other) + 1;
  // A label-form target is rebuilt as binary, long enough for the highest member of either set:
  // {6, 1} with {3} gives length 7.
  if (target->type == ALPH_LABEL_FORM) {
    int64_t len = highest_member(target) + 1;
    if (other_len > len) len = other_len;
    int32_t capacity;
    uint32_t *items = new_items(static_cast<int32_t>(len), &capacity, "MAKE_ALPH");
    if (items != nullptr) {
      for_each_member(target, [items](uint32_t id) { items[id] = 1; });
      for_each_member(other, [items](uint32_t id) { items[id] = 1; });
    }
    // Released after both walks, because other may be the target itself.
    release_items(target->items, target->max);
    index_forget(target);
    target->items = items;
    target->max = capacity;
    target->len = items == nullptr ? 0 : static_cast<int32_t>(len);
    target->type = ALPH_BINARY_FORM;
    return target;
  }
  if (target->len < other_len) adjust_alph_size(target, static_cast<int32_t>(other_len));
  // Fetched after the growth above, which may have moved the items. The bound in the visitor
  // covers a refused growth.
  uint32_t *items = target->items;
  const uint32_t len = static_cast<uint32_t>(target->len);
  for_each_member(other, [items, len](uint32_t id) {
    if (id < len) items[id] = 1;
  });
  return target;
}

ALPH *sigma_union(const ALPH *a, const ALPH *b) {
  if (a == nullptr) return b != nullptr ? copy_alphabet(b) : nullptr;
  // The union is made on a copy, so neither argument changes. When one side is null, the result is
  // a plain copy that keeps the form of the other.
  return sigma_union_in_place(copy_alphabet(a), b);
}

ALPH *label_alph_union(const ALPH *from, ALPH *target) {
  // An empty source returns the target untouched, which can be null. Otherwise the work passes
  // through binary form, so the resulting list is ascending and free of duplicates.
  if (!has_members(from)) return target;
  if (target == nullptr) target = make_alph(ALPH_LABEL_FORM, 0);
  return binary_to_label(sigma_union_in_place(target, from));
}

ALPH *sigma_difference(const ALPH *a, const ALPH *b) {
  if (a == nullptr) return nullptr;
  if (a->len == 0) return make_alph(ALPH_BINARY_FORM, 0);
  // The result is a new binary alphabet in either case; b is only read and may have either form.
  ALPH *result = a->type == ALPH_BINARY_FORM ? copy_alphabet(a) : labels_to_alph(a->items, a->len);
  uint32_t *items = result->items;
  const uint32_t len = static_cast<uint32_t>(result->len);
  for_each_member(b, [items, len](uint32_t id) {
    if (id < len) items[id] = 0;
  });
  const int64_t highest = highest_member(result);
  // A result holding nothing but id 0 counts as empty: {0, 3} without {3} gives length 0.
  if (highest <= 0) {
    if (result->items != nullptr) result->items[0] = 0;
    result->len = 0;
    return result;
  }
  result->len = static_cast<int32_t>(highest + 1);
  if (result->items[EPSILON] != 0) prog_alert("sigma_difference", "EPSILON in SIGMA.");
  return result;
}

int sigma_equal_p(ALPH *a, ALPH *b) {
  // Null equals only null.
  if (a == nullptr || b == nullptr) return a == b;
  // Not a read-only comparison: both arguments are turned into binary form in place.
  label_to_binary(a);
  label_to_binary(b);
  ALPH *shorter = a->len <= b->len ? a : b;
  ALPH *longer = shorter == a ? b : a;
  for (int32_t i = 0; i < shorter->len; i++)
    if (shorter->items[i] != longer->items[i]) return 0;
  for (int32_t i = shorter->len; i < longer->len; i++)
    if (longer->items[i] != 0) return 0;
  // The tail was just found to be all zero, so cutting it off loses no member. Slots 0, 1, 0, 0
  // compared with 0, 1 end at length 2.
  longer->len = shorter->len;
  return 1;
}

// ---------------------------------------------------------------------
// Sigma and labels of a network

ALPH *sigma(NETWORK *net) {
  if (net == nullptr) return nullptr;
  // Worked out on first need and then kept in the network, which owns it. Callers must not free
  // the result.
  if (net->sigma != nullptr) return net->sigma;
  if (net->labels == nullptr) {
    report_warning("sigma: NET_labels is NULL.");
    net->sigma = sigma_from_arcs(net);
  } else if (!PAIR_SIGMA) {
    // Without PAIR_SIGMA the labels are split into their sides; the branches below keep pair ids
    // whole.
    net->sigma = side_sigma(net, BOTH_SIDES);
  } else if (net->labels->type == ALPH_LABEL_FORM) {
    net->sigma = labels_to_alph(net->labels->items, net->labels->len);
  } else {
    net->sigma = copy_alphabet(net->labels);
  }
  return net->sigma;
}

ALPH *sigma_from_arcs(NETWORK *net) {
  // Starting at the size of the label map spares the additions from growing the set. The length
  // stays there, so trailing slots may be zero.
  ALPH *result = make_alph(ALPH_BINARY_FORM, LABEL_MAP != nullptr ? static_cast<int32_t>(LABEL_MAP->count) : 0);
  if (net == nullptr) return result;
  for_each_arc_label(net, [result](uint32_t label) { sigma_add_label(label, result); });
  if (result->len > 0) result->items[EPSILON] = 0;
  return result;
}

ALPH *side_sigma(NETWORK *net, int side) {
  if (net == nullptr) return nullptr;
  const ALPH *labels = net->labels;
  // A reduced label set keeps only one label of each class on the arcs;
  // the full labels are kept under "SIGMA".
  ALPH *full = nullptr;
  if (net->flags & NET_REDUCED_LABELSET) {
    const OBJECT *kept = get_prop_value(net, SIGMA);
    if (kept != nullptr && kept->type == OBJECT_LIST) full = prop_val_to_alph(kept, ALPH_LABEL_FORM);
    if (full != nullptr) labels = full;
  }
  // A first pass finds the highest side id so that the result is allocated once. For a pair with
  // upper id 10 and lower id 12, UPPER gives length 11 and BOTH_SIDES gives 13.
  const uint32_t highest = max_side_id(labels, side);
  ALPH *result = make_alph(ALPH_BINARY_FORM, highest == 0 ? 0 : static_cast<int32_t>(highest + 1));
  for_each_member(labels, [result, side](uint32_t id) {
    // BOTH_SIDES passes both tests, so each label adds its upper and its lower id.
    if (side != LOWER) sigma_add_to(upper_id(id), result);
    if (side != UPPER) sigma_add_to(lower_id(id), result);
  });
  // Only the expanded property list is this function's own; net->labels stays with the network.
  // The result belongs to the caller.
  free_alph(full);
  return result;
}

ALPH *lower_sigma(NETWORK *net) { return side_sigma(net, LOWER); }

ALPH *label_sigma(NETWORK *net) { return side_sigma(net, BOTH_SIDES); }

uint32_t max_side_id(const ALPH *alph, int side) {
  // Zero is also the answer for an empty alphabet, which side_sigma turns into an empty result.
  uint32_t highest = 0;
  for_each_member(alph, [&highest, side](uint32_t id) {
    uint32_t upper = upper_id(id), lower = lower_id(id);
    uint32_t value = side == UPPER ? upper : side == LOWER ? lower : (upper > lower ? upper : lower);
    if (value > highest) highest = value;
  });
  return highest;
}

ALPH *unused_sigma(NETWORK *net) {
  // Belongs to the network and may be created by this call, so it is not freed below. The used set
  // is temporary, and the result is the caller's.
  ALPH *all = sigma(net);
  if (all == nullptr) return make_alph(ALPH_BINARY_FORM, 0);
  ALPH *used = make_alph(ALPH_BINARY_FORM, 0);
  for_each_member(net->labels, [used](uint32_t id) {
    // Must split labels the same way sigma() does, or pair ids would be compared with the ids of
    // their sides.
    if (PAIR_SIGMA) {
      sigma_add_to(id, used);
    } else {
      sigma_add_to(upper_id(id), used);
      sigma_add_to(lower_id(id), used);
    }
  });
  ALPH *result = sigma_difference(all, used);
  free_alph(used);
  return result;
}

ALPH *update_label_alphabet(NETWORK *net) {
  if (net == nullptr) return nullptr;
  // Starts at 1 and is raised to 2 by the walk as soon as an arc carries a label of more than one
  // symbol.
  net->arity = 1;
  ALPH *labels = make_alph(ALPH_LABEL_FORM, 0);
  // A label already met is passed over: most arcs repeat one. The table is
  // kept between calls (a call clears only what it uses); ids past its
  // bound go straight to the alphabet, which lists each once anyway.
  static vantle::StampedTable<uint8_t> met("UPDATE_LABEL_ALPHABET");
  constexpr uint32_t kMetBound = 1u << 20;
  met.clear();
  for_each_arc_label(net, [net, labels](uint32_t label) {
    // insert reports whether the id was new, so a label below the bound is handled once however
    // many arcs carry it.
    if (label < kMetBound && !met.insert(label, 1)) return;
    sigma_add_to(label, labels);
    if (label_arity(label) > 1) net->arity = 2;
  });
  // The old alphabet is replaced only after the walk has built the new one, which the network then
  // owns.
  free_alph(net->labels);
  net->labels = labels;
  return labels;
}

void update_net_arity(NETWORK *net) {
  if (net == nullptr) return;
  // Goes by the label alphabet alone and does not look at arcs, so the labels must be current. An
  // empty alphabet gives arity 1.
  int arity = 1;
  for_each_member(net->labels, [&arity](uint32_t id) {
    int a = label_arity(id);
    if (a > arity) arity = a;
  });
  net->arity = static_cast<uint16_t>(arity);
}

int sigma_has_wide_chars_p(NETWORK *net) {
  // Converts the network's stored sigma to binary form as a side effect.
  ALPH *all = label_to_binary(sigma(net));
  bool wide = false;
  auto symbol_wide = [](uint32_t id) {
    const LABEL *label = find_label(id);
    if (label == nullptr || label->arity != 1 || label->name == nullptr) return false;
    // One character above 0xFFFF, too large for a single 16-bit unit, makes the whole symbol wide.
    for (const FAT_CHAR *c = label->name; *c != 0; c++)
      if (*c > 0xFFFF) return true;
    return false;
  };
  for_each_member(all, [&wide, &symbol_wide](uint32_t id) {
    const LABEL *label = find_label(id);
    if (label != nullptr && label->arity > 1) {
      // A pair is judged by its component symbols. After the first hit, the || keeps further names
      // from being read.
      for (int i = 0; i < label->arity; i++) wide = wide || symbol_wide(label->tuple->ids[i]);
    } else {
      wide = wide || symbol_wide(id);
    }
  });
  return wide;
}

// ---------------------------------------------------------------------
// Label maps across networks

int sigma_builtin_only_p(const ALPH *alph) { return builtin_only(alph, LABEL_MAP); }

void report_label_map_conflict(SYMBOL_MAP *map, SYMBOL_MAP *other) {
  FILE *stream = message_stream();
  if (stream == nullptr) return;
  // A null other selects the second wording, which compares the network's map with the current
  // one.
  if (other != nullptr) {
    fsm_fprintf(stream, "Networks do not have a common label map.\n");
    fsm_fprintf(stream, "    One specifies '%s', another specifies '%s'.", map_name(map), map_name(other));
  } else {
    fsm_fprintf(stream, "The label map of the network and thecurrent label map are different.\n");
    fsm_fprintf(stream, "    Network has '%s', current label map is '%s'.", map_name(map), map_name(LABEL_MAP));
  }
  flush_message_stream(deliver_error);
}

int check_current_label_map(NETWORK *net) {
  if (net == nullptr || net->label_map == LABEL_MAP) return 0;
  // A network limited to ids that both maps share is moved to the current map instead of being
  // refused. Returns 0 when the maps agree afterwards and 1 after an error.
  if (can_move_to(net, LABEL_MAP)) {
    net->label_map = LABEL_MAP;
    return 0;
  }
  report_label_map_conflict(net->label_map, nullptr);
  return 1;
}

int check_common_label_map(NETWORK *a, NETWORK *b) {
  if (a == nullptr || b == nullptr || a->label_map == b->label_map) return 0;
  // Two networks that each use only built-ins of their own map pass, and neither map pointer is
  // changed here.
  if (net_builtin_only(a, a->label_map) && net_builtin_only(b, b->label_map)) return 0;
  report_label_map_conflict(a->label_map, b->label_map);
  return 1;
}

int unify_nv_label_maps(NV *nv) {
  if (nv == nullptr || nv->nets == nullptr || nv->len <= 0) return 0;
  NETWORK **nets = nv->nets;
  const int32_t count = nv->len;
  // Null slots are allowed in the vector; the first real network supplies the starting map.
  int32_t first = 0;
  while (first < count && nets[first] == nullptr) first++;
  if (first == count) return 0;
  SYMBOL_MAP *candidate = nets[first]->label_map;
  // Tells whether the candidate may still be given up for another map, which requires that the
  // first network uses nothing but built-ins.
  bool candidate_free = net_builtin_only(nets[first], candidate);
  for (int32_t i = first + 1; i < count; i++) {
    NETWORK *net = nets[i];
    if (net == nullptr || net->label_map == candidate) continue;
    if (can_move_to(net, candidate)) {
      net->label_map = candidate;
      continue;
    }
    // The earlier networks can follow this one only when their ids mean the
    // same under its map.
    bool others_follow = candidate_free;
    // Tests all earlier networks before the loop below changes any of them, so this step switches
    // either all or none.
    for (int32_t j = first; j < i && others_follow; j++)
      others_follow = nets[j] == nullptr || can_move_to(nets[j], net->label_map);
    if (!others_follow) {
      report_label_map_conflict(candidate, net->label_map);
      return 1;
    }
    // For example, two networks with built-ins only under map A, then one with its own symbols
    // under map B: the first two move to B.
    candidate = net->label_map;
    for (int32_t j = first; j < i; j++)
      if (nets[j] != nullptr) nets[j]->label_map = candidate;
    // This network could not leave its map, so the candidate is settled, and a later network that
    // cannot follow is a conflict.
    candidate_free = false;
  }
  return 0;
}

// ---------------------------------------------------------------------
// Renumbering

ALPH *alph_inverse_map(ALPH *alph) {
  if (alph == nullptr) return nullptr;
  // Changes the argument's form in place, because the map records positions in the list.
  binary_to_label(alph);
  const int64_t highest = highest_member(alph);
  ALPH *map = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(highest + 1));
  // Ids that are not in the alphabet keep this marker. The list {4, 1} gives a map of length 5
  // with 1 at slot 4's partner slot 1, 0 at slot 4, and NO_LABEL in the others.
  for (int32_t i = 0; i < map->len; i++) map->items[i] = NO_LABEL;
  for (int32_t i = 0; i < alph->len; i++) {
    uint32_t id = alph->items[i];
    // A repeated id keeps its first position, since only an empty slot is filled.
    if (valid_id(id) && id < static_cast<uint32_t>(map->len) && map->items[id] == NO_LABEL)
      map->items[id] = static_cast<uint32_t>(i);
  }
  return map;
}

void renumber_arc_labels(NETWORK *net, const ALPH *map) {
  // Compacted networks are left as they are, and so are the vectorized and virtual states of other
  // networks.
  if (net == nullptr || map == nullptr || (net->flags & NET_COMPACTED)) return;
  // Upper bound for the new ids, taken from the network's label alphabet. The floor of 0 lets an
  // entry of 0 through when that alphabet is empty.
  int64_t highest = highest_member(net->labels);
  if (highest < 0) highest = 0;
  auto standard = [](const STATE *state) { return (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) == 0; };
  // Marks left from earlier work would make the second pass skip arcs, so all of them are cleared
  // before any arc is relabelled.
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (standard(state))
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) set_arc_mark(arc, 0);
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (!standard(state)) continue;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      // States may share the tail of an arc list. Mapping an arc twice would look up its new id as
      // if it were the old one, so a marked arc ends the list.
      if (arc_mark(arc) != 0) break;  // a shared tail already done
      // Set before the label is checked, so an arc with a bad label is also reported only once.
      set_arc_mark(arc, 1);
      const uint32_t label = arc_label(arc);
      if (!valid_id(label) || label >= static_cast<uint32_t>(map->len)) {
        report_error("renumber_arc_labels: Arc label out of range: %d", static_cast<int>(label));
        continue;
      }
      const uint32_t entry = map->items[label];
      // NO_LABEL means that the map has no entry for this label; the arc then keeps its label and
      // an error is reported.
      if (entry != NO_LABEL && entry <= highest) {
        relabel_arc(nullptr, nullptr, arc, entry);  // one id for another: no claim changes
      } else if (label == EPSILON && (net->flags & NET_EPSILON_FREE)) {
        report_error("renumber_arc_labels: Network is marked as epsilon-free but it isn't.");
      } else {
        FILE *stream = message_stream();
        if (stream == nullptr) continue;
        fsm_fprintf(stream, "renumber_arc_labels: Problem with arc label '");
        print_label(label, stream, 0);
        fsm_fprintf(stream, "'. Key item is out of range (%d)", static_cast<int>(entry));
        flush_message_stream(deliver_error);
      }
    }
  }
}

void vantle::forget_alph_heaps() {
  // Only the pointers are dropped, and no heap is freed here. init_alph_heaps and vector_heap make
  // new ones when next needed.
  for (HEAP *&heap : alph_heaps) heap = nullptr;
}
