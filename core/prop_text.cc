/*
 * Turns property values into text and back, and reshapes the sequences that hold them. The writing
 * side builds its text in a buffer and sends it to the stream in one call; a sequence met on the
 * way is only opened and pushed as a frame, and drain then writes the frames to their ends. The
 * reading side pulls key and value pairs from the installed hooks and links them into the
 * network's list. NewSequence and SetSequenceLen work on the sequence record in place, so pointers
 * to that record stay good.
 */
#include "core/prop_text.h"

#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/internal/out_code.h"
#include "core/support.h"
#include "core/internal/work_stack.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/props.h"

constinit PROPERTY_READER_HOOKS property_reader_hooks = {nullptr, nullptr, nullptr, nullptr};

namespace {

// Characters escaped with "%" in each kind of token, besides "%" and the
// two line-end characters, which are escaped everywhere.
constexpr const char *kWordEnders = ":,[]<>()'\" \t#;";
constexpr const char *kStringEnders = "\"";
constexpr const char *kCharacterEnders = "'";

// The tests on code guard strchr, which converts its argument to char and also matches the
// terminator: without code < 128 the code 0x13A would be cut to 0x3A and taken for ':', and
// without code != 0 a zero would count as found in every set.
void put_escaped(vantle::TextBuffer &out, FAT_CHAR code, const char *enders) {
  if (code == '%' || code == '\n' || code == '\r' || (code < 128 && code != 0 && strchr(enders, static_cast<int>(code)))) {
    out.push_back('%');
    out.push_back(static_cast<char>(code));
    return;
  }
  vantle::append_out_code(out, code);
}

// A null text writes nothing, so a null string comes out as two quotes, just like an empty one.
void put_text(vantle::TextBuffer &out, const FAT_CHAR *text, const char *enders) {
  if (text == nullptr) return;
  for (; *text != 0; text++) put_escaped(out, *text, enders);
}

bool is_digit(FAT_CHAR code) { return code >= '0' && code <= '9'; }

// A name that would begin an integer (or is empty) gets a leading colon,
// which the reader drops. Inside brackets the colon could join the item
// before it into a property name ("1 :2" reads as the name "1 "), so there
// the first character is escaped instead, and an empty name stands alone
// on a line.
void put_symbol(vantle::TextBuffer &out, const FAT_CHAR *name, bool in_sequence = false) {
  const bool empty = name == nullptr || name[0] == 0;
  // Reading name[1] needs no length check, because a name that is not empty has at least its
  // terminator there. "12" and "-3" are numeric; "-x" and a lone "+" are not.
  const bool numeric = !empty && (is_digit(name[0]) || ((name[0] == '+' || name[0] == '-') && is_digit(name[1])));
  // The name "12" becomes "%12" here, while outside a sequence it becomes ":12". The first
  // character is written by hand, since put_text would see no reason to escape a digit or a sign.
  if (numeric && in_sequence) {
    out.push_back('%');
    out.push_back(static_cast<char>(name[0]));
    put_text(out, name + 1, kWordEnders);
    return;
  }
  if (empty && in_sequence) {
    // A colon is the empty symbol only before a line end (before a blank
    // it is an error), and after a line end, so that it cannot end a
    // property name with the item before it.
    out.append("\n:\n");
    return;
  }
  if (empty || numeric) out.push_back(':');
  put_text(out, name, kWordEnders);
}

void put_number(vantle::TextBuffer &out, long long number) {
  // The longest value, -9223372036854775808, takes 20 characters and a terminator, so 32 bytes
  // hold any long long.
  char digits[32];
  snprintf(digits, sizeof digits, "%lld", number);
  out.append(digits);
}

void put_character(vantle::TextBuffer &out, FAT_CHAR code) {
  out.push_back('\'');
  put_escaped(out, code, kCharacterEnders);
  out.push_back('\'');
}

void put_string(vantle::TextBuffer &out, const FAT_CHAR *text) {
  out.push_back('"');
  put_text(out, text, kStringEnders);
  out.push_back('"');
}

// The two marks are written even for a null or empty block, which gives "##"; print_byte_block
// counts on them when it cuts them off.
void put_block(vantle::TextBuffer &out, const BYTE_BLOCK *block) {
  out.push_back('#');
  if (block != nullptr) {
    for (uint32_t i = 0; i < block->length; i++) {
      // Room for two digits and the terminator snprintf adds; only the two digits are appended.
      // The byte 10 gives "0A", so the digits keep their pairing.
      char hex[3];
      snprintf(hex, sizeof hex, "%02X", block->bytes[i]);
      out.append(hex, 2);
    }
  }
  out.push_back('#');
}

// A sequence being written: its next item and the bracket that closes it
// (0 for the outermost sequence of print_sequence).
struct Frame {
  const SEQUENCE *sequence;
  int32_t next;
  char close;
};

// The range test relies on the type codes from OBJECT_INTEGER to OBJECT_BYTE_BLOCK staying in one
// run; the two types outside that run are named one by one.
bool known_element_type(int32_t type) {
  return (type >= OBJECT_INTEGER && type <= OBJECT_BYTE_BLOCK) || type == SEQUENCE_OF_OBJECTS ||
         type == SYMBOL_PACKAGE_TYPE;
}

// The type is checked before the bracket is written, so a rejected sequence leaves neither an open
// bracket nor a frame behind. A null sequence is accepted and is closed by drain as an empty one:
// "(" and a blank here, then a blank and ")" there.
void open_sequence(vantle::TextBuffer &out, const SEQUENCE *sequence, char open, vantle::WorkStack<Frame> &pending) {
  if (sequence != nullptr && !known_element_type(sequence->type)) {
    report_error("print_sequence: Illegal sequence type %d", sequence->type);
    return;
  }
  out.push_back(open);
  out.push_back(' ');
  pending.push({sequence, 0, open == '<' ? '>' : ')'});
}

// Writes an object; an array or a list is opened and left on the stack.
void put_object(vantle::TextBuffer &out, const OBJECT *object, vantle::WorkStack<Frame> &pending, bool in_sequence = false) {
  // A null object writes nothing, so inside a sequence of objects it shows only as the blanks
  // around its place.
  if (object == nullptr) return;
  switch (object->type) {
    case OBJECT_INTEGER:
      put_number(out, object->value.integer);
      break;
    case OBJECT_CHARACTER:
      put_character(out, object->value.character);
      break;
    case OBJECT_STRING:
      put_string(out, object->value.string);
      break;
    case OBJECT_SYMBOL:
      // A symbol object without a symbol record is written like one with an empty name.
      put_symbol(out, object->value.symbol != nullptr ? object->value.symbol->name : nullptr, in_sequence);
      break;
    case OBJECT_ARRAY:
      open_sequence(out, object->value.sequence, '<', pending);
      break;
    case OBJECT_LIST:
      open_sequence(out, object->value.sequence, '(', pending);
      break;
    case OBJECT_BYTE_BLOCK:
      put_block(out, object->value.block);
      break;
    case SYMBOL_PACKAGE_TYPE:
      report_error("print_object: Illegal Object type \"Symbol_package\"");
      break;
    case SEQUENCE_OF_OBJECTS:
      report_error("print_object: Illegal Object type \"Object\"");
      break;
    default:
      report_error("print_object: Illegal object type %d", object->type);
      break;
  }
}

// The element type of the sequence picks the union member to read, as typed items carry no type of
// their own. Symbols are written with in_sequence set, because a leading colon could join with the
// item before them.
void put_item(vantle::TextBuffer &out, const SEQUENCE *sequence, int32_t i, vantle::WorkStack<Frame> &pending) {
  const SEQUENCE_ITEMS &items = sequence->items;
  switch (sequence->type) {
    case SEQUENCE_OF_OBJECTS:
      put_object(out, items.objects[i], pending, true);
      break;
    case OBJECT_INTEGER:
      put_number(out, static_cast<long long>(items.numbers[i]));
      break;
    case OBJECT_CHARACTER:
      put_character(out, static_cast<FAT_CHAR>(items.numbers[i]));
      break;
    case OBJECT_STRING:
      put_string(out, items.strings[i]);
      break;
    case OBJECT_SYMBOL:
      put_symbol(out, items.strings[i], true);
      break;
    case SYMBOL_PACKAGE_TYPE:
      put_symbol(out, items.package != nullptr && items.package->names != nullptr ? items.package->names[i] : nullptr,
                 true);
      break;
    case OBJECT_ARRAY:
      open_sequence(out, items.sequences[i], '<', pending);
      break;
    case OBJECT_LIST:
      open_sequence(out, items.sequences[i], '(', pending);
      break;
    case OBJECT_BYTE_BLOCK:
      put_block(out, items.blocks[i]);
      break;
    default:
      break;
  }
}

// A symbol package keeps its names in a box, so a non-null items word does not yet mean there are
// names to read. Frames with no items behind them are treated as empty whatever their count says.
bool has_items(const SEQUENCE *sequence) {
  if (sequence == nullptr) return false;
  if (sequence->type == SYMBOL_PACKAGE_TYPE)
    return sequence->items.package != nullptr && sequence->items.package->names != nullptr;
  return sequence->items.words != nullptr;
}

// Writes the open sequences on the stack to their ends, without recursion.
void drain(vantle::TextBuffer &out, vantle::WorkStack<Frame> &pending) {
  while (!pending.empty()) {
    Frame frame = pending.pop();
    const SEQUENCE *sequence = frame.sequence;
    // A negative count also ends the frame at once, since next starts at 0.
    const int32_t count = has_items(sequence) ? sequence->count : 0;
    if (frame.next >= count) {
      if (frame.close != 0) {
        out.push_back(' ');
        out.push_back(frame.close);
      }
      continue;
    }
    if (frame.next > 0) out.push_back(' ');
    // The frame goes back with its next index already moved on, and before the item is written. If
    // the item opens a sequence, that frame lies on top and is finished first. For a list of 1 and
    // an array of 2 and 3 this gives "( 1 < 2 3 > )": the outer frame waits at next = 2 while the
    // array is written, then finds no more items and closes.
    const int32_t i = frame.next++;
    pending.push(frame);
    put_item(out, sequence, i, pending);
  }
}

void write_out(FILE *stream, const vantle::TextBuffer &text) {
  // The text goes through "%s" because it is full of "%" escapes, which would be taken for
  // conversions if it were the format itself.
  if (!text.empty()) fsm_fprintf(stream, "%s", text.c_str());
}

// Frees the record alone; NewSequence has by then moved the value elsewhere.
void free_object_record(OBJECT *object) { vantle_free(object); }

// A hash of a property key's text.
uint64_t key_hash(const FAT_CHAR *key) {
  // The hash depends on the text and not on the address, so a key just read matches an equal key
  // already in the list. A null key hashes like an empty one.
  uint64_t h = 0x9e3779b97f4a7c15ULL;
  if (key != nullptr)
    for (; *key != 0; key++) h = vantle::hash_mix64(h ^ static_cast<uint64_t>(*key));
  return h;
}

}  // namespace

