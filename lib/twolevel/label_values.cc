// The per-label value table of the rule compiler.
#include "lib/twolevel/label_values.h"

#include "core/alph.h"
#include "core/support.h"
#include "core/network.h"

namespace {

// Indexed by label id; slots past the end are NONE. Grown on demand.
vantle::PodArray<LABEL_VALUE> values{"LABEL_VALUES"};

// Resetting the kind and pointer makes a second release of the same slot do nothing.
void release(LABEL_VALUE &slot) {
  if (slot.kind == LABEL_VALUE_ALPH) free_alph(slot.alph);
  if (slot.kind == LABEL_VALUE_NET) free_network(slot.net);
  slot.kind = LABEL_VALUE_NONE;
  slot.pointer = nullptr;
}

// The reference points into the table, so use it before another call can grow the table.
LABEL_VALUE &slot_of(uint32_t label) {
  if (label >= values.size()) {
    // Sizes double from 256: label 300 on an empty table gives 512 slots, since 256 is not above
    // 300.
    size_t size = values.size() < 256 ? 256 : values.size();
    while (size <= label) size *= 2;
    // A zeroed slot already reads as LABEL_VALUE_NONE, whose value is 0.
    values.resize_zeroed(size);
  }
  return values[label];
}

void set_value(uint32_t label, int32_t kind, void *pointer) {
  LABEL_VALUE &slot = slot_of(label);
  // Storing the value a slot already holds must not free it, or the slot would keep a dangling
  // pointer.
  if (slot.pointer != pointer || slot.kind != kind) release(slot);
  slot.kind = kind;
  slot.pointer = pointer;
}

}  // namespace

// The caller gets a copy of the slot, but an owned pointer in it still belongs to the table.
LABEL_VALUE label_value(uint32_t label) {
  if (label >= values.size()) return LABEL_VALUE{LABEL_VALUE_NONE, {nullptr}};
  return values[label];
}

int32_t label_value_kind(uint32_t label) { return label_value(label).kind; }

void set_label_mark(uint32_t label, int32_t kind) {
  // A slot past the end already counts as NONE, so the table need not grow.
  if (kind == LABEL_VALUE_NONE && label >= values.size()) return;
  set_value(label, kind, nullptr);
}

void set_label_alph(uint32_t label, ALPH *alph) { set_value(label, LABEL_VALUE_ALPH, alph); }
void set_label_definiens(uint32_t label, RE_CELL *definiens) { set_value(label, LABEL_VALUE_DEFINIENS, definiens); }
void set_label_net(uint32_t label, NETWORK *net) { set_value(label, LABEL_VALUE_NET, net); }

LABEL_VALUE take_label_value(uint32_t label) {
  if (label >= values.size()) return LABEL_VALUE{LABEL_VALUE_NONE, {nullptr}};
  LABEL_VALUE value = values[label];
  // Overwritten without release, so the value survives for the caller.
  values[label] = LABEL_VALUE{LABEL_VALUE_NONE, {nullptr}};
  return value;
}

void clear_used_label_marks(void) {
  // USED slots are set with a null pointer, so changing the kind is enough.
  for (LABEL_VALUE &slot : values)
    if (slot.kind == LABEL_VALUE_USED) slot.kind = LABEL_VALUE_NONE;
}

void clear_label_values(void) {
  for (LABEL_VALUE &slot : values) release(slot);
}

void free_label_values(void) {
  // Owned values are freed while the slots still hold their pointers.
  clear_label_values();
  values.release();
}
