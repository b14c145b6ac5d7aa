// The memo of languages compared by conflict resolution.
#include "lib/twolevel/language_memo.h"

#include <algorithm>

#include "calculus/intersect.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/sigma_other.h"
#include "calculus/subtract.h"
#include "core/alph.h"
#include "core/char_class.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/network.h"
#include "core/support.h"

namespace {

using vantle::OpenMap;
using vantle::PodArray;

constexpr int32_t kNone = -1;
constexpr int64_t kExampleWords = 10;

// A pair of numbers as one key.
uint64_t pair_key(int32_t a, int32_t b) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

struct Memo {
  struct Content {
    uint64_t hash;
    uint32_t offset;  // of its words in `words`
    uint32_t length;
    int32_t next;     // the next content of the same hash, or kNone
  };
  struct Examples {
    uint32_t offset;  // of the words in `example_words`: per word its length, then its labels
    uint32_t count;   // words kept
    uint32_t more;    // 1 when the intersection has more
  };

  const void *label_map = nullptr;  // the map the contents were read under
  PodArray<uint32_t> words{"LANGUAGE_MEMO"};
  PodArray<Content> contents{"LANGUAGE_MEMO"};
  OpenMap<uint64_t, int32_t> by_hash{"LANGUAGE_MEMO"};  // first content of a hash
  // The numbers of networks read, valid until forget_language (kNone);
  // read again when the start state or a count is no longer the one seen.
  struct Known {
    int32_t number;
    int32_t states;
    int32_t arcs;
    const STATE *start;
  };
  OpenMap<NETWORK *, Known> by_network{"LANGUAGE_MEMO"};
  OpenMap<uint64_t, uint32_t> overlaps{"LANGUAGE_MEMO"};
  OpenMap<uint64_t, uint32_t> inclusions{"LANGUAGE_MEMO"};
  OpenMap<uint64_t, Examples> examples{"LANGUAGE_MEMO"};
  PodArray<uint32_t> example_words{"LANGUAGE_MEMO"};
  PodArray<uint32_t> ranks{"LANGUAGE_MEMO"};  // see label_ranks
  // Scratch of one reading.
  PodArray<uint32_t> key{"LANGUAGE_MEMO"};
  PodArray<STATE *> queue{"LANGUAGE_MEMO"};
};

Memo *memo = nullptr;
int enabled = 1;
int64_t asked = 0;
int64_t answered = 0;

Memo &the_memo() {
  if (memo != nullptr && memo->label_map != LABEL_MAP) reset_language_memo();
  if (memo == nullptr) {
    memo = new (vantle_malloc(sizeof(Memo), "LANGUAGE_MEMO")) Memo();
    memo->label_map = LABEL_MAP;
  }
  return *memo;
}

bool readable(const NETWORK *net) {
  return net->start != nullptr &&
         !(net->flags & (NET_OPTIMIZED | NET_SHARED_ARC_LISTS | NET_HAS_ARC_VECTORS | NET_COMPACTED | NET_VIRTUAL));
}

// The network's content in m.key: its arity, its sigma, then per state
// (in list order, the start first) its finality, its arc count and its
// arcs as (label, destination number) in list order. Networks with the
// same content are the same up to the names of their states.
bool read_content(Memo &m, NETWORK *net) {
  if (!readable(net)) return false;
  m.key.clear();
  m.key.push(net->arity);
  const ALPH *symbols = sigma(net);
  const size_t sigma_count_at = m.key.size();
  m.key.push(0);
  // The sigma's ids as its iterator gives them.
  if (symbols != nullptr && symbols->items != nullptr) {
    if (symbols->type == ALPH_LABEL_FORM) {
      for (int32_t i = 0; i < symbols->len; i++) m.key.push(symbols->items[i]);
    } else {
      for (int32_t id = 0; id < symbols->len; id++)
        if (symbols->items[id] != 0) m.key.push(static_cast<uint32_t>(id));
    }
  }
  m.key[sigma_count_at] = static_cast<uint32_t>(m.key.size() - sigma_count_at - 1);
  vantle::number_states(net, &m.queue);
  bool plain = true;
  m.key.push(vantle::state_number(net->start));
  for (STATE *state : m.queue) {
    if (state->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) plain = false;
    if (!plain) break;
    m.key.push(final_state_p(state) ? 1 : 0);
    const size_t count_at = m.key.size();
    m.key.push(0);
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      m.key.push(arc_label(arc));
      m.key.push(vantle::state_number(arc->destination));
      m.key[count_at]++;
    }
  }
  for (STATE *state : m.queue) state->client = nullptr;
  return plain;
}

