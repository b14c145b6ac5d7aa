// dovric's path matcher, lookup and lookdown, and check-all.
#include "tools/lexicon/dovric_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "calculus/match_rule.h"
#include "calculus/reverse.h"
#include "core/alph.h"
#include "core/char_print.h"
#include "core/compact_net.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/network.h"
#include "core/order.h"
#include "core/output_buffer.h"
#include "core/parse_table.h"
#include "core/traversal.h"
#include "formats/text_input.h"
#include "lib/program/output_check.h"
#include "tools/lexicon/dovric.h"
#include "lib/shell/tool_shell.h"

namespace {

// The matcher's and check-all's memory, in dovric's record.
DOVRIC_MATCH_MEMORY &memory() { return dovric_state.match; }

// Labels below match_count take their input side from the table that prepare_search picked for
// that side; a label beyond the table is worked out by upper_id or lower_id. Valid only after
// prepare_search has run.
uint32_t input_side_id(uint32_t label) {
  const MATCH_SEARCH &search = memory().search;
  if (label < search.match_count) return search.match[label];
  return search.input_side == UPPER ? upper_id(label) : lower_id(label);
}

uint32_t output_side_id(uint32_t label) {
  return memory().search.output_side == UPPER ? upper_id(label) : lower_id(label);
}

// Returns null for an ordinary symbol and also for an id outside the label map, so callers can
// pass ids without a range test of their own.
const FLAG_DIACR *flag_of(uint32_t id) {
  if (LABEL_MAP == nullptr || id >= LABEL_MAP->count) return nullptr;
  const LABEL *label = id_to_label(id);
  return label != nullptr ? label->flag : nullptr;
}

// An attribute outside the register reads as 0, and set_flag_slot ignores the same attributes, so
// a save followed by a put-back does nothing for them.
uint32_t flag_slot(const FLAG_REGISTER *reg, int32_t attribute) {
  return attribute >= 0 && attribute < reg->len && reg->items != nullptr ? reg->items[attribute] : 0;
}

void set_flag_slot(FLAG_REGISTER *reg, int32_t attribute, uint32_t value) {
  if (attribute >= 0 && attribute < reg->len && reg->items != nullptr) reg->items[attribute] = value;
}

// Whether the list flag x lets the input symbol s through: L when s is a
// member of the list, X when it is not. A flag naming no list with members
// matches nothing.
bool list_flag_matches(const FLAG_DIACR *flag, uint32_t s) {
  // A list flag keeps in its value field the label id of the list, not a feature value as stored
  // in a register slot.
  const uint32_t target = static_cast<uint32_t>(flag->value);
  if (LABEL_MAP == nullptr || target >= LABEL_MAP->count) return false;
  const LABEL *list = id_to_label(target);
  if (list == nullptr || list->type != LABEL_LIST || list->list == nullptr) return false;
  const bool member = sigma_member(list->list, s) != 0;
  return flag->action == FLAG_LIST ? member : !member;
}

// How an arc's label meets the input. kind says which rules apply: the
// standard matcher (flags obeyed, list flags), the generic compacted one
// (flags obeyed, no list flags, OTHER only for a non-zero symbol) or the
// fixed layouts (flags are ordinary symbols).
enum MatchRules { kStandardRules, kCompactedRules, kFixedRules };

// The defaults describe a refused arc, so match_arc can return the record as it stands wherever a
// test fails. When attribute is not -1, the caller must write saved back to that slot before it
// tries another arc.
struct ArcMatch {
  bool taken = false;
  int consumed = 0;                // input symbols the arc reads
  uint32_t recorded = 0;           // what goes into the path
  int32_t attribute = -1;          // the flag slot changed, -1 none
  uint32_t saved = 0;              // its value before
};

// The tests run from the most specific to the most general: epsilon, the arc's own symbol, flags,
// then OTHER. At the end of the input s is NO_LABEL, and only arcs that consume nothing can still
// be taken. A taken arc may already have changed a flag slot by the time the function returns.
ArcMatch match_arc(uint32_t label, uint32_t s, MatchRules rules) {
  ArcMatch m;
  const uint32_t x = input_side_id(label);
  const bool at_end = s == NO_LABEL;
  if (x == EPSILON || x == ALTCHAIN_SYMBOL) {
    m.taken = true;
    m.recorded = label;
    return m;
  }
  // Tested before the flags, so an input symbol that is itself a flag diacritic is matched
  // literally and consumed, without its flag action being run.
  if (!at_end && x == s) {  // its own symbol
    m.taken = true;
    m.consumed = 1;
    m.recorded = label;
    return m;
  }
  const FLAG_DIACR *flag = rules == kFixedRules ? nullptr : flag_of(x);
  if (flag != nullptr) {
    if (flag_action_kind(flag) == FLAG_KIND_LIST) {
      if (rules == kStandardRules && !at_end && list_flag_matches(flag, s)) {
        m.taken = true;
        m.consumed = 1;
        // The input symbol is recorded instead of the flag's label, so the callback sees the
        // symbol that was read and not the list it was tested against.
        m.recorded = s;
      }
      return m;
    }
    if (flag->attribute == 0) return m;
    // The old value is read before flag_action, which may overwrite the slot. When the action
    // fails, the slot is put back here and attribute returns to -1, so the matcher has nothing
    // left to undo. With obey off, the flag is passed like an epsilon and the register is not
    // touched.
    if (memory().search.obey) {
      m.attribute = flag->attribute;
      m.saved = flag_slot(memory().search.flags, flag->attribute);
      if (!flag_action(memory().search.flags, flag, nullptr)) {
        set_flag_slot(memory().search.flags, m.attribute, m.saved);
        m.attribute = -1;
        return m;
      }
    }
    m.taken = true;
    m.recorded = label;
    return m;
  }
  // The symbols the arc reads besides its own: the unknown ones, when its
  // input side is OTHER.
  const auto known = [s] { return sigma_member(memory().search.sigma, s) != 0; };
  if (!at_end && vantle::match_reads_p(x, s, known) && (rules == kStandardRules || s != 0)) {
    m.taken = true;
    m.consumed = 1;
    // Where the label passes an unknown symbol through unchanged, the symbol itself is recorded,
    // so it can appear on the output side. Otherwise the arc's label is kept and supplies its own
    // output side.
    m.recorded = vantle::match_identity_other_p(label) ? s : label;
  }
  return m;
}

// The depth-first matcher over any storage. A Walker gives the start node,
// whether a node is final, and the arcs of a node one at a time through a
// cursor (next: 1 an arc, 0 no more, -1 the storage is corrupt).
template <typename Walker>
int match_paths_with(Walker &walker, const uint32_t *input, MatchRules rules) {
  using Node = typename Walker::Node;
  using Cursor = typename Walker::Cursor;
  // One frame per node on the current path. Frame 0 is the start node, and path_labels[i] is the
  // label taken from frame i to frame i + 1, so a path has one label fewer than there are frames.
  struct Frame {
    Node node;
    Cursor cursor;
    uint32_t input;          // position in the input
    int32_t attribute;       // flag slot to put back before the next arc, -1 none
    uint32_t saved;
  };
  vantle::PodArray<Frame> frames("match_paths");
  memory().path_labels.cover(kMatchPathLimit);
  // A match is reported on arrival, before the node's own arcs are tried, so a path comes out
  // before its extensions. The count goes up before the callback runs, which MatchSeqsAddLabel
  // relies on. The labels handed over lie in a shared buffer that later arcs overwrite, so a
  // callback must use or copy them at once.
  auto arrive = [&](Node node, uint32_t position) {
    frames.push(Frame{node, walker.first(node), position, -1, 0});
    if (input[position] == NO_LABEL && walker.final(node)) {
      memory().search.matches++;
      memory().search.callback(memory().path_labels.data(), static_cast<int>(frames.size() - 1));
    }
  };
  // Pops from the deepest frame upwards. If two frames changed the same slot, the outer one is put
  // back last and the register ends with the value it had before the search.
  auto unwind = [&]() {
    while (!frames.empty()) {
      Frame f = frames.pop();
      if (f.attribute >= 0) set_flag_slot(memory().search.flags, f.attribute, f.saved);
    }
  };
  arrive(walker.start(), 0);
  while (!frames.empty()) {
    Frame &f = frames.back();
    // Back at this frame, the subtree of its previous arc is finished. That arc's flag change must
    // be undone before a sibling is tried, or the sibling would be tested against a value set on
    // another path.
    if (f.attribute >= 0) {
      set_flag_slot(memory().search.flags, f.attribute, f.saved);
      f.attribute = -1;
    }
    uint32_t label = 0;
    Node next{};
    const int got = walker.next(f.cursor, &label, &next);
    if (got < 0) {
      unwind();
      return 1;
    }
    if (got == 0) {
      frames.pop();
      continue;
    }
    const ArcMatch m = match_arc(label, input[f.input], rules);
    if (!m.taken) continue;
    // Stored in the frame before the depth test, so that unwind also takes back the change made by
    // the arc that hits the limit.
    f.attribute = m.attribute;
    f.saved = m.saved;
    const size_t depth = frames.size() - 1;
    // The longest path that can be followed has kMatchPathLimit - 1 labels. A loop that consumes
    // no input comes back to the same node at the same input position, and this test is what ends
    // it.
    if (depth + 1 >= static_cast<size_t>(kMatchPathLimit)) {
      report_warning("Recursion exceeds limit (%d). Aborting...", kMatchPathLimit);
      unwind();
      return 1;
    }
    memory().path_labels[depth] = m.recorded;
    // Worked out before arrive pushes a new frame; f refers into the stack and must not be used
    // after that push.
    const uint32_t position = f.input + static_cast<uint32_t>(m.consumed);
    arrive(next, position);
  }
  return 0;
}

// Standard networks: arc lists.
struct ListWalker {
  using Node = STATE *;
  using Cursor = ARC *;
  STATE *start_state;
  Node start() const { return start_state; }
  static bool final(Node node) { return final_state_p(node) != 0; }
  static Cursor first(Node node) { return node->arcs; }
  static int next(Cursor &cursor, uint32_t *label, Node *destination) {
    if (cursor == nullptr) return 0;
    *label = arc_label(cursor);
    *destination = cursor->destination;
    // The cursor moves on before the matcher goes down the arc, so the frame resumes at the next
    // sibling when the search comes back to it.
    cursor = cursor->next;
    return 1;
  }
};

// Compacted networks: the library's checked decoders, so that no read
// leaves the block and a destination outside it ends the search.
struct CompactWalker {
  // Finality travels with the node because the decoder reports it with the arc that leads there;
  // for the start node it comes from start_final.
  struct Node {
    uint32_t location;
    int final;
  };
  // The position is first that of the state and, once enter_compact_state has run, that of the
  // next arc to read. The entered mark makes that step happen once per visit.
  struct Cursor {
    uint32_t position;
    int entered;
  };
  COMP_CONF *conf;
  Node start() const { return Node{conf->start, conf->start_final}; }
  static bool final(Node node) { return node.final != 0; }
  static Cursor first(Node node) { return Cursor{node.location, 0}; }
  // All frames share one conf, so its fields describe only the arc decoded last. Label and
  // destination are copied out before returning, and what a frame needs in order to resume is kept
  // in its own cursor.
  int next(Cursor &cursor, uint32_t *label, Node *destination) const {
    if (!cursor.entered) {
      cursor.entered = 1;
      // A state that cannot be entered counts as one without arcs unless conf is marked as failed;
      // only then does -1 abort the whole search.
      if (!enter_compact_state(conf, &cursor.position)) return conf->failed ? -1 : 0;
    }
    const int got = read_compact_arc(conf, &cursor.position);
    if (got <= 0) {
      // The state's arcs end at the block's end or at an index beyond the
      // label table; a further read would start the next state.
      cursor.position = conf->block_size;
      return got;
    }
    *label = compact_arc_label(conf);
    *destination = Node{conf->location, conf->destination_final};
    // Parking the position at the block's end after the last arc keeps the next call from running
    // on into the arcs of the state stored behind it.
    if (conf->last_arc) cursor.position = conf->block_size;
    return 1;
  }
};

// Expects prepare_search to have been called for the network that start belongs to: the sigma,
// flag register, callback and match table all come from the shared search record.
int match_paths(const uint32_t *input, STATE *start) {
  ListWalker walker{start};
  return match_paths_with(walker, input, kStandardRules);
}

// 0 when the search ended normally, 1 when it was aborted (the depth limit
// or a corrupt block).
int match_compacted_net(NETWORK *net, const uint32_t *input) {
  COMP_CONF &conf = memory().compact_conf;
  // The decoder's tables are made on first use and kept for later look-ups; a null state_table
  // means they do not exist yet. release_check_stores frees them.
  if (conf.state_table == nullptr) make_comp_conf(&conf);
  if (init_comp_conf_net(&conf, net) != 0) return 1;
  CompactWalker walker{&conf};
  const int code = conf.block[0];
  const MatchRules rules = code == 'c' || code == 'd' ? kFixedRules : kCompactedRules;
  const int status = match_paths_with(walker, input, rules);
  return status != 0 || conf.failed ? 1 : 0;
}

// Sets up the context for a search of net.
void prepare_search(NETWORK *net, int input_side, int output_side, PATH_CALLBACK callback) {
  // The tables are brought up to date first, because the pointer and the count taken below are
  // used for the whole search.
  update_match_tables();
  MATCH_SEARCH &search = memory().search;
  search.match = input_side == UPPER ? LABEL_MAP->upper_match : LABEL_MAP->lower_match;
  search.match_count = LABEL_MAP->matched;
  search.input_side = input_side;
  search.output_side = output_side;
  search.obey = dovric_state.switches().obey_flags;
  // A register made here stays with the network and is used again by later searches. Slot values
  // therefore outlive a search, which is why the matcher must put back every change.
  if (net->flag_register == nullptr) net->flag_register = make_flag_register();
  search.flags = net->flag_register;
  search.sigma = net->sigma;
  search.callback = callback;
  search.matches = 0;
}

// With obey off, flag diacritics are ordinary output symbols and get printed; with obey on, they
// only steer the search.
bool skipped_in_output(uint32_t id) {
  if (id == EPSILON || id == ALTCHAIN_SYMBOL) return true;
  return memory().search.obey && flag_of(id) != nullptr;
}

// The callback of lookup and lookdown: the output side of the path on one
// line; a path whose output side is empty prints nothing.
void print_path_side(const uint32_t *path, int length) {
  for (int i = 0; i < length; i++) {
    const uint32_t id = output_side_id(path[i]);
    if (!skipped_in_output(id)) symbol_out(id, 0);
  }
  if (output_buffer.length > 0) flush_word_out(stdout, 0, 72);
  end_line_out(0, stdout);
}

// ---------------------------------------------------------------------
// The sequence stores of check-all.

constexpr int64_t kRowLimit = 10000;

// Closes the row being filled when it holds anything.
void MakeSeqsNewMatch() {
  SEQ_STORE &store = *memory().filling;
  // An empty row is never stored. Rows lie end to end in labels, and ends holds the offset just
  // past each one: rows {3, 4} and {5} give labels {3, 4, 5} and ends {2, 3}.
  if (store.labels.size() == store.row_start) return;
  store.ends.push(store.labels.size());
  store.row_start = store.labels.size();
}

// The callback of CollectMatchSeqs. A row is closed when the next match arrives, so the first call
// closes nothing, and the row of the last match stays open until CollectMatchSeqs closes it.
void MatchSeqsAddLabel(const uint32_t *path, int length) {
  if (memory().search.matches > 1) MakeSeqsNewMatch();
  SEQ_STORE &store = *memory().filling;
  for (int i = 0; i < length; i++) {
    const uint32_t id = output_side_id(path[i]);
    if (id == EPSILON || (memory().search.obey && flag_of(id) != nullptr)) continue;
    // Labels past the limit are dropped, each with a warning, and the row is kept in its shortened
    // form.
    if (static_cast<int64_t>(store.labels.size() - store.row_start) >= kRowLimit) {
      report_warning("MatchSeqsAddLabel: Internal: MatchWord type too small: %d.", static_cast<int>(kRowLimit));
      continue;
    }
    store.labels.push(id);
  }
}

// Ids beyond the end of the set are not ignored, so the comparison also works before
// SetIgnoreLabels has sized it.
bool ignored(uint32_t id) { return id < memory().ignore_set.size() && memory().ignore_set[id] != 0; }

// Rows compared label by label, ignored labels skipped in both; the end of
// a row sorts after every label.
int compare_seqs(const uint32_t *a, int64_t a_length, const uint32_t *b, int64_t b_length) {
  int64_t i = 0, j = 0;
  for (;;) {
    while (i < a_length && ignored(a[i])) i++;
    while (j < b_length && ignored(b[j])) j++;
    // The end marker is one more than the largest 32-bit label, hence the 64-bit variables. For
    // {7, 9} against {7}, the second step compares 9 with 0x100000000 and returns -1, so the
    // longer row sorts first; if 9 is ignored, both rows end together and are equal.
    const uint64_t x = i < a_length ? a[i] : 0x100000000ull;
    const uint64_t y = j < b_length ? b[j] : 0x100000000ull;
    if (x != y) return x < y ? -1 : 1;
    if (i >= a_length) return 0;
    i++;
    j++;
  }
}

// Sorts the rows of a store.
void sort_seqs(SEQ_STORE &store) {
  // The row being filled must be closed before sorting, since the store is rebuilt from its
  // finished rows. Row indices are sorted first, then the labels are copied in that order into new
  // arrays; pointers got from store.row earlier must not be used afterwards.
  const int64_t n = store.count();
  vantle::PodArray<int64_t> order(static_cast<size_t>(n), "sort_seqs");
  for (int64_t i = 0; i < n; i++) order[static_cast<size_t>(i)] = i;
  // Rows that differ only in ignored labels compare as equal, and the stable sort leaves them in
  // the order in which they were found.
  std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) {
    int64_t la, lb;
    const uint32_t *ra = store.row(a, &la);
    const uint32_t *rb = store.row(b, &lb);
    return compare_seqs(ra, la, rb, lb) < 0;
  });
  vantle::PodArray<uint32_t> labels("sort_seqs");
  vantle::PodArray<size_t> ends("sort_seqs");
  for (int64_t i : order) {
    int64_t length;
    const uint32_t *row = store.row(i, &length);
    for (int64_t k = 0; k < length; k++) labels.push(row[k]);
    ends.push(labels.size());
  }
  store.labels.swap(labels);
  store.ends.swap(ends);
  store.row_start = store.labels.size();
}

