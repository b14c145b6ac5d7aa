// Applies the first network of a file up to the words of standard input and
// writes each result the way lookup does: "word<TAB>result" lines, or
// "word<TAB>word<TAB>+?", then an empty line.
//
//   apply_words NETWORK-FILE < words
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "calculus/apply.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "core/string_buffer.h"
#include "formats/net_file_reader.h"
#include "library/release.h"
#include "library/startup.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: apply_words NETWORK-FILE < words\n";
    return 2;
  }
  FSM_CONTEXT *fsm = initialize_vantle();
  fsm_settings.verbose = 0;  // no lines about the file read
  NV *nets = networks_from_file(fsm, argv[1]);
  if (nets == nullptr || nets->len == 0) return 1;
  APPLY_CONTEXT *context = init_apply_context(nullptr, fsm);
  context->direction = 1;
  select_apply_match_tables(1);
  context->network = nets->nets[0];
  if (init_apply_net(context) != 0) return 1;
  for (std::string word; std::getline(std::cin, word);) {
    if (word.empty()) continue;
    init_apply_context(context, fsm);
    context->output_side = 0;
    std::string results;
    if (set_apply_input_string(context, word.c_str()) == 0 && apply_to_net(context) == APPLY_OK) {
      char *text = nullptr;
      size_t size = 0;
      FILE *stream = open_memstream(&text, &size);
      print_string_buffer(stream, context->result_text);
      fclose(stream);
      results.assign(text, size);
      free(text);
    }
    std::istringstream lines(results);
    bool found = false;
    for (std::string result; std::getline(lines, result);) {
      std::cout << word << '\t' << result << '\n';
      found = true;
    }
    if (!found) std::cout << word << '\t' << word << "\t+?\n";
    std::cout << '\n';
  }
  free_apply_context(context);
  free_nv_and_nets(nets);
  free_library_memory();
  free_global_context(fsm);
  return 0;
}
