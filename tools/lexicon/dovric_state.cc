// dovric's record of state and the one setter of its switches.
#include "core/context.h"
#include "core/output_buffer.h"
#include "lib/shell/tool_shell.h"
#include "tools/lexicon/dovric.h"

DOVRIC_STATE dovric_state;

namespace {

// Each switch's place in the record.
constexpr int DOVRIC_SWITCHES::*kSwitchValue[SW_COUNT] = {
    &DOVRIC_SWITCHES::singles,     &DOVRIC_SWITCHES::duplicates, &DOVRIC_SWITCHES::failures,
    &DOVRIC_SWITCHES::ambiguities, &DOVRIC_SWITCHES::obey_flags, &DOVRIC_SWITCHES::print_space,
    &DOVRIC_SWITCHES::recode_cp1252, &DOVRIC_SWITCHES::quit_on_fail, &DOVRIC_SWITCHES::show_flags,
    &DOVRIC_SWITCHES::time,        &DOVRIC_SWITCHES::utf8_mode,  &DOVRIC_SWITCHES::verbose,
};

}  // namespace

// Stores the value in the record and passes it on to the library's settings where they hold the
// same switch. kSwitchValue is indexed by the switch, so its order must follow that of
// DOVRIC_SWITCH.
void set_dovric_switch(DOVRIC_SWITCH which, int value) {
  dovric_state.switches_.*kSwitchValue[which] = value;
  switch (which) {
    case SW_OBEY_FLAGS: fsm_settings.obey_flags = value; break;
    case SW_PRINT_SPACE: fsm_settings.print_space = value; break;
    case SW_RECODE_CP1252: fsm_settings.recode_cp1252 = value; break;
    case SW_QUIT_ON_FAIL: fsm_settings.quit_on_fail = value; break;
    case SW_SHOW_FLAGS: fsm_settings.show_flags = value; break;
    case SW_UTF8_MODE: {
      // Input and output change together, so turning the switch off puts both at ISO-8859-1.
      const int32_t encoding = value ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1;
      set_encodings({.in = encoding, .out = encoding}, &fsm_context);
      break;
    }
    // The remaining switches, such as singles and verbose, live in the record alone.
    default: break;
  }
}

int dovric_switch(DOVRIC_SWITCH which) { return dovric_state.switches().*kSwitchValue[which]; }

// The opposite direction of set_dovric_switch: the record is filled from the library's settings.
// It is written directly, as the setter would write the values back.
void take_library_switches(void) {
  DOVRIC_SWITCHES &s = dovric_state.switches_;
  s.obey_flags = fsm_settings.obey_flags;
  s.quit_on_fail = fsm_settings.quit_on_fail;
  s.print_space = fsm_settings.print_space;
  s.recode_cp1252 = fsm_settings.recode_cp1252;
  s.show_flags = fsm_settings.show_flags;
  // UTF-8 on either side counts as on.
  s.utf8_mode = fsm_context.in_encoding == CHAR_ENC_UTF_8 || fsm_context.out_encoding == CHAR_ENC_UTF_8 ? 1 : 0;
}

void switch_command(const char *label, DOVRIC_SWITCH which) {
  // A negative value means there is nothing to set, and the switch stays as it is.
  const int value = shell_switch_value(dovric_switch(which));
  if (value < 0) return;
  set_dovric_switch(which, value);
  fsm_printf("%s is ", label);
  fsm_printf(dovric_switch(which) ? "ON.\n" : "OFF.\n");
}
