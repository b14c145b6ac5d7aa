// Cells to networks.
#include "lib/twolevel/re_to_net.h"

#include "calculus/complement.h"
#include "calculus/ignore.h"
#include "calculus/intersect.h"
#include "calculus/iterate.h"
#include "calculus/subtract.h"
#include "calculus/union_concat.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/support.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "lib/twolevel/label_values.h"

namespace {

// The calculus operations consume their operands, so a network held as a label's value is copied:
// the next cell naming that label still finds it intact.
NETWORK *symbol_net(RE_CELL *cell) {
  const auto label = static_cast<uint32_t>(cell->id);
  const LABEL_VALUE value = label_value(label);
  if (value.kind == LABEL_VALUE_NET && value.net != nullptr) return copy_fsm(value.net);
  return label_fsm(label);
}

// The operand cells of an operator that hold networks (numbers excluded).
template <typename Visit>
void for_operands(RE_CELL *cell, Visit visit) {
  for (RE_CELL *arg = cell->args; arg != nullptr; arg = arg->next)
    if (arg->kind != RE_NUMBER) visit(arg);
}

// The count of the k-th number cell after the first operand (0 when absent).
int32_t count_arg(RE_CELL *cell, int k) {
  // The scan starts at the first cell and skips all but numbers, so k counts number cells alone:
  // with the numbers 2 and 5, k = 0 gives 2 and k = 1 gives 5.
  int seen = 0;
  for (RE_CELL *arg = cell->args; arg != nullptr; arg = arg->next) {
    if (arg->kind != RE_NUMBER) continue;
    if (seen++ == k) return arg->id;
  }
  return 0;
}

// More than n repetitions: n + 1 copies of a concatenated, the last one
// iterated (a consumed); the empty string when n + 1 is below 1.
NETWORK *more_than(NETWORK *a, int32_t n) {
  if (n < 0) {  // n + 1 below 1
    free_network(a);
    return label_fsm(EPSILON);
  }
  NV *nv = make_nv(n + 1);
  for (int32_t i = 0; i < n; i++) nv->nets[i] = copy_fsm(a);
  // The original goes into the last slot, after the loop has taken its copies, because iterating
  // consumes it. For n = 2 the vector is a, a, a+, so three or more; for n = 0 it is a+ alone.
  nv->nets[n] = one_plus_fsm(a, 0, 0);
  NETWORK *result = concat_fsm(nv, 0, 1);
  free_nv_only(nv);
  return result;
}

// Operands enter the vector in cell order, which concatenation depends on. The operation consumes
// the networks, so only the vector is freed here.
NETWORK *apply_nary(RE_CELL *cell, NETWORK *(*op)(NV *, int, int), int minimize) {
  NV *nv = make_nv(0);
  for_operands(cell, [nv](RE_CELL *arg) { nv_push_back(nv, arg->net); });
  NETWORK *result = op(nv, 0, minimize);
  free_nv_only(nv);
  return result;
}

// The operator applied to its operands' networks (consumed).
NETWORK *apply_operator(RE_CELL *cell) {
  NETWORK *a = nullptr;
  NETWORK *b = nullptr;
  int operands = 0;
  for_operands(cell, [&](RE_CELL *arg) {
    if (operands == 0) a = arg->net;
    if (operands == 1) b = arg->net;
    operands++;
  });
  switch (cell->id) {
    case OP_STAR:
      return zero_plus_fsm(a, 0, 0);
    case OP_PLUS:
      return one_plus_fsm(a, 0, 0);
    case OP_MINUS: {
      // Only the first two operands enter the difference. The rest are freed here because
      // finish_cell clears every operand's pointer afterwards and they would leak.
      if (operands > 2) {
        report_error("re_to_net: More than two arguments for MINUS");
        int i = 0;
        for_operands(cell, [&i](RE_CELL *arg) {
          if (i++ >= 2) free_network(arg->net);
        });
      }
      return minus_fsm(a, b, 0, 0, 1);
    }
    case OP_UNION:
      return apply_nary(cell, union_fsm, 0);
    case OP_INTERSECT:
      return apply_nary(cell, guarded_intersect_nv, 1);
    case OP_CONCAT:
      return apply_nary(cell, concat_fsm, 1);
    case OP_CONTAINS:
      return contains_fsm(a, 0, 0);
    case OP_COMPLEMENT:
      return complement_fsm_aux(0, a, 1);
    case OP_IGNORE:
      return ignore_fsm(a, b, 0, 0, 0);
    case OP_TERM_COMPLEMENT:
      return minus_fsm(label_fsm(OTHER), a, 0, 0, 0);
    case OP_OPTIONAL:
      return optional_fsm(a, 0);
    case OP_MORE_THAN:
      return more_than(a, count_arg(cell, 0));
    case OP_FEWER_THAN: {
      const int32_t n = count_arg(cell, 0);
      if (n <= 0) {  // fewer than no repetitions: nothing
        free_network(a);
        return null_fsm();
      }
      // Fewer than 3 means 0 to 2 repetitions. The test above keeps a negative upper bound from
      // reaching repeat_fsm.
      return repeat_fsm(a, 0, n - 1);
    }
    case OP_RANGE:
      return repeat_fsm(a, count_arg(cell, 0), count_arg(cell, 1));
    case OP_POWER:
      return repeat_fsm(a, count_arg(cell, 0), count_arg(cell, 0));
    default:
      return nullptr;
  }
}

// This list has to match the switch in apply_operator. An operator listed only here would fall to
// the default there, and its operands' networks would be lost unfreed.
bool known_operator(int32_t op) {
  switch (op) {
    case OP_STAR: case OP_PLUS: case OP_MINUS: case OP_UNION: case OP_INTERSECT:
    case OP_CONTAINS: case OP_COMPLEMENT: case OP_IGNORE: case OP_TERM_COMPLEMENT:
    case OP_CONCAT: case OP_OPTIONAL: case OP_MORE_THAN: case OP_FEWER_THAN:
    case OP_RANGE: case OP_POWER:
      return true;
    default:
      return false;
  }
}

// Compiles one cell whose operands already hold their networks; the
// operands give up their values.
void finish_cell(RE_CELL *cell) {
  bool complete = known_operator(cell->id);
  if (!complete) report_error("re_to_net: Unknown RE operator: %d", cell->id);
  int operands = 0;
  for_operands(cell, [&](RE_CELL *arg) {
    operands++;
    if (arg->net == nullptr) complete = false;
  });
  // An operator with number cells alone counts as having no operands, since apply_operator would
  // have no network to work on.
  if (operands == 0) complete = false;
  NETWORK *result = nullptr;
  if (complete) {
    result = apply_operator(cell);
  } else {
    // No operation will consume the networks that did compile, so they are released here.
    for_operands(cell, [](RE_CELL *arg) {
      if (arg->net != nullptr) free_network(arg->net);
    });
  }
  // Whether consumed or freed, the networks are gone by now; clearing the pointers keeps the
  // operand cells from dangling.
  for_operands(cell, [](RE_CELL *arg) { arg->net = nullptr; });
  cell->net = result;
}

}  // namespace

