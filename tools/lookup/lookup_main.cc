// The lookup program's start-up: the command line, one source of networks,
// the preparation of the networks, the input loop and the release.
//
// Options are read left to right, through the option table of
// lib/lookup/lookup_options.h, which set_lookup_flags reads too.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/context.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/net_vector.h"
#include "core/version.h"
#include "formats/word_numbers.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/lookup_options.h"
#include "lib/lookup/lookup_prepare.h"
#include "lib/lookup/lookup_program.h"
#include "lib/program/output_check.h"
#include "library/startup.h"
#include "tools/lookup/lookup_main.h"

namespace {

constexpr const char *kCallingProblem = "*** Calling problem. Help:   lookup -h \n";

[[noreturn]] void end_program(int status) {
  fflush(lookup_output_stream());
  fflush(stdout);
  fflush(stderr);
  exit(status);
}

// The end of a run refused for its arguments: the networks read before
// (and their copies read straight into the packed form) go first.
[[noreturn]] void refuse(void) {
  lookup_release_all();
  end_program(1);
}

[[noreturn]] void fail(const char *text) {
  fflush(stdout);
  fputs(text, stderr);
  refuse();
}

[[noreturn]] void usage(void) {
  fputs("USAGES:\n        lookup -h \n                       (HELP)\n        lookup -v \n                       "
        "(version)\n .... | lookup <lexicon_file> [ options ] | ....\n                       a single lexical fst "
        "defined explicitly\n .... | lookup -l <language>  [ options ] | ....\n                       default fst-s "
        "and strategies for a given language\n .... | lookup -f <lookup_script> [ options ] | ....\n\t\t       one "
        "or more strategies - lists of cascaded fst-s\n",
        stderr);
  fputs("OPTIONS: \n                  [-flags <LOOKUP_FLAGS-values>] \n                       The environment "
        "variable LOOKUP_FLAGS can also be specified. \n                              [-flags <yourflags>]  >  "
        "LOOKUP_FLAGS  >  default values (see below). \n                          c - print all comments; \n       "
        "                   n - at [-a 1]: result net for the lookup of every word; \n                          k# - "
        "at [-a 1]: checknet if less then # states; \n                          K  - at [-a 1]: fst (1st) and "
        "deterministic checknet (2nd) from same input file; \n                          v# - vectorize states with "
        "at least # arcs; \n                          e# - at [-a 1]: speculative choice between checknet or not; "
        "\n                          m$ - multi-character symbols \n                               $ = i : INPUT "
        "side  (usually the LOWER side) \n                               $ = u : UPPER side \n                      "
        "         $ = l : LOWER side \n\t\t\t       $ = b : BOTH sides; \n                         L...L - the "
        "string between the L-s separates input and output forms (default is tabulator); \n                      "
        "   T...T - the string between the T-s separates lemma and tag(s) (default is tabulator); \n               "
        "          x - do not copy the input to the output (default: copy); \n                         I# - input "
        "buffer size (default is 2000).\n                              If the value is bigger than 50000, check\n "
        "                             and increase \"stacksize\" by the\n                              "
        "ulimit/limit/unlimit command; C-shell:\n                                   unlimit stacksize    \n",
        stderr);
  fprintf(stderr,
          "                  [-a <1|2|3|d|b>]\n                       Algorithm choice.\n                       1 "
          "or d: depth-first;\n                       2 or b: breadth-first;\n                       3: "
          "word_to_number mapping\n                          (no arcs vectorization - v# - then);\n               "
          "        4 or c: compose-apply\n                          (no arcs vectorization - v# - then).\n        "
          "               Default is 1.\n                  [-d]\n                       Immediate output "
          "(recommended for daemon usage, otherwise suboptimal).\n                  [-o #] \n                     "
          "  A value - tied to the symbol length of a token - to tune \n                       storage versus time "
          "optimization in the breadth-first\n                       part. If slow - decrease it. Default is: "
          "%u.\n                  [-q] \n                       Quiet mode. Print no messages. \n                 "
          " [-utf8]\n                       Input and output is UTF-8 encoded, not ISO-8859-1.\n                  "
          "[-latin1]\n                       Input and output is ISO-8859-1 encoded, not UTF-8.\n                  "
          "[-x]\n                       Sorvane style output.\n",
          LK_OUT_CHAIN_DEPTH);
  fprintf(stderr, "ENVIRONMENT:\n        LOOKUP_FLAGS default value is: %s \n", "cKv29");
  refuse();
}

[[noreturn]] void one_source_only(void) {
  fflush(stdout);
  fputs("Use at most one single [-l <language>] or\n", stderr);
  fputs("[-f <lookup_script>] or [<lexicon_file>]\n", stderr);
  refuse();
}

bool comments(void) { return (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_COMMENTS) != 0; }

// -a and its value.
void choose_algorithm(const char *value, bool *chosen) {
  if (*chosen) fail("Use at most one single [-a <1|d|2|b|4|c>\n");
  if (value == nullptr)
    fail("Usage:\n        -a 1     or         -a d\n                      (depth-first algorithm)\n        -a 2     "
         "or         -a b\n                      (breadth-first algorithm)\n        -a 4   or           -a c\n      "
         "                (compose-apply algorithm)\n");
  *chosen = true;
  const char *message = nullptr;
  switch (value[0]) {
    case '1':
    case 'd':
    case 'D':
      LOOKUP_ALGORITHM = LOOKUP_DEPTH_FIRST;
      message = " * Depth-first algorithm *\n";
      break;
    case '2':
    case 'b':
    case 'B':
      LOOKUP_ALGORITHM = LOOKUP_BREADTH_FIRST;
      message = " * Breadth-first algorithm *\n";
      break;
    case '3':
      LOOKUP_ALGORITHM = LOOKUP_WORD_TO_NUMBER;
      message = " * word_to_number algorithm *\n";
      break;
    case '4':
    case 'c':
    case 'C':
      LOOKUP_ALGORITHM = LOOKUP_COMPOSE_APPLY;
      message = " * compose-apply algorithm *\n";
      break;
    default:
      fail("Usage:\n        -a 1   or  -a d\n                      (depth-first algorithm)\n        -a 2   or  -a "
           "b\n                      (breadth-first algorithm)\n        -a 3\n                      (word to number "
           "algorithm)\n        -a 4   or  -a c\n                      (compose-apply algorithm)\n");
  }
  if (comments()) work_message("%s", message);
}

// -o and its value: an unsigned decimal number of 32 bits.
void set_chain_depth(const char *value) {
  if (value == nullptr)
    fail("Usage:\n        -o #  \n              (limit storage optimization in favor of faster execution\n        "
         "       at long token strings - breadth-first algorithm)\n");
  bool good = value[0] != 0;
  uint64_t depth = 0;
  for (const char *c = value; good && *c != 0; c++) {
    good = isdigit(static_cast<unsigned char>(*c)) != 0;
    depth = depth * 10 + static_cast<uint64_t>(*c - '0');
    if (depth > UINT32_MAX) good = false;
  }
  if (!good)
    fail("Usage:\n        -o # \n              (limit storage optimization in favor of faster execution\n         "
         "      at long token strings - breadth-first algorithm)\n");
  LK_OUT_CHAIN_DEPTH = static_cast<uint32_t>(depth);
}

void script_option(const char *option, const char *value) {
  if (value == nullptr) fail("Usage: [-l <language>]\nor: [-f <lookup_script>\n");
  if (LEXNETS != nullptr) one_source_only();
  READING_SCRIPT = 1;
  CUR_LINE_NUM = 0;
  read_lookup_script(option, value);
  READING_SCRIPT = 0;
  CUR_LINE_NUM = 0;
}

void read_arguments(int argc, char **argv) {
  bool algorithm_chosen = false;
  for (int i = 1; i < argc;) {
    const LOOKUP_ARGUMENT argument = lookup_argument_at(argc, argv, i);
    i = argument.next;
    switch (argument.option) {
      case LOOKUP_OPTION_NONE:
        break;
      case LOOKUP_OPTION_FILE:
        if (LEXNETS != nullptr) one_source_only();
        read_lexicon_file(argument.word);
        break;
      case LOOKUP_OPTION_UTF8:
        set_char_encoding(CHAR_ENC_UTF_8, &fsm_context);
        break;
      case LOOKUP_OPTION_LATIN1:
        set_char_encoding(CHAR_ENC_ISO_8859_1, &fsm_context);
        break;
      case LOOKUP_OPTION_ALGORITHM:
        choose_algorithm(argument.value, &algorithm_chosen);
        break;
      case LOOKUP_OPTION_IMMEDIATE:
        LOOKUP_IMMEDIATE_OUTPUT = 1;
        break;
      case LOOKUP_OPTION_SCRIPT:
        script_option(argument.word, argument.value);
        break;
      case LOOKUP_OPTION_FLAGS:
        // Its value was read by set_lookup_flags.
        break;
      case LOOKUP_OPTION_CHAIN_DEPTH:
        set_chain_depth(argument.value);
        break;
      case LOOKUP_OPTION_QUIET:
        LOOKUP_FLAGS.flag_bits &= ~LOOKUP_FLAG_COMMENTS;
        fsm_settings.verbose = 0;
        break;
      case LOOKUP_OPTION_ID_OUTPUT:
        set_lookup_id_output(true);
        break;
      case LOOKUP_OPTION_UNKNOWN:
        usage();
    }
  }
}

// Whether a lexicon file may be read straight into the packed form that
// the depth-first search walks and the breadth-first search makes its
// tables from: -a chooses no other algorithm (seen before the file is
// read, wherever it stands), and the flags ask for neither check nets
// made from the networks nor result networks.
bool read_narrow_p(int argc, char **argv) {
  const uint32_t bits = LOOKUP_FLAGS.flag_bits;
  if (bits & (LOOKUP_FLAG_RESULT_NET | LOOKUP_FLAG_EVALUATE)) return false;
  if ((bits & LOOKUP_FLAG_CHECK_NETS) && !(bits & LOOKUP_FLAG_CHECK_NETS_IN_FILE)) return false;
  for (int i = 1; i < argc;) {
    const LOOKUP_ARGUMENT argument = lookup_argument_at(argc, argv, i);
    i = argument.next;
    if (argument.option != LOOKUP_OPTION_ALGORITHM) continue;
    const char *value = argument.value;
    if (value == nullptr || value[0] == 0 || strchr("12dDbB", value[0]) == nullptr) return false;
  }
  return true;
}

}  // namespace

