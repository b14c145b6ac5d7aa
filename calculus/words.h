// Listing the words of a network: every path from the start state to a
// final state, depth first, each written as the symbols of one side or as
// the labels themselves. Flag diacritics are obeyed on request (a path
// whose flags fail is not listed). A network with loops has endless paths:
// a state may occur on the current path at most loop_limit + 1 times; a
// word whose last state went past the limit ends in the loop mark, and an
// arc tried from a state entered twice or more is preceded by it.
//
// Two walkers share the walk: print_fsm_words writes each word in the
// output buffer (core/output_buffer.h) and hands the text to a delivery
// routine; collect_word_labels builds each word as a label vector and adds
// its labels to a tally.
//
// The walk keeps one frame per step of the current path (the state left,
// the word's length before the step, the next arc to try, and the flag
// attribute with its register value before the step), so no recursion
// grows with the length of a path. Visit counts live in the states' 8-bit
// visit marks while the walk runs (the network's visit_marks_dirty bit is
// set meanwhile and cleared at the end, every count back at 0); the client
// words are not touched, so path counts survive. A count reaches at most
// loop_limit + 1, so the loop limit is taken as at least 1 and at most 254,
// where every count fits the mark. The network's label map is current
// during the walk. Vectorized and compacted networks are refused (their
// states have no arc lists): reported, nothing listed, 0. Words longer than
// the output buffer are cut with its warning.
#ifndef VANTLE_CALCULUS_WORDS_H
#define VANTLE_CALCULUS_WORDS_H

#include <cstdint>

#include "core/network.h"
#include "core/vantle_api.h"

struct LABEL_STATS;

// Receives each finished word, terminated, and the caller's target. The
// text is valid until the walk goes on.
typedef void (*WORD_DELIVERY)(const char *word, void *target);

// The largest loop limit the walk honours.
constexpr int MAX_WORD_LOOP_LIMIT = 254;

VANTLE_BEGIN_DECLS

// Lists the words of net on a side (0 upper, 1 lower, 2 the labels
// themselves, a pair as upper:lower), delivering each through deliver with
// target. Symbols are written with symbol_out (label_out on side 2) in
// mode quote, separated by separator (null: nothing); EPSILON, *ALTCHAIN*
// and **VECTOR_EPSILON** are not written; the loop mark is "...". With
// obey_flags a flag diacritic acts on a register made for the walk and a
// path on which it fails is cut; a succeeding I, L or X flag is written,
// any other flag only with show_flags, as is any flag when flags are not
// obeyed. At most max_words words (0 or a negative number: all of them).
// *word_count (when given) receives the number delivered. 1 when some path
// was cut by the loop limit or by a failing flag, else 0. The output
// buffer's pending text is dropped first and left empty.
VANTLE_API int print_fsm_words(NETWORK *net, int loop_limit, int64_t max_words, int side, const char *separator,
                               int64_t *word_count, void *target, int quote, int obey_flags, int show_flags,
                               WORD_DELIVERY deliver);

// The same walk with every word built as labels (the loop mark is the
// label "*"), each label of each word counted in tally (an id beyond its
// entries is reported once, as make_label_stats does). The tally's entries
// are not sorted here. Returns what print_fsm_words would.
VANTLE_API int collect_word_labels(NETWORK *net, int loop_limit, int side, int obey_flags, int show_flags,
                                   LABEL_STATS *tally);

VANTLE_END_DECLS

#endif  // VANTLE_CALCULUS_WORDS_H
