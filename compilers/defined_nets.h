// The networks that symbols and symbol pairs of the regular-expression
// language stand for when their sides have network definitions.
//
// A defined symbol stands for (a copy of) its definition. A pair u:l whose
// sides are defined stands for the crossproduct of the sides' languages,
// an undefined side standing for itself; a side defined as a relation
// cannot take part and is refused with a message.
//
// Results are new networks owned by the caller; definitions stay in the
// Definitions table. Messages are built in the message stream and
// delivered as one error.
#ifndef VANTLE_COMPILERS_DEFINED_NETS_H
#define VANTLE_COMPILERS_DEFINED_NETS_H

#include <cstdint>

#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// For a symbol: a copy of its network definition, or null when it has
// none. For a pair u:l: null when neither side is defined; when a side's
// definition is a relation, "\n Cannot use the definition of 'S' in 'u:l'
// because it denotes a relation." for each such side, delivered as one
// error, and null. Otherwise the crossproduct of the sides
// (defined_sides_product), an undefined side standing for its symbol. An
// id outside the current map: null.
VANTLE_API NETWORK *defined_nets_product(uint32_t symbol);

// upper:lower, the crossproduct of two languages (both consumed, the
// result minimized). When either is a transducer (or missing): the error
// "Cannot compile the product because one of the component networks\n
// is a transducer", both freed, and the empty network.
VANTLE_API NETWORK *defined_sides_product(NETWORK *lower, NETWORK *upper);

// 0 when definition is null or a language. For a relation, writes "\n
// Cannot use the definition of '" side "' in '" upper ":" lower "' because
// it denotes a relation." into the message stream (upper and lower are the
// pair's symbols) and returns 1; the caller delivers the stream.
VANTLE_API int relation_definition_check(uint32_t pair, NETWORK *definition, uint32_t side);

VANTLE_END_DECLS

#endif
