// Applying networks to input: the apply context, the search that finds
// every path of a network whose input side matches the input, IO
// sequences that carry the output of one network of a cascade to the
// next, cascades of networks and solution trees.
//
// Direction. Apply up (direction 1) matches the input against the lower
// side of the labels and emits the upper side; apply down (0) the
// reverse. A cascade runs from its last network to its first when
// applying up.
//
// Lifecycle. A context is made once (init_apply_context(nullptr, ...)),
// bound to a network (context->network, then init_apply_net), given an
// input (set_apply_input_string, or an IO sequence for the networks of a
// cascade) and searched (apply_to_net). init_apply_context on an existing
// context empties it for the next input without allocating: buffers, IO
// tables and search stacks keep their storage. What init_apply_net derives
// from the network alone (flag test, match table, range map, the tag-label
// test, clearing the traversal marks, and a read-only contiguous copy of
// the arcs of a network in standard storage, which the search reads in
// place of the arc lists) is derived again only when the network changed:
// another network, or another start or first state, state or arc count,
// flag word or label alphabet. A caller that edits arcs in place without
// changing any of these, or frees a network and binds the context to
// another made in its cells, binds a null network first (init_apply_net
// with context->network null), which forgets what was derived.
// clear_apply_context frees everything the context owns; free_apply_context
// also frees the record.
//
// The search (apply_to_net) is depth first on an explicit stack: each
// state's arcs are tried in list order, a state that is final at the end
// of the input reports its solution before its own arcs are tried, and
// every distinct path gives one solution. EPSILON, *ALTCHAIN*,
// **VECTOR_EPSILON** and flag diacritics consume no input, except that L
// and X flags consume the symbol their list admits. A step that consumes
// nothing is refused when its destination was already reached by the
// current run of such steps (or is the state where that run began), so a
// cycle of such steps is walked at most once. With flags active every
// flag acts on the register and is undone on backtracking; I flags enter
// the defined network they name and come back at its final states. Every
// stack entry records the input position before its step, and
// backtracking restores exactly that position. The cost of one input does
// not depend on the size of the network beyond the states and arcs the
// search visits.
//
// Input. A string is read through the network's parse table for the
// input side; bytes 5-127 (without multicharacter symbols) are their own
// ids, and every other character, control characters 1-4 included,
// becomes an ordinary one-character symbol: input read from a string
// never yields OTHER, *ALTCHAIN*, **VECTOR_EPSILON** or _DET_EPSILON_. An
// input symbol that is itself a flag diacritic is matched only, while
// flags are inactive, by an arc carrying that same flag; otherwise the
// path that reaches it fails.
//
// Ownership. The context owns its buffers, stacks, IO sequences and
// tables and its solution tree; the networks stay the caller's. Running
// out of memory ends the process ("Out of memory: TAG").
#ifndef VANTLE_CALCULUS_APPLY_H
#define VANTLE_CALCULUS_APPLY_H

#include <cstdint>
#include <cstdio>

#include "core/alph.h"
#include "core/apply_tables.h"
#include "core/containers.h"
#include "core/lab_vector.h"
#include "core/network.h"
#include "core/vantle_api.h"

struct NV;
struct PARSE_TABLE;
struct STRING_BUFFER;
struct FSM_CONTEXT;
struct APPLY_CONTEXT;
struct APPLY_CONTEXT_VECTOR;
struct APPLY_SEARCH;  // private storage of the search

// Statuses of input callbacks and of apply_to_net.
constexpr int APPLY_OK = 0;
constexpr int APPLY_INPUT_ERROR = 1;
constexpr int APPLY_COMPACTED = 10;
constexpr int APPLY_END_OF_INPUT = 15;

// Reads the next input symbol into *symbol: APPLY_OK, APPLY_END_OF_INPUT
// (symbol NO_LABEL) or APPLY_INPUT_ERROR.
typedef int (*APPLY_INPUT_FN)(uint32_t *symbol, APPLY_CONTEXT *context);
// Called once per solution; the path can be walked with walk_apply_path.
typedef void (*APPLY_SOLUTION_FN)(APPLY_CONTEXT *context);
// Delivers the finished text of a solution (context->output_text).
typedef void (*APPLY_OUTPUT_FN)(APPLY_CONTEXT *context);
// One step of a solution path: the output-side symbol, the input symbol
// the step consumed (EPSILON when none) and the label.
typedef void (*APPLY_PATH_WRITER)(APPLY_CONTEXT *context, uint32_t output_symbol, uint32_t input_symbol,
                                  uint32_t label);

// A sequence of symbol ids passed between the networks of a cascade.
struct IO_SEQUENCE {
  int32_t position;      // read position of a consumer; -1 when empty
  LAB_VECTOR *symbols;   // the symbols
  LAB_VECTOR *sources;   // at a position holding OTHER: the symbol it stands for, when known
  VECTOR *alternatives;  // positions that carry sigma records
  VECTOR *sigmas;        // by position: a VECTOR of the sigmas (not owned) the OTHER there was produced against
};

