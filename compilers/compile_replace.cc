// Compile-replace (see compile_replace.h).
//
// The walk keeps three stacks: the input states whose arcs are still to be
// copied ("States to process"), the frames of the depth-first search
// inside one segment ("Arcs to process": a state and its next arc), and
// the arcs of the segment's path so far ("Regular expression path"). The
// states on the path carry STATE_MARK_A while they are on it.
//
// Images: an input state's image in the result is kept in its client
// word. Visit mark 2 marks a result state that more than one way reaches
// ("shared"); a piece is merged along equal labels only into states
// without it. Input states reached by two or more arcs (the start state by
// one or more) are shared from the start, and so is every image that a
// piece or an open-segment copy leads into.
#include "compilers/compile_replace.h"

#include <cstdio>
#include <cstring>

#include "calculus/compact.h"
#include "calculus/complement.h"
#include "calculus/compose.h"
#include "calculus/internal/conventions.h"
#include "calculus/crossproduct.h"
#include "calculus/prune.h"
#include "calculus/reverse.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/internal/arc_index.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/traversal.h"
#include "compilers/regex_input.h"

namespace {

using vantle::PodArray;

constexpr const char *kTag = "compile_and_replace_self";
constexpr int kShared = 2;

struct Markers {
  uint32_t open;   // "^["
  uint32_t close;  // "^]"
};

Markers intern_markers() {
  Markers markers{NO_LABEL, NO_LABEL};
  intern_thin_symbol(&markers.open, "^[");
  intern_thin_symbol(&markers.close, "^]");
  return markers;
}

uint32_t side_symbol(uint32_t label, int side) { return side == 0 ? upper_id(label) : lower_id(label); }
uint32_t other_symbol(uint32_t label, int side) { return side == 0 ? lower_id(label) : upper_id(label); }

// The label of a symbol that stands on the other side only.
uint32_t other_side_label(uint32_t symbol, int side) {
  uint32_t id = NO_LABEL;
  if (side == 0)
    intern_pair_record(EPSILON, symbol, &id);
  else
    intern_pair_record(symbol, EPSILON, &id);
  return id;
}

bool flag_symbol_p(uint32_t id) {
  const LABEL *label = find_label(id);
  return label != nullptr && label->arity == 1 && label->flag != nullptr;
}

bool markers_occur_p(NETWORK *net, int side, const Markers &markers) {
  if (net->labels == nullptr || net->start == nullptr) return false;
  bool open = false, close = false;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, net->labels);
  for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) {
    const uint32_t symbol = side_symbol(id, side);
    open |= symbol == markers.open;
    close |= symbol == markers.close;
  }
  return open && close;
}

bool has_final_state_p(const NETWORK *net) {
  for (const STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) return true;
  return false;
}

void report_no_markers() { report_error("No occurrences of '%s' and '%s'.", "^[", "^]"); }

// The network of one string of labels.
NETWORK *string_fsm(const PodArray<uint32_t> &labels) {
  NETWORK *net = make_bare_network();
  STATE *state = make_state(nullptr, net);
  net->start = state;
  for (uint32_t label : labels) {
    STATE *next = make_state(nullptr, net);
    append_arc_to_state(make_arc(label, next, net), state, net);
    net->labels = sigma_add_to(label, net->labels);
    sigma_add_label(label, net->sigma);
    state = next;
  }
  state->flags |= STATE_FINAL;
  update_net_arity(net);
  return net;
}

// Appends a symbol's name to the text in the output encoding.
void append_name(PodArray<char> &text, uint32_t id) {
  const LABEL *label = find_label(id);
  if (label == nullptr || label->arity != 1 || label->name == nullptr) return;
  const bool utf8 = fsm_context.out_encoding == CHAR_ENC_UTF_8;
  for (const FAT_CHAR *c = label->name; *c != 0; c++) {
    unsigned char bytes[8];
    if (utf8) {
      if (utf8_encode_char(*c, bytes, bytes + sizeof bytes) != UTF8_OK) continue;
      for (const unsigned char *b = bytes; *b != 0; b++) text.push(static_cast<char>(*b));
    } else {
      text.push(static_cast<char>(*c <= 0xff ? *c : '?'));
    }
  }
}

