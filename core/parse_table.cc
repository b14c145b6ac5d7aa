/*
 * Turns the names of symbols into paths of a byte trie and splits input text into symbol ids by
 * walking it. create_parse_table gathers an alphabet, sends its members through
 * add_alph_to_parse_table and add_symbol_to_parse_table, and hands the alphabet to the new table;
 * get_parse_table keeps one such table per side on the network. parse_string and parse_next_symbol
 * then match against the trie and extend it when a character starts no known symbol, so parsing
 * changes the table. Names are looked up through the current label map, which therefore has to be
 * the one the ids belong to. The heaps, INPUT_SEQ and current_parse_table are process-wide state
 * shared by these functions.
 */
#include "core/parse_table.h"

#include <cstring>

#include "core/internal/release.h"
#include "core/context.h"
#include "core/definition_hooks.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/flags.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/internal/label_map_scope.h"
#include "core/support.h"
#include "platform/platform.h"

uint32_t *INPUT_SEQ = nullptr;
PARSE_TABLE *current_parse_table = nullptr;

// The id, byte, dense flag and child count fill 8 bytes, followed by the sibling pointer and the
// union: 24 bytes with 8-byte pointers. Tries can hold very many nodes, so a new field must not
// enlarge the cell unnoticed.
static_assert(sizeof(CH_NODE) == 8 + 2 * sizeof(void *), "CH_NODE grew");

