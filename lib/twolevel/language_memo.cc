// The memo of languages compared by conflict resolution: the contents of
// networks numbered by content, the answers kept per pair of numbers, and
// what the walk of pairs needs of the labels and operands.
#include "lib/twolevel/language_memo.h"

#include <algorithm>
#include <cstdio>

#include "calculus/intersect.h"
#include "calculus/predicates.h"
#include "core/alph.h"
#include "core/char_class.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/network.h"
#include "core/support.h"
#include "lib/program/output_check.h"
#include "lib/twolevel/language_memo_internal.h"

namespace language_memo {
namespace {

Memo *memo = nullptr;
// Installed while the memo holds anything: a network freed or changed in
// place is forgotten.
NETWORK_LISTENER listener = {forget_language, forget_language, nullptr};
int enabled = 1;
int by_pairs = 1;  // see set_example_walk_on_pairs
int64_t asked = 0;
int64_t answered = 0;

}  // namespace

Memo &the_memo() {
  if (memo != nullptr && memo->label_map != LABEL_MAP) reset_language_memo();
  if (memo == nullptr) {
    memo = new (vantle_malloc(sizeof(Memo), "LANGUAGE_MEMO")) Memo();
    memo->label_map = LABEL_MAP;
    add_network_listener(&listener);
  }
  return *memo;
}

bool memo_enabled() { return enabled != 0; }
bool walk_on_pairs() { return by_pairs != 0; }

namespace {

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

}  // namespace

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

namespace {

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

// The answer kept for the pair, asking compare(a, b, x, y) first when
// there is none (x and y their content numbers, kNone when either has
// none: then nothing is kept).
template <typename Compare>
int remembered(OpenMap<uint64_t, uint32_t> Memo::*table, NETWORK *a, NETWORK *b, Compare compare) {
  asked++;
  const int32_t x = enabled ? language_number(a) : kNone;
  const int32_t y = x == kNone ? kNone : language_number(b);
  if (y == kNone) return compare(a, b, kNone, kNone);
  Memo &m = the_memo();
  const uint64_t key = pair_key(x, y);
  const uint32_t *known = (m.*table).find(key);
  if (known != nullptr) {
    answered++;
    return static_cast<int>(*known);
  }
  const int result = compare(a, b, x, y);
  (m.*table).insert(key, static_cast<uint32_t>(result));
  return result;
}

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
  m.by_rank.swap(order);
  m.widening_pair_sigma = -1;
  m.operand_of.fill(kNone);
  m.operands.clear();
  return m.ranks;
}

}  // namespace

// The label order of the example walk, for the label map's labels.
LabelOrder label_order() {
  Memo &m = the_memo();
  const PodArray<uint32_t> &rank = label_ranks();
  const auto count = static_cast<uint32_t>(rank.size());
  const uint32_t words = (count + 63) / 64;
  if (m.widening_pair_sigma != PAIR_SIGMA || m.widening.size() != words) {
    m.widening.resize(words);
    m.widening.fill(0);
    for (uint32_t id = 0; id < count; id++) {
      const LABEL *label = LABEL_MAP->items[id];
      if (id != OTHER && label != nullptr &&
          ((label->arity == 1 && label->plain) || (PAIR_SIGMA == 1 && label->arity == 2)))
        m.widening[rank[id] / 64] |= uint64_t{1} << (rank[id] % 64);
    }
    m.widening_pair_sigma = PAIR_SIGMA;
  }
  return LabelOrder{rank.data(), m.by_rank.data(), m.widening.data(), words};
}

namespace {

// The operand read for net of content number (kNone: none), from the
// memo or into local.
int32_t operand(NETWORK *net, int32_t number, const LabelOrder &order, uint32_t count, OperandStore &local,
                const OperandStore *&store) {
  Memo &m = the_memo();
  if (number == kNone) {
    store = &local;
    return read_operand(net, order, count, local);
  }
  store = &m.operands;
  while (m.operand_of.size() <= static_cast<size_t>(number)) m.operand_of.push(kNone);
  int32_t &known = m.operand_of[static_cast<size_t>(number)];
  if (known == kNone) known = read_operand(net, order, count, m.operands);
  return known;
}

}  // namespace

