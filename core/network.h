// Networks, states and arcs.
//
// A network is one automaton (arity 1) or transducer (arity 2) over the
// label ids of a label map. Its states form a singly linked list, each with
// a singly linked list of arcs. Besides this standard storage a network can
// be vectorized (busy states hold a dense table of destinations, one per
// label position, see vector_state.h), compacted (states and arcs encoded in
// one byte block) or virtual (arcs computed on demand). The arc iterator
// hides the three forms behind one scratch arc.
//
// Records come from the process-wide heaps "Networks", "States", "Arcs",
// "Big Arcs" and "Alphabets", which init_network_heaps makes once (the
// constructors call it themselves when needed). States and arcs belong to
// one network and are freed with it; a network owns its alphabets, states,
// arcs, private heap and the tables hung on it. Freed networks, states and
// arcs keep their in-use bit clear until their cell is reused, so freeing
// one twice does nothing.
//
// Claims. The flags deterministic, epsilon_free, loop_free, pruned,
// minimized, completed, sorted_states, arcs_sorted, path_indexed, the
// sequentialized sides and the bounded sides are claims: set only by the
// operation that establishes them, and withdrawn by every builder here
// whose change can make them false. A new state withdraws pruned,
// minimized, completed, sorted_states and path_indexed (nothing leads to
// it, so it closes no cycle). A new arc withdraws minimized, completed,
// sorted_states, arcs_sorted, path_indexed and the sequentialized sides;
// deterministic when its label is already on the state (or it is EPSILON);
// epsilon_free for EPSILON; loop_free unless it leads to another state that
// has no arcs; a bounded side (and the side's checked mark) when it may
// close a cycle and consumes no input on that side; pruned only in a
// network of one non-final state. Freeing arcs or deleting states withdraws
// pruned, minimized, completed and path_indexed, and a side's finding of an
// input-free loop. push_arc and remove_state_from_list touch no flags:
// their callers see to the claims.
//
// Costs: cells are taken and returned in O(1). append_arc_to_state walks
// the state's list; add_arc_unless_present walks it too. A build that adds
// many arcs to long lists holds an arc-list index (ARC_INDEX) for its
// length and goes through append_arc_indexed and add_arc_indexed, which
// cost O(1) amortised per arc in any order of states: the index keeps
// records of the arc lists of up to 256 states with 8 arcs or more (the
// least recently used record makes room), each with its list's head and
// tail and a set of the labels (and, once looked for, the label and
// destination pairs) on the list. A shorter list is walked. A record is
// used only while it checks out: the state's first arc is the recorded
// head with the recorded label, and the recorded tail is in use, has no
// next arc and has its recorded label and destination. The index belongs
// to its holder, and nothing outside the holder's build knows of it: while
// it holds one, the holder changes the lists of the states it indexes only
// through the indexed builders, or forgets those states first
// (arc_index_forget_state). relabel_arc and redirect_arc change one arc in
// place and withdraw the claims the change can break.
// add_arc_to_state tells in O(1) whether a state is in the network by a tag
// the network's states carry (see STATE_MEMBERSHIP); a state without the tag
// is looked for in the list before it is reported missing.
//
// Bad arguments of the checked functions (add_arc_to_state,
// add_state_to_net) are reported through report_error and give null;
// refusals for the network's form come from check_net_modifiable. Running
// out of memory ends the process through not_enough_memory.
#ifndef VANTLE_CORE_NETWORK_H
#define VANTLE_CORE_NETWORK_H

#include <cstddef>
#include <cstdint>

#include "core/alph.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "core/vantle_api.h"

struct ARC;
struct STATE;
struct NETWORK;
struct ARC_VECTOR;        // vector_state.h
struct VIRTUAL_NET_DATA;
// Owned by modules built on this one; a network only holds them.
struct RANGE_MAP;         // range maps of apply
struct MATCH_TABLE;       // match tables of reduced-labelset networks
struct PARSE_TABLE;       // symbol parse tables
struct PROP;              // property lists
struct COMP_CONF;         // decoding configuration of compacted networks

