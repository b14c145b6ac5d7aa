/*
 * Keeps what a symbol can stand for: a network, a list of symbols or a function. Networks and
 * functions sit in two hash tables keyed by the symbol id, while a list is stored in the symbol's
 * own label in the label map. A symbol may have a network and a list together only if the two are
 * equivalent, so define_net and define_list each check against the other's store before they
 * change anything. The network table and the labels own what they hold, and replacing or
 * undefining a definition frees it. Function records are cells of a heap that must outlive the
 * function table's entries.
 */
#include "formats/definitions.h"
#include "formats/internal/release.h"

#include <cstring>

#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "calculus/replace.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/definition_hooks.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/hash.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/memory.h"
#include "core/net_summary.h"
#include "core/page.h"
#include "core/page_print.h"
#include "core/props.h"
#include "core/startup.h"
#include "core/internal/arc_index.h"
#include "core/support.h"

namespace {

constexpr uint32_t kDefinitionBuckets = 50;
constexpr uint32_t kFunctionBuckets = 61;
constexpr uint32_t kFunctionRecordsPerBlock = 24;

// Null until the first network is defined. Lookups take null as an empty table, and only
// definitions_table() creates it.
HASH_TABLE *definitions = nullptr;     // "Definitions": symbol id -> NETWORK
HASH_TABLE *function_table = nullptr;  // "Function table": symbol id -> FUNCTION_RECORD
HEAP *function_records = nullptr;      // "Function records"

// map_function_symbol_p searches this list alone; system_function_symbol_p searches it and the
// next one, so an id needs to stand in only one of them.
constexpr uint32_t kMapFunctions[] = {EXPLODE_SYMBOL, IMPLODE_SYMBOL, END_TAG_SYMBOL,     LST_SYMBOL,
                                      EXC_SYMBOL,     INS_SYMBOL,     EXPLODE_MAP_SYMBOL, IMPLODE_MAP_SYMBOL};
constexpr uint32_t kOtherSystemFunctions[] = {UPCASE_SYMBOL, DOWNCASE_SYMBOL, OPT_UPCASE_SYMBOL, OPT_DOWNCASE_SYMBOL,
                                              CAP_SYMBOL,    OPT_CAP_SYMBOL,  ANY_CASE_SYMBOL,   AND_SYMBOL,
                                              OR_SYMBOL,     LC_SYMBOL,       RC_SYMBOL,         NLC_SYMBOL,
                                              NRC_SYMBOL};

// The id itself is the key, carried in the pointer's bits. Such a key is never dereferenced and
// needs no storage; key_id gets the same 32 bits back.
inline void *id_key(uint32_t id) { return reinterpret_cast<void *>(static_cast<uintptr_t>(id)); }
inline uint32_t key_id(const void *key) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)); }

