// Two-level rule networks as they arrive from a file, and the sigma of old
// files.
//
// The rule compiler saves its transducers with labels written as single
// symbols whose names hold a colon ("a:b"), with a reduced label set whose
// full alphabet travels under "SIGMA" of the first network, and with the
// network mark NET_PAIR_SIGMA set. convert_twol_nets, run once on the
// networks of a loaded file, turns every such symbol into the pair a:b,
// restores every network's full label set and clears the mark.
//
// A name splits at its first colon that is neither its first nor its last
// character; each side is read by twol_side_id: "0" alone is EPSILON, "?"
// alone is OTHER, a leading "%" followed by at least one character is
// dropped ("%0" is the symbol 0), anything else is interned. The result is
// always a pair, a:a included.
//
// Everything works in place on the caller's networks; the vector stays the
// caller's. Running out of memory ends the process.
#ifndef VANTLE_FORMATS_TWOL_H
#define VANTLE_FORMATS_TWOL_H

#include <cstdint>

#include "core/fat_string.h"
#include "core/vantle_api.h"

struct ALPH;
struct NETWORK;
struct NV;

VANTLE_BEGIN_DECLS

// Converts every network of the vector when the first one carries the
// mark; nothing for an empty vector. A first network whose "SIGMA" is
// missing or not a list gets the warning "Net marked as TWOL net but
// isn't." and loses the mark; nothing else changes. Afterwards no network
// carries the mark and the first has no "SIGMA".
VANTLE_API void convert_twol_nets(NV *nv);
// Converts one network's sigma and labels (the labels alphabet and every
// arc) and clears its mark. An arc whose label is above every id of the
// labels alphabet keeps it, with the error "Unexpected label: '<name>'".
VANTLE_API void convert_twol_net(NETWORK *net);
// The sigma alone: converted, in binary form, pairs replaced by their
// sides; the arity becomes 1 and the mark is cleared.
VANTLE_API void convert_twol_sigma(NETWORK *net);
// copy 0: converts the alphabet in place (a label-form alphabet keeps its
// positions) and returns it; copy 1: returns a new label-form alphabet of
// the converted labels (each once) and leaves alph as it was.
VANTLE_API ALPH *convert_twol_alph(ALPH *alph, int copy);
// The label a colon symbol stands for; other labels give themselves. A
// lower side that holds another colon (not its last character) is
// converted all the same, with the warning "'<name>' cannot be
// unambiguously converted.\n    Upper symbol = '<upper>', lower symbol =
// '<lower>'".
VANTLE_API uint32_t convert_twol_label(uint32_t id);
// The label of one side of a colon symbol (see above).
VANTLE_API uint32_t twol_side_id(const FAT_CHAR *name);

// The sigma of an old network from its "SAVED-SIGMA": a list becomes the
// sigma, the symbol NIL an empty sigma, and the property goes; any other
// value gives the error "recover_sigma: unexpected type of SAVED-SIGMA:
// %d" and stays. Without the property the sigma is made from the labels.
VANTLE_API void recover_sigma(NETWORK *net);

VANTLE_END_DECLS

#endif
