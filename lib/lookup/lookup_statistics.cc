// The lookup program's speculative choice between its two ways of looking
// up a word over a vector of networks (flag e), timed on the first words,
// and the statistics it writes at the end.
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/errors.h"
#include "core/net_vector.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_program.h"

namespace {

// Times two ways of lookup against each other and keeps the faster, then reports the run's counts.
// evaluate_lookup_methods is a state machine advanced one step per call, with its progress in
// EVALUATE and its choice in the LOOKUP_FLAG_CHECK_NETS bit. Time comes through lookup_clock,
// which is replaceable and by default counts processor time, not elapsed time. print_success_count
// only reads the counters.
int64_t processor_clock(void) { return static_cast<int64_t>(clock()); }
constinit LOOKUP_CLOCK_FN lookup_clock = processor_clock;

// The speculative choice (flag e).
struct METHOD_EVALUATION {
  // 0: not begun; 1: timing method A; 2: timing method B; 3: decided.
  int state;
  int64_t words;
  // Holds the clock's value at the start of the method's run, and the ticks used once that run
  // ends; ticks_b likewise.
  int64_t ticks_a;
  int64_t ticks_b;
};
constinit METHOD_EVALUATION EVALUATE = {0, 0, 0, 0};

}  // namespace

// Null puts the processor clock back, so lookup_clock can be called without a check.
LOOKUP_CLOCK_FN set_lookup_clock(LOOKUP_CLOCK_FN clock_fn) {
  const LOOKUP_CLOCK_FN previous = lookup_clock;
  lookup_clock = clock_fn != nullptr ? clock_fn : processor_clock;
  return previous;
}

// Lets the next call start a new evaluation; the bit chosen by the last one stays until then.
void reset_lookup_evaluation(void) { EVALUATE = {0, 0, 0, 0}; }

// With evaluation_words at 50, call 1 starts method A, call 51 stops it and starts B, and call 101
// compares the two; later calls change nothing.
void evaluate_lookup_methods(void) {
  METHOD_EVALUATION &e = EVALUATE;
  const int64_t words = LOOKUP_FLAGS.evaluation_words;
  switch (e.state) {
    case 0:
      e.state = 1;
      e.words = 0;
      e.ticks_a = lookup_clock();
      LOOKUP_FLAGS.flag_bits &= ~LOOKUP_FLAG_CHECK_NETS;
      return;
    case 1:
      if (++e.words < words) return;
      e.state = 2;
      e.words = 0;
      e.ticks_a = lookup_clock() - e.ticks_a;
      e.ticks_b = lookup_clock();
      LOOKUP_FLAGS.flag_bits |= LOOKUP_FLAG_CHECK_NETS;
      return;
    case 2: {
      if (++e.words < words) return;
      e.state = 3;
      e.ticks_b = lookup_clock() - e.ticks_b;
      // Equal times choose A, since B must be strictly faster.
      const bool b = e.ticks_b < e.ticks_a;
      if (b)
        LOOKUP_FLAGS.flag_bits |= LOOKUP_FLAG_CHECK_NETS;
      else
        LOOKUP_FLAGS.flag_bits &= ~LOOKUP_FLAG_CHECK_NETS;
      if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_COMMENTS) {
        const int64_t slower = b ? e.ticks_a : e.ticks_b, faster = b ? e.ticks_b : e.ticks_a;
        // A coarse clock can measure 0 ticks for the faster method; the ratio is then given as 1
        // instead of dividing by zero.
        const float ratio = faster != 0 ? static_cast<float>(slower) / static_cast<float>(faster) : 1.0f;
        fflush(lookup_output_stream());
        fprintf(stderr,
                "Two methods of lookup on a net vector have been evaluated,\non %lli words each:\n(A) simple "
                "lookup\n(B) lookup with checking intermediate results immediately\n     on the input side of the "
                "following net\nMethod (%c) was %.3f (i.e. %lli/%lli) times faster\nand therefore selected.\n\n",
                static_cast<long long>(words), b ? 'B' : 'A', static_cast<double>(ratio),
                static_cast<long long>(slower), static_cast<long long>(faster));
      }
      return;
    }
    default:
      return;
  }
}

void print_success_count(void) {
  const int64_t total = NUM_WORDS_TOTAL;
  // Percentages of an empty corpus are 0.
  auto percent = [total](int64_t count) {
    return total > 0 ? static_cast<double>(static_cast<float>(count * 100) / static_cast<float>(total)) : 0.0;
  };
  work_message("\n%s STATISTICS (success with different strategies):\n", "LOOKUP");
  for (int32_t i = 0; STRATEGIES != nullptr && i < STRATEGIES->len; i++)
    work_message("strategy %d:\t%lli times \t(%.2f %%)\n", i, static_cast<long long>(SUCCESS_COUNT[i]),
                 percent(SUCCESS_COUNT[i]));
  work_message("not found:\t%lli times \t(%.2f %%)\n\n", static_cast<long long>(NUM_WORDS_NOT_FOUND),
               percent(NUM_WORDS_NOT_FOUND));
  const char *ending = total == 1 ? "" : "s";
  work_message("corpus size:\t%lli word%s\n", static_cast<long long>(total), ending);
  work_message("execution time:\t%lli sec\n", static_cast<long long>(LOOKUP_SECONDS));
  // Whole seconds are divided, so 900 words in 4 seconds give 225; below one second the total
  // itself is printed as the speed.
  const int64_t speed = LOOKUP_SECONDS >= 1 ? total / LOOKUP_SECONDS : total;
  work_message("speed:\t\t%lli word%s/sec\n", static_cast<long long>(speed), ending);
}
