// The lexical and pair tests and the tables they run on.
#include "lib/twolevel/rule_tests.h"

#include <cerrno>
#include <cstring>

#include "core/alph.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/order.h"
#include "core/output_buffer.h"
#include "core/parse_table.h"
#include "formats/text_input.h"
#include "lib/program/output_check.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_records.h"

namespace {

using vantle::PodArray;

constexpr uint32_t kConfigBlockBytes = 16000;
constexpr uint32_t kTasksPerBlock = 15;
// Entries of the task stack one chunk holds, and the chunk's bytes.
constexpr int64_t kStackChunkEntries = 50;
constexpr const char *kLexPrompt = "Lexical string ('q' = quit):";
constexpr const char *kSurfacePrompt = "Surface string ('q' = quit):";

// A point from which the search can resume. The label is not written when the task is pushed but
// when it is popped, because the tasks share one output sequence. The task owns its config until
// release_task takes it back.
struct TASK {
  int32_t input;   // position in the input sequence
  int32_t output;  // position in the output sequence
  uint32_t label;  // to write at the output position; NO_LABEL for none
  STATE **config;  // the state of every rule
};

// The feasible pairs that share one upper symbol; pairs_map is indexed by that symbol's id. A
// capacity of 0 goes with a null array.
struct PairList {
  int32_t capacity;
  int32_t count;
  uint32_t *ids;
};

PARSE_TABLE *lexical_table = nullptr;
PARSE_TABLE *surface_table = nullptr;
HEAP *config_heap = nullptr;
HEAP *tasks_heap = nullptr;
// The working configuration. set_start_config and expand_lex_symbol fill it, and push_task copies
// it into the new task.
STATE **current_config = nullptr;
PodArray<TASK *> task_stack("Tasks");
// Configurations of finished tasks, kept for reuse; new_config takes from here before it asks the
// heap.
PodArray<STATE **> spare_configs("Configurations");
PairList *pairs_map = nullptr;
// The label map's count when the map was built. Labels interned later have ids past it, so lookups
// must compare with it first.
uint32_t pairs_map_len = 0;
size_t stack_peak = 0;  // deepest the task stack has been

// The search's sequences and the running command's output.
PodArray<uint32_t> input_seq("INPUT_SEQ");
// The output of the path being followed. Entries past the current output position are left over
// from other paths.
PodArray<uint32_t> output_seq("OUTPUT_SEQ");
FILE *test_stream = stdout;
int32_t line_prefix = 0;

// Test strings get boundaries only when the pair of boundary and EPSILON is feasible; otherwise no
// rule could read them as such a pair.
bool boundaries_apply() {
  return boundary_epsilon_pair != NO_LABEL && feasible_pairs != nullptr &&
         sigma_member(feasible_pairs, boundary_epsilon_pair);
}

// Writes the pending word of the output buffer without a separator.
void put_label(uint32_t id, int quoted) {
  label_out(id, quoted);
  // The word goes out at once, so direct writes to the stream may follow. The huge width keeps a
  // long result from being broken over lines.
  flush_joined_out(0, test_stream, INT32_MAX);
}

void put_line_end(FILE *stream) {
  // The line end bypasses the output buffer, and the buffer is then emptied, so words must have
  // been flushed before this call, as put_label does.
  fputc('\n', stream);
  output_buffer.length = 0;
  output_buffer.column = 0;
  output_buffer.display_column = 0;
}

void put_prefix() {
  for (int32_t i = 0; i < line_prefix; i++) fputc(' ', test_stream);
}

const PairList *pairs_of(uint32_t symbol) {
  if (pairs_map == nullptr) return nullptr;
  // A symbol without pairs of its own is treated like OTHER. EPSILON is excepted: its empty list
  // is returned as it is, since falling back would insert OTHER's pairs at every position of the
  // input.
  if (symbol < pairs_map_len && (pairs_map[symbol].count > 0 || symbol == EPSILON)) return &pairs_map[symbol];
  return OTHER < pairs_map_len ? &pairs_map[OTHER] : nullptr;
}

// Arcs are compared by exact label, so the caller must pass the label that rule_class_of gives,
// not the pair itself. Null means that the rule blocks.
STATE *follow(STATE *state, uint32_t label) {
  if (state == nullptr) return nullptr;
  for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
    if (arc_label(arc) == label) return arc->destination;
  return nullptr;
}

// A reused configuration still holds old states; push_task overwrites the whole of it.
STATE **new_config() {
  if (!spare_configs.empty()) return spare_configs.pop();
  return static_cast<STATE **>(cell_alloc(config_heap));
}

// The configuration goes to the spare list, so neither it nor the task may be read after this
// call.
void release_task(TASK *task) {
  spare_configs.push(task->config);
  free_cell(tasks_heap, task);
}

void discard_tasks() {
  while (!task_stack.empty()) release_task(task_stack.pop());
}

// Writes one result: the lower sides joined on one line, then the labels one to a line. For a:b, c
// and d:0 the first line is "bc", since a lower EPSILON prints nothing.
void print_lex_test_output(int32_t end) {
  if (line_prefix > 0) put_prefix();
  for (int32_t i = 0; i < end; i++) {
    const uint32_t id = output_seq[i];
    if (id == EPSILON) continue;
    const uint32_t lower = lower_id(id);
    if (lower != EPSILON) put_label(lower, 0);
  }
  put_line_end(test_stream);
  for (int32_t i = 0; i < end; i++) {
    if (line_prefix == 0) fputs("  ", test_stream);
    else put_prefix();
    put_label(output_seq[i], 0);
    put_line_end(test_stream);
  }
}

int push_task(int32_t output, int32_t input, uint32_t label) {
  // This limit also ends searches that would not end by themselves: a cycle of inserted pairs
  // lengthens the output without moving on in the input. What was found so far is printed, and the
  // 0 stops the whole search, not just this path.
  if (output >= TEST_SEQUENCE_ROOM) {
    print_lex_test_output(output);
    flush_output(test_stream);
    printf("Aborting because too much output is being produced.\n");
    return 0;
  }
  auto *task = static_cast<TASK *>(cell_alloc(tasks_heap));
  STATE **config = task != nullptr ? new_config() : nullptr;
  if (config == nullptr) {
    // Without a configuration the task cell is given back, so a failed push leaves nothing behind.
    if (task != nullptr) free_cell(tasks_heap, task);
    return 0;
  }
  memcpy(config, current_config, sizeof(STATE *) * static_cast<size_t>(rule_count));
  *task = TASK{input, output, label, config};
  task_stack.push(task);
  if (task_stack.size() > stack_peak) stack_peak = task_stack.size();
  return 1;
}

// Tries the feasible pairs of one symbol with all rules in parallel. A pair that the rules accept
// becomes a new task; one that a rule blocks is dropped. The result 0 means that the search must
// stop, not that nothing was accepted.
int expand_lex_symbol(uint32_t symbol, const TASK *task, int32_t output) {
  const PairList *pairs = pairs_of(symbol);
  // With no pairs to try, this path ends here, but other tasks go on.
  if (pairs == nullptr) return 1;
  for (int32_t p = 0; p < pairs->count; p++) {
    const uint32_t pair = pairs->ids[p];
    bool accepted = true;
    int32_t i = 0;
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next, i++) {
      STATE *next = follow(task->config[i], rule_class_of(rule, pair));
      if (next == nullptr) {
        accepted = false;
        break;
      }
      // A rejected pair leaves this array partly changed. That does no harm, because the next pair
      // starts again from task->config and has set every entry by the time push_task copies it.
      current_config[i] = next;
    }
    if (!accepted) continue;
    uint32_t label = symbol;
    // The label is built from the input symbol, not from the pair's upper side, which may be OTHER
    // when pairs_of fell back. For an unlisted symbol x and the pair ?:0 this gives x:0. For OTHER
    // itself the symbol stands unchanged.
    if (pair != OTHER && intern_label_pair(symbol, lower_id(pair), &label) != 0) not_enough_memory("RUN_LEX_TEST");
    // An EPSILON pair is an insertion and leaves the input position where it was.
    if (!push_task(output, symbol == EPSILON ? task->input : task->input + 1, label)) return 0;
  }
  return 1;
}