// Bits of a network's flag word.
typedef uint32_t NET_FLAGS;
constexpr NET_FLAGS NET_DETERMINISTIC = 1u << 0;         // no EPSILON arcs, no two arcs of a state with one label
constexpr NET_FLAGS NET_PRUNED = 1u << 1;
constexpr NET_FLAGS NET_COMPLETED = 1u << 2;
constexpr NET_FLAGS NET_MINIMIZED = 1u << 3;
constexpr NET_FLAGS NET_EPSILON_FREE = 1u << 4;          // no EPSILON arcs
constexpr NET_FLAGS NET_SORTED_STATES = 1u << 5;
constexpr NET_FLAGS NET_LOOP_FREE = 1u << 6;             // no cycles
constexpr NET_FLAGS NET_PAIR_SIGMA = 1u << 7;            // PAIR_SIGMA was 1 when the network was made
constexpr NET_FLAGS NET_VISIT_MARKS_DIRTY = 1u << 8;     // state visit marks in use or left set
constexpr NET_FLAGS NET_PATH_INDEXED = 1u << 9;          // client words hold valid path counts
constexpr NET_FLAGS NET_SHARED_ARC_LISTS = 1u << 10;     // states share tails of arc lists
constexpr NET_FLAGS NET_HAS_ARC_USER_POINTER = 1u << 11; // some arcs are BIG_ARCs
constexpr NET_FLAGS NET_CLOSED_SIGMA = 1u << 12;
constexpr NET_FLAGS NET_START_FINAL = 1u << 13;          // the start state is final (compacted networks)
constexpr NET_FLAGS NET_LOWER_SIDE_UNBOUNDED = 1u << 14; // lower side checked for input-free loops
constexpr NET_FLAGS NET_COMPACTED = 1u << 15;
constexpr NET_FLAGS NET_UPPER_SEQUENTIALIZED = 1u << 16;
constexpr NET_FLAGS NET_LOWER_SEQUENTIALIZED = 1u << 17;
constexpr NET_FLAGS NET_DOT_BRACKETED = 1u << 18;
constexpr NET_FLAGS NET_UPPER_HAS_FLAGS = 1u << 19;      // flag diacritics on the upper side
constexpr NET_FLAGS NET_LOWER_HAS_FLAGS = 1u << 20;      // flag diacritics on the lower side
constexpr NET_FLAGS NET_LEFT_BIMACHINE = 1u << 21;
constexpr NET_FLAGS NET_RIGHT_BIMACHINE = 1u << 22;
constexpr NET_FLAGS NET_ARCS_SORTED = 1u << 23;
constexpr NET_FLAGS NET_REDUCED_LABELSET = 1u << 24;
constexpr NET_FLAGS NET_PEMBLOR_COMPRESSED = 1u << 25;   // a form this library cannot release
constexpr NET_FLAGS NET_VIRTUAL = 1u << 26;              // arcs computed on demand
constexpr NET_FLAGS NET_OPTIMIZED = 1u << 27;            // arc lists may continue through *ALTCHAIN* arcs
constexpr NET_FLAGS NET_IN_USE = 1u << 28;               // set while the network exists
constexpr NET_FLAGS NET_HAS_ARC_VECTORS = 1u << 29;      // vectorized
constexpr NET_FLAGS NET_UPPER_SIDE_BOUNDED = 1u << 30;
constexpr NET_FLAGS NET_LOWER_SIDE_BOUNDED = 1u << 31;
// Bit of the second flag word: the upper side was checked for input-free loops.
constexpr uint32_t NET2_UPPER_SIDE_UNBOUNDED = 1u << 0;

// Bits of a state's flag word.
constexpr uint32_t STATE_MADE = 0x1;           // set when the state is made
constexpr uint32_t STATE_FINAL = 0x2;
constexpr uint32_t STATE_DETERMINISTIC = 0x4;  // no EPSILON arc, no two arcs with one label
constexpr uint32_t STATE_VECTORIZED = 0x8;     // arcs field holds a vector record
constexpr uint32_t STATE_VISIT_MASK = 0xff0;   // 8-bit visit mark of traversals
constexpr int STATE_VISIT_SHIFT = 4;
constexpr uint32_t STATE_MARK_A = 0x1000;      // marks of the users' own
constexpr uint32_t STATE_MARK_B = 0x2000;
constexpr uint32_t STATE_VIRTUAL = 0x4000;     // arcs still to be computed; arcs field holds the virtual data
constexpr uint32_t STATE_IN_USE = 0x8000;      // cleared when freed

// Bits of an arc's flag byte.
constexpr uint32_t ARC_IN_USE = 0x80;   // cleared when freed
constexpr uint32_t ARC_BIG = 0x10;      // a BIG_ARC
constexpr uint32_t ARC_MARK_MASK = 0x0c;  // 2-bit traversal mark m, stored as m * 4
constexpr int ARC_MARK_SHIFT = 2;

