// Intersection, subtraction, composition and minimization of random
// deterministic machines whose results grow past 100,000 states, each run
// as a whole process.
//
//   calculus_scale_bench OP STATES OUT [LABELS]
//     OP is intersect (intersect_pair) or subtract (minus_fsm, A - B), both
//     without minimization: makes the operands, runs the operation and
//     saves the result to OUT with save_networks_to_file. The operands are
//     bench/random_nets.h's make_deterministic networks of STATES states
//     and LABELS labels (default 8), seeds 1 and 2.
//   calculus_scale_bench write intersect|compose STATES DIR [LABELS]
//     Saves the operands as DIR/A.vnt and DIR/B.vnt and writes them in
//     OpenFst's text form as DIR/A.txt and DIR/B.txt. For intersect they
//     are the acceptors above; for compose the same machines with label l
//     read as the pair Ul:M(LABELS+1-l) in A and Ml:Dl in B, so that A's
//     lower side meets B's upper side as in the intersection.
//   calculus_scale_bench file intersect|compose A B OUT
//   calculus_scale_bench file minimize IN OUT
//     Loads the networks saved (networks_from_file), runs intersect_pair (A,
//     B, no minimization), the composition of A and B (compose_fst, no
//     minimization) or min_fsm, and saves the result to OUT.
// Last line:
//   states=N arcs=M op_s=S op_cpu_s=S save_s=S cpu_s=S file_bytes=B peak_mib=P
// with the states and arcs of the saved result, the wall time of the
// operation and of the save, the operation's processor time, and the
// process's processor time at the end.
// bench/compare_openfst.sh runs the first form against
// bench/openfst/calculus_scale_openfst.cc and the file forms against
// OpenFst's fstintersect, fstcompose and fstminimize.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "bench/openfst_text.h"
#include "bench/random_net_build.h"
#include "bench/random_nets.h"
#include "calculus/compose.h"
#include "calculus/intersect.h"
#include "calculus/minimize.h"
#include "calculus/subtract.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/net_file_reader.h"
#include "formats/net_file_writer.h"
#include "library/startup.h"

