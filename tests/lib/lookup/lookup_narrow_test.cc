// Narrow copies made from a network's states: the same search results
// whether the states lie in one run of cells in list order (a network read
// from a file, numbered by address) or not (numbered through their client
// words), with cycles (arcs back to states on the walk's path), states the
// start does not reach (arcs among them) and vectorized states.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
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
#include "lib/lookup/narrow/internal/lookup_narrow_arcs.h"
#include "lib/lookup/lookup_program.h"
#include "lib/lookup/narrow/lookup_narrow.h"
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

// The offsets of states that arcs lead back to, kept while a copy is read
// by the low bits of the states' numbers, packed or in the table of
// numbers and offsets, as the copy's destinations and state count allow,
// in more entries for copies of more states: the offset of a state just
// kept is found, and no offset is found for a state but the one kept for
// it, never for a state not kept (an empty slot, or one that a state whose
// number shares its low bits holds), up to the highest offset and state
// number of the copy. Copies of three bytes and up to some 4 million
// states pack them, none of four does.
TEST(NarrowKnownOffsetsTest, AnOffsetIsFoundOnlyForItsOwnState) {
  using lookup_narrow::KnownOffsets;
  struct Case {
    uint32_t width;
    uint32_t states;
    int packs;  // 1 or 0 where the form is settled, -1 where either holds
  };
  const Case cases[] = {{3, 1, 1},       {3, 90000, 1},          {3, 200000, 1},           {3, 343249, 1},
                        {3, 4000000, 1}, {3, (0xffu << 14) + 1, -1}, {3, 0x100u << 14, -1}, {3, (1u << 24) - 1, -1},
                        {4, 1, 0},       {4, 100000, 0},         {4, 600000, 0},           {4, 1u << 28, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << ", states " << c.states);
    const bool packed = KnownOffsets::packs(c.width, c.states);
    if (c.packs >= 0) {
      EXPECT_EQ(packed, c.packs == 1);
    }
    KnownOffsets known;
    known.start(packed, c.states);
    auto find = [&](uint32_t s, uint32_t *at) { return packed ? known.find<true>(s, at) : known.find<false>(s, at); };
    const uint32_t top = c.states - 1;
    const uint32_t highest = c.width == 3 ? 0xffffffu : 0xfffffff0u;
    // The states kept: the highest number and those that share its low
    // bits (2^13 and more apart), the lowest and others, some twice.
    std::map<uint32_t, uint32_t> kept;
    std::vector<uint32_t> order = {top, 0, 1};
    for (const uint32_t apart : {1u << 13, 1u << 14, 3u << 13, 1u << 15, 1u << 16, 3u << 15, 1u << 17, 1u << 20, 1u << 26})
      order.insert(order.end(), {top - apart, apart, 1 + apart});
    order.insert(order.end(), {top, 1});
    std::erase_if(order, [top](uint32_t s) { return s > top; });
    uint32_t at = 0;
    for (const uint32_t s : order) EXPECT_FALSE(find(s, &at)) << "state " << s << " found, none kept";
    for (size_t i = 0; i < order.size(); i++) {
      const uint32_t s = order[i], offset = i == 0 ? highest : highest - 7 * static_cast<uint32_t>(i);
      if (packed)
        known.keep<true>(s, offset);
      else
        known.keep<false>(s, offset);
      kept[s] = offset;
      ASSERT_TRUE(find(s, &at)) << "state " << s;
      EXPECT_EQ(at, offset) << "state " << s;
    }
    // Every state kept or near one: found with its own offset, or not.
    for (const auto &[s, offset] : kept) {
      for (const uint32_t near : {s, s + 1, s - 1, s + (1u << 13), s + (1u << 14), s - (1u << 14), s + (1u << 15),
                                  s - (1u << 16), s + (1u << 17)}) {
        if (near > top || !find(near, &at)) continue;
        ASSERT_TRUE(kept.count(near)) << "state " << near << " found, never kept";
        EXPECT_EQ(at, kept[near]) << "state " << near;
      }
    }
  }
}

}  // namespace
