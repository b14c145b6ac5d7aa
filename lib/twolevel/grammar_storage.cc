// Grammar heaps, string memory, release of a grammar and the storage report.
#include "lib/twolevel/grammar_storage.h"

#include <cinttypes>
#include <cstring>
#include <initializer_list>

#include "core/alph.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/props.h"
#include "lib/twolevel/label_values.h"
#include "lib/twolevel/language_memo.h"

// Owns the memory of one grammar at a time: heaps for its records, string memory for its texts,
// and the alphabets and networks hung on the records. The free functions walk the records to
// release what they point to; the cells themselves go together when their heap is reset or freed.
// reset_grammar_storage prepares for a new grammar this way, and free_grammar_storage gives up the
// heaps as well. Both rely on grammar_status to tell which parts exist, so it keeps its old value
// until the walks are done. print_storage reports the sizes.
int32_t grammar_status = GRAMMAR_NONE;
int32_t grammar_error = 0;

namespace {
// The rule compiler's own state in one record: its settings and the
// grammar heaps.
struct {
  TwolSettings settings;
  GrammarHeaps heaps;
} state;
// Short names for the two halves of the record. Resetting or freeing a grammar leaves the settings
// alone, so a switch stays as set from one grammar to the next.
TwolSettings &settings = state.settings;
GrammarHeaps &heaps = state.heaps;
}  // namespace

const GrammarHeaps &grammar_heaps(void) { return heaps; }
const TwolSettings &twol_settings(void) { return settings; }
void set_closed_sigma_switch(int32_t on) { settings.closed_sigma = on != 0; }
void set_resolve_switch(int32_t on) { settings.resolve = on != 0; }
void set_trace_switch(int32_t on) { settings.trace = on != 0; }


// The alphabets and the file name are allocations of their own, freed by free_declarations. Sets,
// definitions and rules are chains of heap cells, so their heads are merely cleared once what the
// cells own has been released.
ALPH *grammar_alphabet = nullptr;
ALPH *restricted_alphabet = nullptr;
ALPH *diacritics_alphabet = nullptr;
ALPH *diacritic_pairs = nullptr;
RE_CELL *sets_list = nullptr;
RE_CELL *definitions_list = nullptr;
RULE *rule_list = nullptr;
RULE *rule_list_tail = nullptr;
int32_t rule_count = 0;
PROP *grammar_props = nullptr;
char *grammar_file_name = nullptr;

// Results of the analysis, which free_analysis can drop while the declarations stay.
ALPH *feasible_pairs = nullptr;
ALPH *set_names = nullptr;
ALPH *definition_names = nullptr;
ALPH *pair_patterns = nullptr;

// These hold real labels only after the first reset_grammar_storage, which interns them.
uint32_t boundary_symbol = NO_LABEL;
uint32_t boundary_epsilon_pair = NO_LABEL;
uint32_t boundary_dummy_pair = NO_LABEL;

namespace {

// Cells per block of the grammar heaps.
constexpr uint32_t kReCellsPerBlock = 511;
constexpr uint32_t kContextsPerBlock = 42;
constexpr uint32_t kWhereClausesPerBlock = 19;
constexpr uint32_t kRulesPerBlock = 39;
constexpr uint32_t kSubrulesPerBlock = 39;

// The record sizes that the storage report prints: the 32-bit layout, the
// same on every host.
constexpr int64_t kReCellBytes = 24;
constexpr int64_t kContextBytes = 12;
constexpr int64_t kWhereClauseBytes = 8;
constexpr int64_t kTaskBytes = 16;  // input, output, label, configuration
constexpr int64_t kRuleBytes = 56;
constexpr int64_t kSubruleBytes = 32;
constexpr int64_t kStateBytes = 16;
constexpr int64_t kArcBytes = 12;
constexpr int64_t kAlphabetBytes = 16;
constexpr int64_t kHeapRecordBytes = 64;
constexpr int64_t kBlockRecordBytes = 8;

// A string-memory cell taken since the last reset and the bytes used in it.
struct StringCell {
  char *start;
  int32_t used;
};

vantle::PodArray<StringCell> string_cells{"RESET_STRING_MEM"};
// Texts longer than a cell, each in a block sized for it.
vantle::PodArray<char *> long_texts{"alloc_string"};
int64_t long_text_bytes = 0;
int64_t long_text_chars = 0;

void free_long_texts() {
  for (char *text : long_texts) vantle_free(text);
  long_texts.clear();
  long_text_bytes = 0;
  long_text_chars = 0;
}

// The size, block count and name matter only when the heap is first made. A reset keeps the heap
// but ends the life of its cells, so no pointer into it may be used afterwards.
HEAP *reset_or_make(HEAP *heap, uint32_t cell_size, uint32_t cells_per_block, const char *name) {
  if (heap != nullptr) {
    reset_heap(heap);
    return heap;
  }
  return init_heap(cell_size, cells_per_block, name);
}

// Takes the pointer by reference to clear it, so a second call does nothing. An alphabet no longer
// marked live is just forgotten, not freed again.
void free_alph_if_live(ALPH *&alph) {
  if (alph != nullptr && alph->live) free_alph(alph);
  alph = nullptr;
}

}  // namespace

