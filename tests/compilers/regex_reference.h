// A test-only reference for the regular-expression language: random
// expression trees, a printer that writes each tree in the language (with
// as few brackets as the operators' binding allows, or with every
// compound operand bracketed), and an evaluator that computes the
// expression's relation as a set of string pairs.
//
// The relation is read over a small universe: the symbols the expression
// names plus one symbol it never names, which stands for every other
// symbol, so that "?" and complements are checked against a symbol the
// compiled network only knows as OTHER. Pairs are kept when both sides
// have at most `bound` symbols.
//
// Why the bound is exact. Most operators cannot build a short pair from a
// long one, so the short pairs of their result come from short pairs of
// their operands. Four operators can: composition (the middle string),
// projection (the other side), subtraction on one side and priority union
// (the other side of the subtracted strings). Their operands are drawn
// with a known length order: a relation in which no lower string is
// longer than its upper string (LE), or no upper string longer than its
// lower string (GE). A .o. B then has A LE or B GE, so the middle string is
// no longer than an outer one; A.1 and A .-u. B read the lower side of LE
// relations, A.2 and A .-l. B the upper side of GE relations; A .P. B
// takes A LE, A .p. B takes A GE; A .O. B takes both LE, so that the
// composition, whose upper strings decide which pairs of A survive, is LE
// as well. Operators that the language defines on languages only
// (complement, intersection, subtraction, ignoring, shuffle, containment,
// precedence, crossproduct) get languages; relation-valued results are
// never given to them, because a composition of two languages may come
// back as a network of identity pairs.
//
// Every walk over a tree uses an explicit stack.
#ifndef VANTLE_TESTS_FORMATS_REGEX_REFERENCE_H
#define VANTLE_TESTS_FORMATS_REGEX_REFERENCE_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/calculus/oracle.h"
#include "tests/calculus/replace_reference.h"

