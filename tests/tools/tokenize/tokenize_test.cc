// The tokenize program's algorithms on tokenizers that no file can carry
// to the program: compacted ones get their states back and tokenize as
// the networks they were made from. And the three forms (the default, -f
// and -n) against the library's apply on generated tokenizers: where apply
// gives one result for a text, each form writes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "compilers/regex_input.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/label_map.h"
#include "core/network.h"
#include "tests/calculus/apply_test_util.h"
#include "tests/core/compact_encoder.h"
#include "tests/core/text_test_util.h"
#include "tools/tokenize/tokenize_internal.h"

namespace {

// Letters copied, a blank becomes the boundary, "." gets a boundary
// inserted after it, any other character is copied through OTHER: the
// start state has enough arcs to be vectorized.
const char *kTokenizer =
    "[ [a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z] "
    "| \"\\n\":\" \" | \".\" \"\\n\":0 "
    "| [? - [a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z] "
    "- \" \" - \".\"] ]*";

class TokenizeTest : public text_test::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    SetEncoding(CHAR_ENC_ISO_8859_1);
    fsm_settings.verbose = 0;
    reset_tokenize_settings();
  }
  void TearDown() override {
    free_output_writer();
    TextTest::TearDown();
  }

  // What the tokenizer writes for the text, as tokenize would.
  static std::string Run(NETWORK *tokenizer, bool nondet, bool no_vectors, const std::string &text,
                         const char *boundary = "\n") {
    // The text through a pipe (the reader reads the descriptor), the
    // output into memory.
    int ends[2];
    if (text.size() >= 65536 || pipe(ends) != 0) {
      ADD_FAILURE() << "no pipe for the text";
      return {};
    }
    EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    FILE *in = fdopen(ends[0], "rb");
    char *bytes = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&bytes, &size);
    EXPECT_TRUE(in != nullptr && out != nullptr);
    if (in == nullptr || out == nullptr) return {};
    if (nondet)
      tokenize_nondet(tokenizer, in, out, no_vectors ? 1 : 0, boundary);
    else
      tokenize_det(tokenizer, in, out, no_vectors ? 1 : 0, boundary);
    set_output_stream(nullptr);
    fclose(in);
    fclose(out);
    std::string written(bytes, size);
    free(bytes);
    return written;
  }
};

TEST_F(TokenizeTest, CompactedTokenizerTokenizesAsItsSource) {
  const std::string text = "Hello big World. Zz 12 y\xE9s.";
  struct Mode {
    const char *name;
    bool nondet;
    bool no_vectors;
  };
  for (const Mode mode : {Mode{"vectors", false, false}, Mode{"lists", false, true}, Mode{"-n", true, false}}) {
    SCOPED_TRACE(mode.name);
    NETWORK *source = compile_regex_string(kTokenizer);
    ASSERT_NE(source, nullptr);
    NETWORK *fresh = compile_regex_string(kTokenizer);
    const std::string expected = Run(fresh, mode.nondet, mode.no_vectors, text);
    free_network(fresh);
    EXPECT_EQ(expected, "Hello\nbig\nWorld.\n\nZz\n12\ny\xE9s.\n");
    compact_test::Encoded encoded = compact_test::Encode(source, 0, false);
    free_network(source);
    ASSERT_NE(encoded.net, nullptr);
    ASSERT_TRUE(encoded.net->flags & NET_COMPACTED);
    EXPECT_EQ(Run(encoded.net, mode.nondet, mode.no_vectors, text), expected);
    EXPECT_FALSE(encoded.net->flags & NET_COMPACTED);
    EXPECT_EQ(tokenize_state.status, 0);
    free_network(encoded.net);
  }
}

// Generated tokenizers: cascades of replace rules (read as written or
// inverted) and stars of unions of short pair strings, some of them
// required to end in ".". The boundary symbol is X.
class TokenizerGenerator {
 public:
  explicit TokenizerGenerator(unsigned seed) : random_(seed) {}

  std::string Next() { return Pick(2) == 0 ? Cascade() : Star(); }