class CompileReplace {
 public:
  CompileReplace(NETWORK *input, int side, int retokenize, const Markers &markers, bool side_flags)
      : input_(input), side_(side), retokenize_(retokenize), markers_(markers), side_flags_(side_flags) {
    text_.reserve(80);  // doubled when a text needs more
  }

  // Copies the input into a new result, compiling the segments.
  NETWORK *run();

  int64_t compiled() const { return compiled_; }
  int64_t errors() const { return errors_; }

 private:
  struct Frame {
    STATE *state;  // a state on the segment's path
    ARC *next;     // its next arc to follow
  };

  void mark_shared_states();
  STATE *image(STATE *state, bool *fresh);
  STATE *image_and_schedule(STATE *state);
  void copy_arc(STATE *from_image, uint32_t label, STATE *to_image);
  void recursive_compile_replace(STATE *start);
  void walk_segment(STATE *start, ARC *opening);
  bool enter(ARC *arc, STATE *start);
  void report_nested_marker();
  void copy_open_segment(STATE *start, STATE *final_state);
  void close_segment(STATE *start, ARC *closing);
  void segment_text();
  NETWORK *compile_segment(ARC *closing);
  void fail_segment(const char *format);
  void splice_piece(NETWORK *piece, STATE *start_image, STATE *end_image);
  int32_t keep_sigma(const ALPH *sigma);
  void record_other_arc(ARC *arc, STATE *source, int32_t sigma_index);
  void widen_other();

  NETWORK *input_;
  NETWORK *result_ = nullptr;
  int side_;
  int retokenize_;
  Markers markers_;
  bool side_flags_;
  int64_t compiled_ = 0;
  int64_t errors_ = 0;
  PodArray<STATE *> states_to_process_{"States to process"};
  PodArray<Frame> arcs_to_process_{"Arcs to process"};
  PodArray<ARC *> path_{"Regular expression path"};
  PodArray<char> text_{kTag};
  PodArray<uint32_t> flags_{kTag};
  PodArray<uint32_t> other_side_{kTag};
  PodArray<STATE *> merge_stack_{kTag};
  // The images' lists, which copy_arc appends to; the splices append to
  // them too, only at the end, which the index's records notice.
  vantle::ArcIndex images_;
  // Arcs with OTHER on a side, each with the sigma (an index into
  // other_sigmas_, which owns copies) that its OTHER was read against.
  struct OtherArc {
    ARC *arc;
    STATE *source;
    int32_t sigma_index;
  };
  PodArray<OtherArc> other_arcs_{kTag};
  PodArray<ALPH *> other_sigmas_{kTag};
  int32_t input_sigma_index_ = -1;
};

bool other_label_p(uint32_t label) { return upper_id(label) == OTHER || lower_id(label) == OTHER; }

int32_t CompileReplace::keep_sigma(const ALPH *sigma) {
  other_sigmas_.push(copy_alphabet(sigma));
  return static_cast<int32_t>(other_sigmas_.size()) - 1;
}

void CompileReplace::record_other_arc(ARC *arc, STATE *source, int32_t sigma_index) {
  if (sigma_index >= 0 && other_label_p(arc_label(arc))) other_arcs_.push({arc, source, sigma_index});
}