uint32_t hash_id(const void *key) { return key_id(key); }
// Compares instead of subtracting, because an unsigned difference wraps: 1 - 4294967295 is 2,
// which would put the smaller id last.
int compare_ids(const void *a, const void *b) {
  const uint32_t x = key_id(a), y = key_id(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

inline FILE *stream_or_stdout(FILE *stream) { return stream != nullptr ? stream : stdout; }

// Gives null when there is no label map or the id lies past its end, so callers can test an id
// from outside and fetch its label in one step.
inline LABEL *label_at(uint32_t id) {
  SYMBOL_MAP *map = LABEL_MAP;
  return map != nullptr && id < map->count ? map->items[id] : nullptr;
}

inline bool list_symbol_p(const LABEL *label) {
  return label != nullptr && label->arity == 1 && label->type == LABEL_LIST && label->list != nullptr;
}

HASH_TABLE *definitions_table() {
  if (definitions == nullptr) definitions = make_hash_table(kDefinitionBuckets, nullptr, "Definitions");
  return definitions;
}

// A text in the output encoding (vantle_free).
char *output_text(const FAT_CHAR *fat) {
  // A null text is converted as an empty one, so callers print and free the result in the same way
  // in both cases.
  static const FAT_CHAR kEmpty[1] = {0};
  if (fat == nullptr) fat = kEmpty;
  return fsm_context.out_encoding == CHAR_ENC_UTF_8 ? fat_to_utf8(fat, nullptr) : fat_to_thin(fat, nullptr);
}

// Message pieces: texts and symbols, delivered as one error or warning.
class Message {
 public:
  // Pieces gather in the message stream and nothing is delivered until error() or warning()
  // flushes it, so a chain has to end in one of the two. Without a stream every step does nothing.
  Message() : stream_(message_stream()) {}
  // The piece is printed through "%s", so a percent sign in it comes out as it stands.
  Message &text(const char *piece) {
    if (stream_ != nullptr) fsm_fprintf(stream_, "%s", piece);
    return *this;
  }
  Message &symbol(uint32_t id) {
    if (stream_ != nullptr) print_label(id, stream_, 0);
    return *this;
  }
  void error() {
    if (stream_ != nullptr) flush_message_stream(deliver_error);
  }
  void warning() {
    if (stream_ != nullptr) flush_message_stream(deliver_warning);
  }

 private:
  FILE *stream_;
};

void incompatible_error(uint32_t symbol, const char *defined_as, const char *refused_as) {
  char rest[200];
  // The buffer holds the sentence with the words passed in this file, "list" and "network";
  // snprintf would cut a longer text at 199 characters.
  snprintf(rest, sizeof rest,
           "' has already been defined as a %s.\n    It cannot have an incompatible definition as a %s.\n"
           "    Please undefine the label first.\n",
           defined_as, refused_as);
  Message().text("'").symbol(symbol).text(rest).error();
}

// The rule compilers look their brackets and markers up among the
// definitions: a definition under one of their names would silently change
// what a rule means, so it is refused with an error naming the symbol.
bool refused_reserved_name(uint32_t symbol) {
  const LABEL *label = label_at(symbol);
  // False here means only that the name is not reserved. An unknown id and a label with more than
  // one side also give false, so callers test for those themselves where it matters.
  if (label == nullptr || label->arity != 1) return false;
  char *name = fat_to_utf8(label->name, nullptr);
  const bool reserved = reserved_symbol_name_p(name) != 0;
  vantle_free(name);
  if (reserved) Message().text("The symbol '").symbol(symbol).text("' is reserved for the library's own brackets and markers.").error();
  return reserved;
}

void compatible_warning(uint32_t symbol, const char *kind, const char *other) {
  char first[40], second[60];
  snprintf(first, sizeof first, "The %s symbol '", kind);
  snprintf(second, sizeof second, "' is also defined as a %s.\n", other);
  Message().text(first).symbol(symbol).text(second).text("    The two definitions are compatible.\n").warning();
}

// A line of standard output: "<what> <kind> 'S'." and a line feed.
void undefinition_line(const char *kind, uint32_t symbol) {
  fsm_printf("Undefined %s '", kind);
  print_label(symbol, stdout, 0);
  fsm_printf("'.\n");
}


// Warns for every pair label of the network that has the symbol on a
// side; whether there was one.
bool component_check(uint32_t symbol, NETWORK *net) {
  if (net->labels == nullptr) return false;
  bool found = false;
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, net->labels);
  for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;) {
    const LABEL *label = label_at(id);
    if (label == nullptr || label->arity < 2) continue;
    bool member = false;
    // Looks at each side of the label: for the symbol a, both a:b and b:a count. The loop over the
    // labels goes on after a hit, so each such pair gets its own warning.
    for (uint32_t i = 0; i < label->arity; i++) member |= label->tuple->ids[i] == symbol;
    if (!member) continue;
    Message()
        .text("Defined symbol '")
        .symbol(symbol)
        .text("' occurs as a component in '")
        .symbol(id)
        .text("'.\n")
        .warning();
    found = true;
  }
  return found;
}

