// The records of network analysis that printers read: label tallies and
// the arc histogram. The calculus makes them (calculus/analysis.h); the
// page printers of the core library print them (core/net_page.h).
#ifndef VANTLE_CORE_TALLIES_H
#define VANTLE_CORE_TALLIES_H

#include <cstdint>

// One entry of a tally.
struct LABEL_COUNT {
  int32_t id;     // the label or symbol counted (0 in an entry never counted)
  int64_t count;  // its occurrences
};

// A tally ("MAKE_LABEL_STATS"): one entry per id from 0 to highest_index,
// sorted by count (descending), then id (ascending), so entries never
// counted come last.
struct LABEL_STATS {
  int32_t highest_index;  // the number of entries minus 1
  int32_t used;           // entries whose count is not 0
  LABEL_COUNT *entries;   // highest_index + 1 entries
};

// Groups of states with the same number of arcs, in descending order of
// that number ("NEW_ARC_HISTOGRAM"; the arrays start with room for 500
// groups, "MAKE_VECTOR", and double when full, "EXTEND_VECTOR").
struct ARC_HISTOGRAM {
  int32_t groups;         // groups in both arrays
  int32_t capacity;       // room of each array
  int64_t *state_counts;  // states of each group
  int64_t *arc_counts;    // the number of arcs of each state of the group
};

#endif  // VANTLE_CORE_TALLIES_H
