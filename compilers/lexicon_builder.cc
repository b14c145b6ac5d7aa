// Building the lexicon network.
//
// Each class (sublexicon) gets a network of its own. Its string and pair
// entries, each a label sequence ended by the label of the class that
// continues it, are stored compactly and built at the end of the class by
// the word-list builder (seqs_to_net) into a minimal network whose one
// final state is where every entry ends. Its expression entries, each
// concatenated with its continuation label, are united in balanced order
// (a binary counter: two networks of about the same size at a time), so
// that many entries cost O(n log n) unions of growing size rather than n
// unions into one growing network. A class declared again adds its new
// entries once, at the end of the file.
//
// At the end every arc labelled with a class label becomes an EPSILON arc
// into the start state of that class, the arc's old destination (the
// class's final state) stops being final, the class "#" has a final start
// state, all classes are merged into the root class's network and the
// result is minimized.
#include <cstdio>
#include <cstring>

#include "calculus/minimize.h"
#include "calculus/sigma_other.h"
#include "calculus/union_concat.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/flags.h"
#include "core/internal/lexicon_alphabet.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/output_buffer.h"
#include "core/parse_table.h"
#include "core/props.h"
#include "core/traversal.h"
#include "compilers/internal/lexicon_builder.h"
#include "compilers/internal/lexicon_scanner.h"
#include "compilers/lexicon.h"
#include "compilers/regex_input.h"
#include "formats/definitions.h"
#include "formats/seqs_to_net.h"

