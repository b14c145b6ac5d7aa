// The case functions on the minimal network of a word list.
//
//   case_functions_bench [FILE] [--limit N]
//
// Reads FILE (one word a line, UTF-8; default
// /usr/share/dict/american-english-insane, skipped when missing) and makes
// two minimal networks of one symbol per character: the words, and as many
// two-word phrases (each word, a blank, and another word of the list), so
// that Cap( has separators to work on. Each case function runs on a fresh
// copy of each network. Prints, per function and network, the time, and
// the states and arcs before and after; the last line is
//   words=N phrase_states=S cap_phrases_s=T peak_mib=P
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/word_list.h"
#include "calculus/minimize.h"
#include "compilers/case_functions.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/network.h"
#include "library/startup.h"

namespace {

using bench::now_seconds;
using bench::peak_kib;

// The letter trie of sorted strings of code points, built along the path
// of the last string added.
NETWORK *trie_of(std::vector<std::u32string> strings) {
  std::sort(strings.begin(), strings.end());
  strings.erase(std::unique(strings.begin(), strings.end()), strings.end());
  NETWORK *net = make_bare_network();
  net->start = make_state(nullptr, net);
  std::vector<uint32_t> symbol;
  std::vector<STATE *> path = {net->start};
  const std::u32string *last = nullptr;
  for (const std::u32string &text : strings) {
    size_t common = 0;
    if (last != nullptr)
      while (common < last->size() && common < text.size() && (*last)[common] == text[common]) common++;
    path.resize(common + 1);
    for (size_t i = common; i < text.size(); i++) {
      const uint32_t code = text[i];
      if (code >= symbol.size()) symbol.resize(code + 1, NO_LABEL);
      if (symbol[code] == NO_LABEL) {
        FAT_CHAR name[2] = {code, 0};
        intern_symbol(&symbol[code], name);
        sigma_add_to(symbol[code], net->labels);
        sigma_add_label(symbol[code], net->sigma);
      }
      STATE *next = make_state(nullptr, net);
      append_arc_to_state(make_arc(symbol[code], next, net), path.back(), net);
      path.push_back(next);
    }
    path.back()->flags |= STATE_FINAL;
    last = &text;
  }
  return min_fsm(net, 0);
}

double run(const char *name, const char *what, NETWORK *source, uint32_t function) {
  NETWORK *net = copy_fsm(source);
  const double t0 = now_seconds();
  apply_case_function(net, "B", function);
  const double seconds = now_seconds() - t0;
  const std::string case_name = std::string(name) + "_" + what;
  bench::line(case_name.c_str(), "seconds=%.3f states_in=%d states=%d arcs_in=%d arcs=%d", seconds, source->num_states,
              net->num_states, source->num_arcs, net->num_arcs);
  free_network(net);
  return seconds;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness(
      "case_functions_bench", argc, argv,
      {"UpCase_words", "UpCase_phrases", "DownCase_words", "DownCase_phrases", "OptUpCase_words", "OptUpCase_phrases",
       "AnyCase_words", "AnyCase_phrases", "Cap_words", "Cap_phrases", "OptCap_words", "OptCap_phrases", "summary"});
  if (harness.listed()) return 0;
  const char *path = "/usr/share/dict/american-english-insane";
  size_t limit = 0;  // --limit N, or all words times --scale
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--limit") == 0 && i + 1 < argc)
      limit = strtoul(argv[++i], nullptr, 10);
    else
      path = argv[i];
  }
  bench::WordList list;
  if (!list.read(path)) {
    printf("case_functions_bench: skipped (no word list %s)\n", path);
    return 0;
  }
  if (limit == 0 && harness.scale() != 1.0)
    limit = static_cast<size_t>(harness.scaled(static_cast<long>(list.words().size())));
  initialize_vantle();
  std::vector<std::u32string> words;
  for (const bench::WordList::Word &word : list.words()) {
    const unsigned char *text = list.text(word), *end = text + word.length;
    std::u32string decoded;
    while (text < end) decoded.push_back(bench::decode_utf8(text, end));
    words.push_back(decoded);
    if (limit > 0 && words.size() >= limit) break;
  }
  std::vector<std::u32string> phrases;
  phrases.reserve(words.size());
  for (size_t i = 0; i < words.size(); i++) phrases.push_back(words[i] + U" " + words[(i * 7919 + 13) % words.size()]);
  NETWORK *word_net = trie_of(words);
  NETWORK *phrase_net = trie_of(phrases);
  printf("words %zu: word network %d states, phrase network %d states\n", words.size(), word_net->num_states,
         phrase_net->num_states);
  struct Function {
    const char *name;
    uint32_t id;
  };
  double cap_phrases = 0;
  for (const Function &f : {Function{"UpCase", UPCASE_SYMBOL}, Function{"DownCase", DOWNCASE_SYMBOL},
                            Function{"OptUpCase", OPT_UPCASE_SYMBOL}, Function{"AnyCase", ANY_CASE_SYMBOL},
                            Function{"Cap", CAP_SYMBOL}, Function{"OptCap", OPT_CAP_SYMBOL}}) {
    run(f.name, "words", word_net, f.id);
    const double seconds = run(f.name, "phrases", phrase_net, f.id);
    if (f.id == CAP_SYMBOL) cap_phrases = seconds;
  }
  bench::line("summary", "words=%zu phrase_states=%d cap_phrases_s=%.3f peak_mib=%.1f", words.size(),
              phrase_net->num_states, cap_phrases, static_cast<double>(peak_kib()) / 1024.0);
  free_network(word_net);
  free_network(phrase_net);
  return 0;
}