// The rules apply together, so one rule in a nonfinal state is enough to refuse the result.
bool config_final(STATE *const *config) {
  for (int32_t i = 0; i < rule_count; i++)
    if (config[i] == nullptr || !final_state_p(config[i])) return false;
  return true;
}

// A depth-first search with its own stack: the task pushed last is continued first. Printing a
// result does not end the search, so further analyses of the same string follow.
int run_tasks() {
  while (!task_stack.empty()) {
    TASK *task = task_stack.pop();
    int32_t output = task->output;
    // Sharing one sequence works because of the depth-first order: tasks handled between a push
    // and its pop write at the same position or later, so the entries in front still belong to
    // this path.
    if (task->label != NO_LABEL) output_seq[output++] = task->label;
    int ok = 1;
    const uint32_t symbol = input_seq[task->input];
    if (symbol == NO_LABEL) {
      if (config_final(task->config)) print_lex_test_output(output);
      // Pairs can still be inserted after the last input symbol, so the end of the input is
      // expanded too.
      ok = expand_lex_symbol(EPSILON, task, output);
    } else {
      ok = expand_lex_symbol(EPSILON, task, output) && expand_lex_symbol(symbol, task, output);
    }
    // The expansion reads the task's configuration, so the task is released after it, also when
    // the search is about to stop.
    release_task(task);
    if (!ok) return 0;
  }
  return 1;
}

