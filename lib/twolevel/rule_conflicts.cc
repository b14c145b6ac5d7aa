// Detecting and resolving conflicts between subrules before a rule is
// compiled.
#include "lib/twolevel/rule_conflicts.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <initializer_list>

#include "calculus/compose.h"
#include "calculus/intersect.h"
#include "calculus/predicates.h"
#include "calculus/prune.h"
#include "calculus/reverse.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "calculus/words.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "lib/program/output_check.h"
#include "lib/twolevel/expansion.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/language_memo.h"

namespace {

// Owned here once installed; null means that none is in use.
NETWORK *lexicon = nullptr;
NETWORK *sample = nullptr;
int64_t pairs_examined = 0;
int64_t example_words = 0;
double report_seconds = 0;

double clock_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void free_sample() {
  if (sample != nullptr) free_network(sample);
  sample = nullptr;
}

bool has_right_arrow(int32_t op) { return op == ARROW_RIGHT || op == ARROW_BOTH; }
bool has_left_arrow(int32_t op) { return op == ARROW_LEFT || op == ARROW_BOTH; }

NETWORK *left_net(const CONTEXT *context) { return context->left->net; }
NETWORK *right_net(const CONTEXT *context) { return context->right->net; }

// The two rule names of the place line, or one when both subrules belong
// to the same rule.
void print_place(const RULE *rule, const RULE *other) {
  if (rule == other)
    printf("\n    within \"%s\"", rule->name);
  else
    printf("\n    between \"%s\"\n        and \"%s\"", rule->name, other->name);
}

void word_to_stdout(const char *word, void *target) {
  example_words++;
  fputs(word, static_cast<FILE *>(target));
  fputs("\n", static_cast<FILE *>(target));
}

void print_words(NETWORK *net, int side, const char *separator) {
  print_fsm_words(net, fsm_settings.word_loop_limit, -1, side, separator, nullptr, stdout, 0, 0, 0, word_to_stdout);
  flush_output(stdout);
}

// The lexical-side pattern of a conflict: both left contexts, the center,
// both right contexts.
NETWORK *conflict_pattern(CONTEXT *other_context, SUBRULE *subrule, CONTEXT *context) {
  // The intersections are new networks and the center goes in as a copy, so the pattern shares
  // nothing with the subrules and the caller can free it.
  NV *parts = make_nv(0);
  nv_push_back(parts, intersection_as_is(left_net(context), left_net(other_context), 1));
  nv_push_back(parts, copy_fsm(subrule->center->net));
  nv_push_back(parts, intersection_as_is(right_net(context), right_net(other_context), 1));
  NETWORK *pattern = concat_fsm(parts, 0, 1);
  free_nv_only(parts);
  return pattern;
}

// The words of the lexicon that meet the pattern, as the composition of
// the lexicon with it.
void make_sample(NETWORK *pattern) {
  // The lexicon goes first, so that its lower side meets the upper side of the pattern. Both
  // operands must survive the composition: the lexicon serves later conflicts and the caller frees
  // the pattern.
  free_sample();
  NV *cascade = make_nv(0);
  nv_push_back(cascade, lexicon);
  nv_push_back(cascade, pattern);
  sample = prune_fsm(compose_fsm(cascade, 1, 1, 0, 0, 0), 0);
  free_nv_only(cascade);
}

// A new context of the two side cells, which it names, not copies.
CONTEXT *make_context(RE_CELL *left, RE_CELL *right) {
  auto *context = static_cast<CONTEXT *>(cell_alloc(grammar_heaps().context));
  if (context == nullptr) not_enough_memory("SUBTRACT_CONTEXTS");
  context->left = left;
  context->right = right;
  context->next = nullptr;
  return context;
}

// A cell holding a side minus the winner's side; its text shows both.
RE_CELL *difference_cell(RE_CELL *side, RE_CELL *winner_side, NETWORK *net) {
  RE_CELL *cell = make_re_cell(RE_OPERATOR, OP_MINUS,
                               concat3_strings(re_text(side), " - ", re_text(winner_side)));
  cell->net = net;
  return cell;
}

// A side of a context that left the chain goes with its network, unless
// a context of the chain still names it (the pieces of a narrowed context
// share the side that was not narrowed).
void release_sides(CONTEXT *gone, CONTEXT *chain) {
  // A side counts as shared when the chain names the same cell, not an equal network. Clearing
  // side->net makes a second release do nothing.
  for (RE_CELL *side : {gone->left, gone->right}) {
    bool named = false;
    for (CONTEXT *c = chain; c != nullptr && !named; c = c->next) named = c->left == side || c->right == side;
    if (named || side->net == nullptr) continue;
    free_network(side->net);
    side->net = nullptr;
  }
}

}  // namespace

