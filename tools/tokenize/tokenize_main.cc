// tokenize's start-up: the command line, the loading and checking of the
// tokenizer, the input reader, the output writer and the statistics.
//
// Options are read left to right and named by their second character;
// only the encodings and -tok are compared as whole words.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calculus/labelset.h"
#include "calculus/optimize.h"
#include "calculus/range_map.h"
#include "calculus/vectorize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/label_map.h"
#include "core/label_names.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/output_buffer.h"
#include "core/parse_table.h"
#include "core/version.h"
#include "formats/net_file_reader.h"
#include "formats/twol.h"
#include "lib/lookup/lookup_prepare.h"
#include "lib/program/output_check.h"
#include "library/release.h"
#include "library/startup.h"
#include "tools/tokenize/tokenize.h"
#include "tools/tokenize/tokenize_internal.h"

// Turns a command line into one tokenizing run: read_option collects the choices, load_tokenizer
// and check_boundary_symbol accept or refuse the network, and tokenize_main hands the rest to one
// of the two algorithms. While it runs, an algorithm pulls symbols through the reader, which owns
// a refillable byte buffer, and pushes label ids through the writer, which caches the bytes of a
// label the first time it is met. The two meet in tokenize_state: a refill flushes the writer, and
// a lost output makes the reader end the input. The options must all be read before the boundary
// is interned, because the input encoding decides its symbol, and the writer must be emptied
// before its error state is asked for at the end.
TOKENIZE_STATE tokenize_state;

void set_tokenize_nondet_limit(uint32_t limit) { tokenize_state.nondet_limit = limit; }
void set_tokenize_unbuffered(bool unbuffered) { tokenize_state.unbuffered = unbuffered; }
void set_tokenize_token_limit(uint64_t limit) { tokenize_state.token_limit = limit; }
void set_tokenize_status(int status) { tokenize_state.status = status; }

// Touches the four settings and nothing else: the cached label texts, the output buffer and the
// loaded networks have their own release functions. tokenize_main calls it before the options are
// read, so a value left by an earlier call in the same process does not carry over.
void reset_tokenize_settings(void) {
  set_tokenize_nondet_limit(TOKENIZE_DEFAULT_NONDET_LIMIT);
  set_tokenize_unbuffered(false);
  set_tokenize_token_limit(TOKENIZE_DEFAULT_TOKEN_LIMIT);
  set_tokenize_status(0);
}

