// The lookup engine: settings, network preparation and the depth-first
// search (the breadth-first one: lookup_breadth_first.h), shared by the
// lookup program and the lookup library.
//
// All state is process-wide, under the names below. LEXNETS owns the
// networks; STRATEGIES holds net vectors over them (freed with
// free_nvv_and_nvs_only). The check net of a network lives in
// LOOKUP_CHECK_NETS at the network's position in LEXNETS.
//
// Ids. An id sequence is a run of LOOKUP_ID label ids ended by
// LOOKUP_ID_END. The program builds the engine with 32-bit ids; the
// library builds the same sources with LOOKUP_SHORT_IDS defined (16-bit
// ids).
//
// Fatal errors go through error_message, which ends the program with
// status 1 through the exit hook (tests and fuzz targets install their own
// hook, which must not return).
//
// Preparation makes a read-only packed copy of each network (states as
// offsets into one array of arcs sorted by input symbol where the order of
// results allows it), which the depth-first search walks; networks must
// not change after preparation. A compacted network is uncompacted by the
// first preparation step.
//
// The depth-first search keeps its own stack (heap memory), so a long run
// of arcs that read nothing cannot overflow the machine stack. A run of
// arcs that read nothing never returns to a state met since the last arc
// that read input, so cycles of such arcs end. An output that would pass
// the end of the id buffer grows the buffer (LOOKUP_ID_SEQUENCE moves: the
// searches read it anew after every write that may grow it and after
// every result callback); only past 2^31 - 1 ids is its branch cut, with
// one warning per word.
#ifndef VANTLE_LIB_LOOKUP_LOOKUP_ENGINE_H
#define VANTLE_LIB_LOOKUP_LOOKUP_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/alph.h"

struct NETWORK;
struct NV;
struct NVV;
struct PARSE_TABLE;
struct STATE;

#ifdef LOOKUP_SHORT_IDS
typedef uint16_t LOOKUP_ID;
constexpr LOOKUP_ID LOOKUP_ID_END = 0xffff;
#else
typedef uint32_t LOOKUP_ID;
constexpr LOOKUP_ID LOOKUP_ID_END = 0xffffff;
#endif

// Bits of LOOKUP_SETTINGS.flag_bits.
constexpr uint32_t LOOKUP_FLAG_COMMENTS = 0x01;          // c
constexpr uint32_t LOOKUP_FLAG_RESULT_NET = 0x02;        // n
constexpr uint32_t LOOKUP_FLAG_CHECK_NETS = 0x04;        // k, K (and the speculative choice)
constexpr uint32_t LOOKUP_FLAG_CHECK_NETS_IN_FILE = 0x08;  // K
constexpr uint32_t LOOKUP_FLAG_VECTORIZE = 0x10;         // v
constexpr uint32_t LOOKUP_FLAG_EVALUATE = 0x20;          // e
constexpr uint32_t LOOKUP_FLAG_MULTICHAR = 0x40;         // m
constexpr uint32_t LOOKUP_FLAG_NO_INPUT_COPY = 0x80;     // x

// Values of a letter given without a number: k0 (every network), v29 (as
// the default flags), e100 words, I2000.
constexpr int32_t LOOKUP_DEFAULT_CHECK_STATES = 0;
constexpr int32_t LOOKUP_DEFAULT_VECTORIZE = 29;
constexpr int32_t LOOKUP_DEFAULT_EVALUATION_WORDS = 100;
constexpr int32_t LOOKUP_DEFAULT_BUFFER_SIZE = 2000;

struct LOOKUP_SETTINGS {
  const char *flags_text;      // the text read (argument, environment or default); not copied
  uint32_t flag_bits;          // LOOKUP_FLAG_* bits
  int32_t check_net_states;    // k#: least state count of a network that gets a check net
  int32_t vectorize_arcs;      // v#: least arc count of a state that is vectorized
  int32_t evaluation_words;    // e#: words each method of the speculative choice is timed on
  char multichar_side;         // the letter after m
  char l_separator[30];        // between the input form and the output
  char t_separator[30];        // before the first multi-character symbol of an output
  int32_t input_buffer_size;   // I#: input line, output and id buffers
};

// Result callback: the id sequence of one result (the last network's
// output, ended by LOOKUP_ID_END).
typedef void (*LOOKUP_RESULT_FN)(LOOKUP_ID *ids);
// Writer of a strategy's result network under flag n (the output part's
// path writer); null writes nothing.
typedef void (*LOOKUP_RESULT_NET_FN)(NETWORK *result);
// The exit of error_message; must not return.
typedef void (*LOOKUP_EXIT_FN)(int status);

// Algorithms of LOOKUP_ALGORITHM.
constexpr int LOOKUP_DEPTH_FIRST = 0;
constexpr int LOOKUP_BREADTH_FIRST = 1;
constexpr int LOOKUP_WORD_TO_NUMBER = 2;
constexpr int LOOKUP_COMPOSE_APPLY = 3;

