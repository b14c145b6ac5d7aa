// The harness every benchmark program of bench/ runs under: the shared
// options and the one line format of the results.
//
// Shared options (taken out of argv before the program reads its own
// positional arguments):
//   --list       prints the program's case names, one a line, and exits;
//   --scale=X    multiplies the program's sizes and counts by X (default 1);
//   --repeats=N  best of N. A program that repeats its steps itself passes
//                its default to the harness and reads repeats(); for the
//                others the harness runs the whole program N times, each
//                in a fresh process, and keeps for each result line the
//                run with the least time (see line_seconds). Default: as
//                the program had it.
//
// Every result line is key=value pairs, starting with
// `bench=<program> case=<case>` and then the figures (seconds=, peak_mib=,
// states=, arcs=, ...); where a program's header comment shows its figures,
// they follow these two pairs. Lines of any other shape are commentary.
#ifndef VANTLE_BENCH_HARNESS_H
#define VANTLE_BENCH_HARNESS_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/bench_util.h"

namespace bench {

// The arguments of a program that looks words up in a network (see
// Harness::stop_for_queries):
//   acceptor WORDLIST NETFILE [QUERIES] | analyser WORDLIST [QUERIES]
struct QueryArgs {
  const char *mode = nullptr;      // "acceptor" or "analyser"
  bool acceptor = false;
  const char *word_list = nullptr;
  const char *net_file = nullptr;  // the acceptor's network file, else null
  long queries = 0;                // QUERIES (1,000,000 by default) times the scale
};

// The least time figure of a result line (the first figure named seconds
// or ending in _s; a rate, ending in _per_s, counts as its inverse), or a
// huge number.
inline double line_seconds(const std::string &line) {
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    const std::string pair = line.substr(at, end - at);
    const size_t eq = pair.find('=');
    if (eq != std::string::npos) {
      const std::string key = pair.substr(0, eq);
      const auto ends_with = [&key](const char *tail) {
        const size_t n = strlen(tail);
        return key.size() > n && key.compare(key.size() - n, n, tail) == 0;
      };
      if (ends_with("_per_s")) {
        const double rate = atof(pair.c_str() + eq + 1);
        return rate > 0 ? 1 / rate : 1e300;
      }
      if (key == "seconds" || ends_with("_s")) return atof(pair.c_str() + eq + 1);
    }
    at = end + 1;
  }
  return 1e300;
}

// The name of the program whose Harness was made (one a process).
inline const char *&program_name() {
  static const char *name = "bench";
  return name;
}

class Harness {
 public:
  // Takes the shared options out of argc/argv (the program's own arguments
  // stay, in order, from argv[1]). own_repeats > 0: the program repeats its
  // steps itself, this many times by default; 0: the harness repeats whole
  // runs (once by default).
  Harness(const char *program, int &argc, char **argv, std::initializer_list<const char *> cases, int own_repeats = 0)
      : program_(program), cases_(cases), own_repeats_(own_repeats > 0), repeats_(own_repeats > 0 ? own_repeats : 1) {
    program_name() = program;
    std::vector<char *> kept;
    for (int i = 0; i < argc; i++) {
      char *arg = argv[i];
      if (i > 0 && strcmp(arg, "--list") == 0) {
        list_ = true;
      } else if (i > 0 && strncmp(arg, "--scale=", 8) == 0) {
        scale_ = atof(arg + 8);
        if (!(scale_ > 0)) Usage("--scale wants a number above 0");
      } else if (i > 0 && strncmp(arg, "--repeats=", 10) == 0) {
        repeats_ = atoi(arg + 10);
        if (repeats_ < 1) Usage("--repeats wants a number from 1");
      } else {
        if (i > 0) own_args_.push_back(arg);
        kept.push_back(argv[i]);
      }
    }
    if (!list_ && !own_repeats_ && repeats_ > 1) RepeatRuns(argv[0]);
    for (size_t i = 0; i < kept.size(); i++) argv[i] = kept[i];
    argc = static_cast<int>(kept.size());
    argv[argc] = nullptr;
    if (list_)
      for (const char *name : cases_) printf("%s\n", name);
  }

