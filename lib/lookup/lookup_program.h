// The parts of the lookup program that probinw shares: the lookup scripts
// and lexicon files that give it networks and strategies, the per-line
// loop over its input, the text of its results and its statistics. The
// program's command line and start-up are tools/lookup/lookup_main.h.
//
// The program's state is process-wide like the engine's (lookup_engine.h).
// Everything written to LOOKUP_OUTPUT_FILE (result lines, the "+?" lines
// of unknown words, pre-tagged lines and the empty line after each word)
// goes through that one stream in input order; error_message flushes it
// before it writes its text, so nothing already looked up is lost when a
// fatal error ends the program.
#ifndef VANTLE_LIB_LOOKUP_LOOKUP_PROGRAM_H
#define VANTLE_LIB_LOOKUP_LOOKUP_PROGRAM_H

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "lib/lookup/lookup_engine.h"

struct STATE;
struct NETWORK;

#define LOOKUP_PROGRAM_VERSION "2.5.19"

extern int LOOKUP_IMMEDIATE_OUTPUT;
extern FILE *LOOKUP_INPUT_FILE;
// The text of one result: input buffer size + 1 bytes as made, grown (and
// moved) by the result writers when a result's text needs more.
extern char *LOOKUP_OUTPUT_BUFFER;
extern int64_t LOOKUP_SECONDS;
// When set, the network files read (lookup_networks_from_stream) give the
// records that qualify straight as narrow copies (the lookup program sets
// it for a depth-first run without check nets or result networks).
extern bool LOOKUP_READ_NARROW;

// Input loop. 0 after the end of the input; 1 when a line that is too
// long (flag I) stopped the reading (reported on standard error with its
// line number), or a read failed ("lookup: Read error on 'standard
// input': CAUSE." on standard error). A line with a zero byte, and a pre-tagged line of an even
// number of tokens, are reported with their line numbers and get the
// "+?" line of an unknown word; the loop goes on. Reading also stops, with
// 0, after the word whose output found LOOKUP_OUTPUT_FILE in error (its
// error indicator set: a write failed); the caller tests the stream.
int lookup_input_lines(void);
void write_tagged_line(const char *line);
// Splits text in place at the separator characters; *tokens gets the
// token starts (as many as there are: the array grows, and stays valid
// until the next call). The count.
int64_t tokenize_line(char *text, const char *separators, char ***tokens);

// Speculative choice between lookup without and with check nets (flag e),
// one step per word. The clock is the processor clock unless a test sets
// another (null: the processor clock again); it returns ticks.
typedef int64_t (*LOOKUP_CLOCK_FN)(void);
LOOKUP_CLOCK_FN set_lookup_clock(LOOKUP_CLOCK_FN clock);
void evaluate_lookup_methods(void);
void reset_lookup_evaluation(void);

// The word-to-number algorithm (-a 3) for LOOKUP_INPUT_WORD.
void lookup_input_and_write_result_word_to_number(void);
// The compose-apply algorithm (-a 4): the apply contexts of every strategy
// (made after the networks are prepared, released with the rest), and the
// driver for the id sequence of the word.
void init_compose_apply_for_lookup(void);
void free_compose_apply_for_lookup(void);
void lookup_input_and_write_result_compose_apply(void);