namespace regex_reference {

using oracle::Language;
using oracle::StringPair;
using oracle::Word;

enum class Op {
  // atoms
  kSymbol,         // a, or "a" (quoted)
  kAny,            // ?
  kEpsilon,        // 0, or ""
  kEmptyBrackets,  // []
  kBraces,         // {abc}
  kOptional,       // ( A )
  // tightest first
  kPair,            // A:B
  kTermComplement,  // \A
  kStar,            // A*
  kPlus,            // A+
  kPower,           // A^n
  kPowerLess,       // A^<n
  kPowerMore,       // A^>n
  kPowerRange,      // A^{m,n}
  kUpper,           // A.1
  kLower,           // A.2
  kInvert,          // A.i
  kReverse,         // A.r
  kComplement,      // ~A
  kContains,        // $A
  kContainsOne,     // $?A
  kContainsOnce,    // $.A
  kIgnoreInside,    // A ./. B
  kIgnore,          // A / B
  kConcat,          // A B
  kMergeUp,         // A .<m. B
  kMergeDown,       // A .m>. B
  kUnion,           // A | B
  kIntersect,       // A & B
  kMinus,           // A - B
  kUpperMinus,      // A .-u. B
  kLowerMinus,      // A .-l. B
  kUpperPriority,   // A .P. B
  kLowerPriority,   // A .p. B
  kShuffle,         // A <> B
  kPrecedes,        // A < B
  kFollows,         // A > B
  kCrossProduct,    // A .x. B
  kCompose,         // A .o. B
  kLenientCompose,  // A .O. B
  kBoundary,        // .#. (first of a left context, last of a right one)
  kRestrict,        // A => L _ R, ... (also <= and <=>)
  kReplace,         // A -> B , ... || L _ R , ... ,, ...
  kCount            // number of operators
};

enum class Shape { kAtom, kPrefix, kPostfix, kLeft, kNone };  // kLeft: left-associative binary, kNone: no chaining

struct OpInfo {
  const char *token;  // written form (postfix counts are added by the printer)
  int level;          // 0 for atoms, then 1 (tightest) to 13 (loosest)
  Shape shape;
};

inline const OpInfo &Info(Op op) {
  static const OpInfo table[] = {
      {"", 0, Shape::kAtom},      {"?", 0, Shape::kAtom},     {"0", 0, Shape::kAtom},     {"[]", 0, Shape::kAtom},
      {"", 0, Shape::kAtom},      {"(", 0, Shape::kAtom},     {":", 1, Shape::kNone},     {"\\", 2, Shape::kPrefix},
      {"*", 3, Shape::kPostfix},  {"+", 3, Shape::kPostfix},  {"^", 3, Shape::kPostfix},  {"^<", 3, Shape::kPostfix},
      {"^>", 3, Shape::kPostfix}, {"^{", 3, Shape::kPostfix}, {".1", 3, Shape::kPostfix}, {".2", 3, Shape::kPostfix},
      {".i", 3, Shape::kPostfix}, {".r", 3, Shape::kPostfix}, {"~", 4, Shape::kPrefix},   {"$", 4, Shape::kPrefix},
      {"$?", 4, Shape::kPrefix},  {"$.", 4, Shape::kPrefix},  {"./.", 5, Shape::kNone},   {"/", 6, Shape::kLeft},
      {"", 7, Shape::kLeft},      {".<m.", 8, Shape::kLeft},  {".m>.", 8, Shape::kLeft},  {"|", 9, Shape::kLeft},
      {"&", 9, Shape::kLeft},     {"-", 9, Shape::kLeft},     {".-u.", 9, Shape::kLeft},  {".-l.", 9, Shape::kLeft},
      {".P.", 9, Shape::kLeft},   {".p.", 9, Shape::kLeft},   {"<>", 10, Shape::kLeft},   {"<", 12, Shape::kNone},
      {">", 12, Shape::kNone},    {".x.", 12, Shape::kNone},  {".o.", 13, Shape::kLeft},  {".O.", 13, Shape::kLeft},
      {".#.", 0, Shape::kAtom},   {"=>", 11, Shape::kNone},   {"->", 12, Shape::kNone},
  };
  static_assert(sizeof(table) / sizeof(table[0]) == static_cast<size_t>(Op::kCount));
  return table[static_cast<int>(op)];
}

inline bool Binary(Op op) {
  return (Info(op).shape == Shape::kLeft || Info(op).shape == Shape::kNone) && op != Op::kRestrict && op != Op::kReplace;
}
inline bool Unary(Op op) {
  return Info(op).shape == Shape::kPrefix || Info(op).shape == Shape::kPostfix || op == Op::kOptional;
}

// The symbols an expression may name; index 3 is the one never named.
inline const char *const kNames[] = {"a", "b", "c", "z"};
constexpr int kNamed = 3;

struct Node {
  Op op = Op::kEpsilon;
  int left = -1, right = -1;  // operands (node indices)
  int symbol = 0;             // kSymbol: index into kNames
  bool quoted = false;        // kSymbol, kEpsilon: written "a" or ""
  std::string braces;         // kBraces: the names, one letter each
  int m = 0, n = 0;           // counts of the repetitions; kReplace: arrow code and direction; kRestrict: type
  // kReplace: for each rule joined by ",,", its number of pairs and of
  // contexts; kRestrict: the number of contexts.
  std::vector<int> counts;
  // kReplace: for each rule its pairs (left, right operand) then its
  // contexts (left, right side); kRestrict: the contexts (the restricted
  // expression is `left`). -1 for a missing context side.
  std::vector<int> kids;
};

struct Expr {
  std::vector<Node> nodes;
  int root = -1;
  int Add(Node node) {
    nodes.push_back(std::move(node));
    return static_cast<int>(nodes.size()) - 1;
  }
};

// Builders for hand-written trees.
inline int Sym(Expr &e, char name, bool quoted = false) {
  Node node;
  node.op = Op::kSymbol;
  node.symbol = name - 'a';
  node.quoted = quoted;
  return e.Add(node);
}
inline int Leaf(Expr &e, Op op, std::string braces = "") {
  Node node;
  node.op = op;
  node.braces = std::move(braces);
  return e.Add(node);
}
inline int Un(Expr &e, Op op, int operand, int m = 0, int n = 0) {
  Node node;
  node.op = op;
  node.left = operand;
  node.m = m;
  node.n = n;
  return e.Add(node);
}
inline int Bin(Expr &e, Op op, int left, int right) {
  Node node;
  node.op = op;
  node.left = left;
  node.right = right;
  return e.Add(node);
}

// A replacement: rules of (pairs, contexts) sharing one arrow and one
// direction; contexts are (left, right) with -1 for a missing side.
inline int Rules(Expr &e, int arrow, int direction,
                 const std::vector<std::pair<std::vector<std::pair<int, int>>, std::vector<std::pair<int, int>>>> &rules) {
  Node node;
  node.op = Op::kReplace;
  node.m = arrow;
  node.n = direction;
  for (const auto &[pairs, contexts] : rules) {
    node.counts.push_back(static_cast<int>(pairs.size()));
    node.counts.push_back(static_cast<int>(contexts.size()));
    for (auto [x, y] : pairs) node.kids.insert(node.kids.end(), {x, y});
    for (auto [l, r] : contexts) node.kids.insert(node.kids.end(), {l, r});
  }
  return e.Add(node);
}
inline int Restrict(Expr &e, int type, int center, const std::vector<std::pair<int, int>> &contexts) {
  Node node;
  node.op = Op::kRestrict;
  node.m = type;
  node.left = center;
  node.counts.push_back(static_cast<int>(contexts.size()));
  for (auto [l, r] : contexts) node.kids.insert(node.kids.end(), {l, r});
  return e.Add(node);
}

inline const char *ArrowText(int code) {
  static const char *const plain[] = {"->", "<-", "<->", "@->", "->@", "@>", ">@", "@<-", "<-@", "@<"};
  static const char *const optional[] = {"(->)", "(<-)", "(<->)", "(@->)", "(->@)", "(@>)", "(>@)", "(@<-)", "(<-@)", "(@<)"};
  if (code == -1) return "<@";
  if (code == -11) return "(<@)";
  return code >= 10 ? optional[code - 10] : plain[code];
}
inline const char *DirectionText(int code) {
  static const char *const texts[] = {"||", "//", "\\\\", "\\/"};
  return texts[code];
}
inline const char *RestrictionText(int type) {
  static const char *const texts[] = {"=>", "<=", "<=>"};
  return texts[type];
}

// Nodes in an order that puts every operand before its operator.
inline std::vector<int> PostOrder(const Expr &e) {
  std::vector<int> order;
  std::vector<std::pair<int, bool>> stack{{e.root, false}};
  while (!stack.empty()) {
    auto [index, expanded] = stack.back();
    stack.pop_back();
    if (expanded) {
      order.push_back(index);
      continue;
    }
    stack.push_back({index, true});
    const Node &node = e.nodes[index];
    for (auto it = node.kids.rbegin(); it != node.kids.rend(); ++it)
      if (*it >= 0) stack.push_back({*it, false});
    if (node.right >= 0) stack.push_back({node.right, false});
    if (node.left >= 0) stack.push_back({node.left, false});
  }
  return order;
}

// The indices into kNames of the symbols the expression names.
inline std::set<int> NamedSymbols(const Expr &e) {
  std::set<int> named;
  for (int index : PostOrder(e)) {
    const Node &node = e.nodes[index];
    if (node.op == Op::kSymbol) named.insert(node.symbol);
    if (node.op == Op::kBraces)
      for (char c : node.braces) named.insert(c - 'a');
  }
  return named;
}

// ---------------------------------------------------------------------
// Printing.

// True when an operand of `parent` on the given side (0 left or only, 1
// right) needs brackets to keep its grouping.
inline bool NeedsBrackets(Op parent, Op child, int side) {
  const int p = Info(parent).level, c = Info(child).level;
  if (c == 0) return false;
  // A restriction's contexts reach as far as they can: bracketed as an
  // operand of anything. The operands of a rule or a restriction are
  // expressions without rules or restrictions.
  if (child == Op::kRestrict || parent == Op::kRestrict || parent == Op::kReplace) return c >= 11;
  switch (Info(parent).shape) {
    case Shape::kPrefix:
    case Shape::kPostfix:
      return c > p;
    case Shape::kLeft:
      return side == 0 ? c > p : c >= p;
    case Shape::kNone:
      return c >= p;
    case Shape::kAtom:
      return false;  // the operand of ( A ) is a whole expression
  }
  return true;
}

// The tokens of the expression: minimal brackets, or every compound
// operand (and the whole expression) in brackets.
inline std::vector<std::string> Tokens(const Expr &e, bool full) {
  std::vector<std::string> out;
  struct Item {
    int node;          // -1: emit text
    bool bracket;      // print the node in brackets
    std::string text;  // for node -1
  };
  std::vector<Item> stack{{e.root, full && Info(e.nodes[e.root].op).level > 0, ""}};
  auto text = [](std::string s) { return Item{-1, false, std::move(s)}; };
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    if (item.node < 0) {
      out.push_back(std::move(item.text));
      continue;
    }
    const Node &node = e.nodes[item.node];
    std::vector<Item> parts;  // in print order
    auto operand = [&](int index, int side) {
      const Op child = e.nodes[index].op;
      const bool bracket = Info(child).level > 0 && (full || NeedsBrackets(node.op, child, side));
      return Item{index, bracket, ""};
    };
    if (item.bracket) parts.push_back(text("["));
    switch (node.op) {
      case Op::kSymbol:
        parts.push_back(text(node.quoted ? std::string("\"") + kNames[node.symbol] + "\"" : kNames[node.symbol]));
        break;
      case Op::kEpsilon:
        parts.push_back(text(node.quoted ? "\"\"" : "0"));
        break;
      case Op::kAny:
        parts.push_back(text("?"));
        break;
      case Op::kEmptyBrackets:
        parts.push_back(text("["));
        parts.push_back(text("]"));
        break;
      case Op::kBraces:
        parts.push_back(text("{" + node.braces + "}"));
        break;
      case Op::kBoundary:
        parts.push_back(text(".#."));
        break;
      case Op::kRestrict:
      case Op::kReplace: {
        // Rules: pairs joined by ",", then the direction and the contexts
        // joined by ","; rules joined by ",,". A restriction: the center,
        // the arrow and the contexts.
        auto contexts = [&](size_t at, int count) {
          for (int k = 0; k < count; k++) {
            if (k > 0) parts.push_back(text(","));
            const int left = node.kids[at + 2 * k], right = node.kids[at + 2 * k + 1];
            if (left >= 0) parts.push_back(operand(left, 0));
            parts.push_back(text("_"));
            if (right >= 0) parts.push_back(operand(right, 1));
          }
        };
        if (node.op == Op::kRestrict) {
          parts.push_back(operand(node.left, 0));
          parts.push_back(text(RestrictionText(node.m)));
          contexts(0, node.counts[0]);
          break;
        }
        size_t at = 0;
        for (size_t g = 0; g + 1 < node.counts.size(); g += 2) {
          if (g > 0) parts.push_back(text(",,"));
          for (int k = 0; k < node.counts[g]; k++) {
            if (k > 0) parts.push_back(text(","));
            parts.push_back(operand(node.kids[at], 0));
            parts.push_back(text(ArrowText(node.m)));
            parts.push_back(operand(node.kids[at + 1], 1));
            at += 2;
          }
          if (node.counts[g + 1] > 0) {
            parts.push_back(text(DirectionText(node.n)));
            contexts(at, node.counts[g + 1]);
            at += 2 * static_cast<size_t>(node.counts[g + 1]);
          }
        }
        break;
      }
      case Op::kOptional:
        parts.push_back(text("("));
        parts.push_back(Item{node.left, full && Info(e.nodes[node.left].op).level > 0, ""});
        parts.push_back(text(")"));
        break;
      default:
        if (Info(node.op).shape == Shape::kPrefix) {
          parts.push_back(text(Info(node.op).token));
          parts.push_back(operand(node.left, 0));
        } else if (Info(node.op).shape == Shape::kPostfix) {
          parts.push_back(operand(node.left, 0));
          parts.push_back(text(Info(node.op).token));
          if (node.op == Op::kPower || node.op == Op::kPowerLess || node.op == Op::kPowerMore)
            parts.push_back(text(std::to_string(node.m)));
          if (node.op == Op::kPowerRange) {
            parts.push_back(text(std::to_string(node.m)));
            parts.push_back(text(","));
            parts.push_back(text(std::to_string(node.n)));
            parts.push_back(text("}"));
          }
        } else {
          parts.push_back(operand(node.left, 0));
          if (node.op != Op::kConcat) parts.push_back(text(Info(node.op).token));
          parts.push_back(operand(node.right, 1));
        }
    }
    if (item.bracket) parts.push_back(text("]"));
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) stack.push_back(std::move(*it));
  }
  return out;
}

