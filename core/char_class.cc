/*
 * Turns class names into lists of label ids, makes list symbols of them, and orders labels for
 * display. Members gathers the ids of a class, class_list_members picks the gathering steps by
 * name, and the ids then pass into an alphabet that becomes the list of an interned symbol.
 * Interning works on LABEL_MAP, so init_builtin_labels makes DEFAULT_MAP current, fills it in a
 * fixed order and then puts the previous map back. The "delim" list reads the finished "space"
 * list and therefore comes after the classes. The comparison functions read the same current map.
 */
#include "core/char_class.h"

#include <strings.h>

#include "core/alph.h"
#include "core/context.h"
#include "core/definition_hooks.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/label_map_internal.h"

const char *const class_list_names[CLASS_LIST_COUNT] = {
    "all",   "alnum", "alpha", "ascii", "cntrl", "digit", "empty",   "graph",
    "lower", "print", "punct", "upper", "space", "windows", "labr", "rabr",
};

namespace {

// Collects member ids in order of adding, interning characters as they come.
struct Members {
  uint32_t *ids;     // where the ids go
  int capacity;      // room in ids
  int count = 0;     // members added (may exceed capacity)
  bool recode;       // add the recoded (Windows-1252) parts of the classes
  int failed = 0;    // an interning error

  void add_id(uint32_t id) {
    // Ids past the capacity are counted but not stored, so a count above capacity tells that ids
    // holds only the first part.
    if (count < capacity) ids[count] = id;
    count++;
  }

  void add_char(FAT_CHAR code) {
    // Codes 5 to 127 skip interning only once ascii_ids confirms that they are their own ids.
    // Codes 1 to 4 always go through interning, because the ids below 5 belong to special symbols.
    if (code >= 5 && code <= 127 && LABEL_MAP->ascii_ids) {
      add_id(code);
      return;
    }
    FAT_CHAR name[2] = {code, 0};
    uint32_t id;
    int rc = intern_symbol(&id, name);
    if (rc == 0)
      add_id(id);
    else
      failed = rc;
  }

  // from, from - 1, ..., to.
  void add_down(FAT_CHAR from, FAT_CHAR to) {
    // The end test follows the adding, so both ends are included and the unsigned code is not
    // stepped below to. It needs from >= to.
    for (FAT_CHAR code = from;; code--) {
      add_char(code);
      if (code == to) break;
    }
  }

  // The Windows-1252 characters of bytes from down to to; bytes that
  // Windows-1252 leaves undefined are skipped.
  void add_recoded_down(FAT_CHAR from, FAT_CHAR to) {
    for (FAT_CHAR byte = from;; byte--) {
      FAT_CHAR name[2] = {byte, 0};
      if (recode_cp1252_fat(name) == 0) add_char(name[0]);
      if (byte == to) break;
    }
  }

  void upper() {
    if (recode) {
      add_recoded_down(0x9F, 0x9F);
      add_recoded_down(0x8E, 0x8E);
      add_recoded_down(0x8C, 0x8C);
      add_recoded_down(0x8A, 0x8A);
    }
    // The gap at 0xD7 is the multiplication sign, which punct adds instead.
    add_down(0xDE, 0xD8);
    add_down(0xD6, 0xC0);
    add_down('Z', 'A');
  }

  void lower() {
    if (recode) {
      add_recoded_down(0x9E, 0x9E);
      add_recoded_down(0x9C, 0x9C);
      add_recoded_down(0x9A, 0x9A);
    }
    // The gap at 0xF7 is the division sign, left to punct; 0xDF, the sharp s, has no capital in
    // Latin-1 and ends the lower-case range.
    add_down(0xFF, 0xF8);
    add_down(0xF6, 0xDF);
    add_down('z', 'a');
  }

  void digit() { add_down('9', '0'); }

  // Gives 31 members, 1 to 31. DEL (127) is not among them; only the "ascii" class adds it.
  void controls() {
    add_down(4, 1);
    add_down(31, 5);
  }

  void punct() {
    if (recode) {
      add_recoded_down(0x99, 0x91);
      add_recoded_down(0x89, 0x82);
      add_recoded_down(0x80, 0x80);
    }
    add_char(0xF7);
    add_char(0xD7);
    add_down(0xBF, 0xA1);
    add_down(126, 123);
    add_down(96, 91);
    add_down(64, 58);
    add_down(47, 33);
  }

  void space() {
    add_char(0xA0);
    add_char(32);
    add_down(13, 9);
  }

