// The deterministic tokenizer: every path still alive is a configuration
// with its pending output, a chain of output cells shared by reference
// counts with the configurations that have a common output history.
// Pending output is written once a single configuration is left and its
// chain holds the token-boundary symbol; an input symbol that no path can
// take is written unchanged followed by FAIL_TOKEN, and tokenizing starts
// again at the start state. The alternatives kept along the way are
// bounded by the nondet limit.
//
// A lone configuration whose state has no move that reads nothing moves
// in place through the state's step table (its single move for each class
// of symbols, made on the first visit), gathering its output in a flat
// run of label ids; everything else takes the general step. A run becomes
// one cell of the chain when the lone configuration has to take the
// general step, and is taken up again when a lone configuration follows:
// a long token costs four bytes a label while its path is unambiguous.
// While its output goes straight behind the written output, the lone
// configuration walks the bytes that are symbols by themselves through a
// byte table of each state (bounded in number), from the input buffer into
// the output buffer, a word looked up per byte.
// Tokens longer than the token limit (in input symbols since the output
// was last written) are refused.
#include <cstring>
#include <vector>

#include "calculus/optimize.h"
#include "calculus/range_map.h"
#include "calculus/vectorize.h"
#include "core/alph.h"
#include "core/apply_tables.h"
#include "core/context.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/network.h"
#include "core/parse_table.h"
#include "core/vector_state.h"
#include "tools/tokenize/tokenize_arcs.h"
#include "tools/tokenize/tokenize_internal.h"
#include "tools/tokenize/tokenize_pool.h"

