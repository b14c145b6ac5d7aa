// Reading the OpenFst text form the benchmarks write ("from to upper lower"
// arcs, "state" final lines; the first line's state is the start) into a
// vector FST, and counting its arcs. Shared by the OpenFst peers.
#ifndef VANTLE_BENCH_OPENFST_TEXT_READER_H
#define VANTLE_BENCH_OPENFST_TEXT_READER_H

#include <fst/fstlib.h>

#include <cstdio>
#include <string>

namespace openfst_text {

// False when the file cannot be opened (after perror unless quiet: a
// caller probing for numbered files stops at the first one missing).
inline bool read_text(const std::string &path, fst::StdVectorFst *out, bool quiet = false) {
  using fst::StdArc;
  FILE *in = fopen(path.c_str(), "r");
  if (in == nullptr) {
    if (!quiet) perror(path.c_str());
    return false;
  }
  char line[256];
  bool first = true;
  auto ensure = [out](unsigned state) {
    while (static_cast<unsigned>(out->NumStates()) <= state) out->AddState();
  };
  while (fgets(line, sizeof line, in) != nullptr) {
    unsigned from, to, up, down;
    const int got = sscanf(line, "%u %u %u %u", &from, &to, &up, &down);
    if (got == 4) {
      ensure(from > to ? from : to);
      if (first) out->SetStart(from);
      first = false;
      out->AddArc(from, StdArc(up, down, StdArc::Weight::One(), to));
    } else if (got == 1) {
      ensure(from);
      if (first) out->SetStart(from);
      first = false;
      out->SetFinal(from, StdArc::Weight::One());
    }
  }
  fclose(in);
  return true;
}

inline size_t count_arcs(const fst::StdVectorFst &net) {
  size_t arcs = 0;
  for (fst::StateIterator<fst::StdVectorFst> it(net); !it.Done(); it.Next()) arcs += net.NumArcs(it.Value());
  return arcs;
}

}  // namespace openfst_text

#endif
