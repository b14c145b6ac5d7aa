// What the files of the language memo share (language_memo.cc: the memo
// and its answers; language_pair_walk.cc: the walk of pairs of states;
// language_examples.cc: the examples as printed; language_difference.cc:
// the intersection and difference): the sets of labels as bits, the
// operands of the walk, the walk itself and the memo record. Private to
// lib/twolevel.
#ifndef VANTLE_LIB_TWOLEVEL_LANGUAGE_MEMO_INTERNAL_H
#define VANTLE_LIB_TWOLEVEL_LANGUAGE_MEMO_INTERNAL_H

#include <bit>
#include <cstdint>

#include "core/network.h"
#include "core/support.h"

namespace language_memo {

using vantle::OpenMap;
using vantle::PodArray;
using vantle::StampedTable;

constexpr int32_t kNone = -1;
constexpr int32_t kUnfit = -2;
constexpr int64_t kExampleWords = 10;

// A pair of numbers as one key.
inline uint64_t pair_key(int32_t a, int32_t b) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

inline bool readable(const NETWORK *net) {
  return net->start != nullptr &&
         !(net->flags & (NET_OPTIMIZED | NET_SHARED_ARC_LISTS | NET_HAS_ARC_VECTORS | NET_COMPACTED | NET_VIRTUAL));
}

// Sets of labels as bits by rank (see label_ranks), `words` words each.
inline bool has_bit(const uint64_t *bits, uint32_t bit) { return ((bits[bit / 64] >> (bit % 64)) & 1) != 0; }

// The first bit at or after from, or kNoBit.
constexpr uint32_t kNoBit = 0xffffffffu;
inline uint32_t next_bit(const uint64_t *bits, uint32_t words, uint32_t from) {
  uint32_t w = from / 64;
  if (w >= words) return kNoBit;
  uint64_t x = bits[w] & (~uint64_t{0} << (from % 64));
  while (x == 0) {
    if (++w == words) return kNoBit;
    x = bits[w];
  }
  return w * 64 + static_cast<uint32_t>(std::countr_zero(x));
}

// What the example walk needs of the labels: their ranks, the labels by
// rank and the labels OTHER stands for when a network meets another that
// knows them (expand_other: plain symbols and, under PAIR_SIGMA, pair
// labels; OTHER itself not), as bits by rank.
struct LabelOrder {
  const uint32_t *rank;
  const uint32_t *label;
  const uint64_t *widening;
  uint32_t words;
};

// Operands of the example walk (see find_examples), in flat arrays: per
// operand its states in list order (numbered as number_states does), each
// with its finality, the destination of its OTHER arc and its arcs grouped
// by destination, each group the set of its labels; and its sigma. Sets
// are bits by rank, of the ranks of the time the operand was read.
struct OperandStore {
  struct Head {
    uint32_t first_state;  // in `states`; one more state closes its groups
    uint32_t state_count;
    uint32_t start;
    uint32_t sigma_at;  // in `bits`
  };
  struct State {
    uint32_t first_group;
    int32_t other;  // where OTHER leads, or kNone
    uint32_t final;
  };
  struct Group {
    uint32_t to;
    uint32_t bits_at;  // in `bits`: its labels
  };
  PodArray<Head> heads{"CONTEXT_EXAMPLE"};
  PodArray<State> states{"CONTEXT_EXAMPLE"};
  PodArray<Group> groups{"CONTEXT_EXAMPLE"};
  PodArray<uint64_t> bits{"CONTEXT_EXAMPLE"};

  void clear() {
    heads.clear();
    states.clear();
    groups.clear();
    bits.clear();
  }
};

// Reads net into store as an operand of the example walk; its head, or
// kUnfit when the product is not read off its arcs as they are: a sigma
// with EPSILON, an id outside the label map, a label of more than two
// members or a pair with OTHER as a member (left to the intersection, which
// knows how widening treats it), a state stored otherwise than as a plain
// list, two arcs of a state with one label, an arc whose label is not in
// the sigma.
int32_t read_operand(NETWORK *net, const LabelOrder &order, uint32_t count, OperandStore &store);

// The shortest words of a graph, in the order stated in language_memo.h, found
// without walking paths that lead to no word: words of each length in
// turn, each step taken only when a final state stays within reach. The
// graph is a deterministic network, or the pairs of states of two
// deterministic operands that their intersection (intersect_pair, without
// minimizing) would have: the same states, finality, arcs and labels. The
// arcs from a state to another are one edge with the set of their labels.
// One walk is kept for the next graph (read_* start afresh;
// product_meets leaves none).
class ExampleWalk {
 public:
  // The network's states in list order.
  void read_network(NETWORK *net, const LabelOrder &order);