namespace {

// 65536 bytes. A piece of this size or more bypasses the buffer, so a piece that is copied always
// fits into an empty one.
constexpr size_t kOutputCapacity = 1 << 16;
constexpr uint32_t kTextNotMade = TOKENIZE_TEXT_NOT_MADE;
using LabelText = TOKENIZE_LABEL_TEXT;

// Marks the output lost unless the stream took everything so far, with
// the cause the failed call reported: the write's (the caller clears errno
// before it) or the flush's; -1 when it reported none.
void check_output_stream(bool wrote_all) {
  // The first failure keeps its cause; later calls must not overwrite it.
  if (tokenize_state.output_lost) return;
  // Read before anything else, since the fflush below may change errno.
  int cause = errno;
  if (wrote_all) {
    errno = 0;
    // A successful fwrite may only have filled the stdio buffer, so the flush is what brings a
    // full disk to light now. ferror also catches an error flag left on the stream earlier.
    if (fflush(tokenize_state.output_stream) == 0 && !ferror(tokenize_state.output_stream)) return;
    cause = errno;
  }
  tokenize_state.output_lost = true;
  // Zero means "not lost" to the callers of output_lost_errno, so a failure without an errno is
  // stored as -1.
  tokenize_state.output_lost_error = cause != 0 ? cause : -1;
}


// The byte of a character in ISO-8859-1 output, or -1: itself up to 255;
// a Windows-1252 character that recode-cp1252 made of a byte 0x80 to 0x9F
// goes back to that byte.
int latin1_output_byte(FAT_CHAR c) {
  if (c < 0x100) return static_cast<int>(c);
  // Without the recoding there is no byte above 0xFF to go back to, and the caller falls back to
  // the label printer.
  if (!fsm_settings.recode_cp1252) return -1;
  // At most 32 candidates are tried, and just once for a label, as make_label_text keeps the
  // result. The euro sign U+20AC, for example, is byte 0x80 in Windows-1252.
  for (FAT_CHAR byte = 0x80; byte < 0xA0; byte++)
    if (cp1252_to_unicode(byte) == c) return static_cast<int>(byte);
  return -1;
}

// Fills the cache entry of one label. Both label_texts and label_store may move in memory here, so
// a pointer into either that was taken before the call must be fetched again; this is why entries
// hold offsets and not pointers.
void make_label_text(uint32_t id) {
  if (id >= tokenize_state.label_texts.size()) tokenize_state.label_texts.resize(id + 1, LabelText{0, kTextNotMade});
  std::string text;
  const LABEL *label = LABEL_MAP != nullptr && id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
  // Takes just a single symbol whose name is exactly one character long. Pairs, longer names and
  // OTHER leave the text empty and are spelled by print_label below.
  if (label != nullptr && label->arity == 1 && label->name != nullptr && label->name[0] != 0 &&
      label->name[1] == 0 && id != OTHER) {
    // A character of the text is copied as it is, control characters too
    // (the label printer would escape them).
    const FAT_CHAR c = label->name[0];
    // The number of bytes follows from the size of c. U+00E9 takes two: 0xC0 | 3 gives C3 and 0x80
    // | 0x29 gives A9. U+20AC takes three: E2, 82, AC.
    if (fsm_context.out_encoding == CHAR_ENC_UTF_8) {
      if (c < 0x80) {
        text.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        text.push_back(static_cast<char>(0xF0 | (c >> 18)));
        text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    } else if (latin1_output_byte(c) >= 0) {
      // A character without a byte in this encoding adds nothing here, so it too reaches the label
      // printer.
      text.push_back(static_cast<char>(latin1_output_byte(c)));
    }
  }
  if (text.empty()) {
    char *bytes = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&bytes, &size);
    if (memory != nullptr) {
      print_label(id, memory, 0);
      // The stream must be closed before bytes and size are read, since open_memstream settles
      // them at a flush or close. The buffer then belongs to this function, which frees it after
      // the copy.
      fclose(memory);
      text.assign(bytes, size);
      free(bytes);
    }
  }
  // The offset is the store's size before the text is appended, so this must come before the
  // append.
  tokenize_state.label_texts[id] =
      LabelText{static_cast<uint32_t>(tokenize_state.label_store.size()), static_cast<uint32_t>(text.size())};
  tokenize_state.label_store += text;
}

}  // namespace

void write_output_bytes(const char *bytes, size_t count) {
  if (tokenize_state.output == nullptr) tokenize_state.output = static_cast<char *>(malloc(kOutputCapacity));
  if (tokenize_state.output == nullptr || count >= kOutputCapacity) {
    // What is buffered goes out first, otherwise this piece would overtake bytes written before
    // it.
    flush_output();
    if (tokenize_state.output_lost) return;
    errno = 0;
    check_output_stream(fwrite(bytes, 1, count, tokenize_state.output_stream) == count);
    return;
  }
  // With 65530 bytes held and 10 to add, 65540 exceeds 65536 and the buffer is emptied first. The
  // count is below the capacity here, so the copy fits afterwards. If the output is lost the flush
  // still empties the buffer, and the bytes are simply dropped.
  if (tokenize_state.output_length + count > kOutputCapacity) flush_output();
  memcpy(tokenize_state.output + tokenize_state.output_length, bytes, count);
  tokenize_state.output_length += count;
  if (tokenize_state.unbuffered) flush_output();
}

