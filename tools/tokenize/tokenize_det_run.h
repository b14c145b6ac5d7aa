// The deterministic tokenizer's run: the record that its parts share
// (tokenize_det.cc, the configurations and the general step;
// tokenize_det_walk.cc, the lone configuration's walk through step and
// byte tables), its cells and tables, and the lookups every step makes.
// One run at a time: tokenize_det owns the record and points
// det_tokenizer::run at it while it runs.
#ifndef VANTLE_TOOLS_TOKENIZE_TOKENIZE_DET_RUN_H
#define VANTLE_TOOLS_TOKENIZE_TOKENIZE_DET_RUN_H

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/apply_tables.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/network.h"
#include "tools/tokenize/tokenize_arcs.h"
#include "tools/tokenize/tokenize_internal.h"
#include "tools/tokenize/tokenize_pool.h"

namespace det_tokenizer {

constexpr uint32_t kNoRun = 0xffffffffu;

// A cell holds one label, or (run is not kNoRun) the labels of a run of
// the run store, oldest first.
struct TOK_OUT_CELL {
  uint32_t label;
  uint32_t refs;          // configurations starting here plus newer cells whose next this is
  TOK_OUT_CELL *next;     // the older cell
  uint32_t run;           // its run in the store, or kNoRun
  uint8_t has_boundary;   // this cell or an older one holds the boundary symbol
};

// Label ids in a block that realloc grows (a large block grows by
// remapping its pages, without a copy).
struct TOK_RUN {
  uint32_t *ids = nullptr;
  size_t count = 0;
  size_t capacity = 0;
  bool has_boundary = false;  // some label is the boundary symbol
};

struct TOK_CONFIG {
  STATE *state;
  TOK_OUT_CELL *chain;    // newest cell of the pending output, null for none
  FLAG_REGISTER *flags;   // owned copy, null when flags are not obeyed
  TOK_CONFIG *next;
};

// Configurations that one step may insert by arcs that read nothing before
// the run is judged to be looping.
constexpr int64_t kSilentMovesPerState = 64;

struct TOK_STATE {
  uint32_t first;  // its packed arcs (a list state)
  uint32_t count;
  uint32_t table;  // its step table in the store, kNoTable before the first visit
  uint32_t bytes;  // its byte table, kNoTable before the first visit, kNoRoom for none
  bool quiet;      // no move that reads nothing (obeyed flags included)
};

// The single move of a quiet state for a class of symbols: destination
// (null: no move or several) and output (kCopySymbol: the symbol read).
struct TOK_STEP {
  STATE *destination;
  uint32_t out;
  uint32_t destination_number;
};

constexpr uint32_t kNoTable = 0xffffffffu;
constexpr uint32_t kNoRoom = 0xfffffffeu;
constexpr uint32_t kCopySymbol = 0xfffffffeu;
// A symbol of no class: outside the input alphabet and on no arc.
constexpr uint32_t kUnknownSymbol = 0xfffffeu;
// Step-table entries all states together may take.
constexpr size_t kStepBudget = size_t{1} << 18;

// Byte tables: for a state with a step table, the move of a lone
// configuration for each byte of the input that is a symbol by itself,
// packed in one word: the byte it writes (bits 0-7), whether it writes
// one (kByteWrites; else it writes nothing), whether that is the boundary
// symbol, and the offset of the destination's byte table (from bit
// kByteShift). A move that writes several bytes or a label no other byte
// stands for, that has no destination with a step table, or of a byte not
// yet met as a symbol is left to the step by symbols (kByteLeave; with
// kByteUnfilled it is looked at again). A byte that starts symbols of
// several bytes (the lead byte of a UTF-8 character, the first of a
// multicharacter symbol) is marked kByteLeave | kByteSymbol: the walk
// takes the longest symbol there through the parse table and the state's
// step table, its output logged by its place among the bytes put ahead.
// The tables take at most kByteTables * 256 words, whatever the text.
constexpr uint32_t kByteWrites = 1u << 8;
constexpr uint32_t kByteBoundary = 1u << 9;
constexpr uint32_t kByteLeave = 1u << 10;
constexpr uint32_t kByteUnfilled = 1u << 11;
constexpr uint32_t kByteSymbol = 1u << 12;
constexpr int kByteShift = 13;
constexpr uint32_t kByteTables = 512;

// A label that a walk put ahead for a symbol of several bytes: where its
// bytes start among those put, how many, the label.
struct TOK_LOGGED {
  uint32_t at;
  uint32_t length;
  uint32_t label;
};

struct DetRun {
  NETWORK *net = nullptr;
  uint32_t boundary = NO_LABEL;
  uint32_t fail_token = NO_LABEL;
  std::vector<uint8_t> in_alphabet;  // membership by symbol id
  bool obey_flags = false;
  bool lower_flags = false;
  // Vectorized states: the range map and the position of each label.
  TOKENIZER_VECTORS vectors;
  // Reduced label sets: the lower-side match table.
  MATCH_TABLE *match = nullptr;
  TokLabelSides sides;
  TOK_PACKED_ARCS packed;         // the packed arcs of the list states
  std::vector<TOK_STATE> states;  // by state number
  // Symbol classes: every symbol of the input alphabet or read by an arc
  // is a class of its own; all others, which only OTHER takes, are class 0.
  std::vector<uint32_t> symbol_class;   // by symbol id
  std::vector<uint32_t> class_symbols;  // by class: its symbol
  std::vector<TOK_STEP> steps;          // the step tables, each at its state's offset
  std::vector<uint32_t> byte_moves;     // the byte tables, 256 words each
  std::vector<STATE *> byte_states;     // by byte table: its state
  std::vector<uint32_t> byte_steps;     // by byte table: its state's step table in the store
  // Beside each byte table, by byte: 1 when its move, filled, writes the
  // byte itself and stays in the state (a run of such bytes is copied).
  std::vector<uint8_t> byte_stays;
  uint32_t plain_walks = 0;  // walks left without scanning runs of bytes
  std::vector<TOK_LOGGED> logged;       // the labels of symbols of several bytes of the current walk
  // By the two bytes of a character of two bytes (lead byte 0xC0 to 0xDF,
  // a continuation byte): the symbol that the parse table takes there,
  // once known to be that character alone (its node has an id and no
  // child; no node is ever taken away, and no character entered later can
  // extend a whole one), NO_LABEL before.
  uint32_t two_bytes[32 * 64];
  // By byte: the label that the byte tables write as that byte (NO_LABEL
  // before the first), so that bytes written ahead can be taken back as
  // labels.
  uint32_t byte_label[256];
  TOK_RUN pending;                      // output of a lone configuration not yet in cells
  std::vector<TOK_RUN> runs;            // the runs that cells hold, by index
  std::vector<uint32_t> free_runs;      // free indices of the store
  TokenPool<TOK_CONFIG, 1024> configs{"Tokenizer configs"};
  TokenPool<TOK_OUT_CELL, 1365> cells{"Tokenizer out_cells"};
  std::vector<int16_t> out_bytes;  // by label: the byte it writes, -1 for none or several, -2 not known
  std::vector<uint32_t> scratch;  // labels of a chain being written
  std::vector<const TOK_OUT_CELL *> written;  // cells of a chain being written
  uint64_t token_symbols = 0;     // input symbols since the output was last written
  int64_t silent_moves = 0;
  int64_t silent_limit = 0;
  DetRun() = default;
  DetRun(const DetRun &) = delete;
  DetRun &operator=(const DetRun &) = delete;
  ~DetRun() {
    for (TOK_RUN &labels : runs) free(labels.ids);
    free(pending.ids);
  }
};

// The run of tokenize_det, null outside it. Hidden, like every symbol of
// the program, so that the walk's loops reach it directly and not through
// the global offset table.
extern DetRun *run __attribute__((visibility("hidden")));

inline bool in_input_alphabet(uint32_t symbol) {
  return symbol < run->in_alphabet.size() && run->in_alphabet[symbol] != 0;
}

inline const TOK_LABEL &sides_of(uint32_t label) { return run->sides.of(label); }

inline const TOK_STATE &packed_state(const STATE *state) {
  return run->states[static_cast<size_t>(state->client_number)];
}

// The lone configuration's walk (tokenize_det_walk.cc).
//
// The move of a lone configuration made in place, when its state has no
// move that reads nothing and exactly one move reads the symbol: what the
// general step would make of it, without a new configuration. False, with
// nothing changed, otherwise.
bool step_in_place(TOK_CONFIG *config, uint32_t symbol);
//
// Runs a lone configuration through the input while its states have step
// tables and each symbol has exactly one move: what the general step
// makes of it, the output gathered in a flat list and written, with the
// chain, once it holds the boundary symbol. Returns with the status of
// the next input symbol, which is left to the general step (0 with the
// symbol), the output gathered back in the chain.
int run_lone_config(TOK_CONFIG *config, TOKEN_INPUT *input, uint32_t *symbol, int64_t *symbols,
                    uint32_t *alternatives);

}  // namespace det_tokenizer

#endif
