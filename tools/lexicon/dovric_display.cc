// dovric's switches, script recording and the display commands.
#include <cstdio>
#include <cstring>

#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/net_summary.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/output_buffer.h"
#include "core/prop_text.h"
#include "lib/program/output_check.h"
#include "tools/lexicon/dovric.h"
#include "tools/lexicon/dovric_check.h"
#include "lib/shell/tool_shell.h"
#include "library/release.h"



namespace {

// Sizes as the storage report counts them: 64 bytes a heap record, and
// per block its cells and 8 bytes. Cells count with the record sizes of
// the 32-bit layout (a state 16 bytes, an arc 12, a network 108, an
// alphabet 16), so that the figures do not depend on the host; other
// cells (label vectors: words) with their own size.
long long report_size(const HEAP *heap, long long blocks, long long cells, long long record_bytes) {
  // A positive record_bytes overrides the cell size; 0, as passed for the label vectors, falls
  // back to the heap's own cell_size.
  const long long cell = record_bytes > 0 ? record_bytes : heap->cell_size;
  // The division drops the remainder: 1000 states of 16 bytes in 2 blocks make 64 + 16000 + 16 =
  // 16080 bytes, shown as 15k, and a heap under 1024 bytes shows as 0k.
  return (64 + cells * cell + blocks * 8) / 1024;
}

// The first heap on the list with exactly this name, or null, which heap_line reports as not
// allocated yet.
HEAP *heap_named(const char *name) {
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next)
    if (strcmp(heap->name, name) == 0) return heap;
  return nullptr;
}

// One line of the storage report; returns the heap's size in kilobytes.
long long heap_line(const char *label, const HEAP *heap, long long record_bytes, long long *counts = nullptr) {
  // A missing heap adds nothing to the caller's sum and leaves counts untouched, so a caller that
  // passes counts must zero them first.
  if (heap == nullptr) {
    fsm_printf("%12s: None allocated yet.\n", label);
    return 0;
  }
  // Cells handed out: the whole blocks before the current one and the
  // cells taken from it. Those not live are on the free list (which is
  // counted, not walked: freed cells are poisoned in checked builds).
  long long blocks = 0;
  long long total = 0;
  long long handed_out = 0;
  // When the first block has no cells the walk is skipped, and blocks, total and handed_out stay
  // 0.
  const bool made = heap->first_block != nullptr && heap->first_block->cells != nullptr;
  bool before_current = true;
  for (HEAP_BLOCK *block = heap->first_block; made && block != nullptr; block = block->next) {
    blocks++;
    total += block->capacity;
    // Blocks before the current one count with their own count, the current one only with the
    // cells taken so far, and later ones add to total alone. With three blocks of 100, the first
    // full and 30 taken from the second, 130 are handed out of 300; if 120 are live, 10 are free.
    if (block == heap->current_block) {
      handed_out += heap->taken;
      before_current = false;
    } else if (before_current) {
      handed_out += block->count;
    }
  }
  long long in_use = heap->live;
  long long free_cells = handed_out - in_use;
  // The live count and the block figures disagree here. Everything handed out is then shown as
  // free, so that no negative number is printed or summed.
  if (in_use < 0 || free_cells < 0) {
    report_error("heap_items: Loop in the free list");
    in_use = 0;
    free_cells = handed_out;
  }
  long long size = report_size(heap, blocks, total, record_bytes);
  if (counts != nullptr) {
    counts[0] = in_use;
    counts[1] = free_cells;
    counts[2] = total;
  }
  fsm_printf("%12s: %6lld in use, %6lld free, %6lld allocated (%lldk)\n", label, in_use, free_cells, total, size);
  return size;
}