namespace {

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

DetRun *run = nullptr;

bool in_input_alphabet(uint32_t symbol) {
  return symbol < run->in_alphabet.size() && run->in_alphabet[symbol] != 0;
}

bool tok_silent_label_p(uint32_t id) { return id == EPSILON || id == ALTCHAIN_SYMBOL || tok_flag_symbol_p(id); }

const TOK_LABEL &sides_of(uint32_t label) { return run->sides.of(label); }

const TOK_STATE &packed_state(const STATE *state) { return run->states[static_cast<size_t>(state->client_number)]; }

void reserve_run(TOK_RUN *labels, size_t count) {
  if (count <= labels->capacity) return;
  size_t capacity = labels->capacity < 64 ? 64 : labels->capacity * 2;
  if (capacity < count) capacity = count;
  void *grown = realloc(labels->ids, capacity * sizeof(uint32_t));
  if (grown == nullptr) {
    flush_output();
    fputs("Out of memory: Tokenizer pending output\n", stderr);
    tokenize_exit(1);
  }
  labels->ids = static_cast<uint32_t *>(grown);
  labels->capacity = capacity;
}

// Empties the pending run; a large block is given back.
void clear_pending(void) {
  TOK_RUN &pending = run->pending;
  pending.count = 0;
  pending.has_boundary = false;
  if (pending.capacity > (size_t{1} << 16)) {
    free(pending.ids);
    pending = TOK_RUN{};
  }
}

// A cell for the label (kNoRun) or the run in front of the chain, taking
// over one hold on it.
TOK_OUT_CELL *new_chain_cell(uint32_t label, uint32_t run_index, bool boundary, TOK_OUT_CELL *chain) {
  TOK_OUT_CELL *cell = run->cells.take();
  cell->label = label;
  cell->refs = 1;
  cell->next = chain;
  cell->run = run_index;
  cell->has_boundary = boundary || (chain != nullptr && chain->has_boundary);
  return cell;
}

TOK_OUT_CELL *new_out_cell(uint32_t label, TOK_OUT_CELL *chain) {
  return new_chain_cell(label, kNoRun, label == run->boundary, chain);
}

void free_out_cell(TOK_OUT_CELL *cell) {
  if (cell->run != kNoRun) {
    free(run->runs[cell->run].ids);
    run->runs[cell->run] = TOK_RUN{};
    run->free_runs.push_back(cell->run);
  }
  run->cells.give(cell);
}

// The labels of a chain, newest first.
struct ChainCursor {
  const TOK_OUT_CELL *cell;
  size_t left;  // labels of a run cell not given yet
};

size_t labels_of_cell(const TOK_OUT_CELL *cell) {
  return cell != nullptr && cell->run != kNoRun ? run->runs[cell->run].count : 0;
}

ChainCursor chain_cursor(const TOK_OUT_CELL *chain) { return ChainCursor{chain, labels_of_cell(chain)}; }

bool next_chain_label(ChainCursor *cursor, uint32_t *label) {
  while (cursor->cell != nullptr) {
    const TOK_OUT_CELL *cell = cursor->cell;
    if (cell->run == kNoRun) {
      *label = cell->label;
      *cursor = chain_cursor(cell->next);
      return true;
    }
    if (cursor->left > 0) {
      *label = run->runs[cell->run].ids[--cursor->left];
      if (cursor->left == 0) *cursor = chain_cursor(cell->next);
      return true;
    }
    *cursor = chain_cursor(cell->next);
  }
  return false;
}

void tok_attach_out_cell(TOK_CONFIG *config, TOK_OUT_CELL *chain, uint32_t label) {
  if (chain != nullptr) chain->refs++;
  config->chain = label == EPSILON || label == ALTCHAIN_SYMBOL ? chain : new_out_cell(label, chain);
}

// From the cell on, while no one refers to a cell: frees it and lets go
// of the older one.
void tok_release_out_chain(TOK_OUT_CELL *cell) {
  while (cell != nullptr && cell->refs == 0) {
    TOK_OUT_CELL *next = cell->next;
    if (next != nullptr) next->refs--;
    free_out_cell(cell);
    cell = next;
  }
}

void drop_chain(TOK_CONFIG *config) {
  if (config->chain != nullptr) {
    config->chain->refs--;
    tok_release_out_chain(config->chain);
  }
  config->chain = nullptr;
}

TOK_CONFIG *new_config(STATE *state, const FLAG_REGISTER *flags) {
  TOK_CONFIG *config = run->configs.take();
  config->state = state;
  config->flags = flags != nullptr ? copy_alphabet(flags) : nullptr;
  return config;
}

void free_config(TOK_CONFIG *config) {
  drop_chain(config);
  if (config->flags != nullptr) free_alph(config->flags);
  run->configs.give(config);
}

// A configuration for the state right after the given one, for a move
// that reads nothing.
TOK_CONFIG *tok_insert_config_copy(TOK_CONFIG *config, STATE *state) {
  if (++run->silent_moves > run->silent_limit) {
    flush_output();
    fputs("*** Tokenize Error: the fst loops on arcs that read nothing.\n", stderr);
    tokenize_exit(1);
  }
  TOK_CONFIG *copy = new_config(state, config->flags);
  copy->next = config->next;
  config->next = copy;
  return copy;
}

TOK_CONFIG *tok_push_config_copy(TOK_CONFIG **head, STATE *state, const TOK_CONFIG *config) {
  TOK_CONFIG *copy = new_config(state, config->flags);
  copy->next = *head;
  *head = copy;
  return copy;
}

// A flag label that reads nothing: tried on the configuration's register,
// restored afterwards; a success continues in a new configuration.
bool follow_flag(TOK_CONFIG *config, uint32_t flag_id, uint32_t output, STATE *destination) {
  const FLAG_DIACR *flag = LABEL_MAP->items[flag_id]->flag;
  FLAG_REGISTER *reg = config->flags;
  if (reg == nullptr) return false;
  const int32_t slot = flag->attribute;
  const uint32_t saved = slot >= 0 && slot < reg->len ? reg->items[slot] : 0;
  bool moved = false;
  if (flag_action(reg, flag, nullptr)) {
    TOK_CONFIG *copy = tok_insert_config_copy(config, destination);
    tok_attach_out_cell(copy, config->chain, tok_silent_label_p(output) ? EPSILON : output);
    moved = true;
  }
  reg = config->flags;
  if (slot >= 0 && slot < reg->len) reg->items[slot] = saved;
  return moved;
}

// One move for the input symbol (NO_LABEL at the end step, where only
// moves that read nothing are made).
bool tok_follow_arc(TOK_CONFIG *config, uint32_t in, uint32_t out, TokMove move, STATE *destination,
                    uint32_t symbol, bool known, TOK_CONFIG **next) {
  if (symbol != NO_LABEL && (in == symbol || (in == OTHER && !known))) {
    TOK_CONFIG *copy = tok_push_config_copy(next, destination, config);
    tok_attach_out_cell(copy, config->chain, in == OTHER && out == OTHER ? symbol : out);
    return true;
  }
  if (move == TOK_MOVE_SILENT) {
    TOK_CONFIG *copy = tok_insert_config_copy(config, destination);
    tok_attach_out_cell(copy, config->chain, out);
    return true;
  }
  if (move == TOK_MOVE_FLAG && run->obey_flags) return follow_flag(config, in, out, destination);
  return false;
}

bool tok_follow_label(TOK_CONFIG *config, uint32_t label, STATE *destination, uint32_t symbol, bool known,
                      TOK_CONFIG **next) {
  const TOK_LABEL &sides = sides_of(label);
  return tok_follow_arc(config, sides.in, sides.out, sides.move, destination, symbol, known, next);
}

// The moves of one configuration for the symbol (NO_LABEL: only those that
// read nothing). Whether any was made.
bool step_config(TOK_CONFIG *config, uint32_t symbol, TOK_CONFIG **next) {
  STATE *state = config->state;
  const bool known = symbol == NO_LABEL || in_input_alphabet(symbol);
  bool moved = false;
  if (state->flags & STATE_VECTORIZED) {
    const ARC_VECTOR *vector = state->vector;
    if (symbol != NO_LABEL) {
      const RANGE *range = range_of_symbol(run->vectors.range_map, known ? symbol : OTHER);
      for (int32_t k = 0; range != nullptr && k < range->count; k++) {
        const uint32_t label = range->labels[k];
        STATE *destination = vector_destination(run->vectors, vector, label);
        if (destination == nullptr) continue;
        TOK_CONFIG *copy = tok_push_config_copy(next, destination, config);
        const uint32_t out = sides_of(label).out;
        tok_attach_out_cell(copy, config->chain, !known && out == OTHER ? symbol : out);
        moved = true;
      }
    }
    const ALPH *silent = vector->lower_epsilon_labels;
    for (int32_t k = 0; silent != nullptr && k < silent->len; k++) {
      STATE *destination = vector_destination(run->vectors, vector, silent->items[k]);
      if (destination == nullptr) continue;
      TOK_CONFIG *copy = tok_insert_config_copy(config, destination);
      tok_attach_out_cell(copy, config->chain, sides_of(silent->items[k]).out);
      moved = true;
    }
    const ALPH *flags = vector->lower_flag_labels;
    for (int32_t k = 0; run->obey_flags && run->lower_flags && flags != nullptr && k < flags->len; k++) {
      const uint32_t label = flags->items[k];
      STATE *destination = vector_destination(run->vectors, vector, label);
      if (destination == nullptr) continue;
      const TOK_LABEL &sides = sides_of(label);
      if (follow_flag(config, sides.in, sides.out, destination)) moved = true;
    }
    return moved;
  }
  if (run->match != nullptr) {
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t cls = arc_label(arc);
      int32_t count = 0;
      const uint32_t *members = nullptr;
      if (symbol != NO_LABEL) {
        const bool own = known && symbol < static_cast<uint32_t>(run->match->symbol_count);
        members = match_table_cell(run->match, cls, own ? symbol : OTHER, &count);
        for (int32_t k = 0; k < count; k++)
          moved |= tok_follow_label(config, members[k], arc->destination, symbol, known, next);
      }
      members = match_table_cell(run->match, cls, EPSILON, &count);
      for (int32_t k = 0; k < count; k++)
        moved |= tok_follow_label(config, members[k], arc->destination, NO_LABEL, known, next);
    }
    return moved;
  }
  const TOK_STATE &packed = packed_state(state);
  const TOK_ARC *arc = run->packed.arcs.data() + packed.first;
  for (const TOK_ARC *end = arc + packed.count; arc < end; arc++)
    moved |= tok_follow_arc(config, arc->in, arc->out, arc->move, arc->destination, symbol, known, next);
  return moved;
}