// False when the pair is not walked: the walk is off, a network met
// itself, or an operand is unfit.
bool walk_operands(NETWORK *a, NETWORK *b, int32_t x, int32_t y, OperandStore &local, WalkOperands &out) {
  if (!by_pairs || a == b || LABEL_MAP == nullptr || LABEL_MAP->count <= 0) return false;
  out.order = label_order();
  const auto count = static_cast<uint32_t>(label_ranks().size());
  out.xh = operand(a, x, out.order, count, local, out.xs);
  out.yh = out.xh == kUnfit ? kUnfit : operand(b, y, out.order, count, local, out.ys);
  return out.yh != kUnfit;
}

namespace {

// The walk's answer (ask) for a and b of content numbers x and y when
// both have one and the walk reads them, else compare's.
int walked_or(NETWORK *a, NETWORK *b, int32_t x, int32_t y,
              bool (ExampleWalk::*ask)(const OperandStore &, int32_t, const OperandStore &, int32_t, const LabelOrder &),
              int (*compare)(NETWORK *, NETWORK *)) {
  OperandStore local;
  WalkOperands pair;
  if (x == kNone || y == kNone || !walk_operands(a, b, x, y, local, pair)) return compare(a, b);
  return (the_memo().walk.*ask)(*pair.xs, pair.xh, *pair.ys, pair.yh, pair.order) ? 1 : 0;
}

}  // namespace
}  // namespace language_memo

using namespace language_memo;

void reset_language_memo(void) {
  if (memo == nullptr) return;
  remove_network_listener(&listener);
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

void set_example_walk_on_pairs(int on) {
  by_pairs = on;
  reset_language_memo();
}

int memo_intersect_p(NETWORK *a, NETWORK *b) {
  return remembered(&Memo::overlaps, a, b, [](NETWORK *a, NETWORK *b, int32_t x, int32_t y) {
    return walked_or(a, b, x, y, &ExampleWalk::product_meets, intersect_p);
  });
}

int memo_sublanguage_p(NETWORK *a, NETWORK *b) {
  return remembered(&Memo::inclusions, a, b, [](NETWORK *a, NETWORK *b, int32_t x, int32_t y) {
    return walked_or(a, b, x, y, &ExampleWalk::product_within, sublanguage_p);
  });
}

int64_t memo_print_intersection_words(NETWORK *a, NETWORK *b) {
  asked++;
  const int32_t x = enabled ? language_number(a) : kNone;
  const int32_t y = x == kNone ? kNone : language_number(b);
  // What is written so far goes out before the words are looked for:
  // whatever that may write to stderr comes after it.
  if (y == kNone) {
    flush_output(stdout);
    PodArray<uint32_t> words("CONTEXT_EXAMPLE");
    PodArray<char> text("CONTEXT_EXAMPLE");
    const Memo::Examples found = example_text(words, find_examples(a, b, kNone, kNone, words), text);
    print_examples(text, found);
    return found.count;
  }
  Memo &m = the_memo();
  const uint64_t key = pair_key(x, y);
  const Memo::Examples *known = m.examples.find(key);
  Memo::Examples found{};
  if (known != nullptr) {
    answered++;
    found = *known;
  } else {
    flush_output(stdout);
    m.example_words.clear();
    found = example_text(m.example_words, find_examples(a, b, x, y, m.example_words), m.example_text);
    m.examples.insert(key, found);
  }
  print_examples(m.example_text, found);
  return found.count;
}

int64_t language_memo_asked(void) { return asked; }
int64_t language_memo_answered(void) { return answered; }