// All rows equal: one row stands for them.
void collapse_equal_seqs(SEQ_STORE &store) {
  const int64_t n = store.count();
  if (n <= 1) return;
  // A single differing pair leaves the store as it is, duplicates included: {a, a, a} shrinks to
  // one row, while {a, a, b} keeps three. That is enough for report_word, which asks whether more
  // than one row is left.
  for (int64_t i = 1; i < n; i++) {
    int64_t la, lb;
    const uint32_t *a = store.row(i - 1, &la);
    const uint32_t *b = store.row(i, &lb);
    if (compare_seqs(a, la, b, lb) != 0) return;
  }
  store.ends.resize(1);
  store.labels.resize(store.ends[0]);
  store.row_start = store.labels.size();
}

// ---------------------------------------------------------------------
// check-all's report.

struct Report {
  FILE *out;
  int64_t column = 0;
  // Writes nothing when the column is already at or past the target, so a long entry pushes the
  // rest of its line to the right without being cut.
  void pad(int64_t to) {
    while (column < to) {
      fputc(' ', out);
      column++;
    }
  }
  void newline() {
    fputc('\n', out);
    column = 0;
  }
  // A newline inside s is counted as a character like the others, so after such a text the caller
  // has to set column back to 0 itself.
  void text(const char *s) {
    fputs(s, out);
    column += static_cast<int64_t>(strlen(s));
  }
  // Symbol names without separators; a tuple as "<TUPLE>".
  int64_t labels(const uint32_t *seq, int64_t length) {
    int64_t width = 0;
    const bool utf8 = fsm_context.out_encoding == CHAR_ENC_UTF_8;
    for (int64_t i = 0; i < length; i++) {
      const LABEL *label = seq[i] < LABEL_MAP->count ? id_to_label(seq[i]) : nullptr;
      if (label == nullptr) continue;
      if (label->arity != 1) {
        fputs("<TUPLE>", out);
        width += 7;
        continue;
      }
      if (utf8) print_fat_string_utf8(out, label->name);
      else print_fat_string(out, label->name);
      width += static_cast<int64_t>(fat_esc_length(label->name));
    }
    column += width;
    return width;
  }
};

