// Class partitions of installed and intersected rules.
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/label_map.h"
#include "lib/twolevel/rule_install.h"
#include "tests/lib/twolevel/twolevel_test_util.h"

namespace {

class RuleInstallTest : public twolevel_test::GrammarTest {
 protected:
  uint32_t Symbol(const char *name) {
    uint32_t id = NO_LABEL;
    intern_thin_symbol(&id, name);
    return id;
  }
  // Adding a symbol may hand back a different alphabet, so the result replaces the pointer each
  // time. The caller frees the finished class.
  ALPH *Class(std::initializer_list<const char *> names) {
    ALPH *alph = make_alph(ALPH_LABEL_FORM, 0);
    for (const char *name : names) alph = sigma_add_to(Symbol(name), alph);
    return alph;
  }
  // Writes each class in parentheses, in stored order, as in "(a b)(c)". Only the first byte of a
  // name is shown, so test symbols need one-letter names that differ.
  static std::string Show(const ALPH_VECTOR *partition) {
    std::string out;
    for (int32_t c = 0; c < partition->len; c++) {
      out += "(";
      for (int32_t i = 0; i < partition->alphs[c]->len; i++) {
        const LABEL *label = find_label(partition->alphs[c]->items[i]);
        out += i > 0 ? " " : "";
        out += static_cast<char>(label->name[0]);
      }
      out += ")";
    }
    return out;
  }
};

TEST_F(RuleInstallTest, CommonRefinementSplitsBlocks) {
  // Symbols stay together only if both partitions put them together: a and b do, while c sits with
  // a and b in the first but with d in the second, so c and d end up alone.
  ALPH_VECTOR first{2, new ALPH *[2]{Class({"a", "b", "c"}), Class({"d"})}};
  ALPH_VECTOR second{2, new ALPH *[2]{Class({"a", "b"}), Class({"c", "d"})}};
  ALPH_VECTOR *chain[] = {&first, &second};
  ALPH_VECTOR *common = common_eqv_partition(chain, 2);
  EXPECT_EQ(Show(common), "(a b)(c)(d)");
  free_alph_vector(common);
  // These two vectors live on the stack, so only their classes and pointer arrays are released
  // here.
  for (ALPH_VECTOR *partition : chain) {
    for (int32_t c = 0; c < partition->len; c++) free_alph(partition->alphs[c]);
    delete[] partition->alphs;
  }
}

TEST_F(RuleInstallTest, ClassVectorsThatDoNotFitAreRefused) {
  ALPH *pairs = Class({"a", "b", "c"});
  // Entry i holds the class number of pair i, counted from 1. In {1, 0, 2} the 0 leaves b out of
  // the partition.
  const struct {
    std::vector<int32_t> classes;
    const char *expected;  // null: refused
  } cases[] = {
      {{1, 2, 1}, "(a c)(b)"},
      {{1, 0, 2}, "(a)(c)"},
      {{1, 2}, nullptr},        // shorter than the pairs
      {{1, 2, 1, 1}, nullptr},  // longer
      {{1, 2, 4}, nullptr},     // a class number above the count
      {{1, -1, 1}, nullptr},
  };
  for (const auto &c : cases) {
    ALPH_VECTOR *partition = make_eqv_partition(pairs, c.classes.data(), static_cast<int32_t>(c.classes.size()));
    if (c.expected == nullptr) {
      EXPECT_EQ(partition, nullptr);
    } else {
      ASSERT_NE(partition, nullptr);
      EXPECT_EQ(Show(partition), c.expected);
      free_alph_vector(partition);
    }
  }
  // One alphabet serves all the cases, so freeing a partition must leave it intact.
  free_alph(pairs);
}

}  // namespace
