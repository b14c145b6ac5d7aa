// The minimal network of label sequences: edge cases, the same minimal
// network whatever the order of the sequences and the number of rounds (the
// one the general minimisation makes of their trie), and a word list sorted
// by its bytes built as it is read.
#include "formats/seqs_to_net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calculus/minimize.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/network.h"
#include "formats/text_net.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::NetPtr;
using Seq = std::vector<uint32_t>;

struct Source {
  std::vector<Seq> seqs;
  size_t next = 0;
  Seq current;
  static const uint32_t *Next(void *data) {
    Source *source = static_cast<Source *>(data);
    if (source->next == source->seqs.size()) return nullptr;
    source->current = source->seqs[source->next++];
    source->current.push_back(NO_LABEL);
    return source->current.data();
  }
};

NETWORK *Build(const std::vector<Seq> &seqs) {
  Source source;
  source.seqs = seqs;
  return seqs_to_net(Source::Next, &source);
}

// The words a network accepts (upper and lower strings joined as labels
// are not: the oracle spells pairs by their sides).
oracle::Language LanguageOf(const std::vector<Seq> &seqs) {
  oracle::Language language;
  for (const Seq &seq : seqs) {
    oracle::StringPair pair;
    for (uint32_t id : seq) {
      if (upper_id(id) != EPSILON) pair.upper.push_back(upper_id(id));
      if (lower_id(id) != EPSILON) pair.lower.push_back(lower_id(id));
    }
    language.insert(pair);
  }
  return language;
}

bool ArcsDescending(const NETWORK *net) {
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr && arc->next != nullptr; arc = arc->next)
      if (arc_label(arc) <= arc_label(arc->next)) return false;
  return true;
}

// The network as a breadth-first walk from the start meets its states,
// arcs taken in ascending label order: the same text for two deterministic
// networks exactly when they are equal up to the naming of their states.
std::string Canonical(const NETWORK *net) {
  std::map<const STATE *, size_t> number{{net->start, 0}};
  std::vector<const STATE *> queue{net->start};
  std::ostringstream out;
  for (size_t i = 0; i < queue.size(); i++) {
    std::vector<std::pair<uint32_t, const STATE *>> arcs;
    for (const ARC *arc = queue[i]->arcs; arc != nullptr; arc = arc->next)
      arcs.emplace_back(arc_label(arc), arc->destination);
    std::sort(arcs.begin(), arcs.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    out << i << (final_state_p(queue[i]) ? "*" : "");
    for (const auto &[label, to] : arcs) {
      const auto [at, fresh] = number.emplace(to, queue.size());
      if (fresh) queue.push_back(to);
      out << " " << label << ">" << at->second;
    }
    out << " | ";
  }
  return out.str();
}

// The trie of the sequences (EPSILON left out), minimised by min_fsm.
NETWORK *MinimizedTrie(const std::vector<Seq> &seqs) {
  std::map<std::pair<int, uint32_t>, int> child;
  std::vector<int> finals;
  std::vector<oracle::ArcDef> arcs;
  int states = 1;
  for (const Seq &seq : seqs) {
    int at = 0;
    for (uint32_t id : seq) {
      if (id == EPSILON) continue;
      const auto [next, fresh] = child.emplace(std::make_pair(at, id), states);
      if (fresh) arcs.push_back({at, id, states++});
      at = next->second;
    }
    finals.push_back(at);
  }
  return min_fsm(oracle::BuildNetwork(states, finals, arcs), 0);
}

class SeqsToNetTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    fsm_settings.verbose = 0;
  }
  void TearDown() override {
    vantle::set_seqs_round_limit(0);
    LabelTest::TearDown();
  }
};

