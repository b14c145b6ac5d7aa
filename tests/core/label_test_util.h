// Fixture of the label tests: every test starts with a fresh Default map
// holding the built-in labels (made under the settings' defaults, so with
// recode-cp1252 ON), current, and the flag maps of the process.
#ifndef VANTLE_TESTS_CORE_LABEL_TEST_UTIL_H
#define VANTLE_TESTS_CORE_LABEL_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>

#include "core/char_class.h"
#include "core/label_map.h"
#include "tests/core/text_test_util.h"

namespace label_test {

// Makes a new Default map with the built-ins and makes it current. Maps
// live for the process; the old ones stay in the list of maps.
inline void FreshDefaultMap() {
  if (ATTRIBUTE_MAP == nullptr) init_flag_maps();
  DEFAULT_MAP = make_symbol_map("Default", 0x8000);
  LABEL_MAP = DEFAULT_MAP;
  ASSERT_EQ(init_builtin_labels(), 0);
}

class LabelTest : public text_test::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    FreshDefaultMap();
  }

  // The symbol of a UTF-8 name.
  static uint32_t Sym(const char *utf8) {
    uint32_t id;
    EXPECT_EQ(intern_utf8_symbol(&id, utf8), 0) << utf8;
    return id;
  }
  static uint32_t Sym(char32_t code) {
    FAT_CHAR name[2] = {static_cast<FAT_CHAR>(code), 0};
    uint32_t id;
    EXPECT_EQ(intern_symbol(&id, name), 0);
    return id;
  }
  static uint32_t Pair(uint32_t upper, uint32_t lower) {
    uint32_t id;
    EXPECT_EQ(intern_label_pair(upper, lower, &id), 0);
    return id;
  }
  static LABEL *Label(uint32_t id) { return LABEL_MAP->items[id]; }
};

// A LabelTest with the first letters of "a", "b", "c", "d" (four unless a
// fixture asks for fewer) interned in that order as a, b, c, d; the others
// stay 0.
class LetterTest : public LabelTest {
 protected:
  explicit LetterTest(int letters = 4) : letters_(letters) {}
  void SetUp() override {
    LabelTest::SetUp();
    uint32_t *slots[] = {&a, &b, &c, &d};
    const char *names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < letters_; i++) *slots[i] = Sym(names[i]);
  }
  uint32_t a = 0, b = 0, c = 0, d = 0;

 private:
  int letters_;
};

}  // namespace label_test

#endif