// Every text handed out before becomes invalid.
void reset_string_mem(void) {
  free_long_texts();
  string_cells.clear();
  if (heaps.strings != nullptr)
    reset_heap(heaps.strings);
  else
    heaps.strings = init_heap(STRING_CELL_SIZE, 1, "Strings");
  if (heaps.strings == nullptr) not_enough_memory("RESET_STRING_MEM");
  // The first cell is taken at once so that alloc_string can count on string_cells having a last
  // element.
  auto *first = static_cast<char *>(cell_alloc(heaps.strings));
  if (first == nullptr) not_enough_memory("RESET_STRING_MEM");
  string_cells.push(StringCell{first, 0});
}

// n counts the terminator. Space is cut from the last cell only: with 3 bytes left, n = 3 fills it
// exactly, while n = 4 opens a new cell with 4 bytes used and leaves those 3 idle until the next
// reset. The caller must write a terminated text, since string_mem_chars finds the strings by
// their zero bytes.
char *alloc_string(int32_t n) {
  if (heaps.strings == nullptr || string_cells.empty()) reset_string_mem();
  if (n < 1) n = 1;
  if (n > STRING_CELL_SIZE) {
    // A text longer than a cell is kept whole in a block of its own.
    auto *text = static_cast<char *>(vantle_malloc(static_cast<size_t>(n), "alloc_string"));
    text[0] = '\0';
    long_texts.push(text);
    long_text_bytes += n;
    long_text_chars += n - 1;
    return text;
  }
  StringCell &current = string_cells.back();
  if (current.used + n <= STRING_CELL_SIZE) {
    char *place = current.start + current.used;
    current.used += n;
    return place;
  }
  auto *fresh = static_cast<char *>(cell_alloc(heaps.strings));
  if (fresh == nullptr) not_enough_memory("RESET_STRING_MEM");
  string_cells.push(StringCell{fresh, n});
  return fresh;
}

// The text must not be null. The added byte carries the terminator along.
char *copy_to_string_mem(const char *text) {
  const size_t length = strlen(text);
  char *copy = alloc_string(static_cast<int32_t>(length + 1));
  memcpy(copy, text, length + 1);
  return copy;
}

int64_t string_mem_chars(void) {
  int64_t chars = 0;
  for (const StringCell &cell : string_cells) {
    // String by string up to the used end; zero bytes are not counted.
    for (int32_t at = 0; at < cell.used;) {
      const void *end = memchr(cell.start + at, '\0', static_cast<size_t>(cell.used - at));
      // With "ab" and "cdef" in a cell, used is 8: the first pass finds length 2 and moves to 3,
      // the second finds length 4 and moves to 8, giving 6 characters. A tail without a zero byte
      // counts in full.
      const int32_t length = end == nullptr ? cell.used - at : static_cast<int32_t>(static_cast<const char *>(end) - (cell.start + at));
      chars += length;
      at += length + 1;
    }
  }
  // Long texts were counted when allocated, as n - 1 each, and are not walked.
  return chars + long_text_chars;
}

// Counts the blocks the string heap holds, whether or not their cells are in use since the last
// reset.
int64_t string_mem_bytes(void) {
  if (heaps.strings == nullptr) return long_text_bytes;
  int64_t blocks = 0;
  for (const HEAP_BLOCK *block = heaps.strings->first_block; block != nullptr; block = block->next)
    if (block->cells != nullptr) blocks++;
  return kHeapRecordBytes + blocks * (STRING_CELL_SIZE + kBlockRecordBytes) + long_text_bytes;
}

