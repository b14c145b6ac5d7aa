// Alphabets: sets of label ids in one of two forms, converted in place as
// operations need them.
//
// Binary form is a membership vector indexed by id (items[id] is 1 for a
// member), label form a list of ids in the order they were added. A
// network keeps its labels in label form and its sigma in binary form.
// Item vectors hold a power of two (at least 4) of 32-bit words and come
// from per-size "Label vectors" heaps, so resizing an alphabet costs no
// system allocation once a size has been used; the records come from the
// "Alphabets" heap.
//
// Ownership: every function that returns a "new" alphabet hands it to the
// caller, who frees it with free_alph; the conversions work in place and
// return their argument. A freed alphabet keeps its live byte at 0 until
// its cell is reused, so freeing it twice does nothing.
//
// Adding to a label-form alphabet (sigma_add_to) is O(1): the most recently
// filled label-form alphabet keeps a label-indexed position table. The
// table checks itself against the alphabet's record, items, length and last
// entry on every call and is rebuilt (one pass over the list) when the
// alphabet was changed elsewhere.
//
// Bad input (a null alphabet, an oversized length, an id outside the map)
// is reported through report_error and the operation goes on as documented;
// running out of memory ends the process through not_enough_memory.
#ifndef VANTLE_CORE_ALPH_H
#define VANTLE_CORE_ALPH_H

#include <cstdint>

#include "core/heap.h"
#include "core/label_map.h"
#include "core/vantle_api.h"

struct NETWORK;
struct NV;

// The two forms (ALPH.type).
constexpr uint8_t ALPH_BINARY_FORM = 0;
constexpr uint8_t ALPH_LABEL_FORM = 1;

// Item vectors of 2^k words come from heap k, k = 2 ... MAX_LV.
constexpr int MAX_LV = 24;

struct ALPH {
  int32_t len;      // label form: ids listed; binary form: one past the highest index that may be set
  int32_t max;      // capacity of items: a power of two of at least 4, or 0 without items
  uint32_t *items;  // binary form: 1 for a member, else 0; label form: items[0 .. len-1] are the ids
  uint8_t type;     // ALPH_BINARY_FORM or ALPH_LABEL_FORM
  uint8_t live;     // 1 while in use; 0 once freed
};
static_assert(sizeof(ALPH) == 24, "ALPH grew");

// Caller-owned cursor over the members of an alphabet (start_alph_iterator).
struct ALPH_ITERATOR {
  int32_t position;  // next index to look at
  int32_t size;      // the alphabet's len when started
  uint8_t type;      // the alphabet's form when started
  uint32_t *items;   // the alphabet's items when started
};

// A counted vector of alphabets (partitions of labels into classes).
struct ALPH_VECTOR {
  int32_t len;   // number of alphabets
  ALPH **alphs;  // len alphabets; slots may be null
};

VANTLE_BEGIN_DECLS

// 1 while a sigma holds whole labels (pairs included) instead of the
// symbols of their sides; 0 unless a program sets it.
VANTLE_API extern int32_t PAIR_SIGMA;

// Creates the "Alphabets" heap (once; later calls do nothing). The
// functions here call it themselves when needed.
VANTLE_API void init_alph_heaps(void);

// Records and storage.
// A new alphabet of the given form and len with zeroed items of capacity
// for len (none for len 0). A bad type or a len above MAX_LABEL is
// reported; an alphabet whose items could not be made gets len 0.
VANTLE_API ALPH *make_alph(int type, int32_t len);
// A zeroed item vector of capacity *capacity (the smallest power of two of
// at least 4 and at least length), or null with capacity 0 for a length of
// 0 or less or (reported) above 0xffffff.
VANTLE_API uint32_t *make_alph_items(int32_t length, int32_t *capacity);
// Returns the items to their heap; items null, len 0, max 0 afterwards.
VANTLE_API void free_alph_items(ALPH *alph);
// Frees a live alphabet and its items; nothing for null or a freed one.
VANTLE_API void free_alph(ALPH *alph);
// A new alphabet of the same form, len and items; null for null.
VANTLE_API ALPH *copy_alphabet(const ALPH *alph);
// Raises len to length when it is below, moving the items to a larger
// vector when they do not fit (new items zero). Null: reported, null.
VANTLE_API ALPH *adjust_alph_size(ALPH *alph, int32_t length);
// A new binary alphabet of exactly the given ids, len = highest id + 1.
VANTLE_API ALPH *labels_to_alph(const uint32_t *ids, int32_t count);
// Frees every live alphabet of the vector, then the array and the record.
VANTLE_API void free_alph_vector(ALPH_VECTOR *vector);
// Iteration: next_alph_item gives the members in order (the listed ids of a
// label-form alphabet, the set indices of a binary one), then NO_LABEL.
VANTLE_API void start_alph_iterator(ALPH_ITERATOR *iterator, const ALPH *alph);
VANTLE_API uint32_t next_alph_item(ALPH_ITERATOR *iterator);

// Form conversions, in place; null and an alphabet already in the wanted
// form come back unchanged.
// Lists the ids whose item is 1, in ascending order.
VANTLE_API ALPH *binary_to_label(ALPH *alph);
// len = highest listed id + 1; NO_LABEL entries are ignored, and a list
// with no other entry gives an empty alphabet without items.
VANTLE_API ALPH *label_to_binary(ALPH *alph);

