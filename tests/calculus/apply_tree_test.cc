// Results kept in a solution tree: a result reached twice is stored once,
// and the reset of a context vector leaves nothing of the last input.
#include "calculus/apply_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculus/apply.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "tests/calculus/apply_test_util.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::BuildNetwork;
using oracle::NetPtr;

class ApplyTreeTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    fsm_settings.verbose = 0;
  }
};

std::vector<int> answers;
void RecordStore(APPLY_CONTEXT *context) { answers.push_back(store_in_a_tree(context)); }

// The stored results as symbol lists.
std::vector<std::vector<uint32_t>> Stored(const APPLY_CONTEXT *context) {
  std::vector<std::vector<uint32_t>> out;
  const IO_SEQ_TABLE *table = context->output_table;
  for (int32_t i = 0; i < table->count; i++) {
    const LAB_VECTOR *symbols = table->sequences[i]->symbols;
    out.emplace_back(symbols->items, symbols->items + symbols->length);
  }
  return out;
}

// Applying up, x:a, x:0 0:a and y:a: the word a reaches x twice and y
// once. The first x is stored (1), the second is not (0).
TEST_F(ApplyTreeTest, ResultReachedTwiceIsStoredOnce) {
  const uint32_t a = Sym("a"), x = Sym("x"), y = Sym("y");
  NetPtr net(BuildNetwork(4, {1}, {{0, Pair(x, a), 1}, {0, Pair(x, EPSILON), 2}, {2, Pair(EPSILON, a), 1},
                                   {0, Pair(y, a), 1}}));
  NV *nets = make_nv(1);
  nets->nets[0] = net.get();
  APPLY_CONTEXT_VECTOR *vector = create_apply_context_vector(nets, 1, nullptr);
  ASSERT_NE(vector, nullptr);
  APPLY_CONTEXT *context = vector->contexts[0];
  for (int round = 0; round < 2; round++) {
    reset_apply_context_vector(vector);
    answers.clear();
    init_apply_context(context, nullptr);
    context->network = net.get();
    ASSERT_EQ(init_apply_net(context), 0);
    set_apply_input_string(context, "a");
    context->solution_fn = RecordStore;
    apply_to_net(context);
    // BuildNetwork puts each arc in front: y:a first, then x:0 0:a, x:a.
    EXPECT_EQ(answers, (std::vector<int>{1, 1, 0})) << round;
    EXPECT_EQ(Stored(context), (std::vector<std::vector<uint32_t>>{{y}, {x}})) << round;
  }
  // After a reset, nothing of the last input is left.
  reset_apply_context_vector(vector);
  EXPECT_EQ(context->output_table->count, 0);
  ASSERT_NE(context->solution_tree, nullptr);
  EXPECT_EQ(context->solution_tree->arcs, nullptr);
  EXPECT_FALSE(final_state_p(context->solution_tree));
  free_apply_context_vector(vector);
  free_nv_only(nets);
}

// A result of no symbols (the empty output) is stored once too.
TEST_F(ApplyTreeTest, EmptyResult) {
  const uint32_t a = Sym("a");
  NetPtr net(BuildNetwork(3, {1}, {{0, Pair(EPSILON, a), 1}, {0, Pair(EPSILON, a), 2}, {2, EPSILON, 1}}));
  apply_test::ContextPtr context = apply_test::MakeContext(1);
  answers.clear();
  context->network = net.get();
  ASSERT_EQ(init_apply_net(context.get()), 0);
  set_apply_input_string(context.get(), "a");
  context->solution_fn = RecordStore;
  apply_to_net(context.get());
  EXPECT_EQ(answers, (std::vector<int>{1, 0}));
  EXPECT_EQ(Stored(context.get()), (std::vector<std::vector<uint32_t>>{{}}));
}

}  // namespace
