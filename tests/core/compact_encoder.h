// A test-only encoder of compacted networks (formats 0 to 4): nothing in
// the library writes compacted blocks, so the tests of the decoders and
// printers make theirs here, from networks in standard storage.
//
// Layout: the format byte, then every state of the source's list (the
// start state first), each as [its path count] and its arcs in list order;
// a state without arcs gets one header whose label index is the size of
// the label table. The label table lists the arc labels in order of first
// appearance. Destinations are offsets: fixed-width for codes 1-4 (an
// offset that does not fit fails the encoding), variable-length for code 0
// (the layout is recomputed until the offsets stop moving).
#ifndef VANTLE_TESTS_CORE_COMPACT_ENCODER_H
#define VANTLE_TESTS_CORE_COMPACT_ENCODER_H

#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/alph.h"
#include "core/memory.h"
#include "core/network.h"

namespace compact_test {

using Bytes = std::vector<unsigned char>;

// A variable-length number: 7 bits a byte, highest first, bit 7 "more".
inline void PutNumber(Bytes &out, uint32_t n) {
  int groups = 1;
  while (groups < 5 && (static_cast<uint64_t>(n) >> (7 * groups)) != 0) groups++;
  for (int g = groups - 1; g >= 0; g--) out.push_back(static_cast<unsigned char>(((n >> (7 * g)) & 0x7f) | (g > 0 ? 0x80 : 0)));
}

// An arc header of codes 0-4: 5 bits in the first byte, 7 in each other.
inline void PutHeader(Bytes &out, uint32_t index, bool final, bool last) {
  int more = 0;
  while (more < 4 && (static_cast<uint64_t>(index) >> (5 + 7 * more)) != 0) more++;
  out.push_back(static_cast<unsigned char>((more > 0 ? 0x80 : 0) | (final ? 0x40 : 0) | (last ? 0x20 : 0) |
                                           ((index >> (7 * more)) & 0x1f)));
  for (int g = more - 1; g >= 0; g--) out.push_back(static_cast<unsigned char>(((index >> (7 * g)) & 0x7f) | (g > 0 ? 0x80 : 0)));
}

inline void PutFixed(Bytes &out, uint32_t n, int width) {
  for (int i = width - 1; i >= 0; i--) out.push_back(static_cast<unsigned char>((n >> (8 * i)) & 0xff));
}

struct Encoded {
  NETWORK *net = nullptr;                  // the compacted network (caller frees), null when it cannot be encoded
  std::unordered_map<const STATE *, uint32_t> location;  // location of each source state
};

// The paths from each state to a final state of an acyclic network (a
// final state counts 1); false for a cyclic one.
inline bool PathCounts(const NETWORK *net, std::map<const STATE *, uint64_t> &counts) {
  std::map<const STATE *, int> pending;  // arcs to states not yet counted
  std::map<const STATE *, std::vector<const STATE *>> sources;
  std::vector<const STATE *> ready;
  for (const STATE *s = net->states; s != nullptr; s = s->next) {
    int n = 0;
    for (const ARC *a = s->arcs; a != nullptr; a = a->next, n++) sources[a->destination].push_back(s);
    pending[s] = n;
    if (n == 0) ready.push_back(s);
  }
  size_t done = 0;
  while (!ready.empty()) {
    const STATE *s = ready.back();
    ready.pop_back();
    done++;
    uint64_t total = final_state_p(s) ? 1 : 0;
    for (const ARC *a = s->arcs; a != nullptr; a = a->next) total += counts[a->destination];
    counts[s] = total;
    for (const STATE *from : sources[s])
      if (--pending[from] == 0) ready.push_back(from);
  }
  return done == pending.size();
}

// Encodes net (standard storage) in the format code (0-4); with path
// counts, each state starts with its path count (an acyclic net only) and
// the result carries NET_PATH_INDEXED.
inline Encoded Encode(const NETWORK *net, int code, bool path_counts) {
  Encoded result;
  std::vector<const STATE *> order{net->start};
  for (const STATE *s = net->states; s != nullptr; s = s->next)
    if (s != net->start) order.push_back(s);
  std::vector<uint32_t> table;
  std::map<uint32_t, uint32_t> index_of;
  for (const STATE *s : order)
    for (const ARC *a = s->arcs; a != nullptr; a = a->next)
      if (index_of.emplace(arc_label(a), static_cast<uint32_t>(table.size())).second) table.push_back(arc_label(a));
  std::map<const STATE *, uint64_t> counts;
  if (path_counts && !PathCounts(net, counts)) return result;

  Bytes block;
  for (int round = 0; round < 20; round++) {
    block.assign(1, static_cast<unsigned char>(code));
    std::unordered_map<const STATE *, uint32_t> placed;
    for (const STATE *s : order) {
      placed[s] = static_cast<uint32_t>(block.size());
      if (path_counts) PutNumber(block, static_cast<uint32_t>(counts[s] > 0xffffffffu ? 0xffffffffu : counts[s]));
      if (s->arcs == nullptr) PutHeader(block, static_cast<uint32_t>(table.size()), false, true);
      for (const ARC *a = s->arcs; a != nullptr; a = a->next) {
        PutHeader(block, index_of[arc_label(a)], final_state_p(a->destination), a->next == nullptr);
        const auto known = result.location.find(a->destination);
        const uint32_t to = known != result.location.end() ? known->second : 0;
        if (code == 0) {
          PutNumber(block, to);
        } else {
          if (code < 4 && to >= (1u << (8 * code))) return Encoded{};
          PutFixed(block, to, code);
        }
      }
    }
    const bool stable = placed == result.location;
    result.location = placed;
    if (stable) break;
  }
  NETWORK *out = make_network();
  out->flags |= NET_COMPACTED;
  if (final_state_p(net->start)) out->flags |= NET_START_FINAL;
  if (path_counts) out->flags |= NET_PATH_INDEXED;
  out->compacted_block = static_cast<unsigned char *>(vantle_malloc(block.size(), "test"));
  memcpy(out->compacted_block, block.data(), block.size());
  out->compacted_size = static_cast<int32_t>(block.size());
  out->compacted_start = result.location[net->start];
  out->compacted_labels = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(table.size()));
  for (size_t i = 0; i < table.size(); i++) out->compacted_labels->items[i] = table[i];
  out->num_states = net->num_states;
  out->num_arcs = net->num_arcs;
  out->arity = net->arity;
  out->labels = copy_alphabet(net->labels);
  out->sigma = copy_alphabet(net->sigma);
  result.net = out;
  return result;
}

// A compacted network of hand-made bytes, start at location 1 unless said;
// with counts, its states begin with the number readers skip.
inline NETWORK *FromBytes(const Bytes &bytes, const std::vector<uint32_t> &table, bool start_final = false,
                          uint32_t start = 1, bool counts = false) {
  NETWORK *out = make_network();
  out->flags |= NET_COMPACTED;
  if (start_final) out->flags |= NET_START_FINAL;
  if (counts) out->flags |= NET_PATH_INDEXED;
  out->compacted_block = static_cast<unsigned char *>(vantle_malloc(bytes.empty() ? 1 : bytes.size(), "test"));
  if (!bytes.empty()) memcpy(out->compacted_block, bytes.data(), bytes.size());
  out->compacted_size = static_cast<int32_t>(bytes.size());
  out->compacted_start = start;
  out->compacted_labels = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(table.size()));
  for (size_t i = 0; i < table.size(); i++) out->compacted_labels->items[i] = table[i];
  return out;
}

}  // namespace compact_test

#endif