NETWORK *re_to_net(RE_CELL *root) {
  if (root == nullptr) return nullptr;
  struct Frame {
    RE_CELL *cell;
    // False on the first visit, which queues the operands; true on the second, when their networks
    // are ready.
    bool expanded;
  };
  vantle::PodArray<Frame> stack{"re_to_net"};
  stack.push(Frame{root, false});
  while (!stack.empty()) {
    Frame frame = stack.pop();
    RE_CELL *cell = frame.cell;
    if (cell->kind == RE_SYMBOL) {
      cell->net = symbol_net(cell);
    } else if (cell->kind != RE_OPERATOR) {
      report_error("re_to_net: Unknown type of RE: %d", cell->kind);
      // The null makes finish_cell give up on the parent too, so the failure climbs to the root.
      cell->net = nullptr;
    } else if (frame.expanded) {
      finish_cell(cell);
    } else {
      // The operator goes back below its operands, so it is popped again only after their whole
      // subtrees are done. Operands pop last to first, which is harmless because each result stays
      // in its own cell.
      stack.push(Frame{cell, true});
      for_operands(cell, [&stack](RE_CELL *arg) {
        arg->net = nullptr;
        stack.push(Frame{arg, false});
      });
    }
  }
  return root->net;
}

// Each network is also still held by its cell's net, so it must be consumed or freed through one
// of the two only.
NV *re_args_to_nv(RE_CELL *first) {
  NV *nv = make_nv(0);
  for (RE_CELL *arg = first; arg != nullptr; arg = arg->next) nv_push_back(nv, re_to_net(arg));
  return nv;
}
