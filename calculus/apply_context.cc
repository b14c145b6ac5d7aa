// The apply context: its lifecycle, the binding of a network, the input
// readers, the writers of a solution path (text and IO sequences) and IO
// sequences and tables.
#include <cstring>

#include "calculus/apply.h"
#include "calculus/apply_internal.h"
#include "calculus/match_rule.h"
#include "calculus/range_map.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/parse_table.h"
#include "core/string_buffer.h"

namespace vantle_apply {

// Prepares a context for searching and turns the paths found into text or symbol sequences.
// Initialisation creates or empties the storage, binding derives facts from the network and
// remembers what they were derived from, and a reader then supplies symbols to the search. For a
// solution, a writer is run over the path's steps and fills either the output text, through a
// cache of symbol names, or an IO sequence for another network. An OTHER passed on in a sequence
// carries side records of what it stood for and which sigmas it met. Storage is recycled by
// setting counts to zero, so leftover contents must be ignored or emptied before reuse.
void append_bytes(STRING_BUFFER *buffer, const char *bytes, size_t length) {
  if (length == 0) return;
  // The extra byte is for the terminating zero written below, which the length does not include.
  if (buffer->length + length + 1 > buffer->capacity) assure_buffer_space(buffer, length);
  char *to = buffer->thin + buffer->length;
  if (length <= 4) {
    for (size_t i = 0; i < length; i++) to[i] = bytes[i];  // most names are one character
  } else {
    memcpy(to, bytes, length);
  }
  buffer->length += length;
  buffer->thin[buffer->length] = 0;
}

// Returns the name's bytes from a pool shared by the cached names. Names are packed one after
// another, so the text must be used with its length, and the pointer holds only until a later call
// adds a name and perhaps moves the pool.
const char *symbol_text(APPLY_SEARCH *s, uint32_t id, uint32_t *length) {
  // Cached spellings depend on both the label map and the output encoding; a change of either
  // marks all entries unknown (UINT32_MAX) and reuses the pool from its start.
  if (s->name_map != LABEL_MAP || s->name_encoding != fsm_context.out_encoding) {
    s->name_map = LABEL_MAP;
    s->name_encoding = fsm_context.out_encoding;
    for (uint32_t i = 0; i < s->name_capacity; i++) s->names[i].length = UINT32_MAX;
    s->name_pool_length = 0;
  }
  if (id >= s->name_capacity) {
    // Doubling from 256 until the id fits: id 600 gives 1024 entries.
    uint32_t grown = s->name_capacity < 256 ? 256 : s->name_capacity;
    while (grown <= id) grown *= 2;
    s->names = static_cast<NameText *>(vantle_realloc(s->names, sizeof(NameText) * grown, "APPLY_NAMES"));
    for (uint32_t i = s->name_capacity; i < grown; i++) s->names[i] = {0, UINT32_MAX};
    s->name_capacity = grown;
  }
  NameText &text = s->names[id];
  if (text.length == UINT32_MAX) {
    // A name that does not fit in the room offered gives a negative count, and the room is
    // doubled: 64, 128, 256 bytes. An id outside the map gets length 0, which is cached like any
    // other name.
    size_t size = 64;
    for (;;) {
      if (s->name_pool_length + size > s->name_pool_capacity) {
        size_t grown = s->name_pool_capacity < 1024 ? 1024 : s->name_pool_capacity;
        while (grown < s->name_pool_length + size) grown *= 2;
        s->name_pool = static_cast<char *>(vantle_realloc(s->name_pool, grown, "APPLY_NAMES"));
        s->name_pool_capacity = grown;
      }
      const int written = id < LABEL_MAP->count
                              ? copy_symbol_name(s->name_pool + s->name_pool_length, id, size, 0, 1)
                              : 0;
      if (written >= 0) {
        // An offset is stored rather than a pointer, because the pool may move when it grows.
        text = {static_cast<uint32_t>(s->name_pool_length), static_cast<uint32_t>(written)};
        s->name_pool_length += static_cast<size_t>(written);
        break;
      }
      size *= 2;
    }
  }
  *length = text.length;
  return s->name_pool + text.offset;
}

bool null_argument(const void *pointer, const char *function) {
  if (pointer != nullptr) return false;
  report_error("Unexpected NULL pointer in %s.", function);
  return true;
}

// NO_LABEL means that no source is known, be it a missing sequence, a position out of range or a
// slot never filled.
uint32_t sequence_source(const IO_SEQUENCE *sequence, int32_t p) {
  if (sequence == nullptr || sequence->sources == nullptr || p < 0 || p >= sequence->sources->length) return NO_LABEL;
  return sequence->sources->items[p];
}

VECTOR *sequence_sigmas(const IO_SEQUENCE *sequence, int32_t p) {
  if (sequence == nullptr || sequence->sigmas == nullptr || p < 0 || p >= sequence->sigmas->count) return nullptr;
  auto *sigmas = static_cast<VECTOR *>(sequence->sigmas->items[p]);
  // An empty vector is a recycled slot left by reset_io_sequence and counts as no record.
  return sigmas != nullptr && sigmas->count > 0 ? sigmas : nullptr;
}

}  // namespace vantle_apply

