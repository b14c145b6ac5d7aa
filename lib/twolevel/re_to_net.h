// Compiling the rule compiler's regular-expression cells to networks with
// the calculus, bottom-up without recursion. Networks are built in the
// current label map; pair labels count as single symbols (PAIR_SIGMA).
//
// Each operation consumes its operands: when re_to_net returns, the root
// cell's value holds the result and every operand cell below it has no
// value left (its network went into the result).
#ifndef VANTLE_LIB_TWOLEVEL_RE_TO_NET_H
#define VANTLE_LIB_TWOLEVEL_RE_TO_NET_H

#include "lib/twolevel/rule_records.h"

struct NETWORK;
struct NV;

// The network of the tree rooted at cell (its `next` chain is not
// followed), also stored in cell->net. A symbol whose label value holds a
// network compiles to a copy of it. An unknown cell kind or operator is
// reported and gives null; so does an operator over such a cell.
NETWORK *re_to_net(RE_CELL *cell);
// A vector with the networks of a chain of argument cells, in order.
NV *re_args_to_nv(RE_CELL *first);

#endif
