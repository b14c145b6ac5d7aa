/*
 * Lists the words of a network by a depth-first walk over an explicit stack of frames. The walk is
 * a template over a word builder: one builder writes text in the shared output buffer, the other
 * fills a label vector and counts it in a tally. Both entry points check the network first, then
 * the walk grows the word along each arc, delivers it at final states and cuts it back before
 * trying the next arc. Visit marks and flag registers change on the way down and must be undone on
 * the way up.
 */
#include "calculus/words.h"

#include "calculus/analysis.h"
#include "calculus/internal/conventions.h"
#include "core/alph.h"
#include "core/flags.h"
#include "core/lab_vector.h"
#include "core/output_buffer.h"

namespace {

constexpr int32_t kNoAttribute = -1;

// One step of the current path.
struct Frame {
  STATE *state;       // the state entered by the step
  ARC *next;          // its next arc to try
  int32_t length;     // the word's length when the state was entered
  int32_t attribute;  // flag attribute the step changed, kNoAttribute for none
  uint32_t value;     // that attribute's register value before the step
};

ARC *arcs_of(STATE *state) {
  if (state->flags & STATE_VIRTUAL) return make_virtual_arcs(state, nullptr);
  return state->arcs;
}

// An attribute outside the register, kNoAttribute included, reads as 0 here and is ignored by
// set_register_slot, so steps without a flag need no check of their own.
uint32_t register_slot(const FLAG_REGISTER *reg, int32_t attribute) {
  return attribute >= 0 && attribute < reg->len ? reg->items[attribute] : 0;
}

void set_register_slot(FLAG_REGISTER *reg, int32_t attribute, uint32_t value) {
  if (attribute >= 0 && attribute < reg->len) reg->items[attribute] = value;
}

// A word written as text in the output buffer.
class TextWord {
 public:
  TextWord(const char *separator, int quote, int side, WORD_DELIVERY deliver, void *target)
      : separator_(separator), quote_(quote), side_(side), deliver_(deliver), target_(target) {}
  int32_t length() const { return output_buffer.length; }
  // Only the length changes; the old bytes stay until they are overwritten, which is why deliver
  // sets the terminator anew for each word.
  void cut(int32_t length) { output_buffer.length = length; }
  void loop_mark() {
    separate();
    string_out("...");
  }
  void write(uint32_t id) {
    separate();
    if (side_ == BOTH_SIDES)
      label_out(id, quote_);
    else
      symbol_out(id, quote_);
  }
  // Leaves the length as it is, so the walk can extend the same text into longer words after
  // delivery.
  void deliver() {
    output_buffer.text[output_buffer.length] = 0;
    if (deliver_ != nullptr) deliver_(output_buffer.text, target_);
  }

 private:
  // The first item gets no separator: with "-" the symbols a and b give "a-b", and a loop mark
  // after them gives "a-b-...".
  void separate() {
    if (output_buffer.length > 0 && separator_ != nullptr) string_out(separator_);
  }
  const char *separator_;
  int quote_;
  int side_;
  WORD_DELIVERY deliver_;
  void *target_;
};

// A word built as labels and counted in a tally.
class LabelWord {
 public:
  explicit LabelWord(LABEL_STATS *tally) : tally_(tally), vector_(make_lab_vector(80)) {}
  ~LabelWord() { free_lab_vector(vector_); }
  // The destructor frees the vector, so a copy would free it a second time.
  LabelWord(const LabelWord &) = delete;
  LabelWord &operator=(const LabelWord &) = delete;
  int32_t length() const { return vector_->length; }
  void cut(int32_t length) {
    // Dropped positions are reset to NO_LABEL, so a longer word leaves none of its labels behind
    // the new end.
    for (int32_t i = length; i < vector_->length; i++) vector_->items[i] = NO_LABEL;
    vector_->length = length;
  }
  void loop_mark() { append_to_lab_vector(vector_, STAR_SYMBOL); }
  void write(uint32_t id) { append_to_lab_vector(vector_, id); }
  void deliver() {
    if (tally_ == nullptr) return;
    for (int32_t i = 0; i < vector_->length; i++)
      if (!vantle::count_label(tally_, vector_->items[i]) && !reported_) {
        report_error("Incorrect size of alphabet tally in MAKE_LABEL_STATS.");
        reported_ = true;
      }
  }

 private:
  LABEL_STATS *tally_;
  LAB_VECTOR *vector_;
  bool reported_ = false;
};

// A network without a start state also yields false, but with no error reported.
bool listable(NETWORK *net, const char *function) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", function);
    return false;
  }
  if (net->flags & (NET_COMPACTED | NET_HAS_ARC_VECTORS)) {
    report_error("%s: Cannot list the words of a %s network.", function,
                 (net->flags & NET_COMPACTED) ? "compacted" : "vectorized");
    return false;
  }
  return net->start != nullptr;
}