  // The four parts share no character, so no id is added twice.
  void graph() {
    lower();
    upper();
    digit();
    punct();
  }

  // Does not look at recode: the class "windows" has these members even when the setting is off,
  // while all() asks first.
  void windows() { add_recoded_down(0x9F, 0x80); }

  // The largest class: 96 characters from 0xA0 up, at most 32 recoded, 95 printable ASCII and 31
  // controls make 254 at most, which fits CLASS_LIST_MAX_MEMBERS.
  void all() {
    add_down(0xFF, 0xA0);
    if (recode) windows();
    add_down(126, 32);
    controls();
  }
};

// Must keep the order of class_list_names, since class_list_of casts an index of that array to
// this type; kUnknown follows the last name.
enum ClassList { kAll, kAlnum, kAlpha, kAscii, kCntrl, kDigit, kEmpty, kGraph, kLower, kPrint, kPunct,
                 kUpper, kSpace, kWindows, kLabr, kRabr, kUnknown };

ClassList class_list_of(const char *name) {
  if (name == nullptr) return kAll;
  if (name[0] == '<' && name[1] == 0) return kLabr;
  if (name[0] == '>' && name[1] == 0) return kRabr;
  for (int i = 0; i < CLASS_LIST_COUNT; i++)
    if (strcasecmp(name, class_list_names[i]) == 0) return static_cast<ClassList>(i);
  return kUnknown;
}

const FAT_CHAR kSpaceName[] = {'s', 'p', 'a', 'c', 'e', 0};

}  // namespace

int class_list_members(const char *name, uint32_t *ids, int capacity) {
  ClassList list = class_list_of(name);
  if (list == kUnknown) {
    report_error(
        "Subset '%s' of Latin-1 is not defined.\n"
        "    Valid arguments: 'alnum', 'alpha', 'ascii', 'digit', 'empty', 'graph', 'lower', 'print',\n"
        "     'punct', 'upper', 'space', 'windows', '<', '>'",
        name);
    return -1;
  }
  // Without a map the result is 0 with an error reported, unlike the -1 of an unknown name, so a
  // caller that tests only for a negative count sees an empty class.
  if (LABEL_MAP == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "class_list_members");
    return 0;
  }
  // The recode setting is read once here and holds for the whole class.
  Members members{ids, capacity, 0, fsm_settings.recode_cp1252 != 0};
  switch (list) {
    case kAll: members.all(); break;
    case kAlnum: members.lower(); members.upper(); members.digit(); break;
    case kAlpha: members.lower(); members.upper(); break;
    // 31 controls and the 96 codes from 127 down to 32 give 127 members; NUL is left out because
    // it ends a name.
    case kAscii: members.controls(); members.add_down(127, 32); break;
    case kCntrl: members.controls(); break;
    case kDigit: members.digit(); break;
    case kEmpty: break;
    case kGraph: members.graph(); break;
    case kLower: members.lower(); break;
    // The blanks are added after the graphic characters, and with them the controls 9 to 13, so
    // this class is wider than the C library's isprint.
    case kPrint: members.graph(); members.space(); break;
    case kPunct: members.punct(); break;
    case kUpper: members.upper(); break;
    case kSpace: members.space(); break;
    case kWindows: members.windows(); break;
    case kLabr: members.add_char('<'); break;
    case kRabr: members.add_char('>'); break;
    case kUnknown: break;
  }
  return members.count;
}

namespace {

// Interns name as a symbol and makes it a list symbol whose members are
// those of members (which the symbol then owns).
int make_list_symbol(const char *name, ALPH *members) {
  uint32_t id;
  int rc = intern_thin_symbol(&id, name);
  if (rc != 0) {
    // Ownership of members passes to this function on failure too, so callers must not free or use
    // it afterwards.
    free_alph(members);
    return rc;
  }
  LABEL *label = LABEL_MAP->items[id];
  // A symbol that is already a list gives up its old alphabet here, so defining a class again does
  // not leak it.
  if (label->type == LABEL_LIST && label->list != nullptr) free_alph(label->list);
  label->type = LABEL_LIST;
  label->list = members;
  return 0;
}

// Defines "delim" as a list through the definitions module (made directly
// when none is installed).
int define_delim(ALPH *members) {
  if (definition_hooks.define_list == nullptr) return make_list_symbol("delim", members);
  uint32_t id;
  int rc = intern_thin_symbol(&id, "delim");
  if (rc != 0) {
    free_alph(members);
    return rc;
  }
  // The hook's nonzero results all become 1, whereas the direct path returns the interning error
  // itself.
  return definition_hooks.define_list(id, members, 0) != 0 ? 1 : 0;
}

// With a null alph a new alphabet is made; otherwise the ids go into the one given, which is also
// the result.
ALPH *ids_to_alph(const uint32_t *ids, int count, ALPH *alph) {
  if (alph == nullptr) alph = make_alph(0, 0);
  for (int i = 0; i < count; i++) sigma_add_to(ids[i], alph);
  return alph;
}

}  // namespace

