/*
 * Stores a setting through its pointer, but recognises the character encoding by its address and
 * leaves that to set_char_encoding.
 */
#include "tools/interactive/settings.h"

#include "core/context.h"

void iy_set_setting(int32_t *setting, int32_t value, FSM_CONTEXT *context) {
  if (setting == &fsm_settings.char_encoding) {
    set_char_encoding(value, context);
    return;
  }
  *setting = value;
}
