// The binary and the tabular rule file.
#include "lib/twolevel/rule_save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/alph.h"
#include "core/char_class.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/output_buffer.h"
#include "core/props.h"
#include "core/sigma_prop.h"
#include "formats/net_file_writer.h"
#include "formats/text_input.h"
#include "lib/program/output_check.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_display.h"

namespace {

using vantle::PodArray;

// Both names own their strings and change through set_name, here or by way of
// recode_reserved_symbol. They outlive a save, so an answer given once can serve the next one.
char *null_name = nullptr;   // null: "0"
char *other_name = nullptr;  // null: "?"

bool grammar_has_rules() { return rule_list != nullptr; }

// Null for a pair, for an id without a label and while there is no label map; callers test for
// null before reading the name.
const FAT_CHAR *symbol_fat_name(uint32_t id) {
  const LABEL *label = LABEL_MAP != nullptr ? find_label(id) : nullptr;
  return label != nullptr && label->arity == 1 ? label->name : nullptr;
}

// The cast keeps a byte above 127 from turning negative in the comparison. A fat string shorter
// than thin stops the loop at its terminator, which differs from thin's character there, so
// nothing past its end is read.
bool fat_equals_thin(const FAT_CHAR *fat, const char *thin) {
  size_t i = 0;
  for (; thin[i] != '\0'; i++)
    if (fat[i] != static_cast<unsigned char>(thin[i])) return false;
  return fat[i] == 0;
}

// The feasible pairs in label form, sorted in label display order.
ALPH *sorted_feasible_pairs() {
  // Label form gives a plain array of ids, which the sort below needs. The caller frees the
  // result.
  ALPH *pairs = make_alph(ALPH_LABEL_FORM, 0);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, feasible_pairs);
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
    pairs = sigma_add_to(label, pairs);
  // The position of a pair in this order is its index in the class list of the binary file and its
  // row in ALIGNMENT, so both depend on the same comparison. A stable sort leaves labels that
  // compare equal in their order of iteration.
  std::stable_sort(pairs->items, pairs->items + pairs->len,
                   [](uint32_t a, uint32_t b) { return compare_arc_labels(a, b) < 0; });
  return pairs;
}

// Ids up to DUMMY_SYMBOL are answered without a lookup, and a label with an arity other than two
// counts as a single symbol.
bool is_pair(uint32_t id) {
  const LABEL *label = LABEL_MAP != nullptr && id > DUMMY_SYMBOL ? find_label(id) : nullptr;
  return label != nullptr && label->arity == 2;
}

// One side of a compact atom. The name is copied character by character:
// its length is its count of characters (fat_length), not its output
// bytes (fat_strlen, its UTF-8 length in UTF-8 mode), which would copy the
// terminator of a name with a character beyond ASCII and cut the atom
// there ("ä:a" became "ä").
void append_atom_side(uint32_t id, PodArray<FAT_CHAR> &out) {
  // The two special labels are written bare; an ordinary symbol with the name "0" or "?" gets a
  // "%" in front below, which keeps the two apart.
  if (id == EPSILON || id == OTHER) {
    out.push(id == EPSILON ? '0' : '?');
    return;
  }
  const FAT_CHAR *name = symbol_fat_name(id);
  // A side without a name adds nothing, so the atom has an empty side there.
  if (name == nullptr) return;
  const size_t length = fat_length(name);
  const bool reserved = length == 1 && (name[0] == '0' || name[0] == '?');
  // The extra "%" on longer names keeps the marking unambiguous: the symbol "0" becomes "%0",
  // while a symbol named "%0" becomes "%%0". A lone "%" has length 1, is not reserved and stays as
  // it is.
  if (reserved || (length >= 2 && name[0] == '%')) out.push('%');
  for (size_t i = 0; i < length; i++) out.push(name[i]);
}