namespace {

// The three heaps are made on demand by init_parse_table_heaps; null means not made yet. A cell
// has to go back to the heap it came from.
HEAP *vector_heap = nullptr;  // "Parse table vectors"
HEAP *node_heap = nullptr;    // "Parse table nodes"
HEAP *table_heap = nullptr;   // "Parse table"
// Slots allocated for INPUT_SEQ, the one for the end mark included. It must change together with
// the pointer, because assure_input_seq decides from this number alone.
size_t input_seq_capacity = 0;

inline bool utf8_input() { return fsm_context.in_encoding == CHAR_ENC_UTF_8; }

// Gives null both when no map is current and when the id lies past its end, so callers test one
// result for either case.
inline const LABEL *label_at(uint32_t id) {
  const SYMBOL_MAP *map = LABEL_MAP;
  return map != nullptr && id < map->count ? map->items[id] : nullptr;
}

// ---------------------------------------------------------------------------
// Nodes.

CH_NODE_NEXT *make_ch_node_next() {
  auto *vector = static_cast<CH_NODE_NEXT *>(cell_alloc(vector_heap));
  if (vector == nullptr) not_enough_memory("make_ch_node_next");
  // A recycled cell keeps what it held.
  memset(static_cast<void *>(vector), 0, sizeof(CH_NODE_NEXT));
  return vector;
}

// Sets every field by hand, since a recycled cell keeps its old contents. An id of NO_LABEL marks
// a node that is merely passed through, which longest_table_symbol does not count as a match.
CH_NODE *make_ch_node(uint8_t byte) {
  auto *node = static_cast<CH_NODE *>(cell_alloc(node_heap));
  if (node == nullptr) not_enough_memory("make_ch_node");
  node->id = NO_LABEL;
  node->byte = byte;
  node->dense = 0;
  node->child_count = 0;
  node->sibling = nullptr;
  node->children = nullptr;
  return node;
}

// Moves a list parent's children into a dense vector.
void make_dense(CH_NODE *node) {
  CH_NODE_NEXT *vector = make_ch_node_next();
  // The list head must be read before node->vector is set below, because the two share storage in
  // the union. The child count stays as it is, since the same children are kept.
  CH_NODE *child = node->children;
  while (child != nullptr) {
    CH_NODE *next = child->sibling;
    child->sibling = nullptr;
    vector->nodes[child->byte] = child;
    child = next;
  }
  node->vector = vector;
  node->dense = 1;
}

// The child of node along byte, made when missing.
CH_NODE *child_or_new(CH_NODE *node, unsigned byte) {
  // A dense parent finds the child by index. The count is kept up here too, because
  // longest_table_symbol stops at a node whose child_count is 0.
  if (node->dense) {
    CH_NODE *&slot = node->vector->nodes[byte];
    if (slot == nullptr) {
      slot = make_ch_node(static_cast<uint8_t>(byte));
      node->child_count++;
    }
    return slot;
  }
  // Walking the address of each link makes insertion at the head, in the middle and at the end the
  // same step. With children 'a' and 'c', adding 'b' stops at the sibling link of 'a', which holds
  // 'c'; the new node takes 'c' as its sibling and the link then points to 'b'.
  CH_NODE **link = &node->children;
  while (*link != nullptr && (*link)->byte < byte) link = &(*link)->sibling;
  if (*link != nullptr && (*link)->byte == byte) return *link;
  CH_NODE *child = make_ch_node(static_cast<uint8_t>(byte));
  child->sibling = *link;
  *link = child;
  node->child_count++;
  // The 17th child triggers the change to a vector. Nodes are relinked, not moved, so the child
  // pointer returned below stays valid.
  if (node->child_count > PARSE_DENSE_CHILDREN) make_dense(node);
  return child;
}

// The node at the end of a byte path, made with the nodes before it.
CH_NODE *enter_path(PARSE_TABLE *table, const unsigned char *bytes, size_t n) {
  // Needs n of at least 1, as the first byte is read unconditionally. The root is a bare vector
  // without a count, so its slot is filled directly and child_or_new takes over from the second
  // byte.
  CH_NODE *&first = table->root->nodes[bytes[0]];
  if (first == nullptr) first = make_ch_node(bytes[0]);
  CH_NODE *node = first;
  for (size_t i = 1; i < n; i++) node = child_or_new(node, bytes[i]);
  return node;
}

// ---------------------------------------------------------------------------
// Names and characters.

// Appends the byte path of a name in the mode; true when some character
// takes more than one byte.
bool byte_path(const FAT_CHAR *name, int32_t mode, vantle::PodArray<unsigned char> &bytes) {
  // The array is emptied first, so it ends up holding this name's path alone. In UTF-8 mode U+00E9
  // gives C3 A9 and counts as wide; in Latin-1 mode it is the single byte E9.
  bool wide = false;
  bytes.clear();
  for (; *name != 0; name++) {
    const FAT_CHAR code = *name;
    if (mode == PARSE_UTF8) {
      unsigned char encoded[8];
      utf8_encode_char(code, encoded, nullptr);
      const int length = code < 0x80 ? 1 : utf8_char_length(code);
      for (int i = 0; i < length; i++) bytes.push(encoded[i]);
      wide |= length > 1;
    } else if (code <= 0xFF) {
      bytes.push(static_cast<unsigned char>(code));
    } else {
      char digits[12];
      half_byte2hex(digits, code);
      bytes.push('\\');
      bytes.push('u');
      for (const char *d = digits; *d != 0; d++) bytes.push(static_cast<unsigned char>(*d));
      wide = true;
    }
  }
  return wide;
}

// Interns a character as the symbol of its one-character name. Every
// character is a symbol of its own name: the codes 1 to 4 never become the
// built-in specials that carry those ids.
int intern_char_symbol(FAT_CHAR code, uint32_t *id) {
  // A zero code would make an empty name, so it stands for EPSILON instead.
  if (code == 0) {
    *id = EPSILON;
    return 0;
  }
  FAT_CHAR name[2] = {code, 0};
  return intern_symbol(id, name);
}

// Whether an alphabet member is entered: not a special of apply, not a
// one-character control name.
bool enterable_p(uint32_t id) {
  if (id == EPSILON || id == OTHER || id == ALTCHAIN_SYMBOL || id == DET_EPSILON || id == VECTOR_EPSILON)
    return false;
  const LABEL *label = label_at(id);
  // Pairs, longer names and ids without a label pass here; the callers sort those out themselves.
  // The test below concerns one-character names: tab (9) passes as white space, 7 and 0x85 are
  // refused, and 0xA0 passes because the control range ends at 0x9F.
  if (label == nullptr || label->arity != 1 || label->name[0] == 0 || label->name[1] != 0) return true;
  const FAT_CHAR code = label->name[0];
  const bool white = code == ' ' || (code >= '\t' && code <= '\r');
  const bool control = code < 32 || (code >= 127 && code <= 0x9F);
  return !control || white;
}

// INPUT_SEQ with room for n ids and the end mark.
void assure_input_seq(size_t n) {
  // One slot beyond n is reserved for NO_LABEL. The first call makes 10001 slots; asking for 10001
  // ids needs 10002, so the size doubles to 20002. Growth may move the array, so pointers into it
  // must not be kept across this call.
  if (n + 1 <= input_seq_capacity) return;
  size_t capacity = input_seq_capacity == 0 ? static_cast<size_t>(INPUT_SEQ_START) + 1 : 2 * input_seq_capacity;
  if (capacity < n + 1) capacity = n + 1;
  INPUT_SEQ = static_cast<uint32_t *>(vantle_realloc(INPUT_SEQ, capacity * sizeof(uint32_t), "INPUT_SEQ"));
  input_seq_capacity = capacity;
}

// The symbol of a pair member on the side that flags are looked for on.
inline uint32_t flag_side_symbol(uint32_t id, int side) {
  const LABEL *label = label_at(id);
  if (label == nullptr || label->arity < 2) return id;
  return label->tuple->ids[side == LOWER ? 1 : 0];
}

void list_undefined_error(uint32_t list) {
  FILE *stream = message_stream();
  if (stream == nullptr) return;
  fsm_fprintf(stream, "List '");
  print_label(list, stream, 0);
  fsm_fprintf(stream, "' is undefined");
  flush_message_stream(deliver_error);
}

// A network's own part of the sigma for the side, with its list flags
// replaced by their members and its insert flags taken out; the networks
// that those insert flags name are pushed on pending.
ALPH *own_flag_part(NETWORK *net, int side, vantle::PodArray<NETWORK *> &pending) {
  // The alphabet built here is separate from the network's sigma, so it can be edited freely; the
  // caller frees it.
  ALPH *part;
  if (side == BOTH_SIDES) {
    part = copy_alphabet(sigma(net));
    if (part == nullptr) part = make_alph(ALPH_BINARY_FORM, 0);
  } else {
    ALPH *upper = side_sigma(net, UPPER);
    ALPH *lower = side_sigma(net, LOWER);
    // Subtracting what occurs on the other side alone keeps sigma symbols that occur on neither
    // side. With sigma {a, b, c}, upper {a} and lower {b}, the upper part is {a, c}, where the
    // upper side's own sigma would lose c.
    ALPH *other_only = side == UPPER ? sigma_difference(lower, upper) : sigma_difference(upper, lower);
    part = sigma_difference(sigma(net), other_only);
    free_alph(upper);
    free_alph(lower);
    free_alph(other_only);
  }
  label_to_binary(part);
  // The members are examined as they were before any change.
  vantle::PodArray<uint32_t> members("SIGMA_WITH_FLAG_TARGETS");
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, part);
  for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;) members.push(id);
  // Walking the saved ids also means that list members added to part below are not themselves
  // examined as flags.
  for (uint32_t id : members) {
    const LABEL *symbol = label_at(flag_side_symbol(id, side));
    if (symbol == nullptr || symbol->arity != 1 || symbol->flag == nullptr) continue;
    const FLAG_DIACR *flag = symbol->flag;
    const auto target = static_cast<uint32_t>(flag->value);
    switch (flag->action) {
      case FLAG_INSERT: {
        // Without a definition hook, or when the name has no network, the insert flag simply stays
        // in the part. Otherwise the network is queued, not expanded here, which keeps chains of
        // insertions free of recursion.
        NETWORK *defined =
            definition_hooks.net_definition != nullptr ? definition_hooks.net_definition(target) : nullptr;
        if (defined != nullptr) {
          sigma_remove_from(part, id);
          pending.push(defined);
        }
        break;
      }
      case FLAG_LIST:
      case FLAG_EXCLUDE_LIST: {
        const LABEL *list = label_at(target);
        // The flag is removed after its target has proved to be a list; an undefined target is
        // reported and leaves the flag in place.
        if (list != nullptr && list->type == LABEL_LIST && list->list != nullptr) {
          sigma_remove_from(part, id);
          ALPH_ITERATOR members_of_list;
          start_alph_iterator(&members_of_list, list->list);
          for (uint32_t member; (member = next_alph_item(&members_of_list)) != NO_LABEL;)
            sigma_add_to(member, part);
        } else {
          list_undefined_error(target);
        }
        break;
      }
      default:
        if (flag->action < FLAG_CLEAR || flag->action > FLAG_EXCLUDE_LIST)
          report_error("Unknown flag action %d", flag->action);
        break;
    }
  }
  return part;
}

}  // namespace