// Copies the cached text of each label straight into the buffer and falls back to
// write_output_bytes when there is no buffer, no room or no buffering. While the loop runs, the
// true fill level is in the local "used", and output_length is stale except around that fallback.
void write_output_labels(const uint32_t *ids, size_t count) {
  if (tokenize_state.output == nullptr) tokenize_state.output = static_cast<char *>(malloc(kOutputCapacity));
  // The buffer's place is kept in locals while the bytes go in: a store
  // through a char pointer would otherwise make every global be read again.
  char *const buffer = tokenize_state.output;
  const bool direct = buffer == nullptr || tokenize_state.unbuffered;
  size_t used = tokenize_state.output_length;
  const LabelText *texts = tokenize_state.label_texts.data();
  size_t text_count = tokenize_state.label_texts.size();
  const char *store = tokenize_state.label_store.data();
  for (size_t k = 0; k < count; k++) {
    const uint32_t id = ids[k];
    if (id == EPSILON) continue;
    // The size test must come first: an id past the end of the cache has no entry to look at.
    if (id >= text_count || texts[id].length == kTextNotMade) {
      make_label_text(id);
      // make_label_text may have reallocated both containers, so all three locals are taken anew.
      texts = tokenize_state.label_texts.data();
      text_count = tokenize_state.label_texts.size();
      store = tokenize_state.label_store.data();
    }
    const LabelText text = texts[id];
    const char *bytes = store + text.offset;
    // "used" never exceeds the capacity, so the subtraction cannot wrap; writing it as a sum of
    // 32-bit and larger values is avoided.
    if (direct || text.length > kOutputCapacity - used) {
      // write_output_bytes works on the shared fill level and may flush, so the local is stored
      // before the call and read back after it. Without this, bytes would be lost or written
      // twice.
      tokenize_state.output_length = used;
      write_output_bytes(bytes, text.length);
      used = tokenize_state.output_length;
    } else if (text.length == 1) {
      buffer[used++] = bytes[0];
    } else {
      memcpy(buffer + used, bytes, text.length);
      used += text.length;
    }
  }
  // Publishes the bytes copied since the last fallback; until then neither a flush nor
  // output_written would see them.
  tokenize_state.output_length = used;
}

namespace {

[[gnu::noinline]] void write_output_label_through_run(uint32_t id) { write_output_labels(&id, 1); }

}  // namespace

char *output_ahead(size_t *room) {
  if (tokenize_state.unbuffered) return nullptr;
  if (tokenize_state.output == nullptr) tokenize_state.output = static_cast<char *>(malloc(kOutputCapacity));
  if (tokenize_state.output == nullptr) return nullptr;
  // Guarantees the caller 16384 bytes. With 50000 bytes held just 15536 are free, so the buffer is
  // flushed and the whole 65536 are offered.
  if (kOutputCapacity - tokenize_state.output_length < kOutputCapacity / 4) flush_output();
  *room = kOutputCapacity - tokenize_state.output_length;
  return tokenize_state.output + tokenize_state.output_length;
}

size_t output_written(void) { return tokenize_state.output_length; }

// Nothing is checked here: the count must not exceed the room that output_ahead gave, and the
// bytes must already be in place.
void output_take_ahead(size_t count) { tokenize_state.output_length += count; }

const char *output_text_of(uint32_t id, size_t *length) {
  *length = 0;
  // EPSILON gives null with length 0, so callers must look at the length before they use the
  // pointer.
  if (id == EPSILON) return nullptr;
  if (id >= tokenize_state.label_texts.size() || tokenize_state.label_texts[id].length == kTextNotMade)
    make_label_text(id);
  const LabelText text = tokenize_state.label_texts[id];
  *length = text.length;
  return tokenize_state.label_store.data() + text.offset;
}

int output_byte_of(uint32_t id) {
  if (id == EPSILON) return -1;
  if (id >= tokenize_state.label_texts.size() || tokenize_state.label_texts[id].length == kTextNotMade)
    make_label_text(id);
  const LabelText text = tokenize_state.label_texts[id];
  // The cast keeps bytes above 0x7F positive: 0xE9 comes back as 233 and cannot be mistaken for
  // the -1 of "no single byte".
  return text.length == 1 ? static_cast<unsigned char>(tokenize_state.label_store[text.offset]) : -1;
}

void write_output_label(uint32_t id) {
  // The common case at once: a label of one byte, room in the buffer.
  if (id < tokenize_state.label_texts.size() && id != EPSILON && tokenize_state.output != nullptr &&
      !tokenize_state.unbuffered && tokenize_state.output_length < kOutputCapacity) {
    const LabelText text = tokenize_state.label_texts[id];
    // A text not made yet has the length 0xffffffff, so it fails this test as well and goes the
    // long way, where it is made.
    if (text.length == 1) {
      tokenize_state.output[tokenize_state.output_length++] = tokenize_state.label_store[text.offset];
      return;
    }
  }
  write_output_label_through_run(id);
}

// Empties the buffer whether or not the write succeeds, so after a loss the writer can go on
// accepting bytes that lead nowhere. An empty buffer still has the stream flushed and tested,
// which is how an error on the stream is noticed even without new bytes.
void flush_output(void) {
  const size_t length = tokenize_state.output_length;
  tokenize_state.output_length = 0;
  if (tokenize_state.output_lost) return;
  // check_output_stream reads errno as the cause of a failed write, so an old value must not be
  // left in it.
  errno = 0;
  check_output_stream(length == 0 || fwrite(tokenize_state.output, 1, length, tokenize_state.output_stream) == length);
}

