/*
 * Writes networks, label and arc counts, and sample strings as text on a PAGE. A listing runs from
 * network_to_page through states_to_page and state_to_page to arc_to_page, and the states must be
 * numbered first because their names are printed from the client words. Label ids are looked up in
 * the current LABEL_MAP, so network_to_page, the label tallies of a network and
 * extreme_string_to_page hold a LabelMapScope while they work. Counting is left to calculus_hooks,
 * and a tally or histogram obtained there goes to its free hook, if installed, after printing. The
 * extreme strings travel through arc marks: clear, mark, follow, clear.
 */
#include "core/net_page.h"

#include <cinttypes>
#include <cstdio>

#include "core/internal/calculus_hooks.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/net_summary.h"
#include "core/order.h"
#include "core/page_print.h"
#include "core/props.h"
#include "core/traversal.h"
#include "core/internal/label_map_scope.h"

namespace {

PAGE *page_or_new(PAGE *page) {
  if (page != nullptr) return page;
  return make_page(fsm_context.default_right_margin, fsm_context.default_indent);
}

// Starts at 1 so that 0 still takes one place; 1234 is divided three times and gives 4.
int digit_count(uint64_t number) {
  int digits = 1;
  for (; number >= 10; number /= 10) digits++;
  return digits;
}

// An id beyond the map's count gives null instead of reading past items; label_display_width turns
// that into width 0.
const LABEL *label_record(uint32_t id) { return id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr; }

int label_display_width(uint32_t id) {
  const LABEL *label = label_record(id);
  return label != nullptr ? label_width(label, 1, 1) : 0;
}

// A number with more digits than places gets no padding and is printed whole, so it widens its
// column rather than being cut.
void right_aligned(PAGE *page, uint64_t number, int places) {
  for (int pad = places - digit_count(number); pad > 0; pad--) put_page_char(page, ' ');
  digits_to_page(page, number);
}

void blanks(PAGE *page, int n) {
  for (; n > 0; n--) put_page_char(page, ' ');
}

// The identity in the shape of upper_id and lower_id, so that extreme_path_to_page can call a side
// function even when whole labels are wanted.
uint32_t same_label(uint32_t id) { return id; }

}  // namespace

PAGE *net_size_to_page(NETWORK *net, PAGE *page) {
  page = page_or_new(page);
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "net_size_to_page");
    return page;
  }
  byte_size_to_page(page, static_cast<int64_t>(net_memory_size(net)));
  char text[128];
  snprintf(text, sizeof text, ". %" PRId32 " state%s, %" PRId32 " arc%s", net->num_states,
           net->num_states == 1 ? "" : "s", net->num_arcs, net->num_arcs == 1 ? "" : "s");
  string_to_page(page, text, 1);
  const bool compacted = (net->flags & NET_COMPACTED) != 0;
  if (!compacted && !(net->flags & NET_HAS_ARC_VECTORS) && calculus_hooks.index_net != nullptr) {
    // Emptied because text still holds the state and arc counts; a result outside 0 to 3 would
    // otherwise print them twice.
    text[0] = 0;
    switch (calculus_hooks.index_net(net)) {
      case 0: {
        // For result 0 the path count is read from the start state's client word. The cast keeps
        // it an unsigned 32-bit number, matching the limit of 4294967295 named in case 1.
        const uint64_t paths = net->start != nullptr ? static_cast<uint32_t>(net->start->client_number) : 0;
        snprintf(text, sizeof text, ", %" PRIu64 " path%s.", paths, paths == 1 ? "" : "s");
        break;
      }
      case 1:
        snprintf(text, sizeof text, ", more than %" PRIu64 " paths", uint64_t{4294967295u});
        break;
      case 2:
        snprintf(text, sizeof text, ", Circular.");
        break;
      case 3:
        snprintf(text, sizeof text, ", Virtual.");
        break;
      default:
        break;
    }
    string_to_page(page, text, 1);
  }
  if (compacted) {
    blank_to_page(page);
    string_to_page(page, "Compacted.", 1);
  }
  return page;
}

void arc_to_page(PAGE *page, ARC *arc, int separated, int last) {
  if (page == nullptr || arc == nullptr) return;
  const uint32_t label = arc_label(arc);
  const STATE *destination = arc->destination;
  // An arc without a destination is shown with number 0 and as not final.
  const int64_t number = destination != nullptr ? destination->client_number : 0;
  const int final = destination != nullptr && final_state_p(destination);
  // The 6 covers " -> " (4), the "s" of the state name and the closing comma or period. For "a ->
  // fs12," the sum is 1 + 2 + 1 + 6 = 10.
  const int width = label_display_width(label) + digit_count(static_cast<uint64_t>(number)) + (final ? 1 : 0) + 6;
  // The line count is kept to detect whether place_on_page broke the line. After a break the arc
  // begins the new line, so the separating blank is dropped and the arc's width is added to the
  // column here.
  const size_t lines = page->line_count;
  place_on_page(page, width + (separated ? 1 : 0), 0);
  if (page->line_count != lines)
    page->column += width;
  else if (separated)
    put_page_char(page, ' ');
  label_to_page(page, 1, label, 0);
  string_to_page(page, " -> ", 0);
  state_name_to_page(page, number, final, 0);
  put_page_char(page, last ? '.' : ',');
}