// The one move of a state that keeps no move reading nothing for the
// symbol: its destination and output (the symbol itself for a copy
// through OTHER). False when no move or several take the symbol.
bool single_move(const STATE *state, uint32_t symbol, STATE **destination, uint32_t *out) {
  const bool known = in_input_alphabet(symbol);
  *destination = nullptr;
  if (state->flags & STATE_VECTORIZED) {
    const RANGE *range = range_of_symbol(run->vectors.range_map, known ? symbol : OTHER);
    for (int32_t k = 0; range != nullptr && k < range->count; k++) {
      STATE *to = vector_destination(run->vectors, state->vector, range->labels[k]);
      if (to == nullptr) continue;
      if (*destination != nullptr) return false;
      *destination = to;
      *out = sides_of(range->labels[k]).out;
      if (!known && *out == OTHER) *out = symbol;
    }
  } else {
    const TOK_STATE &packed = packed_state(state);
    const TOK_ARC *arc = run->packed.arcs.data() + packed.first;
    for (const TOK_ARC *end = arc + packed.count; arc < end; arc++) {
      if (arc->in != symbol && (arc->in != OTHER || known)) continue;
      if (*destination != nullptr) return false;
      *destination = arc->destination;
      *out = arc->in == OTHER && arc->out == OTHER ? symbol : arc->out;
    }
  }
  return *destination != nullptr;
}

// The step table of a quiet state: its single move for each symbol class
// (made on the first visit, while the tables stay within their budget),
// or null.
const TOK_STEP *step_table(STATE *state) {
  TOK_STATE &packed = run->states[static_cast<size_t>(state->client_number)];
  if (packed.table != kNoTable) return packed.table == kNoRoom ? nullptr : run->steps.data() + packed.table;
  if (!packed.quiet || run->match != nullptr) {
    packed.table = kNoRoom;
    return nullptr;
  }
  const size_t classes = run->class_symbols.size();
  if (run->steps.size() + classes > kStepBudget) {
    packed.table = kNoRoom;
    return nullptr;
  }
  packed.table = static_cast<uint32_t>(run->steps.size());
  for (size_t c = 0; c < classes; c++) {
    const uint32_t symbol = run->class_symbols[c];
    STATE *destination = nullptr;
    uint32_t out = EPSILON;
    TOK_STEP step{nullptr, EPSILON, 0};
    if (single_move(state, symbol, &destination, &out))
      step =
          TOK_STEP{destination, out == symbol ? kCopySymbol : out, static_cast<uint32_t>(destination->client_number)};
    run->steps.push_back(step);
  }
  return run->steps.data() + packed.table;
}

// The move of a lone configuration made in place, when its state has no
// move that reads nothing and exactly one move reads the symbol: what the
// general step would make of it, without a new configuration. False, with
// nothing changed, otherwise.
bool step_in_place(TOK_CONFIG *config, uint32_t symbol) {
  STATE *state = config->state;
  if (run->match != nullptr || !packed_state(state).quiet) return false;
  STATE *destination = nullptr;
  uint32_t out = EPSILON;
  if (const TOK_STEP *table = step_table(state)) {
    const TOK_STEP &step = table[symbol < run->symbol_class.size() ? run->symbol_class[symbol] : 0];
    destination = step.destination;
    out = step.out == kCopySymbol ? symbol : step.out;
  } else if (!single_move(state, symbol, &destination, &out)) {
    return false;
  }
  if (destination == nullptr) return false;
  config->state = destination;
  // The new cell takes over the configuration's hold on the old chain.
  if (out != EPSILON && out != ALTCHAIN_SYMBOL) config->chain = new_out_cell(out, config->chain);
  return true;
}

// The offset of the byte table of a state that has a step table, made on
// the first visit (all entries unfilled), or kNoRoom.
uint32_t byte_table(STATE *state) {
  TOK_STATE &packed = run->states[static_cast<size_t>(state->client_number)];
  if (packed.bytes != kNoTable) return packed.bytes;
  packed.bytes = kNoRoom;
  if (step_table(state) == nullptr || run->byte_states.size() >= kByteTables) return kNoRoom;
  packed.bytes = static_cast<uint32_t>(run->byte_moves.size());
  run->byte_states.push_back(state);
  run->byte_steps.push_back(packed.table);
  run->byte_moves.resize(run->byte_moves.size() + 256, kByteLeave | kByteUnfilled);
  run->byte_stays.resize(run->byte_moves.size(), 0);
  return packed.bytes;
}

// Fills the entry of a byte table for the byte once the byte is known as
// a symbol by itself; the entry.
[[gnu::noinline]] uint32_t fill_byte_move(uint32_t table, unsigned char byte, const TOKEN_INPUT *input) {
  uint32_t &entry = run->byte_moves[table + byte];
  if (!(entry & kByteUnfilled)) return entry;
  const uint32_t symbol = input->single_byte[byte];
  if (symbol == NO_LABEL) {
    // Parse-table nodes are never taken away: a byte that starts longer
    // symbols keeps doing so.
    const CH_NODE *node = input->table->root->nodes[byte];
    if (byte == 0 || node == nullptr || node->child_count == 0) return entry;
    entry = kByteLeave | kByteSymbol;
    return entry;
  }
  uint32_t move = kByteLeave;
  STATE *state = run->byte_states[table >> 8];
  const TOK_STEP &step = step_table(state)[symbol < run->symbol_class.size() ? run->symbol_class[symbol] : 0];
  STATE *destination = step.destination;
  const uint32_t out = step.out == kCopySymbol ? symbol : step.out;
  const uint32_t next = destination != nullptr ? byte_table(destination) : kNoRoom;
  if (next != kNoRoom) {
    if (out == EPSILON || out == ALTCHAIN_SYMBOL) {
      move = next << kByteShift;
    } else if (const int written = output_byte_of(out); written >= 0) {
      uint32_t &label = run->byte_label[written];
      if (label == NO_LABEL) label = out;
      if (label == out)
        move = next << kByteShift | kByteWrites | static_cast<uint32_t>(written) |
               (out == run->boundary ? kByteBoundary : 0);
      if (label == out && next == table && written == byte && out != run->boundary)
        run->byte_stays[table + byte] = 1;
    }
  }
  // The table may have moved.
  run->byte_moves[table + byte] = move;
  return move;
}