int output_lost_errno(void) { return tokenize_state.output_lost ? tokenize_state.output_lost_error : 0; }

void set_output_stream(FILE *stream) {
  // The bytes held belong to the old stream, so they go out before the stream is exchanged and its
  // error state is cleared.
  flush_output();
  tokenize_state.output_stream = stream != nullptr ? stream : stdout;
  tokenize_state.output_lost = false;
  tokenize_state.output_lost_error = 0;
}

// The lost state outlives this call, so tokenize_main can still ask for the error of this last
// flush. The null pointer and the empty cache let the writer be used again; both are rebuilt on
// demand.
void free_output_writer(void) {
  flush_output();
  free(tokenize_state.output);
  tokenize_state.output = nullptr;
  tokenize_state.label_texts.clear();
  tokenize_state.label_texts.shrink_to_fit();
  tokenize_state.label_store.clear();
  tokenize_state.label_store.shrink_to_fit();
}

void tokenize_exit(int status) {
  flush_output();
  fflush(stderr);
  exit(status);
}

// The input reader.
void open_token_input(TOKEN_INPUT *input, FILE *stream, PARSE_TABLE *table) {
  *input = TOKEN_INPUT{};
  // Reading is done on the descriptor itself, so bytes that stdio had already taken into the
  // stream's own buffer would not be seen.
  input->descriptor = fileno(stream);
  input->table = table;
  const long page = sysconf(_SC_PAGESIZE);
  input->capacity = page > 0 ? 2 * static_cast<size_t>(page) : 8192;
  // Two pages, but 65536 bytes at least: 4096-byte pages give 65536, 65536-byte pages give 131072.
  if (input->capacity < (1 << 16)) input->capacity = 1 << 16;
  // One byte more than the capacity leaves room for the closing zero when the buffer is full.
  input->data = static_cast<char *>(malloc(input->capacity + 1));
  if (input->data == nullptr) {
    fputs("Out of memory: INPUT_BUFFER\n", stderr);
    tokenize_exit(1);
  }
  input->data[0] = 0;
  for (uint32_t &single : input->single_byte) single = NO_LABEL;
}

void close_token_input(TOKEN_INPUT *input) {
  free(input->data);
  input->data = nullptr;
}

namespace {

// Moves the unread bytes to the start and reads behind them, until the
// buffer is at least half full or the stream ends.
void refill_input_buffer(TOKEN_INPUT *input) {
  if (input->position > 0) {
    // The unread part may overlap its new place, hence memmove. Pointers into the data taken
    // before a refill are no longer good.
    memmove(input->data, input->data + input->position, input->length - input->position);
    input->length -= input->position;
    input->position = 0;
  }
  while (!input->at_end && input->length < input->capacity / 2) {
    // read may block, so the tokens written so far must be out before it, or a partner waiting for
    // them would never send more.
    flush_output();
    // The loop condition leaves at least half the capacity free, so the size asked for is never
    // zero and a result of 0 really means the end of the input.
    const ssize_t got = read(input->descriptor, input->data + input->length, input->capacity - input->length);
    // A signal that interrupts the read is not an error; the read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      input->at_end = 1;
      if (got < 0) {
        // Not the end of the input: what was read is tokenized, and the run
        // fails with the cause.
        input->read_error = 1;
        fprintf(stderr, "*** %s\n", read_error_message("standard input", errno));
        set_tokenize_status(1);
      }
      break;
    }
    input->length += static_cast<size_t>(got);
  }
  // The zero stops the symbol parser at the end of the held bytes; it is never counted in length.
  input->data[input->length] = 0;
  // Before the end of the stream, a position below fast_end has more than half the capacity still
  // ahead of it, so no refill is due. With 40000 of 65536 bytes held it is 40000 - 32768 = 7232.
  // At the end of the stream there is nothing left to wait for, and all held bytes qualify.
  if (input->at_end)
    input->fast_end = input->length;
  else
    input->fast_end = input->length > input->capacity / 2 ? input->length - input->capacity / 2 : 0;
}

}  // namespace

