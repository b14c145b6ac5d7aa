#include "core/internal/arc_lists.h"

#include <new>

#include "core/memory.h"

// Arc-list indexes: what one build remembers about the arc lists of a few
// states, so that appending at the end and looking for an arc cost O(1)
// amortised in any order (append_arc_indexed, add_arc_indexed). The index
// belongs to the build that holds it and lives no longer; without one the
// builders walk the list.
//
// Lists shorter than kLongList arcs are simply walked. For a longer list a
// record keeps its head and tail as last seen, the set of the labels on the
// list and, once add_arc_indexed has looked for a label that is on the
// list, the set of the (label, destination) pairs of its arcs. At most
// kRecordCount records live; the least recently used one makes room for a
// new one (its sets are freed), so the memory is that of the sets of 256
// lists at most: 10 to 20 bytes per arc, and 34 to 68 more with the pairs.
// The records and the map start at kFirstRecordCount records and double as
// more lists get records, so that a build with few long lists (a small
// copy) clears little memory.
//
// A record is used only after it checks out against its state: the state
// is in standard storage, its first arc is the recorded head and carries
// the recorded label, and the recorded tail is in use, has no next arc and
// still carries the recorded label and destination. A record that fails is
// dropped and the list walked. The holder changes the lists of the states
// it indexes only through the index, or forgets them first.

namespace vantle::arc_lists {
namespace {

constexpr uint32_t kRecordCount = 256;
constexpr uint32_t kFirstRecordCount = 8;
constexpr uint32_t kMapPerRecord = 4;  // keys: a state and a tail per record

// A set made with the library's allocator; destroyed with free_set.
template <typename Set>
Set *new_set() {
  return new (vantle_malloc(sizeof(Set), "ARC_ALLOC")) Set("ARC_ALLOC");
}

template <typename Set>
void free_set(Set *set) {
  if (set == nullptr) return;
  set->~Set();
  vantle_free(set);
}

}  // namespace
}  // namespace vantle::arc_lists

struct ARC_INDEX_SLOT {
  const void *key;  // a state or a tail arc; null for an empty slot
  uint32_t record;
};

