// Internal to the core library: a stack of plain values for walks that
// must not recurse (nested property values, states and arcs). The first
// entries live inside the object; more come from vantle_realloc under the
// owner's tag.
#ifndef VANTLE_CORE_INTERNAL_WORK_STACK_H
#define VANTLE_CORE_INTERNAL_WORK_STACK_H

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "core/memory.h"

namespace vantle {

template <typename T, size_t kInline = 16>
class WorkStack {
  static_assert(std::is_trivially_copyable_v<T>, "entries are copied as bytes");

 public:
  explicit WorkStack(const char *tag) : tag_(tag) {}
  ~WorkStack() {
    if (items_ != inline_) vantle_free(items_);
  }
  WorkStack(const WorkStack &) = delete;
  WorkStack &operator=(const WorkStack &) = delete;

  void push(const T &item) {
    if (size_ == capacity_) grow();
    items_[size_++] = item;
  }
  T pop() { return items_[--size_]; }
  bool empty() const { return size_ == 0; }

 private:
  void grow() {
    const size_t capacity = capacity_ * 2;
    if (items_ == inline_) {
      auto *items = static_cast<T *>(vantle_malloc(capacity * sizeof(T), tag_));
      memcpy(static_cast<void *>(items), inline_, size_ * sizeof(T));
      items_ = items;
    } else {
      items_ = static_cast<T *>(vantle_realloc(items_, capacity * sizeof(T), tag_));
    }
    capacity_ = capacity;
  }

  T inline_[kInline];
  T *items_ = inline_;
  size_t size_ = 0;
  size_t capacity_ = kInline;
  const char *tag_;
};

}  // namespace vantle

#endif
