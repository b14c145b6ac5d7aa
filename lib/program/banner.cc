/*
 * Formats the local year and picks the bytes of the sign from the encodings in fsm_context at each
 * call.
 */
#include "lib/program/banner.h"

#include <ctime>

#include "core/context.h"

const char *copyright_year(void) {
  static char year[5];
  time_t now = time(nullptr);
  struct tm parts;
  // A year too long for the buffer also gives an empty string.
  if (localtime_r(&now, &parts) == nullptr || strftime(year, sizeof year, "%Y", &parts) == 0) year[0] = '\0';
  return year;
}

const char *copyright_sign(void) {
  static char sign[3];
  if (fsm_context.in_encoding == CHAR_ENC_UTF_8 || fsm_context.out_encoding == CHAR_ENC_UTF_8) {
    sign[0] = '\xC2';
    sign[1] = '\xA9';
    sign[2] = '\0';
  } else {
    sign[0] = '\xA9';
    sign[1] = '\0';
  }
  return sign;
}