// Clears each pointer as its network is freed, so a cell reached twice, or a second call over the
// same rules, frees nothing again. The rules, subrules and contexts themselves stay usable.
void free_rule_nets(RULE *rules) {
  for (RULE *rule = rules; rule != nullptr; rule = rule->next) {
    if (rule->net != nullptr) {
      free_network(rule->net);
      rule->net = nullptr;
    }
    for (SUBRULE *subrule = rule->subrules; subrule != nullptr; subrule = subrule->next) {
      if (subrule->net != nullptr) {
        free_network(subrule->net);
        subrule->net = nullptr;
      }
      if (subrule->center != nullptr && subrule->center->net != nullptr) {
        free_network(subrule->center->net);
        subrule->center->net = nullptr;
      }
      if (subrule->alternatives != nullptr) {
        free_network(subrule->alternatives);
        subrule->alternatives = nullptr;
      }
      for (CONTEXT *context : {subrule->contexts, subrule->added_contexts, subrule->left_contexts}) {
        for (; context != nullptr; context = context->next) {
          for (RE_CELL *side : {context->left, context->right}) {
            if (side != nullptr && side->net != nullptr) {
              free_network(side->net);
              side->net = nullptr;
            }
          }
        }
      }
    }
  }
}

// Needs rule_list still in place, so it must come before free_declarations, which clears it.
void free_analysis(void) {
  free_rule_nets(rule_list);
  free_alph_if_live(feasible_pairs);
  free_alph_if_live(set_names);
  free_alph_if_live(definition_names);
  free_alph_if_live(pair_patterns);
}

void free_set_list(void) {
  // A compilation that went through has released the set alphabets (and
  // cleared them); one that stopped on an error has not.
  for (RE_CELL *set = sets_list; set != nullptr; set = set->next) {
    free_alph_if_live(set->alph);
    set->alph = nullptr;
  }
  sets_list = nullptr;
}

// Releases what the rules own but not the rule cells, which remain in their heap until it is
// reset.
void free_rules(RULE *rules) {
  for (RULE *rule = rules; rule != nullptr; rule = rule->next) {
    // These three fields are looked at only from the compiled stage on; the test relies on the
    // status values rising with the stages.
    if (grammar_status >= GRAMMAR_COMPILED) {
      if (rule->net != nullptr) free_network(rule->net);
      rule->net = nullptr;
      vantle_free(rule->eqv_class_tbl);
      rule->eqv_class_tbl = nullptr;
      if (rule->partition != nullptr) free_alph_vector(rule->partition);
      rule->partition = nullptr;
    }
    // The rule owns its Attention alphabet and its variables' values
    // whatever stage the grammar reached.
    free_alph_if_live(rule->attention);
    // Expansion frees and clears the values of a clause that went through, so what is found here
    // belongs to a rule that was not expanded or whose clause had an error.
    if (rule->where != nullptr)
      for (RE_CELL *variable = rule->where->variables; variable != nullptr; variable = variable->next)
        free_alph_if_live(variable->alph);
  }
  // The globals are cleared whatever list was passed, so the argument is expected to be rule_list.
  rule_list = nullptr;
  rule_count = 0;
}

// Must run before the heaps are reset, because the set and rule chains it walks live in them.
void free_declarations(void) {
  free_alph_if_live(grammar_alphabet);
  free_alph_if_live(restricted_alphabet);
  free_alph_if_live(diacritics_alphabet);
  free_alph_if_live(diacritic_pairs);
  free_set_list();
  // Definitions have no alphabet released here; their cells go with the regular expression heap.
  definitions_list = nullptr;
  free_rules(rule_list);
  vantle_free(grammar_file_name);
  grammar_file_name = nullptr;
}

namespace {

// The test tables' release and figures, handed in when they are made.
const TestTableStorage *test_tables = nullptr;

// The tables exist only in the testable state, so this has to run before grammar_status is
// lowered. set_test_table_storage must have been called by then.
void release_test_tables() {
  if (grammar_status == GRAMMAR_TESTABLE) test_tables->release();
}

void forget_grammar_props() {
  while (grammar_props != nullptr) {
    // The link is read first because free_prop gives up the record that holds it.
    PROP *next = grammar_props->next;
    free_prop(grammar_props);
    grammar_props = next;
  }
}

}  // namespace