// Writes a chain oldest first and lets go of it.
void tok_print_out_chain(TOK_CONFIG *config) {
  TOK_OUT_CELL *chain = config->chain;
  config->chain = nullptr;
  run->token_symbols = 0;
  if (chain == nullptr) return;
  std::vector<const TOK_OUT_CELL *> &cells = run->written;
  cells.clear();
  for (const TOK_OUT_CELL *cell = chain; cell != nullptr; cell = cell->next) cells.push_back(cell);
  for (size_t k = cells.size(); k-- > 0;) {
    const TOK_OUT_CELL *cell = cells[k];
    if (cell->run == kNoRun) {
      write_output_label(cell->label);
    } else {
      const TOK_RUN &labels = run->runs[cell->run];
      write_output_labels(labels.ids, labels.count);
    }
  }
  chain->refs--;
  tok_release_out_chain(chain);
}

// Takes the newest part of a lone configuration's chain back into the
// (empty) pending run: the cells of one label on top and the run cell
// under them, when no one else holds them. Each cell is taken up once, so
// the work is paid for by the moves that made the cells.
void chain_to_pending(TOK_CONFIG *config) {
  TOK_OUT_CELL *cell = config->chain;
  size_t singles = 0;
  for (; cell != nullptr && cell->run == kNoRun && cell->refs == 1; cell = cell->next) singles++;
  const bool reopen = cell != nullptr && cell->run != kNoRun && cell->refs == 1;
  if (!reopen && singles == 0) return;
  TOK_RUN &pending = run->pending;
  TOK_OUT_CELL *rest = cell;
  if (reopen) {
    free(pending.ids);
    pending = run->runs[cell->run];
    run->runs[cell->run] = TOK_RUN{};
    run->free_runs.push_back(cell->run);
    rest = cell->next;
  }
  reserve_run(&pending, pending.count + singles);
  size_t at = pending.count + singles;
  for (TOK_OUT_CELL *single = config->chain; single != cell;) {
    TOK_OUT_CELL *older = single->next;
    pending.ids[--at] = single->label;
    pending.has_boundary |= single->label == run->boundary;
    run->cells.give(single);
    single = older;
  }
  pending.count += singles;
  if (reopen) run->cells.give(cell);
  // The configuration takes over the hold on the rest.
  config->chain = rest;
}

// Puts the pending run on the configuration's chain as one cell.
void pending_to_cells(TOK_CONFIG *config) {
  TOK_RUN &pending = run->pending;
  if (pending.count == 0) return;
  uint32_t index = 0;
  if (!run->free_runs.empty()) {
    index = run->free_runs.back();
    run->free_runs.pop_back();
  } else {
    index = static_cast<uint32_t>(run->runs.size());
    run->runs.emplace_back();
  }
  run->runs[index] = pending;
  config->chain = new_chain_cell(NO_LABEL, index, pending.has_boundary, config->chain);
  pending = TOK_RUN{};
}

// After a symbol: the token being gathered may not have grown beyond the
// limit.
void check_token_length(void) {
  if (run->token_symbols > tokenize_state.token_limit) token_limit_reached();
}

// Output written ahead by a lone configuration (see output_ahead).
class Ahead {
 public:
  void open() {
    used_ = 0;
    bytes_ = output_ahead(&room_);
    base_ = output_written();
  }
  // The label's bytes behind the others, when there is room; else writing
  // ahead stops.
  void put(uint32_t label) {
    if (bytes_ == nullptr) return;
    if (label >= known_count_ || known_[label] == -2) learn(label);
    const int16_t byte = known_[label];
    if (byte < 0 || used_ == room_) {
      put_text(label);
      return;
    }
    bytes_[used_++] = static_cast<char>(byte);
  }
  // A label that writes several bytes, or none.
  [[gnu::noinline]] void put_text(uint32_t label) {
    size_t length = 0;
    const char *text = output_text_of(label, &length);
    if (length == 0 || length > room_ - used_) {
      bytes_ = nullptr;
      return;
    }
    memcpy(bytes_ + used_, text, length);
    used_ += length;
  }
  // The byte of a label not met before.
  [[gnu::noinline]] void learn(uint32_t label) {
    std::vector<int16_t> &known = run->out_bytes;
    if (label >= known.size()) known.resize(label + 1, -2);
    if (known[label] == -2) known[label] = static_cast<int16_t>(output_byte_of(label));
    known_ = known.data();
    known_count_ = known.size();
  }
  // Writing ahead in bulk: whether bytes put now can still be taken, the
  // room, the bytes put.
  bool usable() const { return bytes_ != nullptr && output_written() == base_; }
  char *bytes() const { return bytes_; }
  size_t room() const { return room_; }
  size_t used() const { return used_; }
  // Bytes now put up to used, the first taken of them written output.
  void settle(size_t used, size_t taken) {
    used_ = used;
    if (taken == 0) return;
    output_take_ahead(taken);
    bytes_ += taken;
    room_ -= taken;
    used_ -= taken;
    base_ = output_written();
  }
  // Whether the bytes put are now written output.
  bool take() {
    if (bytes_ == nullptr || output_written() != base_) return false;
    output_take_ahead(used_);
    bytes_ = nullptr;
    return true;
  }

 private:
  const int16_t *known_ = nullptr;  // run->out_bytes
  size_t known_count_ = 0;
  char *bytes_ = nullptr;  // null: not writing ahead
  size_t room_ = 0;
  size_t used_ = 0;
  size_t base_ = 0;
};

// Where a walk through the byte tables is: the next byte, the bytes put
// ahead, those of them that end with a boundary, the byte after the last
// boundary (null before the first) and the byte table.
struct ByteWalk {
  const unsigned char *p;
  size_t used;
  size_t taken;
  const unsigned char *token_start;
  size_t at;
  // Bytes read beyond the first of each symbol, in all and before the
  // byte after the last boundary: the symbols are the bytes less these.
  size_t extra;
  size_t token_extra;
  // Runs of bytes scanned and their bytes.
  size_t scans;
  size_t scanned;
};

