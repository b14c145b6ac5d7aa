// Marks on pairs of numbered states (a of A, b of B) for the walks over the
// product of two networks that answer a question without building it.
//
// The marks live in a stamped table of one entry per pair, kept by its
// owner from walk to walk: starting a walk costs O(1) (a new stamp), and
// the table grows only when a larger product comes. A product too large
// for a table is marked in an open-addressing set of packed pair numbers
// made for that walk.
#ifndef VANTLE_CALCULUS_PAIR_MARKS_H
#define VANTLE_CALCULUS_PAIR_MARKS_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/support.h"

namespace vantle {

class PairMarks {
 public:
  explicit PairMarks(const char *tag) : stamps_(tag), tag_(tag) {}

  // Forgets every mark, for a walk over states numbered below a_count in A
  // and below b_count in B.
  void start(uint32_t a_count, uint32_t b_count) {
    const size_t cells = static_cast<size_t>(a_count) * b_count;
    b_count_ = b_count;
    direct_ = cells <= kTableLimit;
    large_.reset();
    if (!direct_) {
      large_ = std::make_unique<OpenSet<uint64_t>>(tag_);
      return;
    }
    if (++stamp_ == 0) {
      stamps_.fill(0);
      stamp_ = 1;
    }
    stamps_.cover(cells);
  }

  // True when the pair was not marked and is now.
  bool mark(uint32_t a, uint32_t b) {
    if (direct_) {
      uint32_t &cell = stamps_[static_cast<size_t>(a) * b_count_ + b];
      if (cell == stamp_) return false;
      cell = stamp_;
      return true;
    }
    return large_->insert((static_cast<uint64_t>(a) << 32) | b);
  }

 private:
  static constexpr size_t kTableLimit = size_t{1} << 20;  // pairs a table holds at most

  PodArray<uint32_t> stamps_;  // per pair a * b_count + b, the stamp of the walk that marked it
  std::unique_ptr<OpenSet<uint64_t>> large_;
  const char *tag_;
  uint32_t stamp_ = 0;
  uint32_t b_count_ = 0;
  bool direct_ = true;
};

}  // namespace vantle

#endif