// A definition that refers to its own symbol: an arc with the symbol that
// leaves the start state is dropped; any other becomes an EPSILON arc back
// to the start, and every final state other than its destination d gets
// an EPSILON arc to d. The result is minimized without the symbol.
void apply_self_reference(uint32_t symbol, NETWORK *net) {
  // The label alphabet tells whether an arc can carry the symbol by itself. If not, there is
  // nothing to rewire, and only pairs that contain the symbol are reported.
  if (!sigma_member(net->labels, symbol)) {
    component_check(symbol, net);
    return;
  }
  // A network that may not be modified, or has no start state, stays as it is; define_net still
  // enters it under the symbol.
  if (check_net_modifiable(net) != 0 || net->start == nullptr) return;
  STATE *start = net->start;
  vantle::PodArray<STATE *> finals("DEFINE_NET");
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) finals.push(state);
  // The former destinations of the arcs sent back to the start.
  vantle::PodArray<STATE *> destinations("DEFINE_NET");
  // For example, S defined by the arcs 0 -x-> 1, 1 -S-> 2, 2 -y-> 3 and 0 -z-> 3, with 3 final:
  // the arc 1 -S-> 2 becomes an EPSILON arc from 1 to 0, and 3 gets an EPSILON arc to 2. The text
  // x z y is then read as 0, 1, 0, 3, 2, 3.
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    // Points at the pointer that leads to the current arc, so an arc can be unlinked without
    // remembering the one before it.
    ARC **link = &state->arcs;
    while (*link != nullptr) {
      ARC *arc = *link;
      if (arc_label(arc) != symbol) {
        link = &arc->next;
        continue;
      }
      // Must be read before redirect_arc, which makes the arc point to the start state.
      STATE *destination = arc->destination;
      // As an EPSILON arc this one would lead from the start to itself and add nothing, so it is
      // removed. Its destination is not recorded, and the finals therefore get no arc to it on its
      // account. link stays put, as it already leads to the next arc.
      if (state == start) {
        *link = arc->next;
        free_arc(arc);
        // The arc was unlinked by hand, so the count has to be corrected by hand as well.
        net->num_arcs -= 1;
        continue;
      }
      relabel_arc(net, state, arc, EPSILON);
      redirect_arc(net, state, arc, start);
      destinations.push(destination);
      link = &arc->next;
    }
  }
  // The finals' EPSILON arcs, once no list is edited in place any more: a
  // final gets one for every arc with the symbol, through an index.
  vantle::ArcIndex index;
  // Each recorded destination is combined with each final state: 2 finals and 3 destinations make
  // up to 6 additions. A final that is itself the destination is passed over, since an EPSILON
  // loop adds nothing.
  for (STATE *destination : destinations)
    for (STATE *final : finals)
      if (final != destination) index.add(EPSILON, final, net, destination);
  // The edits can break each of these properties: there are EPSILON arcs now, arcs back to the
  // start can close loops, and dropped or redirected arcs can leave states unreachable. The flags
  // have to go before min_fsm sees the network.
  net->flags &= ~(NET_EPSILON_FREE | NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED | NET_LOOP_FREE);
  const bool in_pair = component_check(symbol, net);
  label_remove_from(net->labels, symbol);
  // The symbol stays in the sigma while a pair label still uses it on one of its sides.
  if (!in_pair && net->sigma != nullptr) sigma_remove_from(net->sigma, symbol);
  min_fsm(net, 0);
}

// The defined function record of a symbol, or null: the F flag's target.
void *defined_function(uint32_t symbol) {
  FUNCTION_RECORD *record = get_function_def(symbol);
  return record != nullptr && record->defined ? record : nullptr;
}


}  // namespace

// ---------------------------------------------------------------------------
// Start-up.

void init_function_table(void) {
  // Table and heap are each made only if missing, so repeated calls do no harm. get_function_def
  // calls this when there is no table, and set_function_def counts on that before it takes a cell
  // from the heap.
  if (function_table == nullptr) function_table = make_hash_table(kFunctionBuckets, nullptr, "Function table");
  if (function_records == nullptr)
    function_records = init_heap(sizeof(FUNCTION_RECORD), kFunctionRecordsPerBlock, "Function records");
}

