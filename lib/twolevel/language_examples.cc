// The examples of an intersection: its shortest words, found by the walk
// of pairs or from the intersection made, and as printed.
#include "lib/twolevel/language_memo.h"

#include <cstdio>
#include <cstdlib>

#include "calculus/minimize.h"
#include "core/errors.h"
#include "core/label_names.h"
#include "core/network.h"
#include "core/support.h"
#include "lib/twolevel/language_memo_internal.h"

namespace language_memo {

FoundWords find_examples(NETWORK *a, NETWORK *b, int32_t x, int32_t y, PodArray<uint32_t> &out) {
  FoundWords found{static_cast<uint32_t>(out.size()), 0, 0};
  ExampleWalk &walk = the_memo().walk;
  OperandStore local;
  WalkOperands pair;
  if (walk_operands(a, b, x, y, local, pair)) {
    walk.read_product<false>(*pair.xs, pair.xh, *pair.ys, pair.yh, pair.order);
    found.more = walk.collect(kExampleWords, pair.order, out, found.count) ? 1 : 0;
    return found;
  }
  // The walk needs a deterministic network only, so that no word comes
  // twice.
  NETWORK *both = intersection_as_is(a, b, 0);
  if (both != nullptr && !(both->flags & NET_DETERMINISTIC)) both = min_fsm(both, 0);
  if (both != nullptr && both->start != nullptr) {
    const LabelOrder order = label_order();
    walk.read_network(both, order);
    found.more = walk.collect(kExampleWords, order, out, found.count) ? 1 : 0;
  }
  free_network(both);
  return found;
}

namespace {

// Appends the printed name of a label to text; each name is made once per
// compilation.
void append_label(Memo &m, uint32_t id, PodArray<char> &text) {
  while (m.label_text_at.size() <= id) m.label_text_at.push(kNone);
  int32_t &at = m.label_text_at[id];
  if (at == kNone) {
    char *name = nullptr;
    size_t length = 0;
    FILE *stream = open_memstream(&name, &length);
    if (stream == nullptr) not_enough_memory("CONTEXT_EXAMPLE");
    print_label(id, stream, 0);
    fclose(stream);
    at = static_cast<int32_t>(m.label_texts.size());
    for (size_t i = 0; i < length; i++) m.label_texts.push(name[i]);
    m.label_texts.push('\0');
    free(name);
  }
  for (const char *c = m.label_texts.data() + at; *c != '\0'; c++) text.push(*c);
}

}  // namespace

Memo::Examples example_text(const PodArray<uint32_t> &words, const FoundWords &found, PodArray<char> &text) {
  Memo &m = the_memo();
  const auto offset = static_cast<uint32_t>(text.size());
  size_t at = found.offset;
  for (uint32_t w = 0; w < found.count; w++) {
    const uint32_t length = words[at++];
    for (uint32_t i = 0; i < length; i++) {
      if (i > 0) text.push(' ');
      append_label(m, words[at++], text);
    }
    text.push('\n');
  }
  if (found.more)
    for (const char *c = "...\n"; *c != '\0'; c++) text.push(*c);
  return Memo::Examples{offset, static_cast<uint32_t>(text.size()) - offset, found.count};
}

void print_examples(const PodArray<char> &text, const Memo::Examples &found) {
  if (found.length > 0) fwrite(text.data() + found.offset, 1, found.length, stdout);
}

}  // namespace language_memo
