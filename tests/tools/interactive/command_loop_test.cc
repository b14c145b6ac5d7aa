// The regular-expression commands of kelvo at the level the transcripts
// cannot reach: the name a network gets with name-nets ON, and the stack
// primitives they push onto.
#include <gtest/gtest.h>

#include <string>

#include "core/memory.h"
#include "core/network.h"
#include "core/props.h"
#include "tests/tools/interactive/scanner_test_util.h"
#include "tools/interactive/command_loop.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/stack_table.h"

namespace {

std::string NetworkName(NETWORK *net) {
  OBJECT *value = get_prop_value(net, NETWORKNAME);
  if (value == nullptr || value->value.string == nullptr) return "";
  char *text = fat_to_utf8(value->value.string, nullptr);
  std::string name(text);
  vantle_free(text);
  return name;
}

// With name-nets ON the taken name is cut at 79 characters; a short name
// is kept whole; with name-nets OFF nothing is named.
TEST_F(CommandScannerTest, NetworkNamesAreCutAt79Characters) {
  iy_state.running_e = 1;
  const std::string long_name(300, 'N');
  struct Case {
    int name_nets;
    std::string name, expected;
  };
  for (const Case &c : {Case{1, long_name, long_name.substr(0, 79)}, Case{1, "Short", "Short"},
                        Case{0, "Short", ""}}) {
    SCOPED_TRACE(c.name.size());
    fsm_settings.name_nets = c.name_nets;
    IY_SOURCE *previous = OpenString("a b;\n");
    ASSERT_NE(previous, nullptr);
    iy_read_regex(&fsm_context, c.name.c_str(), 1);
    iy_close_source(previous, &string_source_);
    ASSERT_EQ(iy_stack_size(), 1);
    NETWORK *net = iy_pop();
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(NetworkName(net), c.expected);
    free_network(net);
  }
  iy_state.running_e = 0;
  EXPECT_EQ(iy_stack_size(), 0);
}

// The stack keeps its top at position 0, frees an emptied vector and says
// why a position cannot be reached.
TEST_F(CommandScannerTest, StackPrimitives) {
  fsm_settings.verbose = 1;
  NETWORK *first = make_network();
  NETWORK *second = make_network();
  iy_push(nullptr);
  EXPECT_EQ(iy_stack_size(), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(iy_check_stack(0), 0);
  EXPECT_EQ(iy_pop(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Stack is empty.\nStack is empty.\n");
  testing::internal::CaptureStdout();
  iy_push(first);
  iy_push(second);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(iy_stack_size(), 2);
  testing::internal::CaptureStderr();
  EXPECT_EQ(iy_check_stack(2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't access net 2. Stack has 2 nets.\n");
  EXPECT_EQ(iy_check_stack(1), 1);
  EXPECT_EQ(iy_pop(), second);
  EXPECT_EQ(iy_pop(), first);
  EXPECT_EQ(iy_state.current_stack->nets, nullptr);
  free_network(first);
  free_network(second);
  iy_release_stacks();
}

}  // namespace