namespace {

uint32_t symbol(const char *prefix, int number) {
  char name[32];
  snprintf(name, sizeof name, "%s%d", prefix, number);
  uint32_t id = NO_LABEL;
  intern_utf8_symbol(&id, name);
  return id;
}

// Label l of the random machines as the id ids[l]: the symbol Ll, or for
// compose the pair Ul:M(labels+1-l) (first) or Ml:Dl (second).
std::vector<uint32_t> label_ids(int labels, const char *op, int operand) {
  std::vector<uint32_t> ids(static_cast<size_t>(labels) + 1, NO_LABEL);
  for (int l = 1; l <= labels; l++) {
    if (strcmp(op, "compose") != 0) {
      ids[l] = symbol("L", l);
      continue;
    }
    const uint32_t upper = operand == 0 ? symbol("U", l) : symbol("M", l);
    const uint32_t lower = operand == 0 ? symbol("M", labels + 1 - l) : symbol("D", l);
    intern_label_pair(upper, lower, &ids[l]);
  }
  return ids;
}

NETWORK *operand(const random_nets::Shape &shape, const char *op, int which) {
  NETWORK *net = random_nets::to_network(random_nets::make_deterministic(shape, 700, which + 1),
                                         label_ids(shape.labels, op, which));
  update_net_arity(net);
  return net;
}

NETWORK *load(FSM_CONTEXT *context, const char *path) {
  NV *nv = networks_from_file(context, path);
  if (nv == nullptr || nv->len != 1) {
    fprintf(stderr, "%s: not one network\n", path);
    exit(1);
  }
  NETWORK *net = nv->nets[0];
  free_nv_only(nv);
  return net;
}

bool save(NETWORK *net, const char *path, FSM_CONTEXT *context) {
  NV *nv = net_to_nv(net);
  const bool saved = save_networks_to_file(path, 0, nv, context, NET_FILE_MODE_OFFSET) == 0;
  free_nv_only(nv);
  return saved;
}

// Runs `op` (timed), saves its result to `out` and prints the last line.
template <typename Op>
int run_and_save(const char *name, const char *out, FSM_CONTEXT *context, Op op) {
  const double t0 = bench::now_seconds(), c0 = bench::cpu_seconds();
  NETWORK *result = op();
  const double t1 = bench::now_seconds(), c1 = bench::cpu_seconds();
  const bool saved = save(result, out, context);
  const double t2 = bench::now_seconds();
  struct stat info;
  if (!saved || stat(out, &info) != 0) {
    fprintf(stderr, "%s: not saved\n", out);
    return 1;
  }
  bench::line(name, "states=%d arcs=%d op_s=%.4f op_cpu_s=%.4f save_s=%.4f cpu_s=%.4f file_bytes=%ld peak_mib=%.1f",
              result->num_states, result->num_arcs, t1 - t0, c1 - c0, t2 - t1, bench::cpu_seconds(),
              static_cast<long>(info.st_size), bench::peak_kib() / 1024.0);
  free_network(result);
  return 0;
}

int write_operands(const char *op, const random_nets::Shape &shape, const std::string &dir, FSM_CONTEXT *context) {
  for (int which = 0; which < 2; which++) {
    NETWORK *net = operand(shape, op, which);
    const std::string stem = dir + (which == 0 ? "/A" : "/B");
    if (!save(net, (stem + ".vnt").c_str(), context)) return 1;
    bench::write_net(net, stem + ".txt");
    bench::line("write", "operand=%c states=%d arcs=%d", which == 0 ? 'A' : 'B', net->num_states, net->num_arcs);
    free_network(net);
  }
  return 0;
}

int run_file(int argc, char **argv, FSM_CONTEXT *context) {
  const char *op = argv[2];
  if (strcmp(op, "minimize") == 0 && argc >= 5) {
    NETWORK *net = load(context, argv[3]);
    return run_and_save(op, argv[4], context, [net] { return min_fsm(net, 0); });
  }
  const bool compose = strcmp(op, "compose") == 0;
  if ((!compose && strcmp(op, "intersect") != 0) || argc < 6) {
    fprintf(stderr, "calculus_scale_bench: file intersect|compose A B OUT | file minimize IN OUT\n");
    return 2;
  }
  NETWORK *a = load(context, argv[3]);
  NETWORK *b = load(context, argv[4]);
  return run_and_save(op, argv[5], context, [a, b, compose] {
    NETWORK *result = compose ? compose_fst(b, a, 0, 0) : intersect_pair(a, b, 0);
    free_network(a);
    free_network(b);
    return result;
  });
}

}  // namespace

int main(int argc, char **argv) {
  bench::Harness harness("calculus_scale_bench", argc, argv, {"intersect", "subtract", "compose", "minimize"});
  if (harness.stop(3, "OP STATES OUT [LABELS] | write OP STATES DIR [LABELS] | file OP IN... OUT"))
    return harness.status();
  FSM_CONTEXT *context = initialize_vantle();
  fsm_settings.verbose = 0;
  context->show_progress = 0;
  if (strcmp(argv[1], "file") == 0) return run_file(argc, argv, context);
  const bool write = strcmp(argv[1], "write") == 0;
  const int first = write ? 2 : 1;
  const char *op = argv[first];
  if (argc < first + 3 || (write ? strcmp(op, "intersect") != 0 && strcmp(op, "compose") != 0
                                 : strcmp(op, "intersect") != 0 && strcmp(op, "subtract") != 0)) {
    fprintf(stderr, "calculus_scale_bench: OP is intersect or subtract (write: intersect or compose)\n");
    return 2;
  }
  random_nets::Shape shape{atoi(argv[first + 1]), argc > first + 3 ? atoi(argv[first + 3]) : 8, 0, 200};
  if (write) return write_operands(op, shape, argv[first + 2], context);
  NETWORK *a = operand(shape, op, 0);
  NETWORK *b = operand(shape, op, 1);
  const bool intersect = strcmp(op, "intersect") == 0;
  return run_and_save(op, argv[first + 2], context, [a, b, intersect] {
    NETWORK *result = intersect ? intersect_pair(a, b, 0) : minus_fsm(a, b, 0, 0, 0);
    if (intersect) {
      free_network(a);
      free_network(b);
    }
    return result;
  });
}
