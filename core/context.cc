/*
 * Provides the checked way to change all three encodings at once, and a hook table whose filled
 * slots refuse the format until other functions are installed.
 */
#include "core/context.h"

#include "core/errors.h"

// Slot 2 starts null in both tables, so it must be tested or filled before a call through it.
constinit FILE_FORMAT_HOOKS file_format_hooks = {
    {refuse_network_writer, refuse_network_writer, nullptr, refuse_network_writer},
    {refuse_network_reader, refuse_network_reader, nullptr, refuse_network_reader},
};

int set_char_encoding(int code, FSM_CONTEXT *context) {
  if (code != CHAR_ENC_ISO_8859_1 && code != CHAR_ENC_UTF_8) {
    report_error(
        "Character encoding code 'd' is not valid.\nOnly %d (UTF-8) and %d (ISO-8859-1) are "
        "currently supported",
        CHAR_ENC_UTF_8, CHAR_ENC_ISO_8859_1);
    return 1;
  }
  // Reached only with a valid code, so a rejected one leaves all three encodings unchanged.
  set_encodings({code, code, code}, context);
  return 0;
}

int refuse_network_writer(NETWORK *, FILE *, FSM_CONTEXT *, long, long *, long *, long, int) {
  report_error("Unsupported file format; cannot write this network to file.");
  return 1;
}

NETWORK *refuse_network_reader(NETWORK *, FILE *, FSM_CONTEXT *, const char *, int, long, long,
                               long *, int, int) {
  report_error("Unsupported file format; cannot load this network.");
  return nullptr;
}