extern LOOKUP_SETTINGS LOOKUP_FLAGS;
extern int LOOKUP_ALGORITHM;
// The engine's own settings, gathered in one record: read anywhere through
// lookup_engine_settings(), changed only through the setter of each one.
struct LookupEngineSettings {
  // The side the searches read their input on: 1 the lower side (the
  // program; the start value), 0 the upper side (generation). Range maps,
  // check nets, input sigmas and the id tables of the searches follow it;
  // set it before the networks are prepared (set_lookup_input_side).
  int input_side = 1;
  // Results as id sequences rather than text (set_lookup_id_output).
  bool id_output = false;
  // Receives each result network (flag n), or null (set_lookup_result_net_writer).
  LOOKUP_RESULT_NET_FN write_result_net_fn = nullptr;
};
namespace lookup_detail {
extern LookupEngineSettings engine_settings;
}
inline const LookupEngineSettings &lookup_engine_settings() { return lookup_detail::engine_settings; }
void set_lookup_id_output(bool on);
void set_lookup_result_net_writer(LOOKUP_RESULT_NET_FN writer);
// Back to the start values (the networks' preparation is undone apart).
void reset_lookup_engine_settings(void);
extern NV *LEXNETS;
extern NVV *STRATEGIES;
extern NV *LOOKUP_CHECK_NETS;          // check net of each network of LEXNETS, or null slots
extern int READING_SCRIPT;
extern int READING_INPUT;
extern int64_t CUR_LINE_NUM;
extern PARSE_TABLE *LOOKUP_PARSE_TABLE;
extern ALPH *LOOKUP_ID_TABLE;
extern char *LOOKUP_INPUT_WORD;        // the word being looked up (input_buffer_size bytes)
extern LOOKUP_ID *LOOKUP_ID_SEQUENCE;  // (I + 1) x (networks + 1) ids
extern int32_t LOOKUP_ID_SEQUENCE_SIZE;
// Ids past LOOKUP_ID_SEQUENCE_SIZE that the sequence holds too, defined
// and of no use: the result writer reads sixteen ids at a time from any
// place of the sequence.
constexpr int32_t kLookupIdSlack = 16;
extern NETWORK *LOOKUP_RESULT;         // result network (flag n), the found marker, or null
extern NETWORK *const LOOKUP_FOUND_MARKER;
extern LOOKUP_RESULT_FN LOOKUP_print_result_fn;
extern int64_t *SUCCESS_COUNT;         // per strategy
extern int64_t NUM_WORDS_TOTAL;
extern int64_t NUM_WORDS_NOT_FOUND;
extern FILE *LOOKUP_OUTPUT_FILE;       // results and not-found lines; standard output when null
// The stream every writer of results and not-found lines writes to (and
// flushes): LOOKUP_OUTPUT_FILE, or standard output while it is null.
inline FILE *lookup_output_stream(void) { return LOOKUP_OUTPUT_FILE != nullptr ? LOOKUP_OUTPUT_FILE : stdout; }
// Writes bytes on that stream. With GNU's C library they go straight into
// the stream's buffer while they fit there, as putc_unlocked puts one byte
// (the room's end stands at or before the next byte of a stream written by
// lines or unbuffered: such streams, a full buffer and other libraries go
// through fwrite).
// Copies count bytes as memcpy does (the ranges apart), a short run in a
// few moves of its own.
inline void lookup_copy_bytes(char *to, const char *from, size_t count) {
  uint64_t a, b;
  if (count - 8 <= 8) {  // 8 to 16 bytes: two words that may overlap
    memcpy(&a, from, 8);
    memcpy(&b, from + count - 8, 8);
    memcpy(to, &a, 8);
    memcpy(to + count - 8, &b, 8);
    return;
  }
  if (count - 4 <= 3) {  // 4 to 7 bytes
    uint32_t c, d;
    memcpy(&c, from, 4);
    memcpy(&d, from + count - 4, 4);
    memcpy(to, &c, 4);
    memcpy(to + count - 4, &d, 4);
    return;
  }
  if (count - 17 <= 15) {  // 17 to 32 bytes: four words
    for (size_t i = 0; i < 16; i += 8) {
      memcpy(&a, from + i, 8);
      memcpy(&b, from + count - 16 + i, 8);
      memcpy(to + i, &a, 8);
      memcpy(to + count - 16 + i, &b, 8);
    }
    return;
  }
  memcpy(to, from, count);
}

inline void lookup_write_bytes(const char *bytes, size_t count) {
  FILE *out = lookup_output_stream();
#if defined(__GLIBC__)
  char *at = out->_IO_write_ptr;
  if (at != nullptr && out->_IO_write_end - at >= static_cast<ptrdiff_t>(count)) {
    lookup_copy_bytes(at, bytes, count);
    out->_IO_write_ptr = at + count;
    return;
  }
#endif
  fwrite_unlocked(bytes, 1, count, out);
}

