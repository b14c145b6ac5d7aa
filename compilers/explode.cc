/*
 * Converts between multi-character symbols and strings of one-character symbols, and builds the
 * networks of closing tags and list flags. The functions on argument vectors go through
 * explode_args, which takes over the vector, has collect_path check each network and gathers the
 * labels of its path; implode_symbol then joins their names and explode_fsm spells them out. The
 * two map functions consume a network and add paths to a fresh result. The tag and flag functions
 * wrap a symbol's name and hand the new label to defined_or_label. Failed interning travels
 * through the helpers as NO_LABEL.
 */
#include "compilers/explode.h"

#include "calculus/minimize.h"
#include "calculus/path_index.h"
#include "calculus/prune.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/internal/arc_index.h"
#include "core/internal/label_map_scope.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "compilers/defined_nets.h"

namespace {

using vantle::ArcIndex;
using vantle::LabelMapScope;
using vantle::PodArray;

// The name of a symbol, or null for an id that is not a symbol.
const FAT_CHAR *symbol_name(uint32_t id) {
  // A pair id may well be found, but its arity is not 1, so it gives null too; explode_map_fsm
  // relies on this to pass over arcs labelled with pairs.
  const LABEL *label = find_label(id);
  return label != nullptr && label->arity == 1 ? label->name : nullptr;
}

uint32_t pair_of(uint32_t upper, uint32_t lower) {
  uint32_t id;
  return intern_label_pair(upper, lower, &id) == 0 ? id : NO_LABEL;
}

// The character needs its own terminated string because intern_symbol takes a name, not a code.
uint32_t intern_char(FAT_CHAR code) {
  FAT_CHAR name[2] = {code, 0};
  uint32_t id;
  return intern_symbol(&id, name) == 0 ? id : NO_LABEL;
}

// Adds an arc (through the index, when one is given) and enters its label
// in the network's labels and sigma.
void add_arc(NETWORK *net, STATE *from, uint32_t label, STATE *to, ARC_INDEX *index = nullptr) {
  append_arc_indexed(index, make_arc(label, to, net), from, net);
  sigma_add_to(label, net->labels);
  sigma_add_label(label, net->sigma);
}

STATE *new_state(NETWORK *net, bool final) {
  STATE *state = make_state(nullptr, net);
  if (final) state->flags |= STATE_FINAL;
  return state;
}

// Only meaningful for an argument once prune_fsm has run: collect_path uses it to recognise a
// network that accepts nothing.
bool has_final_state(const NETWORK *net) {
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) return true;
  return false;
}

// A network definition belongs to the Definitions table: the arguments
// never free one.
void release_argument(NETWORK *net) {
  if (net != nullptr && net->defined_symbol == NO_LABEL) free_network(net);
}

// The refusal text for an argument, or null when it is one path (whose
// symbols are then appended to symbols).
const char *collect_path(NETWORK *net, LAB_VECTOR *symbols) {
  if (net == nullptr || net->start == nullptr) return "A null fsm is an illegal argument to Explode( and Implode(.";
  // Minimizing comes before counting because index_net counts paths, not strings: two parallel
  // branches that spell the same string would count as 2 and be refused. Both calls change net in
  // place, which is harmless to the Definitions table since explode_args passes a substitute for a
  // defined network.
  min_fsm_if_possible(net);
  prune_fsm(net, 0);
  if (!has_final_state(net)) return "A null fsm is an illegal argument to Explode( and Implode(.";
  if (net->arity != 1) return "Arguments to Explode( and Implode( cannot be transducers.";
  if (sigma_member(sigma(net), OTHER)) return "Asguments to Explode( and Implode( cannot contain the unknown symbol.";
  const int indexed = index_net(net);
  // The count is read from the start state's client_number, and only when index_net reports
  // PATHS_COUNTED; any outcome other than that or a loop falls under the single-path refusal.
  if (indexed == PATHS_LOOP) return "Arguments to Explode( and Implode( cannot be cyclic.";
  if (indexed != PATHS_COUNTED || static_cast<uint32_t>(net->start->client_number) != 1)
    return "Arguments to Explode( and Implode( must consist of a single path.";
  // One path and no loop: the first arc of each state leads on to the
  // final state that ends it.
  for (const STATE *state = net->start; !final_state_p(state) && state->arcs != nullptr;
       state = state->arcs->destination) {
    const uint32_t label = arc_label(state->arcs);
    if (label != EPSILON) append_to_lab_vector(symbols, label);
  }
  return nullptr;
}

