// The results of the walks of words given as text over a copy whose
// search branches, kept by what they depend on: the copy, a state, the
// symbols left and how the walk got there. An analyser's words end in a
// few suffixes read after a few states of tags, so that most words reach
// a state of tags with symbols left that an earlier word did: their
// results (the output written after that point) are given again without
// a walk or a search, in the order they came. Kept are the results of a
// walk from the first arc that reads nothing that it takes (into the
// first state of a word's tags), and of the search going on from where a
// walk handed a word over (at a state where arcs may branch, or at the
// end of the input). A direct-mapped table keeps the last of each slot;
// walks of many symbols left, of many or long results, or started while
// another search is under way are not kept.
#include <cstring>

#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/lookup/narrow/internal/lookup_narrow_end.h"

using namespace lookup_narrow;

namespace {

constexpr uint32_t kKeyIds = 12;      // the most symbols left that a key holds
constexpr uint32_t kResultIds = 80;   // the most ids of the results of a slot, a length before each
// 1,024 slots of some 230 bytes: a lexicon that gives few results again
// keeps its peak memory near its bare list's.
constexpr uint32_t kSlotBits = 10;
constexpr uint8_t kMostHits = 4;

struct Slot {
  uint64_t serial;  // of the copy (0: none kept)
  uint32_t at;
  uint16_t left;    // the symbols left
  uint8_t how;      // the kind (kEntered or kHandedOver) and whether the walk stopped
  uint8_t hits;     // given again since kept, at most kMostHits, less one per search that could not take the slot
  LOOKUP_ID key[kKeyIds];
  uint8_t outcome;  // of the walk: found, and handed over before the end of the input
  uint16_t size;    // of results
  uint16_t results[kResultIds];  // per result, its length, then its ids (each below 2^16)
};
constinit Slot slots[1u << kSlotBits] = {};

// The search being kept: its slot, filled while results come, and where
// their output starts.
struct Keeping {
  Slot *slot = nullptr;
  int32_t from = 0;
  bool spoiled = false;  // too many to keep
};
constinit Keeping keeping = {};
constinit uint64_t searches_kept = 0;
constinit uint64_t results_given_again = 0;

uint8_t how_of(const WalkEnd &w, uint8_t kind) { return static_cast<uint8_t>(kind | (w.stopped ? 1u : 0u)); }

uint64_t hash_of(const Narrow *n, const WalkEnd &w, uint8_t kind) {
  uint64_t h = n->serial * 0x9E3779B97F4A7C15ull ^ (uint64_t{w.at} << 3 | how_of(w, kind));
  for (int32_t i = w.walked; i < w.end; i++) h = (h ^ LOOKUP_ID_SEQUENCE[i]) * 0x100000001B3ull;
  return h ^ (h >> 29);
}

bool keyable(const WalkEnd &w) { return !w.on_input && w.end - w.walked <= static_cast<int32_t>(kKeyIds); }

Slot &slot_of(const Narrow *n, const WalkEnd &w, uint8_t kind) {
  return slots[(hash_of(n, w, kind) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
}

bool holds(const Slot &s, const Narrow *n, const WalkEnd &w, uint8_t kind) {
  const auto left = static_cast<uint32_t>(w.end - w.walked);
  return s.serial == n->serial && s.at == w.at && s.left == left && s.how == how_of(w, kind) &&
         memcmp(s.key, LOOKUP_ID_SEQUENCE + w.walked, left * sizeof(LOOKUP_ID)) == 0;
}

}  // namespace

namespace lookup_narrow {

constinit bool noting_results = false;

int give_kept_results(const Narrow *n, const WalkEnd &w, uint8_t kind) {
  if (!keyable(w)) return -1;
  Slot &s = slot_of(n, w, kind);
  if (!holds(s, n, w, kind)) return -1;
  s.hits = static_cast<uint8_t>(s.hits + (s.hits < kMostHits ? 1 : 0));
  count_branching_search(static_cast<uint64_t>(w.walked), 0);
  for (uint32_t i = 0; i < s.size; i += 1 + s.results[i]) {
    const uint32_t length = s.results[i];
    const int32_t dst = w.dst + static_cast<int32_t>(length);
    if (dst >= LOOKUP_ID_SEQUENCE_SIZE && !grow_id_sequence(dst)) {
      lookup_warn_cut();
      continue;
    }
    LOOKUP_ID *const out = LOOKUP_ID_SEQUENCE + w.dst;
    for (uint32_t k = 0; k < length; k++) out[k] = static_cast<LOOKUP_ID>(s.results[i + 1 + k]);
    results_given_again++;
    print_narrow_result(w.end, dst);
  }
  return s.outcome;
}

void KeptResults::keep(const Narrow *n, const WalkEnd &w, uint8_t kind) {
  if (!keyable(w) || keeping.slot != nullptr) return;
  Slot &s = slot_of(n, w, kind);
  if (s.serial == n->serial && s.hits > 0) {  // a search given again often keeps its slot a while
    s.hits--;
    return;
  }
  s.serial = 0;  // kept again once the search is whole
  s.hits = 0;
  s.at = w.at;
  s.left = static_cast<uint16_t>(w.end - w.walked);
  s.how = how_of(w, kind);
  memcpy(s.key, LOOKUP_ID_SEQUENCE + w.walked, s.left * sizeof(LOOKUP_ID));
  s.size = 0;
  keeping = {&s, w.dst, false};
  noting_results = true;
  serial_ = n->serial;
}

void KeptResults::finish(int outcome) {
  if (!keeping.spoiled && outcome >= 0) {
    keeping.slot->outcome = static_cast<uint8_t>(outcome);
    keeping.slot->serial = serial_;
    searches_kept++;
  }
  keeping = {};
  noting_results = false;
  serial_ = 0;
}

void KeptResults::drop() {
  keeping = {};
  noting_results = false;
}

bool note_narrow_result(int32_t dst) {
  if (!noting_results) return false;
  noting_results = false;  // the printer's own searches are not noted
  Slot &s = *keeping.slot;
  const int32_t length = dst - keeping.from;
  if (keeping.spoiled || length < 0 || s.size + 1u + static_cast<uint32_t>(length) > kResultIds) {
    keeping.spoiled = true;
    return true;
  }
  s.results[s.size++] = static_cast<uint16_t>(length);
  for (int32_t k = 0; k < length; k++) {
    const LOOKUP_ID id = LOOKUP_ID_SEQUENCE[keeping.from + k];
#if !defined(LOOKUP_SHORT_IDS)
    keeping.spoiled |= id > 0xffffu;
#endif
    s.results[s.size++] = static_cast<uint16_t>(id);
  }
  return true;
}

void resume_noting() { noting_results = true; }

uint64_t kept_searches() { return searches_kept; }
uint64_t kept_results_given() { return results_given_again; }

}  // namespace lookup_narrow
