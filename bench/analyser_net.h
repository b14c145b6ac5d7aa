// The analyser of apply_bench and lookup_bench: the seeded sample of a word
// list (bench/apply_queries.h), each word's identity path followed by two
// tags on the upper side only, built as a trie and minimized; and the
// set-up the two programs share (library, word list, network, queries).
#ifndef VANTLE_BENCH_ANALYSER_NET_H
#define VANTLE_BENCH_ANALYSER_NET_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/apply_queries.h"
#include "bench/harness.h"
#include "bench/word_list.h"
#include "bench/word_trie.h"
#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_reader.h"
#include "library/startup.h"

namespace bench {

inline uint32_t letter(NETWORK *net, uint32_t code, std::vector<uint32_t> &ids) {
  if (code >= ids.size()) ids.resize(code + 1, NO_LABEL);
  if (ids[code] == NO_LABEL) {
    FAT_CHAR name[2] = {static_cast<FAT_CHAR>(code), 0};
    intern_symbol_in_map(name, LABEL_MAP, &ids[code]);
    sigma_add_to(ids[code], net->labels);
    sigma_add_label(ids[code], net->sigma);
  }
  return ids[code];
}

// The analyser of the sample: a trie of the words (in list order, so only
// the path of the last word can still grow) with two tag arcs after each
// word, minimized.
inline NETWORK *build_analyser(const WordList &list, const std::vector<uint32_t> &sample) {
  NETWORK *net = null_fsm();
  std::vector<uint32_t> ids;
  uint32_t tags[2][3];
  for (int k = 0; k < 2; k++)
    for (int t = 0; t < (k == 0 ? 3 : 2); t++) {
      uint32_t tag = NO_LABEL;
      intern_utf8_symbol(&tag, k == 0 ? kFirstTags[t] : kSecondTags[t]);
      intern_label_pair(tag, EPSILON, &tags[k][t]);
      sigma_add_to(tags[k][t], net->labels);
      sigma_add_label(tags[k][t], net->sigma);
    }
  net->arity = 2;
  TrieGrower grower(net);
  std::vector<uint32_t> word;
  for (uint32_t index : sample) {
    const auto &entry = list.words()[index];
    const std::vector<uint32_t> codes = code_points(list.text(entry), entry.length);
    word.clear();
    for (uint32_t code : codes) word.push_back(letter(net, code, ids));
    STATE *word_end = grower.add(word);
    const uint32_t end = codes.empty() ? 0 : codes.back();
    STATE *middle = make_state(nullptr, net);
    STATE *final = make_state(nullptr, net);
    final->flags |= STATE_FINAL;
    push_arc(make_arc(tags[0][first_tag(end)], middle, net), word_end);
    push_arc(make_arc(tags[1][second_tag(end)], final, net), middle);
  }
  return min_fsm(net, 0);
}

// What a program that looks words up starts from (see QueryArgs): the
// library (quiet, UTF-8 in and out), the word list, the network (for the
// acceptor the first of NETFILE's networks, all of which `loaded` holds;
// for the analyser the analyser of a sample of 100,000 words, `loaded`
// null) and the queries drawn from the words (every distinct word for the
// acceptor, the sample for the analyser).
struct QuerySetUp {
  QueryArgs args;
  int status = 0;  // what main returns when start() fails
  FSM_CONTEXT *library = nullptr;
  WordList list;
  NETWORK *net = nullptr;
  NV *loaded = nullptr;
  Queries queries;

  // Reads the program's arguments (see Harness::stop_for_queries) and sets
  // up; false when main is to return status at once: after --list or the
  // usage line, or (status 1) after a message when the list or the file
  // cannot be read.
  bool start(Harness &harness, int argc, char **argv) {
    if (harness.stop_for_queries(argc, argv, args)) {
      status = harness.status();
      return false;
    }
    status = 1;
    library = initialize_vantle();
    fsm_settings.verbose = 0;
    set_encodings({.in = CHAR_ENC_UTF_8, .out = CHAR_ENC_UTF_8}, &fsm_context);
    if (!list.read(args.word_list)) return false;
    std::vector<uint32_t> pool;
    if (args.acceptor) {
      loaded = networks_from_file(library, args.net_file);
      if (loaded == nullptr || loaded->len < 1) {
        fprintf(stderr, "%s: not loaded\n", args.net_file);
        return false;
      }
      net = loaded->nets[0];
      pool = distinct_words(list);
    } else {
      pool = sample_words(list, 100000);
      net = build_analyser(list, pool);
    }
    queries = make_queries(list, pool, static_cast<size_t>(args.queries));
    status = 0;
    return true;
  }
};

}  // namespace bench

#endif
