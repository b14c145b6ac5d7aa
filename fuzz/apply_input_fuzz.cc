// Feeds strings and IO sequences through a few small networks with apply.
//
// Input: a settings byte (bit 0 UTF-8 input, bit 1 apply up, bit 2
// obey-flags, bit 3 print-space, bit 4 pairs output, bits 5-6 the network,
// bit 7 a cascade), then the input string (its first 40 bytes).
//
// The networks (made once, each with few ways to read a string): a
// transducer with an OTHER arc, EPSILON arcs in a cycle and a loop; one with flag diacritics, list flags and an insert
// flag; one with multicharacter and non-ASCII symbols; and their union of
// shapes as a cascade. Each is also searched as a compacted network and
// with a reduced label set.
//
// Checks: every search ends with status 0 or 1 and its stacks unwound
// (the flag register back at zero); the string reader never yields OTHER,
// *ALTCHAIN*, **VECTOR_EPSILON** or _DET_EPSILON_; the compacted form and
// the reduced label set give the same solutions as the arc lists; the
// breadth-first and depth-first cascades give the same multiset of
// outputs, which the depth-first total counts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "calculus/apply.h"
#include "calculus/labelset.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/parse_table.h"
#include "core/string_buffer.h"
#include "formats/definitions.h"
#include "fuzz/fuzz_support.h"
#include "tests/core/compact_encoder.h"

