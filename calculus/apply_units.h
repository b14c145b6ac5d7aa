// The names under which the shared core library offers a few of its
// builders to the lookup library, and the apply unit (a cascade of
// networks with its context vector) that the lookup library's
// compose-apply sets up.
#ifndef VANTLE_CALCULUS_APPLY_UNITS_H
#define VANTLE_CALCULUS_APPLY_UNITS_H

#include <cstdint>

#include "calculus/apply.h"
#include "calculus/range_map.h"
#include "core/alph.h"
#include "core/apply_tables.h"
#include "core/parse_table.h"
#include "core/vantle_api.h"

struct NV;

// A cascade applied as one: its networks in the order of application, the
// direction (1: the input is read on the lower side), the side of its
// output, whether flag diacritics are obeyed, and the context vector that
// initialize_hyper_unit makes (freed with free_apply_context_vector).
struct HYPER_UNIT {
  NV *nets;
  int32_t direction;
  int32_t output_side;
  int32_t obey_flags;
  APPLY_CONTEXT_VECTOR *contexts;
};

VANTLE_BEGIN_DECLS

// The unit's context vector over its networks, every context obeying flags
// as the unit says, the last context's solutions going to store: the
// vector, also kept in the unit; null when a network cannot be applied.
VANTLE_API APPLY_CONTEXT_VECTOR *initialize_hyper_unit(HYPER_UNIT *unit, APPLY_SOLUTION_FN store);
// Runs the cascade from its first context (made ready by the caller).
VANTLE_API void apply_netvector(APPLY_CONTEXT_VECTOR *vector);
// create_parse_table under the lookup library's name.
VANTLE_API PARSE_TABLE *make_parse_table(NETWORK *net, ALPH *alph, int side);
// make_match_table under the lookup library's name.
VANTLE_API MATCH_TABLE *get_match_table(NETWORK *net, int side);
// Fills range with symbol and a zeroed array for count label ids (none for
// a count of 0 or less); out of memory "SET_RANGE".
VANTLE_API void set_range(RANGE *range, int32_t symbol, int32_t count);

VANTLE_END_DECLS

#endif
