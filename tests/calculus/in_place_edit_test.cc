// The library's in-place editors against the arc builders: after any
// editor has relabelled, redirected, moved or added arcs of a state that
// the builders made, add_arc_unless_present answers for every label as a
// plain walk of the state's list does.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "calculus/determinize.h"
#include "calculus/flag_elimination.h"
#include "calculus/iterate.h"
#include "calculus/minimize.h"
#include "calculus/optimize.h"
#include "calculus/reverse.h"
#include "calculus/substitute.h"
#include "compilers/case_functions.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/network.h"
#include "formats/twol.h"
#include "tests/core/label_test_util.h"

namespace {

class InPlaceEditTest : public label_test::LabelTest {};

using Arcs = std::vector<std::pair<uint32_t, STATE *>>;

Arcs ArcsOf(const STATE *state) {
  Arcs arcs;
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
    arcs.push_back({arc_label(arc), arc->destination});
  return arcs;
}

bool WalkFinds(const STATE *state, uint32_t label, const STATE *destination) {
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == label && arc->destination == destination) return true;
  return false;
}

int WalkCount(const STATE *state, uint32_t label) {
  int count = 0;
  for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) count += arc_label(arc) == label;
  return count;
}

// Every state of net: each (label, destination) of its list is refused;
// each label to another destination, and every label of `absent` that the
// walk does not find (to a destination of the list too), is added; a
// repeated label takes the state's deterministic mark away. Returns the
// number of mismatches (each reported).
int CompareWithWalk(NETWORK *net, const std::vector<uint32_t> &absent, const char *editor) {
  int mismatches = 0;
  std::vector<STATE *> states;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (!(state->flags & (STATE_VECTORIZED | STATE_VIRTUAL))) states.push_back(state);
  STATE *elsewhere = add_state_to_net(net);
  for (STATE *state : states) {
    const Arcs before = ArcsOf(state);
    std::vector<uint32_t> missing;
    for (uint32_t label : absent)
      if (WalkCount(state, label) == 0) missing.push_back(label);
    // A label missing from the list, to each destination the list has.
    std::set<STATE *> destinations;
    for (const auto &arc : before) destinations.insert(arc.second);
    for (uint32_t label : missing)
      for (STATE *destination : destinations)
        if (add_arc_unless_present(label, state, net, destination, nullptr, 0) == nullptr) {
          ADD_FAILURE() << editor << ": label " << label << " missed by the walk was refused";
          mismatches++;
        }
    for (const auto &[label, destination] : before) {
      if (add_arc_unless_present(label, state, net, destination, nullptr, 0) != nullptr) {
        ADD_FAILURE() << editor << ": an arc that the walk finds was added again (label " << label << ")";
        mismatches++;
      }
    }
    std::set<uint32_t> labels;
    for (const auto &arc : before) labels.insert(arc.first);
    for (uint32_t label : missing) labels.insert(label);
    for (uint32_t label : labels) {
      const bool there = WalkFinds(state, label, elsewhere);
      const bool on_list = WalkCount(state, label) > 0;
      ARC *added = add_arc_unless_present(label, state, net, elsewhere, nullptr, 0);
      if ((added != nullptr) == there) {
        ADD_FAILURE() << editor << ": label " << label << (there ? " found by the walk was added"
                                                                 : " missed by the walk was refused");
        mismatches++;
      }
      if (on_list && (state->flags & STATE_DETERMINISTIC)) {
        ADD_FAILURE() << editor << ": label " << label << " repeated on a state still marked deterministic";
        mismatches++;
      }
    }
    std::set<std::pair<uint32_t, STATE *>> seen;
    for (const auto &arc : ArcsOf(state))
      if (!seen.insert(arc).second) {
        ADD_FAILURE() << editor << ": a duplicate arc with label " << arc.first;
        mismatches++;
      }
  }
  return mismatches;
}

