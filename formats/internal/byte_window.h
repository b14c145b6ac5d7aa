// Internal to the binary file layer: the bytes of a BINARY_INPUT that its
// stream holds already, read in place.
//
// A window is the part of the stream's buffer that is not read yet and
// lies before the input's end. next() takes its bytes one by one with
// nothing more than a bound check; at the window's edge it goes through
// binary_input_byte (which refills the buffer, or reports the end of the
// file), then opens the window on what the refill brought. The input's
// position and count, and the stream's own read position, are brought up
// to the bytes taken by sync(): before anything that reports a position or
// reads the input another way, and when the reader is done. Without a
// buffer that can be read in place (a C library other than GNU's, or a byte
// slot of io_hooks other than fgetc) the window stays empty and every byte
// goes through binary_input_byte, as the other item readers take them.
#ifndef VANTLE_FORMATS_INTERNAL_BYTE_WINDOW_H
#define VANTLE_FORMATS_INTERNAL_BYTE_WINDOW_H

#include <cstdint>
#include <cstdio>

#include "formats/internal/binary_input.h"

namespace vantle {

class ByteWindow {
 public:
  explicit ByteWindow(BINARY_INPUT *in) : in_(in) { open(); }
  ByteWindow(const ByteWindow &) = delete;
  ByteWindow &operator=(const ByteWindow &) = delete;
  ~ByteWindow() { sync(); }

  // The next byte; 0 after a failure (in->failed tells).
  int next() {
    if (at_ < limit_) return *at_++;
    return next_through_input();
  }

  // The window's bytes in place, for a reader that takes them itself: the
  // next byte and the window's end. It hands back where it stopped with
  // take_to before it calls next() or sync().
  const unsigned char *cursor() const { return at_; }
  const unsigned char *limit() const { return limit_; }
  void take_to(const unsigned char *at) { at_ = at; }

  // The input and its stream brought up to the bytes taken.
  void sync() {
    const auto taken = static_cast<int64_t>(at_ - start_);
    if (taken == 0) return;
#if defined(__GLIBC__)
    in_->file->_IO_read_ptr += taken;
#endif
    in_->position += taken;
    in_->count += taken;
    start_ = at_;
  }

 private:
  int next_through_input() {
    sync();
    const int byte = binary_input_byte(in_);
    open();
    return byte;
  }

  void open() {
    start_ = at_ = limit_ = nullptr;
#if defined(__GLIBC__)
    if (in_->failed != NET_FILE_OK || io_hooks.fgetc_hook != fgetc || in_->file == nullptr) return;
    const auto *begin = reinterpret_cast<const unsigned char *>(in_->file->_IO_read_ptr);
    const auto *end = reinterpret_cast<const unsigned char *>(in_->file->_IO_read_end);
    if (begin == nullptr || end <= begin || in_->position >= in_->end) return;
    int64_t held = end - begin;
    if (held > in_->end - in_->position) held = in_->end - in_->position;
    start_ = at_ = begin;
    limit_ = begin + held;
#endif
  }

  BINARY_INPUT *in_;
  const unsigned char *start_ = nullptr;  // the first byte not yet counted in the input
  const unsigned char *at_ = nullptr;     // the next byte
  const unsigned char *limit_ = nullptr;  // the window's end
};

}  // namespace vantle

#endif
