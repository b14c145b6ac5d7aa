// The tokenize program: it reads one network file, takes its first network
// as the tokenizer, runs standard input through it (input side lower,
// output side upper) and writes the output side, the token-boundary symbol
// separating the tokens.
//
// Shared by its parts: the settings, the input reader that hands out the
// tokenizer's input symbols, the output writer, the statistics and the two
// tokenizing algorithms. All of it is process-wide, like the library's
// state.
#ifndef VANTLE_TOOLS_TOKENIZE_TOKENIZE_INTERNAL_H
#define VANTLE_TOOLS_TOKENIZE_TOKENIZE_INTERNAL_H

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "calculus/match_rule.h"
#include "core/alph.h"
#include "core/label_map.h"
#include "core/parse_table.h"
#include "core/vector_state.h"

struct NETWORK;
struct NV;
struct RANGE_MAP;
struct STATE;

#define TOKENIZE_PROGRAM_VERSION "2.6.6"

constexpr uint32_t TOKENIZE_DEFAULT_NONDET_LIMIT = 20;
constexpr uint64_t TOKENIZE_DEFAULT_TOKEN_LIMIT = 10000000;

// The bytes of a label's name in the output encoding: a span of the store.
struct TOKENIZE_LABEL_TEXT {
  uint32_t offset;
  uint32_t length;  // TOKENIZE_TEXT_NOT_MADE until made
};
// The tokenizer copies the symbol that the pair ?:? reads, as the identity
// OTHER does: its output is text, where "?" would stand for nothing.
constexpr vantle::OtherPairWrites TOK_OTHER_PAIR = vantle::OtherPairWrites::kSymbolRead;
constexpr uint32_t TOKENIZE_TEXT_NOT_MADE = 0xffffffffu;

// The program's state, in one record: the settings of the command line
// (each changed by its setter), the status, the output writer and the
// networks loaded. The writer's part belongs to the writer.
struct TOKENIZE_STATE {
  // -d: alternatives allowed before the deterministic run gives up.
  uint32_t nondet_limit = TOKENIZE_DEFAULT_NONDET_LIMIT;
  bool unbuffered = false;  // -e: every written piece goes out at once
  // -m: the input symbols a token may take before its output is written;
  // a longer token stops the run (token_limit_reached).
  uint64_t token_limit = TOKENIZE_DEFAULT_TOKEN_LIMIT;
  // Program status once tokenizing ends: 1 when the input could not be
  // read to its end (a read error, a byte that ends UTF-8 input, a symbol
  // that no configuration could take).
  int status = 0;
  // The output writer: its buffer (made on first use) and the bytes it
  // holds, its stream, and once a write to that stream failed, its errno
  // (nothing more is written there and the input is not read further).
  char *output = nullptr;
  size_t output_length = 0;
  FILE *output_stream = stdout;
  bool output_lost = false;
  int output_lost_error = 0;
  // The name of each label in the output encoding, made on first use.
  std::vector<TOKENIZE_LABEL_TEXT> label_texts;
  std::string label_store;
  // The networks of the tokenizer file that stay: the tokenizer first,
  // then those that define something.
  NV *loaded_nets = nullptr;
};
extern TOKENIZE_STATE tokenize_state;

// The setters of the settings and of the status; the settings back to
// their defaults.
void set_tokenize_nondet_limit(uint32_t limit);
void set_tokenize_unbuffered(bool unbuffered);
void set_tokenize_token_limit(uint64_t limit);
void set_tokenize_status(int status);
void reset_tokenize_settings(void);

// The input reader: a buffer over a stream that counts the bytes it holds,
// so that a zero byte in the text is a byte like any other (it is skipped:
// a zero byte becomes no symbol and is not counted).
struct TOKEN_INPUT {
  int descriptor;
  PARSE_TABLE *table;
  char *data;       // capacity + 1 bytes; data[length] is always 0
  size_t capacity;
  size_t length;    // bytes held
  size_t position;  // next byte to parse
  int at_end;       // the stream gave its last byte
  int read_error;   // a read failed (reported, the status made 1): the input ends there
  int64_t zero_bytes;  // zero bytes skipped
  // Below this position a symbol is parsed without a refill.
  size_t fast_end;
  // The symbol of each byte that is a symbol by itself and starts no
  // longer one, NO_LABEL while not known. Filled as such bytes are met: a
  // byte that is a whole symbol never starts a symbol entered later, since
  // only characters that start no known symbol are entered during a run.
  uint32_t single_byte[256];
};

