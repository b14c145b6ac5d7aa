// Looks words up depth-first through small networks, as lookup does.
//
// Input: a settings byte (bit 0 UTF-8 input, bit 1 a cascade of two
// networks, bit 2 flags "k0" with the cascade, bit 3 a small id buffer,
// bit 4 the flag network alone, bit 5 the networks compacted first, bit 6
// the input read on the upper side),
// then the word (its first 5 bytes, up to a zero byte: the networks are
// ambiguous enough that results grow exponentially with the length).
//
// The networks (made afresh for each input): one with an OTHER:OTHER loop,
// pairs with EPSILON on either side and a cycle of arcs that read nothing;
// one with flag diacritics; for the cascade a second network that maps
// some symbols and copies the rest through OTHER.
//
// Checks: the search ends; every result ends inside the id buffer; no
// result holds EPSILON; the search over the packed copies gives the
// results of the search in place, in the same order; the vectorized
// networks (every state with an arc) give the same set of results as the
// arc lists; input on the upper side gives the results of the lower side
// of the inverted networks.
#include <csetjmp>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/net_vector.h"
#include "core/network.h"
#include "calculus/reverse.h"
#include "compilers/regex_input.h"
#include "fuzz/fuzz_support.h"
#include "tests/core/compact_encoder.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"

namespace {

using Ids = std::vector<uint32_t>;
std::vector<Ids> results;

void Collect(LOOKUP_ID *ids) {
  Ids result;
  for (; *ids != LOOKUP_ID_END; ids++) {
    FUZZ_CHECK(ids < LOOKUP_ID_SEQUENCE + LOOKUP_ID_SEQUENCE_SIZE);
    FUZZ_CHECK(*ids != EPSILON);
    result.push_back(*ids);
  }
  results.push_back(result);
  lookup_note_result();
}

[[noreturn]] void NoExit(int) { ::fuzz::Fail("error_message called", __FILE__, __LINE__); }

NETWORK *FlagNet() {
  NETWORK *net = null_fsm();
  STATE *s1 = add_state_to_net(net), *s2 = add_state_to_net(net), *end = add_state_to_net(net);
  end->flags |= STATE_FINAL;
  uint32_t set = NO_LABEL, test = NO_LABEL, other = NO_LABEL;
  FAT_CHAR p[] = {'@', 'P', '.', 'F', '.', 'x', '@', 0}, r[] = {'@', 'R', '.', 'F', '.', 'x', '@', 0},
           d[] = {'@', 'D', '.', 'F', '@', 0};
  intern_symbol(&set, p);
  intern_symbol(&test, r);
  intern_symbol(&other, d);
  add_arc_to_state(net, net->start, set, s1);
  add_arc_to_state(net, net->start, 'a', s1);
  add_arc_to_state(net, s1, 'b', s2);
  add_arc_to_state(net, s2, test, end);
  add_arc_to_state(net, s2, other, end);
  add_arc_to_state(net, s1, OTHER, s1);
  add_arc_to_state(net, s2, 'c', end);
  update_has_flags(net);
  return net;
}

NETWORK *CycleNet() {
  NETWORK *net = compile_regex_string("[?:? | a:0 | 0:b | c:d]* [e | f:0]");
  STATE *extra = add_state_to_net(net);
  add_arc_to_state(net, net->start, label_pair_id('x', EPSILON), extra);
  add_arc_to_state(net, extra, label_pair_id('y', EPSILON), net->start);
  return net;
}

// The network in compacted form (its block from the test encoder).
NETWORK *Compacted(NETWORK *net) {
  NETWORK *compacted = compact_test::Encode(net, 0, false).net;
  free_network(net);
  return compacted;
}

// side: the side the input is read on; inverted: the networks turned over.
std::set<Ids> Run(uint8_t settings, const std::string &word, bool vectorize, int side, bool inverted) {
  std::vector<NETWORK *> nets = {(settings & 0x10) && !(settings & 6) ? FlagNet() : CycleNet()};
  const bool cascade = (settings & 2) != 0;
  if (cascade) nets.push_back(compile_regex_string("[a:b | b:0 | ?]*"));
  if (inverted)
    for (NETWORK *net : nets) invert_fsm(net, 0);
  if (settings & 0x20)
    for (NETWORK *&net : nets) net = Compacted(net);
  LEXNETS = make_nv(static_cast<int32_t>(nets.size()));
  for (size_t i = 0; i < nets.size(); i++) LEXNETS->nets[i] = nets[i];
  STRATEGIES = make_nvv();
  STRATEGIES->len = 1;
  STRATEGIES->nvs[0] = make_nv(LEXNETS->len);
  for (int32_t i = 0; i < LEXNETS->len; i++) STRATEGIES->nvs[0]->nets[i] = LEXNETS->nets[i];
  std::string flags = vectorize ? "v1" : "";
  if (cascade && (settings & 4)) flags += "k0";
  if (settings & 8) flags += "I8";
  const char *argv[] = {"lookup", "-flags", flags.c_str()};
  set_lookup_flags(3, const_cast<char **>(argv));
  LOOKUP_ALGORITHM = LOOKUP_DEPTH_FIRST;
  if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_CHECK_NETS) CHK_make_all_check_nets();
  if (vectorize) vectorize_all_networks();
  set_lookup_input_side(side);  // check nets made for the lower side are made again
  make_range_map_for_every_net();
  LOOKUP_print_result_fn = Collect;
  make_id_vector_or_parse_table();
  alloc_success_count();
  alloc_lookup_buffers();
  LOOKUP_OUTPUT_FILE = fopen("/dev/null", "w");
  results.clear();
  std::set<Ids> got;
  if (word.size() <= static_cast<size_t>(LOOKUP_FLAGS.input_buffer_size)) {
    snprintf(LOOKUP_INPUT_WORD, static_cast<size_t>(LOOKUP_FLAGS.input_buffer_size) + 1, "%s", word.c_str());
    if (convert_string_to_id_seq(word.c_str(), LOOKUP_ID_SEQUENCE) == 0) {
      lookup_input_and_write_result_quarrin();
      const std::vector<Ids> packed = results;
      results.clear();
      lookup_force_search_in_place(true);
      lookup_input_and_write_result_quarrin();
      lookup_force_search_in_place(false);
      FUZZ_CHECK(packed == results);
    }
    got.insert(results.begin(), results.end());
  }
  fclose(LOOKUP_OUTPUT_FILE);
  LOOKUP_OUTPUT_FILE = nullptr;
  free_lookup_engine();
  free_nvv_and_nvs_only(STRATEGIES);
  STRATEGIES = nullptr;
  free_nv_and_nets(LEXNETS);
  LEXNETS = nullptr;
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  fuzz::Start();
  set_lookup_exit_hook(NoExit);
  const uint8_t settings = data[0];
  const int32_t encoding = (settings & 1) ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1;
  set_encodings({.in = encoding, .out = encoding}, &fsm_context);
  std::string word;
  for (size_t i = 1; i < size && word.size() < 5 && data[i] != 0; i++) word.push_back(static_cast<char>(data[i]));
  const int side = (settings & 0x40) ? 0 : 1;
  const std::set<Ids> plain = Run(settings, word, false, side, false);
  const std::set<Ids> vectorized = Run(settings, word, true, side, false);
  if (!(settings & 8)) FUZZ_CHECK(plain == vectorized);
  if (side == 0) FUZZ_CHECK(plain == Run(settings, word, false, 1, true));
  return 0;
}