void state_to_page(PAGE *page, STATE *state, int width, ARC_ITERATOR *iterator) {
  if (page == nullptr || state == nullptr) return;
  // A new page line already holds the indentation; a fresh page does not.
  if (page->column == 0 && page->indent > 0) {
    indent_page(page);
    page->column = page->indent;
  }
  // Measured after the indentation, so that width counts from where the state name begins.
  const int32_t start = page->column;
  const int final = final_state_p(state);
  state_name_to_page(page, state->client_number, final, 1);
  const int mark = state_visit_mark(state);
  const bool nondeterministic = !(state->flags & STATE_DETERMINISTIC);
  if (nondeterministic || mark != 0) {
    place_on_page(page, digit_count(static_cast<uint64_t>(mark)) + 1, 0);
    string_to_page(page, " [", 0);
    if (nondeterministic) string_to_page(page, "non-det", 0);
    if (nondeterministic && mark != 0) string_to_page(page, ", ", 0);
    if (mark != 0) digits_to_page(page, static_cast<uint64_t>(mark));
    put_page_char(page, ']');
  }
  string_to_page(page, ": ", 1);
  pad_page(page, start + width - (final ? 1 : 0) - page->column, 1);
  // While the arcs are printed, the deeper indentation makes continuation lines start below the
  // first arc instead of below the state name.
  page->indent += width;
  uintptr_t position = 0;
  int last = 0;
  start_arc_walk(iterator, state, &position, &last);
  bool any = false;
  // next_arc updates last along with each arc it returns, and arc_to_page uses that value to
  // choose between a comma and a period.
  for (ARC *arc; (arc = next_arc(iterator, &position, &last)) != nullptr;) {
    arc_to_page(page, arc, any ? 1 : 0, last);
    any = true;
  }
  if (!any) string_to_page(page, "(no arcs)", 1);
  // Must be undone before the new line is started, because a new line takes up the current
  // indentation and the next state name belongs at the outer one.
  page->indent -= width;
  new_page_line(page);
}

void states_to_page(NETWORK *net, PAGE *page) {
  if (net == nullptr || page == nullptr || (net->flags & NET_COMPACTED)) return;
  // Either branch must leave the state list in the order of the client numbers, since the loop
  // below prints in list order and the arcs name their destinations by those numbers.
  if (net->flags & NET_HAS_ARC_VECTORS) {
    start_state_first(net);
    intptr_t number = 0;
    for (STATE *state = net->states; state != nullptr; state = state->next) state->client_number = number++;
  } else {
    top_sort_net(net);
    reorder_states(net, state_number_cmp);
  }
  // The numbering has overwritten the client words, including the start state's, from which
  // net_size_to_page reads the path count.
  net->flags &= ~NET_PATH_INDEXED;
  // Room for "s", the digits and ": ". With 120 states this is 3 + 3 = 6, the length of "s119: ".
  const int width = digit_count(static_cast<uint64_t>(net->num_states > 0 ? net->num_states : 0)) + 3;
  // One iterator serves all the states and is freed only after the last of them.
  ARC_ITERATOR iterator = {};
  init_arc_iterator(&iterator, net);
  for (STATE *state = net->states; state != nullptr; state = state->next) state_to_page(page, state, width, &iterator);
  free_arc_iterator(&iterator);
}

PAGE *network_to_page(NETWORK *net, PAGE *page) {
  page = page_or_new(page);
  if (net == nullptr) {
    report_error("NULL argument in network to page.");
    return page;
  }
  // Taken after the null check and before the first label is printed; leaving the function makes
  // the previous map current again.
  vantle::LabelMapScope scope(net);
  if (fsm_settings.print_sigma) sigma_to_page(net, page);
  const OBJECT *name = get_prop_value(net, NETWORKNAME);
  if (name != nullptr) {
    string_to_page(page, "Net: ", 1);
    net_name_to_page(net, page);
    new_page_line(page);
  }
  net_flags_to_page(page, net);
  states_to_page(net, page);
  return page;
}

