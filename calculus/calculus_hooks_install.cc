// The calculus's entries in the hooks through which core code reaches it.
#include "calculus/analysis.h"
#include "calculus/path_index.h"
#include "calculus/random_words.h"
#include "core/internal/calculus_hooks.h"

void install_calculus_hooks(void) {
  calculus_hooks.index_net = index_net;
  calculus_hooks.make_label_stats = make_label_stats;
  calculus_hooks.make_word_label_stats = make_word_label_stats;
  calculus_hooks.free_label_stats = free_label_stats;
  calculus_hooks.new_arc_histogram = new_arc_histogram;
  calculus_hooks.free_arc_histogram = free_arc_histogram;
  calculus_hooks.make_random_words = make_random_words;
}
