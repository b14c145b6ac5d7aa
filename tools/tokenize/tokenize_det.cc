// The deterministic tokenizer: every path still alive is a configuration
// with its pending output, a chain of output cells shared by reference
// counts with the configurations that have a common output history.
// Pending output is written once a single configuration is left and its
// chain holds the token-boundary symbol; an input symbol that no path can
// take is written unchanged followed by FAIL_TOKEN, and tokenizing starts
// again at the start state. The alternatives kept along the way are
// bounded by the nondet limit.
//
// A lone configuration, while its path is unambiguous, moves through the
// step and byte tables of tokenize_det_walk.cc; the pending output lives
// in the chains of tokenize_det_chain.h.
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

// Points at a DetRun local to tokenize() from just after the parse table is prepared until the run
// returns. The helpers below use it without a null check, so they may be called only in that span,
// and one run at a time.
DetRun *run = nullptr;

namespace {

// Wider than the test in tok_attach_out_cell, which lets a flag symbol through as output;
// follow_flag uses this one to keep flag symbols out of the chain.
bool tok_silent_label_p(uint32_t id) { return id == EPSILON || id == ALTCHAIN_SYMBOL || tok_flag_symbol_p(id); }

// Gives a fresh configuration its output: the given chain, extended by label unless label writes
// nothing. The old value of config->chain is overwritten without being released, so the
// configuration must not hold a chain yet.
void tok_attach_out_cell(TOK_CONFIG *config, TOK_OUT_CELL *chain, uint32_t label) {
  // The count is raised in both cases: for the configuration when it shares the chain as it is, or
  // for the new cell that links back to it.
  if (chain != nullptr) chain->refs++;
  config->chain = label == EPSILON || label == ALTCHAIN_SYMBOL ? chain : new_out_cell(label, chain);
}

void drop_chain(TOK_CONFIG *config) {
  if (config->chain != nullptr) {
    config->chain->refs--;
    tok_release_out_chain(config->chain);
  }
  // Cleared so that a second call does nothing: step_configs drops the chain of a dead path early,
  // and free_config comes by again later.
  config->chain = nullptr;
}

// Each configuration owns a copy of the flag register, so that a flag move on one path cannot
// change another. Chain and next are not set here; tokenize() uses the start configuration without
// setting them, so the code depends on the pool handing them out null.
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
  // The loops of step_configs and tok_finish_det also visit the copies inserted here, so a cycle
  // of arcs that read nothing would keep them going forever. The count starts at zero for each
  // symbol and stops the program past the limit.
  if (++run->silent_moves > run->silent_limit) {
    flush_output();
    fputs("*** Tokenize Error: the fst loops on arcs that read nothing.\n", stderr);
    tokenize_exit(1);
  }
  TOK_CONFIG *copy = new_config(state, config->flags);
  // Placed directly after config, the copy is the next one the caller's loop visits, so it is
  // tried on the same symbol that config was.
  copy->next = config->next;
  config->next = copy;
  return copy;
}

