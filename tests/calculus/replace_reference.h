// A test-only reference of what replacement and restriction rules mean on
// strings, computed by searching the ways a rule can apply to one input
// string. It knows nothing of networks: symbols are std::string, strings
// vectors of symbols, languages finite sets of strings. A test compares
// the relation of a compiled rule with Relation() over its inputs.
//
// Languages are finite here. A rule only looks at substrings of the input
// (uppers, "||" contexts) or of the output (contexts on the output side),
// so an infinite language may be given as its strings up to the longest
// input or output a test uses: the result is then exact. Lowers are the
// finite sets of strings that a match may become.
//
// A rule (as written in a regular expression):
//   pairs      left and right operands: "a -> b, c -> d" is {(a, b), (c, d)};
//   arrow      the language's arrow code: 0 "->", 1 "<-", 3 "@->", 4 "->@",
//              5 "@>", 6 ">@", 7 "@<-", 8 "<-@", 9 "@<", -1 "<@", and each
//              of them plus 10 (minus 10 for -1) for the optional form;
//   direction  0 "||", 1 "//", 2 "\\", 3 "\/";
//   contexts   (left, right) pairs; a missing side stands for any string;
//              none at all is a rule without contexts.
// A rightward arrow matches its left operands in the input and writes its
// right operands; a leftward arrow matches its right operands and writes
// its left ones. Rewrite() maps an input on the matched side to its
// outputs; Relation() gives (upper, lower) pairs, the matched side being
// the upper side of a rightward rule and the lower side of a leftward one.
//
// Meaning:
//   - Obligatory parallel replacement: the input is cut into gaps and
//     matches; each match is a nonempty string of a matched operand that
//     stands in one of the rule's contexts, and becomes any string of the
//     pair's other operand; no gap holds a string of a matched operand
//     that stands in a context of that pair (a string touching a gap's
//     edge counts as in the gap). Optional: matches in context may also be
//     left as they are.
//   - Contexts: a left context holds at a position when the string before
//     it ends with a string of the left language; a right context when the
//     string after it begins with a string of the right language. ".#."
//     as the first symbol of a left context string (last of a right one)
//     ties it to the edge of the string; ".#." elsewhere never matches.
//     "||" reads both contexts in the input, "//" the left one in the
//     output, "\\" the right one in the output, "\/" both in the output.
//     A context read in the output matters only around matches and
//     strings of the gaps: where it holds strictly inside a written
//     string, it asks nothing ("a -> b c // _" writes bc for every a).
//   - Directed replacement: leftmost (or, for "->@" ">@" and their
//     mirrors, rightmost) first: scanning from that end, at each position
//     a match in context starts (ends), the longest ("@->", "->@") or
//     shortest ("@>", ">@") one is taken and the scan goes on after it.
//     Without contexts, a string of several left operands belongs to the
//     last one. The optional forms may leave each chosen match as it is.
//     Directed rules with contexts on the output side are supported for
//     matched strings of one symbol only (there every match in context is
//     taken, as in obligatory replacement).
//   - Insert clauses: a written string may hold the symbol "..." (kInsert),
//     which stands for the matched string itself ("a -> x ... y" writes
//     xay for a).
//   - Rules joined by ",,": `more` holds further rules, each with pairs
//     and contexts of its own, sharing the arrow and the direction; a
//     match stands in a context of its own rule.
//   - Dotted matched operands ("[. A .]", `dotted`): a matched operand may
//     hold the empty string, which then matches once at each position.
//     Parallel: every position that no nonempty match covers on both sides
//     is a gap position, and an empty string in context there must be
//     matched (unless optional). Directed: at a position where the chosen
//     match in context (the longest, or the shortest, which is the empty
//     one wherever that is in context) is empty, it is taken and the scan
//     copies the next symbol; after a nonempty match the scan goes on at
//     its end, where an empty match may be taken.
//   - Two-way "<->" (and "(<->)"): x maps to y when some string z is a
//     rewrite of x by left operand i -> AUX_i and of y by right operand
//     i -> AUX_i (one fresh symbol AUX_i per pair), both with the rule's
//     contexts; Relation() pairs inputs of its list with each other.
//   - Restriction "=>": a string is accepted when every occurrence of a
//     string of the center (empty strings included) stands in one of the
//     contexts, both sides read in the string. "<=": when every string
//     that stands between the two sides of a context is a center string
//     ("a <= b _ c" rejects bxc, and bc too). "<=>": both.
// Matched operands hold the empty string only when dotted (checked:
// throws std::invalid_argument); a plain matched operand with the empty
// string may match it any number of times at one position, which no
// finite set of outputs describes.
#ifndef VANTLE_TESTS_CALCULUS_REPLACE_REFERENCE_H
#define VANTLE_TESTS_CALCULUS_REPLACE_REFERENCE_H

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace replace_reference {

using Symbol = std::string;
using String = std::vector<Symbol>;
using StringSet = std::set<String>;
using Relation_t = std::set<std::pair<String, String>>;

inline const Symbol kBoundary = ".#.";
inline const Symbol kInsert = "...";

struct Context {
  std::optional<StringSet> left;   // none: any string
  std::optional<StringSet> right;  // none: any string
};

// One rule of a set joined by ",,".
struct Part {
  std::vector<std::pair<StringSet, StringSet>> pairs;  // (left operand, right operand)
  std::vector<Context> contexts;                       // empty: no contexts
};

struct Rule {
  std::vector<std::pair<StringSet, StringSet>> pairs;  // (left operand, right operand)
  int arrow = 0;                                       // arrow code
  int direction = 0;                                   // context direction code
  std::vector<Context> contexts;                       // empty: no contexts
  std::vector<Part> more = {};                         // further rules joined by ",,"
  bool dotted = false;                                 // matched operands written in "[. .]"
};

struct Restriction {
  StringSet center;
  std::vector<Context> contexts;
};

// ---------------------------------------------------------------------
// Building strings and languages.

// One symbol per character.
inline String Chars(const std::string &text) {
  String out;
  for (char c : text) out.push_back(Symbol(1, c));
  return out;
}

// Symbols separated by blanks ("a .#. bc" is a, .#., bc).
inline String Words(const std::string &text) {
  String out;
  std::string symbol;
  for (char c : text) {
    if (c == ' ') {
      if (!symbol.empty()) out.push_back(symbol);
      symbol.clear();
    } else {
      symbol.push_back(c);
    }
  }
  if (!symbol.empty()) out.push_back(symbol);
  return out;
}

// A language of character strings.
inline StringSet Set(std::initializer_list<std::string> texts) {
  StringSet out;
  for (const std::string &text : texts) out.insert(Chars(text));
  return out;
}

inline std::string Spell(const String &s) {
  std::string out;
  for (const Symbol &symbol : s) out += symbol.size() == 1 ? symbol : "[" + symbol + "]";
  return out;
}

// Every string over the symbols of length at most max_length.
inline std::vector<String> AllStrings(const std::vector<Symbol> &symbols, size_t max_length) {
  std::vector<String> out{String{}};
  for (size_t begin = 0; begin < out.size(); begin++) {
    if (out[begin].size() == max_length) continue;
    for (const Symbol &symbol : symbols) {
      String next = out[begin];
      next.push_back(symbol);
      out.push_back(std::move(next));
    }
  }
  return out;
}

// The strings of at least `least` repetitions of strings of the language,
// up to max_length symbols (a language with the empty string is fine).
inline StringSet Repeat(const StringSet &language, size_t least, size_t max_length) {
  StringSet out;
  std::vector<std::pair<String, size_t>> agenda{{String{}, 0}};
  std::set<std::pair<String, size_t>> seen(agenda.begin(), agenda.end());
  while (!agenda.empty()) {
    auto [s, count] = agenda.back();
    agenda.pop_back();
    if (count >= least) out.insert(s);
    for (const String &piece : language) {
      if (s.size() + piece.size() > max_length) continue;
      String next = s;
      next.insert(next.end(), piece.begin(), piece.end());
      std::pair<String, size_t> item{next, std::min(count + 1, least)};
      if (seen.insert(item).second) agenda.push_back(std::move(item));
    }
  }
  return out;
}

inline int ArrowCode(const std::string &written) {
  static const std::pair<const char *, int> codes[] = {
      {"->", 0},    {"<-", 1},     {"<->", 2},    {"@->", 3},    {"->@", 4},    {"@>", 5},    {">@", 6},
      {"@<-", 7},   {"<-@", 8},    {"@<", 9},     {"<@", -1},    {"(->)", 10},  {"(<-)", 11}, {"(<->)", 12},
      {"(@->)", 13}, {"(->@)", 14}, {"(@>)", 15},  {"(>@)", 16},  {"(@<-)", 17}, {"(<-@)", 18}, {"(@<)", 19},
      {"(<@)", -11}};
  for (const auto &[text, code] : codes)
    if (written == text) return code;
  throw std::invalid_argument("unknown arrow " + written);
}

inline int DirectionCode(const std::string &written) {
  if (written == "||") return 0;
  if (written == "//") return 1;
  if (written == "\\\\") return 2;
  if (written == "\\/") return 3;
  throw std::invalid_argument("unknown direction " + written);
}

// ---------------------------------------------------------------------
// Contexts.

// Whether the string before `position` ends with a string of the left
// language (missing: always).
inline bool LeftHolds(const std::optional<StringSet> &left, const String &s, size_t position) {
  if (!left) return true;
  for (const String &l : *left) {
    const bool anchored = !l.empty() && l.front() == kBoundary;
    if (std::find(l.begin() + (anchored ? 1 : 0), l.end(), kBoundary) != l.end()) continue;
    const size_t length = l.size() - (anchored ? 1 : 0);
    if (length > position || (anchored && length != position)) continue;
    if (std::equal(l.begin() + (anchored ? 1 : 0), l.end(), s.begin() + static_cast<long>(position - length)))
      return true;
  }
  return false;
}

// Whether the string from `position` on begins with a string of the right
// language (missing: always).
inline bool RightHolds(const std::optional<StringSet> &right, const String &s, size_t position) {
  if (!right) return true;
  for (const String &r : *right) {
    const bool anchored = !r.empty() && r.back() == kBoundary;
    const auto end = r.end() - (anchored ? 1 : 0);
    if (std::find(r.begin(), end, kBoundary) != end) continue;
    const size_t length = r.size() - (anchored ? 1 : 0);
    if (position + length > s.size() || (anchored && position + length != s.size())) continue;
    if (std::equal(r.begin(), end, s.begin() + static_cast<long>(position))) return true;
  }
  return false;
}

// ---------------------------------------------------------------------
// Replacement.

namespace detail {

struct Shape {
  bool leftward = false;
  bool optional = false;
  bool directed = false;
  bool right_to_left = false;
  bool longest = true;
  bool two_way = false;
};

inline Shape ShapeOf(int arrow) {
  Shape shape;
  int plain = arrow;
  if (arrow >= 10) {
    shape.optional = true;
    plain = arrow - 10;
  } else if (arrow == -11) {
    shape.optional = true;
    plain = -1;
  }
  switch (plain) {
    case 0: break;
    case 1: shape.leftward = true; break;
    case 2: shape.two_way = true; break;
    case 3: shape.directed = true; break;
    case 4: shape.directed = shape.right_to_left = true; break;
    case 5: shape.directed = true, shape.longest = false; break;
    case 6: shape.directed = shape.right_to_left = true, shape.longest = false; break;
    case 7: shape.leftward = shape.directed = true; break;
    case 8: shape.leftward = shape.directed = shape.right_to_left = true; break;
    case 9: shape.leftward = shape.directed = true, shape.longest = false; break;
    case -1: shape.leftward = shape.directed = shape.right_to_left = true, shape.longest = false; break;
    default: throw std::invalid_argument("arrow code not covered: " + std::to_string(arrow));
  }
  return shape;
}

// One way a rule applies: the pair (matched, written) and the context.
struct Quad {
  const StringSet *matched;
  const StringSet *written;
  const Context *context;
};

struct Segment {
  size_t begin, end;          // span in the input
  size_t out_begin, out_end;  // span in the output
  std::vector<size_t> quads;  // the quads that match the span and write its output
};

inline String Slice(const String &s, size_t begin, size_t end) {
  return String(s.begin() + static_cast<long>(begin), s.begin() + static_cast<long>(end));
}

// The written string with each insert marker standing for the match.
inline String Fill(const String &written, const String &match) {
  String out;
  for (const Symbol &symbol : written) {
    if (symbol == kInsert) out.insert(out.end(), match.begin(), match.end());
    else out.push_back(symbol);
  }
  return out;
}

class Rewriter {
 public:
  explicit Rewriter(const Rule &rule) : shape_(ShapeOf(rule.arrow)), direction_(rule.direction) {
    if (direction_ < 0 || direction_ > 3) throw std::invalid_argument("direction not covered");
    if (shape_.two_way) throw std::invalid_argument("a two-way rule is read by Relation()");
    parts_.push_back(Part{rule.pairs, rule.contexts});
    parts_.insert(parts_.end(), rule.more.begin(), rule.more.end());
    for (Part &part : parts_) {
      has_contexts_ = has_contexts_ || !part.contexts.empty();
      if (part.contexts.empty()) part.contexts.push_back(Context{});
    }
    bool single = true;  // every matched string one symbol long
    for (const Part &part : parts_)
      for (const auto &[left, right] : part.pairs) {
        const StringSet &matched = shape_.leftward ? right : left;
        for (const String &s : matched) {
          if (s.empty() && !rule.dotted) throw std::invalid_argument("a plain matched operand holds the empty string");
          if (s.size() != 1) single = false;
        }
      }
    if (shape_.directed && has_contexts_ && direction_ != 0 && !single)
      throw std::invalid_argument("directed rule with output-side contexts and longer matched strings");
    for (const Part &part : parts_)
      for (const Context &context : part.contexts)
        for (const auto &[left, right] : part.pairs)
          quads_.push_back(Quad{shape_.leftward ? &right : &left, shape_.leftward ? &left : &right, &context});
    // Without contexts a directed rule gives a string of several matched
    // operands to the last of them.
    if (shape_.directed && !has_contexts_) {
      owned_.reserve(quads_.size());
      for (size_t i = 0; i < quads_.size(); i++) {
        StringSet own = *quads_[i].matched;
        for (size_t j = i + 1; j < quads_.size(); j++)
          for (const String &s : *quads_[j].matched) own.erase(s);
        owned_.push_back(std::move(own));
      }
      for (size_t i = 0; i < quads_.size(); i++) quads_[i].matched = &owned_[i];
    }
  }

  StringSet Rewrite(const String &input) const {
    // Matches of one symbol in context never overlap: there a directed
    // rule takes every one of them, as obligatory replacement does.
    if (shape_.directed && (direction_ == 0 || !has_contexts_)) return Directed(input);
    return Parallel(input);
  }

  bool leftward() const { return shape_.leftward; }

 private:
  bool LeftOnInput() const { return direction_ == 0 || direction_ == 2; }
  bool RightOnInput() const { return direction_ == 0 || direction_ == 1; }

  // Whether the quad's context holds around input span [b, e), whose
  // output span is [ob, oe).
  bool InContext(size_t quad, const String &x, const String &y, size_t b, size_t e, size_t ob, size_t oe) const {
    const Context &context = *quads_[quad].context;
    const bool left = LeftOnInput() ? LeftHolds(context.left, x, b) : LeftHolds(context.left, y, ob);
    const bool right = RightOnInput() ? RightHolds(context.right, x, e) : RightHolds(context.right, y, oe);
    return left && right;
  }

  // Every cut into gaps and matches, checked against the contexts and,
  // unless optional, against the strings in context left in the gaps.
  StringSet Parallel(const String &x) const {
    struct Partial {
      size_t position;
      String output;
      std::vector<Segment> segments;
      bool empty_taken;  // an empty match stands at this position already
      size_t gap_begin;  // where the current gap began (the last match's end)
    };
    // Where every context is read in the input, a match out of context or
    // a string in context left in a gap ends a branch at once (Valid()
    // checks the same at the end); this keeps the search small.
    const bool input_side = !has_contexts_ || direction_ == 0;
    const bool early = input_side && !shape_.optional;
    StringSet outputs;
    std::vector<Partial> agenda{Partial{0, {}, {}, false, 0}};
    while (!agenda.empty()) {
      Partial partial = std::move(agenda.back());
      agenda.pop_back();
      const size_t p = partial.position;
      if (p == x.size() && partial.empty_taken) {
        if (Valid(x, partial.output, partial.segments)) outputs.insert(partial.output);
        continue;
      }
      // Leaving p without an empty match there.
      const bool may_leave = !early || partial.empty_taken || !Unreplaced(x, p, p);
      if (p == x.size()) {
        if (may_leave) {
          Partial done = partial;
          done.empty_taken = true;
          agenda.push_back(std::move(done));
        }
      } else if (may_leave) {
        bool clean = true;
        for (size_t b = partial.gap_begin; early && clean && b <= p; b++) clean = !Unreplaced(x, b, p + 1);
        if (clean) {
          Partial copy = partial;
          copy.output.push_back(x[p]);
          copy.position = p + 1;
          copy.empty_taken = false;
          agenda.push_back(std::move(copy));
        }
      }
      for (size_t e = partial.empty_taken ? p + 1 : p; e <= x.size(); e++) {
        if (e > p && !may_leave) break;
        // One branch per output piece, with every quad that can give it.
        const String piece = Slice(x, p, e);
        std::map<String, std::vector<size_t>> writers;
        for (size_t q = 0; q < quads_.size(); q++)
          if (quads_[q].matched->count(piece) != 0 && (!input_side || InContext(q, x, x, p, e, 0, 0)))
            for (const String &written : *quads_[q].written) writers[Fill(written, piece)].push_back(q);
        for (auto &[written, quads] : writers) {
          Partial next = partial;
          const size_t out_begin = next.output.size();
          next.output.insert(next.output.end(), written.begin(), written.end());
          next.segments.push_back(Segment{p, e, out_begin, next.output.size(), quads});
          next.position = e;
          next.empty_taken = e == p;
          next.gap_begin = e;
          agenda.push_back(std::move(next));
        }
      }
    }
    return outputs;
  }

  // Whether [b, e) of the input is a match in context, every context read
  // in the input.
  bool Unreplaced(const String &x, size_t b, size_t e) const {
    const String piece = Slice(x, b, e);
    for (size_t q = 0; q < quads_.size(); q++)
      if (quads_[q].matched->count(piece) != 0 && InContext(q, x, x, b, e, 0, 0)) return true;
    return false;
  }

  bool Valid(const String &x, const String &y, const std::vector<Segment> &segments) const {
    for (const Segment &segment : segments)
      if (std::none_of(segment.quads.begin(), segment.quads.end(), [&](size_t q) {
            return InContext(q, x, y, segment.begin, segment.end, segment.out_begin, segment.out_end);
          }))
        return false;
    if (shape_.optional) return true;
    // Positions where an empty match stands.
    std::set<size_t> emptied;
    for (const Segment &segment : segments)
      if (segment.begin == segment.end) emptied.insert(segment.begin);
    // A gap begins at gap_begin in the input and at out_offset in the
    // output.
    size_t gap_begin = 0, out_offset = 0;
    for (size_t k = 0; k <= segments.size(); k++) {
      const size_t gap_end = k < segments.size() ? segments[k].begin : x.size();
      for (size_t b = gap_begin; b <= gap_end; b++)
        for (size_t e = b; e <= gap_end; e++) {
          if (e == b && emptied.count(b) != 0) continue;
          const String piece = Slice(x, b, e);
          for (size_t q = 0; q < quads_.size(); q++)
            if (quads_[q].matched->count(piece) != 0 &&
                InContext(q, x, y, b, e, out_offset + (b - gap_begin), out_offset + (e - gap_begin)))
              return false;
        }
      if (k < segments.size()) {
        gap_begin = segments[k].end;
        out_offset = segments[k].out_end;
      }
    }
    return true;
  }

  // The greedy scan of directed replacement; contexts read in the input.
  StringSet Directed(const String &x) const {
    const String none;
    std::vector<std::pair<size_t, size_t>> spans;                // chosen matches
    std::vector<std::vector<size_t>> owners;                     // quads that may rewrite each
    auto candidates = [&](size_t b, size_t e) {
      std::vector<size_t> found;
      const String piece = Slice(x, b, e);
      for (size_t q = 0; q < quads_.size(); q++)
        if (quads_[q].matched->count(piece) != 0 && InContext(q, x, none, b, e, 0, 0)) found.push_back(q);
      return found;
    };
    // An empty match is possible only with dotted operands; after one the
    // scan copies the next symbol.
    if (!shape_.right_to_left) {
      for (size_t p = 0; p <= x.size();) {
        std::optional<size_t> chosen;
        std::vector<size_t> chosen_owners;
        for (size_t e = p; e <= x.size(); e++) {
          std::vector<size_t> found = candidates(p, e);
          if (found.empty()) continue;
          chosen = e;
          chosen_owners = std::move(found);
          if (!shape_.longest) break;
        }
        if (chosen) {
          spans.emplace_back(p, *chosen);
          owners.push_back(std::move(chosen_owners));
        }
        if (chosen && *chosen > p) p = *chosen;
        else p++;
      }
    } else {
      for (size_t p = x.size() + 1; p-- > 0;) {
        std::optional<size_t> chosen;
        std::vector<size_t> chosen_owners;
        for (size_t b = p + 1; b-- > 0;) {
          std::vector<size_t> found = candidates(b, p);
          if (found.empty()) continue;
          chosen = b;
          chosen_owners = std::move(found);
          if (!shape_.longest) break;
        }
        if (chosen) {
          spans.emplace_back(*chosen, p);
          owners.push_back(std::move(chosen_owners));
        }
        if (chosen && *chosen < p) p = *chosen + 1;
      }
      std::reverse(spans.begin(), spans.end());
      std::reverse(owners.begin(), owners.end());
    }
    // Every way to write the chosen matches.
    std::vector<String> outputs{String{}};
    size_t copied = 0;
    for (size_t k = 0; k <= spans.size(); k++) {
      const size_t until = k < spans.size() ? spans[k].first : x.size();
      for (String &output : outputs) output.insert(output.end(), x.begin() + static_cast<long>(copied),
                                                   x.begin() + static_cast<long>(until));
      if (k == spans.size()) break;
      const String match = Slice(x, spans[k].first, spans[k].second);
      StringSet pieces;
      for (size_t q : owners[k])
        for (const String &written : *quads_[q].written) pieces.insert(Fill(written, match));
      if (shape_.optional) pieces.insert(match);
      std::vector<String> next;
      for (const String &output : outputs)
        for (const String &piece : pieces) {
          String longer = output;
          longer.insert(longer.end(), piece.begin(), piece.end());
          next.push_back(std::move(longer));
        }
      outputs = std::move(next);
      copied = spans[k].second;
    }
    return StringSet(outputs.begin(), outputs.end());
  }

  Shape shape_;
  int direction_;
  bool has_contexts_ = false;
  std::vector<Part> parts_;  // the rules joined by ",,", each with at least one context
  std::vector<Quad> quads_;
  std::vector<StringSet> owned_;
};

// The two rules of a two-way rule: each pair's left (side 0) or right
// (side 1) operand rewritten as the pair's own auxiliary symbol.
inline Rule TwoWayStage(const Rule &rule, int side) {
  Rule stage = rule;
  stage.arrow = ShapeOf(rule.arrow).optional ? 10 : 0;
  int count = 0;
  auto rewrite = [&](std::vector<std::pair<StringSet, StringSet>> &pairs) {
    for (auto &pair : pairs) {
      StringSet &matched = side == 0 ? pair.first : pair.second;
      pair = {matched, StringSet{String{"<aux" + std::to_string(++count) + ">"}}};
    }
  };
  rewrite(stage.pairs);
  for (Part &part : stage.more) rewrite(part.pairs);
  return stage;
}

}  // namespace detail

// The outputs of the rule for an input on its matched side (not for a
// two-way rule, whose outputs Relation() finds among its inputs).
inline StringSet Rewrite(const Rule &rule, const String &input) { return detail::Rewriter(rule).Rewrite(input); }

// The outputs for each input of the list (the rule read once).
inline std::vector<StringSet> RewriteEach(const Rule &rule, const std::vector<String> &inputs) {
  const detail::Rewriter rewriter(rule);
  std::vector<StringSet> out;
  out.reserve(inputs.size());
  for (const String &input : inputs) out.push_back(rewriter.Rewrite(input));
  return out;
}

// The (upper, lower) pairs of the rule for every input of the list (for
// a two-way rule, the pairs of two strings of the list).
inline Relation_t Relation(const Rule &rule, const std::vector<String> &inputs) {
  if (detail::ShapeOf(rule.arrow).two_way) {
    const detail::Rewriter down(detail::TwoWayStage(rule, 0)), up(detail::TwoWayStage(rule, 1));
    std::vector<StringSet> middles;
    for (const String &y : inputs) middles.push_back(up.Rewrite(y));
    Relation_t out;
    for (const String &x : inputs) {
      const StringSet from_x = down.Rewrite(x);
      for (size_t j = 0; j < inputs.size(); j++)
        for (const String &z : middles[j])
          if (from_x.count(z) != 0) {
            out.insert({x, inputs[j]});
            break;
          }
    }
    return out;
  }
  const detail::Rewriter rewriter(rule);
  Relation_t out;
  for (const String &input : inputs)
    for (const String &output : rewriter.Rewrite(input))
      out.insert(rewriter.leftward() ? std::make_pair(output, input) : std::make_pair(input, output));
  return out;
}

// ---------------------------------------------------------------------
// Restriction.

// "=>": every occurrence of a center string stands in one of the contexts.
inline bool Restricts(const Restriction &restriction, const String &s) {
  size_t longest = 0;
  for (const String &center : restriction.center) longest = std::max(longest, center.size());
  for (size_t b = 0; b <= s.size(); b++)
    for (size_t e = b; e <= s.size() && e - b <= longest; e++) {
      if (restriction.center.count(detail::Slice(s, b, e)) == 0) continue;
      bool placed = false;
      for (const Context &context : restriction.contexts)
        if (LeftHolds(context.left, s, b) && RightHolds(context.right, s, e)) {
          placed = true;
          break;
        }
      if (!placed) return false;
    }
  return true;
}

// "<=": every string that stands between the left and the right side of
// one of the contexts (empty strings included) is a center string.
inline bool Surrounds(const Restriction &restriction, const String &s) {
  for (size_t b = 0; b <= s.size(); b++)
    for (size_t e = b; e <= s.size(); e++) {
      if (restriction.center.count(detail::Slice(s, b, e)) != 0) continue;
      for (const Context &context : restriction.contexts)
        if (LeftHolds(context.left, s, b) && RightHolds(context.right, s, e)) return false;
    }
  return true;
}

}  // namespace replace_reference

#endif  // VANTLE_TESTS_CALCULUS_REPLACE_REFERENCE_H
