// The support tools that every layer of the library, the shared libraries
// of lib/ and the programs use:
//
//   PodArray<T>       an owned, growable array of plain values
//   TextBuffer        a growable byte text, always null-terminated
//   StampedTable<V>   a table indexed by label id (or any small number)
//                     whose clear costs O(1)
//   OpenSet<K>        an open-addressing set of plain keys
//   hash_mix64        the one 64-bit hash mixer
//   number_states     state numbering in list order, in client words
//   span_above        the leading run of a text's bytes above a bound
//
// All memory comes from the library's allocation wrappers under the tag the
// owner gives, so exhausted memory ends in "Out of memory: <tag>". All of
// it is inline: the header is installed with the others, and nothing here
// is a symbol of the shared library.
#ifndef VANTLE_CORE_SUPPORT_H
#define VANTLE_CORE_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/memory.h"
#include "core/network.h"

namespace vantle {

// The 64-bit finalizer of MurmurHash3: every input bit affects every output
// bit. Combine several words as hash_mix64(h ^ word) in turn.
inline uint64_t hash_mix64(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// The number of bytes at the head of the `count` at `bytes` whose values
// are above `bound` (at most 127), looked at eight at a time.
inline size_t span_above(const char *bytes, size_t count, unsigned char bound) {
  size_t at = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const uint64_t limit = (static_cast<uint64_t>(bound) + 1) * kOnes;
  for (; count - at >= 8; at += 8) {
    uint64_t v;
    memcpy(&v, bytes + at, sizeof v);
    // The lowest byte flagged is the first at or below the bound (a borrow
    // flags bytes above it only).
    const uint64_t low = (v - limit) & ~v & kHighs;
    if (low != 0) return at + (static_cast<size_t>(__builtin_ctzll(low)) >> 3);
  }
#endif
  while (at < count && static_cast<unsigned char>(bytes[at]) > bound) at++;
  return at;
}

// An owned array of trivially copyable items (capacity doubling, so push
// is O(1) amortised). Items beyond those written are not
// initialised unless resize_zeroed made them.
template <typename T>
class PodArray {
  static_assert(std::is_trivially_copyable_v<T>, "items are moved as bytes");

 public:
  constexpr explicit PodArray(const char *tag) : tag_(tag) {}
  PodArray(size_t count, const char *tag) : tag_(tag) { resize(count); }
  ~PodArray() { release(); }
  PodArray(const PodArray &) = delete;
  PodArray &operator=(const PodArray &) = delete;

  // item may be one of the array's own items: it is copied before the
  // array moves.
  void push(const T &item) {
    if (size_ == capacity_) {
      const T copy = item;
      reserve(size_ + 1);
      data_[size_++] = copy;
      return;
    }
    data_[size_++] = item;
  }
  T pop() { return data_[--size_]; }
  T &back() { return data_[size_ - 1]; }
  // Room for at least `need` items; the contents are kept (all `capacity`
  // of them: an owner may write past the size). An array given a size of
  // 2 MiB or more is mapped from the system on huge pages where it can be
  // (not in sanitizer builds, whose leak checker reads only what malloc
  // gives); so is one grown to that by doubling if its owner said it fills
  // what it grows to (see grow_mapped), as a huge page is resident as a
  // whole once one of its bytes is written.
  void reserve(size_t need) {
    if (need <= capacity_) return;
    size_t capacity = capacity_ < 16 ? 16 : capacity_ * 2;
    if (capacity < need) capacity = need;
    T *grown = nullptr;
#ifndef VANTLE_ASAN
    if ((capacity == need || grow_mapped_) && capacity * sizeof(T) >= kMappedBytes)
      grown = static_cast<T *>(vantle_map_block(capacity * sizeof(T)));
#endif
    if (grown == nullptr && !mapped_) {
      data_ = static_cast<T *>(vantle_realloc(data_, capacity * sizeof(T), tag_));
    } else {
      const bool mapped = grown != nullptr;
      if (!mapped) grown = static_cast<T *>(vantle_malloc(capacity * sizeof(T), tag_));
      if (capacity_ > 0) memcpy(static_cast<void *>(grown), data_, capacity_ * sizeof(T));
      give_back();
      data_ = grown;
      mapped_ = mapped;
    }
    capacity_ = capacity;
  }
  // Maps the array on huge pages from 2 MiB on when it grows by doubling
  // too: for an array that goes on growing, whose pushes fill the room.
  void grow_mapped() { grow_mapped_ = true; }
  // Sets the size; new items are not initialised.
  void resize(size_t size) {
    reserve(size);
    size_ = size;
  }
  // Sets the size; items from the old size on are zero bytes.
  void resize_zeroed(size_t size) {
    reserve(size);
    if (size > size_) memset(static_cast<void *>(data_ + size_), 0, (size - size_) * sizeof(T));
    size_ = size;
  }
  // Makes items [0, count) exist; those new here are zero bytes.
  void cover(size_t count) {
    if (count > size_) resize_zeroed(count);
  }
  void fill(const T &value) {
    for (size_t i = 0; i < size_; i++) data_[i] = value;
  }
  void clear() { size_ = 0; }
  void swap(PodArray &other) {
    T *data = data_;
    data_ = other.data_;
    other.data_ = data;
    size_t n = size_;
    size_ = other.size_;
    other.size_ = n;
    n = capacity_;
    capacity_ = other.capacity_;
    other.capacity_ = n;
    const bool mapped = mapped_;
    mapped_ = other.mapped_;
    other.mapped_ = mapped;
  }
  // Gives the memory back.
  void release() {
    give_back();
    data_ = nullptr;
    size_ = capacity_ = 0;
    mapped_ = false;
  }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  T &operator[](size_t i) { return data_[i]; }
  const T &operator[](size_t i) const { return data_[i]; }
  T *data() { return data_; }
  const T *data() const { return data_; }
  T *begin() { return data_; }
  T *end() { return data_ + size_; }
  const T *begin() const { return data_; }
  const T *end() const { return data_ + size_; }

 private:
  void give_back() {
    if (mapped_)
      vantle_unmap_block(data_, capacity_ * sizeof(T));
    else
      vantle_free(data_);
  }

  static constexpr size_t kMappedBytes = size_t{2} << 20;
  T *data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  const char *tag_;
  bool mapped_ = false;  // data_ mapped by vantle_map_block
  bool grow_mapped_ = false;
};

// A growable text of bytes (it may hold null bytes), kept null-terminated
// so that c_str() is always valid; the appenders are those of the
// standard string that the writers use.
class TextBuffer {
 public:
  explicit TextBuffer(const char *tag) : bytes_(tag) {}
  TextBuffer(const char *tag, const char *text) : bytes_(tag) { append(text); }

  void push_back(char c) { append(&c, 1); }
  // text may lie in the buffer itself.
  void append(const char *text, size_t length) {
    const char *old = bytes_.data();
    const bool own = old != nullptr && text >= old && text <= old + size_;
    bytes_.reserve(size_ + length + 1);
    if (own) text = bytes_.data() + (text - old);
    if (length > 0) memmove(bytes_.data() + size_, text, length);
    size_ += length;
    bytes_.resize(size_ + 1);
    bytes_[size_] = 0;
  }
  void append(const char *text) { append(text, strlen(text)); }
  void append(const TextBuffer &text) { append(text.data(), text.size()); }
  TextBuffer &operator+=(const char *text) {
    append(text);
    return *this;
  }
  TextBuffer &operator+=(const TextBuffer &text) {
    append(text);
    return *this;
  }
  TextBuffer &operator+=(char c) {
    push_back(c);
    return *this;
  }
  void clear() {
    size_ = 0;
    if (!bytes_.empty()) bytes_[0] = 0;
  }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  char &operator[](size_t i) { return bytes_[i]; }
  char operator[](size_t i) const { return bytes_[i]; }
  const char *data() const { return size_ == 0 ? "" : bytes_.data(); }
  const char *c_str() const { return data(); }
  bool operator==(const TextBuffer &other) const {
    return size_ == other.size_ && (size_ == 0 || memcmp(bytes_.data(), other.bytes_.data(), size_) == 0);
  }
  bool operator==(const char *text) const { return size_ == strlen(text) && memcmp(data(), text, size_) == 0; }

 private:
  PodArray<char> bytes_;
  size_t size_ = 0;
};

// A table from small numbers (label ids, state numbers) to plain values.
// A slot holds a value only while its stamp is the table's current one, so
// clear() is O(1); the table grows to cover the largest key set. Memory is
// proportional to the largest key, not to the number of keys.
template <typename V>
class StampedTable {
  static_assert(std::is_trivially_copyable_v<V>, "values are moved as bytes");

 public:
  constexpr explicit StampedTable(const char *tag) : slots_(tag) {}

  bool contains(uint32_t key) const { return key < slots_.size() && slots_[key].stamp == stamp_; }
  // The value of key, or null.
  V *find(uint32_t key) { return contains(key) ? &slots_[key].value : nullptr; }
  const V *find(uint32_t key) const { return contains(key) ? &slots_[key].value : nullptr; }
  // Stores the value (replacing any).
  void set(uint32_t key, const V &value) { slot(key) = {stamp_, value}; }
  // Stores the value unless the key is present; true when it was stored.
  bool insert(uint32_t key, const V &value) {
    if (contains(key)) return false;
    set(key, value);
    return true;
  }
  // The value of key, made with `initial` when absent.
  V &at(uint32_t key, const V &initial = V()) {
    Slot &s = slot(key);
    if (s.stamp != stamp_) s = {stamp_, initial};
    return s.value;
  }
  void erase(uint32_t key) {
    if (contains(key)) slots_[key].stamp = 0;
  }
  // Forgets every key in O(1) (a full sweep once per 2^32 clears).
  void clear() {
    if (++stamp_ == 0) {
      for (size_t i = 0; i < slots_.size(); i++) slots_[i].stamp = 0;
      stamp_ = 1;
    }
  }
  // Gives the memory back and forgets every key.
  void release() {
    slots_.release();
    stamp_ = 1;
  }

 private:
  struct Slot {
    uint32_t stamp;
    V value;
  };
  Slot &slot(uint32_t key) {
    if (key >= slots_.size()) {
      size_t size = slots_.size() < 64 ? 64 : slots_.size() * 2;
      while (size <= key) size *= 2;
      slots_.resize_zeroed(size);
    }
    return slots_[key];
  }

  PodArray<Slot> slots_;
  uint32_t stamp_ = 1;
};

// The hash of a plain key for OpenSet: a mix of its bytes taken as 64-bit
// words (keys of 8 bytes or less in one step).
template <typename K>
inline uint64_t pod_hash(const K &key) {
  static_assert(std::is_trivially_copyable_v<K>, "keys are hashed as bytes");
  uint64_t h = 0x9e3779b97f4a7c15ULL;
  unsigned char bytes[sizeof(K)];
  memcpy(bytes, &key, sizeof(K));
  for (size_t i = 0; i < sizeof(K); i += 8) {
    uint64_t word = 0;
    memcpy(&word, bytes + i, sizeof(K) - i < 8 ? sizeof(K) - i : 8);
    h = hash_mix64(h ^ word);
  }
  return h;
}

// An open-addressing set of plain keys compared by their bytes (keys must
// have no padding). Linear probing, load at most 1/2, capacity doubling;
// insert and contains are O(1) expected. Iteration order is that of the
// slots: never let it decide an output order.
template <typename K>
class OpenSet {
  static_assert(std::is_trivially_copyable_v<K>, "keys are compared as bytes");
  static_assert(std::has_unique_object_representations_v<K>, "keys must have no padding");

 public:
  explicit OpenSet(const char *tag) : slots_(tag), used_(tag), tag_(tag) {}

  // True when the key was not there and is now.
  bool insert(const K &key) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    size_t at = probe(key);
    if (used_[at]) return false;
    used_[at] = 1;
    slots_[at] = key;
    count_++;
    return true;
  }
  bool contains(const K &key) const {
    if (count_ == 0) return false;
    return used_[probe(key)] != 0;
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Forgets every key; O(capacity), so size the set to its use.
  void clear() {
    if (count_ == 0) return;
    memset(used_.data(), 0, used_.size());
    count_ = 0;
  }
  // Calls visit(key) for every key, in slot order.
  template <typename Visit>
  void for_each(Visit visit) const {
    for (size_t i = 0; i < slots_.size(); i++)
      if (used_[i]) visit(slots_[i]);
  }

 private:
  size_t probe(const K &key) const {
    const size_t mask = slots_.size() - 1;
    size_t at = static_cast<size_t>(pod_hash(key)) & mask;
    while (used_[at] && memcmp(&slots_[at], &key, sizeof(K)) != 0) at = (at + 1) & mask;
    return at;
  }
  void grow() {
    const size_t capacity = slots_.size() < 16 ? 16 : slots_.size() * 2;
    PodArray<K> old_slots(capacity, tag_);
    PodArray<unsigned char> old_used(capacity, tag_);
    old_slots.swap(slots_);
    old_used.swap(used_);
    memset(used_.data(), 0, capacity);
    count_ = 0;
    for (size_t i = 0; i < old_slots.size(); i++)
      if (old_used[i]) insert(old_slots[i]);
  }

  PodArray<K> slots_;
  PodArray<unsigned char> used_;
  size_t count_ = 0;
  const char *tag_;
};

// An open-addressing map from plain keys (compared by their bytes, no
// padding) to plain values: OpenSet's probing, but each slot holds its key
// and value together, so that a probe reads one place in memory. A slot
// whose key bytes are all zero is free; the key of all zero bytes itself
// is kept beside the table. The slots come zeroed from vantle_calloc, so
// that a large table's fresh pages are not written before use; a table of
// 2 MiB or more is mapped on its own on huge pages where the system has
// them (outside sanitizer builds), so that filling it faults a few large
// pages instead of many small ones. find and
// insert are O(1) expected; nothing is ever removed but by clear.
// Iteration order is never visible.
template <typename K, typename V>
class OpenMap {
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>, "moved as bytes");
  static_assert(std::has_unique_object_representations_v<K>, "keys must have no padding");

 public:
  explicit OpenMap(const char *tag) : tag_(tag) {}
  ~OpenMap() { release(slots_, capacity_, mapped_); }
  OpenMap(const OpenMap &) = delete;
  OpenMap &operator=(const OpenMap &) = delete;

  // The value of key, or null. Valid until the next insert.
  V *find(const K &key) {
    if (zero(key)) return has_zero_ ? &zero_value_ : nullptr;
    if (count_ == 0) return nullptr;
    Slot &slot = slots_[probe(key)];
    return zero(slot.key) ? nullptr : &slot.value;
  }
  // Stores the value for a new key and returns true; a key already there
  // keeps its value and gives false.
  bool insert(const K &key, const V &value) {
    if (zero(key)) {
      if (has_zero_) return false;
      has_zero_ = true;
      zero_value_ = value;
      return true;
    }
    if (2 * (count_ + 1) > capacity_) grow();
    Slot &slot = slots_[probe(key)];
    if (!zero(slot.key)) return false;
    slot.key = key;
    slot.value = value;
    count_++;
    return true;
  }
  size_t size() const { return count_ + (has_zero_ ? 1 : 0); }
  // Starts reading the slot where a find or insert of key begins, so that
  // several keys' slots can be on their way from memory at once.
  void prefetch(const K &key) const {
    if (capacity_ != 0) __builtin_prefetch(&slots_[static_cast<size_t>(pod_hash(key)) & (capacity_ - 1)]);
  }
  // Forgets every key; O(capacity).
  void clear() {
    has_zero_ = false;
    if (count_ == 0) return;
    memset(static_cast<void *>(slots_), 0, capacity_ * sizeof(Slot));
    count_ = 0;
  }

 private:
  struct Slot {
    K key;
    V value;
  };

  // Read word by word, so that the test stays inline.
  static bool zero(const K &key) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(&key);
    uint64_t any = 0;
    for (size_t i = 0; i < sizeof(K); i += 8) {
      uint64_t word = 0;
      memcpy(&word, bytes + i, sizeof(K) - i < 8 ? sizeof(K) - i : 8);
      any |= word;
    }
    return any == 0;
  }
  // The slot of a key not all zero bytes: its own, or the free one where
  // it would go.
  size_t probe(const K &key) const {
    const size_t mask = capacity_ - 1;
    size_t at = static_cast<size_t>(pod_hash(key)) & mask;
    while (!zero(slots_[at].key) && memcmp(&slots_[at].key, &key, sizeof(K)) != 0) at = (at + 1) & mask;
    return at;
  }
  void grow() {
    Slot *old = slots_;
    const size_t old_capacity = capacity_;
    const bool old_mapped = mapped_;
    capacity_ = capacity_ < 16 ? 16 : capacity_ * 2;
    slots_ = nullptr;
    mapped_ = false;
#ifndef VANTLE_ASAN
    if (capacity_ * sizeof(Slot) >= kMappedBytes) {
      slots_ = static_cast<Slot *>(vantle_map_block(capacity_ * sizeof(Slot)));
      mapped_ = slots_ != nullptr;
    }
#endif
    if (slots_ == nullptr) slots_ = static_cast<Slot *>(vantle_calloc(capacity_, sizeof(Slot), tag_));
    count_ = 0;
    for (size_t i = 0; i < old_capacity; i++)
      if (!zero(old[i].key)) insert(old[i].key, old[i].value);
    release(old, old_capacity, old_mapped);
  }
  static void release(Slot *slots, size_t capacity, bool mapped) {
    if (mapped)
      vantle_unmap_block(slots, capacity * sizeof(Slot));
    else
      vantle_free(slots);
  }

  static constexpr size_t kMappedBytes = size_t{2} << 20;
  Slot *slots_ = nullptr;
  bool mapped_ = false;  // slots_ mapped by vantle_map_block
  size_t capacity_ = 0;
  size_t count_ = 0;  // keys in the table
  bool has_zero_ = false;
  V zero_value_{};
  const char *tag_;
};

// Numbers the states of the network's list 0, 1, ... in their client words
// and returns the count; with `states`, states[i] is the state numbered i.
// The client words no longer hold path counts.
inline uint32_t number_states(NETWORK *net, PodArray<STATE *> *states = nullptr) {
  net->flags &= ~NET_PATH_INDEXED;
  uint32_t count = 0;
  if (states != nullptr) states->clear();
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    state->client_number = count++;
    if (states != nullptr) states->push(state);
  }
  return count;
}

// The number number_states gave a state.
inline uint32_t state_number(const STATE *state) { return static_cast<uint32_t>(state->client_number); }

}  // namespace vantle

#endif
