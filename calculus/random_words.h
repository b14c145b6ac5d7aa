// Random words of a network, to show a sample of a side.
//
// A loop-free network whose paths can be counted (path_index.h) gives its
// words by path number: a number is drawn uniformly below the path count
// and the word of that path is spelled out from the per-state counts, so
// every path is equally likely. Any other network gives its words by
// random walks from the start state through randomly drawn arcs, obeying
// flag diacritics on request; a walk that ends nowhere is a failed attempt,
// and 50 failed attempts in a row end the sampling with a warning.
//
// Random numbers come from the C library's generator (rand), so a caller's
// srand seed makes the words reproducible. Path numbers above RAND_MAX are
// drawn by combining several calls of rand and rejecting the biased
// remainder.
//
// Words are built in the output buffer (output_buffer.h): symbol_out for
// side 0 (upper) and 1 (lower), label_out for side 2 (the labels
// themselves), with the quote flag as their mode; EPSILON, *ALTCHAIN* and
// **VECTOR_EPSILON** are never written. Each word goes to the page
// followed by a new line. The path counts live in the states' client words.
#ifndef VANTLE_CALCULUS_RANDOM_WORDS_H
#define VANTLE_CALCULUS_RANDOM_WORDS_H

#include <cstdint>

#include "core/network.h"
#include "core/page.h"
#include "core/vantle_api.h"

// Failed walks in a row after which random_words_by_walk gives up.
constexpr int RANDOM_WALK_FAILURE_LIMIT = 50;

VANTLE_BEGIN_DECLS

// n random words of side (0 upper, 1 lower, 2 labels) on the page, by
// number when the network is flagged loop-free, its count is known or
// index_net gives it, and flags are not obeyed or its sigma holds none;
// by random walks otherwise. A start state without arcs: the warning
// "Network is empty."; a vectorized network: the error "Cannot print
// random words from a vectorized net." (a compacted one: "Cannot print
// random words from a compacted net."); either way nothing more. The
// network's label map is current meanwhile. separator (null: none) goes
// between the symbols of a word.
VANTLE_API void make_random_words(NETWORK *net, const char *separator, int obey_flags, int n, int side,
                                  int show_flags, PAGE *page, int quote);
// The word of path number `number` from start (counted in arc order, a
// final state's own empty path before its arcs' paths), in the output
// buffer; returns the buffer's text (valid until the buffer is next used).
// The states must carry valid path counts (index_net). A number at or
// beyond the start's count: the error "word_from_number: Word not found for
// %d." with the number, and the empty text. A symbol name that would not
// fit in the buffer: the warning "Buffer size exceeded: %d." with the
// buffer's size, and the empty text.
VANTLE_API const char *word_from_number(STATE *start, uint64_t number, int side, int quote, const char *separator);
// n words by uniformly drawn path numbers of an indexed network (by walks
// when its count is 0).
VANTLE_API void random_words_by_number(int n, NETWORK *net, int side, int obey_flags, int show_flags, PAGE *page,
                                       const char *separator, int quote);
// n words by random walks; stops after RANDOM_WALK_FAILURE_LIMIT failures
// in a row with the warning "Having trouble finding valid paths in net.
// Quitting after 50 failed attempts.". The output buffer is empty
// afterwards.
VANTLE_API void random_words_by_walk(int n, NETWORK *net, int side, int obey_flags, int show_flags, PAGE *page,
                                     const char *separator, int quote);
// One random walk from the start state; 1 when it ended in a final state
// with its word in the output buffer (terminated), else 0. Each state draws
// one of its arcs uniformly; with obey_flags a flag diacritic on the side
// acts on the walk's own register (made here), and a failing one is drawn
// again, the walk giving up after as many failures at a state as it has
// arcs. A flag is written unless flags are obeyed and show_flags is off.
// At a final state the walk stops by chance (one in four) while fewer than
// 100 symbols are written, and always past 100. A walk of more than 100
// arcs per state of the network (at least 10,000) fails, so a loop that
// never reaches a final state cannot hold it.
VANTLE_API int random_path(NETWORK *net, int side, int obey_flags, int show_flags, const char *separator,
                           int quote);

VANTLE_END_DECLS

namespace vantle {

// A number drawn uniformly from [0, bound) out of rand() (bound >= 1).
uint64_t uniform_below(uint64_t bound);

}  // namespace vantle

#endif  // VANTLE_CALCULUS_RANDOM_WORDS_H
