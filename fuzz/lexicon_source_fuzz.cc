// The lexicon compiler on any source text. The first byte picks the
// encoding and the verbose setting; the rest is the file. Expression
// entries and definitions may name files through the file operators;
// standard input is at its end, so "-" reads nothing. Whatever the text,
// the compiler returns a consistent network (or none after "No sublexicons
// defined!"), leaves no class data on any label, keeps the list definitions
// it found, puts the caller's definitions back and forgets its alphabet.
// A source without END that compiled cleanly fails once a keyword follows
// its last entry: the lexicons run to the end of the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "compilers/lexicon.h"
#include "core/alph.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/traversal.h"
#include "formats/definitions.h"
#include "fuzz/fuzz_support.h"

namespace {

// Cells of networks, states, arcs and alphabets in use.
int64_t LiveNetworkCells() { return fuzz::LiveHeapCells({"Networks", "States", "Arcs", "Big Arcs", "Alphabets"}); }

void CheckNetwork(const NETWORK *net) {
  std::set<const STATE *> listed;
  int32_t arcs = 0;
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    FUZZ_CHECK(listed.insert(state).second);
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      arcs++;
      FUZZ_CHECK(arc_label(arc) != EPSILON);
      const LABEL *label = LABEL_MAP->items[arc_label(arc)];
      FUZZ_CHECK(label->type != LABEL_CLASS);
    }
  }
  FUZZ_CHECK(listed.count(net->start) == 1);
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) FUZZ_CHECK(listed.count(arc->destination) == 1);
  FUZZ_CHECK(static_cast<int32_t>(listed.size()) == net->num_states);
  FUZZ_CHECK(arcs == net->num_arcs);
}

// Compiles the text as a lexicon source; the network, or null after an
// error.
NETWORK *CompileText(const std::string &text, int64_t *lines) {
  const auto bytes = fuzz::ExactBytes(text);
  FILE *file = fmemopen(bytes.get(), text.size(), "r");
  if (file == nullptr) abort();
  NETWORK *net = network_from_lexicon_file(file, lines);
  fclose(file);
  return net;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz::QuietStandardStreams()) return 0;
  fuzz::Start();
  if (size == 0) return 0;
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  const int encoding = (mode & 1) ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8;
  set_char_encoding(encoding, &fsm_context);
  fsm_settings.verbose = (mode >> 1) & 1;
  // A list and a network defined before the compilation must be there after it.
  uint32_t list_symbol = NO_LABEL, net_symbol = NO_LABEL;
  intern_thin_symbol(&list_symbol, "L");
  intern_thin_symbol(&net_symbol, "N");
  ALPH *members = make_alph(ALPH_BINARY_FORM, 0);
  sigma_add_to('a', members);
  define_list(list_symbol, members, 1);
  NETWORK *defined = label_fsm('b');
  define_net(net_symbol, defined, 0);
  const int64_t cells_before = LiveNetworkCells();
  const std::string text = in.Rest();
  if (text.empty()) return 0;
  int64_t lines = -1;
  NETWORK *net = CompileText(text, &lines);
  FUZZ_CHECK(lines >= 0);
  const bool clean = net != nullptr && fuzz::errors_seen == 0;
  if (net != nullptr) {
    CheckNetwork(net);
    free_network(net);
  } else {
    FUZZ_CHECK(fuzz::last_error == "No sublexicons defined!");
  }
  if (clean && text.find("END") == std::string::npos) {
    NETWORK *extended = CompileText(text + "\nDefinitions\n", &lines);
    FUZZ_CHECK(fuzz::errors_seen > 0);
    if (extended != nullptr) free_network(extended);
  }
  FUZZ_CHECK(LABEL_MAP->items[list_symbol]->type == LABEL_LIST);
  FUZZ_CHECK(LABEL_MAP->items[list_symbol]->list == members);
  FUZZ_CHECK(get_net_definition(net_symbol) == defined);
  for (uint32_t id = 0; id < LABEL_MAP->count; id++) FUZZ_CHECK(LABEL_MAP->items[id]->type != LABEL_CLASS);
  ALPH *probe = make_alph(ALPH_BINARY_FORM, 0);
  FUZZ_CHECK(global_sigma_minus(probe) == nullptr);
  free_alph(probe);
  FUZZ_CHECK(LiveNetworkCells() == cells_before);
  undefine_symbol(list_symbol);
  undefine_symbol(net_symbol);
  return 0;
}
