// Fixed-size cells for the tokenizers' configurations, output cells and
// links: blocks of cells with a free list, so that the steady state makes
// no allocation per symbol. Out of memory ends the program with the
// library's message.
#ifndef VANTLE_TOOLS_TOKENIZE_TOKENIZE_POOL_H
#define VANTLE_TOOLS_TOKENIZE_TOKENIZE_POOL_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "tools/tokenize/tokenize_internal.h"

template <typename T, size_t kBlockCells>
class TokenPool {
 public:
  explicit TokenPool(const char *name) : name_(name) {}
  TokenPool(const TokenPool &) = delete;
  TokenPool &operator=(const TokenPool &) = delete;
  ~TokenPool() { release(); }

  T *take() {
    if (free_ == nullptr) grow();
    Slot *slot = free_;
    free_ = slot->next_free;
    return new (slot->bytes) T{};
  }
  void give(T *cell) {
    Slot *slot = reinterpret_cast<Slot *>(cell);
    slot->next_free = free_;
    free_ = slot;
  }
  void release() {
    while (blocks_ != nullptr) {
      Block *next = blocks_->next;
      free(blocks_);
      blocks_ = next;
    }
    free_ = nullptr;
  }

 private:
  union Slot {
    Slot *next_free;
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  struct Block {
    Block *next;
    Slot slots[kBlockCells];
  };
  void grow() {
    Block *block = static_cast<Block *>(malloc(sizeof(Block)));
    if (block == nullptr) {
      fprintf(stderr, "Out of memory: %s\n", name_);
      tokenize_exit(1);
    }
    block->next = blocks_;
    blocks_ = block;
    for (size_t i = kBlockCells; i-- > 0;) {
      block->slots[i].next_free = free_;
      free_ = &block->slots[i];
    }
  }
  const char *name_;
  Block *blocks_ = nullptr;
  Slot *free_ = nullptr;
};

#endif
