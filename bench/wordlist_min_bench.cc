// Minimal network of a word list.
//
//   wordlist_min_bench FILE [--whole | --batch N] [--write OUT]
//
// Reads FILE (one word a line, UTF-8; empty lines are skipped; default
// /usr/share/dict/american-english-insane, skipped when missing), interns
// each character as a symbol, builds the letter trie of the words through
// the public network functions and minimizes it with min_fsm. The words are
// added in code-point order (they are sorted first), so only the path of
// the last word added can still change; every state off that path is
// finished. By default the finished part is minimized as the trie grows:
// whenever the states added since the last minimization outnumber the
// states kept by it (and two million), min_fsm runs on the whole network
// while a temporary arc with a label of its own hangs at the end of the
// current path, so that no state of the path can be merged with another.
// The arc is removed afterwards and building goes on. The last min_fsm
// runs without it. --whole builds the entire trie first and minimizes once;
// --batch N sets the number of new states that triggers a minimization.
// The trie is deterministic as built, so nothing determinizes it.
// --write OUT saves the minimal network as a binary network file (written
// by the test encoder, in the Standard format).
//
// Prints the words and timings on the way and, as its last line,
//   states=N arcs=M build_s=S min_s=S peak_mib=P
// where build_s covers reading, sorting and adding words, min_s every
// min_fsm call, and peak_mib the peak resident memory (VmHWM).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/bench_util.h"
#include "tests/formats/net_file_encoder.h"
#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/startup.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

// Decodes one UTF-8 character at text; a byte that starts no legal sequence
// stands for itself.
uint32_t decode(const unsigned char *&text, const unsigned char *end) {
  const unsigned char c = *text;
  int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (c >= 0xF8 || extra >= end - text) extra = 0;
  uint32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
  for (int i = 1; i <= extra; i++)
    if ((text[i] & 0xC0) != 0x80) {
      text += 1;
      return c;
    }
  for (int i = 1; i <= extra; i++) code = (code << 6) | (text[i] & 0x3F);
  text += 1 + extra;
  return code;
}

struct Builder {
  NETWORK *net;                   // the network being built
  std::vector<uint32_t> symbol;   // code point -> label id, NO_LABEL until interned
  std::vector<STATE *> path;      // states of the last word added, start first
  std::vector<uint32_t> last;     // labels of the last word added
  std::vector<uint32_t> word;     // labels of the word being added
  uint32_t sentinel;              // label of the temporary arc
  long since_min = 0;             // states added since the last minimization
  long batch;                     // states that trigger a minimization (0: never)
  double min_seconds = 0;         // time spent in min_fsm
  int minimizations = 0;

  uint32_t label_of(uint32_t code) {
    if (code >= symbol.size()) symbol.resize(code + 1, NO_LABEL);
    if (symbol[code] == NO_LABEL) {
      FAT_CHAR name[2] = {static_cast<FAT_CHAR>(code), 0};
      uint32_t id = NO_LABEL;
      intern_symbol_in_map(name, LABEL_MAP, &id);
      symbol[code] = id;
      sigma_add_to(id, net->labels);
      sigma_add_label(id, net->sigma);
    }
    return symbol[code];
  }

  void minimize(bool last_time) {
    const double t0 = now_seconds();
    STATE *end = path.back();
    if (!last_time) {
      STATE *sink = make_state(nullptr, net);
      sink->flags |= STATE_FINAL;
      push_arc(make_arc(sentinel, sink, net), end);
    }
    min_fsm(net, 0);
    if (!last_time) {
      // The temporary arc is the only arc of its state, the end of the
      // last word: freeing it leaves the sink useless until the next
      // minimization, and the network claims neither pruned nor minimized.
      free_state_arcs(end, net);
    }
    since_min = 0;
    minimizations++;
    min_seconds += now_seconds() - t0;
  }