// Each word adds to exactly one of singles, multiples and failures, so these three sum to words.
// outputs adds up the paths found for all words, and infinite is set once the walk has cut a loop.
struct Tally {
  int64_t words = 0, singles = 0, multiples = 0, failures = 0, outputs = 0;
  bool infinite = false;
};

// The matcher's list walker and check_all follow plain arc lists, so one vectorized or virtual
// state is enough to refuse the network, even when the flags of the network itself show nothing.
bool network_searchable(const NETWORK *net) {
  if (net->flags & (NET_COMPACTED | NET_HAS_ARC_VECTORS)) return false;
  for (const STATE *s = net->states; s != nullptr; s = s->next)
    if (s->flags & (STATE_VECTORIZED | STATE_VIRTUAL)) return false;
  return true;
}

// Looks the word up from the upper to the lower side, leaving its surface forms in store 0. With
// the ambiguities switch on, each form is then looked up in the other direction into store 1. The
// word must end with NO_LABEL at index length.
void report_word(Report &report, Tally &tally, const uint32_t *word, int64_t length, int64_t width_limit) {
  const DOVRIC_SWITCHES &sw = dovric_state.switches();
  NETWORK *result = dovric_state.result.net;
  if (sw.verbose && report.out == stdout && tally.words % 100 == 0) {
    fprintf(report.out, "%lld\r", static_cast<long long>(tally.words));
    flush_output(report.out);
  }
  tally.words++;
  // n counts paths, not rows: a path with an empty output is counted but leaves no row, so
  // forms.count() can be smaller than n.
  const int64_t n = CollectMatchSeqs(result, word, 0, 1, 0);
  tally.outputs += n;
  if (n == 0) tally.failures++;
  else if (n == 1) tally.singles++;
  else tally.multiples++;
  report.column = 0;
  if (n == 0 && sw.failures) {
    const int64_t w = report.labels(word, length);
    // With a limit of 12, a word 5 columns wide has its asterisks starting at column 12, while a
    // word 12 or more wide stands alone on its line and the asterisks follow at column 20 of the
    // next.
    if (w >= width_limit) {
      report.newline();
      report.pad(20);
    } else {
      report.pad(width_limit);
    }
    report.text("****************\n");
    report.column = 0;
    return;
  }
  // A word picked by singles or duplicates has all its forms listed. With ambiguities alone, the
  // forms must still be tested one by one, and just those that lead back to several lexical forms
  // are printed.
  const bool shown = (sw.singles && n == 1) || (sw.duplicates && n > 1);
  if (!shown && (!sw.ambiguities || n == 0)) return;
  vantle::PodArray<uint32_t> &surface = memory().surface;
  const SEQ_STORE &forms = memory().stores[0];
  SEQ_STORE &lexical = memory().stores[1];
  bool first = true;
  bool any_ambiguous = false;
  int64_t align = 0;
  for (int64_t r = 0; r < forms.count(); r++) {
    int64_t length_r;
    const uint32_t *row = forms.row(r, &length_r);
    bool ambiguous = false;
    if (sw.ambiguities) {
      // The form is copied because the matcher needs a sequence ending in NO_LABEL, and rows in a
      // store have no terminator. The copy also keeps the input apart from the stores during the
      // search.
      surface.clear();
      for (int64_t k = 0; k < length_r; k++) surface.push(row[k]);
      surface.push(NO_LABEL);
      CollectMatchSeqs(result, surface.data(), 1, 0, 1);
      // Several paths may spell the same lexical form. Sorting and collapsing first means that a
      // form counts as ambiguous only when at least two of its lexical forms really differ,
      // ignored labels aside.
      if (lexical.count() > 1) {
        sort_seqs(lexical);
        collapse_equal_seqs(lexical);
      }
      ambiguous = lexical.count() > 1;
      row = forms.row(r, &length_r);
    }
    if (!shown && !ambiguous) continue;
    // The source word is printed once, in front of the first form that is reported; later forms
    // start a new line and are padded to the same column.
    if (first) {
      first = false;
      const int64_t w = report.labels(word, length);
      if (w >= width_limit) {
        report.newline();
        align = 20;
      } else {
        align = width_limit;
      }
    } else {
      report.newline();
    }
    report.pad(align);
    report.labels(row, length_r);
    if (!ambiguous) continue;
    any_ambiguous = true;
    // The arrows line up two columns after the surface form: a form 5 wide printed at column 12
    // ends at column 17, so each arrow starts at column 19, the first on the form's own line.
    const int64_t c = report.column;
    for (int64_t j = 0; j < lexical.count(); j++) {
      if (j > 0) report.newline();
      report.pad(c + 2);
      report.text("-> ");
      int64_t length_j;
      const uint32_t *lex = lexical.row(j, &length_j);
      report.labels(lex, length_j);
    }
  }
  if (shown || any_ambiguous) report.newline();
  report.column = 0;
}