// Prints the four record heaps first, then walks the whole heap list once to sort the rest into
// label-vector classes or the other total. The closing sums therefore wait until both passes are
// over.
void print_dovric_storage() {
  const char *labels[4] = {"States", "Arcs", "Nets", "Alphs"};
  const char *names[4] = {"States", "Arcs", "Networks", "Alphabets"};
  const long long record_bytes[4] = {16, 12, 108, 16};
  long long shown = 0;
  // Kept for the walk below, which skips these heaps so that they don't count again under the
  // other heaps. An entry left null for a missing heap matches nothing there.
  const HEAP *shown_heaps[4] = {};
  for (int i = 0; i < 4; i++) {
    shown_heaps[i] = heap_named(names[i]);
    shown += heap_line(labels[i], shown_heaps[i], record_bytes[i]);
  }
  // The label-vector heaps by capacity class (cells of 4 << class bytes).
  const HEAP *vectors[24] = {};
  long long other = 0;
  for (HEAP *heap = first_heap(); heap != nullptr; heap = heap->next) {
    bool listed = false;
    for (const HEAP *s : shown_heaps) listed = listed || s == heap;
    if (listed) continue;
    if (strcmp(heap->name, "Label vectors") == 0) {
      // Ends as the smallest class whose 4 << lg bytes hold a cell, at most 23, the last index of
      // vectors. A cell of 40 bytes gives 4, since 4 << 3 is 32 and 4 << 4 is 64.
      int lg = 0;
      while (lg < 23 && (4u << lg) < heap->cell_size) lg++;
      // Each class has room for one heap. A further heap of the same class, and every label-vector
      // heap when verbose is off, falls through to the other total.
      if (dovric_state.switches().verbose && vectors[lg] == nullptr) {
        vectors[lg] = heap;
        continue;
      }
    }
    // Each heap is cut to whole kilobytes before it is added, so two heaps of 1000 bytes add 0,
    // not 1.
    other += static_cast<long long>(heap_size(heap)) / 1024;
  }
  if (dovric_state.switches().verbose) {
    long long used = 0, loose = 0, cells = 0, size = 0;
    bool any = false;
    for (int lg = 1; lg <= 23; lg++) {
      if (vectors[lg] == nullptr) continue;
      char label[32];
      // Ten characters and two digits fill exactly the 12 columns that heap_line gives a label.
      snprintf(label, sizeof label, "%10s%2d", "AlphVector", lg % 100);
      long long counts[3] = {};
      size += heap_line(label, vectors[lg], 0, counts);
      used += counts[0];
      loose += counts[1];
      cells += counts[2];
      any = true;
    }
    if (any) {
      fsm_printf("%12s: %6lld in use, %6lld free, %6lld allocated (%lldk)\n", "TotAlphVects", used, loose, cells,
                 size);
    }
    // With verbose on, the listed vector heaps count among these heaps; with it off they are
    // already in other.
    shown += size;
  }
  fsm_printf("\n These heaps:  %lldk\n", shown);
  fsm_printf(" Other heaps:  %lldk\n", other);
}

void status_register(const char *title, const DOVRIC_REGISTER *reg) {
  fsm_printf("%s", title);
  if (reg->net == nullptr) {
    fsm_printf("(none)\n");
    return;
  }
  fsm_printf("%s = ", reg->name != nullptr ? reg->name : "");
  // Sends out the pending title and name before print_net_size writes to the stream, so that the
  // line keeps its order.
  flush_output(stdout);
  print_net_size(stdout, reg->net);
}

void print_labels() {
  output_buffer.length = 0;
  char *word = shell_next_word();
  // Only the first character decides, so "2" and "27" both choose RULES. A missing or unsuitable
  // word brings the question again until the answer fits or is null.
  while (word == nullptr || word[0] < '1' || word[0] > '3') {
    fsm_printf("1 = SOURCE, 2 = RULES, 3 = RESULT.\n");
    word = shell_ask_rest(stdin, "Choose 1, 2, or 3 [Cancel]: ");
    if (word == nullptr) {
      if (!shell_answer_ended()) fsm_printf("Cancelled.\n");
      return;
    }
  }
  NETWORK *net = nullptr;
  switch (word[0]) {
    case '1':
      if (dovric_state.source.net == nullptr) {
        fsm_printf("Sorry.  No SOURCE defined.\n");
        return;
      }
      net = dovric_state.source.net;
      break;
    case '2':
      if (dovric_state.rules.rules == nullptr) {
        fsm_printf("Sorry.  No RULES defined.\n");
        return;
      }
      // Only the first transducer's labels are printed; composition demands that rules with arcs
      // share its label positions. An empty rule list leaves net null, and the command ends
      // without output.
      net = dovric_state.rules.rules->len > 0 ? dovric_state.rules.rules->nets[0] : nullptr;
      break;
    default:
      if (dovric_state.result.net == nullptr) {
        fsm_printf("Sorry.  No RESULT defined.\n");
        return;
      }
      net = dovric_state.result.net;
  }
  // A network may not have its label alphabet yet, so it is built on demand before the test below
  // gives up.
  if (net != nullptr && net->labels == nullptr) update_label_alphabet(net);
  if (net == nullptr || net->labels == nullptr) return;
  // PAIR_SIGMA is global: it is set only for this printing and put back afterwards, so no return
  // may come between the two assignments.
  const int32_t saved = PAIR_SIGMA;
  PAIR_SIGMA = 1;
  flush_output(stdout);
  print_sorted_alph(stdout, net->labels);
  PAIR_SIGMA = saved;
}

void begin_script() {
  // A non-null recording_file is what marks a recording in progress; end-script tests the same
  // variable.
  if (recording_file != nullptr) {
    fsm_printf("Sorry.  Embedded scripts are not allowed.\n");
    return;
  }
  FILE *file = query_fopen("wt", stdin);
  if (file == nullptr) return;
  if (file == stdout) {
    fsm_printf("Sorry.  Cannot record script to stdout.\n");
    return;
  }
  // The open file is handed over here and not closed in this function. The name is read from
  // last_file_name, so no other file may be opened between the query and these lines.
  dovric_start_recording(file, last_file_name());
  fsm_printf("Recording commands in '%s'. ", last_file_name());
  fsm_printf("Type 'end-script' to stop.\n");
}

}  // namespace

