// The tokenize program's algorithms on tokenizers that no file can carry
// to the program: compacted ones get their states back and tokenize as
// the networks they were made from.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/context.h"
#include "core/network.h"
#include "formats/regex_input.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/text_test_util.h"
#include "tools/tokenize/tokenize_internal.h"

namespace {

// Letters copied, a blank becomes the boundary, "." gets a boundary
// inserted after it, any other character is copied through OTHER: the
// start state has enough arcs to be vectorized.
const char *kTokenizer =
    "[ [a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z] "
    "| \"\\n\":\" \" | \".\" \"\\n\":0 "
    "| [? - [a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z] "
    "- \" \" - \".\"] ]*";

class TokenizeTest : public text_test::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    SetEncoding(CHAR_ENC_ISO_8859_1);
    fsm_settings.verbose = 0;
    TOKENIZE_STATUS = 0;
  }
  void TearDown() override {
    free_output_writer();
    TextTest::TearDown();
  }

  // What the tokenizer writes for the text, as tokenize would.
  static std::string Run(NETWORK *tokenizer, bool nondet, bool no_vectors, const std::string &text) {
    FILE *in = tmpfile();
    FILE *out = tmpfile();
    EXPECT_TRUE(in != nullptr && out != nullptr);
    if (in == nullptr || out == nullptr) return {};
    fwrite(text.data(), 1, text.size(), in);
    rewind(in);
    if (nondet)
      tokenize_nondet(tokenizer, in, out, no_vectors ? 1 : 0, "\n");
    else
      tokenize_det(tokenizer, in, out, no_vectors ? 1 : 0, "\n");
    set_output_stream(nullptr);
    std::string written;
    rewind(out);
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, out)) > 0;) written.append(buffer, got);
    fclose(in);
    fclose(out);
    return written;
  }
};

TEST_F(TokenizeTest, CompactedTokenizerTokenizesAsItsSource) {
  const std::string text = "Hello big World. Zz 12 y\xE9s.";
  struct Mode {
    const char *name;
    bool nondet;
    bool no_vectors;
  };
  for (const Mode mode : {Mode{"vectors", false, false}, Mode{"lists", false, true}, Mode{"-n", true, false}}) {
    SCOPED_TRACE(mode.name);
    NETWORK *source = compile_regex_string(kTokenizer);
    ASSERT_NE(source, nullptr);
    NETWORK *fresh = compile_regex_string(kTokenizer);
    const std::string expected = Run(fresh, mode.nondet, mode.no_vectors, text);
    free_network(fresh);
    EXPECT_EQ(expected, "Hello\nbig\nWorld.\n\nZz\n12\ny\xE9s.\n");
    compact_test::Encoded encoded = compact_test::Encode(source, 0, false);
    free_network(source);
    ASSERT_NE(encoded.net, nullptr);
    ASSERT_TRUE(encoded.net->flags & NET_COMPACTED);
    EXPECT_EQ(Run(encoded.net, mode.nondet, mode.no_vectors, text), expected);
    EXPECT_FALSE(encoded.net->flags & NET_COMPACTED);
    EXPECT_EQ(TOKENIZE_STATUS, 0);
    free_network(encoded.net);
  }
}

}  // namespace
