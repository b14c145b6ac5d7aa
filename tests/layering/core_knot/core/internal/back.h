#include "core/knot01.h"
