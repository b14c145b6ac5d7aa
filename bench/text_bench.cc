// Cost of the text conversions that symbol lookups and printers use:
// decoding thin names into the shared fat buffer, encoding back to UTF-8,
// appending to a string buffer and reading quoted literals. Prints
// nanoseconds per name and bytes per second.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "core/char_print.h"
#include "core/context.h"
#include "core/fat_string.h"
#include "core/string_buffer.h"
#include "library/startup.h"

namespace {

using bench::now_ns;

// The round count is a variable because main multiplies it by the scale before the first
// measurement; measure reads it both for its loop and for its averages.
int kRounds = 200;  // times --scale

// Symbol-like names: mostly ASCII, some Latin-1 letters and a few symbols
// beyond the Basic Multilingual Plane, 3 to 14 bytes long.
std::vector<std::string> make_names(int count) {
  static const char *const pieces[] = {"a", "b", "k", "t", "\xC3\xA9", "\xC3\xB6", "+", "Noun", "\xE2\x82\xAC",
                                       "\xF0\x9F\x98\x80", "Sg", "@U.x@"};
  std::vector<std::string> names;
  // The fixed seed gives the same names on every run, so timings stay comparable.
  unsigned seed = 12345;
  for (int i = 0; i < count; i++) {
    std::string name;
    // Gives 2 to 5 pieces. For the first name, 12345 >> 8 is 48 and 48 % 4 is 0, so it has 2.
    const int parts = 2 + static_cast<int>((seed >> 8) % 4);
    for (int p = 0; p < parts; p++) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat with short periods, so the index is taken from bit
      // 16 up.
      name += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
    }
    names.push_back(name);
  }
  return names;
}

// Times step over the whole list, kRounds times. total_bytes must be the size of one pass over
// names, since it is multiplied by the rounds here.
template <class F>
void measure(const char *what, const std::vector<std::string> &names, size_t total_bytes, F &&step) {
  double t0 = now_ns();
  for (int round = 0; round < kRounds; round++)
    for (const std::string &name : names) step(name);
  double elapsed = now_ns() - t0;
  double per_name = elapsed / (static_cast<double>(kRounds) * names.size());
  // Bytes per nanosecond times 1e3 is megabytes per second: 1 byte per ns gives 1000.
  double mb_per_s = static_cast<double>(total_bytes) * kRounds / elapsed * 1e3;
  bench::line(what, "names=%zu rounds=%d ns_per_name=%.1f mb_per_s=%.1f", names.size(), kRounds, per_name, mb_per_s);
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness(
      "text_bench", argc, argv,
      {"utf8_to_fat_shared", "thin_to_fat_shared", "fat_to_utf8", "append_string_to_buffer", "quoted_to_fstring"});
  if (harness.listed()) return 0;
  kRounds = static_cast<int>(harness.scaled(kRounds));
  init_fsm_context();
  const std::vector<std::string> names = make_names(10000);
  size_t total = 0;
  for (const std::string &name : names) total += name.size();

  // Writes to a volatile must be carried out, so the compiler cannot drop the conversions as
  // unused.
  volatile FAT_CHAR sink = 0;
  measure("utf8_to_fat_shared", names, total, [&](const std::string &n) { sink = *utf8_to_fat_shared(n.c_str()); });
  measure("thin_to_fat_shared", names, total, [&](const std::string &n) { sink = *thin_to_fat_shared(n.c_str()); });

  std::vector<std::vector<FAT_CHAR>> fats;
  for (const std::string &name : names) {
    FAT_STRING fat = utf8_to_fat_shared(name.c_str());
    // The next conversion reuses the shared buffer, so each name is copied out, with its ending
    // zero.
    fats.emplace_back(fat, fat + fat_length(fat) + 1);
  }
  char out[128];
  size_t index = 0;
  measure("fat_to_utf8", names, total, [&](const std::string &) {
    // The index wraps in step with the names measure passes, so total still matches the text
    // converted.
    fat_to_utf8(fats[index++ % fats.size()].data(), out);
    sink = static_cast<FAT_CHAR>(out[0]);
  });
  STRING_BUFFER *buffer = make_string_buffer(80);
  measure("append_string_to_buffer", names, total, [&](const std::string &n) {
    // Starting over past 60000 keeps the buffer from growing through all the rounds.
    if (buffer->length > 60000) initialize_string_buffer(buffer);
    append_string_to_buffer(buffer, n.c_str());
  });
  free_string_buffer(buffer);

  std::vector<std::string> literals;
  for (const std::string &name : names) literals.push_back("\"" + name + "\\t\"");
  // Back to zero, so that literals and names line up again.
  index = 0;
  measure("quoted_to_fstring", names, total, [&](const std::string &) {
    sink = *quoted_to_fstring(literals[index++ % literals.size()].c_str());
  });
  (void)sink;
  return 0;
}
