// The records of an arc-list index (ARC_INDEX, core/network.h): kept by
// core/arc_lists.cc, used by the arc builders of core/network.cc.
#ifndef VANTLE_CORE_INTERNAL_ARC_LISTS_H
#define VANTLE_CORE_INTERNAL_ARC_LISTS_H

#include <cstdint>

#include "core/network.h"
#include "core/support.h"

namespace vantle::arc_lists {

constexpr uint32_t kNone = UINT32_MAX;
constexpr int32_t kLongList = 8;  // shorter lists are walked

// A label with the address of a destination.
struct PairKey {
  uint64_t label;
  uint64_t destination;
};

inline PairKey pair_key(uint32_t label, const STATE *destination) {
  return {label, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(destination))};
}

using LabelSet = vantle::OpenSet<uint32_t>;
using PairSet = vantle::OpenSet<PairKey>;

}  // namespace vantle::arc_lists

struct ARC_LIST_RECORD {
  STATE *state;             // the state described, null for a free record
  ARC *head;                // its first arc
  ARC *tail;                // its last arc
  STATE *tail_destination;  // the tail's destination and the labels of tail and head
  uint32_t tail_label;
  uint32_t head_label;
  uint32_t newer;           // neighbours in the order of use (kNone at the ends);
  uint32_t older;           // a free record is linked to the next free one through older
  vantle::arc_lists::LabelSet *labels;         // the labels on the list
  vantle::arc_lists::PairSet *pairs;           // the (label, destination) pairs of its arcs, or null
};

namespace vantle::arc_lists {

using ListRecord = ARC_LIST_RECORD;

// Frees record r and its sets.
void drop_record(ARC_INDEX *lists, uint32_t r);
// find_record and forget_state where the index holds records.
uint32_t find_live_record(ARC_INDEX *lists, const STATE *state);
void forget_live_state(ARC_INDEX *lists, const STATE *state);

// The record of the state when it checks out against the list (it becomes
// the most recently used), else kNone. Inline, so that the builders
// without an index pay for a test alone.
inline uint32_t find_record(ARC_INDEX *lists, const STATE *state) {
  if (lists == nullptr || lists->live == 0) return kNone;
  return find_live_record(lists, state);
}

// Drops the record of the state, if any.
inline void forget_state(ARC_INDEX *lists, const STATE *state) {
  if (lists == nullptr || lists->live == 0) return;
  forget_live_state(lists, state);
}
// Record r's list now ends at tail.
void set_tail(ARC_INDEX *lists, uint32_t r, ARC *tail);
// The record's list now starts at head.
void set_head(ListRecord &record, ARC *head);
// Adds the arc's label (and pair) to the record's sets.
void add_keys(ListRecord &record, const ARC *arc);
// The set of the pairs of every arc of the list.
void add_pairs(ListRecord &record);
// A new record of the state's whole list, whose last arc is tail.
void make_record(ARC_INDEX *lists, STATE *state, ARC *tail);

}  // namespace vantle::arc_lists

#endif
