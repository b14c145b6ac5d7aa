#include "calculus/primitives.h"

#include "calculus/sigma_other.h"
#include "core/alph.h"
#include "core/char_print.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/network.h"

namespace {

// One final state whose loops all differ: deterministic, minimal, pruned.
constexpr NET_FLAGS kOneStateClaims = NET_DETERMINISTIC | NET_MINIMIZED | NET_PRUNED;

// The symbol of one code point, interned by its name: codes 1 to 4 are
// ordinary one-character symbols, never the built-ins of those ids.
uint32_t code_point_symbol(FAT_CHAR code) {
  if (code == 0) return EPSILON;
  uint32_t id = NO_LABEL;
  // Past the codes of the built-ins a code below 128 is a Latin-1 byte,
  // which a map with ASCII ids gives without a lookup.
  if (code >= 5 && code <= 127) {
    intern_latin1_byte(static_cast<int>(code), &id);
    return id;
  }
  FAT_CHAR name[2] = {code, 0};
  intern_symbol(&id, name);
  return id;
}

uint32_t read_latin1_symbol(const char **text) {
  const auto byte = static_cast<unsigned char>(*(*text)++);
  if (byte >= 1 && byte <= 4) return code_point_symbol(byte);
  uint32_t id = NO_LABEL;
  intern_latin1_byte(byte, &id);
  return id;
}

uint32_t read_utf8_symbol(const char **text) {
  const auto *start = reinterpret_cast<const unsigned char *>(*text);
  const unsigned char *cursor = start;
  FAT_CHAR code = *start;
  if (code < 0x80) {
    cursor++;
  } else if (utf8_decode_char(&cursor, nullptr, &code, 0) != UTF8_OK || cursor == start) {
    code = cp1252_to_unicode(*start);
    cursor = start + 1;
  }
  *text = reinterpret_cast<const char *>(cursor);
  return code_point_symbol(code);
}

// One symbol of a text read with its notations.
uint32_t read_notation(const char **text, SYMBOL_READER reader, bool *other) {
  const char *cursor = *text;
  switch (*cursor) {
    case '%':
      if (cursor[1] != 0) {
        *text = cursor + 1;
        return reader(text);
      }
      return reader(text);
    case '0':
      *text = cursor + 1;
      return EPSILON;
    case '?':
      *text = cursor + 1;
      *other = true;
      return OTHER;
    case '\\':
      return code_point_symbol(parse_escape(text));
    default:
      return reader(text);
  }
}

}  // namespace

NETWORK *sigma_star_fsm(void) {
  NETWORK *net = null_fsm();
  net->start->flags |= STATE_FINAL;
  sigma_add_to(OTHER, net->labels);
  append_arc_to_state(make_arc(OTHER, net->start, net), net->start, net);
  net->flags &= ~NET_LOOP_FREE;
  sigma_add_label(OTHER, net->sigma);
  net->flags |= kOneStateClaims;
  return net;
}

NETWORK *sigma_plus_fsm(void) {
  NETWORK *net = label_fsm(OTHER);
  STATE *final = net->start->arcs->destination;
  withdraw_claims_for_new_arc(net, final, OTHER, final);
  push_arc(make_arc(OTHER, final, net), final);
  net->flags |= NET_DETERMINISTIC | NET_MINIMIZED | NET_PRUNED;
  return net;
}

NETWORK *universal_relation_fsm(void) {
  NETWORK *net = sigma_star_fsm();
  uint32_t any_pair = NO_LABEL;
  intern_pair_record(OTHER, OTHER, &any_pair);
  append_arc_to_state(make_arc(any_pair, net->start, net), net->start, net);
  sigma_add_to(any_pair, net->labels);
  net->flags |= kOneStateClaims;
  return net;
}

NETWORK *string_to_fsm(const char *text, int literal, int positions, SYMBOL_READER reader) {
  NETWORK *net = null_fsm();
  if (text == nullptr) return net;
  if (reader == nullptr) reader = read_utf8_symbol;
  ALPH *all = sigma(net);
  STATE *previous = net->start;
  bool other = false;
  uint32_t highest = EPSILON;
  for (const char *cursor = text; *cursor != 0;) {
    STATE *next = make_state(nullptr, net);
    previous->flags |= STATE_DETERMINISTIC;
    const char *begin = cursor;
    uint32_t id = literal ? reader(&cursor) : read_notation(&cursor, reader, &other);
    if (id == NO_LABEL) id = EPSILON;
    if (positions) {
      void *position = reinterpret_cast<void *>(static_cast<intptr_t>(begin - text + 1));
      add_arc_unless_present(id, previous, net, next, position, 1);
    } else {
      append_arc_to_state(make_arc(id, next, net), previous, net);
    }
    if (id > highest) highest = id;
    previous = next;
  }
  // The labels and the sigma, each sized once for the highest id.
  label_to_binary(net->labels);
  if (highest != EPSILON) {
    adjust_alph_size(net->labels, static_cast<int32_t>(highest + 1));
    if (all->type == ALPH_BINARY_FORM) adjust_alph_size(all, static_cast<int32_t>(highest + 1));
  }
  for (STATE *state = net->start; state->arcs != nullptr; state = state->arcs->destination)
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      sigma_add_to(arc_label(arc), net->labels);
      sigma_add_label(arc_label(arc), all);
    }
  binary_to_label(net->labels);
  previous->flags |= STATE_FINAL;
  // A single path: every state is reached and reaches the final state;
  // without EPSILON arcs no two states accept the same strings.
  net->flags |= NET_PRUNED;
  if (net->flags & NET_EPSILON_FREE) net->flags |= NET_DETERMINISTIC | NET_MINIMIZED;
  if (other) {
    // ? also matches the text's own symbols: widen OTHER against the real
    // sigma from a sigma of OTHER alone, then put the real one back.
    ALPH *only_other = make_alph(ALPH_BINARY_FORM, 0);
    sigma_add_to(OTHER, only_other);
    net->sigma = only_other;
    expand_other(net, all, 0);
    free_alph(net->sigma);
    net->sigma = all;
  }
  return net;
}

NETWORK *latin1_string_to_fsm(const char *text, int literal, int positions) {
  return string_to_fsm(text, literal, positions, read_latin1_symbol);
}

NETWORK *utf8_string_to_fsm(const char *text, int literal, int positions) {
  return string_to_fsm(text, literal, positions, read_utf8_symbol);
}
