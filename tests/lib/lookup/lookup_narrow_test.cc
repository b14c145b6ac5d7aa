// Narrow copies made from a network's states: the same search results
// whether the states lie in one run of cells in list order (a network read
// from a file, numbered by address) or not (numbered through their client
// words), with cycles (arcs back to states on the walk's path), states the
// start does not reach (arcs among them) and vectorized states.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "calculus/determinize.h"
#include "core/copy.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_writer.h"
#include "formats/net_file_reader.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_narrow_arcs.h"
#include "lib/lookup/lookup_program.h"
#include "tests/calculus/oracle.h"
#include "tests/lib/lookup/lookup_engine_steps.h"
#include "tests/lib/lookup/lookup_run_fixture.h"

namespace {

using Ids = lookup_cases::ResultIds;

class NarrowCopyTest : public lookup_cases::LookupRunTest {
 protected:
  void TearDown() override {
    Release();
    lookup_force_search_in_place(false);
    LookupRunTest::TearDown();
  }
  static void Release() { lookup_cases::ReleaseNetworks(); }
  // Takes the network; prepares it alone in one strategy for the
  // depth-first search, as the lookup program does.
  static void Prepare(NETWORK *net, const char *flags) {
    LEXNETS = make_nv(1);
    LEXNETS->nets[0] = net;
    STRATEGIES = make_nvv();
    STRATEGIES->len = 1;
    STRATEGIES->nvs[0] = make_nv(1);
    STRATEGIES->nvs[0]->nets[0] = net;
    const char *argv[] = {"lookup", "-flags", flags};
    set_lookup_flags(3, const_cast<char **>(argv));
    LOOKUP_ALGORITHM = LOOKUP_DEPTH_FIRST;
    lookup_cases::PrepareNetworks(lookup_cases::CollectResult);
  }
  static std::vector<Ids> Lookup(const std::string &word) {
    lookup_cases::PutWord(word);
    lookup_input_and_write_result_quarrin();
    return lookup_cases::CollectedResults();
  }
  // The network (taken) saved and read back: its states in one run.
  static NETWORK *ReadBack(NETWORK *net) {
    const std::string path = lookup_cases::SavedToTempFile(net, "lookup_narrow");
    EXPECT_FALSE(path.empty());
    NV *read = networks_from_file(nullptr, path.c_str());
    unlink(path.c_str());
    EXPECT_TRUE(read != nullptr && read->len == 1);
    NETWORK *back = read->nets[0];
    read->nets[0] = nullptr;
    free_nv_and_nets(read);
    return back;
  }
};

// The state list in reverse: no longer in address order.
void ReverseStates(NETWORK *net) {
  STATE *reversed = nullptr;
  for (STATE *s = net->states; s != nullptr;) {
    STATE *next = s->next;
    s->next = reversed;
    reversed = s;
    s = next;
  }
  net->states = reversed;
}

TEST_F(NarrowCopyTest, CopiesOfStatesInARunAndOutOfOrderSearchAsTheNetwork) {
  std::mt19937 random(1907);
  std::vector<uint32_t> labels;
  for (uint32_t c = 'a'; c <= 'p'; c++) labels.push_back(c);
  labels.push_back(label_pair_id('y', 'q'));
  std::vector<std::string> words{""};
  for (size_t i = 0; i < words.size() && words[i].size() < 4; i++)
    for (char c : {'a', 'b', 'c', 'd', 'q'}) words.push_back(words[i] + c);
  const char *forms[] = {"read back", "read back, list reversed", "as made"};
  int copies = 0, tries = 0;
  for (int round = 0; round < 24; round++) {
    const char *flags = round % 2 == 0 ? "" : "v3";
    oracle::RandomShape shape;
    shape.states = 3 + static_cast<int>(random() % 10);
    shape.arcs = 8 + static_cast<int>(random() % 50);
    shape.epsilon_share = 0;
    NETWORK *made = determinize_fsm(oracle::RandomNetwork(random, labels, shape), 0);
    // States the start does not reach, with arcs among them and into the
    // states it reaches.
    STATE *lone = add_state_to_net(made), *other = add_state_to_net(made);
    add_arc_to_state(made, lone, 'a', other);
    add_arc_to_state(made, other, 'b', lone);
    add_arc_to_state(made, other, 'c', made->start);
    for (int form = 0; form < 3; form++) {
      SCOPED_TRACE(std::string(forms[form]) + " flags '" + flags + "' round " + std::to_string(round));
      NETWORK *net = form == 2 ? made : ReadBack(copy_fsm(made));
      if (form == 1) ReverseStates(net);
      Prepare(net, flags);
      tries++;
      copies += network_narrow_p(net) ? 1 : 0;
      for (const std::string &word : words) {
        const std::vector<Ids> narrow = Lookup(word);
        lookup_force_search_in_place(true);
        const std::vector<Ids> in_place = Lookup(word);
        lookup_force_search_in_place(false);
        ASSERT_EQ(narrow, in_place) << "word '" << word << "'";
      }
      Release();
    }
  }
  EXPECT_GT(copies, tries * 3 / 4);
}

// An arc into another network's states: no copy, whether the states are
// numbered by address or through their client words.
TEST_F(NarrowCopyTest, ArcIntoAnotherNetworkLeavesNoCopy) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "list reversed" : "in a run");
    NETWORK *made = null_fsm();
    STATE *middle = add_state_to_net(made), *end = add_state_to_net(made);
    end->flags |= STATE_FINAL;
    add_arc_to_state(made, made->start, 'a', middle);
    add_arc_to_state(made, middle, 'b', end);
    NETWORK *net = ReadBack(made);
    NETWORK *other = ReadBack(copy_fsm(net));
    if (reversed) ReverseStates(net);
    Prepare(copy_fsm(net), "");
    EXPECT_TRUE(network_narrow_p(LEXNETS->nets[0]));
    Release();
    net->start->arcs->destination->arcs->destination = other->states->next;
    Prepare(net, "");
    EXPECT_FALSE(network_narrow_p(net));
    Release();
    free_network(other);
  }
}

