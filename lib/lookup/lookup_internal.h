// Records and helpers shared by the engine's own files.
#ifndef VANTLE_LIB_LOOKUP_LOOKUP_INTERNAL_H
#define VANTLE_LIB_LOOKUP_LOOKUP_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "core/alph.h"
#include "core/support.h"
#include "core/network.h"
#include "lib/lookup/lookup_engine.h"

struct NETWORK;
struct BINARY_INPUT;

// One network's input-side sigma (the full sigma when that side has OTHER).
struct NET_LOWER_SIGMA {
  ALPH *sigma;   // binary alphabet; owned unless it is the network's own sigma
  NETWORK *net;  // the network
};

extern NET_LOWER_SIGMA *LOWER_SIGMAS_LEXNETS;

void free_lower_sigma_table(void);
// Releases the depth-first search's stack and tables.
void free_depth_first_state(void);

// Compacted networks of LEXNETS get their states and arcs back (in the
// block's order), so that every later step reads arc lists
// (uncompact_network, lookup_prepare.h, for each).
void uncompact_lexnets(void);

// The network's range map for the input side, and whether that side is
// sequentialized.
inline RANGE_MAP *input_range_map(const NETWORK *net) {
  return lookup_engine_settings().input_side ? net->lower_range_map : net->upper_range_map;
}
inline bool input_sequentialized_p(const NETWORK *net) {
  return (net->flags & (lookup_engine_settings().input_side ? NET_LOWER_SEQUENTIALIZED : NET_UPPER_SEQUENTIALIZED)) != 0;
}

// Per label id: IN(l) and OUT(l), the input and output sides with
// *ALTCHAIN* as EPSILON, and what kind of symbol each is. Extended when the
// label map grows (new symbols only add entries), never rebuilt per word;
// made again when the input side changes.
constexpr uint8_t LOOKUP_IN_SILENT = 1;  // IN(l) is EPSILON
constexpr uint8_t LOOKUP_IN_FLAG = 2;    // IN(l) is a flag diacritic
constexpr uint8_t LOOKUP_IN_OTHER = 4;   // IN(l) is OTHER
constexpr uint8_t LOOKUP_OUT_FLAG = 8;   // OUT(l) is a flag diacritic
struct LookupLabelTables {
  vantle::PodArray<uint32_t> in_ids{"LOOKUP_IN_IDS"};    // IN(l)
  vantle::PodArray<uint32_t> out_ids{"LOOKUP_OUT_IDS"};  // OUT(l)
  vantle::PodArray<uint8_t> kinds{"LOOKUP_LABEL_KINDS"};  // LOOKUP_IN_* | LOOKUP_OUT_* bits of l
};
extern LookupLabelTables lookup_label_tables;
void extend_label_tables(void);

// The shared steps of both searches.
void lookup_warn_cut(void);
// Writes the symbol at *dst in LOOKUP_ID_SEQUENCE (nothing for EPSILON),
// growing the sequence when needed; false, after the warning, when it
// cannot grow.
inline bool lookup_put_output(uint32_t symbol, int32_t *dst) {
  if (symbol == EPSILON) return true;
  if (*dst >= LOOKUP_ID_SEQUENCE_SIZE && !grow_id_sequence(*dst)) {
    lookup_warn_cut();
    return false;
  }
  LOOKUP_ID_SEQUENCE[(*dst)++] = static_cast<LOOKUP_ID>(symbol);
  return true;
}
// The not-found line of LOOKUP_INPUT_WORD ("word\tword\t+?"), counted in
// NUM_WORDS_NOT_FOUND.
void lookup_write_not_found(void);
// The line writers' part in lookup_input_lines: the lines of a word not
// found or not looked up (the word, a tab, the word again and "+?"); the
// start of a run of lines, whose flags do not change while it runs.
void lookup_write_unknown_line(const char *line, size_t length);
void lookup_start_lines(void);
// The line being looked up while lookup_input_lines knows its length
// (LOOKUP_INPUT_WORD, a zero byte after `length` bytes; `length` is
// SIZE_MAX when none is known). The run's `keep` (the length's bits, none
// where the input is not copied) makes the bytes of it that result lines
// copy; write_result_text writes the lines of a word of at most `most`
// bytes, and of none where the run's `refuse` has all bits set.
// lookup_start_lines sets them.
struct LookupKnownWord {
  const char *word;
  size_t length;
  size_t keep;
  size_t refuse;
  size_t most;
};
// (Hidden: the loop's files reach it without a table of addresses.)
[[gnu::visibility("hidden")]] extern LookupKnownWord lookup_known_word;
inline void lookup_know_word(const char *line, size_t length) {
  lookup_known_word.word = line;
  lookup_known_word.length = length;
}
inline void lookup_forget_word(void) { lookup_known_word.length = SIZE_MAX; }

// Flushes the output, writes text on standard error and ends the process
// through the exit hook with status 1.
[[noreturn]] void lookup_fatal(const char *text);

// The packed copies of prepared networks (lookup_packed.cc). A packed copy
// is a read-only image of a network's states and arcs in one array, made
// at preparation, that the depth-first search walks instead of the arc
// lists and vectors; results and their order are those of the networks.
// Makes the copies of LEXNETS' networks that have none (a network that
// cannot be packed gets none and is searched in place).
void make_packed_networks(void);
void free_packed_networks(void);
// Runs the search of the strategy over the packed copies: false, with
// nothing done, when a network of the strategy has no copy or the word
// holds a symbol that only the search in place handles.
bool search_packed(NV *strategy);
// Test switch: when on, search_packed declines every word.
void lookup_force_search_in_place(bool on);
// Test switch: when off, no word is walked as text
// (lookup_text_and_write_result_quarrin declines every word).
void lookup_walk_text(bool on);
// Counts of lookup_text_and_write_result_quarrin since the start: the
// words it walked (the others it declined) and the results of them
// written as the word's own text.
struct LookupTextWalks {
  uint64_t words;
  uint64_t own_text;
};
LookupTextWalks lookup_text_walks(void);
// Whether the network has a packed copy.
bool network_packed_p(const NETWORK *net);

#endif