int32_t content_number(Memo &m, NETWORK *net);

// The number of the network's content, given now when it is new; kNone for
// a network of another storage form.
int32_t language_number(NETWORK *net) {
  Memo &m = the_memo();
  Memo::Known *known = m.by_network.find(net);
  if (known != nullptr && known->number != kNone && known->states == net->num_states &&
      known->arcs == net->num_arcs && known->start == net->start)
    return known->number;
  const int32_t number = content_number(m, net);
  const Memo::Known now{number, net->num_states, net->num_arcs, net->start};
  known = m.by_network.find(net);
  if (known != nullptr)
    *known = now;
  else
    m.by_network.insert(net, now);
  return number;
}

int32_t content_number(Memo &m, NETWORK *net) {
  if (!read_content(m, net)) return kNone;
  // Two words at a time.
  uint64_t hash = 0x9e3779b97f4a7c15ULL ^ m.key.size();
  size_t i = 0;
  for (; i + 1 < m.key.size(); i += 2)
    hash = vantle::hash_mix64(hash ^ ((static_cast<uint64_t>(m.key[i]) << 32) | m.key[i + 1]));
  if (i < m.key.size()) hash = vantle::hash_mix64(hash ^ m.key[i]);
  const int32_t *first = m.by_hash.find(hash);
  int32_t last = kNone;
  for (int32_t n = first != nullptr ? *first : kNone; n != kNone; n = m.contents[static_cast<size_t>(n)].next) {
    const Memo::Content &content = m.contents[static_cast<size_t>(n)];
    if (content.length == m.key.size() &&
        std::equal(m.key.begin(), m.key.end(), m.words.begin() + content.offset))
      return n;
    last = n;
  }
  const auto number = static_cast<int32_t>(m.contents.size());
  m.contents.push(Memo::Content{hash, static_cast<uint32_t>(m.words.size()), static_cast<uint32_t>(m.key.size()), kNone});
  for (uint32_t word : m.key) m.words.push(word);
  if (last == kNone)
    m.by_hash.insert(hash, number);
  else
    m.contents[static_cast<size_t>(last)].next = number;
  return number;
}

// The answer kept for the pair, asking compare(a, b) first when there is
// none.
template <typename Compare>
int remembered(OpenMap<uint64_t, uint32_t> Memo::*table, NETWORK *a, NETWORK *b, Compare compare) {
  asked++;
  const int32_t x = enabled ? language_number(a) : kNone;
  const int32_t y = x == kNone ? kNone : language_number(b);
  if (y == kNone) return compare(a, b);
  Memo &m = the_memo();
  const uint64_t key = pair_key(x, y);
  const uint32_t *known = (m.*table).find(key);
  if (known != nullptr) {
    answered++;
    return static_cast<int>(*known);
  }
  const int result = compare(a, b);
  (m.*table).insert(key, static_cast<uint32_t>(result));
  return result;
}


// A copy of net when an operation against other would change it (widen
// its OTHER, remove EPSILON arcs, determinise it), else null.
NETWORK *copy_if_changed(NETWORK *net, NETWORK *other) {
  const bool stays = readable(net) && (net->flags & NET_DETERMINISTIC) && !may_have_epsilon_arcs(net) &&
                     !sigma_widened_by(net, other);
  return stays ? nullptr : copy_fsm(net);
}

}  // namespace

NETWORK *intersection_as_is(NETWORK *a, NETWORK *b, int minimize) {
  NETWORK *own_a = copy_if_changed(a, b);
  NETWORK *own_b = copy_if_changed(b, a);
  NETWORK *both = intersect_pair(own_a != nullptr ? own_a : a, own_b != nullptr ? own_b : b, minimize);
  free_network(own_a);
  free_network(own_b);
  return both;
}