namespace {

using vantle_apply::append_bytes;
using vantle_apply::symbol_text;

// Empties a thin buffer without touching its storage.
void empty_buffer(STRING_BUFFER *buffer) {
  buffer->length = 0;
  buffer->line_count = 0;
  buffer->thin[0] = 0;
}

void append_symbol(APPLY_CONTEXT *context, uint32_t id) {
  uint32_t length = 0;
  const char *text = symbol_text(context->search, id, &length);
  append_bytes(context->output_text, text, length);
}

// Writes the separator before a symbol rather than after it, so the text has no leading or
// trailing blank. Callers ask for it after deciding that the step prints something, otherwise
// skipped steps would leave double blanks.
void blank(APPLY_CONTEXT *context) {
  if (context->print_space && context->output_text->length > 0) append_bytes(context->output_text, " ", 1);
}

bool flag_symbol_p(uint32_t id) { return id < LABEL_MAP->count && LABEL_MAP->items[id]->flag != nullptr; }

bool list_flag_p(uint32_t id) {
  const FLAG_DIACR *flag = id < LABEL_MAP->count ? LABEL_MAP->items[id]->flag : nullptr;
  return flag != nullptr && flag_action_kind(flag) == FLAG_KIND_LIST;
}

// Writes one step as text. With output side 2 a step that changes nothing is one symbol and the
// others are pairs, upper side first: applying up, input b with output a gives <a:b>.
void text_writer(APPLY_CONTEXT *context, uint32_t out, uint32_t in, uint32_t label) {
  if (in == NO_LABEL) return;
  if (context->output_side == 2) {
    blank(context);
    if (vantle::match_identity_other_p(label) || (out == in && !vantle::match_writes_other_p(out))) {
      append_symbol(context, in);
      return;
    }
    const uint32_t upper = context->direction ? out : in, lower = context->direction ? in : out;
    append_bytes(context->output_text, "<", 1);
    append_symbol(context, upper);
    append_bytes(context->output_text, ":", 1);
    append_symbol(context, lower);
    append_bytes(context->output_text, ">", 1);
    return;
  }
  const uint8_t kind = vantle_apply::symbol_kind(context->search, out);
  // A list flag consumes an input symbol, so the symbol it admitted is written instead of the
  // flag's own name. This must come before the test that hides obeyed flags.
  if (kind == vantle_apply::SYM_FLAG && list_flag_p(out)) {
    blank(context);
    append_symbol(context, in);
    return;
  }
  if (kind == vantle_apply::SYM_EPSILON) return;
  if (kind == vantle_apply::SYM_FLAG && context->obey_flags && !context->show_flags) return;
  blank(context);
  if (vantle::match_writes_other_p(out))  // an OTHER written is "?"
    out = vantle::match_written(label, context->input_side(label), out, in, vantle::OtherPairWrites::kOther);
  append_symbol(context, out);
}

// Makes index p valid. Slots up to the capacity must be null or hold a vector owned by the
// sequence, since free_io_sequence frees them all.
void ensure_slot(VECTOR *vector, int32_t p) {
  if (p < vector->count) return;
  if (p >= vector->capacity) extend_vector(vector, p + 1);
  vector->count = p + 1;  // recycled slots keep their vectors
}

// Adds a symbol with an unknown source. The first one moves the position from -1, the mark of an
// empty sequence, to 0.
void append_sequence_symbol(IO_SEQUENCE *sequence, uint32_t id) {
  append_to_lab_vector(sequence->symbols, id);
  append_to_lab_vector(sequence->sources, NO_LABEL);
  if (sequence->position < 0) sequence->position = 0;
}

// Shared by all contexts, so one walk must end before another begins. The depth-first cascade
// keeps to this: the walk is over and the pointer cleared before the next network is searched.
IO_SEQUENCE *writer_target;  // the sequence the IO writer appends to during one walk

// Epsilons and obeyed flags are left out, so the next network sees just the symbols it has to
// match. With output side 2, a step that is not a plain one-symbol copy is stored as its label id,
// except that the identity OTHER stores the symbol it read.
void io_writer(APPLY_CONTEXT *context, uint32_t out, uint32_t in, uint32_t label) {
  IO_SEQUENCE *target = writer_target;
  if (context->output_side != 2 || (out == in && (label < LABEL_MAP->count && LABEL_MAP->items[label]->arity == 1))) {
    if (out == EPSILON || out == ALTCHAIN_SYMBOL || out == VECTOR_EPSILON) return;
    if (flag_symbol_p(out) && context->obey_flags) return;
    if (vantle::match_writes_other_p(out)) {
      const uint32_t written =
          vantle::match_written(label, context->input_side(label), out, in, vantle::OtherPairWrites::kOther);
      if (!vantle::match_writes_other_p(written)) {  // the identity OTHER copies what it read
        append_sequence_symbol(target, written);
        return;
      }
      // The record is written by index at the place the OTHER is about to take, hence before the
      // append. The append then adds one more unknown source, so sources can become longer than
      // symbols; read it by position and do not take its length for the number of symbols.
      append_io_symbol(context, target, target->symbols->length, in, label);
      append_sequence_symbol(target, OTHER);
      return;
    }
    append_sequence_symbol(target, out);
    return;
  }
  append_sequence_symbol(target, vantle::match_identity_other_p(label) ? in : label);
}

void default_output(APPLY_CONTEXT *context) { append_output_to_result(context); }

// The sides of a label through the map's side tables (no look at the
// label itself) when they cover it.
uint32_t direction_upper(uint32_t id) {
  const SYMBOL_MAP *map = LABEL_MAP;
  // Ids added since the tables were last built lie at or beyond matched and are looked up through
  // the label itself.
  return id < map->matched ? map->upper_match[id] : upper_id(id);
}
uint32_t direction_lower(uint32_t id) {
  const SYMBOL_MAP *map = LABEL_MAP;
  return id < map->matched ? map->lower_match[id] : lower_id(id);
}

// True for a single symbol with something between the brackets: <b> qualifies, <> does not.
bool tag_name(uint32_t id) {
  if (id >= LABEL_MAP->count || LABEL_MAP->items[id]->arity != 1) return false;
  const FAT_CHAR *name = LABEL_MAP->items[id]->name;
  const size_t length = fat_length(name);
  return length > 2 && name[0] == '<' && name[length - 1] == '>';
}

}  // namespace

