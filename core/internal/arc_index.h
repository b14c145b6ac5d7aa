// An arc-list index (ARC_INDEX, core/network.h) owned by the scope that
// holds it: released when the scope ends, so every early return frees it.
#ifndef VANTLE_CORE_INTERNAL_ARC_INDEX_H
#define VANTLE_CORE_INTERNAL_ARC_INDEX_H

#include "core/network.h"

namespace vantle {

class ArcIndex {
 public:
  ArcIndex() = default;
  ArcIndex(const ArcIndex &) = delete;
  ArcIndex &operator=(const ArcIndex &) = delete;
  ~ArcIndex() { release_arc_index(&index_); }

  ARC_INDEX *get() { return &index_; }
  void append(ARC *arc, STATE *state, NETWORK *net) { append_arc_indexed(&index_, arc, state, net); }
  ARC *add(uint32_t label, STATE *state, NETWORK *net, STATE *destination, void *user = nullptr, int big = 0) {
    return add_arc_indexed(&index_, label, state, net, destination, user, big);
  }
  void push(ARC *arc, STATE *state) { push_arc_indexed(&index_, arc, state); }
  void forget(const STATE *state) { arc_index_forget_state(&index_, state); }

 private:
  ARC_INDEX index_{};
};

}  // namespace vantle

#endif