// For a move that has read the symbol: the copy goes on the list for the next symbol and is not
// stepped again for this one. Pushing at the head means that later moves come first in that list.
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
  // Without a register no flag can be tested, so the arc is not taken.
  if (reg == nullptr) return false;
  const int32_t slot = flag->attribute;
  // The value is kept because flag_action works on the configuration's own register. If the slot
  // holds 0 and the flag sets it to 5, the copy made below inherits 5, and the slot is put back to
  // 0 before the other arcs of this state are tried.
  const uint32_t saved = slot >= 0 && slot < reg->len ? reg->items[slot] : 0;
  bool moved = false;
  if (flag_action(reg, flag, nullptr)) {
    TOK_CONFIG *copy = tok_insert_config_copy(config, destination);
    // A flag symbol on the output side is turned into EPSILON, so the copy shares the chain
    // unchanged.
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
  // Reading is tested first and returns at once, so an arc makes one move at most. Reading moves
  // go to the next list, while the moves below stay in the current one.
  if (symbol != NO_LABEL && vantle::match_reads_p(in, symbol, known)) {
    TOK_CONFIG *copy = tok_push_config_copy(next, destination, config);
    tok_attach_out_cell(copy, config->chain, vantle::match_written(NO_LABEL, in, out, symbol, TOK_OTHER_PAIR));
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
  // NO_LABEL counts as known because nothing is read then. For a real symbol this decides whether
  // arcs are matched on the symbol itself or as one outside the alphabet.
  const bool known = symbol == NO_LABEL || in_input_alphabet(symbol);
  bool moved = false;
  if (state->flags & STATE_VECTORIZED) {
    const ARC_VECTOR *vector = state->vector;
    if (symbol != NO_LABEL) {
      const uint32_t side = vantle::match_read_side(symbol, known);  // the input side of the arcs that read it
      // A vectorized state has no arc list to scan. The range gives the labels whose input side is
      // the one wanted, and the vector is asked for each; a null destination means that this state
      // has no arc with that label.
      const RANGE *range = range_of_symbol(run->vectors.range_map, side);
      for (int32_t k = 0; range != nullptr && k < range->count; k++) {
        const uint32_t label = range->labels[k];
        STATE *destination = vector_destination(run->vectors, vector, label);
        if (destination == nullptr) continue;
        TOK_CONFIG *copy = tok_push_config_copy(next, destination, config);
        const uint32_t out = sides_of(label).out;
        tok_attach_out_cell(copy, config->chain, vantle::match_written(NO_LABEL, side, out, symbol, TOK_OTHER_PAIR));
        moved = true;
      }
    }
    // Tried for a real symbol as well as at the end step, since a path may move on without reading
    // and take the symbol from the state it reaches.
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
  // With a match table the arcs carry label classes, so the id on an arc is a row of the table and
  // not a label. The cell for a symbol lists the full labels of the class to try.
  if (run->match != nullptr) {
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t cls = arc_label(arc);
      int32_t count = 0;
      const uint32_t *members = nullptr;
      if (symbol != NO_LABEL) {
        // The symbol must also lie inside the table's own range; one at or beyond symbol_count is
        // looked up as an unknown symbol, even when the input alphabet has it.
        const bool own = known && symbol < static_cast<uint32_t>(run->match->symbol_count);
        members = match_table_cell(run->match, cls, vantle::match_read_side(symbol, own), &count);
        for (int32_t k = 0; k < count; k++)
          moved |= tok_follow_label(config, members[k], arc->destination, symbol, known, next);
      }
      // A second look-up for the members filed under EPSILON. They are followed with NO_LABEL, so
      // that they can make only moves that read nothing and cannot take the symbol a second time.
      members = match_table_cell(run->match, cls, EPSILON, &count);
      for (int32_t k = 0; k < count; k++)
        moved |= tok_follow_label(config, members[k], arc->destination, NO_LABEL, known, next);
    }
    return moved;
  }
  // A state that keeps a list: every packed arc is offered, and tok_follow_arc decides whether it
  // reads, moves silently or does not apply.
  const TOK_STATE &packed = packed_state(state);
  const TOK_ARC *arc = run->packed.arcs.data() + packed.first;
  for (const TOK_ARC *end = arc + packed.count; arc < end; arc++)
    moved |= tok_follow_arc(config, arc->in, arc->out, arc->move, arc->destination, symbol, known, next);
  return moved;
}

// After a symbol: the token being gathered may not have grown beyond the
// limit.
void check_token_length(void) {
  if (run->token_symbols > tokenize_state.token_limit) token_limit_reached();
}

// Removes a configuration when a later one has the same state and equal output, so the last of
// equals stays: A B A becomes B A. Without this, paths that have come together again would still
// count as alternatives and hold back the output. Each configuration is compared with all later
// ones, so the cost grows with the square of the list.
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

// Ends the run: makes the moves that still need no input, keeps the configurations in final states
// and writes the output of the first one. The whole list is freed, and a null list is accepted and
// writes nothing.
void tok_finish_det(TOK_CONFIG *head) {
  run->silent_moves = 0;
  // Stays null, since a step with NO_LABEL reads nothing and adds its copies to the list of head
  // itself.
  TOK_CONFIG *unused = nullptr;
  for (TOK_CONFIG *config = head; config != nullptr; config = config->next)
    step_config(config, NO_LABEL, &unused);
  TOK_CONFIG *finals = nullptr;
  TOK_CONFIG **tail = &finals;
  int count = 0;
  while (head != nullptr) {
    TOK_CONFIG *next = head->next;
    if (final_state_p(head->state)) {
      // Cut off because the finals are relinked into a list of their own, in their old order; next
      // was saved above for the loop.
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
  // The chain is walked from the newest label to the oldest, so the labels are gathered first and
  // then printed from the back to come out in input order.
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
  // Gives each state its number, which is also its index in run->states, as the entries are pushed
  // in the same order below.
  pack_tokenizer_arcs(net, run->match != nullptr, &run->sides, &run->packed);
  for (size_t n = 0; n < run->packed.states.size(); n++) {
    const STATE *state = run->packed.states[n];
    // The extra entry at the end of first makes this hold for the last state too: with first = 0,
    // 2, 2, 5 the three states have 2, 0 and 3 arcs. Vectorized states and networks with label
    // classes get a count of 0.
    TOK_STATE packed{run->packed.first[n], run->packed.first[n + 1] - run->packed.first[n], kNoTable, kNoTable,
                     true};
    if (state->flags & STATE_VECTORIZED) {
      const ARC_VECTOR *vector = state->vector;
      const ALPH *flags = vector->lower_flag_labels;
      // A state is quiet when it has no move that reads nothing. Flag labels spoil that only when
      // flags are obeyed.
      packed.quiet = (vector->lower_epsilon_labels == nullptr || vector->lower_epsilon_labels->len == 0) &&
                     !(run->obey_flags && run->lower_flags && flags != nullptr && flags->len > 0);
    } else if (run->match == nullptr) {
      for (uint32_t k = packed.first; k < packed.first + packed.count; k++) {
        const TokMove move = run->packed.arcs[k].move;
        if (move == TOK_MOVE_SILENT || (move == TOK_MOVE_FLAG && run->obey_flags)) packed.quiet = false;
      }
    } else {
      // The arcs of label classes are not examined here, so such a state is taken as one that may
      // move silently.
      packed.quiet = false;
    }
    run->states.push_back(packed);
  }
  // The symbol classes.
  run->class_symbols.assign(1, kUnknownSymbol);
  auto add_class = [](uint32_t symbol) {
    if (symbol == EPSILON || symbol == OTHER || symbol >= kUnknownSymbol) return;
    if (symbol >= run->symbol_class.size()) run->symbol_class.resize(symbol + 1, 0);
    // The three sources below overlap, and a symbol met again keeps its first number.
    if (run->symbol_class[symbol] != 0) return;
    run->symbol_class[symbol] = static_cast<uint32_t>(run->class_symbols.size());
    run->class_symbols.push_back(symbol);
  };
  for (size_t symbol = 0; symbol < run->in_alphabet.size(); symbol++)
    if (run->in_alphabet[symbol]) add_class(static_cast<uint32_t>(symbol));
  for (const TOK_ARC &arc : run->packed.arcs) add_class(arc.in);
  // The packed arcs leave out the vectorized states, so the input symbols of those come from the
  // range map.
  const RANGE_MAP *map = run->vectors.range_map;
  for (int32_t symbol = 0; map != nullptr && symbol < map->size; symbol++)
    if (map->ranges[symbol].count > 0) add_class(static_cast<uint32_t>(symbol));
}

// Fills the run for one network. The order matters: pack_states comes after the match table, the
// input alphabet, the vectors and the flag settings, because it reads all of them.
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
    // The alphabet is indexed by symbol id here: position k tells whether symbol k belongs to it.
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
  // Set before pack_states, which uses it to decide which vectorized states are quiet.
  run->lower_flags = run->obey_flags;
  pack_states(net);
  // Grows with the network, so that long chains of silent arcs in a large one still pass. The
  // product is taken in 64 bits to keep it from overflowing.
  run->silent_limit = kSilentMovesPerState * (static_cast<int64_t>(net->num_states) + 1) + 1024;
}

// Steps every configuration over symbol and frees the old list. When none
// moves, the first that holds output starts again from the start state
// with it (a failed token). Returns the new list, null when none is left.
TOK_CONFIG *step_configs(NETWORK *tokenizer, TOK_CONFIG *current, uint32_t symbol, bool several,
                         uint32_t *alternatives, bool *failed) {
  // The limit on silent moves applies to one symbol, not to the whole run.
  run->silent_moves = 0;
  TOK_CONFIG *next = nullptr;
  for (TOK_CONFIG *config = current; config != nullptr; config = config->next) {
    const bool moved = step_config(config, symbol, &next);
    // A dead path gives up its output as soon as another path has read the symbol. While next is
    // null the chain is kept, because the restart below may need it.
    if (!moved && next != nullptr) drop_chain(config);
  }
  if (next == nullptr) {
    *failed = true;
    // Nobody read the symbol. The first configuration with pending output lends its chain and
    // flags to a new one at the start state, and the symbol is added to that output as it is. If
    // no configuration holds output, next stays null and the caller ends the run.
    for (TOK_CONFIG *config = current; config != nullptr; config = config->next) {
      if (config->chain == nullptr) continue;
      next = new_config(tokenizer->start, config->flags);
      tok_attach_out_cell(next, config->chain, symbol);
      break;
    }
  }
  for (TOK_CONFIG *config = current; config != nullptr;) {
    TOK_CONFIG *after = config->next;
    // Takes back what the old list had added to the count: one for each configuration but the
    // last, and not below zero.
    if (after != nullptr && several && *alternatives != 0) (*alternatives)--;
    free_config(config);
    config = after;
  }
  return next;
}

// The run of tokenize_det.
int tokenize(NETWORK *tokenizer, FILE *in, FILE *out, int no_vectors, const char *boundary) {
  set_output_stream(out);
  PARSE_TABLE *table = prepare_tokenizer_input(tokenizer);
  DetRun state_of_run;
  run = &state_of_run;
  for (uint32_t &label : run->byte_label) label = NO_LABEL;
  for (uint32_t &symbol : run->two_bytes) symbol = NO_LABEL;
  run->boundary = intern_input_text(boundary);
  run->fail_token = intern_input_text("FAIL_TOKEN");
  prepare_det(tokenizer, table, no_vectors);
  // Tested after prepare_det, which marks OTHER as part of the alphabet when a label reads it. run
  // is cleared on this way out too, because the DetRun it points at ends with the function.
  if (!in_input_alphabet(OTHER)) {
    fputs("*** Tokenize Stop. The fst does not contain the OTHER symbol.\n", stderr);
    run = nullptr;
    return -1;
  }
  TOKEN_INPUT input;
  open_token_input(&input, in, table);
  FLAG_REGISTER *start_flags = run->obey_flags ? make_flag_register() : nullptr;
  TOK_CONFIG *current = new_config(tokenizer->start, start_flags);
  // new_config has made its own copy of the register, so this one is no longer needed.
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
    // A single path without a failure under way is handed to run_lone_config, which takes the
    // input, symbol and counters by address. With status 0 the symbol it leaves is still to be
    // stepped below.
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
      // The end of the input is the normal way out. Any other status marks the run as failed, but
      // the loop is left in the same way, so the paths still alive are finished and written.
      if (status != PARSE_END_OF_STRING) set_tokenize_status(1);
      break;
    }
    // A lone configuration is first tried in place, without building a new list; the general step
    // runs only if that is refused or there are several paths.
    if (current->next != nullptr || !step_in_place(current, symbol)) {
      current = step_configs(tokenizer, current, symbol, several, &alternatives, &failed);
      if (current == nullptr) {
        flush_output();
        fputs("*** Unexpected termination. No configuration available.\n", stderr);
        set_tokenize_status(1);
        break;
      }
    }
    // Output is written only here, with one path left, since while several are alive a later
    // symbol may still rule any of them out. Without a boundary or a failure the chain simply goes
    // on growing.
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
    // Done before counting, so that only paths that really differ add to the alternatives.
    current = tok_remove_duplicate_configs(current);
    if (current->next == nullptr) {
      several = false;
      continue;
    }
    int32_t count = 0;
    for (TOK_CONFIG *config = current; config != nullptr; config = config->next) count++;
    // Adds up over the symbols, less what step_configs takes back. With no silent copies, 3
    // configurations add 2; if the next symbol turns them into 4, 2 are taken off and 3 added,
    // which leaves 3 to compare with the limit.
    alternatives += static_cast<uint32_t>(count - 1);
    several = true;
    if (alternatives > tokenize_state.nondet_limit) nondet_limit_reached(alternatives, current);
  }
  // Also reached with a null list after the unexpected termination above, and then writes nothing.
  tok_finish_det(current);
  flush_output();
  report_skipped_zero_bytes(&input);
  print_tokenize_statistics(start, symbols, failures);
  close_token_input(&input);
  run = nullptr;
  return 0;
}

}  // namespace

}  // namespace det_tokenizer

// Returns 0 once the input loop has run and -1 when the network has no OTHER symbol. Trouble met
// while reading is recorded through set_tokenize_status and does not change this value.
int tokenize_det(NETWORK *tokenizer, FILE *in, FILE *out, int no_vectors, const char *boundary) {
  return det_tokenizer::tokenize(tokenizer, in, out, no_vectors, boundary);
}
