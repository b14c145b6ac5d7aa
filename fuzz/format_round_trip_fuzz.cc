// Carries the network of an expression through the binary, prolog and
// AT&T writers and back through their readers.
//
// Checks, for every network the expression compiles to:
// - the binary file (position-offset strings, and the plain form when no
//   character needs more than 16 bits) loads again, with the same sigma
//   (but OTHER, which the file keeps only on arcs) and an equivalent
//   language (relation); a second save of what was
//   loaded gives the bytes of a third save of what that loads, so that a
//   load keeps what it read;
// - the prolog text in UTF-8 and in ISO-8859-1 reads back, same sigma,
//   equivalent language;
// - the AT&T text reads back to an equivalent network, where the format
//   carries the whole network: every sigma symbol on an arc, no flag
//   diacritics and no pair with two equal sides (which it writes as a
//   single symbol: the pair ?:? reads back as the identity ?);
// - a writer or reader never reports an error for what the library made.
//
// Input: one byte of flags (bit 0: minimal OFF; bit 1: the expression is
// taken as a file of expressions, their union), then the expression.
// The run happens in an empty scratch directory; expressions that could
// name files elsewhere ("@" with "/" or a backslash) and runs of three or
// more digits (counts that only make the networks large) are skipped.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "calculus/predicates.h"
#include "calculus/union_concat.h"
#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "core/alph.h"
#include "core/copy.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/att_text.h"
#include "formats/net_file_header.h"
#include "formats/net_file_reader.h"
#include "formats/net_file_writer.h"
#include "formats/prolog.h"
#include "fuzz/fuzz_support.h"

namespace {

struct NetFree {
  void operator()(NETWORK *net) const { free_network(net); }
};
using Net = std::unique_ptr<NETWORK, NetFree>;

// An empty scratch directory: a file operator of the expression finds
// nothing. Standard input is empty.
void EnterDirectory() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  if (chdir(fuzz::ScratchDirectory("format_round_trip_fuzz").c_str()) != 0) abort();
  if (freopen("/dev/null", "r", stdin) == nullptr) abort();
}

std::string Contents(FILE *file) {
  fflush(file);
  rewind(file);
  std::string out;
  for (int c; (c = fgetc(file)) != EOF;) out.push_back(static_cast<char>(c));
  return out;
}

FILE *StreamOf(const std::string &bytes) {
  FILE *file = tmpfile();
  FUZZ_CHECK(file != nullptr);
  fwrite(bytes.data(), 1, bytes.size(), file);
  rewind(file);
  return file;
}

NETWORK *OnlyNetwork(NV *nv) {
  FUZZ_CHECK(nv != nullptr && nv->len == 1);
  NETWORK *net = nv_extract(0, nv);
  free_nv_and_nets(nv);
  FUZZ_CHECK(net != nullptr);
  return net;
}

std::set<uint32_t> Members(const ALPH *alph) {
  std::set<uint32_t> ids;
  if (alph == nullptr) return ids;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) ids.insert(id);
  return ids;
}

// The language (relation) is the same; the comparison works on copies.
bool Equivalent(NETWORK *a, NETWORK *b) {
  Net x(copy_fsm(a)), y(copy_fsm(b));
  return equiv_fsm_p(x.get(), y.get()) == 1;
}

// Whether a label on an arc has OTHER on a side.
bool OtherOnArcs(NETWORK *net) {
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t id = arc_label(arc);
      const LABEL *label = LABEL_MAP->items[id];
      if (id == OTHER || (label->arity == 2 && (label->tuple->ids[0] == OTHER || label->tuple->ids[1] == OTHER)))
        return true;
    }
  return false;
}

enum class Sigma { kSame, kSameButOther };

void CheckSame(NETWORK *written, NETWORK *read, Sigma sigma) {
  FUZZ_CHECK(read != nullptr);
  FUZZ_CHECK((read->flags & NET_IN_USE) != 0);
  std::set<uint32_t> before = Members(written->sigma), after = Members(read->sigma);
  // The binary file stores the sigma's symbols but not OTHER: it comes
  // back only when an arc label uses it.
  if (sigma == Sigma::kSameButOther && !OtherOnArcs(written)) {
    before.erase(OTHER);
    after.erase(OTHER);
  }
  FUZZ_CHECK(before == after);
  FUZZ_CHECK(Equivalent(written, read));
}

void CheckEquivalent(NETWORK *written, NETWORK *read) {
  FUZZ_CHECK(read != nullptr);
  FUZZ_CHECK((read->flags & NET_IN_USE) != 0);
  FUZZ_CHECK(Equivalent(written, read));
}

std::string SaveBytes(NETWORK *net, int mode) {
  NV *nv = make_nv(0);
  nv_push_back(nv, net);
  FILE *file = tmpfile();
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(networks_to_stream(0, nv, file, nullptr, mode) == 0);
  free_nv_only(nv);
  std::string bytes = Contents(file);
  fclose(file);
  return bytes;
}

NETWORK *LoadBytes(const std::string &bytes) {
  FILE *file = StreamOf(bytes);
  NV *nv = networks_from_stream(file, nullptr);
  fclose(file);
  return OnlyNetwork(nv);
}

