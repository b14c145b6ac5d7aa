// Graph output in the dot language and its display with the viewer.
#include "formats/dot_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/internal/label_map_scope.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/props.h"
#include "formats/text_input.h"
#include "platform/platform.h"
#include "platform/spawn.h"

namespace {

// Writes a network as a dot digraph and, when the target is standard output, hands it to the
// viewer through a temporary file. The states are numbered breadth first, reduced to those that
// lead to a final state, given a depth each, and printed in depth order. The numbering and pruning
// passes fill a Layout, which later passes read by state number, so they must run in that order.
// One text buffer is passed down through the printing functions; put writes it out and empties it.
// The viewer lookup and the path of the last temporary file are kept between calls.
constexpr const char *kTag = "DOT_OUTPUT";
constexpr const char *kViewer = "dotty";

// A growing byte text.
using Text = vantle::PodArray<char>;

// Copies the bytes without the closing null. The text stays unterminated while it grows, and put
// adds the null just before printing.
void append(Text &text, const char *bytes) {
  for (; *bytes != '\0'; bytes++) text.push(*bytes);
}

// One character in the output encoding; inside a quoted text (quoted) a
// double quote and a backslash are escaped.
void append_char(Text &text, FAT_CHAR code, bool quoted) {
  if (quoted && (code == '"' || code == '\\')) {
    text.push('\\');
    text.push(static_cast<char>(code));
    return;
  }
  // The escapes above are plain ASCII and valid in both encodings, so they are handled first. A
  // code that cannot be encoded as UTF-8 adds nothing to the text.
  if (fsm_context.out_encoding == CHAR_ENC_UTF_8) {
    unsigned char bytes[8];
    if (utf8_encode_char(code, bytes, bytes + sizeof bytes) == UTF8_OK) append(text, reinterpret_cast<char *>(bytes));
    return;
  }
  if (code <= 0xff) {
    text.push(static_cast<char>(code));
    return;
  }
  // A character above 0xff has no single-byte form, so it becomes a numeric entity: code 8364
  // gives "&#8364;". The longest 32-bit value needs 13 characters and a null, which fits in the 24
  // bytes.
  char entity[24];
  snprintf(entity, sizeof entity, "&#%u;", static_cast<unsigned>(code));
  append(text, entity);
}

void append_name(Text &text, const FAT_CHAR *name, bool quoted) {
  for (; *name != 0; name++) append_char(text, *name, quoted);
}

void append_symbol(Text &text, uint32_t id) {
  // The special ids are tested before the label lookup, so they get their fixed notation whatever
  // label they may have. An id that is neither special nor a label of arity 1 adds nothing.
  if (id == EPSILON || id == ALTCHAIN_SYMBOL || id == VECTOR_EPSILON) {
    append(text, "0");
  } else if (id == OTHER) {
    append(text, "?");
  } else if (id == BOUNDARY_SYMBOL) {
    append(text, ".#.");
  } else if (const LABEL *label = find_label(id); label != nullptr && label->arity == 1) {
    append_name(text, label->name, true);
  }
}

// Writes a label tuple as its symbols joined by colons, so a pair of a and EPSILON comes out as
// "a:0". An id without a label still goes to append_symbol, because the special symbols are
// recognised there by id alone.
void append_label(Text &text, uint32_t id) {
  const LABEL *label = find_label(id);
  if (label == nullptr || label->arity == 1) {
    append_symbol(text, id);
    return;
  }
  for (uint16_t i = 0; i < label->arity; i++) {
    if (i > 0) text.push(':');
    append_symbol(text, label->tuple->ids[i]);
  }
}

// Prints the gathered text and leaves the buffer empty for its next user. The text goes through
// "%s" and not as the format itself, since a symbol name may contain a percent sign.
void put(FILE *stream, Text &text) {
  text.push('\0');
  fsm_fprintf(stream, "%s", text.data());
  text.clear();
}

// The graph's states: numbered breadth first, with their depths.
struct Layout {
  vantle::PodArray<STATE *> states{kTag};      // by number
  vantle::PodArray<int32_t> depth{kTag};       // by number
  vantle::PodArray<int32_t> first_arc{kTag};   // by number, one more: arcs of n are [first_arc[n], first_arc[n+1])
  vantle::PodArray<int32_t> target{kTag};      // destination number of every arc, states in number order
  vantle::PodArray<uint32_t> label{kTag};      // label of every arc
  vantle::OpenMap<uintptr_t, int32_t> number{kTag};
};

// The state must already be in the map, because the result of find is dereferenced without a test.
// Only number_breadth_first fills the map; the layout made by keep_useful leaves it empty.
int32_t number_of(Layout &layout, STATE *state) { return *layout.number.find(reinterpret_cast<uintptr_t>(state)); }

// Every state the start state reaches, numbered breadth first (arcs in
// list order), with its arcs.
void number_breadth_first(NETWORK *net, Layout &layout) {
  // Without a start state the layout stays completely empty, without even the closing first_arc
  // entry. The later passes therefore test the state count before they read first_arc.
  if (net->start == nullptr) return;
  layout.number.insert(reinterpret_cast<uintptr_t>(net->start), 0);
  layout.states.push(net->start);
  // The states vector is also the queue of the walk: it grows while the loop runs, and the index
  // of a state is its number. A new destination is inserted with the current size, which is the
  // index that the push then gives it.
  for (size_t i = 0; i < layout.states.size(); i++) {
    layout.first_arc.push(static_cast<int32_t>(layout.target.size()));
    for (ARC *arc = layout.states[i]->arcs; arc != nullptr; arc = arc->next) {
      STATE *destination = arc->destination;
      if (layout.number.insert(reinterpret_cast<uintptr_t>(destination), static_cast<int32_t>(layout.states.size())))
        layout.states.push(destination);
      layout.target.push(number_of(layout, destination));
      layout.label.push(arc_label(arc));
    }
  }
  // The closing entry gives the last state an end for its arc range, so every reader can use
  // first_arc[n + 1] without a special case.
  layout.first_arc.push(static_cast<int32_t>(layout.target.size()));
}

// The useful part of a layout: the states that reach a final state (and
// the start state), renumbered breadth first over the arcs between them.
// The network itself is not changed.
void keep_useful(Layout &all, Layout &shown) {
  const size_t count = all.states.size();
  if (count == 0) return;
  // Arcs reversed: for each state, the states with an arc to it.
  vantle::PodArray<int32_t> first_in(count + 1, kTag);
  // Counts the arcs into state s at index s + 1, so that the running sums turn counts into start
  // positions. With three states and the targets 1, 2, 2 the counts 0, 0, 1, 2 become 0, 0, 1, 3:
  // state 1 has slot 0 and state 2 has slots 1 and 2.
  first_in.fill(0);
  for (int32_t to : all.target) first_in[to + 1]++;
  for (size_t i = 0; i < count; i++) first_in[i + 1] += first_in[i];
  vantle::PodArray<int32_t> source(all.target.size(), kTag);
  vantle::PodArray<int32_t> fill(count, kTag);
  // fill holds the next free slot of each state and moves on as sources are stored. It is a copy
  // because first_in must keep the range starts for the backward walk.
  for (size_t i = 0; i < count; i++) fill[i] = first_in[i];
  for (size_t from = 0; from < count; from++)
    for (int32_t arc = all.first_arc[from]; arc < all.first_arc[from + 1]; arc++)
      source[fill[all.target[arc]]++] = static_cast<int32_t>(from);
  vantle::PodArray<uint8_t> useful(count, kTag);
  useful.fill(0);
  vantle::PodArray<int32_t> agenda{kTag};
  // The walk starts from all final states at once and follows arcs backwards. A state is marked
  // when it is put on the agenda, so it is handled once even in a cycle.
  for (size_t i = 0; i < count; i++)
    if (final_state_p(all.states[i])) {
      useful[i] = 1;
      agenda.push(static_cast<int32_t>(i));
    }
  while (!agenda.empty()) {
    const int32_t state = agenda.pop();
    for (int32_t k = first_in[state]; k < first_in[state + 1]; k++)
      if (!useful[source[k]]) {
        useful[source[k]] = 1;
        agenda.push(source[k]);
      }
  }
  // The start state is kept even when no final state can be reached, so the graph has at least
  // node 0 and the renumbering has a place to begin.
  useful[0] = 1;
  vantle::PodArray<int32_t> renumber(count, kTag);
  renumber.fill(-1);
  vantle::PodArray<int32_t> order{kTag};  // old numbers in the new order
  renumber[0] = 0;
  order.push(0);
  // Each state on a path from the start to a useful state is itself useful, so dropping the others
  // cannot cut a useful state off. order serves as the queue, and -1 in renumber means that a
  // state has no new number yet.
  for (size_t i = 0; i < order.size(); i++) {
    const int32_t from = order[i];
    shown.states.push(all.states[from]);
    shown.first_arc.push(static_cast<int32_t>(shown.target.size()));
    for (int32_t arc = all.first_arc[from]; arc < all.first_arc[from + 1]; arc++) {
      const int32_t to = all.target[arc];
      if (!useful[to]) continue;
      if (renumber[to] < 0) {
        renumber[to] = static_cast<int32_t>(order.size());
        order.push(to);
      }
      shown.target.push(renumber[to]);
      shown.label.push(all.label[arc]);
    }
  }
  shown.first_arc.push(static_cast<int32_t>(shown.target.size()));
}

// Longest distances from the start state over the arcs that are not back
// arcs of one depth-first walk: the walk's reverse postorder is a
// topological order of the remaining arcs, along which depths are relaxed.
void compute_depths(Layout &layout) {
  const size_t count = layout.states.size();
  layout.depth.resize_zeroed(count);
  if (count == 0) return;
  vantle::PodArray<uint8_t> color(count, kTag);  // 0 new, 1 on the walk's path, 2 done
  color.fill(0);
  vantle::PodArray<uint8_t> back(layout.target.size(), kTag);
  back.fill(0);
  vantle::PodArray<int32_t> postorder{kTag};
  struct Frame {
    int32_t state;
    int32_t next_arc;
  };
  vantle::PodArray<Frame> stack{kTag};
  stack.push({0, layout.first_arc[0]});
  color[0] = 1;
  while (!stack.empty()) {
    // The reference is valid only until the push below, which may move the stack's storage. That
    // is why next_arc is advanced first and frame is not touched afterwards.
    Frame &frame = stack.back();
    if (frame.next_arc == layout.first_arc[frame.state + 1]) {
      color[frame.state] = 2;
      postorder.push(frame.state);
      stack.pop();
      continue;
    }
    const int32_t arc = frame.next_arc++;
    const int32_t to = layout.target[arc];
    // A destination still on the current path closes a cycle, self-loops included. Leaving these
    // arcs out makes the rest acyclic, without which longest distances would have no bound. An arc
    // to a finished state is kept.
    if (color[to] == 1) {
      back[arc] = 1;
    } else if (color[to] == 0) {
      color[to] = 1;
      stack.push({to, layout.first_arc[to]});
    }
  }
  // In reverse postorder a state's depth is final before its own arcs are followed. With arcs 0 to
  // 1, 0 to 2 and 1 to 2, state 2 first gets depth 1 from state 0 and then depth 2 from state 1.
  for (size_t i = postorder.size(); i-- > 0;) {
    const int32_t from = postorder[i];
    for (int32_t arc = layout.first_arc[from]; arc < layout.first_arc[from + 1]; arc++) {
      const int32_t to = layout.target[arc];
      if (!back[arc] && layout.depth[to] < layout.depth[from] + 1) layout.depth[to] = layout.depth[from] + 1;
    }
  }
}

// Prints the node and then one edge for each distinct destination, with all labels leading there
// gathered on it. The text buffer must be empty on entry.
void print_dot_state(FILE *stream, Layout &layout, int32_t n, Text &text) {
  if (final_state_p(layout.states[n]))
    fsm_fprintf(stream, "%d [shape=doublecircle,height=\".27\",label=\"%d\"];\n", n, n);
  else
    fsm_fprintf(stream, "%d;\n", n);
  // The arcs by the depth of their destination (stable), then gathered
  // behind the first arc to the same destination.
  const int32_t begin = layout.first_arc[n];
  const int32_t end = layout.first_arc[n + 1];
  vantle::PodArray<int32_t> arcs{kTag};
  for (int32_t arc = begin; arc < end; arc++) arcs.push(arc);
  std::stable_sort(arcs.begin(), arcs.end(),
                   [&](int32_t a, int32_t b) { return layout.depth[layout.target[a]] < layout.depth[layout.target[b]]; });
  vantle::OpenMap<int32_t, int32_t> first{kTag};  // destination -> rank of its first arc
  vantle::PodArray<int32_t> rank{kTag};
  for (size_t i = 0; i < arcs.size(); i++) {
    // The insert has no effect when the destination is already present, so every arc to it
    // receives the rank of the first one. Arcs to 3, 4, 3 at equal depth get ranks 0, 1, 0, and
    // the sort by rank gives the order 0, 2, 1.
    first.insert(layout.target[arcs[i]], static_cast<int32_t>(i));
    rank.push(*first.find(layout.target[arcs[i]]));
  }
  vantle::PodArray<int32_t> order{kTag};
  for (size_t i = 0; i < arcs.size(); i++) order.push(static_cast<int32_t>(i));
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return rank[a] < rank[b]; });
  for (size_t i = 0; i < order.size();) {
    const int32_t to = layout.target[arcs[order[i]]];
    fsm_fprintf(stream, "%d -> %d [label=\"", n, to);
    // Arcs with equal rank are now neighbours, so one run makes up one edge, and its labels are
    // separated by spaces.
    for (size_t j = i; j < order.size() && rank[order[j]] == rank[order[i]]; j++) {
      if (j > i) text.push(' ');
      append_label(text, layout.label[arcs[order[j]]]);
    }
    put(stream, text);
    fsm_fprintf(stream, "\",fontsize=\"12\"];\n");
    // The rank is saved before i moves, since the loop that skips the group changes the element it
    // would otherwise be compared with.
    const int32_t group = rank[order[i]];
    while (i < order.size() && rank[order[i]] == group) i++;
  }
}