// OTHER on an arc was read against the sigma of the network the arc came
// from (the input, or one piece); in the result it must also stand for
// the symbols that only the rest of the result knows. Each such arc gains
// parallel arcs with those symbols in OTHER's place (never the same symbol
// on both sides of OTHER:OTHER).
void CompileReplace::widen_other() {
  // The recorded arcs grouped by their sigma (a counting sort).
  PodArray<size_t> first(kTag);
  first.resize_zeroed(other_sigmas_.size() + 1);
  for (const OtherArc &record : other_arcs_) first[record.sigma_index + 1]++;
  for (size_t index = 0; index < other_sigmas_.size(); index++) first[index + 1] += first[index];
  PodArray<OtherArc> grouped(kTag);
  grouped.resize(other_arcs_.size());
  {
    PodArray<size_t> next(kTag);
    next.resize(other_sigmas_.size());
    for (size_t index = 0; index < other_sigmas_.size(); index++) next[index] = first[index];
    for (const OtherArc &record : other_arcs_) grouped[next[record.sigma_index]++] = record;
  }
  PodArray<uint32_t> fresh(kTag);
  for (size_t index = 0; index < other_sigmas_.size(); index++) {
    if (first[index] == first[index + 1]) continue;
    const ALPH *own = other_sigmas_[index];
    fresh.clear();
    ALPH_ITERATOR it;
    start_alph_iterator(&it, result_->sigma);
    for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) {
      const LABEL *label = find_label(id);
      if (id == OTHER || id == EPSILON || label == nullptr || label->plain != 1 || sigma_member(own, id)) continue;
      fresh.push(id);
    }
    if (fresh.empty()) continue;
    vantle::ArcIndex sources;
    for (size_t i = first[index]; i < first[index + 1]; i++) {
      const OtherArc &record = grouped[i];
      const uint32_t label = arc_label(record.arc);
      const uint32_t upper = upper_id(label), lower = lower_id(label);
      STATE *to = record.arc->destination;
      auto add = [&](uint32_t u, uint32_t l) {
        uint32_t id = NO_LABEL;
        if (intern_label_pair(u, l, &id) == 0) sources.append(make_arc(id, to, result_), record.source, result_);
      };
      for (uint32_t x : fresh) {
        if (upper == OTHER && lower == OTHER && find_label(label)->arity == 2) {
          add(x, OTHER);
          add(OTHER, x);
          for (uint32_t z : fresh)
            if (z != x) add(x, z);
        } else if (upper == OTHER && lower == OTHER) {
          add(x, x);
        } else if (upper == OTHER) {
          add(x, lower);
        } else {
          add(upper, x);
        }
      }
    }
  }
  for (ALPH *own : other_sigmas_) free_alph(own);
}

// Visit mark 2 on every input state that two or more arcs reach (the start
// state counts as reached once more); the client words are cleared.
void CompileReplace::mark_shared_states() {
  for (STATE *state = input_->states; state != nullptr; state = state->next) {
    state->client_number = 0;
    set_state_visit_mark(state, 0);
  }
  input_->flags |= NET_VISIT_MARKS_DIRTY;
  input_->start->client_number = 1;
  for (STATE *state = input_->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) arc->destination->client_number++;
  for (STATE *state = input_->states; state != nullptr; state = state->next) {
    if (state->client_number >= 2) set_state_visit_mark(state, kShared);
    state->client = nullptr;
  }
}

STATE *CompileReplace::image(STATE *state, bool *fresh) {
  *fresh = state->client == nullptr;
  if (*fresh) {
    STATE *made = make_state(nullptr, result_);
    made->flags |= state->flags & STATE_FINAL;
    set_state_visit_mark(made, state_visit_mark(state));
    state->client = made;
  }
  return static_cast<STATE *>(state->client);
}

// The image, and the state scheduled for copying when the image is new.
STATE *CompileReplace::image_and_schedule(STATE *state) {
  bool fresh;
  STATE *made = image(state, &fresh);
  if (fresh) states_to_process_.push(state);
  return made;
}

void CompileReplace::copy_arc(STATE *from_image, uint32_t label, STATE *to_image) {
  ARC *arc = make_arc(label, to_image, result_);
  images_.append(arc, from_image, result_);
  sigma_add_label(label, result_->sigma);
  record_other_arc(arc, from_image, input_sigma_index_);
}

NETWORK *CompileReplace::run() {
  mark_shared_states();
  if (sigma_member(input_->sigma, OTHER)) input_sigma_index_ = keep_sigma(input_->sigma);
  result_ = null_fsm();
  result_->flags &= ~(NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED | NET_EPSILON_FREE | NET_LOOP_FREE);
  // null_fsm's start state stands for the image of the input's start.
  STATE *start = result_->start;
  start->flags |= input_->start->flags & STATE_FINAL;
  set_state_visit_mark(start, state_visit_mark(input_->start));
  input_->start->client = start;
  recursive_compile_replace(input_->start);
  widen_other();
  clear_visit_marks(input_);
  clear_visit_marks(result_);
  withdraw_claims_for_removal(result_);
  update_label_alphabet(result_);
  return result_;
}

