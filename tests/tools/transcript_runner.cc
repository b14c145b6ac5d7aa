// Runs end-to-end transcript cases: a command line, its standard input, and
// the exact standard output, standard error and exit status it must give.
//
//   transcript_runner [--bin NAME=PATH]... CASE_FILE
//
// A case file holds one or more cases. Each case starts with a line
// "$ COMMAND" (run by /bin/sh in a fresh temporary directory that is also
// HOME and TMPDIR; "@NAME@" is replaced by the path given with --bin NAME=,
// made absolute when it is a relative path),
// followed by optional sections, each a header line and the lines up to the
// next header:
//   --- stdin        the standard input (default: empty)
//   --- stdout       the expected standard output (default: empty)
//   --- stderr       the expected standard error (default: empty)
//   --- status N     the expected exit status (default: 0)
// A header may end in " (no newline)" when its text has no final line end.
// Lines that begin with "### " are comments wherever they stand; blank lines
// outside a section are ignored.
//
// Both sides pass through one normaliser before they are compared: the
// current year becomes <YEAR>, dates <DATE>, clock times <TIME>, the
// lookup statistics' seconds and speed <SECONDS> and <SPEED>, and the
// case's temporary directory <TMP>.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Case {
  int line = 0;
  std::string command;
  std::string stdin_text, stdout_text, stderr_text;
  int status = 0;
};

bool starts_with(const std::string &s, const std::string &prefix) { return s.rfind(prefix, 0) == 0; }

bool parse_cases(const std::string &path, std::vector<Case> *cases, std::string *error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  std::string line;
  std::string *section = nullptr;
  bool no_newline = false;
  int number = 0;
  auto close_section = [&]() {
    if (section != nullptr && no_newline && !section->empty() && section->back() == '\n') section->pop_back();
    section = nullptr;
    no_newline = false;
  };
  while (std::getline(in, line)) {
    number++;
    if (starts_with(line, "### ") || line == "###") continue;
    if (starts_with(line, "$ ")) {
      close_section();
      cases->push_back(Case{number, line.substr(2), "", "", "", 0});
      continue;
    }
    if (starts_with(line, "--- ")) {
      if (cases->empty()) {
        *error = path + ":" + std::to_string(number) + ": section before the first case";
        return false;
      }
      close_section();
      std::string header = line.substr(4);
      const std::string suffix = " (no newline)";
      if (header.size() > suffix.size() && header.compare(header.size() - suffix.size(), suffix.size(), suffix) == 0) {
        no_newline = true;
        header.resize(header.size() - suffix.size());
      }
      Case &c = cases->back();
      if (header == "stdin") section = &c.stdin_text;
      else if (header == "stdout") section = &c.stdout_text;
      else if (header == "stderr") section = &c.stderr_text;
      else if (starts_with(header, "status ")) c.status = std::atoi(header.c_str() + 7);
      else {
        *error = path + ":" + std::to_string(number) + ": unknown section '" + header + "'";
        return false;
      }
      continue;
    }
    if (section != nullptr) {
      *section += line;
      *section += '\n';
    } else if (!line.empty()) {
      *error = path + ":" + std::to_string(number) + ": text outside a section";
      return false;
    }
  }
  close_section();
  return true;
}

std::string normalise(std::string text, const std::string &temp_dir) {
  if (!temp_dir.empty()) {
    for (size_t at; (at = text.find(temp_dir)) != std::string::npos;) text.replace(at, temp_dir.size(), "<TMP>");
  }
  time_t now = time(nullptr);
  struct tm parts;
  gmtime_r(&now, &parts);
  // A whole ctime stamp first, whatever its day and year.
  static const std::regex stamp(
      R"(\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ \d]\d \d{2}:\d{2}:\d{2} \d{4}\b)");
  text = std::regex_replace(text, stamp, "<STAMP>");
  static const std::regex iso_date(R"(\b\d{4}-\d{2}-\d{2}\b)");
  static const std::regex clock_time(R"(\b\d{1,2}:\d{2}:\d{2}\b)");
  text = std::regex_replace(text, iso_date, "<DATE>");
  text = std::regex_replace(text, clock_time, "<TIME>");
  // The lookup statistics' lines that depend on the clock.
  static const std::regex seconds(R"(execution time:\t\d+ sec)");
  static const std::regex speed(R"(speed:\t\t\d+ word)");
  text = std::regex_replace(text, seconds, "execution time:\t<SECONDS> sec");
  text = std::regex_replace(text, speed, "speed:\t\t<SPEED> word");
  std::regex year("\\b" + std::to_string(parts.tm_year + 1900) + "\\b");
  return std::regex_replace(text, year, "<YEAR>");
}

