// Writing and reading the AT&T text format.
#include "formats/att_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "calculus/flag_elimination.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/internal/label_map_scope.h"
#include "core/internal/arc_index.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"

namespace {

constexpr const char *kTag = "ATT_TEXT";
constexpr const char *kEpsilonName = "**EPSILON**";
// The reader recognises OTHER by this fixed text, whereas the name of EPSILON is taken from the
// label map it is given.
constexpr const char *kOtherName = "**OTHER**";
// The top of the int32_t range, which also keeps the running value in parse_number far from
// overflowing its 64 bits.
constexpr int64_t kLargestNumber = 2147483647;

// ---------------------------------------------------------------------------
// Writing.

void write_symbol(FILE *stream, uint32_t id) {
  if (id == EPSILON) {
    fputs(kEpsilonName, stream);
    return;
  }
  if (id == OTHER) {
    fputs(kOtherName, stream);
    return;
  }
  const LABEL *label = find_label(id);
  // Pairs write nothing here, so write_att_state splits them into their two sides first.
  if (label == nullptr || label->arity != 1) return;
  for (const FAT_CHAR *c = label->name; *c != 0; c++) att_escape_char(stream, *c);
}

// The ids of an alphabet in ascending order.
void ascending_ids(const ALPH *alph, vantle::PodArray<uint32_t> &ids) {
  if (alph == nullptr) return;
  // In binary form the index is the id, so the scan is ascending by itself; label form lists ids
  // in no promised order and needs the sort.
  if (alph->type == ALPH_BINARY_FORM) {
    for (int32_t i = 0; i < alph->len; i++)
      if (alph->items[i] != 0) ids.push(static_cast<uint32_t>(i));
    return;
  }
  for (int32_t i = 0; i < alph->len; i++) ids.push(alph->items[i]);
  std::sort(ids.begin(), ids.end());
}

// The states the start state reaches, in breadth-first order, arcs in list
// order. The others are not written: they add nothing to the language, and
// when the start state has no line of its own a reader would take the
// first of them for the start state.
void breadth_first_order(NETWORK *net, vantle::PodArray<STATE *> &order,
                         vantle::OpenMap<uintptr_t, int32_t> &number) {
  auto visit = [&](STATE *state) {
    // The insert succeeds just for a state not seen before, and the number it stores is the
    // state's coming position in order. The start state gets 0, the first new destination 1, and
    // so on.
    if (number.insert(reinterpret_cast<uintptr_t>(state), static_cast<int32_t>(order.size()))) order.push(state);
  };
  if (net->start != nullptr) visit(net->start);
  // The list grows while it is walked and a push may move its storage, so the loop goes by index
  // and asks for the size again each time.
  for (size_t i = 0; i < order.size(); i++)
    for (ARC *arc = order[i]->arcs; arc != nullptr; arc = arc->next) visit(arc->destination);
}

void write_att_state(FILE *stream, int mode, STATE *state, vantle::OpenMap<uintptr_t, int32_t> &number) {
  // This lookup and the one for the destination rely on breadth_first_order having numbered every
  // state reached; a state outside that order would give a null pointer here.
  const int32_t from = *number.find(reinterpret_cast<uintptr_t>(state));
  for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
    const int32_t to = *number.find(reinterpret_cast<uintptr_t>(arc->destination));
    fprintf(stream, "%d\t%d\t", from, to);
    const uint32_t id = arc_label(arc);
    const LABEL *label = find_label(id);
    const bool pair = label != nullptr && label->arity == 2;
    // An arc a:b from state 0 to state 1 becomes the fields 0, 1, a, b in mode 2. A single symbol
    // stands for both sides and is written twice there, once in mode 1.
    write_symbol(stream, pair ? label->tuple->ids[0] : id);
    if (mode == 2) {
      putc('\t', stream);
      write_symbol(stream, pair ? label->tuple->ids[1] : id);
    }
    putc('\n', stream);
  }
  // A state that is not final and has no arcs gets no line of its own, so it shows up just as the
  // destination of other states' arcs.
  if (final_state_p(state)) fprintf(stream, "%d\n", from);
}

// Whether an arc carries the pair of OTHER with OTHER, which the text
// cannot tell from the identity OTHER.
bool has_any_pair(NETWORK *net) {
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const LABEL *label = find_label(arc_label(arc));
      // The identity OTHER is a single symbol, not a pair, so the arity tells the two apart before
      // the ids are compared.
      if (label != nullptr && label->arity == 2 && label->tuple->ids[0] == OTHER && label->tuple->ids[1] == OTHER)
        return true;
    }
  return false;
}

