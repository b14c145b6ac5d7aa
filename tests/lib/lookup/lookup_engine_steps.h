// The steps the lookup engine's tests share: a result function that
// collects the results' ids, the preparation of the networks in LEXNETS
// after the flags, a word put in the input buffer, the release of the
// engine with its networks, and a network saved to a file of its own.
#ifndef VANTLE_TESTS_LIB_LOOKUP_ENGINE_STEPS_H
#define VANTLE_TESTS_LIB_LOOKUP_ENGINE_STEPS_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/net_vector.h"
#include "formats/net_file_writer.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"

namespace lookup_cases {

// The network (taken) saved alone in a new file under /tmp whose name
// begins with prefix: the file's path, empty when it could not be made or
// written (the caller removes the file).
inline std::string SavedToTempFile(NETWORK *net, const char *prefix) {
  std::string path = std::string("/tmp/") + prefix + "_XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  NV *nets = net_to_nv(net);
  const bool saved = fd >= 0 && save_networks_to_file(path.c_str(), 0, nets, nullptr, 0) == 0;
  free_nv_and_nets(nets);
  if (saved) return path;
  if (fd >= 0) unlink(path.c_str());
  return "";
}

using ResultIds = std::vector<uint32_t>;

// The results CollectResult kept, in the order written.
inline std::vector<ResultIds> &CollectedResults() {
  static std::vector<ResultIds> results;
  return results;
}

// A result function of the engine: keeps the result's ids.
inline void CollectResult(LOOKUP_ID *ids) {
  ResultIds result;
  for (; *ids != LOOKUP_ID_END; ids++) result.push_back(*ids);
  CollectedResults().push_back(result);
  lookup_note_result();
}

// The networks of LEXNETS made ready after the flags (and any check nets),
// as the lookup program does: vectorized under flag v, range maps, the
// result function, the input table, the counts and the buffers.
inline void PrepareNetworks(LOOKUP_RESULT_FN print) {
  if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_VECTORIZE) vectorize_all_networks();
  make_range_map_for_every_net();
  LOOKUP_print_result_fn = print;
  make_id_vector_or_parse_table();
  alloc_success_count();
  alloc_lookup_buffers();
}

// The word in the input buffer, converted to its ids; the results
// collected so far forgotten.
inline void PutWord(const std::string &word) {
  CollectedResults().clear();
  snprintf(LOOKUP_INPUT_WORD, static_cast<size_t>(LOOKUP_FLAGS.input_buffer_size) + 1, "%s", word.c_str());
  EXPECT_EQ(convert_string_to_id_seq(word.c_str(), LOOKUP_ID_SEQUENCE), 0);
}

// The engine's tables, the strategies and the networks freed.
inline void ReleaseNetworks() {
  free_lookup_engine();
  free_nvv_and_nvs_only(STRATEGIES);
  STRATEGIES = nullptr;
  free_nv_and_nets(LEXNETS);
  LEXNETS = nullptr;
  LOOKUP_RESULT = nullptr;
}

}  // namespace lookup_cases

#endif