  // True after --list: the case names are printed and main returns 0.
  bool listed() const { return list_; }
  // True when main is to return status() at once: after --list, or when
  // fewer than min_args arguments of the program's own are given (then
  // it prints "usage: PROGRAM USAGE").
  bool stop(int min_args = 0, const char *usage = "") {
    if (list_) return true;
    if (static_cast<int>(own_args_.size()) >= min_args) return false;
    return stop_with_usage(usage);
  }
  // stop() for a program that looks words up (see QueryArgs): true when
  // main is to return status() at once, after --list or the usage line;
  // else args holds the program's arguments.
  bool stop_for_queries(int argc, char **argv, QueryArgs &args) {
    static const char *const kUsage = "acceptor WORDLIST NETFILE [QUERIES] | analyser WORDLIST [QUERIES]";
    if (stop(2, kUsage)) return true;
    args.mode = argv[1];
    args.acceptor = strcmp(args.mode, "acceptor") == 0;
    const int count_arg = args.acceptor ? 4 : 3;
    if ((!args.acceptor && strcmp(args.mode, "analyser") != 0) || argc < count_arg) return stop_with_usage(kUsage);
    args.word_list = argv[2];
    args.net_file = args.acceptor ? argv[3] : nullptr;
    args.queries = scaled(argc > count_arg ? strtol(argv[count_arg], nullptr, 10) : 1000000);
    return false;
  }
  int status() const { return status_; }
  double scale() const { return scale_; }
  int repeats() const { return repeats_; }
  // N times the scale, at least 1.
  long scaled(long n) const {
    const long value = static_cast<long>(static_cast<double>(n) * scale_ + 0.5);
    return value < 1 ? 1 : value;
  }
  const char *program() const { return program_; }

 private:
  // Prints "usage: PROGRAM USAGE"; main is to return status() (2).
  bool stop_with_usage(const char *usage) {
    fprintf(stderr, "usage: %s %s (shared options: --list --scale=X --repeats=N)\n", program_, usage);
    status_ = 2;
    return true;
  }

  [[noreturn]] void Usage(const char *why) const {
    fprintf(stderr, "%s: %s (shared options: --list --scale=X --repeats=N)\n", program_, why);
    exit(2);
  }

  // Runs the program repeats_ times with --repeats=1 and prints, line by
  // line, each result line's best run (commentary from the first run);
  // then exits with the first failing run's status.
  [[noreturn]] void RepeatRuns(const char *self) {
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < repeats_; run++) {
      int pipe_ends[2];
      if (pipe(pipe_ends) != 0) Usage("cannot make a pipe");
      fflush(stdout);
      const pid_t child = fork();
      if (child < 0) Usage("cannot fork");
      if (child == 0) {
        dup2(pipe_ends[1], 1);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        std::vector<char *> args{const_cast<char *>(self)};
        for (char *arg : own_args_) args.push_back(arg);
        char scale[64];
        snprintf(scale, sizeof scale, "--scale=%g", scale_);
        args.push_back(scale);
        args.push_back(nullptr);
        execv("/proc/self/exe", args.data());
        _exit(127);
      }
      close(pipe_ends[1]);
      FILE *in = fdopen(pipe_ends[0], "r");
      std::vector<std::string> lines;
      char buffer[4096];
      std::string line;
      while (fgets(buffer, sizeof buffer, in) != nullptr) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
          lines.push_back(line);
          line.clear();
        }
      }
      if (!line.empty()) lines.push_back(line + "\n");
      fclose(in);
      int status = 0;
      waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        for (const std::string &each : lines) fputs(each.c_str(), stdout);
        exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
      }
      runs.push_back(lines);
    }
    const std::vector<std::string> &first = runs[0];
    for (size_t i = 0; i < first.size(); i++) {
      const std::string *best = &first[i];
      if (first[i].compare(0, 6, "bench=") == 0)
        for (const auto &run : runs)
          if (i < run.size() && line_seconds(run[i]) < line_seconds(*best)) best = &run[i];
      fputs(best->c_str(), stdout);
    }
    fflush(stdout);
    exit(0);
  }

  const char *program_;
  std::vector<const char *> cases_;
  std::vector<char *> own_args_;
  bool list_ = false;
  bool own_repeats_;
  double scale_ = 1.0;
  int repeats_;
  int status_ = 0;
};

// Prints one result line: "bench=<program> case=<name>" then the figures,
// given printf-style as "key=value ..." pairs, for the program whose
// Harness was made. Spaces in the case name become underscores.
inline void line(const char *name, const char *figures, ...) __attribute__((format(printf, 2, 3)));
inline void line(const char *name, const char *figures, ...) {
  std::string text = name;
  for (char &c : text)
    if (c == ' ' || c == '\t') c = '_';
  printf("bench=%s case=%s ", program_name(), text.c_str());
  va_list args;
  va_start(args, figures);
  vprintf(figures, args);
  va_end(args);
  printf("\n");
  fflush(stdout);
}

// The process's peak resident size in MiB.
inline double peak_mib() { return peak_kib() / 1024.0; }

}  // namespace bench

#endif