bool WideCharacters(NETWORK *net) {
  for (uint32_t id : Members(net->sigma)) {
    const LABEL *label = id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
    if (label == nullptr || label->arity != 1 || label->name == nullptr) continue;
    for (const FAT_CHAR *c = label->name; *c != 0; c++)
      if (*c > 0xFFFF) return true;
  }
  return false;
}

void Binary(NETWORK *net) {
  const int modes = WideCharacters(net) ? 1 : 2;
  for (int m = 0; m < modes; m++) {
    const int mode = m == 0 ? NET_FILE_MODE_OFFSET : NET_FILE_MODE_PLAIN;
    Net first(LoadBytes(SaveBytes(net, mode)));
    CheckSame(net, first.get(), Sigma::kSameButOther);
    const std::string second = SaveBytes(first.get(), mode);
    Net again(LoadBytes(second));
    CheckSame(net, again.get(), Sigma::kSameButOther);
    FUZZ_CHECK(SaveBytes(again.get(), mode) == second);
  }
}

void Prolog(NETWORK *net) {
  for (int encoding : {CHAR_ENC_UTF_8, CHAR_ENC_ISO_8859_1}) {
    set_char_encoding(encoding, &fsm_context);
    FILE *file = tmpfile();
    FUZZ_CHECK(file != nullptr);
    network_to_prolog(net, file, encoding == CHAR_ENC_UTF_8 ? 0 : 1);
    rewind(file);
    NV *nv = networks_from_prolog_file(file, nullptr);
    fclose(file);
    Net read(OnlyNetwork(nv));
    set_char_encoding(CHAR_ENC_UTF_8, &fsm_context);
    CheckSame(net, read.get(), Sigma::kSame);
  }
}

// Whether the AT&T text carries the whole network.
bool AttCarries(NETWORK *net) {
  if ((net->flags & (NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS)) != 0 || sigma_has_flags_p(net)) return false;
  std::set<uint32_t> on_arcs;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t id = arc_label(arc);
      const LABEL *label = LABEL_MAP->items[id];
      if (label->arity == 2) {
        // Two equal sides (the pair ?:? among them) are written as the
        // symbol alone, the identity.
        if (label->tuple->ids[0] == label->tuple->ids[1]) return false;
        on_arcs.insert(label->tuple->ids[0]);
        on_arcs.insert(label->tuple->ids[1]);
      } else {
        on_arcs.insert(id);
      }
    }
  on_arcs.erase(EPSILON);
  std::set<uint32_t> sigma = Members(net->sigma);
  sigma.erase(EPSILON);
  return sigma == on_arcs;
}

void Att(NETWORK *net) {
  if (!AttCarries(net)) return;
  const bool two = net->arity == 2;
  FILE *text = tmpfile(), *upper = tmpfile(), *lower = two ? tmpfile() : nullptr;
  FUZZ_CHECK(text != nullptr && upper != nullptr && (!two || lower != nullptr));
  FUZZ_CHECK(network_to_ATT_file(net, text, upper, lower) == 0);
  rewind(text);
  rewind(upper);
  if (lower != nullptr) rewind(lower);
  Net read(network_from_ATT_file(text, two ? 2 : 1, upper, lower, nullptr));
  fclose(text);
  fclose(upper);
  if (lower != nullptr) fclose(lower);
  CheckEquivalent(net, read.get());
}

}  // namespace

// It reads its inputs after moving into a scratch directory.
FUZZ_ABSOLUTE_INPUT_NAMES()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  EnterDirectory();
  init_regex_scanner(nullptr);
  set_file_clock(1704067200);
  fuzz::Input input(data, size);
  const uint8_t flags = input.Byte();
  std::string text = input.Rest();
  if (fuzz::SkippedExpression(text)) return 0;
  fsm_settings.minimal = (flags & 1) == 0;
  set_char_encoding(CHAR_ENC_UTF_8, &fsm_context);

  NETWORK *compiled = nullptr;
  if ((flags & 2) == 0 || text.empty()) {
    compiled = compile_regex_string(fuzz::CString(text).get());
  } else {
    auto bytes = fuzz::ExactBytes(text);
    FILE *file = fmemopen(bytes.get(), text.size(), "r");
    FUZZ_CHECK(file != nullptr);
    NV *nets = parse_regex_file(file, "input");
    fclose(file);
    fsm_settings.regex_error_count = 0;
    if (nets != nullptr) {
      NV *kept = make_nv(0);
      for (int32_t i = 0; i < nets->len; i++)
        if (nets->nets[i] != nullptr) nv_push_back(kept, nets->nets[i]);
      free_nv_only(nets);
      if (kept->len > 0) compiled = kept->len == 1 ? kept->nets[0] : union_fsm(kept, 0, 1);
      free_nv_only(kept);
    }
  }
  if (compiled == nullptr) return 0;
  Net net(compiled);
  fuzz::errors_seen = 0;
  Binary(net.get());
  Prolog(net.get());
  Att(net.get());
  FUZZ_CHECK(fuzz::errors_seen == 0);
  set_file_clock(-1);
  return 0;
}
