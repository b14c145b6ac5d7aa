// Rule names, rule sizes and the state-by-class tables of rule
// transducers.
#include "lib/twolevel/rule_display.h"

#include <algorithm>
#include <cstring>

#include "core/alph.h"
#include "core/char_class.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/order.h"
#include "core/output_buffer.h"
#include "lib/program/output_check.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_components.h"

namespace {

using vantle::PodArray;

// Zero and negative numbers count as one digit because the loop runs from 10 upwards: 7 gives 1,
// and 1234 is divided three times and gives 4.
int32_t digit_count(int64_t number) {
  int32_t digits = 1;
  for (; number >= 10; number /= 10) digits++;
  return digits;
}

// A zero or negative count writes nothing, so put_cell can pass the difference of two widths even
// when the text is wider than its field.
void put_blanks(FILE *stream, int64_t count) {
  for (int64_t i = 0; i < count; i++) fputc(' ', stream);
}

// text right-aligned in a field of width characters, then pad blanks.
void put_cell(FILE *stream, const char *text, size_t bytes, int64_t text_width, int64_t width, int64_t pad) {
  // The padding uses text_width, in characters, while fwrite takes bytes. A UTF-8 name can have
  // more bytes than characters, and padding by bytes would shift the columns after it.
  put_blanks(stream, width - text_width);
  fwrite(text, 1, bytes, stream);
  put_blanks(stream, pad);
}

// Appends one symbol and returns its width in characters. An id that the label map does not know,
// or that is not a single symbol, appends nothing and returns 0, so the width still agrees with
// the text.
int32_t symbol_display_name(uint32_t symbol, PodArray<char> &out) {
  switch (symbol) {
    case EPSILON:
      out.push('0');
      return 1;
    case OTHER:
      out.push('?');
      return 1;
    case DUMMY_SYMBOL:
      out.push('=');
      return 1;
    default:
      break;
  }
  const LABEL *label = LABEL_MAP != nullptr ? find_label(symbol) : nullptr;
  if (label == nullptr || label->arity != 1) return 0;
  const bool utf8 = fsm_context.out_encoding == CHAR_ENC_UTF_8;
  char *name = utf8 ? fat_to_utf8(label->name, nullptr) : fat_to_thin(label->name, nullptr);
  if (name == nullptr) not_enough_memory("label_display_name");
  int32_t width = 0;
  // The % keeps a symbol whose own name starts with 0 or ? apart from the signs for EPSILON and
  // OTHER above. The name 0x, for example, is shown as %0x with width 3.
  if (name[0] == '0' || name[0] == '?') {
    out.push('%');
    width++;
  }
  for (const char *c = name; *c != '\0'; c++) {
    out.push(*c);
    // A UTF-8 continuation byte adds no character.
    if (!utf8 || (static_cast<unsigned char>(*c) & 0xC0) != 0x80) width++;
  }
  vantle_free(name);
  return width;
}

// The table of one transducer.
struct Table {
  PodArray<uint32_t> labels{"display_fsm"};  // the columns
  PodArray<int32_t> destinations{"display_fsm"};  // rows x columns, -1 for none
  PodArray<int32_t> digits{"display_fsm"};        // digits of each destination (counted from 0)
  PodArray<uint8_t> finals{"display_fsm"};
  PodArray<int32_t> widths{"display_fsm"};        // per column
  PodArray<char> names{"display_fsm"};            // the column names, back to back
  // End offset of each name in names. A name starts where the one before it ends, so names of 1
  // and 3 bytes give the ends 1 and 4. Filled only when a header is wanted.
  PodArray<size_t> name_ends{"display_fsm"};
  PodArray<int32_t> name_widths{"display_fsm"};
  size_t rows = 0;
};

void fsm_to_array(NETWORK *net, Table &t) {
  ALPH_ITERATOR it;
  start_alph_iterator(&it, net->labels);
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it)) t.labels.push(label);
  std::stable_sort(t.labels.begin(), t.labels.end(),
                   [](uint32_t a, uint32_t b) { return compare_arc_labels(a, b) < 0; });
  // Rows and destinations are both read from client_number below, so the numbering has to be done
  // before the first state is visited.
  number_states_depth_first(net);
  t.rows = net->num_states > 0 ? static_cast<size_t>(net->num_states) : 0;
  const size_t columns = t.labels.size();
  t.destinations.resize(t.rows * columns);
  // The mark for a missing arc is -1 because 0 is a real destination number.
  t.destinations.fill(-1);
  t.digits.resize_zeroed(t.rows * columns);
  t.finals.resize_zeroed(t.rows);
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    const size_t row = static_cast<size_t>(state->client_number);
    // A state numbered outside the table is skipped instead of being written past the arrays. A
    // negative number is caught too, since the cast turns it into a huge one.
    if (row >= t.rows) continue;
    t.finals[row] = final_state_p(state) ? 1 : 0;
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t label = arc_label(arc);
      const uint32_t *at = std::find(t.labels.begin(), t.labels.end(), label);
      if (at == t.labels.end()) {
        report_error("fsm_to_array: Label not in label alphabet: %d", label);
        continue;
      }
      // Cells are stored row by row: with 5 columns, row 2 and column 3 give cell 13. If a state
      // has two arcs with one label, the arc later in its list keeps the cell.
      const size_t cell = row * columns + static_cast<size_t>(at - t.labels.begin());
      const int32_t destination = static_cast<int32_t>(arc->destination->client_number);
      t.destinations[cell] = destination;
      t.digits[cell] = digit_count(destination);
    }
  }
}