// The joined name of the symbols, or null when a member has no name.
FAT_STRING joined_name(const uint32_t *ids, size_t count, bool lower_sides) {
  // The first pass measures and also proves that each member has a name, so nothing is allocated
  // on the null return and the second pass can use symbol_name unchecked. For "ab" and "c" the
  // length is 3 and the buffer holds 4 characters. With lower_sides set, a pair contributes the
  // name of its lower symbol. The caller frees the result.
  size_t length = 0;
  for (size_t i = 0; i < count; i++) {
    const uint32_t id = lower_sides ? lower_id(ids[i]) : ids[i];
    if (id == EPSILON) continue;
    const FAT_CHAR *name = symbol_name(id);
    if (name == nullptr) return nullptr;
    length += fat_length(name);
  }
  FAT_STRING joined = static_cast<FAT_STRING>(vantle_malloc((length + 1) * sizeof(FAT_CHAR), "IMPLODE_SYMBOL"));
  size_t at = 0;
  for (size_t i = 0; i < count; i++) {
    const uint32_t id = lower_sides ? lower_id(ids[i]) : ids[i];
    if (id == EPSILON) continue;
    for (const FAT_CHAR *c = symbol_name(id); *c != 0; c++) joined[at++] = *c;
  }
  joined[at] = 0;
  return joined;
}

// The symbol of the joined name; NO_LABEL when it cannot be made.
uint32_t intern_joined(const uint32_t *ids, size_t count, bool lower_sides) {
  FAT_STRING joined = joined_name(ids, count, lower_sides);
  if (joined == nullptr) return NO_LABEL;
  uint32_t id;
  if (intern_symbol(&id, joined) != 0) id = NO_LABEL;
  vantle_free(joined);
  return id;
}

// The result of EndTag( and the list functions: what the label stands for
// when defined, else its one-label network.
NETWORK *defined_or_label(uint32_t label) {
  // Null also comes back when a side's definition was refused as a relation; the error has then
  // been delivered and the label's own network is returned.
  NETWORK *defined = defined_nets_product(label);
  return defined != nullptr ? defined : label_fsm(label);
}

// "prefix name suffix" interned, for a symbol id; NO_LABEL otherwise.
uint32_t wrapped_symbol(uint32_t symbol, const char *prefix, const char *suffix) {
  const FAT_CHAR *name = symbol_name(symbol);
  if (name == nullptr) return NO_LABEL;
  PodArray<FAT_CHAR> text("WRAPPED_SYMBOL");
  // The cast keeps a byte above 127 from being sign-extended into a different FAT_CHAR code.
  for (const char *c = prefix; *c != 0; c++) text.push(static_cast<unsigned char>(*c));
  for (const FAT_CHAR *c = name; *c != 0; c++) text.push(*c);
  for (const char *c = suffix; *c != 0; c++) text.push(static_cast<unsigned char>(*c));
  text.push(0);
  uint32_t id;
  return intern_symbol(&id, text.data()) == 0 ? id : NO_LABEL;
}

}  // namespace

LAB_VECTOR *explode_args(NV *arguments) {
  if (arguments == nullptr) {
    report_error("No arguments to Explode( or Implode(.");
    return nullptr;
  }
  LAB_VECTOR *symbols = make_lab_vector(40);
  const char *refusal = nullptr;
  for (int32_t i = 0; i < arguments->len; i++) {
    NETWORK *net = arguments->nets[i];
    // The network is taken out of its slot here and released in this loop, so that free_nv_only
    // can later free the vector alone.
    arguments->nets[i] = nullptr;
    // After the first refusal the loop goes on only to release the remaining arguments; their own
    // faults are not looked for, so one call reports at most one error.
    if (refusal != nullptr) {
      release_argument(net);
      continue;
    }
    // A defined name stands for its own name.
    if (net != nullptr && net->defined_symbol != NO_LABEL) net = label_fsm(net->defined_symbol);
    refusal = collect_path(net, symbols);
    // For a defined argument, net is by now the network made by label_fsm, so that one is released
    // and the definition itself is left alone.
    release_argument(net);
  }
  free_nv_only(arguments);
  if (refusal != nullptr) {
    report_error("%s", refusal);
    free_lab_vector(symbols);
    return nullptr;
  }
  return symbols;
}

