#include "core/copy.h"

#include <algorithm>
#include <cstring>

#include "core/alph.h"
#include "core/errors.h"
#include "core/internal/arc_index.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/props.h"
#include "core/support.h"
#include "core/internal/work_stack.h"

// ---------------------------------------------------------------------------
// Networks.

namespace {

bool null_argument(const void *pointer, const char *function_name) {
  if (pointer != nullptr) return false;
  report_error("Unexpected NULL pointer in %s.", function_name);
  return true;
}

// Makes map current unless it already is; a map without a network's own
// map is the Default map.
void use_label_map(SYMBOL_MAP *map) {
  if (map == nullptr) map = DEFAULT_MAP;
  if (map != LABEL_MAP) set_label_map(map);
}

// A fresh arc of net like source (label, and user word of a big arc) to
// destination; counted in net.
ARC *new_arc_like(const ARC *source, STATE *destination, NETWORK *net) {
  if (!big_arc_p(source)) return make_arc(arc_label(source), destination, net);
  // A big arc is made the one public way, pushed on a scratch state with no
  // network named (so that no count or flag is touched there), and taken
  // off it again.
  STATE scratch{};
  scratch.flags = STATE_MADE | STATE_IN_USE | STATE_DETERMINISTIC;
  ARC *arc = add_arc_unless_present(arc_label(source), &scratch, nullptr, destination, arc_user_pointer(source), 1);
  arc->next = nullptr;
  net->num_arcs += 1;
  net->flags |= NET_HAS_ARC_USER_POINTER;
  return arc;
}

// copy_state_arcs through an index that the caller holds over the copies.
void copy_arcs_indexed(NETWORK *new_net, STATE *state, ARC_ITERATOR *iterator, ARC_INDEX *index) {
  STATE *copy = state_copy_of(new_net, state);
  uintptr_t position;
  int last;
  start_arc_walk(iterator, state, &position, &last);
  for (ARC *arc; (arc = next_arc(iterator, &position, &last)) != nullptr;)
    append_arc_indexed(index, new_arc_like(arc, state_copy_of(new_net, arc->destination), new_net), copy, new_net);
}

// Whether some label comes twice among the n labels (which it reorders).
bool repeats_a_label(uint32_t *labels, size_t n) {
  if (n <= 8) {
    for (size_t i = 0; i < n; i++)
      for (size_t j = i + 1; j < n; j++)
        if (labels[i] == labels[j]) return true;
    return false;
  }
  std::sort(labels, labels + n);
  return std::adjacent_find(labels, labels + n) != labels + n;
}

// Whether the arcs of the list repeat a label.
bool list_repeats_a_label(const ARC *arcs) {
  constexpr size_t kShort = 64;
  uint32_t buffer[kShort];
  size_t n = 0;
  for (const ARC *arc = arcs; arc != nullptr; arc = arc->next) {
    if (n == kShort) {
      vantle::PodArray<uint32_t> labels("COPY_FSM");
      for (const ARC *a = arcs; a != nullptr; a = a->next) labels.push(arc_label(a));
      return repeats_a_label(labels.begin(), labels.size());
    }
    buffer[n++] = arc_label(arc);
  }
  return repeats_a_label(buffer, n);
}

// The arcs of a state in standard storage copied onto its copy (which has
// none yet) in the same order, as copy_arcs_indexed appends them: an
// EPSILON arc to its own state is left out, and the copy is deterministic
// only while no EPSILON arc and no repeated label says otherwise. The list
// is built through its tail, without an index.
void copy_arc_list(NETWORK *new_net, STATE *state) {
  STATE *copy = state_copy_of(new_net, state);
  ARC **tail = &copy->arcs;
  for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
    if (arc_label(arc) == EPSILON) {
      if (arc->destination == state) continue;
      copy->flags &= ~STATE_DETERMINISTIC;
    }
    ARC *made = new_arc_like(arc, state_copy_of(new_net, arc->destination), new_net);
    *tail = made;
    tail = &made->next;
  }
  if ((copy->flags & STATE_DETERMINISTIC) && list_repeats_a_label(copy->arcs)) copy->flags &= ~STATE_DETERMINISTIC;
}

