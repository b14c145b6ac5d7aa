/*
 * Moves networks between the stacks and text, AT&T or prolog files. A text or prolog read first
 * chooses its stream, from a redirection, the running script's own lines or the console, and
 * run_reader then picks the parser and pushes the result; the AT&T commands open their files
 * themselves. A write borrows its nets from a stack without popping them. Labels are looked up
 * through the global LABEL_MAP, so the text writers switch to the net's own map and must put the
 * previous one back.
 */
#include "tools/interactive/text_commands.h"

#include <cstdio>
#include <cstring>

#include "calculus/path_index.h"
#include "compilers/lexicon.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/page.h"
#include "formats/att_text.h"
#include "formats/include_path.h"
#include "formats/prolog.h"
#include "formats/text_input.h"
#include "formats/text_net.h"
#include "tools/interactive/command_status.h"
#include "tools/interactive/interface_scanner.h"
#include "tools/interactive/kelvo_state.h"
#include "tools/interactive/stack_table.h"

namespace {

// The lines that follow a command in a script, gathered for a reader.
struct InlineText {
  // Null until the first Append, and then always ended by a zero byte that length does not count.
  char *bytes = nullptr;
  size_t length = 0;
  size_t capacity = 0;

  void Append(const char *text, size_t size) {
    if (length + size + 1 > capacity) {
      // Capacity starts at 256 and doubles until the text and its terminator fit: a first piece of
      // 300 bytes needs 301 and gets 512.
      size_t grown = capacity == 0 ? 256 : capacity;
      while (grown < length + size + 1) grown *= 2;
      bytes = static_cast<char *>(vantle_realloc(bytes, grown, "IY_INLINE_TEXT"));
      capacity = grown;
    }
    memcpy(bytes + length, text, size);
    length += size;
    bytes[length] = '\0';
  }
  // A stream opened over bytes reads this memory directly, so it has to be closed before the
  // object goes out of scope.
  ~InlineText() { vantle_free(bytes); }
};

// The current source is a script whose following lines are the input: a
// file, a command's output, or standard input that no one types at.
bool reading_a_script(void) {
  // Without a source there is no script to take lines from, and the caller falls back to the
  // console.
  const IY_SOURCE *source = iy_state.current_source;
  if (source == nullptr) return false;
  if (source->kind == IY_SOURCE_FILE || source->kind == IY_SOURCE_PIPE) return true;
  return source->kind == IY_SOURCE_CONSOLE && !console_prompting;
}

// Reads the script's lines up to "END;" or its end through the command
// scanner, which counts them, and gives them to the reader as a stream in
// memory: no stream is seeked, so a script through a pipe reads the same.
FILE *gather_inline_text(InlineText *text) {
  for (;;) {
    char *line = iy_read_body_line();
    if (line == nullptr) break;
    // The whole line is compared, so "END;" with anything before or after it is taken as input.
    const bool end = strcmp(line, "END;") == 0;
    if (!end) {
      text->Append(line, strlen(line));
      // Lines arrive without their newline, as the comparison above relies on, and the readers
      // need it back.
      text->Append("\n", 1);
    }
    // Freed before the loop is left, so that the "END;" line is released too.
    vantle_free(line);
    if (end) break;
  }
  // With no lines gathered, bytes is still null, and fmemopen gets this array with length 0
  // instead. It is static because the stream outlives this function.
  static char nothing[1] = {'\0'};
  FILE *stream = fmemopen(text->length > 0 ? text->bytes : nothing, text->length, "r");
  if (stream == nullptr) not_enough_memory("IY_INLINE_TEXT");
  return stream;
}

// The texts end in a tab or a space, not a newline, so that the ^D hint continues the last line.
// The prolog reader has no case of its own and gets the hint alone.
void print_instructions(int reader) {
  switch (reader) {
    case IY_READ_SPACED:
      fsm_printf("\tOne word per line. Space between symbols.\n");
      fsm_printf("\tA pair of adjacent lines is a transducer path.\n");
      fsm_printf("\tLeave a blank line between paths.\n\t");
      break;
    case IY_READ_WORDS: fsm_printf("\tOne word per line. "); break;
    case IY_READ_LEXICON: fsm_printf("\tType a network description in dovric format.\n\t"); break;
    default: break;
  }
  fsm_printf("Use ^D to terminate input.\n");
}

// Pushes the networks onto the Standard stack, the first of the input on
// top, whatever stack is current.
void push_on_standard_stack(NV *nets) {
  // iy_push works on the current stack, so the Standard one is made current for the loop. Pointer
  // and index are both saved, since other code reads either.
  IY_STACK_ENTRY *current = iy_state.current_stack;
  const int index = iy_state.current_stack_index;
  iy_state.current_stack = &IY_STACK[0];
  iy_state.current_stack_index = 0;
  // The last net pushed ends on top: input A B C arrives as C B A, and pushing in that order
  // leaves A at position 0.
  for (int32_t i = 0; i < nets->len; i++) {
    iy_push(nets->nets[i]);
    // The stack owns the net now; the caller then frees the vector alone.
    nets->nets[i] = nullptr;
  }
  iy_state.current_stack = current;
  iy_state.current_stack_index = index;
}

void read_prolog(FILE *stream, const char *name) {
  set_prolog_file_name(name);
  NV *nets = networks_from_prolog_file(stream, nullptr);
  // The name belongs to the caller, so the prolog reader must not keep it after the read.
  set_prolog_file_name(nullptr);
  // A failure discards the networks already read as well, so a partly read input leaves the
  // Standard stack unchanged.
  if (vantle::prolog_reader_failed()) {
    free_nv_and_nets(nets);
    iy_mark_failed();
    return;
  }
  // The reader gives the last network of the input first.
  push_on_standard_stack(nets);
  free_nv_only(nets);
}

void run_reader(int reader, FILE *stream, const char *name) {
  if (reader == IY_READ_PROLOG) {
    read_prolog(stream, name);
    return;
  }
  NETWORK *net = nullptr;
  if (reader == IY_READ_WORDS) {
    net = word_file_to_fsm(stream, nullptr);
  } else if (reader == IY_READ_SPACED) {
    net = network_from_text_file(stream, nullptr);
  } else {
    net = network_from_lexicon_file(stream, nullptr);
  }
  if (net == nullptr) return;
  // A reader can return a net although an error was raised; it is freed instead of pushed, which
  // leaves the stack as it was.
  if (fsm_settings.error_flag) {
    free_network(net);
  } else {
    iy_push(net);
  }
}

// Opens the files in order, for reading or writing; the first that cannot
// be opened is reported and the others are not tried. false then.
bool open_files(const char *const *paths, FILE **files, int count, const char *mode) {
  // Every slot is cleared before the first open, so close_files can be called after an early stop.
  for (int i = 0; i < count; i++) files[i] = nullptr;
  for (int i = 0; i < count; i++) {
    // A null path is an optional file that was not given; its slot stays null and this is no
    // failure.
    if (paths[i] == nullptr) continue;
    files[i] = fopen(paths[i], mode);
    if (mode[0] == 'r') files[i] = seekable_input(files[i], paths[i]);
    // Tested after seekable_input, so that one check covers a failed open and a failed conversion.
    if (files[i] == nullptr) {
      report_error("Could not open \"%s\"", paths[i]);
      iy_mark_failed();
      return false;
    }
  }
  return true;
}

void close_files(FILE **files, int count) {
  for (int i = 0; i < count; i++) {
    if (files[i] != nullptr) fclose(files[i]);
  }
}

// The net stays on the stack and is still owned by it; callers must not free it.
NETWORK *top_of_standard_stack(void) {
  NV *nets = IY_STACK[0].nets;
  return nets != nullptr && nets->len > 0 ? nets->nets[0] : nullptr;
}

bool loop_free(NETWORK *net) {
  if ((net->flags & NET_LOOP_FREE) != 0) return true;
  // Without the flag the paths have to be indexed to find out, and any result but PATHS_LOOP
  // counts as free of loops.
  return index_net(net) != PATHS_LOOP;
}

// Why a network cannot be written as a word list, or null when it can.
const char *word_list_refusal(NETWORK *net) {
  bool transducer = false;
  bool multi_character = false;
  const ALPH *labels = net->labels;
  for (int32_t i = 0; labels != nullptr && i < labels->len; i++) {
    // In label form the items are the ids themselves. Otherwise the position is the id and a
    // nonzero item marks it as present: items 0 0 0 1 mean id 3.
    const uint32_t id = labels->type == ALPH_LABEL_FORM ? labels->items[i]
                                                        : (labels->items[i] != 0 ? static_cast<uint32_t>(i) : NO_LABEL);
    if (id == NO_LABEL || id == EPSILON || id == OTHER) continue;
    const LABEL *label = find_label(id);
    if (label == nullptr) continue;
    // Label length is examined for single symbols alone, so a long symbol inside a pair does not
    // set multi_character.
    if (label->arity >= 2) {
      transducer = true;
    } else if (fat_length(label->name) > 1) {
      multi_character = true;
    }
  }
  // The plain transducer message has no newline because iy_text_net prints its advice on the same
  // line.
  if (transducer) return multi_character ? "Net is a transducer with multi-character labels.\n" : "Net is a transducer. ";
  if (multi_character) return "Net contains multi-character labels.\n";
  return nullptr;
}

}  // namespace