// Entry i belongs to the i-th rule of rule_list. Every walk over a configuration relies on this
// order.
void set_start_config() {
  int32_t i = 0;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) current_config[i++] = rule->net->start;
}

void add_boundaries(PodArray<uint32_t> &sequence, uint32_t symbol) {
  sequence.push(symbol);
  // The push makes room at the end, the loop moves everything one place right, and the front is
  // then overwritten. For a, b and the symbol #: a b #, then a a b, then # a b, and with the last
  // push # a b #.
  for (size_t i = sequence.size() - 1; i > 0; i--) sequence[i] = sequence[i - 1];
  sequence[0] = symbol;
  sequence.push(symbol);
}

// Splits a test line; 0 ok, else reported on standard output.
int split_test_line(const char *line, PARSE_TABLE *table, int zero_is_epsilon, PodArray<uint32_t> &out) {
  // Two places are held back for the boundaries that are added after splitting, so the sequence
  // with them still keeps to the limit.
  const int32_t room = TEST_SEQUENCE_ROOM - (boundaries_apply() ? 2 : 0);
  const int status = twol_parse_string(line, table, zero_is_epsilon, out, room);
  if (status == 2) printf("Error: A test string may have at most %d symbols.\n", static_cast<int>(room));
  return status;
}

// Turns two aligned strings into pair labels in input_seq. Both must have the same length, since
// surface is indexed by lexical's positions; pair_test_lines checks this first.
int make_pair_sequence(const PodArray<uint32_t> &lexical, const PodArray<uint32_t> &surface, FILE *stream) {
  input_seq.clear();
  for (size_t i = 0; i < lexical.size(); i++) {
    const uint32_t l = lexical[i];
    const uint32_t s = surface[i];
    uint32_t pair = NO_LABEL;
    // A symbol with feasible pairs must have one with the wanted lower side. A symbol without
    // pairs is accepted only opposite itself, and rule_class_of later treats it like OTHER.
    if (l < pairs_map_len && s < pairs_map_len && pairs_map[l].count > 0) {
      for (int32_t p = 0; p < pairs_map[l].count && pair == NO_LABEL; p++)
        if (lower_id(pairs_map[l].ids[p]) == s) pair = pairs_map[l].ids[p];
    } else if (l == s) {
      pair = l;
    }
    if (pair == NO_LABEL) {
      FILE *saved = test_stream;
      // put_label writes to test_stream, so that is pointed at the given stream for the message
      // and set back afterwards.
      test_stream = stream;
      fputs("Error: '", stream);
      put_label(l, 1);
      fputc(':', stream);
      put_label(s, 1);
      fputs("' is not a feasible pair.", stream);
      put_line_end(stream);
      test_stream = saved;
      return 0;
    }
    input_seq.push(pair);
  }
  // run_pair_test stops at this mark instead of counting.
  input_seq.push(NO_LABEL);
  return 1;
}