struct ARC {
  STATE *destination;   // where the arc leads
  uint32_t label_word;  // label id in the upper 24 bits, flag byte in the low 8 (use the accessors)
  ARC *next;            // next arc of the state's list
};
static_assert(sizeof(ARC) == 3 * sizeof(void *), "ARC grew");

struct BIG_ARC {
  ARC arc;             // the arc fields; a BIG_ARC is handed out as &big->arc
  void *user_pointer;  // the caller's word
};
static_assert(offsetof(BIG_ARC, arc) == 0, "an ARC pointer must convert to its BIG_ARC");

struct STATE {
  union {
    ARC *arcs;                       // first arc of the list
    ARC_VECTOR *vector;              // STATE_VECTORIZED: the vector record
    uint32_t *dense_vector;          // STATE_VECTORIZED in a network whose sigma has VECTOR_EPSILON
    VIRTUAL_NET_DATA *virtual_data;  // STATE_VIRTUAL: the network's virtual-net data
  };
  uint32_t flags;    // STATE_* bits
  uint32_t net_tag;  // private: membership tag of add_arc_to_state (see STATE_MEMBERSHIP)
  STATE *next;       // next state of the network's list
  union {
    void *client;             // scratch word of algorithms: copies, links, records
    intptr_t client_number;   // the same word as a number or count
  };
};
static_assert(sizeof(STATE) == 4 * sizeof(void *), "STATE grew");

// Arc accessors.
inline uint32_t arc_label(const ARC *arc) { return arc->label_word >> 8; }
inline void set_arc_label(ARC *arc, uint32_t id) { arc->label_word = (id << 8) | (arc->label_word & 0xff); }
inline uint32_t arc_flag_byte(const ARC *arc) { return arc->label_word & 0xff; }
inline void set_arc_flag_byte(ARC *arc, uint32_t byte) { arc->label_word = (arc->label_word & ~0xffu) | (byte & 0xff); }
inline int arc_in_use_p(const ARC *arc) { return (arc->label_word & ARC_IN_USE) != 0; }
inline int big_arc_p(const ARC *arc) { return (arc->label_word & ARC_BIG) != 0; }
inline int arc_mark(const ARC *arc) { return static_cast<int>((arc->label_word & ARC_MARK_MASK) >> ARC_MARK_SHIFT); }
inline void set_arc_mark(ARC *arc, int mark) {
  const uint32_t bits = (static_cast<uint32_t>(mark) << ARC_MARK_SHIFT) & ARC_MARK_MASK;
  arc->label_word = (arc->label_word & ~ARC_MARK_MASK) | bits;
}
// The user word of a big arc.
inline void *arc_user_pointer(const ARC *arc) { return reinterpret_cast<const BIG_ARC *>(arc)->user_pointer; }

// State accessors.
inline int final_state_p(const STATE *state) { return (state->flags & STATE_FINAL) != 0; }
inline int state_visit_mark(const STATE *state) {
  return static_cast<int>((state->flags & STATE_VISIT_MASK) >> STATE_VISIT_SHIFT);
}
inline void set_state_visit_mark(STATE *state, int mark) {
  const uint32_t bits = (static_cast<uint32_t>(mark) << STATE_VISIT_SHIFT) & STATE_VISIT_MASK;
  state->flags = (state->flags & ~STATE_VISIT_MASK) | bits;
}

// Virtual networks. How they are made is up to their maker; what this module
// relies on: the states are cells of "States" in the network's list; a state
// flagged STATE_VIRTUAL holds the network's VIRTUAL_NET_DATA in its arcs
// field until make_virtual_arcs computes them; the arcs made so far live in
// storage hung on the states' client words (arc_storage_kind 1: one block
// per state; 2: a chain of blocks linked through their second word), all
// allocated with vantle_malloc, so they are released with that storage and
// never one by one.
struct VIRTUAL_NET_DATA;
typedef ARC *(*VIRTUAL_ARC_MAKER)(STATE *state, VIRTUAL_NET_DATA *data, void *word);
typedef int (*VIRTUAL_FINALITY)(STATE *state, VIRTUAL_NET_DATA *data);