namespace {

constexpr const char *kTag = "begin_lexicons";
constexpr int kLevels = 64;  // slots of a class's binary counter of expression entries
constexpr int64_t kProgressStep = 10000;

// One continuation class.
struct ClassRecord {
  uint32_t label;          // its class label
  NETWORK *net;            // its class network (the label's class_net)
  char *name;              // the name as written, escapes resolved (vantle_malloc)
  unsigned char *bytes;    // stored entries not built yet: label ids, each sequence ended by a zero byte
  size_t size;             // bytes used
  size_t capacity;         // bytes allocated
  NETWORK **levels;        // expression entries not united yet, by counter level (kLevels slots), or null
  int32_t declarations;    // LEXICON sections of the class so far
  bool built;              // the network holds the entries of the first section
  bool pending;            // a later section added entries that wait for the end
  bool used;               // an entry continues with this class
};

struct Compilation {
  bool running = false;          // network_from_lexicon_file is at work
  bool begun = false;            // begin_lexicons made the class vector
  bool failed = false;
  bool quiet = false;            // the source is an interactive console
  bool info_warned = false;
  bool note_given = false;
  bool first_progress = true;    // no class listed in the progress line yet
  int64_t errors = 0;
  int64_t entry_count = 0;       // entries of the current class
  vantle::PodArray<uint32_t> multichar{"ADD_LABEL_VECTOR"};
  bool multichar_open = false;
  ALPH *multichar_alph = nullptr;
  PARSE_TABLE *parse_table = nullptr;
  PARSE_TABLE *saved_parse_table = nullptr;
  vantle::PodArray<ClassRecord> classes{"MAKE_NV"};
  vantle::PodArray<uint32_t> record_of_label{kTag};  // label id -> record index + 1
  int64_t current = -1;          // record of the class being read, -1 for none
  ALPH *global = nullptr;        // every symbol an entry used
  vantle::PodArray<uint32_t> sequence{kTag};
};

Compilation state;

bool verbose_progress() { return !state.quiet && fsm_settings.verbose != 0; }

// The text with each "%" dropped and the byte after it kept.
char *resolve_escapes(const char *text) {
  const size_t length = strlen(text);
  char *out = static_cast<char *>(vantle_malloc(length + 1, "THIN_TO_FAT"));
  size_t n = 0;
  for (size_t i = 0; i < length; i++) {
    if (text[i] == '%' && i + 1 < length) i++;
    out[n++] = text[i];
  }
  out[n] = '\0';
  return out;
}

// Interns bytes in the input encoding.
uint32_t intern_input_text(const char *text) {
  FAT_STRING fat = fsm_context.in_encoding == CHAR_ENC_UTF_8 ? utf8_thin_to_fat(text) : thin_to_fat(text);
  uint32_t id = NO_LABEL;
  intern_symbol(&id, fat);
  vantle_free(fat);
  return id;
}

LABEL *label_at(uint32_t id) {
  SYMBOL_MAP *map = LABEL_MAP;
  return map != nullptr && id < map->count ? map->items[id] : nullptr;
}

ClassRecord *record_of(uint32_t label) {
  if (label >= state.record_of_label.size()) return nullptr;
  const uint32_t index = state.record_of_label[label];
  return index == 0 ? nullptr : &state.classes[index - 1];
}

// The record's network, or null when it is no longer the label's class
// network (a list definition of the same name took it away).
NETWORK *live_net(ClassRecord &record) {
  LABEL *label = label_at(record.label);
  if (label == nullptr || label->type != LABEL_CLASS || label->class_net != record.net) record.net = nullptr;
  return record.net;
}

void add_global(uint32_t id) {
  ALPH *global = state.global;
  if (id == EPSILON || global == nullptr) return;
  if (id < static_cast<uint32_t>(global->len)) {
    global->items[id] = 1;
    return;
  }
  sigma_add_to(id, global);
}

void store_id(ClassRecord &record, uint32_t id) {
  if (record.capacity - record.size < 6) {
    size_t capacity = record.capacity < 64 ? 64 : record.capacity * 2;
    record.bytes = static_cast<unsigned char *>(vantle_realloc(record.bytes, capacity, "ADD_ENTRY"));
    record.capacity = capacity;
  }
  if (id == 0) {
    record.bytes[record.size++] = 0;
    return;
  }
  // Seven bits a byte, low bits first, a set high bit for more: an id
  // above 0 never gives a zero byte.
  while (id >= 0x80) {
    record.bytes[record.size++] = static_cast<unsigned char>(0x80 | (id & 0x7F));
    id >>= 7;
  }
  record.bytes[record.size++] = static_cast<unsigned char>(id);
}

struct StoredSequences {
  const unsigned char *at;
  const unsigned char *end;
  vantle::PodArray<uint32_t> *sequence;
};

const uint32_t *next_stored_sequence(void *data) {
  StoredSequences &source = *static_cast<StoredSequences *>(data);
  if (source.at >= source.end) return nullptr;
  source.sequence->clear();
  while (*source.at != 0) {
    uint32_t id = 0;
    int shift = 0;
    unsigned char byte;
    do {
      byte = *source.at++;
      id |= static_cast<uint32_t>(byte & 0x7F) << shift;
      shift += 7;
    } while (byte & 0x80);
    source.sequence->push(id);
  }
  source.at++;
  source.sequence->push(NO_LABEL);
  return source.sequence->data();
}

// Expands OTHER in both to the symbols used so far; a network whose sigma
// still has OTHER then learns the other's symbols.
void reconcile(NETWORK *a, NETWORK *b) {
  expand_other(a, state.global, 0);
  expand_other(b, state.global, 0);
  if (sigma_member(sigma(a), OTHER)) sigma_union_in_place(a->sigma, sigma(b));
  if (sigma_member(sigma(b), OTHER)) sigma_union_in_place(b->sigma, sigma(a));
}

NETWORK *unite(NETWORK *a, NETWORK *b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  reconcile(a, b);
  return min_fsm(union_fsm_aux(a, b, 0), 0);
}

// Adds an expression entry to the record's binary counter.
void push_level(ClassRecord &record, NETWORK *net) {
  if (record.levels == nullptr)
    record.levels = static_cast<NETWORK **>(vantle_calloc(kLevels, sizeof(NETWORK *), "ADD_REGEX_ENTRY"));
  for (int level = 0; level < kLevels; level++) {
    if (record.levels[level] == nullptr) {
      record.levels[level] = net;
      return;
    }
    net = unite(record.levels[level], net);
    record.levels[level] = nullptr;
  }
  record.levels[kLevels - 1] = net;
}

// The union of the record's waiting expression entries, or null.
NETWORK *collapse_levels(ClassRecord &record) {
  if (record.levels == nullptr) return nullptr;
  NETWORK *net = nullptr;
  for (int level = 0; level < kLevels; level++) {
    if (record.levels[level] == nullptr) continue;
    net = unite(record.levels[level], net);
    record.levels[level] = nullptr;
  }
  vantle_free(record.levels);
  record.levels = nullptr;
  return net;
}

// Builds the record's waiting entries into its network.
void fold_entries(ClassRecord &record) {
  NETWORK *strings = nullptr;
  if (record.size > 0) {
    StoredSequences source{record.bytes, record.bytes + record.size, &state.sequence};
    strings = seqs_to_net(next_stored_sequence, &source);
  }
  vantle_free(record.bytes);
  record.bytes = nullptr;
  record.size = record.capacity = 0;
  NETWORK *expressions = collapse_levels(record);
  record.pending = false;
  NETWORK *old = live_net(record);
  if (old == nullptr) {
    if (strings != nullptr) free_network(strings);
    if (expressions != nullptr) free_network(expressions);
    return;
  }
  if (strings == nullptr && expressions == nullptr) {
    record.built = true;
    return;
  }
  PROP *props = old->props;
  old->props = nullptr;
  NETWORK *net = unite(strings, expressions);
  // Entries of an earlier section, or the final start state of the end
  // class, stay.
  if (old->start->arcs != nullptr || final_state_p(old->start)) net = unite(old, net);
  else free_network(old);
  // The class keeps its own properties, not those an entry brought (the
  // name of a network read from a prolog file, say).
  free_prop_list(net);
  net->props = props;
  // A sigma without OTHER says nothing that the labels do not; it is made
  // again from them when needed, and many small classes need not keep one
  // sized by the highest label id.
  if (net->sigma != nullptr && !sigma_member(net->sigma, OTHER)) {
    free_alph(net->sigma);
    net->sigma = nullptr;
  }
  record.net = net;
  label_at(record.label)->class_net = net;
  record.built = true;
}

NETWORK *error_network() { return label_fsm(intern_input_text("*** regex error ***")); }

void free_record(ClassRecord &record) {
  NETWORK *net = live_net(record);
  LABEL *label = label_at(record.label);
  if (net != nullptr && label != nullptr) {
    label->class_net = nullptr;
    label->type = LABEL_ORDINARY;
  }
  if (net != nullptr) free_network(net);
  record.net = nullptr;
  vantle_free(record.bytes);
  record.bytes = nullptr;
  if (record.levels != nullptr) {
    for (int level = 0; level < kLevels; level++)
      if (record.levels[level] != nullptr) free_network(record.levels[level]);
    vantle_free(record.levels);
    record.levels = nullptr;
  }
  vantle_free(record.name);
  record.name = nullptr;
}

// Splits a form into INPUT_SEQ; false (with the warning) when it cannot.
bool split_form(const char *form) {
  current_parse_table = state.parse_table;
  if (parse_string(form) == 0) return true;
  report_warning("Cannot parse '%s'.", form);
  if (!state.note_given) {
    state.note_given = true;
    fprintf(stderr,
            "\nNOTE:  If you declare MULTICHAR_SYMBOLS instead of ALPHABET, all undeclared\n"
            "\t             symbols are parsed as single characters.  If neither set is declared,\n"
            "\t             then all symbols are parsed as single characters.\n");
  }
  return false;
}

void progress(FILE *stream) {
  if (state.entry_count > 0 && state.entry_count % kProgressStep == 0) {
    fprintf(stream, "%lld...", static_cast<long long>(state.entry_count));
    fflush(stream);
  }
}

ClassRecord *current_record() { return state.current < 0 ? nullptr : &state.classes[state.current]; }

// Ends a stored entry with its class label.
void finish_entry(const uint32_t *ids, size_t count, uint32_t label) {
  state.entry_count++;
  ClassRecord *record = current_record();
  if (record == nullptr) return;
  for (size_t i = 0; i < count; i++)
    if (ids[i] != EPSILON) store_id(*record, ids[i]);
  store_id(*record, label);
  store_id(*record, 0);
}

void unused_classes_warning(const ClassRecord *root) {
  bool any = false;
  for (ClassRecord &record : state.classes) {
    if (&record == root || record.used || strcmp(record.name, "#") == 0) continue;
    if (!any) {
      fflush(stdout);
      fprintf(stderr, "*** Warning:  Sublexicons defined but not used:\n");
      output_buffer.column = output_buffer.display_column = 0;
      spaces_out(6);
      any = true;
    }
    string_out(record.name);
    flush_word_out(stderr, 6, 76);
  }
  if (any) end_line_out(76, stderr);
}

// The union of the sigmas that hold OTHER among the classes that the root
// reaches (successors: pairs of record indexes, a class and a class that
// one of its entries continues with): the symbols that an OTHER of those
// classes does not stand for.
ALPH *symbols_kept_out_of_other(const ClassRecord *root, const vantle::PodArray<uint32_t> &successors) {
  ALPH *kept_out = make_alph(ALPH_BINARY_FORM, 0);
  // Each class's pairs as a chain: the last pair of the class, then each
  // pair's earlier one (pair numbers + 1, 0 ends a chain).
  const size_t count = state.classes.size(), pairs = successors.size() / 2;
  vantle::PodArray<uint32_t> last_pair{kTag}, earlier_pair{kTag};
  last_pair.resize_zeroed(count);
  earlier_pair.resize(pairs);
  for (size_t p = 0; p < pairs; p++) {
    earlier_pair[p] = last_pair[successors[2 * p]];
    last_pair[successors[2 * p]] = static_cast<uint32_t>(p + 1);
  }
  vantle::PodArray<unsigned char> seen{kTag};
  seen.resize_zeroed(count);
  vantle::PodArray<uint32_t> stack{kTag};
  const uint32_t start = static_cast<uint32_t>(root - state.classes.data());
  seen[start] = 1;
  stack.push(start);
  while (!stack.empty()) {
    const uint32_t c = stack.pop();
    NETWORK *net = live_net(state.classes[c]);
    if (net != nullptr && net->sigma != nullptr && sigma_member(net->sigma, OTHER))
      sigma_union_in_place(kept_out, net->sigma);
    for (uint32_t p = last_pair[c]; p != 0; p = earlier_pair[p - 1]) {
      const uint32_t next = successors[2 * (p - 1) + 1];
      if (seen[next]) continue;
      seen[next] = 1;
      stack.push(next);
    }
  }
  return kept_out;
}

// Class arcs become EPSILON arcs into the classes they name; the class
// each arc leads to is noted as a successor of the class it leaves (pairs:
// record index, successor's record index).
void link_classes(vantle::PodArray<uint32_t> &successors) {
  for (ClassRecord &record : state.classes) {
    NETWORK *net = live_net(record);
    if (net == nullptr) continue;
    const uint32_t from = static_cast<uint32_t>(&record - state.classes.data());
    for (STATE *s = net->states; s != nullptr; s = s->next) {
      for (ARC *arc = s->arcs; arc != nullptr; arc = arc->next) {
        ClassRecord *target = record_of(arc_label(arc));
        if (target == nullptr) continue;
        NETWORK *target_net = live_net(*target);
        if (target_net == nullptr) continue;
        target->used = true;
        successors.push(from);
        successors.push(static_cast<uint32_t>(target - state.classes.data()));
        arc->destination->flags &= ~STATE_FINAL;
        STATE *start = target_net->start;
        if (start->arcs == nullptr && !final_state_p(start)) {
          report_error("Sublexicon is mentioned but not defined. (%s)", target->name);
          start->flags |= STATE_FINAL;
        }
        relabel_arc(net, s, arc, EPSILON);
        redirect_arc(net, s, arc, start);
      }
    }
    net->flags &= ~(NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED | NET_EPSILON_FREE | NET_LOOP_FREE);
  }
}

// The root: a class named ROOT or Root, else the first class named other
// than "#"; null when there is none.
ClassRecord *find_root() {
  ClassRecord *root = nullptr;
  for (ClassRecord &record : state.classes) {
    if (live_net(record) == nullptr) continue;
    if (strcmp(record.name, "ROOT") == 0 || strcmp(record.name, "Root") == 0) {
      root = &record;
      break;
    }
  }
  for (ClassRecord &record : state.classes) {
    if (root != nullptr) break;
    if (live_net(record) != nullptr && strcmp(record.name, "#") != 0) root = &record;
  }
  return root;
}

// Merges every other class's states and labels into the root's network,
// result. The labels are gathered in binary form, then listed once.
void merge_into_root(NETWORK *result) {
  ALPH *labels = make_alph(ALPH_BINARY_FORM, static_cast<int32_t>(LABEL_MAP->count));
  ALPH_ITERATOR it;
  start_alph_iterator(&it, result->labels);
  for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) sigma_add_to(id, labels);
  STATE *tail = result->states;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  for (ClassRecord &record : state.classes) {
    NETWORK *net = live_net(record);
    if (net == nullptr) continue;
    start_alph_iterator(&it, net->labels);
    for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) sigma_add_to(id, labels);
    result->num_states += net->num_states;
    result->num_arcs += net->num_arcs;
    if (net->arity > result->arity) result->arity = net->arity;
    if (net->states != nullptr) {
      if (tail == nullptr) result->states = net->states;
      else tail->next = net->states;
      tail = net->states;
      while (tail->next != nullptr) tail = tail->next;
    }
    net->states = nullptr;
    net->start = nullptr;
    net->num_states = 0;
    net->num_arcs = 0;
  }
  free_alph(result->labels);
  result->labels = binary_to_label(labels);
}

