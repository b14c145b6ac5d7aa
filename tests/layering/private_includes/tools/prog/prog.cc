#include "tools/prog/prog.h"

#include "calculus/internal/conventions.h"
#include "compilers/parser_internal.h"
#include "core/internal/calculus_hooks.h"
#include "formats/net_file.h"
#include "lib/engine/engine.h"
#include "lib/engine/engine_internal.h"
#include "tools/prog/prog_internal.h"
