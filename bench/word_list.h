// Word lists for the benchmarks: a file of one word a line (UTF-8), mapped
// rather than copied, its words as (offset, length) sorted by their bytes
// (code-point order), empty lines and line ends left out; and the decoding
// of one UTF-8 character.
#ifndef VANTLE_BENCH_WORD_LIST_H
#define VANTLE_BENCH_WORD_LIST_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

// Decodes one UTF-8 character at text; a byte that starts no legal sequence
// stands for itself.
inline uint32_t decode_utf8(const unsigned char *&text, const unsigned char *end) {
  const unsigned char c = *text;
  int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (c >= 0xF8 || extra >= end - text) extra = 0;
  uint32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
  for (int i = 1; i <= extra; i++)
    if ((text[i] & 0xC0) != 0x80) {
      text += 1;
      return c;
    }
  for (int i = 1; i <= extra; i++) code = (code << 6) | (text[i] & 0x3F);
  text += 1 + extra;
  return code;
}

class WordList {
 public:
  struct Word {
    uint32_t offset;  // first byte
    uint32_t length;  // bytes
  };

  WordList() = default;
  WordList(const WordList &) = delete;
  WordList &operator=(const WordList &) = delete;
  ~WordList() {
    if (size_ > 0) munmap(const_cast<unsigned char *>(mapped_), size_);
  }

  // Maps the file and lists its words in byte order (with a line step, the
  // words of lines 1, 1 + step, 1 + 2 step, ... only); false (after a
  // message on standard error) when it cannot be read.
  bool read(const char *path, size_t line_step = 1) {
    const int fd = open(path, O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
      perror(path);
      if (fd >= 0) close(fd);
      return false;
    }
    size_ = static_cast<size_t>(info.st_size);
    if (size_ >= UINT32_MAX) {
      fprintf(stderr, "%s: too big\n", path);
      close(fd);
      size_ = 0;
      return false;
    }
    void *mapped = size_ > 0 ? mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
    close(fd);
    if (size_ > 0 && mapped == MAP_FAILED) {
      perror(path);
      size_ = 0;
      return false;
    }
    mapped_ = static_cast<const unsigned char *>(mapped);
    size_t lines = 1;
    for (const unsigned char *at = mapped_, *end = mapped_ + size_;
         (at = static_cast<const unsigned char *>(memchr(at, '\n', end - at))) != nullptr; at++)
      lines++;
    words_.reserve(lines);
    for (size_t line = 0, number = 0; line < size_; number++) {
      const void *found = memchr(mapped_ + line, '\n', size_ - line);
      const size_t stop =
          found != nullptr ? static_cast<size_t>(static_cast<const unsigned char *>(found) - mapped_) : size_;
      const size_t end = stop > line && mapped_[stop - 1] == '\r' ? stop - 1 : stop;
      if (end > line && number % line_step == 0) words_.push_back({static_cast<uint32_t>(line), static_cast<uint32_t>(end - line)});
      line = stop + 1;
    }
    const unsigned char *bytes = mapped_;
    auto before = [bytes](const Word &a, const Word &b) {
      const int order = memcmp(bytes + a.offset, bytes + b.offset, a.length < b.length ? a.length : b.length);
      return order != 0 ? order < 0 : a.length < b.length;
    };
    was_sorted_ = std::is_sorted(words_.begin(), words_.end(), before);
    if (!was_sorted_) std::sort(words_.begin(), words_.end(), before);
    return true;
  }

  const std::vector<Word> &words() const { return words_; }
  const unsigned char *text(const Word &word) const { return mapped_ + word.offset; }
  bool was_sorted() const { return was_sorted_; }

 private:
  const unsigned char *mapped_ = nullptr;
  size_t size_ = 0;
  std::vector<Word> words_;
  bool was_sorted_ = false;
};

}  // namespace bench

#endif