// Takes over the network and frees the previous one, unless the same network is installed again.
// The sample goes as well, since it was composed from the old lexicon.
void install_conflict_lexicon(NETWORK *net) {
  free_sample();
  if (lexicon != nullptr && lexicon != net) free_network(lexicon);
  lexicon = net;
}

NETWORK *conflict_lexicon(void) { return lexicon; }
NETWORK *conflict_sample(void) { return sample; }
int64_t conflict_pairs_examined(void) { return pairs_examined; }
int64_t conflict_example_words(void) { return example_words; }
double conflict_report_seconds(void) { return report_seconds; }

namespace {

// The pair network's arcs by the upper side of their labels: per state,
// its arcs sorted by upper symbol (EPSILON first, then by id).
struct PairIndex {
  struct Entry {
    uint32_t upper;
    uint32_t state;  // index of the destination
  };
  vantle::OpenMap<STATE *, uint32_t> numbers{"LEXICON_WALK"};
  vantle::PodArray<STATE *> states{"LEXICON_WALK"};
  vantle::PodArray<uint32_t> first{"LEXICON_WALK"};  // per state, its first entry; one more at the end
  vantle::PodArray<Entry> entries{"LEXICON_WALK"};
  vantle::OpenSet<uint32_t> uppers{"LEXICON_WALK"};  // the upper symbols the arcs name

  uint32_t number(STATE *state) {
    const uint32_t *known = numbers.find(state);
    if (known != nullptr) return *known;
    const auto n = static_cast<uint32_t>(states.size());
    numbers.insert(state, n);
    states.push(state);
    return n;
  }

  explicit PairIndex(NETWORK *net) {
    // The start state gets number 0, which is where lexicon_meets_p begins its walk.
    number(net->start);
    for (STATE *state = net->states; state != nullptr; state = state->next) number(state);
    for (size_t i = 0; i < states.size(); i++) {
      first.push(static_cast<uint32_t>(entries.size()));
      for (ARC *arc = states[i]->arcs; arc != nullptr; arc = arc->next) {
        const uint32_t upper = upper_id(arc_label(arc));
        uppers.insert(upper);
        entries.push(Entry{upper, number(arc->destination)});
      }
      // Only the slice of the current state is sorted; the binary search in each() depends on that
      // order.
      std::sort(entries.begin() + first.back(), entries.end(),
                [](const Entry &x, const Entry &y) { return x.upper < y.upper; });
    }
    first.push(static_cast<uint32_t>(entries.size()));
  }

  // Calls visit(destination) for each arc of state i whose upper side is
  // symbol.
  template <typename Visit>
  void each(uint32_t i, uint32_t symbol, Visit visit) const {
    const Entry *begin = entries.begin() + first[i];
    const Entry *end = entries.begin() + first[i + 1];
    const Entry *at = std::lower_bound(begin, end, symbol, [](const Entry &e, uint32_t s) { return e.upper < s; });
    for (; at != end && at->upper == symbol; at++) visit(at->state);
  }
};

}  // namespace