int parse_input_buffer_symbol(uint32_t *id, TOKEN_INPUT *input, int *length) {
  *id = NO_LABEL;
  while (true) {
    // Output that cannot be written ends the reading.
    if (tokenize_state.output_lost) {
      // Moving the position to fast_end closes the shortcut in next_input_symbol, so later calls
      // come back here and get 1 again.
      input->position = input->length;
      input->fast_end = input->length;
      return 1;
    }
    // Keeps half a buffer ahead of the position where the stream allows it, so that a symbol of
    // several bytes is not cut at the end of the held data.
    if (!input->at_end && input->length - input->position < input->capacity / 2) refill_input_buffer(input);
    // Tested after the refill, so the bytes read before an error are still handed out, and the
    // error is returned once they are used up.
    if (input->position >= input->length) return input->read_error ? 1 : PARSE_END_OF_STRING;
    if (input->data[input->position] != 0) break;
    input->position++;
    input->zero_bytes++;
  }
  // A byte that starts no longer symbol is its own symbol.
  const unsigned char byte = static_cast<unsigned char>(input->data[input->position]);
  const CH_NODE *node = input->table->root->nodes[byte];
  if (node != nullptr && node->child_count == 0 && node->id != NO_LABEL) {
    // From now on next_input_symbol takes this byte from the array without a call.
    input->single_byte[byte] = node->id;
    *id = node->id;
    *length = 1;
    input->position++;
    return 0;
  }
  const char *start = input->data + input->position;
  const char *end = start;
  const int status = parse_next_symbol(&end, start, input->table, id);
  // The position stays at the refused byte and *length is not set, so the caller must not use the
  // length unless the status is 0.
  if (status != 0) return status;
  *length = static_cast<int>(end - start);
  input->position += static_cast<size_t>(end - start);
  return 0;
}

void token_limit_reached(void) {
  // The finished output goes first, so that it precedes the message when both streams go to the
  // same place.
  flush_output();
  fprintf(stderr,
          "\n*** Tokenize Error: a token of more than %llu input characters (see -m); the rest of the input is not "
          "read.\n",
          static_cast<unsigned long long>(tokenize_state.token_limit));
  tokenize_exit(1);
}

void report_skipped_zero_bytes(const TOKEN_INPUT *input) {
  if (input->zero_bytes == 0) return;
  flush_output();
  fprintf(stderr, "*** Tokenize Warning: %lld zero byte%s (NUL) of the input skipped.\n",
          static_cast<long long>(input->zero_bytes), input->zero_bytes == 1 ? "" : "s");
}

void print_tokenize_statistics(time_t start, int64_t symbols, int64_t failures) {
  if (!fsm_settings.verbose) return;
  flush_output();
  fprintf(stderr, "\n%lld input characters processed.\n", static_cast<long long>(symbols));
  const time_t now = time(nullptr);
  long long seconds = static_cast<long long>(now - start);
  // A run that starts and ends within one second, or a clock set back, would otherwise divide by
  // zero or a negative number. 5000 symbols in such a run are reported as 5000 per second.
  if (seconds <= 0) seconds = 1;
  fprintf(stderr, "%lld characters/second\nTotal time: ", static_cast<long long>(symbols) / seconds);
  fflush(stderr);
  print_elapsed_time(static_cast<long>(now), static_cast<long>(start));
  fprintf(stderr, "%lld failure%s\n", static_cast<long long>(failures), failures == 1 ? "" : "s");
}

// The same text can become different symbols in the two encodings, so the encoding must be settled
// before this is called.
uint32_t intern_input_text(const char *text) {
  uint32_t id = NO_LABEL;
  if (fsm_context.in_encoding == CHAR_ENC_UTF_8)
    intern_utf8_symbol(&id, text);
  else
    intern_thin_symbol(&id, text);
  return id;
}

int check_boundary_symbol(NETWORK *tokenizer, const char *boundary) {
  const uint32_t symbol = intern_input_text(boundary);
  if (tokenizer->flags & NET_REDUCED_LABELSET) {
    // The arcs carry one label of each class: every label of the full
    // alphabet counts.
    const ALPH *classes = get_eqv_label_map(tokenizer);
    for (int32_t id = 0; classes != nullptr && id < classes->len; id++) {
      const uint32_t label = static_cast<uint32_t>(id);
      const uint32_t representative = classes->items[id];
      // A label without a class, or in the class of EPSILON, does not count. Nor does the boundary
      // symbol's own label: it has to be written by another label, one that merely has it on the
      // upper side.
      if (representative != EPSILON && representative != NO_LABEL && label != symbol && upper_id(label) == symbol)
        return 1;
    }
  } else {
    // The loop below reads the items as label ids, so an alphabet in another form is converted
    // first. The conversion changes the network's own alphabet.
    if (tokenizer->labels != nullptr && tokenizer->labels->type != ALPH_LABEL_FORM)
      binary_to_label(tokenizer->labels);
    const ALPH *labels = tokenizer->labels;
    for (int32_t i = 0; labels != nullptr && i < labels->len; i++) {
      const uint32_t label = labels->items[i];
      if (label != symbol && upper_id(label) == symbol) return 1;
    }
  }
  fprintf(stderr,
          "*** ERROR: Token boundary symbol '%s' does not appear\n           on the output side of the tokenizer. "
          "Aborting...\n",
          boundary);
  return 0;
}