  // A text over the symbols of the tokenizers, with z, which none of them
  // names (OTHER takes it).
  std::string Text() {
    static const char kSymbols[] = "abc.Xz";
    std::string text;
    for (int n = Pick(9); n > 0; n--) text.push_back(kSymbols[Pick(6)]);
    return text;
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  template <size_t N>
  const char *Of(const char *const (&items)[N]) {
    return items[Pick(static_cast<int>(N))];
  }

  std::string Rule() {
    static const char *const kLeft[] = {"a", "c", "b", "[a|c]+", "%.", "{ab}", "[a|b]", "c a", "a+"};
    static const char *const kRight[] = {"{cc}", "X", "{aX}", "b", "{X%.}", "0", "a"};
    static const char *const kArrow[] = {"@->", "->", "@->"};
    static const char *const kContext[] = {"", " || _ X", " || _ %.", " || a _", " || .#. _", " || _ .#.", " || b _"};
    return std::string("[") + Of(kLeft) + " " + Of(kArrow) + " " + Of(kRight) + Of(kContext) + "]";
  }

  std::string Cascade() {
    std::string text = Rule();
    for (int n = Pick(3); n > 0; n--) text += " .o. " + Rule();
    if (Pick(2) == 0) text += " .o. [%. @-> X]";
    return "[" + text + "]" + (Pick(3) == 0 ? "" : ".i");
  }

  std::string Star() {
    static const char *const kPairs[] = {"a", "b", "c", "X:%.", "a:b", "b:0", "X:a", "\"cc\":c", "0:X", "X:0",
                                         "c:a", "%.", "X:X", "?"};
    std::string text = "[";
    for (int n = 1 + Pick(4); n > 0; n--) {
      std::string piece;
      for (int k = 1 + Pick(3); k > 0; k--) piece += std::string(piece.empty() ? "" : " ") + Of(kPairs);
      text += "[" + piece + "] | ";
    }
    text += Pick(2) == 0 ? "? ]*" : "[? - a - b] ]*";
    if (Pick(4) == 0) text += " %.";
    return text;
  }

  std::mt19937 random_;
};

// Whether a move that reads nothing leads, in turn, back to a state: the
// tokenizers refuse such networks (they would output without end).
bool LoopsWithoutReading(NETWORK *net) {
  std::vector<STATE *> states;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state->client_number = static_cast<intptr_t>(states.size());
    states.push_back(state);
  }
  std::vector<int> mark(states.size(), 0);  // 0 new, 1 on the path, 2 done
  std::vector<std::pair<STATE *, ARC *>> stack;
  for (STATE *root : states) {
    if (mark[static_cast<size_t>(root->client_number)] != 0) continue;
    mark[static_cast<size_t>(root->client_number)] = 1;
    stack.emplace_back(root, root->arcs);
    while (!stack.empty()) {
      auto &[state, arc] = stack.back();
      while (arc != nullptr && lower_id(arc_label(arc)) != EPSILON) arc = arc->next;
      if (arc == nullptr) {
        mark[static_cast<size_t>(state->client_number)] = 2;
        stack.pop_back();
        continue;
      }
      STATE *to = arc->destination;
      arc = arc->next;
      int &seen = mark[static_cast<size_t>(to->client_number)];
      if (seen == 1) return true;
      if (seen == 0) {
        seen = 1;
        stack.emplace_back(to, to->arcs);
      }
    }
  }
  return false;
}

bool ReadsOther(NETWORK *net) {
  if (net->labels != nullptr && net->labels->type != ALPH_LABEL_FORM) binary_to_label(net->labels);
  for (int32_t k = 0; net->labels != nullptr && k < net->labels->len; k++)
    if (lower_id(net->labels->items[k]) == OTHER) return true;
  return false;
}

