// The command scanner's hand-over to the regular-expression scanner.
#include "tools/interactive/regex_hand_over.h"

#include <cstdio>

#include "tools/interactive/interface_input.h"
#include "tools/interactive/kelvo_state.h"

IY_HAND_OVER iy_hand_over;

void drop_file_source(void) {
  if (iy_hand_over.file_source_owner == nullptr) return;
  /* A released expression scanner has popped it already. */
  if (regex_current_source == &iy_hand_over.file_source)
    regex_pop_source(iy_hand_over.file_source_previous, &iy_hand_over.file_source);
  iy_hand_over.file_source_owner = nullptr;
  iy_hand_over.file_source_previous = nullptr;
}

void end_hand_over(void) {
  if (iy_hand_over.kind == LEND_STRING) regex_pop_source(iy_hand_over.previous, &iy_hand_over.source);
  iy_hand_over.kind = LEND_NONE;
  iy_hand_over.previous = nullptr;
  iy_hand_over.first_line = -1;
}

void lend_text_to_regex(IY_SOURCE *source, const char *text, int fill, int interactive) {
  FILE *stream = source != nullptr ? source->stream : stdin;
  iy_hand_over.kind = LEND_SHARED;
  const bool string_lend = source != nullptr && source->kind == IY_SOURCE_STRING && iy_state.running_e;
  /* Its messages name the script and the line. The stream stays this
     scanner's (the expression scanner never closes it); it is shared
     below, with its flags, so that no buffer asks it again whether it is
     a terminal. */
  const bool file_lend = !string_lend && source != nullptr && source->path != nullptr && stream != nullptr &&
                         source->kind != IY_SOURCE_PIPE && !reading_terminal(stream);
  if (!file_lend || iy_hand_over.file_source_owner != source) drop_file_source();
  /* A file source kept from the script's last expression has its buffer
     on this stream with these flags already. */
  const bool kept = file_lend && iy_hand_over.file_source_owner == source;
  if (!kept) regex_tg_flush_buffer_restored();
  if (string_lend) {
    REGEX_REQUEST request = {text, RE_SOURCE_STRING};
    iy_hand_over.previous = regex_push_string_source(&request, &iy_hand_over.source);
    iy_hand_over.kind = LEND_STRING;
    regex_set_mode(RE_BETWEEN);
  } else {
    if (kept) {
      iy_hand_over.file_source.line_count = source->line;
      regex_set_mode(RE_BETWEEN);
    } else {
      if (file_lend) {
        REGEX_REQUEST request = {source->path, RE_SOURCE_FILE};
        iy_hand_over.file_source_previous =
            regex_push_file_source(&request, &iy_hand_over.file_source, nullptr, source->line);
        iy_hand_over.file_source_owner = source;
      }
      regex_share_command_stream(stream, 1, fill, interactive);
    }
    if (file_lend) iy_hand_over.kind = LEND_FILE;
    regex_fill_buffer(text);
  }
  iy_hand_over.lines_before = regex_line_count();
}
