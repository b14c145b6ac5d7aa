// Aliases of kelvo: named pieces of command text, defined in the shell and
// called by name as if they were commands, with up to nine positional
// arguments ("$1" to "$9") and the rest of the calling line appended.
//
// The table is one process-wide fixed hash table of 123 buckets, made by
// the first alias that is stored or deleted and freed by iy_free_aliases.
// A name's bucket is its iy_alias_hash modulo 123; each chain is in
// ascending strcmp order of the names, and listings go bucket by bucket.
// Names are case-sensitive. Keys and bodies are private copies.
#ifndef VANTLE_TOOLS_INTERACTIVE_ALIASES_H
#define VANTLE_TOOLS_INTERACTIVE_ALIASES_H

#include <cstdint>
#include <cstdio>

constexpr uint32_t IY_ALIAS_BUCKETS = 123;
// Alias runs that may be active at once, the outermost included.
constexpr int IY_ALIAS_DEPTH_LIMIT = 21;

// h = c + 13 * h over the bytes of the name, unsigned 32-bit.
uint32_t iy_alias_hash(const char *name);
// Stores body under name, replacing an earlier body. Without a body the
// lines that follow are read up to the end mark "END;" (prompting with
// "alias> " at the console) and joined by line ends, the last one turned
// into a blank; when there is none, name is deleted.
void iy_save_alias(const char *body, const char *name);
// The stored body, or null.
const char *iy_find_alias(const char *name);
// Every alias as "alias NAME\tBODY" on out, or "No aliases.".
void iy_print_aliases(FILE *out);
// The highest N of "$N" (1 to 9) in the body; 0 when there is none.
int iy_highest_alias_argument(const char *body);
// Expands the body with the argument slots (slot 0 the rest of the line,
// 1 to 9 the words, absent ones null; freed here) and runs it as a command
// string through run. A call nested deeper than the limit runs nothing, reports "Too
// deep recursion on aliases." and makes every enclosing call end with the
// resync code; until the outermost call returns, every further call is
// dropped the same way, without a report.
void iy_run_alias(const char *body, char *args[10], int count, void (*run)(const char *text));
// 1 from a refused call until the outermost alias run returns.
int iy_alias_aborted(void);
// Releases the table (at exit).
void iy_free_aliases(void);

// The expansion of body with the arguments: "$1" to "$9" replaced by the
// slot (nothing when it is null), every other character copied, then slot
// 0 and a line end. A new text (vantle_free), sized from the expansion.
char *iy_expand_alias(const char *body, char *const args[10]);

#endif