  // The pairs of states of operands x and y reachable from their starts,
  // as the graph: their intersection's product, final where both states
  // are; or, under kDifference, with y's dead state (see walk_pairs), final
  // where x's state is and y's is not: the product that subtracting y from
  // x walks.
  template <bool kDifference>
  void read_product(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh, const LabelOrder &order);

  // The graph's states that reach a final state become states of result
  // (which has none yet), with an arc for each label of each edge between
  // them: the graph pruned. False, and nothing made, when the start
  // reaches no final state.
  bool make_pruned(NETWORK *result, const LabelOrder &order);

  // The graph's states that reach a final state, merged into the classes
  // of states that no word tells apart, become states of result (which has
  // none yet), with an arc for each label of each class's edges: the
  // minimal network of the graph's language. The classes come by rounds of
  // signatures (finality, then per class the labels that lead into it)
  // until a round splits nothing. The labels that compacting the sigma of
  // the graph (compact_sigma) would drop get no arcs: plain symbols, not
  // sides of a pair on an arc, that lead where OTHER leads at every state
  // of the graph (see dropped). False, and nothing made, when the start
  // reaches no final state, when more than kMergedStates states are left,
  // or when OTHER is on no arc (compacting then rewrites the sigma).
  bool make_minimal(NETWORK *result, const LabelOrder &order);

  // After make_minimal: calls visit(label) for each label it left out.
  template <typename Visit>
  void each_dropped(const LabelOrder &order, Visit visit) const {
    for (uint32_t bit = next_bit(dropped_.data(), words_, 0); bit != kNoBit;
         bit = next_bit(dropped_.data(), words_, bit + 1))
      visit(order.label[bit]);
  }

  // Whether a pair of final states of operands x and y is reachable from
  // their starts (their intersection has a word); keeps no graph.
  bool product_meets(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh,
                     const LabelOrder &order);

  // Whether every word of operand x is one of operand y: no pair reachable
  // from their starts pairs a final state of x with a state of y that is
  // not final, or with no state of y (a word that y leaves). Keeps no
  // graph.
  bool product_within(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh,
                      const LabelOrder &order);

  // Appends to out up to limit words (per word its length, then its
  // labels); true when the graph has more.
  bool collect(int64_t limit, const LabelOrder &order, PodArray<uint32_t> &out, uint32_t &count);

 private:
  static constexpr uint32_t kFar = 0xffffffffu;
  struct Edge {
    uint32_t from;
    uint32_t to;
    uint32_t bits_at;  // in bits_: its labels
  };
  struct Frame {
    uint32_t state;
    uint32_t next;   // the rank to try next
    uint32_t label;  // the label taken from it
  };

  template <bool kLeft, typename Leave, typename Step>
  bool walk_pairs(const OperandStore &xs, int32_t xh, const OperandStore &ys, int32_t yh, const LabelOrder &order,
                  Leave leave, Step step);
  bool find_dropped(const LabelOrder &order);
  void clear(uint32_t words);
  uint32_t add_edge(uint32_t from, uint32_t to);
  void prepare();
  bool walk(uint32_t length, int64_t limit, const LabelOrder &order, PodArray<uint32_t> &out, uint32_t &count);

  uint32_t words_ = 0;                          // per set of labels
  PodArray<uint32_t> first_{"CONTEXT_EXAMPLE"};  // per state, its first edge; one more at the end
  PodArray<Edge> edges_{"CONTEXT_EXAMPLE"};
  PodArray<uint64_t> bits_{"CONTEXT_EXAMPLE"};
  PodArray<uint8_t> final_{"CONTEXT_EXAMPLE"};
  PodArray<uint32_t> distance_{"CONTEXT_EXAMPLE"};  // arcs to a final state
  uint32_t start_ = 0;
  // Scratch.
  PodArray<STATE *> states_{"CONTEXT_EXAMPLE"};
  StampedTable<uint32_t> edge_of_{"CONTEXT_EXAMPLE"};
  PodArray<uint64_t> foreign_{"CONTEXT_EXAMPLE"}, scratch_{"CONTEXT_EXAMPLE"}, left_{"CONTEXT_EXAMPLE"};
  vantle::StampedTable<int32_t> table_{"CONTEXT_EXAMPLE"};  // pair numbers by operand states
  OpenMap<uint64_t, int32_t> map_{"CONTEXT_EXAMPLE"};
  PodArray<uint32_t> in_x_{"CONTEXT_EXAMPLE"}, in_y_{"CONTEXT_EXAMPLE"};  // per pair, its states
  PodArray<uint32_t> first_in_{"CONTEXT_EXAMPLE"}, from_{"CONTEXT_EXAMPLE"}, queue_{"CONTEXT_EXAMPLE"};
  PodArray<Frame> path_{"CONTEXT_EXAMPLE"};
  PodArray<STATE *> made_{"CONTEXT_EXAMPLE"};  // per state (or class) of the graph, the state made of it
  // make_minimal's: the states kept, each state's index among them (kNoBit:
  // not kept), their classes, per kept state and class the labels that
  // lead into it, and the labels left out (find_dropped).
  static constexpr size_t kMergedStates = 32;
  PodArray<uint32_t> kept_{"CONTEXT_EXAMPLE"}, index_{"CONTEXT_EXAMPLE"};
  PodArray<uint32_t> class_{"CONTEXT_EXAMPLE"}, next_class_{"CONTEXT_EXAMPLE"};
  PodArray<uint64_t> signature_{"CONTEXT_EXAMPLE"}, dropped_{"CONTEXT_EXAMPLE"};
};

struct Memo {
  struct Content {
    uint64_t hash;
    uint32_t offset;  // of its words in `words`
    uint32_t length;
    int32_t next;     // the next content of the same hash, or kNone
  };
  // The examples of a pair as printed: their lines, then "...\n" when the
  // intersection has more.
  struct Examples {
    uint32_t offset;  // of the text in `example_text`
    uint32_t length;
    uint32_t count;  // words shown
  };