// The states are numbered afresh before the number is read, so client_number need not be valid
// beforehand. The reported number is one higher.
int state_number(RULE *rule, STATE *state) {
  number_states_depth_first(rule->net);
  return static_cast<int>(state->client_number) + 1;
}

// Moves the rules forward together, one pair at a time, and names the first rule in list order
// that blocks. Pairs read before the failure have been printed by then, which shows where it
// happened.
int run_pair_test() {
  PodArray<STATE *> states("RUN_PAIR_TEST");
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) states.push(rule->net->start);
  for (size_t k = 0; input_seq[k] != NO_LABEL; k++) {
    const uint32_t pair = input_seq[k];
    put_prefix();
    put_label(pair, 0);
    put_line_end(test_stream);
    int32_t i = 0;
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next, i++) {
      STATE *next = follow(states[i], rule_class_of(rule, pair));
      if (next == nullptr) {
        put_prefix();
        fprintf(test_stream, "REJECTED: \"%s\" fails in state %d.\n", rule->name, state_number(rule, states[i]));
        return 0;
      }
      states[i] = next;
    }
  }
  // Printed once for the verdict, whichever of the two lines below it turns out to be.
  put_prefix();
  int32_t i = 0;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next, i++) {
    if (!final_state_p(states[i])) {
      fprintf(test_stream, "REJECTED: \"%s\" in nonfinal state %d.\n", rule->name, state_number(rule, states[i]));
      return 0;
    }
  }
  fprintf(test_stream, "ACCEPTED\n");
  return 1;
}

// The next line holding more than blanks and tabs, whole; false at the end
// and at a failed read (*failure its errno).
bool read_test_line(PodArray<char> &line, FILE *stream, int *failure) {
  for (;;) {
    line.clear();
    int c = 0;
    // Cleared before reading, so an errno left by an earlier call is not taken for the cause of a
    // failure here.
    errno = 0;
    while ((c = fgetc(stream)) != EOF && c != '\n') line.push(static_cast<char>(c));
    line.push('\0');
    if (c == EOF && ferror(stream)) {
      *failure = errno != 0 ? errno : EIO;
      return false;
    }
    // At the end of the input a size of 1 is just the terminator, so there is no line. A last line
    // without a newline is longer and is still returned.
    if (c == EOF && line.size() == 1) return false;
    for (size_t i = 0; line[i] != '\0'; i++)
      if (line[i] != ' ' && line[i] != '\t') return true;
    if (c == EOF) return false;
  }
}

// A line read at the console under prompt, q or Q: null (after a line end).
const char *ask_test_line(const char *prompt) {
  const char *line = prompt_and_read_line(stdin, prompt, 1);
  if (line == nullptr || strcmp(line, "q") == 0 || strcmp(line, "Q") == 0) {
    printf("\n");
    return nullptr;
  }
  return line;
}

// Closes the input and gives back failure.
int close_test_input(FILE *input, int failure) {
  // Ends the row of progress dots that after_test_item writes to standard error.
  fputc('\n', stderr);
  // Standard input stays open, and its end-of-file mark is cleared so that the console can be read
  // again.
  if (input == stdin) clearerr(stdin);
  else fclose(input);
  return failure;
}

// On the console the user is given time to read each result; with output to a file, a dot shows
// progress instead.
void after_test_item(FILE *output) {
  if (output == stdout) {
    wait_for_return();
  } else {
    fputc('.', stderr);
    fflush(stderr);
  }
}

