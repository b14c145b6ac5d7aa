// kelvo's adaptors where the transcripts cannot reach: the commands never
// make a network with shared arc lists (the expression compiler
// un-optimizes, and nothing of the shell shares arcs), so "sort net" on one
// is driven here.
#include "tools/interactive/operation_adaptors.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calculus/optimize.h"
#include "compilers/regex_input.h"
#include "core/label_map.h"
#include "core/network.h"
#include "tests/core/shape_net_util.h"
#include "tests/tools/interactive/scanner_test_util.h"

namespace {

// What fn writes on standard output.
template <typename Fn>
std::string StandardOutput(Fn fn) {
  fflush(stdout);
  FILE *capture = tmpfile();
  const int saved = dup(fileno(stdout));
  dup2(fileno(capture), fileno(stdout));
  fn();
  fflush(stdout);
  dup2(saved, fileno(stdout));
  close(saved);
  std::string text;
  rewind(capture);
  for (int c = fgetc(capture); c != EOF; c = fgetc(capture)) text += static_cast<char>(c);
  fclose(capture);
  return text;
}

std::vector<uint32_t> Labels(const STATE *state) {
  std::vector<uint32_t> out;
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) out.push_back(arc_label(arc));
  return out;
}

// A network whose arc lists are shared is handed back as it was, after the
// refusal; the same network unshared gets its arcs sorted.
TEST_F(CommandScannerTest, SortNetRefusesSharedArcLists) {
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(intern_utf8_symbol(&a, "a"), 0);
  ASSERT_EQ(intern_utf8_symbol(&b, "b"), 0);
  ASSERT_EQ(intern_utf8_symbol(&c, "c"), 0);
  std::vector<STATE *> s;
  // The start state's list (c, b) continues with that of state 2 (a).
  NETWORK *net = shape_net::BuildShape(
      {{false, {{c, 1}, {b, 1}, {ALTCHAIN_SYMBOL, 2}}}, {true, {}}, {false, {{a, 1}}}}, &s);
  ASSERT_EQ(SHARE_make_shared_arclists(net), net);
  ASSERT_TRUE(net->flags & NET_SHARED_ARC_LISTS);
  const std::vector<uint32_t> before = Labels(net->start);
  NETWORK *result = nullptr;
  EXPECT_EQ(StandardOutput([&] { result = iy_sort_net(net, 1, 0, nullptr); }),
            "Cannot reorder arcs when arcs are shared.\n");
  EXPECT_EQ(result, net);
  EXPECT_EQ(Labels(net->start), before);
  free_network(net);

  NETWORK *plain = shape_net::BuildShape({{false, {{c, 1}, {b, 1}, {a, 1}}}, {true, {}}}, &s);
  EXPECT_EQ(StandardOutput([&] { result = iy_sort_net(plain, 1, 0, nullptr); }), "");
  EXPECT_EQ(result, plain);
  EXPECT_EQ(Labels(plain->start), (std::vector<uint32_t>{a, b, c}));
  free_network(plain);
}

// Copy 1 keeps the operand as it was; copy 0 hands it over (the leak
// checker of the sanitizer build sees one that is not freed). A refused
// compile-replace gives the operand back under either copy.
TEST_F(CommandScannerTest, AdaptorsHonourTheCopyArgument) {
  using Adaptor = NETWORK *(*)(NETWORK *, int, int, FSM_CONTEXT *);
  struct Case {
    const char *name;
    Adaptor adaptor;
    int arcs;  // of the result
  };
  for (const Case &c : {Case{"label net", iy_label_net, 2}, Case{"sigma net", iy_sigma_net, 3},
                        Case{"compact sigma", iy_compact_sigma, 2}}) {
    SCOPED_TRACE(c.name);
    NETWORK *net = compile_regex_string("a b:c;");
    ASSERT_NE(net, nullptr);
    NETWORK *kept = c.adaptor(net, 1, 0, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, net);
    EXPECT_EQ(net->num_arcs, 2);
    EXPECT_EQ(kept->num_arcs, c.arcs);
    free_network(kept);
    NETWORK *given = c.adaptor(net, 0, 0, nullptr);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->num_arcs, c.arcs);
    free_network(given);
  }
  fsm_settings.quit_on_fail = 0;  // the refusal is an error
  for (int copy : {1, 0}) {
    NETWORK *net = compile_regex_string("a b;");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(iy_compile_replace(net, copy, 0, nullptr), net) << copy;
    free_network(net);
  }
}

}  // namespace
