// The match rule: whether an arc reads an input symbol, and what it writes.
//
// Every search that walks a network over input symbols (lookup's
// depth-first, breadth-first and packed searches, tokenize's walks, apply)
// decides with these predicates, inline in its own loop.
//
// OTHER stands for any symbol outside a network's sigma. An arc reads the
// symbol x when its input side is x, or when its input side is OTHER and x
// is outside the sigma (x "unknown"). What it writes:
//   - an output side other than OTHER: that symbol;
//   - the identity OTHER (the label ?): the symbol it read;
//   - OTHER as one side of a pair (x:?, 0:?, ?:?): OTHER, "no symbol in
//     particular", which a result writes as "?". The one exception is the
//     pair ?:? reading an unknown symbol, which OtherPairWrites names:
//     lookup and apply write OTHER, tokenize copies the symbol.
// Pure functions of their arguments; no state, no allocation.
#ifndef VANTLE_CALCULUS_MATCH_RULE_H
#define VANTLE_CALCULUS_MATCH_RULE_H

#include <cstdint>

#include "core/label_map.h"

namespace vantle {

// What the pair ?:? writes when it reads a symbol outside the sigma.
enum class OtherPairWrites : uint8_t {
  kOther,       // OTHER, written "?" in a result (lookup, apply)
  kSymbolRead,  // the symbol it read, like the identity OTHER (tokenize)
};

// Whether an arc whose input side is in reads the symbol x; x_known: x is
// in the network's sigma (an x of OTHER is never known).
inline bool match_reads_p(uint32_t in, uint32_t x, bool x_known) { return in == x || (in == OTHER && !x_known); }

// The input side of the arcs that read x: x itself when known, else OTHER
// (the key under which tables of arcs by input side keep them).
inline uint32_t match_read_side(uint32_t x, bool x_known) { return x_known ? x : OTHER; }

// The same, with x_known a callable that answers the membership, called
// only when the answer depends on it (in is OTHER and x is not).
template <typename Known>
  requires requires(Known k) { static_cast<bool>(k()); }
inline bool match_reads_p(uint32_t in, uint32_t x, Known &&x_known) {
  return in == x || (in == OTHER && !x_known());
}

// Whether the symbol read is the OTHER that an earlier network of a
// cascade wrote and handed on.
inline bool match_other_handed_on_p(uint32_t x) { return x == OTHER; }

// Whether an arc reads the OTHER that an earlier network of a cascade
// handed on (x == OTHER): any arc that reads may, the caller's note on that
// OTHER deciding; otherwise match_reads_p.
template <typename Known>
inline bool match_reads_in_cascade_p(uint32_t in, uint32_t x, Known &&x_known) {
  return match_other_handed_on_p(x) || match_reads_p(in, x, static_cast<Known &&>(x_known));
}

// Whether the input side in is OTHER (the arc reads only unknown symbols).
inline bool match_reads_unknown_p(uint32_t in) { return in == OTHER; }

// Whether the output side out is OTHER, i.e. what the arc writes depends
// on the rule below rather than being out itself.
inline bool match_writes_other_p(uint32_t out) { return out == OTHER; }

// Whether label is the identity OTHER (the label ?, writing what it reads).
inline bool match_identity_other_p(uint32_t label) { return label == OTHER; }

// The symbol written by the arc of label (sides in:out) that read x: out
// itself, x for the identity OTHER (and, under kSymbolRead, for the pair
// ?:?), else OTHER. in is looked at only under kSymbolRead.
inline uint32_t match_written(uint32_t label, uint32_t in, uint32_t out, uint32_t x, OtherPairWrites pair) {
  if (out != OTHER) return out;
  if (label == OTHER || (pair == OtherPairWrites::kSymbolRead && in == OTHER)) return x;
  return OTHER;
}

}  // namespace vantle

#endif