// 0 when everything written to the stream reached it; else the errno of
// its failed flush, or -1 when an earlier write lost text for a cause no
// longer known.
int write_failure(FILE *stream) {
  // A missing stream counts as success, which lets the caller pass a lower symbol file that was
  // not given.
  if (stream == nullptr) return 0;
  // Cleared first, so that a flush that fails without setting errno is not reported with the cause
  // of some older error.
  errno = 0;
  if (fflush(stream) != 0) return errno != 0 ? errno : -1;
  return ferror(stream) ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Reading.

// Whole lines of any length from a stream.
class LineReader {
 public:
  // The stream is borrowed: it is read from its current position and left open for the caller.
  explicit LineReader(FILE *stream) : stream_(stream) {}
  // 1: a line is in text() (its line feed dropped); 0: end of input;
  // -1: a read error.
  int next() {
    // The buffer is used again for each line, so pointers from text() and the fields split out of
    // it last only until the next call; names that must live longer are copied.
    line_.clear();
    int c = EOF;
    bool any = false;
    while ((c = getc(stream_)) != EOF) {
      // Tells an empty line, which returns 1, from the end of input, which returns 0. A last line
      // without a line feed is still delivered.
      any = true;
      if (c == '\n') break;
      line_.push(static_cast<char>(c));
    }
    // A read error wins over the characters already collected, so a line cut short is not passed
    // on as a whole one.
    if (c == EOF && ferror(stream_)) return -1;
    if (!any) return 0;
    line_.push('\0');
    number_++;
    return 1;
  }
  char *text() { return line_.data(); }
  // Length of the line, NUL bytes included, terminator not.
  size_t length() const { return line_.size() - 1; }
  int number() const { return number_; }

 private:
  FILE *stream_;
  vantle::PodArray<char> line_{kTag};
  int number_ = 0;
};

// Carriage return is included, so lines ending in CR LF split like those ending in LF. A blank
// separates too, which is why the writer puts a blank inside a symbol as "\_".
bool separator_p(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits the line in place into at most n fields (more: -1). A NUL byte
// inside the line separates fields too, so that no field hides bytes
// behind its terminator.
int att_split_fields(char *line, size_t length, char **fields, int n) {
  // Runs of separators count as one, so there are no empty fields. The last field ends at the
  // terminator that LineReader puts after the line.
  int count = 0;
  size_t i = 0;
  while (i < length) {
    while (i < length && (separator_p(line[i]) || line[i] == '\0')) line[i++] = '\0';
    if (i >= length) break;
    // Tested when a further field begins, so separators trailing after the n-th field do no harm.
    if (count == n) return -1;
    fields[count++] = line + i;
    while (i < length && !separator_p(line[i]) && line[i] != '\0') i++;
  }
  return count;
}

// A base-10 number in the range [low, kLargestNumber]: digits, optionally
// after '-'. Overflow and anything else fail.
bool parse_number(const char *text, int64_t low, int64_t *value) {
  const char *p = text;
  const bool negative = *p == '-';
  if (negative) p++;
  // Refuses an empty text and a lone minus sign; a leading plus sign fails in the digit test
  // below.
  if (*p == '\0') return false;
  int64_t n = 0;
  for (; *p != '\0'; p++) {
    if (*p < '0' || *p > '9') return false;
    n = n * 10 + (*p - '0');
    // Lets 2147483648 through, because "-2147483648" needs that magnitude before its sign is
    // applied; without the sign the range test below refuses it. Checking after each digit stops
    // long inputs before they overflow.
    if (n > kLargestNumber + 1) return false;
  }
  if (negative) n = -n;
  if (n < low || n > kLargestNumber) return false;
  *value = n;
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code of "\uXXXX" at p (exactly four hexadecimal digits), or -1.
int32_t escaped_code_at(const char *p) {
  if (p[0] != '\\' || p[1] != 'u') return -1;
  int32_t code = 0;
  for (int i = 2; i < 6; i++) {
    // A text that ends early gives -1 at its terminator, so the loop stops before reading beyond
    // the string.
    const int digit = hex_value(p[i]);
    if (digit < 0) return -1;
    code = code * 16 + digit;
  }
  return code;
}

// Whether p holds "\UXXXXXXXX" (exactly eight hexadecimal digits); its
// code into *code.
bool long_escape_at(const char *p, FAT_CHAR *code) {
  if (p[0] != '\\' || p[1] != 'U') return false;
  FAT_CHAR value = 0;
  for (int i = 2; i < 10; i++) {
    const int digit = hex_value(p[i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<FAT_CHAR>(digit);
  }
  *code = value;
  return true;
}

// The code points of an escaped symbol text (see att_unescape_string).
void unescape(const char *text, vantle::PodArray<FAT_CHAR> &out) {
  const size_t length = strlen(text);
  // Each step below consumes at least one byte for each code it adds, so this is enough for all
  // codes and the terminating 0 the callers append.
  out.reserve(length + 1);
  const bool utf8 = fsm_context.in_encoding == CHAR_ENC_UTF_8;
  const unsigned char *end = reinterpret_cast<const unsigned char *>(text) + length;
  const char *p = text;
  while (*p != '\0') {
    if (*p == '\\') {
      const char next = p[1];
      static constexpr char kLetters[] = "\\_nrtv";
      static constexpr FAT_CHAR kCodes[] = {'\\', ' ', '\n', '\r', '\t', '\v'};
      // strchr also finds the terminator of kLetters, so a backslash at the very end of the text
      // must be kept out; it would give index 6, one past the last of the six codes.
      const char *simple = next != '\0' ? strchr(kLetters, next) : nullptr;
      if (simple != nullptr) {
        out.push(kCodes[simple - kLetters]);
        p += 2;
        continue;
      }
      FAT_CHAR long_code = 0;
      // The eight-digit form gives its code as it stands and is not joined with a neighbour, so a
      // lone surrogate survives writing and reading.
      if (long_escape_at(p, &long_code)) {
        out.push(long_code);
        p += 10;
        continue;
      }
      int32_t code = escaped_code_at(p);
      if (code >= 0) {
        p += 6;
        if (code >= 0xd800 && code <= 0xdbff) {
          const int32_t low = escaped_code_at(p);
          // Without a low surrogate right after it the high one is kept alone, and p stays put so
          // that the next escape is read for itself.
          if (low >= 0xdc00 && low <= 0xdfff) {
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            p += 6;
          }
        }
        out.push(static_cast<FAT_CHAR>(code));
        continue;
      }
      // A backslash that begins no known escape stands for itself, and the next character is read
      // normally: "\q" gives the two codes of '\' and 'q'.
      out.push('\\');
      p++;
      continue;
    }
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(p);
    FAT_CHAR code;
    if (utf8 && *cursor >= 0x80 && utf8_decode_char(&cursor, end, &code, 0) == UTF8_OK) {
      out.push(code);
      p = reinterpret_cast<const char *>(cursor);
      continue;
    }
    // Outside UTF-8, or where decoding fails, a byte is its own code. The cast keeps bytes from
    // 0x80 up from turning negative: byte 0xe9 gives code 0xe9.
    out.push(static_cast<unsigned char>(*p));
    p++;
  }
}

// Reads the EPSILON name of a label map into *name (null when no line is
// numbered 0). 0, or -1 after an error.
int read_epsilon_name(FILE *stream, char **name) {
  *name = nullptr;
  LineReader reader(stream);
  char *fields[2];
  int status;
  while ((status = reader.next()) == 1) {
    const int count = att_split_fields(reader.text(), reader.length(), fields, 2);
    if (count == 0) continue;
    if (count != 2) {
      report_error("Parse error in AT&T-format label map at line %d", reader.number());
      break;
    }
    int64_t number;
    // Negative numbers are accepted in a label map, with the exception of -1.
    if (!parse_number(fields[1], -kLargestNumber - 1, &number) || number == -1) {
      report_error("Parse error in AT&T-format label map at line %d: Can't parse \"%s\" as integer.",
                   reader.number(), fields[1]);
      break;
    }
    // The first line numbered 0 gives the name. Reading goes on to the end all the same, so an
    // error further down still fails the map.
    if (number == 0 && *name == nullptr) *name = vantle_strdup(fields[0], kTag);
  }
  if (status == -1) report_error("Error when reading AT&T-format label map: %s", strerror(errno));
  // A break out of the loop leaves status at 1 and a read error leaves -1, so this one test covers
  // both; 0 means that the end was reached.
  if (status != 0) {
    vantle_free(*name);
    *name = nullptr;
    return -1;
  }
  return 0;
}

// Entries are copied as plain data, so the name pointer must have just one surviving holder when
// the StateNames destructor frees the names.
struct StateName {
  int64_t number;    // the state number
  int64_t sequence;  // line order, so that a later line for a number wins
  char *name;        // vantle_malloc copy
};

// The state names of a state-name map, sorted by name, then number.
class StateNames {
 public:
  ~StateNames() {
    // Also serves a read that returned early: the entries gathered up to then are freed here.
    for (StateName &entry : entries_) vantle_free(entry.name);
  }
  // 0, or -1 after an error.
  int read(FILE *stream) {
    LineReader reader(stream);
    char *fields[2];
    int status;
    while ((status = reader.next()) == 1) {
      const int count = att_split_fields(reader.text(), reader.length(), fields, 2);
      if (count == 0) continue;
      if (count != 2) {
        report_error("Parse error in state name map of AT&T-format text file, line %d.", reader.number());
        return -1;
      }
      int64_t number;
      if (!parse_number(fields[1], 0, &number)) {
        report_error("Parse error in state name map of AT&T-format text file: Can't parse \"%s\" as an integer.",
                     fields[1]);
        return -1;
      }
      // std::sort may reorder equal elements, so the position in the file is stored to settle
      // which of two lines for one number came later.
      entries_.push({number, static_cast<int64_t>(entries_.size()), vantle_strdup(fields[0], kTag)});
    }
    if (status == -1) {
      report_error("Error when reading from state map of AT&T-format text file: %s", strerror(errno));
      return -1;
    }
    // A number named again takes its latest name.
    std::sort(entries_.begin(), entries_.end(), [](const StateName &a, const StateName &b) {
      return a.number != b.number ? a.number < b.number : a.sequence < b.sequence;
    });
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); i++) {
      // Within a run of equal numbers just the last entry stays. After the lines "a 5" and "b 5"
      // state 5 is called b, and a is no longer known.
      if (i + 1 < entries_.size() && entries_[i + 1].number == entries_[i].number) {
        vantle_free(entries_[i].name);
        continue;
      }
      entries_[kept++] = entries_[i];
    }
    // Entries past kept still hold pointers that were moved forward or freed; cutting them off
    // keeps the destructor from freeing a name twice.
    entries_.resize(kept);
    std::sort(entries_.begin(), entries_.end(), [](const StateName &a, const StateName &b) {
      const int order = strcmp(a.name, b.name);
      return order != 0 ? order < 0 : a.number < b.number;
    });
    return 0;
  }
  // The lowest number named so, or -1.
  int64_t find(const char *name) const {
    // Needs the order by name that a successful read() leaves. lower_bound stops at the first of
    // several equal names, which is the one with the lowest number.
    const StateName *end = entries_.end();
    const StateName *at = std::lower_bound(entries_.begin(), end, name,
                                           [](const StateName &a, const char *key) { return strcmp(a.name, key) < 0; });
    return at != end && strcmp(at->name, name) == 0 ? at->number : -1;
  }

 private:
  vantle::PodArray<StateName> entries_{kTag};
};

// The work state of one read.
struct AttReader {
  // Belongs to the read until network_from_ATT_file returns it or frees it after an error.
  NETWORK *net;
  int arity;
  // Both names are borrowed from network_from_ATT_file, which keeps them until the read is over.
  const char *epsilon_upper;  // EPSILON's name in the text, or null
  const char *epsilon_lower;
  const StateNames *names;    // null without a state-name map
  vantle::OpenMap<int64_t, STATE *> states{kTag};
  int line = 0;
  vantle::ArcIndex arcs{};  // the lists the reader adds to
};

STATE *att_state_by_name(AttReader &reader, const char *text) {
  int64_t number;
  // With a state-name map the text is looked up as a name even when it consists of digits; there
  // is no falling back to numbers.
  if (reader.names != nullptr) {
    number = reader.names->find(text);
    if (number < 0) {
      report_error("There was no entry for a state named \"%s\" in the state name table.", text);
      return nullptr;
    }
  } else if (!parse_number(text, 0, &number)) {
    report_error(
        "Invalid state number in AT&T-format text file: \"%s\". If you meant this to be interpreted as a state "
        "label, provide a state label file please.",
        text);
    return nullptr;
  }
  if (STATE **known = reader.states.find(number)) return *known;
  STATE *state = add_state_to_net(reader.net);
  if (state == nullptr) return nullptr;
  reader.states.insert(number, state);
  // The first state mentioned becomes the start state, so the order in which states are looked up
  // matters.
  if (reader.net->start == nullptr) reader.net->start = state;
  return state;
}

uint32_t att_label_id(const AttReader &reader, const char *epsilon_name, const char *text) {
  // The comparison uses the text as it stands, before escapes are resolved, so the label map and
  // the arc lines must spell EPSILON alike. Without a name from the map no text matches here.
  if (epsilon_name != nullptr && strcmp(text, epsilon_name) == 0) return EPSILON;
  if (strcmp(text, kOtherName) == 0) return OTHER;
  vantle::PodArray<FAT_CHAR> name{kTag};
  unescape(text, name);
  // A name cannot hold "\u0000": it would end there and lose the rest.
  for (FAT_CHAR code : name)
    if (code == 0) {
      report_error("Parse error in AT&T-format text file, line %d.", reader.line);
      return NO_LABEL;
    }
  name.push(0);
  uint32_t id = NO_LABEL;
  if (intern_symbol(&id, name.data()) != 0) id = NO_LABEL;
  return id;
}

// One line of the text: 0, or -1 after an error.
int read_att_line(AttReader &reader, char *line, size_t length) {
  char *fields[5];
  // Five slots, one more than the longest valid line, let a weight get a message of its own; six
  // or more fields give -1 and the general parse error.
  const int count = att_split_fields(line, length, fields, 5);
  switch (count) {
    case 0:
      return 0;
    case 1: {
      STATE *state = att_state_by_name(reader, fields[0]);
      if (state == nullptr) return -1;
      // A line with a state alone marks it final and creates it if it is new, so a text holding
      // just "0" is a single final start state.
      state->flags |= STATE_FINAL;
      return 0;
    }
    case 2:
      report_error(
          "State in AT&T-format text file at line %d seems to have a weight attached; weights are not supported "
          "in VANTLE at this time.",
          reader.line);
      return -1;
    case 3:
      if (reader.arity == 2) {
        report_error("File is supposed to be transducer, but found arc with only one label at line %d.", reader.line);
        return -1;
      }
      break;
    case 4:
      // In a one-sided text the fourth field can only follow the one label, hence the message
      // about a weight.
      if (reader.arity != 2) {
        report_error("Arc at line %d has a weight attached. Weights are not supported in VANTLE at this time.",
                     reader.line);
        return -1;
      }
      break;
    case 5:
      if (reader.arity == 2)
        report_error(
            "Arc in AT&T-format text file at line %d seems to have a weight attached; weights are not supported "
            "in VANTLE at this time.",
            reader.line);
      else
        report_error("File is supposed to be a one-sided machine, but found arc with two labels at line %d.",
                     reader.line);
      return -1;
    default:
      report_error("Parse error in AT&T-format text file, line %d.", reader.line);
      return -1;
  }
  // The source is looked up before the destination, so that on the first arc line the source
  // becomes the start state.
  STATE *from = att_state_by_name(reader, fields[0]);
  if (from == nullptr) return -1;
  STATE *to = att_state_by_name(reader, fields[1]);
  if (to == nullptr) return -1;
  uint32_t label = att_label_id(reader, reader.epsilon_upper, fields[2]);
  if (label == NO_LABEL) return -1;
  if (count == 4) {
    // The lower side has its own map, so EPSILON may be spelled differently on the two sides.
    const uint32_t lower = att_label_id(reader, reader.epsilon_lower, fields[3]);
    if (lower == NO_LABEL) return -1;
    // OTHER on both sides is the identity OTHER, which the writer puts so.
    if (label != OTHER || lower != OTHER) label = label_pair_id(label, lower);
    if (label == NO_LABEL) return -1;
  }
  // A loop on EPSILON means nothing and a repeated arc is there already:
  // add_arc_to_state leaves both out.
  if (label == EPSILON && from == to) return 0;
  add_arc_to_state_indexed(reader.arcs.get(), reader.net, from, label, to);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

void att_escape_char(FILE *stream, FAT_CHAR code) {
  // These characters would split a field or a line, or begin an escape. Their letters must match
  // kLetters and kCodes in unescape.
  switch (code) {
    case '\t': fputs("\\t", stream); return;
    case '\n': fputs("\\n", stream); return;
    case '\v': fputs("\\v", stream); return;
    case '\r': fputs("\\r", stream); return;
    case ' ': fputs("\\_", stream); return;
    case '\\': fputs("\\\\", stream); return;
    default: break;
  }
  if (code > 0x20 && code < 0x7f) {
    putc(static_cast<int>(code), stream);
  } else if (code > 0xffff && code <= 0x10ffff) {
    // Splits the code into a surrogate pair. For 0x10ffff the offset is 0xfffff, whose upper ten
    // bits give 0xdbff and lower ten 0xdfff.
    const FAT_CHAR offset = code - 0x10000;
    fprintf(stream, "\\u%04x\\u%04x", static_cast<unsigned>(0xd800 + (offset >> 10)),
            static_cast<unsigned>(0xdc00 + (offset & 0x3ff)));
  } else if ((code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) {
    // A surrogate alone (two in a row would read back as one pair) or a
    // code beyond Unicode: the eight-digit form, which the reader never
    // pairs.
    fprintf(stream, "\\U%08x", static_cast<unsigned>(code));
  } else {
    fprintf(stream, "\\u%04x", static_cast<unsigned>(code));
  }
}

int write_att_symbol_map(const ALPH *alph, FILE *stream) {
  // Number 0 is what read_epsilon_name looks for when the map is read back. The two fixed lines
  // take 0 and 1, so the other symbols are numbered from 2.
  fprintf(stream, "%s\t0\n%s\t1\n", kEpsilonName, kOtherName);
  vantle::PodArray<uint32_t> ids{kTag};
  ascending_ids(alph, ids);
  int number = 2;
  for (uint32_t id : ids) {
    if (id == EPSILON || id == OTHER) continue;
    write_symbol(stream, id);
    fprintf(stream, "\t%d\n", number++);
  }
  // The result does not tell of write errors; network_to_ATT_file finds those with write_failure
  // at the end.
  return 0;
}

int network_to_ATT_file(NETWORK *net, FILE *text, FILE *symbols_upper, FILE *symbols_lower) {
  if (net == nullptr || text == nullptr || symbols_upper == nullptr) {
    report_error("Unexpected NULL pointer in network_to_ATT_file.");
    return -1;
  }
  // A vectorized state holds its ARC_VECTOR in the arcs field, so the arc walks below would
  // misread it.
  if (net->flags & (NET_COMPACTED | NET_HAS_ARC_VECTORS | NET_VIRTUAL)) {
    report_error("network_to_ATT_file: Cannot write a vectorized, compacted or virtual net.");
    return -1;
  }
  vantle::LabelMapScope scope(net);
  if (symbols_lower == nullptr && net->arity == 2) {
    report_error(
        "Network to be written in AT&T-format is a transducer, but only one symbol map file was provided.");
    return -1;
  }
  NETWORK *copy = nullptr;
  if ((net->flags & (NET_UPPER_HAS_FLAGS | NET_LOWER_HAS_FLAGS)) != 0 || sigma_has_flags_p(net)) {
    report_warning("Network contains flags. A copy of network without flags will be written to the file.");
    copy = eliminate_flags(net, 1, 0, 0);
    // If the result were the network itself, the free_network below would release the caller's own
    // net.
    if (copy == nullptr || copy == net) return -1;
  }
  NETWORK *source = copy != nullptr ? copy : net;
  if (source->arity == 2 && has_any_pair(source))
    report_warning(
        "Network contains the pair ?:? (OTHER on both sides), which is written as OTHER and reads back as the "
        "identity ?.");
  int mode = 1;
  // The number of maps decides the layout, not the arity: a one-sided network given two maps is
  // written with both label columns.
  if (symbols_lower != nullptr) {
    mode = 2;
    ALPH *upper = side_sigma(source, UPPER);
    ALPH *lower = side_sigma(source, LOWER);
    write_att_symbol_map(upper, symbols_upper);
    write_att_symbol_map(lower, symbols_lower);
    free_alph(upper);
    free_alph(lower);
  } else {
    // This alphabet is not freed here, unlike the two obtained from side_sigma above.
    write_att_symbol_map(sigma(source), symbols_upper);
  }
  vantle::PodArray<STATE *> order{kTag};
  vantle::OpenMap<uintptr_t, int32_t> number{kTag};
  // All numbers are given before the first line is written, because an arc may lead to a state
  // that comes later in the order.
  breadth_first_order(source, order, number);
  for (STATE *state : order) write_att_state(text, mode, state, number);
  // The order list points to states of the copy, so the copy must last until the text is written.
  if (copy != nullptr) free_network(copy);
  // The first failure is kept. A positive value is an errno that strerror can explain, and -1
  // means the cause is no longer known.
  int failure = write_failure(text);
  if (failure == 0) failure = write_failure(symbols_upper);
  if (failure == 0) failure = write_failure(symbols_lower);
  if (failure != 0) {
    if (failure > 0) {
      report_error("Error when writing AT&T-format file: %s", strerror(failure));
    } else {
      report_error("Error when writing AT&T-format file.");
    }
    return -1;
  }
  return 0;
}

// The caller owns the name returned. Null stands both for a map without a line numbered 0 and for
// an error, which has been reported.
char *read_att_epsilon_name(FILE *stream) {
  if (stream == nullptr) return nullptr;
  char *name = nullptr;
  read_epsilon_name(stream, &name);
  return name;
}

FAT_STRING att_unescape_string(const char *text) {
  vantle::PodArray<FAT_CHAR> out{kTag};
  unescape(text, out);
  out.push(0);
  // Sized by the number of codes with the terminator; the caller owns the copy, as out goes away
  // on return.
  FAT_STRING result = static_cast<FAT_STRING>(vantle_malloc(out.size() * sizeof(FAT_CHAR), kTag));
  memcpy(result, out.data(), out.size() * sizeof(FAT_CHAR));
  return result;
}

NETWORK *network_from_ATT_file(FILE *text, int arity, FILE *labels_upper, FILE *labels_lower, FILE *state_names) {
  if (arity == 1) {
    if (labels_upper == nullptr) {
      report_error(
          "A label map must be provided to AT&T-format text input functions so that EPSILON can be correctly "
          "identified.");
      return nullptr;
    }
    if (labels_lower != nullptr) {
      report_error("Two label maps were provided to network_from_ATT_file even though arity was only 1.");
      return nullptr;
    }
  } else if (arity == 2) {
    if (labels_upper == nullptr || labels_lower == nullptr) {
      report_error(
          "Two label maps must be provided to AT&T-format text input functions when operating in transducer mode "
          "so that EPSILON can be correctly identified.");
      return nullptr;
    }
  } else {
    report_error("'arity' parameter must be 1 or 2.");
    return nullptr;
  }
  if (text == nullptr) {
    report_error("Unexpected NULL pointer in network_from_ATT_file.");
    return nullptr;
  }
  char *epsilon_upper = nullptr;
  char *epsilon_lower = nullptr;
  // Holds the addresses of the two pointers because both are still null at this point; whatever
  // they hold later is freed on each way out.
  struct Names {
    char **a, **b;
    ~Names() {
      vantle_free(*a);
      vantle_free(*b);
    }
  } names_guard{&epsilon_upper, &epsilon_lower};
  // The maps are read before the text, since the first arc line already needs to know how EPSILON
  // is spelled.
  if (read_epsilon_name(labels_upper, &epsilon_upper) != 0) return nullptr;
  if (labels_lower != nullptr && read_epsilon_name(labels_lower, &epsilon_lower) != 0) return nullptr;
  StateNames names;
  if (state_names != nullptr && names.read(state_names) != 0) return nullptr;

  AttReader reader{make_network(), arity, epsilon_upper, arity == 2 ? epsilon_lower : epsilon_upper,
                   state_names != nullptr ? &names : nullptr};
  LineReader lines(text);
  int status;
  while ((status = lines.next()) == 1) {
    reader.line = lines.number();
    if (read_att_line(reader, lines.text(), lines.length()) != 0) break;
  }
  if (status == -1) report_error("Error when reading from AT&T-format text file: %s", strerror(errno));
  // As in read_epsilon_name, a line that failed leaves status at 1 and a read error -1. Either way
  // the partly built network is given up whole.
  if (status != 0) {
    free_network(reader.net);
    return nullptr;
  }
  NETWORK *net = reader.net;
  // No line named a state, as in an empty text, so the result is the network of null_fsm and not
  // an error.
  if (net->start == nullptr) {
    free_network(net);
    return null_fsm();
  }
  // A text without arcs, such as one that just marks a final state, may leave no alphabets behind;
  // empty ones are made so that the result has both.
  if (net->labels == nullptr) net->labels = make_alph(ALPH_LABEL_FORM, 0);
  if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
  update_net_arity(net);
  return net;
}