// The symbol of several bytes at p, when it ends by end and the state of
// the byte table at has a single move for it to a state with a byte table
// whose output is no longer than the symbol: the move, as a word of the
// byte tables (kByteLeave for any other, *length untouched), its output
// put at out + *used and logged, its length in *length.
[[gnu::noinline]] uint32_t walk_symbol(size_t at, const unsigned char *p, const unsigned char *end, char *out,
                                       size_t *used, size_t *length, const TOKEN_INPUT *input) {
  const unsigned char *symbol_end = p + 2;
  uint32_t symbol = NO_LABEL;
  uint32_t *two = nullptr;
  if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
    two = &run->two_bytes[(p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu)];
    symbol = *two;
  }
  if (symbol == NO_LABEL) {
    symbol_end = p;
    symbol = longest_table_symbol(input->table, p, &symbol_end);
    if (two != nullptr && symbol != NO_LABEL && symbol_end == p + 2) {
      const CH_NODE *child = parse_table_child(input->table->root->nodes[p[0]], p[1]);
      if (child != nullptr && child->id == symbol && child->child_count == 0) *two = symbol;
    }
  }
  if (symbol == NO_LABEL || symbol_end > end || tokenize_state.output_lost) return kByteLeave;
  const TOK_STEP *table = run->steps.data() + run->byte_steps[at >> 8];
  const TOK_STEP step = table[symbol < run->symbol_class.size() ? run->symbol_class[symbol] : 0];
  if (step.destination == nullptr) return kByteLeave;
  uint32_t next = run->states[step.destination_number].bytes;
  if (next == kNoTable) next = byte_table(step.destination);
  if (next == kNoRoom) return kByteLeave;
  const size_t taken = static_cast<size_t>(symbol_end - p);
  const uint32_t label = step.out == kCopySymbol ? symbol : step.out;
  if (label == EPSILON || label == ALTCHAIN_SYMBOL) {
    *length = taken;
    return next << kByteShift;
  }
  size_t written = 0;
  const char *text = nullptr;
  if (label < tokenize_state.label_texts.size() && tokenize_state.label_texts[label].length != TOKENIZE_TEXT_NOT_MADE) {
    written = tokenize_state.label_texts[label].length;
    text = tokenize_state.label_store.data() + tokenize_state.label_texts[label].offset;
  } else {
    text = output_text_of(label, &written);
  }
  if (written == 0 || written > taken) return kByteLeave;
  *length = taken;
  for (size_t k = 0; k < written; k++) out[*used + k] = text[k];
  run->logged.push_back(TOK_LOGGED{static_cast<uint32_t>(*used), static_cast<uint32_t>(written), label});
  *used += written;
  return next << kByteShift | (label == run->boundary ? kByteBoundary : 0);
}

// Walks the bytes up to end (output room for each) through the byte
// tables, putting their output at out, until a byte is left to the step by
// symbols; the token in hand takes at most left more symbols, one after a
// boundary at most limit. With kScan, a run of bytes that copy themselves
// in place is found without waiting on each move and copied eight bytes at
// a time: that pays where such runs are long.
template <bool kScan>
[[gnu::noinline]] void walk_bytes_as(ByteWalk *walk, const unsigned char *end, uint64_t left, uint64_t limit,
                                     char *out, const TOKEN_INPUT *input) {
  const unsigned char *p = walk->p;
  size_t used = walk->used;
  size_t at = walk->at;
  const unsigned char *stop = left < static_cast<uint64_t>(end - p) ? p + left : end;
  const uint32_t *moves = run->byte_moves.data();
  const uint8_t *stays = run->byte_stays.data();
  size_t scans = 0;
  size_t scanned = 0;
  while (p < stop) {
    if constexpr (kScan) {
      if (stays[at + *p]) {
        const uint8_t *stay = stays + at;
        const unsigned char *q = p;
        char *to = out + used;
        while (stop - q >= 8 && (stay[q[0]] & stay[q[1]] & stay[q[2]] & stay[q[3]] & stay[q[4]] & stay[q[5]] &
                                 stay[q[6]] & stay[q[7]])) {
          memcpy(to, q, 8);
          to += 8;
          q += 8;
        }
        while (q < stop && stay[*q]) *to++ = static_cast<char>(*q++);
        scans++;
        scanned += static_cast<size_t>(q - p);
        used += static_cast<size_t>(q - p);
        p = q;
        continue;
      }
    }
    uint32_t move = moves[at + *p];
    if (move & (kByteLeave | kByteBoundary)) [[unlikely]] {
      if (move & kByteLeave) {
        size_t length = 1;
        if ((move & (kByteUnfilled | kByteSymbol)) == kByteSymbol) {
          move = walk_symbol(at, p, end, out, &used, &length, input);
          walk->extra += length - 1;
        } else {
          move = fill_byte_move(static_cast<uint32_t>(at), *p, input);
          if ((move & (kByteLeave | kByteSymbol)) == (kByteLeave | kByteSymbol)) continue;
          out[used] = static_cast<char>(move);
          used += (move >> 8) & 1;
        }
        moves = run->byte_moves.data();
        stays = run->byte_stays.data();
        if (move & kByteLeave) break;
        at = move >> kByteShift;
        p += length;
      } else {
        out[used] = static_cast<char>(move);
        used += (move >> 8) & 1;
        at = move >> kByteShift;
        p++;
      }
      if (move & kByteBoundary) {
        walk->taken = used;
        walk->token_start = p;
        walk->token_extra = walk->extra;
        if (stop != end) stop = limit < static_cast<uint64_t>(end - p) ? p + limit : end;
      }
      continue;
    }
    out[used] = static_cast<char>(move);
    used += (move >> 8) & 1;
    at = move >> kByteShift;
    p++;
  }
  walk->p = p;
  walk->used = used;
  walk->at = at;
  walk->scans = scans;
  walk->scanned = scanned;
}

// Runs of bytes are scanned while the walks find them long enough on
// average; walks without scanning try again now and then.
constexpr size_t kScanRun = 2;
constexpr size_t kScanJudged = 256;
constexpr uint32_t kPlainWalks = 64;

void walk_bytes(ByteWalk *walk, const unsigned char *end, uint64_t left, uint64_t limit, char *out,
                const TOKEN_INPUT *input) {
  if (run->plain_walks == 0) {
    walk_bytes_as<true>(walk, end, left, limit, out, input);
    if (walk->scans >= kScanJudged && walk->scanned < walk->scans * kScanRun) run->plain_walks = kPlainWalks;
  } else {
    walk_bytes_as<false>(walk, end, left, limit, out, input);
    run->plain_walks--;
  }
}