int print_net_properties(NETWORK *net, FILE *stream) {
  if (net == nullptr || stream == nullptr) return 1;
  for (PROP *node = net->props; node != nullptr; node = node->next) {
    // Each property has its own buffer and is written before the next begins, so memory use
    // follows the longest line and not the whole list. A null value still gives a line with the
    // key, the colon and a blank.
    vantle::TextBuffer line("print_net_properties");
    put_text(line, node->key, kWordEnders);
    line.append(": ");
    vantle::WorkStack<Frame> pending("print_net_properties");
    put_object(line, node->value, pending);
    drain(line, pending);
    line.push_back('\n');
    write_out(stream, line);
  }
  return 0;
}

void print_object(const OBJECT *object, FILE *stream) {
  vantle::TextBuffer text("print_object");
  vantle::WorkStack<Frame> pending("print_object");
  put_object(text, object, pending);
  drain(text, pending);
  write_out(stream, text);
}

void print_sequence(const SEQUENCE *sequence, FILE *stream) {
  if (sequence == nullptr) return;
  // The frame is pushed here without open_sequence, so its type check has to be made here too;
  // put_item writes nothing for an unknown type.
  if (!known_element_type(sequence->type)) {
    report_error("print_sequence: Illegal sequence type %d", sequence->type);
    return;
  }
  vantle::TextBuffer text("print_sequence");
  vantle::WorkStack<Frame> pending("print_sequence");
  pending.push({sequence, 0, 0});
  drain(text, pending);
  write_out(stream, text);
}