namespace {

// Every label's rank in the display order (compare_arc_labels), by id: made
// for the label map's labels and made again once the map has more.
const PodArray<uint32_t> &label_ranks() {
  Memo &m = the_memo();
  const uint32_t count = LABEL_MAP != nullptr ? static_cast<uint32_t>(LABEL_MAP->count) : 0;
  if (m.ranks.size() == count && count > 0) return m.ranks;
  PodArray<uint32_t> order("LANGUAGE_MEMO");
  for (uint32_t id = 0; id < count; id++) order.push(id);
  std::sort(order.begin(), order.end(), [](uint32_t x, uint32_t y) {
    const int by_name = compare_arc_labels(x, y);
    return by_name != 0 ? by_name < 0 : x < y;
  });
  m.ranks.resize(count);
  for (uint32_t i = 0; i < count; i++) m.ranks[order[i]] = i;
  return m.ranks;
}

// The shortest words of a network, in the order stated in the header,
// found without walking paths that lead to no word: words of each length in
// turn, each step taken only when a final state stays within reach.
class ExampleWalk {
 public:
  explicit ExampleWalk(NETWORK *net) {
    vantle::number_states(net, &states_);
    const size_t n = states_.size();
    const PodArray<uint32_t> &rank = label_ranks();
    distance_.resize(n);
    first_.resize(n + 1);
    for (size_t i = 0; i < n; i++) {
      first_[i] = static_cast<uint32_t>(arcs_.size());
      for (ARC *arc = states_[i]->arcs; arc != nullptr; arc = arc->next)
        arcs_.push(Arc{arc_label(arc), vantle::state_number(arc->destination), rank[arc_label(arc)]});
      std::sort(arcs_.begin() + first_[i], arcs_.end(), [](const Arc &x, const Arc &y) {
        return x.rank != y.rank ? x.rank < y.rank : x.to < y.to;
      });
      distance_[i] = final_state_p(states_[i]) ? 0 : kFar;
    }
    first_[n] = static_cast<uint32_t>(arcs_.size());
    start_ = vantle::state_number(net->start);
    for (STATE *state : states_) state->client = nullptr;
    // Relaxed until nothing changes: the networks here are small.
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = 0; i < n; i++)
        for (uint32_t a = first_[i]; a < first_[i + 1]; a++) {
          const uint32_t d = distance_[arcs_[a].to];
          if (d != kFar && d + 1 < distance_[i]) {
            distance_[i] = d + 1;
            changed = true;
          }
        }
    }
  }

  // Appends to out up to limit words (per word its length, then its
  // labels); true when the network has more.
  bool collect(int64_t limit, PodArray<uint32_t> &out, uint32_t &count) {
    count = 0;
    const uint32_t shortest = distance_[start_];
    if (shortest == kFar) return false;
    // A word is at most as long as the states, or it goes round a loop.
    const uint32_t longest = shortest + static_cast<uint32_t>(states_.size());
    for (uint32_t length = shortest; length <= longest; length++)
      if (walk(length, limit, out, count)) return true;
    return false;
  }

 private:
  static constexpr uint32_t kFar = 0xffffffffu;
  struct Arc {
    uint32_t label;
    uint32_t to;
    uint32_t rank;  // of the label in display order
  };
  struct Frame {
    uint32_t state;
    uint32_t next;  // the next of its arcs to try
  };

  // Words of exactly length labels, label by label in order; true once
  // a word past the limit is found.
  bool walk(uint32_t length, int64_t limit, PodArray<uint32_t> &out, uint32_t &count) {
    PodArray<Frame> path("CONTEXT_EXAMPLE");
    path.push(Frame{start_, first_[start_]});
    while (!path.empty()) {
      Frame &top = path.back();
      const size_t depth = path.size() - 1;
      if (depth == length) {
        if (distance_[top.state] == 0) {
          if (static_cast<int64_t>(count) >= limit) return true;
          count++;
          out.push(length);
          for (size_t i = 1; i < path.size(); i++) out.push(arcs_[path[i - 1].next - 1].label);
        }
        path.pop();
        continue;
      }
      bool stepped = false;
      while (top.next < first_[top.state + 1]) {
        const Arc &arc = arcs_[top.next++];
        const uint32_t d = distance_[arc.to];
        if (d == kFar || depth + 1 + d > length) continue;
        path.push(Frame{arc.to, first_[arc.to]});
        stepped = true;
        break;
      }
      if (!stepped) path.pop();
    }
    return false;
  }

  PodArray<STATE *> states_{"CONTEXT_EXAMPLE"};
  PodArray<uint32_t> distance_{"CONTEXT_EXAMPLE"};  // arcs to a final state
  PodArray<uint32_t> first_{"CONTEXT_EXAMPLE"};     // per state, its first arc; one more at the end
  PodArray<Arc> arcs_{"CONTEXT_EXAMPLE"};
  uint32_t start_ = 0;
};