// Pair labels and the single symbols that stand for them in the file.
class PairAtoms {
 public:
  // The atom of a pair label (interned on first use); any other label is
  // its own atom.
  uint32_t atom(uint32_t id) {
    if (!is_pair(id)) return id;
    // The table is indexed by pair id and must reach this id before it is read. An entry of 0
    // means that no atom was made, which is why ids are stored one higher.
    atoms_.cover(static_cast<size_t>(id) + 1);
    if (atoms_[id] != 0) return atoms_[id] - 1;
    const LABEL *label = find_label(id);
    PodArray<FAT_CHAR> name("COMPACT_ATOM");
    append_atom_side(label->tuple->ids[0], name);
    // The separator stands between the sides even when one is empty. For the pair of "a" and
    // EPSILON the finished name is "a:0".
    name.push(':');
    append_atom_side(label->tuple->ids[1], name);
    name.push(0);
    uint32_t symbol = NO_LABEL;
    if (intern_symbol_in_map(name.data(), LABEL_MAP, &symbol) != 0) not_enough_memory("COMPACT_ATOM");
    atoms_[id] = symbol + 1;
    return symbol;
  }

  // A label-form alphabet of the atoms of alph's labels.
  ALPH *atoms_of(ALPH *alph) {
    ALPH *result = make_alph(ALPH_LABEL_FORM, 0);
    ALPH_ITERATOR it;
    start_alph_iterator(&it, alph);
    for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
      result = sigma_add_to(atom(label), result);
    return result;
  }

 private:
  PodArray<uint32_t> atoms_{"COMPACT_ATOM"};  // pair id -> atom id + 1 (0: not made)
};

// The class (from 1) of the partition that holds label; 0 for none.
int32_t class_of(const ALPH_VECTOR *partition, uint32_t label) {
  for (int32_t i = 0; partition != nullptr && i < partition->len; i++)
    if (partition->alphs[i] != nullptr && sigma_member(partition->alphs[i], label)) return i + 1;
  return 0;
}

FAT_STRING input_encoded(const char *text) {
  return fsm_context.in_encoding == CHAR_ENC_UTF_8 ? utf8_thin_to_fat(text) : thin_to_fat(text);
}

// The property list may keep a key of its own instead of the one passed in. The key then has no
// owner and is freed here; when the new node holds this very key, the node owns it.
void add_owned_key_prop(NETWORK *net, FAT_STRING key, OBJECT *value) {
  PROP *node = add_prop(key, net, value);
  if (node == nullptr || node->key != key) free_name_string(key);
}

// Keys and values are both copied, so the network's properties and the grammar's list can be freed
// independently.
void add_info_props(NETWORK *net) {
  for (const PROP *prop = grammar_props; prop != nullptr; prop = prop->next)
    add_owned_key_prop(net, copy_fat_string(prop->key), copy_object(prop->value));
}

void drop_prop(NETWORK *net, const FAT_CHAR *key) { free_prop(remove_prop(key, net)); }

// The copy of a rule's transducer that the file holds.
NETWORK *rule_for_file(RULE *rule, ALPH *pairs, PairAtoms &atoms) {
  // Relabelling is done on a copy because the rule's own transducer must keep its pair labels for
  // the lexical and pair tests and for later saves.
  NETWORK *copy = copy_fsm(rule->net);
  for (STATE *state = copy->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t atom = atoms.atom(arc_label(arc));
      // A label that is its own atom needs no change, so arcs with single symbols are left alone.
      if (atom != arc_label(arc)) relabel_arc(copy, state, arc, atom);
    }
  // Both new alphabets are built before the old ones are freed, since they are read from them.
  ALPH *labels = atoms.atoms_of(copy->labels);
  ALPH *sigma = atoms.atoms_of(copy->sigma);
  free_alph(copy->labels);
  free_alph(copy->sigma);
  copy->labels = labels;
  copy->sigma = sigma;
  // The pair labels are single symbols now, so the network no longer counts as a transducer of two
  // sides.
  copy->arity = 1;
  // The properties in one order whatever earlier saves left.
  for (const FAT_CHAR *key : {NETWORKNAME, EQV_VECTOR, SOURCE, SIGMA, TOOLVERSIONS}) drop_prop(copy, key);
  // The grammar's properties can already be on the copy, because save_binary_rules puts them on
  // the first rule's transducer before it is copied. Left in place, they would keep their old
  // position ahead of those added below.
  for (const PROP *prop = grammar_props; prop != nullptr; prop = prop->next) drop_prop(copy, prop->key);
  add_networkname_prop(rule->name, copy);
  // The list runs parallel to pairs. Classes are looked up by the original pair ids, not by atoms,
  // because the partition still holds the pair ids. With pairs a, a:b, b and the partition {a, b},
  // {a:b}, the numbers are 1, 2, 1.
  SEQUENCE *classes = make_sequence(pairs->len, OBJECT_INTEGER);
  for (int32_t i = 0; i < pairs->len; i++) classes->items.numbers[i] = class_of(rule->partition, pairs->items[i]);
  add_eqv_vector_prop(copy, classes);
  // What belongs to the whole grammar is written once, on the rule numbered 1.
  if (rule->serial == 1) {
    add_string_prop(copy, SOURCE, input_encoded(grammar_file_name != nullptr ? grammar_file_name : ""));
    ALPH *pair_atoms = atoms.atoms_of(pairs);
    add_prop(SIGMA, copy, record_sigma(pair_atoms));
    free_alph(pair_atoms);
    copy->flags |= NET_PAIR_SIGMA;
    add_info_props(copy);
  }
  mark_version(copy);
  return copy;
}