// What the lone configuration's loop keeps in locals, handed to the byte
// walk and back.
struct LoneWalk {
  STATE *state;
  const TOK_STEP *table;
  const TOK_STEP *steps;
  TOK_RUN pending;
  uint64_t token_symbols;
  int64_t read;
};

// While writing ahead, walks the bytes that are symbols by themselves
// through the byte tables, straight from the input to the output. True
// when it read any; the walk's fields then hold where it stopped.
bool walk_ahead(LoneWalk *w, Ahead *ahead, TOKEN_INPUT *input, uint64_t limit, uint32_t *alternatives) {
  const uint32_t first = byte_table(w->state);
  if (first == kNoRoom) return false;
  const unsigned char *const begin = reinterpret_cast<const unsigned char *>(input->data) + input->position;
  // Each byte writes at most one.
  const size_t free_room = ahead->room() - ahead->used();
  const size_t readable = input->fast_end - input->position;
  const unsigned char *const end = begin + (readable < free_room ? readable : free_room);
  ByteWalk walk{begin, ahead->used(), 0, nullptr, first, 0, 0, 0, 0};
  run->logged.clear();
  walk_bytes(&walk, end, limit - w->token_symbols, limit, ahead->bytes(), input);
  const unsigned char *const p = walk.p;
  if (p == begin) return false;
  const size_t used = walk.used;
  const size_t taken = walk.taken;
  const char *const out = ahead->bytes();
  const size_t count = static_cast<size_t>(p - begin);
  input->position += count;
  w->read += static_cast<int64_t>(count - walk.extra);
  w->state = run->byte_states[walk.at >> 8];
  w->table = step_table(w->state);
  w->steps = run->steps.data();
  size_t kept = ahead->used();  // bytes already in the pending run
  if (walk.token_start != nullptr) {
    run->pending = w->pending;
    clear_pending();
    w->pending = run->pending;
    w->token_symbols = static_cast<uint64_t>(p - walk.token_start) - (walk.extra - walk.token_extra);
    *alternatives = 0;
    kept = taken;
  } else {
    w->token_symbols += count - walk.extra;
  }
  // The labels of the bytes put after those kept: a logged label where
  // its bytes start, else the label of the byte.
  reserve_run(&w->pending, w->pending.count + (used - kept));
  const TOK_LOGGED *logged = run->logged.data();
  const TOK_LOGGED *const logged_end = logged + run->logged.size();
  while (logged < logged_end && logged->at < kept) logged++;
  for (size_t k = kept; k < used;) {
    if (logged < logged_end && logged->at == k) {
      w->pending.ids[w->pending.count++] = logged->label;
      k += logged->length;
      logged++;
      continue;
    }
    w->pending.ids[w->pending.count++] = run->byte_label[static_cast<unsigned char>(out[k])];
    k++;
  }
  ahead->settle(used, taken);
  return true;
}

// Runs a lone configuration through the input while its states have step
// tables and each symbol has exactly one move: what the general step
// makes of it, the output gathered in a flat list and written, with the
// chain, once it holds the boundary symbol. Returns with the status of
// the next input symbol, which is left to the general step (0 with the
// symbol), the output gathered back in the chain.
int run_lone_config(TOK_CONFIG *config, TOKEN_INPUT *input, uint32_t *symbol, int64_t *symbols,
                    uint32_t *alternatives) {
  int length = 0;
  int status = 0;
  const TOK_STEP *table = step_table(config->state);
  chain_to_pending(config);
  bool boundary = run->pending.has_boundary || (config->chain != nullptr && config->chain->has_boundary);
  // The loop keeps what it reads and counts in locals: the pending run, the
  // counts, the tables (the step store moves only when a table is made).
  TOK_RUN pending = run->pending;
  const uint32_t *classes = run->symbol_class.data();
  const size_t class_count = run->symbol_class.size();
  const TOK_STATE *states = run->states.data();
  const uint32_t boundary_id = run->boundary;
  const uint64_t limit = tokenize_state.token_limit;
  uint64_t token_symbols = run->token_symbols;
  int64_t read = 0;
  STATE *state = config->state;
  const TOK_STEP *steps = run->steps.data();
  // While the output so far is written and the token's labels fit the
  // room, their bytes go straight behind the written output; the token's
  // end takes them, unless the writer flushed meanwhile.
  Ahead ahead;
  if (config->chain == nullptr && pending.count == 0) ahead.open();
  while (true) {
    // While writing ahead, the bytes that are symbols by themselves go
    // through the byte tables, straight from the input to the output.
    if (table != nullptr && ahead.usable() && input->position < input->fast_end) {
      LoneWalk walk{state, table, steps, pending, token_symbols, read};
      if (walk_ahead(&walk, &ahead, input, limit, alternatives)) {
        state = walk.state;
        table = walk.table;
        steps = walk.steps;
        pending = walk.pending;
        token_symbols = walk.token_symbols;
        read = walk.read;
        continue;
      }
    }
    uint32_t read_symbol = NO_LABEL;
    status = next_input_symbol(&read_symbol, input, &length);
    if (status != 0) {
      *symbol = read_symbol;
      break;
    }
    *symbol = read_symbol;
    read++;
    token_symbols++;
    if (table == nullptr) break;
    const uint32_t cls = read_symbol < class_count ? classes[read_symbol] : 0;
    const TOK_STEP step = table[cls];
    if (step.destination == nullptr) break;
    state = step.destination;
    const uint32_t next_table = states[step.destination_number].table;
    if (next_table < kNoRoom) {
      table = steps + next_table;
    } else {
      table = step_table(step.destination);
      steps = run->steps.data();
    }
    const uint32_t out = step.out == kCopySymbol ? read_symbol : step.out;
    if (out != EPSILON && out != ALTCHAIN_SYMBOL) {
      if (pending.count == pending.capacity) reserve_run(&pending, pending.count + 1);
      pending.ids[pending.count++] = out;
      if (out == boundary_id) {
        pending.has_boundary = true;
        boundary = true;
      }
      ahead.put(out);
    }
    if (boundary) {
      if (!ahead.take() || config->chain != nullptr) {
        tok_print_out_chain(config);
        write_output_labels(pending.ids, pending.count);
      }
      run->pending = pending;
      clear_pending();
      pending = run->pending;
      token_symbols = 0;
      boundary = false;
      *alternatives = 0;
      ahead.open();
    }
    if (token_symbols > limit) {
      config->state = state;
      token_limit_reached();
    }
  }
  config->state = state;
  run->pending = pending;
  run->token_symbols = token_symbols;
  *symbols += read;
  pending_to_cells(config);
  return status;
}

