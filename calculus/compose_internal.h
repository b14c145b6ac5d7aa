// The label rules composition shares with the other product constructions
// (crossproduct). Internal to the library: nothing here is exported.
#ifndef VANTLE_CALCULUS_COMPOSE_INTERNAL_H
#define VANTLE_CALCULUS_COMPOSE_INTERNAL_H

#include <cstdint>

#include "core/network.h"
#include "core/support.h"

struct NV;

namespace vantle {

// The result labels of B label y met by A label x, with S_A (the symbols
// only A knows, which B's OTHER stands for) and S_B (those only B knows).
void compose_labels(uint32_t y, uint32_t x, const PodArray<uint32_t> &s_a, const PodArray<uint32_t> &s_b,
                    PodArray<uint32_t> &out);

// The general rule of compose_labels for a meeting of the upper symbol u
// and lower symbol l of A's label with the upper symbol v and lower symbol
// m of B's label: the pair u:m, and the pairs its OTHERs stand for over
// S_A and S_B. With identity set (one side is ?:? meeting a single
// symbol), the identity pair that ?:? excludes is left out.
void pair_product_labels(uint32_t u, uint32_t l, uint32_t v, uint32_t m, bool identity,
                         const PodArray<uint32_t> &s_a, const PodArray<uint32_t> &s_b, PodArray<uint32_t> &out);

// compose_fst that gives up once the product holds more than max_states
// states (0: no bound): nullptr then, the operands as they were.
NETWORK *compose_fst_within(NETWORK *b, NETWORK *a, int minimize, int flag_mode, size_t max_states);

// compose_fsm of operands the caller keeps (copy 1), left to right, that
// gives up as compose_fst_within does at any step: nullptr then.
NETWORK *compose_fsm_within(NV *nets, int minimize, int cleanup, int flag_mode, size_t max_states);

}  // namespace vantle

#endif  // VANTLE_CALCULUS_COMPOSE_INTERNAL_H
