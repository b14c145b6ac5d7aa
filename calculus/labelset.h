// Label-set reduction: labels that behave alike are kept on the arcs
// through one representative each.
//
// Two labels are equivalent over a set of networks when at every state of
// every network they have the same set of destinations (both none, or the
// same states). eqv_classes computes these classes by partition
// refinement in one pass over the arcs: each state splits the classes that
// its own arcs touch by the destination sets of their labels, and the
// members a state has no arc for stay together; so the cost is O(arcs +
// labels) plus sorting the classes, whatever the network's shape, and the
// walk stops once every class has one label.
//
// A reduced network (NET_REDUCED_LABELSET) keeps on its arcs and in its
// labels only the representative of each class, its lowest id, and carries
// two properties: "SIGMA", its full label alphabet (ids ascending, see
// core/sigma_prop.h) and "EQV-VECTOR", an array of integers giving each
// label of the full alphabet its class number, counted from 1 in the order
// of the class table. restore_label_set puts the deleted arcs back.
//
// Both properties may come from a file. Before they are used as indexes
// the two lengths must be equal, every class number must lie between 1 and
// the number of labels, and no label may be listed twice; otherwise the
// error "restore_label_set: Bad length for EQV_VECTOR: %d" (lengths) or
// "restore_label_set: Bad class number in EQV_VECTOR: %d" (numbers,
// repeated labels) is reported and nothing is mapped or restored.
//
// Ownership: tables and alphabets returned are new and the caller's (free
// them with free_eqv_class_table, free_alph, vantle_free), except the
// label map of get_eqv_label_map, which the network keeps. Running out of
// memory ends the process.
#ifndef VANTLE_CALCULUS_LABELSET_H
#define VANTLE_CALCULUS_LABELSET_H

#include <cstdint>

#include "core/vantle_api.h"

struct ALPH;
struct NETWORK;
struct NV;

struct EQV_CLASS_TABLE {
  int32_t count;   // entries
  ALPH **entries;  // label-form alphabets, ids ascending; an entry may be null
  int32_t word;    // 0
};

VANTLE_BEGIN_DECLS

// The classes of the labels of the networks (the labels of their labels
// alphabets, and EPSILON when it is on an arc; an arc label missing from
// its network's labels alphabet is not looked at), one entry per class,
// each with ids ascending; the classes are in the label order of their
// first members (compare_arc_labels). The networks are only read (states
// keep their client words). An empty slot is reported ("No net at position
// %d.") and skipped; a null vector gives an empty table.
VANTLE_API EQV_CLASS_TABLE *eqv_classes(NV *nv);

// The class number (from 1) of each label of the alphabet, which is first
// sorted (label form, ascending); *count gets the number of labels. A
// label in no class gets 0 after the error "eqv_labels: Label %d not
// found". A missing argument is reported "make_eqv_vector: Bad call" and
// gives null. The array is the caller's (vantle_free).
VANTLE_API int32_t *make_eqv_vector(EQV_CLASS_TABLE *table, ALPH *labels, int32_t *count);

// Reduces the label set of net in place and returns net. Refuses a reduced
// network ("The labelset has already been reduced.") and one with shared
// arc lists ("Cannot apply labelset reduction to a network\nthat has
// shared arcs."). When every class has one label nothing changes (with
// verbose ON "Does not reduce: all equivalence classes are singleton
// sets.\n" is printed).
VANTLE_API NETWORK *reduce_label_set(NETWORK *net);

// Undoes the reduction in place and returns net. full
// is the full label alphabet, or null to read it from "SIGMA" (missing:
// the warning "Cannot restore without the full alphabet." for a reduced
// network, "Nothing to do. The labelset has not been reduced." for
// another); a missing "EQV-VECTOR" gives the warning "No EQV_VECTOR.
// Nothing to restore.". Every arc of a representative gains, in front of
// its state's arcs, an arc per other member of its class to the same
// destination; both properties, the cached label map and the reduced mark
// go. The given alphabet stays the caller's.
VANTLE_API NETWORK *restore_label_set(NETWORK *net, ALPH *full);

// The representative of every label of the full alphabet, as a binary
// alphabet indexed by label id, made on first use and kept by the network.
// Null with the warning "The labelset has not been reduced." for a network
// that is not reduced, "Cannot find the full label alphabet." or "Cannot
// find the equivalence class map." when a property is missing.
VANTLE_API ALPH *get_eqv_label_map(NETWORK *net);

// For a reduced network: a table indexed by representative id (count =
// one past the highest id of its labels) whose entry for a representative
// holds the labels mapped to it, ids ascending. Null for other networks.
VANTLE_API EQV_CLASS_TABLE *net_eqv_class_table(NETWORK *net);

// The full label alphabet of a reduced network (a new label-form alphabet,
// ids ascending): the union of the classes of the labels on its arcs. The
// class table is made and left in *slot when *slot is null. Null for
// other networks.
VANTLE_API ALPH *expand_reduced_labels(NETWORK *net, EQV_CLASS_TABLE **slot);

// Frees every alphabet of the table and the table, and empties the slot.
VANTLE_API void free_eqv_class_table(EQV_CLASS_TABLE **slot);

VANTLE_END_DECLS

#endif
