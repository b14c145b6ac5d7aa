// Networks carried through the binary, prolog and AT&T writers and read
// back by the same library: symbols whose characters are surrogates or lie
// beyond Unicode, symbols outside Latin-1 in ISO-8859-1 prolog, and start
// states that an operation made non-final.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/att_text.h"
#include "formats/net_file_reader.h"
#include "formats/net_file_writer.h"
#include "formats/prolog.h"
#include "tests/calculus/oracle.h"
#include "tests/core/test_support.h"
#include "tests/formats/net_file_layout.h"
#include "tests/compilers/regex_test_util.h"

namespace {

using symbol_nets::NetPtr;
using text_test::errors_seen;

enum class Format { kBinary, kPrologUtf8, kPrologLatin1, kAtt };

const char *FormatName(Format format) {
  switch (format) {
    case Format::kBinary: return "binary";
    case Format::kPrologUtf8: return "prolog (UTF-8)";
    case Format::kPrologLatin1: return "prolog (ISO-8859-1)";
    case Format::kAtt: return "AT&T";
  }
  return "?";
}

class FormatRoundTripTest : public regex_test::RegexTest {
 protected:
  void TearDown() override {
    SetEncoding(CHAR_ENC_UTF_8);
    RegexTest::TearDown();
  }

  // The network written in the format and read back (null when the reader
  // refused it); *text gets what was written.
  static NETWORK *CarryThrough(NETWORK *net, Format format, std::string *text) {
    switch (format) {
      case Format::kBinary: {
        *text = net_file_test::SaveToBytes({net});
        FILE *file = text_test::FileOf(*text);
        NV *nv = networks_from_stream(file, nullptr);
        fclose(file);
        return First(nv);
      }
      case Format::kPrologUtf8:
      case Format::kPrologLatin1: {
        SetEncoding(format == Format::kPrologUtf8 ? CHAR_ENC_UTF_8 : CHAR_ENC_ISO_8859_1);
        *text = text_test::Capture([net](FILE *stream) { network_to_prolog(net, stream, 0); });
        FILE *file = text_test::FileOf(*text);
        NV *nv = networks_from_prolog_file(file, nullptr);
        fclose(file);
        SetEncoding(CHAR_ENC_UTF_8);
        return First(nv);
      }
      case Format::kAtt: {
        FILE *written = tmpfile(), *symbols = tmpfile();
        const int status = network_to_ATT_file(net, written, symbols, nullptr);
        *text = FileContents(written);
        const std::string map = FileContents(symbols);
        fclose(written);
        fclose(symbols);
        if (status != 0) return nullptr;
        FILE *in = text_test::FileOf(*text), *labels = text_test::FileOf(map);
        NETWORK *read = network_from_ATT_file(in, 1, labels, nullptr, nullptr);
        fclose(in);
        fclose(labels);
        return read;
      }
    }
    return nullptr;
  }

  static NETWORK *First(NV *nv) {
    if (nv == nullptr) return nullptr;
    NETWORK *first = nv->len > 0 ? nv_extract(0, nv) : nullptr;
    free_nv_and_nets(nv);
    return first;
  }
};

constexpr Format kFormats[] = {Format::kBinary, Format::kPrologUtf8, Format::kPrologLatin1, Format::kAtt};

TEST_F(FormatRoundTripTest, EveryCodePointOfASymbolComesBack) {
  // Each expression is one symbol; its characters as the expression gives
  // them.
  const struct {
    const char *expression;
    std::u32string name;
  } cases[] = {
      {"\"\\udfdf\"", U"\xDFDF"},
      {"\"\\ud800\\udc00\"", U"\xD800\xDC00"},
      {"\"\\u110000\"", U"\x110000"},
      {"\"\\u7fffffff\"", U"\x7FFFFFFF"},
      {"\"\\u0101\"", U"\x0101"},            // outside Latin-1
      {"\"\xE2\x82\xAC\xE2\x82\xAC" "1\"", U"\x20AC\x20AC" U"1"},  // a hex digit after an escape
      {"\"\\u00e9\"", U"\x00E9"},
  };
  for (const auto &c : cases) {
    NetPtr net = Compile(c.expression);
    ASSERT_NE(net, nullptr) << c.expression;
    uint32_t id = NO_LABEL;
    ASSERT_EQ(intern_symbol(&id, text_test::Fat(c.name).data()), 0);
    ASSERT_TRUE(oracle::AlphabetMembers(net->sigma).count(id)) << c.expression;
    for (Format format : kFormats) {
      errors_seen.clear();
      std::string text;
      NetPtr back(CarryThrough(net.get(), format, &text));
      ASSERT_NE(back, nullptr) << c.expression << " through " << FormatName(format) << ": "
                               << (errors_seen.empty() ? "" : errors_seen.back());
      EXPECT_TRUE(oracle::SameLanguage(net.get(), back.get(), 3))
          << c.expression << " through " << FormatName(format) << ":\n" << text;
      EXPECT_TRUE(oracle::AlphabetMembers(back->sigma).count(id))
          << c.expression << " through " << FormatName(format) << ":\n" << text;
      EXPECT_TRUE(errors_seen.empty()) << c.expression << " through " << FormatName(format) << ": "
                                       << errors_seen.front();
    }
  }
}

TEST_F(FormatRoundTripTest, StartStateMadeNonFinalStaysNonFinal) {
  // The complement's start state is final; the subtraction of the empty
  // string makes it non-final, and the language read back must not get
  // the empty string again.
  for (const char *expression : {"~a - 0", "~a - []", "[a*] - 0", "~[a b] - [0 | c]"}) {
    NetPtr net = Compile(expression);
    ASSERT_NE(net, nullptr) << expression;
    ASSERT_FALSE(final_state_p(net->start)) << expression;
    EXPECT_FALSE(net->flags & NET_START_FINAL) << expression;
    for (Format format : kFormats) {
      std::string text;
      NetPtr back(CarryThrough(net.get(), format, &text));
      ASSERT_NE(back, nullptr) << expression << " through " << FormatName(format);
      EXPECT_FALSE(final_state_p(back->start)) << expression << " through " << FormatName(format);
      EXPECT_TRUE(oracle::SameLanguage(net.get(), back.get(), 3)) << expression << " through " << FormatName(format);
    }
  }
}

}  // namespace