namespace {

using fuzz::Pair;

uint32_t Sym(const char *name) {
  uint32_t id = NO_LABEL;
  intern_utf8_symbol(&id, name);
  return id;
}

struct ArcDef {
  int from;
  uint32_t label;
  int to;
};

NETWORK *Build(int states, const std::vector<int> &finals, const std::vector<ArcDef> &arcs) {
  NETWORK *net = null_fsm();
  std::vector<STATE *> made{net->start};
  for (int i = 1; i < states; i++) made.push_back(add_state_to_net(net));
  for (int f : finals) made[f]->flags |= STATE_FINAL;
  for (const ArcDef &arc : arcs) add_arc_to_state(net, made[arc.from], arc.label, made[arc.to]);
  return net;
}

struct Nets {
  NETWORK *plain[3];
  NETWORK *compacted[3];
  NETWORK *reduced[3];
  NV *cascade;
};

Nets *MakeNets() {
  auto *nets = new Nets;
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c"), x = Sym("x");
  // 0: a:x b | OTHER | c* with an EPSILON cycle and a deletion.
  nets->plain[0] = Build(4, {2, 3},
                         {{0, Pair(a, x), 1}, {1, b, 2}, {0, OTHER, 2}, {0, c, 3}, {3, c, 3}, {3, EPSILON, 2},
                          {0, Pair(x, EPSILON), 3}, {2, a, 1}, {2, EPSILON, 1}, {1, EPSILON, 2}});
  // 1: flags, lists and an insert of the definition "AB" = a b.
  ALPH *vowels = make_alph(ALPH_BINARY_FORM, 0);
  sigma_add_to(a, vowels);
  sigma_add_to(Sym("e"), vowels);
  define_list(Sym("V"), vowels, 1);
  define_net(Sym("AB"), Build(3, {2}, {{0, a, 1}, {1, b, 2}}), 0);
  nets->plain[1] = Build(5, {4},
                         {{0, Sym("@P.f.v@"), 1}, {1, a, 4}, {0, Sym("@U.f.w@"), 2}, {2, Sym("@R.f.w@"), 3},
                          {3, b, 4}, {0, Sym("@L.V@"), 4}, {0, Sym("@X.V@"), 3}, {4, Sym("@I.AB@"), 4},
                          {4, Sym("@D.f@"), 1}, {0, Sym("@C.f@"), 0}});
  // 2: multicharacter and wide symbols.
  nets->plain[2] = Build(3, {0, 2},
                         {{0, Sym("+Noun"), 1}, {1, Sym("ab"), 2}, {0, a, 0}, {0, Sym("\xc3\xa9"), 2},
                          {2, Pair(Sym("\xe2\x82\xac"), b), 0}, {0, Sym("\x01"), 2}});
  for (int i = 0; i < 3; i++) {
    nets->compacted[i] = compact_test::Encode(nets->plain[i], 0, false).net;
    nets->reduced[i] = copy_fsm(nets->plain[i]);
    reduce_label_set(nets->reduced[i]);
  }
  nets->cascade = make_nv(3);
  for (int i = 0; i < 3; i++) nets->cascade->nets[i] = nets->plain[i];
  return nets;
}

int CheckedReader(uint32_t *symbol, APPLY_CONTEXT *context) {
  const int status = apply_string_reader(symbol, context);
  FUZZ_CHECK(status == APPLY_OK || status == APPLY_END_OF_INPUT || status == APPLY_INPUT_ERROR);
  if (status == APPLY_OK) FUZZ_CHECK(*symbol > DET_EPSILON && *symbol != NO_LABEL);
  return status;
}

// The text of each solution (an input may hold line ends).
std::vector<std::string> collected;
void Collect(APPLY_CONTEXT *context) { collected.emplace_back(context->output_text->thin, context->output_text->length); }

std::vector<std::string> Solutions(APPLY_CONTEXT *context, NETWORK *net, const char *input, bool pairs) {
  init_apply_context(context, nullptr);
  context->output_side = pairs ? 2 : (context->direction ? 0 : 1);
  context->network = net;
  FUZZ_CHECK(init_apply_net(context) == 0);
  context->output_fn = Collect;
  collected.clear();
  set_apply_input_string(context, input);
  context->input_fn = CheckedReader;
  const int status = apply_to_net(context);
  FUZZ_CHECK(status == APPLY_OK || status == APPLY_INPUT_ERROR);
  const ALPH *reg = net->flag_register;
  if (reg != nullptr && reg->type == ALPH_BINARY_FORM)
    for (int32_t i = 0; i < reg->len; i++) FUZZ_CHECK(reg->items[i] == 0);
  std::vector<std::string> lines;
  lines.swap(collected);
  if (status != APPLY_OK) return {};
  std::sort(lines.begin(), lines.end());
  FUZZ_CHECK(static_cast<int32_t>(lines.size()) == context->solutions);
  return lines;
}

std::vector<std::string> Texts(const IO_SEQ_TABLE *table) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < table->count; i++) {
    std::string text;
    const LAB_VECTOR *symbols = table->sequences[i]->symbols;
    for (int32_t j = 0; j < symbols->length; j++) text += std::to_string(symbols->items[j]) + " ";
    texts.push_back(text);
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  static Nets *nets = MakeNets();
  // Parse tables learn the characters they meet: each input starts from
  // tables made afresh, so that every network reads it the same way.
  for (NETWORK **group : {nets->plain, nets->compacted, nets->reduced})
    for (int i = 0; i < 3; i++) {
      free_parse_table(group[i]->lower_parse_table);
      free_parse_table(group[i]->upper_parse_table);
      group[i]->lower_parse_table = group[i]->upper_parse_table = nullptr;
    }
  fuzz::Input in(data, size);
  const uint8_t settings = in.Byte();
  const int32_t encoding = (settings & 1) ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1;
  set_encodings({.in = encoding, .out = encoding}, &fsm_context);
  const int direction = (settings >> 1) & 1;
  fsm_settings.obey_flags = (settings >> 2) & 1;
  fsm_settings.print_space = (settings >> 3) & 1;
  const bool pairs = (settings >> 4) & 1;
  const int which = ((settings >> 5) & 3) % 3;
  // Longer inputs add nothing the networks can tell apart.
  std::string rest = in.Rest();
  if (rest.size() > 40) rest.resize(40);
  auto text = fuzz::CString(rest);

  APPLY_CONTEXT *context = init_apply_context(nullptr, nullptr);
  context->direction = direction;
  init_apply_context(context, nullptr);
  if (settings & 0x80) {
    context->net_vector = nets->cascade;
    const int status = apply_nv_breadth_first(context, text.get(), nullptr);
    FUZZ_CHECK(status == APPLY_OK || status == APPLY_INPUT_ERROR);
    const std::vector<std::string> breadth = Texts(context->output_table);
    APPLY_CONTEXT *depth_context = init_apply_context(nullptr, nullptr);
    depth_context->direction = direction;
    init_apply_context(depth_context, nullptr);
    depth_context->net_vector = nets->cascade;
    const int total = apply_nv_depth_first(text.get(), depth_context, nullptr);
    FUZZ_CHECK(total >= 0);
    const std::vector<std::string> depth = Texts(depth_context->context_vector->contexts[2]->output_table);
    FUZZ_CHECK(static_cast<int>(depth.size()) == total);
    if (status == APPLY_OK) FUZZ_CHECK(breadth == depth);
    free_apply_context(depth_context);
  } else {
    const std::vector<std::string> plain = Solutions(context, nets->plain[which], text.get(), pairs);
    const std::vector<std::string> compacted = Solutions(context, nets->compacted[which], text.get(), pairs);
    const std::vector<std::string> reduced = Solutions(context, nets->reduced[which], text.get(), pairs);
    if (compacted != plain || reduced != plain) {
      for (const auto *list : {&plain, &compacted, &reduced}) {
        fprintf(stderr, "solutions:");
        for (const std::string &line : *list) fprintf(stderr, " [%s]", line.c_str());
        fprintf(stderr, "\n");
      }
    }
    FUZZ_CHECK(compacted == plain);
    FUZZ_CHECK(reduced == plain);
  }
  free_apply_context(context);
  return 0;
}