struct VIRTUAL_NET_DESCRIPTOR {
  int32_t arc_storage_kind;     // 1: one block per state; 2: a chain of blocks per state
  VIRTUAL_FINALITY finality;    // bit 0 of the answer: the state is final
  VIRTUAL_ARC_MAKER make_arcs;  // the state's arc list
  int32_t owned_by_data;        // 1: freed (vantle_free) with the data record
};

struct VIRTUAL_NET_DATA {
  VIRTUAL_NET_DESCRIPTOR *descriptor;  // the operations
  NETWORK *first;                      // first operand
  NETWORK *second;                     // second operand, or null
  HEAP *state_heap;                    // the maker's own storage, freed with the record
  int32_t dead_end_count;              // states found non-final and without arcs
  int32_t owns_first;                  // 1: first is freed with the record
  int32_t owns_second;                 // 1: second is freed with the record
};

// Private to add_arc_to_state's test that a state is in a network: the
// network's states carry its tag in STATE.net_tag while the list is the one
// recorded here. A list changed behind the network's back (another head or
// count) is tagged afresh with a new tag before it is trusted.
struct STATE_MEMBERSHIP {
  STATE *head;    // the state list when the tags were last brought up to date
  int32_t count;  // the state count then
  uint32_t tag;   // tag of the states in that list; 0 before the first test
};

struct NETWORK {
  ALPH *labels;                       // label form: every label other than EPSILON on an arc
  ALPH *sigma;                        // binary form: every symbol on either side of a label
  NET_FLAGS flags;                    // NET_* bits
  uint32_t flags2;                    // NET2_* bits
  uint16_t arity;                     // 1 or 2
  uint32_t defined_symbol;            // id of the name the network is defined under, NO_LABEL if none
  int32_t range_map_size;             // entries of each range map
  SYMBOL_MAP *label_map;              // the map the network was made under
  RANGE_MAP *lower_range_map;         // made for apply up, indexed by lower symbols
  RANGE_MAP *upper_range_map;         // made for apply down
  MATCH_TABLE *lower_match_table;     // reduced-labelset networks
  MATCH_TABLE *upper_match_table;     // reduced-labelset networks
  ALPH *compacted_labels;             // compacted: label by compact index; vectorized: position map
  ALPH *vectorized_labels;            // vectorized: the label at each vector position
  ALPH *label_class_map;              // reduced labelset: representative of every label
  STATE *start;                       // the start state
  union {
    STATE *states;                    // first state of the list
    unsigned char *compacted_block;   // NET_COMPACTED: the encoded states and arcs (vantle_malloc, owned)
  };
  HEAP *private_heap;                 // destination tables of a vectorized network
  int32_t vectorized_label_count;     // vector positions
  PROP *props;                        // property list
  PARSE_TABLE *upper_parse_table;     // cached parse table of the upper side
  PARSE_TABLE *lower_parse_table;     // cached parse table of the lower side
  int32_t num_states;                 // states in the list
  int32_t num_arcs;                   // arcs made for the network and not freed
  int32_t compacted_size;             // bytes of the compacted block
  uint32_t compacted_start;           // NET_COMPACTED: location (offset in the block) of the start state
  ALPH *flag_register;                // FLAG_REGISTER of apply (a binary alphabet), made on first need
  union {
    VIRTUAL_NET_DATA *virtual_data;   // NET_VIRTUAL: owned virtual-net data
    intptr_t scratch;                 // other networks: scratch word of operations over several networks
  };
  STATE_MEMBERSHIP membership;        // private: see STATE_MEMBERSHIP
};

// Iterator over the arcs of one network's states, in any storage form.
// A caller's record must start zeroed; release it with free_arc_iterator.
// The states of a compacted network are compact-state records of the
// iterator's decoding configuration (compact_net.h), presented as STATE
// pointers: get the start from arc_iterator_start, read finality from
// destination_final, and never look inside them. They live until the
// iterator is set up again or released.
// An arc-list index (see Costs above), held by one build. A zeroed record
// is an empty index; release_arc_index frees what it holds.
struct ARC_LIST_RECORD;
struct ARC_INDEX_SLOT;
struct ARC_INDEX {
  ARC_LIST_RECORD *records;  // capacity records, made with the first one; null before
  ARC_INDEX_SLOT *map;       // states and tails to their records (open addressing)
  uint32_t newest;           // ends of the order of use of the live records
  uint32_t oldest;
  uint32_t free_list;        // first free record
  uint32_t live;             // records in use
  uint32_t capacity;         // records made (the map has four slots per record)
};