ALPH *make_class_alph(const char *name) {
  uint32_t ids[CLASS_LIST_MAX_MEMBERS];
  int count = class_list_members(name, ids, CLASS_LIST_MAX_MEMBERS);
  // An unknown name gives -1, which must become 0 before it serves as a length.
  return ids_to_alph(ids, count < 0 ? 0 : count, nullptr);
}

int alph_latin1_p(ALPH *alph) {
  if (alph == nullptr) return 1;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it))
    if (!latin1_label_p(id)) return 0;
  return 1;
}

int define_class_list(const char *name) {
  ALPH *members = make_class_alph(name);
  // The alphabet is made before the name is interned, so new member characters get their ids ahead
  // of the class symbol.
  return make_list_symbol(name != nullptr ? name : "all", members);
}

int define_delim_list(void) {
  if (LABEL_MAP == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "define_delim_list");
    return 1;
  }
  vantle::SettingsScope quiet;
  quiet.set(&FSM_SETTINGS::verbose, 0);
  int result = 0;
  uint32_t ids[CLASS_LIST_MAX_MEMBERS];
  int count = class_list_members("punct", ids, CLASS_LIST_MAX_MEMBERS);
  ALPH *delim = ids_to_alph(ids, count < 0 ? 0 : count, nullptr);
  uint32_t space;
  // The order of the tests matters: space is set only when the lookup succeeds, and list is read
  // only for a list symbol.
  if (find_symbol_id(kSpaceName, &space) == 0 && LABEL_MAP->items[space]->type == LABEL_LIST &&
      LABEL_MAP->items[space]->list != nullptr) {
    sigma_union_in_place(delim, LABEL_MAP->items[space]->list);
  } else {
    report_error("Latin-1 list 'space' is undefined.");
    result = 1;
  }
  // The ids of punct are already in delim, so the buffer can be used again. The ranges below add
  // 12 + 23 + 48 = 83 characters, well within it.
  Members members{ids, CLASS_LIST_MAX_MEMBERS, 0, false};
  for (FAT_CHAR code = 0x2000; code <= 0x200B; code++) members.add_char(code);
  for (FAT_CHAR code = 0x2010; code <= 0x2026; code++) members.add_char(code);
  for (FAT_CHAR code = 0x2028; code <= 0x2057; code++) members.add_char(code);
  if (members.failed != 0) result = 1;
  ids_to_alph(ids, members.count < CLASS_LIST_MAX_MEMBERS ? members.count : CLASS_LIST_MAX_MEMBERS, delim);
  if (define_delim(delim) != 0) result = 1;
  return result;
}

// ---------------------------------------------------------------------------
// Display order.

namespace {

// 0 EPSILON, 1 OTHER, 2 ordinary, 3 ALTCHAIN_SYMBOL, 4 no label.
inline int display_rank(uint32_t id, uint32_t count) {
  if (id == EPSILON) return 0;
  if (id == OTHER) return 1;
  if (id == ALTCHAIN_SYMBOL) return 3;
  if (id >= count) return 4;
  return 2;
}

// Members of tuples compare by name; a member that is itself a tuple (an
// error when made) compares after every symbol, by id.
int compare_members(const SYMBOL_MAP *map, uint32_t a, uint32_t b) {
  if (a == b) return 0;
  const LABEL *x = map->items[a];
  const LABEL *y = map->items[b];
  if (x->arity == 1 && y->arity == 1) return compare_symbol_names(x->name, y->name);
  if (x->arity == 1) return -1;
  if (y->arity == 1) return 1;
  return a < b ? -1 : 1;
}

}  // namespace

