/* probinw: the lookup engine as a shared library (C interface).
 *
 * The application calls vantlew's initialize_vantle first (declared below,
 * with the release at the end; link with -lprobinw -lvantlew, which
 * `pkg-config --libs probinw` gives): the library has no start-up of its own, nothing runs when it is loaded and every exported
 * global below is zero then (LK_OUT_CHAIN_DEPTH 0: breadth-first output
 * chains are not shared). All state is process-wide; use one thread.
 *
 * Ownership: networks, strategies, tables, buffers and heaps that the
 * library makes are freed only by its free functions (free_in_out_buffers,
 * free_success_count, reclaim_alt_alg_memory, free_lower_sigmas_all_networks,
 * CHK_free_all_check_nets, free_all_networks). The application owns the
 * FILE streams it stores (LOOKUP_OUTPUT_FILE, LOOKUP_INPUT_FILE, TEMP_FILES).
 *
 * Writers: text goes to LOOKUP_OUTPUT_FILE (standard output while it is
 * null), through the stream's buffer. write_tagged_line and the
 * lookup_input_and_write_result_* drivers return 0, or -1 when that stream
 * is in error after the call (its error indicator is set: a write failed
 * and text was lost; errno was set by the failed write). A write that only
 * fails when the buffer is flushed shows in the call that flushed it, so
 * the application stops at the first -1 and, at the end, tests its own
 * fflush and fclose of the stream. apply_id_seq_to_nv_simple and
 * apply_input_seq_to_nv_oskrin return -1 instead of 1 when something was
 * found and the stream is in error afterwards.
 *
 * error_message, and running out of memory, end the process with status 1
 * after "ERROR in 'LOOKUP'", " at script line N" or " at input line N"
 * (while READING_SCRIPT or READING_INPUT is set), " :", the message.
 *
 * Ids are 16 bits wide: an id sequence ends with 0xffff. Networks with a
 * label id of 0xffff or more are refused (error_message) by
 * select_match_tables, make_range_map_for_every_net and
 * make_id_vector_or_parse_table.
 *
 * Sides: make_range_map_for_every_net (side, no_recode) chooses the side
 * the searches read their input on (non-zero: lower, looking up; zero:
 * upper, generating); check nets and input sigmas made before are made
 * again for that side. select_match_tables and
 * make_id_vector_or_parse_table take the same side (for the latter it is
 * the side flag m's letter i stands for). With no_recode set the EPSILON
 * ranges are left as made: the application calls recode_eps_range_map
 * (net, side) for the networks the depth-first search is to run on.
 * Compose-apply and word-to-number do not depend on the side.
 *
 * Call order (as probinw(3) gives it): initialize_vantle;
 * set_lookup_flags; networks and strategies (get_networks and
 * get_strategies from TEMP_FILES and TEMP_DATA, or LEXNETS and STRATEGIES
 * filled by the application); CHK_make_all_check_nets (flag k),
 * vectorize_all_networks (flag v; it vectorizes the check nets too),
 * make_range_map_for_every_net, select_result_function,
 * select_match_tables, make_id_vector_or_parse_table, alloc_success_count,
 * alloc_in_out_buffers, make_lower_sigmas_all_networks; for the
 * compose-apply driver also init_compose_apply_for_lookup, which fills
 * STRATEGIES_APPLY_CONTEXT (without it that driver finds nothing for any
 * word, silently); per line lookup_read_line, line_is_empty,
 * line_contains_tags + write_tagged_line, else the word into
 * LOOKUP_INPUT_WORD, convert_string_to_id_seq and on 0 a
 * lookup_input_and_write_result_* driver, then the line that ends the
 * word's answer; then the free functions. The library writes no "+?" line
 * for a word that convert_string_to_id_seq refuses, nor from the
 * compose-apply driver for a word without a result: the application
 * writes its own where the lookup program writes one (the other drivers
 * write it for a converted word without a result).
 * Breadth-first set-up: allocate_alt_alg_memory, then init_strats_contr, or
 * its two steps: init_strats_contr_memory (count) and
 * init_strat_control_strategy for each index (a record filled already is
 * kept). Per converted word, either the driver
 * lookup_input_and_write_result_oskrin, or apply_input_seq_to_nv_oskrin for
 * one strategy after another until one returns non-zero: each call takes
 * the word as a new input (no reset_strat_control is needed before it),
 * and for a word that no strategy finds the application writes its own
 * "+?" line. */