// The display width of check-all: the longest upper-side string plus 1,
// at most 50 (flag diacritics not counted when they are obeyed).
int64_t display_width(NETWORK *net) {
  // The client field of the states is cleared before the measurement and again after it, so that
  // no value is carried in or left behind.
  for (STATE *s = net->states; s != nullptr; s = s->next) s->client = nullptr;
  const int longest = extreme_string_size(net->start, UPPER, 0, dovric_state.switches().obey_flags, 1);
  for (STATE *s = net->states; s != nullptr; s = s->next) s->client = nullptr;
  // A longest string of 11 gives a width of 12, leaving one blank before the output column; one of
  // 80 gives 81, which is cut to 50.
  const int64_t width = static_cast<int64_t>(longest) + 1;
  return width > 50 ? 50 : width;
}

void print_report_rule(FILE *stream) {
  for (int i = 0; i < 66; i++) fputc('=', stream);
  fputc('\n', stream);
}

}  // namespace

// The order matters: prepare_search zeroes the match count, the store is emptied before the
// callback can write to it, and the last row is closed after the search. If the search aborts, the
// rows and the count gathered so far are still returned.
int64_t CollectMatchSeqs(NETWORK *net, const uint32_t *sequence, int input_side, int output_side, int store) {
  prepare_search(net, input_side, output_side, MatchSeqsAddLabel);
  memory().filling = &memory().stores[store];
  memory().filling->empty();
  match_paths(sequence, net->start);
  MakeSeqsNewMatch();
  return memory().search.matches;
}