// Standard error set aside while the tokenizers run (their warnings about
// alternatives and dead paths are expected here).
class QuietStderr {
 public:
  QuietStderr() {
    fflush(stderr);
    saved_ = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~QuietStderr() {
    fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }

 private:
  int saved_ = -1;
};

int GeneratedTokenizers() {
  if (const char *text = std::getenv("VANTLE_RANDOM_CASES")) {
    const int n = std::atoi(text);
    if (n > 0) return n;
  }
#ifdef VANTLE_SANITIZED
  return 100;  // the instrumented suite runs slower
#else
  return 300;
#endif
}

// A tokenizer with more states than the tables of the lone path can take
// (tokens of exactly 700 letters, each letter of a token in its own state)
// tokenizes through the states left without tables too.
TEST_F(TokenizeTest, TokenizerLargerThanItsTablesTokenizesWhole) {
  const std::string a(700, 'a');
  const std::string b(700, 'b');
  const std::string text = a + " xyz " + b + " " + a + " x\xE9 " + b + " ";
  for (const bool no_vectors : {false, true}) {
    NETWORK *tokenizer = compile_regex_string("[ [ [a|b]^700 | [? - [a|b|\" \"]]+ ] \"\\n\":\" \" ]*");
    ASSERT_NE(tokenizer, nullptr);
    EXPECT_EQ(Run(tokenizer, false, no_vectors, text), a + "\nxyz\n" + b + "\n" + a + "\nx\xE9\n" + b + "\n")
        << no_vectors;
    EXPECT_EQ(tokenize_state.status, 0);
    free_network(tokenizer);
  }
}

TEST_F(TokenizeTest, FormsWriteWhatApplyGivesWhereItGivesOneResult) {
  set_tokenize_nondet_limit(1u << 30);
  // Thousands of short runs: the heap keeps what one run frees for the
  // next instead of giving it back each time.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  TokenizerGenerator generator(20261215);
  const int wanted = GeneratedTokenizers();
  int tokenizers = 0;
  int compared = 0;
  int mismatches = 0;
  // The texts of the faults once seen, then generated ones.
  const std::vector<std::string> fixed = {"", "ac", "cac", "zcac", "b.ac", "b", "b.b", "a.", "X.X"};
  for (int attempt = 0; tokenizers < wanted && attempt < wanted * 20; attempt++) {
    const std::string expression = generator.Next();
    NETWORK *source = compile_regex_string(expression.c_str());
    if (source == nullptr) continue;
    if (LoopsWithoutReading(source) || !ReadsOther(source)) {
      free_network(source);
      continue;
    }
    tokenizers++;
    std::vector<std::string> texts = fixed;
    for (int k = 0; k < 12; k++) texts.push_back(generator.Text());
    // What apply up gives, on a copy that the tokenizers do not touch.
    std::vector<std::string> expected(texts.size());
    std::vector<bool> single(texts.size(), false);
    {
      NETWORK *reference = copy_fsm(source);
      apply_test::ContextPtr context = apply_test::MakeContext(1);
      for (size_t t = 0; t < texts.size(); t++) {
        const std::vector<std::string> results = apply_test::RunApply(context.get(), reference, texts[t]);
        if (results.size() == 1) {
          single[t] = true;
          expected[t] = results[0];
        }
      }
      context.reset();
      free_network(reference);
    }
    struct Form {
      const char *name;
      bool nondet;
      bool no_vectors;
    };
    for (const Form form : {Form{"default", false, false}, Form{"-f", false, true}, Form{"-n", true, false}}) {
      NETWORK *tokenizer = copy_fsm(source);
      for (size_t t = 0; t < texts.size(); t++) {
        if (!single[t]) continue;
        std::string written;
        {
          QuietStderr quiet;
          written = Run(tokenizer, form.nondet, form.no_vectors, texts[t], "X");
        }
        compared++;
        if (written != expected[t]) {
          mismatches++;
          ADD_FAILURE() << form.name << " on '" << texts[t] << "' wrote '" << written << "', apply gives '"
                        << expected[t] << "'; tokenizer " << expression;
        }
        if (mismatches > 10) break;
      }
      free_network(tokenizer);
    }
    free_network(source);
    if (mismatches > 10) break;
  }
  reset_tokenize_settings();
  EXPECT_EQ(tokenizers, wanted);
  EXPECT_GT(compared, wanted * 3);
  EXPECT_EQ(mismatches, 0);
}

// Standard error of a run, captured.
class CapturedStderr {
 public:
  CapturedStderr() {
    fflush(stderr);
    file_ = tmpfile();
    saved_ = dup(2);
    if (file_ != nullptr) dup2(fileno(file_), 2);
  }
  ~CapturedStderr() {
    Restore();
    if (file_ != nullptr) fclose(file_);
  }
  std::string Text() {
    Restore();
    std::string text;
    if (file_ == nullptr) return text;
    rewind(file_);
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, got);
    return text;
  }

 private:
  void Restore() {
    fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
  }
  FILE *file_ = nullptr;
  int saved_ = -1;
};

// The text without the lines of the statistics that tell times.
std::string WithoutTimes(const std::string &text) {
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    if (line.find("characters/second") == std::string::npos && line.rfind("Total time", 0) != 0) kept += line;
    start = end;
  }
  return kept;
}

// Texts for the byte walks: letters in runs of every length, blanks,
// characters of two, three and four bytes that the tokenizers name or
// not, a symbol of two characters ("ch"), and what UTF-8 input can hold
// wrongly: truncated sequences, overlong forms, lone continuation bytes,
// a surrogate, a code point beyond U+10FFFF, bytes that start no
// character, zero bytes; now and then 0xFF, which ends UTF-8 input.
std::string WalkText(std::mt19937 *random, int pieces) {
  static const std::string kPieces[] = {
      "ch",       "x",           "Q",        " ",        "  ",       "\t",      "\n",          ".",
      "abcabcab", std::string(40, 'h'),      "\xC4\x85", "\xC5\xBC", "\xC5\xBE", "\xC5\x9B", "\xC3\xA9",
      "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC3\x9F", "\x80",
      "\xBF",     "\xC3",        "\xC3 ",    "\xE2\x82", "\xE2\x82 ", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
      "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xFE", "\xF0\x9F\x98", std::string(1, '\0')};
  constexpr unsigned kCount = sizeof kPieces / sizeof kPieces[0];
  std::string text;
  for (int k = 0; k < pieces; k++) {
    const unsigned pick = (*random)() % 1000;
    if (pick < 600)
      text.push_back("abcdefgh"[pick % 8]);
    else if (pick < 700)
      text.push_back(' ');
    else if (pick == 999 && pieces < 100)
      text.push_back('\xFF');
    else
      text += kPieces[pick % kCount];
  }
  return text;
}