// True when the scanner reads the two tokens as the same two tokens with
// nothing between them.
inline bool Joinable(const std::string &before, const std::string &after) {
  static const char *const kLong[] = {
      "[.",  ".]",   "^<",   "^>",    "^{",    ".P.",   ".|u.",  ".p.",   ".|l.",  "./.",  ".-u.", ".-l.",
      ".<m.", ".m>.", ".x.",  ".o.",   ".O.",   ".r",    ".i",    ".2",    ".l",    ".1",   ".u",   "$?",
      "$.",  ",,",   "<>",   "...",   ".#.",   "<-",    "->",    "<->",   "(<-)",  "(->)", "(<->)", "@->",
      "->@", "@>",   ">@",   "@<-",   "<-@",   "@<",    "<@",    "(@->)", "(->@)", "(@>)", "(>@)", "(@<-)",
      "(<-@)", "(@<)", "(<@)", "<=",  "=>",    "<=>",   "||",    "//",    "\\\\",  "\\/",  "@bin", "@re",
      "@txt", "@stxt", "@pl", "@lx",   ".RE2N_VAR."};
  if (before.empty() || after.empty()) return true;
  auto symbol_char = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#' || c == '\'' ||
           c == '=' || c == '?' || c == '%' || static_cast<unsigned char>(c) >= 0x7f;
  };
  const char last = before.back(), first = after.front();
  if (symbol_char(last) && (symbol_char(first) || first == '(')) return false;
  if (last == '"' && first == '"') return false;
  if (first == '!' || first == '#') return false;  // comments
  const std::string joined = before + after;
  for (size_t at = 0; at < before.size(); at++)
    for (const char *token : kLong) {
      const std::string t(token);
      if (at + t.size() > before.size() && joined.compare(at, t.size(), t) == 0) return false;
    }
  return true;
}