// Reads from the stream's descriptor; the buffer belongs to the reader.
void open_token_input(TOKEN_INPUT *input, FILE *stream, PARSE_TABLE *table);
void close_token_input(TOKEN_INPUT *input);
// The next input symbol: 0 with its id and its length in bytes; at the end
// of the input PARSE_END_OF_STRING; 1 after a read error, and once the
// output is lost (output_lost_errno), the rest of the input unread; the parser's
// status (3) for a byte that cannot start a UTF-8 character (reported by
// the parser). The output is flushed before the reader waits for input.
int parse_input_buffer_symbol(uint32_t *id, TOKEN_INPUT *input, int *length);
// The same as parse_input_buffer_symbol, a symbol that the table knows
// taken without a call while no refill is due and the output is not lost.
inline int next_input_symbol(uint32_t *id, TOKEN_INPUT *input, int *length) {
  if (input->position < input->fast_end) {
    const unsigned char *const at = reinterpret_cast<const unsigned char *>(input->data) + input->position;
    const uint32_t single = input->single_byte[*at];
    if (single != NO_LABEL) {
      *id = single;
      *length = 1;
      input->position++;
      return 0;
    }
    // A byte that is a symbol by itself is met by the reader first, which
    // enters it in single_byte.
    const CH_NODE *node = input->table->root->nodes[*at];
    if (*at != 0 && node != nullptr && node->child_count != 0 && !tokenize_state.output_lost) {
      const unsigned char *end = at;
      const uint32_t known = longest_table_symbol(input->table, at, &end);
      if (known != NO_LABEL) {
        *id = known;
        *length = static_cast<int>(end - at);
        input->position += static_cast<size_t>(end - at);
        return 0;
      }
    }
  }
  return parse_input_buffer_symbol(id, input, length);
}

// The output writer: one buffer in front of standard output, flushed
// before every exit and before the program waits for input. Each flush
// tests the stream; once a write or flush failed the output is lost:
// nothing more is written and the input reader ends the input.
void write_output_label(uint32_t id);
// Labels in turn (EPSILON writes nothing).
void write_output_labels(const uint32_t *ids, size_t count);
void write_output_bytes(const char *bytes, size_t count);
// Writing ahead: the free room of the buffer after what is written (room
// in *room, a quarter of the buffer at least), null when output is not
// buffered. Bytes put there count once output_take_ahead takes them, as
// long as output_written has not changed meanwhile (a flush empties the
// buffer).
char *output_ahead(size_t *room);
size_t output_written(void);
void output_take_ahead(size_t count);
// The byte that a label writes, or -1 when it writes none or several.
// The bytes it writes (*length of them), valid until the next label is
// met.
const char *output_text_of(uint32_t id, size_t *length);
int output_byte_of(uint32_t id);
void flush_output(void);
// The stream the writer writes to (standard output at start; null: standard
// output again).
void set_output_stream(FILE *stream);
void free_output_writer(void);
// The errno of the write that lost the output (-1 when it reported none),
// or 0 while the stream took everything (a new stream starts clean).
int output_lost_errno(void);

// A token beyond the token limit: the message, status 1.
[[noreturn]] void token_limit_reached(void);
// The count of zero bytes the reader skipped, on standard error, when
// there were any.
void report_skipped_zero_bytes(const TOKEN_INPUT *input);

// The statistics on standard error, when verbose.
void print_tokenize_statistics(time_t start, int64_t symbols, int64_t failures);

// 1 when the boundary symbol is the upper side of some pair label of the
// tokenizer; else 0 after the message.
int check_boundary_symbol(NETWORK *tokenizer, const char *boundary);
// Frees the networks of the vector from the second on that define nothing.
void free_nets_after_first(NV *nets);

// Interns a text as a symbol by the input encoding.
uint32_t intern_input_text(const char *text);
// Makes the tokenizer's input-side parse table current for the input
// encoding; compacted tokenizers get their states back first.
PARSE_TABLE *prepare_tokenizer_input(NETWORK *tokenizer);

// What a run reads in vectorized states: the range map of the input side
// and the position of each label in the destination tables.
struct TOKENIZER_VECTORS {
  RANGE_MAP *range_map = nullptr;
  const ALPH *positions = nullptr;
  uint32_t position_count = 0;
};
// Unless no_vectors, vectorizes the tokenizer (not one with a reduced label
// set or with **VECTOR_EPSILON** in its sigma); with no_vectors an
// optimized tokenizer gets its arc lists shared. A tokenizer with vectors,
// made now or by an earlier run, gets its range map.
void prepare_tokenizer_vectors(NETWORK *tokenizer, int no_vectors, TOKENIZER_VECTORS *vectors);
// The destination of a label in a vectorized state, or null.
inline STATE *vector_destination(const TOKENIZER_VECTORS &vectors, const ARC_VECTOR *vector, uint32_t label) {
  const ALPH *positions = vectors.positions;
  const uint32_t p = label < static_cast<uint32_t>(positions->len) ? positions->items[label] : NO_LABEL;
  return p < vectors.position_count ? vector->destinations[p] : nullptr;
}

// The algorithms. 0, or -1 when the tokenizer has no OTHER on its input
// side (deterministic run; the program then ends with status 1); the
// nondeterministic run exits with status 1 on its refusals.
int tokenize_det(NETWORK *tokenizer, FILE *in, FILE *out, int no_vectors, const char *boundary);
int tokenize_nondet(NETWORK *tokenizer, FILE *in, FILE *out, int no_vectors, const char *boundary);

// Ends the program with the status after flushing the output.
[[noreturn]] void tokenize_exit(int status);

#endif
