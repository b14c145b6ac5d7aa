// One long line through each scanner of the programs: a comment line, or a
// line of one long ordinary token, of 1, 4 and 64 MiB (or the sizes given,
// in MiB; times the scale) before a short text that the program reads
// after it:
//
//   long_line_bench KELVO DOVRIC PELLAR [MIB...]
//
// Cases (the program, what it is given, the scanner that meets the line):
//   kelvo_comment       kelvo -q -f S, S = "#<line>\necho done\n": command scanner
//   kelvo_token         kelvo -q -f S, S = "echo <line>\necho done\n"
//   regex_comment       kelvo, "read regex < F", F = "#<line>\na b ;\n": expression scanner
//   prolog_comment      kelvo, "read prolog < F" of a comment and a network: prolog scanner
//   properties_comment  kelvo, "read properties < F" of a comment and "NAME: ...": property scanner
//   dovric_comment      dovric -q S, "compile-source F", F = "!<line>\nLEXICON Root\n...": lexicon scanner
//   dovric_token        the same with the line an entry's info string
//   pellar_comment      pellar -q < S, "read-grammar F", F = "!<line>\nAlphabet ...": rule scanner
//   pellar_token        the same with the line an INFO Version string
// Each result line:
//   mib=M cpu_seconds=C seconds=T peak_mib=P ns_per_byte=N
// with C the program's processor time (user and system), T its wall-clock
// time, P its peak resident memory and N = C per byte of the line. A
// scanner that reads a long line in linear time keeps N about the same
// from size to size.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/harness.h"

namespace {

enum Program { KELVO, DOVRIC, PELLAR };

struct Case {
  const char *name;
  Program program;
  // The script's text before the data file's path and after it; the data
  // file is the script itself when both are null.
  const char *script_before;
  const char *script_after;
  // The data file: before the line, the line's byte, after the line.
  const char *before;
  char fill;
  const char *after;
};

const Case kCases[] = {
    {"kelvo_comment", KELVO, nullptr, nullptr, "#", 'x', "\necho done\n"},
    {"kelvo_token", KELVO, nullptr, nullptr, "echo ", 'x', "\necho done\n"},
    {"regex_comment", KELVO, "read regex < ", "\n", "#", 'x', "\na b ;\n"},
    {"prolog_comment", KELVO, "read prolog < ", "\n", "#", 'x', "\nnetwork(n).\narc(n, 0, 1, \"a\").\nfinal(n, 1).\n"},
    {"properties_comment", KELVO, "regex a;\nread properties < ", "\n", "#", 'x', "\nNAME: \"n\"\nEND;\n"},
    {"dovric_comment", DOVRIC, "compile-source ", "\n", "!", 'x', "\nLEXICON Root\ncat # ;\n"},
    {"dovric_token", DOVRIC, "compile-source ", "\n", "LEXICON Root\ncat # \"", 'x', "\" ;\n"},
    {"pellar_comment", PELLAR, "read-grammar ", "\n", "!", 'x', "\nAlphabet a b ;\nRules\n\"r\" a:b => _ ;\n"},
    {"pellar_token", PELLAR, "read-grammar ", "\n", "Info\nVersion \"", 'x',
     "\"\nEnd\nAlphabet a b ;\nRules\n\"r\" a:b => _ ;\n"},
};

// Writes before, bytes copies of fill and after to path, a block at a time
// (the benchmark's own peak stays small: a spawned child's peak counts it).
bool WriteLongLine(const std::string &path, const char *before, char fill, long bytes, const char *after) {
  FILE *file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const std::string block(1 << 16, fill);
  bool ok = fputs(before, file) >= 0;
  for (long left = bytes; ok && left > 0;) {
    const size_t n = left < static_cast<long>(block.size()) ? static_cast<size_t>(left) : block.size();
    ok = fwrite(block.data(), 1, n, file) == n;
    left -= static_cast<long>(n);
  }
  ok = ok && fputs(after, file) >= 0;
  return fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<const char *> names;
  for (const Case &c : kCases) names.push_back(c.name);
  bench::Harness harness("long_line_bench", argc, argv, {}, 0);
  if (harness.listed()) {
    for (const char *name : names) printf("%s\n", name);
    return 0;
  }
  if (harness.stop(3, "KELVO DOVRIC PELLAR [MIB...]")) return harness.status();
  const std::string programs[] = {argv[1], argv[2], argv[3]};
  std::vector<double> sizes;
  for (int i = 4; i < argc; i++) sizes.push_back(atof(argv[i]) * harness.scale());
  if (sizes.empty())
    for (double mib : {1.0, 4.0, 64.0}) sizes.push_back(mib * harness.scale());
  const std::string directory = bench::scratch_directory("long_line_bench");
  if (directory.empty()) return 1;
  int status = 0;
  for (const Case &c : kCases) {
    for (double mib : sizes) {
      const long bytes = static_cast<long>(mib * 1024 * 1024);
      const std::string data = directory + "/" + c.name + ".data";
      const std::string script = directory + "/" + c.name + ".script";
      if (!WriteLongLine(data, c.before, c.fill, bytes, c.after)) return 1;
      const bool own_script = c.script_before != nullptr;
      if (own_script && !bench::write_text(script, c.script_before + data + c.script_after)) return 1;
      const std::string &run_file = own_script ? script : data;
      // kelvo -q -f SCRIPT, dovric -q SCRIPT, pellar -q < SCRIPT.
      std::vector<std::string> args{programs[c.program], "-q"};
      if (c.program == KELVO) args.push_back("-f");
      if (c.program != PELLAR) args.push_back(run_file);
      const bench::ChildRun run = bench::spawn_child(args, c.program == PELLAR ? run_file.c_str() : "/dev/null");
      remove(data.c_str());
      if (own_script) remove(script.c_str());
      if (run.status != 0) status = 1;
      bench::line(c.name, "mib=%g cpu_seconds=%.3f seconds=%.3f peak_mib=%.1f ns_per_byte=%.1f", mib, run.cpu_seconds,
                  run.seconds, run.peak_mib, run.cpu_seconds * 1e9 / static_cast<double>(bytes));
    }
  }
  rmdir(directory.c_str());
  return status;
}