// The tokens joined by random blanks (none where the scanner allows).
inline std::string Spell(const std::vector<std::string> &tokens, std::mt19937 &random) {
  std::string out;
  std::uniform_int_distribution<int> gap(0, 3);
  for (size_t i = 0; i < tokens.size(); i++) {
    if (i > 0) {
      int blanks = gap(random);
      if (blanks == 0 && !Joinable(tokens[i - 1], tokens[i])) blanks = 1;
      for (int k = 0; k < blanks; k++) out += (k == 1 && blanks == 3) ? '\t' : ' ';
    }
    out += tokens[i];
  }
  return out;
}

// Tokens joined by single blanks.
inline std::string Plain(const std::vector<std::string> &tokens) {
  std::string out;
  for (const std::string &token : tokens) out += (out.empty() ? "" : " ") + token;
  return out;
}

// ---------------------------------------------------------------------
// Evaluation.

// Upper strings of the relation; lower strings likewise.
inline std::set<Word> Uppers(const Language &r) { return oracle::UpperStrings(r); }
inline std::set<Word> Lowers(const Language &r) { return oracle::LowerStrings(r); }

inline Language Swap(const Language &r) {
  Language out;
  for (const StringPair &p : r) out.insert({p.lower, p.upper});
  return out;
}

inline Language Reverse(const Language &r) {
  Language out;
  for (const StringPair &p : r) out.insert({Word(p.upper.rbegin(), p.upper.rend()), Word(p.lower.rbegin(), p.lower.rend())});
  return out;
}

inline bool HasEmpty(const Language &r) { return r.count(StringPair{}) > 0; }

// The strings within the bound that hold exactly one occurrence of a
// string of a (an occurrence is a span: two spans that differ in start or
// end are two occurrences); none when a holds the empty string.
inline Language ContainsOnce(const Language &a, const std::vector<uint32_t> &universe, int bound) {
  Language out;
  if (HasEmpty(a)) return out;
  const std::set<Word> strings = Uppers(a);
  for (const StringPair &p : oracle::AllStrings(universe, bound)) {
    const Word &w = p.upper;
    int count = 0;
    for (size_t i = 0; i < w.size() && count < 2; i++)
      for (size_t j = i + 1; j <= w.size() && count < 2; j++)
        count += strings.count(Word(w.begin() + static_cast<long>(i), w.begin() + static_cast<long>(j))) ? 1 : 0;
    if (count == 1) out.insert(p);
  }
  return out;
}

// The strings of a with any number of strings of b put in at each
// position of the string of a (not inside a string put in): with
// `inner`, only between two symbols, never before the first or after the
// last. Within the bound.
inline Language InsertBetween(const Language &a, const Language &b, int bound, bool inner) {
  std::set<Word> pieces;
  for (const Word &w : Uppers(b))
    if (!w.empty()) pieces.insert(w);
  // Each string is built left to right: (text so far, symbols of the
  // source string still to copy); a piece may follow any copied symbol
  // that is not the last.
  std::set<Word> out;
  for (const Word &source : Uppers(a)) {
    std::set<std::pair<Word, size_t>> seen;
    std::vector<std::pair<Word, size_t>> agenda{{Word{}, 0}};
    while (!agenda.empty()) {
      auto [text, used] = agenda.back();
      agenda.pop_back();
      if (used == source.size()) out.insert(text);
      if (used < source.size()) {
        Word next = text;
        next.push_back(source[used]);
        if (next.size() + (source.size() - used - 1) <= static_cast<size_t>(bound) &&
            seen.insert({next, used + 1}).second)
          agenda.push_back({next, used + 1});
      }
      if (inner && (used == 0 || used == source.size())) continue;
      for (const Word &piece : pieces) {
        Word longer = text;
        longer.insert(longer.end(), piece.begin(), piece.end());
        if (longer.size() + (source.size() - used) > static_cast<size_t>(bound)) continue;
        if (seen.insert({longer, used}).second) agenda.push_back({longer, used});
      }
    }
  }
  return oracle::Identity(out);
}

// True when some substring of w[from, to) is in the set.
inline bool HasSubstringIn(const Word &w, size_t from, size_t to, const std::set<Word> &strings) {
  for (size_t i = from; i <= to; i++)
    for (size_t j = i; j <= to; j++)
      if (strings.count(Word(w.begin() + static_cast<long>(i), w.begin() + static_cast<long>(j)))) return true;
  return false;
}

// ?* A ?* within the bound.
inline Language Contains(const Language &a, const std::vector<uint32_t> &universe, int bound) {
  const std::set<Word> strings = oracle::UpperStrings(a);
  Language out;
  for (const StringPair &p : oracle::AllStrings(universe, bound))
    if (HasSubstringIn(p.upper, 0, p.upper.size(), strings)) out.insert(p);
  return out;
}

// The strings within the bound that cannot be split into a string that
// contains a string of `first` followed by one that contains a string of
// `second`: ~[$first $second].
inline Language NotBefore(const Language &first, const Language &second, const std::vector<uint32_t> &universe,
                          int bound) {
  const std::set<Word> x = oracle::UpperStrings(first), y = oracle::UpperStrings(second);
  Language out;
  for (const StringPair &p : oracle::AllStrings(universe, bound)) {
    const Word &w = p.upper;
    bool split = false;
    for (size_t k = 0; k <= w.size() && !split; k++)
      split = HasSubstringIn(w, 0, k, x) && HasSubstringIn(w, k, w.size(), y);
    if (!split) out.insert(p);
  }
  return out;
}