// Chains are equal when they hold the same labels; two empty chains are not.
bool tok_out_chains_equal(const TOK_OUT_CELL *a, const TOK_OUT_CELL *b) {
  if (a == nullptr || b == nullptr) return false;
  ChainCursor x = chain_cursor(a);
  ChainCursor y = chain_cursor(b);
  while (true) {
    if (x.cell == y.cell && x.left == y.left) return true;
    uint32_t p = NO_LABEL;
    uint32_t q = NO_LABEL;
    const bool more_x = next_chain_label(&x, &p);
    const bool more_y = next_chain_label(&y, &q);
    if (more_x != more_y || p != q) return false;
    if (!more_x) return true;
  }
}

TOK_CONFIG *tok_remove_duplicate_configs(TOK_CONFIG *head) {
  TOK_CONFIG **link = &head;
  while (*link != nullptr) {
    TOK_CONFIG *config = *link;
    bool duplicate = false;
    for (TOK_CONFIG *later = config->next; later != nullptr && !duplicate; later = later->next)
      duplicate = later->state == config->state && tok_out_chains_equal(later->chain, config->chain);
    if (duplicate) {
      *link = config->next;
      free_config(config);
    } else {
      link = &config->next;
    }
  }
  return head;
}

void free_config_list(TOK_CONFIG *head) {
  while (head != nullptr) {
    TOK_CONFIG *next = head->next;
    free_config(head);
    head = next;
  }
}

void tok_finish_det(TOK_CONFIG *head) {
  run->silent_moves = 0;
  TOK_CONFIG *unused = nullptr;
  for (TOK_CONFIG *config = head; config != nullptr; config = config->next)
    step_config(config, NO_LABEL, &unused);
  TOK_CONFIG *finals = nullptr;
  TOK_CONFIG **tail = &finals;
  int count = 0;
  while (head != nullptr) {
    TOK_CONFIG *next = head->next;
    if (final_state_p(head->state)) {
      head->next = nullptr;
      *tail = head;
      tail = &head->next;
      count++;
    } else {
      // A path that cannot end here leaves no output.
      free_config(head);
    }
    head = next;
  }
  if (count > 1) {
    flush_output();
    fputs("*** This tokenizer is not deterministic. ", stderr);
    fputs("There are alternative outputs.\n", stderr);
    fputs("*** Only one is produced.\n", stderr);
  }
  if (finals != nullptr) tok_print_out_chain(finals);
  free_config_list(finals);
}

[[noreturn]] void nondet_limit_reached(uint32_t alternatives, TOK_CONFIG *first) {
  flush_output();
  fprintf(stderr, "\n*** Tokenize Error: nondet_limit = %d reached. Increase it or check the fst.\n",
          static_cast<int>(alternatives));
  fputs("\n*** Tokenize Error. START Context information (starting on a new line):\n", stderr);
  fflush(stderr);
  run->scratch.clear();
  ChainCursor cursor = chain_cursor(first->chain);
  for (uint32_t label = NO_LABEL; next_chain_label(&cursor, &label);) run->scratch.push_back(label);
  // The context stays on standard error, between the framing messages:
  // standard output holds nothing but tokens.
  for (size_t k = run->scratch.size(); k-- > 0;) print_label(run->scratch[k], stderr, 0);
  fputs("\n*** Tokenize Error. END Context information (see \"START Context information\"  above).\n", stderr);
  fflush(stderr);
  tokenize_exit(1);
}

// Numbers the states (in their client words) and packs the arcs of those
// that keep a list; fills the label-side table for every label of the arcs.
void pack_states(NETWORK *net) {
  pack_tokenizer_arcs(net, run->match != nullptr, &run->sides, &run->packed);
  for (size_t n = 0; n < run->packed.states.size(); n++) {
    const STATE *state = run->packed.states[n];
    TOK_STATE packed{run->packed.first[n], run->packed.first[n + 1] - run->packed.first[n], kNoTable, kNoTable,
                     true};
    if (state->flags & STATE_VECTORIZED) {
      const ARC_VECTOR *vector = state->vector;
      const ALPH *flags = vector->lower_flag_labels;
      packed.quiet = (vector->lower_epsilon_labels == nullptr || vector->lower_epsilon_labels->len == 0) &&
                     !(run->obey_flags && run->lower_flags && flags != nullptr && flags->len > 0);
    } else if (run->match == nullptr) {
      for (uint32_t k = packed.first; k < packed.first + packed.count; k++) {
        const TokMove move = run->packed.arcs[k].move;
        if (move == TOK_MOVE_SILENT || (move == TOK_MOVE_FLAG && run->obey_flags)) packed.quiet = false;
      }
    } else {
      packed.quiet = false;
    }
    run->states.push_back(packed);
  }
  // The symbol classes.
  run->class_symbols.assign(1, kUnknownSymbol);
  auto add_class = [](uint32_t symbol) {
    if (symbol == EPSILON || symbol == OTHER || symbol >= kUnknownSymbol) return;
    if (symbol >= run->symbol_class.size()) run->symbol_class.resize(symbol + 1, 0);
    if (run->symbol_class[symbol] != 0) return;
    run->symbol_class[symbol] = static_cast<uint32_t>(run->class_symbols.size());
    run->class_symbols.push_back(symbol);
  };
  for (size_t symbol = 0; symbol < run->in_alphabet.size(); symbol++)
    if (run->in_alphabet[symbol]) add_class(static_cast<uint32_t>(symbol));
  for (const TOK_ARC &arc : run->packed.arcs) add_class(arc.in);
  const RANGE_MAP *map = run->vectors.range_map;
  for (int32_t symbol = 0; map != nullptr && symbol < map->size; symbol++)
    if (map->ranges[symbol].count > 0) add_class(static_cast<uint32_t>(symbol));
}

