// The readers that look at a stream's head (the binary test, the encoding
// detection) and the regular-expression file reader, on the same bytes
// from a file and from a pipe, which cannot seek.
//
// Input: one byte of flags (bit 0: ISO-8859-1 input; bit 1: read one byte
// before the readers run, so that they start inside the stream), then the
// bytes (at most 16 KiB, which a pipe holds whole). The expression reader
// skips texts with a file operator.
//
// Checks: no crash, hang, leak or sanitizer report; from the pipe, each
// reader gives the answer it gives from the file, and the stream then
// gives the same bytes (nothing is lost and nothing is read twice); the
// expression reader gives as many entries, the same empty ones and
// networks of the same size, with as many errors.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "compilers/regex_input.h"
#include "compilers/regex_scanner.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "formats/text_input.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxBytes = 16 * 1024;

// A stream of the bytes: a file, or the read end of a pipe that holds them.
FILE *StreamOf(const std::string &bytes, bool pipe_stream) {
  if (!pipe_stream) {
    FILE *file = tmpfile();
    if (file == nullptr) return nullptr;
    fwrite(bytes.data(), 1, bytes.size(), file);
    rewind(file);
    return file;
  }
  int ends[2];
  if (pipe(ends) != 0) return nullptr;
  const bool whole = write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(ends[1]);
  FILE *stream = whole ? fdopen(ends[0], "r") : nullptr;
  if (stream == nullptr) close(ends[0]);
  return stream;
}

std::string Rest(FILE *stream) {
  std::string rest;
  char block[4096];
  for (size_t got; (got = fread(block, 1, sizeof block, stream)) > 0;) rest.append(block, got);
  return rest;
}

// What one reader made of the stream, and what the stream gave after it.
std::string Outcome(const std::string &bytes, bool pipe_stream, bool skip_one, int reader) {
  FILE *stream = StreamOf(bytes, pipe_stream);
  if (stream == nullptr) return "<no stream>";
  if (skip_one) getc(stream);
  std::string outcome;
  if (reader == 0) {
    outcome = std::to_string(binary_file_p(stream));
  } else if (reader == 1) {
    int encoding = 0;
    const int status = detect_text_encoding(&encoding, stream);
    outcome = std::to_string(status) + " " + std::to_string(encoding);
  } else {
    const int errors = fuzz::errors_seen;
    NV *nets = parse_regex_file(stream, "f");
    outcome = nets == nullptr ? "none" : std::to_string(nets->len);
    for (int32_t i = 0; nets != nullptr && i < nets->len; i++) {
      const NETWORK *net = nets->nets[i];
      outcome += net == nullptr ? " -" : " " + std::to_string(net->num_states) + "/" + std::to_string(net->num_arcs);
    }
    if (nets != nullptr) free_nv_and_nets(nets);
    outcome += " errors " + std::to_string(fuzz::errors_seen - errors);
  }
  outcome += "|" + Rest(stream);
  fclose(stream);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t flags = input.Byte();
  const std::string bytes = input.Rest();
  if (bytes.size() > kMaxBytes) return 0;
  fuzz::Start();
  if (!fuzz::QuietStandardStreams()) return 0;
  set_encodings({.in = (flags & 1) ? CHAR_ENC_ISO_8859_1 : CHAR_ENC_UTF_8}, &fsm_context);
  const int encoding = fsm_context.in_encoding;
  // A file is looked at from its start, a pipe from where it is: both
  // start at the first byte, or a pipe only where nothing was read.
  const bool skip_one = (flags & 2) != 0;
  // File operators ("@") would open other files (FIFOs among them): the
  // expression reader runs on texts without them.
  const int readers = bytes.find('@') == std::string::npos ? 3 : 2;
  for (int reader = 0; reader < readers; reader++) {
    if (reader == 2) {
      release_regex_scanner();
      init_regex_scanner(stdin);
      console_input_level = 0;
    }
    const std::string from_file = Outcome(bytes, false, false, reader);
    FUZZ_CHECK(Outcome(bytes, true, false, reader) == from_file);
    FUZZ_CHECK(fsm_context.in_encoding == encoding);
    if (skip_one && reader < 2 && !bytes.empty()) {
      // From inside a pipe the readers look at what comes next and leave
      // it there.
      const std::string inside = Outcome(bytes, true, true, reader);
      FUZZ_CHECK(inside.substr(inside.find('|') + 1).size() <= bytes.size() - 1);
      FUZZ_CHECK(reader != 0 || inside.substr(inside.find('|') + 1) == bytes.substr(1));
    }
  }
  release_regex_scanner();
  return 0;
}