// Pairs of `from` whose side string (0 upper, 1 lower) is no side string
// of `against`.
inline Language SideMinus(const Language &from, const Language &against, int side) {
  const std::set<Word> taken = side == 0 ? Uppers(against) : Lowers(against);
  Language out;
  for (const StringPair &p : from)
    if (!taken.count(side == 0 ? p.upper : p.lower)) out.insert(p);
  return out;
}

// A rule or restriction over the symbols of the universe, read by the
// string-level reference of replacement and restriction (which names
// symbols by text).
struct RuleReader {
  std::map<uint32_t, std::string> name;  // id -> text
  std::map<std::string, uint32_t> id;    // text -> id
  RuleReader(const std::vector<uint32_t> &ids) {
    for (size_t i = 0; i < ids.size(); i++) name[ids[i]] = kNames[i], id[kNames[i]] = ids[i];
    name[BOUNDARY_SYMBOL] = replace_reference::kBoundary;
    id[replace_reference::kBoundary] = BOUNDARY_SYMBOL;
  }
  replace_reference::String Text(const Word &w) const {
    replace_reference::String out;
    for (uint32_t symbol : w) out.push_back(name.at(symbol));
    return out;
  }
  Word Ids(const replace_reference::String &s) const {
    Word out;
    for (const std::string &symbol : s) out.push_back(id.at(symbol));
    return out;
  }
  replace_reference::StringSet Strings(const Language &language) const {
    replace_reference::StringSet out;
    for (const Word &w : oracle::UpperStrings(language)) out.insert(Text(w));
    return out;
  }
  // A context side without the strings that cannot change whether it
  // holds: a left context string that ends with another one of the side
  // (anchored or not, the shorter one unanchored) holds only where that
  // one holds; likewise a right context string that begins with another.
  std::optional<replace_reference::StringSet> Side(const std::map<int, Language> &value, int index, bool left) const {
    if (index < 0) return std::nullopt;
    const replace_reference::StringSet all = Strings(value.at(index));
    replace_reference::StringSet kept;
    for (const replace_reference::String &s : all) {
      bool redundant = false;
      for (size_t cut = 1; cut <= s.size() && !redundant; cut++) {
        const replace_reference::String shorter = left ? replace_reference::String(s.begin() + static_cast<long>(cut), s.end())
                                                       : replace_reference::String(s.begin(), s.end() - static_cast<long>(cut));
        const bool anchored = !shorter.empty() && (left ? shorter.front() : shorter.back()) == replace_reference::kBoundary;
        redundant = !anchored && all.count(shorter) > 0;
      }
      if (!redundant) kept.insert(s);
    }
    return kept;
  }
  std::vector<replace_reference::Context> Contexts(const std::map<int, Language> &value, const std::vector<int> &kids,
                                                   size_t at, int count) const {
    std::vector<replace_reference::Context> out;
    for (int k = 0; k < count; k++)
      out.push_back({Side(value, kids[at + 2 * k], true), Side(value, kids[at + 2 * k + 1], false)});
    return out;
  }
};

struct Limits {
  size_t max_pairs = 6000;      // a larger intermediate relation rejects the tree
  size_t max_products = 400000; // pairs of pairs tried by a concatenation
};

