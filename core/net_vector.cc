/*
 * Builds, edits and frees counted arrays of network pointers. A vector records only its length,
 * not the room in its array, so each function that grows one goes through resize_nets and then
 * sets len itself. Editing moves pointers and leaves the networks alone; only copy_nv copies them,
 * and only the functions with "nets" in their free names release them. Some functions may return a
 * different vector from the one passed in, so callers must go on with the result.
 */
#include "core/net_vector.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "core/copy.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/network.h"

namespace {

constexpr int32_t kNvvSlots = 6;

bool null_argument(const void *pointer, const char *function_name) {
  if (pointer != nullptr) return false;
  report_error("Unexpected NULL pointer in %s.", function_name);
  return true;
}

// Resizes the array to hold len slots. The request is rounded up to a
// power of two, so that pushing one net at a time costs amortised constant
// time: the allocator gives back the same block while it is big enough.
NETWORK **resize_nets(NETWORK **nets, int64_t len, const char *tag) {
  if (len > INT32_MAX) not_enough_memory(tag);
  // Lengths 5 to 8 all ask for 8 slots and 9 asks for 16. Slots past len hold no defined value, so
  // callers must fill each one they bring into use.
  const uint64_t slots = std::bit_ceil(static_cast<uint64_t>(len));
  return static_cast<NETWORK **>(vantle_realloc(nets, slots * sizeof(NETWORK *), tag));
}

}  // namespace

NV *make_nv(int32_t n) {
  auto *nv = static_cast<NV *>(vantle_malloc(sizeof(NV), "MAKE_NV"));
  nv->len = n;
  nv->nets = n > 0 ? static_cast<NETWORK **>(vantle_calloc(static_cast<size_t>(n), sizeof(NETWORK *), "MAKE_NV"))
                   : nullptr;
  // A negative n gives the same empty vector as 0, so loops and size sums can rely on len not
  // being negative.
  if (n < 0) nv->len = 0;
  return nv;
}

NV *net_to_nv(NETWORK *net) {
  NV *nv = make_nv(1);
  nv->nets[0] = net;
  return nv;
}

void expand_nv(int32_t n, NV *nv) {
  if (null_argument(nv, "expand_nv") || n <= 0) return;
  // Summed in 64 bits so that resize_nets can refuse a length over INT32_MAX before it is
  // narrowed.
  const int64_t len = static_cast<int64_t>(nv->len) + n;
  nv->nets = resize_nets(nv->nets, len, "EXPAND_NV");
  for (int64_t i = nv->len; i < len; i++) nv->nets[i] = nullptr;
  nv->len = static_cast<int32_t>(len);
}

void nv_push_front(NV *nv, NETWORK *net) {
  if (null_argument(nv, "nv_push_front")) return;
  nv->nets = resize_nets(nv->nets, static_cast<int64_t>(nv->len) + 1, "EXPAND_NV");
  if (nv->len > 0) memmove(nv->nets + 1, nv->nets, static_cast<size_t>(nv->len) * sizeof(NETWORK *));
  nv->nets[0] = net;
  nv->len += 1;
}

void nv_push_back(NV *nv, NETWORK *net) {
  if (null_argument(nv, "nv_push_back")) return;
  nv->nets = resize_nets(nv->nets, static_cast<int64_t>(nv->len) + 1, "EXPAND_NV");
  nv->nets[nv->len] = net;
  nv->len += 1;
}

NETWORK *nv_extract(int32_t position, NV *nv) {
  if (null_argument(nv, "nv_extract")) return nullptr;
  if (position < 0 || position >= nv->len) {
    report_error("nv_extract: position %d out of range (vector has %d items)", position, nv->len);
    return nullptr;
  }
  NETWORK *net = nv->nets[position];
  // Taking position 1 from A, B, C, D moves two pointers and leaves A, C, D; taking the last
  // position moves none. The freed slot is then cleared so that no stale pointer stays behind.
  memmove(nv->nets + position, nv->nets + position + 1,
          static_cast<size_t>(nv->len - position - 1) * sizeof(NETWORK *));
  nv->len -= 1;
  nv->nets[nv->len] = nullptr;
  return net;
}

NV *nv_append(NV *from, NV *to) {
  if (to == nullptr) return from;
  if (from == nullptr) return to;
  const int32_t from_len = from->len;
  if (from_len > 0 && from->nets != nullptr) {
    const int64_t len = static_cast<int64_t>(to->len) + from_len;
    to->nets = resize_nets(to->nets, len, "NV_APPEND");
    // from->nets is read after the resize: from may be to itself.
    memcpy(to->nets + to->len, from->nets, static_cast<size_t>(from_len) * sizeof(NETWORK *));
    to->len = static_cast<int32_t>(len);
  }
  // An empty from is released too, so the caller must not use from afterwards unless it was also
  // to.
  if (from != to) free_nv_only(from);
  return to;
}