std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string substitute(std::string command, const std::map<std::string, std::string> &bins) {
  for (const auto &[name, path] : bins) {
    std::string marker = "@" + name + "@";
    for (size_t at; (at = command.find(marker)) != std::string::npos;) command.replace(at, marker.size(), path);
  }
  return command;
}

// Runs one case; prints a report and returns false when it does not match.
bool run_case(const std::string &file, const Case &c, const std::map<std::string, std::string> &bins) {
  std::string pattern = (std::filesystem::temp_directory_path() / "transcript.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::cerr << "cannot make a temporary directory\n";
    return false;
  }
  std::filesystem::path dir = std::filesystem::canonical(pattern);
  std::ofstream(dir / ".stdin", std::ios::binary) << c.stdin_text;
  std::string command = substitute(c.command, bins);

  // What this process has buffered must not be written a second time by
  // the child when its standard output is a pipe or a file.
  std::cout.flush();
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The command gets the default actions of the signals a failed write
    // raises, whatever this runner inherited: a program that dies of them
    // must not pass.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("HOME", dir.c_str(), 1);
    setenv("TMPDIR", dir.c_str(), 1);
    if (!freopen(".stdin", "r", stdin) || !freopen(".stdout", "w", stdout) || !freopen(".stderr", "w", stderr))
      _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);

  std::string out = normalise(read_file(dir / ".stdout"), dir.string());
  std::string err = normalise(read_file(dir / ".stderr"), dir.string());
  std::filesystem::remove_all(dir);

  bool ok = true;
  auto compare = [&](const char *what, const std::string &expected, const std::string &actual) {
    if (expected == actual) return;
    ok = false;
    std::cout << file << ":" << c.line << ": " << what << " differs for: " << c.command << "\n"
              << "--- expected\n" << expected << "--- actual\n" << actual << "---\n";
  };
  compare("standard output", normalise(c.stdout_text, ""), out);
  compare("standard error", normalise(c.stderr_text, ""), err);
  if (status != c.status) {
    ok = false;
    std::cout << file << ":" << c.line << ": exit status " << status << ", expected " << c.status
              << " for: " << c.command << "\n";
  }
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  std::map<std::string, std::string> bins;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--bin" && i + 1 < argc) {
      std::string spec = argv[++i];
      size_t eq = spec.find('=');
      if (eq == std::string::npos) {
        std::cerr << "transcript_runner: --bin wants NAME=PATH\n";
        return 2;
      }
      // A path is made absolute here: the commands run in a temporary
      // directory. A bare name is left to the shell's search.
      std::string path = spec.substr(eq + 1);
      if (path.find('/') != std::string::npos) path = std::filesystem::absolute(path).string();
      bins[spec.substr(0, eq)] = path;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    std::cerr << "usage: transcript_runner [--bin NAME=PATH]... CASE_FILE...\n";
    return 2;
  }
  int failures = 0, total = 0;
  for (const std::string &file : files) {
    std::vector<Case> cases;
    std::string error;
    if (!parse_cases(file, &cases, &error)) {
      std::cerr << "transcript_runner: " << error << "\n";
      return 2;
    }
    if (cases.empty()) {
      std::cerr << "transcript_runner: " << file << " holds no case\n";
      return 2;
    }
    for (const Case &c : cases) {
      total++;
      if (!run_case(file, c, bins)) failures++;
    }
  }
  std::cout << total - failures << " of " << total << " cases passed\n";
  return failures == 0 ? 0 : 1;
}