struct IO_SEQ_TABLE {
  int32_t capacity;          // sequences made
  int32_t length;            // slots each new sequence starts with
  int32_t count;             // sequences in use
  IO_SEQUENCE **sequences;   // capacity sequences, all made in advance
};

// The arc-access operations of the search, kept for callers that walk a
// network the way the search does. The search sets them before it runs:
// the standard set for arc lists, the compacted set for byte-coded arcs.
struct APPLY_ARC_OPS {
  int32_t compacted;  // 1: the compacted set
};

struct APPLY_CONTEXT {
  int32_t allocated_here;        // 1 when init_apply_context allocated the record
  NETWORK *network;              // the network being applied
  int32_t bimachine;             // string input refused when set
  NV *net_vector;                // the cascade, or null
  int32_t direction;             // 1 apply up, 0 apply down
  int32_t output_side;           // 0 upper, 1 lower, 2 both (pairs)
  int32_t obey_flags;            // copies of the settings
  int32_t print_space;
  int32_t show_flags;
  int32_t flags_active;          // flags are obeyed on this network
  int32_t in_vector;             // a context of an APPLY_CONTEXT_VECTOR
  int32_t string_input;          // the input is a string
  int32_t end_of_input;          // a non-string source reported its end
  int32_t setting_16;            // copied settings the callers read
  int32_t setting_3;
  int32_t setting_4;
  int32_t setting_5;
  int32_t tag_label_test;        // setting 9
  int32_t tag_labels;            // setting 9 is on and the output side has tag labels
  int32_t setting_10;
  int32_t ring_extra;            // setting 39
  int32_t input_position;        // next input symbol
  int32_t cascade_position;      // next network of the net vector
  int32_t insert_depth;          // networks entered through insert flags
  int32_t input_count;           // applications so far
  const char *line_end;          // written after each solution's text
  int32_t string_exhausted;      // the input string's end was read
  int32_t location_path_length;  // path entries of the last search
  int32_t max_depth;             // max_apply_depth
  PARSE_TABLE *parse_table;      // the network's table for the input side
  APPLY_INPUT_FN input_fn;       // reads the next input symbol
  APPLY_OUTPUT_FN output_fn;     // delivers a solution's text
  uint32_t (*input_side)(uint32_t);   // label -> input-side symbol
  uint32_t (*output_side_of)(uint32_t);  // label -> output-side symbol
  MATCH_TABLE *match_table;      // reduced label set: the table of the input side
  RANGE_MAP *range_map;          // arc vectors: the range map of the input side
  const char *input_string;      // the input string
  const char *cursor;            // next byte of it
  int32_t solutions;             // solutions of the last search
  APPLY_SOLUTION_FN solution_fn; // called per solution
  ALPH *sigma;                   // the network's sigma (binary form)
  ALPH *previous_sigma;          // sigma of the preceding network of a cascade
  ALPH *flag_register;           // the network's register (owned by the network)
  STRING_BUFFER *output_text;    // text of the current solution
  STRING_BUFFER *result_text;    // texts of the solutions of this input
  APPLY_CONTEXT_VECTOR *context_vector;  // the vector this context belongs to
  int32_t bytes_consumed;        // bytes of the input string read
  IO_SEQUENCE *input_seq;        // input of a cascade step
  IO_SEQUENCE *output_seq;       // output of a depth-first cascade step
  IO_SEQ_TABLE *input_table;     // breadth-first cascades: inputs of a step ...
  IO_SEQ_TABLE *output_table;    // ... and its outputs
  APPLY_ARC_OPS arc_ops;         // the arc access the last search used
  STATE *solution_tree;          // root of the solution tree, or null (freed with the context)
  void *client;                  // the caller's word
  APPLY_SEARCH *search;          // private: stacks and caches of the search
};

struct APPLY_CONTEXT_VECTOR {
  int32_t count;              // contexts
  int32_t level;              // context now applied; -1 before the first
  APPLY_CONTEXT **contexts;   // in the order of application
  int32_t total;              // solutions of the last network over all branches
};

VANTLE_BEGIN_DECLS

// Contexts.
// The context given (its allocated-here mark kept) or a new one
// (allocated here, direction 1), made ready for a new input: settings
// copied from the library's settings, buffers, IO sequences, tables and
// stacks emptied (made on first use), accessors set from the direction,
// previous sigma, solution count, bytes consumed, insert depth and the
// input flags cleared. context_arg is unused (there is one library
// context).
VANTLE_API APPLY_CONTEXT *init_apply_context(APPLY_CONTEXT *context, FSM_CONTEXT *context_arg);
// Frees everything the context owns and clears its network fields; the
// record stays (free it with free_apply_context or by its owner).
VANTLE_API void clear_apply_context(APPLY_CONTEXT *context);
// clear_apply_context, then frees the record when it was allocated here.
VANTLE_API void free_apply_context(APPLY_CONTEXT *context);
// Binds context->network: match table (reduced label set), flags, range
// map (arc vectors), tag-label test, sigma. 0, or 1 when the range map
// cannot be made (reported) or the network is null (which forgets what
// was derived from the last network).
VANTLE_API int init_apply_net(APPLY_CONTEXT *context);
// The string becomes the input (the caller keeps it alive during the
// search): string reader, parse table, default output callback, position
// 0, both text buffers emptied. 0, or 1 for a bimachine context (error
// "Bimachines have been discontinued.").
VANTLE_API int set_apply_input_string(APPLY_CONTEXT *context, const char *string);
// Makes the label map's side tables current (both sides).
VANTLE_API void select_apply_match_tables(int direction);

