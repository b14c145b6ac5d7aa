// The breadth-first lookup's removal of repeated configurations.
#include "lib/lookup/breadth/lookup_breadth_first_internal.h"

#include <algorithm>
#include <cstring>

#include "core/alph.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/heap.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vector_state.h"
#include "lib/lookup/lookup_internal.h"

namespace lookup_breadth {
namespace {

bool flag_registers_equal(const ALPH *a, const ALPH *b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->len != b->len) return false;
  return a->len == 0 || memcmp(a->items, b->items, static_cast<size_t>(a->len) * sizeof(uint32_t)) == 0;
}

// The hash of a chain under out_chains_equal without positions: its labels
// from the newest, the oldest run of EPSILON and *ALTCHAIN* cells left out
// (chains that compare equal hash alike). Only a marker's origin cell can
// hold the id of *ALTCHAIN*, and a marker's OTHER cell is older than it, so
// that run holds EPSILON cells only and the comparison is an equivalence
// on the chains that are not empty.
uint64_t out_chain_hash(const LK_OUT_CELL *cell) {
  uint64_t h = 0x9e3779b97f4a7c15ULL, kept = h;
  uint64_t length = 0;
  for (; cell != nullptr; cell = cell->next) {
    h = vantle::hash_mix64(h ^ cell->label);
    length++;
    if (cell->label != EPSILON && cell->label != ALTCHAIN_SYMBOL) kept = vantle::hash_mix64(h ^ length);
  }
  return kept;
}

uint64_t config_hash(const LK_CONFIG *config, bool results) {
  uint64_t h = out_chain_hash(config->out);
  if (results) return h;
  h = vantle::hash_mix64(h ^ config->state);
  if (config->reg != nullptr)
    for (int32_t i = 0; i < config->reg->len; i++) h = vantle::hash_mix64(h ^ config->reg->items[i]);
  return h;
}

bool duplicate_configs_p(const LK_CONFIG *a, const LK_CONFIG *b, bool results) {
  return out_chains_equal(a->out, b->out, false) &&
         (results || (a->state == b->state && flag_registers_equal(a->reg, b->reg)));
}

// Removes each configuration that a later one repeats: an equal out chain
// (positions not compared) and, unless results is set, the same state and
// equal flag registers. Among duplicates the last survives; the order of
// the others is kept. The list is walked from its end with the survivors
// so far in a hash table, so the time is linear in the configurations (a
// configuration without output repeats none). A short list is compared
// pair by pair.
constexpr size_t kShortList = 8;
struct DuplicateEntry {
  const LK_CONFIG *config;
  uint32_t next;  // the next entry of the same hash, or kNoEntry
};
constinit vantle::PodArray<LK_CONFIG *> dedup_configs("LOOKUP_DUPLICATES");
constinit vantle::PodArray<DuplicateEntry> dedup_entries("LOOKUP_DUPLICATES");
constinit vantle::PodArray<uint8_t> dedup_removed("LOOKUP_DUPLICATES");

}  // namespace

LK_CONFIG *remove_duplicate_configs(LK_CONFIG *list, bool results) {
  if (list == nullptr || list->next == nullptr) return list;
  dedup_configs.clear();
  for (LK_CONFIG *config = list; config != nullptr; config = config->next) dedup_configs.push(config);
  if (dedup_configs.size() <= kShortList) {
    LK_CONFIG **link = &list;
    while (*link != nullptr) {
      LK_CONFIG *config = *link;
      bool duplicate = false;
      for (const LK_CONFIG *later = config->next; later != nullptr && !duplicate; later = later->next)
        duplicate = duplicate_configs_p(config, later, results);
      if (duplicate) {
        *link = config->next;
        free_config(config);
      } else {
        link = &config->next;
      }
    }
    return list;
  }
  // The first survivor of each hash, made for this list only.
  vantle::OpenMap<uint64_t, uint32_t> dedup_heads("LOOKUP_DUPLICATES");
  dedup_entries.clear();
  dedup_removed.resize_zeroed(0);
  dedup_removed.resize_zeroed(dedup_configs.size());
  bool any = false;
  for (size_t i = dedup_configs.size(); i-- > 0;) {
    const LK_CONFIG *config = dedup_configs[i];
    if (config->out == nullptr) continue;
    const uint64_t h = config_hash(config, results);
    uint32_t *head = dedup_heads.find(h);
    bool duplicate = false;
    for (uint32_t e = head != nullptr ? *head : kNoEntry; e != kNoEntry && !duplicate; e = dedup_entries[e].next)
      duplicate = duplicate_configs_p(config, dedup_entries[e].config, results);
    if (duplicate) {
      dedup_removed[i] = 1;
      any = true;
      continue;
    }
    const uint32_t entry = static_cast<uint32_t>(dedup_entries.size());
    dedup_entries.push({config, head != nullptr ? *head : kNoEntry});
    if (head != nullptr)
      *head = entry;
    else
      dedup_heads.insert(h, entry);
  }
  if (!any) return list;
  LK_CONFIG **link = &list;
  for (size_t i = 0; i < dedup_configs.size(); i++) {
    LK_CONFIG *config = dedup_configs[i];
    if (dedup_removed[i]) {
      *link = config->next;
      free_config(config);
    } else {
      link = &config->next;
    }
  }
  return list;
}

void free_duplicate_tables(void) {
  dedup_configs.release();
  dedup_entries.release();
  dedup_removed.release();
}

}  // namespace lookup_breadth
