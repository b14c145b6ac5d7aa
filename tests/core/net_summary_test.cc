// Network summaries: memory sizes, the summary line, the start state
// first, and the listing of compacted networks.
#include "core/net_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/context.h"
#include "core/memory.h"
#include "core/network.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"

namespace {

using compact_test::Bytes;
using oracle::NetPtr;
using text_test::errors_seen;

// What the output line buffer writes to standard output, kept here.
std::string printed;
int KeepText(const char *text, FILE *) {
  printed += text;
  return 0;
}
int KeepByte(int byte, FILE *) {
  printed += static_cast<char>(byte);
  return byte;
}

class NetSummaryTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    saved_ = io_hooks;
  }
  void TearDown() override {
    io_hooks = saved_;
    LabelTest::TearDown();
  }
  // What print_compacted_net writes.
  std::string Listing(NETWORK *net) {
    printed.clear();
    io_hooks.fputs_hook = KeepText;
    io_hooks.putc_hook = KeepByte;
    print_compacted_net(net);
    io_hooks = saved_;
    return printed;
  }
  static std::string Summary(NETWORK *net) {
    return text_test::Capture([net](FILE *stream) { print_net_size(stream, net); });
  }

 private:
  IO_HOOKS saved_{};
};

TEST_F(NetSummaryTest, ByteSizes) {
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0 bytes"},        {1000, "1000 bytes"}, {1001, "1.0 Kb"},           {1000000, "1000.0 Kb"},
      {1000001, "1.0 Mb"},   {1000000001, "1.0 Gb"}, {4800000000ULL, "4.8 Gb"}};
  for (const auto &item : cases) {
    const uint64_t size = item.first;
    EXPECT_EQ(text_test::Capture([size](FILE *stream) { print_byte_size(size, stream); }), item.second) << size;
  }
}

TEST_F(NetSummaryTest, SummaryLines) {
  const uint32_t a = Sym("a"), b = Sym("b");
  // Sizes: 16 per state, 12 per arc, 4 per slot of each alphabet's
  // capacity + 16 (the sigma's binary items reach past the highest id).
  NetPtr empty(null_fsm());
  EXPECT_EQ(Summary(empty.get()), "48 bytes. 1 state, 0 arcs, 0 paths.\n");
  NetPtr one_path(oracle::BuildNetwork(2, {1}, {{0, a, 1}}));
  EXPECT_EQ(Summary(one_path.get()), "604 bytes. 2 states, 1 arc, 1 path.\n");
  NetPtr circular(oracle::BuildNetwork(1, {0}, {{0, a, 0}}));
  EXPECT_EQ(Summary(circular.get()), "588 bytes. 1 state, 1 arc, Circular.\n");
  NetPtr two(oracle::BuildNetwork(2, {1}, {{0, a, 1}, {0, b, 1}}));
  EXPECT_EQ(Summary(two.get()), "616 bytes. 2 states, 2 arcs, 2 paths.\n");
  // 32 choices of two: 2^32 paths.
  std::vector<oracle::ArcDef> arcs;
  for (int i = 0; i < 32; i++) arcs.push_back({i, a, i + 1}), arcs.push_back({i, b, i + 1});
  NetPtr wide(oracle::BuildNetwork(33, {32}, arcs));
  EXPECT_EQ(Summary(wide.get()), "1.9 Kb. 33 states, 64 arcs, more than 4294967295 paths.\n");
  // A compacted network: its block's size, no path count.
  compact_test::Encoded encoded = compact_test::Encode(two.get(), 0, false);
  NetPtr compacted(encoded.net);
  EXPECT_EQ(Summary(compacted.get()), "566 bytes. 2 states, 2 arcs. Compacted.\n");
  // A network of another label map gets a second line.
  SYMBOL_MAP *mine = make_symbol_map("Mine", 16);
  NetPtr other_map(null_fsm());
  other_map->label_map = mine;
  EXPECT_EQ(Summary(other_map.get()), "48 bytes. 1 state, 0 arcs, 0 paths.\n Label Map: Mine.\n");
}

