// A growing text of the command scanner and its input: its bytes (always
// NUL-terminated once made), length and capacity. The bytes belong to the
// text; Release gives them back.
#ifndef VANTLE_TOOLS_INTERACTIVE_INTERFACE_TEXT_H
#define VANTLE_TOOLS_INTERACTIVE_INTERFACE_TEXT_H

#include <cstddef>
#include <cstring>

#include "core/memory.h"

struct Text {
  char *bytes = nullptr;
  size_t length = 0;
  size_t capacity = 0;

  void Reserve(size_t size) {
    if (size + 1 <= capacity) return;
    size_t grown = capacity == 0 ? 64 : capacity;
    while (grown < size + 1) grown *= 2;
    bytes = static_cast<char *>(vantle_realloc(bytes, grown, "INTERFACE_TEXT"));
    capacity = grown;
  }
  void Set(const char *text, size_t size) {
    Reserve(size);
    /* Most tokens are a line end or a short word. */
    if (size <= 2) {
      if (size > 0) bytes[0] = text[0];
      if (size > 1) bytes[1] = text[1];
    } else {
      memcpy(bytes, text, size);
    }
    bytes[size] = '\0';
    length = size;
  }
  void Append(const char *text, size_t size) {
    Reserve(length + size);
    if (size > 0) memcpy(bytes + length, text, size);
    length += size;
    bytes[length] = '\0';
  }
  void Release() {
    vantle_free(bytes);
    bytes = nullptr;
    length = capacity = 0;
  }
};

#endif
