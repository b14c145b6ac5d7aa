#include "tools/interactive/command_words.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/context.h"
#include "core/support.h"
#include "tools/interactive/command_entry.h"

namespace {

// One alternative of a pattern compiled into a byte automaton. BYTE
// consumes its byte, BLANK one blank or tab (and may repeat), SPLIT goes on
// at both targets, JMP at one, MATCH accepts.
enum Op : uint8_t { BYTE, BLANK, SPLIT, JMP, MATCH };

struct Ins {
  Op op;
  uint8_t byte;
  int16_t x;  // SPLIT, JMP: target
  int16_t y;  // SPLIT: second target
};

// Large enough for the longest alternative of the table (checked by the
// tests through iy_pattern_well_formed_p).
constexpr int kMaxIns = 512;

struct Program {
  Ins ins[kMaxIns];
  int count = 0;
  bool overflow = false;

  int Emit(Op op, uint8_t byte = 0, int x = 0, int y = 0) {
    if (count >= kMaxIns) {
      overflow = true;
      return kMaxIns - 1;
    }
    ins[count] = Ins{op, byte, static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return count++;
  }
};

// Bytes of the UTF-8 character starting at p (1 when p does not start a
// well-formed sequence within end).
size_t Utf8Length(const unsigned char *p, const unsigned char *end) {
  size_t n = *p < 0x80 ? 1 : (*p & 0xE0) == 0xC0 ? 2 : (*p & 0xF0) == 0xE0 ? 3 : (*p & 0xF8) == 0xF0 ? 4 : 1;
  if (static_cast<size_t>(end - p) < n) return 1;
  for (size_t i = 1; i < n; i++)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return n;
}

// Emits one character of the pattern: its bytes, and for a Latin-1 letter
// written in UTF-8 its single ISO-8859-1 byte as the other way.
void EmitUnit(Program *program, const unsigned char *p, size_t n, int encoding) {
  if (n == 2) {
    uint32_t code = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    if (code < 0x100) {
      if (encoding == CHAR_ENC_ISO_8859_1) {
        program->Emit(BYTE, static_cast<uint8_t>(code));
        return;
      }
      int split = program->Emit(SPLIT);
      program->ins[split].x = static_cast<int16_t>(split + 1);
      program->Emit(BYTE, p[0]);
      program->Emit(BYTE, p[1]);
      int jump = program->Emit(JMP);
      program->ins[split].y = static_cast<int16_t>(program->count);
      program->Emit(BYTE, static_cast<uint8_t>(code));
      program->ins[jump].x = static_cast<int16_t>(program->count);
      return;
    }
  }
  for (size_t i = 0; i < n; i++) program->Emit(BYTE, p[i]);
}

// Compiles pattern[begin .. end), one alternative; false when it is not
// well formed. Groups are kept on an explicit stack.
bool CompileAlternative(const unsigned char *begin, const unsigned char *end, int encoding, Program *program) {
  program->count = 0;
  program->overflow = false;
  int groups[16];
  int depth = 0;
  int tail_splits[64];
  int tail_count = 0;
  bool in_tail = false;
  auto close_tail = [&]() {
    for (int i = 0; i < tail_count; i++) program->ins[tail_splits[i]].y = static_cast<int16_t>(program->count);
    tail_count = 0;
    in_tail = false;
  };
  for (const unsigned char *p = begin; p < end;) {
    unsigned char c = *p;
    if (c == ' ' || c == '(' || c == ')') close_tail();
    if (c == ' ') {
      program->Emit(BLANK);
      p++;
    } else if (c == '(') {
      if (depth == 16) return false;
      int split = program->Emit(SPLIT);
      program->ins[split].x = static_cast<int16_t>(split + 1);
      groups[depth++] = split;
      p++;
    } else if (c == ')') {
      if (depth == 0) return false;
      int split = groups[--depth];
      p++;
      if (p < end && *p == '?') {
        program->ins[split].y = static_cast<int16_t>(program->count);
        p++;
      } else {
        program->ins[split] = Ins{JMP, 0, static_cast<int16_t>(split + 1), 0};
      }
    } else if (c == '$') {
      if (in_tail) return false;
      in_tail = true;
      p++;
    } else {
      if (c == '\\') {
        if (++p == end) return false;
      }
      size_t n = Utf8Length(p, end);
      if (in_tail) {
        if (tail_count == 64) return false;
        int split = program->Emit(SPLIT);
        program->ins[split].x = static_cast<int16_t>(split + 1);
        tail_splits[tail_count++] = split;
      }
      EmitUnit(program, p, n, encoding);
      p += n;
    }
  }
  close_tail();
  if (depth != 0) return false;
  program->Emit(MATCH);
  return !program->overflow;
}

bool Delimiter(const char *text, size_t length, size_t at) {
  if (at == length) return true;
  char c = text[at];
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == '|';
}

// Adds pc and everything reachable from it without input to list (marked
// with the step's stamp).
void AddClosure(const Ins *program, int count_ins, int pc, int *list, int *count, uint32_t *marks, uint32_t stamp) {
  int stack[kMaxIns];
  int top = 0;
  stack[top++] = pc;
  while (top > 0) {
    int at = stack[--top];
    if (at < 0 || at >= count_ins || marks[at] == stamp) continue;
    marks[at] = stamp;
    const Ins &ins = program[at];
    if (ins.op == JMP) {
      stack[top++] = ins.x;
    } else if (ins.op == SPLIT) {
      stack[top++] = ins.y;
      stack[top++] = ins.x;
    } else {
      list[(*count)++] = at;
    }
  }
}

// The longest prefix the program (count_ins instructions) accepts
// followed by a delimiter, or -1.
long Run(const Ins *program, int count_ins, const char *text, size_t length) {
  int lists[2][kMaxIns];
  int counts[2] = {0, 0};
  uint32_t marks[kMaxIns];
  for (int i = 0; i < count_ins; i++) marks[i] = 0;  // only what the program uses
  uint32_t stamp = 1;
  AddClosure(program, count_ins, 0, lists[0], &counts[0], marks, stamp);
  long best = -1;
  int current = 0;
  for (size_t at = 0;; at++) {
    for (int i = 0; i < counts[current]; i++)
      if (program[lists[current][i]].op == MATCH && at > 0 && Delimiter(text, length, at))
        best = static_cast<long>(at);
    if (at == length || counts[current] == 0) break;
    unsigned char c = static_cast<unsigned char>(text[at]);
    int next = 1 - current;
    counts[next] = 0;
    stamp++;
    for (int i = 0; i < counts[current]; i++) {
      int pc = lists[current][i];
      const Ins &ins = program[pc];
      if (ins.op == BYTE && ins.byte == c) {
        AddClosure(program, count_ins, pc + 1, lists[next], &counts[next], marks, stamp);
      } else if (ins.op == BLANK && (c == ' ' || c == '\t')) {
        // Blanks go on: the same instruction may take the next one too.
        AddClosure(program, count_ins, pc, lists[next], &counts[next], marks, stamp);
        AddClosure(program, count_ins, pc + 1, lists[next], &counts[next], marks, stamp);
      }
    }
    current = next;
  }
  return best;
}

// Calls visit for each alternative of pattern (top-level '|', not after a
// '\'); stops and returns false when visit does.
template <typename Visit>
bool ForEachAlternative(const char *pattern, Visit visit) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(pattern);
  const unsigned char *start = p;
  for (;; p++) {
    if (*p == '\\' && p[1] != '\0') {
      p++;
      continue;
    }
    if (*p == '|' || *p == '\0') {
      if (!visit(start, p)) return false;
      if (*p == '\0') return true;
      start = p + 1;
    }
  }
}

bool InGroup(int entry_class, int group) {
  switch (group) {
    case IY_GROUP_COMMANDS: return entry_class >= IY_SYSTEM_COMMANDS && entry_class <= IY_OPERATION_COMMANDS;
    case IY_GROUP_VARIABLES: return entry_class == IY_VARIABLE_CLASS;
    case IY_GROUP_TOPICS: return entry_class == IY_HELP_TOPIC_CLASS;
    default: return false;
  }
}

}  // namespace