TEST_F(SeqsToNetTest, EdgeCases) {
  const uint32_t a = Sym("a"), b = Sym("b"), ab = Pair(a, b), tag = Sym("+Noun");
  struct Case {
    const char *name;
    std::vector<Seq> seqs;
    int states, arcs, arity;
    bool start_final;
  };
  const Case cases[] = {
      {"no input", {}, 1, 0, 1, false},
      {"one empty sequence", {{}}, 1, 0, 1, true},
      {"EPSILON only is the empty word", {{EPSILON, EPSILON}}, 1, 0, 1, true},
      {"EPSILON ids are skipped", {{EPSILON, a, EPSILON, b}}, 3, 2, 1, false},
      {"a sequence twice is one path", {{a, b}, {a, b}, {a, b}}, 3, 2, 1, false},
      {"a word before its extension", {{a, b}, {a}}, 3, 2, 1, false},
      {"shared suffixes merge", {{a, b}, {b, b}}, 3, 3, 1, false},
      {"a final state is not merged with one that is not", {{a, b}, {b, b}, {b}}, 4, 4, 1, false},
      {"pairs give a transducer", {{ab, tag}, {a, tag}}, 3, 3, 2, false},
      {"empty word among others", {{a}, {}}, 2, 1, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NetPtr net(Build(c.seqs));
    EXPECT_EQ(net->num_states, c.states);
    EXPECT_EQ(net->num_arcs, c.arcs);
    EXPECT_EQ(net->arity, c.arity);
    EXPECT_EQ(final_state_p(net->start) != 0, c.start_final);
    EXPECT_TRUE(net->flags & NET_MINIMIZED);
    EXPECT_TRUE(oracle::ClaimsHold(net.get()));
    EXPECT_EQ(oracle::Enumerate(net.get(), 8), LanguageOf(c.seqs));
  }
}

TEST_F(SeqsToNetTest, UnknownLabelIsReportedAndItsSequenceLeftOut) {
  const uint32_t a = Sym("a");
  const uint32_t beyond = LABEL_MAP->count + 5;
  NetPtr net(Build({{a}, {a, beyond}}));
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_EQ(text_test::errors_seen[0], "binary_labels_add_to: Unexpected label: " + std::to_string(beyond));
  EXPECT_EQ(oracle::Enumerate(net.get(), 4), LanguageOf({{a}}));
}

// Random sets of sequences over labels of every encoded width (ids below
// 0x80, 0x800 and 0x10000 and above), pairs among them: every order and
// round limit gives the same minimal network of the same language.
TEST_F(SeqsToNetTest, SameNetworkWhateverOrderAndRounds) {
  std::vector<uint32_t> labels = oracle::MakeLabels(4, 3);
  uint32_t id = NO_LABEL;
  for (int i = 0; LABEL_MAP->count <= 0x10001; i++) {
    char name[16];
    snprintf(name, sizeof name, "s%d", i);
    ASSERT_EQ(intern_utf8_symbol(&id, name), 0);
    if (id == 0x7f || id == 0x80 || id == 0x7ff || id == 0x800 || id == 0xffff || id == 0x10000) labels.push_back(id);
  }
  std::mt19937 random(24);
  for (int round = 0; round < 30; round++) {
    SCOPED_TRACE(round);
    std::vector<Seq> seqs(1 + random() % 40);
    for (Seq &seq : seqs) {
      seq.resize(random() % 6);
      for (uint32_t &label : seq) label = labels[random() % labels.size()];
    }
    NetPtr first(Build(seqs));
    EXPECT_TRUE(oracle::ClaimsHold(first.get()));
    EXPECT_TRUE(ArcsDescending(first.get()));
    EXPECT_EQ(oracle::Enumerate(first.get(), 6), LanguageOf(seqs));
    // Sorted (all built as they come), then sorted with one out of order
    // at the end (built, then merged with the one stored).
    std::vector<Seq> sorted = seqs;
    std::sort(sorted.begin(), sorted.end());
    for (int variant = 0; variant < 2; variant++) {
      if (variant == 1) std::rotate(sorted.begin(), sorted.begin() + 1, sorted.end());
      NetPtr in_order(Build(sorted));
      EXPECT_EQ(in_order->num_states, first->num_states) << variant;
      EXPECT_EQ(in_order->num_arcs, first->num_arcs) << variant;
      EXPECT_EQ(oracle::Enumerate(in_order.get(), 6), LanguageOf(seqs));
    }
    for (size_t limit : {size_t{1}, size_t{5}, size_t{40}}) {
      vantle::set_seqs_round_limit(limit);
      std::shuffle(seqs.begin(), seqs.end(), random);
      NetPtr again(Build(seqs));
      EXPECT_EQ(again->num_states, first->num_states) << limit;
      EXPECT_EQ(again->num_arcs, first->num_arcs) << limit;
      EXPECT_EQ(oracle::Enumerate(again.get(), 6), LanguageOf(seqs));
      EXPECT_TRUE(ArcsDescending(again.get()));
    }
    vantle::set_seqs_round_limit(0);
  }
}

// Characters interned against the order of their code points, symbols of
// several characters and pairs, EPSILON among them: whatever the order of
// the sequences (as drawn, sorted by id, reversed, shuffled under round
// limits) the very same network, its list of states and its arc lists
// included, and the one that the general minimisation makes of their trie.
TEST_F(SeqsToNetTest, SameNetworkAsTheGeneralMinimizationInEveryOrder) {
  const uint32_t a_ogonek = Sym(U'\u0105');
  const std::vector<uint32_t> labels = {Sym(U'\u017c'), a_ogonek, Sym(U'\u00e9'), Sym(U'b'), Sym(U'a'),
                                        Sym("+Noun"),  Sym("ch"), Pair(a_ogonek, Sym(U'a')), EPSILON};
  std::mt19937 random(61);
  for (int round = 0; round < 40; round++) {
    SCOPED_TRACE(round);
    std::vector<Seq> seqs(1 + random() % 30);
    for (Seq &seq : seqs) {
      seq.resize(random() % 7);
      for (uint32_t &label : seq) label = labels[random() % labels.size()];
    }
    NetPtr first(Build(seqs));
    NetPtr reference(MinimizedTrie(seqs));
    EXPECT_EQ(Canonical(first.get()), Canonical(reference.get()));
    const std::string dump = oracle::Dump(first.get());
    std::vector<Seq> sorted = seqs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(oracle::Dump(NetPtr(Build(sorted)).get()), dump) << "sorted";
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(oracle::Dump(NetPtr(Build(sorted)).get()), dump) << "reversed";
    for (size_t limit : {size_t{1}, size_t{7}}) {
      vantle::set_seqs_round_limit(limit);
      std::shuffle(seqs.begin(), seqs.end(), random);
      EXPECT_EQ(oracle::Dump(NetPtr(Build(seqs)).get()), dump) << limit;
    }
    vantle::set_seqs_round_limit(0);
  }
}

// A word list sorted by its bytes is built as it is read, whatever ids its
// characters get (here against their order): no round is needed however
// low the round limit, and the network is the one of the list reversed.
TEST_F(SeqsToNetTest, WordListSortedByBytesIsBuiltAsItIsRead) {
  SetEncoding(CHAR_ENC_UTF_8);
  Sym(U'\u017c');  // z with dot above, then a with ogonek and o acute:
  Sym(U'\u0105');  // ids against the order of the code points
  Sym(U'\u00f3');
  std::vector<std::string> words = {"\xc5\xbc\xc3\xb3\xc5\x82w", "\xc5\xbc" "aba", "\xc5\xbc\xc3\xb3\xc5\x82",
                                    "\xc3\xb3sma", "\xc3\xb3", "\xc4\x85", "\xc4\x85" "b", "\xc4\x85\xc5\xbc",
                                    "\xc3\xb3\xc4\x85"};
  std::sort(words.begin(), words.end());
  auto read = [](const std::vector<std::string> &list) {
    std::string text;
    for (const std::string &word : list) text += word + "\n";
    FILE *file = text_test::FileOf(text);
    NETWORK *net = word_file_to_fsm(file, nullptr);
    fclose(file);
    return net;
  };
  fsm_settings.verbose = 1;
  vantle::set_seqs_round_limit(1);
  testing::internal::CaptureStderr();
  NetPtr sorted(read(words));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("Compressing"), std::string::npos);
  fsm_settings.verbose = 0;
  std::reverse(words.begin(), words.end());
  NetPtr reversed(read(words));
  EXPECT_EQ(oracle::Dump(sorted.get()), oracle::Dump(reversed.get()));
}

TEST_F(SeqsToNetTest, VerboseDotsAndRoundMessages) {
  const uint32_t a = Sym("a"), b = Sym("b");
  std::vector<Seq> seqs;
  for (int i = 0; i < 250; i++) seqs.push_back(Seq(1 + i % 20, i % 2 ? a : b));
  fsm_settings.verbose = 1;
  vantle::set_seqs_round_limit(200);
  testing::internal::CaptureStderr();
  NetPtr net(Build(seqs));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '.') - 2 * std::count(err.begin(), err.end(), 'C'), 2)
      << "one dot per 100 words: " << err;
  EXPECT_NE(err.find(" words so far. Compressing intermediate nets.\n"), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
  EXPECT_EQ(oracle::Enumerate(net.get(), 20), LanguageOf(seqs));
}

}  // namespace