int64_t match_seqs_count(int store) { return memory().stores[store].count(); }

// The pointer leads into the store itself and holds only until that store is filled, sorted or
// released again.
const uint32_t *match_seqs_row(int store, int64_t row, int64_t *length) {
  return memory().stores[store].row(row, length);
}

// A compacted network goes to the block decoder and skips the test for vectorized states, since
// network_searchable would refuse it for being compacted.
int lookup_string(NETWORK *net, const char *text, PARSE_TABLE *table, int input_side, int output_side) {
  const bool compacted = (net->flags & NET_COMPACTED) != 0;
  if (!compacted && !network_searchable(net)) {
    fsm_fprintf(stderr, "Sorry.  Cannot look up words in a vectorized network.\n");
    return -1;
  }
  current_parse_table = table;
  if (parse_string(text) != 0) return -1;
  // The input is copied: the search may intern nothing, but the parse
  // array belongs to every later parse.
  vantle::PodArray<uint32_t> &input = memory().input;
  input.clear();
  for (const uint32_t *p = INPUT_SEQ; *p != NO_LABEL; p++) input.push(*p);
  input.push(NO_LABEL);
  prepare_search(net, input_side, output_side, print_path_side);
  // Anything left in the output buffer would otherwise be printed in front of the first path.
  output_buffer.length = 0;
  output_buffer.column = 0;
  output_buffer.display_column = 0;
  if (compacted) match_compacted_net(net, input.data());
  else match_paths(input.data(), net->start);
  return static_cast<int>(memory().search.matches);
}

