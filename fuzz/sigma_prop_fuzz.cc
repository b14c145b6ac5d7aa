// Builds "SIGMA" and "EQV-VECTOR" values from the input, the way a file of
// rule networks could bring them (any object types, element types, array
// sizes, class numbers), and feeds them to everything that reads them:
// prop_val_to_alph, the label map and class tables of a reduced network,
// side_sigma, restore_label_set, the two-level conversion and
// recover_sigma. Nothing may crash, leak or read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "calculus/labelset.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "core/sigma_prop.h"
#include "core/startup.h"
#include "formats/twol.h"
#include "fuzz/fuzz_support.h"

namespace {

// The fuzzer's bytes, one at a time; 0 once they run out.
struct Input {
  fuzz::Input bytes;
  uint8_t next() { return bytes.Byte(); }
};

// A short name from a small set of characters, so that the label map stays
// small however long the run.
FAT_STRING name(Input &in) {
  static const char kChars[] = {'a', 'b', 'c', ':', '%', '0', '?', 'O', '\x02'};
  const int length = in.next() % 4;
  FAT_CHAR text[8];
  for (int i = 0; i < length; i++) text[i] = static_cast<unsigned char>(kChars[in.next() % sizeof kChars]);
  text[length] = 0;
  if (length == 1 && text[0] == 'O') {
    static const FAT_CHAR kOther[] = {'O', 'T', 'H', 'E', 'R', 0};
    return copy_fat_string(kOther);
  }
  return copy_fat_string(text);
}

OBJECT *symbol_object(Input &in) {
  OBJECT *object = make_object(OBJECT_SYMBOL);
  if (in.next() % 8 == 0) return object;  // no box
  auto *symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "FUZZ"));
  symbol->name = name(in);
  object->value.symbol = symbol;
  return object;
}

// An array: of names, of objects, of numbers, or null.
OBJECT *array_object(Input &in) {
  OBJECT *object = make_object(OBJECT_ARRAY);
  const int count = in.next() % 4;
  switch (in.next() % 4) {
    case 0:
      object->value.sequence = make_sequence(count, OBJECT_STRING);
      for (int i = 0; i < count; i++) object->value.sequence->items.strings[i] = name(in);
      break;
    case 1:
      object->value.sequence = make_sequence(count, SEQUENCE_OF_OBJECTS);
      for (int i = 0; i < count; i++)
        object->value.sequence->items.objects[i] = in.next() % 3 ? symbol_object(in) : make_object(OBJECT_INTEGER);
      break;
    case 2:
      object->value.sequence = make_sequence(count, OBJECT_INTEGER);
      break;
    default:
      break;
  }
  return object;
}

OBJECT *sigma_value(Input &in) {
  const int count = in.next() % 6;
  switch (in.next() % 6) {
    case 0:
      return make_object(OBJECT_INTEGER);
    case 1: {
      OBJECT *list = make_object(OBJECT_LIST);
      list->value.sequence = make_sequence(count, SYMBOL_PACKAGE_TYPE);
      for (int i = 0; i < count; i++) list->value.sequence->items.package->names[i] = name(in);
      return list;
    }
    case 2: {
      OBJECT *list = make_object(OBJECT_LIST);
      list->value.sequence = make_sequence(count, OBJECT_INTEGER);
      return list;
    }
    case 3: {
      OBJECT *nil = make_object(OBJECT_SYMBOL);
      auto *symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "FUZZ"));
      symbol->name = thin_to_fat("NIL");
      nil->value.symbol = symbol;
      return nil;
    }
    default: {
      OBJECT *list = make_object(OBJECT_LIST);
      list->value.sequence = make_sequence(count, SEQUENCE_OF_OBJECTS);
      for (int i = 0; i < count; i++) {
        OBJECT *element = nullptr;
        switch (in.next() % 5) {
          case 0: element = symbol_object(in); break;
          case 1: element = array_object(in); break;
          case 2: element = make_object(OBJECT_STRING); break;
          case 3: break;
          default: element = symbol_object(in); break;
        }
        list->value.sequence->items.objects[i] = element;
      }
      return list;
    }
  }
}

// Class numbers: small, zero, negative or huge; or no array at all.
OBJECT *eqv_value(Input &in) {
  const int count = in.next() % 7;
  switch (in.next() % 4) {
    case 0:
      return nullptr;
    case 1:
      return make_object(OBJECT_STRING);
    default: {
      OBJECT *array = make_object(OBJECT_ARRAY);
      array->value.sequence = make_sequence(count, OBJECT_INTEGER);
      for (int i = 0; i < count; i++) {
        const auto raw = static_cast<int8_t>(in.next());
        array->value.sequence->items.numbers[i] = raw % 16 == 15 ? intptr_t{raw} << 40 : raw % 5;
      }
      return array;
    }
  }
}

uint32_t symbol(const char *text) {
  uint32_t id = NO_LABEL;
  intern_utf8_symbol(&id, text);
  return id;
}

// [a|b|c] or, made with PAIR_SIGMA on, [a:b|b:c|c] of colon symbols:
// reduced, with the fuzzed values in place of its own.
NETWORK *reduced_net(bool twol, const OBJECT *sigma_value, const OBJECT *eqv) {
  PAIR_SIGMA = twol ? 1 : 0;
  NETWORK *net = null_fsm();
  PAIR_SIGMA = 0;
  STATE *final = add_state_to_net(net);
  final->flags |= STATE_FINAL;
  for (const char *label : {twol ? "a:b" : "a", twol ? "b:c" : "b", "c"}) add_arc_to_state(net, net->start, symbol(label), final);
  reduce_label_set(net);
  if (sigma_value != nullptr) add_prop(SIGMA, net, copy_object(sigma_value));
  free_prop(remove_prop(EQV_VECTOR, net));
  if (eqv != nullptr) add_prop(EQV_VECTOR, net, copy_object(eqv));
  return net;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Start();
  Input in{fuzz::Input(data, size)};
  OBJECT *value = sigma_value(in);
  OBJECT *eqv = eqv_value(in);

  free_alph(prop_val_to_alph(value, ALPH_BINARY_FORM));
  free_alph(prop_val_to_alph(value, ALPH_LABEL_FORM));

  NETWORK *net = reduced_net(false, value, eqv);
  get_eqv_label_map(net);
  EQV_CLASS_TABLE *table = net_eqv_class_table(net);
  free_eqv_class_table(&table);
  free_alph(expand_reduced_labels(net, &table));
  free_eqv_class_table(&table);
  free_alph(side_sigma(net, BOTH_SIDES));
  restore_label_set(net, nullptr);
  free_network(net);

  NV *nv = make_nv(2);
  nv->nets[0] = reduced_net(true, value, eqv);
  nv->nets[1] = reduced_net(true, nullptr, eqv);
  convert_twol_nets(nv);
  free_nv_and_nets(nv);

  NETWORK *old = null_fsm();
  add_prop(SAVED_SIGMA, old, copy_object(value));
  recover_sigma(old);
  free_network(old);

  free_typed_object(value);
  free_typed_object(eqv);
  return 0;
}
