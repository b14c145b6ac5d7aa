// Writing word lists and spaced text.
#include <cstring>

#include "calculus/path_index.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/internal/label_map_scope.h"
#include "core/support.h"
#include "core/label_map.h"
#include "formats/text_net.h"

namespace {

constexpr const char *kTag = "NETWORK_TO_TEXT";

// The state of one network_to_text call.
struct TextWriter {
  void *destination;
  TEXT_LINE_WRITER writer;
  // Gains an arc for each step down and loses one when an arc list runs out. While it is empty the
  // walk stands at the start state, which the printers show as the empty path.
  vantle::PodArray<ARC *> arcs{kTag};   // the path: arcs from the start state
  vantle::PodArray<char> line{kTag};    // the line being built
};

// A path printer receives only the utf8 flag, so it finds the arc stack and the line buffer
// through this pointer. It is null outside network_to_text, and the two printers then return
// without output.
constinit TextWriter *current = nullptr;

bool escaped_char(FAT_CHAR c) { return c == '#' || c == '%' || c == '!' || c == ' ' || c == '\t'; }

// Null for an id beyond the label map, an empty slot or a label that is not a single symbol.
// Callers then count width 0 and print nothing, so the two stay in step.
const FAT_CHAR *name_of(uint32_t id) {
  const LABEL *label = id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
  return label != nullptr && label->arity == 1 ? label->name : nullptr;
}

// Written bare, a symbol with one of these names would be read back as EPSILON or OTHER.
bool lone_digit_or_query(const FAT_CHAR *name) { return name != nullptr && (name[0] == '0' || name[0] == '?') && name[1] == 0; }

// Print width of a symbol in spaced text.
int symbol_width(uint32_t id) {
  if (id == EPSILON || id == OTHER) return 1;
  const FAT_CHAR *name = name_of(id);
  if (name == nullptr) return 0;
  if (lone_digit_or_query(name)) return 2;
  int width = 0;
  // Counts characters, not output bytes, so the columns do not depend on the encoding. The name
  // a%b gives 1 + 2 + 1 = 4, its '%' being written as "%%".
  for (const FAT_CHAR *c = name; *c != 0; c++) width += escaped_char(*c) ? 2 : 1;
  return width;
}

int label_print_width(uint32_t label) {
  const int upper = symbol_width(upper_id(label)), lower = symbol_width(lower_id(label));
  return upper > lower ? upper : lower;
}

void put(char c) { current->line.push(c); }

void put_char(FAT_CHAR c, int utf8) {
  // The low byte is exact up to 255; network_to_text switches to UTF-8 when the sigma holds
  // anything higher. In UTF-8, U+00E9 takes the two-byte branch: 0xC0 | 3 = 0xC3, then 0x80 | 0x29
  // = 0xA9.
  if (c < 0x80 || !utf8) {
    put(static_cast<char>(c & 0xFF));
  } else if (c < 0x800) {
    put(static_cast<char>(0xC0 | (c >> 6)));
    put(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    put(static_cast<char>(0xE0 | (c >> 12)));
    put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    put(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
    put(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void put_symbol(uint32_t id, int utf8, bool spaced) {
  if (id == EPSILON) return put('0');
  if (id == OTHER) return put('?');
  const FAT_CHAR *name = name_of(id);
  if (name == nullptr) return;
  if (spaced && lone_digit_or_query(name)) put('%');
  for (const FAT_CHAR *c = name; *c != 0; c++) {
    if (spaced && escaped_char(*c)) put('%');
    put_char(*c, utf8);
  }
}

// The terminator is pushed for writers that take the line as a C string, and the length passed on
// leaves it out. With nothing put since the last call, an empty line is delivered.
void deliver_line() {
  current->line.push(0);
  current->writer(current->line.data(), current->line.size() - 1, current->destination);
  current->line.clear();
}

// The labels of the path; the empty path is one EPSILON label.
template <typename Visit>
void for_each_label(Visit visit) {
  if (current->arcs.empty()) {
    visit(EPSILON, 0);
    return;
  }
  for (size_t i = 0; i < current->arcs.size(); i++) visit(arc_label(current->arcs[i]), i);
}

// Needs the network's label map to be current, since name_of looks ids up there.
bool sigma_above_latin1(NETWORK *net) {
  const ALPH *members = sigma(net);
  if (members == nullptr) return false;
  ALPH_ITERATOR iterator;
  start_alph_iterator(&iterator, members);
  for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;) {
    const FAT_CHAR *name = name_of(id);
    for (const FAT_CHAR *c = name; c != nullptr && *c != 0; c++)
      if (*c > 0xFF) return true;
  }
  return false;
}

}  // namespace

void print_fsm_path(int utf8) {
  if (current == nullptr) return;
  bool pair = false;
  for_each_label([&](uint32_t label, size_t) {
    if (upper_id(label) != lower_id(label)) pair = true;
    put_symbol(upper_id(label), utf8, false);
  });
  deliver_line();
  if (pair) report_warning("print_fsm_path: Not expecting an FSTLABEL.");
}

void print_spaced_path(int utf8) {
  if (current == nullptr) return;
  bool pair = false;
  // A separate pass, because a pair anywhere in the path decides whether a lower line is written
  // at all.
  for_each_label([&](uint32_t label, size_t) {
    if (upper_id(label) != lower_id(label)) pair = true;
  });
  for (int side = UPPER; side <= (pair ? LOWER : UPPER); side++) {
    for_each_label([&](uint32_t label, size_t index) {
      const uint32_t symbol = side == UPPER ? upper_id(label) : lower_id(label);
      // For the path a, b:xyz the second label has width 3 and column 4. Above, b has room 3,
      // split 2 before and 1 after; below, xyz has room 1, put before it. The lines are "a  b "
      // and "a xyz". Rounding the left share up keeps a blank in front of each symbol after the
      // first.
      const int column = label_print_width(label) + (index > 0 ? 1 : 0);
      const int room = column - symbol_width(symbol);
      for (int i = (room + 1) / 2; i > 0; i--) put(' ');
      put_symbol(symbol, utf8, true);
      for (int i = room / 2; i > 0; i--) put(' ');
    });
    deliver_line();
  }
  // The line is empty here, so this delivers the separator. Without it the reader would take the
  // next path's upper line as the lower side of a one-line path.
  deliver_line();
}

void text_line_to_file(const char *line, size_t length, void *destination) {
  FILE *file = static_cast<FILE *>(destination);
  fwrite(line, 1, length, file);
  fputc('\n', file);
}

void text_line_to_page(const char *line, size_t length, void *destination) {
  PAGE *page = static_cast<PAGE *>(destination);
  (void)length;
  // Relies on the terminator that deliver_line adds, as the length is not used.
  string_to_page(page, line, 0);
  new_page_line(page);
}

long network_to_text(NETWORK *net, void *destination, TEXT_PATH_PRINTER printer, TEXT_LINE_WRITER writer) {
  if (net == nullptr || destination == nullptr || printer == nullptr || writer == nullptr) {
    report_error("Unexpected NULL pointer in %s.", "network_to_text");
    return -1;
  }
  if (net->flags & (NET_HAS_ARC_VECTORS | NET_COMPACTED | NET_VIRTUAL)) {
    report_error("network_to_text: Cannot write a vectorized, compacted or virtual net.");
    return -1;
  }
  // The walk below marks no visited states and would never end on a loop, so this test has to come
  // first.
  if (index_net(net) == PATHS_LOOP) {
    report_warning("Aborting. Network is circular.");
    return -1;
  }
  // Must precede the sigma test and the printing, which both resolve names through the current
  // label map.
  vantle::LabelMapScope scope(net);
  vantle::SettingsScope encodings;
  encodings.save_encodings();
  const char *coding = fsm_context.out_encoding == CHAR_ENC_UTF_8 ? "utf-8" : "iso-8859-1";
  if (fsm_settings.char_encoding != CHAR_ENC_UTF_8 && sigma_above_latin1(net)) {
    set_char_encoding(CHAR_ENC_UTF_8, &fsm_context);
    coding = "utf-8";
  }
  const int utf8 = fsm_settings.char_encoding == CHAR_ENC_UTF_8;
  TextWriter state{destination, writer};
  TextWriter *outer = current;
  current = &state;
  // This line is built with put and deliver_line, so current has to be set already.
  if (!(destination == stdout && fsm_settings.interactive)) {
    const char *parts[] = {"# -*- coding: ", coding, " -*-"};
    for (const char *part : parts)
      for (const char *c = part; *c != 0; c++) put(*c);
    deliver_line();
  }
  long paths = 0;
  // The loop below tests only the destinations of arcs, so a final start state is handled here,
  // with the arc stack still empty.
  if (final_state_p(net->start)) {
    printer(utf8);
    paths++;
  }
  // An exhausted arc list pops the arc that led to it and goes on with that arc's sibling; an
  // empty stack at that point ends the walk. For the words a, ab and c: push a and print, push b
  // and print ab, pop b, pop a, push c and print, pop c, stop, with 3 paths counted.
  for (ARC *arc = net->start->arcs;;) {
    if (arc == nullptr) {
      if (state.arcs.empty()) break;
      arc = state.arcs.pop()->next;
      continue;
    }
    state.arcs.push(arc);
    STATE *destination_state = arc->destination;
    if (final_state_p(destination_state)) {
      printer(utf8);
      paths++;
    }
    arc = destination_state->arcs;
  }
  current = outer;
  return paths;
}

int output_text_to_page(PAGE *page, NETWORK *net) {
  if (net == nullptr || page == nullptr) {
    report_error(net == nullptr ? "No network in OUTPUT_TEXT_TO_PAGE" : "No page in OUTPUT_TEXT_TO_PAGE");
    return 1;
  }
  network_to_text(net, page, print_fsm_path, text_line_to_page);
  return 0;
}

int output_spaced_text_to_page(PAGE *page, NETWORK *net) {
  if (net == nullptr || page == nullptr) {
    report_error(net == nullptr ? "No network in OUTPUT_TEXT_TO_PAGE" : "No page in OUTPUT_TEXT_TO_PAGE");
    return 1;
  }
  network_to_text(net, page, print_spaced_path, text_line_to_page);
  return 0;
}
