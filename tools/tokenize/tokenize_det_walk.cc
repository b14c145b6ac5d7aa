// The deterministic tokenizer's lone configuration (see tokenize_det.cc).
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
#include "tools/tokenize/tokenize_det_chain.h"
#include "tools/tokenize/tokenize_det_run.h"
#include "tools/tokenize/tokenize_internal.h"
#include "tools/tokenize/tokenize_pool.h"

namespace det_tokenizer {
namespace {

// The one move of a state that keeps no move reading nothing for the
// symbol: its destination and output (the symbol itself for a copy
// through OTHER). False when no move or several take the symbol.
bool single_move(const STATE *state, uint32_t symbol, STATE **destination, uint32_t *out) {
  const bool known = in_input_alphabet(symbol);
  *destination = nullptr;
  if (state->flags & STATE_VECTORIZED) {
    const uint32_t side = vantle::match_read_side(symbol, known);  // the input side of the arcs that read it
    const RANGE *range = range_of_symbol(run->vectors.range_map, side);
    for (int32_t k = 0; range != nullptr && k < range->count; k++) {
      STATE *to = vector_destination(run->vectors, state->vector, range->labels[k]);
      if (to == nullptr) continue;
      if (*destination != nullptr) return false;
      *destination = to;
      *out = sides_of(range->labels[k]).out;
      *out = vantle::match_written(NO_LABEL, side, *out, symbol, TOK_OTHER_PAIR);
    }
  } else {
    const TOK_STATE &packed = packed_state(state);
    const TOK_ARC *arc = run->packed.arcs.data() + packed.first;
    for (const TOK_ARC *end = arc + packed.count; arc < end; arc++) {
      if (!vantle::match_reads_p(arc->in, symbol, known)) continue;
      if (*destination != nullptr) return false;
      *destination = arc->destination;
      *out = vantle::match_written(NO_LABEL, arc->in, arc->out, symbol, TOK_OTHER_PAIR);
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

}  // namespace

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

}  // namespace det_tokenizer
