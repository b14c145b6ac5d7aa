// Random transducers and words for comparing the lookup algorithms with
// the library's apply, and the reference results of apply up.
//
// A case is a regular expression drawn from a small vocabulary: single
// characters, a multi-character symbol (+N), a non-ASCII character (é),
// OTHER alone and on either side of a pair, pairs with EPSILON on either
// side, flag diacritics (set, require, unify, disallow, clear), unions,
// optional parts and stars (so cycles, also cycles of arcs that read
// nothing). Words are made of the same symbols, of z (a symbol no network
// knows) and of an unescaped 0. A case may also be a network built arc by
// arc, with EPSILON arcs and cycles of arcs that read nothing in any
// arrangement of states.
//
// Deliberately not drawn: results longer than the output buffer and flags
// with check nets (both are handled by the lookup program's own run-ending
// rules, tested elsewhere).
//
// The header needs only the library, so that programs linking the lookup
// library's C entries can share it.
#ifndef VANTLE_TESTS_TOOLS_LOOKUP_RANDOM_CASES_H
#define VANTLE_TESTS_TOOLS_LOOKUP_RANDOM_CASES_H

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/apply.h"
#include "calculus/compose.h"
#include "calculus/determinize.h"
#include "core/alph.h"
#include "core/fat_string.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/context.h"
#include "core/network.h"
#include "core/string_buffer.h"

namespace lookup_cases {

using Results = std::set<std::string>;

// The larger run on demand: VANTLE_RANDOM_CASES=N draws N cases, with
// longer words.
inline int RequestedCases(void) {
  const char *text = std::getenv("VANTLE_RANDOM_CASES");
  return text != nullptr ? atoi(text) : 0;
}
inline int CaseCount(int default_count) { return RequestedCases() > 0 ? RequestedCases() : default_count; }
// The longest of the longer words.
inline int LongestWord(void) { return RequestedCases() > 0 ? 5 : 3; }

// An atom of the expressions; with_flags adds the flag diacritics.
inline std::string RandomAtom(std::mt19937 &random, bool with_flags) {
  static const char *const plain[] = {
      "a",     "b",      "x",     "%+N",   "é",       "?",      "?:x",   "x:?",   "?:?",    "a:x",
      "x:0",   "0:b",    "a:%+N", "%+N:0", "0:%+N",   "b:é",    "{ab}",  "?:a",  "[? - a]", "a:?"};
  static const char *const flags[] = {"\"@P.F.x@\"", "\"@R.F.x@\"", "\"@U.F.y@\"", "\"@D.F@\"", "\"@C.F@\"",
                                      "\"@N.F.x@\"", "\"@R.F@\""};
  const size_t plain_count = sizeof plain / sizeof *plain, flag_count = sizeof flags / sizeof *flags;
  if (with_flags && random() % 4 == 0) return flags[random() % flag_count];
  return plain[random() % plain_count];
}

// A random expression of about `size` atoms.
inline std::string RandomExpression(std::mt19937 &random, int size, bool with_flags) {
  if (size <= 1) return RandomAtom(random, with_flags);
  const int left = 1 + static_cast<int>(random() % (size - 1));
  std::string text;
  switch (random() % 6) {
    case 0:
      text.append("[").append(RandomExpression(random, left, with_flags)).append(" | ");
      text.append(RandomExpression(random, size - left, with_flags)).append("]");
      return text;
    case 1:
      return text.append("[").append(RandomExpression(random, size - 1, with_flags)).append("]*");
    case 2:
      return text.append("(").append(RandomExpression(random, size - 1, with_flags)).append(")");
    default:
      text.append(RandomExpression(random, left, with_flags)).append(" ");
      return text.append(RandomExpression(random, size - left, with_flags));
  }
}

// Words with more paths than this are left out (a star over pairs of
// OTHER multiplies the paths with the length of the word).
constexpr int32_t kMostPaths = 64;

// The words looked up: every word of one or two symbols, and some of
// three to LongestWord() symbols.
inline std::vector<std::string> Words(std::mt19937 &random) {
  static const char *const symbols[] = {"a", "b", "x", "+N", "é", "z", "0"};
  const size_t count = sizeof symbols / sizeof *symbols;
  std::vector<std::string> words;
  for (size_t i = 0; i < count; i++) {
    words.push_back(symbols[i]);
    for (size_t j = 0; j < count; j++) words.push_back(std::string(symbols[i]) + symbols[j]);
  }
  for (int i = 0; i < 16; i++) {
    std::string word;
    for (int n = 3 + static_cast<int>(random() % (LongestWord() - 2)); n > 0; n--)
      word += symbols[random() % (count - 1)];
    words.push_back(word);
  }
  return words;
}

// The results of apply up (the library's apply, flags obeyed), as the
// interactive tool prints them: one text a result.
class ApplyUp {
 public:
  explicit ApplyUp(NETWORK *net) {
    context_ = init_apply_context(nullptr, &fsm_context);
    context_->direction = 1;
    select_apply_match_tables(1);
    update_has_flags(net);
    context_->network = net;
    init_apply_net(context_);
  }
  ~ApplyUp() { free_apply_context(context_); }
  ApplyUp(const ApplyUp &) = delete;
  ApplyUp &operator=(const ApplyUp &) = delete;

