/*
 * Turns a label into a network built from the definitions of its symbols. A single symbol yields a
 * copy of its definition; a pair yields the crossproduct of its two sides, once both have passed
 * the check that neither denotes a relation. Work is done on copies, so the stored definitions
 * stay intact.
 */
#include "compilers/defined_nets.h"

#include <cstdio>

#include "calculus/crossproduct.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "formats/definitions.h"

namespace {

NETWORK *definition_copy(uint32_t symbol) {
  NETWORK *definition = get_net_definition(symbol);
  return definition == nullptr ? nullptr : copy_fsm(definition);
}

}  // namespace

// Returns 1 for a refusal even when there is no stream to write to; a missing definition passes
// with 0.
int relation_definition_check(uint32_t pair, NETWORK *definition, uint32_t side) {
  if (definition == nullptr || definition->arity < 2) return 0;
  FILE *stream = message_stream();
  if (stream == nullptr) return 1;
  fputs("\n Cannot use the definition of '", stream);
  print_label(side, stream, 0);
  fputs("' in '", stream);
  print_label(upper_id(pair), stream, 0);
  fputc(':', stream);
  print_label(lower_id(pair), stream, 0);
  fputs("' because it denotes a relation.", stream);
  return 1;
}

NETWORK *defined_nets_product(uint32_t symbol) {
  if (LABEL_MAP == nullptr || symbol >= LABEL_MAP->count) return nullptr;
  const LABEL *label = LABEL_MAP->items[symbol];
  if (label->arity == 1) return definition_copy(symbol);
  if (label->arity != 2) return nullptr;
  const uint32_t upper = upper_id(symbol), lower = lower_id(symbol);
  NETWORK *upper_net = definition_copy(upper);
  NETWORK *lower_net = definition_copy(lower);
  // Both sides are checked before the test, so one delivery carries the messages for both.
  const int upper_refused = relation_definition_check(symbol, upper_net, upper);
  const int lower_refused = relation_definition_check(symbol, lower_net, lower);
  if (upper_refused || lower_refused) {
    flush_message_stream(deliver_error);
    free_network(upper_net);
    free_network(lower_net);
    return nullptr;
  }
  // One defined side is enough: with only a defined, a:b pairs a's definition with the plain label
  // b.
  if (upper_net == nullptr && lower_net == nullptr) return nullptr;
  if (upper_net == nullptr) upper_net = label_fsm(upper);
  if (lower_net == nullptr) lower_net = label_fsm(lower);
  return defined_sides_product(lower_net, upper_net);
}

NETWORK *defined_sides_product(NETWORK *lower, NETWORK *upper) {
  if (lower != nullptr && upper != nullptr && lower->arity == 1 && upper->arity == 1)
    return crossproduct_fsm(upper, lower, 0, 1);
  report_error("Cannot compile the product because one of the component networks\n    is a transducer");
  free_network(lower);
  // The same network may stand on both sides and must be freed once.
  if (upper != lower) free_network(upper);
  return null_fsm();
}
