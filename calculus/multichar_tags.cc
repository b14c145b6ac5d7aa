// Rewriting word-final tags into sorted tag sequences (see multichar_tags.h).
//
// The steps, each followed by a minimization:
//   1. the format check: behind a tag arc only EPSILON, *ALTCHAIN* or flag
//      diacritics on the upper side;
//   2. every tag arc followed by more arcs becomes EPSILON into a copy of
//      what follows it, whose final states lead through the tag to one new
//      final state F: every path now ends with its tag;
//   3. the projection to the lower side (skipped when every pair is tag:0);
//   4. the arcs of a state into final states move to a new state that the
//      state reaches through DUMMY_SYMBOL; minimization then merges the
//      states that gather the same tags;
//   5. the gathered arcs, sorted in label order, are chained one after the
//      other, and the DUMMY_SYMBOL arc becomes the chain's first arc.
#include "calculus/multichar_tags.h"

#include <cstdio>

#include "calculus/internal/conventions.h"
#include "core/alph.h"
#include "core/errors.h"
#include "core/internal/arc_index.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/network.h"
#include "core/order.h"
#include "core/traversal.h"

namespace {

using vantle::ArcIndex;
using vantle::PodArray;

constexpr const char *kTag = "rewrite_multichar_arcs";

bool flag_symbol_p(uint32_t id) {
  const LABEL *label = find_label(id);
  return label != nullptr && label->arity == 1 && label->flag != nullptr;
}

bool carries_tag(const ARC *arc) { return multichar_symbol_p(upper_id(arc_label(arc))) != 0; }

// The upper symbols that may follow a tag.
bool passable_p(const ARC *arc) {
  const uint32_t upper = upper_id(arc_label(arc));
  return upper == EPSILON || upper == ALTCHAIN_SYMBOL || flag_symbol_p(upper);
}

// Step 1. True when every state reached from the destination of a tag arc
// has only passable arcs; *moves tells whether some tag arc leads to a
// state with arcs. Each state is searched once.
bool tags_end_paths_p(NETWORK *net, bool *moves) {
  *moves = false;
  for (STATE *state = net->states; state != nullptr; state = state->next) set_state_visit_mark(state, 0);
  net->flags |= NET_VISIT_MARKS_DIRTY;
  PodArray<STATE *> stack(kTag);
  bool ok = true;
  for (STATE *state = net->states; state != nullptr && ok; state = state->next) {
    for (ARC *arc = state->arcs; arc != nullptr && ok; arc = arc->next) {
      if (!carries_tag(arc) || arc->destination->arcs == nullptr) continue;
      *moves = true;
      if (state_visit_mark(arc->destination) != 0) continue;
      set_state_visit_mark(arc->destination, 1);
      stack.push(arc->destination);
      while (!stack.empty() && ok) {
        STATE *next = stack.pop();
        for (ARC *after = next->arcs; after != nullptr && ok; after = after->next) {
          if (!passable_p(after)) {
            ok = false;
          } else if (state_visit_mark(after->destination) == 0) {
            set_state_visit_mark(after->destination, 1);
            stack.push(after->destination);
          }
        }
      }
    }
  }
  clear_visit_marks(net);
  return ok;
}

void withdraw_for_edit(NETWORK *net) {
  withdraw_claims_for_removal(net);
  net->flags &= ~(NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED | NET_EPSILON_FREE | NET_LOOP_FREE |
                  NET_ARCS_SORTED | NET_UPPER_SEQUENTIALIZED | NET_LOWER_SEQUENTIALIZED | NET_UPPER_SIDE_BOUNDED |
                  NET_LOWER_SIDE_BOUNDED | NET_LOWER_SIDE_UNBOUNDED);
  net->flags2 &= ~NET2_UPPER_SIDE_UNBOUNDED;
}

void append_new_arc(uint32_t label, STATE *from, STATE *to, NETWORK *net, ARC_INDEX *index) {
  append_arc_indexed(index, make_arc(label, to, net), from, net);
}

// Step 2. Every tag arc A whose destination D has arcs becomes an EPSILON
// arc into a copy of the part reached from D, in which every final state
// leaves through a copy of A to the one new final state.
void move_tags_to_end(NETWORK *net) {
  struct TagArc {
    STATE *source;
    ARC *arc;
  };
  PodArray<TagArc> tags(kTag);
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (carries_tag(arc) && arc->destination->arcs != nullptr) tags.push({state, arc});
  clear_state_data(net);
  STATE *end = make_state(nullptr, net);
  end->flags |= STATE_FINAL;
  PodArray<STATE *> copied("States to copy");
  for (const TagArc &tag : tags) {
    const uint32_t tag_label = arc_label(tag.arc);
    STATE *empty_final_image = nullptr;  // stands for the final states without arcs
    ArcIndex index;                      // over the copies made for this tag
    copied.clear();
    auto image = [&](STATE *state) {
      if (state->client == nullptr) {
        STATE *copy = make_state(nullptr, net);
        state->client = copy;
        copied.push(state);
      }
      return static_cast<STATE *>(state->client);
    };
    STATE *start_image = image(tag.arc->destination);
    for (size_t i = 0; i < copied.size(); i++) {
      STATE *state = copied[i];
      STATE *copy = static_cast<STATE *>(state->client);
      for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
        STATE *target;
        if (arc->destination->arcs != nullptr) {
          target = image(arc->destination);
        } else if (final_state_p(arc->destination)) {
          if (empty_final_image == nullptr) {
            empty_final_image = make_state(nullptr, net);
            append_new_arc(tag_label, empty_final_image, end, net, index.get());
          }
          target = empty_final_image;
        } else {
          prog_alert("reroute_arcs", "Expecting an empty final state");
          continue;
        }
        ARC *made = make_arc(arc_label(arc), target, net);
        set_arc_flag_byte(made, arc_flag_byte(arc));
        index.append(made, copy, net);
      }
      if (final_state_p(state)) {
        copy->flags &= ~STATE_DETERMINISTIC;
        append_new_arc(tag_label, copy, end, net, index.get());
      }
    }
    for (STATE *state : copied) state->client = nullptr;
    relabel_arc(net, tag.source, tag.arc, EPSILON);
    redirect_arc(net, tag.source, tag.arc, start_image);
  }
  withdraw_for_edit(net);
}

