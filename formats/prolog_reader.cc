// Reading networks from prolog clauses: the state the two passes share,
// the parsers' actions and the driver.
//
// States are found by number through a dense table when the pre-pass has
// seen every number and the highest is proportional to the clauses that
// name the network; otherwise (one-pass reading, or numbers far beyond the
// clauses) through a map, so that memory stays proportional to the input.
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/internal/arc_index.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "formats/internal/prolog_reader.h"
#include "formats/prolog.h"

namespace {

// State numbers run from 0 to this; a table of them still fits an int32.
constexpr int64_t kMaxStateNumber = INT32_MAX - 1;
// A dense table is used when the highest number is below this many
// entries per clause naming the network (plus a constant).
constexpr int64_t kTableSlack = 4;
constexpr int64_t kTableConstant = 1024;

constexpr const char *kTag = "PROLOG_READER";

struct ReadNet {
  NETWORK *net;
  int64_t highest;    // pre-pass: highest state number
  int64_t clauses;    // pre-pass: clauses naming a state
  STATE **table;      // dense form (table_size slots), null when unused
  size_t table_size;
  size_t name_at;     // the network's name in Reader::names
  int same_hash;      // the next network whose name has the same hash, or -1
};

// What one read builds: the networks in the order their names first
// appear, the map form of the state tables (key: network index << 32 |
// state number), and the names (each ended by a null byte) found through
// their hashes.
struct Reader {
  vantle::PodArray<ReadNet> nets{kTag};
  vantle::OpenMap<uint64_t, STATE *> by_number{kTag};
  vantle::OpenMap<uint64_t, int> by_name{kTag};  // name hash -> last network with that hash
  vantle::TextBuffer names{kTag};
  // The arc lists the clauses fill, which may be long and in any order.
  vantle::ArcIndex arcs;
};

Reader *reader = nullptr;
char *file_name = nullptr;
// Set by a parse error of the last read.
int read_failed = 0;

STATE *state_of(int net, int32_t number) {
  ReadNet &read = reader->nets[static_cast<size_t>(net)];
  if (read.table != nullptr) {
    if (static_cast<size_t>(number) < read.table_size) {
      STATE *&slot = read.table[static_cast<size_t>(number)];
      if (slot == nullptr) slot = add_state_to_net(read.net);
      return slot;
    }
    // A number the pre-pass did not see (it cannot happen for a file that
    // did not change between the passes) goes to the map.
  }
  const uint64_t key = static_cast<uint64_t>(net) << 32 | static_cast<uint32_t>(number);
  if (STATE **found = reader->by_number.find(key)) return *found;
  STATE *state = number == 0 ? read.net->start : add_state_to_net(read.net);
  reader->by_number.insert(key, state);
  return state;
}

void release_reader() {
  if (reader == nullptr) return;
  for (const ReadNet &read : reader->nets) vantle_free(read.table);
  reader->~Reader();
  vantle_free(reader);
  reader = nullptr;
}

void reset_reader() {
  release_reader();
  reader = new (vantle_malloc(sizeof(Reader), kTag)) Reader();
}

void make_state_tables() {
  for (ReadNet &read : reader->nets) {
    if (read.highest >= kTableSlack * read.clauses + kTableConstant) continue;
    read.table_size = static_cast<size_t>(read.highest) + 1;
    read.table = static_cast<STATE **>(vantle_calloc(read.table_size, sizeof(STATE *), kTag));
    read.table[0] = read.net->start;
  }
}

uint64_t name_hash(const char *name) {
  uint64_t h = 0x9e3779b97f4a7c15ULL;
  for (; *name != 0; name++) h = vantle::hash_mix64(h ^ static_cast<unsigned char>(*name));
  return h;
}

NETWORK *finish_network(NETWORK *net) {
  update_net_arity(net);
  if (net->labels != nullptr) binary_to_label(net->labels);
  net->flags &= ~(NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED | NET_LOOP_FREE);
  if (fsm_settings.minimal) net = min_fsm(net, 0);
  return net;
}

void parse_error(int line) {
  read_failed = 1;
  if (file_name != nullptr)
    report_warning("Parse error on line %d in file '%s'.", line, file_name);
  else
    report_warning("Parse error on line %d.", line);
}

bool can_seek(FILE *stream) {
  if (isatty(fileno(stream))) return false;
  const off_t here = ftello(stream);
  return here >= 0 && fseeko(stream, here, SEEK_SET) == 0;
}

}  // namespace

