// The one-character id table of lookup: the label id of the one-character
// symbol of every byte value.
#ifndef VANTLE_CORE_ID_VECT_H
#define VANTLE_CORE_ID_VECT_H

#include "core/alph.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// A new label-form alphabet of 256 items (the caller's, free_alph): item b
// is the id of the symbol named by the one character of code b, interned
// in the current map (bytes 1 to 4 give ordinary symbols, never the
// built-ins of ids 1 to 4). Item 0 is EPSILON; in UTF-8 input mode bytes
// 128 to 255 are no characters and their items stay EPSILON. The length is
// 256, or the largest id stored when that is more (items past 255 are
// not used). Out of memory:
// "MAKE_ALPH".
VANTLE_API ALPH *make_id_vect(void);

VANTLE_END_DECLS

#endif