void init_parse_table_heaps(void) {
  // Each heap is tested on its own, so repeated calls are harmless; create_parse_table calls this
  // on every build.
  if (vector_heap == nullptr)
    vector_heap = init_heap(sizeof(CH_NODE_NEXT), 4 * VANTLE_PAGE_SIZE / sizeof(CH_NODE_NEXT), "Parse table vectors");
  if (node_heap == nullptr) node_heap = init_heap(sizeof(CH_NODE), 2 * VANTLE_PAGE_SIZE / sizeof(CH_NODE), "Parse table nodes");
  if (table_heap == nullptr) table_heap = init_heap(sizeof(PARSE_TABLE), VANTLE_PAGE_SIZE / sizeof(PARSE_TABLE), "Parse table");
}

// ---------------------------------------------------------------------------
// Building and freeing.

PARSE_TABLE *create_parse_table(NETWORK *net, ALPH *alph, int side) {
  init_parse_table_heaps();
  // Must come before the symbols are gathered: ids are resolved through LABEL_MAP both while flags
  // are expanded and while names are entered.
  vantle::LabelMapScope scope(net);
  ALPH *symbols;
  int keep = 0;
  if (net != nullptr) {
    // Both branches yield an alphabet of the table's own, never the network's sigma itself,
    // because free_parse_table will free it.
    symbols = (net->flags & NET_VIRTUAL) ? copy_alphabet(sigma(net)) : sigma_with_flag_targets(net, nullptr, side, nullptr);
  } else {
    symbols = copy_alphabet(alph);
    keep = 1;
  }
  if (symbols == nullptr) symbols = make_alph(ALPH_BINARY_FORM, 0);
  label_to_binary(symbols);
  auto *table = static_cast<PARSE_TABLE *>(cell_alloc(table_heap));
  if (table == nullptr) not_enough_memory("create_parse_table");
  table->char_mode = utf8_input() ? PARSE_UTF8 : PARSE_LATIN1;
  table->multichar = 0;
  table->alphabet = nullptr;
  table->root = make_ch_node_next();
  add_alph_to_parse_table(table, keep, symbols, side);
  table->alphabet = symbols;
  // Names end at a zero character, so no name's path starts with byte 0 and this slot is free for
  // EPSILON. Matching code must check for the end of the text first, or it would match the
  // terminator.
  CH_NODE *&zero = table->root->nodes[0];
  if (zero == nullptr) zero = make_ch_node(0);
  zero->id = EPSILON;
  return table;
}

