/*
 * Recognises the names of flag diacritics, turns them into records of action, attribute and value,
 * and carries the records out against a register with one slot per attribute, where 0 means unset.
 * make_flag_diacr interns the fields of a name, and flag_action later uses those ids as slot
 * numbers, as values or as keys to a definition. Other functions describe flags in words, collect
 * them from a network, and keep the two network bits that tell whether its upper and lower sides
 * hold flags. Symbols are looked up in the current label map, which NetworkLabelMap switches to a
 * network's own for the length of a call.
 */
#include "core/flags.h"

#include <cstdio>
#include <cstring>

#include "core/alph.h"
#include "core/context.h"
#include "core/definition_hooks.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/string_buffer.h"
#include "core/internal/work_stack.h"
#include "core/internal/label_map_scope.h"

static_assert(sizeof(FLAG_DIACR) == 12, "FLAG_DIACR layout");

namespace {

constexpr NET_FLAGS kBothHaveFlags = NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS;

// ---------------------------------------------------------------------------
// Definitions that flags name. Insert and transducer flags enter the network
// defined for their name, function flags call the function defined for it.
// This is the one place that looks them up.

void *defined_flag_target(int32_t action, uint32_t symbol) {
  if (action == FLAG_FUNCTION)
    return definition_hooks.function_definition != nullptr ? definition_hooks.function_definition(symbol) : nullptr;
  return definition_hooks.net_definition != nullptr ? definition_hooks.net_definition(symbol) : nullptr;
}

// ---------------------------------------------------------------------------
// Small helpers.

bool report_null(const void *pointer, const char *function) {
  if (pointer != nullptr) return false;
  report_error("Unexpected NULL pointer in %s().", function);
  return true;
}

// The label of an id of the current map, or null outside it.
inline const LABEL *label_at(uint32_t id) {
  // An id means something only in its own map, so code that walks a network's labels needs that
  // network's map to be current.
  const SYMBOL_MAP *map = LABEL_MAP;
  return map != nullptr && id < map->count ? map->items[id] : nullptr;
}

// The flag record of a symbol of the current map, or null.
inline const FLAG_DIACR *symbol_flag(uint32_t id) {
  const LABEL *label = label_at(id);
  return label != nullptr && label->arity == 1 ? label->flag : nullptr;
}

// The upper and lower symbol of a label (the symbol itself for arity 1).
inline uint32_t label_side(const LABEL *label, int side) {
  if (label->arity == 1) return label->id;
  return label->tuple->ids[side == UPPER ? 0 : 1];
}

// A name in the output encoding, freshly allocated (vantle_free).
char *output_name(const FAT_CHAR *name) {
  static const FAT_CHAR kEmpty[1] = {0};
  if (name == nullptr) name = kEmpty;
  return fsm_context.out_encoding == CHAR_ENC_UTF_8 ? fat_to_utf8(name, nullptr) : fat_to_thin(name, nullptr);
}

const FAT_CHAR *map_name(const SYMBOL_MAP *map, int32_t id) {
  if (map == nullptr || id < 0 || static_cast<uint32_t>(id) >= map->count) return nullptr;
  return map->items[id]->name;
}

// Delivers the pieces printed into the message stream as one error.
void deliver_pieces(FILE *stream) {
  if (stream != nullptr) flush_message_stream(deliver_error);
}

// Makes the network's label map current for the life of the object and
// the previous one current again afterwards.
class NetworkLabelMap {
 public:
  // The old map is saved in the initialiser, before the body replaces it, and the destructor puts
  // it back on every return path. Nested objects restore in reverse order, as each remembers the
  // map it found.
  explicit NetworkLabelMap(const NETWORK *net) : previous_(LABEL_MAP) { set_label_map(net->label_map); }
  ~NetworkLabelMap() { vantle::make_label_map_current(previous_); }
  NetworkLabelMap(const NetworkLabelMap &) = delete;
  NetworkLabelMap &operator=(const NetworkLabelMap &) = delete;