// The highest id plus one of the labels of an alphabet in its binary form:
// a binary alphabet's len, one past the highest listed id of a label one.
int32_t binary_length(const ALPH *alph) {
  if (alph == nullptr) return 0;
  if (alph->type == ALPH_BINARY_FORM) return alph->len;
  int64_t highest = -1;
  for (int32_t i = 0; i < alph->len; i++)
    if (alph->items[i] != NO_LABEL && alph->items[i] > highest) highest = alph->items[i];
  return static_cast<int32_t>(highest + 1);
}

// The id under which the current map knows a name of a kept alphabet
// ("OTHER" is OTHER), or NO_LABEL.
uint32_t kept_symbol_id(const FAT_CHAR *name) {
  if (name == nullptr) return NO_LABEL;
  if (OTHER_NAME != nullptr && fat_strcmp(name, OTHER_NAME) == 0) return OTHER;
  uint32_t id;
  return find_symbol_id(name, &id) == 0 ? id : NO_LABEL;
}

uint32_t kept_tuple_id(const SEQUENCE *names) {
  if (names == nullptr || names->count < 2 || names->items.words == nullptr) return NO_LABEL;
  uint32_t ids[8];
  if (names->count > 8) return NO_LABEL;
  for (int32_t i = 0; i < names->count; i++) {
    const FAT_CHAR *name = nullptr;
    if (names->type == OBJECT_STRING || names->type == OBJECT_SYMBOL) name = names->items.strings[i];
    else if (names->type == SEQUENCE_OF_OBJECTS && names->items.objects[i] != nullptr &&
             names->items.objects[i]->type == OBJECT_SYMBOL && names->items.objects[i]->value.symbol != nullptr)
      name = names->items.objects[i]->value.symbol->name;
    ids[i] = kept_symbol_id(name);
    if (ids[i] == NO_LABEL) return NO_LABEL;
  }
  const LABEL_KEY key{static_cast<uint32_t>(names->count), nullptr, ids};
  uint32_t id;
  return lookup_label(&key, &id) == 0 ? id : NO_LABEL;
}

// One past the highest id of the full label alphabet that a reduced
// network keeps under "SIGMA" (a symbol package, or objects: symbols and
// arrays of component names). Labels the current map does not know count
// for nothing.
int32_t kept_sigma_length(NETWORK *net) {
  const OBJECT *value = get_prop_value(net, SIGMA);
  if (value == nullptr || value->type != OBJECT_LIST || value->value.sequence == nullptr) return 0;
  const SEQUENCE *list = value->value.sequence;
  int64_t highest = -1;
  for (int32_t i = 0; i < list->count; i++) {
    uint32_t id = NO_LABEL;
    if (list->type == SYMBOL_PACKAGE_TYPE) {
      if (list->items.package != nullptr && list->items.package->names != nullptr)
        id = kept_symbol_id(list->items.package->names[i]);
    } else if (list->type == SEQUENCE_OF_OBJECTS && list->items.objects != nullptr) {
      const OBJECT *object = list->items.objects[i];
      if (object == nullptr) continue;
      if (object->type == OBJECT_SYMBOL && object->value.symbol != nullptr)
        id = kept_symbol_id(object->value.symbol->name);
      else if (object->type == OBJECT_ARRAY)
        id = kept_tuple_id(object->value.sequence);
    }
    if (id != NO_LABEL && id > highest) highest = id;
  }
  return static_cast<int32_t>(highest + 1);
}

}  // namespace