// The network, the direction, the callbacks and the facts recorded for the bound network are kept
// on an existing context. Settings are copied, so a later change of the library's settings has no
// effect here until the next call.
APPLY_CONTEXT *init_apply_context(APPLY_CONTEXT *context, FSM_CONTEXT *context_arg) {
  (void)context_arg;
  if (context == nullptr) {
    context = static_cast<APPLY_CONTEXT *>(vantle_calloc(1, sizeof(APPLY_CONTEXT), "INITIALIZE_APPLY_CONTEXT"));
    context->allocated_here = 1;
    context->direction = 1;
  }
  const FSM_SETTINGS &settings = fsm_settings;
  context->obey_flags = settings.obey_flags;
  context->print_space = settings.print_space;
  context->show_flags = settings.show_flags;
  context->setting_16 = settings.apply_setting_16;
  context->setting_3 = settings.apply_setting_3;
  context->setting_4 = settings.apply_setting_4;
  context->setting_5 = settings.apply_setting_5;
  context->tag_label_test = settings.apply_tag_labels;
  context->setting_10 = settings.apply_setting_10;
  context->ring_extra = settings.apply_ring_size;
  // Zero or a negative setting selects a depth of 5000.
  context->max_depth = settings.max_apply_depth > 0 ? settings.max_apply_depth : 5000;
  if (context->output_text == nullptr) context->output_text = make_string_buffer(80);
  if (context->result_text == nullptr) context->result_text = make_string_buffer(80);
  empty_buffer(context->output_text);
  empty_buffer(context->result_text);
  if (context->input_seq == nullptr) context->input_seq = make_io_sequence(10);
  if (context->output_seq == nullptr) context->output_seq = make_io_sequence(10);
  reset_io_sequence(context->input_seq);
  reset_io_sequence(context->output_seq);
  if (context->input_table == nullptr) context->input_table = make_io_seq_table(5, 20);
  if (context->output_table == nullptr) context->output_table = make_io_seq_table(5, 20);
  reset_io_seq_table(context->input_table);
  reset_io_seq_table(context->output_table);
  if (context->search == nullptr) context->search = vantle_apply::make_search();
  // Filled in just when missing, so a callback chosen by a cascade or by the caller stays.
  if (context->solution_fn == nullptr) context->solution_fn = output_path_text;
  // Drops the path and the buffered input of the last search while keeping the arrays.
  context->search->entry_count = 0;
  context->search->input_count = 0;
  // Applying up reads the lower side and writes the upper one. The accessors follow the direction
  // at this moment, so changing context->direction calls for another initialisation.
  context->input_side = context->direction ? direction_lower : direction_upper;
  context->output_side_of = context->direction ? direction_upper : direction_lower;
  context->previous_sigma = nullptr;
  context->solutions = 0;
  context->bytes_consumed = 0;
  context->insert_depth = 0;
  context->input_position = 0;
  context->string_input = 0;
  context->string_exhausted = 0;
  context->end_of_input = 0;
  context->location_path_length = 0;
  context->line_end = fsm_context.line_end != nullptr ? fsm_context.line_end : "\n";
  return context;
}