void print_check_switches(FILE *stream) {
  const DOVRIC_SWITCHES &sw = dovric_state.switches();
  const struct {
    const char *name;
    int value;
  } entries[] = {{"singles", sw.singles}, {"duplicates", sw.duplicates}, {"failures", sw.failures},
                 {"ambiguities", sw.ambiguities}};
  fputs("SWITCHES:  ", stream);
  for (size_t i = 0; i < 4; i++)
    fprintf(stream, "%s%s=%s", i > 0 ? ", " : "", entries[i].name, entries[i].value == 1 ? "ON" : "OFF");
  fputs(".\n", stream);
}

// Walks the upper side depth first with an explicit stack, keeping the current string in word and
// handing it to report_word at each final state. A visit mark of 1 means that the state lies on
// the current path, so loops are cut and the walk ends even when the language is infinite.
void check_all(FILE *stream) {
  NETWORK *source = dovric_state.source.net;
  // A source of arity 1 is walked directly, and then the reordering of arcs below changes SOURCE
  // itself. Otherwise upper_fsm supplies a separate network, which is freed at the end.
  NETWORK *net = source->arity == 1 ? source : upper_fsm(source, 1, 1);
  if (net == nullptr) return;
  reorder_arcs(net, arc_label_cmp);
  const int64_t width_limit = display_width(net);
  // The walk has a register of its own, because the look-ups made by report_word in between use
  // the one that belongs to RESULT.
  FLAG_REGISTER *reg = make_flag_register();
  const int obey = dovric_state.switches().obey_flags;
  for (STATE *s = net->states; s != nullptr; s = s->next) set_state_visit_mark(s, 0);
  net->flags |= NET_VISIT_MARKS_DIRTY;

  // One entry per step down: the state left, the word length there, its
  // next arc and the flag slot to put back on the way up.
  struct Step {
    STATE *state;
    ARC *next;
    int64_t length;
    int32_t attribute;
    uint32_t value;
  };
  vantle::PodArray<Step> steps("States to check");
  vantle::PodArray<uint32_t> word("CHECK_ALL");
  Report report{stream};
  Tally tally;
  STATE *state = net->start;
  set_state_visit_mark(state, 1);
  ARC *arc = state->arcs;
  int64_t length = 0;
  bool arrived = true;
  // A report that cannot be written ends the walk.
  bool lost = false;
  for (;;) {
    // True only after a step down. Coming back up to a final state must not report its word a
    // second time.
    if (arrived) {
      arrived = false;
      if (ferror(stream)) {
        lost = true;
        break;
      }
      if (final_state_p(state)) {
        word.cover(static_cast<size_t>(length) + 1);
        word[static_cast<size_t>(length)] = NO_LABEL;
        report_word(report, tally, word.data(), length, width_limit);
      }
    }
    if (arc == nullptr) {
      // Unmarking the state on the way out lets another path enter it again, so a state reached by
      // two routes contributes the words of both.
      set_state_visit_mark(state, 0);
      if (steps.empty()) break;
      const Step step = steps.pop();
      state = step.state;
      arc = step.next;
      length = step.length;
      // Here 0 stands for a step without a flag, unlike in the matcher's frames, where -1 does.
      if (step.attribute > 0) set_flag_slot(reg, step.attribute, step.value);
      continue;
    }
    const uint32_t s = upper_id(arc_label(arc));
    ARC *next = arc->next;
    STATE *destination = arc->destination;
    // With obey off, flag stays null and the flag diacritic becomes a letter of the word like any
    // other symbol.
    const FLAG_DIACR *flag = obey ? flag_of(s) : nullptr;
    int32_t attribute = 0;
    uint32_t value = 0;
    bool allowed = true;
    if (flag != nullptr) {
      attribute = flag->attribute;
      value = flag_slot(reg, attribute);
      allowed = flag_action(reg, flag, nullptr) != 0;
    } else if (s != EPSILON) {
      word.cover(static_cast<size_t>(length) + 1);
      word[static_cast<size_t>(length)] = s;
    }
    // Only an allowed arc back into the current path proves a loop; one blocked by its flag says
    // nothing. For a single final state with an arc to itself, the empty word is reported, the arc
    // is cut, and the summary gives 1 word, marked as infinite.
    if (!allowed || state_visit_mark(destination) == 1) {
      if (allowed) tally.infinite = true;
      if (flag != nullptr) set_flag_slot(reg, attribute, value);
      arc = next;
      continue;
    }
    steps.push(Step{state, next, length, attribute, value});
    set_state_visit_mark(destination, 1);
    state = destination;
    arc = state->arcs;
    // The symbol was written at word[length] before the step and counts from here on: with length
    // 2 it lies in word[2], length becomes 3, and a report puts NO_LABEL in word[3]. Flags and
    // epsilons add no letter.
    if (flag == nullptr && s != EPSILON) length++;
    arrived = true;
  }
  // A walk that runs to its end has unmarked each state on the way back. After a write error, the
  // states on the current path are still marked and have to be cleared here.
  if (lost)
    for (STATE *s = net->states; s != nullptr; s = s->next) set_state_visit_mark(s, 0);
  net->flags &= ~NET_VISIT_MARKS_DIRTY;
  free_alph(reg);
  if (net != source) free_network(net);
  output_buffer.length = 0;
  output_buffer.column = 0;
  output_buffer.display_column = 0;

  fprintf(stream, "\nSource word count: %lld", static_cast<long long>(tally.words));
  fputs(tally.infinite ? "  (actually, infinite)\n" : "\n", stream);
  // Only the wording depends on the switch: the middle figure is in both cases the number of words
  // with more than one path.
  fprintf(stream, dovric_state.switches().ambiguities ? "Single: %lld, Ambiguities: %lld, Failure: %lld\n"
                                                      : "Single: %lld, Multiple: %lld, Failure: %lld\n",
          static_cast<long long>(tally.singles), static_cast<long long>(tally.multiples),
          static_cast<long long>(tally.failures));
  fprintf(stream, "Output word count: %lld\n", static_cast<long long>(tally.outputs));
}

