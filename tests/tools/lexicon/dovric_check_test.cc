// dovric's path matcher on what the transcripts cannot reach: compacted
// networks (from the test encoder and hand-made fixed-layout blocks, whole
// and corrupt), the flag register after an aborted search, and check-all's
// refusal of networks that are not in standard storage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculus/vectorize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/flags.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/parse_table.h"
#include "tests/calculus/label_paths.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"
#include "tests/core/test_support.h"
#include "tools/lexicon/dovric.h"
#include "tools/lexicon/dovric_check.h"

namespace {

using label_paths::Graph;
using text_test::errors_seen;
using text_test::warnings_seen;

struct Lookup {
  int found;
  std::string printed;
};

class DovricCheckTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    set_dovric_switch(SW_OBEY_FLAGS, 1);
  }
  void TearDown() override {
    for (NETWORK *net : made) free_network(net);
    for (PARSE_TABLE *table : tables) free_parse_table(table);
    LabelTest::TearDown();
  }
  NETWORK *Keep(NETWORK *net) {
    made.push_back(net);
    return net;
  }
  // The table of the symbols of reference, so that a compacted network is
  // read with the same split as its source.
  Lookup Run(NETWORK *net, NETWORK *reference, const char *text, int input_side) {
    update_match_tables();
    PARSE_TABLE *table = create_parse_table(reference, nullptr, input_side);
    tables.push_back(table);
    Lookup result{};
    result.printed = CapturedStdout([&] { result.found = lookup_string(net, text, table, input_side, 1 - input_side); });
    return result;
  }
  std::vector<NETWORK *> made;
  std::vector<PARSE_TABLE *> tables;
};

// A network and the inputs to look up in it, both ways.
struct MatchCase {
  const char *name;
  int states;
  std::vector<label_paths::Arc> arcs;
  std::vector<int> finals;
  std::vector<const char *> inputs;
};

const std::vector<MatchCase> &MatchCases() {
  static const std::vector<MatchCase> cases = {
      {"two paths, one output", 3, {{0, "a:x", 1}, {0, "a:y", 2}, {1, "b", 2}, {2, "b:0", 2}}, {2},
       {"a", "ab", "abb", "b", ""}},
      {"epsilon arcs on either side", 4, {{0, "0:x", 1}, {1, "a", 2}, {2, "b:0", 3}, {0, "c", 3}}, {0, 3},
       {"", "ab", "c", "a"}},
      {"a final start and a loop", 2, {{0, "a", 0}, {0, "b:c", 1}, {1, "c:b", 1}}, {0, 1},
       {"", "aab", "ac", "abcc"}},
  };
  return cases;
}

// Every encoding of the test encoder is matched as its source: the same
// lines, in the same order, and the same count.
TEST_F(DovricCheckTest, CompactedBlocksMatchAsTheirSource) {
  for (const MatchCase &c : MatchCases()) {
    NETWORK *source = Keep(Graph(c.states, c.arcs, c.finals));
    for (int code = 0; code <= 4; code++) {
      for (bool counts : {false, true}) {
        compact_test::Encoded encoded = compact_test::Encode(source, code, counts);
        if (counts && encoded.net == nullptr) continue;  // path counts need an acyclic network
        ASSERT_NE(encoded.net, nullptr) << c.name << " code " << code;
        Keep(encoded.net);
        for (const char *input : c.inputs) {
          for (int side : {UPPER, LOWER}) {
            const Lookup want = Run(source, source, input, side);
            const Lookup got = Run(encoded.net, source, input, side);
            EXPECT_EQ(got.found, want.found) << c.name << " code " << code << " '" << input << "' side " << side;
            EXPECT_EQ(got.printed, want.printed) << c.name << " code " << code << " '" << input << "'";
          }
        }
      }
    }
  }
  EXPECT_TRUE(errors_seen.empty());
}

// The fixed layouts: 'c' (a two-byte header word, bit 0 final, bit 1 last,
// the label index above them, then a four-byte destination) and 'd' (last
// and final bytes, a four-byte label index, a four-byte destination),
// numbers most significant byte first, destinations offsets from the
// block's start. Flag diacritics are ordinary symbols there.
TEST_F(DovricCheckTest, FixedLayoutBlocks) {
  const uint32_t a = Sym("a"), b = Sym("b"), flag = Sym("@P.X.v@");
  const uint32_t ab = Pair(a, b);
  auto c_arc = [](compact_test::Bytes &out, uint32_t index, bool final, bool last, uint32_t to) {
    compact_test::PutFixed(out, index << 2 | (last ? 2 : 0) | (final ? 1 : 0), 2);
    compact_test::PutFixed(out, to, 4);
  };
  auto d_arc = [](compact_test::Bytes &out, uint32_t index, bool final, bool last, uint32_t to) {
    out.push_back(last ? 1 : 0);
    out.push_back(final ? 1 : 0);
    compact_test::PutFixed(out, index, 4);
    compact_test::PutFixed(out, to, 4);
  };
  // State 1: a:b to state 2, flag to state 2; state 2: a to state 3 (final,
  // no arcs: an index beyond the table).
  for (char code : {'c', 'd'}) {
    auto arc = code == 'c' ? c_arc : d_arc;
    const uint32_t width = code == 'c' ? 6 : 10;
    compact_test::Bytes block{static_cast<unsigned char>(code)};
    const uint32_t s2 = 1 + 2 * width, s3 = s2 + width;
    arc(block, 0, false, false, s2);
    arc(block, 1, false, true, s2);
    arc(block, 2, true, true, s3);
    arc(block, 3, false, true, 0);
    NETWORK *net = Keep(compact_test::FromBytes(block, {ab, flag, a}));
    net->sigma = sigma_add_to(a, net->sigma);
    NETWORK *reference = Keep(Graph(2, {{0, "a:b", 1}, {0, "a", 1}}, {1}));
    const struct {
      const char *input;
      int side;
      Lookup want;
    } cases[] = {
        {"aa", UPPER, {1, "ba\n"}},
        {"ba", LOWER, {1, "aa\n"}},
        {"a", UPPER, {0, ""}},  // the flag arc reads a flag symbol, not nothing
        {"b", UPPER, {0, ""}},
    };
    for (const auto &k : cases) {
      const Lookup got = Run(net, reference, k.input, k.side);
      EXPECT_EQ(got.found, k.want.found) << code << " '" << k.input << "'";
      EXPECT_EQ(got.printed, k.want.printed) << code << " '" << k.input << "'";
    }
  }
  EXPECT_TRUE(errors_seen.empty());
}

