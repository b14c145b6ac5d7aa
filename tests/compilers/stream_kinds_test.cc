// Every public reader that takes an open stream gives the same result
// whether the stream is a regular file, a pipe or a FIFO: a probe that
// looks at a stream's head hands back what it read, and nothing is lost
// where the stream cannot seek.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "compilers/lexicon.h"
#include "compilers/regex_input.h"
#include "core/net_vector.h"
#include "core/prop_text.h"
#include "formats/att_text.h"
#include "formats/net_file_reader.h"
#include "formats/net_file_writer.h"
#include "formats/prolog.h"
#include "formats/text_input.h"
#include "formats/text_net.h"
#include "tests/compilers/regex_test_util.h"
#include "tests/formats/symbol_nets.h"
#include "tests/formats/temp_dir.h"

namespace {

using symbol_nets::NetPtr;

// A regular file can seek back over what was read; a pipe and a FIFO cannot, so bytes consumed by
// a probe are gone unless they are pushed back.
enum class Kind { kFile, kPipe, kFifo };
const char *Name(Kind kind) { return kind == Kind::kFile ? "file" : kind == Kind::kPipe ? "pipe" : "FIFO"; }

std::string Words(const NETWORK *net) {
  if (net == nullptr) return "<none>";
  std::string words;
  for (const std::string &word : symbol_nets::Strings(net)) words += word + " ";
  return words;
}

// Takes over the vector: it is freed here together with its networks, so the text has to be
// complete before that. Two networks holding a and b give "2: [a ] [b ]".
std::string WordsOf(NV *nv) {
  if (nv == nullptr) return "<none>";
  std::string text = std::to_string(nv->len) + ":";
  for (int32_t i = 0; i < nv->len; i++) text += " [" + Words(nv->nets[i]) + "]";
  free_nv_and_nets(nv);
  return text;
}

// The rest of a stream, read to its end.
std::string Rest(FILE *stream) {
  // The count from fread decides what is appended, so null bytes in binary networks survive; the
  // loop ends when fread gives zero.
  std::string rest;
  char block[4096];
  for (size_t got; (got = fread(block, 1, sizeof block, stream)) > 0;) rest.append(block, got);
  return rest;
}

// The bytes a writer produced into a temporary stream.
std::string Written(const std::function<void(FILE *)> &writer) {
  // One stream serves for both writing and reading, and the rewind between them is required: it
  // flushes the output and goes back to the first byte.
  FILE *file = tmpfile();
  writer(file);
  rewind(file);
  std::string bytes = Rest(file);
  fclose(file);
  return bytes;
}

// binary_file_p's answer, then the bytes the stream still gives.
std::string BinaryThenRest(FILE *stream) {
  // The probe needs a statement of its own. Within a single sum the compiler could evaluate Rest
  // first, and the probe would then see a drained stream.
  const std::string answer = std::to_string(binary_file_p(stream));
  return answer + " " + Rest(stream);
}

// Runs one reader over the same bytes from each kind of stream. For a pipe or a FIFO a second
// thread writes while the test's thread reads, because the system buffers a limited amount and a
// single thread could block on its own output.
class StreamKindsTest : public regex_test::RegexTest {
 protected:
  // What read gives from a stream of the kind that holds bytes; the
  // stream is read to its end afterwards, so that a writer always ends.
  std::string Through(Kind kind, const std::string &bytes, const std::function<std::string(FILE *)> &read) {
    // The FIFO thread refers to this string and to bytes, so both must outlive it; the join before
    // the return sees to that.
    const std::string path = dir_.path() + "/in";
    std::thread writer;
    FILE *stream = nullptr;
    if (kind == Kind::kFile) {
      stream = fopen(dir_.Write("in", bytes).c_str(), "r");
    } else if (kind == Kind::kPipe) {
      int ends[2];
      if (pipe(ends) != 0) return "<no pipe>";
      // The descriptors are captured by value and the bytes by reference. A write may accept just
      // part of the data, so the loop goes on from done until everything is out or an error comes
      // back.
      writer = std::thread([ends, &bytes] {
        for (size_t done = 0; done < bytes.size();) {
          const ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
          if (n <= 0) break;
          done += static_cast<size_t>(n);
        }
        // Without this close the reader would never see the end of the stream.
        close(ends[1]);
      });
      stream = fdopen(ends[0], "r");
    } else {
      if (mkfifo(path.c_str(), 0600) != 0) return "<no FIFO>";
      // Opening a FIFO for writing waits for a reader, and opening it for reading waits for a
      // writer. The two calls therefore have to be made from different threads.
      writer = std::thread([&path, &bytes] {
        FILE *out = fopen(path.c_str(), "w");
        if (out == nullptr) return;
        fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
      });
      stream = fopen(path.c_str(), "r");
    }
    std::string result = stream != nullptr ? read(stream) : "<not opened>";
    if (stream != nullptr) {
      // The reader may stop early, as read_net_properties does at END. Draining the remainder lets
      // a writer blocked on a full buffer finish before the join.
      Rest(stream);
      fclose(stream);
    }
    // A thread object that is still joinable when destroyed ends the program. The file case
    // started no thread, so there is nothing to join.
    if (writer.joinable()) writer.join();
    // The name "in" is used again by the next call, and mkfifo fails on a path that exists. For a
    // pipe there is nothing to remove and the failure is ignored.
    unlink(path.c_str());
    return result;
  }