// The byte walks (the default form and -f walk the bytes of the input
// into the output buffer through per-state byte tables, symbols of several
// bytes included; -n copies a lone path's bytes) write what the step by
// symbols writes, which they leave aside when output is unbuffered (-e):
// the same output, messages and status, whatever the bytes, in both
// encodings.
TEST_F(TokenizeTest, ByteWalksWriteWhatTheStepBySymbolsWrites) {
  const char *const kTokenizers[] = {
      kTokenizer,
      // Characters of several bytes named, one written shorter ("a":"ą"),
      // one longer ("<zz>":"ž"), one dropped, a symbol of two
      // characters, a character of three bytes that ends a token.
      "[ [a|b|c|h|\"ż\"|\"𝄞\"|\"é\"] | \"a\":\"ą\" | \"<zz>\":\"ž\" | 0:\"ś\" | \"X\":\"ch\" | \"\\n\":\" \" "
      "| \"\\n\":\"€\" | [? - [a|b|c|h|\"ż\"|\"𝄞\"|\"é\"|\"ą\"|\"ž\"|\"ś\"|\"ch\"|\" \"|\"€\"]] ]*",
      // Runs of blanks become one boundary.
      "[ [\"\\n\":\" \" | \"\\n\":\"\\t\" | \"\\n\":\"\\n\"] [0:\" \" | 0:\"\\t\" | 0:\"\\n\"]* ]^<2 [ [? - [\" \" | \"\\t\" | "
      "\"\\n\"]]+ [\"\\n\":\" \" | \"\\n\":\"\\t\" | \"\\n\":\"\\n\"] [0:\" \" | 0:\"\\t\" | 0:\"\\n\"]* ]* [? - [\" \" | \"\\t\" | "
      "\"\\n\"]]*"};
  struct Form {
    const char *name;
    bool nondet;
    bool no_vectors;
  };
  std::mt19937 random(61);
  std::vector<std::string> texts = {"", "\xC4\x85\xC4\x85 a\xC4\x85" "b", "ch chch c h\xC3", "\xC3\xC3\xA9 \x80\xBF"};
#ifdef VANTLE_SANITIZED
  constexpr int kShort = 20, kLong = 2;  // the instrumented suite runs slower
#else
  constexpr int kShort = 40, kLong = 4;
#endif
  for (int k = 0; k < kShort; k++) texts.push_back(WalkText(&random, 1 + static_cast<int>(random() % 80)));
  for (int k = 0; k < kLong; k++) texts.push_back(WalkText(&random, 12000));
  int compared = 0;
  for (const int32_t encoding : {CHAR_ENC_UTF_8, CHAR_ENC_ISO_8859_1}) {
    SetEncoding(encoding);
    for (const char *expression : kTokenizers) {
      NETWORK *source = compile_regex_string(expression);
      ASSERT_NE(source, nullptr) << expression;
      for (const Form form : {Form{"default", false, false}, Form{"-f", false, true}, Form{"-n", true, false}}) {
        for (size_t t = 0; t < texts.size(); t++) {
          std::string written[2];
          std::string messages[2];
          std::vector<std::string> errors[2];
          int status[2] = {0, 0};
          for (const bool unbuffered : {false, true}) {
            NETWORK *tokenizer = copy_fsm(source);
            set_tokenize_status(0);
            set_tokenize_unbuffered(unbuffered);
            text_test::errors_seen.clear();
            // The statistics count the input characters; their times
            // are left out.
            fsm_settings.verbose = 1;
            CapturedStderr captured;
            written[unbuffered] = Run(tokenizer, form.nondet, form.no_vectors, texts[t]);
            messages[unbuffered] = WithoutTimes(captured.Text());
            fsm_settings.verbose = 0;
            errors[unbuffered] = text_test::errors_seen;
            status[unbuffered] = tokenize_state.status;
            set_tokenize_unbuffered(false);
            free_network(tokenizer);
          }
          compared++;
          const auto where = [&] {
            return std::string(form.name) + (encoding == CHAR_ENC_UTF_8 ? " utf-8" : " latin-1") + " text " +
                   std::to_string(t) + " tokenizer " + expression;
          };
          ASSERT_EQ(written[0], written[1]) << where();
          ASSERT_EQ(messages[0], messages[1]) << where();
          ASSERT_EQ(errors[0], errors[1]) << where();
          ASSERT_EQ(status[0], status[1]) << where();
        }
      }
      free_network(source);
    }
  }
  EXPECT_EQ(compared, 2 * 3 * 3 * static_cast<int>(texts.size()));
}

}  // namespace