// The relation of the expression over the universe (ids of kNames in
// order of the indices in `names`, plus the never-named symbol), pairs
// within the bound; nothing when an intermediate relation grows past the
// limits.
inline std::optional<Language> Evaluate(const Expr &e, const std::vector<uint32_t> &ids,
                                        const std::vector<uint32_t> &universe, int bound, Limits limits = {}) {
  std::map<int, Language> value;
  const size_t n = static_cast<size_t>(bound);
  const RuleReader reader(ids);
  std::vector<replace_reference::String> inputs;
  for (const StringPair &p : oracle::AllStrings(universe, bound)) inputs.push_back(reader.Text(p.upper));
  for (int index : PostOrder(e)) {
    const Node &node = e.nodes[index];
    const Language *a = node.left >= 0 ? &value.at(node.left) : nullptr;
    const Language *b = node.right >= 0 ? &value.at(node.right) : nullptr;
    if (a != nullptr && b != nullptr && (node.op == Op::kConcat || node.op == Op::kCrossProduct || node.op == Op::kPair) &&
        a->size() * b->size() > limits.max_products)
      return std::nullopt;
    Language r;
    switch (node.op) {
      case Op::kSymbol:
        r.insert({Word{ids[node.symbol]}, Word{ids[node.symbol]}});
        break;
      case Op::kAny:
        for (uint32_t id : universe) r.insert({Word{id}, Word{id}});
        break;
      case Op::kEpsilon:
      case Op::kEmptyBrackets:
        r = oracle::EmptyString();
        break;
      case Op::kBraces: {
        Word w;
        for (char c : node.braces) w.push_back(ids[c - 'a']);
        if (w.size() <= n) r.insert({w, w});
        break;
      }
      case Op::kOptional:
        r = oracle::Union(*a, oracle::EmptyString());
        break;
      case Op::kPair:
      case Op::kCrossProduct:
        for (const StringPair &p : oracle::CrossProduct(*a, *b))
          if (oracle::Within(p, n)) r.insert(p);
        break;
      case Op::kTermComplement:
        for (uint32_t id : universe)
          if (!a->count({Word{id}, Word{id}})) r.insert({Word{id}, Word{id}});
        break;
      case Op::kStar:
        r = oracle::Star(*a, bound);
        break;
      case Op::kPlus:
        r = oracle::Concat(*a, oracle::Star(*a, bound), bound);
        break;
      case Op::kPower:
        r = oracle::Power(*a, node.m, bound);
        break;
      case Op::kPowerLess:
        for (int k = 0; k < node.m; k++) r = oracle::Union(r, oracle::Power(*a, k, bound));
        break;
      case Op::kPowerMore:
        r = oracle::Concat(oracle::Power(*a, node.m + 1, bound), oracle::Star(*a, bound), bound);
        break;
      case Op::kPowerRange:
        for (int k = node.m; k <= node.n; k++) r = oracle::Union(r, oracle::Power(*a, k, bound));
        break;
      case Op::kUpper:
        r = oracle::Identity(Uppers(*a));
        break;
      case Op::kLower:
        r = oracle::Identity(Lowers(*a));
        break;
      case Op::kInvert:
        r = Swap(*a);
        break;
      case Op::kReverse:
        r = Reverse(*a);
        break;
      case Op::kComplement:
        r = oracle::Complement(*a, universe, bound);
        break;
      case Op::kContains:
        r = Contains(*a, universe, bound);
        break;
      case Op::kContainsOnce:
        r = ContainsOnce(*a, universe, bound);
        break;
      case Op::kContainsOne:
        r = oracle::Union(oracle::Complement(Contains(*a, universe, bound), universe, bound),
                          ContainsOnce(*a, universe, bound));
        break;
      case Op::kIgnoreInside:
        r = InsertBetween(*a, *b, bound, true);
        break;
      case Op::kIgnore:
        r = InsertBetween(*a, *b, bound, false);
        break;
      case Op::kConcat: {
        // ".#." marks an edge of a context and takes no place in the
        // strings the context is read against: it does not count
        // towards the bound.
        auto places = [](const Word &w) {
          return static_cast<size_t>(std::count_if(w.begin(), w.end(), [](uint32_t id) { return id != BOUNDARY_SYMBOL; }));
        };
        for (const StringPair &pair : oracle::Concat(*a, *b, bound + 2))
          if (places(pair.upper) <= n && places(pair.lower) <= n) r.insert(pair);
        break;
      }
      case Op::kMergeUp:  // no list symbols in the template: it survives when the filler accepts the empty string
        r = HasEmpty(*b) ? *a : Language{};
        break;
      case Op::kMergeDown:
        r = HasEmpty(*a) ? *b : Language{};
        break;
      case Op::kUnion:
        r = oracle::Union(*a, *b);
        break;
      case Op::kIntersect:
        r = oracle::Intersection(*a, *b);
        break;
      case Op::kMinus:
        r = oracle::Difference(*a, *b);
        break;
      case Op::kUpperMinus:
        r = SideMinus(*a, *b, 0);
        break;
      case Op::kLowerMinus:
        r = SideMinus(*a, *b, 1);
        break;
      case Op::kUpperPriority:
        r = oracle::Union(*a, SideMinus(*b, *a, 0));
        break;
      case Op::kLowerPriority:
        r = oracle::Union(*a, SideMinus(*b, *a, 1));
        break;
      case Op::kShuffle:
        r = oracle::Shuffle(*a, *b, bound);
        break;
      case Op::kPrecedes:  // no string of B before a string of A
        r = NotBefore(*b, *a, universe, bound);
        break;
      case Op::kFollows:
        r = NotBefore(*a, *b, universe, bound);
        break;
      case Op::kCompose:
        r = oracle::Compose(*a, *b);
        break;
      case Op::kLenientCompose: {
        const Language composed = oracle::Compose(*a, *b);
        r = oracle::Union(composed, SideMinus(*a, composed, 0));
        break;
      }
      case Op::kBoundary:
        r.insert({Word{BOUNDARY_SYMBOL}, Word{BOUNDARY_SYMBOL}});
        break;
      case Op::kRestrict: {
        replace_reference::Restriction restriction{reader.Strings(*a), reader.Contexts(value, node.kids, 0, node.counts[0])};
        for (const replace_reference::String &input : inputs) {
          const bool keep = (node.m != 1 || replace_reference::Surrounds(restriction, input)) &&
                            (node.m == 1 || replace_reference::Restricts(restriction, input)) &&
                            (node.m != 2 || replace_reference::Surrounds(restriction, input));
          if (keep) r.insert({reader.Ids(input), reader.Ids(input)});
        }
        break;
      }
      case Op::kReplace: {
        // Each rule joined by ",," is one set of quadruples of the same
        // parallel replacement.
        replace_reference::Rule rule;
        rule.arrow = node.m;
        rule.direction = node.n;
        size_t at = 0;
        std::vector<replace_reference::Part> parts;
        for (size_t g = 0; g + 1 < node.counts.size(); g += 2) {
          replace_reference::Part part;
          for (int k = 0; k < node.counts[g]; k++, at += 2)
            part.pairs.push_back({reader.Strings(value.at(node.kids[at])), reader.Strings(value.at(node.kids[at + 1]))});
          part.contexts = reader.Contexts(value, node.kids, at, node.counts[g + 1]);
          at += 2 * static_cast<size_t>(node.counts[g + 1]);
          parts.push_back(std::move(part));
        }
        rule.pairs = parts[0].pairs;
        rule.contexts = parts[0].contexts;
        rule.more.assign(parts.begin() + 1, parts.end());
        for (const replace_reference::Part &part : parts)
          for (const auto &[matched, written] : part.pairs)
            if (written.size() > 12 || matched.size() > 40) return std::nullopt;  // too many ways to rewrite
        try {
          for (const auto &[upper, lower] : replace_reference::Relation(rule, inputs)) {
            StringPair pair{reader.Ids(upper), reader.Ids(lower)};
            if (oracle::Within(pair, n)) r.insert(std::move(pair));
          }
        } catch (const std::invalid_argument &) {
          return std::nullopt;
        }
        break;
      }
      case Op::kCount:
        break;
    }
    if (r.size() > limits.max_pairs) return std::nullopt;
    if (node.left >= 0) value.erase(node.left);
    if (node.right >= 0) value.erase(node.right);
    for (int kid : node.kids)
      if (kid >= 0) value.erase(kid);
    value[index] = std::move(r);
  }
  return value.at(e.root);
}

// ---------------------------------------------------------------------
// Random trees.

// What a subtree must be: any relation; a relation with no lower string
// longer than its upper string (kLe), the reverse (kGe), both (kEq); a
// language (arity 1 by construction); a language of one-symbol strings;
// of one-symbol strings or the empty string.
enum class Need { kAny, kLe, kGe, kEq, kLanguage, kOneSymbol, kOneOrNone, kNonEmpty, kFew };