  // The results of the word; *paths, when given, the paths that gave them.
  Results operator()(const std::string &word, int32_t *paths = nullptr) {
    init_apply_context(context_, &fsm_context);
    context_->output_side = 0;
    Results results;
    if (paths != nullptr) *paths = 0;
    if (set_apply_input_string(context_, word.c_str()) != 0 || apply_to_net(context_) != APPLY_OK) return results;
    if (paths != nullptr) *paths = context_->solutions;
    const STRING_BUFFER *text = context_->result_text;
    std::string all(text->thin, text->length);
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      results.insert(all.substr(at, end - at));
      at = end + 1;
    }
    return results;
  }

 private:
  APPLY_CONTEXT *context_;
};

// The results per word of lookup's text output (default separators): a
// line "word<TAB>result" per result, with the T separator (a tab) taken
// out of the result; "word<TAB>word<TAB>+?" is a word without results;
// empty lines end a word's results.
inline std::map<std::string, Results> ParseOutput(const std::string &output) {
  std::map<std::string, Results> by_word;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    const std::string word = line.substr(0, tab);
    std::string result = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    if (result == word + "\t+?") {
      by_word[word];
      continue;
    }
    std::string plain;
    for (char c : result)
      if (c != '\t') plain.push_back(c);
    by_word[word].insert(plain);
  }
  return by_word;
}

inline std::string Show(const Results &results) {
  std::string text = "{";
  for (const std::string &r : results) text.append(text.size() > 1 ? ", \"" : "\"").append(r).append("\"");
  return text.append("}");
}

// One drawn case: its expression, its network and the words it is tried
// on with apply up's results and path counts (a word with more than
// kMostPaths paths is left out).
struct DrawnCase {
  std::string expression;
  NETWORK *net = nullptr;  // the caller frees it (free_network)
  std::vector<std::string> words;
  std::map<std::string, Results> expected;
  std::map<std::string, int32_t> paths;
};

// The words of a case as the input of a run: one a line.
inline std::string Input(const DrawnCase &drawn) {
  std::string input;
  for (const std::string &word : drawn.words) input += word + "\n";
  return input;
}

// Draws the words of a case and records what apply up of `net` gives for
// each, leaving out the words with more than kMostPaths paths.
inline void ExpectWordsOf(NETWORK *net, std::mt19937 &random, DrawnCase *drawn) {
  ApplyUp apply(net);
  for (const std::string &word : Words(random)) {
    int32_t paths = 0;
    Results results = apply(word, &paths);
    if (paths > kMostPaths) continue;
    drawn->words.push_back(word);
    drawn->expected[word] = std::move(results);
    drawn->paths[word] = paths;
  }
}

// Draws the case number `number` (flags in every other case); `compile`
// is the library's regular-expression compiler (a null network when the
// text does not compile). False when the expression does not compile.
inline bool DrawCase(std::mt19937 &random, int number, NETWORK *(*compile)(const char *), DrawnCase *drawn) {
  drawn->expression = RandomExpression(random, 2 + static_cast<int>(random() % 6), number % 2);
  drawn->net = compile((drawn->expression + " ;").c_str());
  if (drawn->net == nullptr) return false;
  ExpectWordsOf(drawn->net, random, drawn);
  return true;
}