// Sizes are summed in 64 bits: dense vectors of 400,000,000 positions on
// three states take 4.8 Gb by the fixed figures (the vectors here are only
// stand-ins: nothing but the size reads them).
TEST_F(NetSummaryTest, SizesPastFourGigabytesDoNotWrap) {
  NETWORK *net = null_fsm();
  add_state_to_net(net);
  add_state_to_net(net);
  sigma_add_to(VECTOR_EPSILON, net->sigma);
  net->vectorized_label_count = 400000000;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state->dense_vector = static_cast<uint32_t *>(vantle_calloc(1, sizeof(uint32_t), "test"));
    state->flags |= STATE_VECTORIZED;
  }
  net->flags |= NET_HAS_ARC_VECTORS;
  NetPtr owned(net);
  EXPECT_EQ(net_memory_size(net), 96ULL + 3ULL * 4ULL * 400000000ULL);
  EXPECT_EQ(Summary(net), "4.8 Gb. 3 states, 0 arcs.\n");
}

TEST_F(NetSummaryTest, StartStateFirstKeepsTheOthersInOrder) {
  NETWORK *net = null_fsm();  // the start is the only state, then the last of the list
  STATE *s1 = add_state_to_net(net), *s2 = add_state_to_net(net);
  NetPtr owned(net);
  ASSERT_EQ(net->states, s2);
  start_state_first(net);
  std::vector<STATE *> order;
  for (STATE *state = net->states; state != nullptr; state = state->next) order.push_back(state);
  EXPECT_EQ(order, (std::vector<STATE *>{net->start, s2, s1}));
  start_state_first(net);
  EXPECT_EQ(net->states, net->start);
  EXPECT_EQ(net->states->next, s2);
}

TEST_F(NetSummaryTest, CompactedNetworksList) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c");
  // Start final; a to s1, b to s2 (final); s1 c to s2; s2 without arcs.
  // The arcs are listed in their order (b first: the builder pushes at the
  // front) and the states numbered as the walk meets them.
  NetPtr source(oracle::BuildNetwork(3, {0, 2}, {{0, a, 1}, {0, b, 2}, {1, c, 2}}));
  for (int code = 0; code <= 4; code++) {
    for (bool counts : {false, true}) {
      NetPtr net(compact_test::Encode(source.get(), code, counts).net);
      ASSERT_NE(net, nullptr);
      EXPECT_EQ(Listing(net.get()), "fs0:  b -> fs1, a -> s2.\nfs1:  (no arcs)\ns2:   c -> fs1.\n")
          << code << counts;
    }
  }
  // The older layout 100, by hand: s0 -a-> s0 (a loop), last.
  NetPtr loop(compact_test::FromBytes({100, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {a}));
  EXPECT_EQ(Listing(loop.get()), "s0:   a -> s0.\n");
  EXPECT_TRUE(errors_seen.empty());
  // A corrupt block: reported once, nothing listed.
  NetPtr corrupt(compact_test::FromBytes({0, 0x00, 3, 0x80}, {a}));
  EXPECT_EQ(Listing(corrupt.get()), "");
  EXPECT_EQ(errors_seen,
            std::vector<std::string>{"Corrupt compacted network: a header cut by the end of the block at byte 3."});
  // Other networks are not listed.
  EXPECT_EQ(Listing(source.get()), "");
}

TEST_F(NetSummaryTest, LongCompactedLinesWrap) {
  std::vector<oracle::ArcDef> arcs;
  for (int i = 0; i < 12; i++) {
    char name[24];
    snprintf(name, sizeof name, "sym%d", i);
    arcs.push_back({0, Sym(name), 1});
  }
  NetPtr source(oracle::BuildNetwork(2, {1}, arcs));
  NetPtr net(compact_test::Encode(source.get(), 1, false).net);
  const std::string listing = Listing(net.get());
  // Each arc is a word "symN -> fs1,"; a line breaks once it has passed
  // column 72, so no line is longer than 72 and one word more.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(listing.substr(start, end - start));
  ASSERT_GE(lines.size(), 3u);
  for (const std::string &line : lines) EXPECT_LE(line.size(), 72u + 14u) << line;
  EXPECT_EQ(lines[0].substr(0, 6), "s0:   ");
  EXPECT_EQ(lines.back(), "fs1:  (no arcs)");
}

TEST_F(NetSummaryTest, MillionStateCompactedChainsList) {
  const uint32_t a = Sym("a");
  NetPtr chain(oracle::Chain(1000000, a));
  NetPtr net(compact_test::Encode(chain.get(), 0, false).net);
  ASSERT_NE(net, nullptr);
  const std::string listing = Listing(net.get());
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 1000001);
  EXPECT_EQ(listing.substr(0, 15), "s0:   a -> s1.\n");
  const std::string end = "s999999: a -> fs1000000.\nfs1000000: (no arcs)\n";
  EXPECT_EQ(listing.substr(listing.size() - end.size()), end);
  EXPECT_TRUE(errors_seen.empty());
}

}  // namespace
