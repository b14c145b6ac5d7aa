/*
 * Checks that initialize_vantle() hands back the shared fsm_context with UTF-8 encodings, a
 * default label map and refusing file hooks in place. It then repeats the set-up calls and counts
 * maps and heaps by name on the global lists, so that a second copy would show. Last, it stamps a
 * network with the library version.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/label_map.h"
#include "core/network.h"
#include "core/props.h"
#include "core/startup.h"
#include "library/startup.h"
#include "tests/core/prop_test_util.h"

namespace {

int count_maps_named(const char *name) {
  int count = 0;
  for (SYMBOL_MAP *map = ATTRIBUTE_MAP; map != nullptr; map = map->next) count += strcmp(map->name, name) == 0;
  return count;
}

int count_heaps_named(const char *name) {
  int count = 0;
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next) count += strcmp(heap->name, name) == 0;
  return count;
}

TEST(StartupTest, PreparesTheLibraryOnceAndStampsTheCoreVersion) {
  FSM_CONTEXT *context = initialize_vantle();
  EXPECT_EQ(context, &fsm_context);
  EXPECT_EQ(context->in_encoding, CHAR_ENC_UTF_8);
  EXPECT_EQ(context->out_encoding, CHAR_ENC_UTF_8);
  EXPECT_EQ(fsm_settings.char_encoding, 2);
  ASSERT_NE(LABEL_MAP, nullptr);
  EXPECT_EQ(LABEL_MAP, DEFAULT_MAP);
  EXPECT_STREQ(LABEL_MAP->name, "Default");
  EXPECT_GT(LABEL_MAP->builtin_count, BOUNDARY_SYMBOL);
  EXPECT_NE(NETWORKNAME, nullptr);
  EXPECT_GT(earliest_file_date, 0);
  EXPECT_EQ(file_format_hooks.readers[0], refuse_network_reader);
  EXPECT_EQ(file_format_hooks.writers[3], refuse_network_writer);

  // Taken after the first call and compared later, so the test does not depend on how many there
  // are to begin with.
  int defaults = count_maps_named("Default");
  int state_heaps = count_heaps_named("States");
  SYMBOL_MAP *map = DEFAULT_MAP;
  initialize_vantle();
  init_fsm_memory();
  EXPECT_EQ(count_maps_named("Default"), defaults);
  EXPECT_EQ(count_heaps_named("States"), state_heaps);
  EXPECT_EQ(DEFAULT_MAP, map);

  prop_test::NetPtr net(null_fsm());
  ASSERT_EQ(mark_version(net.get()), 0);
  auto pairs = prop_test::ToolVersions(net.get());
  ASSERT_EQ(pairs.size(), 2u);
  // The core's entry is the second pair; the first is not checked here.
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"libvantle", "2.25.11"}));
}

}  // namespace