// Decides whether composing the words with the pairs would give anything, without building the
// composition. It walks pairs of states, one from each network, matching the lower side of a word
// arc with the upper side of a pair arc, and answers 1 at the first pair where both are final. A
// null network or one without a start gives 0.
int lexicon_meets_p(NETWORK *words, NETWORK *pairs) {
  if (words == nullptr || pairs == nullptr || words->start == nullptr || pairs->start == nullptr) return 0;
  PairIndex index(pairs);
  // OTHER on one side stands for the symbols the other side does not
  // name; the lexicon's names matter only when it has OTHER arcs.
  vantle::OpenSet<uint32_t> lowers{"LEXICON_WALK"};
  for (STATE *state = words->states; state != nullptr && sigma_member(words->sigma, OTHER); state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) lowers.insert(lower_id(arc_label(arc)));
  struct Pair {
    STATE *word;
    uint32_t pair;
    uint32_t padding;
  };
  vantle::OpenSet<Pair> seen{"LEXICON_WALK"};
  vantle::PodArray<Pair> stack{"LEXICON_WALK"};
  // A pair is pushed only the first time it is seen, so loops in either network cannot keep the
  // walk going: it ends after at most the product of the two state counts.
  auto visit = [&](STATE *word, uint32_t pair) {
    const Pair p{word, pair, 0};
    if (seen.insert(p)) stack.push(p);
  };
  visit(words->start, 0);
  while (!stack.empty()) {
    const Pair p = stack.pop();
    if (final_state_p(p.word) && final_state_p(index.states[p.pair])) return 1;
    // An insertion in the pattern consumes nothing of the word, so only the pattern side moves.
    index.each(p.pair, EPSILON, [&](uint32_t to) { visit(p.word, to); });
    for (ARC *arc = p.word->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t lower = lower_id(arc_label(arc));
      STATE *to = arc->destination;
      if (lower == EPSILON) {
        // An arc with nothing on its lower side gives the pattern nothing to read, so only the
        // word side moves.
        visit(to, p.pair);
      } else if (lower == OTHER) {
        index.each(p.pair, OTHER, [&](uint32_t next) { visit(to, next); });
        // The lexicon's OTHER also covers symbols that the pattern names and the lexicon does not.
        // If the pattern names a and b and the lexicon only a, OTHER follows the arcs of b but not
        // those of a.
        for (uint32_t e = index.first[p.pair]; e < index.first[p.pair + 1]; e++) {
          const uint32_t upper = index.entries[e].upper;
          if (upper != EPSILON && upper != OTHER && !lowers.contains(upper)) visit(to, index.entries[e].state);
        }
      } else {
        index.each(p.pair, lower, [&](uint32_t next) { visit(to, next); });
        // The pattern's OTHER stands for the lexicon's symbol only if no arc of the whole pattern
        // names it; an arc at some other state is enough to rule it out.
        if (!index.uppers.contains(lower)) index.each(p.pair, OTHER, [&](uint32_t next) { visit(to, next); });
      }
    }
  }
  return 0;
}

// The network is duplicated, so that the copy can be narrowed or freed apart from its original.
// Kinds other than operator and symbol are reported as errors.
RE_CELL *copy_compiled_re(RE_CELL *cell) {
  if (cell->kind != RE_OPERATOR && cell->kind != RE_SYMBOL)
    report_error("copy_compiled_re: Bad RE type %d", cell->kind);
  RE_CELL *copy = make_re_cell(cell->kind, cell->id, cell->text);
  copy->net = cell->net == nullptr ? nullptr : copy_fsm(cell->net);
  return copy;
}

CONTEXT *copy_compiled_contexts(SUBRULE *subrule) {
  CONTEXT *head = nullptr;
  CONTEXT **tail = &head;
  for (CONTEXT *context = subrule->contexts; context != nullptr; context = context->next) {
    *tail = make_context(copy_compiled_re(context->left), copy_compiled_re(context->right));
    tail = &(*tail)->next;
  }
  return head;
}

// The => half keeps reading subrule->contexts; code that deals with the <= half must come through
// here, or it would see the contexts from before narrowing.
CONTEXT *left_half_contexts(SUBRULE *subrule) {
  return subrule->left_narrowed ? subrule->left_contexts : subrule->contexts;
}