// Prints the nodes and edges and the brace that closes the digraph opened by network_to_dot. For a
// network without a start state only the brace is written.
void print_dot_states(FILE *stream, NETWORK *net, Text &text) {
  Layout layout;
  {
    // The full layout is needed only until the useful part has been copied, so the inner block
    // releases it before the printing begins.
    Layout all;
    number_breadth_first(net, all);
    keep_useful(all, layout);
  }
  compute_depths(layout);
  vantle::PodArray<int32_t> order{kTag};
  for (size_t n = 0; n < layout.states.size(); n++) order.push(static_cast<int32_t>(n));
  // States of equal depth keep their breadth-first order because the sort is stable. The numbers
  // shown in the graph do not change, only the order of the lines.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return layout.depth[a] < layout.depth[b]; });
  for (int32_t n : order) print_dot_state(stream, layout, n, text);
  fsm_fprintf(stream, "}\n");
}

// ---------------------------------------------------------------------------
// The display road.

constinit bool viewer_found = false;
// Owned copy of the path of the one temporary file that still has to be deleted, or null when
// there is none.
constinit char *last_temp_file = nullptr;  // vantle_malloc
constinit bool cleanup_installed = false;

void remove_last_temp_file() { forget_dot_temp_file(nullptr); }

}  // namespace