void set_label_widths(Table &t) {
  for (uint32_t label : t.labels) {
    t.name_widths.push(label_display_name(label, t.names));
    t.name_ends.push(t.names.size());
  }
}

// A column is as wide as its longest entry. name_widths is read only with a header, so
// set_label_widths must have run before this in that case; without a header it is empty.
void column_widths(Table &t, int header) {
  const size_t columns = t.labels.size();
  t.widths.resize_zeroed(columns);
  for (size_t column = 0; column < columns; column++) {
    int32_t width = header ? t.name_widths[column] : 0;
    for (size_t row = 0; row < t.rows; row++) width = std::max(width, t.digits[row * columns + column]);
    t.widths[column] = width;
  }
}

// Returns the width of the largest row number plus one for its mark. Ten rows give 2 from base 0
// (9 and the mark) and 3 from base 1 (10 and the mark). An illegal base is corrected through the
// pointer, so this must be called before the base is used for printing.
int set_maxrowwid(const Table &t, FILE *stream, int *base) {
  if (*base != 0 && *base != 1) {
    fprintf(stderr, "\n***Illegal parameter to display_fsm()***\n");
    fprintf(stderr, "***Detected in set_maxrowwid()***\n");
    *base = stream == stdout ? 0 : 1;
  }
  const int64_t largest = *base == 0 ? static_cast<int64_t>(t.rows) - 1 : static_cast<int64_t>(t.rows);
  return digit_count(largest < 0 ? 0 : largest) + (largest < 0 ? 1 : 0) + 1;
}

void print_fsm_array(const Table &t, FILE *stream, int base, int header, int row_width) {
  const size_t columns = t.labels.size();
  if (header) {
    fputc('\n', stream);
    put_blanks(stream, row_width + 1);
    size_t start = 0;
    for (size_t column = 0; column < columns; column++) {
      const int64_t width = t.widths[column];
      // Centers the text in a cell of width + 1 characters. For width 5 and a name of 2, pad is 2
      // and the field is 4: two blanks, the name, two blanks, 6 in total.
      const int64_t pad = (width + 2 - t.name_widths[column]) / 2;
      put_cell(stream, t.names.data() + start, t.name_ends[column] - start, t.name_widths[column], width + 1 - pad,
               pad);
      start = t.name_ends[column];
    }
  }
  char number[32];
  for (size_t row = 0; row < t.rows; row++) {
    fputc('\n', stream);
    int length = snprintf(number, sizeof number, "%lld%c", static_cast<long long>(row) + base, t.finals[row] ? ':' : '.');
    put_cell(stream, number, static_cast<size_t>(length), length, row_width, 1);
    for (size_t column = 0; column < columns; column++) {
      const int64_t width = t.widths[column];
      const int32_t destination = t.destinations[row * columns + column];
      if (destination >= 0) {
        const int64_t pad = (width + 2 - t.digits[row * columns + column]) / 2;
        length = snprintf(number, sizeof number, "%d", destination + base);
        put_cell(stream, number, static_cast<size_t>(length), length, width + 1 - pad, pad);
      } else if (header) {
        // A filled cell also takes width + 1 characters, so the columns after a missing arc stay
        // in line.
        put_blanks(stream, width + 1);
      } else {
        const int64_t pad = (width + 1) / 2;
        put_cell(stream, "0", 1, 1, width + 1 - pad, pad);
      }
    }
  }
  fputc('\n', stream);
}

}  // namespace

