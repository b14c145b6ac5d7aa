// The tokenizer's arcs as both algorithms read them: every label an arc
// can carry with its input and output member and its kind of move, looked
// up once (a label-side table), and the arcs of each state that keeps a
// list packed in one array, so that a step makes no label look-up.
#ifndef VANTLE_TOOLS_TOKENIZE_TOKENIZE_ARCS_H
#define VANTLE_TOOLS_TOKENIZE_TOKENIZE_ARCS_H

#include <cstdint>
#include <vector>

#include "core/label_map.h"
#include "core/network.h"

// What a label does when read.
enum TokMove : uint8_t { TOK_MOVE_READ, TOK_MOVE_SILENT, TOK_MOVE_FLAG };

struct TOK_LABEL {
  uint32_t in;
  uint32_t out;
  TokMove move;
};

// An arc of a state that keeps a list, packed.
struct TOK_ARC {
  uint32_t in;
  uint32_t out;
  STATE *destination;
  TokMove move;
};

inline bool tok_flag_symbol_p(uint32_t id) {
  return LABEL_MAP != nullptr && id < LABEL_MAP->count && LABEL_MAP->items[id]->flag != nullptr;
}

// The label-side table, by label id, filled as labels are asked for.
class TokLabelSides {
 public:
  const TOK_LABEL &of(uint32_t label) {
    if (label >= labels_.size()) labels_.resize(label + 1, TOK_LABEL{NO_LABEL, NO_LABEL, TOK_MOVE_READ});
    TOK_LABEL &sides = labels_[label];
    if (sides.in == NO_LABEL) {
      sides.in = lower_id(label);
      sides.out = upper_id(label);
      if (sides.in == EPSILON || sides.in == ALTCHAIN_SYMBOL)
        sides.move = TOK_MOVE_SILENT;
      else if (tok_flag_symbol_p(sides.in))
        sides.move = TOK_MOVE_FLAG;
    }
    return sides;
  }

 private:
  std::vector<TOK_LABEL> labels_;
};

// Numbers the states of the network in their client words and packs the
// arcs of the states that keep a list (not the vectorized ones, nor any
// when the arcs carry label classes): the arcs of state n are
// arcs[first[n]] up to arcs[first[n + 1]], in list order.
struct TOK_PACKED_ARCS {
  std::vector<STATE *> states;  // by number
  std::vector<uint32_t> first;  // by number, one more at the end
  std::vector<TOK_ARC> arcs;
};

inline void pack_tokenizer_arcs(NETWORK *net, bool label_classes, TokLabelSides *sides, TOK_PACKED_ARCS *packed) {
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state->client_number = static_cast<intptr_t>(packed->states.size());
    packed->states.push_back(state);
    packed->first.push_back(static_cast<uint32_t>(packed->arcs.size()));
    if ((state->flags & STATE_VECTORIZED) || label_classes) continue;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const TOK_LABEL &label = sides->of(arc_label(arc));
      packed->arcs.push_back(TOK_ARC{label.in, label.out, arc->destination, label.move});
    }
  }
  packed->first.push_back(static_cast<uint32_t>(packed->arcs.size()));
}

#endif