// Pointers are nulled after freeing, so a second call does no harm and init_apply_context can make
// the storage afresh. The sigma and the flag register belong to the network and are dropped, not
// freed.
void clear_apply_context(APPLY_CONTEXT *context) {
  if (context == nullptr) return;
  free_string_buffer(context->output_text);
  free_string_buffer(context->result_text);
  free_io_sequence(context->input_seq);
  free_io_sequence(context->output_seq);
  free_io_seq_table(context->input_table);
  free_io_seq_table(context->output_table);
  free_solution_tree(context->solution_tree);
  // A member of a context vector does not own it; without this test, freeing a member would free
  // the vector and its other members from inside.
  if (context->context_vector != nullptr && !context->in_vector) free_apply_context_vector(context->context_vector);
  vantle_apply::free_search(context->search);
  context->output_text = context->result_text = nullptr;
  context->input_seq = context->output_seq = nullptr;
  context->input_table = context->output_table = nullptr;
  context->solution_tree = nullptr;
  context->context_vector = nullptr;
  context->search = nullptr;
  context->network = nullptr;
  context->bimachine = 0;
  context->parse_table = nullptr;
  context->sigma = nullptr;
  context->flag_register = nullptr;
  context->match_table = nullptr;
  context->range_map = nullptr;
}

void free_apply_context(APPLY_CONTEXT *context) {
  if (context == nullptr) return;
  clear_apply_context(context);
  if (context->allocated_here) vantle_free(context);
}

