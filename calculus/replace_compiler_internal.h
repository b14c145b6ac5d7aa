// The compiler of contextual replacement rules: its state and its steps,
// shared by the files that build its parts (the bracket and context
// constraints in replace_constraints.cc, the rest in replace_context.cc).
#ifndef VANTLE_CALCULUS_REPLACE_COMPILER_INTERNAL_H
#define VANTLE_CALCULUS_REPLACE_COMPILER_INTERNAL_H

#include <cstdint>

#include "calculus/replace.h"
#include "calculus/replace_internal.h"
#include "core/support.h"

namespace vantle::replace::contextual {

using vantle::PodArray;

enum Vectors { kUpper = 0, kLower = 1, kLeft = 2, kRight = 3, kLbr = 4, kRbr = 5 };

// The kinds of brackets whose runs bracket_order keeps in order.
enum BracketKinds { kRightKind = 1, kLeftKind = 2, kBothKinds = 3 };

// The rules whose context a context constraint covers: every rule, only
// those whose context holds everywhere (accepts the empty string), or only
// the others.
enum ContextSelection { kAllContexts = 0, kEverywhere = 1, kSomewhere = 2 };

constexpr const char *kTag = "contextual_replace";

using Ids = PodArray<uint32_t>;

// The name of an auxiliary symbol: "%s%d*" with the number 0.
uint32_t aux_symbol(const char *stem);
// The labels of the sigma of a variable of the stack.
void var_ids(RE2N_VAR_STACK *v, const char *name, Ids *ids);
int32_t count_of(const Ids &ids);
bool holds(const Ids &ids, uint32_t id);

struct Compiler {
  RE2N_VAR_STACK *v = nullptr;
  NVV *vectors = nullptr;
  uint32_t *left_ids = nullptr;
  uint32_t *right_ids = nullptr;
  int32_t n = 0;
  bool directed = false, left_to_right = true, longest = true;
  int optional = 0;
  int32_t direction = 0;        // where the contexts are read: 0 "||", 1 "//", 2 "\\", 3 "\/"
  bool lower_contexts = false;  // some context is read on the lower side
  bool inserts = false;         // some lower side is an insert clause ("...")
  // A directed rule whose contexts are read on the lower side chooses its
  // applications only among the bracketings that the later stages read
  // (see compose_stages); off, among all the valid ones (the slow way its
  // tests hold it against).
  bool choice_within_rest = true;
  // The right context constraint reads its strings forward; off, it is
  // built on the strings turned round and turned back (the old way its
  // tests hold it against).
  bool right_forward = true;
  // The written strings kept have their auxiliary symbols written nothing
  // in place ("||" without direction); off, they are composed with the
  // deleters (the old way its tests hold it against).
  bool deletes_in_place = true;
  // There, the paths of the cascade whose written strings pass the checks
  // are kept by a walk of its lower side; off, that side is made, the
  // checks taken out of it, and the cascade composed with what is kept.
  bool paths_walked = true;
  bool kept_paths = false;  // the cascade after the checks begins with the paths kept
  bool single_used = false, multi_used = false;
  bool matched_multi = false;   // some matched side uses the multiple marker
  uint32_t eps_single = NO_LABEL, eps_multi = NO_LABEL, str_begin = NO_LABEL, str_end = NO_LABEL;
  uint32_t ap_left = NO_LABEL, ap_right = NO_LABEL;
  NETWORK *order = nullptr;  // the brackets of one position in one order
  NETWORK *side_order[2] = {nullptr, nullptr};  // the order of the left (right, reversed) brackets' runs
  uint32_t applied = NO_LABEL;   // marks the written side of each application
  PodArray<NETWORK *> checks{kTag};  // per bracket pair: its bracketed uppers, refused unreplaced
  NETWORK *domain = nullptr;      // bracketings the contexts read on the upper side allow
  // Per rule: the left (right) context holds everywhere.
  PodArray<uint8_t> everywhere[2]{PodArray<uint8_t>(kTag), PodArray<uint8_t>(kTag)};

  ~Compiler() {
    free_network(order);
    for (NETWORK *net : side_order) free_network(net);
    free_network(domain);
    for (NETWORK *check : checks) free_network(check);
    RE2N_free_var_stack(v);
    free_nvv_and_nets(vectors);
    vantle_free(left_ids);
    vantle_free(right_ids);
  }
  NETWORK *&slot(int vector, int32_t i) { return vectors->nvs[vector]->nets[i]; }
  NETWORK *var(const char *name) { return RE2N_get_var(v, name); }
  void save(const char *name, NETWORK *net) {
    if (!RE2N_save_var(v, name, net)) free_network(net);
  }
  // The distinct bracket ids of one side, in the order of the rules.
  void distinct(const uint32_t *ids, Ids *out) const {
    out->clear();
    for (int32_t i = 0; i < n; i++)
      if (!holds(*out, ids[i])) out->push(ids[i]);
  }
  NETWORK *mark_epsilon_side(NETWORK *side, bool matched);
  NETWORK *bracket_order(int kinds, uint32_t around = NO_LABEL);
  NETWORK *order_of(const Ids &rights, const Ids &lefts, int kinds, uint32_t around) const;
  NETWORK *context_part(int32_t i, bool left, const Ids &kind, const Ids &other_kind);
  NETWORK *stand_in_product(const PodArray<int32_t> &rules, bool left, const Ids &kind, const Ids &other_kind);
  NETWORK *bracket_domain(NETWORK *lc, NETWORK *rc);
  NETWORK *prepare_context(NETWORK *context, bool left);
  NETWORK *aux_constraints();
  NETWORK *context_constraint(bool left, int select = kAllContexts);
  NETWORK *bracketed_pair(NETWORK *upper, NETWORK *lower, uint32_t marker_function);
  NETWORK *bracketed_replace(uint32_t marker_function);
  NETWORK *insert_chunk(NETWORK *clause, bool left);
  NETWORK *markers() const;
  // The steps of the compilation, in their order.
  void read_arrow(int32_t arrow);
  void share_brackets();
  void define_brackets();
  bool prepare_sides();
  bool prepare_contexts();
  void define_valid(NETWORK *lc, NETWORK *rc);
  void define_bracketed_uppers();
  NETWORK *ordered_part(int32_t i, NETWORK *body, const Ids &lefts, const Ids &rights, const Ids &inner);
  NETWORK *compose_stages(NETWORK *lc, NETWORK *rc, uint32_t marker_function);
  NETWORK *after_first(NV *cascade, int32_t last_context_at, int tidy);
  NETWORK *upper_stage(NETWORK *read = nullptr, NETWORK *lc = nullptr, NETWORK *rc = nullptr);
  void lower_context_stages(NV *cascade, NETWORK **lc, NETWORK **rc);
  NV *replace_stage(NV *cascade, NETWORK *rp, bool *checked);
  NETWORK *kept_without_aux(NV *cascade);
  NETWORK *finish(NETWORK *result, int upward);
  bool marked() const { return !optional && !directed; }
};

}  // namespace vantle::replace::contextual

#endif  // VANTLE_CALCULUS_REPLACE_COMPILER_INTERNAL_H
