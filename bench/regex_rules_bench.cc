// Regular expressions of n rules, for n = 5, 10, 20 and 40:
//
//   regex_rules_bench [N...]
//
// Four kinds, each compiled with compile_regex_string while `minimal` is
// ON; rule i uses symbols of its own (a<i>, b<i>, l<i>, r<i>), so the
// alphabet grows with n:
//   contextual  a1 -> b1 || l1 _ r1 ,, a2 -> b2 || l2 _ r2 ,, ...
//   pairs       a1 -> b1 , a2 -> b2 , ... (one rule of n pairs)
//   composed    a1 -> b1 || l1 _ r1 .o. a2 -> b2 || l2 _ r2 .o. ...
//   directed    a1 b1+ @-> r1 || l1 _ r1 ,, a2 b2+ @-> r2 || l2 _ r2 ,, ...
// Each compilation runs in a child process limited to REGEX_RULES_MIB of
// address space (default 3072) and REGEX_RULES_SECONDS of time (default
// 60), so that a blow-up is reported instead of taking the machine.
// Prints one line per kind and n:
//   kind=K n=N states=S arcs=A seconds=T peak_mib=P
// where peak_mib is the peak resident memory of the child, states -1 when
// the expression did not compile, and "stopped=REASON" in place of the
// figures when the child ran out of its time or memory.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_util.h"
#include "core/context.h"
#include "core/network.h"
#include "core/startup.h"
#include "formats/regex_input.h"
#include "formats/regex_scanner.h"

namespace {

std::string Symbol(char letter, int i) { return std::string(1, letter) + std::to_string(i); }

std::string Contextual(int i) {
  return Symbol('a', i) + " -> " + Symbol('b', i) + " || " + Symbol('l', i) + " _ " + Symbol('r', i);
}

std::string Expression(const std::string &kind, int n) {
  std::string text;
  for (int i = 1; i <= n; i++) {
    if (kind == "contextual") {
      text += (i > 1 ? " ,, " : "") + Contextual(i);
    } else if (kind == "pairs") {
      text += (i > 1 ? " , " : "") + Symbol('a', i) + " -> " + Symbol('b', i);
    } else if (kind == "composed") {
      text += (i > 1 ? " .o. " : "") + Contextual(i);
    } else {
      text += (i > 1 ? " ,, " : "") + Symbol('a', i) + " " + Symbol('b', i) + "+ @-> " + Symbol('r', i) + " || " +
              Symbol('l', i) + " _ " + Symbol('r', i);
    }
  }
  return text + " ;";
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; i++) sizes.push_back(atoi(argv[i]));
  if (sizes.empty()) sizes = {5, 10, 20, 40};
  const long mib = getenv("REGEX_RULES_MIB") != nullptr ? atol(getenv("REGEX_RULES_MIB")) : 3072;
  const long seconds = getenv("REGEX_RULES_SECONDS") != nullptr ? atol(getenv("REGEX_RULES_SECONDS")) : 60;
  for (const char *kind : {"contextual", "pairs", "composed", "directed"}) {
    for (int n : sizes) {
      fflush(stdout);
      const pid_t child = fork();
      if (child < 0) {
        perror("fork");
        return 1;
      }
      if (child == 0) {
        const rlim_t bytes = static_cast<rlim_t>(mib) << 20;
        const struct rlimit space = {bytes, bytes};
        setrlimit(RLIMIT_AS, &space);
        alarm(static_cast<unsigned>(seconds));
        initialize_vantle();
        fsm_settings.minimal = 1;
        fsm_settings.verbose = 0;
        init_regex_scanner(stdin);
        const std::string text = Expression(kind, n);
        const double t0 = bench::now_seconds();
        NETWORK *net = compile_regex_string(text.c_str());
        const double t1 = bench::now_seconds();
        printf("kind=%s n=%d states=%ld arcs=%ld seconds=%.4f peak_mib=%.1f\n", kind, n,
               net != nullptr ? static_cast<long>(net->num_states) : -1L,
               net != nullptr ? static_cast<long>(net->num_arcs) : -1L, t1 - t0, bench::peak_kib() / 1024.0);
        fflush(stdout);
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        printf("kind=%s n=%d stopped=time_over_%lds\n", kind, n, seconds);
      } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        printf("kind=%s n=%d stopped=memory_over_%ldMiB_or_failure\n", kind, n, mib);
      }
    }
  }
  return 0;
}
