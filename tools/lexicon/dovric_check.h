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

#include "core/compact_net.h"
#include "core/support.h"

struct ALPH;
struct NETWORK;
struct PARSE_TABLE;

constexpr int kMatchPathLimit = 10000;

// What the matcher does with each path it finds.
typedef void (*PATH_CALLBACK)(const uint32_t *path, int length);

// The search a driver sets up before matching.
struct MATCH_SEARCH {
  const uint32_t *match = nullptr;  // label id -> its input-side id, below match_count
  uint32_t match_count = 0;
  int input_side = 0;
  int output_side = 1;
  int obey = 1;
  ALPH *flags = nullptr;           // the searched network's flag register
  const ALPH *sigma = nullptr;     // for the OTHER test
  PATH_CALLBACK callback = nullptr;
  int64_t matches = 0;  // paths handed to the callback
};

// A store of check-all: rows of label ids kept one after another, with
// the end of each closed row.
struct SEQ_STORE {
  vantle::PodArray<uint32_t> labels{"MakeSeqsNew()"};
  vantle::PodArray<size_t> ends{"MakeSeqsNewMatch()"};
  size_t row_start = 0;
  void empty() {
    labels.clear();
    ends.clear();
    row_start = 0;
  }
  int64_t count() const { return static_cast<int64_t>(ends.size()); }
  const uint32_t *row(int64_t i, int64_t *length) const {
    const size_t begin = i == 0 ? 0 : ends[static_cast<size_t>(i - 1)];
    *length = static_cast<int64_t>(ends[static_cast<size_t>(i)] - begin);
    return labels.data() + begin;
  }
};

// The memory of the matcher and of check-all, kept from one search to the
// next (a part of dovric's record; release_check_stores gives it back).
struct DOVRIC_MATCH_MEMORY {
  MATCH_SEARCH search;
  // The labels of the path being matched: entry k is the label taken at
  // depth k (the input symbol itself for OTHER and list matches).
  vantle::PodArray<uint32_t> path_labels{"match_paths"};
  // The decoding configuration of the compacted network being searched.
  COMP_CONF compact_conf{};
  SEQ_STORE stores[2];
  SEQ_STORE *filling = nullptr;
  // One byte per label id: the labels the comparison of rows skips.
  vantle::PodArray<unsigned char> ignore_set{"SetIgnoreLabels"};
  // The word being looked up, and a surface form being looked down.
  vantle::PodArray<uint32_t> input{"lookup_string"};
  vantle::PodArray<uint32_t> surface{"CollectMatchSeqs"};
};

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
