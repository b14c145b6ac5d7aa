// The release of all library memory: nothing is left behind (the heap
// list, the label maps), a new start-up makes everything again and works,
// and the two listings that go with it. A program of its own: the release
// takes down the whole library, which the other tests share.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "calculus/vectorize.h"
#include "calculus/words.h"
#include "compilers/lexicon.h"
#include "compilers/regex_input.h"
#include "core/alph.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/props.h"
#include "formats/definitions.h"
#include "library/release.h"
#include "library/startup.h"

namespace {

// What a function prints on standard output.
template <typename F>
std::string printed(F f) {
  testing::internal::CaptureStdout();
  f();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

NETWORK *compile_lexicon(const char *text) {
  FILE *file = tmpfile();
  fputs(text, file);
  rewind(file);
  NETWORK *net = network_from_lexicon_file(file, nullptr);
  fclose(file);
  return net;
}

TEST(LibraryRelease, RightAfterStartUpFreesEverythingQuietly) {
  initialize_vantle();
  testing::internal::CaptureStderr();
  std::string out = printed([] {
    free_library_memory();
    free_global_context(&fsm_context);
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(first_heap(), nullptr);
  EXPECT_EQ(LABEL_MAP, nullptr);
  EXPECT_EQ(DEFAULT_MAP, nullptr);
}

// Each round starts the library, compiles a lexicon with an expression
// entry and a definition, and releases everything again.
TEST(LibraryRelease, StartsAgainAndCompiles) {
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    initialize_vantle();
    fsm_settings.verbose = 0;
    NETWORK *net = compile_lexicon(
        "Multichar_Symbols +N\nDefinitions\nV = a | e ;\nLEXICON Root\ncat N ;\n<d V g> N ;\nLEXICON N\n+N:0 # ;\n");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->arity, 2);
    NETWORK *expr = compile_regex_string("[x y]+ ;");
    ASSERT_NE(expr, nullptr);
    free_network(expr);
    free_network(net);
    free_library_memory();
    free_global_context(&fsm_context);
    EXPECT_EQ(first_heap(), nullptr);
  }
}

int64_t live_cells(const char *name) {
  for (const HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
    if (std::string(heap->name) == name) return heap->live;
  return -1;
}

// A program's end: networks freed before the heaps leave their state and
// arc cells to the heaps when those own nothing else, and are freed
// whole otherwise (a vector of a dense state is its own block; a defined
// network is undefined first, with the same warning as free_network).
// The heaps go next; the leak check of sanitizer builds finds anything
// left behind.
TEST(LibraryRelease, NetworksFreedBeforeTheHeapsLeaveNothingBehind) {
  initialize_vantle();
  fsm_settings.verbose = 0;
  NETWORK *plain = compile_regex_string("[a b c]+ d ;");
  ASSERT_NE(plain, nullptr);
  add_networkname_prop("plain", plain);
  NETWORK *dense = null_fsm();
  STATE *middle = add_state_to_net(dense);
  STATE *end = add_state_to_net(dense);
  end->flags |= STATE_FINAL;
  add_arc_to_state(dense, dense->start, VECTOR_EPSILON, middle);
  add_arc_to_state(dense, middle, 7, end);
  ASSERT_EQ(vectorize_dense_states_of_net(dense, 1), 1);
  NETWORK *defined = compile_regex_string("x y ;");
  ASSERT_NE(defined, nullptr);
  uint32_t name = NO_LABEL;
  intern_thin_symbol(&name, "Defined");
  ASSERT_EQ(define_net(name, defined, 0), 0);

  const int64_t states = live_cells("States");
  const int64_t networks = live_cells("Networks");
  free_network_before_heaps(plain);
  EXPECT_EQ(live_cells("States"), states);  // left to the heap
  EXPECT_EQ(live_cells("Networks"), networks - 1);
  free_network_before_heaps(dense);
  EXPECT_EQ(live_cells("States"), states - 3);
  testing::internal::CaptureStderr();
  const std::string out = printed([&] { free_network_before_heaps(defined); });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE((out + err).find("Undefined 'Defined' because the network got deleted."), std::string::npos) << out << err;
  EXPECT_EQ(get_net_definition(name), nullptr);
  free_library_memory();
  free_global_context(&fsm_context);
  EXPECT_EQ(first_heap(), nullptr);
}

class Listings : public testing::Test {
 protected:
  void SetUp() override {
    initialize_vantle();
    intern_thin_symbol(&a_, "a");
    intern_thin_symbol(&b_, "b");
    intern_thin_symbol(&c_, "c");
    intern_label_pair(b_, c_, &bc_);
  }
  void TearDown() override {
    free_library_memory();
    free_global_context(&fsm_context);
  }
  uint32_t a_ = 0, b_ = 0, c_ = 0, bc_ = 0;
};

TEST_F(Listings, SortedAlphabetPutsEpsilonFirstAndEndsWithItsSize) {
  ALPH *alph = make_alph(ALPH_LABEL_FORM, 3);
  alph->items[0] = bc_;
  alph->items[1] = a_;
  alph->items[2] = EPSILON;
  EXPECT_EQ(printed([&] { print_sorted_alph(stdout, alph); }), "0 a b:c\nSize: 3, Label Map: Default\n");
  free_alph(alph);
}

TEST_F(Listings, LabelTableBracesSymbolsButNotPairs) {
  const std::string out = printed([] { print_label_table(stdout); });
  EXPECT_EQ(out.rfind("NOTE:  \nFor atomic labels, the printing format is:\n   id{'symbol_name}(has label data) For "
                      "tuple labels, the printing format is:\n   id<upper_symbol_name:lower_symbol_name>(has label "
                      "data)   0. {'0'}\n",
                      0),
            0u);
  char pair_line[32];
  snprintf(pair_line, sizeof pair_line, "\n%3u. b:c\n", bc_);
  EXPECT_NE(out.find(pair_line), std::string::npos) << out;
  char symbol_line[32];
  snprintf(symbol_line, sizeof symbol_line, "\n%3u. {'a'}\n", a_);
  EXPECT_NE(out.find(symbol_line), std::string::npos);
}

}  // namespace
