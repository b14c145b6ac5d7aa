// Building range maps and match tables (records in core/apply_tables.h).
//
// Range maps. For a network with arc vectors (NET_HAS_ARC_VECTORS) and a
// side (1 lower, 0 upper), the range of an input symbol lists the labels
// (in the order of the network's labels; its full labels when the label
// set is reduced) that the symbol can traverse on that side:
//   - a label whose side symbol is the symbol;
//   - an L flag when the symbol is in its list, an X flag when the symbol
//     is not EPSILON, *ALTCHAIN* or a flag and is not in its list;
//   - for EPSILON, a label whose side symbol is *ALTCHAIN* or a flag that
//     is neither an I, L nor X flag;
// never for *ALTCHAIN* or a flag diacritic. Only symbols that a counting
// pass finds get a range: side symbols that are no flags, EPSILON for
// *ALTCHAIN* and the flags above, the members of L lists, and for an X
// flag the side symbols outside its list, the members of the side's other
// L lists outside it, and OTHER. Each such symbol joins the network's
// sigma. OTHER's range holds at least OTHER. An L or X flag whose name is
// no list is reported (list_flag_error) and matches nothing; an I flag
// whose network is not defined is reported (flag_error) and the map is
// not made. The map is built in one pass over the labels, each label
// appended to the ranges of the symbols it serves: O(labels + entries).
//
// Match tables. For a network with a reduced label set and a side, a row
// for EPSILON, one for *ALTCHAIN* when it is not in the sigma, and one for
// every class on the arcs; each full label is a member of its class and is
// filed in its class's row under its side symbol (*ALTCHAIN* and ordinary
// flags under EPSILON, insert, list and apply flags under themselves).
// O(full labels log full labels).
//
// The network's label map is current while these run. Running out of
// memory ends the process ("MAKE_RANGE_MAP", "SET_RANGE",
// "MAKE_MATCH_TABLE", "MAKE_RANGE_VECTOR").
#ifndef VANTLE_CALCULUS_RANGE_MAP_H
#define VANTLE_CALCULUS_RANGE_MAP_H

#include <cstdint>

#include "core/apply_tables.h"
#include "core/vantle_api.h"

struct NETWORK;

VANTLE_BEGIN_DECLS

// Builds the range maps of the networks that net's insert flags name
// (collect_inserted_nets), then net's own (make_net_range_map). net's map
// for the side (1 lower, 0 upper), or null.
VANTLE_API RANGE_MAP *make_range_map(NETWORK *net, int side);
// The network's range map for the side, built and cached (with
// range_map_size) when missing; only a network with arc vectors gets one,
// any other gives what it holds (normally null). Null after a reported
// failure. The network owns the map.
VANTLE_API RANGE_MAP *make_net_range_map(NETWORK *net, int side);
// Fills one range by testing every label of the network: room for
// expected labels (range->labels is a new array the caller frees with
// vantle_free); a label past that is reported ("Too many matches for the
// symbol '...'") and dropped; fewer found lower the count, except that
// OTHER or "*" expecting one and finding none gets itself. Returns 0.
VANTLE_API int build_symbol_range(RANGE *range, uint32_t symbol, int32_t expected, NETWORK *net, int side);
// A new match table of a reduced network for the side (1 lower, 0
// upper), owned by the caller (free_match_table). A network without a
// reduced label set is a programming error. Null when the network's class
// map cannot be had (reported by get_eqv_label_map).
VANTLE_API MATCH_TABLE *make_match_table(NETWORK *net, int side);
// The network's match table for the side, made and cached when missing.
VANTLE_API MATCH_TABLE *net_match_table(NETWORK *net, int side);

VANTLE_END_DECLS

#endif
