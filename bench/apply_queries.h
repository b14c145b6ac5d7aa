// What apply_bench and its OpenFst counterpart share: the seeded sample of
// an analyser's words, the rule that gives each word its two tags, and the
// seeded queries (words of a pool, one in ten reversed). Everything is
// drawn with the same 64-bit generator and plain modulo, so both programs
// see the same words in the same order.
#ifndef VANTLE_BENCH_APPLY_QUERIES_H
#define VANTLE_BENCH_APPLY_QUERIES_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/word_list.h"

namespace bench {

constexpr uint64_t kQuerySeed = 15;
constexpr uint64_t kSampleSeed = 1515;
constexpr const char *kFirstTags[] = {"+Noun", "+Verb", "+Adj"};
constexpr const char *kSecondTags[] = {"+Sg", "+Pl"};

// The code points of a word.
inline std::vector<uint32_t> code_points(const unsigned char *text, uint32_t length) {
  std::vector<uint32_t> codes;
  for (const unsigned char *end = text + length; text < end;) codes.push_back(decode_utf8(text, end));
  return codes;
}

inline void append_utf8(std::string &out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The two tags of a word, from its last code point.
inline int first_tag(uint32_t last) { return static_cast<int>(last % 3); }
inline int second_tag(uint32_t last) { return static_cast<int>((last / 3) % 2); }

// Indices (into list.words()) of the distinct words, in list order.
inline std::vector<uint32_t> distinct_words(const WordList &list) {
  std::vector<uint32_t> pool;
  const auto &words = list.words();
  for (uint32_t i = 0; i < words.size(); i++) {
    if (!pool.empty()) {
      const auto &last = words[pool.back()];
      if (last.length == words[i].length && memcmp(list.text(last), list.text(words[i]), last.length) == 0) continue;
    }
    pool.push_back(i);
  }
  return pool;
}

// A seeded sample of count distinct words, in list order.
inline std::vector<uint32_t> sample_words(const WordList &list, size_t count) {
  std::vector<uint32_t> pool = distinct_words(list);
  std::mt19937_64 random(kSampleSeed);
  if (count > pool.size()) count = pool.size();
  for (size_t i = 0; i < count; i++) std::swap(pool[i], pool[i + random() % (pool.size() - i)]);
  pool.resize(count);
  std::sort(pool.begin(), pool.end());
  return pool;
}

// count queries drawn from the pool, one in ten reversed (by code
// points), each ended by a zero byte in bytes; offsets give their starts.
struct Queries {
  std::string bytes;
  std::vector<uint32_t> offsets;
};

inline Queries make_queries(const WordList &list, const std::vector<uint32_t> &pool, size_t count) {
  Queries queries;
  std::mt19937_64 random(kQuerySeed);
  queries.offsets.reserve(count);
  for (size_t q = 0; q < count; q++) {
    const auto &word = list.words()[pool[random() % pool.size()]];
    const bool reversed = random() % 10 == 0;
    queries.offsets.push_back(static_cast<uint32_t>(queries.bytes.size()));
    if (!reversed) {
      queries.bytes.append(reinterpret_cast<const char *>(list.text(word)), word.length);
    } else {
      std::vector<uint32_t> codes = code_points(list.text(word), word.length);
      for (size_t i = codes.size(); i-- > 0;) append_utf8(queries.bytes, codes[i]);
    }
    queries.bytes.push_back('\0');
  }
  return queries;
}

}  // namespace bench

#endif