// The sigma from the labels, with the symbols that the classes' OTHER
// does not stand for (kept_out, consumed); class labels never reach a
// result. The symbols of no surviving entry warn.
void settle_sigma(NETWORK *result, ALPH *kept_out) {
  ALPH *rebuilt = label_sigma(result);
  if (sigma_member(rebuilt, OTHER)) sigma_union_in_place(rebuilt, kept_out);
  free_alph(kept_out);
  for (const ClassRecord &record : state.classes)
    if (sigma_member(rebuilt, record.label)) sigma_remove_from(rebuilt, record.label);
  free_alph(result->sigma);
  result->sigma = rebuilt;
  global_sigma_minus(rebuilt);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, state.global);
  if (next_alph_item(&it) != NO_LABEL) {
    fflush(stdout);
    fprintf(stderr, "*** Warning: Lost all entries containing the following symbols:\n    ");
    output_buffer.column = output_buffer.display_column = 0;
    sigma_out(stderr);
    end_line_out(78, stderr);
  }
}

// Step by step as the header of this file says.
NETWORK *build_lexicon() {
  for (ClassRecord &record : state.classes)
    if (record.pending) fold_entries(record);
  if (verbose_progress()) {
    fprintf(stdout, "Building lexicon...");
    fflush(stdout);
  }
  if (sigma_member(state.global, OTHER)) {
    for (ClassRecord &record : state.classes) {
      NETWORK *net = live_net(record);
      if (net != nullptr && sigma_member(sigma(net), OTHER)) expand_other(net, state.global, 0);
    }
  }
  vantle::PodArray<uint32_t> successors{kTag};
  link_classes(successors);
  ClassRecord *root = find_root();
  if (root == nullptr) {
    report_error("No sublexicons defined!");
    for (ClassRecord &record : state.classes) free_record(record);
    return nullptr;
  }
  ALPH *kept_out = symbols_kept_out_of_other(root, successors);
  NETWORK *result = root->net;
  root->net = nullptr;
  LABEL *root_label = label_at(root->label);
  root_label->class_net = nullptr;
  root_label->type = LABEL_ORDINARY;
  merge_into_root(result);
  unused_classes_warning(root);
  for (ClassRecord &record : state.classes) free_record(record);
  result->flags &= ~(NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED | NET_EPSILON_FREE | NET_LOOP_FREE);
  label_check(result);
  free_prop_list(result);
  if (verbose_progress()) {
    fprintf(stdout, "Minimizing...");
    fflush(stdout);
  }
  min_fsm(result, 0);
  if (verbose_progress()) fprintf(stdout, "Done!\n");
  settle_sigma(result, kept_out);
  update_has_flags(result);
  return result;
}