NETWORK *copy_fsm(NETWORK *net) {
  if (null_argument(net, "copy_fsm")) return nullptr;
  SYMBOL_MAP *previous = LABEL_MAP;
  use_label_map(net->label_map);

  NETWORK *copy = make_network();
  const bool compacted = (net->flags & NET_COMPACTED) != 0;
  if (compacted) {
    const auto size = static_cast<size_t>(net->compacted_size > 0 ? net->compacted_size : 0);
    copy->compacted_block = static_cast<unsigned char *>(vantle_malloc(size > 0 ? size : 1, "COPY_FSM"));
    if (size > 0 && net->compacted_block != nullptr) memcpy(copy->compacted_block, net->compacted_block, size);
    copy->num_states = net->num_states;
    copy->num_arcs = net->num_arcs;
    // The block is read through the compacted label table: the copy needs
    // its own.
    copy->compacted_labels = copy_alphabet(net->compacted_labels);
    copy->start = nullptr;
  } else {
    copy_states_and_arcs(copy, net);
  }

  // The copy keeps the source's flags except those of storage forms it
  // does not have; the source's client words no longer hold path counts.
  NET_FLAGS flags = net->flags & ~(NET_HAS_ARC_VECTORS | NET_SHARED_ARC_LISTS | NET_VIRTUAL);
  if (net->flags & NET_SHARED_ARC_LISTS) flags &= ~NET_OPTIMIZED;
  if (!compacted) {
    flags &= ~NET_PATH_INDEXED;
    net->flags &= ~NET_PATH_INDEXED;
  }
  copy->flags = flags | NET_IN_USE;
  copy->flags2 = net->flags2;
  copy->arity = net->arity;
  copy->compacted_size = net->compacted_size;
  copy->compacted_start = net->compacted_start;
  copy->defined_symbol = NO_LABEL;

  if ((net->flags & NET_PRUNED) && !compacted) {
    if (copy->num_states != net->num_states)
      prog_alert("COPY_FSM", "State count is %lld, should be %lld.", static_cast<long long>(net->num_states),
                 static_cast<long long>(copy->num_states));
    if (copy->num_arcs != net->num_arcs && !(net->flags & (NET_HAS_ARC_VECTORS | NET_SHARED_ARC_LISTS)))
      prog_alert("COPY_FSM", "Arc count is %lld, should be %lld.", static_cast<long long>(net->num_arcs),
                 static_cast<long long>(copy->num_arcs));
  }

  if (net->labels != nullptr) copy->labels = copy_alphabet(binary_to_label(net->labels));
  copy->sigma = copy_alphabet(net->sigma);
  copy_prop_list(net, copy);

  if (previous != LABEL_MAP) set_label_map(previous);
  return copy;
}

void copy_states_and_arcs(NETWORK *new_net, NETWORK *net) {
  if (null_argument(new_net, "copy_states_and_arcs") || null_argument(net, "copy_states_and_arcs")) return;
  ARC_ITERATOR *iterator = init_arc_iterator(nullptr, net);
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client = nullptr;
  if (net->start != nullptr) new_net->start = state_copy_of(new_net, net->start);
  vantle::ArcIndex index;
  const bool plain_lists = !(net->flags & (NET_HAS_ARC_VECTORS | NET_SHARED_ARC_LISTS | NET_VIRTUAL));
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (plain_lists && !(state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)))
      copy_arc_list(new_net, state);
    else
      copy_arcs_indexed(new_net, state, iterator, index.get());
  free_arc_iterator(iterator);
}

STATE *state_copy_of(NETWORK *new_net, STATE *state) {
  if (state->client != nullptr) return static_cast<STATE *>(state->client);
  STATE *copy = make_state(nullptr, new_net);
  copy->flags = STATE_MADE | STATE_IN_USE | (state->flags & (STATE_FINAL | STATE_DETERMINISTIC));
  state->client = copy;
  return copy;
}

void copy_state_arcs(NETWORK *new_net, STATE *state, ARC_ITERATOR *iterator) {
  vantle::ArcIndex index;
  copy_arcs_indexed(new_net, state, iterator, index.get());
}

ARC *copy_arc(ARC *arc, NETWORK *net) {
  if (null_argument(arc, "copy_arc") || null_argument(net, "copy_arc")) return nullptr;
  return new_arc_like(arc, arc->destination, net);
}

// Vectorized and virtual states have no arc list to copy.
STATE *copy_state(NETWORK *net, STATE *state) {
  if (null_argument(net, "copy_state") || null_argument(state, "copy_state")) return nullptr;
  // Nothing leads to the copy, and its arcs are those of the state in the
  // same order: no new cycle, no new kind of loop, no arc list out of order.
  const NET_FLAGS kept = net->flags & (NET_LOOP_FREE | NET_UPPER_SIDE_BOUNDED | NET_LOWER_SIDE_BOUNDED |
                                       NET_LOWER_SIDE_UNBOUNDED | NET_ARCS_SORTED);
  const uint32_t kept2 = net->flags2 & NET2_UPPER_SIDE_UNBOUNDED;
  STATE *copy = make_state(nullptr, net);
  copy->flags = STATE_MADE | STATE_IN_USE | (state->flags & (STATE_FINAL | STATE_DETERMINISTIC));
  if (!(state->flags & (STATE_VECTORIZED | STATE_VIRTUAL))) {
    vantle::ArcIndex index;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) index.append(copy_arc(arc, net), copy, net);
  }
  net->flags |= kept;
  net->flags2 |= kept2;
  return copy;
}