  void add(const unsigned char *text, uint32_t length) {
    word.clear();
    for (const unsigned char *end = text + length; text < end;) word.push_back(label_of(decode(text, end)));
    size_t common = 0;
    while (common < word.size() && common < last.size() && word[common] == last[common]) common++;
    if (common == word.size() && common == last.size() && !path.empty() && final_state_p(path.back())) return;
    path.resize(common + 1);
    for (size_t i = common; i < word.size(); i++) {
      STATE *next = make_state(nullptr, net);
      push_arc(make_arc(word[i], next, net), path.back());
      path.push_back(next);
    }
    path.back()->flags |= STATE_FINAL;
    since_min += static_cast<long>(word.size() - common);
    last.swap(word);
    if (batch > 0 && since_min >= batch && since_min >= net->num_states - since_min) minimize(false);
  }
};

}  // namespace

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "/usr/share/dict/american-english-insane";
  if (argc < 2 && access(path, R_OK) != 0) {
    printf("usage: %s FILE [--whole | --batch N]; no word list given and %s is missing: skipped\n", argv[0], path);
    return 0;
  }
  long batch = 2000000;
  const char *write_path = nullptr;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--whole") == 0) batch = 0;
    else if (strcmp(argv[i], "--batch") == 0 && i + 1 < argc) batch = strtol(argv[++i], nullptr, 10);
    else if (strcmp(argv[i], "--write") == 0 && i + 1 < argc) write_path = argv[++i];
  }
  initialize_vantle();
  const double t0 = now_seconds();

  // The file is mapped, not copied; a word ends at its line end.
  const int fd = open(path, O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    perror(path);
    return 1;
  }
  const size_t size = static_cast<size_t>(info.st_size);
  const unsigned char *mapped = static_cast<const unsigned char *>(
      size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr);
  close(fd);
  if (size > 0 && mapped == MAP_FAILED) {
    perror(path);
    return 1;
  }
  if (size >= UINT32_MAX) {
    fprintf(stderr, "%s: too big\n", path);
    return 1;
  }
  // Words as (offset, length) in bytes, line ends and a final CR left out;
  // sorted by bytes, which is code-point order for UTF-8.
  struct Word {
    uint32_t offset;  // first byte
    uint32_t length;  // bytes
  };
  std::vector<Word> words;
  {
    size_t lines = 1;
    for (const unsigned char *at = mapped, *end = mapped + size;
         (at = static_cast<const unsigned char *>(memchr(at, '\n', end - at))) != nullptr; at++)
      lines++;
    words.reserve(lines);
  }
  for (size_t line = 0; line < size;) {
    const void *found = memchr(mapped + line, '\n', size - line);
    const size_t stop = found != nullptr ? static_cast<size_t>(static_cast<const unsigned char *>(found) - mapped) : size;
    const size_t end = stop > line && mapped[stop - 1] == '\r' ? stop - 1 : stop;
    if (end > line) words.push_back({static_cast<uint32_t>(line), static_cast<uint32_t>(end - line)});
    line = stop + 1;
  }
  auto before = [mapped](const Word &a, const Word &b) {
    const int order = memcmp(mapped + a.offset, mapped + b.offset, a.length < b.length ? a.length : b.length);
    return order != 0 ? order < 0 : a.length < b.length;
  };
  const bool sorted = std::is_sorted(words.begin(), words.end(), before);
  if (!sorted) std::sort(words.begin(), words.end(), before);
  const double t_read = now_seconds();

  Builder builder;
  builder.net = null_fsm();
  builder.batch = batch;
  builder.path.push_back(builder.net->start);
  intern_utf8_symbol(&builder.sentinel, "**bench-sentinel**");
  // The temporary arc's label must be known to the network while it is
  // there; it leaves again before the last minimization.
  sigma_add_to(builder.sentinel, builder.net->labels);
  sigma_add_label(builder.sentinel, builder.net->sigma);
  for (const Word &word : words) builder.add(mapped + word.offset, word.length);
  label_remove_from(builder.net->labels, builder.sentinel);
  sigma_remove_from(builder.net->sigma, builder.sentinel);
  const long trie_states = builder.net->num_states;
  builder.minimize(true);
  const double t_end = now_seconds();
  NETWORK *net = builder.net;
  const double build_s = (t_end - t0) - builder.min_seconds;
  printf("%zu words (%s), read and sorted in %.3f s; %d minimizations; %ld states before the last\n", words.size(),
         sorted ? "already sorted" : "sorted here", t_read - t0, builder.minimizations, trie_states);
  printf("states=%d arcs=%d build_s=%.3f min_s=%.3f peak_mib=%.1f\n", net->num_states, net->num_arcs, build_s,
         builder.min_seconds, peak_kib() / 1024.0);
  if (write_path != nullptr) {
    const std::string bytes = net_file_test::EncodeNetworks({net}, 21);
    FILE *out = fopen(write_path, "wb");
    if (out == nullptr || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || fclose(out) != 0) {
      perror(write_path);
      return 1;
    }
    fprintf(stderr, "wrote %s: %zu bytes\n", write_path, bytes.size());
  }
  free_network(net);
  if (size > 0) munmap(const_cast<unsigned char *>(mapped), size);
  return 0;
}