int iy_open_text_input(const IY_REQUEST *input, FILE **stream, int *saved, int *detected) {
  *stream = nullptr;
  *saved = *detected = 0;
  int kind = input->kind;
  // The request itself still says file after this, so iy_read_text_from_console compares the
  // stream with stdin before it looks at the kind.
  if (kind == IY_SOURCE_FILE && input->text != nullptr && strcmp(input->text, "-") == 0) kind = IY_SOURCE_CONSOLE;
  if (kind == IY_SOURCE_CONSOLE) {
    *stream = stdin;
  } else if (kind == IY_SOURCE_FILE) {
    *stream = fopen_text_file(input->text, saved, detected);
  } else {
    // Output already buffered has to appear before anything the command prints.
    fflush(stdout);
    *stream = input->text != nullptr ? popen(input->text, "r") : nullptr;
    if (*stream == nullptr) {
      fprintf(stderr, "*** Error: '%s' cannot be opened.\n", input->text != nullptr ? input->text : "");
    }
  }
  if (*stream == nullptr) return TEXT_UNOPENABLE;
  if (*stream != stdin && fsm_settings.verbose) {
    printf("Reading %s text from '%s' \n", fsm_context.in_encoding == CHAR_ENC_UTF_8 ? "UTF-8" : "ISO-8859-1",
           input->text);
  }
  return 0;
}