void install_definition_hooks(void) {
  definition_hooks.net_definition = get_net_definition;
  // The hook gets defined_function rather than get_function_def, so a record whose defined mark is
  // off is reported as null.
  definition_hooks.function_definition = defined_function;
  definition_hooks.undefine_symbol = undefine_symbol;
  definition_hooks.define_list = define_list;
  definition_hooks.define_label_set = define_label_set;
}

// ---------------------------------------------------------------------------
// Networks.

NETWORK *get_net_definition(uint32_t symbol) {
  if (definitions == nullptr) return nullptr;
  void *value = nullptr;
  if (hash_table_get(definitions, id_key(symbol), hash_id, compare_ids, &value) != 0) return nullptr;
  return static_cast<NETWORK *>(value);
}

// Takes the network out of the table without freeing it; from then on it belongs to the caller.
// undefine_symbol frees it, define_net enters it again under another symbol.
NETWORK *remove_net_definition(uint32_t symbol) {
  NETWORK *net = get_net_definition(symbol);
  if (net == nullptr) return nullptr;
  hash_table_remove(definitions, id_key(symbol), hash_id, compare_ids);
  net->defined_symbol = NO_LABEL;
  return net;
}

// Returns 0 when the network is defined under the symbol and 1 when it is refused. After 0 the
// table owns the network; after 1 nothing has been changed and it remains the caller's. The
// refusals therefore all come before the old definition is removed.
int define_net(uint32_t symbol, NETWORK *net, int recursive) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "define_net()");
    return 1;
  }
  // EPSILON never has a definition.
  if (symbol == EPSILON || label_at(symbol) == nullptr || refused_reserved_name(symbol)) return 1;
  NETWORK *old = get_net_definition(symbol);
  // Without this test, defining a network again under its own symbol would free it as the old
  // definition and then enter the freed pointer.
  if (old == net) return 0;
  const LABEL *label = label_at(symbol);
  // The list is turned into a temporary network to compare the two. An equivalent network is
  // accepted with a warning, and the symbol then has both definitions.
  if (list_symbol_p(label)) {
    NETWORK *list_net = alph_to_fsm(label->list);
    const int equivalent = equiv_fsm_p(list_net, net);
    free_network(list_net);
    if (!equivalent) {
      incompatible_error(symbol, "list", "network");
      return 1;
    }
    compatible_warning(symbol, "network", "list");
  }
  // A network defined under another symbol moves to this one.
  if (net->defined_symbol != NO_LABEL && get_net_definition(net->defined_symbol) == net)
    remove_net_definition(net->defined_symbol);
  const bool redefined = old != nullptr;
  // The entry is removed before the old network is freed, so the table at no time holds a freed
  // pointer.
  if (old != nullptr) {
    hash_table_remove(definitions, id_key(symbol), hash_id, compare_ids);
    if (old->defined_symbol == symbol) old->defined_symbol = NO_LABEL;
    free_network(old);
  }
  // Comes before the size is printed and the network is entered, so the message shows the network
  // as rewired.
  if (recursive) apply_self_reference(symbol, net);
  net->defined_symbol = symbol;
  if (fsm_settings.verbose) {
    fsm_printf("%s '", redefined ? "Redefined" : "Defined");
    print_label(symbol, stdout, 0);
    fsm_printf("': ");
    print_net_size(stdout, net);
  }
  hash_table_put(definitions_table(), id_key(symbol), net, hash_id, compare_ids);
  return 0;
}