// Has the signature that save_file_by_rename calls; data is the vector of relabelled copies.
int write_binary(FILE *file, void *data) {
  return networks_to_stream(0, static_cast<NV *>(data), file, &fsm_context, NET_FILE_MODE_OFFSET);
}

// ---------------------------------------------------------------------------
// The tabular file.

void reset_columns() {
  // A length of 0 throws away whatever is pending in the buffer, so the callers flush first. The
  // columns restart at 0 because text written straight to the stream does not count in them.
  output_buffer.length = 0;
  output_buffer.column = 0;
  output_buffer.display_column = 0;
}

// A symbol of an ALIGNMENT line.
void put_alignment_symbol(FILE *stream, uint32_t id) {
  // The settled names are used here, so settle_tabular_names must have run before, or the defaults
  // could clash with a symbol of the grammar.
  if (id == EPSILON) {
    fputs(tabular_null_name(), stream);
    return;
  }
  if (id == OTHER) {
    fputs(tabular_other_name(), stream);
    return;
  }
  PodArray<char> name("dump_alignment");
  label_display_name(id, name);
  fwrite(name.data(), 1, name.size(), stream);
}

// The grammar's symbols: every single-symbol feasible label and both
// sides of every pair.
ALPH *grammar_symbols() {
  // The binary form is given room for the label map's present count of ids.
  ALPH *symbols = make_alph(ALPH_BINARY_FORM, LABEL_MAP != nullptr ? static_cast<int32_t>(LABEL_MAP->count) : 0);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, feasible_pairs);
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it)) {
    // A pair contributes its two sides and not itself, because the name clashes to be found are
    // between single symbols.
    if (is_pair(label)) {
      const LABEL *record = find_label(label);
      symbols = sigma_add_to(record->tuple->ids[0], symbols);
      symbols = sigma_add_to(record->tuple->ids[1], symbols);
    } else {
      symbols = sigma_add_to(label, symbols);
    }
  }
  return symbols;
}

bool has_symbol_named(ALPH *symbols, const char *name) {
  ALPH_ITERATOR it;
  start_alph_iterator(&it, symbols);
  for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it)) {
    // These two are what the reserved names stand for. A clash needs an ordinary symbol with the
    // same name.
    if (id == EPSILON || id == OTHER) continue;
    const FAT_CHAR *fat = symbol_fat_name(id);
    if (fat != nullptr && fat_equals_thin(fat, name)) return true;
  }
  return false;
}

void set_name(char **slot, const char *value) {
  // The new string is made before the old one is freed, so value may be the slot's own string. A
  // null value brings the default name back.
  char *copy = value != nullptr ? vantle_strdup(value, "recode_reserved_symbol") : nullptr;
  vantle_free(*slot);
  *slot = copy;
}

// Settles one tabular name; false when the user's answer never came.
bool settle_name(char **slot, const char *fallback, bool reserved, const char *question, ALPH *symbols) {
  // Without a clash, a replacement from an earlier save is dropped and the default returns.
  if (!reserved) {
    set_name(slot, nullptr);
    return true;
  }
  // On the first clash the slot is null, so the fallback "0" or "?" is tested, refused, and the
  // question is asked. On a later save the earlier answer is tested, and it is asked again if the
  // present grammar has a symbol of that name.
  const char *current = *slot != nullptr ? *slot : fallback;
  if (valid_replacement_p(symbols, current)) return true;
  return recode_reserved_symbol(slot, question, symbols) != 0;
}

