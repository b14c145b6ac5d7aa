// No compiled network depends on what the process compiled before: a
// random sequence of expressions and replacement rules gives the same
// networks, arc for arc in order, on its first and second compilation in
// one process and in a child process that compiles each alone.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "core/alph.h"
#include "core/network.h"
#include "tests/compilers/regex_test_util.h"

namespace {

class CompileHistoryTest : public regex_test::RegexTest {};

// A label by its symbols' names (ids depend on the order of interning).
std::string LabelText(uint32_t id) {
  std::string text;
  if (id >= LABEL_MAP->count) return text.append("#").append(std::to_string(id));
  const LABEL *label = LABEL_MAP->items[id];
  if (label->arity == 2)
    return text.append(LabelText(label->tuple->ids[0])).append(":").append(LabelText(label->tuple->ids[1]));
  for (const FAT_CHAR *c = label->name; c != nullptr && *c != 0; c++) text.append(std::to_string(*c)).append(".");
  return text;
}

// The network as text: counts, then the states in list order with their
// finality and arcs in order (destinations as state positions).
std::string Describe(NETWORK *net) {
  if (net == nullptr) return "null";
  std::vector<STATE *> states;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state->client_number = static_cast<intptr_t>(states.size());
    states.push_back(state);
  }
  std::string text = std::to_string(net->num_states) + " states " + std::to_string(net->num_arcs) + " arcs start " +
                     std::to_string(net->start != nullptr ? net->start->client_number : -1) + "\n";
  for (STATE *state : states) {
    text += final_state_p(state) ? "F" : "-";
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      text.append(" ").append(LabelText(arc_label(arc))).append(">").append(
          std::to_string(arc->destination->client_number));
    text += "\n";
  }
  for (STATE *state : states) state->client = nullptr;
  return text;
}

std::string CompileAndDescribe(const std::string &text) {
  NETWORK *net = compile_regex_string(text.c_str());
  std::string description = Describe(net);
  free_network(net);
  return description;
}

// Random expressions over a few symbols: unions, concatenations,
// iterations, complements, intersections, crossproducts, and replacement
// rules of every arrow with contexts, some joined by "," and ",,".
std::string RandomTerm(std::mt19937 &random, int depth) {
  static const char *const kAtoms[] = {"a", "b", "c", "d", "?", "0", "[a b]", "{ab}", "a:b", "[]"};
  if (depth <= 0 || random() % 3 == 0) return kAtoms[random() % (sizeof kAtoms / sizeof *kAtoms)];
  const std::string x = RandomTerm(random, depth - 1), y = RandomTerm(random, depth - 1);
  switch (random() % 9) {
    case 0: return "[" + x + " | " + y + "]";
    case 1: return "[" + x + " " + y + "]";
    case 2: return "[" + x + "]*";
    case 3: return "[" + x + "]+";
    case 4: return "(" + x + ")";
    case 5: return "[" + x + " & " + y + "]";
    case 6: return "[" + x + " - " + y + "]";
    case 7: return "~[" + x + "]";
    default: return "[" + x + " .x. " + y + "]";
  }
}

std::string RandomPlain(std::mt19937 &random, int depth) {
  // Upper sides and contexts: plain languages over a b c d.
  static const char *const kAtoms[] = {"a", "b", "c", "d", "[a b]", "[a|c]", "b+", "[c d]*"};
  std::string x = kAtoms[random() % (sizeof kAtoms / sizeof *kAtoms)];
  if (depth > 0 && random() % 2 == 0) x = "[" + x + " " + RandomPlain(random, depth - 1) + "]";
  return x;
}

std::string RandomRule(std::mt19937 &random) {
  static const char *const kArrows[] = {"->", "(->)", "@->", "@>", "->@", ">@", "<-", "<->"};
  static const char *const kContexts[] = {"||", "//", "\\\\", "\\/"};
  static const char *const kLowers[] = {"x", "0", "[x y]", "x ... y", "... x", "x ..."};
  auto one = [&](bool context_ok) {
    const char *arrow = kArrows[random() % (sizeof kArrows / sizeof *kArrows)];
    const bool markers = std::string(arrow).find('<') == std::string::npos && random() % 4 == 0;
    std::string rule = RandomPlain(random, 1) + " " + arrow + " " +
                       (markers ? kLowers[2 + random() % 4] : kLowers[random() % 3]);
    if (context_ok && random() % 4 != 0) {
      const std::string left = random() % 3 == 0 ? "" : RandomPlain(random, 0);
      const std::string right = random() % 3 == 0 ? ".#." : RandomPlain(random, 0);
      rule.append(" ").append(kContexts[random() % (sizeof kContexts / sizeof *kContexts)]);
      rule.append(" ").append(left).append(" _ ").append(right);
    }
    return rule;
  };
  std::string rule = one(true);
  const unsigned join = random() % 4;
  if (join == 1) rule += " ,, " + one(true);
  return rule;
}

std::vector<std::string> RandomSequence(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::vector<std::string> texts;
  for (int i = 0; i < count; i++)
    texts.push_back((random() % 2 == 0 ? RandomTerm(random, 3) : RandomRule(random)) + " ;");
  return texts;
}

// What a child process gives for each text, compiled alone after the fork.
std::string CompiledInChild(const std::string &text) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const std::string description = CompileAndDescribe(text);
    size_t done = 0;
    while (done < description.size()) {
      const ssize_t written = write(pipe_ends[1], description.data() + done, description.size() - done);
      if (written <= 0) _exit(2);
      done += static_cast<size_t>(written);
    }
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return result;
}

TEST_F(CompileHistoryTest, SameNetworksWhateverWasCompiledBefore) {
  for (unsigned seed : {1u, 2u}) {
    const std::vector<std::string> texts = RandomSequence(seed, 40);
    // Each text alone in a child, forked before this process compiles any.
    std::vector<std::string> alone;
    for (const std::string &text : texts) alone.push_back(CompiledInChild(text));
    std::vector<std::string> first, second;
    for (const std::string &text : texts) first.push_back(CompileAndDescribe(text));
    for (const std::string &text : texts) second.push_back(CompileAndDescribe(text));
    size_t compiled = 0;
    for (const std::string &description : first) compiled += description != "null";
    EXPECT_GT(compiled, texts.size() * 3 / 4) << "seed " << seed;
    for (size_t i = 0; i < texts.size(); i++) {
      EXPECT_EQ(first[i], second[i]) << "seed " << seed << ": " << texts[i];
      EXPECT_EQ(first[i], alone[i]) << "seed " << seed << ": " << texts[i];
    }
  }
}

}  // namespace