// Input callbacks.
VANTLE_API int apply_string_reader(uint32_t *symbol, APPLY_CONTEXT *context);
VANTLE_API int apply_io_sequence_reader(uint32_t *symbol, APPLY_CONTEXT *context);

// The search. Status APPLY_OK, APPLY_INPUT_ERROR (the input callback
// failed; the stacks are unwound) or APPLY_COMPACTED (a compacted network
// while the bimachine flag is set, error "Unsupported format: can't
// process this network..."). The solution count is left in the context;
// the input IO sequence is emptied afterwards.
VANTLE_API int apply_to_net(APPLY_CONTEXT *context);
// Walks the current solution (valid inside a solution callback), calling
// the writer per step.
VANTLE_API void walk_apply_path(APPLY_CONTEXT *context, APPLY_PATH_WRITER writer);

// Output. output_path_text writes the current solution into the output
// text and hands it to the output callback (default: appended to the
// result text, followed by the line end). The IO writers append it to the
// context's output sequence, or to the next sequence of its output table.
VANTLE_API void output_path_text(APPLY_CONTEXT *context);
VANTLE_API void output_path_io_sequence(APPLY_CONTEXT *context);
VANTLE_API void output_path_io_table(APPLY_CONTEXT *context);
VANTLE_API void append_output_to_result(APPLY_CONTEXT *context);

// IO sequences and tables (owned by their maker). make_io_sequence
// reports "In %s: Length is negative or zero: %d" for length <= 0 and
// makes it with 10 slots.
VANTLE_API IO_SEQUENCE *make_io_sequence(int32_t length);
VANTLE_API void free_io_sequence(IO_SEQUENCE *sequence);
VANTLE_API void reset_io_sequence(IO_SEQUENCE *sequence);
VANTLE_API IO_SEQ_TABLE *make_io_seq_table(int32_t capacity, int32_t length);
VANTLE_API void free_io_seq_table(IO_SEQ_TABLE *table);
VANTLE_API void reset_io_seq_table(IO_SEQ_TABLE *table);
VANTLE_API void assure_io_seq_table_space(IO_SEQ_TABLE *table);
VANTLE_API void print_io_seq_table(const IO_SEQ_TABLE *table, FILE *stream);
// Settles what an OTHER about to be appended at position p of sequence
// stands for (see the source code) and records it.
VANTLE_API void append_io_symbol(APPLY_CONTEXT *context, IO_SEQUENCE *sequence, int32_t p, uint32_t input_symbol,
                                 uint32_t label);

// Cascades.
// Makes the network at the cascade position current and moves the
// position on (down when upward is set). A position outside the vector is
// a programming error.
VANTLE_API int choose_nets_to_apply(APPLY_CONTEXT *context, int upward);
// Applies context->net_vector one network at a time; the results are the
// sequences of context->output_table. The last status.
VANTLE_API int apply_nv_breadth_first(APPLY_CONTEXT *context, const char *input, FSM_CONTEXT *context_arg);
// Applies context->net_vector feeding each output of a network at once to
// the next; the last network's solutions go to its output table. The
// number of solutions of the last network over all branches, or -1 when
// the contexts cannot be set up.
VANTLE_API int apply_nv_depth_first(const char *input, APPLY_CONTEXT *context, FSM_CONTEXT *context_arg);
// One context per network in the order of application (for apply up the
// vector is reversed meanwhile and put back, on failure too). Null when a
// network cannot be bound. Owned by the caller (free_apply_context_vector).
VANTLE_API APPLY_CONTEXT_VECTOR *create_apply_context_vector(NV *nets, int direction, FSM_CONTEXT *context_arg);
VANTLE_API void free_apply_context_vector(APPLY_CONTEXT_VECTOR *vector);
// The solution callback of every network of a depth-first cascade but the
// last.
VANTLE_API void recurse_depth_1st_apply(APPLY_CONTEXT *context);

// Solution trees: states whose final mark ends a result, arcs carrying
// labels. Printing writes each result's labels (print_label with the
// escape flag) and "\n", not going below a final state: 0, or 1 after the
// warning "Error in solution tree: non final leaf state detected... ".
// Explicit stacks: any depth.
VANTLE_API int print_solution_tree(STATE *root, LAB_VECTOR *labels, FILE *stream, int escape);
VANTLE_API void free_solution_tree(STATE *root);

VANTLE_END_DECLS

#endif
