// The line editor lives in the core library, below this layer; it reaches
// the expansion of "~" and of the empty name through its expander hook.
#include "core/line_editor.h"
#include "core/startup.h"
#include "formats/text_input.h"

void install_file_name_expander(void) { file_name_expander = expand_file_name; }
