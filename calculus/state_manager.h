// The state-pair manager shared by the product constructions
// (intersection, composition, subtraction, crossproduct, shuffle), and
// merge, which fills the list symbols of a template network with the
// symbols of another network.
//
// A manager finds or makes the result state of a pair (a of A, b of B) in
// constant expected time: the pairs are keyed in a hash table owned by the
// manager, so the operands' client words are left alone. A new result
// state holds its pair record in its client word until its maker processes
// it, and is queued on one of two agendas. A manager lives for one
// operation; running out of memory ends the process ("INIT_STATE_MANAGER",
// "MAKE_VECTOR", "ALLOC_STATE").
#ifndef VANTLE_CALCULUS_STATE_MANAGER_H
#define VANTLE_CALCULUS_STATE_MANAGER_H

#include <cstdint>

#include "core/containers.h"
#include "core/heap.h"
#include "core/network.h"
#include "core/vantle_api.h"

// The pair of operand states a result state stands for.
struct STATE_PAIR {
  STATE *first;   // state of A
  STATE *second;  // state of B
};

struct STATE_PAIR_TABLE;  // the manager's hash of pairs (private)

struct STATE_MANAGER {
  NETWORK *net_a;            // first operand
  NETWORK *net_b;            // second operand
  NETWORK *result;           // network being built, or null for walks without a result
  STATE_PAIR_TABLE *pairs;   // pair -> result state (or the seen mark 1)
  HEAP *pair_heap;           // "Cons cells": the pair records (STATE_PAIR)
  STACK *cons_stack;         // "Cons stack": pairs seen by walks without a result
  VECTOR *agenda1;           // result states queued on agenda 1
  VECTOR *agenda2;           // result states queued on agenda 2
  int32_t key_side;          // 1 when B has more states than A, else 0
  int32_t agenda1_index;     // next item of agenda 1 for users that read it as a queue
  uint32_t flags;            // a word for the user of the manager
};

VANTLE_BEGIN_DECLS

// A new manager for the operands a and b building result (may be null);
// owned by the caller (free_state_manager).
VANTLE_API STATE_MANAGER *make_state_manager(NETWORK *a, NETWORK *b, NETWORK *result);
// Frees the manager and everything it holds (not the networks). Null:
// nothing.
VANTLE_API void free_state_manager(STATE_MANAGER *manager);
// The result state of the pair (a, b): the one made before, or a new final
// state at the front of the result's list (state count up by one) holding
// a new pair record in its client word, appended to agenda 1 (agenda 0)
// or agenda 2 (agenda 1).
VANTLE_API STATE *pair_state(STATE *a, STATE *b, STATE_MANAGER *manager, int agenda);
// Starts reading the part of the manager's table where pair_state (a, b)
// looks: a walk that knows the pairs its next arcs lead to calls it for
// each of them first, so that their lookups overlap instead of waiting on
// memory one after the other. Changes nothing.
VANTLE_API void prefetch_pair_state(STATE *a, STATE *b, STATE_MANAGER *manager);
// For walks without a result: when the pair (a, b) has not been seen,
// marks it seen and pushes a new pair record (a, b) on the cons stack.
VANTLE_API void mark_pair_visited(STATE *b, STATE *a, STATE_MANAGER *manager);
// The merge of template a with filler b: every list symbol of a (a symbol
// whose definition is a list, or a defined network of two states that is
// made one) takes in turn the symbols of b that are its members, a symbol
// that is not a list is copied without consuming b. Both operands are
// consumed. A transducer: the error "merge_fsm: Cannot merge a
// transducer.", both freed, the empty network. The result is minimized.
VANTLE_API NETWORK *merge_fsm(NETWORK *a, NETWORK *b);

VANTLE_END_DECLS

// Takes the last result state off agenda 2 and gives the pair it stands
// for in first and second; the pair record goes back to the manager's heap
// and the state's client word is cleared. Null when the agenda is empty.
inline STATE *pop_pair_state(STATE_MANAGER *manager, STATE **first, STATE **second) {
  VECTOR *agenda = manager->agenda2;
  if (agenda->count == 0) return nullptr;
  STATE *state = static_cast<STATE *>(agenda->items[--agenda->count]);
  agenda->items[agenda->count] = nullptr;
  auto *pair = static_cast<STATE_PAIR *>(state->client);
  state->client = nullptr;
  *first = pair->first;
  *second = pair->second;
  free_cell(manager->pair_heap, pair);
  return state;
}

#endif  // VANTLE_CALCULUS_STATE_MANAGER_H