// A network built arc by arc, as a written file may hold one (the
// compilers would take its EPSILON arcs out and merge its states): 2 to 5
// states, some final, and random arcs of which about half read nothing on
// the lower side (EPSILON, y:0, and flag diacritics in every other case),
// so that cycles of such arcs, and EPSILON arcs into them, are common. The
// other arcs read a, b or x. Every third network is made deterministic,
// which keeps the cycles of y:0 and flag arcs, and half of those lose the
// claim. The words are drawn as for DrawCase.
inline void DrawArcCase(std::mt19937 &random, int number, DrawnCase *drawn) {
  const bool with_flags = number % 2 != 0;
  auto symbol = [](const char *name) {
    uint32_t id = NO_LABEL;
    intern_symbol(&id, utf8_to_fat_shared(name));
    return id;
  };
  const uint32_t silent[] = {EPSILON, label_pair_id('y', EPSILON), label_pair_id('x', EPSILON),
                             symbol("@P.F.x@"), symbol("@R.F.x@"), symbol("@D.F@")};
  const uint32_t reading[] = {'a', 'b', 'x', label_pair_id('x', 'a'), label_pair_id(EPSILON, 'b'),
                              label_pair_id('a', 'x')};
  const char *const silent_names[] = {"0", "y:0", "x:0", "@P.F.x@", "@R.F.x@", "@D.F@"};
  const char *const reading_names[] = {"a", "b", "x", "x:a", "0:b", "a:x"};
  NETWORK *net = null_fsm();
  std::vector<STATE *> states{net->start};
  const int state_count = 2 + static_cast<int>(random() % 4);
  while (static_cast<int>(states.size()) < state_count) states.push_back(add_state_to_net(net));
  std::string text;
  for (size_t i = 0; i < states.size(); i++)
    if (random() % 3 == 0 || i + 1 == states.size()) {
      states[i]->flags |= STATE_FINAL;
      text += "final " + std::to_string(i) + "; ";
    }
  for (int arcs = state_count + static_cast<int>(random() % (2 * state_count)); arcs > 0; arcs--) {
    const size_t from = random() % states.size(), to = random() % states.size();
    const bool reads = random() % 2 == 0;
    const size_t k = random() % (reads || with_flags ? 6 : 3);
    add_arc_to_state(net, states[from], reads ? reading[k] : silent[k], states[to]);
    text += std::to_string(from) + " -" + (reads ? reading_names[k] : silent_names[k]) + "-> " +
            std::to_string(to) + "; ";
  }
  update_label_alphabet(net);
  free_alph(net->sigma);
  net->sigma = nullptr;
  sigma(net);
  update_has_flags(net);
  if (number % 3 == 2) {
    determinize_fsm(net, 0);
    text += "determinized";
    if (number % 2 != 0) {
      net->flags &= ~(NET_DETERMINISTIC | NET_EPSILON_FREE);
      text += ", unclaimed";
    }
  }
  drawn->expression = text;
  drawn->net = net;
  ExpectWordsOf(net, random, drawn);
}

// Whether the network has flag diacritics or a cycle of arcs that read
// nothing on the lower side (which a lookup search enters once, where the
// composition with another network may go round it).
inline bool FlagsOrSilentCycle(const NETWORK *net) {
  if (net->flags & (NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS)) return true;
  std::map<const STATE *, int> color;  // 1 on the path, 2 done
  for (const STATE *root = net->states; root != nullptr; root = root->next) {
    if (color[root] != 0) continue;
    std::vector<std::pair<const STATE *, const ARC *>> path{{root, root->arcs}};
    color[root] = 1;
    while (!path.empty()) {
      auto &[state, arc] = path.back();
      while (arc != nullptr && lower_id(arc_label(arc)) != EPSILON) arc = arc->next;
      if (arc == nullptr) {
        color[state] = 2;
        path.pop_back();
        continue;
      }
      const STATE *next = arc->destination;
      arc = arc->next;
      if (color[next] == 1) return true;
      if (color[next] == 0) {
        color[next] = 1;
        path.push_back({next, next->arcs});
      }
    }
  }
  return false;
}