namespace vantle::arc_lists {
namespace {

using MapSlot = ARC_INDEX_SLOT;

// Records first to capacity - 1 chained as free records, after those at
// first.
void chain_free(ARC_INDEX *lists, uint32_t first) {
  for (uint32_t i = first; i < lists->capacity; i++) lists->records[i].older = i + 1 < lists->capacity ? i + 1 : kNone;
  lists->free_list = first < lists->capacity ? first : kNone;
}

// The records and the map, made with the first record.
void prepare_lists(ARC_INDEX *lists) {
  if (lists->records != nullptr) return;
  lists->capacity = kFirstRecordCount;
  lists->records = static_cast<ListRecord *>(vantle_calloc(lists->capacity, sizeof(ListRecord), "ARC_ALLOC"));
  lists->map = static_cast<MapSlot *>(vantle_calloc(kMapPerRecord * lists->capacity, sizeof(MapSlot), "ARC_ALLOC"));
  chain_free(lists, 0);
  lists->newest = lists->oldest = kNone;
  lists->live = 0;
}

size_t map_mask(const ARC_INDEX *lists) { return kMapPerRecord * lists->capacity - 1; }

size_t map_home(const ARC_INDEX *lists, const void *key) {
  return static_cast<size_t>(vantle::hash_mix64(reinterpret_cast<uintptr_t>(key))) & map_mask(lists);
}

uint32_t map_find(const ARC_INDEX *lists, const void *key) {
  const size_t mask = map_mask(lists);
  for (size_t i = map_home(lists, key); lists->map[i].key != nullptr; i = (i + 1) & mask)
    if (lists->map[i].key == key) return lists->map[i].record;
  return kNone;
}

void map_put(ARC_INDEX *lists, const void *key, uint32_t record) {
  const size_t mask = map_mask(lists);
  size_t i = map_home(lists, key);
  while (lists->map[i].key != nullptr && lists->map[i].key != key) i = (i + 1) & mask;
  lists->map[i] = {key, record};
}

// Removes the key, shifting later keys of its probe run back.
void map_erase(ARC_INDEX *lists, const void *key) {
  MapSlot *map = lists->map;
  const size_t mask = map_mask(lists);
  size_t i = map_home(lists, key);
  while (map[i].key != key) {
    if (map[i].key == nullptr) return;
    i = (i + 1) & mask;
  }
  map[i].key = nullptr;
  for (size_t j = (i + 1) & mask; map[j].key != nullptr; j = (j + 1) & mask) {
    const size_t home = map_home(lists, map[j].key);
    // The key at j may move to the hole at i unless its home lies in (i, j].
    const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (stays) continue;
    map[i] = map[j];
    map[j].key = nullptr;
    i = j;
  }
}

void unlink_use(ARC_INDEX *lists, uint32_t r) {
  ListRecord &record = lists->records[r];
  if (record.newer != kNone) lists->records[record.newer].older = record.older; else lists->newest = record.older;
  if (record.older != kNone) lists->records[record.older].newer = record.newer; else lists->oldest = record.newer;
}

void link_newest(ARC_INDEX *lists, uint32_t r) {
  ListRecord &record = lists->records[r];
  record.newer = kNone;
  record.older = lists->newest;
  if (lists->newest != kNone) lists->records[lists->newest].newer = r; else lists->oldest = r;
  lists->newest = r;
}

}  // namespace

void drop_record(ARC_INDEX *lists, uint32_t r) {
  ListRecord &record = lists->records[r];
  if (record.state == nullptr) return;
  map_erase(lists, record.state);
  map_erase(lists, record.tail);
  free_set(record.labels);
  free_set(record.pairs);
  unlink_use(lists, r);
  record = {};
  record.older = lists->free_list;
  lists->free_list = r;
  lists->live -= 1;
}

// The record of the state when it checks out against the list (it becomes
// the most recently used), else kNone.
uint32_t find_live_record(ARC_INDEX *lists, const STATE *state) {
  const uint32_t r = map_find(lists, state);
  if (r == kNone) return kNone;
  ListRecord &record = lists->records[r];
  const ARC *head = state->arcs, *tail = record.tail;
  const bool good = record.state == state && !(state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) &&
                    head == record.head && arc_in_use_p(head) && arc_label(head) == record.head_label &&
                    arc_in_use_p(tail) && tail->next == nullptr && arc_label(tail) == record.tail_label &&
                    tail->destination == record.tail_destination;
  if (!good) {
    drop_record(lists, r);
    return kNone;
  }
  if (lists->newest != r) {
    unlink_use(lists, r);
    link_newest(lists, r);
  }
  return r;
}

void forget_live_state(ARC_INDEX *lists, const STATE *state) {
  const uint32_t r = map_find(lists, state);
  if (r != kNone && lists->records[r].state == state) drop_record(lists, r);
}

void set_tail(ARC_INDEX *lists, uint32_t r, ARC *tail) {
  ListRecord &record = lists->records[r];
  if (record.tail != nullptr) map_erase(lists, record.tail);
  const uint32_t other = map_find(lists, tail);  // a stale record that takes this arc for its tail
  if (other != kNone && other != r) drop_record(lists, other);
  map_put(lists, tail, r);
  record.tail = tail;
  record.tail_label = arc_label(tail);
  record.tail_destination = tail->destination;
}

void set_head(ListRecord &record, ARC *head) {
  record.head = head;
  record.head_label = arc_label(head);
}

void add_keys(ListRecord &record, const ARC *arc) {
  record.labels->insert(arc_label(arc));
  if (record.pairs != nullptr) record.pairs->insert(pair_key(arc_label(arc), arc->destination));
}

// The set of the pairs of every arc of the list.
void add_pairs(ListRecord &record) {
  record.pairs = new_set<PairSet>();
  for (const ARC *arc = record.head; arc != nullptr; arc = arc->next)
    record.pairs->insert(pair_key(arc_label(arc), arc->destination));
}

namespace {

// Twice the records (and the map, made again from the live records).
void grow_lists(ARC_INDEX *lists) {
  const uint32_t old = lists->capacity;
  lists->capacity = 2 * old;
  lists->records = static_cast<ListRecord *>(
      vantle_realloc(lists->records, sizeof(ListRecord) * lists->capacity, "ARC_ALLOC"));
  for (uint32_t i = old; i < lists->capacity; i++) lists->records[i] = {};
  vantle_free(lists->map);
  lists->map = static_cast<MapSlot *>(vantle_calloc(kMapPerRecord * lists->capacity, sizeof(MapSlot), "ARC_ALLOC"));
  for (uint32_t r = 0; r < old; r++) {
    const ListRecord &record = lists->records[r];
    if (record.state == nullptr) continue;
    map_put(lists, record.state, r);
    map_put(lists, record.tail, r);
  }
  chain_free(lists, old);
}

}  // namespace

// A new record of the state's whole list, whose last arc is tail.
void make_record(ARC_INDEX *lists, STATE *state, ARC *tail) {
  prepare_lists(lists);
  forget_state(lists, state);
  if (lists->free_list == kNone && lists->capacity < kRecordCount) grow_lists(lists);
  if (lists->free_list == kNone) drop_record(lists, lists->oldest);
  const uint32_t r = lists->free_list;
  ListRecord &record = lists->records[r];
  lists->free_list = record.older;
  lists->live += 1;
  record = {};
  record.state = state;
  set_head(record, state->arcs);
  link_newest(lists, r);
  map_put(lists, state, r);
  set_tail(lists, r, tail);
  record.labels = new_set<LabelSet>();
  for (const ARC *arc = record.head; arc != nullptr; arc = arc->next) add_keys(record, arc);
}

}  // namespace vantle::arc_lists

using vantle::arc_lists::drop_record;
using vantle::arc_lists::forget_state;

void arc_index_forget_state(ARC_INDEX *index, const STATE *state) { forget_state(index, state); }

void release_arc_index(ARC_INDEX *index) {
  if (index == nullptr || index->records == nullptr) return;
  while (index->live > 0) drop_record(index, index->oldest);
  vantle_free(index->records);
  vantle_free(index->map);
  *index = {};
}
