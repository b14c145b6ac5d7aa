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
#include <string>
#include <unordered_map>
#include <vector>

#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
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

struct ReadNet {
  NETWORK *net;
  int64_t highest = 0;                           // pre-pass: highest state number
  int64_t clauses = 0;                           // pre-pass: clauses naming a state
  std::vector<STATE *> table;                    // dense form, empty when unused
  std::unordered_map<int32_t, STATE *> by_number;  // map form
  bool dense = false;
};

std::vector<ReadNet> *nets = nullptr;
std::unordered_map<std::string, int> *names = nullptr;
char *file_name = nullptr;

STATE *state_of(ReadNet &read, int32_t number) {
  if (read.dense) {
    if (static_cast<size_t>(number) < read.table.size()) {
      STATE *&slot = read.table[static_cast<size_t>(number)];
      if (slot == nullptr) slot = add_state_to_net(read.net);
      return slot;
    }
    // A number the pre-pass did not see (it cannot happen for a file that
    // did not change between the passes) goes to the map.
  }
  auto [entry, made] = read.by_number.try_emplace(number, nullptr);
  if (made) entry->second = number == 0 ? read.net->start : add_state_to_net(read.net);
  return entry->second;
}

void reset_reader() {
  delete nets;
  delete names;
  nets = new std::vector<ReadNet>();
  names = new std::unordered_map<std::string, int>();
}

void make_state_tables() {
  for (ReadNet &read : *nets) {
    if (read.highest >= kTableSlack * read.clauses + kTableConstant) continue;
    read.table.assign(static_cast<size_t>(read.highest) + 1, nullptr);
    read.table[0] = read.net->start;
    read.dense = true;
  }
}

NETWORK *finish_network(NETWORK *net) {
  update_net_arity(net);
  if (net->labels != nullptr) binary_to_label(net->labels);
  net->flags &= ~(NET_DETERMINISTIC | NET_PRUNED | NET_MINIMIZED | NET_LOOP_FREE);
  if (fsm_settings.minimal) net = min_fsm(net, 0);
  return net;
}

void parse_error(int line) {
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
  auto [entry, made] = names->try_emplace(name, static_cast<int>(nets->size()));
  if (made) {
    ReadNet read;
    read.net = null_fsm();
    if (!is_default_net_name(name)) add_networkname_prop(name, read.net);
    nets->push_back(std::move(read));
  }
  return entry->second;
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
  ReadNet &read = (*nets)[static_cast<size_t>(net)];
  if (number > read.highest) read.highest = number;
  read.clauses++;
}

void set_start(int net, int32_t number) {
  ReadNet &read = (*nets)[static_cast<size_t>(net)];
  read.net->start = state_of(read, number);
  read.net->flags &= ~(NET_PRUNED | NET_MINIMIZED);
}

void set_final(int net, int32_t number) {
  ReadNet &read = (*nets)[static_cast<size_t>(net)];
  state_of(read, number)->flags |= STATE_FINAL;
  read.net->flags &= ~(NET_PRUNED | NET_MINIMIZED);
}

void add_arc(int net, int32_t source, int32_t destination, uint32_t label) {
  ReadNet &read = (*nets)[static_cast<size_t>(net)];
  STATE *from = state_of(read, source);
  STATE *to = state_of(read, destination);
  add_arc_to_state(read.net, from, label, to);
}

void add_symbol(int net, uint32_t label) {
  ReadNet &read = (*nets)[static_cast<size_t>(net)];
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
  for (ReadNet &read : *nets) {
    nv_push_back(result, finish_network(read.net));
  }
  delete nets;
  delete names;
  nets = nullptr;
  names = nullptr;
  return nv_reverse(result);
}