void SetIgnoreLabels(void) {
  NETWORK *result = dovric_state.result.net;
  if (result == nullptr) return;
  memory().ignore_set.clear();
  // One zeroed entry per label id, which ignored reads by index. The old set is dropped before the
  // question is asked, so breaking off the dialogue also leaves nothing ignored.
  memory().ignore_set.resize_zeroed(LABEL_MAP != nullptr ? LABEL_MAP->count : 0);
  const char *answer = shell_ask_line(stdin, "Labels to ignore (Regex): (<CR> for list)", 0);
  if (shell_answer_ended()) return;
  // An empty answer is a request for the list: it is turned into null, the labels of RESULT are
  // printed, and the question is put once more.
  if (answer != nullptr && answer[0] == '\0') answer = nullptr;
  if (answer == nullptr) {
    fsm_printf("List of labels:\n");
    const ALPH *sigma = result->sigma;
    for (int32_t id = 0; sigma != nullptr && sigma->items != nullptr && id < sigma->len; id++) {
      if (sigma->items[id] != 1) continue;
      symbol_out(upper_id(static_cast<uint32_t>(id)), 0);
      flush_word_out(stdout, 0, 72);
    }
    end_line_out(0, stdout);
    answer = shell_ask_line(stdin, "Labels to ignore (Regex): ", 0);
    if (shell_answer_ended()) return;
  }
  // No expression is accepted: every word of the answer is refused and the
  // set stays empty.
  for (const char *p = answer; p != nullptr && *p != '\0';) {
    while (*p == ' ' || *p == ',' || *p == '\n' || *p == '\t') p++;
    if (*p == '\0') break;
    while (*p != '\0' && *p != ' ' && *p != ',' && *p != '\n' && *p != '\t') p++;
    report_error("SetIgnoreLabels: Invalid REGEX value");
  }
  fsm_printf("WARNING: No labels to ignore\n");
}