void CompileReplace::recursive_compile_replace(STATE *start) {
  states_to_process_.push(start);
  while (!states_to_process_.empty()) {
    STATE *state = states_to_process_.pop();
    STATE *from = static_cast<STATE *>(state->client);
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      if (side_symbol(label, side_) == markers_.open) {
        walk_segment(state, arc);
        continue;
      }
      copy_arc(from, label, image_and_schedule(arc->destination));
    }
  }
  if (!path_.empty()) prog_alert("recursive_compile_replace", "RE_STACK is not empty! %d", static_cast<int>(path_.size()));
}

// Follows every path of the segment that the arc opens at start.
void CompileReplace::walk_segment(STATE *start, ARC *opening) {
  start->flags |= STATE_MARK_A;
  path_.clear();
  arcs_to_process_.clear();
  if (enter(opening, start)) {
    while (!arcs_to_process_.empty()) {
      Frame &frame = arcs_to_process_.back();
      if (frame.next == nullptr) {
        frame.state->flags &= ~STATE_MARK_A;
        arcs_to_process_.pop();
        path_.pop();
        continue;
      }
      ARC *arc = frame.next;
      frame.next = arc->next;
      const uint32_t symbol = side_symbol(arc_label(arc), side_);
      if (symbol == markers_.close) {
        close_segment(start, arc);
        continue;
      }
      if (symbol == markers_.open) report_nested_marker();
      enter(arc, start);
    }
  }
  start->flags &= ~STATE_MARK_A;
}

// Puts the arc on the path unless its destination is on it already (a
// loop: the path fails). A final destination gets the open segment.
bool CompileReplace::enter(ARC *arc, STATE *start) {
  STATE *to = arc->destination;
  if (to->flags & STATE_MARK_A) {
    path_.push(arc);
    compiled_ += 1;
    segment_text();
    fail_segment("Cannot compile a looping path: %s\n");
    path_.pop();
    return false;
  }
  path_.push(arc);
  to->flags |= STATE_MARK_A;
  arcs_to_process_.push({to, to->arcs});
  if (final_state_p(to)) copy_open_segment(start, to);
  return true;
}

void CompileReplace::report_nested_marker() {
  report_warning("Nested ^[ ignored.\n");
  for (ARC *arc : path_) print_label(arc_label(arc), nullptr, 0);
  fsm_printf("\nDepth: %d\n", static_cast<int>(path_.size()));
}

// The labels of the open segment as they are, one string from the image
// of its start to the image of the final state.
void CompileReplace::copy_open_segment(STATE *start, STATE *final_state) {
  STATE *from = static_cast<STATE *>(start->client);
  STATE *to = image_and_schedule(final_state);
  set_state_visit_mark(to, kShared);
  for (size_t i = 0; i < path_.size(); i++) {
    STATE *next = i + 1 == path_.size() ? to : make_state(nullptr, result_);
    copy_arc(from, arc_label(path_[i]), next);
    from = next;
  }
}

// The text of the segment on the path (markers left out) and its
// other-side symbols; the chosen side's flags are noted apart.
void CompileReplace::segment_text() {
  text_.clear();
  flags_.clear();
  other_side_.clear();
  bool first = true;
  for (size_t i = 1; i < path_.size(); i++) {
    const uint32_t label = arc_label(path_[i]);
    const uint32_t other = other_symbol(label, side_);
    if (other != EPSILON) other_side_.push(other);
    const uint32_t symbol = side_symbol(label, side_);
    if (symbol == EPSILON) continue;
    if (side_flags_ && flag_symbol_p(symbol)) {
      flags_.push(symbol);
      continue;
    }
    if (!retokenize_ && !first) text_.push(' ');
    append_name(text_, symbol);
    first = false;
  }
  text_.push('\0');
}

void CompileReplace::fail_segment(const char *format) {
  errors_ += 1;
  FILE *stream = message_stream();
  if (stream != nullptr) fprintf(stream, format, text_.data());
  if (fsm_settings.verbose) {
    fsm_printf("*** Input # %lld: %s", static_cast<long long>(compiled_), text_.data());
    fsm_printf("    No result.\n");
  }
}