int32_t net_label_count(NETWORK *net) {
  if (null_argument(net, "net_label_count")) return 0;
  if (net->flags & NET_HAS_ARC_VECTORS)
    return net->private_heap != nullptr ? static_cast<int32_t>(net->private_heap->cell_size / sizeof(STATE *))
                                        : net->vectorized_label_count;
  if (net->flags & NET_REDUCED_LABELSET) {
    if (net->label_class_map != nullptr) return binary_length(net->label_class_map);
    const int32_t kept = kept_sigma_length(net);
    const int32_t own = binary_length(net->labels);
    return kept > own ? kept : own;
  }
  return binary_length(net->labels);
}

void copy_prop_list(NETWORK *from, NETWORK *to) {
  if (null_argument(from, "copy_prop_list") || null_argument(to, "copy_prop_list")) return;
  for (PROP *node = from->props; node != nullptr; node = node->next) {
    FAT_STRING key = copy_symbol_string(node->key);
    PROP *stored = add_prop(key, to, copy_object(node->value));
    // A key the list did not take stays ours.
    if (stored != nullptr && stored->key != key) free_name_string(key);
  }
}

// ---------------------------------------------------------------------------
// Property objects. Values nest as deep as the text or file that made them,
// so nested objects and sequences are copied from a work stack: each task
// makes one copy and stores it in the slot its parent's copy keeps for it.

namespace {

struct CopyTask {
  const OBJECT *object;      // an object to copy into *object_slot, or null ...
  const SEQUENCE *sequence;  // ... a sequence to copy into *sequence_slot
  OBJECT **object_slot;
  SEQUENCE **sequence_slot;
};

OBJECT *copy_object_shallow(const OBJECT *object, vantle::WorkStack<CopyTask> &pending) {
  if (object->type == SYMBOL_PACKAGE_TYPE)
    prog_error("copy_object", "Cannot copy a symbol package outside of a sequence.\n");
  auto *copy = static_cast<OBJECT *>(vantle_calloc(1, sizeof(OBJECT), "MAKE_OBJECT"));
  copy->type = object->type;
  switch (object->type) {
    case OBJECT_STRING:
      copy->value.string = copy_symbol_string(object->value.string);
      break;
    case OBJECT_SYMBOL:
      copy->value.symbol = object->value.symbol != nullptr ? copy_io_symbol(object->value.symbol) : nullptr;
      break;
    case OBJECT_ARRAY:
    case OBJECT_LIST:
      if (object->value.sequence != nullptr)
        pending.push({nullptr, object->value.sequence, nullptr, &copy->value.sequence});
      break;
    case OBJECT_BYTE_BLOCK:
      copy->value.block = copy_byte_block(object->value.block);
      break;
    default:  // integers, characters: the word itself
      copy->value = object->value;
      break;
  }
  return copy;
}

SEQUENCE *copy_sequence_shallow(const SEQUENCE *sequence, vantle::WorkStack<CopyTask> &pending) {
  auto *copy = static_cast<SEQUENCE *>(vantle_calloc(1, sizeof(SEQUENCE), "COPY_SEQUENCE"));
  copy->count = sequence->count;
  copy->type = sequence->type;
  allocate_sequence_data(copy);
  const int32_t count = sequence->items.words != nullptr ? copy->count : 0;
  switch (sequence->type) {
    case SYMBOL_PACKAGE_TYPE:
      if (sequence->items.package != nullptr && sequence->items.package->names != nullptr)
        for (int32_t i = 0; i < count; i++)
          copy->items.package->names[i] = copy_symbol_string(sequence->items.package->names[i]);
      break;
    case SEQUENCE_OF_OBJECTS:
      for (int32_t i = 0; i < count; i++)
        if (sequence->items.objects[i] != nullptr)
          pending.push({sequence->items.objects[i], nullptr, &copy->items.objects[i], nullptr});
      break;
    case OBJECT_INTEGER:
    case OBJECT_CHARACTER:
      if (count > 0) memcpy(copy->items.numbers, sequence->items.numbers, static_cast<size_t>(count) * sizeof(intptr_t));
      break;
    case OBJECT_STRING:
    case OBJECT_SYMBOL:
      for (int32_t i = 0; i < count; i++) copy->items.strings[i] = copy_symbol_string(sequence->items.strings[i]);
      break;
    case OBJECT_ARRAY:
    case OBJECT_LIST:
      for (int32_t i = 0; i < count; i++)
        if (sequence->items.sequences[i] != nullptr)
          pending.push({nullptr, sequence->items.sequences[i], nullptr, &copy->items.sequences[i]});
      break;
    case OBJECT_BYTE_BLOCK:
      for (int32_t i = 0; i < count; i++) copy->items.blocks[i] = copy_byte_block(sequence->items.blocks[i]);
      break;
    default:
      break;
  }
  return copy;
}

void copy_value_tree(CopyTask root) {
  vantle::WorkStack<CopyTask> pending("COPY_SEQUENCE");
  pending.push(root);
  while (!pending.empty()) {
    const CopyTask task = pending.pop();
    if (task.object != nullptr)
      *task.object_slot = copy_object_shallow(task.object, pending);
    else
      *task.sequence_slot = copy_sequence_shallow(task.sequence, pending);
  }
}

}  // namespace

