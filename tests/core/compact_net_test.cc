// Decoding compacted networks: the byte layouts, the arc iterator over the
// test encoder's blocks, hand-assembled older layouts and corrupt blocks.
#include "core/compact_net.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "core/alph.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"

namespace {

using compact_test::Bytes;
using compact_test::Encode;
using compact_test::FromBytes;
using oracle::NetPtr;
using text_test::errors_seen;

class CompactNetTest : public label_test::LabelTest {};

// One arc as the iterator gives it: label, destination location, final.
using Arc = std::tuple<uint32_t, uint32_t, int>;

// The arcs of every state reachable from the start, by location, read
// through the arc iterator (breadth-first).
std::map<uint32_t, std::vector<Arc>> IteratedArcs(NETWORK *net, int *start_final = nullptr) {
  std::map<uint32_t, std::vector<Arc>> arcs;
  ARC_ITERATOR iterator{};
  init_arc_iterator(&iterator, net);
  if (start_final != nullptr) *start_final = iterator.destination_final;
  STATE *start = arc_iterator_start(&iterator, net);
  std::deque<STATE *> agenda{start};
  std::set<STATE *> seen{start};
  while (!agenda.empty()) {
    STATE *state = agenda.front();
    agenda.pop_front();
    auto &list = arcs[reinterpret_cast<COMPACT_STATE *>(state)->location];
    uintptr_t position;
    int last;
    start_arc_walk(&iterator, state, &position, &last);
    for (ARC *arc; (arc = next_arc(&iterator, &position, &last)) != nullptr;) {
      list.emplace_back(arc_label(arc), reinterpret_cast<COMPACT_STATE *>(arc->destination)->location,
                        iterator.destination_final);
      if (seen.insert(arc->destination).second) agenda.push_back(arc->destination);
    }
  }
  free_arc_iterator(&iterator);
  return arcs;
}

TEST_F(CompactNetTest, HeadersAndDestinationsDecode) {
  // A label table of 700 labels, so that index 643 is a label.
  std::vector<uint32_t> table(700);
  for (uint32_t i = 0; i < table.size(); i++) table[i] = i % 100 + 5;
  struct Case {
    const char *what;
    Bytes bytes;
    uint32_t at;             // where the arc begins
    uint32_t index;          // label index decoded
    uint32_t destination;    // destination offset decoded
  };
  Bytes odd(300, 0), even(300, 0);
  odd[0] = even[0] = 2;
  // Code 2 at an odd location (1) and at an even one (2): header 0x20
  // (index 0, last arc), destination bytes 0x01 0x02.
  odd[1] = 0x20, odd[2] = 0x01, odd[3] = 0x02;
  even[2] = 0x20, even[3] = 0x01, even[4] = 0x02;
  Bytes big(700, 0);
  big[0] = 0, big[1] = 0x85, big[2] = 0x03, big[3] = 0x81, big[4] = 0x02;  // index 643, destination 130
  const std::vector<Case> cases = {
      {"header 0x85 0x03", big, 1, 643, 130},
      {"code 2 at an odd location", odd, 1, 0, 258},
      {"code 2 at an even location", even, 2, 0, 258},
  };
  for (const Case &c : cases) {
    NetPtr net(FromBytes(c.bytes, table));
    COMP_CONF conf{};
    make_comp_conf(&conf);
    ASSERT_EQ(init_comp_conf_net(&conf, net.get()), 0) << c.what;
    uint32_t position = c.at;
    ASSERT_EQ(read_compact_arc(&conf, &position), 1) << c.what;
    EXPECT_EQ(conf.label_index, c.index) << c.what;
    EXPECT_EQ(conf.location, c.destination) << c.what;
    EXPECT_EQ(compact_arc_label(&conf), table[c.index]) << c.what;
    free_comp_conf(&conf);
  }
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(CompactNetTest, AnIndexAtTheTableSizeMeansNoArcs) {
  const uint32_t a = Sym("a");
  // Start: arc a to state 4 (final), then state 4 whose only header has
  // index 1 = the table size.
  NetPtr net(FromBytes({1, 0x60, 4, 0, 0x21}, {a}));
  const auto arcs = IteratedArcs(net.get());
  ASSERT_EQ(arcs.size(), 2u);
  EXPECT_EQ(arcs.at(1), (std::vector<Arc>{{a, 4, 1}}));
  EXPECT_TRUE(arcs.at(4).empty());
  EXPECT_TRUE(errors_seen.empty());
}

// Every reachable state's arcs, by location, as the source network has them.
std::map<uint32_t, std::vector<Arc>> SourceArcs(const NETWORK *net, const compact_test::Encoded &encoded) {
  std::map<uint32_t, std::vector<Arc>> arcs;
  std::deque<const STATE *> agenda{net->start};
  std::set<const STATE *> seen{net->start};
  while (!agenda.empty()) {
    const STATE *state = agenda.front();
    agenda.pop_front();
    auto &list = arcs[encoded.location.at(state)];
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      list.emplace_back(arc_label(arc), encoded.location.at(arc->destination), final_state_p(arc->destination));
      if (seen.insert(arc->destination).second) agenda.push_back(arc->destination);
    }
  }
  return arcs;
}

TEST_F(CompactNetTest, EncodedBlocksIterateToTheirSource) {
  std::mt19937 random(1234);
  std::vector<uint32_t> labels;
  for (const char *name : {"a", "b", "c", "d", "e"}) labels.push_back(Sym(name));
  labels.push_back(Pair(Sym("a"), Sym("x")));
  // Many labels, so that label indexes take several header bytes.
  for (int i = 0; i < 300; i++) {
    char name[16];
    snprintf(name, sizeof name, "L%d", i);
    labels.push_back(Sym(name));
  }
  int encoded_count = 0;
  for (int round = 0; round < 120; round++) {
    oracle::RandomShape shape;
    shape.states = 1 + static_cast<int>(random() % 40);
    shape.arcs = static_cast<int>(random() % 120);
    shape.epsilon_share = 0.05;
    NetPtr source(oracle::RandomNetwork(random, labels, shape));
    for (int code = 0; code <= 4; code++) {
      for (bool counts : {false, true}) {
        compact_test::Encoded encoded = Encode(source.get(), code, counts);
        if (encoded.net == nullptr) continue;  // cyclic with counts, or offsets too wide for the code
        NetPtr net(encoded.net);
        encoded_count++;
        int start_final = -1;
        EXPECT_EQ(IteratedArcs(net.get(), &start_final), SourceArcs(source.get(), encoded))
            << "round " << round << " code " << code << " counts " << counts;
        EXPECT_EQ(start_final, final_state_p(source->start));
        // The labels of the block are those of the source's reachable arcs.
        ALPH *from_block = sigma_from_arcs(net.get());
        std::set<uint32_t> expected;
        for (const auto &[location, arcs] : SourceArcs(source.get(), encoded))
          for (const Arc &arc : arcs) {
            if (std::get<0>(arc) == EPSILON) continue;
            expected.insert(upper_id(std::get<0>(arc)));
            expected.insert(lower_id(std::get<0>(arc)));
          }
        EXPECT_EQ(oracle::AlphabetMembers(from_block), expected);
        free_alph(from_block);
      }
    }
  }
  EXPECT_GT(encoded_count, 400);
  EXPECT_TRUE(errors_seen.empty()) << errors_seen.front();
}

// s1 -a-> s2 (final) -b-> s1, s2 also -a-> s3 (final, no arcs); in the
// older layouts, with and without a leading 4-byte number per state.
TEST_F(CompactNetTest, OlderLayoutsDecode) {
  const uint32_t a = Sym("a"), b = Sym("b");
  const std::vector<uint32_t> table = {a, b};
  struct Case {
    const char *what;
    Bytes bytes;
    bool counts;
    uint32_t s2, s3;  // locations
  };
  // Code 99: word = index << 2 | last << 1 | final; 4-byte destination.
  const Bytes v99 = {99,
                     0x00, 0x03, 0, 0, 0, 7,                          // s1 @1: a, last, final -> 7
                     0x00, 0x01, 0, 0, 0, 19, 0x00, 0x06, 0, 0, 0, 1,  // s2 @7: a final -> 19; b last -> 1
                     0x00, 0x0a, 0, 0, 0, 0};                          // s3 @19: index 2 = table size
  const Bytes v99_counts = {99,
                            0, 0, 0, 9, 0x00, 0x03, 0, 0, 0, 11,
                            0, 0, 0, 8, 0x00, 0x01, 0, 0, 0, 27, 0x00, 0x06, 0, 0, 0, 1,
                            0, 0, 0, 1, 0x00, 0x0a, 0, 0, 0, 0};
  // Code 100: last byte, final byte, 4-byte index, 4-byte destination.
  const Bytes v100 = {100,
                      1, 1, 0, 0, 0, 0, 0, 0, 0, 11,                                // s1 @1
                      0, 1, 0, 0, 0, 0, 0, 0, 0, 31, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1,  // s2 @11
                      1, 0, 0, 0, 0, 2, 0, 0, 0, 0};                                // s3 @31
  const std::vector<Case> cases = {
      {"99", v99, false, 7, 19}, {"99 with numbers", v99_counts, true, 11, 27}, {"100", v100, false, 11, 31}};
  for (const Case &c : cases) {
    NetPtr net(FromBytes(c.bytes, table, false, 1, c.counts));
    const auto arcs = IteratedArcs(net.get());
    const std::map<uint32_t, std::vector<Arc>> expected = {
        {1, {{a, c.s2, 1}}}, {c.s2, {{a, c.s3, 1}, {b, 1, 0}}}, {c.s3, {}}};
    EXPECT_EQ(arcs, expected) << c.what;
  }
  EXPECT_TRUE(errors_seen.empty());
}

TEST_F(CompactNetTest, CorruptBlocksAreReportedOnceAndEndTheWalk) {
  const uint32_t a = Sym("a");
  struct Case {
    const char *what;
    Bytes bytes;
    bool counts;
    const char *error;
    size_t arcs;  // arcs given before the walk ends
  };
  const std::vector<Case> cases = {
      {"header cut", {0, 0x80}, false, "Corrupt compacted network: a header cut by the end of the block at byte 1.", 0},
      {"header of 6 bytes", {0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, false,
       "Corrupt compacted network: a header of more than 5 bytes at byte 1.", 0},
      {"index beyond 32 bits", {0, 0x9f, 0xff, 0xff, 0xff, 0x7f}, false,
       "Corrupt compacted network: a label index beyond 32 bits at byte 1.", 0},
      {"destination of 6 bytes", {0, 0x20, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, false,
       "Corrupt compacted network: a number of more than 5 bytes at byte 2.", 0},
      {"destination beyond 32 bits", {0, 0x20, 0x9f, 0xff, 0xff, 0xff, 0x7f}, false,
       "Corrupt compacted network: a number beyond 32 bits at byte 2.", 0},
      {"destination cut", {4, 0x20, 0, 0}, false, "Corrupt compacted network: a number cut by the end of the block at byte 2.",
       0},
      {"destination outside", {1, 0x00, 1, 0x20, 9}, false,
       "Corrupt compacted network: a destination outside the block at byte 4.", 1},
      {"path count cut", {0, 0x81}, true, "Corrupt compacted network: a number cut by the end of the block at byte 1.", 0},
      {"99 header cut", {99, 0x00}, false, "Corrupt compacted network: a header cut by the end of the block at byte 1.", 0},
      {"100 destination cut", {100, 1, 0, 0, 0, 0, 0, 0, 0}, false,
       "Corrupt compacted network: a number cut by the end of the block at byte 7.", 0},
      {"empty block", {}, false, "Corrupt compacted network: an empty block at byte 0.", 0},
      {"unknown code", {7, 0x20, 1}, false, "init_compact_net_globals: Bad first byte: 7", 0},
  };
  for (const Case &c : cases) {
    errors_seen.clear();
    NetPtr net(FromBytes(c.bytes, {a}, false, 1, c.counts));
    size_t arcs = 0;
    for (const auto &[location, list] : IteratedArcs(net.get())) arcs += list.size();
    EXPECT_EQ(arcs, c.arcs) << c.what;
    EXPECT_EQ(errors_seen, std::vector<std::string>{c.error}) << c.what;
  }
  // A start outside the block.
  errors_seen.clear();
  NetPtr outside(FromBytes({0, 0x20, 1}, {a}, false, 3));
  EXPECT_TRUE(IteratedArcs(outside.get()).begin()->second.empty());
  EXPECT_EQ(errors_seen, std::vector<std::string>{"Corrupt compacted network: a start state outside the block at byte 3."});
}

TEST_F(CompactNetTest, MillionStateChainsWalkAndNumberInOrder) {
  const uint32_t a = Sym("a");
  NetPtr chain(oracle::Chain(1000000, a));
  compact_test::Encoded encoded = Encode(chain.get(), 4, false);
  ASSERT_NE(encoded.net, nullptr);
  NetPtr net(encoded.net);
  COMP_CONF conf{};
  make_comp_conf(&conf);
  ASSERT_EQ(init_comp_conf_net(&conf, net.get()), 0);
  COMPACT_STATE *start = comp_conf_start_state(&conf);
  start->flags |= 1;
  walk_compact_net_ctx(start->location, &conf);
  uint32_t count;
  COMPACT_STATE *const *states = comp_conf_states(&conf, &count);
  ASSERT_EQ(count, 1000001u);
  // Made in walk order: the chain from the start.
  const STATE *state = chain->start;
  for (uint32_t i = 0; i < count; i++, state = state->arcs != nullptr ? state->arcs->destination : nullptr) {
    ASSERT_EQ(states[i]->number, static_cast<intptr_t>(i));
    ASSERT_EQ(states[i]->location, encoded.location.at(state));
  }
  EXPECT_TRUE(states[count - 1]->flags & COMPACT_STATE_FINAL);
  free_comp_conf(&conf);
}

}  // namespace