NETWORK *abort_lexicons() {
  for (ClassRecord &record : state.classes) free_record(record);
  report_error("Compilation aborted because of %lld parse error%s.", static_cast<long long>(state.errors),
               state.errors == 1 ? "" : "s");
  return null_fsm();
}

NETWORK *end_lexicons() {
  NETWORK *result = state.failed ? abort_lexicons() : build_lexicon();
  state.classes.release();
  state.record_of_label.release();
  state.sequence.release();
  state.multichar.release();
  if (state.multichar_alph != nullptr) free_alph(state.multichar_alph);
  state.multichar_alph = nullptr;
  vantle::set_lexicon_alphabet(nullptr);
  if (state.global != nullptr) free_alph(state.global);
  state.global = nullptr;
  if (state.parse_table != nullptr) {
    if (current_parse_table == state.parse_table) current_parse_table = state.saved_parse_table;
    free_parse_table(state.parse_table);
  }
  state.parse_table = nullptr;
  state.begun = false;
  state.current = -1;
  return result;
}

// The one-character symbols of the bytes an entry form is split with:
// from first up to 127 when either encoding is UTF-8, else up to 255
// without the five bytes that Windows-1252 leaves undefined.
void add_byte_symbols(int first, ALPH *alph, vantle::PodArray<uint32_t> *list) {
  const bool utf8 = fsm_context.in_encoding == CHAR_ENC_UTF_8 || fsm_context.out_encoding == CHAR_ENC_UTF_8;
  const int last = utf8 ? 127 : 255;
  for (int byte = first; byte <= last; byte++) {
    if (byte == 129 || byte == 141 || byte == 143 || byte == 144 || byte == 157) continue;
    uint32_t id = NO_LABEL;
    if (intern_latin1_byte(byte, &id) != 0 || id == NO_LABEL) continue;
    if (alph != nullptr) sigma_add_to(id, alph);
    if (list != nullptr) list->push(id);
  }
}

}  // namespace