// The tabular names for the grammar; false when cancelled.
bool settle_tabular_names(ALPH *symbols) {
  if (!settle_name(&null_name, "0", has_symbol_named(symbols, "0"), "NULL symbol?", symbols)) return false;
  // The name for OTHER can clash only if OTHER itself occurs in the grammar; a symbol named "?"
  // alone needs no question.
  const bool other = sigma_member(symbols, OTHER) && has_symbol_named(symbols, "?");
  return settle_name(&other_name, "?", other, "OTHER symbol?", symbols);
}

// The loss of the last tabular write: 0 when none, else the errno of the
// failed flush, or -1 when an earlier write lost text for a cause no longer
// known.
int tabular_error = 0;

// The stream is checked after the three sections, so a loss in an earlier one is still noticed.
// The nonzero result makes save_file_by_rename report failure, and the cause stays in
// tabular_error for the caller.
int write_tabular(FILE *file, void *data) {
  dump_alphabet(file, static_cast<ALPH *>(data));
  dump_automata(file);
  dump_alignment(file);
  tabular_error = output_failure(file);
  return tabular_error != 0 ? 1 : 0;
}

}  // namespace

const char *tabular_null_name(void) { return null_name != nullptr ? null_name : "0"; }
const char *tabular_other_name(void) { return other_name != nullptr ? other_name : "?"; }

void free_tabular_names(void) {
  set_name(&null_name, nullptr);
  set_name(&other_name, nullptr);
}

int valid_replacement_p(ALPH *alph, const char *name) {
  if (strcmp(name, "0") == 0 || strcmp(name, "?") == 0 || strcmp(name, "%") == 0) return 0;
  return has_symbol_named(alph, name) ? 0 : 1;
}

namespace {

const char *read_answer(const char *prompt) { return prompt_and_read_line(stdin, prompt, 1); }

const char *(*answer_reader)(const char *prompt) = read_answer;

}  // namespace

void set_rule_answer_reader(const char *(*reader)(const char *prompt)) {
  answer_reader = reader != nullptr ? reader : read_answer;
}

int recode_reserved_symbol(char **name, const char *question, ALPH *alph) {
  // The question and its condition, asked as one.
  std::string prompt(question);
  prompt += " (Don't choose 0, ?, %, or an existing symbol):";
  // The loop ends with an acceptable name or with the end of input; an unsuitable answer simply
  // brings the same prompt again.
  for (;;) {
    const char *line = answer_reader(prompt.c_str());
    if (line == nullptr) return 0;
    // The answer is cut to size in a copy, since the reader's line is const. Leading blanks and
    // tabs go, and so do trailing ones with a carriage return: "  NIL \r" becomes "NIL".
    PodArray<char> answer("recode_reserved_symbol");
    const char *start = line;
    while (*start == ' ' || *start == '\t') start++;
    size_t length = strlen(start);
    while (length > 0 && (start[length - 1] == ' ' || start[length - 1] == '\t' || start[length - 1] == '\r'))
      length--;
    answer.resize(length + 1);
    memcpy(answer.data(), start, length);
    answer[length] = '\0';
    // An answer of blanks has length 0 and is asked for again, because an empty name would pass
    // valid_replacement_p.
    if (length > 0 && valid_replacement_p(alph, answer.data())) {
      set_name(name, answer.data());
      return 1;
    }
  }
}

// One rule without a transducer refuses the whole save. An empty rule list gives 1, so
// save_binary_rules tests for rules separately.
int rules_have_transducers(void) {
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next)
    if (rule->net == nullptr) {
      report_error("dump_binary_file: Expecting a network");
      return 0;
    }
  return 1;
}

int save_binary_rules(const char *path) {
  if (!grammar_has_rules() || !rules_have_transducers()) return 1;
  ALPH *pairs = sorted_feasible_pairs();
  // One table of atoms serves the whole file, so a pair that occurs in several rules is interned
  // once.
  PairAtoms atoms;
  NV *nets = make_nv(0);
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    // What stays on the transducers after a save.
    mark_version(rule->net);
    // This comes before rule_for_file copies the transducer; the copy then drops these properties
    // and adds them again in the fixed order.
    if (rule->serial == 1) add_info_props(rule->net);
    nv_push_back(nets, rule_for_file(rule, pairs, atoms));
  }
  // The class lists and the SIGMA property are finished by now, so the write does not need the
  // pairs.
  free_alph(pairs);
  const int result = save_file_by_rename(path, "wb", write_binary, nets);
  // The vector holds the relabelled copies, not the rules' own transducers, so its networks can be
  // freed with it whatever the write gave.
  free_nv_and_nets(nets);
  return result == 0 ? 0 : 1;
}