void CompileReplace::close_segment(STATE *start, ARC *closing) {
  compiled_ += 1;
  segment_text();
  NETWORK *piece = compile_segment(closing);
  STATE *end_image = image_and_schedule(closing->destination);
  if (piece != nullptr) splice_piece(piece, static_cast<STATE *>(start->client), end_image);
  if (fsm_settings.verbose && compiled_ % 10000 == 0)
    fsm_printf("%d regular expressions, %d states, %d arcs\n", static_cast<int>(compiled_), result_->num_states,
               result_->num_arcs);
}

// The piece of the segment on the path closed by the arc, with the
// markers' other sides before and after it; null when the segment fails.
NETWORK *CompileReplace::compile_segment(ARC *closing) {
  NETWORK *compiled;
  if (text_[0] == '\0') {
    compiled = label_fsm(EPSILON);
  } else {
    compiled = compile_regex_string(text_.data());
    if (compiled == nullptr) {
      fail_segment("Cannot compile: %s\n");
      return nullptr;
    }
  }
  if (compiled->arity == 2) {
    free_network(compiled);
    fail_segment("The regular expression compiles into a transducer.\nIt cannot be used in a crossproduct operation.\n");
    return nullptr;
  }
  NETWORK *other = string_fsm(other_side_);
  NETWORK *piece = side_ == 0 ? crossproduct_fsm(compiled, other, 0, 0) : crossproduct_fsm(other, compiled, 0, 0);
  piece = prune_fsm(piece, 0);
  if (!has_final_state_p(piece)) {
    free_network(piece);
    errors_ += 1;
    if (fsm_settings.verbose) {
      fsm_printf("*** Input # %lld: %s", static_cast<long long>(compiled_), text_.data());
      fsm_printf("    No result.\n");
    }
    return nullptr;
  }
  for (uint32_t flag : flags_) {
    uint32_t label = NO_LABEL;
    if (side_ == 0)
      intern_pair_record(flag, EPSILON, &label);
    else
      intern_pair_record(EPSILON, flag, &label);
    piece = concat_label(piece, label, 0);
  }
  // The markers' other sides.
  const uint32_t before = other_symbol(arc_label(path_[0]), side_);
  const uint32_t after = other_symbol(arc_label(closing), side_);
  if (after != EPSILON) {
    const uint32_t label = other_side_label(after, side_);
    STATE *end = make_state(nullptr, piece);
    for (STATE *state = piece->states; state != nullptr; state = state->next) {
      if (state == end || !final_state_p(state)) continue;
      state->flags &= ~STATE_FINAL;
      append_arc_to_state(make_arc(label, end, piece), state, piece);
    }
    end->flags |= STATE_FINAL;
    piece->labels = sigma_add_to(label, piece->labels);
    sigma_add_label(label, piece->sigma);
  }
  if (before != EPSILON) {
    const uint32_t label = other_side_label(before, side_);
    piece->start = make_state(make_arc(label, piece->start, piece), piece);
    piece->labels = sigma_add_to(label, piece->labels);
    sigma_add_label(label, piece->sigma);
  }
  return piece;
}