PARSE_TABLE *get_parse_table(NETWORK *net, int lower) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "get_parse_table()");
    return nullptr;
  }
  const int32_t mode = utf8_input() ? PARSE_UTF8 : PARSE_LATIN1;
  // A reference to the network's own slot, so the assignments below update the cache.
  PARSE_TABLE *&cached = lower ? net->lower_parse_table : net->upper_parse_table;
  if (cached != nullptr && cached->char_mode == mode) return cached;
  // A table obtained earlier for this side is freed here when the input encoding has changed, so
  // callers should fetch the table again after a switch and not hold on to the old pointer.
  free_parse_table(cached);
  cached = nullptr;
  update_match_tables();
  cached = create_parse_table(net, nullptr, lower ? LOWER : UPPER);
  return cached;
}

void free_parse_table_nodes(CH_NODE_NEXT *vector) {
  if (vector == nullptr) return;
  // An explicit stack replaces recursion, since the depth of the trie grows with the length of the
  // names. A node's children are pushed before its cell is freed, because the links to them live
  // in that cell or its vector.
  vantle::PodArray<CH_NODE *> stack("free_parse_table_nodes");
  for (CH_NODE *node : vector->nodes)
    if (node != nullptr) stack.push(node);
  free_cell(vector_heap, vector);
  while (!stack.empty()) {
    CH_NODE *node = stack.pop();
    if (node->dense) {
      for (CH_NODE *child : node->vector->nodes)
        if (child != nullptr) stack.push(child);
      free_cell(vector_heap, node->vector);
    } else {
      for (CH_NODE *child = node->children; child != nullptr; child = child->sibling) stack.push(child);
    }
    node->id = NO_LABEL;
    free_cell(node_heap, node);
  }
}