// Works in two parts: facts that cost a pass over the network are recomputed only when the
// recorded description no longer fits, then the context's fields are set from them on each
// successful call. The network's own label map is current meanwhile, and the caller's is put back
// at the end.
int init_apply_net(APPLY_CONTEXT *context) {
  if (vantle_apply::null_argument(context, "init_apply_net")) return 1;
  NETWORK *net = context->network;
  if (context->search == nullptr) context->search = vantle_apply::make_search();
  APPLY_SEARCH *s = context->search;
  if (net == nullptr) {
    // Binding no network forgets what was derived from the last one.
    vantle_apply::forget_views(s);
    s->bound = nullptr;
    s->flat_candidate = nullptr;
    return 1;
  }
  const int side = context->direction ? LOWER : UPPER;
  SYMBOL_MAP *previous_map = LABEL_MAP;
  if (net->label_map != nullptr && net->label_map != LABEL_MAP) set_label_map(net->label_map);
  // Compares identities and counts, not contents. Replacing one arc's label in place changes none
  // of these and goes unnoticed, which is why such a caller has to bind a null network first.
  const bool unchanged = s->bound == net && s->bound_start == net->start && s->bound_first == net->states &&
                         s->bound_states == net->num_states && s->bound_arcs == net->num_arcs &&
                         s->bound_flags == net->flags && s->bound_labels == net->labels &&
                         s->bound_label_len == (net->labels != nullptr ? net->labels->len : -1) &&
                         s->bound_direction == context->direction && s->bound_obey == context->obey_flags &&
                         s->bound_tag_setting == context->tag_label_test;
  int result = 0;
  if (!unchanged) {
    vantle_apply::forget_views(s);
    // Stays null until the derivation has succeeded, so a failed binding is not taken for a valid
    // one by the next call.
    s->bound = nullptr;
    const NET_FLAGS side_flags = context->direction ? NET_LOWER_HAS_FLAGS : NET_UPPER_HAS_FLAGS;
    if (!(net->flags & NET_COMPACTED)) {
      update_has_flags(net);
      // Flags matter on the side that is matched, the lower one when applying up; a network with
      // flags on the other side alone is searched without obeying them.
      s->bound_flags_active = context->obey_flags && (net->flags & side_flags) != 0;
    } else {
      // A compacted network's labels are its compacted label table.
      update_match_tables();
      s->bound_flags_active = 0;
      const ALPH *labels = net->compacted_labels;
      for (int32_t i = 0; context->obey_flags && labels != nullptr && i < labels->len; i++)
        if (flag_symbol_p(context->input_side(labels->items[i]))) s->bound_flags_active = 1;
    }
    if (net->flags & NET_HAS_ARC_VECTORS) {
      if (make_range_map(net, side) == nullptr) result = 1;
      if (result == 0)
        for (STATE *state = net->states; state != nullptr; state = state->next)
          state->flags &= ~(STATE_MARK_A | STATE_MARK_B);
    }
    s->bound_tag_labels = 0;
    if (context->tag_label_test && net->labels != nullptr && !(net->flags & NET_COMPACTED)) {
      update_match_tables();
      for (int32_t i = 0; i < net->labels->len && !s->bound_tag_labels; i++) {
        const uint32_t label = net->labels->items[i];
        // Looks for pairs whose output is a tag, such as x:<b>; one is enough, so the loop stops
        // at the first.
        if (label < LABEL_MAP->count && LABEL_MAP->items[label]->arity == 2 && tag_name(context->output_side_of(label)))
          s->bound_tag_labels = 1;
      }
    }
    if (result == 0) {
      s->bound = net;
      s->bound_start = net->start;
      s->bound_first = net->states;
      s->bound_states = net->num_states;
      s->bound_arcs = net->num_arcs;
      // Taken after the derivation, because update_has_flags may change the flag word; an earlier
      // copy would make the next call see a difference and derive everything again.
      s->bound_flags = net->flags;
      s->bound_labels = net->labels;
      s->bound_label_len = net->labels != nullptr ? net->labels->len : -1;
      s->bound_direction = context->direction;
      s->bound_obey = context->obey_flags;
      s->bound_tag_setting = context->tag_label_test;
    }
  }
  // Set on every successful call, also when nothing was rederived; a failed binding leaves no
  // candidate for the contiguous arc copy.
  s->flat_candidate = result == 0 ? net : nullptr;
  if (result == 0) {
    context->match_table = (net->flags & NET_REDUCED_LABELSET) ? net_match_table(net, side) : nullptr;
    context->range_map = (net->flags & NET_HAS_ARC_VECTORS) ? make_net_range_map(net, side) : nullptr;
    context->flags_active = s->bound_flags_active;
    // Made on first need and left with the network, so contexts bound to the same network share
    // one register.
    if (net->flag_register == nullptr) net->flag_register = make_flag_register();
    context->flag_register = net->flag_register;
    context->tag_labels = s->bound_tag_labels;
    if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
    context->sigma = label_to_binary(net->sigma);
  }
  if (LABEL_MAP != previous_map && previous_map != nullptr) set_label_map(previous_map);
  return result;
}

// Call it after the network is bound, since the parse table is fetched here for that network and
// direction. A null string is read as an empty one.
int set_apply_input_string(APPLY_CONTEXT *context, const char *string) {
  if (vantle_apply::null_argument(context, "set_apply_input_string")) return 1;
  if (context->bimachine) {
    report_error("Bimachines have been discontinued.");
    return 1;
  }
  context->input_fn = apply_string_reader;
  if (context->network != nullptr)
    context->parse_table = get_parse_table(context->network, context->direction ? 1 : 0);
  if (context->output_fn == nullptr) context->output_fn = default_output;
  context->input_string = string != nullptr ? string : "";
  // The cursor points into the caller's string; no copy is made.
  context->cursor = context->input_string;
  context->input_position = 0;
  empty_buffer(context->output_text);
  empty_buffer(context->result_text);
  context->string_exhausted = 0;
  context->location_path_length = 0;
  context->bytes_consumed = 0;
  context->string_input = 1;
  return 0;
}