// Arguments holding the symbols "ab" and "c" give the symbol "abc". The collected labels come from
// networks of arity 1, so the names are joined without taking lower sides.
uint32_t implode_symbol(NV *arguments) {
  LAB_VECTOR *symbols = explode_args(arguments);
  if (symbols == nullptr) return NO_LABEL;
  const uint32_t id = intern_joined(symbols->items, static_cast<size_t>(symbols->length), false);
  free_lab_vector(symbols);
  return id;
}

// Grows one chain from the start state, a state per character: the symbols "ab" and "c" give the
// arcs a, b, c.
NETWORK *explode_fsm(NV *arguments) {
  LAB_VECTOR *symbols = explode_args(arguments);
  NETWORK *net = null_fsm();
  if (symbols == nullptr) return net;
  STATE *state = net->start;
  for (int32_t i = 0; i < symbols->length; i++) {
    const FAT_CHAR *name = symbol_name(symbols->items[i]);
    for (const FAT_CHAR *c = name; c != nullptr && *c != 0; c++) {
      const uint32_t id = intern_char(*c);
      if (id == NO_LABEL) continue;
      STATE *next = new_state(net, false);
      add_arc(net, state, id, next);
      state = next;
    }
  }
  // Finality is set only here, after the refusal return above, so a refused call yields the empty
  // language. With no characters, state is still the start state, and the result accepts just the
  // empty string.
  state->flags |= STATE_FINAL;
  free_lab_vector(symbols);
  return net;
}

NETWORK *explode_map_fsm(NETWORK *net) {
  if (net == nullptr || net->start == nullptr) {
    free_network(net);
    return null_fsm();
  }
  // The scope opens before result is made and lasts until the return, so reading net's labels and
  // interning the new ones both happen inside it.
  LabelMapScope scope(net);
  NETWORK *result = null_fsm();
  STATE *final = nullptr;
  ArcIndex index;  // the start state gets an arc per label
  ARC_ITERATOR iterator{};
  init_arc_iterator(&iterator, net);
  uintptr_t position = 0;
  int last = 0;
  start_arc_walk(&iterator, arc_iterator_start(&iterator, net), &position, &last);
  for (ARC *arc = next_arc(&iterator, &position, &last); arc != nullptr; arc = next_arc(&iterator, &position, &last)) {
    const uint32_t label = arc_label(arc);
    if (label == EPSILON || label == VECTOR_EPSILON || label == ALTCHAIN_SYMBOL || label == OTHER) continue;
    const FAT_CHAR *name = symbol_name(label);
    if (name == nullptr || name[0] == 0) continue;
    // Made on first use, so a network without a usable arc leaves result as null_fsm built it.
    if (final == nullptr) final = new_state(result, true);
    if (name[1] == 0) {
      add_arc(result, result->start, label, final, index.get());
      continue;
    }
    STATE *state = result->start;
    for (const FAT_CHAR *c = name; *c != 0; c++) {
      const uint32_t character = intern_char(*c);
      // Only the first character carries the symbol on the upper side. For "cat" the arcs are
      // cat:c, 0:a and 0:t, the first two leading to new states and the last to the shared final
      // state.
      const uint32_t pair = pair_of(c == name ? label : EPSILON, character);
      STATE *next = c[1] == 0 ? final : new_state(result, false);
      add_arc(result, state, pair, next, index.get());
      state = next;
    }
  }
  // The iterator walks net's arcs, so it is released before net is.
  free_arc_iterator(&iterator);
  free_network(net);
  // One-character symbols add plain labels and longer ones add pairs, so the arity is settled once
  // all arcs are in, ahead of minimizing.
  update_net_arity(result);
  if (fsm_settings.minimal) min_fsm(result, 0);
  return result;
}

