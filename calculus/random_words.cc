/*
 * Writes n random words of a network to a page, one to a line, in one of two ways. When the
 * network is loop-free and no flag has to be obeyed, paths are numbered and a uniformly drawn
 * number is turned into its path; otherwise a random walk from the start state picks arcs as it
 * goes. Both ways build the word in the shared output_buffer, so each word must be copied to the
 * page before the next is begun. The numbered way also needs the path counts held in each state's
 * client_number.
 */
#include "calculus/random_words.h"

#include <cstdlib>

#include "calculus/path_index.h"
#include "core/alph.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/internal/label_map_scope.h"
#include "core/label_map.h"
#include "core/output_buffer.h"

namespace vantle {

// Joins rand() results as digits in base RAND_MAX + 1 until range covers bound, then redraws any
// value at or above limit. With RAND_MAX 32767 and bound 10, range is 32768 and limit 32760, so
// 32760 to 32767 are drawn again; keeping them would favour 0 to 7.
uint64_t uniform_below(uint64_t bound) {
  if (bound <= 1) return 0;
  const uint64_t base = static_cast<uint64_t>(RAND_MAX) + 1;
  for (;;) {
    uint64_t range = 1, value = 0;
    // The second test keeps range * base from overflowing 64 bits.
    while (range < bound && range <= UINT64_MAX / base) {
      value = value * base + static_cast<uint64_t>(rand());
      range *= base;
    }
    // range is a multiple of nothing in particular: keep only whole copies
    // of [0, bound) so that every number is equally likely.
    const uint64_t limit = range - range % bound;
    if (value < limit) return value % bound;
  }
}

}  // namespace vantle

namespace {

// Null for a symbol outside the current label map, without a record, or whose record has an arity
// other than 1.
const FLAG_DIACR *flag_of(uint32_t symbol) {
  const LABEL *record = symbol < LABEL_MAP->count ? LABEL_MAP->items[symbol] : nullptr;
  return record != nullptr && record->arity == 1 ? record->flag : nullptr;
}

uint32_t side_symbol(uint32_t label, int side) {
  return side == UPPER ? upper_id(label) : side == LOWER ? lower_id(label) : label;
}

bool silent_symbol(uint32_t symbol) {
  return symbol == EPSILON || symbol == ALTCHAIN_SYMBOL || symbol == VECTOR_EPSILON;
}

// The separator goes in only when the buffer already holds text, so callers must reset
// output_buffer.length before a new word.
void write_symbol(uint32_t symbol, int side, int quote, const char *separator) {
  if (output_buffer.length > 0 && separator != nullptr) string_out(separator);
  if (side == BOTH_SIDES)
    label_out(symbol, quote);
  else
    symbol_out(symbol, quote);
}

// Reads the count as unsigned 32 bits, so one with the top bit set doesn't turn into a huge 64-bit
// number.
uint64_t path_count(const STATE *state) { return static_cast<uint32_t>(state->client_number); }

void word_to_page(PAGE *page) {
  output_buffer.text[output_buffer.length] = 0;
  string_to_page(page, output_buffer.text, 0);
  new_page_line(page);
}

}  // namespace

// Numbers the paths from a state with the one ending there first, if it is final, then those
// through each arc in list order. If a final start has arcs leading to 2 and 3 paths, number 4
// becomes 3 after the final state and 1 after the first arc, so the second arc is taken with n =
// 1. The returned text is the shared buffer and lasts only until its next use.
const char *word_from_number(STATE *start, uint64_t number, int side, int quote, const char *separator) {
  output_buffer.length = 0;
  output_buffer.text[0] = 0;
  uint64_t n = number;
  STATE *state = start;
  while (state != nullptr) {
    if (final_state_p(state)) {
      if (n == 0) break;
      n--;
    }
    ARC *taken = nullptr;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint64_t paths = path_count(arc->destination);
      if (n < paths) {
        taken = arc;
        break;
      }
      n -= paths;
    }
    if (taken == nullptr) {
      report_error("word_from_number: Word not found for %d.", static_cast<int>(number));
      output_buffer.length = 0;
      output_buffer.text[0] = 0;
      return output_buffer.text;
    }
    const uint32_t symbol = side_symbol(arc_label(taken), side);
    if (!silent_symbol(symbol)) {
      // A rise in the lost count shows that this symbol didn't fit; the whole word is then dropped
      // rather than returned cut short.
      const int64_t lost = output_buffer.lost;
      write_symbol(symbol, side, quote, separator);
      if (output_buffer.lost != lost) {
        report_warning("Buffer size exceeded: %d.", OUTPUT_BUFFER_SIZE);
        output_buffer.length = 0;
        output_buffer.text[0] = 0;
        return output_buffer.text;
      }
    }
    state = taken->destination;
  }
  output_buffer.text[output_buffer.length] = 0;
  return output_buffer.text;
}