void select_apply_match_tables(int direction) {
  (void)direction;
  update_match_tables();
}

// The cursor stays on the terminating zero, so reading again at the end reports the end again.
int apply_string_reader(uint32_t *symbol, APPLY_CONTEXT *context) {
  const char *cursor = context->cursor;
  const auto byte = static_cast<unsigned char>(*cursor);
  if (byte == 0) {
    *symbol = NO_LABEL;
    context->string_exhausted = 1;
    return APPLY_END_OF_INPUT;
  }
  PARSE_TABLE *table = context->parse_table;
  // Bytes 5-127 are their own ids; 1-4 are ordinary one-character
  // symbols, interned by their names through the table.
  if (vantle_apply::read_string_byte(context, symbol)) return APPLY_OK;
  if (table == nullptr) {
    // No table: one character, interned by its name.
    const char *next = cursor;
    uint32_t id = NO_LABEL;
    const int status = read_symbol_char(&id, &next);
    context->bytes_consumed += static_cast<int32_t>(next - cursor);
    // Moves at least one byte even if the read made no progress, so the reader cannot return the
    // same place for ever.
    context->cursor = next > cursor ? next : cursor + 1;
    *symbol = id;
    return status == 0 ? APPLY_OK : APPLY_INPUT_ERROR;
  }
  const char *end = cursor;
  uint32_t id = NO_LABEL;
  const int status = parse_next_symbol(&end, cursor, table, &id);
  if (status == PARSE_END_OF_STRING) {
    *symbol = NO_LABEL;
    context->string_exhausted = 1;
    return APPLY_END_OF_INPUT;
  }
  if (end > cursor) {
    context->bytes_consumed += static_cast<int32_t>(end - cursor);
    // If the parser consumed bytes they are skipped, even when it reports an error. A success
    // without progress steps over one byte, and a failure without progress leaves the cursor where
    // it is.
    context->cursor = end;
  } else if (status == 0) {
    context->cursor = cursor + 1;
    context->bytes_consumed++;
  }
  *symbol = id;
  return status == 0 ? APPLY_OK : APPLY_INPUT_ERROR;
}

// Looks at the input position without moving it; advancing is left to the search. Past the last
// symbol it delivers NO_LABEL with APPLY_OK, so the end shows in the symbol and not in the status.
int apply_io_sequence_reader(uint32_t *symbol, APPLY_CONTEXT *context) {
  const IO_SEQUENCE *sequence = context->input_seq;
  const int32_t p = context->input_position;
  *symbol = sequence != nullptr && p >= 0 && p < sequence->symbols->length ? sequence->symbols->items[p] : NO_LABEL;
  return APPLY_OK;
}

void append_output_to_result(APPLY_CONTEXT *context) {
  append_bytes(context->result_text, context->output_text->thin, context->output_text->length);
}

// The direct route is for single-side output without blanks, where a step with a plain symbol
// needs none of text_writer's decisions. Anything else goes through text_writer, which gives the
// same text more slowly.
void output_path_text(APPLY_CONTEXT *context) {
  empty_buffer(context->output_text);
  APPLY_SEARCH *s = context->search;
  if (context->output_side != 2 && !context->print_space && s != nullptr) {
    // Steps whose output is an ordinary symbol with a known name are
    // written straight from the name cache; the others as text_writer
    // writes them.
    uint32_t length = 0;
    symbol_text(s, EPSILON, &length);  // the cache is for the current map and encoding
    const SYMBOL_MAP *map = LABEL_MAP;
    const uint32_t *sides = context->direction ? map->upper_match : map->lower_match;
    // Entry 0 is where the path begins and carries no step.
    for (int32_t i = 1; i < s->entry_count; i++) {
      const uint32_t label = s->entries[i].label;
      const uint32_t out = label < map->matched ? sides[label] : context->output_side_of(label);
      // The bounds are tested before the arrays are indexed. A name not yet cached fails the last
      // test, goes through text_writer, which caches it, and takes the direct route next time. The
      // arrays are reached through s on each turn because that caching may move them.
      if (!vantle::match_identity_other_p(label) && !vantle::match_writes_other_p(out) &&
          out < static_cast<uint32_t>(s->kind_capacity) && s->kinds[out] == vantle_apply::SYM_PLAIN &&
          out < s->name_capacity &&
          s->names[out].length != UINT32_MAX) {
        append_bytes(context->output_text, s->name_pool + s->names[out].offset, s->names[out].length);
        continue;
      }
      text_writer(context, out, vantle_apply::step_input(context, i), label);
    }
  } else {
    walk_apply_path(context, text_writer);
  }
  append_bytes(context->output_text, context->line_end, strlen(context->line_end));
  if (context->output_fn != nullptr) context->output_fn(context);
}