// Every in-place editor of the library on a network whose start state has
// ten arcs or more, made through the builders with a repeated add (so a
// builder may know the list well), then the builders asked about every
// label.
TEST_F(InPlaceEditTest, BuildersAnswerAsTheWalkAfterEveryEditor) {
  const uint32_t x = Sym("x"), y = Sym("y");
  const uint32_t twol_pair = Sym("x:y");
  const uint32_t altchain = ALTCHAIN_SYMBOL;
  const uint32_t flag = Sym("@U.f.v@");
  const uint32_t other_pair = Pair(OTHER, Sym("o"));
  struct Editor {
    const char *name;
    std::vector<uint32_t> extra;  // labels the state gets besides the ten
    std::function<NETWORK *(NETWORK *)> edit;
  };
  const Editor editors[] = {
      {"convert_twol_net", {}, [](NETWORK *net) { convert_twol_net(net); return net; }},
      {"substitute_symbol", {},
       [](NETWORK *net) {
         ALPH *substitutes = make_alph(ALPH_LABEL_FORM, 0);
         sigma_add_to(Sym("n0"), substitutes);
         NETWORK *result = substitute_symbol(net, substitutes, Sym("m0"), 0, 0, 0);
         free_alph(substitutes);
         return result;
       }},
      {"substitute_label", {},
       [](NETWORK *net) {
         ALPH *substitutes = make_alph(ALPH_LABEL_FORM, 0);
         sigma_add_to(Sym("m1"), substitutes);
         sigma_add_to(Sym("n1"), substitutes);
         NETWORK *result = substitute_label(substitutes, net, Sym("m2"));
         free_alph(substitutes);
         return result;
       }},
      {"invert_fsm", {}, [](NETWORK *net) { return invert_fsm(net, 0); }},
      {"oneside_fsm", {}, [](NETWORK *net) { return oneside_fsm(0, net, 0, LOWER); }},
      {"convert_case_fsm", {}, [](NETWORK *net) { return convert_case_fsm(net, CASE_TO_UPPER, UPPER, 0); }},
      {"unoptimize_fsm", {altchain}, [](NETWORK *net) { unoptimize_fsm(net); return net; }},
      {"eliminate_flags", {flag}, [](NETWORK *net) { return eliminate_flags(net, 0, 0, 0); }},
      {"add_other_identity_arcs", {other_pair}, [](NETWORK *net) { return add_other_identity_arcs(net); }},
      {"one_plus_fsm", {}, [](NETWORK *net) { return one_plus_fsm(net, 0, 0); }},
      {"reverse_fsm", {}, [](NETWORK *net) { return reverse_fsm(net, 0, 0); }},
      {"determinize_fsm", {}, [](NETWORK *net) { return determinize_fsm(net, 0); }},
      {"min_fsm", {}, [](NETWORK *net) { return min_fsm(net, 0); }},
  };
  for (const Editor &editor : editors) {
    NETWORK *net = null_fsm();
    STATE *start = net->start, *to = add_state_to_net(net), *far = add_state_to_net(net);
    to->flags |= STATE_FINAL;
    far->flags |= STATE_FINAL;
    std::vector<uint32_t> labels = {Sym("t"), twol_pair};
    for (const char *name : {"m0", "m1", "m2", "m3", "m4", "m5", "m6"}) labels.push_back(Sym(name));
    labels.push_back(Sym("h"));
    for (uint32_t label : editor.extra) labels.push_back(label);
    for (uint32_t label : labels) {
      append_arc_to_state(make_arc(label, to, net), start, net);
      sigma_add_to(label, net->labels);
      const LABEL *record = LABEL_MAP->items[label];
      if (record->arity == 2) {
        sigma_add_label(record->tuple->ids[0], net->sigma);
        sigma_add_label(record->tuple->ids[1], net->sigma);
      } else {
        sigma_add_label(label, net->sigma);
      }
    }
    // A repeated add (refused), then one to another destination, and an
    // arc from `to` so that one_plus has arcs to copy.
    ASSERT_EQ(add_arc_unless_present(Sym("m3"), start, net, to, nullptr, 0), nullptr);
    ASSERT_NE(add_arc_unless_present(Sym("h"), start, net, far, nullptr, 0), nullptr);
    append_arc_to_state(make_arc(Sym("t"), far, net), to, net);
    net = editor.edit(net);
    ASSERT_NE(net, nullptr) << editor.name;
    // Besides one label that was never there, every label that was there
    // before the edit, and the twol pair it may have become.
    std::vector<uint32_t> absent = labels;
    absent.push_back(Sym("never"));
    absent.push_back(Pair(x, y));
    EXPECT_EQ(CompareWithWalk(net, absent, editor.name), 0) << editor.name;
    free_network(net);
  }
}

}  // namespace
