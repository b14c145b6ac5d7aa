#include "tools/interactive/net_inspector.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alph.h"
#include "core/containers.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/flags.h"
#include "core/label_map.h"
#include "core/output_buffer.h"

namespace {

constexpr int32_t kMargin = 72;
constexpr int32_t kArcIndent = 6;

// The path: for every arc followed, the state it left and then the arc.
struct Walk {
  NETWORK *net;
  STACK *path;
  STATE *state;
  int level;
};

void flush_word() { flush_word_out(stdout, 0, kMargin); }

void label_word_out(uint32_t id) {
  const LABEL *label = (LABEL_MAP != nullptr && id < LABEL_MAP->count) ? LABEL_MAP->items[id] : nullptr;
  if (label != nullptr && label->arity > 1) {
    tuple_out(id, 1);
  } else {
    symbol_out(id, 1);
  }
}

// The number, ". " and the label as one word, with "," when more follow.
void arc_word_out(int number, const ARC *arc, bool more) {
  int_out(number);
  string_out(". ");
  label_word_out(arc_label(arc));
  if (more) char_out(',');
  flush_word_out(stdout, kArcIndent, kMargin);
}

// A walk over the path's items bottom to top (map_stack takes no data of
// its own): even positions are states, odd ones arcs.
struct PathCursor {
  int position;
  const STATE *wanted;
  int found_level;
};
PathCursor cursor;  // NOLINT: the walk's state between map_stack calls

void write_path_arc(void *item) {
  if (cursor.position++ % 2 == 1) {
    label_word_out(arc_label(static_cast<ARC *>(item)));
    flush_word();
  }
}

void find_path_state(void *item) {
  const int position = cursor.position++;
  if (position % 2 == 0 && cursor.found_level == 0 && item == cursor.wanted) cursor.found_level = position / 2 + 1;
}

// The level at which state stands on the path as the source of an arc, or
// 0 when it does not.
int level_on_path(STACK *path, const STATE *state) {
  cursor = PathCursor{0, state, 0};
  map_stack(path, find_path_state);
  return cursor.found_level;
}

void count_path_state(void *item) {
  if (cursor.position++ % 2 == 0 && item == cursor.wanted) cursor.found_level++;
}

// How often state stands on the path as the source of an arc.
int times_on_path(STACK *path, const STATE *state) {
  cursor = PathCursor{0, state, 0};
  map_stack(path, count_path_state);
  return cursor.found_level;
}

void inspect_path_line(STACK *path) {
  if (path->depth == 0) return;
  cursor = PathCursor{0, nullptr, 0};
  map_stack(path, write_path_arc);
  string_out("-->");
  flush_word();
}

int inspect_show_state(STACK *path, STATE *state, int level) {
  inspect_path_line(path);
  string_out("Level");
  flush_word();
  int_out(level);
  flush_word();
  if (state_visit_mark(state) != 0) {
    const int at = level_on_path(path, state);
    if (at > 0) {
      string_out("(=");
      flush_word();
      int_out(at);
      char_out(')');
      flush_word();
    }
  }
  if (final_state_p(state)) {
    string_out("(final)");
    flush_word();
  }
  end_line_out(kMargin, stdout);
  int count = 0;
  for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) count++;
  if (count == 0) return 0;
  string_out("Arcs:");
  flush_word();
  int number = 1;
  for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next, number++) arc_word_out(number, arc, arc->next != nullptr);
  end_line_out(kMargin, stdout);
  return count;
}