int init_config_heap() {
  const uint32_t cell = static_cast<uint32_t>(sizeof(STATE *)) * static_cast<uint32_t>(rule_count);
  const uint32_t spec_cell = 4u * static_cast<uint32_t>(rule_count);
  // Cells per block are counted at 4 bytes a rule, whatever the real pointer size: 10 rules give
  // 16000 / 40 = 400 cells, and more than 4000 rules give one. rule_count must be above 0, or this
  // divides by zero; make_test_tables checks it.
  const uint32_t per_block = spec_cell > kConfigBlockBytes ? 1 : kConfigBlockBytes / spec_cell;
  config_heap = init_heap(cell, per_block, "Configurations");
  if (config_heap == nullptr) return 0;
  // Taken from the same heap as the tasks' configurations, so it is freed with that heap and not
  // singly.
  current_config = static_cast<STATE **>(cell_alloc(config_heap));
  return current_config != nullptr;
}

void make_lex_to_pairs_map() {
  // The conversion to label form changes its argument, so it works on a copy and feasible_pairs
  // keeps its form.
  ALPH *pairs = copy_alphabet(feasible_pairs);
  if (pairs->type != ALPH_LABEL_FORM) binary_to_label(pairs);
  pairs_map_len = LABEL_MAP->count;
  pairs_map = static_cast<PairList *>(vantle_calloc(pairs_map_len, sizeof(PairList), "make_lex_to_pairs_map"));
  for (int32_t i = 0; i < pairs->len; i++) {
    const uint32_t label = pairs->items[i];
    // The pairs are grouped by upper side, in alphabet order: a, a:b and a:0 give the entry of a a
    // count of 3 and a capacity of 10.
    const uint32_t upper = upper_id(label);
    if (upper >= pairs_map_len) continue;
    PairList &entry = pairs_map[upper];
    if (entry.count == entry.capacity) {
      entry.capacity += 10;
      entry.ids = static_cast<uint32_t *>(
          vantle_realloc(entry.ids, sizeof(uint32_t) * static_cast<size_t>(entry.capacity), "make_lex_to_pairs_map"));
    }
    entry.ids[entry.count++] = label;
  }
  free_alph(pairs);
}

}  // namespace

// Gives 0 when the whole text was split, 1 at a symbol that cannot be read and 2 when there are
// too many. After 1 or 2, out keeps what was read so far.
int twol_parse_string(const char *text, PARSE_TABLE *table, int zero_is_epsilon, PodArray<uint32_t> &out,
                      int32_t limit) {
  out.clear();
  const char *cursor = text;
  for (;;) {
    while (*cursor == ' ' || *cursor == '\t') cursor++;
    if (*cursor == '\0') return 0;
    uint32_t id = NO_LABEL;
    // With zero_is_epsilon, a "0" where a symbol begins is taken before the parse table is asked,
    // so it reads as EPSILON even if a longer symbol starts with it.
    if (zero_is_epsilon && *cursor == '0') {
      id = EPSILON;
      cursor++;
    } else {
      const char *end = cursor;
      // A parse that uses up no text counts as a failure; otherwise the loop would stay at the
      // same place for ever.
      if (parse_next_symbol(&end, cursor, table, &id) != 0 || id == NO_LABEL || end == cursor) return 1;
      cursor = end;
    }
    out.push(id);
    // Checked after the push, so exactly limit symbols are accepted and the next one gives 2.
    if (static_cast<int64_t>(out.size()) > limit) return 2;
  }
}

// Without a table the label stands for itself. Otherwise the label's own class comes first, then
// the class of OTHER, then OTHER. A label interned after the table was made lies past its end and
// so takes the class of OTHER.
uint32_t rule_class_of(RULE *rule, uint32_t label) {
  EQV_CLASS_TBL *table = rule->eqv_class_tbl;
  if (table == nullptr) return label;
  const uint32_t *entries = eqv_class_entries(table);
  if (label < static_cast<uint32_t>(table->len) && entries[label] != 0) return entries[label];
  if (OTHER < static_cast<uint32_t>(table->len) && entries[OTHER] != 0) return entries[OTHER];
  return OTHER;
}