#ifndef PROBINW_H
#define PROBINW_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NV PROBINW_NV;
typedef struct NVV PROBINW_NVV;
typedef struct NETWORK PROBINW_NETWORK;
typedef struct STATE PROBINW_STATE;
typedef struct HEAP PROBINW_HEAP;
typedef struct ALPH PROBINW_ALPH;
typedef struct PARSE_TABLE PROBINW_PARSE_TABLE;

/* Net vectors as the core lays them out: LEXNETS holds every network and
 * STRATEGIES one vector per strategy (strategy i is STRATEGIES->nvs[i], to
 * be passed to init_strat_control_strategy and reset_strat_control). */
#ifndef VANTLE_NV_RECORDS
#define VANTLE_NV_RECORDS
struct NV {
  int32_t len;
  PROBINW_NETWORK **nets;
};
struct NVV {
  int32_t len;
  PROBINW_NV **nvs;
};
#endif

/* Bits of LOOKUP_SETTINGS.flag_bits. */
#define PROBINW_FLAG_COMMENTS 0x01u
#define PROBINW_FLAG_RESULT_NET 0x02u
#define PROBINW_FLAG_CHECK_NETS 0x04u
#define PROBINW_FLAG_CHECK_NETS_IN_FILE 0x08u
#define PROBINW_FLAG_VECTORIZE 0x10u
#define PROBINW_FLAG_EVALUATE 0x20u
#define PROBINW_FLAG_MULTICHAR 0x40u
#define PROBINW_FLAG_NO_INPUT_COPY 0x80u

typedef struct LOOKUP_SETTINGS {
  const char *flags_text;
  uint32_t flag_bits;
  int32_t check_net_states;
  int32_t vectorize_arcs;
  int32_t evaluation_words;
  char multichar_side;
  char l_separator[30];
  char t_separator[30];
  int32_t input_buffer_size;
} LOOKUP_SETTINGS;

typedef struct SCRIPT_TEMP_FILES {
  FILE *symbols;
  FILE *names;      /* one network file name a line */
  FILE *strategies; /* 32-bit network indices, -1 after each strategy */
} SCRIPT_TEMP_FILES;

typedef struct SCRIPT_TEMP_DATA {
  int32_t file_count;
  int64_t symbol_chars;
  int32_t strategy_count;
  int32_t longest_strategy;
} SCRIPT_TEMP_DATA;

typedef struct SCRIPT_HASH_ENTRY {
  const char *symbol;
  struct SCRIPT_HASH_ENTRY *next;
} SCRIPT_HASH_ENTRY;

typedef struct SCRIPT_SYMBOL_TABLE {
  int32_t count;
  char **symbols;
  SCRIPT_HASH_ENTRY *entries;
  int64_t buffer_size;
  char *buffer;
  int32_t bucket_count;
  SCRIPT_HASH_ENTRY **buckets;
} SCRIPT_SYMBOL_TABLE;

typedef struct NET_LOWER_SIGMA {
  PROBINW_ALPH *sigma;
  PROBINW_NETWORK *net;
} NET_LOWER_SIGMA;

/* The breadth-first control record of one strategy (STRATS_CONTROL holds
 * STR_NO of them): its network count, the strategy (null: not filled yet)
 * and the library's per-network records. */
typedef struct PROBINW_STRAT_CONTROL {
  int32_t count;
  PROBINW_NV *nv;
  void *nets;
} PROBINW_STRAT_CONTROL;

typedef struct METHOD_EVALUATION {
  long words;
  long ticks_without;
  long ticks_with;
  int32_t method;
} METHOD_EVALUATION;