void free_nets_after_first(NV *nets) {
  // Starts at 1 because the tokenizer itself stays even when it defines nothing. Freed slots
  // become null and the vector keeps its length, so the indexes of the others do not shift.
  for (int32_t i = 1; nets != nullptr && i < nets->len; i++) {
    NETWORK *net = nets->nets[i];
    if (net != nullptr && net->defined_symbol == NO_LABEL) {
      free_network(net);
      nets->nets[i] = nullptr;
    }
  }
}

PARSE_TABLE *prepare_tokenizer_input(NETWORK *tokenizer) {
  uncompact_network(tokenizer);
  return get_parse_table(tokenizer, 1);
}

void prepare_tokenizer_vectors(NETWORK *tokenizer, int no_vectors, TOKENIZER_VECTORS *vectors) {
  if (no_vectors) {
    if ((tokenizer->flags & NET_OPTIMIZED) && !(tokenizer->flags & NET_SHARED_ARC_LISTS))
      SHARE_make_shared_arclists(tokenizer);
  } else if (!(tokenizer->flags & NET_REDUCED_LABELSET)) {
    vectorize_for_search(tokenizer, vectorize_n_setting(), 1);
  }
  // Asks the network and not no_vectors, since vectors may be there from before. On this return
  // positions stays as the caller set it, normally null; vector_destination reads through it and
  // may therefore be used just for a tokenizer with vectors.
  if (!(tokenizer->flags & NET_HAS_ARC_VECTORS)) return;
  vectors->range_map = make_range_map(tokenizer, 1);
  vectors->positions = tokenizer->compacted_labels;
  // The bound that vector_destination checks a position against before it indexes the destinations
  // of a state.
  vectors->position_count = static_cast<uint32_t>(tokenizer->vectorized_label_count);
  if (vectors->range_map == nullptr || vectors->positions == nullptr) {
    fputs("*** Tokenize Stop. The vectorized fst has no range map.\n", stderr);
    tokenize_exit(1);
  }
}

