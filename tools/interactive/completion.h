// Completion of kelvo's commands and arguments at the console. The line
// editor calls iy_attempted_completion with the word before the cursor;
// the hook looks at the whole line, picks one generator of candidates
// (command names, second words of multi-word commands, variable names, ON
// and OFF, encodings, defined network names, a number, or the word as
// typed) and lets the line editor collect them. Completion works only
// while the line-editor setting is on.
#ifndef VANTLE_TOOLS_INTERACTIVE_COMPLETION_H
#define VANTLE_TOOLS_INTERACTIVE_COMPLETION_H

// The line editor's hook: a candidate list from build_completion_list, or
// null (no completion of ours).
char **iy_attempted_completion(const char *word, int start, int end);

// The same for a given line, the word being completed and its start in the
// line; the hook passes the line being edited.
char **iy_complete_line(const char *line, const char *word, int start);

// The number offered after the random-word commands.
constexpr int IY_COMPLETION_NUMBER = 50;

#endif