// The order matters: networks go while rule_list still leads to them, then the declarations, and
// only then the heaps holding the cells just walked. It also serves as first-time setup, making
// the heaps that do not exist yet.
void reset_grammar_storage(void) {
  free_analysis();
  reset_language_memo();
  release_test_tables();
  // The symbol comes first because both pairs are built from its label.
  intern_thin_symbol(&boundary_symbol, "#");
  intern_label_pair(boundary_symbol, EPSILON, &boundary_epsilon_pair);
  intern_pair_record(boundary_symbol, DUMMY_SYMBOL, &boundary_dummy_pair);
  clear_label_values();
  free_declarations();
  reset_string_mem();
  heaps.re = reset_or_make(heaps.re, sizeof(RE_CELL), kReCellsPerBlock, "Regular expressions");
  heaps.context = reset_or_make(heaps.context, sizeof(CONTEXT), kContextsPerBlock, "Contexts");
  heaps.where = reset_or_make(heaps.where, sizeof(WHERE_CLAUSE), kWhereClausesPerBlock, "Where clauses");
  heaps.rule = reset_or_make(heaps.rule, sizeof(RULE), kRulesPerBlock, "Rules");
  heaps.subrule = reset_or_make(heaps.subrule, sizeof(SUBRULE), kSubrulesPerBlock, "Subrules");
  rule_list_tail = nullptr;
  // Lowered only now, since release_test_tables and free_rules above still needed the old stage.
  grammar_status = GRAMMAR_NONE;
  forget_grammar_props();
}

// Unlike a reset, this leaves no heap behind; a later reset_grammar_storage makes them afresh.
void free_grammar_storage(void) {
  release_test_tables();
  free_analysis();
  free_declarations();
  free_label_values();
  forget_grammar_props();
  // The texts are freed before long_texts is released, as that array holds the only list of them.
  free_long_texts();
  string_cells.release();
  long_texts.release();
  // Goes through the addresses of the heap pointers so that each can be set to null, which is what
  // reset_or_make and alloc_string test.
  for (HEAP **heap : {&heaps.strings, &heaps.re, &heaps.context, &heaps.where, &heaps.rule, &heaps.subrule}) {
    free_heap(*heap);
    *heap = nullptr;
  }
  grammar_status = GRAMMAR_NONE;
}