// Defines the networks of the vector that have a string NETWORKNAME and the TYPE character 'D'.
// The table takes over the original, so its place in the vector is filled by a copy or removed.
// Networks without these properties, and those define_net refuses, stay where they are.
void define_named_nets(NV *nv) {
  if (nv == nullptr) return;
  int32_t i = 0;
  while (i < nv->len) {
    NETWORK *net = nv->nets[i];
    const OBJECT *name = net != nullptr ? get_prop_value(net, NETWORKNAME) : nullptr;
    const OBJECT *type = net != nullptr ? get_prop_value(net, TYPE) : nullptr;
    if (name == nullptr || name->type != OBJECT_STRING || name->value.string == nullptr || type == nullptr ||
        type->type != OBJECT_CHARACTER || type->value.character != 'D') {
      i++;
      continue;
    }
    FAT_STRING text = copy_fat_string(name->value.string);
    uint32_t symbol;
    const int rc = intern_symbol(&symbol, text);
    vantle_free(text);
    if (rc != 0 || define_net(symbol, net, fsm_settings.recursive_define) != 0) {
      i++;
      continue;
    }
    if (net->flags & NET_DOT_BRACKETED) {
      // Saved only because other networks of the file refer to it.
      net->flags &= ~NET_DOT_BRACKETED;
      // i is not advanced, because the extraction brings the next network to this position.
      nv_extract(i, nv);
      continue;
    }
    NETWORK *copy = copy_fsm(net);
    // The copy is not in the table, so it must not name a symbol as its own. Its name and type
    // properties go too, which leaves it an ordinary network that a second pass would not define
    // again.
    copy->defined_symbol = NO_LABEL;
    free_prop(remove_prop(NETWORKNAME, copy));
    free_prop(remove_prop(TYPE, copy));
    nv->nets[i++] = copy;
  }
}

void print_defined_nets(FILE *stream) {
  FILE *out = stream_or_stdout(stream);
  if (definitions == nullptr || definitions->entry_count == 0) {
    // The notice is meant for standard output only; another stream gets nothing when there are no
    // definitions.
    if (out == stdout) fsm_fprintf(out, "No defined networks.\n");
    return;
  }
  HASH_ITERATOR iterator;
  hash_iterator_start(&iterator, definitions);
  for (HASH_ENTRY *entry; (entry = hash_table_next(&iterator)) != nullptr;) {
    auto *net = static_cast<NETWORK *>(entry->value);
    print_label(key_id(entry->key), out, 0);
    fsm_fprintf(out, "\t");
    // The source text is preferred when the network carries it as a string; otherwise the line
    // shows the network's size.
    const OBJECT *source = get_prop_value(net, DEFINITION);
    if (source != nullptr && source->type == OBJECT_STRING) {
      char *text = output_text(source->value.string);
      fsm_fprintf(out, "%s\n", text);
      vantle_free(text);
    } else {
      print_net_size(out, net);
    }
  }
}

void print_net_name(NETWORK *net, FILE *stream) {
  FILE *out = stream_or_stdout(stream);
  const OBJECT *name = net != nullptr ? get_prop_value(net, NETWORKNAME) : nullptr;
  if (name != nullptr && name->type == OBJECT_STRING) {
    char *text = output_text(name->value.string);
    fsm_fprintf(out, "%s", text);
    vantle_free(text);
    return;
  }
  fsm_fprintf(out, "%p", static_cast<void *>(net));
}

// ---------------------------------------------------------------------------
// Lists.

