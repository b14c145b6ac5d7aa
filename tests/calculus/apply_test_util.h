// Test helpers of apply: applying a network to a string and collecting
// the solutions' text, vectorizing a deterministic network by hand, and
// the symbols of IO sequences as text.
#ifndef VANTLE_TESTS_CALCULUS_APPLY_TEST_UTIL_H
#define VANTLE_TESTS_CALCULUS_APPLY_TEST_UTIL_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calculus/apply.h"
#include "core/alph.h"
#include "core/label_names.h"
#include "core/network.h"
#include "core/string_buffer.h"
#include "core/vector_state.h"

namespace apply_test {

struct FreeContext {
  void operator()(APPLY_CONTEXT *context) const { free_apply_context(context); }
};
using ContextPtr = std::unique_ptr<APPLY_CONTEXT, FreeContext>;

// A new context for the direction (1 up, 0 down).
inline ContextPtr MakeContext(int direction) {
  APPLY_CONTEXT *context = init_apply_context(nullptr, nullptr);
  context->direction = direction;
  init_apply_context(context, nullptr);
  return ContextPtr(context);
}

// The lines of a text, each without its line end.
inline std::vector<std::string> Lines(const char *text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char *c = text; *c != 0; c++) {
    if (*c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(*c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Binds and applies the context's network to input; the solutions' text
// lines, in the order found.
inline std::vector<std::string> RunApply(APPLY_CONTEXT *context, NETWORK *net, const std::string &input,
                                    int *status = nullptr) {
  init_apply_context(context, nullptr);
  context->network = net;
  EXPECT_EQ(init_apply_net(context), 0);
  set_apply_input_string(context, input.c_str());
  const int got = apply_to_net(context);
  if (status != nullptr) *status = got;
  return Lines(context->result_text->thin);
}

inline std::vector<std::string> Apply(NETWORK *net, int direction, const std::string &input, int *status = nullptr) {
  ContextPtr context = MakeContext(direction);
  return RunApply(context.get(), net, input, status);
}

// Vectorizes every state with arcs of a deterministic network, as the
// lexicon compiler will: vector positions follow the network's labels.
inline void Vectorize(NETWORK *net) {
  net->vectorized_labels = copy_alphabet(net->labels);
  net->vectorized_label_count = net->labels->len;
  net->compacted_labels = alph_inverse_map(net->labels);
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client = nullptr;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (state->arcs != nullptr) make_vector_state(state, net, net->compacted_labels, net->vectorized_label_count);
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (state->client == nullptr) continue;
    free_state_arcs(state, net);
    state->vector = static_cast<ARC_VECTOR *>(state->client);
    state->client = nullptr;
    state->flags |= STATE_VECTORIZED;
  }
  net->flags |= NET_HAS_ARC_VECTORS;
}

// The names of a sequence's symbols, joined by blanks.
inline std::string SequenceText(const IO_SEQUENCE *sequence) {
  std::string text;
  char buffer[256];
  for (int32_t i = 0; i < sequence->symbols->length; i++) {
    if (i > 0) text += " ";
    const int n = copy_label_name(sequence->symbols->items[i], BOTH_SIDES, buffer, sizeof buffer, 1, 0, 0);
    text += n >= 0 ? std::string(buffer, static_cast<size_t>(n)) : "#";
  }
  return text;
}

inline std::vector<std::string> TableTexts(const IO_SEQ_TABLE *table) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < table->count; i++) texts.push_back(SequenceText(table->sequences[i]));
  return texts;
}

}  // namespace apply_test

#endif