// Whether some pair is not of the form tag:EPSILON.
bool needs_projection_p(NETWORK *net) {
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      const LABEL *record = find_label(label);
      if (record == nullptr || record->arity != 2) continue;
      if (!multichar_symbol_p(upper_id(label)) || lower_id(label) != EPSILON) return true;
    }
  return false;
}

// Step 3. Every pair becomes its lower symbol; a tag, or a flag paired with
// a surface symbol, follows that symbol on an arc of its own.
void project_to_lower(NETWORK *net) {
  ALPH *old_labels = copy_alphabet(net->labels);
  STATE *old_states = net->states;
  for (STATE *state = old_states; state != nullptr; state = state->next) {
    state->flags &= ~STATE_DETERMINISTIC;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      const uint32_t upper = upper_id(label), lower = lower_id(label);
      const LABEL *record = find_label(label);
      const bool tag = multichar_symbol_p(upper) != 0;
      if (!tag && (record == nullptr || record->arity != 2)) continue;
      if (tag && lower == EPSILON) continue;
      if (tag || (flag_symbol_p(upper) && lower != EPSILON)) {
        STATE *middle = make_state(make_arc(upper, arc->destination, net), net);
        redirect_arc(net, state, arc, middle);
      }
      relabel_arc(net, state, arc, lower);
    }
  }
  // The symbols of the old sigma that no old label held stay in it.
  ALPH *held = make_alph(ALPH_BINARY_FORM, static_cast<int32_t>(LABEL_MAP->count));
  ALPH_ITERATOR it;
  start_alph_iterator(&it, old_labels);
  for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) sigma_add_label(id, held);
  ALPH *sigma = make_alph(ALPH_BINARY_FORM, static_cast<int32_t>(LABEL_MAP->count));
  if (net->sigma != nullptr) {
    start_alph_iterator(&it, net->sigma);
    for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it))
      if (!sigma_member(held, id)) sigma = sigma_add_to(id, sigma);
  }
  update_label_alphabet(net);
  start_alph_iterator(&it, net->labels);
  for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) sigma_add_label(id, sigma);
  free_alph(net->sigma);
  net->sigma = sigma;
  free_alph(held);
  free_alph(old_labels);
  withdraw_for_edit(net);
}