void fill_eqv_class_table(RULE *rule) {
  EQV_CLASS_TBL *table = rule->eqv_class_tbl;
  if (table == nullptr) {
    report_error("fill_eqv_class_table: No EQV_CLASS_TBL to fill");
    return;
  }
  uint32_t *entries = eqv_class_entries(table);
  // An entry of 0 means "no class" to rule_class_of, so old entries must be cleared before a
  // refill.
  memset(entries, 0, sizeof(uint32_t) * static_cast<size_t>(table->len));
  const ALPH_VECTOR *partition = rule->partition;
  for (int32_t c = 0; partition != nullptr && c < partition->len; c++) {
    ALPH *members = partition->alphs[c];
    if (members == nullptr || members->len == 0) continue;
    ALPH_ITERATOR it;
    start_alph_iterator(&it, members);
    // Each class is represented by its first member, the label that rule_class_of hands to follow.
    // A class with the ids 40 and 41 sets both entries to 40. In binary form there is no item
    // array, so the first label iterated is taken.
    const uint32_t head = members->type == ALPH_LABEL_FORM ? members->items[0] : NO_LABEL;
    uint32_t first = head;
    for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it)) {
      if (first == NO_LABEL) first = label;
      if (label < static_cast<uint32_t>(table->len)) entries[label] = first;
    }
  }
}

void make_eqv_class_table(void) {
  uint32_t largest = 0;
  ALPH_ITERATOR it;
  start_alph_iterator(&it, feasible_pairs);
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
    if (label > largest) largest = label;
  // The table must have an entry for OTHER, which rule_class_of falls back on.
  if (largest < OTHER) largest = OTHER;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) {
    // A rule that already has a table keeps it unchanged.
    if (rule->eqv_class_tbl != nullptr) continue;
    const size_t len = static_cast<size_t>(largest) + 1;
    // The header and its entries share one allocation, so freeing the table frees both.
    auto *table = static_cast<EQV_CLASS_TBL *>(
        vantle_calloc(1, sizeof(EQV_CLASS_TBL) + sizeof(uint32_t) * len, "MAKE_EQV_CLASS_TABLE"));
    table->len = static_cast<int32_t>(len);
    rule->eqv_class_tbl = table;
    fill_eqv_class_table(rule);
  }
}

int make_test_tables(void) {
  if (rule_count <= 0 || rule_list == nullptr || feasible_pairs == nullptr) return 0;
  // The tests follow the states' arc lists directly, so a rule without a start state or with a
  // compacted network makes testing impossible.
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next)
    if (rule->net == nullptr || rule->net->start == nullptr || (rule->net->flags & NET_COMPACTED) != 0) return 0;
  if (!init_config_heap()) {
    // Whatever was built before the failure is released, so no half-made set of tables stays
    // behind.
    free_test_tables();
    return 0;
  }
  update_match_tables();
  lexical_table = create_parse_table(nullptr, feasible_pairs, 0);
  update_match_tables();
  surface_table = create_parse_table(nullptr, feasible_pairs, 1);
  tasks_heap = init_heap(sizeof(TASK), kTasksPerBlock, "Tasks");
  if (lexical_table == nullptr || surface_table == nullptr || tasks_heap == nullptr) {
    free_test_tables();
    return 0;
  }
  make_eqv_class_table();
  make_lex_to_pairs_map();
  // Static because its address is handed on and must stay valid after this function returns.
  static const TestTableStorage storage{free_test_tables,  configuration_heap, configuration_cell_bytes,
                                         task_heap,         task_stack_bytes,   symbol_map_bytes};
  set_test_table_storage(&storage);
  // Set last, so the status says testable only when the tables are complete; check_test_status
  // then does not build them again.
  grammar_status = GRAMMAR_TESTABLE;
  return 1;
}

