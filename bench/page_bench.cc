// Appending 100 MiB of short words to one page, with the wrap rule at a
// margin (mode 1) and without it (mode 0). Prints the time at 10, 50 and
// 100 MiB, so that linear growth shows as times in the ratio 1 : 5 : 10,
// and the throughput.
#include <chrono>
#include <cstddef>
#include <cstdio>

#include "bench/harness.h"
#include "core/context.h"
#include "core/page.h"
#include "library/startup.h"

namespace {

using bench::now_seconds;

constexpr size_t kMiB = 1024 * 1024;
size_t kCheckpoints[] = {10 * kMiB, 50 * kMiB, 100 * kMiB};  // times --scale
constexpr const char *kWords[] = {"a ", "of ", "the ", "page ", "word ", "states ", "arcs ", "sigma "};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

void run(int mode, int margin) {
  PAGE *page = make_page(margin, 2);
  double times[3];
  size_t next = 0, word = 0;
  const double start = now_seconds();
  while (next < 3) {
    string_to_page(page, kWords[word], mode);
    if (++word == kWordCount) word = 0;
    if (page->length >= kCheckpoints[next]) times[next++] = now_seconds() - start;
  }
  bench::line(mode ? "wrap" : "no_wrap",
              "margin=%d seconds_10=%.3f seconds_50=%.3f seconds=%.3f ratio_50_10=%.1f ratio_100_10=%.1f "
              "mib_per_s=%.0f lines=%zu capacity_mib=%.1f",
              margin, times[0], times[1], times[2], times[1] / times[0], times[2] / times[0],
              static_cast<double>(page->length) / kMiB / times[2], page->line_count,
              static_cast<double>(page->capacity) / kMiB);
  free_page(page);
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("page_bench", argc, argv, {"wrap", "no_wrap"});
  if (harness.listed()) return 0;
  for (size_t &checkpoint : kCheckpoints)
    checkpoint = static_cast<size_t>(harness.scaled(static_cast<long>(checkpoint)));
  init_fsm_context();
  run(1, 72);
  run(0, 72);
  return 0;
}
