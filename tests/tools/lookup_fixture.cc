// Makes network files for the lookup program's transcripts:
//
//   lookup_fixture FILE EXPRESSION...
//
// compiles each regular expression and saves the networks, in order, as
// one binary network file. Status 1 when an expression does not compile
// or the file cannot be written.
#include <cstdio>

#include "core/net_vector.h"
#include "core/startup.h"
#include "formats/net_file_writer.h"
#include "formats/regex_input.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fputs("usage: lookup_fixture FILE EXPRESSION...\n", stderr);
    return 1;
  }
  initialize_vantle();
  NV *nets = make_nv(0);
  for (int i = 2; i < argc; i++) {
    NETWORK *net = compile_regex_string(argv[i]);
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