// Each context of first must fit whole, on both sides, into a single context of second. The test
// is sufficient, not necessary: a context covered only by two contexts of second together is not
// recognized. With no contexts in first the answer is 1.
int contexts_subsumed_p(SUBRULE *first, SUBRULE *second) {
  for (CONTEXT *c = left_half_contexts(first); c != nullptr; c = c->next) {
    bool within = false;
    for (CONTEXT *d = left_half_contexts(second); d != nullptr && !within; d = d->next)
      within = memo_sublanguage_p(left_net(c), left_net(d)) && memo_sublanguage_p(right_net(c), right_net(d));
    if (!within) return 0;
  }
  return 1;
}

void set_conflict_shortcuts(int on) { set_language_memo(on); }

// An overlapping context c becomes up to two pieces: its left side minus the winner's, with its
// right side whole, and its left side whole, with the right minus the winner's. If c has left {x,
// y} and right {z} and the winner has {x} and {z}, the first piece is {y} with {z}, and there is
// no second because the right side lies within the winner's.
void subtract_contexts(SUBRULE *loser, SUBRULE *winner) {
  // The loser's <= half gets contexts of its own: its => half (of a <=>
  // rule) keeps those as written.
  if (!loser->left_narrowed) {
    loser->left_contexts = copy_compiled_contexts(loser);
    loser->left_narrowed = 1;
  }
  for (CONTEXT *d = left_half_contexts(winner); d != nullptr; d = d->next) {
    CONTEXT **link = &loser->left_contexts;
    while (*link != nullptr) {
      CONTEXT *c = *link;
      if (!memo_intersect_p(left_net(c), left_net(d)) || !memo_intersect_p(right_net(c), right_net(d))) {
        link = &c->next;
        continue;
      }
      // The loser keeps applying where the winner's left side or its
      // right side fails. A side within the winner's leaves nothing: no
      // difference is made for it.
      CONTEXT *pieces = nullptr;
      CONTEXT **tail = &pieces;
      if (!memo_sublanguage_p(left_net(c), left_net(d))) {
        NETWORK *left = memo_minus(left_net(c), left_net(d));
        *tail = make_context(difference_cell(c->left, d->left, left), c->right);
        tail = &(*tail)->next;
      }
      if (!memo_sublanguage_p(right_net(c), right_net(d))) {
        NETWORK *right = memo_minus(right_net(c), right_net(d));
        *tail = make_context(c->left, difference_cell(c->right, d->right, right));
        tail = &(*tail)->next;
      }
      if (pieces == nullptr) {
        *link = c->next;
      } else {
        *tail = c->next;
        *link = pieces;
        // The new pieces are stepped over: each already excludes d on one side.
        link = tail;
      }
      // Has to follow the relinking, when the chain shows which sides the pieces still share with
      // c; earlier, a side in use could be freed.
      release_sides(c, loser->left_contexts);
    }
  }
}

void print_context_example(const char *side, NETWORK *net1, NETWORK *net2) {
  printf("%s context example:    ", side);
  example_words += memo_print_intersection_words(net1, net2);
}

// Without a lexicon the answer is 1, so the overlap of the contexts alone decides. With one, a
// conflict counts only when some word of the lexicon meets the pattern.
int make_conflict_example(CONTEXT *other_context, SUBRULE *subrule, CONTEXT *context) {
  if (lexicon == nullptr) return 1;
  NETWORK *pattern = conflict_pattern(other_context, subrule, context);
  const int met = lexicon_meets_p(lexicon, pattern);
  free_network(pattern);
  return met;
}