  TempDir dir_{"stream_kinds"};
};

TEST_F(StreamKindsTest, EveryStreamReaderGivesWhatAFileGives) {
  // A writer whose reader has gone gets an error, not the signal.
  const sighandler_t pipe_action = signal(SIGPIPE, SIG_IGN);
  // More than the binary probe's look-ahead: a hundred expressions, words.
  std::string expressions, words;
  // Each expression such as "w1000;" takes 7 bytes with its newline and each word 6, which makes
  // 700 and 600 bytes.
  for (int i = 0; i < 100; i++) {
    const std::string word = "w" + std::to_string(1000 + i);
    expressions += word + ";\n";
    words += word + "\n";
  }
  NetPtr net(compile_regex_string("[a b | c d e] (f)"));
  ASSERT_NE(net, nullptr);
  NV *one = make_nv(0);
  // The vector borrows the network that the smart pointer still owns, so it is later released with
  // free_nv_only, which leaves the network alone.
  nv_push_back(one, net.get());
  const std::string binary = Written([&](FILE *file) { networks_to_stream(1, one, file, nullptr, 0); });
  const std::string prolog = Written([&](FILE *file) { network_to_prolog(net.get(), file, 1); });
  free_nv_only(one);
  const std::string symbols_path = dir_.path() + "/symbols";
  FILE *symbols = fopen(symbols_path.c_str(), "w+");
  const std::string att = Written([&](FILE *file) { network_to_ATT_file(net.get(), file, symbols, nullptr); });
  // Closing flushes the symbol table to disk; the ATT case opens it by name later.
  fclose(symbols);

  struct Case {
    const char *reader;
    std::string bytes;
    std::function<std::string(FILE *)> read;
  };
  const Case cases[] = {
      {"parse_regex_file", expressions, [](FILE *f) { return WordsOf(parse_regex_file(f, "in")); }},
      {"parse_regex_file, a short head", "a|b;\nc;\n", [](FILE *f) { return WordsOf(parse_regex_file(f, "in")); }},
      {"word_file_to_fsm", words, [](FILE *f) { return Words(NetPtr(word_file_to_fsm(f, nullptr)).get()); }},
      {"network_from_text_file", "a b\nx\n\nc\n",
       [](FILE *f) { return Words(NetPtr(network_from_text_file(f, nullptr)).get()); }},
      {"network_from_lexicon_file", "LEXICON Root\n" + std::string(120, ' ') + "\ncat # ;\ndog # ;\n",
       [](FILE *f) { return Words(NetPtr(network_from_lexicon_file(f, nullptr)).get()); }},
      {"networks_from_prolog_file", prolog, [](FILE *f) { return WordsOf(networks_from_prolog_file(f, nullptr)); }},
      {"networks_from_stream", binary, [](FILE *f) { return WordsOf(networks_from_stream(f, nullptr)); }},
      {"network_from_ATT_file", att,
       [&symbols_path](FILE *f) {
         // The case runs once for each kind of stream, so the symbol table is opened afresh every
         // time and read from its start.
         FILE *labels = fopen(symbols_path.c_str(), "r");
         NetPtr read(network_from_ATT_file(f, 1, labels, nullptr, nullptr));
         fclose(labels);
         return Words(read.get());
       }},
      {"read_net_properties", "A: 1\nB: \"two\"\nEND;\nrest\n",
       [](FILE *f) {
         NetPtr read(null_fsm());
         const int status = read_net_properties(f, read.get());
         return std::to_string(status) + " " + Written([&](FILE *out) { print_net_properties(read.get(), out); }) +
                Rest(f);
       }},
      {"binary_file_p", expressions, BinaryThenRest},
      {"binary_file_p, binary", binary, BinaryThenRest},
      {"detect_text_encoding", "\xEF\xBB\xBF# -*- coding: utf-8 -*-\n" + words,
       [](FILE *f) {
         int encoding = 0;
         const int status = detect_text_encoding(&encoding, f);
         return std::to_string(status) + " " + std::to_string(encoding) + " " + Rest(f);
       }},
  };
  for (const Case &c : cases) {
    const std::string from_file = Through(Kind::kFile, c.bytes, c.read);
    EXPECT_NE(from_file.find_first_not_of("0123456789: []<>none"), std::string::npos) << c.reader << ": " << from_file;
    for (Kind kind : {Kind::kPipe, Kind::kFifo})
      EXPECT_EQ(Through(kind, c.bytes, c.read), from_file) << c.reader << " from a " << Name(kind);
  }
  EXPECT_TRUE(text_test::errors_seen.empty()) << text_test::errors_seen.front();
  // The signal action belongs to the whole process, so the earlier one is put back for the tests
  // that follow.
  signal(SIGPIPE, pipe_action);
}

}  // namespace
