// The nondeterministic tokenizer (-n). While reading it builds an output
// lattice whose paths are all the outputs still possible: the
// configurations that reach one tokenizer state are merged into one, each
// with the newest lattice state of its outputs; a lattice arc is kept on
// the newer state and points to the older one. A configuration that cannot
// go on deletes its lattice state, and with it, in turn, every older state
// that no other path reaches (reference counts, explicit stack). Whenever
// the input has brought the tokenizer, on a single path, to a state from
// which a final state is reachable without reading, the lattice is
// written: stretches with one path as they are, an ambiguous stretch as
// "[" its paths separated by "|" "]", in the order of the arcs of the
// state where they branch.
//
// Flag diacritics are refused in this mode, and there is no failure
// symbol: input that no path can take ends the run.
#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>
#include <vector>

#include "calculus/optimize.h"
#include "calculus/range_map.h"
#include "calculus/vectorize.h"
#include "core/alph.h"
#include "core/apply_tables.h"
#include "core/context.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/parse_table.h"
#include "core/vector_state.h"
#include "tools/tokenize/tokenize_arcs.h"
#include "tools/tokenize/tokenize_internal.h"
#include "tools/tokenize/tokenize_pool.h"

namespace {

struct OUT_STATE;
struct TOK_NONDET_CONFIG;

struct OUT_ARC {
  uint32_t label;
  OUT_STATE *target;  // the older state
  OUT_ARC *next;
};

struct OUT_STATE {
  OUT_ARC *arcs;               // to older states
  uint32_t refs;               // arcs that point here (32 bits: no wrap)
  uint32_t slot;               // position in the lattice's state list
  TOK_NONDET_CONFIG *owner;    // the configuration whose newest state this is, while it lives
};

struct TOK_NONDET_CONFIG {
  STATE *state;        // tokenizer state
  OUT_STATE *out;      // newest lattice state, null once deleted
  TOK_NONDET_CONFIG *next;
};

struct ConfigList {
  TOK_NONDET_CONFIG *head = nullptr;
  TOK_NONDET_CONFIG *tail = nullptr;
  uint32_t stamp = 0;
  int count = 0;
};

// The writer. The lattice's states in the order they were made are a
// topological order: every arc leads from an older to a newer state. A
// state that every path passes through cuts the lattice; between two cuts
// there is one arc (its label is written) or an ambiguous region (written
// with every path).
struct Writer {
  std::vector<OUT_STATE *> states;   // on a path to the last state, oldest first
  std::vector<uint32_t> first;       // per state: its first forward arc
  std::vector<uint32_t> fill;
  std::vector<uint32_t> labels;      // forward arcs
  std::vector<uint32_t> targets;     // forward arcs: state positions
  std::vector<uint32_t> position;    // by lattice slot: position in states, or none
  std::vector<uint8_t> useful;       // by lattice slot
  std::vector<uint32_t> path_arcs;   // the walk of a region: arc cursors
  std::vector<uint32_t> path_states; // the walk of a region: states
  std::vector<OUT_ARC *> reversed;   // one state's arcs
};

// The lone move (see lone_run) from a state on a symbol: the one move to a marked
// state (destination null: none, or several), once worked out.
struct LoneMove {
  STATE *destination;
  uint32_t out;
  uint32_t worked_out;
  uint32_t number;  // the destination's
};
constexpr uint32_t kLoneSymbols = 256;
// Each state's lone moves: one for each symbol below kLoneSymbols, then
// one for every symbol outside the input alphabet (OTHER reads them all
// alike), whose output kLoneCopy stands for the symbol read.
constexpr uint32_t kLoneRow = kLoneSymbols + 1;
constexpr uint32_t kLoneCopy = 0xfffffffeu;
// Entries of the lone moves all states together may take.
constexpr size_t kLoneBudget = size_t{1} << 16;

struct NondetRun {
  uint32_t boundary = NO_LABEL;
  std::vector<uint8_t> in_alphabet;
  TOKENIZER_VECTORS vectors;
  std::vector<uint8_t> marked;           // by tokenizer state number
  std::vector<uint8_t> silent;           // by tokenizer state number: it has a move that reads nothing
  // What lone_run finds for a state and a symbol, by state number *
  // kLoneRow + the symbol's place in the row, for the first lone_states
  // states.
  std::vector<LoneMove> lone_moves;
  size_t lone_states = 0;
  TokLabelSides sides;
  TOK_PACKED_ARCS packed;                // states by number, the arcs of the list states
  std::vector<uint32_t> slot_stamp;      // by tokenizer state number: the list that holds its configuration
  std::vector<TOK_NONDET_CONFIG *> slot_config;
  uint32_t stamps = 0;
  TokenPool<TOK_NONDET_CONFIG, 1024> configs{"Tokenizer configs"};
  TokenPool<OUT_STATE, 2048> out_states{"Tokenizer links"};
  TokenPool<OUT_ARC, 2048> out_arcs{"Tokenizer arcs"};
  // The lattice: its states in the order they were made (deleted ones
  // null until the list is compacted), and its start.
  std::vector<OUT_STATE *> lattice;
  size_t deleted = 0;
  OUT_STATE *start = nullptr;
  std::vector<OUT_STATE *> stack;  // states to delete, in turn
  Writer writer;                   // kept between writes
  uint64_t token_symbols = 0;      // input symbols since the boundary was last written
  std::vector<OUT_STATE *> reach_seen;   // the search of may_lead_to
  std::vector<OUT_STATE *> reach_stack;
  std::vector<int16_t> out_bytes;  // by label: the byte it writes, -1 for none or several, -2 not known
};

NondetRun *run = nullptr;

uint32_t number_of(const STATE *state) { return static_cast<uint32_t>(state->client_number); }

bool in_input_alphabet(uint32_t symbol) {
  return symbol < run->in_alphabet.size() && run->in_alphabet[symbol] != 0;
}

OUT_STATE *new_output_state(void) {
  OUT_STATE *state = run->out_states.take();
  state->slot = static_cast<uint32_t>(run->lattice.size());
  run->lattice.push_back(state);
  return state;
}

void compact_lattice(void) {
  size_t kept = 0;
  for (OUT_STATE *state : run->lattice)
    if (state != nullptr) {
      state->slot = static_cast<uint32_t>(kept);
      run->lattice[kept++] = state;
    }
  run->lattice.resize(kept);
  run->deleted = 0;
}

void free_output_state(OUT_STATE *state) {
  if (state->owner != nullptr) state->owner->out = nullptr;
  run->lattice[state->slot] = nullptr;
  run->deleted++;
  run->out_states.give(state);
}

// Deletes the state, then every older state that no arc reaches any more.
void delete_output_state(OUT_STATE *state, bool quiet) {
  run->stack.clear();
  run->stack.push_back(state);
  while (!run->stack.empty()) {
    OUT_STATE *doomed = run->stack.back();
    run->stack.pop_back();
    for (OUT_ARC *arc = doomed->arcs; arc != nullptr;) {
      OUT_ARC *next = arc->next;
      if (--arc->target->refs == 0) run->stack.push_back(arc->target);
      run->out_arcs.give(arc);
      arc = next;
    }
    if (doomed == run->start) run->start = nullptr;
    free_output_state(doomed);
  }
  if (run->start == nullptr && !quiet) {
    flush_output();
    fputs("delete_output_state: Lost all states.\n", stderr);
  }
  if (run->deleted > 1024 && run->deleted * 2 > run->lattice.size()) compact_lattice();
}

void add_output_arc(uint32_t label, OUT_STATE *older, TOK_NONDET_CONFIG *config) {
  if (config->out == nullptr || older == nullptr) return;
  OUT_ARC *arc = run->out_arcs.take();
  arc->label = label == ALTCHAIN_SYMBOL ? EPSILON : label;
  arc->target = older;
  arc->next = config->out->arcs;
  config->out->arcs = arc;
  older->refs++;
}

void begin_list(ConfigList *list) {
  *list = ConfigList{};
  if (++run->stamps == 0) {
    // The stamps wrapped: no slot may keep an old one.
    std::fill(run->slot_stamp.begin(), run->slot_stamp.end(), 0);
    run->stamps = 1;
  }
  list->stamp = run->stamps;
}

// The configuration of the tokenizer state in the list, or a new one at
// its end with a new lattice state.
TOK_NONDET_CONFIG *find_or_add_nondet_config(STATE *state, ConfigList *list) {
  const uint32_t n = number_of(state);
  if (run->slot_stamp[n] == list->stamp) return run->slot_config[n];
  TOK_NONDET_CONFIG *config = run->configs.take();
  config->state = state;
  config->out = new_output_state();
  config->out->owner = config;
  if (list->tail != nullptr)
    list->tail->next = config;
  else
    list->head = config;
  list->tail = config;
  list->count++;
  run->slot_stamp[n] = list->stamp;
  run->slot_config[n] = config;
  return config;
}

void free_config_list(ConfigList *list) {
  for (TOK_NONDET_CONFIG *config = list->head; config != nullptr;) {
    TOK_NONDET_CONFIG *next = config->next;
    if (config->out != nullptr) config->out->owner = nullptr;
    run->configs.give(config);
    config = next;
  }
  *list = ConfigList{};
}

// The moves of a tokenizer state that read nothing: (output, destination).
template <typename Visit>
void silent_moves(STATE *state, Visit visit) {
  if (state->flags & STATE_VECTORIZED) {
    const ALPH *silent = state->vector->lower_epsilon_labels;
    for (int32_t k = 0; silent != nullptr && k < silent->len; k++) {
      STATE *destination = vector_destination(run->vectors, state->vector, silent->items[k]);
      if (destination != nullptr) visit(run->sides.of(silent->items[k]).out, destination);
    }
    return;
  }
  const uint32_t n = number_of(state);
  for (uint32_t k = run->packed.first[n]; k < run->packed.first[n + 1]; k++) {
    const TOK_ARC &arc = run->packed.arcs[k];
    if (arc.in == EPSILON) visit(arc.out, arc.destination);
    if (arc.in == ALTCHAIN_SYMBOL) visit(EPSILON, arc.destination);
  }
}

// One configuration for the symbol: moves that read it into the next
// list, moves that read nothing into the current one. Whether any was made.
bool step_config(TOK_NONDET_CONFIG *config, uint32_t symbol, ConfigList *current, ConfigList *next) {
  STATE *state = config->state;
  OUT_STATE *older = config->out;
  const bool known = in_input_alphabet(symbol);
  bool moved = false;
  if (state->flags & STATE_VECTORIZED) {
    const uint32_t side = vantle::match_read_side(symbol, known);  // the input side of the arcs that read it
    const RANGE *range = range_of_symbol(run->vectors.range_map, side);
    for (int32_t k = 0; range != nullptr && k < range->count; k++) {
      const uint32_t label = range->labels[k];
      STATE *destination = vector_destination(run->vectors, state->vector, label);
      if (destination == nullptr) continue;
      uint32_t out = run->sides.of(label).out;
      out = vantle::match_written(NO_LABEL, side, out, symbol, TOK_OTHER_PAIR);
      add_output_arc(out, older, find_or_add_nondet_config(destination, next));
      moved = true;
    }
  } else {
    const uint32_t n = number_of(state);
    for (uint32_t k = run->packed.first[n]; k < run->packed.first[n + 1]; k++) {
      const TOK_ARC &arc = run->packed.arcs[k];
      if (vantle::match_reads_p(arc.in, symbol, known)) {
        const uint32_t out = vantle::match_written(NO_LABEL, arc.in, arc.out, symbol, TOK_OTHER_PAIR);
        add_output_arc(out, older, find_or_add_nondet_config(arc.destination, next));
        moved = true;
      }
    }
  }
  silent_moves(state, [&](uint32_t out, STATE *destination) {
    add_output_arc(out, older, find_or_add_nondet_config(destination, current));
    moved = true;
  });
  return moved;
}

// The one move of a state without moves that read nothing on the symbol,
// when it leads to a marked state.
LoneMove lone_move(STATE *state, uint32_t symbol) {
  const uint32_t n = number_of(state);
  const bool known = in_input_alphabet(symbol);
  LoneMove none{nullptr, EPSILON, 1, 0};
  STATE *destination = nullptr;
  uint32_t out = EPSILON;
  if (state->flags & STATE_VECTORIZED) {
    const uint32_t side = vantle::match_read_side(symbol, known);  // the input side of the arcs that read it
    const RANGE *range = range_of_symbol(run->vectors.range_map, side);
    for (int32_t k = 0; range != nullptr && k < range->count; k++) {
      STATE *to = vector_destination(run->vectors, state->vector, range->labels[k]);
      if (to == nullptr) continue;
      if (destination != nullptr) return none;
      destination = to;
      out = run->sides.of(range->labels[k]).out;
      out = vantle::match_written(NO_LABEL, side, out, symbol, TOK_OTHER_PAIR);
    }
  } else {
    for (uint32_t k = run->packed.first[n]; k < run->packed.first[n + 1]; k++) {
      const TOK_ARC &arc = run->packed.arcs[k];
      if (!vantle::match_reads_p(arc.in, symbol, known)) continue;
      if (destination != nullptr) return none;
      destination = arc.destination;
      out = vantle::match_written(NO_LABEL, arc.in, arc.out, symbol, TOK_OTHER_PAIR);
    }
  }
  if (destination == nullptr || !run->marked[number_of(destination)]) return none;
  return LoneMove{destination, out, 1, number_of(destination)};
}

// Whether the list is a lone configuration whose lattice is its own
// state alone.
bool lone_ready(const ConfigList *current) {
  const TOK_NONDET_CONFIG *config = current->head;
  return current->count == 1 && config->out != nullptr && config->out == run->start &&
         config->out->arcs == nullptr && run->lattice.size() - run->deleted == 1;
}

// The lone move of state n for the symbol (destination null: none), its
// output resolved.
LoneMove lone_move_of(uint32_t n, uint32_t symbol) {
  LoneMove *move = nullptr;
  if (n < run->lone_states) {
    if (symbol < kLoneSymbols)
      move = &run->lone_moves[n * kLoneRow + symbol];
    else if (!in_input_alphabet(symbol))
      move = &run->lone_moves[n * kLoneRow + kLoneSymbols];
  }
  if (move == nullptr) return lone_move(run->packed.states[n], symbol);
  if (!move->worked_out) {
    *move = lone_move(run->packed.states[n], symbol);
    // Only a copy through OTHER writes a symbol outside the alphabet.
    if (symbol >= kLoneSymbols && move->out == symbol) move->out = kLoneCopy;
  }
  return LoneMove{move->destination, move->out == kLoneCopy ? symbol : move->out, 1, move->number};
}

// The lone configuration (of state n) moves to the destination, kept in
// the list under its new state.
void lone_advance(ConfigList *current, uint32_t n, STATE *destination) {
  TOK_NONDET_CONFIG *config = current->head;
  run->slot_stamp[n] = 0;
  run->slot_stamp[number_of(destination)] = current->stamp;
  run->slot_config[number_of(destination)] = config;
  config->state = destination;
}

// Output put straight behind the written output by lone_run, taken as
// written before anything else may flush or write.
struct LoneOutput {
  char *bytes = nullptr;  // null: not writing ahead
  size_t room = 0;
  size_t put = 0;
  void open() {
    put = 0;
    bytes = output_ahead(&room);
  }
  void take() {
    if (bytes != nullptr) output_take_ahead(put);
    bytes = nullptr;
  }
  // What was put is taken on every way out.
  ~LoneOutput() { take(); }
};

// The label's bytes behind those put, when they fit; else false.
bool put_label(LoneOutput *output, uint32_t label) {
  if (label == ALTCHAIN_SYMBOL) return true;
  std::vector<int16_t> &bytes = run->out_bytes;
  if (label >= bytes.size()) bytes.resize(label + 1, -2);
  if (bytes[label] == -2) bytes[label] = static_cast<int16_t>(output_byte_of(label));
  if (bytes[label] >= 0 && output->put < output->room) {
    output->bytes[output->put++] = static_cast<char>(bytes[label]);
    return true;
  }
  size_t length = 0;
  const char *text = output_text_of(label, &length);
  if (length > output->room - output->put) return false;
  if (length > 0) memcpy(output->bytes + output->put, text, length);
  output->put += length;
  return true;
}

// Lone steps over the bytes that are symbols by themselves, below
// kLoneSymbols, whose moves are worked out and write one byte: kept in
// locals, the configuration's state set at the end.
void lone_bytes(ConfigList *current, TOKEN_INPUT *input, LoneOutput *output, int64_t *symbols) {
  uint32_t n = number_of(current->head->state);
  const uint32_t first = n;
  const unsigned char *const data = reinterpret_cast<const unsigned char *>(input->data);
  const uint32_t *const single = input->single_byte;
  const size_t fast_end = input->fast_end;
  size_t position = input->position;
  const LoneMove *const moves = run->lone_moves.data();
  const size_t lone_states = run->lone_states;
  const uint8_t *const silent = run->silent.data();
  const int16_t *const known = run->out_bytes.data();
  const size_t known_count = run->out_bytes.size();
  char *const bytes = output->bytes;
  const size_t room = output->room;
  size_t put = output->put;
  // The token may grow to the limit: each stretch stops where it would
  // pass it (the symbol there is left to lone_run, which stops the run);
  // the last boundary written in a stretch starts the token anew.
  const uint64_t limit = tokenize_state.token_limit;
  const int boundary_byte = run->boundary < known_count ? known[run->boundary] : -1;
  uint64_t token = run->token_symbols;
  while (true) {
    const size_t from = put;
    const uint64_t left = limit > token ? limit - token : 0;
    const size_t ahead = position < fast_end ? fast_end - position : 0;
    const size_t stop = left < ahead ? position + static_cast<size_t>(left) : fast_end;
    while (position < stop && put < room) {
      const uint32_t symbol = single[data[position]];
      if (symbol >= kLoneSymbols || n >= lone_states || silent[n]) break;
      const LoneMove &move = moves[n * kLoneRow + symbol];
      if (!move.worked_out || move.destination == nullptr || move.out >= known_count || known[move.out] < 0) break;
      bytes[put++] = static_cast<char>(known[move.out]);
      position++;
      n = move.number;
    }
    const void *last = boundary_byte >= 0 && put > from ? memrchr(bytes + from, boundary_byte, put - from) : nullptr;
    token = last != nullptr ? static_cast<uint64_t>(bytes + put - static_cast<const char *>(last) - 1) : token + (put - from);
    if (position < stop || stop == fast_end || token >= limit) break;
  }
  run->token_symbols = token;
  if (position == input->position) return;
  *symbols += static_cast<int64_t>(position - input->position);
  input->position = position;
  output->put = put;
  lone_advance(current, first, run->packed.states[n]);
}

// Lone steps: a lone configuration whose lattice is its own state alone,
// in a state with no move that reads nothing, and exactly one move for the
// symbol to a marked state: the general step would add one arc, find a
// single path to a marked state and write the arc's label. That label is
// written and the configuration moves on, its lattice state kept.
//
// Reads symbols and takes the lone steps they allow, their output put
// straight into the output buffer while the symbols are read without a
// refill. Returns the status of the next symbol not taken so (0 with the symbol,
// counted in symbols and in the token, left to the general step).
int lone_run(ConfigList *current, TOKEN_INPUT *input, uint32_t *symbol, int64_t *symbols) {
  LoneOutput output;
  if (lone_ready(current)) output.open();
  while (true) {
    if (output.bytes != nullptr) lone_bytes(current, input, &output, symbols);
    uint32_t read_symbol = NO_LABEL;
    int length = 0;
    int status = 0;
    const unsigned char *at = reinterpret_cast<const unsigned char *>(input->data) + input->position;
    const CH_NODE *node = nullptr;
    const unsigned char *end = at;
    if (output.bytes == nullptr || input->position >= input->fast_end) {
      output.take();
      status = next_input_symbol(&read_symbol, input, &length);
    } else if ((read_symbol = input->single_byte[*at]) != NO_LABEL) {
      input->position++;
    } else if (*at != 0 && (node = input->table->root->nodes[*at]) != nullptr && node->child_count != 0 &&
               !tokenize_state.output_lost &&
               (read_symbol = longest_table_symbol(input->table, at, &end)) != NO_LABEL) {
      input->position += static_cast<size_t>(end - at);
    } else {
      output.take();
      status = parse_input_buffer_symbol(&read_symbol, input, &length);
    }
    *symbol = read_symbol;
    if (status != 0) {
      output.take();
      return status;
    }
    (*symbols)++;
    run->token_symbols++;
    if (!lone_ready(current)) return 0;
    const uint32_t n = number_of(current->head->state);
    if (run->silent[n]) {
      output.take();
      return 0;
    }
    const LoneMove move = lone_move_of(n, read_symbol);
    if (move.destination == nullptr) {
      output.take();
      return 0;
    }
    // Writing the boundary ends the token; nothing of a longer token than
    // the limit is written.
    if (move.out == run->boundary) {
      run->token_symbols = 0;
    } else if (run->token_symbols > tokenize_state.token_limit) {
      output.take();
      token_limit_reached();
    }
    if (output.bytes == nullptr || !put_label(&output, move.out)) {
      output.take();
      if (move.out != ALTCHAIN_SYMBOL) write_output_label(move.out);
      output.open();
    }
    lone_advance(current, n, move.destination);
  }
}

// Whether the state leads to the target along the arcs. The search gives
// up after a few states and then answers yes, which only keeps a merge
// from being made.
bool may_lead_to(OUT_STATE *from, const OUT_STATE *target) {
  constexpr size_t kBudget = 256;
  std::vector<OUT_STATE *> &seen = run->reach_seen;
  std::vector<OUT_STATE *> &stack = run->reach_stack;
  seen.clear();
  stack.clear();
  stack.push_back(from);
  while (!stack.empty()) {
    OUT_STATE *state = stack.back();
    stack.pop_back();
    if (state == target) return true;
    if (std::find(seen.begin(), seen.end(), state) != seen.end()) continue;
    if (seen.size() >= kBudget) return true;
    seen.push_back(state);
    for (OUT_ARC *arc = state->arcs; arc != nullptr; arc = arc->next) stack.push_back(arc->target);
  }
  return false;
}

// Two arcs in a row with one label: when the first one's target is reached
// by that arc alone, its arcs join the second one's target and it goes;
// not when it leads to that target (the lattice would get a cycle).
void merge_output_branches(OUT_STATE *state) {
  OUT_ARC **link = &state->arcs;
  while (*link != nullptr && (*link)->next != nullptr) {
    OUT_ARC *first = *link;
    OUT_ARC *second = first->next;
    OUT_STATE *gone = first->target;
    if (first->label != second->label || gone->refs != 1 || gone == second->target ||
        may_lead_to(gone, second->target)) {
      link = &first->next;
      continue;
    }
    if (gone->arcs == nullptr) {
      flush_output();
      fputs("No arcs to move.\n", stderr);
      link = &first->next;
      continue;
    }
    OUT_ARC **end = &second->target->arcs;
    while (*end != nullptr) end = &(*end)->next;
    *end = gone->arcs;
    gone->arcs = nullptr;
    *link = second;
    run->out_arcs.give(first);
    if (gone == run->start) run->start = second->target;
    free_output_state(gone);
  }
}

constexpr uint32_t kNone = 0xffffffffu;

void write_region(Writer *w, uint32_t from, uint32_t to) {
  write_output_bytes("[", 1);
  // Depth-first over the forward arcs, in order, with an explicit stack of
  // arc cursors: each path from `from` to `to` is written when it arrives.
  std::vector<uint32_t> &cursor = w->path_arcs;
  std::vector<uint32_t> &at = w->path_states;
  cursor.clear();
  at.clear();
  at.push_back(from);
  cursor.push_back(w->first[from]);
  bool first_path = true;
  while (!cursor.empty()) {
    const uint32_t state = at.back();
    uint32_t &arc = cursor.back();
    if (state == to) {
      if (!first_path) write_output_bytes("|", 1);
      first_path = false;
      for (size_t k = 0; k + 1 < cursor.size(); k++) write_output_label(w->labels[cursor[k] - 1]);
      at.pop_back();
      cursor.pop_back();
      continue;
    }
    if (arc >= w->first[state + 1]) {
      at.pop_back();
      cursor.pop_back();
      continue;
    }
    const uint32_t target = w->targets[arc];
    arc++;
    if (target > to) continue;  // beyond the region: no path to `to` through it
    at.push_back(target);
    cursor.push_back(w->first[target]);
  }
  write_output_bytes("]", 1);
}

// The states in the order they were made lead forward along every arc,
// except where a move that reads nothing joined a configuration made
// earlier in the same step; then they are ordered anew (Kahn's order,
// earliest made first among those that are free).
void order_topologically(Writer *w) {
  const size_t n = w->states.size();
  if (n < 2) return;
  bool ordered = true;
  for (size_t k = 0; k < n && ordered; k++)
    for (OUT_ARC *arc = w->states[k]->arcs; arc != nullptr; arc = arc->next)
      if (w->position[arc->target->slot] >= k) ordered = false;
  if (ordered) return;
  // Forward successors by position: the states whose arcs point back here.
  const uint32_t count = static_cast<uint32_t>(n);
  std::vector<uint32_t> first(size_t{count} + 1, 0);
  std::vector<uint32_t> waiting(count, 0);
  for (size_t k = 0; k < n; k++)
    for (OUT_ARC *arc = w->states[k]->arcs; arc != nullptr; arc = arc->next) {
      first[w->position[arc->target->slot] + 1]++;
      waiting[k]++;
    }
  for (size_t k = 0; k < n; k++) first[k + 1] += first[k];
  std::vector<uint32_t> fill(first.begin(), first.end() - 1);
  std::vector<uint32_t> next(static_cast<size_t>(first.back()));
  for (size_t k = 0; k < n; k++)
    for (OUT_ARC *arc = w->states[k]->arcs; arc != nullptr; arc = arc->next)
      next[fill[w->position[arc->target->slot]]++] = static_cast<uint32_t>(k);
  std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> free_states;
  for (uint32_t k = 0; k < n; k++)
    if (waiting[k] == 0) free_states.push(k);
  std::vector<OUT_STATE *> order;
  order.reserve(n);
  while (!free_states.empty()) {
    const uint32_t k = free_states.top();
    free_states.pop();
    order.push_back(w->states[k]);
    for (uint32_t e = first[k]; e < first[k + 1]; e++)
      if (--waiting[next[e]] == 0) free_states.push(next[e]);
  }
  if (order.size() != n) return;  // a cycle: no order exists; the states stay as they are
  w->states = order;
  for (size_t k = 0; k < n; k++) w->position[w->states[k]->slot] = static_cast<uint32_t>(k);
}

void write_output_net(OUT_STATE *last) {
  Writer &w = run->writer;
  w.states.clear();
  const size_t slots = run->lattice.size();
  // The states on a path to the last one: backwards along the arcs.
  w.useful.assign(slots, 0);
  run->stack.clear();
  run->stack.push_back(last);
  w.useful[last->slot] = 1;
  while (!run->stack.empty()) {
    OUT_STATE *state = run->stack.back();
    run->stack.pop_back();
    for (OUT_ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (!w.useful[arc->target->slot]) {
        w.useful[arc->target->slot] = 1;
        run->stack.push_back(arc->target);
      }
  }
  w.position.assign(slots, kNone);
  for (size_t k = 0; k < slots; k++) {
    OUT_STATE *state = run->lattice[k];
    if (state != nullptr && w.useful[k]) {
      w.position[k] = static_cast<uint32_t>(w.states.size());
      w.states.push_back(state);
    }
  }
  order_topologically(&w);
  const size_t n = w.states.size();
  // Forward arcs grouped by their source, in the order of their newer
  // ends, then the order of the arcs there.
  w.first.assign(n + 1, 0);
  for (size_t k = 0; k < n; k++)
    for (OUT_ARC *arc = w.states[k]->arcs; arc != nullptr; arc = arc->next)
      w.first[w.position[arc->target->slot] + 1]++;
  for (size_t k = 0; k < n; k++) w.first[k + 1] += w.first[k];
  w.fill.assign(w.first.begin(), w.first.end() - 1);
  w.labels.assign(w.first[n], 0);
  w.targets.assign(w.first[n], 0);
  std::vector<OUT_ARC *> &reversed = w.reversed;
  for (size_t k = 0; k < n; k++) {
    // A state's arcs are kept newest first: their forward order is the
    // order in which they were added.
    reversed.clear();
    for (OUT_ARC *arc = w.states[k]->arcs; arc != nullptr; arc = arc->next) reversed.push_back(arc);
    for (size_t r = reversed.size(); r-- > 0;) {
      const uint32_t from = w.position[reversed[r]->target->slot];
      w.labels[w.fill[from]] = reversed[r]->label;
      w.targets[w.fill[from]] = static_cast<uint32_t>(k);
      w.fill[from]++;
    }
  }
  // Cuts: no arc from before a state reaches beyond it.
  uint32_t reach = 0;
  uint32_t cut = 0;
  for (uint32_t k = 0; k < n; k++) {
    if (k > 0 && reach <= k) {
      // k is a cut: write the stretch from the previous cut.
      if (k == cut + 1 && w.first[cut + 1] - w.first[cut] == 1)
        write_output_label(w.labels[w.first[cut]]);
      else
        write_region(&w, cut, k);
      cut = k;
    }
    for (uint32_t a = w.first[k]; a < w.first[k + 1]; a++)
      if (w.targets[a] > reach) reach = w.targets[a];
  }
}

// A lattice that is one path, every state on it: its labels written in
// turn, as the general writer would. False, with nothing written, for any
// other lattice.
bool write_single_path(OUT_STATE *last) {
  std::vector<uint32_t> &labels = run->writer.labels;
  labels.clear();
  size_t states = 1;
  for (const OUT_STATE *state = last; state->arcs != nullptr; state = state->arcs->target, states++) {
    if (state->arcs->next != nullptr) return false;
    labels.push_back(state->arcs->label);
  }
  if (states != run->lattice.size() - run->deleted) return false;
  std::reverse(labels.begin(), labels.end());
  write_output_labels(labels.data(), labels.size());
  return true;
}

// Whether some arc of the lattice writes the boundary: the token ends as
// the lattice is written.
bool lattice_writes_boundary(void) {
  for (const OUT_STATE *state : run->lattice) {
    if (state == nullptr) continue;
    for (const OUT_ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc->label == run->boundary) return true;
  }
  return false;
}

// Writes the lattice up to the last state and frees it.
void finish_output_net(OUT_STATE *last) {
  if (last != nullptr && run->start != nullptr && !write_single_path(last)) {
    for (size_t k = run->lattice.size(); k-- > 0;)
      if (run->lattice[k] != nullptr) merge_output_branches(run->lattice[k]);
    write_output_net(last);
  }
  for (OUT_STATE *state : run->lattice) {
    if (state == nullptr) continue;
    for (OUT_ARC *arc = state->arcs; arc != nullptr;) {
      OUT_ARC *next = arc->next;
      run->out_arcs.give(arc);
      arc = next;
    }
    if (state->owner != nullptr) state->owner->out = nullptr;
    run->out_states.give(state);
  }
  run->lattice.clear();
  run->deleted = 0;
  run->start = nullptr;
}

void tok_finish_nondet(ConfigList *list) {
  for (TOK_NONDET_CONFIG *config = list->head; config != nullptr; config = config->next) {
    OUT_STATE *older = config->out;
    silent_moves(config->state, [&](uint32_t out, STATE *destination) {
      add_output_arc(out, older, find_or_add_nondet_config(destination, list));
    });
  }
  // The final configurations survive. Each holds its lattice state while
  // the others go, so that deleting a dropped configuration's state, which
  // may lead to a surviving one (a move that reads nothing from a final
  // state to a state that is not), stops there.
  std::vector<TOK_NONDET_CONFIG *> finals;
  for (TOK_NONDET_CONFIG *config = list->head; config != nullptr; config = config->next)
    if (final_state_p(config->state) && config->out != nullptr) {
      finals.push_back(config);
      config->out->refs++;
    }
  for (TOK_NONDET_CONFIG *config = list->head; config != nullptr; config = config->next)
    if (!final_state_p(config->state) && config->out != nullptr && config->out->refs == 0)
      delete_output_state(config->out, true);
  for (TOK_NONDET_CONFIG *config : finals) config->out->refs--;
  OUT_STATE *last = nullptr;
  if (finals.size() == 1) {
    last = finals[0]->out;
  } else if (finals.size() > 1) {
    last = new_output_state();
    OUT_ARC **end = &last->arcs;
    for (TOK_NONDET_CONFIG *config : finals)
      for (OUT_ARC *arc = config->out->arcs; arc != nullptr; arc = arc->next) {
        OUT_ARC *copy = run->out_arcs.take();
        copy->label = arc->label;
        copy->target = arc->target;
        arc->target->refs++;
        *end = copy;
        end = &copy->next;
      }
    for (TOK_NONDET_CONFIG *config : finals)
      if (config->out != nullptr && config->out->refs == 0) delete_output_state(config->out, true);
  }
  if (last != nullptr) finish_output_net(last);
}

// Marks the tokenizer states from which a final state is reachable by
// moves that read nothing (backwards from the final states).
void mark_all_epsilon_final(void) {
  const size_t n = run->packed.states.size();
  std::vector<std::vector<uint32_t>> sources(n);
  for (size_t k = 0; k < n; k++)
    silent_moves(run->packed.states[k], [&](uint32_t, STATE *destination) {
      sources[number_of(destination)].push_back(static_cast<uint32_t>(k));
    });
  run->marked.assign(n, 0);
  run->silent.assign(n, 0);
  for (size_t k = 0; k < n; k++) silent_moves(run->packed.states[k], [&](uint32_t, STATE *) { run->silent[k] = 1; });
  std::vector<uint32_t> stack;
  for (size_t k = 0; k < n; k++)
    if (final_state_p(run->packed.states[k])) {
      run->marked[k] = 1;
      stack.push_back(static_cast<uint32_t>(k));
    }
  while (!stack.empty()) {
    const uint32_t k = stack.back();
    stack.pop_back();
    for (uint32_t source : sources[k])
      if (!run->marked[source]) {
        run->marked[source] = 1;
        stack.push_back(source);
      }
  }
  run->lone_states = n < kLoneBudget / kLoneRow ? n : kLoneBudget / kLoneRow;
  run->lone_moves.assign(run->lone_states * kLoneRow, LoneMove{nullptr, EPSILON, 0, 0});
}

// The input alphabet: the lower side; with OTHER there, also every output
// symbol of one character.
void tok_input_sigma(NETWORK *net) {
  if (net->labels != nullptr && net->labels->type != ALPH_LABEL_FORM) binary_to_label(net->labels);
  auto add = [](uint32_t id) {
    if (id >= run->in_alphabet.size()) run->in_alphabet.resize(id + 1, 0);
    run->in_alphabet[id] = 1;
  };
  for (int32_t k = 0; net->labels != nullptr && k < net->labels->len; k++) add(lower_id(net->labels->items[k]));
  if (!in_input_alphabet(OTHER)) return;
  for (int32_t k = 0; net->labels != nullptr && k < net->labels->len; k++) {
    const uint32_t out = upper_id(net->labels->items[k]);
    const LABEL *label = out < LABEL_MAP->count ? LABEL_MAP->items[out] : nullptr;
    if (label != nullptr && label->arity == 1 && label->name != nullptr && label->name[0] != 0 && label->name[1] == 0)
      add(out);
  }
}

}  // namespace

int tokenize_nondet(NETWORK *tokenizer, FILE *in, FILE *out, int no_vectors, const char *boundary) {
  set_output_stream(out);
  PARSE_TABLE *table = prepare_tokenizer_input(tokenizer);
  if (tokenizer->flags & NET_REDUCED_LABELSET) {
    fputs("*** Tokenize Stop: -n does not take a tokenizer with a reduced label set.\n", stderr);
    tokenize_exit(1);
  }
  NondetRun state_of_run;
  run = &state_of_run;
  run->boundary = intern_input_text(boundary);
  intern_input_text("FAIL_TOKEN");
  tok_input_sigma(tokenizer);
  if (!in_input_alphabet(OTHER)) {
    fputs(" Stop. The fst does not contain the OTHER symbol.\n", stderr);
    tokenize_exit(1);
  }
  if (sigma_has_flags_p(tokenizer)) {
    fputs("*** Tokenize Stop: the fst has flag_diacritics; their handling\nis not yet implemented for \" -n\" (the "
          "non-deterministic variant).\n",
          stderr);
    tokenize_exit(1);
  }
  prepare_tokenizer_vectors(tokenizer, no_vectors, &run->vectors);
  pack_tokenizer_arcs(tokenizer, false, &run->sides, &run->packed);
  run->slot_stamp.assign(run->packed.states.size(), 0);
  run->slot_config.assign(run->packed.states.size(), nullptr);
  mark_all_epsilon_final();

  TOKEN_INPUT input;
  open_token_input(&input, in, table);
  ConfigList current;
  begin_list(&current);
  TOK_NONDET_CONFIG *first = find_or_add_nondet_config(tokenizer->start, &current);
  run->start = first->out;
  const time_t start = time(nullptr);
  int64_t symbols = 0;
  while (true) {
    uint32_t symbol = NO_LABEL;
    const int status = lone_run(&current, &input, &symbol, &symbols);
    if (status != 0) {
      if (status != PARSE_END_OF_STRING) set_tokenize_status(1);
      break;
    }
    // The symbols since the boundary was last written are the token.
    if (run->token_symbols > tokenize_state.token_limit) token_limit_reached();
    ConfigList next;
    begin_list(&next);
    for (TOK_NONDET_CONFIG *config = current.head; config != nullptr; config = config->next) {
      if (config->out == nullptr) continue;
      if (!step_config(config, symbol, &current, &next) && config->out != nullptr)
        delete_output_state(config->out, false);
    }
    free_config_list(&current);
    current = next;
    if (current.head == nullptr) {
      flush_output();
      fputs("*** Unexpected termination. No configuration available.\n", stderr);
      set_tokenize_status(1);
      break;
    }
    if (current.count == 1 && current.head->out != nullptr && run->marked[number_of(current.head->state)]) {
      TOK_NONDET_CONFIG *single = current.head;
      merge_output_branches(single->out);
      single->out->owner = nullptr;
      if (lattice_writes_boundary()) run->token_symbols = 0;
      finish_output_net(single->out);
      single->out = new_output_state();
      single->out->owner = single;
      run->start = single->out;
    }
  }
  tok_finish_nondet(&current);
  free_config_list(&current);
  finish_output_net(nullptr);
  flush_output();
  report_skipped_zero_bytes(&input);
  print_tokenize_statistics(start, symbols, 0);
  close_token_input(&input);
  run = nullptr;
  return 0;
}
