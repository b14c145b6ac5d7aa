// dovric's look-ups without the apply engine: a depth-first path matcher
// over a register's network (standard arc lists or a compacted block), the
// lookup and lookdown commands that print the other side of every path,
// and check-all, which walks every upper-side string of SOURCE, looks each
// one up in RESULT and reports the failures, the singles, the words with
// several surface forms and, on request, the surface forms that lead back
// to several lexical forms.
//
// The matcher keeps its frames on an explicit stack and takes at most
// kMatchPathLimit labels on a path: a deeper path (an epsilon loop) ends
// the search with the warning "Recursion exceeds limit (10000).
// Aborting...", given once; paths handed over before stay counted. Every
// flag-register slot a frame changes is put back when the frame is left,
// the abort included.
#ifndef VANTLE_TOOLS_LEXICON_DOVRIC_CHECK_H
#define VANTLE_TOOLS_LEXICON_DOVRIC_CHECK_H

#include <cstdint>
#include <cstdio>

#include "tools/lexicon/dovric_match.h"

struct NETWORK;
struct PARSE_TABLE;

// Looks text up in net: the symbols of text (split by table) are matched
// against the input side (0 upper, 1 lower) and the output side of every
// path found is printed on standard output, one line each. Flag
// diacritics are obeyed (and not printed) when the obey-flags switch is
// ON. Returns the number of paths, or -1 when text cannot be split into
// symbols (not valid in the input encoding) or the network cannot be
// searched (a vectorized network; a compacted block found corrupt after
// some paths still gives their count).
int lookup_string(NETWORK *net, const char *text, PARSE_TABLE *table, int input_side, int output_side);

// The number of paths of net whose input side spells sequence (label ids
// ending with NO_LABEL), their output sides kept as the rows of store 0
// (the surface forms of check-all) or 1 (the lexical forms of a surface
// form); empty outputs leave no row. Standard networks only.
int64_t CollectMatchSeqs(NETWORK *net, const uint32_t *sequence, int input_side, int output_side, int store);
// The rows of a store after CollectMatchSeqs: their count, and row i as
// its labels and length.
int64_t match_seqs_count(int store);
const uint32_t *match_seqs_row(int store, int64_t row, int64_t *length);

// "SWITCHES:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF.\n"
void print_check_switches(FILE *stream);
// The enumeration of SOURCE's upper side and the report body and summary,
// written to stream. SOURCE and RESULT must be standard networks.
void check_all(FILE *stream);
// The labels-to-ignore dialogue of the ambiguities switch (nothing without
// RESULT).
void SetIgnoreLabels(void);

// The commands: check-all, lookup (input side 1) and lookdown (0).
void check_all_command(void);
void lookup_command(int input_side);

// Frees the stores and the ignore set at the end of the program.
void release_check_stores(void);

#endif