// Messages.
// Fatal: "ERROR in 'LOOKUP'", the script or input line while reading one,
// " :\n", the message and "\n" on standard error, then the exit hook with 1.
[[noreturn]] void error_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The message on standard error, flushed.
void work_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Installs the exit of error_message (null: exit); returns the previous.
LOOKUP_EXIT_FN set_lookup_exit_hook(LOOKUP_EXIT_FN hook);

// Settings.
// Reads LOOKUP_FLAGS from the value of the first -flags that the command
// line reads as an option (lookup_options.h), else from the environment's
// LOOKUP_FLAGS, else from "cKv29".
void set_lookup_flags(int argc, char **argv);
void set_flag_separator(char *text, char letter, char *field);

// Preparation (call in this order; see lookup_prepare.cc).
void CHK_make_all_check_nets(void);
// Sets the input side (non-zero: lower); check nets and input sigmas
// made for the other side are made again for this one.
void set_lookup_input_side(int side);
void CHK_free_all_check_nets(void);
void vectorize_all_networks(void);
void make_range_map_for_every_net(void);
// The EPSILON range of the network's range map for the side (1 lower, 0
// upper) also lists the labels that read nothing on that side: *ALTCHAIN*
// and flag diacritics. Nothing for a network without arc vectors.
void recode_eps_range_map(NETWORK *net, int side);
// The input conversion: a parse table for multi-character symbols, on the
// side flag m names (i: i_side, the input side), else the id table of
// single characters. The first form reads "i" as the input side.
void make_id_vector_or_parse_table(void);
void make_id_vector_or_parse_table(int i_side);
PARSE_TABLE *make_multichar_parse_table(int side);
int longest_symbol_length(const ALPH *labels, int side);
ALPH *make_common_label_alph(NV *nets);
// The input and id buffers for LOOKUP_FLAGS' buffer size and LEXNETS,
// (I + 1) x (networks + 1) ids counted in 64 bits. A size below 1, more
// than 2^31 - 1 ids, or buffers that cannot be had are refused through
// error_message.
void alloc_lookup_buffers(void);
// Makes LOOKUP_ID_SEQUENCE hold an id at position (its contents kept; it
// may move); false when it cannot (no buffer, or 2^31 - 1 ids or more).
bool grow_id_sequence(int64_t position);
// The success counts, one per strategy.
void alloc_success_count(void);
// Releases everything the engine made (not LEXNETS and STRATEGIES).
void free_lookup_engine(void);

// Word conversion into LOOKUP_ID_SEQUENCE: 0, or the parser's error code.
// Symbols are read as apply reads a string (longest match; '0' and '%'
// are ordinary characters), so every algorithm reads a word as apply does.
int convert_string_to_id_seq(const char *word, LOOKUP_ID *ids);
int convert_string_with_parse_table(const char *word, LOOKUP_ID *ids);
// Per byte, the id of the symbol that the conversion reads from that byte
// alone, whatever follows it, or `none` for a byte that is no symbol of
// its own or may start a longer one; the same (or null: none) per UTF-8
// character of two bytes, at ((lead & 0x1f) << 6) | (second & 0x3f). A
// word of such bytes and characters converts to their ids, one each.
// Null when there are no such tables; they hold while no word is
// converted.
struct LookupByteIds {
  const uint32_t *ids;
  const uint32_t *pairs;
  uint32_t none;
  uint64_t generation;  // changes whenever the tables may have
};
const LookupByteIds *lookup_byte_ids(void);

// Depth-first lookup.
void lookup_input_and_write_result_quarrin(void);
NETWORK *lookup_strategy_depth_first(NV *strategy);
// As lookup_input_and_write_result_quarrin, for the word `line` (length
// bytes, a zero byte after them) not yet converted, when one strategy of
// one network read straight into its copy reads it one byte or two-byte
// character a symbol (lookup_byte_ids): the word walked as it is
// converted. False, with nothing done, for any other word or setting (the
// word is to be converted and looked up as usual).
bool lookup_text_and_write_result_quarrin(const char *line, size_t length);
// The depth-first search of one strategy from a state of network index:
// the input read from LOOKUP_ID_SEQUENCE[src] (up to its end id), the
// output written from LOOKUP_ID_SEQUENCE[dst]; the flag registers are used
// as they are. Returns the results handed to LOOKUP_print_result_fn.
int64_t apply_id_seq_to_nv_simple(int32_t src, int32_t dst, NV *nets, int32_t index, STATE *state);
void write_result_to_net(LOOKUP_ID *ids);
// Called by a result writer that wrote a result (without flag n).
inline void lookup_note_result(void) { LOOKUP_RESULT = LOOKUP_FOUND_MARKER; }

#endif