void print_symbol_object(FILE *stream, const FAT_CHAR *name) {
  vantle::TextBuffer text("print_symbol_object");
  put_symbol(text, name);
  write_out(stream, text);
}

void print_byte_block(const BYTE_BLOCK *block, FILE *stream) {
  if (block == nullptr) return;
  vantle::TextBuffer text("print_byte_block");
  put_block(text, block);
  // put_block gives at least "##", so the length cannot drop below 0. A block of three bytes makes
  // eight characters, of which the six from the second on are printed.
  fsm_fprintf(stream, "%.*s", static_cast<int>(text.size() - 2), text.c_str() + 1);  // without the two "#"
}

int read_net_properties(FILE *stream, NETWORK *net) {
  if (stream == nullptr || net == nullptr) return 1;
  // The hooks are copied once, so the whole read uses one set of them even if the global changes
  // meanwhile. line_count is not needed for reading and is not checked.
  const PROPERTY_READER_HOOKS hooks = property_reader_hooks;
  if (hooks.open_input == nullptr || hooks.next_property == nullptr || hooks.close_input == nullptr) {
    report_error("read_net_properties: no property-list reader is installed.");
    return 1;
  }
  // A key the list does not hold yet is appended at the tail directly, as
  // add_prop would append it, so that reading n properties costs O(n)
  // rather than a walk of the list for each.
  // The hashes of the keys the list holds: a key whose hash is not among
  // them is not there (one whose hash is goes through add_prop).
  vantle::OpenSet<uint64_t> keys("ADD_PROP");
  PROP **tail = &net->props;
  // Leaves tail at the link that is still null: net->props for an empty list, otherwise the next
  // field of the last node.
  for (; *tail != nullptr; tail = &(*tail)->next) keys.insert(key_hash((*tail)->key));
  hooks.open_input(stream);
  for (int done = 0; done == 0;) {
    FAT_STRING key = nullptr;
    OBJECT *value = nullptr;
    if (hooks.next_property(&key, &value, &done) != 0) fsm_printf("Aborting\n");
    if (key != nullptr && value != nullptr) {
      // insert tells whether the hash is new. Keys read in this loop are entered too, so a key
      // that comes twice in the input reaches add_prop the second time.
      if (keys.insert(key_hash(key))) {
        // The list holds the interned copy where there is one, as add_prop would arrange; the copy
        // the reader made is then of no more use and is freed.
        FAT_STRING interned = find_interned_name(key);
        if (interned != nullptr && interned != key) {
          free_name_string(key);
          key = interned;
        }
        auto *node = static_cast<PROP *>(vantle_malloc(sizeof(PROP), "ADD_PROP"));
        *node = {key, value, nullptr};
        *tail = node;
        tail = &node->next;
        continue;
      }
      // When the key is already in the list, add_prop changes the value and keeps the node's own
      // key, so the one read here has no owner and is freed.
      const PROP *node = add_prop(key, net, value);
      if (node == nullptr || node->key != key) free_name_string(key);
    } else {
      // One of the two may have been read without the other; both release calls accept null.
      free_name_string(key);
      free_typed_object(value);
    }
  }
  hooks.close_input();
  return 0;
}

