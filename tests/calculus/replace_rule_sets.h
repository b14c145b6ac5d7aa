// Helpers of the tests that take the compiler of contextual rule sets
// step by step: a set of rules joined by ",,", each in contexts of its
// own, as the parser records it, and the compiler's state up to its
// context constraints.
#ifndef VANTLE_TESTS_CALCULUS_REPLACE_RULE_SETS_H
#define VANTLE_TESTS_CALCULUS_REPLACE_RULE_SETS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculus/replace.h"
#include "calculus/replace_compiler_internal.h"
#include "calculus/repl_struct.h"
#include "compilers/regex_input.h"
#include "core/network.h"

namespace rule_sets {

// One rule: upper, lower, left and right context (empty: none). A lower
// "P ... S" is the insert clause of P and S (either may be missing).
struct Rule {
  std::string upper, lower, left, right;
};

inline NETWORK *Regex(const std::string &text) {
  NETWORK *net = compile_regex_string(text.c_str());
  EXPECT_NE(net, nullptr) << text;
  return net;
}

inline NETWORK *Lower(const std::string &text) {
  const size_t dots = text.find("...");
  if (dots == std::string::npos) return Regex(text);
  auto side = [](const std::string &part) {
    return part.find_first_not_of(' ') == std::string::npos ? nullptr : Regex(part);
  };
  return make_insert_clause(side(text.substr(0, dots)), side(text.substr(dots + 3)));
}

// The rules joined by ",," under the arrow (see repl_struct.h: 0 ->,
// 1 <-, 10 (->), 3 @->, 4 ->@) and the direction (0 "||", 1 "//",
// 2 "\\", 3 "\/").
inline REPL_STRUCT *RecordOf(const std::vector<Rule> &rules, int arrow, int direction) {
  REPL_STRUCT *record = nullptr;
  for (const Rule &rule : rules) {
    NV *sides = make_nv(0);
    nv_push_back(sides, rule.left.empty() ? nullptr : Regex(rule.left));
    nv_push_back(sides, rule.right.empty() ? nullptr : Regex(rule.right));
    REPL_STRUCT *item =
        add_repl_contexts(make_repl_item(Regex(rule.upper), Lower(rule.lower), arrow), sides, direction, 0);
    record = record == nullptr ? item : merge_repl_structs(record, item);
  }
  return record;
}

inline std::string Describe(const std::vector<Rule> &rules, int arrow, int direction) {
  std::string out = "arrow " + std::to_string(arrow) + " direction " + std::to_string(direction) + ":";
  for (const Rule &rule : rules) out += " " + rule.upper + " -> " + rule.lower + " | " + rule.left + " _ " + rule.right + " ,,";
  return out;
}

// The compiler's vectors of the record, read upward or not, and its
// brackets shared and defined: the state before the sides.
inline void Start(vantle::replace::contextual::Compiler *c, REPL_STRUCT *record, int upward) {
  c->v = RE2N_create_var_stack();
  c->vectors = repl_struct_to_nvv(record, upward, &c->left_ids, &c->right_ids);
  c->n = c->vectors->nvs[vantle::replace::contextual::kUpper]->len;
  c->read_arrow(record->arrow);
  c->share_brackets();
  c->define_brackets();
}

// The compiler's state up to its context constraints, the record
// consumed; false where its sides or contexts cannot be prepared.
inline bool Prepare(vantle::replace::contextual::Compiler *c, REPL_STRUCT *record, int upward) {
  Start(c, record, upward);
  c->direction = record->direction;
  free_repl_struct(record);
  return c->prepare_sides() && c->prepare_contexts();
}

}  // namespace rule_sets

#endif  // VANTLE_TESTS_CALCULUS_REPLACE_RULE_SETS_H