// False only when the alternative cannot accept the text: the plain
// ASCII characters the alternative begins with (escaped ones included, up
// to its first blank, group, abbreviation mark or non-ASCII character) are
// required, and the text does not begin with them. Saves compiling the
// alternatives that cannot match.
static bool MayAccept(const unsigned char *begin, const unsigned char *end, const char *text, size_t length) {
  size_t at = 0;
  for (const unsigned char *p = begin; p < end;) {
    unsigned char c = *p;
    if (c == ' ' || c == '(' || c == ')' || c == '$') return true;
    if (c == '\\') {
      if (p + 1 >= end) return true;
      c = p[1];
      p += 2;
    } else {
      p++;
    }
    if (c >= 0x80) return true;
    if (at >= length || static_cast<unsigned char>(text[at]) != c) return false;
    at++;
  }
  return true;
}

long iy_match_pattern(const char *pattern, const char *text, size_t length, int encoding) {
  Program program;
  long best = -1;
  ForEachAlternative(pattern, [&](const unsigned char *begin, const unsigned char *end) {
    if (!MayAccept(begin, end, text, length)) return true;
    if (!CompileAlternative(begin, end, encoding, &program)) return true;
    long matched = Run(program.ins, program.count, text, length);
    if (matched > best) best = matched;
    return true;
  });
  return best;
}