int tabular_write_error(void) { return tabular_error; }

int save_tabular_rules(const char *path) {
  // Cleared before the dialogue, so that after a cancelled save tabular_write_error does not speak
  // of an earlier one.
  tabular_error = 0;
  ALPH *symbols = grammar_symbols();
  if (!settle_tabular_names(symbols)) {
    free_alph(symbols);
    return 1;
  }
  int result;
  // Standard output is written directly, without a temporary file, so a failure there may leave
  // part of the text behind.
  if (path == nullptr) {
    result = write_tabular(stdout, symbols);
  } else {
    result = save_file_by_rename(path, "w", write_tabular, symbols) == 0 ? 0 : 1;
  }
  free_alph(symbols);
  return result;
}

void dump_alphabet(FILE *stream, ALPH *symbols) {
  ALPH *list = make_alph(ALPH_LABEL_FORM, 0);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, symbols);
  // EPSILON is left out of the list because it has its own NULL line at the end of the section.
  for (uint32_t id = next_alph_item(&it); id != NO_LABEL; id = next_alph_item(&it))
    if (id != EPSILON) list = sigma_add_to(id, list);
  std::stable_sort(list->items, list->items + list->len,
                   [](uint32_t a, uint32_t b) { return compare_arc_labels(a, b) < 0; });
  // Pending text is flushed before the direct write; otherwise it would come out after the
  // heading.
  flush_output(stream);
  fputs("ALPHABET\n  ", stream);
  flush_output(stream);
  reset_columns();
  for (int32_t i = 0; i < list->len; i++) {
    symbol_out(list->items[i], 1);
    // The 2 matches the two blanks written after the heading, so continuation lines start in the
    // same column.
    flush_word_out(stream, 2, 72);
  }
  flush_output(stream);
  if (list->len > 0) fputc('\n', stream);
  reset_columns();
  fprintf(stream, "NULL %s\n", tabular_null_name());
  fputs("END\n", stream);
  free_alph(list);
}

// A rule without a transducer still gets its heading, with 0 states and 0 labels, but no table.
// The headings follow rule_list, the same order as the class columns in ALIGNMENT.
void dump_automata(FILE *stream) {
  fputs("\nAUTOMATA", stream);
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    const long long states = rule->net != nullptr ? rule->net->num_states : 0;
    const int classes = rule->net != nullptr && rule->net->labels != nullptr ? rule->net->labels->len : 0;
    fprintf(stream, "\n\"%s\" %lld %d", rule->name, states, classes);
    if (rule->net != nullptr) display_fsm(rule->net, stream, 1, 0);
  }
}

void dump_alignment(FILE *stream) {
  fputs("\nALIGNMENT\n", stream);
  ALPH *pairs = sorted_feasible_pairs();
  char number[16];
  for (int32_t i = 0; i < pairs->len; i++) {
    const uint32_t label = pairs->items[i];
    // A single symbol has no pair record and is written on both sides, so a stands as "a a".
    const LABEL *record = is_pair(label) ? find_label(label) : nullptr;
    if (record == nullptr && label == EPSILON) report_warning("dump_alignment: EPSILON in pair alphabet");
    fputs("  ", stream);
    put_alignment_symbol(stream, record != nullptr ? record->tuple->ids[0] : label);
    fputc(' ', stream);
    put_alignment_symbol(stream, record != nullptr ? record->tuple->ids[1] : label);
    fputc(' ', stream);
    // The symbols above go straight to the stream and the class numbers go through the output
    // buffer, so the buffer is emptied and its columns reset between the two.
    flush_output(stream);
    reset_columns();
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
      // One column per rule: a pair a:b in class 3 of the first rule and in no class of the second
      // gives a, b, 3 and "?".
      const int32_t found = class_of(rule->partition, label);
      if (found > 0) snprintf(number, sizeof number, "%d", found);
      else strcpy(number, "?");
      string_out(number);
      flush_word_out(stream, 22, 72);
    }
    flush_output(stream);
    fputc('\n', stream);
    reset_columns();
  }
  fputs("END\n", stream);
  free_alph(pairs);
}