 private:
  SYMBOL_MAP *previous_;
};

// Calls visit(label) for every label of the network's label alphabet that
// the current map knows; stops early when visit returns true.
template <typename Visit>
bool for_each_label(const NETWORK *net, Visit visit) {
  if (net->labels == nullptr) return false;
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, net->labels);
  for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;) {
    const LABEL *label = label_at(id);
    // Ids that the map has no label for are passed over in silence. The result is true only when a
    // visit stopped the walk, which callers can use as their answer.
    if (label != nullptr && visit(label)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Names.

int32_t letter_action(FAT_CHAR letter) {
  switch (letter) {
    case 'C': return FLAG_CLEAR;
    case 'P': return FLAG_POSITIVE_SET;
    case 'N': return FLAG_NEGATIVE_SET;
    case 'U': return FLAG_UNIFY;
    case 'D': return FLAG_DISALLOW;
    case 'R': return FLAG_REQUIRE;
    case 'I': return FLAG_INSERT;
    case 'S': return FLAG_SET_TO_ATTR;
    case 'E': return FLAG_EQUAL_ATTR;
    case 'L': return FLAG_LIST;
    case 'T': return FLAG_TRANSDUCER;
    // The fail flag @F@ has no dot and is recognised before this lookup, so here F means a
    // function call.
    case 'F': return FLAG_FUNCTION;
    case 'X': return FLAG_EXCLUDE_LIST;
    default: return 0;
  }
}

char action_letter(int32_t action) {
  // Indexed by the action number, so its order has to follow the FLAG_ constants. F stands twice,
  // for the fail flag and for the function flag.
  static const char kLetters[] = "?CPNUDRFISELTFX";
  return action >= 1 && action <= FLAG_EXCLUDE_LIST ? kLetters[action] : '?';
}

// The end of an attribute or value field that starts at p: the first '@'
// or '.' that '%' does not escape. Null when the field is missing (the
// name ends first, '%' is its last character, or the field is empty).
const FAT_CHAR *field_end(const FAT_CHAR *p) {
  const FAT_CHAR *start = p;
  while (*p != 0) {
    // Steps over the escape and the character it protects together, so an escaped delimiter is not
    // taken for the end: in a%.b@ the field ends at '@', not at the dot.
    if (*p == '%') {
      if (p[1] == 0) return nullptr;
      p += 2;
      continue;
    }
    if (*p == '@' || *p == '.') return p == start ? nullptr : p;
    p++;
  }
  return nullptr;
}

// Deletes the escapes of the field that starts at p, moving the rest of the
// text to the left; returns the field's end (its terminator).
FAT_CHAR *unescape_field(FAT_CHAR *p) {
  FAT_CHAR *write = p;
  const FAT_CHAR *read = p;
  while (*read != 0 && *read != '@' && *read != '.') {
    // Drops the escape and copies the next character untested, so an escaped delimiter stays in
    // the field. a%.b@ becomes a.b@ and the result points at '@'.
    if (*read == '%' && read[1] != 0) read++;
    *write++ = *read++;
  }
  if (write != read) {
    FAT_CHAR *end = write;
    // Closes the gap for the rest of the name as well, terminator included, because
    // make_flag_diacr goes on from the returned end to the value field.
    while ((*write++ = *read++) != 0) {
    }
    return end;
  }
  return write;
}

void report_illformed(const FAT_CHAR *name, bool function_flag) {
  char *text = output_name(name);
  FILE *stream = message_stream();
  if (stream != nullptr) {
    fsm_fprintf(stream, "Symbol '%s' looks like an illformed flag diacritic.", text);
    deliver_pieces(stream);
  } else {
    report_error("Symbol '%s' looks like an illformed flag diacritic.", text);
  }
  vantle_free(text);
  if (function_flag) report_error("    Function name must end with '('");
}

// Interns the text between start and end (a field of a name being made
// into a record) with intern, which gets the terminated text.
template <typename Intern>
uint32_t intern_field(FAT_CHAR *start, FAT_CHAR *end, Intern intern) {
  // The delimiter is overwritten for the call and then put back, since make_flag_diacr still has
  // to see whether a dot follows the attribute. A failed intern gives 0, the same as no value.
  const FAT_CHAR saved = *end;
  *end = 0;
  uint32_t id = NO_LABEL;
  int rc = intern(start, &id);
  *end = saved;
  return rc == 0 ? id : 0;
}

// ---------------------------------------------------------------------------
// The register.

// The slots of the register, grown when an attribute was interned after
// the register was made; null when they cannot cover index.
uint32_t *register_slots(FLAG_REGISTER *reg, uint32_t index) {
  if (index >= static_cast<uint32_t>(reg->len)) {
    if (index > MAX_LABEL) return nullptr;
    // Grows to the whole attribute map at once instead of one slot per new attribute: with 3
    // slots, index 3 and 10 attributes, it asks for 10.
    uint32_t want = index + 1;
    if (ATTRIBUTE_MAP != nullptr && ATTRIBUTE_MAP->count > want) want = ATTRIBUTE_MAP->count;
    adjust_alph_size(reg, static_cast<int32_t>(want));
    if (index >= static_cast<uint32_t>(reg->len) || reg->items == nullptr) return nullptr;
  }
  return reg->items;
}

// ---------------------------------------------------------------------------
// Has-flags bits.

// The two bits from the network's labels; the network's map is current.
NET_FLAGS label_flag_bits(const NETWORK *net) {
  NET_FLAGS bits = 0;
  for_each_label(net, [&bits](const LABEL *label) {
    // A single symbol stands on both sides, so one flag among them settles both bits. A pair sets
    // a bit only for the side that holds a flag, and the walk ends once both are set.
    if (label->arity == 1) {
      if (label->flag != nullptr) bits = kBothHaveFlags;
    } else {
      if (symbol_flag(label->tuple->ids[0]) != nullptr) bits |= NET_UPPER_HAS_FLAGS;
      if (symbol_flag(label->tuple->ids[1]) != nullptr) bits |= NET_LOWER_HAS_FLAGS;
    }
    return bits == kBothHaveFlags;
  });
  return bits;
}

inline void store_flag_bits(NETWORK *net, NET_FLAGS bits) { net->flags = (net->flags & ~kBothHaveFlags) | bits; }

inline bool virtual_p(const NETWORK *net) {
  return (net->flags & NET_VIRTUAL) != 0 && (net->flags & NET_PEMBLOR_COMPRESSED) == 0 &&
         net->virtual_data != nullptr;
}

// The bits of a network that is not virtual, stored in it; 0 for none.
NET_FLAGS direct_flag_bits(NETWORK *net) {
  if (net == nullptr) return 0;
  NET_FLAGS bits = 0;
  // The labels of a compressed network are not read here; both its bits are stored as 0.
  if ((net->flags & NET_PEMBLOR_COMPRESSED) == 0) {
    NetworkLabelMap map(net);
    bits = label_flag_bits(net);
  }
  store_flag_bits(net, bits);
  return bits;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names and records.

int32_t flag_diacr_action(const FAT_CHAR *name) {
  // Text that cannot be a flag gives 0 in silence, but '@' and a letter with no known action, such
  // as @Z.a@, gives 0 with an error. Whether the rest of the name is well formed is left to
  // flag_diacr_p.
  if (name == nullptr || name[0] != '@' || name[1] == 0 || name[1] > 255) return 0;
  if (name[2] > 255) return 0;
  if (name[1] == 'F' && name[2] == '@') return FLAG_FAIL;
  const int32_t action = name[2] == '.' ? letter_action(name[1]) : 0;
  if (action == 0) report_error("flag_diacr_action: No such action '%c'", static_cast<int>(name[1]));
  return action;
}

int flag_diacr_p(const FAT_CHAR *name) {
  if (name == nullptr || name[0] != '@' || name[1] == 0 || name[1] >= 128) return 0;
  const FAT_CHAR letter = name[1];
  if (letter == 'F' && name[2] == '@' && name[3] == 0) return 1;
  // An ordinary symbol may begin with '@', so nothing is reported until a known letter and a dot
  // have been seen.
  if (name[2] != '.' || letter_action(letter) == 0) return 0;
  const FAT_CHAR *end = field_end(name + 3);
  switch (letter) {
    case 'C':
    case 'F':
    case 'I':
    case 'L':
    case 'T':
    case 'X':
      // These letters take exactly one field, which must be followed by '@' and the end of the
      // name. field_end refuses an empty field, so end[-1] lies inside it; @F.f(@ passes and @F.f@
      // is reported.
      if (end != nullptr && *end == '@' && end[1] == 0 && (letter != 'F' || end[-1] == '(')) return 1;
      report_illformed(name, letter == 'F');
      return 0;
    default:
      break;
  }
  if (end == nullptr) return 0;
  if (*end == '@') {
    // Only D and R may leave out the value: @D.a@ passes, @P.a@ is reported.
    if (end[1] == 0 && (letter == 'D' || letter == 'R')) return 1;
    report_illformed(name, false);
    return 0;
  }
  const FAT_CHAR *value_end = field_end(end + 1);
  // A third field, as in @P.a.b.c@, ends the value at a dot and is reported.
  if (value_end != nullptr && *value_end == '@' && value_end[1] == 0) return 1;
  report_illformed(name, false);
  return 0;
}

FLAG_DIACR *make_flag_diacr(FAT_STRING name) {
  if (report_null(name, "make_flag_diacr")) return nullptr;
  auto *flag = static_cast<FLAG_DIACR *>(vantle_malloc(sizeof(FLAG_DIACR), "MAKE_FLAG_DIACR"));
  *flag = FLAG_DIACR{flag_diacr_action(name), 0, 0};
  if (flag->action == FLAG_FAIL || flag->action == 0) return flag;

  auto in_attributes = [](FAT_CHAR *text, uint32_t *id) {
    return intern_symbol_in_map(text, ATTRIBUTE_MAP, id);
  };
  FAT_CHAR *attribute = name + 3;
  // Removes the escapes in the caller's own text, so the name passed in may come back changed.
  FAT_CHAR *attribute_end = unescape_field(attribute);
  flag->attribute = static_cast<int32_t>(intern_field(attribute, attribute_end, in_attributes));

  // A flag that names a definition keeps its one name twice: in ATTRIBUTE_MAP, where flag_error
  // finds it for its message, and as a symbol id in value, by which flag_action looks up the
  // definition.
  switch (flag->action) {
    case FLAG_INSERT:
    case FLAG_LIST:
    case FLAG_EXCLUDE_LIST:
    case FLAG_TRANSDUCER:
    case FLAG_FUNCTION:
      // The name of the defined network, list or function, as a symbol.
      flag->value = static_cast<int32_t>(intern_field(attribute, attribute_end, [](FAT_CHAR *text, uint32_t *id) {
        return intern_symbol(id, text);
      }));
      return flag;
    default:
      break;
  }
  // value stays 0, which flag_action reads as "no value given" for the D and R forms and as unset
  // for C.
  if (*attribute_end != '.') return flag;  // @C.attr@, @D.attr@, @R.attr@

  FAT_CHAR *value = attribute_end + 1;
  FAT_CHAR *value_end = unescape_field(value);
  // The value names a second attribute here, so its id comes from ATTRIBUTE_MAP and flag_action
  // uses it as a slot number.
  if (flag->action == FLAG_SET_TO_ATTR || flag->action == FLAG_EQUAL_ATTR) {
    flag->value = static_cast<int32_t>(intern_field(value, value_end, in_attributes));
    return flag;
  }
  flag->value = static_cast<int32_t>(intern_field(value, value_end, [](FAT_CHAR *text, uint32_t *id) {
    return intern_symbol_in_map(text, VALUE_MAP, id);
  }));
  if (static_cast<uint32_t>(flag->value) > MAX_FLAG_VALUE)
    report_warning("id of the flag value greater than 32767; some flag actions may fail.");
  return flag;
}

int flag_action_kind(const FLAG_DIACR *flag) {
  if (flag == nullptr) return FLAG_KIND_NONE;
  switch (flag->action) {
    case FLAG_LIST:
    case FLAG_EXCLUDE_LIST: return FLAG_KIND_LIST;
    case FLAG_INSERT: return FLAG_KIND_INSERT;
    case FLAG_TRANSDUCER:
    case FLAG_FUNCTION: return FLAG_KIND_APPLY;
    default:
      if (flag->action >= FLAG_CLEAR && flag->action <= FLAG_EQUAL_ATTR) return FLAG_KIND_ORDINARY;
      report_error("Unknown flag action %d", flag->action);
      return FLAG_KIND_NONE;
  }
}

// ---------------------------------------------------------------------------
// The register and the actions.

FLAG_REGISTER *make_flag_register(void) {
  // One slot for each attribute known at this moment; register_slots adds room for those interned
  // later.
  const int64_t count = ATTRIBUTE_MAP != nullptr ? ATTRIBUTE_MAP->count : 0;
  return make_alph(ALPH_BINARY_FORM, static_cast<int32_t>(count));
}

int flag_action(FLAG_REGISTER *reg, const FLAG_DIACR *flag, void **out) {
  if (out != nullptr) *out = nullptr;
  // A null register is an error and fails; a null flag has nothing to check and succeeds.
  if (report_null(reg, "flag_action") || flag == nullptr) return reg != nullptr;
  const int32_t action = flag->action;
  const auto v = static_cast<uint32_t>(flag->value);
  switch (action) {
    case FLAG_INSERT:
    case FLAG_TRANSDUCER:
    case FLAG_FUNCTION: {
      void *target = defined_flag_target(action, v);
      if (target != nullptr) {
        if (out != nullptr) *out = target;
        return 1;
      }
      // With flags not obeyed, a missing definition still counts as success, but *out stays null,
      // so callers have to test it. List flags have no such exception.
      if (!fsm_settings.obey_flags) return 1;
      return flag_error(flag->attribute, action);
    }
    case FLAG_LIST:
    case FLAG_EXCLUDE_LIST: {
      const LABEL *list = label_at(v);
      if (list != nullptr && list->type == LABEL_LIST && list->list != nullptr) {
        if (out != nullptr) *out = list->list;
        return 1;
      }
      return flag_error(flag->attribute, action);
    }
    default:
      break;
  }
  if (v > MAX_FLAG_VALUE)
    report_error("flag_action: Id of the flag value is %d, greater than 32767", static_cast<int>(flag->value));
  if (action == 0) return 1;
  if (action < 0 || action > FLAG_EXCLUDE_LIST) {
    report_error("flag_action: Unknown flag action: %d", action);
    return 0;
  }
  if (action == FLAG_FAIL) return 0;

  const auto attribute = static_cast<uint32_t>(flag->attribute);
  // Both slots are covered by one call for the greater index. A second call could replace the
  // array and leave s pointing into the old one.
  uint32_t index = attribute;
  if ((action == FLAG_SET_TO_ATTR || action == FLAG_EQUAL_ATTR) && v > index) index = v;
  uint32_t *slots = register_slots(reg, index);
  if (slots == nullptr) return 0;
  uint32_t &s = slots[attribute];
  switch (action) {
    case FLAG_CLEAR:
    case FLAG_POSITIVE_SET:
      // A well-formed clear flag has value 0, and 0 in a slot means unset, so one assignment
      // serves both actions.
      s = v;
      return 1;
    case FLAG_NEGATIVE_SET:
      // The marked value stands for "anything but v"; the tests below read it that way.
      s = v ^ FLAG_NEGATED;
      return 1;
    case FLAG_UNIFY:
      // An unset slot takes v, and so does "not w" for a w other than v. After "not 5", unifying
      // with 7 stores 7, while unifying with 5 falls through to the comparison and fails.
      if (s == 0 || ((s & FLAG_NEGATED) != 0 && s != (v | FLAG_NEGATED))) {
        s = v;
        return 1;
      }
      return s == v;
    case FLAG_DISALLOW:
      // Without a value the attribute must be unset. Against "not w" only w itself is known to be
      // absent: after "not 5", disallowing 5 succeeds and disallowing 7 fails. With a value given,
      // an unset slot passes.
      if (v == 0) return s == 0;
      if ((s & FLAG_NEGATED) != 0) return s == (v | FLAG_NEGATED);
      return s != v;
    case FLAG_REQUIRE:
      // Without a value any setting will do, a negated one included; with one, the slot must hold
      // exactly v, so "not 5" does not meet a requirement for 7.
      return v == 0 ? s != 0 : s == v;
    case FLAG_SET_TO_ATTR:
      // Copies the other attribute's slot as it stands, so a negated or unset state is carried
      // over too.
      s = slots[v];
      return 1;
    case FLAG_EQUAL_ATTR:
      // An unset attribute on either side agrees with whatever the other holds; two set ones must
      // match exactly, negation mark included.
      return s == slots[v] || s == 0 || slots[v] == 0;
    default:
      return 1;
  }
}

// The result is 0 so that flag_action can return it directly as its failure. An action that names
// no definition ends the process, which also means that word is set once the switch is passed.
int flag_error(int32_t attribute, int32_t action) {
  const char *word;
  switch (action) {
    case FLAG_INSERT: word = "network"; break;
    case FLAG_LIST:
    case FLAG_EXCLUDE_LIST: word = "list"; break;
    case FLAG_TRANSDUCER: word = "transducer"; break;
    case FLAG_FUNCTION: word = "function"; break;
    default: prog_error("flag_error", "%d is a bad value for flag action", action);
  }
  char *name = output_name(map_name(ATTRIBUTE_MAP, attribute));
  const char letter[2] = {action_letter(action), 0};
  FILE *stream = message_stream();
  if (stream != nullptr) {
    fsm_fprintf(stream, "Action fails because the symbol '%s' in '@%s.%s@'\n    is not defined as a %s.", name,
                letter, name, word);
    deliver_pieces(stream);
  } else {
    report_error("Action fails because the symbol '%s' in '@%s.%s@'\n    is not defined as a %s.", name, letter,
                 name, word);
  }
  vantle_free(name);
  return 0;
}

void list_flag_error(uint32_t id) {
  const FLAG_DIACR *flag = symbol_flag(id);
  if (flag == nullptr) return;
  char *name = output_name(map_name(ATTRIBUTE_MAP, flag->attribute));
  const char *letter = flag->action == FLAG_LIST ? "L" : "X";
  FILE *stream = message_stream();
  if (stream != nullptr) {
    fsm_fprintf(stream, "Symbol '%s' in '@%s.%s@'\n    is not defined as a list.", name, letter, name);
    deliver_pieces(stream);
  } else {
    report_error("Symbol '%s' in '@%s.%s@'\n    is not defined as a list.", name, letter, name);
  }
  vantle_free(name);
}

int list_flag_match_p(uint32_t symbol, uint32_t flag_id) {
  const FLAG_DIACR *flag = symbol_flag(flag_id);
  if (flag == nullptr || (flag->action != FLAG_LIST && flag->action != FLAG_EXCLUDE_LIST)) return 0;
  const LABEL *list = label_at(static_cast<uint32_t>(flag->value));
  // An undefined list matches nothing, not even for an exclude flag, and is reported.
  if (list == nullptr || list->type != LABEL_LIST || list->list == nullptr) {
    list_flag_error(flag_id);
    return 0;
  }
  const bool member = sigma_member(list->list, symbol) != 0;
  // With a list of a and b, the symbol c fails the list flag and passes the exclude flag.
  return flag->action == FLAG_LIST ? member : !member;
}

// ---------------------------------------------------------------------------
// Descriptions.

namespace {

void append_output_name(STRING_BUFFER *buffer, const FAT_CHAR *name) {
  char *text = output_name(name);
  append_string_to_buffer(buffer, text);
  vantle_free(text);
}

}  // namespace

size_t print_flag_diacritic(uint32_t id, STRING_BUFFER *buffer) {
  if (report_null(buffer, "print_flag_diacritic")) return 0;
  size_t length = append_label_to_buffer(id, buffer);
  // The description is thin text, so a buffer of wider characters ends up with the label alone.
  if (buffer->char_size != 1) return length;
  const FLAG_DIACR *flag = symbol_flag(id);
  if (flag == nullptr) {
    length = append_string_to_buffer(buffer, " is not a flag diacritic symbol");
    deliver_error(buffer->thin);
    return length;
  }
  const int32_t action = flag->action;
  const char *word;
  switch (action) {
    case FLAG_CLEAR: word = "CLEAR "; break;
    case FLAG_POSITIVE_SET:
    case FLAG_NEGATIVE_SET:
    case FLAG_SET_TO_ATTR: word = "SET "; break;
    case FLAG_UNIFY: word = "UNIFY "; break;
    case FLAG_DISALLOW: word = "DISALLOW "; break;
    case FLAG_REQUIRE: word = "REQUIRE "; break;
    case FLAG_FAIL: word = "FAIL"; break;
    case FLAG_INSERT: word = "INSERT "; break;
    case FLAG_EQUAL_ATTR: word = "EQUALITY TEST of "; break;
    // The list words open the quote themselves, which is why no branch below adds one for them;
    // the quote is closed after the name.
    case FLAG_LIST: word = "MEMBER OF LIST '"; break;
    case FLAG_TRANSDUCER: word = "APPLY TRANSDUCER"; break;
    case FLAG_FUNCTION: word = "APPLY FUNCTION"; break;
    case FLAG_EXCLUDE_LIST: word = "NOT MEMBER OF LIST '"; break;
    default:
      report_error("print_flag_diacritic: Bad flag diacritic action: %d", action);
      return append_string_to_buffer(buffer, ": ");
  }
  append_string_to_buffer(buffer, ": ");
  length = append_string_to_buffer(buffer, word);
  if (action == FLAG_FAIL) return length;

  const bool names_target = flag_action_kind(flag) != FLAG_KIND_ORDINARY;
  if (action == FLAG_INSERT)
    append_string_to_buffer(buffer, "network '");
  else if (action == FLAG_TRANSDUCER || action == FLAG_FUNCTION)
    append_string_to_buffer(buffer, " '");
  else if (!names_target)
    append_string_to_buffer(buffer, "feature '");
  append_output_name(buffer, map_name(ATTRIBUTE_MAP, flag->attribute));
  length = append_string_to_buffer(buffer, "'");
  // For a flag that names a definition, value repeats the same name as a symbol id, so there is
  // nothing more to print.
  if (flag->value == 0 || names_target) return length;

  switch (action) {
    case FLAG_POSITIVE_SET:
    case FLAG_SET_TO_ATTR: append_string_to_buffer(buffer, " to "); break;
    case FLAG_NEGATIVE_SET: append_string_to_buffer(buffer, " to the complement of "); break;
    case FLAG_EQUAL_ATTR: append_string_to_buffer(buffer, " and "); break;
    default: append_string_to_buffer(buffer, " with "); break;
  }
  // Decides the map too: value is an attribute id for these two actions. @P.case.nom@ reads SET
  // feature 'case' to value 'nom', and @E.a.b@ reads EQUALITY TEST of feature 'a' and feature 'b'.
  const bool second_attribute = action == FLAG_SET_TO_ATTR || action == FLAG_EQUAL_ATTR;
  append_string_to_buffer(buffer, second_attribute ? "feature '" : "value '");
  append_output_name(buffer, map_name(second_attribute ? ATTRIBUTE_MAP : VALUE_MAP, flag->value));
  return append_string_to_buffer(buffer, "'");
}

// ---------------------------------------------------------------------------
// Has-flags bookkeeping.

void update_has_flags(NETWORK *net) {
  if (report_null(net, "update_has_flags")) return;
  if (virtual_p(net))
    update_has_flags_virtual(net);
  else
    direct_flag_bits(net);
}

uint32_t update_has_flags_virtual(NETWORK *net) {
  if (report_null(net, "update_has_flags_virtual")) return 0;
  // Operands may themselves be virtual: walk the tree of operands with an
  // explicit stack. A frame's stage says which operand comes next.
  struct Frame {
    NETWORK *net;    // a virtual network
    NET_FLAGS bits;  // its operands' bits so far
    int stage;       // 0 first operand next, 1 second operand next, 2 done
  };
  vantle::WorkStack<Frame> stack("UPDATE_HAS_FLAGS");
  NET_FLAGS result = 0;
  bool returning = false;  // result holds the bits of the operand just finished
  // A virtual operand gets a frame and is worked out later; any other is computed at once, with
  // returning telling the loop to hand its bits to the frame on top.
  auto enter = [&](NETWORK *operand) {
    if (operand != nullptr && virtual_p(operand)) {
      stack.push({operand, 0, 0});
    } else {
      result = direct_flag_bits(operand);
      returning = true;
    }
  };
  enter(net);
  while (!stack.empty()) {
    // The frame is a copy that is changed and pushed back before enter runs, so it lies right
    // under the operand's frame and is the one that receives the operand's bits.
    Frame frame = stack.pop();
    if (returning) {
      frame.bits |= result;
      returning = false;
    }
    const VIRTUAL_NET_DATA *data = frame.net->virtual_data;
    if (frame.stage == 0) {
      frame.stage = 1;
      stack.push(frame);
      enter(data->first);
    } else if (frame.stage == 1 && (frame.bits & kBothHaveFlags) != kBothHaveFlags) {
      // Not reached when the first operand already set both bits: the second could add nothing, so
      // it is skipped and its stored bits stay as they were.
      frame.stage = 2;
      stack.push(frame);
      enter(data->second);
    } else {
      // The operands are done, so the bits are stored and passed to the parent frame. A first
      // operand with upper flags only and a second with lower flags only give both bits.
      store_flag_bits(frame.net, frame.bits);
      result = frame.bits;
      returning = true;
    }
  }
  return result;
}

int sigma_has_flags_p(NETWORK *net) {
  if (report_null(net, "sigma_has_flags_p")) return 0;
  const ALPH *members = sigma(net);
  if (members == nullptr) return 0;
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, members);
  for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;) {
    const LABEL *label = label_at(id);
    if (label != nullptr && label->flag != nullptr) return 1;
  }
  return 0;
}

int has_flag_diacritics_side_p(NETWORK *net, int side) {
  if (side != UPPER && side != LOWER && side != BOTH_SIDES)
    prog_error("has_flag_diacritics_side_p", "Incorrect side value: %d\n", side);
  if (report_null(net, "has_flag_diacritics_side_p")) return 0;
  const NET_FLAGS bits = side == UPPER ? NET_UPPER_HAS_FLAGS : side == LOWER ? NET_LOWER_HAS_FLAGS : kBothHaveFlags;
  NetworkLabelMap map(net);
  const bool found = for_each_label(net, [side](const LABEL *label) {
    if (side == BOTH_SIDES) return label->flag != nullptr;
    return symbol_flag(label_side(label, side)) != nullptr;
  });
  // Not a pure question: the answer is also written into the network's bits that belong to the
  // side asked about.
  if (found)
    net->flags |= bits;
  else
    net->flags &= ~bits;
  return found;
}

int flag_attribute_occurs_in_p(NETWORK *net, int32_t attribute) {
  if (report_null(net, "flag_attribute_occurs_in_p")) return 0;
  NetworkLabelMap map(net);
  return for_each_label(net, [attribute](const LABEL *label) {
    const FLAG_DIACR *flag = nullptr;
    if (label->arity == 1) {
      flag = label->flag;
    } else if (label->arity == 2) {
      flag = symbol_flag(label->tuple->ids[0]);
      if (flag == nullptr) flag = symbol_flag(label->tuple->ids[1]);
    } else {
      report_error("flag_attribute_occurs_in_p: Label arity should be 1 or 2, got %d", label->arity);
    }
    return flag != nullptr && flag->attribute == attribute;
  });
}

void collect_flag_symbols(NETWORK *net, ALPH *insert_alph, ALPH *other_alph, int lists_only, int no_lists) {
  // Done before the network is checked, so both alphabets are converted even when net is null.
  if (insert_alph != nullptr) label_to_binary(insert_alph);
  if (other_alph != nullptr) label_to_binary(other_alph);
  if (report_null(net, "collect_flag_symbols")) return;
  NetworkLabelMap map(net);
  auto sort = [&](uint32_t id) {
    const FLAG_DIACR *flag = symbol_flag(id);
    if (flag == nullptr) return;
    ALPH *target = nullptr;
    // Insert flags go to insert_alph whatever the two switches say. A null alphabet simply drops
    // its symbols.
    switch (flag_action_kind(flag)) {
      case FLAG_KIND_INSERT: target = insert_alph; break;
      case FLAG_KIND_LIST: target = no_lists ? nullptr : other_alph; break;
      default: target = lists_only || no_lists ? nullptr : other_alph; break;
    }
    if (target != nullptr) sigma_add_to(id, target);
  };
  for_each_label(net, [&sort](const LABEL *label) {
    if (label->arity == 1) {
      sort(label->id);
    } else {
      for (uint32_t i = 0; i < label->arity; i++) sort(label->tuple->ids[i]);
    }
    return false;
  });
}