/* Data. */
extern LOOKUP_SETTINGS LOOKUP_FLAGS;
extern PROBINW_NV *LEXNETS;
extern PROBINW_NVV *STRATEGIES;
extern void *STRATEGIES_APPLY_CONTEXT;
extern char *LOOKUP_INPUT_WORD;     /* I + 1 bytes */
extern char *LOOKUP_OUTPUT_BUFFER;  /* I + 1 bytes as made; it grows (and
                                       moves) to hold a long result: read
                                       the variable anew after a lookup */
/* The id buffer: (I + 1) x (networks + 1) ids as made; the depth-first
 * search grows (and moves) it for a long output, so read both anew after
 * a lookup and in a result function. */
extern uint16_t *LOOKUP_ID_SEQUENCE;
extern long ID_SEQUENCE_LENGTH;
extern PROBINW_PARSE_TABLE *LOOKUP_PARSE_TABLE;
extern PROBINW_ALPH *LOOKUP_ID_TABLE;
extern uint16_t *LOOKUP_INPUT_MATCH;
extern uint16_t *LOOKUP_OUTPUT_MATCH;
extern void (*LOOKUP_print_result_fn)(uint16_t *ids);
extern PROBINW_NETWORK *LOOKUP_RESULT;
extern FILE *LOOKUP_OUTPUT_FILE;
extern FILE *LOOKUP_INPUT_FILE;
extern int64_t LOOKUP_SECONDS;
extern int64_t *SUCCESS_COUNT;
extern int64_t NUM_WORDS_TOTAL;
extern int64_t NUM_WORDS_NOT_FOUND;
extern int64_t CUR_LINE_NUM;
extern int READING_SCRIPT;
extern int READING_INPUT;
extern NET_LOWER_SIGMA *LOWER_SIGMAS_LEXNETS;
extern long NET_FILES;
extern PROBINW_HEAP *LK_CONFIG_HEAP;
extern PROBINW_HEAP *LK_OUT_CELL_HEAP;
extern uint32_t LK_OUT_CHAIN_DEPTH;
extern PROBINW_STRAT_CONTROL *STRATS_CONTROL;
extern int32_t STR_NO;
extern SCRIPT_SYMBOL_TABLE SYMBOL;
extern SCRIPT_TEMP_DATA TEMP_DATA;
extern SCRIPT_TEMP_FILES TEMP_FILES;
extern METHOD_EVALUATION EVALUATE;
extern uint32_t LOOKUP_CHAR_TABLE;
extern uint32_t LOOKUP_CHAR_VECT;
extern uint32_t NORM_ID_SEQUENCE;

/* Data of vantlew, which the library is linked against: the label ids
 * EPSILON (0), OTHER (1) and ALTCHAIN_SYMBOL (2), and the current label
 * map's match tables, id -> lower-side id and id -> upper-side id (null
 * while no label map is current; they move when update_match_tables grows
 * them or another label map becomes current, so read them anew). C++
 * has the ids as constants, the ones the core's label map header gives
 * under the same guard, so that either header may come first and no unit
 * defines the data. */
#ifndef VANTLE_CORE_LABEL_MAP_H
extern uint32_t *LOWER_MATCH;
extern uint32_t *UPPER_MATCH;
#endif
#ifndef VANTLE_BUILTIN_LABEL_IDS
#define VANTLE_BUILTIN_LABEL_IDS
#ifdef __cplusplus
constexpr uint32_t EPSILON = 0;
constexpr uint32_t OTHER = 1;
constexpr uint32_t ALTCHAIN_SYMBOL = 2;
#else
extern const uint32_t EPSILON;
extern const uint32_t OTHER;
extern const uint32_t ALTCHAIN_SYMBOL;
#endif
#endif

/* vantlew's start-up and release. initialize_vantle comes before every
 * other call and returns the library's context; after the free functions
 * below, free_library_memory frees everything vantlew made and
 * free_global_context (that context) its context. */
struct FSM_CONTEXT;
struct FSM_CONTEXT *initialize_vantle(void);
void free_library_memory(void);
void free_global_context(struct FSM_CONTEXT *context);
/* Writes the name of a label id (the ids of a result's sequence) on the
 * stream (standard output when it is null) and returns the bytes written;
 * with escape, a one-character name that is a blank, 0, ?, % or a control
 * character is written quoted. */
