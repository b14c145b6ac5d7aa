// Whole networks, tallies and strings printed to pages.
//
// A network listing is its size line, its sigma (with print-sigma), its
// name, its flags and every state with its arcs, the arcs of all states
// starting in one column. The tallies print how often each label or
// symbol occurs (label_tally_to_page) and how many states have how many
// arcs (arc_tally_to_page); random words and the longest and shortest
// strings of a side complete the set. Path counts, tallies, the histogram
// and random words come from the calculus through calculus_hooks; where a
// hook is missing the printer leaves its part out.
//
// A printer given no page makes one with the context's defaults (owned by
// the caller); printers that return a page return that page. The listing
// printers renumber the states in their client words (path counts are
// then invalid and the network's path_indexed claim is withdrawn); the
// extreme-string printers use and clear the arc marks. Each printer of a
// network makes its label map current while it prints and the previous map
// current again afterwards. Running out of memory ends the process.
#ifndef VANTLE_CORE_NET_PAGE_H
#define VANTLE_CORE_NET_PAGE_H

#include <cstdint>

#include "core/alph.h"
#include "core/network.h"
#include "core/page.h"
#include "core/tallies.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// The size line: the memory size, ". N states, M arcs" ("state", "arc"
// for exactly 1), then, unless the network is vectorized or compacted, its
// path count after index_net: ", more than 4294967295 paths", ", Circular.",
// ", Virtual." or ", N paths." ("path" for 1); a compacted network ends
// with a blank and "Compacted.". All in mode 1; no new line. Null network:
// "Unexpected NULL pointer in net_size_to_page." and the page.
VANTLE_API PAGE *net_size_to_page(NETWORK *net, PAGE *page);
// One arc "label -> s7," (or "." when last), its destination named by the
// number in its client word; placed as one item by the wrap rule (with a
// blank before it when separated, left out after a line break).
VANTLE_API void arc_to_page(PAGE *page, ARC *arc, int separated, int last);
// One state line: its name ("fs" when final), " [non-det]" for a state not
// marked deterministic (with its visit mark, when non-zero: " [non-det, 3]"
// or " [3]"), ": " and blanks up to column width from the line's start,
// then its arcs (continuation lines indented by width), or "(no arcs)".
VANTLE_API void state_to_page(PAGE *page, STATE *state, int width, ARC_ITERATOR *iterator);
// Every state, start first: numbered breadth first (the state list is
// reordered by number), or for a vectorized network the start moved to the
// head and the states numbered in list order. A compacted network: nothing.
VANTLE_API void states_to_page(NETWORK *net, PAGE *page);
// The sigma (print-sigma ON), "Net: " and the name line followed by a new
// line (when the network has a NETWORKNAME), the flags and the states.
// Null network: the error "NULL argument in network to page." and the page.
VANTLE_API PAGE *network_to_page(NETWORK *net, PAGE *page);
// The counted entries of a tally in columns: "number. label count", each
// label centred in the width of the alphabet's widest label, as many
// entries a line as the margin allows (at least one; all of them with no
// margin). A margin below one entry's width is warned about as "Page right
// margin will be exceeded.\n    Line size = %d, Right margin = %d.".
VANTLE_API PAGE *label_tally_to_page(PAGE *page, const ALPH *alph, const LABEL_STATS *tally);
// Tallies of the arcs by whole label (widths from the labels), by symbol
// (pairs split; widths from the sigma), and of the symbols over the words
// of a side (0 upper, 1 lower: the sigma; 2 the labels).
VANTLE_API PAGE *arc_label_tally_to_page(NETWORK *net, PAGE *page);
VANTLE_API PAGE *arc_symbol_tally_to_page(NETWORK *net, PAGE *page);
VANTLE_API PAGE *word_label_tally_to_page(int side, NETWORK *net, PAGE *page);
// The arc histogram: a header of "#states  #arcs" groups separated by 3
// blanks, then rows of "%6lld %6lld" groups separated by 4 blanks, as many
// groups a row as (margin - indentation) / 13 - 1 (at least 1).
VANTLE_API PAGE *arc_tally_to_page(NETWORK *net, PAGE *page);
// The text (mode 0) and a new line; returns the page's line count.
VANTLE_API int64_t line_to_page(const char *text, PAGE *page);
// Empties the page (or makes one) and fills it with n random words (0: 20)
// of a side, symbols separated by a blank with print-space, under the
// settings obey-flags, show-flags and quote-special. A side other than 0,
// 1 and 2: the error "Side must be UPPER, LOWER or BOTH_SIDES." and the
// empty page.
VANTLE_API PAGE *random_words_to_page(PAGE *page, int side, NETWORK *net, int n);
// Prints the string marked by mark_extreme_string from state (arcs with
// mark 1): the side of each label (by side_of, e.g. upper_id), EPSILON and
// *ALTCHAIN* left out, a blank between two printed labels when spaced
// (separated tells whether one was printed before). Clears each mark it
// follows and counts the steps in *counter.
VANTLE_API void extreme_path_to_page(int separated, STATE *state, int *counter, uint32_t (*side_of)(uint32_t),
                                     int spaced, PAGE *page);
// Marks and prints the longest (longest 1) or shortest string of a side;
// returns its length as mark_extreme_string counts it (flag diacritics and
// EPSILON count unless obey_flags), or -1 after "This operation is not
// implemented for vectorized nets." / "... for compacted nets.".
VANTLE_API int extreme_string_to_page(NETWORK *net, int side, int obey_flags, int spaced, PAGE *page,
                                      int longest);
// extreme_string_to_page with the settings obey-flags and print-space; a
// null page or network: "Unexpected NULL pointer in
// longest_string_to_page()." (or shortest_...) and -1.
VANTLE_API int longest_string_to_page(PAGE *page, int side, NETWORK *net);
VANTLE_API int shortest_string_to_page(PAGE *page, int side, NETWORK *net);

VANTLE_END_DECLS

#endif  // VANTLE_CORE_NET_PAGE_H
