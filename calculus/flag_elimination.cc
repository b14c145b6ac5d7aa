#include "calculus/flag_elimination.h"

#include "core/alph.h"
#include "core/containers.h"
#include "core/definition_hooks.h"
#include "core/flags.h"
#include "core/internal/toolkit.h"
#include "core/label_map.h"
#include "core/network.h"

namespace {

const LABEL *label_at(uint32_t id) {
  return LABEL_MAP != nullptr && id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
}

// The network an insert flag names, or null after the report; null
// without a report for any other symbol.
NETWORK *inserted_net(uint32_t symbol) {
  const LABEL *label = label_at(symbol);
  if (label == nullptr || label->flag == nullptr || label->flag->action != FLAG_INSERT) return nullptr;
  NETWORK *net = definition_hooks.net_definition != nullptr
                     ? definition_hooks.net_definition(static_cast<uint32_t>(label->flag->value))
                     : nullptr;
  if (net == nullptr) flag_error(label->flag->attribute, FLAG_INSERT);
  return net;
}

}  // namespace

VECTOR *collect_inserted_nets(ALPH *labels, VECTOR *vector) {
  if (vector == nullptr) vector = make_vector(10);
  vantle::OpenSet<uintptr_t> collected("COLLECT_INSERTED_NETS");
  for (int32_t i = 0; i < vector->count; i++) collected.insert(reinterpret_cast<uintptr_t>(vector->items[i]));
  // The alphabets being looked through, as a recursive walk would hold
  // them: the given one, and below it the labels of each network collected
  // while its own labels are gone through.
  struct Frame {
    ALPH *alph;        // in label form
    int32_t position;  // next label
    int member;        // next member of that label (pairs have two)
  };
  vantle::PodArray<Frame> frames("COLLECT_INSERTED_NETS");
  if (labels != nullptr) frames.push({binary_to_label(labels), 0, 0});
  while (!frames.empty()) {
    Frame &frame = frames.back();
    if (frame.position >= frame.alph->len) {
      frames.pop();
      continue;
    }
    const uint32_t id = frame.alph->items[frame.position];
    const LABEL *label = label_at(id);
    const int members = label != nullptr && label->arity > 1 ? static_cast<int>(label->arity) : 1;
    const uint32_t symbol = label != nullptr && label->arity > 1 ? label->tuple->ids[frame.member] : id;
    if (++frame.member >= members) {
      frame.member = 0;
      frame.position++;
    }
    NETWORK *net = label != nullptr ? inserted_net(symbol) : nullptr;
    if (net == nullptr || !collected.insert(reinterpret_cast<uintptr_t>(net))) continue;
    push_to_vector(vector, net);
    if (net->labels != nullptr) frames.push({binary_to_label(net->labels), 0, 0});
  }
  return vector;
}