void lookup_prepare_networks(void) {
  const uint32_t bits = LOOKUP_FLAGS.flag_bits;
  if ((bits & (LOOKUP_FLAG_CHECK_NETS | LOOKUP_FLAG_EVALUATE)) && !(bits & LOOKUP_FLAG_CHECK_NETS_IN_FILE))
    CHK_make_all_check_nets();
  if (comments())
    work_message("\n  *****  LEXICON LOOK-UP  *****\n\n");
  else
    fsm_settings.verbose = 0;
  // Paths of vectorized networks cannot be numbered, and the usage text
  // keeps compose-apply unvectorized too.
  if ((bits & LOOKUP_FLAG_VECTORIZE) && LOOKUP_ALGORITHM != LOOKUP_WORD_TO_NUMBER &&
      LOOKUP_ALGORITHM != LOOKUP_COMPOSE_APPLY)
    vectorize_all_networks();
  make_range_map_for_every_net();
  if (bits & LOOKUP_FLAG_RESULT_NET) {
    LOOKUP_print_result_fn = write_result_to_net;
    set_lookup_result_net_writer(write_result_net);
  } else {
    LOOKUP_print_result_fn = write_result_text;
    set_lookup_result_net_writer(nullptr);
  }
  make_id_vector_or_parse_table();
  alloc_success_count();
  alloc_in_out_buffers();
  if (LOOKUP_ALGORITHM == LOOKUP_BREADTH_FIRST) {
    init_alt_alg_memory();
    // -x: each result's labels on a line of their own.
    LOOKUP_alt_alg_result_fn = lookup_engine_settings().id_output ? print_id_sequence_line : write_alt_alg_result_text;
  }
  make_lower_sigmas_all_networks();
  if (LOOKUP_ALGORITHM == LOOKUP_COMPOSE_APPLY) init_compose_apply_for_lookup();
}