void free_test_tables(void) {
  free_parse_table(lexical_table);
  free_parse_table(surface_table);
  lexical_table = surface_table = nullptr;
  // The working configuration and those in tasks and spare list are cells of config_heap, so they
  // are just forgotten here and go with the heap below.
  current_config = nullptr;
  task_stack.release();
  stack_peak = 0;
  spare_configs.release();
  free_heap(config_heap);
  free_heap(tasks_heap);
  config_heap = tasks_heap = nullptr;
  // The lists hang from the map, so they are freed before it.
  for (uint32_t i = 0; pairs_map != nullptr && i < pairs_map_len; i++) vantle_free(pairs_map[i].ids);
  vantle_free(pairs_map);
  pairs_map = nullptr;
  pairs_map_len = 0;
  input_seq.release();
  output_seq.release();
}

int check_test_status(FILE *stream) {
  switch (grammar_status) {
    case GRAMMAR_NONE: fprintf(stream, "\n%s\n", "Please compile or install rules first."); return 0;
    case GRAMMAR_PARSED:
    case GRAMMAR_ANALYSING: fprintf(stream, "\n%s\n", "Please compile the rules first."); return 0;
    case GRAMMAR_COMPILED:
    case GRAMMAR_INSTALLED:
      if (rule_count <= 0 || rule_list == nullptr) {
        fprintf(stream, "\n%s\n", "Please compile or install rules first.");
        return 0;
      }
      // The tables are built at the first test after compiling or installing, not by the compiler
      // itself.
      return make_test_tables();
    case GRAMMAR_TESTABLE: return 1;
    default: report_error("check_test_status: Unknown status: %d", grammar_status); return 0;
  }
}

// Gives 2 when the line cannot be split, 0 when the search was stopped early and 1 when it ran to
// its end, even if no result was printed. The tables must exist, which check_test_status sees to.
int lex_test_line(const char *line, FILE *stream, int32_t prefix) {
  test_stream = stream;
  line_prefix = prefix;
  if (split_test_line(line, lexical_table, 0, input_seq) != 0) return 2;
  if (boundaries_apply()) add_boundaries(input_seq, boundary_symbol);
  input_seq.push(NO_LABEL);
  output_seq.resize(TEST_SEQUENCE_ROOM + 1);
  set_start_config();
  // The first task writes nothing and starts at position 0 of both sequences. At output 0 the
  // length limit cannot be the cause of a failure, so it must be memory.
  if (!push_task(0, 0, NO_LABEL)) not_enough_memory("RUN_LEX_TEST");
  const int result = run_tasks();
  // A stopped search leaves tasks on the stack, and the next test would otherwise continue them.
  if (!result) discard_tasks();
  flush_output(stream);
  return result;
}

int pair_test_lines(const char *lexical, const char *surface, FILE *stream, int32_t prefix) {
  test_stream = stream;
  line_prefix = prefix;
  PodArray<uint32_t> lex("PAIR_TEST");
  PodArray<uint32_t> surf("PAIR_TEST");
  // Here "0" reads as EPSILON, so strings of different length can be aligned: "ab" against "a0"
  // pairs b with EPSILON.
  if (split_test_line(lexical, lexical_table, 1, lex) != 0) return 2;
  if (split_test_line(surface, surface_table, 1, surf) != 0) return 2;
  if (lex.size() != surf.size()) {
    fprintf(stream, "\n%s\n", "Error: Strings have an unequal number of symbols.");
    return 2;
  }
  if (boundaries_apply()) {
    // The boundary is a lexical symbol with nothing on the surface. EPSILON opposite it makes the
    // boundary pair at both ends and keeps the lengths equal.
    add_boundaries(lex, boundary_symbol);
    add_boundaries(surf, EPSILON);
  }
  if (!make_pair_sequence(lex, surf, stream)) return 2;
  const int result = run_pair_test();
  flush_output(stream);
  return result;
}