int iy_pattern_well_formed_p(const char *pattern) {
  Program program;
  if (pattern == nullptr || pattern[0] == '\0') return 0;
  bool ok = ForEachAlternative(pattern, [&](const unsigned char *begin, const unsigned char *end) {
    return begin < end && CompileAlternative(begin, end, CHAR_ENC_UTF_8, &program) &&
           CompileAlternative(begin, end, CHAR_ENC_ISO_8859_1, &program);
  });
  return ok ? 1 : 0;
}

namespace {

// The command table split once into its patterns' alternatives (the table
// never changes): each entry's alternatives are a run of `alternatives`,
// with the bytes a text they accept may begin with (every byte for an
// alternative that begins with a blank, a group, an abbreviation mark or a
// non-ASCII character). Matching a line skips the entries its first byte
// rules out and never scans a pattern for its alternatives.
struct Alternative {
  const unsigned char *begin;
  const unsigned char *end;
};
struct EntryAlternatives {
  uint64_t first_bytes[4];
  uint32_t first;  // index of the entry's first alternative
  uint32_t count;
};

vantle::PodArray<Alternative> alternatives("IY_ALTERNATIVES");
vantle::PodArray<EntryAlternatives> entry_alternatives("IY_ENTRY_ALTERNATIVES");
// For each group and byte, the entries of the group (in table order) that
// may begin with the byte: the run [by_first_byte_start[g][b],
// by_first_byte_start[g][b + 1]) of by_first_byte.
constexpr int kGroups = 3;
vantle::PodArray<uint32_t> by_first_byte("IY_ENTRIES_BY_BYTE");
uint32_t by_first_byte_start[kGroups][257];

// Answers given lately: a match depends only on the text, the group and
// the encoding (the table never changes), and scripts repeat their
// commands. A small table indexed by a hash of the three; a text longer
// than a slot holds is always matched afresh.
constexpr size_t kRememberedText = 48;
struct Remembered {
  char text[kRememberedText];
  uint8_t length;  // 0: empty slot
  uint8_t group;
  uint8_t side;
  int32_t entry;
  uint32_t matched;
};
Remembered remembered[256];

// Bytes at text as one number (little or big end first: only equality
// matters here).
uint64_t load_8(const char *text) {
  uint64_t word;
  memcpy(&word, text, 8);
  return word;
}
uint64_t load_4(const char *text) {
  uint32_t word;
  memcpy(&word, text, 4);
  return word;
}

// The slot: the text read eight bytes at a time, its last eight (or four,
// or its first, middle and last byte) read whole, overlapping what went
// before; equal texts always share a slot.
size_t remembered_slot(const char *text, size_t length, int group, int side) {
  constexpr uint64_t kMix = 0x9e3779b97f4a7c15ULL;
  uint64_t hash = (static_cast<uint64_t>(length) << 8 | static_cast<uint64_t>(group * 2 + side)) * kMix;
  if (length >= 8) {
    for (size_t i = 0; i + 8 < length; i += 8) hash = (hash ^ load_8(text + i)) * kMix;
    hash = (hash ^ load_8(text + length - 8)) * kMix;
  } else if (length >= 4) {
    hash = (hash ^ (load_4(text) << 32 | load_4(text + length - 4))) * kMix;
  } else if (length > 0) {
    const auto byte = [text](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(text[i])); };
    hash = (hash ^ (byte(0) << 16 | byte(length / 2) << 8 | byte(length - 1))) * kMix;
  }
  return static_cast<size_t>(hash >> 56);
}

