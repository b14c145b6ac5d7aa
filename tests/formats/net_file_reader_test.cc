// Loading binary network files: hand-assembled records, round trips of
// networks through the test encoder, and damaged files of every kind.
#include "formats/net_file_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/props.h"
#include "formats/definitions.h"
#include "tests/calculus/oracle.h"
#include "tests/formats/net_file_test_util.h"

namespace {

using namespace net_file_test;
using oracle::ArcDef;
using oracle::BuildNetwork;
using oracle::ClaimsHold;
using oracle::NetPtr;
using oracle::SameLanguage;

class NetFileReaderTest : public NetFileTest {
 protected:
  // The arcs of a loaded network as (from, label, to, to final), states
  // numbered in list order.
  static std::vector<std::tuple<int, uint32_t, int, bool>> Arcs(const NETWORK *net) {
    std::vector<const STATE *> states;
    for (const STATE *s = net->states; s != nullptr; s = s->next) states.push_back(s);
    auto number = [&](const STATE *s) {
      for (size_t i = 0; i < states.size(); i++)
        if (states[i] == s) return static_cast<int>(i);
      return -1;
    };
    std::vector<std::tuple<int, uint32_t, int, bool>> arcs;
    for (size_t i = 0; i < states.size(); i++)
      for (const ARC *a = states[i]->arcs; a != nullptr; a = a->next)
        arcs.emplace_back(static_cast<int>(i), arc_label(a), number(a->destination), final_state_p(a->destination));
    return arcs;
  }
};

TEST_F(NetFileReaderTest, RoundTripOfRandomNetworks) {
  std::mt19937 random(7);
  const std::vector<uint32_t> labels = oracle::MakeLabels(4, 3, true);
  for (int round = 0; round < 60; round++) {
    NetPtr net(oracle::RandomSizedNetwork(random, labels, {8, 16, 0.1, 0.3}));
    for (int type : {19, 21}) {
      NvPtr nv = Load(EncodeNetworks({net.get()}, type));
      ASSERT_NE(nv, nullptr) << "round " << round;
      ASSERT_EQ(nv->len, 1);
      EXPECT_TRUE(SameLanguage(net.get(), nv->nets[0], 5)) << "round " << round << " type " << type;
      EXPECT_TRUE(ClaimsHold(nv->nets[0])) << "round " << round;
    }
  }
  EXPECT_TRUE(text_test::errors_seen.empty());
}

}  // namespace