void lex_test(void) {
  if (!check_test_status(stdout)) return;
  for (;;) {
    printf("\n");
    const char *line = ask_test_line(kLexPrompt);
    if (line == nullptr) return;
    // Copied because the line belongs to the reader, while the text is still needed for the
    // message after the test.
    PodArray<char> kept("LEX_TEST");
    kept.resize(strlen(line) + 1);
    memcpy(kept.data(), line, kept.size());
    const int result = lex_test_line(kept.data(), stdout, 29);
    if (result == 0) printf("\"%s\" cannot be processed.\n", kept.data());
  }
}

void pair_test(void) {
  if (!check_test_status(stdout)) return;
  for (;;) {
    printf("\n");
    const char *line = ask_test_line(kLexPrompt);
    if (line == nullptr) return;
    PodArray<char> lexical("PAIR_TEST");
    lexical.resize(strlen(line) + 1);
    memcpy(lexical.data(), line, lexical.size());
    // A trial split, so that a faulty lexical string is refused before the surface string is asked
    // for. The result is thrown away; pair_test_lines splits the string again.
    PodArray<uint32_t> probe("PAIR_TEST");
    const int32_t room = TEST_SEQUENCE_ROOM - (boundaries_apply() ? 2 : 0);
    const int split = twol_parse_string(lexical.data(), lexical_table, 1, probe, room);
    if (split == 2) printf("Error: A test string may have at most %d symbols.\n", static_cast<int>(room));
    if (split != 0) continue;
    const char *surface = ask_test_line(kSurfacePrompt);
    if (surface == nullptr) return;
    pair_test_lines(lexical.data(), surface, stdout, 0);
  }
}

int lex_test_file(FILE *input, FILE *output) {
  PodArray<char> line("LEX_TEST_FILE");
  int failure = 0;
  while (!ferror(output) && read_test_line(line, input, &failure)) {
    PodArray<uint32_t> probe("LEX_TEST_FILE");
    // A line with an unreadable symbol is passed over before it is echoed. One that is merely too
    // long goes on, so the message about its length stands under the echoed line.
    if (twol_parse_string(line.data(), lexical_table, 0, probe, TEST_SEQUENCE_ROOM) == 1) continue;
    fprintf(output, "\n%s\n", line.data());
    if (lex_test_line(line.data(), output, 0) == 2) continue;
    after_test_item(output);
  }
  return close_test_input(input, failure);
}

int pair_test_file(FILE *input, FILE *output) {
  PodArray<char> lexical("PAIR_TEST_FILE");
  PodArray<char> surface("PAIR_TEST_FILE");
  int failure = 0;
  // Lines are taken two by two, blank ones not counted. A lexical line without a surface line
  // after it ends the run untested, and a failed write to the output ends it too.
  while (!ferror(output) && read_test_line(lexical, input, &failure) && read_test_line(surface, input, &failure)) {
    fprintf(output, "\n%s\n%s\n", lexical.data(), surface.data());
    if (pair_test_lines(lexical.data(), surface.data(), output, 2) == 2) continue;
    after_test_item(output);
  }
  return close_test_input(input, failure);
}

HEAP *configuration_heap(void) { return config_heap; }
HEAP *task_heap(void) { return tasks_heap; }

int64_t task_stack_bytes(void) {
  const int64_t depth = static_cast<int64_t>(stack_peak);
  // Counts the full chunks below the top one: a peak of 50 entries gives 0 and 216 bytes, 51 gives
  // 1 and 428, and 101 gives 2 and 640. This is a nominal size based on the peak, not what the
  // array really holds.
  const int64_t below = depth > kStackChunkEntries ? (depth - 1) / kStackChunkEntries : 0;
  return 212 * below + 216;
}

int64_t symbol_map_bytes(void) {
  if (pairs_map == nullptr) return 0;
  int64_t sum = 8 * static_cast<int64_t>(LABEL_MAP->count);
  for (uint32_t i = 0; i < pairs_map_len; i++) sum += pairs_map[i].capacity;
  return sum;
}

// Counted at 4 bytes a rule, as for the block size in init_config_heap, not at the size of a
// pointer.
int64_t configuration_cell_bytes(void) { return 4 * static_cast<int64_t>(rule_count); }