void print_status(void) {
  status_register("     SOURCE:  ", &dovric_state.source);
  fsm_printf("      RULES:  ");
  if (dovric_state.rules.rules == nullptr) {
    fsm_printf("(none)\n");
  } else {
    const int n = dovric_state.rules.rules->len;
    fsm_printf("%s = %d transducer%s.\n", dovric_state.rules.name != nullptr ? dovric_state.rules.name : "", n,
               n == 1 ? "" : "s");
  }
  status_register("     RESULT:  ", &dovric_state.result);
  const DOVRIC_SWITCHES &s = dovric_state.switches();
  struct Entry {
    const char *name;
    int value;
    const char *after;
  };
  // Each entry carries its own separator; those with a line break also indent the next line to
  // stand under the first switch.
  const Entry entries[] = {
      {"singles", s.singles, ", "},
      {"duplicates", s.duplicates, ", "},
      {"failures", s.failures, ", "},
      {"ambiguities", s.ambiguities, ",\n              "},
      {"obey-flags", s.obey_flags, ", "},
      {"print-space", s.print_space, ", "},
      {"recode-cp1252", s.recode_cp1252, ", "},
      {"quit-on-fail", s.quit_on_fail, ",\n              "},
      {"show-flags", s.show_flags, ", "},
      {"time", s.time, ", "},
      {"utf8-mode", s.utf8_mode, ", "},
      {"verbose", s.verbose, ", "},
      {"completion", completion_switch, "\n"},
  };
  fsm_printf("   Switches:  ");
  // Only the value 1 shows as ON; any other value, even a nonzero one, shows as OFF.
  for (const Entry &e : entries) fsm_printf("%s=%s%s", e.name, e.value == 1 ? "ON" : "OFF", e.after);
}

void do_switch_command(int id, const char *name) {
  switch (id) {
    case DV_AMBIGUITIES:
      switch_command("(check-all) Ambiguities", SW_AMBIGUITIES);
      // Read after switch_command, so this sees the new setting and the labels are set only when
      // the switch ends up on.
      if (dovric_state.switches().ambiguities) SetIgnoreLabels();
      break;
    case DV_SINGLES: switch_command("(check-all) Singles", SW_SINGLES); break;
    case DV_DUPLICATES: switch_command("(check-all) Duplicates", SW_DUPLICATES); break;
    case DV_FAILURES: switch_command("(check-all) Failures", SW_FAILURES); break;
    case DV_OBEY_FLAGS: switch_command("Obey-flags", SW_OBEY_FLAGS); break;
    case DV_PRINT_SPACE: switch_command("Print-space", SW_PRINT_SPACE); break;
    case DV_RECODE_CP1252: switch_command("Recode-CP1252", SW_RECODE_CP1252); break;
    case DV_QUIT_ON_FAIL: switch_command("Quit-on-fail", SW_QUIT_ON_FAIL); break;
    case DV_SHOW_FLAGS: switch_command("Show-flags", SW_SHOW_FLAGS); break;
    case DV_TIME: switch_command("Timing", SW_TIME); break;
    case DV_UTF8_MODE: switch_command("Utf8-mode", SW_UTF8_MODE); break;
    default: fsm_printf("Sorry.  '%s' isn't implemented.\n", name);
  }
}

void do_script_command(int id, const char *name) {
  switch (id) {
    case DV_BEGIN_SCRIPT: begin_script(); break;
    case DV_END_SCRIPT:
      if (recording_file != nullptr) dovric_end_recording();
      else fsm_printf("No script being recorded.  Type 'begin-script' to start.\n");
      break;
    case DV_RUN_SCRIPT: run_script(nullptr); break;
    default: fsm_printf("Sorry.  '%s' isn't implemented.\n", name);
  }
}

void do_display_command(int id, const char *name) {
  switch (id) {
    case DV_BANNER: dovric_print_banner(); break;
    case DV_LABELS: print_labels(); break;
    case DV_PROPS: {
      NETWORK *net = choose_source_or_result();
      if (net == nullptr) {
        if (!shell_answer_ended()) fsm_fprintf(stderr, "No lexicon!\n");
        // The command counts as failed even when the message above is held back because the answer
        // had ended.
        command_failed();
        break;
      }
      print_net_properties(net, stdout);
      break;
    }
    case DV_STATUS: print_status(); break;
    case DV_STORAGE: print_dovric_storage(); break;
    case DV_MENU: dovric_menu(); break;
    case DV_HELP:
      // Takes the next word of the command and drops it; the help doesn't depend on it.
      shell_next_word();
      dovric_help();
      break;
    case DV_COMPLETION: toggle_completion(); break;
    case DV_HISTORY: print_history(); break;
    default: fsm_printf("Sorry.  '%s' isn't implemented.\n", name);
  }
}