// Puts the piece (consumed) between the two images: its start is merged
// into start_image, its final states lead into end_image.
void CompileReplace::splice_piece(NETWORK *piece, STATE *start_image, STATE *end_image) {
  result_->sigma = sigma_union_in_place(result_->sigma, piece->sigma);
  const int32_t sigma_index = sigma_member(piece->sigma, OTHER) ? keep_sigma(piece->sigma) : -1;
  set_state_visit_mark(end_image, kShared);
  // Arcs into final states lead to the end image instead (a final state
  // with arcs keeps its arc and gets a copy); then nothing is final.
  for (STATE *state = piece->states; state != nullptr; state = state->next) {
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      STATE *to = arc->destination;
      if (to == end_image || !final_state_p(to)) continue;
      if (to->arcs == nullptr) {
        redirect_arc(piece, state, arc, end_image);
      } else {
        ARC *copy = make_arc(arc_label(arc), end_image, piece);
        copy->next = arc->next;
        arc->next = copy;
        arc = copy;
      }
    }
  }
  STATE *piece_start = piece->start;
  const bool start_final = final_state_p(piece_start);
  for (STATE *state = piece->states; state != nullptr; state = state->next) {
    state->flags &= ~(STATE_FINAL | STATE_DETERMINISTIC);
    state->flags |= STATE_MARK_B;  // a state of the piece
    state->client_number = 0;
  }
  for (STATE *state = piece->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc->destination != end_image) arc->destination->client_number++;
  for (STATE *state = piece->states; state != nullptr; state = state->next)
    set_state_visit_mark(state, state->client_number >= 2 ? kShared : 0);
  // From here on the piece's arcs are counted in the result.
  result_->num_arcs += piece->num_arcs;
  piece->num_arcs = 0;
  if (start_final && start_image != end_image)
    append_arc_to_state(make_arc(EPSILON, end_image, result_), start_image, result_);
  // Merge along an explicit stack of (piece state, result state) pairs.
  merge_stack_.clear();
  if (piece_start->client_number == 0) {
    merge_stack_.push(piece_start);
    merge_stack_.push(start_image);
  } else {
    append_arc_to_state(make_arc(EPSILON, piece_start, result_), start_image, result_);
  }
  while (!merge_stack_.empty()) {
    STATE *target = merge_stack_.pop();
    STATE *source = merge_stack_.pop();
    while (source->arcs != nullptr) {
      ARC *arc = source->arcs;
      source->arcs = arc->next;
      arc->next = nullptr;
      STATE *to = arc->destination;
      STATE *into = nullptr;
      // OTHER keeps the sigma it was read against, so arcs with OTHER are
      // never merged with the result's.
      if (to != end_image && state_visit_mark(to) != kShared && !other_label_p(arc_label(arc))) {
        const uint32_t label = arc_label(arc);
        for (ARC *there = target->arcs; there != nullptr && into == nullptr; there = there->next)
          if (arc_label(there) == label && state_visit_mark(there->destination) != kShared) into = there->destination;
      }
      if (into != nullptr) {
        merge_stack_.push(to);
        merge_stack_.push(into);
        free_arc(arc);
        result_->num_arcs -= 1;
      } else {
        append_arc_to_state(arc, target, result_);
        if (!(target->flags & STATE_MARK_B)) record_other_arc(arc, target, sigma_index);
      }
    }
  }
  // States left without arcs go; the others join the result.
  STATE *state = piece->states;
  piece->states = nullptr;
  piece->start = nullptr;
  while (state != nullptr) {
    STATE *next = state->next;
    if (state->arcs == nullptr) {
      free_state(state);
    } else {
      state->flags &= ~STATE_MARK_B;
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) record_other_arc(arc, state, sigma_index);
      state->client = nullptr;
      state->next = result_->states;
      result_->states = state;
      result_->num_states += 1;
    }
    state = next;
  }
  piece->num_states = 0;
  free_network(piece);
}

}  // namespace

NETWORK *retokenize_markers(NETWORK *net, int side) {
  if (net == nullptr) return nullptr;
  vantle::LabelMapScope scope(net);
  ALPH *symbols = sigma(net);
  if (!sigma_member(symbols, '^') || !sigma_member(symbols, '[') || !sigma_member(symbols, ']')) return net;
  NETWORK *rule = compile_regex_string("%^ %[ -> %^%[, %^ %] -> %^%]");
  if (rule == nullptr) return net;
  NETWORK *slots[2];
  if (side == 0) {
    slots[0] = invert_fsm(rule, 0);
    slots[1] = net;
  } else {
    slots[0] = net;
    slots[1] = rule;
  }
  NV nv{2, slots};
  return compose_fsm(&nv, 0, 1, 0, 0, 2);
}

