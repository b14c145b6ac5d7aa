// Laws of apply on small random networks without OTHER or flags, against
// the test-only evaluator: every input of up to four symbols gives its
// image up and down; arc lists, compacted arcs, arc vectors (of the
// determinised network) and a reduced label set give the same outputs;
// breadth-first and depth-first cascades give the same multiset as
// applying the networks one after another, and the depth-first total
// counts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/apply.h"
#include "calculus/determinize.h"
#include "calculus/labelset.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/label_names.h"
#include "core/net_vector.h"
#include "tests/calculus/apply_test_util.h"
#include "tests/calculus/oracle.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/label_test_util.h"

namespace {

using apply_test::Apply;
using oracle::NetPtr;
using Lines = std::vector<std::string>;

// Saves the global settings and puts them back, so that changes made here do not reach other
// tests. With print_space at 0 the symbols of an output are written without blanks, as Text writes
// them.
class ApplyLawsTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    saved_ = fsm_settings;
    fsm_settings.verbose = 0;
    fsm_settings.print_space = 0;
  }
  void TearDown() override {
    fsm_settings = saved_;
    LabelTest::TearDown();
  }
  FSM_SETTINGS saved_;
};

// The text of a word of one-character symbols.
std::string Text(const oracle::Word &word) {
  std::string text;
  char buffer[16];
  for (uint32_t id : word) {
    const int n = copy_symbol_name(buffer, id, sizeof buffer, 0, 1);
    // A symbol whose name cannot be copied (n of 0 or less) adds nothing; the test avoids turning
    // a negative n into a huge size.
    text.append(buffer, static_cast<size_t>(n > 0 ? n : 0));
  }
  return text;
}

// Every string of up to max_length symbols over the names.
std::vector<std::string> Inputs(const std::vector<std::string> &names, int max_length) {
  std::vector<std::string> inputs{""};
  // The list is its own queue: each string short enough is extended by every name, and the new
  // strings are visited later. An index is used because push_back may move the elements. Length is
  // counted in bytes, so the names must be one byte long. Three names and length 4 give 1 + 3 + 9
  // + 27 + 81 = 121 strings.
  for (size_t from = 0; from < inputs.size(); from++) {
    if (inputs[from].size() >= static_cast<size_t>(max_length)) continue;
    for (const std::string &name : names) inputs.push_back(inputs[from] + name);
  }
  return inputs;
}

// Drops repeated lines, for comparing with a relation in which the number of paths to an output
// does not matter.
std::set<std::string> AsSet(const Lines &lines) { return {lines.begin(), lines.end()}; }

// Keeps repeated lines, so that two results agree only if each output occurs equally often in
// both.
Lines Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Lets the texts of an output table be compared with the unspaced words; the symbols used here
// contain no blank.
std::string NoBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

TEST_F(ApplyLawsTest, ImagesAndStorageForms) {
  const std::vector<uint32_t> labels = oracle::MakeLabels(3, 3);
  const std::vector<std::string> inputs = Inputs({"a", "b", "c"}, 4);
  // A fixed seed gives the same networks on every run, so a failing round can be repeated.
  std::mt19937 random(1515);
  oracle::RandomShape shape;
  shape.states = 5;
  shape.arcs = 11;
  shape.epsilon_share = 0.15;
  for (int round = 0; round < 40; round++) {
    NetPtr net(oracle::RandomNetwork(random, labels, shape));
    // The limit equals the longest input; a smaller one could leave the expected images of
    // four-symbol inputs incomplete.
    const oracle::Language relation = oracle::Enumerate(net.get(), 4);
    NetPtr compacted(compact_test::Encode(net.get(), 0, false).net);
    NetPtr reduced(copy_fsm(net.get()));
    // Works in place, hence the copy: the arc lists of net itself are still needed for the
    // comparisons below.
    reduce_label_set(reduced.get());
    NetPtr vectors(determinize_fsm(net.get(), 1));
    ASSERT_FALSE(oracle::HasNondeterminism(vectors.get()));
    apply_test::Vectorize(vectors.get());
    for (const std::string &input : inputs) {
      SCOPED_TRACE("round " + std::to_string(round) + " input \"" + input + "\"");
      std::set<std::string> up, down;
      for (const oracle::StringPair &pair : relation) {
        // Up takes the input as the lower word and gives upper words; down is the reverse.
        if (Text(pair.lower) == input) up.insert(Text(pair.upper));
        if (Text(pair.upper) == input) down.insert(Text(pair.lower));
      }
      const Lines got_up = Apply(net.get(), 1, input);
      EXPECT_EQ(AsSet(got_up), up);
      EXPECT_EQ(AsSet(Apply(net.get(), 0, input)), down);
      // The same paths, read from other storage.
      EXPECT_EQ(Sorted(Apply(compacted.get(), 1, input)), Sorted(got_up));
      // Reducing the labels keeps the paths, so even the number of equal outputs must match.
      // Determinizing may merge paths, so the vectors below are compared as sets only.
      EXPECT_EQ(Sorted(Apply(reduced.get(), 1, input)), Sorted(got_up));
      // The same relation.
      EXPECT_EQ(AsSet(Apply(vectors.get(), 1, input)), up);
      EXPECT_EQ(AsSet(Apply(vectors.get(), 0, input)), down);
    }
  }
}