// One answer from standard input: blanks before it skipped, then the line
// without its end, however long. False at the end of input with nothing
// read (the end-of-file state is cleared).
bool inspect_read_answer(std::string *answer) {
  answer->clear();
  int c = io_hooks.getchar_hook != nullptr ? io_hooks.getchar_hook() : EOF;
  while (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') c = io_hooks.getchar_hook();
  while (c != EOF && c != '\n') {
    answer->push_back(static_cast<char>(c));
    c = io_hooks.getchar_hook();
  }
  if (c == EOF) {
    clearerr(stdin);
    return !answer->empty();
  }
  return true;
}

void print_guide() {
  fsm_printf("'N' transits arc N, '-N' returns to level N, ");
  fsm_printf("'<' to previous level, '0' quits.\n");
}

void follow_arc(Walk *walk, ARC *arc) {
  STATE *state = walk->state;
  const int mark = state_visit_mark(state);
  if (mark < 255) set_state_visit_mark(state, mark + 1);
  vantle_push(walk->path, state);
  vantle_push(walk->path, arc);
  walk->state = arc->destination;
  walk->level++;
}

void step_back(Walk *walk) {
  stack_pop(walk->path);
  STATE *state = static_cast<STATE *>(stack_pop(walk->path));
  // A mark that reached its ceiling counts down only once the state stands
  // on the path fewer times than the ceiling.
  const int mark = state_visit_mark(state);
  if (mark > 0 && (mark < 255 || times_on_path(walk->path, state) < 255)) set_state_visit_mark(state, mark - 1);
  walk->state = state;
  walk->level--;
}

void return_to_level(Walk *walk, int level) {
  while (walk->level > level) step_back(walk);
}

// The symbol of a listing: "0" and the empty text are EPSILON; any other
// text names a symbol of the current map, NO_LABEL when there is none.
uint32_t listing_symbol(const char *text) {
  if (text[0] == '\0' || strcmp(text, "0") == 0) return EPSILON;
  uint32_t id = NO_LABEL;
  if (find_symbol_id(thin_to_fat_shared(text), &id) != 0) return NO_LABEL;
  return id;
}

void list_arcs(const Walk &walk, const char *text, bool up) {
  const uint32_t symbol = listing_symbol(text);
  // OTHER stands for a symbol outside the sigma, never for EPSILON.
  const bool outside_sigma = symbol != EPSILON && (symbol == NO_LABEL || !sigma_member(walk.net->sigma, symbol));
  int number = 1;
  for (ARC *arc = walk.state->arcs; arc != nullptr; arc = arc->next, number++) {
    const uint32_t side = up ? lower_id(arc_label(arc)) : upper_id(arc_label(arc));
    const bool match = (symbol != NO_LABEL && side == symbol) || (side == OTHER && outside_sigma) ||
                       (symbol != NO_LABEL && list_flag_match_p(symbol, side) != 0);
    if (match) arc_word_out(number, arc, arc->next != nullptr);
  }
  end_line_out(kMargin, stdout);
}

}  // namespace

void inspect_net(NETWORK *net) {
  if (net == nullptr) return;
  const char *refused = nullptr;
  if ((net->flags & NET_VIRTUAL) != 0) {
    refused = "virtual";
  } else if ((net->flags & NET_COMPACTED) != 0) {
    refused = "compacted";
  } else if ((net->flags & NET_HAS_ARC_VECTORS) != 0) {
    refused = "vectorized";
  }
  if (refused != nullptr) {
    report_warning("Sorry. Cannot inspect %s net.", refused);
    return;
  }
  SYMBOL_MAP *noted = LABEL_MAP;
  if (net->label_map != nullptr) set_label_map(net->label_map);
  Walk walk{net, create_stack("States inspected"), net->start, 1};
  print_guide();
  int arc_count = 0;
  bool listed = false;
  std::string answer;
  while (walk.state != nullptr) {
    if (!listed) arc_count = inspect_show_state(walk.path, walk.state, walk.level);
    listed = false;
    fsm_printf("\nInspect: ");
    fflush(stdout);
    if (!inspect_read_answer(&answer)) break;
    if (answer == "<") {
      if (walk.level == 1) break;
      return_to_level(&walk, walk.level - 1);
      continue;
    }
    if (answer.find("up ") != std::string::npos) {
      list_arcs(walk, answer.size() > 3 ? answer.c_str() + 3 : "", true);
      listed = true;
      continue;
    }
    if (answer.find("down ") != std::string::npos) {
      list_arcs(walk, answer.size() > 5 ? answer.c_str() + 5 : "", false);
      listed = true;
      continue;
    }
    long number = strtol(answer.c_str(), nullptr, 10);
    if (number > INT_MAX) number = INT_MAX;
    if (number < -INT_MAX) number = -INT_MAX;
    if (number == 0) {
      if (answer == "0") break;
      print_guide();
    } else if (number < 0) {
      if (-number < walk.level) {
        return_to_level(&walk, static_cast<int>(-number));
      } else if (-number > walk.level) {
        fsm_printf("State names range from 1 to %d\n", walk.level);
      }
    } else if (number > arc_count) {
      fsm_printf("Arc names range from 1 to %d\n", arc_count);
    } else {
      ARC *arc = walk.state->arcs;
      for (long i = 1; i < number; i++) arc = arc->next;
      follow_arc(&walk, arc);
    }
  }
  return_to_level(&walk, 1);
  set_label_map(noted);  // warns, and leaves the network's map current, when noted is gone
  free_stack(walk.path);
}
