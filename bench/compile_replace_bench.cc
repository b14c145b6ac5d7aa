// Compile-replace over thousands of segments taken from a word list.
//
//   compile_replace_bench WORD_LIST N...
//     For each N, builds the trie of N paths, one per word w of the list
//     (every k-th word, so that the paths spread over the list): the upper
//     side ^[ { w } ^ 2 ^] (a reduplication written as an expression), the
//     lower side w. Then compile-replace of the upper side with retokenize
//     ON, without and with minimization, one line each:
//       segments=N arcs_in=A minimize=M cr_s=S states=X arcs=Y peak_mib=P
//     and the time that compiling the N texts alone takes
//     (compile_regex_string on each):
//       segments=N parse_s=S
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/word_list.h"
#include "bench/word_trie.h"
#include "compilers/compile_replace.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/network.h"
#include "compilers/regex_input.h"
#include "library/startup.h"

namespace {

uint32_t symbol_of(uint32_t code) {
  const FAT_CHAR name[2] = {static_cast<FAT_CHAR>(code), 0};
  uint32_t id = NO_LABEL;
  intern_symbol(&id, const_cast<FAT_CHAR *>(name));
  return id;
}

uint32_t named(const char *name) {
  uint32_t id = NO_LABEL;
  intern_thin_symbol(&id, name);
  return id;
}

// The trie of the label strings (taken in list order, each sharing the
// path of the one before it up to their common prefix).
NETWORK *trie(const std::vector<std::vector<uint32_t>> &paths) {
  NETWORK *net = null_fsm();
  bench::TrieGrower grower(net);
  for (const auto &path : paths) {
    for (uint32_t label : path) {
      net->labels = sigma_add_to(label, net->labels);
      sigma_add_label(label, net->sigma);
    }
    grower.add(path)->flags |= STATE_FINAL;
  }
  update_net_arity(net);
  return net;
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("compile_replace_bench", argc, argv, {"compile_replace", "parse"});
  if (harness.stop(2, "WORD_LIST N...")) return harness.status();
  initialize_vantle();
  fsm_settings.verbose = 0;
  fsm_settings.quit_on_fail = 0;
  bench::WordList list;
  if (!list.read(argv[1])) return 1;
  const auto &words = list.words();
  const uint32_t open = named("^["), close = named("^]"), left = symbol_of('{'), right = symbol_of('}'),
                 power = symbol_of('^'), two = symbol_of('2');
  for (int i = 2; i < argc; i++) {
    const size_t count = static_cast<size_t>(harness.scaled(strtol(argv[i], nullptr, 10)));
    const size_t step = count == 0 || words.size() <= count ? 1 : words.size() / count;
    std::vector<std::vector<uint32_t>> paths;
    std::vector<std::string> texts;
    for (size_t w = 0; w < words.size() && paths.size() < count; w += step) {
      const unsigned char *text = list.text(words[w]), *end = text + words[w].length;
      std::vector<uint32_t> letters;
      bool plain = true;
      while (text < end) {
        const uint32_t code = bench::decode_utf8(text, end);
        plain &= (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
        letters.push_back(symbol_of(code));
      }
      if (!plain) continue;  // no characters that the expression language reads as operators
      std::vector<uint32_t> upper = {open, left};
      upper.insert(upper.end(), letters.begin(), letters.end());
      upper.insert(upper.end(), {right, power, two, close});
      std::vector<uint32_t> path;
      for (size_t k = 0; k < upper.size(); k++) {
        uint32_t pair = NO_LABEL;
        intern_label_pair(upper[k], k < letters.size() ? letters[k] : EPSILON, &pair);
        path.push_back(pair);
      }
      paths.push_back(path);
      std::string expression(1, '{');
      expression.append(reinterpret_cast<const char *>(list.text(words[w])), words[w].length);
      expression.append("}^2");
      texts.push_back(expression);
    }
    for (int minimize : {0, 1}) {
      NETWORK *net = trie(paths);
      const int arcs_in = net->num_arcs;
      const bool reset = bench::reset_peak();
      const long before = bench::resident_kib();
      const double t0 = bench::now_seconds();
      NETWORK *result = compile_and_replace_self(net, 0, minimize, 1);
      const double seconds = bench::now_seconds() - t0;
      const long peak = reset ? bench::peak_kib() - before : bench::peak_kib();
      bench::line("compile_replace", "segments=%zu arcs_in=%d minimize=%d cr_s=%.4f states=%d arcs=%d peak_mib=%.1f",
                  paths.size(), arcs_in, minimize, seconds, result->num_states, result->num_arcs, peak / 1024.0);
      free_network(result);
    }
    const double t1 = bench::now_seconds();
    for (const std::string &text : texts) free_network(compile_regex_string(text.c_str()));
    bench::line("parse", "segments=%zu parse_s=%.4f", texts.size(), bench::now_seconds() - t1);
  }
  return 0;
}