// Compares the contexts of current_subrule, which must be set, with those of other. With print 0
// it answers at the first conflict and prints nothing, as the precedence test needs; with print 1
// it goes through all pairs and returns 1 if one was printed. left_half selects the contexts of
// the <= half, narrowed or not.
int report_conflicting_contexts(SUBRULE *other, int print, int left_half) {
  SUBRULE *subrule = current_subrule;
  int printed = 0;
  for (CONTEXT *c = left_half ? left_half_contexts(subrule) : subrule->contexts; c != nullptr; c = c->next)
    for (CONTEXT *d = left_half ? left_half_contexts(other) : other->contexts; d != nullptr; d = d->next) {
      if (!memo_intersect_p(left_net(c), left_net(d)) || !memo_intersect_p(right_net(c), right_net(d))) continue;
      if (!make_conflict_example(d, subrule, c)) continue;
      if (!print) return 1;
      const double start = clock_seconds();
      if (lexicon != nullptr) {
        // Only a printed report composes: the words themselves.
        NETWORK *pattern = conflict_pattern(d, subrule, c);
        make_sample(pattern);
        free_network(pattern);
      }
      printf(printed ? "\n" : "\n\n **** Conflicting pair(s) of contexts: ");
      trace_context(c, 2, 72);
      trace_context(d, 2, 72);
      if (sample == nullptr) {
        printf("\n");
        print_context_example("Left", left_net(c), left_net(d));
        print_context_example("Right", right_net(c), right_net(d));
      } else {
        sample = oneside_fsm(0, sample, 1, 0);
        printf("\n *** Sample string affected by the conflict: ");
        flush_output(stdout);
        print_words(sample, 0, nullptr);
        free_sample();
      }
      report_seconds += clock_seconds() - start;
      printed = 1;
    }
  return printed;
}

// Returns 0 for no conflict, 1 when current_subrule wins, 2 when other wins and -1 when neither
// can. Centers a:b and a:c clash because each <= forbids the other's realization of a in its own
// contexts. The subrule whose contexts lie within the other's wins.
int left_arrow_precedence(SUBRULE *other, NETWORK *center) {
  if (other->alternatives == nullptr || !memo_intersect_p(center, other->alternatives)) return 0;
  if (!report_conflicting_contexts(other, 0, 1)) return 0;
  // Centers that have a string in common are not treated as a conflict, even though the
  // alternatives overlap as well.
  if (memo_intersect_p(center, other->center->net)) return 0;
  // Only part of the center is among the alternatives, so the conflict is left unresolved.
  if (!memo_sublanguage_p(center, other->alternatives)) return -1;
  // When the contexts of each lie within the other's, this test comes first, so current_subrule,
  // the earlier of the two, wins.
  if (contexts_subsumed_p(current_subrule, other)) return 1;
  if (contexts_subsumed_p(other, current_subrule)) return 2;
  return -1;
}