NETWORK *compile_and_replace_self(NETWORK *net, int side, int minimize, int retokenize) {
  if (net == nullptr) return nullptr;
  if (check_net_modifiable(net)) return net;
  vantle::LabelMapScope scope(net);
  const Markers markers = intern_markers();
  if (!markers_occur_p(net, side, markers) && retokenize) net = retokenize_markers(net, side);
  if (!markers_occur_p(net, side, markers)) {
    report_no_markers();
    return vantle::minimized_if(net, minimize);
  }
  const bool side_flags = has_flag_diacritics_side_p(net, side) != 0;
  // The characters of the side's multi-character symbols are symbols too,
  // so that the texts can name them.
  ALPH_ITERATOR it;
  start_alph_iterator(&it, net->labels);
  for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) {
    const LABEL *label = find_label(side_symbol(id, side));
    if (label == nullptr || label->arity != 1 || label->name == nullptr || fat_length(label->name) < 2) continue;
    for (const FAT_CHAR *c = label->name; *c != 0; c++) {
      const FAT_CHAR name[2] = {*c, 0};
      uint32_t ignored;
      intern_symbol_in_map(name, LABEL_MAP, &ignored);
    }
  }
  NETWORK *result;
  int64_t compiled, errors;
  {
    CompileReplace walk(net, side, retokenize, markers, side_flags);
    result = walk.run();
    compiled = walk.compiled();
    errors = walk.errors();
  }
  result = prune_fsm(result, 0);
  update_label_alphabet(result);
  free_network(net);
  if (minimize) {
    if (fsm_settings.verbose) fsm_printf("Minimizing ...");
    result = min_fsm(result, 0);
    compact_sigma(result);
  }
  if (fsm_settings.verbose) {
    fsm_printf("\n%lld regular expression%s compiled%s. ", static_cast<long long>(compiled), compiled == 1 ? "" : "s",
               errors == 0 ? " successfully" : "");
    if (errors > 0)
      fsm_printf("%lld error%s\n", static_cast<long long>(errors), errors == 1 ? "" : "s");
    else
      fsm_printf("No errors.\n");
  }
  if (errors > 0) flush_message_stream(deliver_error);
  return result;
}

NETWORK *extract_compile_replace(int side, NETWORK *net, int minimize, int retokenize) {
  if (net == nullptr) return nullptr;
  vantle::LabelMapScope scope(net);
  const Markers markers = intern_markers();
  if (!markers_occur_p(net, side, markers) && retokenize) net = retokenize_markers(net, side);
  if (!markers_occur_p(net, side, markers)) {
    report_no_markers();
    return net;
  }
  if (fsm_settings.verbose) fsm_printf(" *** Extracting regular expression substrings...\n");
  NETWORK *rule = compile_regex_string("\\[%^%[ | %^%]] -> 0 || _ $%^%[ , $%^%] _ ;");
  NETWORK *contains_open = compile_regex_string("$%^%[ ;");
  if (rule == nullptr || contains_open == nullptr) {
    free_network(rule);
    free_network(contains_open);
    return net;
  }
  NETWORK *extract;
  {
    NETWORK *slots[3];
    if (side == 0) {
      slots[0] = copy_fsm(contains_open);
      slots[1] = invert_fsm(rule, 0);
      slots[2] = copy_fsm(net);
    } else {
      slots[0] = copy_fsm(net);
      slots[1] = rule;
      slots[2] = copy_fsm(contains_open);
    }
    NV nv{3, slots};
    extract = compose_fsm(&nv, 0, 1, 0, 0, 2);
    extract = side == 0 ? upper_fsm(extract, 0, 1) : lower_fsm(extract, 0, 1);
  }
  if (fsm_settings.verbose) fsm_printf(" *** Calling compile-replace...\n");
  NETWORK *compiled = compile_and_replace_self(extract, side, 1, retokenize);
  if (fsm_settings.verbose) fsm_printf(" *** Composing the final result...\n");
  NETWORK *no_open = compile_regex_string("~$%^%[ ;");
  NETWORK *no_close = compile_regex_string("~$%^%] ;");
  NETWORK *outside = complement_fsm(contains_open, 0, 1);
  NETWORK *wrapped;
  {
    NETWORK *slots[3] = {no_open, compiled, no_close};
    NV nv{3, slots};
    wrapped = concat_fsm(&nv, 0, 1);
  }
  NETWORK *map;
  {
    NETWORK *slots[2] = {wrapped, outside};
    NV nv{2, slots};
    map = union_fsm(&nv, 0, 1);
  }
  NETWORK *slots[2];
  if (side == 0) {
    slots[0] = map;
    slots[1] = net;
  } else {
    slots[0] = net;
    slots[1] = map;
  }
  NV nv{2, slots};
  return compose_fsm(&nv, 0, minimize, 0, 0, 2);
}
