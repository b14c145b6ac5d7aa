// Composition and intersection of word-list machines.
//
//   intersect_compose_bench write-compose WORD_LIST DIR
//     Builds the lexicon L of the word list (each word the path of its
//     letters, 0:^ before the last two letters of a word of five or more,
//     then two tags T:0 chosen from its last letters) and the rule R
//     (consonants before ^ and i e ę become c z ż l), L minimal, and
//     writes both in OpenFst's text form as DIR/L.txt and DIR/R.txt with
//     their symbols in DIR/syms.txt (name and number; 0 is EPSILON).
//   intersect_compose_bench compose DIR
//     Reads L and R, composes [L, R] (compose_fsm, minimize 0), then
//     minimizes. Last line:
//       compose_states=N compose_arcs=M compose_s=S min_states=N min_arcs=M min_s=S peak_mib=P
//   intersect_compose_bench write-intersect LIST1 LIST2 DIR
//     Writes the minimal acceptors of both lists as DIR/A.txt and DIR/B.txt.
//   intersect_compose_bench intersect DIR
//     Reads A and B, intersect_pair (minimize 0), prune_fsm, min_fsm. Last line:
//       pruned_states=N pruned_arcs=M intersect_s=S min_states=N min_arcs=M min_s=S peak_mib=P
//   intersect_compose_bench subtract DIR
//     Reads A and B, minus_fsm (A - B, minimize 0; the result is pruned),
//     then min_fsm. Last line:
//       pruned_states=N pruned_arcs=M subtract_s=S min_states=N min_arcs=M min_s=S peak_mib=P
//
// bench/compare_openfst.sh runs these against bench/openfst/compose_openfst.cc.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/openfst_text.h"
#include "bench/word_list.h"
#include "calculus/compose.h"
#include "calculus/intersect.h"
#include "calculus/minimize.h"
#include "calculus/prune.h"
#include "calculus/subtract.h"
#include "core/alph.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "library/startup.h"