// Appends without emptying the sequence first; recurse_depth_1st_apply empties it after each use.
void output_path_io_sequence(APPLY_CONTEXT *context) {
  writer_target = context->output_seq;
  walk_apply_path(context, io_writer);
  writer_target = nullptr;
}

void output_path_io_table(APPLY_CONTEXT *context) {
  IO_SEQ_TABLE *table = context->output_table;
  // Must come before the target is taken, as growing the table may move its array of sequences.
  assure_io_seq_table_space(table);
  writer_target = table->sequences[table->count];
  reset_io_sequence(writer_target);
  walk_apply_path(context, io_writer);
  writer_target = nullptr;
  // Counted after the walk, so the table never shows a half-written sequence as one of its
  // results.
  table->count++;
}

// An ordinary input symbol is its own source. If the input was itself an OTHER handed on by an
// earlier network, an identity label keeps the source and sigmas recorded there, while another
// label takes its own input side as source, or EPSILON when that side is unknown too.
void append_io_symbol(APPLY_CONTEXT *context, IO_SEQUENCE *sequence, int32_t p, uint32_t input_symbol,
                      uint32_t label) {
  uint32_t source = input_symbol;
  const VECTOR *inherited = nullptr;
  if (vantle::match_other_handed_on_p(input_symbol)) {
    if (vantle::match_identity_other_p(label)) {
      const int32_t at = context->search != nullptr ? context->search->walk_position : -1;
      source = vantle_apply::sequence_source(context->input_seq, at);
      // Marks an OTHER whose origin was not recorded, as distinct from NO_LABEL, which stands for
      // a position without a record.
      if (source == NO_LABEL) source = DUMMY_SYMBOL;
      inherited = vantle_apply::sequence_sigmas(context->input_seq, at);
    } else {
      source = context->input_side(label);
      if (vantle::match_reads_unknown_p(source)) source = EPSILON;
    }
  }
  while (sequence->sources->length <= p) append_to_lab_vector(sequence->sources, NO_LABEL);
  sequence->sources->items[p] = source;
  ensure_slot(sequence->sigmas, p);
  auto *sigmas = static_cast<VECTOR *>(sequence->sigmas->items[p]);
  if (sigmas == nullptr) {
    const int32_t length = context->net_vector != nullptr && context->net_vector->len > 0 ? context->net_vector->len : 4;
    sigmas = make_vector(length);
    sequence->sigmas->items[p] = sigmas;
  }
  // A recycled slot may still list sigmas of an earlier solution.
  sigmas->count = 0;
  if (inherited != nullptr)
    for (int32_t i = 0; i < inherited->count; i++) push_to_vector(sigmas, inherited->items[i]);
  // The history grows by one sigma per network: an OTHER copied by three networks in turn ends
  // with the sigmas of the first, second and third, in that order. They are borrowed pointers, so
  // the networks must outlive the sequence.
  if (context->sigma != nullptr) push_to_vector(sigmas, context->sigma);
  // The position is stored in the pointer itself; nothing is allocated, and the entry must not be
  // dereferenced.
  push_to_vector(sequence->alternatives, reinterpret_cast<void *>(static_cast<intptr_t>(p)));
}

IO_SEQUENCE *make_io_sequence(int32_t length) {
  if (length <= 0) {
    report_error("In %s: Length is negative or zero: %d", "MAKE_IO_SEQUENCE", length);
    length = 10;
  }
  auto *sequence = static_cast<IO_SEQUENCE *>(vantle_calloc(1, sizeof(IO_SEQUENCE), "MAKE_IO_SEQUENCE"));
  sequence->position = -1;
  sequence->symbols = make_lab_vector(length);
  sequence->sources = make_lab_vector(length);
  sequence->alternatives = make_vector(length);
  sequence->sigmas = make_vector(length);
  return sequence;
}