int read_net_properties_line_count(void) {
  return property_reader_hooks.line_count != nullptr ? property_reader_hooks.line_count() : 0;
}

void SetSequenceLen(int32_t n, SEQUENCE *sequence) {
  if (sequence == nullptr) return;
  if (n < 0) n = 0;
  // A negative stored count is read as 0, so that clearing the new slots cannot start before the
  // array.
  const int32_t old = sequence->count < 0 ? 0 : sequence->count;
  if (sequence->type == SYMBOL_PACKAGE_TYPE) {
    if (sequence->items.package == nullptr)
      sequence->items.package =
          static_cast<SYMBOL_PACKAGE *>(vantle_calloc(1, sizeof(SYMBOL_PACKAGE), "SetSequenceLen"));
    SYMBOL_PACKAGE *box = sequence->items.package;
    // Without an array the old count describes no real slots, so all n of them must be cleared.
    const int32_t had = box->names != nullptr ? old : 0;
    // Zero is handled apart because reallocating to zero bytes has no portable result in C.
    if (n == 0) {
      vantle_free(box->names);
      box->names = nullptr;
    } else {
      box->names = static_cast<FAT_STRING *>(
          vantle_realloc(box->names, static_cast<size_t>(n) * sizeof(FAT_STRING), "SetSequenceLen"));
      for (int32_t i = had; i < n; i++) box->names[i] = nullptr;
    }
  } else {
    const int32_t had = sequence->items.words != nullptr ? old : 0;
    if (n == 0) {
      vantle_free(sequence->items.words);
      sequence->items.words = nullptr;
    } else {
      sequence->items.words = static_cast<void **>(
          vantle_realloc(sequence->items.words, static_cast<size_t>(n) * sizeof(void *), "SetSequenceLen"));
      // Clears just the added slots: going from 3 to 5 clears 3 and 4, and going from 5 to 3
      // clears none.
      for (int32_t i = had; i < n; i++) sequence->items.words[i] = nullptr;
    }
  }
  sequence->count = n;
}