struct ARC_ITERATOR {
  STATE **destinations;     // destination table of the vectorized state being walked, else null
  COMP_CONF *comp_conf;     // decoding configuration of a compacted network
  ALPH *label_positions;    // copy of the vectorized label list, else null
  int32_t count;            // vector positions (vectorized networks), else 0
  int32_t compacted;        // 1 for a compacted network
  int32_t destination_final;  // final bit of the destination of the arc last returned
  ARC *scratch_arc;         // presents vector and compacted arcs (label EPSILON, in use)
  int32_t made_here;        // 1 when init_arc_iterator allocated the record
  int32_t dense_vectors;    // 1 when vectorized states hold dense vectors, which have no labels to show
};

// A module that knows networks by address (a cache of their languages)
// listens for two events: a network's record about to be released, so it
// forgets the network before a new one may take its place; and a network
// about to be changed in place by an operation of the calculus (an operand
// given under copy 0), which may keep its address, start state and counts.
// Any number of listeners may be installed; each is told in the order
// installed. A null entry is skipped.
struct NETWORK_LISTENER {
  void (*network_freed)(NETWORK *net);    // the record is still there; its contents may be gone
  void (*network_changed)(NETWORK *net);  // the contents are still as they were
  NETWORK_LISTENER *next;                 // kept by the list
};

VANTLE_BEGIN_DECLS

// Installs the listener (its record stays the caller's, and must outlive
// its installation); installing one already installed does nothing.
VANTLE_API void add_network_listener(NETWORK_LISTENER *listener);
// Uninstalls the listener; one not installed is ignored.
VANTLE_API void remove_network_listener(NETWORK_LISTENER *listener);
// Tells every listener that net is about to be changed in place.
VANTLE_API void network_about_to_change(NETWORK *net);

// Creates the heaps "Networks", "States", "Arcs", "Big Arcs" and
// "Alphabets" on the first call; later calls do nothing.
VANTLE_API void init_network_heaps(void);

// Networks. Each maker returns a new network owned by the caller
// (free_network); states and arcs belong to their network.
// A network under the current map: arity 1, no labels or sigma, no states,
// defined symbol NO_LABEL, flags NET_IN_USE (| NET_PAIR_SIGMA with PAIR_SIGMA).
VANTLE_API NETWORK *make_network(void);
// make_network with an empty label-form labels and an empty binary sigma.
VANTLE_API NETWORK *make_bare_network(void);
// The empty language: one non-final start state, empty labels and sigma,
// deterministic, pruned, minimized, epsilon_free and loop_free.
VANTLE_API NETWORK *null_fsm(void);
// The one-label string (the empty string for EPSILON): deterministic,
// pruned, minimized, epsilon_free and loop_free.
VANTLE_API NETWORK *label_fsm(uint32_t id);
// When OTHER is in sigma: every arc ?:x or x:? (x not EPSILON) gets a
// parallel arc x to the same destination (unless that arc is there). O(1)
// amortised per arc. A loop-free network stays so.
VANTLE_API NETWORK *add_other_identity_arcs(NETWORK *net);
// The one-symbol strings of the alphabet (null: label_fsm(OTHER)); flagged
// as label_fsm when it has an arc.
VANTLE_API NETWORK *alph_to_fsm(const ALPH *alph);