NETWORK *implode_map_fsm(NETWORK *net) {
  if (net == nullptr || net->start == nullptr) {
    free_network(net);
    return null_fsm();
  }
  // The walk below follows arc->next lists directly, unlike explode_map_fsm with its arc iterator,
  // so networks in these forms are turned away; check_net_modifiable is called for its message.
  if (net->flags & (NET_HAS_ARC_VECTORS | NET_COMPACTED | NET_VIRTUAL)) {
    check_net_modifiable(net);
    free_network(net);
    return null_fsm();
  }
  // The walk has no loop check of its own and would never end on a cycle, so a network not flagged
  // loop-free is tested first.
  if (!(net->flags & NET_LOOP_FREE) && index_net(net) == PATHS_LOOP) {
    report_error("ImplodeMap cannot operate on a circular network");
    free_network(net);
    return null_fsm();
  }
  LabelMapScope scope(net);
  NETWORK *result = null_fsm();
  // The walk makes a word only on reaching a state through an arc, so the empty path has to be
  // carried over separately.
  if (final_state_p(net->start)) result->start->flags |= STATE_FINAL;
  STATE *common_final = nullptr;

  // One level of the depth-first walk, standing in for a recursive call.
  struct Frame {
    ARC *next;      // the next arc of the state's list to follow
    size_t depth;   // labels on the path when the state was entered
  };
  PodArray<Frame> stack("IMPLODE_MAP_FSM");
  PodArray<uint32_t> path("IMPLODE_MAP_FSM");
  stack.push({net->start->arcs, 0});
  ArcIndex index;  // the start state gets an arc per word
  while (!stack.empty()) {
    Frame &top = stack.back();
    ARC *arc = top.next;
    if (arc == nullptr) {
      stack.pop();
      continue;
    }
    // The frame is advanced and its depth copied before any push, because top refers into the
    // stack's storage and must not be used after the stack grows.
    top.next = arc->next;
    const size_t depth = top.depth;
    // Cuts off labels left by a branch already finished: after the path a b, a second arc at depth
    // 1 starts again from just a.
    path.resize(depth);
    // The list goes on in the state an *ALTCHAIN* arc leads to.
    if (arc_label(arc) == ALTCHAIN_SYMBOL) {
      // Pushed with the same depth and without a finality test, since the chained state only
      // continues the current arc list and adds no label to the path.
      stack.push({arc->destination->arcs, depth});
      continue;
    }
    path.push(arc_label(arc));
    // Pushed before the finality test, so paths running on through a final state are followed as
    // well as the prefix ending there.
    stack.push({arc->destination->arcs, depth + 1});
    if (!final_state_p(arc->destination)) continue;

    const uint32_t word = intern_joined(path.data(), path.size(), true);
    if (word == NO_LABEL) continue;
    size_t arcs = 1;
    // The first label always gets an arc, even when it is EPSILON, because that arc carries the
    // word; later EPSILON labels get none. The path a, EPSILON, b has arcs = 2 and becomes a:ab,
    // b:0.
    for (size_t i = 1; i < path.size(); i++) arcs += path[i] != EPSILON;
    STATE *state = result->start;
    STATE *next;
    // Words of a single arc can share one final state. Longer words get states of their own, so
    // their remaining arcs stay separate from those of other words.
    if (arcs == 1) {
      if (common_final == nullptr) common_final = new_state(result, true);
      next = common_final;
    } else {
      next = new_state(result, false);
    }
    add_arc(result, state, pair_of(upper_id(path[0]), word), next, index.get());
    size_t made = 1;
    for (size_t i = 1; i < path.size(); i++) {
      if (path[i] == EPSILON) continue;
      state = next;
      // The state becomes final when made reaches arcs: with arcs = 3, made goes to 2 for an inner
      // state and to 3 for the final one. These states have one arc each, so no index is passed.
      next = new_state(result, ++made == arcs);
      add_arc(result, state, pair_of(upper_id(path[i]), EPSILON), next);
    }
  }
  // The frames point at net's arcs, so it can be freed only once the stack is empty.
  free_network(net);
  update_net_arity(result);
  if (fsm_settings.minimal) min_fsm(result, 0);
  return result;
}

NETWORK *end_tag_fsm(uint32_t symbol) {
  const uint32_t tag = wrapped_symbol(symbol, "</", ">");
  // A tag that could not be made is kept away from pair_of, so both failures end in the same
  // error. For the symbol b the pair is "</b>":0.
  const uint32_t pair = tag == NO_LABEL ? NO_LABEL : pair_of(tag, EPSILON);
  if (pair == NO_LABEL) {
    report_error("%d is not a legal symbol id", static_cast<int>(symbol));
    return null_fsm();
  }
  return defined_or_label(pair);
}

// With letter L and a symbol named NP the label is "@L.NP@". It is a single symbol rather than a
// pair, so defined_or_label looks for a definition of the flag itself.
NETWORK *list_flag_fsm(char letter, uint32_t symbol) {
  const char prefix[4] = {'@', letter, '.', 0};
  const uint32_t flag = wrapped_symbol(symbol, prefix, "@");
  if (flag == NO_LABEL) {
    report_error("%d is not a legal symbol id", static_cast<int>(symbol));
    return null_fsm();
  }
  return defined_or_label(flag);
}
