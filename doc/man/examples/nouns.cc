// Builds a German noun analyser from nouns-de.lexc and the rules of
// umlaut.re, saves it, loads it back and applies it both ways.
#include <cstdio>

#include "calculus/apply.h"
#include "calculus/compose.h"
#include "calculus/determinize.h"
#include "calculus/minimize.h"
#include "calculus/predicates.h"
#include "compilers/lexicon.h"
#include "compilers/regex_input.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "core/string_buffer.h"
#include "formats/net_file_reader.h"
#include "formats/net_file_writer.h"
#include "library/release.h"
#include "library/startup.h"

// Applies net to word, up (1) or down (0), and prints the word, the
// number of results and the results, one a line.
static void apply(NETWORK *net, const char *word, int up) {
  APPLY_CONTEXT *context = init_apply_context(nullptr, nullptr);
  context->direction = up;
  context->output_side = up ? 0 : 1;
  select_apply_match_tables(up);
  context->network = net;
  if (init_apply_net(context) == 0 && set_apply_input_string(context, word) == 0 &&
      apply_to_net(context) == APPLY_OK) {
    printf("%s %s: %d\n", up ? "up" : "down", word, context->solutions);
    print_string_buffer(stdout, context->result_text);
  }
  free_apply_context(context);
}

int main() {
  FSM_CONTEXT *fsm = initialize_vantle();
  fsm_settings.verbose = 0;        // no messages of files and compilations
  fsm_context.show_progress = 0;   // no progress bar for big networks

  // The lexicon: the empty language after an error (reported on the way).
  FILE *source = fopen("nouns-de.lexc", "r");
  if (source == nullptr) return 1;
  NETWORK *lexicon = network_from_lexicon_file(source, nullptr);
  fclose(source);
  if (null_fsm_p(lexicon)) return 1;

  // The rules: null after a syntax error, else a slot an expression (an
  // empty one after the last).
  FILE *rules_file = fopen("umlaut.re", "r");
  if (rules_file == nullptr) return 1;
  NV *rules = parse_regex_file(rules_file, "umlaut.re");
  fclose(rules_file);
  if (rules == nullptr) return 1;

  // No numbers: an expression from a string, then the lexicon and the
  // rules in a cascade that compose_fsm takes over (copy 0).
  NETWORK *words = compile_regex_string("~$[%+Num] ;");
  if (words == nullptr) return 1;
  NV *cascade = make_nv(0);
  nv_push_back(cascade, words);
  nv_push_back(cascade, lexicon);
  for (int i = 0; i < rules->len; i++)
    if (rules->nets[i] != nullptr) nv_push_back(cascade, rules->nets[i]);
  free_nv_only(rules);
  NETWORK *analyser = compose_fsm(cascade, 0, 1, 0, 0, 0);
  free_nv_only(cascade);
  analyser = min_fsm(determinize_fsm(analyser, 0), 0);

  // Save and load back.
  NV *out = net_to_nv(analyser);
  if (save_networks_to_file("nouns-de.fst", 0, out, fsm, 0) != 0) return 1;
  free_nv_and_nets(out);
  NV *in = networks_from_file(fsm, "nouns-de.fst");
  if (in == nullptr) return 1;

  apply(in->nets[0], "Männer", 1);
  apply(in->nets[0], "Buch+N+Pl", 0);
  apply(in->nets[0], "Hund+N+Pl", 0);
  apply(in->nets[0], "1984", 1);

  free_nv_and_nets(in);
  free_library_memory();
  free_global_context(fsm);
  return 0;
}