NV *nv_reverse(NV *nv) {
  if (nv == nullptr) return nullptr;
  if (nv->len > 1) std::reverse(nv->nets, nv->nets + nv->len);
  return nv;
}

// Duplicates are found in a sorted copy of the pointers: the order of
// addresses decides nothing but membership, and no network's own words are
// borrowed (a virtual network's word is not free to use).
NV *nv_remove_duplicates(NV *nv) {
  // The result may be nv itself, so a caller that frees both must compare them first.
  if (nv == nullptr || nv->len < 2) return nv;
  const auto len = static_cast<size_t>(nv->len);
  auto *sorted = static_cast<NETWORK **>(vantle_malloc(len * sizeof(NETWORK *), "MAKE_NV"));
  std::copy(nv->nets, nv->nets + len, sorted);
  std::sort(sorted, sorted + len, std::less<NETWORK *>());
  bool duplicates = false;
  // Repeated nulls do not count as duplicates: A, null, null comes back unchanged, with its empty
  // slots.
  for (size_t i = 1; i < len && !duplicates; i++) duplicates = sorted[i] != nullptr && sorted[i] == sorted[i - 1];
  if (!duplicates) {
    vantle_free(sorted);
    return nv;
  }
  // Null can be one of the distinct values, so this is an upper bound: A, null, B, A gives 3 here,
  // but only A and B are stored and len is cut to 2 at the end.
  const size_t distinct = static_cast<size_t>(std::unique(sorted, sorted + len) - sorted);
  auto *taken = static_cast<bool *>(vantle_calloc(distinct, sizeof(bool), "MAKE_NV"));
  NV *result = make_nv(static_cast<int32_t>(distinct));
  int32_t count = 0;
  for (size_t i = 0; i < len; i++) {
    NETWORK *net = nv->nets[i];
    if (net == nullptr) continue;
    // The search cannot miss, since every net is in sorted; its index there also picks its mark in
    // taken.
    const size_t index =
        static_cast<size_t>(std::lower_bound(sorted, sorted + distinct, net, std::less<NETWORK *>()) - sorted);
    if (taken[index]) continue;
    taken[index] = true;
    result->nets[count++] = net;
  }
  result->len = count;
  vantle_free(taken);
  vantle_free(sorted);
  return result;
}

void free_nv_only(NV *nv) {
  if (nv == nullptr) return;
  vantle_free(nv->nets);
  vantle_free(nv);
}

void free_nv_nets(NV *nv) {
  if (nv == nullptr) return;
  for (int32_t i = 0; i < nv->len; i++) {
    // If the network is the current definition of its symbol, free_network undefines that symbol
    // as well. Clearing the slot makes a second call harmless.
    free_network(nv->nets[i]);
    nv->nets[i] = nullptr;
  }
}

void free_nv_and_nets(NV *nv) {
  // The networks go first, because they are reached through the array that the next call frees.
  free_nv_nets(nv);
  free_nv_only(nv);
}

NVV *make_nvv(void) {
  auto *nvv = static_cast<NVV *>(vantle_malloc(sizeof(NVV), "MAKE_NVV"));
  nvv->len = kNvvSlots;
  nvv->nvs = static_cast<NV **>(vantle_calloc(kNvvSlots, sizeof(NV *), "MAKE_NVV"));
  return nvv;
}

void free_nvv_and_nets(NVV *nvv) {
  if (nvv == nullptr) return;
  for (int32_t i = 0; i < nvv->len; i++) free_nv_and_nets(nvv->nvs[i]);
  vantle_free(nvv->nvs);
  vantle_free(nvv);
}

void free_nvv_and_nvs_only(NVV *nvv) {
  if (nvv == nullptr) return;
  for (int32_t i = 0; i < nvv->len; i++) free_nv_only(nvv->nvs[i]);
  vantle_free(nvv->nvs);
  vantle_free(nvv);
}

NV *copy_nv(NV *nv) {
  if (nv == nullptr) return nullptr;
  NV *copy = make_nv(nv->len);
  // A network held in two slots is copied twice, so the copies are distinct and each can be freed
  // once.
  for (int32_t i = 0; i < nv->len; i++) copy->nets[i] = nv->nets[i] != nullptr ? copy_fsm(nv->nets[i]) : nullptr;
  return copy;
}