// Membership and single changes.
// 1 when id is a member, in either form (O(1) for binary form and for the
// label-form alphabet last filled); null or empty: 0.
VANTLE_API int sigma_member(const ALPH *alph, uint32_t id);
// Adds one id (EPSILON and NO_LABEL are ignored): binary form sets its
// item, growing len; label form appends it unless listed.
VANTLE_API ALPH *sigma_add_to(uint32_t id, ALPH *alph);
// With PAIR_SIGMA or a symbol: sigma_add_to of the id; else of each id of
// the tuple.
VANTLE_API void sigma_add_label(uint32_t id, ALPH *alph);
// Converts to into binary form and adds every member of from with
// sigma_add_label. Returns to.
VANTLE_API ALPH *sigma_add_alph(const ALPH *from, ALPH *to);
// Binary form: clears the item and shrinks len past the highest member
// left when the last one went. Label form: label_remove_from.
VANTLE_API ALPH *sigma_remove_from(ALPH *alph, uint32_t id);
// Label form: removes every occurrence (two are a programmer alert),
// keeping the order. Binary form: clears the item, len unchanged.
VANTLE_API ALPH *label_remove_from(ALPH *alph, uint32_t id);

// Set operations.
// Adds other's members to target (a label-form target becomes binary).
// No target: a copy of other; no other: target.
VANTLE_API ALPH *sigma_union_in_place(ALPH *target, const ALPH *other);
// A new alphabet: a copy of a united with b (a copy of b without a).
VANTLE_API ALPH *sigma_union(const ALPH *a, const ALPH *b);
// When from has members: unites them into target and leaves it in label
// form (ascending). Returns the target (a new one when target was null).
VANTLE_API ALPH *label_alph_union(const ALPH *from, ALPH *target);
// A new binary alphabet of the members of a that are not members of b.
VANTLE_API ALPH *sigma_difference(const ALPH *a, const ALPH *b);
// 1 when both have the same members (both are converted to binary form and
// the longer one's len is cut when its extra items are all zero).
VANTLE_API int sigma_equal_p(ALPH *a, ALPH *b);

// Sigma and labels of a network.
// The network's sigma, made from its labels (or, without labels, from its
// arcs, with a warning) on first use and kept in the network.
VANTLE_API ALPH *sigma(NETWORK *net);
// New binary alphabet (len = the current map's count) of the symbols of
// every arc label (whole labels with PAIR_SIGMA), EPSILON cleared.
VANTLE_API ALPH *sigma_from_arcs(NETWORK *net);
// New binary alphabet of the symbols on one side of the network's labels
// (UPPER, LOWER or BOTH_SIDES), EPSILON left out.
VANTLE_API ALPH *side_sigma(NETWORK *net, int side);
// side_sigma of the LOWER side and of BOTH_SIDES.
VANTLE_API ALPH *lower_sigma(NETWORK *net);
VANTLE_API ALPH *label_sigma(NETWORK *net);
// Highest upper id (UPPER), lower id (LOWER) or either (BOTH_SIDES) over
// the labels of the alphabet; 0 for none.
VANTLE_API uint32_t max_side_id(const ALPH *alph, int side);
// New alphabet of the members of the sigma that no label uses.
VANTLE_API ALPH *unused_sigma(NETWORK *net);
// Rebuilds the label alphabet from the arcs, in the order labels first
// occur (states in list order, arcs in list order), and the arity from it.
VANTLE_API ALPH *update_label_alphabet(NETWORK *net);
// arity := the largest arity of a label (1 without labels).
VANTLE_API void update_net_arity(NETWORK *net);
// 1 when some member of the sigma has a code point above 0xFFFF.
VANTLE_API int sigma_has_wide_chars_p(NETWORK *net);

// Label maps across networks. A network may change maps only when its ids
// mean the same under both: each id below the built-in count of its own map
// and of the other one (a map without built-ins shares no ids).
// 1 when every member id is below the current map's built-in count (null:
// 1). An alphabet records no map: to judge a network's sigma, use the
// network's own map, as the checks below do.
VANTLE_API int sigma_builtin_only_p(const ALPH *alph);
// 0 when the network is under the current map or can move to it (it is
// moved); else the error and 1. Null: 0.
VANTLE_API int check_current_label_map(NETWORK *net);
// 0 when the two networks share a map or each sigma holds only built-ins
// of its own map; else the conflict is reported and 1. A null network: 0.
VANTLE_API int check_common_label_map(NETWORK *a, NETWORK *b);
// Brings the networks of the vector (empty slots skipped) under one map
// where possible: networks that can move follow the others. 0, or 1 after
// reporting a conflict (maps already moved stay moved).
VANTLE_API int unify_nv_label_maps(NV *nv);
// Reports, as one error through the message stream, that two maps differ
// (other null: that map differs from the current one), naming them.
VANTLE_API void report_label_map_conflict(SYMBOL_MAP *map, SYMBOL_MAP *other);

// Renumbering.
// A new label-form table: entry[id] = position of id in alph's list, every
// other entry NO_LABEL (alph is converted to label form first).
VANTLE_API ALPH *alph_inverse_map(ALPH *alph);
// Replaces every arc label l by map[l]; leaves arc marks set.
VANTLE_API void renumber_arc_labels(NETWORK *net, const ALPH *map);

VANTLE_END_DECLS

#endif