// Each alternative compiled once for each encoding (the two differ in
// how a Latin-1 letter of a pattern is read), on its first use: the
// instructions of every compiled alternative lie in one array, an
// alternative's run given by its slot.
struct CompiledSlot {
  int32_t at;
  int32_t count;  // 0: not compiled yet; -1: not well formed
};
vantle::PodArray<Ins> compiled_ins[2] = {vantle::PodArray<Ins>("IY_COMPILED_PATTERNS"),
                                         vantle::PodArray<Ins>("IY_COMPILED_PATTERNS")};
vantle::PodArray<CompiledSlot> compiled_slots[2] = {vantle::PodArray<CompiledSlot>("IY_COMPILED_SLOTS"),
                                                    vantle::PodArray<CompiledSlot>("IY_COMPILED_SLOTS")};

// The longest prefix of text that alternative a accepts followed by a
// delimiter, or -1.
long RunAlternative(uint32_t a, int encoding, const char *text, size_t length) {
  const int side = encoding == CHAR_ENC_ISO_8859_1 ? 1 : 0;
  vantle::PodArray<CompiledSlot> &slots = compiled_slots[side];
  vantle::PodArray<Ins> &ins = compiled_ins[side];
  slots.cover(alternatives.size());
  CompiledSlot &slot = slots[a];
  if (slot.count == 0) {
    Program program;
    if (!CompileAlternative(alternatives[a].begin, alternatives[a].end, encoding, &program)) {
      slot.count = -1;
    } else {
      slot.at = static_cast<int32_t>(ins.size());
      slot.count = program.count;
      for (int i = 0; i < program.count; i++) ins.push(program.ins[i]);
    }
  }
  if (slot.count < 0) return -1;
  return Run(ins.data() + slot.at, slot.count, text, length);
}

void add_first_byte(EntryAlternatives *entry, const unsigned char *begin, const unsigned char *end) {
  unsigned char c = begin < end ? *begin : ' ';
  if (c == '\\' && begin + 1 < end) c = begin[1];
  const bool any = begin == end || c == ' ' || c == '(' || c == ')' || c == '$' || c >= 0x80 ||
                   (c == '\\' && begin + 1 == end);
  if (any)
    for (uint64_t &bits : entry->first_bytes) bits = ~uint64_t{0};
  else
    entry->first_bytes[c >> 6] |= uint64_t{1} << (c & 63);
}

// The command table, as given at start-up.
IY_ENTRY *command_entries = nullptr;