namespace vantle {

void start_multichar_list() {
  state.multichar.clear();
  state.multichar_open = true;
  add_byte_symbols(1, nullptr, &state.multichar);
}

void add_label_vector(uint32_t id) { state.multichar.push(id); }

void add_multichar_word(const char *word) {
  char *resolved = resolve_escapes(word);
  const uint32_t id = intern_input_text(resolved);
  vantle_free(resolved);
  if (id != NO_LABEL && id != EPSILON) add_label_vector(id);
}

void close_multichar_list() {
  if (state.multichar_alph != nullptr) free_alph(state.multichar_alph);
  state.multichar_alph = labels_to_alph(state.multichar.data(), static_cast<int32_t>(state.multichar.size()));
  binary_to_label(state.multichar_alph);
  state.multichar.release();
  state.multichar_open = false;
}

static NETWORK *compile_expression(const char *text);

// The network of the expression (length bytes); after an error, which is
// reported and counted, the error network. A NUL byte would end the text
// early: such a text is an error, shown with each NUL written "\0".
static NETWORK *compile_or_error_network(const char *text, size_t length) {
  const bool has_nul = memchr(text, '\0', length) != nullptr;
  NETWORK *net = has_nul ? nullptr : compile_expression(text);
  if (net == nullptr) {
    printf("\nline %lld: Regular expression error: '", static_cast<long long>(lexicon_line_count()));
    for (size_t i = 0; i < length; i++) {
      if (text[i] == '\0') fputs("\\0", stdout);
      else putchar(text[i]);
    }
    fputs("'\n", stdout);
    state.errors++;
    state.failed = true;
    net = error_network();
  }
  return net;
}

void define_from_text(const char *name, const char *text, size_t length) {
  NETWORK *net = compile_or_error_network(text, length);
  char *resolved = resolve_escapes(name);
  const uint32_t symbol = intern_input_text(resolved);
  vantle_free(resolved);
  if (symbol == NO_LABEL || symbol == EPSILON || define_net(symbol, net, 0) != 0) free_network(net);
}

void begin_lexicons() {
  state.info_warned = false;
  state.note_given = false;
  state.quiet = lexicon_reading_console() != 0;
  state.first_progress = true;
  if (state.begun) return;
  // The entry parse table.
  ALPH *symbols = make_alph(ALPH_BINARY_FORM, 0);
  add_byte_symbols(32, symbols, nullptr);
  if (state.multichar_alph != nullptr) {
    sigma_union_in_place(symbols, state.multichar_alph);
    free_alph(state.multichar_alph);
    state.multichar_alph = nullptr;
  }
  update_match_tables();
  state.saved_parse_table = current_parse_table;
  state.parse_table = create_parse_table(nullptr, symbols, 0);
  free_alph(symbols);
  // Leftover class data of an interrupted compilation; lists stay.
  SYMBOL_MAP *map = LABEL_MAP;
  for (uint32_t id = 0; map != nullptr && id < map->count; id++) {
    LABEL *label = map->items[id];
    if (label != nullptr && label->type == LABEL_CLASS) {
      label->class_net = nullptr;
      label->type = LABEL_ORDINARY;
    }
  }
  state.global = make_alph(ALPH_BINARY_FORM, 0);
  set_lexicon_alphabet(state.global);
  state.classes.clear();
  state.record_of_label.clear();
  state.current = -1;
  state.begun = true;
  const uint32_t end_class = class_label("#");
  ClassRecord *end_record = record_of(end_class);
  if (end_record != nullptr && end_record->net != nullptr) end_record->net->start->flags |= STATE_FINAL;
}

void end_progress_line() {
  if (verbose_progress()) end_line_out(72, stdout);
}

uint32_t class_label(const char *name) {
  char *resolved = resolve_escapes(name);
  const size_t length = strlen(resolved);
  char *full = static_cast<char *>(vantle_malloc(length + 7, "THIN_TO_FAT"));
  memcpy(full, "<<<", 3);
  memcpy(full + 3, resolved, length);
  memcpy(full + 3 + length, ">>>", 4);
  const uint32_t id = intern_input_text(full);
  vantle_free(full);
  LABEL *label = label_at(id);
  if (label != nullptr && label->type != LABEL_LIST && record_of(id) == nullptr) {
    NETWORK *net = init_sublexicon(id);
    ClassRecord *record = record_of(id);
    if (record != nullptr && record->net == net) {
      record->name = resolved;
      resolved = nullptr;
    } else {
      free_network(net);
    }
  }
  vantle_free(resolved);
  return id;
}

NETWORK *init_sublexicon(uint32_t id) {
  LABEL *label = label_at(id);
  if (label == nullptr) {
    report_error("init_sublexicon: Class name should already be a label");
    return null_fsm();
  }
  if (label->type == LABEL_CLASS && label->class_net != nullptr) return label->class_net;
  if (label->type == LABEL_LIST) return null_fsm();
  NETWORK *net = null_fsm();
  add_string_prop(net, NETWORKNAME, copy_fat_string(label->name));
  ClassRecord record{};
  record.label = id;
  record.net = net;
  state.classes.push(record);
  state.record_of_label.cover(static_cast<size_t>(id) + 1);
  state.record_of_label[id] = static_cast<uint32_t>(state.classes.size());
  label->class_net = net;
  label->type = LABEL_CLASS;
  return net;
}

void start_lexicon(uint32_t label) {
  ClassRecord *record = record_of(label);
  if (verbose_progress()) {
    if (!state.first_progress) string_out(", ");
    string_out(record != nullptr && record->name != nullptr ? record->name : "");
    string_out("...");
    flush_joined_out(0, stdout, 72);
    state.first_progress = false;
  }
  state.entry_count = 0;
  state.current = record != nullptr ? record - state.classes.data() : -1;
  if (record == nullptr) return;
  if (record->declarations > 0)
    report_error("Sublexicon is declared more than once. (%s)", record->name);
  record->declarations++;
}

void end_lexicon() {
  if (verbose_progress()) {
    int_out(state.entry_count);
    flush_word_out(stdout, 0, 72);
    fflush(stdout);
  }
  ClassRecord *record = current_record();
  state.current = -1;
  if (state.failed || record == nullptr) return;
  if (record->declarations == 1) fold_entries(*record);
  else record->pending = true;
}

void add_string_entry(const char *form, uint32_t label) {
  progress(stderr);
  if (!split_form(form)) return;
  size_t count = 0;
  for (; INPUT_SEQ[count] != NO_LABEL; count++) add_global(INPUT_SEQ[count]);
  finish_entry(INPUT_SEQ, count, label);
}

void add_pair_entry(const char *upper, const char *lower, uint32_t label) {
  progress(stdout);
  PodArray<uint32_t> upper_ids("add_pair_entry");
  if (!split_form(upper)) return;
  for (size_t i = 0; INPUT_SEQ[i] != NO_LABEL; i++) upper_ids.push(INPUT_SEQ[i]);
  if (!split_form(lower)) return;
  size_t lower_count = 0;
  while (INPUT_SEQ[lower_count] != NO_LABEL) lower_count++;
  for (uint32_t id : upper_ids) add_global(id);
  for (size_t i = 0; i < lower_count; i++) add_global(INPUT_SEQ[i]);
  const size_t count = upper_ids.size() > lower_count ? upper_ids.size() : lower_count;
  PodArray<uint32_t> pairs("add_pair_entry");
  for (size_t i = 0; i < count; i++) {
    const uint32_t u = i < upper_ids.size() ? upper_ids[i] : EPSILON;
    const uint32_t l = i < lower_count ? INPUT_SEQ[i] : EPSILON;
    uint32_t id = u;
    if (u != l && intern_pair_record(u, l, &id) != 0) id = EPSILON;
    pairs.push(id);
  }
  finish_entry(pairs.data(), pairs.size(), label);
}

void add_regex_entry(NETWORK *net, uint32_t label) {
  progress(stdout);
  ALPH *symbols = sigma(net);
  if (symbols != nullptr) sigma_union_in_place(state.global, symbols);
  if (symbols != nullptr && sigma_member(symbols, OTHER)) sigma_add_to(label, net->sigma);
  net = concat_label(net, label, 1);
  state.entry_count++;
  ClassRecord *record = current_record();
  if (record == nullptr || state.failed) {
    free_network(net);
    return;
  }
  push_level(*record, net);
}

void add_regex_text_entry(const char *text, size_t length, uint32_t label) {
  NETWORK *net = compile_or_error_network(text, length);
  add_regex_entry(net, label);
}

void note_info_string() {
  if (state.info_warned) return;
  state.info_warned = true;
  report_warning("Ignoring info strings.");
}

void lexicon_syntax_error(const char *message) {
  printf("\nline %lld: %s at '%s'\n", static_cast<long long>(lexicon_line_count()), message, lexicon_last_text());
  if (state.multichar_alph != nullptr) free_alph(state.multichar_alph);
  state.multichar_alph = nullptr;
  state.errors++;
  state.failed = true;
  fflush(stdout);
  lexicon_scanner_reset();
}

// Expression texts of entries and definitions.
static NETWORK *compile_expression(const char *text) { return compile_regex_string(text); }

}  // namespace vantle

