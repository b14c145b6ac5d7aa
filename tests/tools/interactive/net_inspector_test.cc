// kelvo's network inspector at the level the transcripts cannot see: the
// visit marks and the label map it leaves behind, and its refusals.
#include <gtest/gtest.h>

#include <string>

#include "calculus/vectorize.h"
#include "compilers/regex_input.h"
#include "core/label_map.h"
#include "core/network.h"
#include "tests/tools/interactive/scanner_test_util.h"
#include "tools/interactive/net_inspector.h"

namespace {

std::string answers;
size_t answer_at = 0;
int NextAnswerByte() { return answer_at < answers.size() ? static_cast<unsigned char>(answers[answer_at++]) : EOF; }

std::string Inspect(NETWORK *net, const std::string &typed) {
  answers = typed;
  answer_at = 0;
  int (*saved)(void) = io_hooks.getchar_hook;
  io_hooks.getchar_hook = NextAnswerByte;
  testing::internal::CaptureStdout();
  inspect_net(net);
  std::string out = testing::internal::GetCapturedStdout();
  io_hooks.getchar_hook = saved;
  return out;
}

// Input that ends deep in a walk around a loop: every visit mark is back
// at 0, the map that was current is current again, and a second walk
// sees the same levels.
TEST_F(CommandScannerTest, InspectorLeavesMarksAndMapAsTheyWere) {
  NETWORK *net = compile_regex_string("[a b]*;");
  ASSERT_NE(net, nullptr);
  SYMBOL_MAP *other = make_symbol_map("INSPECTOR_TEST_MAP", 16);
  ASSERT_EQ(set_label_map(other), 0);
  for (int round = 0; round < 2; round++) {
    const std::string out = Inspect(net, "1\n1\n1\n" + std::string(200, '7') + "\n");
    EXPECT_NE(out.find("a b --> Level 3 (= 1) (final)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("a b a --> Level 4 (= 2)\n"), std::string::npos) << out;
    const size_t range = out.find("Arc names range from 1 to 1\n");
    EXPECT_NE(range, std::string::npos);
    EXPECT_EQ(out.find("Arc names range", range + 1), std::string::npos) << "a long answer is one answer";
    EXPECT_EQ(LABEL_MAP, other);
    for (STATE *s = net->states; s != nullptr; s = s->next) EXPECT_EQ(state_visit_mark(s), 0);
  }
  set_label_map(DEFAULT_MAP);
  free_network(net);
}

TEST_F(CommandScannerTest, InspectorRefusesAVectorizedNet) {
  NETWORK *net = compile_regex_string("[a | b | c] d;");
  ASSERT_NE(net, nullptr);
  ASSERT_GT(vectorize_net(net, 1), 0);
  ASSERT_NE(net->flags & NET_HAS_ARC_VECTORS, 0u);
  warnings_seen.clear();
  EXPECT_EQ(Inspect(net, "1\n"), "");
  EXPECT_EQ(warnings_seen, (Strings{"Sorry. Cannot inspect vectorized net."}));
  EXPECT_EQ(answer_at, 0u) << "nothing is read";
  free_network(net);
}

}  // namespace