int define_list(uint32_t symbol, ALPH *alph, int force) {
  // Takes over alph: past this test each path either stores it in the label or frees it, also when
  // the definition is refused. The caller must not use it afterwards. This differs from
  // define_net, which leaves a refused network with its caller.
  if (alph == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "define_list()");
    return 1;
  }
  LABEL *label = label_at(symbol);
  if (label == nullptr || label->arity != 1 || symbol == EPSILON || refused_reserved_name(symbol)) {
    free_alph(alph);
    return 1;
  }
  NETWORK *defined = get_net_definition(symbol);
  if (defined != nullptr) {
    NETWORK *list_net = alph_to_fsm(alph);
    const int equivalent = equiv_fsm_p(defined, list_net);
    free_network(list_net);
    if (!equivalent) {
      incompatible_error(symbol, "network", "list");
      free_alph(alph);
      return 1;
    }
    compatible_warning(symbol, "list", "network");
  }
  // A label of this type holds a network of its own. The label is made ordinary before that
  // network is freed, so it does not point to freed memory.
  if (label->type == LABEL_CLASS) {
    Message().text("'").symbol(symbol).text("' was defined as a network.").warning();
    NETWORK *class_net = label->class_net;
    label->class_net = nullptr;
    label->type = LABEL_ORDINARY;
    free_network(class_net);
  }
  // Has to be read before the label is overwritten, since it also chooses between "Redefined" and
  // "Defined" in the message.
  const bool had_list = list_symbol_p(label);
  if (had_list) {
    fsm_context.definitions_changed = 1;
    // An equal list is kept and the new one freed, so pointers to the old list stay valid. With
    // force the new alphabet replaces it even when equal. The change mark is set in both cases.
    if (!force && sigma_equal_p(alph, label->list)) {
      free_alph(alph);
      return 0;
    }
    free_alph(label->list);
  }
  label->list = alph;
  label->type = LABEL_LIST;
  if (fsm_settings.verbose) {
    fsm_printf("%s list ", had_list ? "Redefined" : "Defined");
    print_label(symbol, stdout, 0);
    fsm_printf("\n");
  }
  return 0;
}

int define_label_set(NETWORK *net, uint32_t symbol) {
  LABEL *label = label_at(symbol);
  if (net == nullptr || label == nullptr || label->arity != 1) {
    report_error("Unexpected NULL pointer in %s.", "define_label_set()");
    return -1;
  }
  // Only a label that is a list now has an alphabet to free. The network is merely read here and
  // stays the caller's.
  if (list_symbol_p(label)) free_alph(label->list);
  label->list = nullptr;
  bool final_without_arcs = false;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    final_without_arcs |= final_state_p(state) && state->arcs == nullptr && !(state->flags & STATE_VECTORIZED);
  int result = 0;
  // The expected shape is one step from the start to a final state without arcs, as for a | b: two
  // states joined by the arcs a and b. Another shape draws the warning and gives -1, but the list
  // is still set from the network's labels.
  if (net->num_states != 2 || !final_without_arcs) {
    report_warning("Incorrect 'define_label_set'. Too many states.");
    result = -1;
  }
  ALPH *members = copy_alphabet(net->labels);
  // An empty alphabet stands in for a missing one, because list_symbol_p takes a label with a null
  // list as no list at all.
  label->list = members != nullptr ? members : make_alph(ALPH_LABEL_FORM, 0);
  label->type = LABEL_LIST;
  return result;
}

ALPH *space_list(void) {
  uint32_t id;
  static const FAT_CHAR kSpace[] = {'s', 'p', 'a', 'c', 'e', 0};
  // The result still belongs to the label: the caller must not free it, and redefining or
  // undefining the list makes it invalid.
  if (find_symbol_id(kSpace, &id) == 0 && list_symbol_p(label_at(id))) return label_at(id)->list;
  report_error("'%s' has no list definition.", "space");
  return nullptr;
}

void print_defined_lists(FILE *stream) {
  FILE *out = stream_or_stdout(stream);
  SYMBOL_MAP *map = LABEL_MAP;
  PAGE *page = make_page(fsm_context.default_right_margin, fsm_context.default_indent);
  int count = 0;
  // Starts behind the built-in symbols, so only lists on other symbols are shown.
  for (uint32_t id = map != nullptr ? map->builtin_count : 0; map != nullptr && id < map->count; id++) {
    if (!list_symbol_p(map->items[id])) continue;
    list_id_to_page(id, page);
    count++;
  }
  if (count > 0)
    fsm_fprintf(out, "%s", page->text);
  else if (out == stdout)
    fsm_fprintf(out, "No user-defined lists.\n");
  free_page(page);
}

// ---------------------------------------------------------------------------
// Both.