// Sets no label map itself: the ids in the tally are looked up in whichever map is current, so a
// direct caller must have made the matching one current.
PAGE *label_tally_to_page(PAGE *page, const ALPH *alph, const LABEL_STATS *tally) {
  page = page_or_new(page);
  if (tally == nullptr || tally->used <= 0) return page;
  const int n = tally->used;
  const int dn = digit_count(static_cast<uint64_t>(n));
  const int widest = alph_width(alph);
  // The first entry's count sets the width of the count column, so the entries are expected with
  // the largest count first; a longer one further down would push its line out.
  const int dc = digit_count(static_cast<uint64_t>(tally->entries[0].count));
  // The 3 stands for the period and the two blanks that surround the label even when it is the
  // widest.
  const int entry = widest + dc + dn + 3;
  int per_line = n;
  if (page->right_margin != NO_RIGHT_MARGIN) {
    if (page->right_margin < entry)
      report_warning("Page right margin will be exceeded.\n    Line size = %d, Right margin = %d.", entry,
                     page->right_margin);
    // A margin far below the entry width would give no entry a line.
    per_line = (page->right_margin - entry) / (entry + 4) + 1;
    if (per_line < 1) per_line = 1;
  }
  for (int i = 0; i < n; i++) {
    const LABEL_COUNT &item = tally->entries[i];
    if (i % per_line != 0) blanks(page, 4);
    right_aligned(page, static_cast<uint64_t>(i + 1), dn);
    put_page_char(page, '.');
    const int width = label_display_width(static_cast<uint32_t>(item.id));
    const int room = widest - width;
    // An odd blank goes to the left of the label: room 3 gives 3 blanks before it and 2 after,
    // always room + 2 together, so the counts stay aligned.
    blanks(page, (room + 1) / 2 + 1);
    label_to_page(page, 1, static_cast<uint32_t>(item.id), 0);
    blanks(page, room / 2 + 1);
    right_aligned(page, static_cast<uint64_t>(item.count), dc);
    // Ends a full row or the last, shorter one; the joint test keeps a full last row from ending
    // twice.
    if ((i + 1) % per_line == 0 || i + 1 == n) new_page_line(page);
  }
  return page;
}

namespace {

// Prints a tally made by a hook and frees it.
PAGE *tally_to_page(PAGE *page, LABEL_STATS *tally, const ALPH *alph) {
  label_tally_to_page(page, alph, tally);
  if (tally != nullptr && calculus_hooks.free_label_stats != nullptr) calculus_hooks.free_label_stats(tally);
  return page;
}

}  // namespace

PAGE *arc_label_tally_to_page(NETWORK *net, PAGE *page) {
  // The page is settled before the checks, so a null network or an absent hook still gives the
  // caller a page, with nothing added.
  page = page_or_new(page);
  if (net == nullptr || calculus_hooks.make_label_stats == nullptr) return page;
  vantle::LabelMapScope scope(net);
  return tally_to_page(page, calculus_hooks.make_label_stats(net, 0), net->labels);
}

PAGE *arc_symbol_tally_to_page(NETWORK *net, PAGE *page) {
  page = page_or_new(page);
  if (net == nullptr || calculus_hooks.make_label_stats == nullptr) return page;
  vantle::LabelMapScope scope(net);
  LABEL_STATS *tally = calculus_hooks.make_label_stats(net, 1);
  return tally_to_page(page, tally, sigma(net));
}

PAGE *word_label_tally_to_page(int side, NETWORK *net, PAGE *page) {
  page = page_or_new(page);
  if (net == nullptr || calculus_hooks.make_word_label_stats == nullptr) return page;
  vantle::LabelMapScope scope(net);
  LABEL_STATS *tally = calculus_hooks.make_word_label_stats(side, net);
  return tally_to_page(page, tally, side == BOTH_SIDES ? net->labels : sigma(net));
}

PAGE *arc_tally_to_page(NETWORK *net, PAGE *page) {
  page = page_or_new(page);
  if (net == nullptr || calculus_hooks.new_arc_histogram == nullptr) return page;
  ARC_HISTOGRAM *histogram = calculus_hooks.new_arc_histogram(net);
  if (histogram == nullptr) return page;
  int groups = (page->right_margin - page->indent) / 13 - 1;
  if (groups < 1) groups = 1;
  for (int i = 0; i < groups; i++) {
    // A heading is 14 characters wide and a row group 13, so 3 blanks here and 4 in the rows both
    // make steps of 17, and the columns stay under their headings.
    if (i > 0) blanks(page, 3);
    string_to_page(page, "#states  #arcs", 0);
  }
  new_page_line(page);
  char text[64];
  for (int32_t i = 0; i < histogram->groups; i++) {
    if (i % groups != 0) blanks(page, 4);
    snprintf(text, sizeof text, "%6lld %6lld", static_cast<long long>(histogram->state_counts[i]),
             static_cast<long long>(histogram->arc_counts[i]));
    string_to_page(page, text, 0);
    if ((i + 1) % groups == 0 || i + 1 == histogram->groups) new_page_line(page);
  }
  if (calculus_hooks.free_arc_histogram != nullptr) calculus_hooks.free_arc_histogram(histogram);
  return page;
}

