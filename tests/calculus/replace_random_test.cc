// Random small replacement rules compiled and compared with the reference
// of replacement semantics on every input of up to five symbols over a, b,
// c and z (a symbol no rule names).
//
// Each family draws 32 to 400 rules by default (a quarter of that in the
// instrumented suite), about 3,200 rules on 1,365 inputs each.
// VANTLE_RANDOM_CASES=N in the environment draws N rules per family
// instead, for longer runs:
//   VANTLE_RANDOM_CASES=5000 build/tests/core_tests --gtest_filter='*ReplaceRandom*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calculus/replace.h"
#include "calculus/repl_struct.h"
#include "calculus/reverse.h"
#include "calculus/union_concat.h"
#include "core/label_map.h"
#include "tests/calculus/replace_reference.h"
#include "tests/calculus/replace_test_util.h"
#include "tests/core/test_support.h"

namespace {

namespace ref = replace_reference;
using replace_test::Outputs;
using replace_test::Sym;

class ReplaceRandomTest : public CoreTest, public ::testing::WithParamInterface<int> {};

// "?" in a drawn string: any one symbol (OTHER in the network; every
// symbol of the inputs for the reference).
const ref::Symbol kAnySymbol = "?";
const std::vector<ref::Symbol> kInputSymbols = {"a", "b", "c", "z"};
// A context read on the output side also sees the written symbols.
const std::vector<ref::Symbol> kAllSymbols = {"a", "b", "c", "z", "x", "y"};

// The network of a finite language of reference strings (".#." is the
// boundary symbol, "..." the insert marker, "?" OTHER).
NETWORK *NetOf(const ref::StringSet &language) {
  NV *alternatives = make_nv(0);
  for (const ref::String &s : language) {
    NV *symbols = make_nv(static_cast<int32_t>(s.size()));
    for (size_t i = 0; i < s.size(); i++) {
      uint32_t id = s[i] == ref::kBoundary ? BOUNDARY_SYMBOL
                    : s[i] == ref::kInsert ? insert_marker_id()
                    : s[i] == kAnySymbol   ? OTHER
                                           : Sym(s[i]);
      symbols->nets[i] = label_fsm(id);
    }
    nv_push_back(alternatives, concat_fsm(symbols, 0, 1));
    free_nv_only(symbols);
  }
  NETWORK *net = union_fsm(alternatives, 0, 1);
  free_nv_only(alternatives);
  return net;
}

// The language with every "?" spelled as each of the symbols.
ref::StringSet Expanded(const ref::StringSet &language, const std::vector<ref::Symbol> &symbols = kInputSymbols) {
  ref::StringSet out;
  for (const ref::String &s : language) {
    std::vector<ref::String> spelled{ref::String{}};
    for (const ref::Symbol &symbol : s) {
      std::vector<ref::String> next;
      for (const ref::String &prefix : spelled)
        for (const ref::Symbol &choice : symbol == kAnySymbol ? symbols : std::vector<ref::Symbol>{symbol}) {
          ref::String longer = prefix;
          longer.push_back(choice);
          next.push_back(std::move(longer));
        }
      spelled = std::move(next);
    }
    out.insert(spelled.begin(), spelled.end());
  }
  return out;
}

// The rule as the reference reads it: "?" spelled out.
ref::Rule ForReference(ref::Rule rule) {
  auto expand = [](std::vector<std::pair<ref::StringSet, ref::StringSet>> &pairs, std::vector<ref::Context> &contexts) {
    for (auto &[left, right] : pairs) left = Expanded(left), right = Expanded(right);
    for (ref::Context &context : contexts) {
      if (context.left) context.left = Expanded(*context.left, kAllSymbols);
      if (context.right) context.right = Expanded(*context.right, kAllSymbols);
    }
  };
  expand(rule.pairs, rule.contexts);
  for (ref::Part &part : rule.more) expand(part.pairs, part.contexts);
  return rule;
}

bool Leftward(int arrow) {
  const int plain = arrow == -11 ? -1 : arrow % 10;
  return plain == 1 || plain >= 7 || plain == -1;
}

// The record of one rule of a set: its pairs (matched operands dotted when
// the rule says so) and contexts.
REPL_STRUCT *RecordOf(const std::vector<std::pair<ref::StringSet, ref::StringSet>> &pairs,
                      const std::vector<ref::Context> &contexts, const ref::Rule &rule) {
  REPL_STRUCT *record = nullptr;
  for (const auto &[upper, lower] : pairs) {
    NETWORK *sides[2] = {NetOf(upper), NetOf(lower)};
    if (rule.dotted) sides[Leftward(rule.arrow) ? 1 : 0]->flags |= NET_DOT_BRACKETED;
    REPL_STRUCT *item = make_repl_item(sides[0], sides[1], rule.arrow);
    record = record == nullptr ? item : merge_repl_structs(record, item);
  }
  if (contexts.empty()) return record;
  NV *sides = make_nv(0);
  for (const ref::Context &context : contexts) {
    nv_push_back(sides, context.left ? NetOf(*context.left) : nullptr);
    nv_push_back(sides, context.right ? NetOf(*context.right) : nullptr);
  }
  return add_repl_contexts(record, sides, rule.direction, 0);
}

NETWORK *Compile(const ref::Rule &rule) {
  REPL_STRUCT *record = RecordOf(rule.pairs, rule.contexts, rule);
  if (rule.contexts.empty()) return parallel_replace_no_context(record);
  for (const ref::Part &part : rule.more) record = merge_repl_structs(record, RecordOf(part.pairs, part.contexts, rule));
  return parallel_replace(record);
}

std::string Describe(const ref::StringSet &language) {
  std::string out;
  for (const ref::String &s : language) {
    if (!out.empty()) out.append("|");
    out.append(ref::Spell(s));
  }
  return out;
}

std::string Describe(const ref::Rule &rule) {
  std::ostringstream out;
  auto part = [&](const std::vector<std::pair<ref::StringSet, ref::StringSet>> &pairs,
                  const std::vector<ref::Context> &contexts) {
    for (size_t i = 0; i < pairs.size(); i++)
    {
      const bool left_dotted = rule.dotted && !Leftward(rule.arrow), right_dotted = rule.dotted && Leftward(rule.arrow);
      out << (i ? ", " : "") << (left_dotted ? "[. " : "") << Describe(pairs[i].first) << (left_dotted ? " .]" : "")
          << " " << arrow_name(rule.arrow) << " " << (right_dotted ? "[. " : "") << Describe(pairs[i].second)
          << (right_dotted ? " .]" : "");
    }
    if (!contexts.empty()) out << " " << context_direction_name(rule.direction) << " ";
    for (size_t i = 0; i < contexts.size(); i++) {
      const ref::Context &c = contexts[i];
      out << (i ? ", " : "") << (c.left ? Describe(*c.left) : "") << " _ " << (c.right ? Describe(*c.right) : "");
    }
  };
  part(rule.pairs, rule.contexts);
  for (const ref::Part &more : rule.more) {
    out << " ,, ";
    part(more.pairs, more.contexts);
  }
  return out.str();
}

// Draws rules of one family.
class RuleMaker {
 public:
  explicit RuleMaker(uint32_t seed) : random_(seed) {}
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  ref::String Word(int max_length) {
    ref::String s;
    const int length = 1 + Pick(max_length);
    for (int i = 0; i < length; i++) s.push_back(std::string(1, "abc"[Pick(3)]));
    return s;
  }
  // Uppers of one or two symbols of which no two matches can overlap: no
  // proper suffix of one is a prefix of another.
  ref::StringSet Uppers(int count, int max_length, std::set<ref::String> *taken) {
    ref::StringSet out;
    for (int tries = 0; static_cast<int>(out.size()) < count && tries < 50; tries++) {
      ref::String w = Word(max_length);
      if (taken->count(w)) continue;
      std::set<ref::String> all(*taken);
      all.insert(w);
      bool overlap = false;
      for (const ref::String &x : all)
        for (const ref::String &y : all)
          for (size_t k = 1; k < x.size() && !overlap; k++)
            if (k <= y.size() && std::equal(x.end() - static_cast<long>(k), x.end(), y.begin())) overlap = true;
      for (const ref::String &x : all)
        for (const ref::String &y : all)
          if (x != y && x.size() < y.size() && std::search(y.begin(), y.end(), x.begin(), x.end()) != y.end())
            overlap = true;
      if (overlap) continue;
      taken->insert(w);
      out.insert(w);
    }
    return out;
  }
  std::optional<ref::StringSet> Side(bool left, bool edges) {
    if (Pick(4) == 0) return std::nullopt;
    ref::String s = Word(2);
    if (edges && Pick(3) == 0) {
      if (left) s.insert(s.begin(), ref::kBoundary);
      else s.push_back(ref::kBoundary);
    }
    return ref::StringSet{s};
  }
  // A side that is there: a word of one or two symbols, maybe at an edge.
  std::optional<ref::StringSet> Present(bool left) {
    std::optional<ref::StringSet> side;
    while (!side) side = Side(left, true);
    return side;
  }
  // `count` contexts, each two-sided, left only or right only.
  void AddShapedContexts(std::vector<ref::Context> *contexts, int count) {
    for (int i = 0; i < count; i++) {
      const int shape = Pick(3);
      contexts->push_back({shape == 2 ? std::nullopt : Present(true), shape == 1 ? std::nullopt : Present(false)});
    }
  }
  // A word of one to max_length symbols, any of which may be "?".
  ref::String WordOrAny(int max_length) {
    ref::String s = Word(max_length);
    for (ref::Symbol &symbol : s)
      if (Pick(4) == 0) symbol = kAnySymbol;
    return s;
  }
  // An insert clause P ... S with P and S empty or one symbol.
  ref::StringSet InsertClause() {
    ref::String clause;
    if (Pick(2)) clause.push_back(std::string(1, "xy"[Pick(2)]));
    clause.push_back(ref::kInsert);
    if (Pick(2) || clause.size() == 1) clause.push_back(std::string(1, "xy"[Pick(2)]));
    return ref::StringSet{clause};
  }
  // A written operand: one or two words, possibly the empty string.
  ref::StringSet Written() {
    ref::StringSet out{Pick(5) == 0 ? ref::String{} : Word(2)};
    if (Pick(4) == 0) out.insert(Word(2));
    return out;
  }
  // Words of one to three symbols that may overlap or hold one another.
  ref::StringSet Free(int count) {
    ref::StringSet out;
    for (int i = 0; i < count; i++) out.insert(Word(3));
    return out;
  }
  void AddContexts(ref::Rule *rule, int least, int most) {
    const int contexts = least + Pick(most - least + 1);
    for (int i = 0; i < contexts; i++) rule->contexts.push_back({Side(true, true), Side(false, true)});
  }
  // A direction: any for parallel rules, "||" for directed ones (the
  // reference reads output-side contexts of directed rules only for
  // matches of one symbol, which family 3 draws).
  int Direction(int arrow) {
    const int plain = arrow == -11 ? -1 : arrow % 10;
    return plain >= 0 && plain <= 2 ? Pick(4) : 0;
  }
  // The pair (matched, written) in the arrow's order.
  static std::pair<ref::StringSet, ref::StringSet> Ordered(int arrow, ref::StringSet matched, ref::StringSet written) {
    if (Leftward(arrow)) return {written, matched};
    return {matched, written};
  }
  ref::Rule Make(int family) {
    ref::Rule rule;
    std::set<ref::String> taken;
    switch (family) {
      case 6: {  // insert clauses, every direction, overlapping matched words
        static const int arrows[] = {0, 10, 1, 11, 3, 4, 5, 6, 13};
        rule.arrow = arrows[Pick(9)];
        rule.pairs.push_back(Ordered(rule.arrow, Free(1 + Pick(2)), InsertClause()));
        if (Pick(3) == 0) rule.pairs.push_back(Ordered(rule.arrow, Free(1), InsertClause()));
        AddContexts(&rule, 0, 2);
        if (!rule.contexts.empty()) rule.direction = Direction(rule.arrow);
        break;
      }
      case 7: {  // rules joined by ",,", each with contexts of its own
        static const int arrows[] = {0, 10, 1, 3, 4, 5, 6, 13, 14, 15, 16};
        rule.arrow = arrows[Pick(11)];
        rule.direction = Direction(rule.arrow);
        const int parts = 2 + Pick(2);
        ref::String first;
        for (int k = 0; k < parts; k++) {
          ref::Rule part;
          // Often a later rule matches a longer string that begins with the
          // first rule's ("a ,, a a"): a directed scan passes over one
          // candidate for the other.
          ref::StringSet matched = Free(1);
          if (k == 0) first = *matched.begin();
          else if (Pick(2)) matched = ref::StringSet{[&] {
              ref::String longer = first;
              longer.push_back(Pick(2) ? first.back() : Word(1)[0]);
              return longer;
            }()};
          part.pairs.push_back(Ordered(rule.arrow, matched, Pick(4) == 0 ? InsertClause() : Written()));
          AddContexts(&part, 1, 2);
          if (k == 0) {
            rule.pairs = part.pairs;
            rule.contexts = part.contexts;
          } else {
            rule.more.push_back(ref::Part{part.pairs, part.contexts});
          }
        }
        break;
      }
      case 8: {  // dotted matched operands that hold the empty string
        static const int arrows[] = {0, 10, 1, 3, 4, 5, 6, 13, 14, 15, 16};
        rule.arrow = arrows[Pick(11)];
        rule.dotted = true;
        ref::StringSet matched;
        switch (Pick(3)) {
          case 0: matched = ref::Repeat(ref::StringSet{Word(2)}, 0, 5); break;
          case 1: matched = ref::StringSet{ref::String{}, Word(3)}; break;
          default: matched = ref::Repeat(ref::StringSet{Word(1)}, 0, 5), matched.insert(Word(2)); break;
        }
        rule.pairs.push_back(Ordered(rule.arrow, matched, Pick(2) ? InsertClause() : Written()));
        AddContexts(&rule, 0, 1);
        if (!rule.contexts.empty()) rule.direction = Direction(rule.arrow);
        break;
      }
      case 9: {  // "+" and "?" in matched operands and contexts
        static const int arrows[] = {0, 10, 3, 4, 5, 6, 13, 1};
        rule.arrow = arrows[Pick(8)];
        ref::StringSet matched;
        bool everything = false;  // every string matches: one written word, "||" only (else too many outputs)
        switch (Pick(5)) {
          case 0: matched = ref::Repeat(ref::StringSet{Word(1)}, 1, 5); break;
          case 1: matched = ref::Repeat(ref::StringSet{ref::String{kAnySymbol}}, 1, 5); break;
          case 2: matched = ref::StringSet{WordOrAny(2)}; break;
          case 3: matched = ref::Repeat(ref::StringSet{Word(2)}, 1, 5); break;
          default:
            // [. ?* .]
            matched = ref::Repeat(ref::StringSet{ref::String{kAnySymbol}}, 0, 5);
            rule.dotted = true;
            everything = true;
            if (rule.arrow >= 10) rule.arrow -= 10;
            break;
        }
        const ref::StringSet written = everything ? ref::StringSet{Word(1)} : Pick(3) == 0 ? InsertClause() : Written();
        rule.pairs.push_back(Ordered(rule.arrow, matched, written));
        AddContexts(&rule, 0, 1);
        for (ref::Context &context : rule.contexts)
          if (Pick(3) == 0) context.left = ref::StringSet{WordOrAny(1)};
        if (!rule.contexts.empty() && !everything) rule.direction = Direction(rule.arrow);
        break;
      }
      case 10: {  // leftward and two-way arrows with contexts
        static const int arrows[] = {1, 11, 2, 12, 7, 8, 9, -1, 17, -11};
        rule.arrow = arrows[Pick(10)];
        const int pairs = 1 + Pick(2);
        for (int i = 0; i < pairs; i++) {
          const bool two_way = rule.arrow % 10 == 2;
          rule.pairs.push_back(Ordered(rule.arrow, Free(1), two_way ? Free(1) : Written()));
        }
        AddContexts(&rule, 1, 2);
        rule.direction = Direction(rule.arrow);
        break;
      }
      case 11: {  // three or four two-sided contexts, or "->" rules in right contexts joined by ",,"
        if (Pick(2)) {
          static const int arrows[] = {0, 10, 3, 4, 5, 6, 13};
          rule.arrow = arrows[Pick(7)];
          rule.direction = Direction(rule.arrow);
          const ref::StringSet matched = Pick(2) ? Free(1) : ref::Repeat(ref::StringSet{Word(2)}, 1, 5);
          rule.pairs.push_back({matched, Written()});
          const int contexts = 3 + Pick(2);
          for (int i = 0; i < contexts; i++) rule.contexts.push_back({Present(true), Present(false)});
        } else {
          rule.arrow = Pick(3) ? 0 : 10;
          rule.direction = Direction(rule.arrow);
          const ref::StringSet shared = Free(1);
          const int parts = 3 + Pick(3);
          for (int k = 0; k < parts; k++) {
            ref::Part part;
            part.pairs.push_back({Pick(3) ? shared : Free(1), Written()});
            part.contexts.push_back({std::nullopt, Present(false)});
            if (k == 0) {
              rule.pairs = part.pairs;
              rule.contexts = part.contexts;
            } else {
              rule.more.push_back(part);
            }
          }
        }
        break;
      }
      case 12: {  // five to nine contexts of one rule, one-sided and two-sided, every direction
        static const int arrows[] = {0, 10, 3, 4, 5, 6, 13};
        rule.arrow = arrows[Pick(7)];
        // Matches of one symbol are read in every direction by directed
        // rules too (see Direction).
        const bool single = Pick(2) == 0;
        if (single) rule.pairs.push_back({ref::StringSet{Word(1)}, ref::StringSet{Word(2)}});
        else rule.pairs.push_back({Free(1), Written()});
        rule.direction = single ? Pick(4) : Direction(rule.arrow);
        AddShapedContexts(&rule.contexts, 5 + Pick(5));
        break;
      }
      case 13: {  // optional directed rules in six to twelve contexts, many of them deleting
        static const int arrows[] = {13, 14, 15, 16};
        rule.arrow = arrows[Pick(4)];
        const bool single = Pick(2) == 0;
        const ref::StringSet written = Pick(2) ? ref::StringSet{ref::String{}} : Written();
        if (single) rule.pairs.push_back({ref::StringSet{Word(1)}, written});
        else rule.pairs.push_back({Pick(2) ? Free(1) : ref::Repeat(ref::StringSet{Word(1)}, 1, 5), written});
        rule.direction = single ? Pick(4) : Direction(rule.arrow);
        AddShapedContexts(&rule.contexts, 6 + Pick(7));
        break;
      }
      case 14: {  // ten to sixteen contexts of one rule, one wider than others; at times a rule of its own beside
        static const int arrows[] = {0, 10, 3, 4, 5, 6, 13, 14, 15, 16};
        rule.arrow = arrows[Pick(10)];
        const bool single = Pick(2) == 0;
        const ref::StringSet written = Pick(3) == 0 ? ref::StringSet{ref::String{}} : Written();
        if (single) rule.pairs.push_back({ref::StringSet{Word(1)}, written});
        else rule.pairs.push_back({Free(1), written});
        rule.direction = single ? Pick(4) : Direction(rule.arrow);
        AddShapedContexts(&rule.contexts, 9 + Pick(7));
        // One context holds everywhere, or one side of another context does.
        const ref::Context &some = rule.contexts[static_cast<size_t>(Pick(static_cast<int>(rule.contexts.size())))];
        const ref::Context wide = Pick(2)   ? ref::Context{std::nullopt, std::nullopt}
                                  : Pick(2) ? ref::Context{some.left, std::nullopt}
                                            : ref::Context{std::nullopt, some.right};
        rule.contexts.insert(rule.contexts.begin() + Pick(static_cast<int>(rule.contexts.size()) + 1), wide);
        // "?" never stands for an edge: "? _" holds where "[.#.] a _" does not.
        for (ref::Context &context : rule.contexts)
          for (std::optional<ref::StringSet> *side : {&context.left, &context.right})
            if (*side && Pick(4) == 0) *side = ref::StringSet{WordOrAny(2)};
        if (Pick(2)) {
          ref::Part part;
          part.pairs.push_back({single ? ref::StringSet{Word(1)} : Free(1), Written()});
          AddShapedContexts(&part.contexts, 1 + Pick(2));
          rule.more.push_back(part);
        }
        break;
      }
      case 0: {  // parallel, several pairs, no contexts
        static const int arrows[] = {0, 10, 1, 11};
        rule.arrow = arrows[Pick(4)];
        const int pairs = 1 + Pick(2);
        for (int i = 0; i < pairs; i++) {
          ref::StringSet upper = Uppers(1 + Pick(2), 2, &taken);
          if (upper.empty()) break;
          rule.pairs.push_back({upper, ref::StringSet{Word(2)}});
        }
        break;
      }
      case 1: {  // directed without contexts
        static const int arrows[] = {3, 4, 5, 6, 13, 14, 15, 16, 7, 8, 9, -1, 17, -11};
        rule.arrow = arrows[Pick(14)];
        ref::StringSet matched;
        const int count = 1 + Pick(2);
        for (int i = 0; i < count; i++) matched.insert(Word(2));
        const bool leftward = rule.arrow == -1 || rule.arrow == -11 || rule.arrow % 10 >= 7;
        if (leftward) rule.pairs.push_back({ref::StringSet{Word(2)}, matched});
        else rule.pairs.push_back({matched, ref::StringSet{Word(2)}});
        break;
      }
      case 2: {  // parallel with "||" contexts, string edges included
        rule.arrow = Pick(2) ? 0 : 10;
        const int pairs = 1 + Pick(2);
        for (int i = 0; i < pairs; i++) {
          ref::StringSet upper = Uppers(1, 2, &taken);
          if (upper.empty()) break;
          rule.pairs.push_back({upper, ref::StringSet{Word(2)}});
        }
        const int contexts = 1 + Pick(2);
        for (int i = 0; i < contexts; i++) rule.contexts.push_back({Side(true, true), Side(false, true)});
        break;
      }
      case 3: {  // the four directions, single-symbol uppers
        static const int arrows[] = {0, 10, 3, 4, 5, 6, 13};
        rule.arrow = arrows[Pick(7)];
        rule.direction = Pick(4);
        rule.pairs.push_back({ref::StringSet{Word(1)}, ref::StringSet{Word(2)}});
        rule.contexts.push_back({Side(true, false), Side(false, false)});
        break;
      }
      case 5: {  // directed, two pairs (one upper may be a prefix or suffix of the other), "||" contexts
        static const int arrows[] = {3, 4, 5, 6, 13, 14, 15, 16};
        rule.arrow = arrows[Pick(8)];
        const ref::String first = Word(2);
        ref::String second = Word(2);
        while (second == first) second = Word(2);
        rule.pairs.push_back({ref::StringSet{first}, ref::StringSet{Word(2)}});
        rule.pairs.push_back({ref::StringSet{second}, ref::StringSet{Word(2)}});
        const int contexts = 1 + Pick(2);
        for (int i = 0; i < contexts; i++) rule.contexts.push_back({Side(true, true), Side(false, true)});
        break;
      }
      default: {  // directed with "||" contexts
        static const int arrows[] = {3, 4, 5, 6, 13, 14, 15, 16};
        rule.arrow = arrows[Pick(8)];
        rule.pairs.push_back({Uppers(1, 2, &taken), ref::StringSet{Word(2)}});
        const int contexts = 1 + Pick(2);
        for (int i = 0; i < contexts; i++) rule.contexts.push_back({Side(true, true), Side(false, true)});
        break;
      }
    }
    return rule;
  }