void check_all_command(void) {
  NETWORK *source = dovric_state.source.net;
  NETWORK *result = dovric_state.result.net;
  if (source == nullptr || result == nullptr) {
    need_register("SOURCE and RESULT");
    return;
  }
  if (!network_searchable(source) || !network_searchable(result)) {
    fsm_fprintf(stderr, "Sorry.  check-all needs SOURCE and RESULT in standard form, not compacted or vectorized.\n");
    command_failed();
    return;
  }
  print_check_switches(stdout);
  FILE *file = query_fopen("wt", stdin);
  if (file == nullptr) return;
  // The name is copied while it is still that of the report file, because it is needed again when
  // the output is closed after the whole walk.
  vantle::PodArray<char> file_name("check-all");
  const char *asked = last_file_name();
  file_name.resize(strlen(asked) + 1);
  memcpy(file_name.data(), asked, strlen(asked) + 1);
  print_report_rule(file);
  if (dovric_state.switches().verbose) {
    const time_t now = time(nullptr);
    // asctime ends its text with a newline, so none is added here.
    fputs(asctime(localtime(&now)), file);
  }
  fprintf(file, "SOURCE: %s\n", dovric_state.source.name != nullptr ? dovric_state.source.name : "");
  fprintf(file, "RESULT: %s\n", dovric_state.result.name != nullptr ? dovric_state.result.name : "");
  print_check_switches(file);
  fputs(dovric_state.switches().obey_flags ? "OBEY-FLAGS: ON\n" : "OBEY-FLAGS: OFF\n", file);
  print_report_rule(file);
  check_all(file);
  shell_close_output(file, file_name.data());
}

void lookup_command(int input_side) {
  NETWORK *net = choose_source_or_result();
  if (net == nullptr) return;
  const char *word = shell_ask_rest(stdin, "Word:");
  if (word == nullptr || word[0] == '\0') return;
  PARSE_TABLE *table = get_parse_table(net, input_side == LOWER);
  if (table == nullptr) return;
  // The output side is the opposite of the input side. The asterisks stand for a search that found
  // no path; a result of -1 means that no search took place and prints none.
  const int found = lookup_string(net, word, table, input_side, input_side == LOWER ? UPPER : LOWER);
  if (found == 0) fsm_printf("****************\n");
  flush_output(stdout);
}

void release_check_stores(void) {
  for (SEQ_STORE &store : memory().stores) {
    store.labels.release();
    store.ends.release();
    store.row_start = 0;
  }
  DOVRIC_MATCH_MEMORY &m = memory();
  m.ignore_set.release();
  m.path_labels.release();
  m.input.release();
  m.surface.release();
  if (m.compact_conf.state_table != nullptr) free_comp_conf(&m.compact_conf);
  // Resetting the record makes state_table null again, so a later look-up would build the
  // decoder's tables anew instead of using freed ones.
  m.compact_conf = COMP_CONF{};
}
