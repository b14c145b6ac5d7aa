// The shared internal tools against standard containers.
#include "core/support.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

namespace {

TEST(ToolkitTest, OpenSetMatchesStdSet) {
  struct Key {
    uint32_t label;
    uint32_t state;
  };
  std::mt19937 random(7);
  vantle::OpenSet<uint64_t> set("TEST");
  std::set<uint64_t> reference;
  for (int round = 0; round < 3; round++) {
    for (int i = 0; i < 20000; i++) {
      const uint64_t key = random() % 5000;
      ASSERT_EQ(set.insert(key), reference.insert(key).second);
    }
    for (uint64_t key = 0; key < 6000; key++) ASSERT_EQ(set.contains(key), reference.count(key) == 1);
    ASSERT_EQ(set.size(), reference.size());
    size_t visited = 0;
    set.for_each([&](uint64_t key) { visited += reference.count(key); });
    ASSERT_EQ(visited, reference.size());
    set.clear();
    reference.clear();
    ASSERT_FALSE(set.contains(0));
  }
  vantle::OpenSet<Key> pairs("TEST");
  EXPECT_TRUE(pairs.insert({1, 2}));
  EXPECT_FALSE(pairs.insert({1, 2}));
  EXPECT_TRUE(pairs.contains({1, 2}));
  EXPECT_FALSE(pairs.contains({2, 1}));
}

TEST(ToolkitTest, OpenMapMatchesStdMap) {
  std::mt19937 random(5);
  // Key ranges whose tables stay small and whose tables grow past 2 MiB
  // (mapped on their own), each cleared and filled again.
  for (const uint32_t range : {9000u, 100000u}) {
    SCOPED_TRACE(range);
    vantle::OpenMap<uint32_t, uint64_t> map("TEST");
    std::map<uint32_t, uint64_t> reference;
    for (int round = 0; round < 2; round++) {
      for (uint32_t i = 0; i < range / 3 * 10; i++) {
        const uint32_t key = random() % range;
        ASSERT_EQ(map.insert(key, i), reference.emplace(key, i).second);
      }
      for (uint32_t key = 0; key < range + 1000; key++) {
        const uint64_t *found = map.find(key);
        const auto it = reference.find(key);
        ASSERT_EQ(found != nullptr, it != reference.end());
        if (found != nullptr) {
          ASSERT_EQ(*found, it->second);
        }
      }
      ASSERT_EQ(map.size(), reference.size());
      map.clear();
      reference.clear();
      ASSERT_EQ(map.find(1), nullptr);
      ASSERT_EQ(map.find(0), nullptr);  // the key of zero bytes is kept apart and forgotten too
      ASSERT_EQ(map.size(), 0u);
    }
  }
  // Keys partly of zero bytes are ordinary keys; the key all of zero bytes
  // keeps its first value like any other.
  struct Pair {
    const void *a;
    const void *b;
  };
  vantle::OpenMap<Pair, int> pairs("TEST");
  int x = 0;
  const Pair keys[] = {{nullptr, nullptr}, {nullptr, &x}, {&x, nullptr}, {&x, &x}};
  for (int i = 0; i < 4; i++) EXPECT_TRUE(pairs.insert(keys[i], i));
  for (int i = 0; i < 4; i++) {
    EXPECT_FALSE(pairs.insert(keys[i], 9));
    ASSERT_NE(pairs.find(keys[i]), nullptr);
    EXPECT_EQ(*pairs.find(keys[i]), i);
  }
  EXPECT_EQ(pairs.size(), 4u);
}

TEST(ToolkitTest, StampedTableClearsInConstantTimeAndGrows) {
  vantle::StampedTable<int32_t> table("TEST");
  std::map<uint32_t, int32_t> reference;
  std::mt19937 random(11);
  for (int step = 0; step < 50000; step++) {
    const uint32_t key = random() % (step < 25000 ? 100 : 100000);
    switch (random() % 10) {
      case 0:
        table.clear();
        reference.clear();
        break;
      case 1:
        table.erase(key);
        reference.erase(key);
        break;
      case 2:
        ASSERT_EQ(table.insert(key, step), reference.emplace(key, step).second);
        break;
      default:
        table.set(key, step);
        reference[key] = step;
    }
    const int32_t *found = table.find(key);
    const auto it = reference.find(key);
    ASSERT_EQ(found != nullptr, it != reference.end());
    if (found != nullptr) {
      ASSERT_EQ(*found, it->second);
    }
  }
  // A key far beyond the table is absent; looking it up must not grow the table.
  EXPECT_FALSE(table.contains(123456789));
  EXPECT_EQ(table.find(123456789), nullptr);
  EXPECT_EQ(table.at(100001, -5), -5);
}

TEST(ToolkitTest, PodArrayGrowsAndCovers) {
  vantle::PodArray<uint32_t> array("TEST");
  for (uint32_t i = 0; i < 100000; i++) array.push(i * 3);
  ASSERT_EQ(array.size(), 100000u);
  EXPECT_EQ(array[99999], 299997u);
  array.cover(200000);
  EXPECT_EQ(array[150000], 0u);
  EXPECT_EQ(array[5], 15u);
  EXPECT_EQ(array.pop(), 0u);
  array.clear();
  EXPECT_TRUE(array.empty());
}

// Pushing one of the array's own items while the array moves to a larger
// block keeps the item's value.
TEST(ToolkitTest, PodArrayPushesItsOwnItems) {
  vantle::PodArray<uint32_t> array("TEST");
  array.push(7);
  for (int i = 0; i < 20; i++) array.push(array[0]);
  ASSERT_EQ(array.size(), 21u);
  for (uint32_t item : array) EXPECT_EQ(item, 7u);
}

// Arrays given a size of 2 MiB or more live in mapped blocks, and so do
// those grown to it by doubling if told to: moving between malloc's
// blocks and mapped ones either way, and on to larger mapped ones, keeps
// the size, the items and what an owner wrote past the size within the
// room reserved; swapping trades blocks of either kind.
TEST(ToolkitTest, PodArrayKeepsItemsAcrossMappedBlocks) {
  vantle::PodArray<uint64_t> array("TEST"), grown("TEST");
  grown.grow_mapped();
  for (vantle::PodArray<uint64_t> *a : {&array, &grown}) {
    a->resize(300000);
    for (uint64_t i = 0; i < a->size(); i++) (*a)[i] = i * 7;
    for (uint64_t i = a->size(); i < 1500000; i++) a->push(i * 7);
    ASSERT_EQ(a->size(), 1500000u);
    for (uint64_t i = 0; i < a->size(); i += 997) ASSERT_EQ((*a)[i], i * 7) << i;
    EXPECT_EQ(a->back(), 1499999u * 7);
  }

  for (size_t room : {size_t{100}, size_t{300000}}) {  // from a malloc block, from a mapped one
    vantle::PodArray<uint64_t> scratch("TEST");
    scratch.reserve(room);
    scratch.data()[room - 1] = 42;  // past the size, which stays 0
    scratch.reserve(4 * room + 300000);
    EXPECT_EQ(scratch.size(), 0u);
    EXPECT_EQ(scratch.data()[room - 1], 42u) << room;
  }

  vantle::PodArray<uint64_t> small("TEST");
  small.push(5);
  small.swap(array);
  ASSERT_EQ(array.size(), 1u);
  EXPECT_EQ(array[0], 5u);
  ASSERT_EQ(small.size(), 1500000u);
  EXPECT_EQ(small[1234567], 1234567u * 7);
  small.release();
  EXPECT_TRUE(small.empty());
  small.push(9);  // usable after a release
  EXPECT_EQ(small[0], 9u);
}

TEST(ToolkitTest, TextBufferMatchesStdString) {
  std::mt19937 random(11);
  vantle::TextBuffer text("TEST");
  std::string reference;
  EXPECT_STREQ(text.c_str(), "");
  for (int i = 0; i < 5000; i++) {
    switch (random() % 4) {
      case 0: {
        const char c = static_cast<char>(random() % 4);  // null bytes too
        text.push_back(c);
        reference.push_back(c);
        break;
      }
      case 1:
        text += "ab";
        reference += "ab";
        break;
      case 2:
        text.append("xyz", 2);
        reference.append("xyz", 2);
        break;
      default:
        if (random() % 50 == 0) {
          text.clear();
          reference.clear();
        }
        break;
    }
    ASSERT_EQ(std::string(text.data(), text.size()), reference);
    ASSERT_EQ(text.c_str()[text.size()], '\0');
  }
  vantle::TextBuffer copy("TEST", "abc");
  EXPECT_TRUE(copy == "abc");
  EXPECT_FALSE(copy == "ab");
  copy += copy;
  EXPECT_TRUE(copy == "abcabc");
}

}  // namespace