namespace {

HASH_TABLE *outer_definitions = nullptr;
int64_t lines_read = 0;

}  // namespace

int begin_lexicon_compilation(void) {
  if (state.running) {
    report_error("A lexicon cannot be compiled while another one is being compiled.");
    return 1;
  }
  state.running = true;
  state.failed = false;
  state.errors = 0;
  lines_read = 0;
  outer_definitions = vantle::swap_definitions_table(nullptr);
  output_buffer.length = 0;
  return 0;
}

void compile_lexicon_file(FILE *file) {
  if (!state.running) return;
  vantle::lexicon_scanner_start(file);
  lexicon_parse();
  lines_read += vantle::lexicon_line_count() - 1;
  vantle::lexicon_scanner_release();
}

NETWORK *end_lexicon_compilation(int64_t *lines) {
  if (!state.running) return nullptr;
  const bool failed = state.failed;
  NETWORK *result = end_lexicons();
  vantle::free_definitions_table(vantle::swap_definitions_table(outer_definitions));
  outer_definitions = nullptr;
  if (lines != nullptr) *lines = lines_read;
  state.running = false;
  if (failed) {
    free_network(result);
    return nullptr;
  }
  return result;
}

NETWORK *network_from_lexicon_file(FILE *file, int64_t *lines) {
  if (begin_lexicon_compilation() != 0) {
    if (lines != nullptr) *lines = 0;
    return null_fsm();
  }
  compile_lexicon_file(file);
  const bool failed = state.failed;
  NETWORK *result = end_lexicon_compilation(lines);
  return failed ? null_fsm() : result;
}