const EntryAlternatives *split_table(void) {
  if (!entry_alternatives.empty()) return entry_alternatives.data();
  for (int i = 0; command_entries[i].name != nullptr; i++) {
    EntryAlternatives entry{};
    entry.first = static_cast<uint32_t>(alternatives.size());
    ForEachAlternative(command_entries[i].pattern, [&](const unsigned char *begin, const unsigned char *end) {
      alternatives.push({begin, end});
      add_first_byte(&entry, begin, end);
      return true;
    });
    entry.count = static_cast<uint32_t>(alternatives.size()) - entry.first;
    entry_alternatives.push(entry);
  }
  // Per group and byte, the group's entries in table order: counted, then
  // placed, visiting only the bytes each entry may begin with.
  auto for_each_first_byte = [](const EntryAlternatives &entry, auto &&visit) {
    for (int w = 0; w < 4; w++)
      for (uint64_t bits = entry.first_bytes[w]; bits != 0; bits &= bits - 1) visit(w * 64 + std::countr_zero(bits));
  };
  for (int g = 0; g < kGroups; g++) {
    uint32_t *starts = by_first_byte_start[g];
    uint32_t counts[256] = {};
    for (size_t i = 0; i < entry_alternatives.size(); i++)
      if (InGroup(command_entries[i].entry_class, g)) for_each_first_byte(entry_alternatives[i], [&](int b) { counts[b]++; });
    uint32_t next[256];
    uint32_t at = static_cast<uint32_t>(by_first_byte.size());
    for (int b = 0; b < 256; b++) {
      starts[b] = next[b] = at;
      at += counts[b];
    }
    starts[256] = at;
    by_first_byte.resize(at);
    for (size_t i = 0; i < entry_alternatives.size(); i++)
      if (InGroup(command_entries[i].entry_class, g))
        for_each_first_byte(entry_alternatives[i], [&](int b) { by_first_byte[next[b]++] = static_cast<uint32_t>(i); });
  }
  entry_alternatives.push(EntryAlternatives{});
  return entry_alternatives.data();
}

// The match of a text that no slot remembers, kept in its slot (when
// there is one).
[[gnu::noinline]] int match_afresh(const char *text, size_t length, int group, int encoding, int side, Remembered *slot,
                                   size_t *matched) {
  const EntryAlternatives *entries = split_table();
  int found = -1;
  long best = 0;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  const uint32_t *starts = by_first_byte_start[group];
  for (uint32_t k = starts[c]; k < starts[c + 1]; k++) {
    const int i = static_cast<int>(by_first_byte[k]);
    const EntryAlternatives &entry = entries[i];
    long n = -1;
    for (uint32_t a = entry.first; a < entry.first + entry.count; a++) {
      const Alternative &alternative = alternatives[a];
      if (!MayAccept(alternative.begin, alternative.end, text, length)) continue;
      n = std::max(n, RunAlternative(a, encoding, text, length));
    }
    if (n > best) {
      best = n;
      found = i;
    }
  }
  const size_t result = found >= 0 ? static_cast<size_t>(best) : 0;
  if (slot != nullptr) {
    memcpy(slot->text, text, length);
    slot->length = static_cast<uint8_t>(length);
    slot->group = static_cast<uint8_t>(group);
    slot->side = static_cast<uint8_t>(side);
    slot->entry = found;
    slot->matched = static_cast<uint32_t>(result);
  }
  if (matched != nullptr) *matched = result;
  return found;
}

}  // namespace

void iy_use_command_table(IY_ENTRY *table) {
  if (command_entries == nullptr) command_entries = table;
}

IY_ENTRY *iy_command_table(void) { return command_entries; }

int iy_match_entry(const char *text, size_t length, int group, int encoding, size_t *matched) {
  if (length == 0 || group < 0 || group >= kGroups || command_entries == nullptr) {
    if (matched != nullptr) *matched = 0;
    return -1;
  }
  const int side = encoding == CHAR_ENC_ISO_8859_1 ? 1 : 0;
  Remembered *slot = nullptr;
  if (length < kRememberedText) {
    slot = &remembered[remembered_slot(text, length, group, side)];
    if (slot->length == length && slot->group == group && slot->side == side && memcmp(slot->text, text, length) == 0) {
      if (matched != nullptr) *matched = slot->matched;
      return slot->entry;
    }
  }
  return match_afresh(text, length, group, encoding, side, slot, matched);
}