// Draws a cascade of two networks (case number `number`): the first gets
// flag diacritics in every other case, the second none. Where the first
// has neither flags nor a cycle that reads nothing (*by_composition), the
// expected results are apply up's on the composition [second .o. first]:
// the cascade reads the word with the first network and hands what it
// writes to the second, OTHER written as one side of a pair as OTHER;
// otherwise the words are drawn without results, for the caller's own
// reference. The expression shows both networks, first first; second_net
// holds the second network (freed by the caller too); *second_knows, the
// symbols of the words' vocabulary in the second network's sigma.
inline bool DrawCascade(std::mt19937 &random, int number, NETWORK *(*compile)(const char *), DrawnCase *drawn,
                        NETWORK **second_net, std::set<std::string> *second_knows, bool *by_composition) {
  const std::string first = RandomExpression(random, 2 + static_cast<int>(random() % 4), number % 2);
  const std::string second = RandomExpression(random, 2 + static_cast<int>(random() % 4), false);
  drawn->expression = first + " ; then " + second;
  drawn->net = compile((first + " ;").c_str());
  *second_net = compile((second + " ;").c_str());
  if (drawn->net == nullptr || *second_net == nullptr) return false;
  second_knows->clear();
  for (const char *symbol : {"a", "b", "x", "+N", "\xc3\xa9", "z", "0"}) {
    uint32_t id = NO_LABEL;
    if (find_symbol_id(utf8_to_fat_shared(symbol), &id) == 0 && id != NO_LABEL &&
        sigma_member((*second_net)->sigma, id))
      second_knows->insert(symbol);
  }
  *by_composition = !FlagsOrSilentCycle(drawn->net);
  if (!*by_composition) {
    for (const std::string &word : Words(random)) drawn->words.push_back(word);
    return true;
  }
  NETWORK *composed = compose_fst(drawn->net, *second_net, 0, 0);
  ExpectWordsOf(composed, random, drawn);
  free_network(composed);
  return true;
}

// The symbols of a result text: +N and é as one each, any other byte alone.
inline std::vector<std::string> ResultSymbols(const std::string &text) {
  std::vector<std::string> symbols;
  for (size_t at = 0; at < text.size();) {
    const size_t length = text.compare(at, 2, "+N") == 0 || static_cast<unsigned char>(text[at]) == 0xc3 ? 2 : 1;
    symbols.push_back(text.substr(at, length));
    at += length;
  }
  return symbols;
}

// Whether the cascade's result stands for the composition's: the same
// symbols, but where the cascade writes "?" (OTHER of its last network)
// the composition may spell out a symbol that network does not know.
inline bool StandsFor(const std::string &cascade, const std::string &composed, const std::set<std::string> &last_knows) {
  const std::vector<std::string> c = ResultSymbols(cascade), e = ResultSymbols(composed);
  if (c.size() != e.size()) return false;
  for (size_t i = 0; i < c.size(); i++)
    if (c[i] != e[i] && !(c[i] == "?" && !last_knows.count(e[i]))) return false;
  return true;
}

// The first word where a cascade's results and the composition's differ:
// every result of the cascade is one of the composition's, and every
// result of the composition is one of the cascade's or spells out a "?"
// of one. Empty when all agree.
inline std::string FirstCascadeDifference(const DrawnCase &drawn, const std::string &output, const char *who,
                                          const std::set<std::string> &last_knows) {
  std::map<std::string, Results> got = ParseOutput(output);
  for (const std::string &word : drawn.words) {
    const Results &expected = drawn.expected.at(word);
    const Results &results = got[word];
    bool same = true;
    for (const std::string &r : results) same &= expected.count(r) > 0;
    for (const std::string &e : expected) {
      bool covered = false;
      for (const std::string &r : results) covered |= StandsFor(r, e, last_knows);
      same &= covered;
    }
    if (same) continue;
    return "word '" + word + "': apply up of the composition " + Show(expected) + ", " + who + " " + Show(results);
  }
  return std::string();
}

// The first word whose results in a run's output differ from apply up's,
// described for a failure message naming the run `who`; empty when all
// agree.
inline std::string FirstDifference(const DrawnCase &drawn, const std::string &output, const char *who) {
  std::map<std::string, Results> got = ParseOutput(output);
  for (const std::string &word : drawn.words) {
    const Results &expected = drawn.expected.at(word);
    if (got[word] == expected) continue;
    return "word '" + word + "': apply up " + Show(expected) + ", " + who + " " + Show(got[word]);
  }
  return std::string();
}

}  // namespace lookup_cases

#endif  // VANTLE_TESTS_TOOLS_LOOKUP_RANDOM_CASES_H
