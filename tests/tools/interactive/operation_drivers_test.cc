// kelvo's queries at the level the transcripts cannot reach: which label
// map is current around a universality test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "compilers/regex_input.h"
#include "core/label_map.h"
#include "core/network.h"
#include "tests/tools/interactive/scanner_test_util.h"
#include "tools/interactive/operation_drivers.h"

namespace {

std::string Query(NETWORK *net, int code) {
  FILE *out = tmpfile();
  iy_print_or_test_net(net, code, out);
  std::string text;
  rewind(out);
  for (int c = fgetc(out); c != EOF; c = fgetc(out)) text += static_cast<char>(c);
  fclose(out);
  return text;
}

// The lower-side test runs under the network's own label map and makes
// the map that was current before current again, whatever the verdict.
TEST_F(CommandScannerTest, LowerUniversalRestoresTheLabelMap) {
  NETWORK *universal = compile_regex_string("[a .x. ?*];");
  NETWORK *bounded = compile_regex_string("a:b;");
  ASSERT_NE(universal, nullptr);
  ASSERT_NE(bounded, nullptr);
  ASSERT_EQ(universal->label_map, DEFAULT_MAP);
  SYMBOL_MAP *other = make_symbol_map("OTHER_TEST_MAP", 64);
  struct Case {
    NETWORK *net;
    const char *verdict;
  };
  for (const Case &c : {Case{universal, "1 (1 = TRUE, 0 = FALSE)\n"}, Case{bounded, "0 (1 = TRUE, 0 = FALSE)\n"}}) {
    ASSERT_EQ(set_label_map(other), 0);
    EXPECT_EQ(Query(c.net, IY_TEST_LOWER_UNIVERSAL), c.verdict);
    EXPECT_EQ(LABEL_MAP, other);
    set_label_map(DEFAULT_MAP);
  }
  free_network(universal);
  free_network(bounded);
}

}  // namespace
