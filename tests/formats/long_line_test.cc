// A comment line of some megabytes before the text of each reader of the
// formats: the reader skips it whole (its buffer grows and each refill
// within the line reads more) and reads what follows, with the line
// counted once.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "compilers/lexicon.h"
#include "compilers/regex_input.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/prop_text.h"
#include "formats/prolog.h"
#include "tests/core/label_test_util.h"
#include "tests/formats/temp_dir.h"

namespace {

class LongLineTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    SetEncoding(CHAR_ENC_UTF_8);
    fsm_settings.verbose = 0;
  }
};

// The network read from the open file, null when there is none.
using Reader = std::function<NETWORK *(FILE *file, const std::string &path)>;

TEST_F(LongLineTest, AReaderSkipsALongCommentLineAndReadsWhatFollows) {
  struct Case {
    const char *reader;
    char comment;
    const char *after;
    int arcs;  // of the network read
    Reader read;
  };
  const Case cases[] = {
      {"lexicon", '!', "LEXICON Root\ncat # ;\n", 3,
       [](FILE *file, const std::string &) {
         int64_t lines = 0;
         NETWORK *net = network_from_lexicon_file(file, &lines);
         EXPECT_EQ(lines, 3);
         return net;
       }},
      {"regex", '#', "a b ;\n", 2, [](FILE *, const std::string &path) { return regex_file_to_net(path.c_str()); }},
      {"prolog", '#', "network(n).\narc(n, 0, 1, \"a\").\nfinal(n, 1).\n", 1,
       [](FILE *file, const std::string &) {
         int lines = 0;
         NV *nets = networks_from_prolog_file(file, &lines);
         EXPECT_EQ(lines, 4);
         NETWORK *net = nullptr;
         if (nets != nullptr && nets->len == 1) {
           net = nets->nets[0];
           nets->nets[0] = nullptr;
         }
         if (nets != nullptr) free_nv_and_nets(nets);
         return net;
       }},
      {"properties", '#', "NAME: \"n\"\nEND;\n", 0,
       [](FILE *file, const std::string &) {
         NETWORK *net = null_fsm();
         EXPECT_EQ(read_net_properties(file, net), 0);
         EXPECT_EQ(read_net_properties_line_count(), 3);
         EXPECT_NE(net->props, nullptr);
         return net;
       }},
  };
  TempDir dir("long_line");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reader);
    std::string text(1, c.comment);
    text.append(2 * 1024 * 1024, 'x');
    text += "\n";
    text += c.after;
    const std::string path = dir.Write(c.reader, text);
    FILE *file = fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    testing::internal::CaptureStdout();
    NETWORK *net = c.read(file, path);
    const std::string out = testing::internal::GetCapturedStdout();
    fclose(file);
    EXPECT_EQ(out, "");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->num_arcs, c.arcs);
    free_network(net);
  }
}

}  // namespace