OBJECT *copy_object(const OBJECT *object) {
  if (object == nullptr) return nullptr;
  OBJECT *copy = nullptr;
  copy_value_tree({object, nullptr, &copy, nullptr});
  return copy;
}

SEQUENCE *copy_sequence(const SEQUENCE *sequence) {
  if (sequence == nullptr) return nullptr;
  SEQUENCE *copy = nullptr;
  copy_value_tree({nullptr, sequence, nullptr, &copy});
  return copy;
}

void allocate_sequence_data(SEQUENCE *sequence) {
  if (sequence == nullptr) return;
  if (sequence->count < 0) sequence->count = 0;
  const auto count = static_cast<size_t>(sequence->count);
  switch (sequence->type) {
    case SEQUENCE_OF_OBJECTS:
    case OBJECT_INTEGER:
    case OBJECT_CHARACTER:
    case OBJECT_STRING:
    case OBJECT_SYMBOL:
    case OBJECT_ARRAY:
    case OBJECT_LIST:
      sequence->items.words =
          count > 0 ? static_cast<void **>(vantle_calloc(count, sizeof(void *), "ALLOCATE_SEQUENCE_DATA")) : nullptr;
      break;
    case OBJECT_BYTE_BLOCK:
      sequence->items.words =
          count > 0 ? static_cast<void **>(vantle_calloc(count, sizeof(void *), "GET_SEQUENCE")) : nullptr;
      break;
    case SEQUENCE_WITHOUT_DATA:
      sequence->items.words = nullptr;
      break;
    case SYMBOL_PACKAGE_TYPE:
      sequence->items.package =
          static_cast<SYMBOL_PACKAGE *>(vantle_calloc(1, sizeof(SYMBOL_PACKAGE), "ALLOCATE_SEQUENCE_DATA"));
      sequence->items.package->names =
          count > 0 ? static_cast<FAT_STRING *>(vantle_calloc(count, sizeof(FAT_STRING), "ALLOCATE_SEQUENCE_DATA"))
                    : nullptr;
      break;
    default:
      prog_error("allocate_sequence_data", "Unrecognized data type: %d\n", sequence->type);
  }
}

BYTE_BLOCK *copy_byte_block(const BYTE_BLOCK *block) {
  if (block == nullptr) return nullptr;
  auto *copy = static_cast<BYTE_BLOCK *>(vantle_malloc(sizeof(BYTE_BLOCK), "COPY_BYTE_BLOCK"));
  copy->length = block->length;
  copy->bytes = static_cast<unsigned char *>(vantle_malloc(block->length > 0 ? block->length : 1, "COPY_BYTE_BLOCK"));
  if (block->length > 0 && block->bytes != nullptr) memcpy(copy->bytes, block->bytes, block->length);
  return copy;
}

FAT_STRING copy_symbol_string(FAT_STRING string) {
  if (string == nullptr || interned_name_p(string) || label_name_p(string)) return string;
  return copy_fat_string(string);
}

IO_SYMBOL *copy_io_symbol(const IO_SYMBOL *symbol) {
  if (symbol == nullptr) return nullptr;
  auto *copy = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "COPY_IO_SYMBOL"));
  copy->name = copy_symbol_string(symbol->name);
  return copy;
}