int32_t label_display_name(uint32_t label, PodArray<char> &out) {
  // Reserved ids up to DUMMY_SYMBOL skip the lookup and are shown by their signs. An id without a
  // record goes the same way and adds no text.
  const LABEL *record = LABEL_MAP != nullptr && label > DUMMY_SYMBOL ? find_label(label) : nullptr;
  if (record == nullptr || record->arity == 1) return symbol_display_name(label, out);
  int32_t width = 0;
  for (uint16_t side = 0; side < record->arity; side++) {
    if (side > 0) {
      out.push(':');
      width++;
    }
    width += symbol_display_name(record->tuple->ids[side], out);
  }
  return width;
}

void display_fsm(NETWORK *net, FILE *stream, int base, int header) {
  if (net == nullptr) return;
  Table t;
  fsm_to_array(net, t);
  if (header) set_label_widths(t);
  const int row_width = set_maxrowwid(t, stream, &base);
  column_widths(t, header);
  print_fsm_array(t, stream, base, header, row_width);
}

void strip_quotes(char *name) {
  if (name == nullptr) return;
  const size_t length = strlen(name);
  if (length < 2 || name[0] != '"' || name[length - 1] != '"') return;
  // The two ranges overlap, hence memmove. A name that consists of just two quotes becomes the
  // empty string, while a single quote is too short and stays.
  memmove(name, name + 1, length - 2);
  name[length - 2] = '\0';
}

// The caller's buffer is changed even when no rule matches, so name must point to writable memory.
RULE *find_rule(char *name) {
  if (name == nullptr) return nullptr;
  strip_quotes(name);
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next)
    if (rule->name != nullptr && strcmp(rule->name, name) == 0) return rule;
  return nullptr;
}

int32_t print_rule_names(void) {
  end_line_out(72, stdout);
  int32_t count = 0;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next, count++) print_quoted(rule->name);
  end_line_out(72, stdout);
  return count;
}

void list_rules(void) {
  int32_t count = 0;
  // States and classes are listed only in these three stages of the grammar. Even then a rule may
  // lack a transducer or a partition, and its figure is printed as 0.
  if (grammar_status == GRAMMAR_COMPILED || grammar_status == GRAMMAR_INSTALLED || grammar_status == GRAMMAR_TESTABLE) {
    for (RULE *rule = rule_list; rule != nullptr; rule = rule->next, count++)
      printf("\"%s\" %lld x %d\n", rule->name, rule->net != nullptr ? static_cast<long long>(rule->net->num_states) : 0LL,
             rule->partition != nullptr ? rule->partition->len : 0);
  } else {
    count = print_rule_names();
  }
  if (count == 1) printf("1 rule.\n");
  else printf("%d rules.\n", count);
}

void show_rule(RULE *rule) {
  if (rule->net != nullptr) display_fsm(rule->net, stdout, 1, 1);
  if (rule->partition != nullptr) {
    flush_output(stdout);
    string_out("Equivalence classes:");
    flush_word_out(stdout, 2, 72);
    end_line_out(72, stdout);
    print_eqv_partition(rule->partition, stdout, 72, 2);
  }
  flush_output(stdout);
}