// Finds the examples of the pair (kept from now on when both have numbers).
Memo::Examples find_examples(NETWORK *a, NETWORK *b, PodArray<uint32_t> &out) {
  Memo::Examples found{static_cast<uint32_t>(out.size()), 0, 0};
  // The walk skips states that reach no final state; it needs a
  // deterministic network only, so that no word comes twice.
  NETWORK *both = intersection_as_is(a, b, 0);
  if (both != nullptr && !(both->flags & NET_DETERMINISTIC)) both = min_fsm(both, 0);
  if (both != nullptr && both->start != nullptr) {
    ExampleWalk walk(both);
    found.more = walk.collect(kExampleWords, out, found.count) ? 1 : 0;
  }
  free_network(both);
  return found;
}

void print_examples(const PodArray<uint32_t> &words, const Memo::Examples &found) {
  size_t at = found.offset;
  for (uint32_t w = 0; w < found.count; w++) {
    const uint32_t length = words[at++];
    for (uint32_t i = 0; i < length; i++) {
      if (i > 0) fputc(' ', stdout);
      print_label(words[at++], stdout, 0);
    }
    fputc('\n', stdout);
  }
  if (found.more) fputs("...\n", stdout);
}

}  // namespace

void reset_language_memo(void) {
  if (memo == nullptr) return;
  memo->~Memo();
  vantle_free(memo);
  memo = nullptr;
}

void forget_language(NETWORK *net) {
  if (memo == nullptr || net == nullptr) return;
  Memo::Known *known = memo->by_network.find(net);
  if (known != nullptr) known->number = kNone;
}

void set_language_memo(int on) {
  enabled = on;
  reset_language_memo();
}

int memo_intersect_p(NETWORK *a, NETWORK *b) { return remembered(&Memo::overlaps, a, b, intersect_p); }

int memo_sublanguage_p(NETWORK *a, NETWORK *b) { return remembered(&Memo::inclusions, a, b, sublanguage_p); }

int64_t memo_print_intersection_words(NETWORK *a, NETWORK *b) {
  asked++;
  const int32_t x = enabled ? language_number(a) : kNone;
  const int32_t y = x == kNone ? kNone : language_number(b);
  Memo::Examples found{};
  if (y == kNone) {
    PodArray<uint32_t> words("CONTEXT_EXAMPLE");
    found = find_examples(a, b, words);
    print_examples(words, found);
    return found.count;
  }
  Memo &m = the_memo();
  const uint64_t key = pair_key(x, y);
  const Memo::Examples *known = m.examples.find(key);
  if (known != nullptr) {
    answered++;
    found = *known;
  } else {
    found = find_examples(a, b, m.example_words);
    m.examples.insert(key, found);
  }
  print_examples(m.example_words, found);
  return found.count;
}

NETWORK *memo_minus(NETWORK *a, NETWORK *b) {
  NETWORK *own_b = copy_if_changed(b, a);
  NETWORK *difference = minus_fsm(a, own_b != nullptr ? own_b : b, 1, 1, 1);
  free_network(own_b);
  return difference;
}

int64_t language_memo_asked(void) { return asked; }
int64_t language_memo_answered(void) { return answered; }
