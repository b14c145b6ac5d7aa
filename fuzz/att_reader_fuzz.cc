// The AT&T text reader on any bytes: the text, a label map and a state-name
// map. The first byte picks the arity (bit 0: 2), whether a state-name map
// is given (bit 1), ISO-8859-1 input (bit 2) and whether the label maps are
// fuzzed too (bit 3; else the maps the writer makes). The rest is the text,
// then, after a line "==", the label map, then, after another, the state
// names. A network read must hold together (its counts, its start state),
// write back, read again with the counts of its part that the start state
// reaches, and print as dot; the
// reader must never end the process or read past its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/flags.h"
#include "core/network.h"
#include "formats/att_text.h"
#include "formats/dot_output.h"
#include "fuzz/fuzz_support.h"

namespace {

// A read stream of the bytes (an empty text cannot be opened with fmemopen
// on every C library: it gets an empty temporary file).
struct Stream {
  explicit Stream(const std::string &bytes)
      : file(bytes.empty() ? tmpfile() : fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r")) {}
  ~Stream() {
    if (file != nullptr) fclose(file);
  }
  FILE *file;
};

FILE *Open(Stream &stream, const std::string &) { return stream.file; }

std::string Cut(std::string &rest) {
  const size_t at = rest.find("\n==\n");
  std::string head = rest.substr(0, at);
  rest = at == std::string::npos ? "" : rest.substr(at + 4);
  return head;
}

// The states the start state reaches and their arcs: what the writer
// writes.
std::pair<int, int> Reachable(const NETWORK *net) {
  std::set<const STATE *> seen{net->start};
  std::vector<const STATE *> agenda{net->start};
  int arcs = 0;
  while (!agenda.empty()) {
    const STATE *state = agenda.back();
    agenda.pop_back();
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      arcs++;
      if (seen.insert(arc->destination).second) agenda.push_back(arc->destination);
    }
  }
  return {static_cast<int>(seen.size()), arcs};
}

void CheckShape(const NETWORK *net) {
  FUZZ_CHECK(net->start != nullptr);
  int states = 0, arcs = 0;
  bool start_listed = false;
  for (const STATE *state = net->states; state != nullptr; state = state->next) {
    states++;
    start_listed |= state == net->start;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) arcs++;
  }
  FUZZ_CHECK(start_listed);
  FUZZ_CHECK(states == net->num_states);
  FUZZ_CHECK(arcs == net->num_arcs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  fuzz::Input input(data, size);
  const uint8_t options = input.Byte();
  const int arity = (options & 1) ? 2 : 1;
  set_encodings({.in = (options & 4) ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8}, &fsm_context);
  std::string rest = input.Rest();
  const std::string text = Cut(rest);
  std::string labels = Cut(rest);
  const std::string names = rest;
  if (!(options & 8)) labels = "**EPSILON**\t0\n**OTHER**\t1\n";

  Stream text_stream(text), upper(labels), lower(labels), name_stream(names);
  NETWORK *net = network_from_ATT_file(Open(text_stream, text), arity, Open(upper, labels),
                                       arity == 2 ? Open(lower, labels) : nullptr,
                                       (options & 2) ? Open(name_stream, names) : nullptr);
  // Null only after an error (a symbol that looks like an ill-formed flag
  // is reported and read all the same).
  FUZZ_CHECK(net != nullptr || fuzz::errors_seen > 0);
  if (net == nullptr) return 0;
  CheckShape(net);

  if (!sigma_has_flags_p(net)) {
    const bool two = net->arity == 2;
    std::string written, symbols_upper, symbols_lower;
    char *buffers[3] = {nullptr, nullptr, nullptr};
    size_t lengths[3] = {0, 0, 0};
    FILE *out[3] = {open_memstream(&buffers[0], &lengths[0]), open_memstream(&buffers[1], &lengths[1]),
                    two ? open_memstream(&buffers[2], &lengths[2]) : nullptr};
    FUZZ_CHECK(network_to_ATT_file(net, out[0], out[1], out[2]) == 0);
    for (int i = 0; i < 3; i++)
      if (out[i] != nullptr) fclose(out[i]);
    const std::string back_text(buffers[0], lengths[0]), back_upper(buffers[1], lengths[1]),
        back_lower(two ? std::string(buffers[2], lengths[2]) : std::string());
    for (char *buffer : buffers) free(buffer);
    Stream t(back_text), u(back_upper), l(back_lower);
    NETWORK *back = network_from_ATT_file(Open(t, back_text), two ? 2 : 1, Open(u, back_upper),
                                          two ? Open(l, back_lower) : nullptr, nullptr);
    FUZZ_CHECK(back != nullptr);
    CheckShape(back);
    FUZZ_CHECK(std::make_pair(back->num_states, back->num_arcs) == Reachable(net));
    free_network(back);
  }
  fuzz::Capture([net](FILE *stream) { network_to_dot(stream, net); });
  free_network(net);
  return 0;
}