int64_t line_to_page(const char *text, PAGE *page) {
  if (page == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "line_to_page");
    return 0;
  }
  string_to_page(page, text, 0);
  new_page_line(page);
  return static_cast<int64_t>(page->line_count);
}

PAGE *random_words_to_page(PAGE *page, int side, NETWORK *net, int n) {
  if (page != nullptr)
    reset_page(page);
  else
    page = page_or_new(page);
  // Checked only after the page was emptied, so a wrong side still costs a given page its old
  // contents.
  if (side != UPPER && side != LOWER && side != BOTH_SIDES) {
    report_error("Side must be UPPER, LOWER or BOTH_SIDES.");
    return page;
  }
  if (n == 0) n = 20;
  if (calculus_hooks.make_random_words != nullptr)
    calculus_hooks.make_random_words(net, fsm_settings.print_space ? " " : nullptr, fsm_settings.obey_flags, n, side,
                                     fsm_settings.show_flags, page, fsm_settings.quote_special);
  return page;
}

void extreme_path_to_page(int separated, STATE *state, int *counter, uint32_t (*side_of)(uint32_t), int spaced,
                          PAGE *page) {
  if (side_of == nullptr) side_of = same_label;
  // Starting from separated lets a caller continue a line it has already printed labels on: the
  // first label here then gets its blank too.
  bool printed = separated != 0;
  while (state != nullptr) {
    ARC *marked = nullptr;
    // Takes the first arc with mark 1 and ignores the rest; a state without one ends the string.
    for (ARC *arc = state->arcs; arc != nullptr && marked == nullptr; arc = arc->next)
      if (arc_mark(arc) == 1) marked = arc;
    if (marked == nullptr) break;
    const uint32_t id = side_of(arc_label(marked));
    // A label left out here prints neither text nor blank, but its arc is still unmarked, counted
    // and followed below.
    if (id != EPSILON && id != ALTCHAIN_SYMBOL) {
      if (spaced && printed) blank_to_page(page);
      label_to_page(page, 0, id, 1);
      printed = true;
    }
    // Clearing the mark before moving on lets an arc be followed only once, so the walk ends even
    // if the marked arcs form a loop.
    set_arc_mark(marked, 0);
    if (counter != nullptr) (*counter)++;
    state = marked->destination;
  }
}

int extreme_string_to_page(NETWORK *net, int side, int obey_flags, int spaced, PAGE *page, int longest) {
  if (net == nullptr || page == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "extreme_string_to_page()");
    return -1;
  }
  if (net->flags & NET_HAS_ARC_VECTORS) {
    report_error("This operation is not implemented for vectorized nets.");
    return -1;
  }
  if (net->flags & NET_COMPACTED) {
    report_error("This operation is not implemented for compacted nets.");
    return -1;
  }
  vantle::LabelMapScope scope(net);
  // A mark of 1 left from earlier work would be followed as if it belonged to this string.
  clear_all_marks(net);
  const int length = mark_extreme_string(net->start, side, 0, obey_flags, longest);
  int steps = 0;
  // Any side other than UPPER or LOWER prints whole labels through same_label.
  extreme_path_to_page(0, net->start, &steps, side == UPPER ? upper_id : side == LOWER ? lower_id : same_label,
                       spaced, page);
  // The walk clears only the arcs it followed; this removes marks left anywhere else in the
  // network.
  clear_all_marks(net);
  net->flags &= ~NET_PATH_INDEXED;
  return length;
}

int longest_string_to_page(PAGE *page, int side, NETWORK *net) {
  // Tested here although extreme_string_to_page tests again, so that the message names the
  // function that was called.
  if (page == nullptr || net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "longest_string_to_page()");
    return -1;
  }
  return extreme_string_to_page(net, side, fsm_settings.obey_flags, fsm_settings.print_space, page, 1);
}

int shortest_string_to_page(PAGE *page, int side, NETWORK *net) {
  if (page == nullptr || net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "shortest_string_to_page()");
    return -1;
  }
  // The final 0 asks for the shortest string where longest_string_to_page passes 1; the two share
  // everything else.
  return extreme_string_to_page(net, side, fsm_settings.obey_flags, fsm_settings.print_space, page, 0);
}
