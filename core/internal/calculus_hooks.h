// Operations of the calculus that core code needs.
//
// The network summary and the page printers count paths (index_net), tally
// labels and arcs (network analysis) and draw random words, all of which the
// calculus provides; core code reaches them only through these hooks. A
// null slot means that the operation is not available and the caller
// leaves out what it would give (the summary then prints no path count,
// a tally printer prints nothing).
//
// install_calculus_hooks is provided by the calculus; the library
// start-up calls it (library/startup.h).
#ifndef VANTLE_CORE_INTERNAL_CALCULUS_HOOKS_H
#define VANTLE_CORE_INTERNAL_CALCULUS_HOOKS_H

#include "core/vantle_api.h"

struct NETWORK;
struct PAGE;
struct LABEL_STATS;
struct ARC_HISTOGRAM;

struct CALCULUS_HOOKS {
  int (*index_net)(NETWORK *net);  // path indexing: 0 valid, 1 overflow, 2 loop, 3 virtual, 4 not indexable
  LABEL_STATS *(*make_label_stats)(NETWORK *net, int split);       // tally of arc labels (split: symbols)
  LABEL_STATS *(*make_word_label_stats)(int side, NETWORK *net);   // tally of symbols over the words
  void (*free_label_stats)(LABEL_STATS *stats);
  ARC_HISTOGRAM *(*new_arc_histogram)(NETWORK *net);               // states by number of arcs
  void (*free_arc_histogram)(ARC_HISTOGRAM *histogram);
  void (*make_random_words)(NETWORK *net, const char *separator, int obey_flags, int n, int side,
                            int show_flags, PAGE *page, int quote);  // random words on a page
};

VANTLE_BEGIN_DECLS

// The installed hooks; null until install_calculus_hooks.
VANTLE_API extern CALCULUS_HOOKS calculus_hooks;

// Fills calculus_hooks with the calculus's entries.
VANTLE_API void install_calculus_hooks(void);

VANTLE_END_DECLS

#endif
