// The one way kelvo changes the library's settings (the fields of
// fsm_settings): the set command and the options go through
// iy_set_setting; the commands that turn a setting off for a while do it
// for their length with vantle::SettingsScope.
#ifndef VANTLE_TOOLS_INTERACTIVE_SETTINGS_H
#define VANTLE_TOOLS_INTERACTIVE_SETTINGS_H

#include <cstdint>

struct FSM_CONTEXT;

// Sets *setting, a field of fsm_settings, to value. The character encoding
// goes through set_char_encoding, which sets the context's encodings too.
void iy_set_setting(int32_t *setting, int32_t value, FSM_CONTEXT *context);

#endif
