// The regular-expression scanner's switches (regex_scanner.h) overridden
// for the length of a call.
//
// A caller that reads an expression from a string, a file or a lent line
// changes how the scanner cuts its input (line mode, one expression, the
// hand-back of separators, the console level, the copy buffer, the mode)
// and must leave them as it found them on every way out: the scope saves
// each switch it sets and puts all back when it ends, in the reverse
// order, the mode last. Switches changed inside the call that the scope
// did not save stay as they are.
#ifndef VANTLE_COMPILERS_REGEX_SWITCHES_H
#define VANTLE_COMPILERS_REGEX_SWITCHES_H

#include <cstddef>

#include "compilers/regex_scanner.h"

namespace vantle {

class RegexSwitchScope {
 public:
  RegexSwitchScope() = default;
  RegexSwitchScope(const RegexSwitchScope &) = delete;
  RegexSwitchScope &operator=(const RegexSwitchScope &) = delete;
  ~RegexSwitchScope() {
    while (count_ > 0) {
      count_--;
      *saved_[count_].target = saved_[count_].value;
    }
    if (copy_buffer_saved_) {
      regex_copy_buffer = copy_buffer_;
      regex_copy_buffer_size = copy_buffer_size_;
    }
    if (mode_saved_) regex_set_mode(mode_);
  }

  // Saves the switch (one of regex_scanner.h's, or the parser's), then
  // sets it to value. At most kSwitches switches a scope.
  void set(int *target, int value) {
    save(target);
    *target = value;
  }
  // Saves the switch as it is (the call may change it).
  void save(int *target) {
    if (count_ == kSwitches) __builtin_trap();  // a scope that saves more needs a larger kSwitches
    saved_[count_++] = {target, *target};
  }
  // Saves the scanner's mode, put back through regex_set_mode.
  void save_mode() {
    if (mode_saved_) return;
    mode_ = regex_mode();
    mode_saved_ = true;
  }
  // Lends the scanner a copy buffer of size bytes (null: none), saving the
  // one it had.
  void lend_copy_buffer(char *buffer, size_t size) {
    if (!copy_buffer_saved_) {
      copy_buffer_ = regex_copy_buffer;
      copy_buffer_size_ = regex_copy_buffer_size;
      copy_buffer_saved_ = true;
    }
    regex_copy_buffer = buffer;
    regex_copy_buffer_size = size;
  }

 private:
  static constexpr int kSwitches = 6;
  struct Saved {
    int *target;  // the switch set
    int value;    // its value before
  };
  Saved saved_[kSwitches] = {};
  int count_ = 0;                  // switches saved
  bool mode_saved_ = false;
  int mode_ = 0;                   // the mode before, when saved
  bool copy_buffer_saved_ = false;
  char *copy_buffer_ = nullptr;    // the copy buffer before, when saved
  size_t copy_buffer_size_ = 0;
};

}  // namespace vantle

#endif