void prepare_det(NETWORK *net, PARSE_TABLE *table, int no_vectors) {
  run->net = net;
  if (net->flags & NET_REDUCED_LABELSET) {
    run->match = net_match_table(net, 1);
    // The input alphabet: the lower sides of the full labels.
    for (int32_t c = 0; run->match != nullptr && c < run->match->count; c++) {
      int32_t count = 0;
      const uint32_t *members = match_table_members(run->match, static_cast<uint32_t>(c), &count);
      for (int32_t k = 0; k < count; k++) {
        const uint32_t in = lower_id(members[k]);
        if (in >= run->in_alphabet.size()) run->in_alphabet.resize(in + 1, 0);
        run->in_alphabet[in] = 1;
      }
    }
  } else if (table->alphabet != nullptr) {
    const ALPH *alphabet = table->alphabet;
    run->in_alphabet.assign(static_cast<size_t>(alphabet->len), 0);
    for (int32_t k = 0; k < alphabet->len; k++) run->in_alphabet[static_cast<size_t>(k)] = alphabet->items[k] ? 1 : 0;
  }
  // OTHER stands for every symbol outside the alphabet when some label
  // reads it.
  if (net->labels != nullptr && net->labels->type != ALPH_LABEL_FORM) binary_to_label(net->labels);
  for (int32_t k = 0; net->labels != nullptr && k < net->labels->len; k++)
    if (lower_id(net->labels->items[k]) == OTHER) {
      if (run->in_alphabet.size() <= OTHER) run->in_alphabet.resize(OTHER + 1, 0);
      run->in_alphabet[OTHER] = 1;
    }
  prepare_tokenizer_vectors(net, no_vectors, &run->vectors);
  run->obey_flags = sigma_has_flags_p(net) != 0;
  run->lower_flags = run->obey_flags;
  pack_states(net);
  run->silent_limit = kSilentMovesPerState * (static_cast<int64_t>(net->num_states) + 1) + 1024;
}

// Steps every configuration over symbol and frees the old list. When none
// moves, the first that holds output starts again from the start state
// with it (a failed token). Returns the new list, null when none is left.
TOK_CONFIG *step_configs(NETWORK *tokenizer, TOK_CONFIG *current, uint32_t symbol, bool several,
                         uint32_t *alternatives, bool *failed) {
  run->silent_moves = 0;
  TOK_CONFIG *next = nullptr;
  for (TOK_CONFIG *config = current; config != nullptr; config = config->next) {
    const bool moved = step_config(config, symbol, &next);
    if (!moved && next != nullptr) drop_chain(config);
  }
  if (next == nullptr) {
    *failed = true;
    for (TOK_CONFIG *config = current; config != nullptr; config = config->next) {
      if (config->chain == nullptr) continue;
      next = new_config(tokenizer->start, config->flags);
      tok_attach_out_cell(next, config->chain, symbol);
      break;
    }
  }
  for (TOK_CONFIG *config = current; config != nullptr;) {
    TOK_CONFIG *after = config->next;
    if (after != nullptr && several && *alternatives != 0) (*alternatives)--;
    free_config(config);
    config = after;
  }
  return next;
}

}  // namespace

int tokenize_det(NETWORK *tokenizer, FILE *in, FILE *out, int no_vectors, const char *boundary) {
  set_output_stream(out);
  PARSE_TABLE *table = prepare_tokenizer_input(tokenizer);
  DetRun state_of_run;
  run = &state_of_run;
  for (uint32_t &label : run->byte_label) label = NO_LABEL;
  for (uint32_t &symbol : run->two_bytes) symbol = NO_LABEL;
  run->boundary = intern_input_text(boundary);
  run->fail_token = intern_input_text("FAIL_TOKEN");
  prepare_det(tokenizer, table, no_vectors);
  if (!in_input_alphabet(OTHER)) {
    fputs("*** Tokenize Stop. The fst does not contain the OTHER symbol.\n", stderr);
    run = nullptr;
    return -1;
  }
  TOKEN_INPUT input;
  open_token_input(&input, in, table);
  FLAG_REGISTER *start_flags = run->obey_flags ? make_flag_register() : nullptr;
  TOK_CONFIG *current = new_config(tokenizer->start, start_flags);
  if (start_flags != nullptr) free_alph(start_flags);
  const time_t start = time(nullptr);
  int64_t symbols = 0;
  int64_t failures = 0;
  uint32_t alternatives = 0;  // C
  bool several = false;       // M
  bool failed = false;        // F
  while (true) {
    check_token_length();
    uint32_t symbol = NO_LABEL;
    int length = 0;
    int status = 0;
    if (current->next == nullptr && !failed) {
      status = run_lone_config(current, &input, &symbol, &symbols, &alternatives);
    } else {
      status = next_input_symbol(&symbol, &input, &length);
      if (status == 0) {
        symbols++;
        run->token_symbols++;
      }
    }
    if (status != 0) {
      if (status != PARSE_END_OF_STRING) set_tokenize_status(1);
      break;
    }
    if (current->next != nullptr || !step_in_place(current, symbol)) {
      current = step_configs(tokenizer, current, symbol, several, &alternatives, &failed);
      if (current == nullptr) {
        flush_output();
        fputs("*** Unexpected termination. No configuration available.\n", stderr);
        set_tokenize_status(1);
        break;
      }
    }
    if (current->next == nullptr) {
      if (current->chain != nullptr && current->chain->has_boundary) {
        tok_print_out_chain(current);
        alternatives = 0;
      } else if (failed) {
        tok_print_out_chain(current);
        write_output_label(run->fail_token);
        failures++;
        failed = false;
        alternatives = 0;
      }
      continue;
    }
    current = tok_remove_duplicate_configs(current);
    if (current->next == nullptr) {
      several = false;
      continue;
    }
    int32_t count = 0;
    for (TOK_CONFIG *config = current; config != nullptr; config = config->next) count++;
    alternatives += static_cast<uint32_t>(count - 1);
    several = true;
    if (alternatives > tokenize_state.nondet_limit) nondet_limit_reached(alternatives, current);
  }
  tok_finish_det(current);
  flush_output();
  report_skipped_zero_bytes(&input);
  print_tokenize_statistics(start, symbols, failures);
  close_token_input(&input);
  run = nullptr;
  return 0;
}
