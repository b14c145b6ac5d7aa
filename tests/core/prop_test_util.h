// Helpers of the property and copy tests: networks that free their
// property lists, fat strings from ASCII text, and readable views of
// objects.
#ifndef VANTLE_TESTS_CORE_PROP_TEST_UTIL_H
#define VANTLE_TESTS_CORE_PROP_TEST_UTIL_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/fat_string.h"
#include "core/network.h"
#include "core/props.h"
#include "tests/core/label_test_util.h"

namespace prop_test {

struct NetFree {
  void operator()(NETWORK *net) const {
    free_prop_list(net);
    free_network(net);
  }
};
using NetPtr = std::unique_ptr<NETWORK, NetFree>;

// A new fat string the caller owns.
inline FAT_STRING NewFat(const char *ascii) { return thin_to_fat(ascii); }

inline std::string Text(const FAT_CHAR *fat) {
  std::string text;
  if (fat == nullptr) return "(null)";
  for (; *fat != 0; fat++) text.push_back(*fat < 128 ? static_cast<char>(*fat) : '#');
  return text;
}

inline std::vector<std::string> Keys(NETWORK *net) {
  std::vector<std::string> keys;
  for (PROP *node = net->props; node != nullptr; node = node->next) keys.push_back(Text(node->key));
  return keys;
}

inline OBJECT *StringObject(FAT_STRING string) {
  OBJECT *object = make_object(OBJECT_STRING);
  object->value.string = string;
  return object;
}

// The (name, version) pairs of a network's TOOLVERSIONS list.
inline std::vector<std::pair<std::string, std::string>> ToolVersions(NETWORK *net) {
  std::vector<std::pair<std::string, std::string>> pairs;
  OBJECT *value = get_prop_value(net, TOOLVERSIONS);
  if (value == nullptr || value->type != OBJECT_LIST) return pairs;
  const SEQUENCE *list = value->value.sequence;
  for (int32_t i = 0; i < list->count; i++) {
    const SEQUENCE *pair = list->items.sequences[i];
    pairs.emplace_back(Text(pair->items.strings[0]), Text(pair->items.strings[1]));
  }
  return pairs;
}

// A list nested depth levels deep, alternating sequences of objects and
// sequences of sequences.
inline SEQUENCE *DeepSequence(int depth) {
  SEQUENCE *root = make_sequence(1, SEQUENCE_OF_OBJECTS);
  SEQUENCE *inner = root;
  for (int i = 0; i < depth; i++) {
    if (inner->type == SEQUENCE_OF_OBJECTS) {
      OBJECT *object = make_object(OBJECT_LIST);
      object->value.sequence = make_sequence(1, OBJECT_LIST);
      inner->items.objects[0] = object;
      inner = object->value.sequence;
    } else {
      inner->items.sequences[0] = make_sequence(1, SEQUENCE_OF_OBJECTS);
      inner = inner->items.sequences[0];
    }
  }
  return root;
}

class PropTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    init_prop_names();
    vantle_set_program_version("kelvo", "2.15.7");
  }
  void TearDown() override {
    vantle_set_program_version("kelvo", "2.15.7");
    LabelTest::TearDown();
  }
  static NetPtr Net() { return NetPtr(make_network()); }
};

}  // namespace prop_test

#endif
