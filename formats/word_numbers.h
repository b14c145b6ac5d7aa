// Path numbers: every path of an indexed network has a number in a fixed
// order, and a word gives the numbers of the paths whose input side it
// spells.
//
// Order of the paths from a state: first its empty path when it is final,
// then the paths through its arcs in arc-list order, each arc taking as
// many numbers as its destination has paths (in a network with a reduced
// label set, as many per member of its label class, in class order).
// Numbers are 64-bit; the counts they are made of come from index_net.
//
// The numbers of the last word live in one process-wide vector, always
// followed by -1; it is overwritten by the next call and released by
// free_path_index_vector.
#ifndef VANTLE_FORMATS_WORD_NUMBERS_H
#define VANTLE_FORMATS_WORD_NUMBERS_H

#include <cstdint>

#include "core/vantle_api.h"

struct NETWORK;

VANTLE_BEGIN_DECLS

// The numbers of the paths of net whose side (1 lower, 0 upper) spells
// word, in path order, followed by -1; their count is path_index_count().
// Null when the word cannot be parsed or the network cannot be numbered
// (the reason reported: cyclic, too many paths, virtual, vectorized or
// compacted). The word is split with the network's cached parse table of
// that side, made or remade as needed.
VANTLE_API int64_t *word_to_numbers(const char *word, NETWORK *net, int side);
// The count of numbers of the last word_to_numbers (0 when it gave null).
VANTLE_API int64_t path_index_count(void);
// Releases the vector of numbers.
VANTLE_API void free_path_index_vector(void);
// 1 when the paths of net cannot be numbered (indexing it first when its
// counts are not valid); the reason is reported.
VANTLE_API int net_not_indexable_p(NETWORK *net);

VANTLE_END_DECLS

#endif