void NewSequence(SEQUENCE *list) {
  if (list == nullptr || list->type != SEQUENCE_OF_OBJECTS || list->count <= 0 || list->items.objects == nullptr)
    return;
  OBJECT **objects = list->items.objects;
  const int32_t count = list->count;
  if (objects[0] == nullptr) return;
  const int32_t type = objects[0]->type;
  if (type < OBJECT_INTEGER || type > OBJECT_BYTE_BLOCK) return;
  // All items are compared before anything is touched, so giving up here leaves the list whole.
  for (int32_t i = 1; i < count; i++)
    if (objects[i] == nullptr || objects[i]->type != type) return;
  SEQUENCE typed = {};
  typed.type = type == OBJECT_SYMBOL ? SYMBOL_PACKAGE_TYPE : type;
  // The new slots start out null, so a symbol object without a symbol record ends up as a null
  // name.
  SetSequenceLen(count, &typed);
  for (int32_t i = 0; i < count; i++) {
    OBJECT *object = objects[i];
    switch (type) {
      case OBJECT_INTEGER:
        typed.items.numbers[i] = object->value.integer;
        break;
      case OBJECT_CHARACTER:
        typed.items.numbers[i] = static_cast<intptr_t>(object->value.character);
        break;
      case OBJECT_STRING:
        typed.items.strings[i] = object->value.string;
        break;
      case OBJECT_SYMBOL:
        if (object->value.symbol != nullptr) {
          // The name moves into the package, and the symbol record that held it is then freed by
          // itself.
          typed.items.package->names[i] = object->value.symbol->name;
          vantle_free(object->value.symbol);
        }
        break;
      case OBJECT_ARRAY:
      case OBJECT_LIST:
        typed.items.sequences[i] = object->value.sequence;
        break;
      default:
        typed.items.blocks[i] = object->value.block;
        break;
    }
    free_object_record(object);
  }
  // Only the old pointer array goes, as its records were freed in the loop and their values now
  // belong to typed, whose fields replace those of the list.
  vantle_free(objects);
  list->type = typed.type;
  list->items = typed.items;
  list->count = typed.count;
}