int undefine_symbol(uint32_t symbol) {
  // A symbol can have a network and a list at once, so both are looked for and removed. The error
  // is given only if there was neither.
  bool undefined = false;
  NETWORK *net = remove_net_definition(symbol);
  if (net != nullptr) {
    free_network(net);
    if (fsm_settings.verbose) undefinition_line("network", symbol);
    undefined = true;
  }
  LABEL *label = label_at(symbol);
  if (list_symbol_p(label)) {
    ALPH *list = label->list;
    label->list = nullptr;
    label->type = LABEL_ORDINARY;
    free_alph(list);
    if (fsm_settings.verbose) undefinition_line("list", symbol);
    return 0;
  }
  if (undefined) return 0;
  Message().text("'").symbol(symbol).text("' has no network or list definition.").error();
  return 1;
}

int undefine_all_lists(void) {
  int failed = 0;
  // The ids stay in place while lists are removed, so a plain walk is enough. undefine_symbol also
  // removes a network defined under the same symbol.
  for (uint32_t id = LABEL_MAP != nullptr ? LABEL_MAP->builtin_count : 0; LABEL_MAP != nullptr && id < LABEL_MAP->count;
       id++)
    if (list_symbol_p(LABEL_MAP->items[id])) failed |= undefine_symbol(id) != 0;
  return failed;
}

// ---------------------------------------------------------------------------
// Functions.

FUNCTION_RECORD *get_function_def(uint32_t symbol) {
  if (function_table == nullptr) init_function_table();
  void *value = nullptr;
  if (hash_table_get(function_table, id_key(symbol), hash_id, compare_ids, &value) != 0) return nullptr;
  return static_cast<FUNCTION_RECORD *>(value);
}

// Takes over parameters and body. An existing record is filled anew in place, so pointers to it
// remain valid and show the new definition. Its old parameters and body are freed first, so the
// caller must not pass those same objects back in.
FUNCTION_RECORD *set_function_def(uint32_t symbol, LAB_VECTOR *parameters, char *body) {
  FUNCTION_RECORD *record = get_function_def(symbol);
  if (record != nullptr) {
    if (fsm_settings.verbose && record->defined) {
      FILE *stream = message_stream();
      if (stream != nullptr) {
        fsm_fprintf(stream, "Function '");
        print_label(symbol, stream, 0);
        print_param_list(stream, record->parameters);
        fsm_fprintf(stream, "' is being redefined.");
        flush_message_stream(deliver_warning);
      }
    }
    free_lab_vector(record->parameters);
    vantle_free(record->body);
  } else {
    record = static_cast<FUNCTION_RECORD *>(cell_alloc(function_records));
    if (record == nullptr) not_enough_memory("set_function_def");
    hash_table_put(function_table, id_key(symbol), record, hash_id, compare_ids);
  }
  record->symbol = symbol;
  record->parameters = parameters;
  record->body = body;
  // The body is kept as bytes, so the encoding in force at its definition is stored beside it.
  record->encoding = fsm_settings.char_encoding;
  record->defined = 1;
  return record;
}

void free_function_def(FUNCTION_RECORD *record) {
  if (record == nullptr) return;
  // The entry is removed only if it is this very record, so another record under the same symbol
  // stays. The table is tested first because get_function_def would otherwise create one.
  if (function_table != nullptr && get_function_def(record->symbol) == record)
    hash_table_remove(function_table, id_key(record->symbol), hash_id, compare_ids);
  free_lab_vector(record->parameters);
  vantle_free(record->body);
  record->parameters = nullptr;
  record->body = nullptr;
  record->defined = 0;
  free_cell(function_records, record);
}

int undefine_function(uint32_t symbol) {
  if (system_function_symbol_p(symbol)) {
    Message().text("'").symbol(symbol).text("' is a system function. It cannot be undefined.").error();
    return 1;
  }
  FUNCTION_RECORD *record = get_function_def(symbol);
  if (record != nullptr && record->defined) return undefine_function_quietly(symbol, record);
  Message().text("'").symbol(symbol).text("' has not been defined.").error();
  return 1;
}

