// Drives dovric's path matcher (lookup and lookdown) over arbitrary
// compacted blocks and checks:
// - nothing is read outside the block (an exact-size allocation) and every
//   search ends;
// - a block found corrupt is reported once and ends the search, never
//   more than once per look-up;
// - when the block decodes and every state is marked final or not the
//   same way by every arc into it, the number of paths equals that of the
//   same network in standard storage (built through the arc iterator, arcs
//   in block order), both ways and with flag diacritics obeyed or not;
// - the network's flag register is all unset after every look-up, the
//   depth limit's abort included (after such an abort, which prints up to
//   10,000 paths of up to 10,000 labels, the input's other look-ups are
//   left out).
//
// Input: one byte of options (bit 0: the start is final, bit 1: states
// begin with path counts, bit 2: obey flags), one byte of start location,
// one byte choosing the input words, then the block (at most 96 bytes, so
// that the searches stay small).
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/compact_net.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/parse_table.h"
#include "fuzz/fuzz_support.h"
#include "tools/lexicon/dovric.h"
#include "tools/lexicon/dovric_check.h"

namespace {

bool RegisterClear(const NETWORK *net) {
  const ALPH *reg = net->flag_register;
  if (reg == nullptr || reg->items == nullptr) return true;
  for (int32_t i = 0; i < reg->len; i++)
    if (reg->items[i] != 0) return false;
  return true;
}

// The standard network of the states the arc iterator reaches, or null
// when the block is bad or a state's final marks disagree.
NETWORK *Standard(NETWORK *compacted) {
  ARC_ITERATOR iterator{};
  init_arc_iterator(&iterator, compacted);
  STATE *first = arc_iterator_start(&iterator, compacted);
  NETWORK *net = make_bare_network();
  std::map<STATE *, STATE *> copy;
  std::map<STATE *, int> final;
  std::vector<STATE *> agenda{first};
  copy[first] = make_state(nullptr, net);
  final[first] = (compacted->flags & NET_START_FINAL) != 0;
  net->start = copy[first];
  bool consistent = true;
  // Arcs are pushed last to first, so that each list keeps the block's
  // order whatever the labels (an EPSILON loop included).
  std::map<STATE *, std::vector<std::pair<uint32_t, STATE *>>> arcs;
  for (size_t next = 0; next < agenda.size(); next++) {
    STATE *state = agenda[next];
    uintptr_t position;
    int last;
    start_arc_walk(&iterator, state, &position, &last);
    for (ARC *arc; (arc = next_arc(&iterator, &position, &last)) != nullptr;) {
      STATE *to = arc->destination;
      const int mark = iterator.destination_final != 0;
      if (copy.emplace(to, nullptr).second) {
        copy[to] = make_state(nullptr, net);
        final[to] = mark;
        agenda.push_back(to);
      } else if (final[to] != mark) {
        consistent = false;
      }
      arcs[state].emplace_back(arc_label(arc), to);
    }
  }
  for (auto &[from, list] : arcs)
    for (auto it = list.rbegin(); it != list.rend(); ++it) push_arc(make_arc(it->first, copy[it->second], net), copy[from]);
  free_arc_iterator(&iterator);
  for (const auto &[from, made] : copy)
    if (final[from]) made->flags |= STATE_FINAL;
  if (!consistent || fuzz::errors_seen > 0) {
    free_network(net);
    return nullptr;
  }
  return net;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  if (!fuzz::QuietStandardStreams() || size > 99) return 0;
  static uint32_t symbols[8];
  if (symbols[0] == 0) {
    const char *names[6] = {"a", "b", "xyz", "@U.f.v@", "@D.f@", "@P.f.w@"};
    for (int i = 0; i < 6; i++) symbols[i] = fuzz::Symbol(names[i]);
    symbols[6] = fuzz::Pair(symbols[0], symbols[1]);
    symbols[7] = EPSILON;
  }
  fuzz::Input input(data, size);
  const uint8_t options = input.Byte();
  const uint32_t start = input.Byte();
  const uint8_t words = input.Byte();
  const std::string bytes = input.Rest();
  std::unique_ptr<unsigned char[]> block = fuzz::ExactBytes(bytes);
  const int code = bytes.empty() ? -1 : static_cast<unsigned char>(bytes[0]);
  // The fixed layouts read flag diacritics as ordinary symbols, so their
  // table has none (the standard copy would obey them).
  const bool fixed = code == 'c' || code == 'd';
  const std::vector<uint32_t> table =
      fixed ? std::vector<uint32_t>{symbols[0], symbols[1], symbols[2], OTHER, symbols[6], EPSILON}
            : std::vector<uint32_t>{symbols[0], symbols[1], symbols[2], OTHER, symbols[6], EPSILON,
                                    symbols[3], symbols[4], symbols[5]};

  NETWORK *net = make_network();
  net->flags |= NET_COMPACTED;
  if (options & 1) net->flags |= NET_START_FINAL;
  if (options & 2) net->flags |= NET_PATH_INDEXED;
  net->compacted_block = static_cast<unsigned char *>(vantle_malloc(bytes.empty() ? 1 : bytes.size(), "FUZZ"));
  if (!bytes.empty()) memcpy(net->compacted_block, block.get(), bytes.size());
  net->compacted_size = static_cast<int32_t>(bytes.size());
  net->compacted_start = start;
  net->compacted_labels = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(table.size()));
  for (size_t i = 0; i < table.size(); i++) net->compacted_labels->items[i] = table[i];
  block.reset();
  for (uint32_t s : {symbols[0], symbols[1], symbols[2]}) net->sigma = sigma_add_to(s, net->sigma);