 private:
  std::mt19937 random_;
};

std::string Spelled(const ref::String &s) {
  std::string out;
  for (const ref::Symbol &symbol : s) out += symbol;
  return out;
}

// The rules drawn per family: VANTLE_RANDOM_CASES when set, else the
// default (fewer for the families whose rules have many outputs per
// input: optional and dotted rules, or compile slowly: ",," sets).
int RulesPerFamily(int family) {
  if (const char *text = std::getenv("VANTLE_RANDOM_CASES")) {
    const int n = std::atoi(text);
    if (n > 0) return n;
  }
  static const int kDefault[] = {400, 400, 400, 400, 400, 400, 200, 100, 32, 200, 200, 100, 60, 60, 100};
#ifdef VANTLE_SANITIZED
  return kDefault[family] / 4;  // the instrumented suite runs slower
#else
  return kDefault[family];
#endif
}

// Families: 0 parallel without contexts (several pairs, optional and
// leftward too), 1 directed without contexts (leftward too), 2 parallel
// with "||" contexts and string edges, 3 the four context directions
// (parallel and directed), 4 directed (optional too) with one or two "||"
// contexts and string edges, 5 the same with two pairs whose uppers may
// overlap, 6 insert clauses with every context direction, 7 rules joined
// by ",," (parallel and directed), 8 dotted matched operands with the
// empty string, 9 "+" and "?" in matched operands ([. ?* .] too), 10
// leftward and two-way arrows with contexts, 11 three or four two-sided
// contexts of one rule (parallel and directed), or three to five "->"
// rules in right contexts joined by ",," (some matching the same string),
// 12 five to nine one-sided and two-sided contexts of one rule (parallel
// and directed) in every direction, 13 optional directed rules (most of
// them deleting) in six to twelve such contexts, 14 ten to sixteen such
// contexts of one rule (parallel and directed), one of them holding
// everywhere or holding on one side what another does, at times beside a
// rule of other sides joined by ",,".
TEST_P(ReplaceRandomTest, CompiledRulesMatchTheReference) {
  const std::vector<ref::String> inputs = ref::AllStrings(kInputSymbols, 5);
  // A two-way rule relates strings of the list with each other.
  const std::vector<ref::String> two_way_inputs = ref::AllStrings(kInputSymbols, 4);
  const int family = GetParam();
  const int kRulesPerFamily = RulesPerFamily(family);
  int compared = 0;
  {
    for (int n = 0; n < kRulesPerFamily; n++) {
      const uint32_t seed = 1000u * static_cast<uint32_t>(family) + static_cast<uint32_t>(n);
      RuleMaker maker(seed);
      const ref::Rule rule = maker.Make(family);
      if (rule.pairs.empty()) continue;
      const ref::Rule reference = ForReference(rule);
      // A leftward rule matches on its lower side: applied upward.
      const int plain = rule.arrow == -11 ? -1 : rule.arrow % 10;
      NETWORK *net = Compile(rule);
      if (plain == 1 || plain >= 7 || plain == -1) net = invert_fsm(net, 0);
      const bool two_way = plain == 2;
      std::map<ref::String, std::set<std::string>> two_way_expected;
      if (two_way)
        for (const auto &[x, y] : ref::Relation(reference, two_way_inputs)) two_way_expected[x].insert(Spelled(y));
      const std::vector<ref::StringSet> rewritten =
          two_way ? std::vector<ref::StringSet>{} : ref::RewriteEach(reference, inputs);
      bool same = true;
      const std::vector<ref::String> &checked = two_way ? two_way_inputs : inputs;
      for (size_t k = 0; k < checked.size(); k++) {
        const ref::String &input = checked[k];
        std::set<std::string> expected;
        if (two_way) expected = two_way_expected[input];
        else
          for (const ref::String &output : rewritten[k]) expected.insert(Spelled(output));
        std::vector<uint32_t> symbols;
        for (const ref::Symbol &symbol : input) symbols.push_back(Sym(symbol));
        std::set<std::string> got = Outputs(net, symbols);
        if (two_way)
          for (auto it = got.begin(); it != got.end();)
            it = it->size() > 4 || it->find_first_not_of("abcz") != std::string::npos ? got.erase(it) : std::next(it);
        if (got != expected) {
          std::string g, e;
          for (const std::string &s : got) g.append("{").append(s).append("}");
          for (const std::string &s : expected) e.append("{").append(s).append("}");
          ADD_FAILURE() << "seed " << seed << ": " << Describe(rule) << " on " << Spelled(input) << " gives " << g
                        << ", expected " << e;
          same = false;
          break;
        }
      }
      EXPECT_EQ(replace_test::AuxInSigma(net), "") << "seed " << seed << ": " << Describe(rule);
      free_network(net);
      compared += same;
    }
  }
  EXPECT_GT(compared, kRulesPerFamily * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Families, ReplaceRandomTest, ::testing::Range(0, 15));

}  // namespace