// Reads the map without checking it, so both ids must lie within the current map. Tuples compare
// member by member, and when one is the beginning of the other the shorter comes first: arities 2
// and 3 give 2 - 3 = -1.
int compare_label_names(uint32_t a, uint32_t b) {
  const SYMBOL_MAP *map = LABEL_MAP;
  if (a == b) return 0;
  const LABEL *x = map->items[a];
  const LABEL *y = map->items[b];
  if (x->arity == 1 && y->arity == 1) return compare_symbol_names(x->name, y->name);
  if (x->arity == 1) return -1;
  if (y->arity == 1) return 1;
  uint32_t n = x->arity < y->arity ? x->arity : y->arity;
  for (uint32_t i = 0; i < n; i++) {
    int c = compare_members(map, x->tuple->ids[i], y->tuple->ids[i]);
    if (c != 0) return c;
  }
  return static_cast<int>(x->arity) - static_cast<int>(y->arity);
}

int compare_arc_labels(uint32_t a, uint32_t b) {
  if (a == b) return 0;
  uint32_t count = LABEL_MAP != nullptr ? LABEL_MAP->count : 0;
  int rank_a = display_rank(a, count);
  int rank_b = display_rank(b, count);
  if (rank_a != rank_b) return rank_a - rank_b;
  // Two different ids outside the map compare equal here, as they have no names to read.
  if (rank_a != 2) return 0;
  return compare_label_names(a, b);
}

int label_id_cmp(const void *a, const void *b) {
  return compare_arc_labels(*static_cast<const uint32_t *>(a), *static_cast<const uint32_t *>(b));
}

int init_builtin_labels(void) {
  if (DEFAULT_MAP == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "init_builtin_labels");
    return 1;
  }
  // A nonzero count marks the map as already set up, so a repeated call changes nothing.
  if (DEFAULT_MAP->builtin_count != 0) return 0;
  if (DEFAULT_MAP->count != 0) {
    // The built-in ids are fixed; they cannot follow other labels.
    report_error("init_builtin_labels: The label map '%s' is not empty.", DEFAULT_MAP->name);
    return 1;
  }
  static const char *const kSpecialsBefore[] = {"**EPSILON**", "**OTHER**", "*ALTCHAIN*", "**VECTOR_EPSILON**",
                                                "_DET_EPSILON_"};
  static const char *const kSpecialsAfter[] = {
      ".#.",          "*AND_CHECK*", "*OR_CHECK*", "*LEFT_CONTEXT*", "*RIGHT_CONTEXT*", "*NON_LEFT_CONTEXT*",
      "*NON_RIGHT_CONTEXT*", "Explode(", "Implode(", "UpCase(", "DownCase(", "OptUpCase(", "OptDownCase(",
      "Cap(",         "OptCap(",     "AnyCase(",   "Latin1(",        "AND(",            "OR(",
      "LC(",          "RC(",         "NLC(",       "NRC(",           "EndTag(",         "Lst(",
      "Exc(",         "Ins(",        "ExplodeMap(", "ImplodeMap("};
  // Interning goes to the current map, so the Default map has to be current until the last list is
  // made.
  SYMBOL_MAP *previous = LABEL_MAP;
  vantle::make_label_map_current(DEFAULT_MAP);
  int failed = 0;
  uint32_t id;
  // The five names take ids 0 to 4, so that character 5 gets id 5 in the next loop. A failure is
  // noted and the work goes on.
  for (const char *name : kSpecialsBefore) failed |= intern_special_symbol(name, &id) != 0;
  for (FAT_CHAR c = 5; c <= 127; c++) {
    FAT_CHAR name[2] = {c, 0};
    failed |= intern_symbol(&id, name) != 0;
  }
  failed |= intern_thin_symbol(&id, "**DUMMY_SYMBOL**") != 0;
  for (const char *name : kSpecialsAfter) failed |= intern_special_symbol(name, &id) != 0;
  // 5 specials, 123 characters, the dummy and 29 more specials make 158 labels; only when that
  // matches the last fixed id may add_char use codes as ids. Set before the class lists, which
  // rely on it.
  DEFAULT_MAP->ascii_ids = !failed && DEFAULT_MAP->count == IMPLODE_MAP_SYMBOL + 1;

  {
    vantle::SettingsScope quiet;
    quiet.set(&FSM_SETTINGS::verbose, 0);
    // "all" comes first and so decides the order in which characters from 0xA0 up get ids,
    // starting with 0xFF.
    for (const char *name : class_list_names) failed |= define_class_list(name) != 0;
  }
  failed |= define_delim_list() != 0;
  // Taken last, so that the class lists, "delim" and their characters count as built-in too.
  DEFAULT_MAP->builtin_count = DEFAULT_MAP->count;
  vantle::make_label_map_current(previous);
  return failed ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Interning.
