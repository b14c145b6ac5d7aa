// Ground: memory reports through errors.
#include "core/errors.h"
