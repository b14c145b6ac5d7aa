// Operators of the regular-expression language that are built from
// several calculus operations: symbol substitution, internal ignore, the
// term complement, exactly-one containment, at-least-n+1 repetition and
// the alphabets of quoted character ranges.
//
// Networks passed in are consumed unless a function says otherwise; every
// network returned is new and the caller's. Warnings and errors that are
// made of several pieces are assembled in the message stream and delivered
// as one text.
#ifndef VANTLE_CALCULUS_COMPOUND_OPERATORS_H
#define VANTLE_CALCULUS_COMPOUND_OPERATORS_H

#include <cstdint>

#include "core/alph.h"
#include "core/fat_string.h"
#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// 1 when the symbol has no network definition. Otherwise 0, after the
// warning "***Illegal use of '<name>' as an ordinary label." (the name
// escaped, in the output encoding).
VANTLE_API int ordinary_label_check(uint32_t symbol);

// `[A, S, L]: every arc with the symbol S becomes arcs with each symbol of
// the list L (an empty or null list removes the paths through S), sigma
// compacted. When S has a network definition (ordinary_label_check fails)
// A comes back unchanged; so does a compacted A, after the refusal with
// "substitute". The list is freed in every case.
VANTLE_API NETWORK *substitute_symbol_operator(ALPH *list, uint32_t symbol, NETWORK *a);

// Delivers the warning that the term complement is defined only for
// languages (one text of five pieces).
VANTLE_API void term_complement_message(void);

// \A: every single symbol that A does not accept. A must be a language, or
// PAIR_SIGMA nonzero (then the result's sigma is compacted); otherwise the
// term complement warning, A freed and the empty network. A compacted A:
// the refusal with "minus", A freed, the empty network.
VANTLE_API NETWORK *term_complement(NETWORK *a);

// The term complement of one symbol: of a defined symbol, the term
// complement of a copy of its definition; of OTHER the empty network; of
// any other symbol, ? with the symbol in the sigma (so ? no longer covers
// it). A pair while PAIR_SIGMA is 0: the warning and the empty network.
VANTLE_API NETWORK *term_complement_symbol(uint32_t symbol);

// $.A: the strings that contain exactly one substring in A (counted by
// start and end position). A that accepts the empty string gives the
// empty network; a compacted A the refusal with "contains", A freed and
// the empty network.
VANTLE_API NETWORK *contains_exactly_one(NETWORK *a);

// A ./. B: A with any number of strings of B inserted at the positions
// strictly inside A's strings (never before the first symbol nor after
// the last). Both consumed. A compacted operand: the refusal with
// "ignore", both freed, the empty network.
VANTLE_API NETWORK *internal_ignore(NETWORK *a, NETWORK *b);

// A^>n: n + 1 or more repetitions of A (A^n A+). n of 2147483647 or any
// n below 0 gives the empty-string network (A freed). A compacted A: the
// refusal with "repeat", A returned as it is.
VANTLE_API NETWORK *repeat_more_than(NETWORK *a, int n);

// Adds to the alphabet (a new binary one of length 128 when null) the
// one-character symbols of the range string: groups x "-" y, each standing
// for x to y inclusive, up to a group that begins with 0. A group without
// its "-" or with x above y reports an error naming the string and the
// alphabet so far is returned. Returns the alphabet.
VANTLE_API ALPH *character_range_alph(ALPH *alph, const FAT_CHAR *range);

VANTLE_END_DECLS

#endif