TEST_F(ApplyLawsTest, CascadesAgreeWithOneNetworkAfterAnother) {
  const std::vector<uint32_t> labels = oracle::MakeLabels(3, 3);
  const std::vector<std::string> inputs = Inputs({"a", "b", "c"}, 3);
  std::mt19937 random(1516);
  oracle::RandomShape shape;
  shape.states = 4;
  shape.arcs = 9;
  shape.epsilon_share = 0.1;
  for (int round = 0; round < 24; round++) {
    // Rounds alternate between cascades of two and of three networks.
    const int count = 2 + round % 2;
    NV *nv = make_nv(count);
    for (int i = 0; i < count; i++) nv->nets[i] = oracle::RandomNetwork(random, labels, shape);
    for (int direction : {1, 0}) {
      for (const std::string &input : inputs) {
        SCOPED_TRACE("round " + std::to_string(round) + " direction " + std::to_string(direction) + " input \"" +
                     input + "\"");
        Lines expected{input};
        for (int step = 0; step < count; step++) {
          // Up starts at the last network and down at the first: with three networks the order is
          // 2, 1, 0 for up and 0, 1, 2 for down.
          NETWORK *net = nv->nets[direction ? count - 1 - step : step];
          Lines next;
          // Equal words are not merged between steps. A word that was reached twice is applied
          // twice, so the expected list counts paths through the whole cascade.
          for (const std::string &word : expected) {
            const Lines outputs = Apply(net, direction, word);
            next.insert(next.end(), outputs.begin(), outputs.end());
          }
          expected.swap(next);
        }
        expected = Sorted(expected);
        apply_test::ContextPtr bf = apply_test::MakeContext(direction);
        bf->net_vector = nv;
        EXPECT_EQ(apply_nv_breadth_first(bf.get(), input.c_str(), nullptr), 0);
        Lines breadth;
        for (const std::string &text : apply_test::TableTexts(bf->output_table)) breadth.push_back(NoBlanks(text));
        EXPECT_EQ(Sorted(breadth), expected);
        apply_test::ContextPtr df = apply_test::MakeContext(direction);
        df->net_vector = nv;
        const int total = apply_nv_depth_first(input.c_str(), df.get(), nullptr);
        // The total counts solutions with repeats, not different outputs.
        EXPECT_EQ(total, static_cast<int>(expected.size()));
        Lines depth;
        // Contexts stand in the order of application, so the last one holds the final outputs in
        // either direction.
        APPLY_CONTEXT *last = df->context_vector->contexts[count - 1];
        for (const std::string &text : apply_test::TableTexts(last->output_table)) depth.push_back(NoBlanks(text));
        EXPECT_EQ(Sorted(depth), expected);
      }
    }
    // Freed only here, because both directions and every input share the vector; the contexts that
    // pointed to it are gone by now.
    free_nv_and_nets(nv);
  }
}

}  // namespace