// States and arcs (unchecked: the caller keeps the network consistent).
// A state with the given arc list at the front of the network's list;
// marked deterministic when the list has no arc or one that is not
// EPSILON. The network's claims are withdrawn as for a new state, and for
// a list of two arcs or more (or with EPSILON) those about determinism and
// arc order too.
VANTLE_API STATE *make_state(ARC *arcs, NETWORK *net);
// A state outside any network; the caller links it.
VANTLE_API STATE *alloc_state(void);
// A new deterministic state at the front of the list (claims withdrawn as
// for a new state); null network: error, null.
VANTLE_API STATE *add_state_to_net(NETWORK *net);
// A new arc (not yet in any list); the network's arc count grows by one.
VANTLE_API ARC *make_arc(uint32_t label, STATE *destination, NETWORK *net);
// Cells for count states (or arcs) in a row, for a maker that knows how
// many it makes: each cell is made a state with run_state (an arc with
// run_arc) before any other use, and those never made are given back with
// free_state_run (free_arc_run). count 0: null.
VANTLE_API STATE *alloc_state_run(uint32_t count);
VANTLE_API ARC *alloc_arc_run(uint32_t count);
VANTLE_API void free_state_run(STATE *first, uint32_t count);
VANTLE_API void free_arc_run(ARC *first, uint32_t count);
// The cell made a state outside any network, as alloc_state makes one,
// with the given flags besides STATE_MADE and STATE_IN_USE.
inline STATE *run_state(STATE *cell, uint32_t flags) {
  cell->arcs = nullptr;
  cell->flags = STATE_MADE | STATE_IN_USE | flags;
  cell->net_tag = 0;
  cell->next = nullptr;
  cell->client = nullptr;
  return cell;
}
// The cell made an arc as make_arc makes one (the network's arc count is
// the caller's).
inline ARC *run_arc(ARC *cell, uint32_t label, STATE *destination) {
  cell->destination = destination;
  cell->label_word = (label << 8) | ARC_IN_USE;
  cell->next = nullptr;
  return cell;
}
// Puts the arc at the front of the state's list; no count or flag changes
// (the caller withdraws what the arc makes false, the state's
// deterministic mark included).
VANTLE_API void push_arc(ARC *arc, STATE *state);
// Appends the arc at the end of the state's list, keeping the state's and
// the network's flags and the arity right: a label already on the list
// clears the state's deterministic mark and the network's deterministic
// flag. An EPSILON arc to its own state is freed instead (and uncounted).
// An arc that heads a chain appends the chain; its other arcs are not
// looked at, and the claims about the arcs are withdrawn.
VANTLE_API void append_arc_to_state(ARC *arc, STATE *state, NETWORK *net);
// push_arc through the caller's index, which keeps its record right.
VANTLE_API void push_arc_indexed(ARC_INDEX *index, ARC *arc, STATE *state);
// append_arc_to_state through the caller's index: O(1) amortised on a
// list the index has a record of; a list of 8 arcs or more gets one.
VANTLE_API void append_arc_indexed(ARC_INDEX *index, ARC *arc, STATE *state, NETWORK *net);
// The index forgets what it knows of the state's list (before the holder
// edits it by hand). Null index: nothing.
VANTLE_API void arc_index_forget_state(ARC_INDEX *index, const STATE *state);
// Frees the index's records; it is empty again. Null: nothing.
VANTLE_API void release_arc_index(ARC_INDEX *index);
// In-place edits of one arc of the state's list, for every relabel or
// redirect loop of the library. relabel_arc gives the arc the label and
// withdraws what a new label can break: the state's deterministic mark;
// the network's deterministic, minimized, completed, sorted_states,
// arcs_sorted, path_indexed and sequentialized claims, epsilon_free for
// EPSILON, a bounded side for a label that consumes no input on it (unless
// the network is loop-free) and the sides' unbounded findings; the arity
// grows to the label's. redirect_arc sends the arc to destination and
// withdraws pruned, minimized, sorted_states, arcs_sorted, path_indexed,
// and loop_free and a bounded side (for an input-free label) when the arc
// may close a cycle; the labels of the states, and the claims about them,
// stay. state is the arc's source (null when it has none yet: it counts
// as a state that may lie on a cycle). Neither touches the labels or sigma
// alphabets nor the arc count. The same label or destination again changes
// nothing. Null network: only the arc (and the state's mark) change.
VANTLE_API void relabel_arc(NETWORK *net, STATE *state, ARC *arc, uint32_t label);
VANTLE_API void redirect_arc(NETWORK *net, STATE *state, ARC *arc, STATE *destination);
// For operations that edit arc lists in place (relabelling, unlinking,
// push_arc): withdraw the claims that removing arcs, or adding an arc from
// `from` with the label to `to`, can make false, as the builders here do.
// Determinism and EPSILON are left to the caller, who knows the state's
// other labels.
VANTLE_API void withdraw_claims_for_removal(NETWORK *net);
VANTLE_API void withdraw_claims_for_new_arc(NETWORK *net, const STATE *from, uint32_t label, const STATE *to);
// Pushes a new arc (a BIG_ARC carrying user when big is 1) unless the same
// arc is there or it would be an EPSILON loop. The new arc, or null. A new
// arc whose label is already on the state (any destination, any user word)
// clears the state's deterministic mark and the network's deterministic
// flag. Looking for a big arc among arcs of the same label and destination
// walks the list.
VANTLE_API ARC *add_arc_unless_present(uint32_t label, STATE *state, NETWORK *net, STATE *destination,
                                       void *user, int big);
