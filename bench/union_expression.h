// The regular expression "{w1} | {w2} | ... ;" of the first lines of a
// word list (one word a line, empty lines skipped; a "}" of a word, which
// cannot stand inside braces, is written outside them as "%}"), shared by
// the benchmarks that compile a word list's union.
#ifndef VANTLE_BENCH_UNION_EXPRESSION_H
#define VANTLE_BENCH_UNION_EXPRESSION_H

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// The expression of the first limit lines of path (all when negative);
// false when the file cannot be read. *words gets the number of words.
inline bool union_expression(const char *path, long limit, std::string *text, long *words) {
  FILE *file = fopen(path, "rb");
  if (file == nullptr) {
    perror(path);
    return false;
  }
  long lines = 0;
  *words = 0;
  char *line = nullptr;
  size_t capacity = 0;
  for (ssize_t got; (limit < 0 || lines < limit) && (got = getline(&line, &capacity, file)) > 0;) {
    lines++;
    while (got > 0 && (line[got - 1] == '\n' || line[got - 1] == '\r')) line[--got] = 0;
    if (got == 0) continue;
    if ((*words)++ > 0) *text += " | ";
    bool open = false;
    for (ssize_t i = 0; i < got; i++) {
      if (line[i] == '}') {
        if (open) *text += '}';
        open = false;
        *text += "%}";
        continue;
      }
      if (!open) *text += '{';
      open = true;
      *text += line[i];
    }
    if (open) *text += '}';
  }
  free(line);
  fclose(file);
  *text += ";";
  return true;
}

}  // namespace bench

#endif