void network_to_dot(FILE *stream, NETWORK *net) {
  if (stream == nullptr || net == nullptr) {
    report_error("Unexpected NULL pointer in network_to_dot.");
    return;
  }
  // The states are read by following the linked arc list of each state, so networks flagged with
  // another arc representation are refused before anything is written.
  if (net->flags & (NET_COMPACTED | NET_HAS_ARC_VECTORS | NET_VIRTUAL)) {
    report_error("network_to_dot: Cannot write a vectorized, compacted or virtual net.");
    return;
  }
  // The scope lasts until the function returns, so it covers every label lookup made while the
  // states are printed.
  vantle::LabelMapScope scope(net);
  const OBJECT *name = get_prop_value(net, NETWORKNAME);
  const bool named = name != nullptr && name->type == OBJECT_STRING && name->value.string != nullptr;
  Text text{kTag};
  append(text, "/* Net: ");
  if (named) {
    // "*/" inside the name would end the comment.
    for (const FAT_CHAR *c = name->value.string; *c != 0; c++) {
      append_char(text, *c, true);
      if (*c == '*' && c[1] == '/') text.push(' ');
    }
  }
  append(text, " */\n");
  put(stream, text);
  fsm_fprintf(stream, "digraph %s {", named ? "named" : "no_name");
  // The declared charset follows the same setting that append_char uses to encode names, so the
  // two must be changed together.
  fsm_fprintf(stream, "\ncharset=\"%s\";", fsm_context.out_encoding == CHAR_ENC_UTF_8 ? "utf-8" : "Latin-1");
  fsm_fprintf(stream,
              "\nrankdir = LR ;\nrotate=90 ;\nranksep =\".15\" ;\n/* default shape for nodes */\n"
              "node[shape=circle,fixedsize=true,fontsize=\"10\",height=\".35\"] ;\n"
              "/* default size for arc labels */\nedge[fontsize=\"12\"];\n\n");
  if (named) {
    append(text, "netname [shape=polygon, sides=4, height=\".45\", fixedsize=false, label=\"");
    append_name(text, name->value.string, true);
    append(text, "\"];\n");
    put(stream, text);
  }
  print_dot_states(stream, net, text);
}

