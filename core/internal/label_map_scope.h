// Internal to the library: makes a network's label map current for the
// life of a scope and the previous map current again on every return.
#ifndef VANTLE_CORE_INTERNAL_LABEL_MAP_SCOPE_H
#define VANTLE_CORE_INTERNAL_LABEL_MAP_SCOPE_H

#include "core/label_map.h"
#include "core/network.h"

namespace vantle {

// Either switch goes through set_label_map, which warns "Cannot set label
// map to a non-existing label map." for a map that is not in the list of
// maps; the Default map is then current. A network without a map (or no
// network) leaves the current map as it is.
class LabelMapScope {
 public:
  explicit LabelMapScope(const NETWORK *net) : previous_(LABEL_MAP) {
    if (net != nullptr && net->label_map != nullptr) switch_to(net->label_map);
  }
  ~LabelMapScope() {
    if (LABEL_MAP != previous_) switch_to(previous_);
  }
  LabelMapScope(const LabelMapScope &) = delete;
  LabelMapScope &operator=(const LabelMapScope &) = delete;

 private:
  static void switch_to(SYMBOL_MAP *map) {
    if (map != LABEL_MAP && set_label_map(map) != 0) LABEL_MAP = DEFAULT_MAP;
  }
  SYMBOL_MAP *previous_;
};

}  // namespace vantle

#endif