namespace {

using bench::now_seconds;
using bench::write_net;

// The result of the interning call is not checked; id starts as NO_LABEL, so that is what comes
// back if the call leaves it unset.
uint32_t symbol(const std::string &name) {
  uint32_t id = NO_LABEL;
  intern_utf8_symbol(&id, name.c_str());
  return id;
}

uint32_t pair_label(uint32_t upper, uint32_t lower) {
  uint32_t id = NO_LABEL;
  intern_label_pair(upper, lower, &id);
  return id;
}

// Encodes one code point in one to four bytes, six bits to each continuation byte. For ę, 0x119,
// the second branch gives 0xC0 | 4 = 0xC4 and 0x80 | 0x19 = 0x99.
std::string utf8(uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// A trie of label paths, built with the plain builders; claims none.
struct Trie {
  NETWORK *net = make_bare_network();
  // Maps a parent state's number and a label to the child reached, so add finds an existing arc
  // without walking the state's arc list.
  vantle::OpenMap<uint64_t, STATE *> children{"BENCH"};
  // A state's index here equals its client_number while the trie is being built.
  std::vector<STATE *> states;
  vantle::StampedTable<unsigned char> labels{"BENCH"};
  std::vector<uint32_t> label_list;
  Trie() {
    net->start = make_state(nullptr, net);
    states.push_back(net->start);
    net->start->client_number = 0;
  }
  // Follows existing arcs as far as the path is shared and adds states for the rest. After the
  // paths a b and a c there are four states: 0 the start, 1 after a, 2 after b and 3 after c.
  // Adding a path twice changes nothing, and an empty path makes the start final.
  void add(const std::vector<uint32_t> &path) {
    STATE *at = net->start;
    for (uint32_t label : path) {
      // The state number fills the upper 32 bits and the label the lower 32, so state 3 with label
      // 5 gives 0x300000005 and no two pairs share a key.
      const uint64_t key = (static_cast<uint64_t>(at->client_number) << 32) | label;
      if (STATE **child = children.find(key)) {
        at = *child;
        continue;
      }
      STATE *next = make_state(nullptr, net);
      next->client_number = static_cast<intptr_t>(states.size());
      states.push_back(next);
      push_arc(make_arc(label, next, net), at);
      children.insert(key, next);
      // The insert succeeds only for a label not seen before, so label_list holds each label once.
      if (labels.insert(label, 1)) label_list.push_back(label);
      at = next;
    }
    at->flags |= STATE_FINAL;
  }
  // Completes the network and hands it over minimized. The numbers left in the client fields serve
  // only add, so they are cleared first; labels and sigma are filled before the arity is updated.
  // The trie gives up its network here, so neither add nor finish may be called afterwards.
  NETWORK *finish() {
    for (STATE *state : states) state->client = nullptr;
    for (uint32_t label : label_list) {
      net->labels = sigma_add_to(label, net->labels);
      sigma_add_label(label, net->sigma);
    }
    net->flags = NET_IN_USE;
    update_net_arity(net);
    NETWORK *out = net;
    net = nullptr;
    return min_fsm(out, 0);
  }
};

// Returns each word as code points and ends the program if the list can't be read. Only
// neighbouring repeats are dropped: a a b a becomes a b a. Repeats that remain do no harm, since
// Trie::add absorbs them.
std::vector<std::vector<uint32_t>> read_words(const char *path) {
  bench::WordList list;
  if (!list.read(path)) exit(1);
  std::vector<std::vector<uint32_t>> words;
  std::string previous;
  // Without this flag an empty first word would match the initially empty previous and be dropped.
  bool first = true;
  for (const auto &word : list.words()) {
    std::string bytes(reinterpret_cast<const char *>(list.text(word)), word.length);
    if (!first && bytes == previous) continue;
    first = false;
    previous = bytes;
    std::vector<uint32_t> codes;
    const unsigned char *at = list.text(word), *end = at + word.length;
    while (at < end) codes.push_back(bench::decode_utf8(at, end));
    words.push_back(std::move(codes));
  }
  return words;
}

// Symbols written: name -> number in the files.
struct SymbolFile {
  // Keyed by id, so noting a symbol again just replaces its entry, and the file comes out in
  // ascending order of number.
  std::map<uint32_t, std::string> names;  // our id -> name
  void note(uint32_t id, const std::string &name) { names[id] = name; }
  void write(const std::string &path) {
    FILE *out = fopen(path.c_str(), "w");
    fprintf(out, "<eps> 0\n");
    for (auto &[id, name] : names) fprintf(out, "%s %u\n", name.c_str(), id);
    fclose(out);
  }
};

// Reads a network in the text form with its symbols (file number -> name).
NETWORK *read_net(const std::string &path, const std::map<uint32_t, uint32_t> &ids) {
  FILE *in = fopen(path.c_str(), "r");
  if (in == nullptr) {
    perror(path.c_str());
    exit(1);
  }
  NETWORK *net = make_bare_network();
  std::vector<STATE *> states;
  // Creates states on demand, because an arc may name a target before that state's own lines
  // appear. The final flag is cleared so that only a one-number line sets it.
  auto state_of = [&](uint32_t n) {
    while (states.size() <= n) states.push_back(nullptr);
    if (states[n] == nullptr) {
      states[n] = make_state(nullptr, net);
      states[n]->flags &= ~STATE_FINAL;
    }
    return states[n];
  };
  vantle::StampedTable<unsigned char> seen("BENCH");
  std::vector<uint32_t> labels;
  char line[256];
  bool first = true;
  while (fgets(line, sizeof line, in) != nullptr) {
    unsigned from, to, up, down;
    const int got = sscanf(line, "%u %u %u %u", &from, &to, &up, &down);
    if (got == 4) {
      STATE *source = state_of(from);
      if (first) net->start = source;
      first = false;
      // at() throws for a number missing from the symbol file. Equal sides use the plain symbol as
      // label, not a pair.
      const uint32_t u = ids.at(up), d = ids.at(down);
      const uint32_t label = u == d ? u : pair_label(u, d);
      push_arc(make_arc(label, state_of(to), net), source);
      if (seen.insert(label, 1)) labels.push_back(label);
    } else if (got == 1) {
      STATE *state = state_of(from);
      if (first) net->start = state;
      first = false;
      state->flags |= STATE_FINAL;
    }
  }
  fclose(in);
  // A file with no usable line still yields a network: a single start state that is not final,
  // which accepts nothing.
  if (net->start == nullptr) net->start = state_of(0);
  for (uint32_t label : labels) {
    net->labels = sigma_add_to(label, net->labels);
    sigma_add_label(label, net->sigma);
  }
  net->flags = NET_IN_USE;
  update_net_arity(net);
  return net;
}

// Maps the numbers in the file to ids interned in this process, since the ids of the process that
// wrote the file need not match. Number 0 becomes EPSILON whatever its name.
std::map<uint32_t, uint32_t> read_symbols(const std::string &path) {
  std::map<uint32_t, uint32_t> ids;
  FILE *in = fopen(path.c_str(), "r");
  if (in == nullptr) {
    perror(path.c_str());
    exit(1);
  }
  char name[256];
  unsigned number;
  while (fscanf(in, "%255s %u", name, &number) == 2) ids[number] = number == 0 ? EPSILON : symbol(name);
  fclose(in);
  return ids;
}

// The set ends at its zero character, so code 0 is never a member; write_compose relies on plain
// letters only.
bool member(uint32_t code, const char32_t *set) {
  for (; *set != 0; ++set)
    if (static_cast<uint32_t>(*set) == code) return true;
  return false;
}

// Builds the lexicon as a trie and the rule by hand, both drawing letters from the same letter_id
// map so that their labels agree. For kotek the lexicon path is k o t 0:^ e k T2:0 T8:0, and the
// rule turns its lower side k o t ^ e k into k o c e k.
int write_compose(const char *list, const std::string &dir) {
  const auto words = read_words(list);
  SymbolFile symbols;
  const uint32_t caret = symbol("^");
  symbols.note(caret, "^");
  std::vector<uint32_t> tags;
  // T0 to T3 serve as the first tag and T4 to T9 as the second.
  for (int i = 0; i < 10; i++) {
    char buffer[16];
    snprintf(buffer, sizeof buffer, "T%d", i);
    const std::string name(buffer);
    tags.push_back(symbol(name));
    symbols.note(tags.back(), name);
  }
  std::map<uint32_t, uint32_t> letter_id;  // code point -> symbol
  // Interns each code point once and notes it for syms.txt at the same time, so any letter used in
  // either machine has a line there.
  auto letter = [&](uint32_t code) {
    auto found = letter_id.find(code);
    if (found != letter_id.end()) return found->second;
    const uint32_t id = symbol(utf8(code));
    letter_id[code] = id;
    symbols.note(id, utf8(code));
    return id;
  };
  Trie trie;
  std::vector<uint32_t> path;
  for (const auto &word : words) {
    const size_t n = word.size();
    path.clear();
    for (size_t i = 0; i < n; i++) {
      // For five letters the marker goes in at index 3, before the fourth letter. The pair has
      // EPSILON above and ^ below, so the marker shows only on the side the rule reads.
      if (n >= 5 && i == n - 2) path.push_back(pair_label(EPSILON, caret));
      path.push_back(letter(word[i]));
    }
    const uint32_t last = word[n - 1], previous = n > 1 ? word[n - 2] : 0;
    int first_tag = 3;
    if (last == 'a')
      first_tag = 0;
    else if (member(last, U"eiouyąęó"))
      first_tag = 1;
    else if (member(last, U"kgtdrł"))
      first_tag = 2;
    // The remainder is 0 to 5, giving T4 to T9. For kotek, 31 * 107 + 101 = 3418, remainder 4,
    // hence T8.
    const int second_tag = 4 + static_cast<int>((31ull * last + previous) % 6);
    path.push_back(pair_label(tags[first_tag], EPSILON));
    path.push_back(pair_label(tags[second_tag], EPSILON));
    trie.add(path);
  }
  NETWORK *lexicon = trie.finish();

  // The rule over L's lower symbols and c z ż l.
  for (const char32_t *extra = U"czżl"; *extra != 0; ++extra) letter(*extra);
  NETWORK *rule = make_bare_network();
  // The states remember what came just before: n a consonant of soften left unchanged, n2 that
  // consonant and then ^, c1 a changed consonant, c2 a changed consonant and then ^, and s0
  // anything else.
  STATE *c2 = make_state(nullptr, rule), *c1 = make_state(nullptr, rule), *n2 = make_state(nullptr, rule);
  STATE *n = make_state(nullptr, rule), *s0 = make_state(nullptr, rule);
  rule->start = s0;
  for (STATE *state : {c2, c1, n2, n, s0}) state->flags &= ~STATE_FINAL;
  // c1 and c2 stay non-final, so input can't end after a changed consonant before the ^ and the
  // vowel that justify the change.
  for (STATE *state : {s0, n, n2}) state->flags |= STATE_FINAL;
  auto arc = [&](STATE *from, uint32_t label, STATE *to) { push_arc(make_arc(label, to, rule), from); };
  const uint32_t caret_out = pair_label(caret, EPSILON);
  const std::map<uint32_t, uint32_t> soften{{'k', 'c'}, {'g', 'z'}, {'t', 'c'}, {'d', 'z'}, {U'r', U'ż'}, {U'ł', 'l'}};
  for (STATE *from : {s0, n, n2}) {
    // The marker is deleted on the lower side. Only after an unchanged consonant is it remembered,
    // by moving to n2.
    arc(from, caret_out, from == n ? n2 : s0);
    for (auto &[code, id] : letter_id) {
      // After an unchanged consonant and ^, the letters i e ę are refused, which makes the change
      // obligatory there.
      if (from == n2 && member(code, U"ieę")) continue;
      // Such a consonant gets two arcs, one leaving it unchanged and one changing it, and what
      // follows decides which survives. In k o t ^ e k, t to n fails at e, while t:c passes
      // through c1 and c2 and goes on to s0.
      auto soft = soften.find(code);
      if (soft != soften.end()) {
        arc(from, id, n);
        arc(from, pair_label(id, letter(soft->second)), c1);
      } else {
        arc(from, id, s0);
      }
    }
  }
  // This is the only arc out of c1, so a change must be followed at once by ^.
  arc(c1, caret_out, c2);
  // Only these vowels leave c2. The count test skips a vowel that no word has, because indexing
  // the map would insert it with id 0.
  for (const char32_t *code = U"ieę"; *code != 0; ++code)
    if (letter_id.count(*code)) arc(c2, letter_id[*code], s0);
  rule->flags = NET_IN_USE;
  // The arcs were added directly, without Trie's label list, so labels and sigma are collected
  // here by visiting every state's arcs.
  for (STATE *state = rule->states; state != nullptr; state = state->next)
    for (ARC *a = state->arcs; a != nullptr; a = a->next) {
      rule->labels = sigma_add_to(arc_label(a), rule->labels);
      sigma_add_label(arc_label(a), rule->sigma);
    }
  update_net_arity(rule);
  // Written only now because building the rule can still call letter; by this point every symbol
  // of both machines has been noted.
  symbols.write(dir + "/syms.txt");
  write_net(lexicon, dir + "/L.txt");
  write_net(rule, dir + "/R.txt");
  bench::line("write-compose", "L_states=%d L_arcs=%d R_states=%d R_arcs=%d", lexicon->num_states, lexicon->num_arcs,
              rule->num_states, rule->num_arcs);
  free_network(lexicon);
  free_network(rule);
  return 0;
}

// Each list gets its own trie, but one SymbolFile covers both, so the single syms.txt serves A and
// B alike. Labels are plain symbols with no pairs, which makes both networks acceptors.
int write_intersect(const char *first, const char *second, const std::string &dir) {
  SymbolFile symbols;
  int index = 0;
  for (const char *list : {first, second}) {
    Trie trie;
    std::vector<uint32_t> path;
    for (const auto &word : read_words(list)) {
      path.clear();
      for (uint32_t code : word) {
        const uint32_t id = symbol(utf8(code));
        symbols.note(id, utf8(code));
        path.push_back(id);
      }
      trie.add(path);
    }
    NETWORK *net = trie.finish();
    write_net(net, dir + (index++ == 0 ? "/A.txt" : "/B.txt"));
    bench::line("write-intersect", "states=%d arcs=%d", net->num_states, net->num_arcs);
    free_network(net);
  }
  symbols.write(dir + "/syms.txt");
  return 0;
}

// Lexicon first, rule second: the lexicon's lower side is matched against the rule's upper side.
// The clock starts after the files are read, so parsing is left out of the times, though not out
// of the peak memory.
int run_compose(const std::string &dir) {
  const auto ids = read_symbols(dir + "/syms.txt");
  NETWORK *lexicon = read_net(dir + "/L.txt", ids);
  NETWORK *rule = read_net(dir + "/R.txt", ids);
  NV *nv = make_nv(2);
  nv->nets[0] = lexicon;
  nv->nets[1] = rule;
  const double t0 = now_seconds();
  NETWORK *result = compose_fsm(nv, 0, 0, 0, 0, 0);
  const double t1 = now_seconds();
  free_nv_only(nv);
  // The counts are copied before min_fsm, because result is replaced by the minimized network.
  const int composed_states = result->num_states, composed_arcs = result->num_arcs;
  result = min_fsm(result, 0);
  const double t2 = now_seconds();
  bench::line("compose",
              "compose_states=%d compose_arcs=%d compose_s=%.3f min_states=%d min_arcs=%d min_s=%.3f peak_mib=%.1f",
              composed_states, composed_arcs, t1 - t0, result->num_states, result->num_arcs, t2 - t1,
              bench::peak_kib() / 1024.0);
  free_network(result);
  return 0;
}

// Pruning falls inside the first timed interval, so intersect_s covers both steps and the first
// counts are those of the pruned result. Both operands stay allocated until the line is printed
// and so count toward the peak.
int run_intersect(const std::string &dir) {
  const auto ids = read_symbols(dir + "/syms.txt");
  NETWORK *a = read_net(dir + "/A.txt", ids);
  NETWORK *b = read_net(dir + "/B.txt", ids);
  const double t0 = now_seconds();
  NETWORK *result = intersect_pair(a, b, 0);
  result = prune_fsm(result, 0);
  const double t1 = now_seconds();
  const int states = result->num_states, arcs = result->num_arcs;
  result = min_fsm(result, 0);
  const double t2 = now_seconds();
  bench::line("intersect",
              "pruned_states=%d pruned_arcs=%d intersect_s=%.3f min_states=%d min_arcs=%d min_s=%.3f peak_mib=%.1f",
              states, arcs, t1 - t0, result->num_states, result->num_arcs, t2 - t1, bench::peak_kib() / 1024.0);
  free_network(result);
  free_network(a);
  free_network(b);
  return 0;
}

// Operand order matters: the result holds the words of A that are not in B. No separate prune call
// is timed here, unlike in run_intersect.
int run_subtract(const std::string &dir) {
  const auto ids = read_symbols(dir + "/syms.txt");
  NETWORK *a = read_net(dir + "/A.txt", ids);
  NETWORK *b = read_net(dir + "/B.txt", ids);
  const double t0 = now_seconds();
  NETWORK *result = minus_fsm(a, b, 0, 0, 0);
  const double t1 = now_seconds();
  const int states = result->num_states, arcs = result->num_arcs;
  result = min_fsm(result, 0);
  const double t2 = now_seconds();
  bench::line("subtract",
              "pruned_states=%d pruned_arcs=%d subtract_s=%.3f min_states=%d min_arcs=%d min_s=%.3f peak_mib=%.1f",
              states, arcs, t1 - t0, result->num_states, result->num_arcs, t2 - t1, bench::peak_kib() / 1024.0);
  free_network(result);
  return 0;
}

}  // namespace

// The library is initialized before any command, since all of them intern symbols and build
// networks. A known command with too few arguments matches no test and ends at the usage text with
// status 2.
int main(int argc, char **argv) {
  bench::Harness harness("intersect_compose_bench", argc, argv,
                         {"write-compose", "compose", "write-intersect", "intersect", "subtract"});
  if (harness.listed()) return 0;
  initialize_vantle();
  if (argc >= 4 && strcmp(argv[1], "write-compose") == 0) return write_compose(argv[2], argv[3]);
  if (argc >= 3 && strcmp(argv[1], "compose") == 0) return run_compose(argv[2]);
  if (argc >= 5 && strcmp(argv[1], "write-intersect") == 0) return write_intersect(argv[2], argv[3], argv[4]);
  if (argc >= 3 && strcmp(argv[1], "intersect") == 0) return run_intersect(argv[2]);
  if (argc >= 3 && strcmp(argv[1], "subtract") == 0) return run_subtract(argv[2]);
  fprintf(stderr, "usage: %s write-compose LIST DIR | compose DIR | write-intersect LIST1 LIST2 DIR | intersect DIR | "
          "subtract DIR\n",
          argv[0]);
  return 2;
}