void free_parse_table(PARSE_TABLE *table) {
  if (table == nullptr) return;
  // Clearing the shared pointer makes a later parse_string report a missing table instead of
  // walking freed nodes.
  if (current_parse_table == table) current_parse_table = nullptr;
  free_parse_table_nodes(table->root);
  table->root = nullptr;
  free_alph(table->alphabet);
  table->alphabet = nullptr;
  free_cell(table_heap, table);
}

void add_symbol_to_parse_table(PARSE_TABLE *table, uint32_t id, int keep_ordinary_flags) {
  if (table == nullptr || id == EPSILON || id == OTHER) return;
  const LABEL *label = label_at(id);
  if (label == nullptr || label->arity != 1) return;
  // Ordinary flags are dropped for tables built from a network and kept for those built from a
  // bare alphabet, according to the keep value chosen in create_parse_table.
  if (label->flag != nullptr && !keep_ordinary_flags && flag_action_kind(label->flag) == FLAG_KIND_ORDINARY) return;
  const FAT_CHAR *name = label->name;
  if (name[0] == 0) {
    report_warning("Symbol %d is an empty string.", static_cast<int>(id));
    return;
  }
  vantle::PodArray<unsigned char> bytes("make_ch_node");
  const bool wide = byte_path(name, table->char_mode, bytes);
  // The mark is set for "ab", and for a lone U+00E9 in UTF-8 mode, but not for "a". Nothing here
  // clears it again.
  if (name[1] != 0 || wide) table->multichar = 1;
  enter_path(table, bytes.data(), bytes.size())->id = id;
}

void add_alph_to_parse_table(PARSE_TABLE *table, int keep_ordinary_flags, ALPH *alph, int side) {
  if (table == nullptr || alph == nullptr) return;
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, alph);
  for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;) {
    // For a pair this tests the pair's own id, so its members are tested again below before they
    // are entered.
    if (!enterable_p(id)) continue;
    const LABEL *label = label_at(id);
    if (label == nullptr) continue;
    if (label->arity == 1) {
      add_symbol_to_parse_table(table, id, keep_ordinary_flags);
      continue;
    }
    const uint32_t upper = label->tuple->ids[0], lower = label->tuple->ids[1];
    if (side != LOWER && enterable_p(upper)) add_symbol_to_parse_table(table, upper, keep_ordinary_flags);
    if (side != UPPER && enterable_p(lower)) add_symbol_to_parse_table(table, lower, keep_ordinary_flags);
  }
}

ALPH *sigma_with_flag_targets(NETWORK *net, ALPH *accumulator, int side, NV *visited) {
  if (net == nullptr) return accumulator;
  NV *own_list = nullptr;
  // Remembers whether the list was made here: a fresh one is freed at the end, while a caller's
  // list stays and keeps the networks added to it.
  if (visited == nullptr) {
    own_list = make_nv(0);
    visited = own_list;
  }
  ALPH *result = make_alph(ALPH_BINARY_FORM, 0);
  vantle::PodArray<NETWORK *> pending("SIGMA_WITH_FLAG_TARGETS");
  pending.push(net);
  while (!pending.empty()) {
    NETWORK *next = pending.pop();
    bool seen = false;
    // The check ends cycles. If A inserts B and B inserts A, A is handled and queues B, B queues A
    // again, and that second A is skipped. A network already on the caller's list contributes
    // nothing.
    for (int32_t i = 0; i < visited->len && !seen; i++) seen = visited->nets[i] == next;
    if (seen) continue;
    nv_push_back(visited, next);
    ALPH *part = own_flag_part(next, side, pending);
    sigma_union_in_place(result, part);
    free_alph(part);
  }
  if (own_list != nullptr) free_nv_only(own_list);
  if (accumulator == nullptr) return result;
  sigma_union_in_place(accumulator, result);
  free_alph(result);
  return accumulator;
}

