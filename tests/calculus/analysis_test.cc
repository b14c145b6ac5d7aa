#include "calculus/analysis.h"

#include <gtest/gtest.h>

#include "calculus/predicates.h"
#include "core/net_vector.h"
#include "core/network.h"

namespace {

// The refusal frees what it is given, each network once, and nothing else.
TEST(CompactedNvError, FreesEachGivenNetworkOnceAndEmptiesTheSlots) {
  NETWORK *owned = null_fsm();
  NETWORK *kept = null_fsm();
  NV *nets = make_nv(3);
  nets->nets[0] = owned;
  nets->nets[2] = owned;  // the same network twice: freed once
  NETWORK *result = compacted_nv_error(nets, "union");
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(null_fsm_p(result));
  for (int32_t i = 0; i < nets->len; ++i) EXPECT_EQ(nets->nets[i], nullptr);
  free_nv_only(nets);
  free_network(result);
  result = compacted_nv_error(nullptr, "concatenation");  // copy 1: nothing owned
  EXPECT_TRUE(null_fsm_p(result));
  EXPECT_TRUE(null_fsm_p(kept));  // untouched, still usable
  free_network(result);
  free_network(kept);
}

}  // namespace