int iy_read_text_from_console(int reader, const IY_REQUEST *input) {
  if (input != nullptr) {
    FILE *stream = nullptr;
    int saved = 0, detected = 0;
    const int code = iy_open_text_input(input, &stream, &saved, &detected);
    if (code != 0) {
      iy_mark_failed();
      return code;
    }
    run_reader(reader, stream, stream == stdin ? nullptr : input->text);
    // This test comes first because "-" arrives with kind file, and stdin must stay open for later
    // commands. Clearing its end-of-file state lets the next read start afresh.
    if (stream == stdin) {
      clearerr(stdin);
    } else if (input->kind == IY_SOURCE_PIPE) {
      // A stream from popen has to be closed with pclose, which also waits for the command to end.
      pclose(stream);
    } else {
      fclose_text_file(stream, input->text, saved, detected);
    }
    return 0;
  }
  if (reading_a_script()) {
    InlineText text;
    FILE *stream = gather_inline_text(&text);
    run_reader(reader, stream, iy_state.current_source->path);
    // Closed while text still holds the buffer that the stream reads.
    fclose(stream);
    return 0;
  }
  print_instructions(reader);
  // The instructions must be visible before the reader starts waiting for typing.
  fflush(stdout);
  run_reader(reader, stdin, nullptr);
  clearerr(stdin);
  return 0;
}

