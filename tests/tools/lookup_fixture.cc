// Makes network files for the lookup program's transcripts:
//
//   lookup_fixture FILE EXPRESSION...
//
// compiles each regular expression and saves the networks, in order, as
// one binary network file; an argument "@words:PATH" stands for the
// network of the word list in PATH, one word a line; "@reduce:EXPRESSION"
// for the network of the expression with its label set reduced. Status 1 when an
// expression does not compile, a list cannot be read or the file cannot
// be written.
#include <cstdio>
#include <cstring>

#include "core/net_vector.h"
#include "calculus/labelset.h"
#include "compilers/regex_input.h"
#include "formats/net_file_writer.h"
#include "formats/text_net.h"
#include "library/startup.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fputs("usage: lookup_fixture FILE EXPRESSION...\n", stderr);
    return 1;
  }
  initialize_vantle();
  NV *nets = make_nv(0);
  for (int i = 2; i < argc; i++) {
    NETWORK *net = nullptr;
    if (strncmp(argv[i], "@words:", 7) == 0) {
      FILE *list = fopen(argv[i] + 7, "rb");
      if (list != nullptr) {
        net = word_file_to_fsm(list, nullptr);
        fclose(list);
      }
    } else if (strncmp(argv[i], "@reduce:", 8) == 0) {
      net = compile_regex_string(argv[i] + 8);
      if (net != nullptr) reduce_label_set(net);
    } else {
      net = compile_regex_string(argv[i]);
    }
    if (net == nullptr) {
      fprintf(stderr, "lookup_fixture: cannot compile '%s'\n", argv[i]);
      return 1;
    }
    nv_push_back(nets, net);
  }
  const int status = save_networks_to_file(argv[1], 0, nets, nullptr, NET_FILE_MODE_OFFSET);
  free_nv_and_nets(nets);
  return status == 0 ? 0 : 1;
}