// Deletes the remembered file, if there is one, and then remembers a copy of path in its place, so
// at most one is pending. With null it only deletes, which is how the exit handler uses it. The
// caller keeps its own path.
void forget_dot_temp_file(const char *path) {
  if (last_temp_file != nullptr) {
    remove(last_temp_file);
    vantle_free(last_temp_file);
    last_temp_file = nullptr;
  }
  if (path == nullptr) return;
  last_temp_file = vantle_strdup(path, kTag);
  // The handler is registered once for the process. It reads the remembered path when it runs, so
  // later files need no registration of their own.
  if (!cleanup_installed) {
    cleanup_installed = true;
    atexit(remove_last_temp_file);
  }
}

// Any stream other than standard output simply receives the graph. Standard output instead asks
// for a display, and the dot text goes to a temporary file for the viewer. The ask and verbose
// arguments matter only in that second case.
void write_dot(FILE *stream, NETWORK *net, int ask, int verbose) {
  if (net == nullptr) {
    report_error("Unexpected NULL pointer in write_dot.");
    return;
  }
  if (stream != stdout) {
    network_to_dot(stream, net);
    return;
  }
  platform_reap_children(0);
  // A network of exactly 500 states is shown without a question. From 501 on, a run without a
  // terminal counts as a no.
  if (ask && net->num_states > 500) {
    // Nobody can answer a question on input that is not a terminal.
    const int yes = platform_is_terminal(stdin) ? ask_yes_no("** Shall DOT display this big net?", 'n') : 0;
    if (!yes) {
      if (verbose) fprintf(stderr, "** Unsuccessful DOT temporary file creation.\n");
      return;
    }
  }
  // Only a successful search is remembered. After a failed one the next call searches again, so a
  // viewer that becomes available during the session is found.
  if (!viewer_found) {
    const int on_path = platform_program_on_path(kViewer);
    if (on_path < 0) not_enough_memory("PLATFORM_SPAWN");
    viewer_found = on_path == 1;
    if (!viewer_found) {
      report_warning(
          "The command 'dotty' is not available for one or the other of\nthe following two reasons:\n"
          "  (1) The 'graphviz' package is not installed on your system.\n"
          "  (2) Your environment is not correctly set. The directory containing\n"
          "      'dotty' is not on your PATH.\nPlease fix the problem and try again.");
      return;
    }
  }
  const char *prefix = "kelvo_";
  const char *suffix = ".dot";
  const size_t size = strlen(platform_temp_dir()) + strlen(prefix) + strlen(suffix) + 8;
  char *path = static_cast<char *>(vantle_malloc(size, kTag));
  FILE *file = platform_temp_file_with_suffix(prefix, suffix, "w", path, size);
  if (file == nullptr) {
    if (verbose)
      fprintf(stderr, "**  fopen() failed for DOT \t      temporary file. Name is\"%s\" errno=%d.\n", path, errno);
    vantle_free(path);
    return;
  }
  network_to_dot(file, net);
  // Buffered output may reach the disk only at the close, so a full disk can first show up here.
  // An incomplete file is then deleted and not given to the viewer.
  if (fclose(file) != 0) {
    if (verbose) fprintf(stderr, "** Unsuccessful DOT temporary \t      file close; errno=%d.\n", errno);
    remove(path);
    vantle_free(path);
    return;
  }
  const int status = platform_spawn_detached(kViewer, path);
  if (status == ENOMEM) not_enough_memory("PLATFORM_SPAWN");
  if (status != 0 && verbose) fprintf(stderr, "** Could not start %s: %s\n", kViewer, strerror(status));
  // The file has to outlive this call because the viewer runs on its own. It is deleted at the
  // next display or at normal exit, also when the viewer could not be started.
  forget_dot_temp_file(path);
  vantle_free(path);
}