inline Need Both(Need a, Need b) {
  if (a == Need::kAny) return b;
  if (b == Need::kAny || a == b) return a;
  return Need::kEq;  // kLe with kGe
}
inline Need Swapped(Need need) {
  return need == Need::kLe ? Need::kGe : need == Need::kGe ? Need::kLe : need;
}

struct GeneratorShape {
  int max_depth = 4;
  int names = 3;  // symbols drawn from kNames[0 .. names-1]
  std::set<Op> excluded;  // operators never drawn
  int restriction_contexts = 2;  // at most this many contexts in a restriction
};

// A random tree; every operator of the table can appear.
inline Expr RandomExpr(std::mt19937 &random, GeneratorShape shape = {}) {
  Expr e;
  std::uniform_int_distribution<int> pick_name(0, std::max(1, shape.names) - 1);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  struct Pending {
    int node;
    Need need;
    int depth;
  };
  e.root = e.Add(Node{});
  std::vector<Pending> stack{{e.root, Need::kAny, 0}};
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    const bool leaf = p.depth >= shape.max_depth || chance(random) < 0.15 + 0.12 * p.depth;
    Node node;
    auto symbol = [&]() {
      node.op = Op::kSymbol;
      node.symbol = pick_name(random);
      node.quoted = chance(random) < 0.1;
    };
    // Operators allowed for the need, with weights.
    std::vector<std::pair<Op, int>> choices;
    const bool language = p.need == Need::kLanguage;
    if (p.need == Need::kOneSymbol || p.need == Need::kOneOrNone) {
      choices = {{Op::kSymbol, 6}, {Op::kAny, 2}};
      if (!leaf) choices.insert(choices.end(), {{Op::kTermComplement, 2}, {Op::kUnion, 1}});
      if (p.need == Need::kOneOrNone) choices.insert(choices.end(), {{Op::kEpsilon, 2}});
      if (p.need == Need::kOneOrNone && !leaf) choices.insert(choices.end(), {{Op::kOptional, 1}});
    } else if (p.need == Need::kFew) {
      // A few short strings: what a rule writes.
      choices = {{Op::kSymbol, 6}, {Op::kAny, 1}, {Op::kBraces, 2}, {Op::kEpsilon, 1}};
      if (!leaf) choices.insert(choices.end(), {{Op::kUnion, 2}, {Op::kOptional, 1}});
    } else if (p.need == Need::kNonEmpty) {
      choices = {{Op::kSymbol, 6}, {Op::kAny, 1}, {Op::kBraces, 2}};
      if (!leaf) choices.insert(choices.end(), {{Op::kUnion, 1}, {Op::kConcat, 1}, {Op::kPlus, 1}});
    } else if (leaf) {
      choices = {{Op::kSymbol, 10}, {Op::kAny, 2}, {Op::kEpsilon, 1}, {Op::kEmptyBrackets, 1}, {Op::kBraces, 2}};
      if (!language) choices.push_back({Op::kPair, 4});
    } else {
      choices = {{Op::kOptional, 2},  {Op::kStar, 3},         {Op::kPlus, 2},         {Op::kPower, 1},
                 {Op::kPowerLess, 1}, {Op::kPowerMore, 1},    {Op::kPowerRange, 1},   {Op::kUpper, 2},
                 {Op::kLower, 2},     {Op::kInvert, 2},       {Op::kReverse, 2},      {Op::kConcat, 8},
                 {Op::kUnion, 6},     {Op::kTermComplement, 2}, {Op::kComplement, 2}, {Op::kContains, 2},
                 {Op::kContainsOne, 1}, {Op::kContainsOnce, 1}, {Op::kIgnoreInside, 1}, {Op::kIgnore, 2},
                 {Op::kMergeUp, 1},   {Op::kMergeDown, 1},    {Op::kIntersect, 3},    {Op::kMinus, 3},
                 {Op::kShuffle, 1},   {Op::kPrecedes, 1},     {Op::kFollows, 1},   {Op::kRestrict, 2}};
      if (p.need == Need::kAny) choices.push_back({Op::kReplace, 5});
      if (!language)
        choices.insert(choices.end(), {{Op::kPair, 4},          {Op::kCrossProduct, 2}, {Op::kUpperMinus, 1},
                                       {Op::kLowerMinus, 1},    {Op::kUpperPriority, 1}, {Op::kLowerPriority, 1},
                                       {Op::kCompose, 4},       {Op::kLenientCompose, 1}});
    }
    std::erase_if(choices, [&](const std::pair<Op, int> &choice) {
      return shape.excluded.count(choice.first) > 0 && choice.first != Op::kSymbol;
    });
    int total = 0;
    for (auto &[op, weight] : choices) total += weight;
    int roll = std::uniform_int_distribution<int>(0, total - 1)(random);
    Op op = choices.back().first;
    for (auto &[candidate, weight] : choices) {
      if (roll < weight) {
        op = candidate;
        break;
      }
      roll -= weight;
    }
    node.op = op;
    const int depth = p.depth + 1;
    // Operands, by what this node must be.
    auto operand_needs = [&]() -> std::pair<Need, Need> {
      const Need need = p.need;
      switch (op) {
        case Op::kPair:
        case Op::kCrossProduct:
          if (need == Need::kLe) return {Need::kOneSymbol, Need::kOneOrNone};
          if (need == Need::kGe) return {Need::kOneOrNone, Need::kOneSymbol};
          if (need == Need::kEq) return {Need::kOneSymbol, Need::kOneSymbol};
          return {Need::kLanguage, Need::kLanguage};
        case Op::kOptional:
          if (need == Need::kOneOrNone) return {Need::kOneSymbol, Need::kAny};
          if (need == Need::kFew) return {Need::kFew, Need::kAny};
          return {need, Need::kAny};
        case Op::kStar:
        case Op::kPlus:
        case Op::kPower:
        case Op::kPowerLess:
        case Op::kPowerMore:
        case Op::kPowerRange:
        case Op::kConcat:
          if (need == Need::kNonEmpty) return {need, Need::kLanguage};
          return {need, need};
        case Op::kReverse:
        case Op::kUnion:
          return {need, need};
        case Op::kInvert:
          return {Swapped(need), Need::kAny};
        case Op::kUpper:
          return {Need::kLe, Need::kAny};
        case Op::kLower:
          return {Need::kGe, Need::kAny};
        case Op::kUpperMinus:
          return {need, Need::kLe};
        case Op::kLowerMinus:
          return {need, Need::kGe};
        case Op::kUpperPriority:
          return {Both(need, Need::kLe), need};
        case Op::kLowerPriority:
          return {Both(need, Need::kGe), need};
        case Op::kCompose:
          if (need == Need::kAny) return chance(random) < 0.5 ? std::pair{Need::kLe, Need::kAny} : std::pair{Need::kAny, Need::kGe};
          return {need, need};
        case Op::kLenientCompose:
          if (need == Need::kAny || need == Need::kLe) return {Need::kLe, Need::kLe};
          return {Need::kEq, Need::kEq};
        default:
          return {Need::kLanguage, Need::kLanguage};
      }
    };
    switch (op) {
      case Op::kSymbol:
        symbol();
        break;
      case Op::kBraces: {
        const int length = std::uniform_int_distribution<int>(1, 3)(random);
        for (int i = 0; i < length; i++) node.braces.push_back(static_cast<char>('a' + pick_name(random)));
        break;
      }
      case Op::kEpsilon:
        node.quoted = chance(random) < 0.2;
        break;
      case Op::kPower:
      case Op::kPowerLess:
        node.m = std::uniform_int_distribution<int>(0, 3)(random);
        break;
      case Op::kPowerMore:
        node.m = std::uniform_int_distribution<int>(0, 2)(random);
        break;
      case Op::kPowerRange:
        node.m = std::uniform_int_distribution<int>(0, 2)(random);
        node.n = node.m + std::uniform_int_distribution<int>(0, 2)(random);
        break;
      default:
        break;
    }
    e.nodes[p.node] = node;
    if (op == Op::kReplace || op == Op::kRestrict) {
      // Operands and context sides, made in print order; the stack takes
      // them in reverse.
      std::vector<std::pair<int, Need>> made;
      auto operand = [&](Need need) {
        const int index = e.Add(Node{});
        made.push_back({index, need});
        return index;
      };
      auto side = [&](bool left) {
        if (chance(random) < 0.25) return -1;
        if (chance(random) < 0.2) {
          // .#. at the outer end of the context, alone or with more.
          Node edge;
          edge.op = Op::kBoundary;
          if (chance(random) < 0.4) return e.Add(edge);
          const int boundary = e.Add(edge);
          const int rest = operand(Need::kLanguage);
          Node joined;
          joined.op = Op::kConcat;
          joined.left = left ? boundary : rest;
          joined.right = left ? rest : boundary;
          return e.Add(joined);
        }
        return operand(Need::kLanguage);
      };
      if (op == Op::kRestrict) {
        const int type = std::uniform_int_distribution<int>(0, 2)(random);
        const int center = operand(Need::kLanguage);
        const int contexts = std::uniform_int_distribution<int>(1, std::max(1, shape.restriction_contexts))(random);
        e.nodes[p.node].m = type;
        e.nodes[p.node].left = center;
        e.nodes[p.node].counts = {contexts};
        for (int k = 0; k < 2 * contexts; k++) {
          const int kid = side(k % 2 == 0);
          e.nodes[p.node].kids.push_back(kid);
        }
      } else {
        static const int kArrows[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, -1, 10, 11, 13, 14, 15, 16, 17, 18, 19, -11};
        const int arrow = kArrows[std::uniform_int_distribution<int>(0, 19)(random)];
        const int plain = arrow == -11 ? -1 : arrow >= 10 ? arrow - 10 : arrow;
        const bool leftward = plain == 1 || plain >= 7 || plain == -1;
        const bool directed = plain >= 3 || plain == -1;
        const int contexts = std::uniform_int_distribution<int>(0, 2)(random);
        const int direction = contexts > 0 ? std::uniform_int_distribution<int>(0, 3)(random) : 0;
        // A directed rule with contexts on the output side matches single
        // symbols (what the string-level reference covers).
        const Need matched = directed && contexts > 0 && direction != 0 ? Need::kOneSymbol : Need::kNonEmpty;
        // With contexts, sometimes two or three rules joined by ",,", each
        // with pairs and contexts of its own.
        const int rules = contexts > 0 && chance(random) < 0.3 ? std::uniform_int_distribution<int>(2, 3)(random) : 1;
        std::vector<int> kids, counts;
        for (int g = 0; g < rules; g++) {
          const int pairs = std::uniform_int_distribution<int>(1, rules > 1 ? 1 : 2)(random);
          const int own = g == 0 ? contexts : std::uniform_int_distribution<int>(1, 2)(random);
          for (int k = 0; k < pairs; k++) {
            kids.push_back(operand(leftward ? Need::kFew : matched));
            kids.push_back(operand(leftward ? matched : Need::kFew));
          }
          for (int k = 0; k < 2 * own; k++) kids.push_back(side(k % 2 == 0));
          counts.insert(counts.end(), {pairs, own});
        }
        Node &rule = e.nodes[p.node];
        rule.m = arrow;
        rule.n = direction;
        rule.counts = counts;
        rule.kids = kids;
      }
      for (auto it = made.rbegin(); it != made.rend(); ++it) stack.push_back({it->first, it->second, depth});
    } else if (Unary(op) || Binary(op)) {
      auto [left_need, right_need] = operand_needs();
      // Operands are made in order; the stack takes the right one first
      // so that the left one is expanded first.
      const int left = e.Add(Node{});
      const int right = Binary(op) ? e.Add(Node{}) : -1;
      e.nodes[p.node].left = left;
      e.nodes[p.node].right = right;
      if (right >= 0) stack.push_back({right, right_need, depth});
      stack.push_back({left, left_need, depth});
    }
  }
  return e;
}

}  // namespace regex_reference

#endif
