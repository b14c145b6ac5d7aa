// The components of each subrule as networks: the center C, for `<=` and
// `<=>` the alternatives A (the center's lexical side realized by feasible
// pairs the center does not use), and per context the left network L
// (?* before the left side, or the string start where it begins with
// .#.) and the right network R (?* after, or the string end). Diacritics
// realized as nothing are ignored in contexts unless the rule's Attention
// clause names them. Every component is closed against the feasible pairs:
// OTHER expanded beside them while OTHER is feasible (closed sigma OFF, or
// a grammar that writes ?), else replaced by them.
#ifndef VANTLE_LIB_TWOLEVEL_RULE_COMPONENTS_H
#define VANTLE_LIB_TWOLEVEL_RULE_COMPONENTS_H

#include <cstdint>
#include <cstdio>

#include "lib/twolevel/rule_records.h"

struct ALPH;
struct NETWORK;
struct NV;
struct ALPH_VECTOR;

void compile_rule_components(void);
void apply_attention(ALPH *attention);
int compile_subrule_components(void);
NETWORK *center_alternatives(void);
void center_symbol_alternatives(uint32_t symbol, ALPH *center_sigma);

// The rule's class partition and its components recoded over one
// representative per class (the first label of each class, classes and
// their labels in label display order; a class holds OTHER).
void compact_components(void);
// The labels of a class in label display order (compare_arc_labels).
void sort_label_class(ALPH *alph);
// The classes of labels that no network of the vector tells apart.
ALPH_VECTOR *partition_of_networks(NV *nets);
// The representative of the label's class (OTHER's class for a label in
// none).
uint32_t class_representative(const ALPH_VECTOR *partition, uint32_t label);
// Drops arcs whose label is a member but not a representative; labels and
// sigma follow. In place.
NETWORK *keep_class_representatives(NETWORK *net, ALPH *members, ALPH *representatives);

// The classes as "((a b) (c:d) (e:0 f))", words wrapped at margin and
// continued after indent; the line is ended. Null stream: standard output.
void print_eqv_partition(const ALPH_VECTOR *partition, FILE *stream, int32_t margin, int32_t indent);

// OTHER arcs replaced by the alphabet's labels the network lacks (no
// alphabet: deleted); the network is flagged closed_sigma when OTHER is
// gone, else warned about. Minimized; in place.
NETWORK *close_sigma(NETWORK *net, ALPH *alphabet);
// The labels of the alphabet that the network lacks (pairs included)
// beside every OTHER arc, OTHER kept when keep_other is 1; in place.
NETWORK *expand_other_pairs(NETWORK *net, ALPH *alphabet, int keep_other);
// The network with the labels of the alphabet looping anywhere (each pair
// d:0 itself loops), OTHER first expanded against them; minimized, in
// place. The alphabet is kept.
NETWORK *twol_ignore_labels_fsm(NETWORK *net, ALPH *labels);
// Closed sigma ON and OTHER not feasible: close_sigma against the
// feasible pairs; otherwise (OFF, or a grammar that writes ?):
// expand_other against them, OTHER kept.
NETWORK *close_component(NETWORK *net);

#endif