int print_label(uint32_t id, FILE *stream, int escape);

/* Functions. */
void set_lookup_flags(int argc, char **argv);
void alloc_symbol_table(long symbols, long chars);
void free_symbol_table(void);
void get_networks(void);
void get_strategies(void);
void vectorize_all_networks(void);
void CHK_make_all_check_nets(PROBINW_NV *nets);
void CHK_free_all_check_nets(PROBINW_NV *nets);
void make_lower_sigmas_all_networks(void);
void free_lower_sigmas_all_networks(void);
void make_range_map_for_every_net(int side, int no_recode);
void recode_eps_range_map(PROBINW_NETWORK *net, int side);
void select_result_function(void);
void select_match_tables(int side);
void make_id_vector_or_parse_table(int side);
void alloc_success_count(void);
void free_success_count(void);
void alloc_in_out_buffers(void);
void free_in_out_buffers(void);
void allocate_alt_alg_memory(int on, uint16_t *buffer, void (*callback)(uint16_t *ids));
void init_alt_alg_memory(void);
/* on: each breadth-first result goes as an id sequence (ended by 0xffff)
 * into buffer and then to callback with buffer as its argument; a null
 * buffer stands for LOOKUP_OUTPUT_BUFFER, which grows to hold the whole
 * result; an application's buffer must hold I + 1 ids (I: LOOKUP_FLAGS'
 * input buffer size), and a longer result is cut to fit it, with a
 * warning. A null callback writes each result
 * as label names on a line of LOOKUP_OUTPUT_FILE. off: results are written
 * as text, as the lookup program writes them. */
void alt_alg_set_buffer_and_function(int on, uint16_t *buffer, void (*callback)(uint16_t *ids));
void init_strats_contr(void);
void init_strats_contr_memory(unsigned long count);
void init_strat_control_strategy(unsigned long index, PROBINW_NV *strategy, long length);
void reset_strat_control(unsigned long index, PROBINW_NV *strategy);
/* Looks up the converted word in LOOKUP_ID_SEQUENCE with one strategy (one
 * of STRATEGIES, or of the control records), as a new input: 1 when the
 * strategy gave results (written through the breadth-first writer), 0
 * when not (also for a null strategy); -1: found, and the output stream is
 * in error. A strategy in neither place is refused (error_message). */
int apply_input_seq_to_nv_oskrin(PROBINW_NV *strategy);
void reclaim_alt_alg_memory(void);
void free_alt_alg_memory(void);
void free_strats_control(void);
void *init_compose_apply_for_lookup(void);
char *lookup_read_line(char *buffer, int size, FILE *file);
int line_is_empty(const char *line);
int line_contains_tags(const char *line);
/* The writers return 0, or -1 when the output stream is in error (see
 * Writers above). */
int write_tagged_line(const char *line);
int convert_string_to_id_seq(const char *word, uint16_t *ids);
int lookup_input_and_write_result_quarrin(void);
int lookup_input_and_write_result_oskrin(void);
int lookup_input_and_write_result_word_to_number(void);
int lookup_input_and_write_result_compose_apply(void);
/* The depth-first search of nets from state (null: the start state) of
 * network index; input and output are places in LOOKUP_ID_SEQUENCE (the
 * converted word, and a place after its end id). 1 when a result was
 * written through the result function (-1 when, besides, the output
 * stream is in error afterwards: see Writers above); 0 when none. It may
 * be called from a result function: the search under way goes on when
 * this one ends. */
int apply_id_seq_to_nv_simple(uint16_t *input, uint16_t *output, PROBINW_NV *nets, int index, PROBINW_STATE *state);
void print_success_count(void);
void free_all_networks(void);
void error_message(const char *format, ...);
void work_message(const char *format, ...);
void *mem_alloc(long size);
long tokenize_line(char *line, char **tokens, const char *separators);

#ifdef __cplusplus
}
#endif

#endif