  NETWORK *standard = Standard(net);
  if (standard != nullptr) standard->sigma = sigma_add_alph(net->sigma, standard->sigma);
  const int obey_saved = dovric_state.switches().obey_flags;
  vantle::SettingsScope library;
  library.save(&FSM_SETTINGS::obey_flags);
  set_dovric_switch(SW_OBEY_FLAGS, (options & 4) != 0);

  // The words: a, xyz, b, ab, c (outside the alphabet), the empty word.
  const char *const pool[] = {"a", "xyz", "b", "ab", "c", "", "aab", "bxyz"};
  update_match_tables();
  ALPH *alphabet = make_alph(ALPH_BINARY_FORM, 0);
  for (uint32_t s : {symbols[0], symbols[1], symbols[2]}) alphabet = sigma_add_to(s, alphabet);
  PARSE_TABLE *parse = create_parse_table(nullptr, alphabet, 2);
  bool aborted = false;
  for (int k = 0; k < 2 && !aborted; k++) {
    const char *word = pool[(words >> (3 * k)) & 7];
    for (int side : {UPPER, LOWER}) {
      if (aborted) break;
      fuzz::errors_seen = 0;
      fuzz::warnings_seen = 0;
      const int found = lookup_string(net, word, parse, side, 1 - side);
      FUZZ_CHECK(fuzz::errors_seen <= 1);
      FUZZ_CHECK(RegisterClear(net));
      // A search that reached the depth limit printed up to 10,000 paths
      // of up to 10,000 labels: the standard copy would do the same, and
      // the sanitizers make that slow. One such search an input is enough.
      aborted = fuzz::warnings_seen > 0;
      if (aborted || standard == nullptr) continue;
      const int want = lookup_string(standard, word, parse, side, 1 - side);
      FUZZ_CHECK(RegisterClear(standard));
      FUZZ_CHECK(found == want);
    }
  }
  free_parse_table(parse);
  free_alph(alphabet);
  set_dovric_switch(SW_OBEY_FLAGS, obey_saved);
  if (standard != nullptr) free_network(standard);
  free_network(net);
  return 0;
}
