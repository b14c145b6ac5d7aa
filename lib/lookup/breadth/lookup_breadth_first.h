// Breadth-first lookup: all networks of a strategy run in step over the
// input, one input symbol at a time.
//
// Every network keeps a list of configurations (a state, an output chain
// and a flag register). When a configuration of network d writes output
// while an input symbol is read, that output is handed at once to network
// d+1, whose configurations that belong to the writer advance over it, and
// so on down the cascade. Which configurations of network d+1 belong to
// which of network d is kept by ids and links (set_config_links). Output
// chains are lists of reference-counted cells, newest first, shared between
// configurations. At the end of the input every network closes over its
// transitions that read nothing, keeps its final configurations and hands
// their last output on; the configurations left in the last network are the
// results.
//
// Configurations and cells come from the heaps "Lookup configs" and
// "Lookup out_cells", reset after every word with their blocks kept; flag
// registers come from a pool that is reused the same way.
//
// Closures over transitions that read nothing never return to a state met
// since the last symbol read, so cycles of such transitions end.
#ifndef VANTLE_LIB_LOOKUP_BREADTH_LOOKUP_BREADTH_FIRST_H
#define VANTLE_LIB_LOOKUP_BREADTH_LOOKUP_BREADTH_FIRST_H

#include <cstdint>

#include "core/alph.h"
#include "lib/lookup/lookup_engine.h"

struct HEAP;
struct NETWORK;
struct NV;
struct STATE;

// One output symbol. A chain is read from the newest cell to the oldest.
struct LK_OUT_CELL {
  uint32_t label;
  uint32_t refs;      // configurations and newer cells that point to it
  uint32_t position;  // the position counter when it was made
  LK_OUT_CELL *next;  // the older cell
};

// One configuration of one network. Ids are given from 1; 0 is none.
struct LK_CONFIG {
  uint32_t state;     // the first place of the state in its network's table
  uint32_t position;  // the position counter when it was made
  uint32_t link;      // id B of the configuration of the previous network whose output it read last
  uint32_t id_a;      // the id of the configuration that this one continues
  uint32_t id_b;      // its own id
  LK_OUT_CELL *out;   // the newest cell of its output, or null
  ALPH *reg;          // its flag register (networks with flags on the input side), or null
  LK_CONFIG *next;    // the next configuration of the same list
  LK_CONFIG *parent;  // made by a transition that reads nothing in the current closure: where it came from
};

// One transition as the step reads it from its network's table.
struct LK_ARC {
  uint32_t label;
  uint32_t input;        // the label's input side (*ALTCHAIN* as EPSILON)
  uint32_t destination;  // its state's first place
};

// One network of a strategy, with its transitions in one table. The table
// has a place for each transition, the places of a state one after the
// other (a state without transitions has one empty place); a state is
// known by its first place, the start by place 0.
//
// Each label on the transitions has a key, its place in the table's list
// of labels: first those that read nothing (flags too), then the others in
// the order of their input symbols, so that the keys of the labels that
// read one symbol form one range. A state's transitions are, from its
// first, those that read nothing in the order of the arc list or vector,
// then those that read, in the order of their input symbols (an arc list's
// order kept within a symbol).
struct STRAT_NET_CONTROL {
  NETWORK *net;
  ALPH *lower_sigma;         // its input-side sigma (not owned), or null
  ALPH **following_sigmas;   // one per earlier network, or null entries
  LK_CONFIG *list_a;         // the current configurations
  LK_CONFIG *list_b;         // configurations made during the current input symbol
  uint32_t state_count;
  uint32_t place_count;
  uint64_t *lasts;           // a bit per place: the last of its state
  uint64_t *finals;          // a bit per place: the first of a final state
  uint8_t *keys;             // per place: its transition's key, when there are fewer than 255 (else null)
  uint32_t *wide_keys;       // per place: its transition's key, when there are more
  uint8_t *destinations;     // per place: the first place of its destination, least significant byte first
  uint32_t destination_bytes;  // a destination's: 2, 3 in a table of 2^16 places or more, 4 from 2^24
  uint32_t destination_mask;   // of the four bytes read for a destination, those it takes
  uint32_t *labels;          // per key: the label
  uint32_t *inputs;          // per key: the label's input side (*ALTCHAIN* as EPSILON)
  uint32_t key_count;
  uint32_t silent_keys;      // the keys of the labels that read nothing (flags too) are those below
  // Per input symbol below symbol_limit: the first key of a label that reads
  // it or a later symbol (symbol_limit + 1 entries); null where the symbols
  // or keys are too many, and the keys of a symbol are searched.
  uint16_t *symbol_keys;
  uint32_t symbol_limit;
  intptr_t *marks;           // per place (a state's first): the closure's stamp; null when no transition reads nothing
  bool lower_flags;          // flag diacritics
  bool input_sequentialized;
};

struct STRAT_CONTROL {
  int32_t count;  // networks
  NV *nv;         // the strategy
  STRAT_NET_CONTROL *nets;
};

// Rows of the ids-and-links table.
constexpr int LK_READ_FIRST = 0;  // reading input, first symbol of the feeder's output
constexpr int LK_READ_LATER = 1;  // reading input, later symbols
constexpr int LK_END_EARLIER = 2; // end of input, symbols before the feeder's last
constexpr int LK_END_LAST = 3;    // end of input, the feeder's last symbol

extern STRAT_CONTROL *STRATS_CONTROL;
extern int32_t STR_NO;
extern HEAP *LK_CONFIG_HEAP;    // "Lookup configs"
extern HEAP *LK_OUT_CELL_HEAP;  // "Lookup out_cells"
// Output chains are shared only while the position counter is below this
// (the -o value).
extern uint32_t LK_OUT_CHAIN_DEPTH;
// The position counter (k while the k-th input symbol is read) and the
// next configuration id.
extern uint32_t LK_POSITION;
extern uint32_t LK_NEXT_ID;
// Receives each result's id sequence; null: LOOKUP_print_result_fn.
extern LOOKUP_RESULT_FN LOOKUP_alt_alg_result_fn;

// Set-up and release.
void init_alt_alg_memory(void);
void free_alt_alg_memory(void);
// Both steps of init_strats_contr: count zeroed records, then each filled
// with one strategy (a record filled already is kept).
void init_strats_contr_memory(int32_t count);
void init_strat_control_strategy(int32_t index, NV *strategy);
void init_strats_contr(void);
void free_strats_control(void);

// Per word.
void lookup_input_and_write_result_oskrin(void);
void reset_strat_control(int32_t index, NV *strategy);
// The strategy made current by reset_strat_control: 1 when something was
// found (and written).
int apply_input_seq_to_nv_oskrin(NV *strategy);
// Releases what the searches of the current word made (the blocks stay
// for the next word).
void end_breadth_first_word(void);

// Pieces, open to tests.
void set_config_links(LK_CONFIG *moved, const LK_CONFIG *from, const LK_CONFIG *feeder, int row, int d);
bool out_chains_equal(const LK_OUT_CELL *a, const LK_OUT_CELL *b, bool positions);
// Whether label l (input h, output *g) of network d takes the input
// symbol x (with the marker value v and origin r of an unresolved OTHER);
// may replace *g and sets the marker of a new OTHER output.
bool match_other_between_nets(uint32_t x, int32_t d, uint32_t l, uint32_t h, uint32_t *g, uint32_t v, uint32_t r,
                              uint32_t *marker_value, uint32_t *marker_origin);
// Writes one result's ids as label names and ends the line (-x).
void print_id_sequence_line(LOOKUP_ID *ids);

#endif