// add_arc_unless_present through the caller's index: O(1) amortised on a
// list the index has a record of (looking for a big arc among arcs of the
// same label and destination walks the list); a list of 8 arcs or more
// gets one.
VANTLE_API ARC *add_arc_indexed(ARC_INDEX *index, uint32_t label, STATE *state, NETWORK *net, STATE *destination,
                                void *user, int big);
// The checked form: both states must be in the network; the label goes into
// its labels and sigma. The new arc, or null after a report.
VANTLE_API ARC *add_arc_to_state(NETWORK *net, STATE *from, uint32_t label, STATE *to);
// add_arc_to_state through the caller's index (as add_arc_indexed).
VANTLE_API ARC *add_arc_to_state_indexed(ARC_INDEX *index, NETWORK *net, STATE *from, uint32_t label, STATE *to);
// 0, or 1 after the error naming the form that cannot be changed.
VANTLE_API int check_net_modifiable(NETWORK *net);
// Return one record to its heap, arcs of a state left alone; no network
// count changes. Null, or a record already freed: nothing.
VANTLE_API void free_state(STATE *state);
VANTLE_API void free_arc(ARC *arc);
// Frees the state's arcs (lowering the arc count) and leaves it without
// arcs (claims withdrawn as for a removal); a vectorized state or one whose
// arcs are still to be computed is left as it is.
VANTLE_API void free_state_arcs(STATE *state, NETWORK *net);
// Unlinks the state from the list and frees it; returns the new head.
VANTLE_API STATE *remove_state_from_list(STATE *head, STATE *state);
// Frees (with their arcs) the states for which test gives 0; returns and
// stores the new head of the list. When a state goes, the claims are
// withdrawn as for a removal.
VANTLE_API STATE *delete_states_failing(NETWORK *net, int (*test)(STATE *state));

// Virtual states: computes the arcs of a STATE_VIRTUAL state (word goes to
// the arc maker) and returns its arc list; other states just give theirs.
VANTLE_API ARC *make_virtual_arcs(STATE *state, void *word);

// Arc iteration. To walk a state: start_arc_walk, then next_arc until null.
// position and last are the caller's words.
// Readies the caller's iterator for net, or a new one (iterator null) that
// free_arc_iterator releases; returns it.
VANTLE_API ARC_ITERATOR *init_arc_iterator(ARC_ITERATOR *iterator, NETWORK *net);
// The state to start a walk of the network from: its start state, or for a
// compacted network the compact state of its start location (made by the
// iterator, which init_arc_iterator has readied for net).
VANTLE_API STATE *arc_iterator_start(ARC_ITERATOR *iterator, NETWORK *net);
// Starts on state (a virtual state's arcs are computed first).
VANTLE_API void start_arc_walk(ARC_ITERATOR *iterator, STATE *state, uintptr_t *position, int *last);
// The next arc, null at the end; *last is set on the final one. The arc of
// a vectorized state or a compacted network is the iterator's scratch arc,
// valid until the next call. A corrupt compacted block is reported once
// and gives no more arcs.
VANTLE_API ARC *next_arc(ARC_ITERATOR *iterator, uintptr_t *position, int *last);
// Releases what the iterator holds, and the iterator itself when
// init_arc_iterator made it. Null: nothing.
VANTLE_API void free_arc_iterator(ARC_ITERATOR *iterator);

// Release.
// Frees the network and everything it owns; nothing for null or a network
// already freed.
VANTLE_API void free_network(NETWORK *net);
// Frees shared arc lists without freeing any arc twice.
VANTLE_API void free_shared_arc_lists(NETWORK *net);
// Releases a virtual network's data: the states' arc blocks, the operands
// it owns, its state heap and descriptor. Nothing for other networks.
VANTLE_API void free_virtual_net_data(NETWORK *net);
// Frees the alphabets, heaps and tables of a network and the record.
VANTLE_API void free_network_parts(NETWORK *net);
// For the end of a program that frees the cell heaps as a whole next
// (free_library_memory): frees what the network owns outside the state and
// arc heaps and leaves its state and arc cells to go with their heaps,
// without a walk over them. A network whose states or arcs own more
// (vectors, virtual data, shared or compacted arcs) or that is the
// definition of a symbol is freed as free_network frees it.
VANTLE_API void free_network_before_heaps(NETWORK *net);

VANTLE_END_DECLS

#endif