// Word must offer length, cut, loop_mark, write and deliver. The result comes from cut alone, so
// ending at max_words does not by itself make it 1.
template <typename Word>
int walk_words(NETWORK *net, int loop_limit, int64_t max_words, int side, int obey_flags, int show_flags, Word &word,
               int64_t *word_count) {
  vantle::LabelMapScope scope(net);
  // Marks are cleared only when the dirty bit says so; a clean network must therefore have every
  // mark at 0, or the counts below start wrong.
  if (net->flags & NET_VISIT_MARKS_DIRTY)
    for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 0);
  net->flags |= NET_VISIT_MARKS_DIRTY;
  const int limit = loop_limit < 1 ? 1 : (loop_limit > MAX_WORD_LOOP_LIMIT ? MAX_WORD_LOOP_LIMIT : loop_limit);
  FLAG_REGISTER *reg = make_flag_register();
  vantle::PodArray<Frame> path("PRINT_FSM_WORDS");
  int64_t words = 0;
  bool cut = false;

  // A final state completes a word; true when the walk must end.
  auto arrive = [&](STATE *state) {
    if (!final_state_p(state)) return false;
    if (state_visit_mark(state) > limit) word.loop_mark();
    word.deliver();
    words += 1;
    return max_words > 0 && words >= max_words;
  };

  word.cut(0);
  STATE *start = net->start;
  set_state_visit_mark(start, 1);
  path.push({start, arcs_of(start), 0, kNoAttribute, 0});
  bool stop = arrive(start);
  while (!stop && !path.empty()) {
    Frame &top = path.back();
    if (top.next == nullptr) {
      // Leaving a step takes back its visit and restores the register value from before it, so
      // sibling arcs start from the state their own path produced.
      set_state_visit_mark(top.state, state_visit_mark(top.state) - 1);
      set_register_slot(reg, top.attribute, top.value);
      path.pop();
      continue;
    }
    ARC *arc = top.next;
    // The frame moves on to the sibling before anything else, so both the early exits below and a
    // later return to this frame resume there.
    top.next = arc->next;
    STATE *state = top.state;
    // Drops what the previous arc wrote, along with a loop mark that arrive may have added for a
    // word ending here.
    word.cut(top.length);
    const int visits = state_visit_mark(state);
    // With limit 2, no separator and one final state looping on a, the words are the empty one,
    // "a" and "a...a...": the second a is tried at count 2, and its arrival raises the count to 3,
    // past the limit.
    if (visits >= 2) word.loop_mark();
    const uint32_t label = arc_label(arc);
    const uint32_t symbol = side == UPPER ? upper_id(label) : (side == LOWER ? lower_id(label) : label);
    // A pair taken whole on BOTH_SIDES is not a flag here, since only arity 1 counts; an id beyond
    // the map is treated as an ordinary symbol.
    const LABEL *record = symbol < LABEL_MAP->count ? LABEL_MAP->items[symbol] : nullptr;
    const FLAG_DIACR *flag = record != nullptr && record->arity == 1 ? record->flag : nullptr;
    int32_t attribute = kNoAttribute;
    uint32_t value = 0;
    if (flag != nullptr) {
      if (obey_flags) {
        attribute = flag->attribute;
        value = register_slot(reg, attribute);
        if (!flag_action(reg, flag, nullptr)) {
          // No frame is pushed for a failed flag, so the register has to be restored here rather
          // than on popping.
          set_register_slot(reg, attribute, value);
          cut = true;
          continue;
        }
        const bool shown = flag->action == FLAG_INSERT || flag->action == FLAG_LIST ||
                           flag->action == FLAG_EXCLUDE_LIST;
        if (shown || show_flags) word.write(symbol);
      } else if (show_flags) {
        word.write(symbol);
      }
    } else if (symbol != EPSILON && symbol != ALTCHAIN_SYMBOL && symbol != VECTOR_EPSILON) {
      word.write(symbol);
    }
    // The flag may already have acted by now, so its register slot is put back before the arc is
    // given up.
    if (visits > limit) {
      set_register_slot(reg, attribute, value);
      cut = true;
      continue;
    }
    STATE *destination = arc->destination;
    set_state_visit_mark(destination, state_visit_mark(destination) + 1);
    path.push({destination, arcs_of(destination), word.length(), attribute, value});
    stop = arrive(destination);
  }
  // Stopped early: the counts along the path are taken back.
  while (!path.empty()) {
    // Register values need no restoring here because the register is freed next; the marks outlive
    // the walk and must return to 0.
    const Frame &top = path.back();
    set_state_visit_mark(top.state, state_visit_mark(top.state) - 1);
    path.pop();
  }
  net->flags &= ~NET_VISIT_MARKS_DIRTY;
  free_alph(reg);
  word.cut(0);
  if (word_count != nullptr) *word_count = words;
  return cut ? 1 : 0;
}

}  // namespace

int print_fsm_words(NETWORK *net, int loop_limit, int64_t max_words, int side, const char *separator,
                    int64_t *word_count, void *target, int quote, int obey_flags, int show_flags,
                    WORD_DELIVERY deliver) {
  // Set before the check, so a refused network still leaves a count of 0.
  if (word_count != nullptr) *word_count = 0;
  if (!listable(net, "print_fsm_words")) return 0;
  // The words only pass through the buffer, so the display column is put back to its value before
  // the walk.
  const int64_t display_column = output_buffer.display_column;
  TextWord word(separator, quote, side, deliver, target);
  const int result = walk_words(net, loop_limit, max_words, side, obey_flags, show_flags, word, word_count);
  output_buffer.display_column = display_column;
  return result;
}

int collect_word_labels(NETWORK *net, int loop_limit, int side, int obey_flags, int show_flags, LABEL_STATS *tally) {
  if (!listable(net, "collect_word_labels")) return 0;
  LabelWord word(tally);
  int64_t words = 0;
  // A max_words of 0 means no limit. With a null tally the walk still runs and only its result is
  // of use.
  return walk_words(net, loop_limit, 0, side, obey_flags, show_flags, word, &words);
}
