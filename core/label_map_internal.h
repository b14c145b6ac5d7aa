// Internal to the library: the label maps' switch of the current map
// without the checks of set_label_map, for the scopes that put a saved map
// back (internal/label_map_scope.h) and the start-up.
#ifndef VANTLE_CORE_LABEL_MAP_INTERNAL_H
#define VANTLE_CORE_LABEL_MAP_INTERNAL_H

#include "core/label_map.h"

namespace vantle {

// Makes map current as it is (null too, no check): for a map saved from
// LABEL_MAP. LOWER_MATCH and UPPER_MATCH follow it.
void make_label_map_current(SYMBOL_MAP *map);

}  // namespace vantle

#endif