// Appends to output_buffer without clearing it, and returns 1 only if the walk stopped in a final
// state. After 0 the buffer may hold part of a word.
int random_path(NETWORK *net, int side, int obey_flags, int show_flags, const char *separator, int quote) {
  if (net == nullptr || net->start == nullptr) return 0;
  FLAG_REGISTER *reg = obey_flags ? make_flag_register() : nullptr;
  // Ends walks that circle without finishing: 250 states allow 25000 steps, 100 or fewer allow
  // 10000.
  const int64_t bound = net->num_states > 100 ? 100 * static_cast<int64_t>(net->num_states) : 10000;
  int64_t steps = 0, written = 0;
  STATE *state = net->start;
  bool produced = false;
  for (;;) {
    if (final_state_p(state)) {
      if (written > 100 || (written < 100 && rand() % 2 == 0 && rand() % 2 == 0)) {
        produced = true;
        break;
      }
    }
    int64_t count = 0;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      set_arc_mark(arc, 0);
      count++;
    }
    if (count == 0) {
      produced = final_state_p(state) != 0;
      break;
    }
    if (++steps > bound) break;
    ARC *drawn = nullptr;
    for (int64_t failures = 0; drawn == nullptr && failures < count;) {
      ARC *arc = state->arcs;
      for (uint64_t i = vantle::uniform_below(static_cast<uint64_t>(count)); i > 0; i--) arc = arc->next;
      const uint32_t symbol = side_symbol(arc_label(arc), side);
      const FLAG_DIACR *flag = obey_flags ? flag_of(symbol) : nullptr;
      if (flag != nullptr) {
        const uint32_t attribute = static_cast<uint32_t>(flag->attribute);
        const bool in_register = attribute < static_cast<uint32_t>(reg->len);
        const uint32_t value = in_register ? reg->items[attribute] : 0;
        if (!flag_action(reg, flag, nullptr)) {
          // Puts back the attribute's value from before the refused flag, so the next draw starts
          // from the same register.
          if (attribute < static_cast<uint32_t>(reg->len)) reg->items[attribute] = value;
          failures++;
          continue;
        }
      }
      drawn = arc;
    }
    if (drawn == nullptr) break;
    const uint32_t symbol = side_symbol(arc_label(drawn), side);
    // An obeyed flag steers the walk but is neither written nor counted unless show_flags is set.
    const bool hidden_flag = obey_flags && !show_flags && flag_of(symbol) != nullptr;
    if (!silent_symbol(symbol) && !hidden_flag) {
      write_symbol(symbol, side, quote, separator);
      written++;
    }
    state = drawn->destination;
  }
  if (reg != nullptr) free_alph(reg);
  if (produced) output_buffer.text[output_buffer.length] = 0;
  return produced ? 1 : 0;
}

void random_words_by_walk(int n, NETWORK *net, int side, int obey_flags, int show_flags, PAGE *page,
                          const char *separator, int quote) {
  int failures = 0;
  for (int made = 0; made < n;) {
    output_buffer.length = 0;
    if (random_path(net, side, obey_flags, show_flags, separator, quote)) {
      word_to_page(page);
      made++;
      // Only failures in a row count towards the limit.
      failures = 0;
    } else if (++failures >= RANDOM_WALK_FAILURE_LIMIT) {
      report_warning("Having trouble finding valid paths in net. Quitting after 50 failed attempts.");
      break;
    }
  }
  output_buffer.length = 0;
  output_buffer.text[0] = 0;
}

void random_words_by_number(int n, NETWORK *net, int side, int obey_flags, int show_flags, PAGE *page,
                            const char *separator, int quote) {
  const uint64_t paths = path_count(net->start);
  // No usable count to draw from, so fall back to walking.
  if (paths == 0) {
    random_words_by_walk(n, net, side, obey_flags, show_flags, page, separator, quote);
    return;
  }
  for (int i = 0; i < n; i++) {
    word_from_number(net->start, vantle::uniform_below(paths), side, quote, separator);
    word_to_page(page);
  }
  output_buffer.length = 0;
  output_buffer.text[0] = 0;
}

void make_random_words(NETWORK *net, const char *separator, int obey_flags, int n, int side, int show_flags,
                       PAGE *page, int quote) {
  if (net == nullptr || page == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "make_random_words");
    return;
  }
  if (net->flags & NET_HAS_ARC_VECTORS) {
    report_error("Cannot print random words from a vectorized net.");
    return;
  }
  if (net->flags & NET_COMPACTED) {
    report_error("Cannot print random words from a compacted net.");
    return;
  }
  if (net->start == nullptr || net->start->arcs == nullptr) {
    report_warning("Network is empty.");
    return;
  }
  vantle::LabelMapScope scope(net);
  bool by_number = false;
  // Numbering needs finitely many paths, and word_from_number never tests flags, so obeying flags
  // in a network that has them requires the walk.
  if ((net->flags & NET_LOOP_FREE) && (!obey_flags || !sigma_has_flags_p(net))) {
    // Counts already in place are reused; otherwise index_net must report PATHS_COUNTED before
    // numbers are used.
    if ((net->flags & NET_PATH_INDEXED) && !(net->flags & NET_VIRTUAL) && path_count(net->start) > 0)
      by_number = true;
    else
      by_number = index_net(net) == PATHS_COUNTED;
  }
  if (by_number)
    random_words_by_number(n, net, side, obey_flags, show_flags, page, separator, quote);
  else
    random_words_by_walk(n, net, side, obey_flags, show_flags, page, separator, quote);
}