void free_io_sequence(IO_SEQUENCE *sequence) {
  if (sequence == nullptr) return;
  // Runs to the capacity and not to the count, because a reset lowers the count to 0 and leaves
  // the vectors in their slots.
  for (int32_t i = 0; i < sequence->sigmas->capacity; i++)
    free_vector(static_cast<VECTOR *>(sequence->sigmas->items[i]));
  free_vector(sequence->sigmas);
  free_vector(sequence->alternatives);
  free_lab_vector(sequence->symbols);
  free_lab_vector(sequence->sources);
  vantle_free(sequence);
}

// Keeps the storage, including the vectors of sigmas, which are emptied one by one so that a slot
// used again does not show old records.
void reset_io_sequence(IO_SEQUENCE *sequence) {
  if (sequence == nullptr) return;
  sequence->position = -1;
  sequence->symbols->length = 0;
  sequence->sources->length = 0;
  sequence->alternatives->count = 0;
  for (int32_t i = 0; i < sequence->sigmas->count; i++)
    if (sequence->sigmas->items[i] != nullptr) static_cast<VECTOR *>(sequence->sigmas->items[i])->count = 0;
  // Set last, since the loop above needs the old count to find the used slots.
  sequence->sigmas->count = 0;
}

// The sequences are made in advance, so a writer can take the one at index count without checking
// for null.
IO_SEQ_TABLE *make_io_seq_table(int32_t capacity, int32_t length) {
  if (capacity <= 0) capacity = 5;
  if (length <= 0) length = 20;
  auto *table = static_cast<IO_SEQ_TABLE *>(vantle_calloc(1, sizeof(IO_SEQ_TABLE), "MAKE_IO_SEQ_TABLE"));
  table->capacity = capacity;
  table->length = length;
  table->sequences =
      static_cast<IO_SEQUENCE **>(vantle_calloc(static_cast<size_t>(capacity), sizeof(IO_SEQUENCE *), "MAKE_IO_SEQ_TABLE"));
  for (int32_t i = 0; i < capacity; i++) table->sequences[i] = make_io_sequence(length);
  return table;
}

void free_io_seq_table(IO_SEQ_TABLE *table) {
  if (table == nullptr) return;
  // Goes through the capacity, as unused sequences are allocated too.
  for (int32_t i = 0; i < table->capacity; i++) free_io_sequence(table->sequences[i]);
  vantle_free(table->sequences);
  vantle_free(table);
}

void reset_io_seq_table(IO_SEQ_TABLE *table) {
  if (table == nullptr) return;
  // Sequences beyond the count were not handed out as results; assure_io_seq_table_space empties
  // the next one if a broken-off write left symbols in it.
  for (int32_t i = 0; i < table->count && i < table->capacity; i++) reset_io_sequence(table->sequences[i]);
  table->count = 0;
}

// Guarantees an empty sequence at index count and leaves the count to the caller. A full table
// doubles: 5 sequences in use out of 5 give a capacity of 10.
void assure_io_seq_table_space(IO_SEQ_TABLE *table) {
  if (table->count < table->capacity) {
    IO_SEQUENCE *next = table->sequences[table->count];
    if (next != nullptr && next->symbols->length > 0) reset_io_sequence(next);
    return;
  }
  int32_t capacity = table->capacity > 0 ? table->capacity : 5;
  while (capacity < table->count + 1) capacity *= 2;
  table->sequences = static_cast<IO_SEQUENCE **>(
      vantle_realloc(table->sequences, sizeof(IO_SEQUENCE *) * static_cast<size_t>(capacity), "ASSURE_IO_SEQ_TABLE_SPACE"));
  // Fills the new slots at once, keeping the rule that every slot below the capacity holds a
  // sequence.
  for (int32_t i = table->capacity; i < capacity; i++) table->sequences[i] = make_io_sequence(table->length);
  table->capacity = capacity;
}

// Writes one line per sequence in use, symbols only; the sources and sigmas recorded for an OTHER
// are not shown.
void print_io_seq_table(const IO_SEQ_TABLE *table, FILE *stream) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < table->count; i++) {
    print_lab_vector(table->sequences[i]->symbols, stream, 1);
    fputs("\n", stream != nullptr ? stream : stdout);
  }
}
