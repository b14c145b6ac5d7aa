// pellar's own settings: the record and its setters.
#include "tools/twolevel/pellar.h"

namespace {
PellarSettings settings;
}  // namespace

const PellarSettings &pellar_settings(void) { return settings; }
void set_pellar_time_switch(int32_t on) { settings.time = on != 0; }
void set_pellar_utf8_switch(int32_t on) { settings.utf8 = on != 0; }
void set_pellar_quiet(int on) { settings.quiet = on != 0; }