// Result text.
void write_result_text(LOOKUP_ID *ids);
// Whether the text write_result_text writes for the id is the count bytes
// at `bytes`.
bool lookup_id_named(uint32_t id, const char *bytes, size_t count);
// The result line of write_result_text for a result whose text is the
// word looked up (length bytes): the word, the separator, the word.
void write_word_as_result(const char *word, size_t length);
// The result line of write_result_text for the ids of the word looked up
// (length bytes, each symbol the text of its bytes) followed by those of
// `tail` (up to the end id), straight into the stream's buffer; false,
// nothing written, where it may not fit there or the general writer is to
// write it (see write_result_text).
bool write_word_with_tail(const char *word, size_t length, const LOOKUP_ID *tail);
// Test switch: when off, every result line and every line of a word not
// found goes through the general writer (text built in
// LOOKUP_OUTPUT_BUFFER, written in pieces) instead of straight into the
// stream's buffer; the same bytes either way.
void lookup_write_direct(bool on);
// Counts since the start of the lines written straight into the stream's
// buffer: result lines of write_result_text, and lines of words not found
// or not looked up.
struct LookupDirectWrites {
  uint64_t results;
  uint64_t unknown;
};
LookupDirectWrites lookup_direct_writes(void);
// A breadth-first result: as write_result_text, an unresolved OTHER as "?".
void write_alt_alg_result_text(LOOKUP_ID *ids);
// Appends the name of one label to the output buffer, after the T
// separator when tsep is set and the name has more than one character;
// 1 when it has more than one character (characters, not bytes, so that
// both encodings give the same lines).
int append_output_label(int64_t position, uint32_t id, int64_t *new_position, int tsep);
void write_result_line(int64_t position);
void write_result_net_paths(STATE *state, int64_t position, int tsep);
// The writer of a result network (flag n): its paths from the start state.
void write_result_net(NETWORK *result);

// Buffers and counters. alloc_in_out_buffers refuses (error_message) an
// input buffer size below 1 and one whose buffers cannot be had.
void alloc_in_out_buffers(void);
// Makes LOOKUP_OUTPUT_BUFFER hold at least end + 1 bytes, its contents
// kept (it may move).
void reserve_output(int64_t end);
// Frees LOOKUP_OUTPUT_BUFFER (every free of it goes through here).
void free_output_buffer(void);
void print_success_count(void);
// Releases the buffers and tables of this part.
void free_output_tables(void);

// Scripts and lexicon files.
struct SCRIPT_TEMP_FILES {
  FILE *symbols;     // one symbol a line
  FILE *names;       // one network file name a line
  FILE *strategies;  // 4-byte network indices, -1 after each strategy
};
struct SCRIPT_TEMP_DATA {
  int32_t file_count;
  int64_t symbol_chars;  // characters of all symbols, each with one more for its end
  int32_t strategy_count;
  int32_t longest_strategy;
};
struct SCRIPT_HASH_ENTRY {
  const char *symbol;
  SCRIPT_HASH_ENTRY *next;
};
struct SCRIPT_SYMBOL_TABLE {
  int32_t count;
  char **symbols;
  SCRIPT_HASH_ENTRY *entries;
  int64_t buffer_size;
  char *buffer;
  int32_t bucket_count;
  SCRIPT_HASH_ENTRY **buckets;
};
extern SCRIPT_TEMP_FILES TEMP_FILES;
extern SCRIPT_TEMP_DATA TEMP_DATA;
extern SCRIPT_SYMBOL_TABLE SYMBOL;

void read_lookup_script(const char *option, const char *value);
// The path of a script option's value (vantle_malloc).
char *make_script_path(const char *option, const char *value);
char *make_language_script_path(const char *language);
int get_language_id(const char *language);
const char *get_script_name_from_environment(int id);
const char *get_script_name_from_default(int id);
void read_script_file_section(FILE *script);
void read_script_symbols(void);
void read_script_strategies(FILE *script);
void alloc_symbol_table(int32_t count, int64_t chars);
void free_symbol_table(void);
uint32_t script_symbol_hash(const char *symbol);
void hash_script_symbols(void);
int32_t find_script_symbol(const char *symbol);
void get_networks(void);
// The first network of a script's file (and its check net with flag K);
// alone: every strategy names it alone, so that it may be read straight
// into the packed form.
NETWORK *read_network_and_check_net(FILE *file, int32_t index, bool alone);
void get_strategies(void);
void read_lexicon_file(const char *path);
// Closes the temporary files (already unlinked), the script and the
// network files of a script still open, and frees the symbol table.
void close_script_temp_files(void);

#endif