void iy_read_att(const char *source, int arity, const char *symbols, const char *output_symbols,
                 const char *state_names) {
  const char *paths[4] = {source, symbols, output_symbols, state_names};
  FILE *files[4];
  // The order of paths fixes the meaning of each slot in files. Closing happens outside the
  // branch, since some files may be open even when a later one failed.
  if (open_files(paths, files, 4, "r")) {
    NETWORK *net = network_from_ATT_file(files[0], arity, files[1], files[2], files[3]);
    if (net != nullptr) {
      iy_push(net);
    } else {
      iy_mark_failed();
    }
  }
  close_files(files, 4);
}

void iy_write_att(const char *target, const char *symbols, const char *output_symbols) {
  const char *paths[3] = {target, symbols, output_symbols};
  FILE *files[3];
  if (open_files(paths, files, 3, "w")) {
    NETWORK *net = top_of_standard_stack();
    if (net == nullptr) {
      report_error("No net at position %d.", 0);
      report_error("Stack is empty.");
      // A missing net and a nonzero result from the writer both fail the command, and the files
      // are closed either way.
      iy_mark_failed();
    } else if (network_to_ATT_file(net, files[0], files[1], files[2]) != 0) {
      iy_mark_failed();
    }
  }
  close_files(files, 3);
}

NETWORK *iy_text_net(int spaced) {
  NETWORK *net = top_of_standard_stack();
  if (net == nullptr) report_error("No net at position %d.", 0);
  // A net with a loop has endlessly many paths, so no finite list could hold them. The null test
  // comes first, since loop_free reads the net.
  if (net == nullptr || !loop_free(net)) {
    fputs(net == nullptr ? "No net.\n" : "This net is circular.  Cannot save it as text.\n", stderr);
    iy_mark_failed();
    return nullptr;
  }
  // Spaced text can show pairs and long symbols, so the labels need no check.
  if (spaced) return net;
  SYMBOL_MAP *previous = LABEL_MAP;
  // word_list_refusal finds labels by id, and an id has its meaning within the net's own map.
  if (net->label_map != nullptr) set_label_map(net->label_map);
  const char *refusal = word_list_refusal(net);
  set_label_map(previous);
  if (refusal == nullptr) return net;
  fputs(refusal, stderr);
  fputs("Use 'write spaced-text' instead.\n", stderr);
  iy_mark_failed();
  return nullptr;
}

void iy_write_text(int spaced, FILE *out) {
  NETWORK *net = iy_text_net(spaced);
  if (net == nullptr) return;
  SYMBOL_MAP *previous = LABEL_MAP;
  if (net->label_map != nullptr) set_label_map(net->label_map);
  // Tested after the map was switched, so this case also runs on to the restoring call at the end
  // instead of returning.
  if (out == nullptr) {
    iy_mark_failed();
  } else if (out == stdout) {
    // Written a page at a time as the lines are completed.
    PAGE *page = scratch_page();
    reset_page(page);
    spill_page(page, stdout);
    if (spaced) {
      output_spaced_text_to_page(page, net);
    } else {
      output_text_to_page(page, net);
    }
    print_page(stdout, page);
    // The scratch page is shared, so its tie to stdout is undone before others use it.
    spill_page(nullptr, nullptr);
    reset_page(page);
  } else {
    network_to_text(net, out, spaced ? print_spaced_path : print_fsm_path, text_line_to_file);
  }
  set_label_map(previous);
}

void iy_write_prolog(FILE *out) {
  // The whole current stack is written here, so selecting another stack changes the output, unlike
  // in iy_write_text.
  NV *nets = iy_state.current_stack->nets;
  if (nets == nullptr || nets->len == 0) {
    if (fsm_settings.verbose) fputs("No nets to write.\n", stderr);
    iy_mark_failed();
    return;
  }
  if (out == nullptr) {
    iy_mark_failed();
    return;
  }
  networks_to_prolog(nets, out, fsm_settings.sort_arcs);
}
