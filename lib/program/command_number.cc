/*
 * Checks every character of a word before converting it, so that strtoll never meets blanks, a
 * plus sign or trailing text; both refusals go through one helper.
 */
#include "lib/program/command_number.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The refusal of text, as snprintf writes it with format.
void refuse(std::string *refusal, const char *format, const char *text, long long low, long long high) {
  if (refusal == nullptr) return;
  // The first pass only measures; the second writes into a string already resized to fit.
  const int length = snprintf(nullptr, 0, format, text, low, high);
  refusal->resize(length > 0 ? static_cast<size_t>(length) : 0);
  if (length > 0) snprintf(refusal->data(), static_cast<size_t>(length) + 1, format, text, low, high);
}

}  // namespace

bool read_command_number(const char *text, long long low, long long high, long long *value, std::string *refusal) {
  const char *digits = text[0] == '-' ? text + 1 : text;
  bool number = digits[0] != '\0';
  for (const char *p = digits; number && *p != '\0'; p++) number = *p >= '0' && *p <= '9';
  if (!number) {
    refuse(refusal, "'%s' is not a number", text, low, high);
    return false;
  }
  // A number past the widest field is out of every range.
  errno = 0;
  // strtoll clamps an overflow to a limit of long long, which may lie inside low to high, so errno
  // is tested too.
  const long long read = strtoll(text, nullptr, 10);
  if (errno == ERANGE || read < low || read > high) {
    refuse(refusal, "'%s' is out of range (%lld to %lld)", text, low, high);
    return false;
  }
  *value = read;
  return true;
}