// Step 4. False (after delivering the error) when an arc leads into a
// final state that has arcs.
bool gather_final_arcs(NETWORK *net) {
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const STATE *to = arc->destination;
      if (!final_state_p(to) || to->arcs == nullptr) continue;
      FILE *stream = message_stream();
      if (stream != nullptr) {
        fputs("Network not in correct format (", stream);
        print_label(arc_label(arc), stream, 0);
        fputs(" ", stream);
        print_label(arc_label(to->arcs), stream, 0);
        fputs(")\n", stream);
      }
      flush_message_stream(deliver_error);
      return false;
    }
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    ARC *taken = nullptr, **tail = &taken;
    for (ARC **link = &state->arcs; *link != nullptr;) {
      ARC *arc = *link;
      if (!final_state_p(arc->destination)) {
        link = &arc->next;
        continue;
      }
      *link = arc->next;
      arc->next = nullptr;
      *tail = arc;
      tail = &arc->next;
    }
    if (taken == nullptr) continue;
    STATE *gathered = make_state(taken, net);
    append_new_arc(DUMMY_SYMBOL, state, gathered, net, nullptr);
  }
  withdraw_for_edit(net);
  return true;
}

// Step 5. At the first DUMMY_SYMBOL arc of every state: the sorted arcs
// L1 ... Ln of its destination become the chain L1 L2 ... Ln, and the
// DUMMY_SYMBOL arc takes over L1's label and destination. A destination
// shared by several states is chained once; the later ones find the chain.
void chain_gathered_arcs(NETWORK *net) {
  PodArray<ARC *> list(kTag);
  STATE *old_states = net->states;
  for (STATE *state = old_states; state != nullptr; state = state->next) {
    ARC *dummy = state->arcs;
    while (dummy != nullptr && arc_label(dummy) != DUMMY_SYMBOL) dummy = dummy->next;
    if (dummy == nullptr) continue;
    STATE *gathered = dummy->destination;
    list.clear();
    for (ARC *arc = gathered->arcs; arc != nullptr; arc = arc->next) list.push(arc);
    if (list.empty()) continue;
    if (list.size() > 1) {
      for (ARC *arc : list) arc->next = nullptr;
      list.back()->destination->flags |= STATE_FINAL;
      // Each arc leads to a new state whose list is the next arc alone.
      for (size_t i = list.size() - 1; i > 0; i--) redirect_arc(net, nullptr, list[i - 1], make_state(list[i], net));
      gathered->arcs = list[0];
    }
    relabel_arc(net, state, dummy, arc_label(list[0]));
    redirect_arc(net, state, dummy, list[0]->destination);
  }
  withdraw_for_edit(net);
}

}  // namespace

int multichar_symbol_p(uint32_t id) {
  if (id == EPSILON || id == OTHER || id == ALTCHAIN_SYMBOL) return 0;
  const LABEL *label = find_label(id);
  if (label == nullptr || label->arity != 1 || label->flag != nullptr || label->name == nullptr) return 0;
  return fat_length(label->name) >= 2 ? 1 : 0;
}

NETWORK *rewrite_multichar_arcs(NETWORK *net) {
  if (net == nullptr) return nullptr;
  if (check_net_modifiable(net)) return net;
  vantle::LabelMapScope scope(net);
  bool moves = false;
  if (!tags_end_paths_p(net, &moves)) {
    report_warning("Network not in correct format. Cannot proceed.");
    free_network(net);
    return null_fsm();
  }
  if (moves) {
    move_tags_to_end(net);
    net = min_fsm(net, 0);
  }
  if (needs_projection_p(net)) {
    project_to_lower(net);
    net = min_fsm(net, 0);
  }
  if (!gather_final_arcs(net)) {
    free_network(net);
    return null_fsm();
  }
  net->labels = sigma_add_to(DUMMY_SYMBOL, net->labels);
  sigma_add_label(DUMMY_SYMBOL, net->sigma);
  net = min_fsm(net, 0);
  reorder_arcs(net, arc_label_cmp);
  net->labels = label_remove_from(net->labels, DUMMY_SYMBOL);
  net->sigma = sigma_remove_from(net->sigma, DUMMY_SYMBOL);
  chain_gathered_arcs(net);
  return min_fsm(net, 0);
}