namespace {

// S2 receives copies of S's contexts, in front of its added contexts.
void receive_contexts(RULE *receiver_rule, SUBRULE *receiver, SUBRULE *giver) {
  CONTEXT *copies = copy_compiled_contexts(giver);
  if (copies == nullptr) return;
  int32_t n = 0;
  CONTEXT *last = copies;
  for (CONTEXT *c = copies; c != nullptr; c = c->next, n++) last = c;
  // The copies go in front of what was received before; each brings a left and a right network,
  // hence 2 * n components.
  last->next = receiver->added_contexts;
  receiver->added_contexts = copies;
  receiver->n_contexts += n;
  receiver_rule->components += 2 * n;
}

// An occurrence of the narrower center falls under both => constraints, so the subrule that holds
// it must allow the other's contexts too. Equal centers lie within each other, and both subrules
// then receive.
void right_arrow_conflict(RULE *rule, SUBRULE *subrule, RULE *other_rule, SUBRULE *other) {
  NETWORK *center = subrule->center->net;
  NETWORK *other_center = other->center->net;
  if (!memo_intersect_p(center, other_center)) return;
  const char *text = re_text(subrule->center);
  if (report_conflicting_contexts(other, 0, 0)) {
    printf("\n*** Warning: Overlapping %s constraints ", "=>");
    printf("respect to '%s'", text);
    print_place(rule, other_rule);
    return;
  }
  const bool first_within = memo_sublanguage_p(center, other_center);
  const bool second_within = memo_sublanguage_p(other_center, center);
  if (first_within) receive_contexts(rule, subrule, other);
  // receive_contexts copies the giver's contexts as written, not its added ones, so what the first
  // call handed over does not come back here.
  if (second_within) receive_contexts(other_rule, other, subrule);
  if (first_within || second_within)
    printf("\n>>> Resolving a %s conflict with ", "=>");
  else
    printf("\n*** Warning: Unresolved %s conflict with ", "=>");
  printf("respect to '%s'", text);
  print_place(rule, other_rule);
}

void left_arrow_conflict(RULE *rule, SUBRULE *subrule, RULE *other_rule, SUBRULE *other) {
  const int verdict = left_arrow_precedence(other, subrule->center->net);
  if (verdict == 0) return;
  const char *text = re_text(subrule->center);
  const char *other_text = re_text(other->center);
  if (verdict < 0) {
    printf("\n*** Warning: Unresolved %s conflict with ", "<=");
    printf("respect to '%s' vs. '%s'", text, other_text);
    print_place(rule, other_rule);
    report_conflicting_contexts(other, 1, 1);
    return;
  }
  printf("\n>>> Resolving a %s conflict with ", "<=");
  printf("respect to '%s' vs. '%s'", text, other_text);
  print_place(rule, other_rule);
  RULE *winner_rule = verdict == 1 ? rule : other_rule;
  SUBRULE *winner = verdict == 1 ? subrule : other;
  SUBRULE *loser = verdict == 1 ? other : subrule;
  if (rule != other_rule) printf("\n    by giving precedence to \"%s\"", winner_rule->name);
  // A <=> winner already confines its center to its own contexts, so the loser can stop forbidding
  // that center and keep its contexts whole. With alternatives {a, a:b} and winner center a:b, the
  // loser still forbids a. A plain <= winner has no such half, so the loser's contexts are cut
  // instead.
  if (winner->op == ARROW_BOTH) {
    NETWORK *narrowed = memo_minus(loser->alternatives, winner->center->net);
    free_network(loser->alternatives);
    loser->alternatives = narrowed;
  }
  else
    subtract_contexts(loser, winner);
}

void examine(RULE *rule, SUBRULE *subrule, RULE *other_rule, SUBRULE *other) {
  const bool right = has_right_arrow(rule->op) && has_right_arrow(other_rule->op);
  const bool left = has_left_arrow(rule->op) && has_left_arrow(other_rule->op);
  if (right || left) pairs_examined++;
  if (right) right_arrow_conflict(rule, subrule, other_rule, other);
  if (left) left_arrow_conflict(rule, subrule, other_rule, other);
}

}  // namespace

// Runs with current_rule set, in list order and before the rule is compacted. A subrule is
// compared with the later ones of its own rule and with those of later rules, so over the whole
// list a pair meets at most once. Rules with neither arrow are passed over.
void resolve_conflicts(void) {
  RULE *rule = current_rule;
  // What was learnt of the languages serves one compilation of the rules.
  if (rule == rule_list) reset_language_memo();
  if (!has_left_arrow(rule->op) && !has_right_arrow(rule->op)) return;
  for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) {
    current_subrule = subrule;
    for (SUBRULE *other = subrule->next; other != nullptr; other = other->next) examine(rule, subrule, rule, other);
    for (RULE *other_rule = rule->next; other_rule != nullptr; other_rule = other_rule->next)
      for (SUBRULE *other = other_rule->subrules; other != nullptr; other = other->next)
        examine(rule, subrule, other_rule, other);
  }
  flush_output(stdout);
  current_subrule = nullptr;
  // The rule's components are compacted in place from here on (their arcs
  // relabelled, their counts not always changed), and never compared again.
  for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) {
    forget_language(subrule->center->net);
    forget_language(subrule->alternatives);
    for (CONTEXT *chain : {subrule->contexts, subrule->added_contexts, subrule->left_contexts})
      for (CONTEXT *c = chain; c != nullptr; c = c->next) {
        forget_language(left_net(c));
        forget_language(right_net(c));
      }
  }
}