void lookup_release_all(void) {
  free_lookup_engine();
  free_nv_and_nets(LEXNETS);
  LEXNETS = nullptr;
  free_nvv_and_nvs_only(STRATEGIES);
  STRATEGIES = nullptr;
  free_output_tables();
  free_path_index_vector();
  free_compose_apply_for_lookup();
  close_script_temp_files();
}

namespace {

// Whether standard error goes to another file than standard output and
// neither goes to a terminal: then the order of the two cannot be seen.
bool standard_error_apart(void) {
  if (isatty(STDOUT_FILENO) == 1 || isatty(STDERR_FILENO) == 1) return false;
  struct stat out = {}, err = {};
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return false;
  return out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}

// error_message ends the program here: whatever the writer holds is out.
[[noreturn]] void lookup_exit(int status) { end_program(status); }

}  // namespace

int lookup_main(int argc, char **argv) {
  // Results go out in large blocks unless someone watches them (before
  // anything is written to standard output).
  if (isatty(STDOUT_FILENO) != 1) setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  // Errors too, where no one can see their order against the results: a
  // byte that begins no symbol is reported in every line that holds one.
  if (standard_error_apart()) {
    setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
    set_error_flushing(0);
  }
  initialize_vantle();
  // A file-size limit is a write error; a reader that goes ends lookup
  // by SIGPIPE, quietly, as it ends any filter.
  take_file_size_signal();
  if (argc < 2) {
    fputs(kCallingProblem, stderr);
    return 1;
  }
  if (argc == 2 && argv[1] != nullptr && argv[1][0] == '-' && (argv[1][1] == 'v' || argv[1][1] == 'V')) {
    work_message("lookup %s (%s)\n", LOOKUP_PROGRAM_VERSION, VANTLE_CORE_VERSION);
    return 0;
  }
  set_lookup_exit_hook(lookup_exit);
  LEXNETS = nullptr;
  READING_SCRIPT = 0;
  READING_INPUT = 0;
  LOOKUP_OUTPUT_FILE = stdout;
  set_lookup_flags(argc, argv);
  LK_OUT_CHAIN_DEPTH = 8;
  set_lookup_id_output(false);
  init_fsm_memory();
  LOOKUP_READ_NARROW = read_narrow_p(argc, argv);
  read_arguments(argc, argv);
  LOOKUP_READ_NARROW = false;
  if (LEXNETS == nullptr) fail(kCallingProblem);
  lookup_prepare_networks();

  READING_INPUT = 1;
  CUR_LINE_NUM = 0;
  LOOKUP_INPUT_FILE = stdin;
  LOOKUP_OUTPUT_FILE = stdout;
  const time_t start = time(nullptr);
  init_strats_contr();
  const int stopped = lookup_input_lines();
  // Results that did not reach the output are a failure, not a run.
  const int failure = output_failure(LOOKUP_OUTPUT_FILE);
  const bool written = failure == 0;
  if (!written) {
    fprintf(stderr, "*** %s\n", write_error_message("standard output", failure));
    fflush(stderr);
  }
  LOOKUP_SECONDS = static_cast<int64_t>(time(nullptr) - start);
  READING_INPUT = 0;
  CUR_LINE_NUM = 0;
  if (comments()) print_success_count();
  lookup_release_all();
  if (comments()) work_message("\n  *****  END OF LEXICON LOOK-UP  *****\n\n");
  set_lookup_exit_hook(nullptr);
  return stopped || !written ? 1 : 0;
}
