// Internal to the library: makes a network's label map current for the
// life of a scope and the previous map current again on every return.
#ifndef VANTLE_CORE_INTERNAL_LABEL_MAP_SCOPE_H
#define VANTLE_CORE_INTERNAL_LABEL_MAP_SCOPE_H

#include "core/label_map.h"
#include "core/label_map_internal.h"
#include "core/network.h"

namespace vantle {

// The switch goes through set_label_map: a network without a map makes
// the Default map current; a map that is no longer in the list of maps
// leaves the current map as it is, with set_label_map's warning "Cannot
// set label map to a non-existing label map.". No network: nothing
// changes. The map that was current comes back on every return.
class LabelMapScope {
 public:
  explicit LabelMapScope(const NETWORK *net) : previous_(LABEL_MAP) {
    if (net != nullptr && net->label_map != LABEL_MAP) set_label_map(net->label_map);
  }
  ~LabelMapScope() { make_label_map_current(previous_); }
  LabelMapScope(const LabelMapScope &) = delete;
  LabelMapScope &operator=(const LabelMapScope &) = delete;

 private:
  SYMBOL_MAP *previous_;  // current when the scope began
};

}  // namespace vantle

#endif
