// Drives the decoders of compacted networks with arbitrary blocks and
// label tables, through the arc iterator, the listing of compacted
// networks and the walk of their labels, and checks them against a
// reference decoder written here from the layout:
// - nothing is read outside the block (the block is an exact-size copy, so
//   AddressSanitizer sees any such read);
// - when every state the start reaches decodes, the iterator gives each
//   one's arcs (label, destination, final mark) as the reference does, and
//   nothing is reported;
// - otherwise the decoding stops where the reference finds the block bad:
//   the iterator gives the same arcs up to there and the problem is
//   reported once; an unknown format code, an empty block and a start
//   outside it are reported once and give no arcs;
// - the listing and the label walk report at most once each, and nothing
//   when the block decodes; the labels they walk are the reference's.
//
// Input: one byte of options (bit 0: the start is final, bit 1: states
// begin with path counts), one byte of label-table size, two bytes of
// start location (little-endian), then the block.
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "core/alph.h"
#include "core/compact_net.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_summary.h"
#include "core/network.h"
#include "fuzz/fuzz_support.h"

namespace {

using Arc = std::tuple<uint32_t, uint32_t, int>;  // label, destination, final mark

// The reference: the arcs of the state at a location, or false when the
// block is bad there.
struct Reference {
  const unsigned char *block;
  uint32_t size;
  int code;
  bool counts;
  uint32_t labels;  // table size

  bool Varlen(uint32_t &at, uint32_t &value) const {
    uint64_t v = 0;
    for (int i = 0; i < 5; i++) {
      if (at >= size) return false;
      const unsigned b = block[at++];
      v = v * 128 + (b & 0x7f);
      if (v > 0xffffffffu) return false;
      if (!(b & 0x80)) {
        value = static_cast<uint32_t>(v);
        return true;
      }
    }
    return false;
  }
  bool Fixed(uint32_t &at, int width, uint32_t &value) const {
    if (static_cast<uint64_t>(at) + width > size) return false;
    value = 0;
    for (int i = 0; i < width; i++) value = value * 256 + block[at++];
    return true;
  }
  bool Arcs(uint32_t at, std::vector<Arc> &arcs) const {
    uint32_t ignored;
    if (counts && !(code <= 4 ? Varlen(at, ignored) : Fixed(at, 4, ignored))) return false;
    while (at < size) {
      uint32_t index = 0, destination = 0;
      int final, last;
      if (code <= 4) {
        unsigned b = block[at++];
        final = (b >> 6) & 1;
        last = (b >> 5) & 1;
        uint64_t v = b & 0x1f;
        for (int n = 1; b & 0x80; n++) {
          if (n == 5 || at >= size) return false;
          b = block[at++];
          v = v * 128 + (b & 0x7f);
          if (v > 0xffffffffu) return false;
        }
        index = static_cast<uint32_t>(v);
      } else if (code == 99) {
        uint32_t word;
        if (!Fixed(at, 2, word)) return false;
        final = word & 1;
        last = (word >> 1) & 1;
        index = word >> 2;
      } else {
        if (static_cast<uint64_t>(at) + 6 > size) return false;
        last = block[at] != 0;
        final = block[at + 1] != 0;
        at += 2;
        Fixed(at, 4, index);
      }
      if (index >= labels) return true;
      const bool read = code == 0 ? Varlen(at, destination) : Fixed(at, code <= 4 ? code : 4, destination);
      if (!read || destination >= size) return false;
      arcs.emplace_back(index, destination, final);
      if (last) return true;
    }
    return true;
  }
};

uint32_t symbols[8];
size_t printed = 0;
int CountText(const char *text, FILE *) {
  printed += strlen(text);
  return 0;
}
int CountByte(int byte, FILE *) {
  printed++;
  return byte;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  if (symbols[0] == 0) {
    const char *names[8] = {"a", "b", "xyz", "@U.f.v@", "*", "longer name", "c", "d"};
    for (int i = 0; i < 8; i++) intern_utf8_symbol(&symbols[i], names[i]);
    uint32_t pair;
    intern_label_pair(symbols[0], symbols[1], &pair);
    symbols[7] = pair;
  }
  fuzz::Input input(data, size);
  const uint8_t options = input.Byte();
  const uint32_t table_size = input.Byte();
  const uint32_t start = input.Byte() | (static_cast<uint32_t>(input.Byte()) << 8);
  const std::string bytes = input.Rest();
  std::unique_ptr<unsigned char[]> block = fuzz::ExactBytes(bytes);

  NETWORK *net = make_network();
  net->flags |= NET_COMPACTED;
  if (options & 1) net->flags |= NET_START_FINAL;
  if (options & 2) net->flags |= NET_PATH_INDEXED;
  net->compacted_block = static_cast<unsigned char *>(vantle_malloc(bytes.empty() ? 1 : bytes.size(), "FUZZ"));
  if (!bytes.empty()) memcpy(net->compacted_block, block.get(), bytes.size());
  net->compacted_size = static_cast<int32_t>(bytes.size());
  net->compacted_start = start;
  net->compacted_labels = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(table_size));
  for (uint32_t i = 0; i < table_size; i++)
    net->compacted_labels->items[i] = i % 3 == 0 ? OTHER : symbols[i % 8];
  // The copy in the network is the one read; it too is exact-size.
  block.reset();