namespace {

void print_tokenize_usage(void) {
  fputs("USAGE:\n", stderr);
  fputs("\t tokenize tokenizer-fst [ options ] [ < infile ] [ > outfile ]\n\t\t Apply a deterministic transducer.\n",
        stderr);
  fputs("\t tokenize -n [ options ] tokenizer-fst [ < infile ] [ > outfile ]\n\t\t Use a slower but more powerful "
        "algorithm that is able\n\t\t to handle a possibly non-deterministic tokenizer.\n",
        stderr);
  fputs("\t tokenize -h\n\t\t Print the help message. \n", stderr);
  fputs("\t tokenize -v\n\t\t Print the program version number.\n", stderr);
  fprintf(stderr,
          "OPTIONS:\n\t -d number\t Redefine a default \"longest chain\" value also\n\t\t known as "
          "\"nondet_limit\". Default value is: %u.\n",
          static_cast<unsigned>(tokenize_state.nondet_limit));
  fputs("\t -e\t No output buffering -slower- for daemon applications.\n", stderr);
  fputs("\t -f\t No vectorized arcs - a slower (and deterministic\n\t\t only) algorithm is used.\n", stderr);
  fprintf(stderr,
          "\t -m number\t Redefine the longest token, in input characters;\n\t\t a longer one stops the run. "
          "Default value is: %llu.\n",
          static_cast<unsigned long long>(tokenize_state.token_limit));
  fputs("\t -q\t Quiet mode. Print no statistics.\n", stderr);
  fputs("\t -utf8\t The input is UTF-8 encoded, not ISO-8859-1 (= Latin-1).\n", stderr);
  fputs("\t -latin1 The input is ISO-8859-1 (= Latin-1) encoded, not UTF-8.\n", stderr);
  fputs("\t -tok TOK\t Use TOK instead of newline (\\n) to mark token\n\t\t\t boundaries.\n", stderr);
}

// For ends before tokenizing begins: the writer holds nothing yet, so the stdio streams are all
// there is to flush. Later exits go through tokenize_exit.
[[noreturn]] void stop(int status) {
  fflush(stdout);
  fflush(stderr);
  exit(status);
}

// An unsigned decimal number of 32 bits, as "%u" reads one (leading
// blanks and a plus sign allowed, the rest of the word ignored); a minus
// sign or a number past 32 bits is refused, not wrapped.
bool read_unsigned(const char *text, uint32_t *value) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) text++;
  if (*text == '+') text++;
  // strtoull would accept a minus sign and wrap the value, turning "-1" into 18446744073709551615,
  // so a digit is demanded first.
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  const unsigned long long parsed = strtoull(text, nullptr, 10);
  // 4294967295 is still taken, 4294967296 is not. "20abc" gives 20, as the end of the number is
  // not looked at.
  if (errno != 0 || parsed > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// A positive decimal number of 64 bits, nothing else in the word.
bool read_count(const char *text, uint64_t *value) {
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char *end = nullptr;
  const unsigned long long parsed = strtoull(text, &end, 10);
  // The whole word must be the number: "20x" is refused through *end, and "0" because a limit of
  // zero would allow no token at all.
  if (errno != 0 || *end != 0 || parsed == 0) return false;
  *value = parsed;
  return true;
}

// What the library writes to standard output (the loader's messages: the
// file being opened, its date) goes to standard error, so that standard
// output holds nothing but tokens.
int library_to_stderr(const char *format, va_list args) { return vfprintf(stderr, format, args); }


NETWORK *load_tokenizer(const char *path) {
  fsm_context.show_progress = 0;
  // Cleared so that tokenize_main can tell a load that failed without a system error, for which it
  // prints its own message.
  errno = 0;
  NV *nets = networks_from_file(&fsm_context, path);
  if (nets == nullptr || nets->len == 0 || nets->nets[0] == nullptr) {
    if (nets != nullptr) free_nv_and_nets(nets);
    return nullptr;
  }
  convert_twol_nets(nets);
  free_nets_after_first(nets);
  // The vector owns the networks from here on, and release_all frees them. The pointer returned is
  // borrowed and ends with it.
  tokenize_state.loaded_nets = nets;
  return nets->nets[0];
}

void release_all(void) {
  // The networks go before the library's own memory, while the library is still in working order.
  free_nv_and_nets(tokenize_state.loaded_nets);
  tokenize_state.loaded_nets = nullptr;
  free_library_memory();
}

// What the command line chose.
struct Options {
  const char *boundary = "\n";
  const char *path = nullptr;
  bool nondeterministic = false;
  bool no_vectors = false;
};

// Reads the option at argv[*i] (value: the word after it, or null); *i
// moves past a value taken. Ends the program on a refused option.
void read_option(const char *arg, const char *value, int *i, Options *options) {
  // These words must be tested before the switch, which looks at one letter: "-utf8" and "-latin1"
  // have no case there and would end in the usage text.
  if (strcasecmp(arg, "-utf8") == 0 || strcasecmp(arg, "-utf-8") == 0) {
    set_char_encoding(CHAR_ENC_UTF_8, &fsm_context);
    return;
  }
  if (strcasecmp(arg, "-latin1") == 0 || strcasecmp(arg, "-latin-1") == 0) {
    set_char_encoding(CHAR_ENC_ISO_8859_1, &fsm_context);
    return;
  }
  if (strcmp(arg, "-tok") == 0) {
    if (value == nullptr) {
      print_tokenize_usage();
      stop(1);
    }
    // The text stays in argv and is not interned yet, so "-tok" may stand before or after the
    // option that sets the encoding.
    options->boundary = value;
    ++*i;
    return;
  }
  if (arg[0] != '-') {
    // A path given by -n counts too, so a second network is refused whichever way the two were
    // named.
    if (options->path != nullptr) {
      fputs("Use at most one single [-l <language>] or\n", stderr);
      fputs("[<deterministic-transducer>] or [-n <nondeterministic-fst>]\n", stderr);
      stop(1);
    }
    options->path = arg;
    return;
  }
  // Letters after the second are ignored: "-quiet" is -q. A value must be a word of its own, so
  // "-d5 net" tries to read "net" as the number and is refused.
  switch (arg[1]) {
    case 'd':
    case 'D':
      if (uint32_t limit = 0; value != nullptr && read_unsigned(value, &limit)) {
        set_tokenize_nondet_limit(limit);
      } else {
        fputs("Usage: -d <#nondet_limit>\n", stderr);
        stop(1);
      }
      // Steps over the value, which the loop in tokenize_main would otherwise take for the
      // network's path.
      ++*i;
      break;
    case 'e':
    case 'E':
      set_tokenize_unbuffered(true);
      // Takes the stdio buffer away as well. C allows this just before the first operation on the
      // stream, which holds here as options are read before anything is written.
      setbuf(stdout, nullptr);
      break;
    case 'f':
    case 'F':
      options->no_vectors = true;
      break;
    case 'm':
    case 'M':
      if (uint64_t limit = 0; value != nullptr && read_count(value, &limit)) {
        set_tokenize_token_limit(limit);
      } else {
        fputs("Usage: -m <#longest_token>\n", stderr);
        stop(1);
      }
      ++*i;
      break;
    case 'q':
    case 'Q':
      fsm_settings.verbose = 0;
      break;
    case 'v':
    case 'V':
      fprintf(stderr, "tokenize %s (%s)\n", TOKENIZE_PROGRAM_VERSION, VANTLE_CORE_VERSION);
      stop(0);
    // Just the small letter: "-N" falls to the default and is refused.
    case 'n':
      if (value == nullptr) {
        fputs("Usage: -n <nondeterministic-fst>\n", stderr);
        stop(1);
      }
      if (options->path != nullptr) {
        fputs("Use at most one single [-n <nondeterministic-fst>] or\n", stderr);
        fputs("[<deterministic-transducer>]\n", stderr);
        stop(1);
      }
      options->path = value;
      options->nondeterministic = true;
      ++*i;
      break;
    case 'h':
    case 'H':
      print_tokenize_usage();
      stop(0);
    default:
      // Anything else: the usage text, refused.
      print_tokenize_usage();
      stop(1);
  }
}

}  // namespace

