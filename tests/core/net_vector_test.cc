/*
 * Checks the growable vectors of network pointers (NV) and the fixed group of six such vectors
 * (NVV), above all who owns what after each call. The fixture makes four networks that the tests
 * share, so tests using them release only the vector, with free_nv_only, and TearDown frees the
 * networks. Calls that free networks are given ones made on the spot. Contents turns a vector into
 * a std::vector, so that order, length and null slots are compared at once.
 */
#include "core/net_vector.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/network.h"
#include "tests/core/label_test_util.h"

namespace {

using label_test::LabelTest;
using text_test::errors_seen;

using Nets = std::vector<NETWORK *>;

Nets Contents(const NV *nv) { return Nets(nv->nets, nv->nets + nv->len); }

// Relies on make_nv(n) setting len to n with n slots to fill. For an empty list nets is null and
// the loop does not run.
NV *VectorOf(const Nets &nets) {
  NV *nv = make_nv(static_cast<int32_t>(nets.size()));
  for (size_t i = 0; i < nets.size(); i++) nv->nets[i] = nets[i];
  return nv;
}

class NetVectorTest : public LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    for (NETWORK *&net : nets_) net = make_network();
  }
  void TearDown() override {
    for (NETWORK *net : nets_) free_network(net);
    LabelTest::TearDown();
  }
  NETWORK *nets_[4];
  // These are bound to the slots before SetUp fills them; being references, they read the pointer
  // stored there later. nets_ has to be declared first.
  NETWORK *const &a = nets_[0], *const &b = nets_[1], *const &c = nets_[2], *const &d = nets_[3];
};

TEST_F(NetVectorTest, MakePushAndExpand) {
  NV *nv = make_nv(0);
  EXPECT_EQ(nv->len, 0);
  EXPECT_EQ(nv->nets, nullptr);
  nv_push_back(nv, a);
  nv_push_back(nv, b);
  nv_push_front(nv, c);
  EXPECT_EQ(Contents(nv), (Nets{c, a, b}));
  // Adds two null slots that count in len, 3 + 2 = 5, so the hundred pushes below go after them
  // and end at index 104.
  expand_nv(2, nv);
  EXPECT_EQ(Contents(nv), (Nets{c, a, b, nullptr, nullptr}));
  for (int i = 0; i < 100; i++) nv_push_back(nv, d);
  EXPECT_EQ(nv->len, 105);
  EXPECT_EQ(nv->nets[104], d);
  free_nv_only(nv);

  NV *one = net_to_nv(a);
  EXPECT_EQ(Contents(one), Nets{a});
  free_nv_only(one);

  NVV *nvv = make_nvv();
  EXPECT_EQ(nvv->len, 6);
  for (int i = 0; i < 6; i++) EXPECT_EQ(nvv->nvs[i], nullptr);
  free_nvv_and_nets(nvv);
}

TEST_F(NetVectorTest, Extract) {
  NV *nv = VectorOf({a, b, c});
  EXPECT_EQ(nv_extract(3, nv), nullptr);
  EXPECT_EQ(nv_extract(-1, nv), nullptr);
  ASSERT_EQ(errors_seen.size(), 2u);
  EXPECT_EQ(errors_seen[0], "nv_extract: position 3 out of range (vector has 3 items)");
  EXPECT_EQ(Contents(nv), (Nets{a, b, c}));

  EXPECT_EQ(nv_extract(0, nv), a);
  EXPECT_EQ(Contents(nv), (Nets{b, c}));
  EXPECT_EQ(nv->nets[2], nullptr);  // the freed last slot is cleared
  // Taking out position 0 moved c from 2 to 1.
  EXPECT_EQ(nv_extract(1, nv), c);
  EXPECT_EQ(Contents(nv), Nets{b});
  free_nv_only(nv);
}

TEST_F(NetVectorTest, Reverse) {
  const std::vector<std::pair<Nets, Nets>> cases = {
      {{}, {}}, {{a}, {a}}, {{a, b}, {b, a}}, {{a, b, c}, {c, b, a}}, {{a, b, c, d}, {d, c, b, a}}};
  for (const auto &[given, want] : cases) {
    NV *nv = VectorOf(given);
    EXPECT_EQ(nv_reverse(nv), nv);
    EXPECT_EQ(Contents(nv), want);
    free_nv_only(nv);
  }
  EXPECT_EQ(nv_reverse(nullptr), nullptr);
}

TEST_F(NetVectorTest, Append) {
  NV *to = VectorOf({a});
  // The first vector is used up: its nets move over and the vector is released, so it is not freed
  // here.
  EXPECT_EQ(nv_append(VectorOf({b, c}), to), to);
  EXPECT_EQ(Contents(to), (Nets{a, b, c}));
  EXPECT_EQ(nv_append(make_nv(0), to), to);  // a vector without nets is only released
  EXPECT_EQ(nv_append(nullptr, to), to);
  EXPECT_EQ(Contents(to), (Nets{a, b, c}));
  EXPECT_EQ(nv_append(to, to), to);  // onto itself: doubled, nothing released
  EXPECT_EQ(Contents(to), (Nets{a, b, c, a, b, c}));
  free_nv_only(to);

  NV *from = VectorOf({d});
  // Without a target the source itself comes back, still alive, hence the single release below.
  EXPECT_EQ(nv_append(from, nullptr), from);
  EXPECT_EQ(nv_append(nullptr, nullptr), nullptr);
  free_nv_only(from);
}

TEST_F(NetVectorTest, RemoveDuplicates) {
  struct Case {
    Nets given;
    bool same;
    Nets want;
  };
  // Only a repeated network leads to a new vector, which keeps first occurrences in order and
  // drops nulls. Repeated nulls alone are no duplicates: the same vector comes back with them in
  // place.
  const std::vector<Case> cases = {
      {{a, b, a, c}, false, {a, b, c}},
      {{c, c, c}, false, {c}},
      {{d, nullptr, a, d, nullptr, b, a}, false, {d, a, b}},
      {{a, b, c}, true, {a, b, c}},
      {{a, nullptr, nullptr, b}, true, {a, nullptr, nullptr, b}},
      {{}, true, {}},
  };
  for (const Case &test : cases) {
    NV *nv = VectorOf(test.given);
    NV *result = nv_remove_duplicates(nv);
    EXPECT_EQ(result == nv, test.same);
    EXPECT_EQ(Contents(result), test.want);
    EXPECT_EQ(Contents(nv), test.given);
    // The result may be nv itself, which must not be freed twice.
    if (result != nv) free_nv_only(result);
    free_nv_only(nv);
  }
}

TEST_F(NetVectorTest, FreeingNets) {
  NV *nv = VectorOf({make_network(), nullptr, make_network()});
  // Frees the networks but keeps the three slots, now null, so the next call has only the vector
  // left to release.
  free_nv_nets(nv);
  EXPECT_EQ(Contents(nv), (Nets{nullptr, nullptr, nullptr}));
  free_nv_and_nets(nv);

  NVV *nvv = make_nvv();
  nvv->nvs[0] = VectorOf({make_network()});
  nvv->nvs[5] = VectorOf({make_network(), make_network()});
  free_nvv_and_nets(nvv);
  free_nv_and_nets(nullptr);
  free_nvv_and_nets(nullptr);
  free_nv_only(nullptr);
  free_nv_nets(nullptr);
}

}  // namespace
