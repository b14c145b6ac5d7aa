// Expansion of OTHER. OTHER on an arc stands for any symbol outside the
// network's sigma; when a network is combined with another that knows more
// symbols, each of its OTHERs must also match those symbols. Every arc with
// OTHER on a side keeps its OTHER form and gains parallel arcs with each
// new symbol in OTHER's place: a symbol substitution of OTHER by the new
// symbols and OTHER itself under the distinct-unknowns rule (substitute.h),
// so x is never placed on both sides of ?:? and ?:? never becomes x.
//
// The networks are changed in place unless copy is asked for; they stay the
// caller's. Running out of memory ends the process.
#ifndef VANTLE_CALCULUS_SIGMA_OTHER_H
#define VANTLE_CALCULUS_SIGMA_OTHER_H

#include "core/alph.h"
#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Expands OTHER in net (or in a copy when copy is 1) to every symbol of
// alphabet that net's sigma lacks, leaving out symbols that are not plain
// (tags, built-ins, flag diacritics other than list flags). Returns the
// network worked on; a net without OTHER in its sigma comes back as is.
VANTLE_API NETWORK *expand_other(NETWORK *net, ALPH *alphabet, int copy);
// Expands OTHER in each network that has it to the symbols that only the
// other network knows.
VANTLE_API void harmonize_sigmas(NETWORK *net1, NETWORK *net2);
// 1 when harmonize_sigmas would change net against other: net has OTHER
// and other's sigma names a symbol that net's lacks.
VANTLE_API int sigma_widened_by(NETWORK *net, NETWORK *other);
// 1 when removing EPSILON arcs could change net: an arc reads EPSILON, or
// its arcs are stored otherwise than in plain lists (shared, vectors,
// compacted, virtual) and the network does not claim to be EPSILON-free.
VANTLE_API int may_have_epsilon_arcs(NETWORK *net);

VANTLE_END_DECLS

namespace vantle {

// True when every item from id 1 on that is set in the binary-form items a
// (a_len of them) is set in b (b_len): an item of a is set when it is not
// 0, one of b when it is 1, or under kNonZero when it is not 0. In blocks,
// so that a long run of agreeing items goes fast.
template <bool kNonZero = false>
inline bool binary_items_within(const uint32_t *a, int32_t a_len, const uint32_t *b, int32_t b_len) {
  const int32_t common = a_len < b_len ? a_len : b_len;
  int32_t id = 1;
  for (; id + 32 <= common; id += 32) {
    uint32_t missing = 0;
    for (int32_t k = 0; k < 32; k++) {
      const uint32_t set_a = a[id + k] != 0 ? 1u : 0u;
      const uint32_t unset_b = (kNonZero ? b[id + k] == 0 : b[id + k] != 1) ? 1u : 0u;
      missing |= set_a & unset_b;
    }
    if (missing != 0) return false;
  }
  for (; id < common; id++)
    if (a[id] != 0 && (kNonZero ? b[id] == 0 : b[id] != 1)) return false;
  for (; id < a_len; id++)
    if (a[id] != 0) return false;
  return true;
}

}  // namespace vantle

#endif
