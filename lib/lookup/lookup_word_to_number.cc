// The word-to-number algorithm (-a 3): the numbers of the paths of the
// first strategy's network whose input side spells the word.
#include <cstdio>
#include <cstring>

#include "core/net_vector.h"
#include "core/network.h"
#include "formats/word_numbers.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_program.h"

void lookup_input_and_write_result_word_to_number(void) {
  if (STRATEGIES == nullptr || STRATEGIES->len < 1) {
    if (!(LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_COMMENTS))
      lookup_fatal("*** No STRATEGIES given. Exit Lookup in panic!\n");
    fputs("** No STRATEGIES given. Quit Lookup\n", stderr);
    lookup_write_not_found();
    NUM_WORDS_TOTAL += 1;
    return;
  }
  NV *strategy = STRATEGIES->nvs[0];
  NETWORK *net = strategy != nullptr && strategy->len > 0 ? strategy->nets[0] : nullptr;
  // The network's lower-side parse table is made, or remade when the
  // character mode changed, by word_to_numbers itself.
  const int64_t *numbers = net != nullptr ? word_to_numbers(LOOKUP_INPUT_WORD, net, 1) : nullptr;
  const int64_t count = numbers != nullptr ? path_index_count() : 0;
  if (count > 0) {
    FILE *out = lookup_output_stream();
    const bool copy_input = !(LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_NO_INPUT_COPY);
    for (int64_t i = 0; i < count; i++) {
      if (lookup_engine_settings().id_output) {
        fputs("*** lookup_input_and_write_result_word_to_number(): sorvane number result not yet implemented.\n",
              stderr);
        continue;
      }
      if (copy_input) fputs(LOOKUP_INPUT_WORD, out);
      fputs(LOOKUP_FLAGS.l_separator, out);
      fputs(LOOKUP_FLAGS.t_separator, out);
      fprintf(out, "%lld\n", static_cast<long long>(numbers[i]));
    }
    if (SUCCESS_COUNT != nullptr) SUCCESS_COUNT[0] += 1;
  } else {
    lookup_write_not_found();
  }
  NUM_WORDS_TOTAL += 1;
  if (STRATEGIES->len > 1)
    lookup_fatal("*** for STRATEGIES not yet implemented - only for a single fst. Exit Lookup in panic!\n");
}
