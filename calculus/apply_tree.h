// Results of an apply context kept in its solution tree, so that a result
// reached through several paths is kept once, and the reset of a context
// vector for a new input.
//
// A result is the output a solution writes into the context's output
// table (as output_path_io_table writes it); its symbols lead from the
// tree's root, and the state reached is final. The output table holds
// each distinct result once, in the order first reached.
#ifndef VANTLE_CALCULUS_APPLY_TREE_H
#define VANTLE_CALCULUS_APPLY_TREE_H

#include <cstdint>

#include "core/vantle_api.h"

struct APPLY_CONTEXT;
struct APPLY_CONTEXT_VECTOR;
struct STATE;

VANTLE_BEGIN_DECLS

// Stores the context's current solution: 1 when it was new (it stays in
// the output table), 0 when it was stored already (the table is as it
// was). Valid inside a solution callback.
VANTLE_API int store_in_a_tree(APPLY_CONTEXT *context);
// A solution callback that stores with store_in_a_tree.
VANTLE_API void store_solution_in_a_tree(APPLY_CONTEXT *context);
// The destination of the first arc of state with label, made (with its
// arc, put in front of the state's arcs) when there is none.
VANTLE_API STATE *tree_find_or_add_arc(uint32_t label, STATE *state);
// Frees everything below the root of the context's solution tree; the
// root stays, without arcs and not final.
VANTLE_API void free_result_tree(APPLY_CONTEXT *context);
// Makes every context of the vector ready for a new input: input and
// output sequences emptied, input position and insert depth 0, the
// solution tree emptied with the stored results, the solution count 0.
VANTLE_API void reset_apply_context_vector(APPLY_CONTEXT_VECTOR *vector);

VANTLE_END_DECLS

#endif
