// Internal to the library: the printed names of a network's flags, in the
// order every flag listing uses. The output buffer's flag line prints the
// names that are not header-only; the page header prints them all.
#ifndef VANTLE_CORE_INTERNAL_NET_FLAG_NAMES_H
#define VANTLE_CORE_INTERNAL_NET_FLAG_NAMES_H

#include <cstddef>
#include <cstdint>

#include "core/network.h"

namespace vantle {

struct NetFlagName {
  NET_FLAGS bits;      // printed when any of these bits is set ...
  uint32_t bits2;      // ... or any of these bits of the second flag word ...
  NET_FLAGS unless;    // ... and none of these bits is set
  const char *name;    // as printed
  bool header_only;    // printed by the page header only
};

inline constexpr NetFlagName kNetFlagNames[] = {
    {NET_DETERMINISTIC, 0, 0, "deterministic", false},
    {NET_PRUNED, 0, 0, "pruned", false},
    {NET_COMPLETED, 0, 0, "completed", false},
    {NET_MINIMIZED, 0, 0, "minimized", false},
    {NET_EPSILON_FREE, 0, 0, "epsilon_free", false},
    {NET_SORTED_STATES, 0, 0, "sorted_states", false},
    {NET_LOOP_FREE, 0, 0, "loop_free", false},
    {NET_VISIT_MARKS_DIRTY, 0, 0, "visit_marks_dirty", false},
    {NET_SHARED_ARC_LISTS, 0, 0, "shared_arc_lists", false},
    {NET_HAS_ARC_USER_POINTER, 0, 0, "has_arc_user_pointer", false},
    {NET_CLOSED_SIGMA, 0, 0, "closed_sigma", false},
    {NET_COMPACTED, 0, 0, "compacted", false},
    {NET_UPPER_SEQUENTIALIZED, 0, 0, "upper_sequentialized", false},
    {NET_LOWER_SEQUENTIALIZED, 0, 0, "lower_sequentialized", false},
    {NET_LEFT_BIMACHINE, 0, 0, "left_bimachine", false},
    {NET_RIGHT_BIMACHINE, 0, 0, "right_bimachine", false},
    {NET_REDUCED_LABELSET, 0, 0, "reduced_labelset", false},
    {NET_VIRTUAL, 0, 0, "virtual", false},
    {NET_PEMBLOR_COMPRESSED, 0, 0, "Pemblor compressed", false},
    {NET_OPTIMIZED, 0, 0, "optimized", false},
    {NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS, 0, 0, "has_flags", false},
    {NET_HAS_ARC_VECTORS, 0, 0, "has_arc_vectors", false},
    {NET_UPPER_SIDE_BOUNDED, 0, 0, "upper_side_bounded", true},
    {NET_LOWER_SIDE_BOUNDED, 0, 0, "lower_side_bounded", true},
    {0, NET2_UPPER_SIDE_UNBOUNDED, NET_UPPER_SIDE_BOUNDED, "upper_side_unbounded", true},
    {NET_LOWER_SIDE_UNBOUNDED, 0, NET_LOWER_SIDE_BOUNDED, "lower_side_unbounded", true},
};

inline constexpr size_t kNetFlagNameCount = sizeof kNetFlagNames / sizeof kNetFlagNames[0];

// Whether the name is printed for the network.
inline bool net_flag_name_set_p(const NetFlagName &flag, const NETWORK *net) {
  const bool set = (net->flags & flag.bits) != 0 || (net->flags2 & flag.bits2) != 0;
  return set && (net->flags & flag.unless) == 0;
}

}  // namespace vantle

#endif
