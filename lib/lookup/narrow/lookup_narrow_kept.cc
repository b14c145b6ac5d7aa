// The results of the searches that go on from where the walk of a word
// given as text handed it over, kept by what they depend on: the copy,
// the state the walk reached, whether it stopped before the end of the
// input, and the symbols it left. An analyser's words end in a few
// suffixes read after a few states of tags, so that most words hand over
// a state and symbols that an earlier word did: their results (the
// output that the search wrote after the walk's) are given again without
// a search, in the order the search gave them. A direct-mapped table
// keeps the last search of each slot; searches of many symbols left, of
// many or long results, or started while another is under way are not
// kept.
#include <cstring>
#include <exception>

#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/lookup/narrow/internal/lookup_narrow_end.h"

using namespace lookup_narrow;

namespace {

constexpr uint32_t kKeyIds = 12;      // the most symbols left that a key holds
constexpr uint32_t kResultIds = 62;   // the most ids of the results of a slot, a length before each
constexpr uint32_t kSlotBits = 11;
constexpr uint8_t kMostHits = 4;

struct Slot {
  uint64_t serial;  // of the copy (0: none kept)
  uint32_t at;
  uint16_t left;    // the symbols left
  uint8_t stopped;
  uint8_t hits;     // given again since kept, at most kMostHits, less one per search that could not take the slot
  LOOKUP_ID key[kKeyIds];
  uint32_t size;    // of results
  uint32_t results[kResultIds];  // per result, its length, then its ids
};
constinit Slot slots[1u << kSlotBits] = {};

// The search being kept: its slot, filled while results come, and where
// their output starts.
struct Keeping {
  Slot *slot = nullptr;
  int32_t from = 0;
  bool noting = false;   // print_narrow_result's results are noted
  bool spoiled = false;  // too many to keep
};
constinit Keeping keeping = {};
constinit uint64_t searches_kept = 0;
constinit uint64_t results_given_again = 0;

uint64_t hash_of(const Narrow *n, const WalkEnd &w) {
  uint64_t h = n->serial * 0x9E3779B97F4A7C15ull ^ (uint64_t{w.at} << 1 | (w.stopped ? 1u : 0u));
  for (int32_t i = w.walked; i < w.end; i++) h = (h ^ LOOKUP_ID_SEQUENCE[i]) * 0x100000001B3ull;
  return h ^ (h >> 29);
}

bool keyable(const WalkEnd &w) { return !w.on_input && w.end - w.walked <= static_cast<int32_t>(kKeyIds); }

Slot &slot_of(const Narrow *n, const WalkEnd &w) {
  return slots[(hash_of(n, w) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
}

bool holds(const Slot &s, const Narrow *n, const WalkEnd &w) {
  const auto left = static_cast<uint32_t>(w.end - w.walked);
  return s.serial == n->serial && s.at == w.at && s.left == left && s.stopped == (w.stopped ? 1u : 0u) &&
         memcmp(s.key, LOOKUP_ID_SEQUENCE + w.walked, left * sizeof(LOOKUP_ID)) == 0;
}

}  // namespace

namespace lookup_narrow {

bool give_kept_results(const Narrow *n, const WalkEnd &w) {
  if (!keyable(w)) return false;
  Slot &s = slot_of(n, w);
  if (!holds(s, n, w)) return false;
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
  return true;
}

KeptResults::KeptResults(const Narrow *n, const WalkEnd &w) {
  if (!keyable(w) || keeping.slot != nullptr) return;
  Slot &s = slot_of(n, w);
  if (s.serial == n->serial && s.hits > 0) {  // a search given again often keeps its slot a while
    s.hits--;
    return;
  }
  s.serial = 0;  // kept again once the search is whole
  s.hits = 0;
  s.at = w.at;
  s.left = static_cast<uint16_t>(w.end - w.walked);
  s.stopped = w.stopped ? 1u : 0u;
  memcpy(s.key, LOOKUP_ID_SEQUENCE + w.walked, s.left * sizeof(LOOKUP_ID));
  s.size = 0;
  keeping = {&s, w.dst, true, false};
  serial_ = n->serial;
}

KeptResults::~KeptResults() {
  if (serial_ == 0) return;
  if (!keeping.spoiled && std::uncaught_exceptions() == 0) {
    keeping.slot->serial = serial_;
    searches_kept++;
  }
  keeping = {};
}

bool note_narrow_result(int32_t dst) {
  if (!keeping.noting) return false;
  keeping.noting = false;  // the printer's own searches are not noted
  Slot &s = *keeping.slot;
  const int32_t length = dst - keeping.from;
  if (keeping.spoiled || length < 0 || s.size + 1 + static_cast<uint32_t>(length) > kResultIds) {
    keeping.spoiled = true;
    return true;
  }
  s.results[s.size++] = static_cast<uint32_t>(length);
  for (int32_t k = 0; k < length; k++) s.results[s.size++] = LOOKUP_ID_SEQUENCE[keeping.from + k];
  return true;
}

void resume_noting() { keeping.noting = true; }

uint64_t kept_searches() { return searches_kept; }
uint64_t kept_results_given() { return results_given_again; }

}  // namespace lookup_narrow
