// OpenFst counterpart of apply_bench: the same words looked up.
//
//   apply_openfst acceptor WORDLIST FSTFILE [QUERIES]
//   apply_openfst analyser WORDLIST [QUERIES]
//
// acceptor: FSTFILE holds the minimal automaton of WORDLIST
// (wordlist_min_openfst WORDLIST FSTFILE), labels code points; its arcs
// are sorted by label after loading, and each query walks the arc arrays
// symbol by symbol.
// analyser: the seeded sample of bench/apply_queries.h, each word's
// letters (label = code point on both sides) followed by two tag arcs
// with input 0 and the tag on the output, is built as a trie, encoded
// (labels), determinized, minimized and decoded; each query walks the
// input side depth first, following input-epsilon arcs, and collects
// every output.
// The queries are those of apply_bench (bench/apply_queries.h). Prints,
// as its last line,
//   mode=M queries=Q words_per_s=W solutions=S peak_mib=P
// Built by bench/compare_apply.sh:
//   g++ -O2 -std=c++17 -I. bench/openfst/apply_openfst.cc -lfst -o apply_openfst
#include <fst/fstlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bench/apply_queries.h"
#include "bench/bench_util.h"
#include "bench/word_list.h"

namespace {

using fst::StdArc;
using fst::StdVectorFst;

constexpr int kTagBase = 0x110000;  // output labels of the tags

std::unique_ptr<StdVectorFst> build_analyser(const bench::WordList &list, const std::vector<uint32_t> &sample) {
  StdVectorFst trie;
  const int start = trie.AddState();
  trie.SetStart(start);
  std::unordered_map<uint64_t, int> child;
  for (uint32_t index : sample) {
    const auto &entry = list.words()[index];
    const std::vector<uint32_t> codes = bench::code_points(list.text(entry), entry.length);
    int state = start;
    for (uint32_t code : codes) {
      const uint64_t key = (static_cast<uint64_t>(state) << 21) | code;
      auto found = child.find(key);
      if (found == child.end()) {
        const int next = trie.AddState();
        trie.AddArc(state, StdArc(static_cast<int>(code), static_cast<int>(code), StdArc::Weight::One(), next));
        found = child.emplace(key, next).first;
      }
      state = found->second;
    }
    const uint32_t last = codes.empty() ? 0 : codes.back();
    const int middle = trie.AddState();
    const int final = trie.AddState();
    trie.AddArc(state, StdArc(0, kTagBase + bench::first_tag(last), StdArc::Weight::One(), middle));
    trie.AddArc(middle, StdArc(0, kTagBase + 3 + bench::second_tag(last), StdArc::Weight::One(), final));
    trie.SetFinal(final, StdArc::Weight::One());
  }
  fst::EncodeMapper<StdArc> encoder(fst::kEncodeLabels, fst::ENCODE);
  fst::Encode(&trie, &encoder);
  auto result = std::make_unique<StdVectorFst>();
  fst::Determinize(trie, result.get());
  fst::Minimize(result.get());
  fst::Decode(result.get(), encoder);
  return result;
}

// The words of a deterministic acceptor whose arcs are sorted by label
// (walked over a ConstFst: each state's arcs in one array).
long lookup_acceptor(const fst::StdConstFst &fst, const std::vector<int> &input) {
  int state = fst.Start();
  for (int symbol : input) {
    int next = -1;
    fst::ArcIteratorData<StdArc> data;
    fst.InitArcIterator(state, &data);
    for (size_t i = 0; i < data.narcs; i++) {
      const StdArc &arc = data.arcs[i];
      if (arc.ilabel >= symbol) {
        if (arc.ilabel == symbol) next = arc.nextstate;
        break;
      }
    }
    if (next < 0) return 0;
    state = next;
  }
  return fst.Final(state) != StdArc::Weight::Zero() ? 1 : 0;
}

// Every output of a transducer for the input, depth first, input-epsilon
// arcs followed; the outputs go to outputs (reused between queries).
struct Frame {
  int state;
  size_t position;  // input symbols consumed
  size_t length;    // output symbols so far
  size_t next;      // next arc to try
};

long lookup_transducer(const StdVectorFst &fst, const std::vector<int> &input, std::vector<Frame> &stack,
                       std::vector<int> &output, std::vector<int> &outputs) {
  long found = 0;
  outputs.clear();
  stack.clear();
  output.clear();
  stack.push_back({fst.Start(), 0, 0, 0});
  while (!stack.empty()) {
    Frame &frame = stack.back();
    if (frame.next == 0 && frame.position == input.size() && fst.Final(frame.state) != StdArc::Weight::Zero()) {
      found++;
      outputs.insert(outputs.end(), output.begin(), output.begin() + static_cast<long>(frame.length));
      outputs.push_back(-1);
    }
    fst::ArcIterator<StdVectorFst> arcs(fst, frame.state);
    arcs.Seek(frame.next);
    bool pushed = false;
    while (!arcs.Done()) {
      const StdArc &arc = arcs.Value();
      frame.next++;
      arcs.Next();
      const bool epsilon = arc.ilabel == 0;
      if (!epsilon && (frame.position >= input.size() || arc.ilabel != input[frame.position])) continue;
      size_t length = frame.length;
      if (arc.olabel != 0) {
        if (output.size() <= length) output.resize(length + 1);
        output[length++] = arc.olabel;
      }
      const Frame next{arc.nextstate, frame.position + (epsilon ? 0 : 1), length, 0};
      stack.push_back(next);
      pushed = true;
      break;
    }
    if (!pushed) stack.pop_back();
  }
  return found;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || (strcmp(argv[1], "acceptor") != 0 && strcmp(argv[1], "analyser") != 0)) {
    fprintf(stderr, "usage: %s acceptor WORDLIST FSTFILE [QUERIES] | analyser WORDLIST [QUERIES]\n", argv[0]);
    return 2;
  }
  const bool acceptor = strcmp(argv[1], "acceptor") == 0;
  if (acceptor && argc < 4) return 2;
  const int count_arg = acceptor ? 4 : 3;
  const long count = argc > count_arg ? strtol(argv[count_arg], nullptr, 10) : 1000000;
  bench::WordList list;
  if (!list.read(argv[2])) return 1;
  std::unique_ptr<StdVectorFst> fst;
  std::unique_ptr<fst::StdConstFst> constant;  // the acceptor, read-only
  std::vector<uint32_t> pool;
  if (acceptor) {
    fst.reset(StdVectorFst::Read(argv[3]));
    if (fst == nullptr) {
      fprintf(stderr, "%s: not loaded\n", argv[3]);
      return 1;
    }
    fst::ArcSort(fst.get(), fst::ILabelCompare<StdArc>());
    constant = std::make_unique<fst::StdConstFst>(*fst);
    fst.reset();
    pool = bench::distinct_words(list);
  } else {
    pool = bench::sample_words(list, 100000);
    fst = build_analyser(list, pool);
  }
  const bench::Queries queries = bench::make_queries(list, pool, static_cast<size_t>(count));
  std::vector<int> input, output, outputs;
  std::vector<Frame> stack;
  long solutions = 0;
  const double t0 = bench::now_seconds();
  for (long q = 0; q < count; q++) {
    input.clear();
    const auto *text = reinterpret_cast<const unsigned char *>(queries.bytes.data() + queries.offsets[q]);
    const unsigned char *end = text + strlen(reinterpret_cast<const char *>(text));
    while (text < end) input.push_back(static_cast<int>(bench::decode_utf8(text, end)));
    solutions += acceptor ? lookup_acceptor(*constant, input) : lookup_transducer(*fst, input, stack, output, outputs);
  }
  const double seconds = bench::now_seconds() - t0;
  printf("%s: %d states\n", argv[1], acceptor ? constant->NumStates() : fst->NumStates());
  printf("mode=%s queries=%ld words_per_s=%.0f solutions=%ld peak_mib=%.1f\n", argv[1], count,
         seconds > 0 ? count / seconds : 0.0, solutions, bench::peak_kib() / 1024.0);
  return 0;
}
