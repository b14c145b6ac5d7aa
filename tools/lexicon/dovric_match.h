// The path matcher's memory, which dovric's record holds (dovric.h) and
// the matcher and check-all use (dovric_check.h): the search a driver sets
// up, the stores of check-all's rows and the buffers kept from one search
// to the next.
#ifndef VANTLE_TOOLS_LEXICON_DOVRIC_MATCH_H
#define VANTLE_TOOLS_LEXICON_DOVRIC_MATCH_H

#include <cstddef>
#include <cstdint>

#include "core/compact_net.h"
#include "core/support.h"

struct ALPH;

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

#endif
