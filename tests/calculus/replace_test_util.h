// Helpers of the replacement tests: named symbols, networks of symbol
// strings, the messages a test provokes, and the outputs a transducer
// gives for one input string.
#ifndef VANTLE_TESTS_CALCULUS_REPLACE_TEST_UTIL_H
#define VANTLE_TESTS_CALCULUS_REPLACE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "calculus/iterate.h"
#include "calculus/replace.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"

namespace replace_test {

// The id of a symbol named by UTF-8 text.
inline uint32_t Sym(const std::string &name) {
  uint32_t id = NO_LABEL;
  EXPECT_EQ(intern_utf8_symbol(&id, name.c_str()), 0) << name;
  return id;
}

// The name of a symbol, "?" for OTHER, "0" for EPSILON.
inline std::string Name(uint32_t id) {
  if (id == OTHER) return "?";
  if (id == EPSILON) return "0";
  const LABEL *label = find_label(id);
  std::string out;
  if (label == nullptr || label->arity != 1) {
    out.append("#").append(std::to_string(id));
    return out;
  }
  for (const FAT_CHAR *c = label->name; *c != 0; c++) {
    if (*c < 0x80) out.push_back(static_cast<char>(*c));
    else out.append("\\u").append(std::to_string(*c));
  }
  return out;
}

// Symbols of a text: one per character, or per blank-separated word when
// the text has a blank.
inline std::vector<uint32_t> Symbols(const std::string &text) {
  std::vector<uint32_t> out;
  if (text.find(' ') == std::string::npos) {
    for (char c : text) out.push_back(Sym(std::string(1, c)));
    return out;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(Sym(text.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

// The one-path network of the text's symbols (the empty string for "").
inline NETWORK *Str(const std::string &text) {
  const std::vector<uint32_t> symbols = Symbols(text);
  NV *parts = make_nv(static_cast<int32_t>(symbols.size()));
  for (size_t i = 0; i < symbols.size(); i++) parts->nets[i] = label_fsm(symbols[i]);
  NETWORK *net = concat_fsm(parts, 0, 1);
  free_nv_only(parts);
  return net;
}

// The union of the texts' networks.
inline NETWORK *AnyOf(const std::vector<std::string> &texts) {
  NV *parts = make_nv(static_cast<int32_t>(texts.size()));
  for (size_t i = 0; i < texts.size(); i++) parts->nets[i] = Str(texts[i]);
  NETWORK *net = union_fsm(parts, 0, 1);
  free_nv_only(parts);
  return net;
}

// Errors and warnings delivered while an instance lives.
class MessageLog {
 public:
  MessageLog() {
    saved_ = error_hooks;
    entries().clear();
    error_hooks = {&Error, &Warning};
  }
  ~MessageLog() { error_hooks = saved_; }
  const std::vector<std::string> &all() const { return entries(); }
  bool Has(const std::string &text) const {
    for (const std::string &entry : entries())
      if (entry.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Joined() const {
    std::string out;
    for (const std::string &entry : entries()) out.append("[").append(entry).append("]");
    return out;
  }

 private:
  static std::vector<std::string> &entries() {
    static std::vector<std::string> log;
    return log;
  }
  static int Error(const char *text, const char *, int) {
    entries().push_back(std::string("E:").append(text));
    return 0;
  }
  static int Warning(const char *text, const char *, int) {
    entries().push_back(std::string("W:").append(text));
    return 0;
  }
  ERROR_HOOKS saved_;
};

// The lower strings the network gives for the input (its symbols spelled
// by Name and joined without separators; a lower OTHER that is not an
// identity shows as "?"). A symbol outside the sigma goes through OTHER.
inline std::set<std::string> Outputs(const NETWORK *net, const std::vector<uint32_t> &input) {
  std::set<std::string> out;
  if (net == nullptr || net->start == nullptr) return out;
  std::set<uint32_t> known;
  if (net->sigma != nullptr) {
    ALPH_ITERATOR it;
    start_alph_iterator(&it, net->sigma);
    for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) known.insert(id);
  }
  const size_t bound = 3 * input.size() + 12;
  using Config = std::tuple<const STATE *, size_t, std::string, size_t>;  // state, input read, output, its symbols
  std::set<Config> seen;
  std::vector<Config> agenda{{net->start, 0, "", 0}};
  seen.insert(agenda.back());
  while (!agenda.empty()) {
    auto [state, pos, text, count] = agenda.back();
    agenda.pop_back();
    if (pos == input.size() && final_state_p(state)) out.insert(text);
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc), up = upper_id(label), down = lower_id(label);
      size_t next = pos;
      uint32_t seen_symbol = NO_LABEL;
      if (up != EPSILON) {
        if (pos == input.size()) continue;
        const uint32_t x = input[pos];
        if (up == x || (up == OTHER && !known.count(x))) {
          next = pos + 1;
          seen_symbol = x;
        } else {
          continue;
        }
      }
      std::string emitted = text;
      size_t emitted_count = count;
      if (down != EPSILON) {
        emitted_count++;
        if (label == OTHER && seen_symbol != NO_LABEL) emitted += Name(seen_symbol);
        else if (down == OTHER) emitted += "?";
        else emitted += Name(down);
      }
      if (emitted_count > bound) continue;
      Config config{arc->destination, next, emitted, emitted_count};
      if (seen.insert(config).second) agenda.push_back(std::move(config));
    }
  }
  return out;
}
inline std::set<std::string> Outputs(const NETWORK *net, const std::string &input) {
  return Outputs(net, Symbols(input));
}

// The first of the compilers' auxiliary symbols found in the network's
// sigma or on a side of an arc label; "" when there is none.
inline std::string AuxInSigma(const NETWORK *net) {
  if (net == nullptr) return "";
  auto auxiliary = [](uint32_t id) {
    const std::string name = Name(id);
    return (name.size() > 2 && name[0] == '*' && name.back() == '*') || name.find("ANCRE") != std::string::npos;
  };
  if (net->sigma != nullptr) {
    ALPH_ITERATOR it;
    start_alph_iterator(&it, net->sigma);
    for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it))
      if (auxiliary(id)) return Name(id);
  }
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      for (uint32_t id : {upper_id(arc_label(arc)), lower_id(arc_label(arc))})
        if (auxiliary(id)) return Name(id);
  return "";
}


// One or more repetitions of the network.
inline NETWORK *Plus(NETWORK *net) { return one_plus_fsm(net, 0, 1); }

// The record of the rules upper_i arrow lower_i.
inline REPL_STRUCT *Rules(const std::vector<std::pair<NETWORK *, NETWORK *>> &pairs, int32_t arrow) {
  REPL_STRUCT *record = nullptr;
  for (const auto &[upper, lower] : pairs) {
    REPL_STRUCT *item = make_repl_item(upper, lower, arrow);
    record = record == nullptr ? item : merge_repl_structs(record, item);
  }
  return record;
}

// The rules in the contexts (left_i, right_i; null for none) with the
// direction.
inline REPL_STRUCT *WithContexts(REPL_STRUCT *rules, const std::vector<std::pair<NETWORK *, NETWORK *>> &contexts,
                                 int32_t direction) {
  NV *sides = make_nv(0);
  for (const auto &[left, right] : contexts) {
    nv_push_back(sides, left);
    nv_push_back(sides, right);
  }
  return add_repl_contexts(rules, sides, direction, 0);
}

}  // namespace replace_test

#endif  // VANTLE_TESTS_CALCULUS_REPLACE_TEST_UTIL_H
