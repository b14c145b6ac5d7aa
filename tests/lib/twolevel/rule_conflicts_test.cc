// Conflicts between subrules: the reports word for word, and what each
// resolution leaves the rules accepting.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/twolevel_grammar.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/primitives.h"
#include "calculus/sigma_other.h"
#include "core/char_class.h"
#include "core/copy.h"
#include "calculus/union_concat.h"
#include "core/label_names.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "lib/twolevel/language_memo.h"
#include "lib/twolevel/rule_conflicts.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

using twolevel_test::GrammarTest;

// The words of a context example the old way: the intersection built
// (intersection_as_is, made deterministic when it is not), its words of
// each length from the shortest to the shortest plus its state count in
// the display order of their labels, the first ten printed, then "..."
// when there are more.
std::string IntersectionWords(NETWORK *a, NETWORK *b) {
  NETWORK *both = intersection_as_is(a, b, 0);
  if (!(both->flags & NET_DETERMINISTIC)) both = min_fsm(both, 0);
  std::vector<STATE *> states;
  for (STATE *s = both->states; s != nullptr; s = s->next) states.push_back(s);
  auto number = [&](STATE *s) { return static_cast<size_t>(std::find(states.begin(), states.end(), s) - states.begin()); };
  const size_t n = states.size();
  // reach[k][s]: a final state is k arcs from s.
  std::vector<std::vector<char>> reach(1, std::vector<char>(n));
  for (size_t s = 0; s < n; s++) reach[0][s] = final_state_p(states[s]) ? 1 : 0;
  auto grow = [&](size_t k) {
    while (reach.size() <= k) {
      std::vector<char> next(n);
      for (size_t s = 0; s < n; s++)
        for (ARC *arc = states[s]->arcs; arc != nullptr; arc = arc->next)
          if (reach.back()[number(arc->destination)]) next[s] = 1;
      reach.push_back(next);
    }
  };
  size_t shortest = 0;
  for (; shortest <= n; shortest++) {
    grow(shortest);
    if (reach[shortest][number(both->start)]) break;
  }
  std::vector<std::vector<uint32_t>> words;
  bool more = false;
  std::vector<uint32_t> word;
  std::function<void(STATE *, size_t)> walk = [&](STATE *s, size_t left) {
    if (more) return;
    if (left == 0) {
      if (words.size() == 10)
        more = true;
      else
        words.push_back(word);
      return;
    }
    std::vector<ARC *> arcs;
    for (ARC *arc = s->arcs; arc != nullptr; arc = arc->next) arcs.push_back(arc);
    std::sort(arcs.begin(), arcs.end(), [](ARC *x, ARC *y) {
      const int by_name = compare_arc_labels(arc_label(x), arc_label(y));
      return by_name != 0 ? by_name < 0 : arc_label(x) < arc_label(y);
    });
    for (ARC *arc : arcs) {
      if (!reach[left - 1][number(arc->destination)]) continue;
      word.push_back(arc_label(arc));
      walk(arc->destination, left - 1);
      word.pop_back();
    }
  };
  for (size_t length = shortest; shortest <= n && length <= shortest + 13 * n && !more; length++) {
    grow(length);
    walk(both->start, length);
  }
  free_network(both);
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  for (const std::vector<uint32_t> &w : words) {
    for (size_t i = 0; i < w.size(); i++) {
      if (i > 0) fputc(' ', out);
      print_label(w[i], out, 0);
    }
    fputc('\n', out);
  }
  if (more) fputs("...\n", out);
  fclose(out);
  std::string result(text, size);
  free(text);
  return result;
}

// What memo_print_intersection_words writes.
std::string PrintedWords(NETWORK *a, NETWORK *b) {
  testing::internal::CaptureStdout();
  memo_print_intersection_words(a, b);
  return testing::internal::GetCapturedStdout();
}

