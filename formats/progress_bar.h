// The progress bar of reading and writing binary network files, on
// standard error through the output hooks: a scale ("  ", 33 blanks,
// "100%", carriage return, "0%"), one '>' every step arcs, and the line
// end after the last arc. Shown only for records of many arcs.
#ifndef VANTLE_FORMATS_PROGRESS_BAR_H
#define VANTLE_FORMATS_PROGRESS_BAR_H

#include <cstdio>
#include <cstring>

#include "core/context.h"

namespace vantle {

constexpr long kProgressArcs = 2500;  // fewest arcs that show the bar
constexpr int kProgressMarks = 33;

// Sets the context's step (-1 for no bar) for a record of `arcs` arcs and
// shows the scale when the bar is on; gives the step.
inline long start_progress_bar(FSM_CONTEXT *context, bool wanted, long arcs) {
  context->progress_step = -1;
  if (!wanted || arcs < kProgressArcs) return -1;
  context->progress_step = static_cast<int32_t>(arcs / kProgressMarks);
  if (io_hooks.fputs_hook != nullptr) {
    char bar[2 + kProgressMarks + 16];
    memset(bar, ' ', 2 + kProgressMarks);
    strcpy(bar + 2 + kProgressMarks, "100%\r0%");
    io_hooks.fputs_hook(bar, stderr);
    fflush(stderr);
  }
  return context->progress_step;
}

// One mark after every step arcs (count arcs done so far).
inline void progress_tick(long step, long count) {
  if (step > 0 && count % step == 0 && io_hooks.putc_hook != nullptr) {
    io_hooks.putc_hook('>', stderr);
    fflush(stderr);
  }
}

// Ends the bar's line when one was shown.
inline void end_progress_bar(const FSM_CONTEXT *context) {
  if (context->progress_step > 0 && io_hooks.fputs_hook != nullptr) {
    io_hooks.fputs_hook(context->line_end != nullptr ? context->line_end : "\n", stderr);
    fflush(stderr);
  }
}

}  // namespace vantle

#endif  // VANTLE_FORMATS_PROGRESS_BAR_H