// ---------------------------------------------------------------------------
// Parsing.

namespace {

// "Cannot parse a symbol starting with 0x%X in UTF8-mode.", made without
// the formatter: the byte may come in every line of a run.
void report_unparsable_byte(unsigned char byte) {
  static constexpr char kHead[] = "Cannot parse a symbol starting with 0x";
  static constexpr char kTail[] = " in UTF8-mode.";
  char text[sizeof kHead + 2 + sizeof kTail];
  memcpy(text, kHead, sizeof kHead - 1);
  char *at = text + sizeof kHead - 1;
  // half_byte2hex writes no digit for 0, so the single '0' is put in by hand. Any other byte gives
  // one or two digits, and the tail then overwrites their terminator.
  if (byte == 0) {
    *at++ = '0';
  } else {
    half_byte2hex(at, byte);
    at += strlen(at);
  }
  memcpy(at, kTail, sizeof kTail);
  deliver_error(text);
}

}  // namespace

int read_symbol_char(uint32_t *id, const char **cursor) {
  if (id == nullptr || cursor == nullptr || *cursor == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "read_symbol_char()");
    return 1;
  }
  const auto *p = reinterpret_cast<const unsigned char *>(*cursor);
  // UTF-8 on either the input or the output side selects UTF-8 reading.
  if (fsm_context.in_encoding != CHAR_ENC_UTF_8 && fsm_context.out_encoding != CHAR_ENC_UTF_8) {
    // At the end of the string this yields EPSILON and leaves the cursor in place;
    // parse_table_add_char recognises the end by that.
    intern_char_symbol(*p, id);
    *cursor = reinterpret_cast<const char *>(p + (*p != 0 ? 1 : 0));
    return 0;
  }
  const unsigned char *q = p;
  FAT_CHAR code;
  const int status = utf8_char_value_or_replacement(&q, &code);
  *cursor = reinterpret_cast<const char *>(q);
  if (status == UTF8_OK) {
    intern_char_symbol(code, id);
    return 0;
  }
  // p still points at the first byte, while q has been moved by the decoder, so the offending byte
  // can be examined and reported here.
  if (*p >= 0x80 && *p <= 0xFE) {
    report_error("8 bit (Latin-1) character 0x%X in UTF-8 mode", static_cast<unsigned>(*p));
    intern_char_symbol(*p, id);
    return 0;
  }
  intern_char_symbol(REPLACEMENT_CHARACTER, id);
  report_unparsable_byte(*p);
  return 1;
}

int parse_table_add_char(uint32_t *id, PARSE_TABLE *table, const char **cursor) {
  if (table == nullptr || cursor == nullptr || *cursor == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "parse_table_add_char()");
    return 1;
  }
  const auto *start = reinterpret_cast<const unsigned char *>(*cursor);
  const int status = read_symbol_char(id, cursor);
  if (status != 0) return status;
  const auto *end = reinterpret_cast<const unsigned char *>(*cursor);
  // No byte taken means the string had ended; going on would give enter_path an empty path.
  if (end == start) return 1;
  const auto n = static_cast<size_t>(end - start);
  if (n > 1) table->multichar = 1;
  // The path is the input bytes themselves, not one rebuilt from the name. A stray Latin-1 byte
  // accepted in UTF-8 mode is thus found in the trie the next time and is not reported again.
  enter_path(table, start, n)->id = *id;
  return 0;
}

int parse_next_symbol(const char **end, const char *text, PARSE_TABLE *table, uint32_t *id) {
  int entered = 0;
  return parse_next_symbol_entering(end, text, table, id, &entered);
}