// The rank of an arc's label from the first byte of its header and its
// last (the first again for an index below 16): indices of one and of two
// bytes, under any finality and last-arc bits; no rank for an index the
// network has not, a second byte of bit 7 set, an index past 255, nor for a
// byte that starts no arc, whatever the byte after it.
TEST(NarrowLabelCodesTest, RanksOfLabelsOfOneAndTwoBytes) {
  using lookup_narrow::kMaxLabels;
  uint8_t index_of[kMaxLabels];
  for (uint32_t i = 0; i < kMaxLabels; i++) index_of[i] = static_cast<uint8_t>(255 - i);
  struct Case {
    uint32_t labels, first, last, rank;
  };
  const Case cases[] = {
      {200, 0x45, 0x45, 255 - 5},          {200, 0x75, 0x75, 255 - 5},     {200, 0x4F, 0x4F, 255 - 15},
      {200, 0xC0, 0x12, 255 - 18},         {200, 0xF1, 0x05, 255 - 133},   {200, 0xC1, 0x47, 255 - 199},
      {200, 0xC1, 0x48, kMaxLabels},       {200, 0xC0, 0x85, kMaxLabels},  {200, 0xC2, 0x05, kMaxLabels},
      {200, 0x85, 0x45, kMaxLabels},       {200, 0x05, 0x05, kMaxLabels},  {200, 0xB0, 0x45, kMaxLabels},
      {10, 0x4C, 0x4C, kMaxLabels},        {10, 0x49, 0x49, 255 - 9},      {10, 0xC0, 0x0A, kMaxLabels},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "labels " << c.labels << " bytes " << std::hex << c.first << " " << c.last);
    const lookup_narrow::LabelCodes codes(index_of, c.labels);
    EXPECT_EQ(codes.rank(c.first, c.last), c.rank);
  }
}

}  // namespace