namespace prolog_reader {

int network_by_name(const char *name) {
  const uint64_t hash = name_hash(name);
  int *last = reader->by_name.find(hash);
  for (int i = last != nullptr ? *last : -1; i >= 0; i = reader->nets[static_cast<size_t>(i)].same_hash)
    if (strcmp(reader->names.c_str() + reader->nets[static_cast<size_t>(i)].name_at, name) == 0) return i;
  const int index = static_cast<int>(reader->nets.size());
  ReadNet read = {null_fsm(), 0, 0, nullptr, 0, reader->names.size(), last != nullptr ? *last : -1};
  if (last != nullptr) *last = index;
  else reader->by_name.insert(hash, index);
  reader->names.append(name, strlen(name) + 1);
  if (!is_default_net_name(name)) add_networkname_prop(name, read.net);
  reader->nets.push(read);
  return index;
}

int state_number(const char *text, int32_t *number, int line) {
  // The leading digits in base 10; a name without digits is 0.
  if (text[0] == '-' && text[1] >= '0' && text[1] <= '9') {
    fsm_printf("*** Negative state number %s on line %d\n", text, line);
    return 0;
  }
  int64_t value = 0;
  for (const char *c = text; *c >= '0' && *c <= '9'; c++) {
    value = value * 10 + (*c - '0');
    if (value > kMaxStateNumber) {
      fsm_printf("*** State number %s too large on line %d\n", text, line);
      return 0;
    }
  }
  *number = static_cast<int32_t>(value);
  return 1;
}

void note_state(int net, int32_t number) {
  ReadNet &read = reader->nets[static_cast<size_t>(net)];
  if (number > read.highest) read.highest = number;
  read.clauses++;
}

void set_start(int net, int32_t number) {
  ReadNet &read = reader->nets[static_cast<size_t>(net)];
  read.net->start = state_of(net, number);
  read.net->flags &= ~(NET_PRUNED | NET_MINIMIZED);
}

void set_final(int net, int32_t number) {
  ReadNet &read = reader->nets[static_cast<size_t>(net)];
  state_of(net, number)->flags |= STATE_FINAL;
  read.net->flags &= ~(NET_PRUNED | NET_MINIMIZED);
}

void add_arc(int net, int32_t source, int32_t destination, uint32_t label) {
  ReadNet &read = reader->nets[static_cast<size_t>(net)];
  STATE *from = state_of(net, source);
  STATE *to = state_of(net, destination);
  add_arc_to_state_indexed(reader->arcs.get(), read.net, from, label, to);
}

void add_symbol(int net, uint32_t label) {
  ReadNet &read = reader->nets[static_cast<size_t>(net)];
  sigma_add_label(label, read.net->sigma);
}

uint32_t intern_quoted(FAT_STRING name, const char *token_text) {
  uint32_t id = NO_LABEL;
  if (name == nullptr || intern_symbol(&id, name) != 0) {
    fsm_printf("*** %s at '%s'\n", "vantle error1: cannot intern symbol in function intern_unicode()", token_text);
    id = NO_LABEL;
  }
  vantle_free(name);
  return id;
}

uint32_t intern_pair(uint32_t upper, uint32_t lower, const char *token_text) {
  uint32_t id = NO_LABEL;
  if (intern_label_pair(upper, lower, &id) != 0) {
    fsm_printf("*** %s at '%s'\n", "vantle error: cannot intern symbol in function make_fst_label()", token_text);
    return NO_LABEL;
  }
  return id;
}

}  // namespace prolog_reader

void set_prolog_file_name(const char *name) {
  vantle_free(file_name);
  file_name = name != nullptr ? vantle_strdup(name, "set_prolog_file_name") : nullptr;
}

NV *networks_from_prolog_file(FILE *stream, int *line_count) {
  if (line_count != nullptr) *line_count = 0;
  read_failed = 0;
  NV *result = make_nv(0);
  if (stream == nullptr) return result;
  reset_reader();
  const bool console = stream == stdin && fsm_settings.interactive;
  const bool seekable = !console && can_seek(stream);
  const off_t start = seekable ? ftello(stream) : 0;
  bool ready = true;
  if (seekable) {
    preprolog_open_input(stream, 0);
    const int status = preprolog_parse();
    const int lines = preprolog_line_count();
    preprolog_close_input();
    if (status != 0) {
      parse_error(lines + 1);
      ready = false;
    } else {
      make_state_tables();
    }
    fseeko(stream, start, SEEK_SET);
  }
  if (ready) {
    prolog_open_input(stream, seekable ? 0 : 1);
    const int status = prolog_parse();
    if (status != 0) parse_error(prolog_line_count() + 1);
    if (line_count != nullptr) *line_count = prolog_line_count();
    if (seekable) {
      const long long consumed = prolog_consumed();
      prolog_close_input();
      fseeko(stream, start + static_cast<off_t>(consumed), SEEK_SET);
    } else {
      prolog_unread_to_stream(stream);
      prolog_close_input();
    }
  }
  // Minimizing rebuilds the lists: the index is done with.
  release_arc_index(reader->arcs.get());
  for (ReadNet &read : reader->nets) {
    nv_push_back(result, finish_network(read.net));
  }
  release_reader();
  return nv_reverse(result);
}

int vantle::prolog_reader_failed(void) { return read_failed; }