// Leaves out the test for system functions and the error for a missing definition;
// undefine_function makes both before it calls this. The symbol is passed on its own because the
// record is already freed when the line is printed.
int undefine_function_quietly(uint32_t symbol, FUNCTION_RECORD *record) {
  free_function_def(record);
  if (fsm_settings.verbose) undefinition_line("function", symbol);
  return 0;
}

int map_function_symbol_p(uint32_t symbol) {
  for (uint32_t id : kMapFunctions)
    if (id == symbol) return 1;
  return 0;
}

int system_function_symbol_p(uint32_t symbol) {
  if (map_function_symbol_p(symbol)) return 1;
  for (uint32_t id : kOtherSystemFunctions)
    if (id == symbol) return 1;
  return 0;
}

void print_param_list(FILE *stream, const LAB_VECTOR *parameters) {
  FILE *out = stream_or_stdout(stream);
  const int32_t count = parameters != nullptr ? parameters->length : 0;
  for (int32_t i = 0; i < count; i++) {
    if (i > 0) fsm_fprintf(out, ", ");
    print_label(parameters->items[i], out, 0);
  }
  // Only the closing bracket is written: two parameters x and y give "x, y)", and none, or a null
  // list, gives ")".
  fsm_fprintf(out, ")");
}

void print_function_def(FILE *stream, const FUNCTION_RECORD *record) {
  if (record == nullptr) return;
  FILE *out = stream_or_stdout(stream);
  print_label(record->symbol, out, 0);
  print_param_list(out, record->parameters);
  fsm_fprintf(out, "\t%s\n", record->body != nullptr ? record->body : "");
}

void print_defined_functions(FILE *stream) {
  FILE *out = stream_or_stdout(stream);
  if (function_table == nullptr || function_table->entry_count == 0) {
    if (out == stdout) fsm_fprintf(out, "No user-defined functions.\n");
    return;
  }
  HASH_ITERATOR iterator;
  hash_iterator_start(&iterator, function_table);
  for (HASH_ENTRY *entry; (entry = hash_table_next(&iterator)) != nullptr;)
    print_function_def(out, static_cast<FUNCTION_RECORD *>(entry->value));
}

namespace vantle {

// Exchanges the tables without freeing either; the caller becomes responsible for the one
// returned. After a swap to null the next definition creates a new table.
HASH_TABLE *swap_definitions_table(HASH_TABLE *table) {
  HASH_TABLE *old = definitions;
  definitions = table;
  return old;
}

void free_definitions_table(HASH_TABLE *table) {
  if (table == nullptr) return;
  HASH_ITERATOR it;
  hash_iterator_start(&it, table);
  for (HASH_ENTRY *entry; (entry = hash_table_next(&it)) != nullptr;) {
    NETWORK *net = static_cast<NETWORK *>(entry->value);
    if (net == nullptr) continue;
    // The network is still listed in the table here, so its link to the symbol is cut before it is
    // freed. The entries themselves go with the table after the loop.
    net->defined_symbol = NO_LABEL;
    free_network(net);
  }
  free_hash_table(table);
}

}  // namespace vantle

void vantle::release_definitions() {
  // The table is detached first, so a lookup made while its networks are being freed finds no
  // definitions.
  free_definitions_table(swap_definitions_table(nullptr));
  if (function_table != nullptr) {
    // The records are gathered first because free_function_def removes each from the table, which
    // must not happen under a running iterator.
    PodArray<FUNCTION_RECORD *> records("release_definitions");
    HASH_ITERATOR it;
    hash_iterator_start(&it, function_table);
    for (HASH_ENTRY *entry; (entry = hash_table_next(&it)) != nullptr;)
      records.push(static_cast<FUNCTION_RECORD *>(entry->value));
    for (FUNCTION_RECORD *record : records) free_function_def(record);
    free_hash_table(function_table);
    function_table = nullptr;
  }
  // Comes last, since the records freed above are cells of this heap. With both pointers null
  // again, init_function_table can set everything up anew.
  free_heap(function_records);
  function_records = nullptr;
}