// Destinations read from outside the block: an offset beyond the block, a
// record cut by the block's end. The search ends with an error after the
// paths it found, and nothing past the block is read (the block is an
// exact-size allocation, so the sanitizers see any such read).
TEST_F(DovricCheckTest, CorruptBlocksEndTheSearch) {
  const uint32_t a = Sym("a");
  NETWORK *reference = Keep(Graph(2, {{0, "a", 1}}, {1}));
  const struct {
    const char *name;
    compact_test::Bytes block;
  } cases[] = {
      {"code 4, destination beyond the block", {4, 0x20 | 0x40, 0, 0, 0x10, 0}},
      {"code 0, destination beyond the block", {0, 0x20 | 0x40, 0x7f}},
      {"code 2, destination cut", {2, 0x20 | 0x40, 0}},
      {"'c', destination beyond the block", {'c', 0, 3, 0x7f, 0, 0, 0}},
      {"'c', destination cut", {'c', 0, 3, 0, 0}},
      {"'d', destination beyond the block", {'d', 1, 1, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}},
      {"'d', label index cut", {'d', 1, 1, 0, 0}},
  };
  for (const auto &c : cases) {
    errors_seen.clear();
    NETWORK *net = Keep(compact_test::FromBytes(c.block, {a}));
    const Lookup got = Run(net, reference, "a", UPPER);
    EXPECT_EQ(got.printed, "") << c.name;
    EXPECT_LE(got.found, 0) << c.name;
    EXPECT_EQ(errors_seen.size(), 1u) << c.name;
  }
}

// An input-free flag loop reaches the depth limit: one warning, and every
// slot the search changed is put back, so a later search starts clean.
TEST_F(DovricCheckTest, AbortedSearchPutsFlagSlotsBack) {
  NETWORK *net = Keep(Graph(3, {{0, "@D.X@", 2}, {0, "@P.X.v@", 1}, {1, "@U.Y.w@", 0}, {1, "a", 2}}, {2}));
  // After @D.X@ the arcs loop for ever; nothing is found before the limit.
  const Lookup aborted = Run(net, net, "a", UPPER);
  EXPECT_EQ(aborted.found, 0);
  ASSERT_EQ(warnings_seen.size(), 1u);
  EXPECT_NE(warnings_seen[0].find("Recursion exceeds limit (10000)"), std::string::npos);
  ASSERT_NE(net->flag_register, nullptr);
  for (int32_t i = 0; i < net->flag_register->len; i++) EXPECT_EQ(net->flag_register->items[i], 0u) << i;
  // @D.X@ needs X unset: it is, so the empty input has its path before
  // the loop ends the search again.
  const Lookup clean = Run(net, net, "", UPPER);
  EXPECT_EQ(clean.found, 1);
  EXPECT_EQ(clean.printed, "");
}

// check-all walks arc lists: a compacted or vectorized SOURCE or RESULT is
// refused, with an error and nothing else printed; lookup refuses a
// vectorized network.
TEST_F(DovricCheckTest, CheckAllRefusesOtherStorage) {
  NETWORK *plain = Keep(Graph(2, {{0, "a", 1}}, {1}));
  NETWORK *compacted = Keep(compact_test::Encode(plain, 1, false).net);
  NETWORK *vectorized = Keep(Graph(2, {{0, "a", 1}, {0, "b", 1}}, {1}));
  NV *holder = make_nv(1);
  holder->nets[0] = vectorized;
  {
    vantle::SettingsScope dense;
    dense.set(vectorize_n_setting, set_vectorize_n_setting, 1);
    vectorize_rule_nets(holder);
  }
  free_nv_only(holder);
  ASSERT_TRUE(vectorized->flags & NET_HAS_ARC_VECTORS);
  const struct {
    NETWORK *source;
    NETWORK *result;
  } cases[] = {{compacted, plain}, {plain, compacted}, {vectorized, plain}, {plain, vectorized}};
  const int quit_on_fail = dovric_state.switches().quit_on_fail;
  vantle::SettingsScope library;
  library.save(&FSM_SETTINGS::quit_on_fail);
  set_dovric_switch(SW_QUIT_ON_FAIL, 0);
  for (const auto &c : cases) {
    dovric_state.source.net = c.source;
    dovric_state.result.net = c.result;
    testing::internal::CaptureStderr();
    const std::string out = CapturedStdout([] { do_check_command(DV_CHECK_ALL, "check-all"); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("not compacted or vectorized"), std::string::npos) << err;
  }
  dovric_state.source.net = dovric_state.result.net = nullptr;
  set_dovric_switch(SW_QUIT_ON_FAIL, quit_on_fail);
  testing::internal::CaptureStderr();
  const Lookup refused = Run(vectorized, plain, "a", UPPER);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(refused.found, -1);
}

}  // namespace