namespace {

struct HeapFigures {
  int64_t in_use;
  int64_t total;
  int64_t bytes;
};

// Cells in use, cells in all blocks and bytes of a heap whose cells count
// cell_bytes each.
HeapFigures heap_items(const HEAP *heap, int64_t cell_bytes) {
  HeapFigures figures{0, 0, kHeapRecordBytes};
  const int64_t per_block = heap->cells_per_block;
  int64_t blocks = 0;
  int64_t blocks_before_current = 0;
  bool current_seen = false;
  for (const HEAP_BLOCK *block = heap->first_block; block != nullptr; block = block->next) {
    if (block == heap->current_block) current_seen = true;
    if (!current_seen) blocks_before_current++;
    blocks++;
  }
  figures.total = per_block * blocks;
  // Blocks before the current one count as full. With 39 cells per block, the third block current
  // and 5 taken from it, 2 * 39 + 5 = 83 cells were handed out.
  const int64_t handed_out = heap->next_free == nullptr ? 0 : per_block * blocks_before_current + heap->taken;
  // Cells handed out less those on the free list: the heap keeps that
  // count itself, so freed cells (poisoned in sanitizer builds) are not
  // walked.
  int64_t in_use = heap->live;
  // A live count outside 0 to handed_out means the heap's bookkeeping is broken; the report goes
  // on with 0 in use.
  if (in_use < 0 || in_use > handed_out) {
    report_error("heap_items: Loop in the free list");
    in_use = 0;
  }
  figures.in_use = in_use;
  // Two blocks of 39 rules at 56 bytes come to 64 + 2 * (56 * 39 + 8) = 4448 bytes. A heap whose
  // first block has no cells yet counts its record alone.
  if (heap->first_block->cells != nullptr) figures.bytes += blocks * (cell_bytes * per_block + kBlockRecordBytes);
  return figures;
}

// Returns the first heap of that name, or null when none has been made, which print_heap_row
// accepts.
const HEAP *find_heap(const char *name) {
  for (const HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
    if (strcmp(heap->name, name) == 0) return heap;
  return nullptr;
}

// Returns the bytes unrounded for the caller's sum; a missing heap prints its own line and adds 0.
int64_t print_heap_row(FILE *stream, const char *label, const HEAP *heap, int64_t cell_bytes) {
  if (heap == nullptr) {
    fprintf(stream, "%s: None allocated yet.\n", label);
    return 0;
  }
  const HeapFigures figures = heap_items(heap, cell_bytes);
  fprintf(stream, "%s: %5" PRId64 " in use, %5" PRId64 " total (%" PRId64 "K)\n", label, figures.in_use,
          figures.total, figures.bytes / 1024);
  return figures.bytes;
}

}  // namespace

// Only the pointer is kept, so the record must outlive every later release and report.
void set_test_table_storage(const TestTableStorage *storage) { test_tables = storage; }

void print_storage(FILE *stream) {
  fprintf(stream, "\nMemory allocation\n");
  fprintf(stream, "-------------------------------------------------------\n");
  int64_t sum = 0;
  const HEAP *nets = find_heap("Networks");
  // Networks are counted at their real cell size, unlike the rows with fixed record sizes, so this
  // figure can differ between hosts.
  sum += print_heap_row(stream, "            Nets", nets, nets != nullptr ? nets->cell_size : 0);
  sum += print_heap_row(stream, "          States", find_heap("States"), kStateBytes);
  sum += print_heap_row(stream, "            Arcs", find_heap("Arcs"), kArcBytes);
  sum += print_heap_row(stream, "       Alphabets", find_heap("Alphabets"), kAlphabetBytes);
  // Several heaps may carry the name "Label vectors", so their figures are added up over the whole
  // heap list; find_heap would give just the first.
  HeapFigures vectors{0, 0, 0};
  for (const HEAP *heap = first_heap(); heap != nullptr; heap = heap->next) {
    if (strcmp(heap->name, "Label vectors") != 0) continue;
    const HeapFigures figures = heap_items(heap, heap->cell_size);
    vectors.in_use += figures.in_use;
    vectors.total += figures.total;
    vectors.bytes += figures.bytes;
  }
  fprintf(stream, "    Alph vectors: %5" PRId64 " in use, %5" PRId64 " total (%" PRId64 "K)\n", vectors.in_use / 2,
          vectors.total, vectors.bytes / 1024);
  sum += vectors.bytes;
  // Before the first reset_grammar_storage this whole group is left out.
  if (heaps.strings != nullptr && heaps.re != nullptr && heaps.rule != nullptr && heaps.context != nullptr &&
      heaps.where != nullptr) {
    const int64_t string_bytes = string_mem_bytes();
    // In this row the first figure is characters and the second bytes, not cells.
    fprintf(stream, "         Strings: %5" PRId64 " in use, %5" PRId64 " total (%" PRId64 "K)\n", string_mem_chars(),
            string_bytes, string_bytes / 1024);
    sum += string_bytes;
    sum += print_heap_row(stream, "        RE cells", heaps.re, kReCellBytes);
    sum += print_heap_row(stream, "           Rules", heaps.rule, kRuleBytes);
    sum += print_heap_row(stream, "        Subrules", heaps.subrule, kSubruleBytes);
    sum += print_heap_row(stream, "        Contexts", heaps.context, kContextBytes);
    sum += print_heap_row(stream, "   Where clauses", heaps.where, kWhereClauseBytes);
  }
  // The test tables are asked for figures only while they exist.
  if (grammar_status == GRAMMAR_TESTABLE) {
    const HEAP *vectors_heap = find_heap("Parse table vectors");
    const HEAP *nodes_heap = find_heap("Parse table nodes");
    sum += print_heap_row(stream, "  Character maps", vectors_heap, vectors_heap != nullptr ? vectors_heap->cell_size : 0);
    sum += print_heap_row(stream, "    Symbol nodes", nodes_heap, nodes_heap != nullptr ? nodes_heap->cell_size : 0);
    sum += print_heap_row(stream, "  Configurations", test_tables->configurations(), test_tables->configuration_bytes());
    sum += print_heap_row(stream, "           Tasks", test_tables->tasks(), kTaskBytes);
    const int64_t stack_bytes = test_tables->task_stack_bytes();
    const int64_t map_bytes = test_tables->symbol_map_bytes();
    fprintf(stream, "      Task stack: %5" PRId64 " bytes\n", stack_bytes);
    fprintf(stream, "     Symbol maps: %5" PRId64 " bytes\n", map_bytes);
    sum += stack_bytes + map_bytes;
  }
  // Divides the byte sum once, so the total can exceed the sum of the rows: two rows of 1900 bytes
  // print 1K each but total 3K.
  fprintf(stream, "\nTotal allocation: %5" PRId64 "K bytes.\n", sum / 1024);
}