  const void *label_map = nullptr;  // the map the contents were read under
  PodArray<uint32_t> words{"LANGUAGE_MEMO"};
  PodArray<Content> contents{"LANGUAGE_MEMO"};
  OpenMap<uint64_t, int32_t> by_hash{"LANGUAGE_MEMO"};  // first content of a hash
  // The numbers of networks read, valid until the network is freed or
  // forget_language (kNone); read again when the start state or a count
  // is no longer the one seen.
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
  PodArray<char> example_text{"LANGUAGE_MEMO"};
  PodArray<uint32_t> example_words{"LANGUAGE_MEMO"};  // scratch of the words found
  // The printed names of the labels met in examples: by id, where each
  // starts in label_texts (kNone: not printed yet).
  PodArray<int32_t> label_text_at{"LANGUAGE_MEMO"};
  PodArray<char> label_texts{"LANGUAGE_MEMO"};
  PodArray<uint32_t> ranks{"LANGUAGE_MEMO"};  // see label_ranks
  PodArray<uint32_t> by_rank{"LANGUAGE_MEMO"};   // the labels in display order
  PodArray<uint64_t> widening{"LANGUAGE_MEMO"};  // see LabelOrder
  int32_t widening_pair_sigma = -1;               // the PAIR_SIGMA it was made under
  // By content number, the operand read for the example walk: its head in
  // `operands`, kNone when not read yet, kUnfit when it cannot be walked
  // as it is. Emptied when the ranks are made again.
  PodArray<int32_t> operand_of{"LANGUAGE_MEMO"};
  OperandStore operands;
  ExampleWalk walk;
  // Scratch of one reading.
  PodArray<uint32_t> key{"LANGUAGE_MEMO"};
  PodArray<STATE *> queue{"LANGUAGE_MEMO"};
};

// language_memo.cc: the memo, made on first use and emptied when the
// label map changes; its switches (set_language_memo,
// set_example_walk_on_pairs).
Memo &the_memo();
bool memo_enabled();
bool walk_on_pairs();

// The number of the network's content, given now when it is new; kNone for
// a network of another storage form.
int32_t language_number(NETWORK *net);

// The label order of the example walk, for the label map's labels.
LabelOrder label_order();

// The operands of the pair walk for a and b of content numbers x and y
// (kNone: none), read into the memo when numbered, else into local.
struct WalkOperands {
  LabelOrder order;
  const OperandStore *xs = nullptr, *ys = nullptr;
  int32_t xh = kUnfit, yh = kUnfit;
};

// False when the pair is not walked: the walk is off, a network met
// itself, or an operand is unfit.
bool walk_operands(NETWORK *a, NETWORK *b, int32_t x, int32_t y, OperandStore &local, WalkOperands &out);

// language_examples.cc.
// The words found for a pair: in a list of words, per word its length,
// then its labels.
struct FoundWords {
  uint32_t offset;  // of the first word in the list
  uint32_t count;   // words kept
  uint32_t more;    // 1 when the intersection has more
};

// Finds the examples of the pair, a and b of content numbers x and y
// (kNone: none), appending them to out.
FoundWords find_examples(NETWORK *a, NETWORK *b, int32_t x, int32_t y, PodArray<uint32_t> &out);

// The words found, as printed, appended to text: a line per word, labels
// separated by a space, then "...\n" when there are more.
Memo::Examples example_text(const PodArray<uint32_t> &words, const FoundWords &found, PodArray<char> &text);
void print_examples(const PodArray<char> &text, const Memo::Examples &found);

}  // namespace language_memo

#endif