int parse_next_symbol_entering(const char **end, const char *text, PARSE_TABLE *table, uint32_t *id, int *entered) {
  *entered = 0;
  if (end == nullptr || text == nullptr || table == nullptr || id == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "parse_next_symbol()");
    return 1;
  }
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  // Has to precede the match, because the root's slot for byte 0 holds EPSILON and would carry the
  // match past the terminator.
  if (*p == 0) {
    *id = NO_LABEL;
    *end = text;
    return PARSE_END_OF_STRING;
  }
  const unsigned char *match_end = p;
  const uint32_t best = longest_table_symbol(table, p, &match_end);
  if (best != NO_LABEL) {
    *id = best;
    *end = reinterpret_cast<const char *>(match_end);
    return 0;
  }
  // Reached when no name matches. A separate cursor is used so that *end is set even when reading
  // fails, which shows the caller how far the reader went.
  const char *cursor = text;
  const int status = parse_table_add_char(id, table, &cursor);
  *end = cursor;
  *entered = status == 0;
  return status;
}

int parse_string(const char *text) {
  // Makes the array exist before the argument check, so that even the error return leaves a valid
  // empty sequence behind.
  assure_input_seq(0);
  INPUT_SEQ[0] = NO_LABEL;
  PARSE_TABLE *table = current_parse_table;
  if (text == nullptr || table == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "parse_string()");
    return 1;
  }
  // Decoding follows the current input encoding, while new symbols are entered by the table's
  // char_mode, so the table has to have been built under the same encoding.
  const bool utf8 = utf8_input();
  size_t count = 0;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != 0) {
    assure_input_seq(count + 1);
    // Tested before the trie, so '0' is EPSILON just where a new symbol would start. With a symbol
    // "a0" in the table the text "a0" is that one symbol; without it, the result is 'a' and then
    // EPSILON.
    if (*p == '0') {
      INPUT_SEQ[count++] = EPSILON;
      p++;
      continue;
    }
    // Skips a leading escape: "%0" starts matching at '0' and gives the literal digit. A '%' that
    // ends the text has nothing to escape and stands for itself.
    const unsigned char *start = (*p == '%' && p[1] != 0) ? p + 1 : p;
    const unsigned char *end = start;
    uint32_t id = longest_table_symbol<true>(table, start, &end);
    if (id == NO_LABEL) {
      // A character that starts no symbol: a new one-character symbol.
      FAT_CHAR code;
      end = start;
      if (utf8) {
        if (utf8_decode_char(&end, nullptr, &code, 1) != UTF8_OK) {
          // Putting the end mark in the first slot discards the ids found so far, so a failed
          // parse never looks like a shorter successful one.
          INPUT_SEQ[0] = NO_LABEL;
          return 1;
        }
      } else {
        code = *end++;
      }
      intern_char_symbol(code, &id);
      // Entering the symbol lets the next occurrence be matched by the trie without decoding and
      // interning it again.
      add_symbol_to_parse_table(table, id, 0);
    }
    INPUT_SEQ[count++] = id;
    p = end;
  }
  // Room for the mark is certain, because assure_input_seq reserves one slot beyond the ids asked
  // for.
  INPUT_SEQ[count] = NO_LABEL;
  return 0;
}

void half_byte2hex(char *buffer, uint32_t number) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Skips leading zero digits from the top. For 0x20AC the shift falls from 28 to 12 and the
  // digits 2, 0, A, C follow; for 0 it falls to -4 and the second loop writes nothing.
  int shift = 28;
  while (shift >= 0 && ((number >> shift) & 0xF) == 0) shift -= 4;
  char *out = buffer;
  for (; shift >= 0; shift -= 4) *out++ = kDigits[(number >> shift) & 0xF];
  *out = '\0';
}

// Drops the heap pointers without freeing any cells, so the next init_parse_table_heaps makes new
// heaps. Tables made earlier must not be passed to free_parse_table afterwards, as their cells
// belong to the forgotten heaps.
void vantle::forget_parse_table_heaps() {
  vector_heap = nullptr;
  node_heap = nullptr;
  table_heap = nullptr;
  current_parse_table = nullptr;
  vantle_free(INPUT_SEQ);
  INPUT_SEQ = nullptr;
  // Must be reset along with the pointer; with the old capacity, assure_input_seq would return
  // early and parse_string would write through null.
  input_seq_capacity = 0;
}