  const uint32_t block_size = static_cast<uint32_t>(bytes.size());
  const int code = block_size > 0 ? net->compacted_block[0] : -1;
  const bool known = code >= 0 && (code <= 4 || code == 99 || code == 100);
  const Reference reference{net->compacted_block, block_size, code, (options & 2) != 0, table_size};

  // The reference's walk, breadth-first, to the first bad state.
  std::map<uint32_t, std::vector<Arc>> expected;
  bool bad = !known || start >= block_size;
  if (!bad) {
    std::deque<uint32_t> agenda{start};
    std::set<uint32_t> seen{start};
    while (!agenda.empty() && !bad) {
      const uint32_t at = agenda.front();
      agenda.pop_front();
      std::vector<Arc> arcs;
      bad = !reference.Arcs(at, arcs);
      expected[at] = arcs;
      for (const Arc &arc : arcs)
        if (seen.insert(std::get<1>(arc)).second) agenda.push_back(std::get<1>(arc));
    }
  }

  // The iterator's walk, the same way.
  std::map<uint32_t, std::vector<Arc>> got;
  ARC_ITERATOR iterator{};
  init_arc_iterator(&iterator, net);
  STATE *first = arc_iterator_start(&iterator, net);
  FUZZ_CHECK(first != nullptr);
  std::deque<STATE *> agenda{first};
  std::set<STATE *> seen{first};
  while (!agenda.empty()) {
    STATE *state = agenda.front();
    agenda.pop_front();
    const uint32_t at = reinterpret_cast<COMPACT_STATE *>(state)->location;
    std::vector<Arc> &arcs = got[at];
    uintptr_t position;
    int last;
    start_arc_walk(&iterator, state, &position, &last);
    for (ARC *arc; (arc = next_arc(&iterator, &position, &last)) != nullptr;) {
      const uint32_t to = reinterpret_cast<COMPACT_STATE *>(arc->destination)->location;
      FUZZ_CHECK(to < block_size);
      const uint32_t index = iterator.comp_conf->label_index;
      FUZZ_CHECK(index < table_size && arc_label(arc) == net->compacted_labels->items[index]);
      arcs.emplace_back(index, to, iterator.destination_final);
      if (seen.insert(arc->destination).second) agenda.push_back(arc->destination);
    }
  }
  free_arc_iterator(&iterator);
  FUZZ_CHECK(fuzz::errors_seen == (bad ? 1 : 0));
  // Each state the iterator walked has the reference's arcs; after a bad
  // state (whose arcs are those before the bad spot) the states met give
  // none.
  for (const auto &[at, arcs] : got) {
    const auto it = expected.find(at);
    if (it != expected.end())
      FUZZ_CHECK(arcs == it->second);
    else
      FUZZ_CHECK(bad && arcs.empty());
  }
  if (!bad) FUZZ_CHECK(got.size() == expected.size());

  // The listing, its output counted and dropped.
  fuzz::errors_seen = 0;
  const IO_HOOKS saved = io_hooks;
  io_hooks.fputs_hook = CountText;
  io_hooks.putc_hook = CountByte;
  printed = 0;
  print_compacted_net(net);
  io_hooks = saved;
  FUZZ_CHECK(fuzz::errors_seen == (bad ? 1 : 0));
  if (!bad) FUZZ_CHECK(printed > 0);

  // The labels the walk of the block finds.
  fuzz::errors_seen = 0;
  ALPH *labels = update_label_alphabet(net);
  FUZZ_CHECK(fuzz::errors_seen == (bad ? 1 : 0));
  if (!bad) {
    std::set<uint32_t> want, have;
    for (const auto &[at, arcs] : expected)
      for (const Arc &arc : arcs) want.insert(net->compacted_labels->items[std::get<0>(arc)]);
    want.erase(EPSILON);
    for (int32_t i = 0; i < labels->len; i++) have.insert(labels->items[i]);
    FUZZ_CHECK(want == have);
  }
  free_network(net);
  return 0;
}