int tokenize_main(int argc, char **argv) {
  initialize_vantle();
  // Must be in place before the network is loaded, or the loader's messages would mix with the
  // tokens.
  io_hooks.vprintf_hook = library_to_stderr;
  // A file-size limit is a write error; a reader that goes ends tokenize
  // by SIGPIPE, quietly, as it ends any filter.
  take_file_size_signal();
  // The default encoding, set before the options so that -utf8 can replace it.
  set_char_encoding(CHAR_ENC_ISO_8859_1, &fsm_context);
  reset_tokenize_settings();
  if (argc < 2) {
    print_tokenize_usage();
    stop(1);
  }
  Options options;
  // read_option gets the address of i to step over a value it has used; the last word has null for
  // its value, which options that need one refuse.
  for (int i = 1; i < argc; i++) read_option(argv[i], i + 1 < argc ? argv[i + 1] : nullptr, &i, &options);
  const char *path = options.path;
  if (path == nullptr) {
    print_tokenize_usage();
    stop(1);
  }
  NETWORK *tokenizer = load_tokenizer(path);
  if (tokenizer == nullptr) {
    if (errno == 0) fprintf(stderr, "tokenize: no network in '%s'\n", path);
    // load_tokenizer leaves loaded_nets unset when it fails, so there are no networks to release
    // here.
    free_library_memory();
    stop(1);
  }
  if (!check_boundary_symbol(tokenizer, options.boundary)) {
    release_all();
    stop(1);
  }
  const int refused = options.nondeterministic
                          ? tokenize_nondet(tokenizer, stdin, stdout, options.no_vectors, options.boundary)
                          : tokenize_det(tokenizer, stdin, stdout, options.no_vectors, options.boundary);
  if (refused != 0) set_tokenize_status(1);
  // Does the last flush, which can itself lose the output. The question after it would miss that
  // failure if the two were exchanged.
  free_output_writer();
  if (output_lost_errno() != 0) {
    fprintf(stderr, "*** %s\n", write_error_message("standard output", output_lost_errno()));
    set_tokenize_status(1);
  }
  clearerr(stdin);
  release_all();
  fflush(stderr);
  // Gathers the three sources of failure: the reader's errors, a refusal by the algorithm and a
  // lost output.
  return tokenize_state.status;
}
