// Copying networks (states, arcs, alphabets and property lists) and the
// typed objects of property lists; copying one arc or one state inside a
// network; the number of label slots of a network.
//
// A copy never shares states, arcs, alphabets or objects with its source;
// it shares interned property names and the name strings of labels of the
// current map, which are never freed (props.h). Every other string is
// copied. The source network is left as it was except for the client words
// of its states (used to map states to their copies) and its label
// alphabet, which is brought into label form.
//
// Allocation failure ends the process through not_enough_memory. A symbol
// package outside a sequence and a sequence of an unknown element type are
// programming errors and end the process too.
#ifndef VANTLE_CORE_COPY_H
#define VANTLE_CORE_COPY_H

#include <cstdint>

#include "core/fat_string.h"
#include "core/vantle_api.h"

struct NETWORK;
struct STATE;
struct ARC;
struct ARC_ITERATOR;
struct OBJECT;
struct SEQUENCE;
struct BYTE_BLOCK;
struct IO_SYMBOL;

VANTLE_BEGIN_DECLS

// A new network equal to net, owned by the caller; null for null. The copy
// has the same states in the same order, each with the same arcs in the
// same order, in standard storage: it is neither vectorized nor of shared
// arc lists (nor optimized when the source shares arc lists), and it is
// defined as no symbol.
VANTLE_API NETWORK *copy_fsm(NETWORK *net);
// Gives new_net copies of all states and arcs of net, the start state set.
VANTLE_API void copy_states_and_arcs(NETWORK *new_net, NETWORK *net);
// The copy of state in new_net, made at the front of its state list on
// first request and remembered in state's client word.
VANTLE_API STATE *state_copy_of(NETWORK *new_net, STATE *state);
// Appends to the copy of state a copy of every arc that the iterator
// presents for it.
VANTLE_API void copy_state_arcs(NETWORK *new_net, STATE *state, ARC_ITERATOR *iterator);
// A new arc of net with arc's label and destination (a big arc keeps its
// user word); traversal marks are not copied. Counted in net.
VANTLE_API ARC *copy_arc(ARC *arc, NETWORK *net);
// A new state of net with state's final and deterministic bits and copies
// of its arcs, in order, to the same destinations.
VANTLE_API STATE *copy_state(NETWORK *net, STATE *state);
// Label slots of a network: destination slots per state vector when it is
// vectorized, else the highest label id plus one.
VANTLE_API int32_t net_label_count(NETWORK *net);

// Property objects.
// Copies every property of from onto to, in order; a key of to that from
// also has gets from's value.
VANTLE_API void copy_prop_list(NETWORK *from, NETWORK *to);
// Deep copies owned by the caller (free_typed_object, free_sequence), made
// without recursion however deep the nesting; null for null. A symbol
// package given as an object ends the process (programming error).
VANTLE_API OBJECT *copy_object(const OBJECT *object);
VANTLE_API SEQUENCE *copy_sequence(const SEQUENCE *sequence);
// Gives sequence zero-filled items for its count and element type (a
// symbol package gets its box even when the count is 0).
VANTLE_API void allocate_sequence_data(SEQUENCE *sequence);
// A copy of the block and its bytes, owned by the caller (free_byte_block);
// null for null.
VANTLE_API BYTE_BLOCK *copy_byte_block(const BYTE_BLOCK *block);
// string itself when it is interned or a label's name, else a new copy.
VANTLE_API FAT_STRING copy_symbol_string(FAT_STRING string);
// A new record whose name goes through copy_symbol_string; null for null.
VANTLE_API IO_SYMBOL *copy_io_symbol(const IO_SYMBOL *symbol);

VANTLE_END_DECLS

#endif