// A random network of labels from pool: unions, concatenations, stars and
// optional parts, minimized unless raw (then it may be nondeterministic and
// have EPSILON arcs).
NETWORK *RandomNet(bench::GrammarRandom &random, const std::vector<uint32_t> &pool, int depth, bool raw) {
  if (depth == 0 || random.pick(5) == 0) return label_fsm(pool[random.pick(pool.size())]);
  NETWORK *net = nullptr;
  const size_t kind = random.pick(4);
  if (kind < 2) {
    NV *parts = make_nv(0);
    nv_push_back(parts, RandomNet(random, pool, depth - 1, raw));
    nv_push_back(parts, RandomNet(random, pool, depth - 1, raw));
    net = kind == 0 ? union_fsm(parts, 0, 0) : concat_fsm(parts, 0, 0);
    free_nv_only(parts);
  } else if (kind == 2) {
    net = zero_plus_fsm(RandomNet(random, pool, depth - 1, raw), 0, 0);
  } else {
    net = optional_fsm(RandomNet(random, pool, depth - 1, raw), 0);
  }
  return raw ? net : min_fsm(net, 0);
}

// A network written out whole: its flags, arity and counts, its sigma and
// labels (as sets, with their forms), then its states breadth first from
// the start with their finality and arcs by label id. Two networks read
// the same when they are the same up to the names of their states.
std::string Canonical(NETWORK *net) {
  std::ostringstream out;
  out << "flags " << net->flags << " arity " << net->arity << " " << net->num_states << "/" << net->num_arcs;
  for (const ALPH *alph : {static_cast<const ALPH *>(sigma(net)), static_cast<const ALPH *>(net->labels)}) {
    std::vector<uint32_t> ids;
    if (alph != nullptr) {
      ALPH_ITERATOR it;
      start_alph_iterator(&it, const_cast<ALPH *>(alph));
      for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    out << " | form " << (alph == nullptr ? -1 : alph->type) << ":";
    for (uint32_t id : ids) out << " " << id;
  }
  out << "\n";
  std::map<STATE *, size_t> number{{net->start, 0}};
  std::vector<STATE *> queue{net->start};
  for (size_t i = 0; i < queue.size(); i++) {
    std::vector<std::pair<uint32_t, STATE *>> arcs;
    for (ARC *arc = queue[i]->arcs; arc != nullptr; arc = arc->next) arcs.emplace_back(arc_label(arc), arc->destination);
    std::sort(arcs.begin(), arcs.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    out << i << (final_state_p(queue[i]) ? "F" : "") << ":";
    for (const auto &[label, to] : arcs) {
      if (number.emplace(to, queue.size()).second) queue.push_back(to);
      out << " " << label << ">" << number[to];
    }
    out << "\n";
  }
  return out.str();
}

class RuleConflictTest : public GrammarTest {
 protected:
  void TearDown() override {
    install_conflict_lexicon(nullptr);
    set_resolve_switch(1);
    GrammarTest::TearDown();
  }
  // The rules' part of the compiler's output.
  static std::string CompileRules(const char *rules) {
    std::string out;
    EXPECT_EQ(Compile(std::string("Alphabet a b c d a:b a:c ;\nRules\n") + rules + "\n", &out), 0) << out;
    const size_t from = out.find("Compiling rules:");
    return from == std::string::npos ? out : out.substr(from);
  }
  static RULE *Rule(const char *name) {
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next)
      if (std::string(rule->name) == name) return rule;
    return nullptr;
  }
  static bool Accepts(const char *name, const std::string &pairs) {
    std::vector<uint32_t> labels;
    std::istringstream words(pairs);
    for (std::string word; words >> word;) labels.push_back(Label(word));
    return rule_accepts_pairs(Rule(name), labels.data(), static_cast<int32_t>(labels.size()));
  }
  // The words as a lexicon network.
  static NETWORK *Lexicon(const std::vector<const char *> &words) {
    NV *nets = make_nv(0);
    for (const char *word : words) nv_push_back(nets, string_to_fsm(word, 1, 0, nullptr));
    NETWORK *lexicon = union_fsm(nets, 0, 1);
    free_nv_only(nets);
    return lexicon;
  }
};

TEST_F(RuleConflictTest, ReportsAndVerdicts) {
  struct Case {
    const char *rules;
    const char *output;
  };
  const Case cases[] = {
      // Disjoint contexts for one center: each rule receives the other's.
      {"\"r1\" a:b => c _ ;\n\"r2\" a:b => d _ ;",
       "Compiling rules:\n \"r1\"\n>>> Resolving a => conflict with respect to 'a:b'\n    between \"r1\"\n"
       "        and \"r2\"\n    a:b => 2 1\n \"r2\"\n    a:b => 2 1\nDone.\n"},
      // Only the narrower center receives contexts, whichever comes first.
      {"\"r1\" a:b => c _ ;\n\"r2\" a:b | a:c => d _ ;",
       "Compiling rules:\n \"r1\"\n>>> Resolving a => conflict with respect to 'a:b'\n    between \"r1\"\n"
       "        and \"r2\"\n    a:b => 2 1\n \"r2\"\n    a:b | a:c =>\nDone.\n"},
      {"\"r1\" a:b | a:c => d _ ;\n\"r2\" a:b => c _ ;",
       "Compiling rules:\n \"r1\"\n>>> Resolving a => conflict with respect to 'a:b | a:c'\n    between \"r1\"\n"
       "        and \"r2\"\n    a:b | a:c =>\n \"r2\"\n    a:b => 2 1\nDone.\n"},
      {"\"r1\" a:b => _ c ;\n\"r2\" a:b => _ c ;",
       "Compiling rules:\n \"r1\"\n*** Warning: Overlapping => constraints respect to 'a:b'\n    between \"r1\"\n"
       "        and \"r2\"\n    a:b =>\n \"r2\"\n    a:b =>\nDone.\n"},
      {"\"r1\" a:b => c _ ;\n\"r2\" a:b | a:c => d _ ;\n\"r3\" a:c => c _ ;",
       "Compiling rules:\n \"r1\"\n>>> Resolving a => conflict with respect to 'a:b'\n    between \"r1\"\n"
       "        and \"r2\"\n    a:b => 2 1\n \"r2\"\n>>> Resolving a => conflict with respect to 'a:b | a:c'\n"
       "    between \"r2\"\n        and \"r3\"\n    a:b | a:c =>\n \"r3\"\n    a:c => 2 1\nDone.\n"},
      // The more specific context wins, named when the rules differ.
      {"\"r1\" a:b <= _ c ;\n\"r2\" a:c <= d _ c ;",
       "Compiling rules:\n \"r1\"\n>>> Resolving a <= conflict with respect to 'a:b' vs. 'a:c'\n    between \"r1\"\n"
       "        and \"r2\"\n    by giving precedence to \"r2\"\n    a:b <=\n \"r2\"\n    a:c <=\nDone.\n"},
      {"\"r1\" a:c <=> d _ c ;\n\"r2\" a:b <= _ c ;",
       "Compiling rules:\n \"r1\"\n>>> Resolving a <= conflict with respect to 'a:c' vs. 'a:b'\n    between \"r1\"\n"
       "        and \"r2\"\n    by giving precedence to \"r1\"\n    a:c <=>\n \"r2\"\n    a:b <=\nDone.\n"},
      // A rule's own cases: one place line, no precedence line.
      {"\"r\" Cx:Cy <= _ c ; where Cx in (a) Cy in (b c) ;",
       "Compiling rules:\n 2 cases of \"r\"\n>>> Resolving a <= conflict with respect to 'a:b' vs. 'a:c'\n"
       "    within \"r\"\n    a:b <=\n    a:c <=\nDone.\n"},
      // Neither context is more specific: the overlap and its ten shortest
      // examples on each side, those of one length in the display order
      // of their labels.
      {"\"r1\" a:b <= c _ ;\n\"r2\" a:c <= _ d ;",
       "Compiling rules:\n \"r1\"\n*** Warning: Unresolved <= conflict with respect to 'a:b' vs. 'a:c'\n"
       "    between \"r1\"\n        and \"r2\"\n\n **** Conflicting pair(s) of contexts: \n  c _  ;\n   _ d ;\n"
       "Left context example:    c\n? c\na c\nb c\nc c\nd c\na:b c\na:c c\n? ? c\n? a c\n...\n"
       "Right context example:    d\nd ?\nd a\nd b\nd c\nd d\nd a:b\nd a:c\nd ? ?\nd ? a\n...\n"
       "\n    a:b <=\n \"r2\"\n    a:c <=\nDone.\n"},
      // Different lexical sides, or realizations that agree: no conflict.
      {"\"r1\" a:b <= c _ ;\n\"r2\" a:b <= _ d ;",
       "Compiling rules:\n \"r1\"\n    a:b <=\n \"r2\"\n    a:b <=\nDone.\n"},
      {"\"r1\" a:b /<= c _ ;\n\"r2\" a:c <= _ d ;",
       "Compiling rules:\n \"r1\"\n    a:b /<=\n \"r2\"\n    a:c <=\nDone.\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(CompileRules(c.rules), c.output) << c.rules;
  // Resolution off: no message, each rule keeps its own contexts.
  set_resolve_switch(0);
  EXPECT_EQ(CompileRules("\"r1\" a:b => c _ ;\n\"r2\" a:b => d _ ;"),
            "Compiling rules:\n \"r1\"\n    a:b =>\n \"r2\"\n    a:b =>\nDone.\n");
  EXPECT_FALSE(Accepts("r1", "d a:b"));
}

TEST_F(RuleConflictTest, ResolvedRulesAcceptWhatTheyShould) {
  struct Verdict {
    const char *rules;
    const char *rule;
    std::vector<const char *> accepted;
    std::vector<const char *> rejected;
  };
  const Verdict cases[] = {
      {"\"r1\" a:b => c _ ;\n\"r2\" a:b => d _ ;", "r1", {"c a:b", "d a:b"}, {"a a:b", "a:b"}},
      {"\"r1\" a:b => c _ ;\n\"r2\" a:b => d _ ;", "r2", {"c a:b", "d a:b"}, {"a a:b"}},
      {"\"r1\" a:b => c _ ;\n\"r2\" a:b | a:c => d _ ;", "r2", {"d a:b", "d a:c"}, {"c a:b", "c a:c"}},
      // The loser of a <= conflict still applies wherever the winner does
      // not: before c but not after d.
      {"\"r1\" a:b <= _ c ;\n\"r2\" a:c <= d _ c ;", "r1", {"a:b c", "d a:c c", "a a"}, {"a c", "a:c c", "b a c"}},
      {"\"r1\" a:b <= _ c ;\n\"r2\" a:c <= d _ c ;", "r2", {"d a:c c", "a:b c"}, {"d a c", "d a:b c"}},
      {"\"r1\" a:b <= _ c ;\n\"r2\" a:c <= d _ c d ;", "r1", {"d a:c c d", "a:b c d"}, {"a c d", "d a c", "d a c c"}},
      // A <=> winner takes its center out of the loser's alternatives.
      {"\"r1\" a:b <= _ c ;\n\"r2\" a:c <=> d _ c ;", "r1", {"d a:c c", "a:b c", "b a:c c"}, {"d a c", "a c"}},
  };
  for (const Verdict &c : cases) {
    CompileRules(c.rules);
    for (const char *w : c.accepted) EXPECT_TRUE(Accepts(c.rule, w)) << c.rules << "\n" << c.rule << " should accept " << w;
    for (const char *w : c.rejected) EXPECT_FALSE(Accepts(c.rule, w)) << c.rules << "\n" << c.rule << " should reject " << w;
  }
}

TEST_F(RuleConflictTest, InstalledLexiconNarrowsTheReports) {
  const char *unresolved = "\"r1\" a:b <= c _ ;\n\"r2\" a:c <= _ d ;";
  struct Case {
    std::vector<const char *> words;
    const char *output;
  };
  const Case cases[] = {
      // No word holds c a d: nothing reported.
      {{"cab", "bad"}, "Compiling rules:\n \"r1\"\n    a:b <=\n \"r2\"\n    a:c <=\nDone.\n"},
      {{"cad", "bad", "acada"},
       "Compiling rules:\n \"r1\"\n*** Warning: Unresolved <= conflict with respect to 'a:b' vs. 'a:c'\n"
       "    between \"r1\"\n        and \"r2\"\n\n **** Conflicting pair(s) of contexts: \n  c _  ;\n   _ d ;\n"
       " *** Sample string affected by the conflict: acada\ncad\n\n    a:b <=\n \"r2\"\n    a:c <=\nDone.\n"},
  };
  for (const Case &c : cases) {
    install_conflict_lexicon(Lexicon(c.words));
    EXPECT_EQ(CompileRules(unresolved), c.output);
    EXPECT_EQ(conflict_sample(), nullptr);
  }
  // => contexts that overlap only where no word goes count as disjoint.
  install_conflict_lexicon(Lexicon({"cab", "dab"}));
  EXPECT_NE(CompileRules("\"r1\" a:b => c _ ;\n\"r2\" a:b => _ d ;").find(">>> Resolving a => conflict"),
            std::string::npos);
}

TEST_F(RuleConflictTest, LexiconWalkMatchesOtherAndEpsilons) {
  Parse("Alphabet a b c ;\nRules\n\"r\" a <= _ ;\n");
  struct Case {
    const char *words;  // a regular expression of the lexicon words, literal symbols
    std::vector<std::vector<const char *>> pairs;  // a path of pair labels
    int met;
  };
  uint32_t x = NO_LABEL;
  intern_thin_symbol(&x, "x");
  const Case cases[] = {
      {"ab", {{"a"}, {"b:c"}}, 1},
      {"ab", {{"a"}, {"0:c"}, {"b"}}, 1},
      {"ab", {{"a"}, {"c"}}, 0},
      {"ax", {{"a"}, {"?"}}, 1},  // x travels as OTHER
      {"a", {{"a"}, {"?"}}, 0},
  };
  for (const Case &c : cases) {
    NETWORK *words = string_to_fsm(c.words, 1, 0, nullptr);
    NV *path = make_nv(0);
    for (const auto &step : c.pairs) nv_push_back(path, label_fsm(Label(step[0])));
    NETWORK *pairs = concat_fsm(path, 0, 1);
    free_nv_only(path);
    EXPECT_EQ(lexicon_meets_p(words, pairs), c.met) << c.words;
    free_network(words);
    free_network(pairs);
  }
}

// The context examples found by walking the pairs of states of two
// networks, and by building their intersection, are the words of the old
// way, and the walk's answers to whether they overlap and whether one holds
// the other are intersect_p's and sublanguage_p's: random networks over a
// few symbols, pairs (one with OTHER as a member), a flag and OTHER, each
// with its own sigma (OTHER stands for other symbols on each side), some
// nondeterministic or with EPSILON arcs; and the reports of a benchmark
// grammar compiled both ways. TWOL_EXAMPLE_CASES="<random pairs>
// <rules>..." opts in to more.
TEST_F(RuleConflictTest, ExampleWalksListTheWordsOfTheIntersection) {
  int cases = 600;
  std::vector<int> grammar_sizes = {160};
  if (const char *more = getenv("TWOL_EXAMPLE_CASES")) {
    std::istringstream words(more);
    words >> cases;
    for (int rules; words >> rules;) grammar_sizes.push_back(rules);
  }
  std::string out;
  ASSERT_EQ(Compile("Alphabet a b c d a:b a:c ;\nRules\n\"r\" a:b => _ c ;\n", &out), 0) << out;
  uint32_t other_a = NO_LABEL;  // ?:a
  intern_label_pair(OTHER, Label("a"), &other_a);
  const std::vector<uint32_t> symbols = {OTHER,      OTHER,        Label("a"),   Label("b"),   Label("c"),  Label("d"),
                                         Label("a:b"), Label("a:c"), Label("b:a"), Label("b:c"), Label("@U.f.x@")};
  bench::GrammarRandom random{7};
  int listed = 0, more = 0, held = 0;
  for (int i = 0; i < cases; i++) {
    NETWORK *nets[2];
    for (NETWORK *&net : nets) {
      std::vector<uint32_t> pool;
      for (uint32_t id : symbols)
        if (random.pick(3) != 0) pool.push_back(id);
      if (random.pick(8) == 0) pool.push_back(other_a);
      if (pool.empty()) pool.push_back(OTHER);
      net = RandomNet(random, pool, 5, random.pick(6) == 0);
    }
    const std::string expected = IntersectionWords(nets[0], nets[1]);
    set_example_walk_on_pairs(0);
    EXPECT_EQ(PrintedWords(nets[0], nets[1]), expected) << "case " << i;
    set_example_walk_on_pairs(1);
    EXPECT_EQ(PrintedWords(nets[0], nets[1]), expected) << "case " << i;
    // Whether they overlap, by the same walk, either way round.
    const int overlap = intersect_p(nets[0], nets[1]);
    EXPECT_EQ(overlap, expected.empty() ? 0 : 1) << "case " << i;
    EXPECT_EQ(memo_intersect_p(nets[0], nets[1]), overlap) << "case " << i;
    EXPECT_EQ(memo_intersect_p(nets[1], nets[0]), overlap) << "case " << i;
    // Whether one holds the other, and their intersection each, by the
    // walk with a dead state on the right.
    NETWORK *both = intersection_as_is(nets[0], nets[1], 1);
    NETWORK *const pairs[][2] = {{nets[0], nets[1]}, {nets[1], nets[0]}, {both, nets[0]},
                                 {both, nets[1]},    {nets[0], both},    {nets[1], both}};
    for (const auto &pair : pairs) {
      NETWORK *x = pair[0], *y = pair[1];
      const int within = sublanguage_p(x, y);
      EXPECT_EQ(memo_sublanguage_p(x, y), within) << "case " << i << ", pair " << &pair - pairs;
      held += within;
    }
    free_network(both);
    listed += !expected.empty();
    more += expected.find("...") != std::string::npos;
    for (NETWORK *net : nets) free_network(net);
  }
  // Words spread out past the number of states still fill the list, and
  // "..." says that there are more.
  NV *three = make_nv(0);
  for (int i = 0; i < 3; i++) nv_push_back(three, label_fsm(Label("a")));
  NETWORK *threes = min_fsm(zero_plus_fsm(concat_fsm(three, 0, 0), 0, 0), 0);
  free_nv_only(three);
  NETWORK *any = min_fsm(zero_plus_fsm(label_fsm(Label("a")), 0, 0), 0);
  std::string spread = "\n";
  for (int w = 1; w < 10; w++) {
    for (int i = 0; i < 3 * w; i++) spread += i > 0 ? " a" : "a";
    spread += "\n";
  }
  EXPECT_EQ(PrintedWords(threes, any), spread + "...\n");
  free_network(threes);
  free_network(any);
  // A state with an OTHER arc and none for a label of its sigma: OTHER of
  // the other side stands for that label too, and its words are not held.
  auto word = [](const std::vector<uint32_t> &labels) {
    NV *parts = make_nv(0);
    for (uint32_t id : labels) nv_push_back(parts, label_fsm(id));
    NETWORK *net = min_fsm(concat_fsm(parts, 0, 0), 0);
    free_nv_only(parts);
    return net;
  };
  auto minus = [](NETWORK *x, NETWORK *y) {
    NETWORK *difference = memo_minus(x, y);
    free_network(x);
    free_network(y);
    return difference;
  };
  const uint32_t a = Label("a"), b = Label("b");
  NETWORK *any_not_b = minus(word({OTHER, OTHER}), word({OTHER, b}));  // ? [? - b]
  NETWORK *not_b = minus(word({OTHER}), word({b}));
  NETWORK *a_any = word({a, OTHER}), *any_a = word({OTHER, a}), *one = word({OTHER});
  const struct {
    NETWORK *x, *y;
    int within;
  } holds[] = {{a_any, any_not_b, 0}, {any_a, any_not_b, 1}, {not_b, one, 1}, {one, not_b, 0}};
  for (const auto &c : holds) {
    EXPECT_EQ(sublanguage_p(c.x, c.y), c.within) << &c - holds;
    EXPECT_EQ(memo_sublanguage_p(c.x, c.y), c.within) << &c - holds;
  }
  for (NETWORK *net : {any_not_b, not_b, a_any, any_a, one}) free_network(net);
  // The networks make both short lists and cut ones.
  EXPECT_GT(listed - more, cases / 10);
  EXPECT_GT(more, cases / 30);
  EXPECT_GT(held, cases);
  for (int rules : grammar_sizes) {
    const std::string text = bench::make_grammar(rules, 44);
    std::string by_pairs, by_intersection;
    set_example_walk_on_pairs(0);
    const int result = Compile(text, &by_intersection);
    set_example_walk_on_pairs(1);
    EXPECT_EQ(Compile(text, &by_pairs), result);
    EXPECT_NE(by_pairs.find("context example"), std::string::npos);
    EXPECT_TRUE(by_pairs == by_intersection) << rules << " rules: the reports differ";
  }
}

// A difference made from the walk of pairs is the network minus_fsm makes,
// state for state, with the same flags, sigma and labels: random
// networks over a few symbols, pairs, a flag and OTHER, half of them with
// their OTHERs first widened to each other's symbols (so that the walk
// serves), subtracted both ways round.
TEST_F(RuleConflictTest, WalkedDifferencesAreTheNetworksOfMinus) {
  std::string out;
  ASSERT_EQ(Compile("Alphabet a b c d a:b a:c ;\nRules\n\"r\" a:b => _ c ;\n", &out), 0) << out;
  const std::vector<uint32_t> symbols = {OTHER,        OTHER,        Label("a"),   Label("b"),   Label("c"),
                                         Label("a:b"), Label("a:c"), Label("b:c")};
  bench::GrammarRandom random{11};
  const int64_t walked_before = language_memo_walked();
  for (int i = 0; i < 500; i++) {
    NETWORK *nets[2];
    for (NETWORK *&net : nets) {
      std::vector<uint32_t> pool;
      for (uint32_t id : symbols)
        if (random.pick(3) != 0) pool.push_back(id);
      if (pool.empty()) pool.push_back(OTHER);
      net = RandomNet(random, pool, 5, false);
    }
    if (random.pick(2) == 0) {
      harmonize_sigmas(nets[0], nets[1]);
      for (NETWORK *&net : nets) net = min_fsm(net, 0);
    }
    for (int way = 0; way < 2; way++) {
      NETWORK *x = nets[way], *y = nets[1 - way];
      set_example_walk_on_pairs(0);
      NETWORK *expected = memo_minus(x, y);
      set_example_walk_on_pairs(1);
      NETWORK *walked = memo_minus(x, y);
      EXPECT_EQ(Canonical(walked), Canonical(expected)) << "case " << i << ", way " << way;
      free_network(expected);
      free_network(walked);
    }
    for (NETWORK *net : nets) free_network(net);
    reset_language_memo();
  }
  EXPECT_GT(language_memo_walked() - walked_before, 250);
}

// Resolution's memo of comparisons leaves every rule the same relation:
// each grammar is compiled with it and without, and the transducers
// compared: the benchmark's generated grammars of 160 and 640 rules (at
// 640, dropping a context piece that lay within another piece changed
// five rules: a later piece can straddle two contexts of another rule) and
// small grammars of conflicts; TWOL_SHORTCUT_RULES="80 320" opts in to
// more of the benchmark's grammars.
TEST_F(RuleConflictTest, ShortcutsCompileTheSameRelations) {
  std::vector<std::string> grammars = {
      bench::make_grammar(160, 44),
      bench::make_grammar(640, 44),
      "Alphabet a c x x:y x:z ;\nRules\n\"gen\" x:y <= a _ ; \"spec\" x:z <=> a _ ; c _ ;\n",
      "Alphabet a b c d a:b a:c ;\nRules\n\"r1\" a:b <= _ c ;\n\"r2\" a:c <= d _ c ;\n\"r3\" a:c <= _ c d ;\n"
      "\"r4\" a:b <= d d _ c ;\n",
  };
  if (const char *sizes = getenv("TWOL_SHORTCUT_RULES")) {
    std::istringstream words(sizes);
    for (int rules; words >> rules;) grammars.push_back(bench::make_grammar(rules, 44));
  }
  for (const std::string &text : grammars) {
    std::vector<NETWORK *> plain;
    std::string out;
    set_conflict_shortcuts(0);
    const int plain_result = Compile(text, &out);  // 1 where a rule forbids a pair outright
    ASSERT_GE(plain_result, 0) << text;
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next)
      plain.push_back(rule->net != nullptr ? copy_fsm(rule->net) : nullptr);
    set_conflict_shortcuts(1);
    ASSERT_EQ(Compile(text, &out), plain_result) << text;
    size_t r = 0, differing = 0;
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next, r++) {
      ASSERT_LT(r, plain.size());
      ASSERT_EQ(rule->net == nullptr, plain[r] == nullptr) << rule->name;
      if (rule->net != nullptr && !equiv_fsm_p(rule->net, plain[r])) {
        ADD_FAILURE() << "\"" << rule->name << "\" differs with the shortcuts\n" << text.substr(0, 200);
        differing++;
      }
    }
    EXPECT_EQ(r, plain.size());
    EXPECT_EQ(differing, 0u);
    for (NETWORK *net : plain) free_network(net);
  }
}

}  // namespace
