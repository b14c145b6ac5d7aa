// Property lists as text: the printed forms, the reader's forms and its
// warnings as tables, write-then-read of generated lists in both
// encodings, long and deeply nested values, and the typing of parsed
// sequences.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/prop_text.h"
#include "core/props.h"
#include "tests/core/prop_test_util.h"
#include "tests/core/text_test_util.h"

namespace {

using text_test::FileOf;
using text_test::RecordPrintf;
using text_test::printed;
using prop_test::NetPtr;

// UTF-8 bytes of code points.
std::string Utf8(const std::u32string &text) {
  std::string out;
  for (char32_t c : text) {
    // Converts one code point at a time, each with its own terminator. Eight bytes are enough for
    // the longest UTF-8 form and its closing zero.
    std::vector<FAT_CHAR> one = {static_cast<FAT_CHAR>(c), 0};
    char bytes[8];
    fat_to_utf8(one.data(), bytes);
    out += bytes;
  }
  return out;
}

// Needed because `Describe` and `DescribeSequence` call each other for nested values.
std::string Describe(const OBJECT *object);

// A value as readable text that shows its object type and, for arrays and
// lists, the element type of their sequence (not for empty ones, whose
// printed form has none).
std::string DescribeSequence(const SEQUENCE *sequence) {
  // The number in braces is the element type: the integers 1 and 2 give {0}[i1 i2], while an
  // integer beside a symbol gives {-1}, a sequence of objects.
  std::string out = sequence->count == 0 ? "[" : "{" + std::to_string(sequence->type) + "}[";
  for (int32_t i = 0; i < sequence->count; i++) {
    if (i > 0) out += ' ';
    const SEQUENCE_ITEMS &items = sequence->items;
    // Items of an object sequence carry their own type. In a typed sequence the type is stated
    // once for the whole, and the items lie unboxed in the matching array.
    switch (sequence->type) {
      case SEQUENCE_OF_OBJECTS: out += Describe(items.objects[i]); break;
      case OBJECT_INTEGER: out += "i" + std::to_string(items.numbers[i]); break;
      case OBJECT_CHARACTER: out += "c" + std::to_string(items.numbers[i]); break;
      case OBJECT_STRING: out += "s\"" + Utf8(text_test::U32(items.strings[i])) + "\""; break;
      // A package keeps the names of all its symbols in one array, so there is no symbol object
      // for an item.
      case SYMBOL_PACKAGE_TYPE: out += "y'" + Utf8(text_test::U32(items.package->names[i])) + "'"; break;
      case OBJECT_ARRAY: out += "<" + DescribeSequence(items.sequences[i]) + ">"; break;
      case OBJECT_LIST: out += "(" + DescribeSequence(items.sequences[i]) + ")"; break;
      default: out += "?"; break;
    }
  }
  return out + "]";
}

// The prefix letter keeps apart values that would look alike, such as the integer 97 (i97) and the
// character a (c97). Byte blocks fall to "?", so this text cannot tell two of them apart.
std::string Describe(const OBJECT *object) {
  if (object == nullptr) return "null";
  switch (object->type) {
    case OBJECT_INTEGER: return "i" + std::to_string(object->value.integer);
    case OBJECT_CHARACTER: return "c" + std::to_string(object->value.character);
    case OBJECT_STRING: return "s\"" + Utf8(text_test::U32(object->value.string)) + "\"";
    case OBJECT_SYMBOL: return "y'" + Utf8(text_test::U32(object->value.symbol->name)) + "'";
    case OBJECT_ARRAY: return "<" + DescribeSequence(object->value.sequence) + ">";
    case OBJECT_LIST: return "(" + DescribeSequence(object->value.sequence) + ")";
    default: return "?";
  }
}

// Follows the network's own list, so comparing two of these texts compares the order of the
// properties as well as their values.
std::string DescribeAll(NETWORK *net) {
  std::string out;
  for (PROP *node = net->props; node != nullptr; node = node->next)
    out += Utf8(text_test::U32(node->key)) + "=" + Describe(node->value) + ";";
  return out;
}

class PropTextTest : public text_test::TextTest {
 protected:
  // The recorder is installed after the current hooks are saved. `printed` is shared by the tests
  // and must start empty.
  void SetUp() override {
    TextTest::SetUp();
    SetEncoding(CHAR_ENC_UTF_8);
    printed.clear();
    saved_ = io_hooks;
    io_hooks.vprintf_hook = RecordPrintf;
  }
  void TearDown() override {
    io_hooks = saved_;
    TextTest::TearDown();
  }
  // Reads text into a new network; the stream is left where reading
  // stopped and its position given.
  static NetPtr Read(const std::string &text, long *position = nullptr) {
    // The reader is expected to return 0 even for malformed text: a bad property is reported in
    // `printed` and left out of the network.
    NetPtr net(null_fsm());
    FILE *file = FileOf(text);
    EXPECT_EQ(read_net_properties(file, net.get()), 0);
    if (position != nullptr) *position = ftell(file);
    fclose(file);
    return net;
  }
  static std::string Write(NETWORK *net) {
    return text_test::Capture([net](FILE *stream) { EXPECT_EQ(print_net_properties(net, stream), 0); });
  }
  IO_HOOKS saved_;
};

// The parts are allocated the way the library does it because the library frees them, through
// `free_typed_object` or with the network that owns the property.
OBJECT *Symbol(const char *utf8) {
  OBJECT *object = make_object(OBJECT_SYMBOL);
  object->value.symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "test"));
  object->value.symbol->name = utf8_thin_to_fat(utf8);
  return object;
}

// `type` selects array or list, which differ here in the brackets printed. The sequence inside is
// typed as integers in both cases, even when it is empty.
OBJECT *IntArray(int32_t type, std::vector<int> numbers) {
  OBJECT *object = make_object(type);
  object->value.sequence = make_sequence(static_cast<int32_t>(numbers.size()), OBJECT_INTEGER);
  for (size_t i = 0; i < numbers.size(); i++) object->value.sequence->items.numbers[i] = numbers[i];
  return object;
}

// ( 1 2a -3 "" ): an integer, symbols that begin like integers, the empty
// symbol.
OBJECT *MixedList() {
  OBJECT *object = make_object(OBJECT_LIST);
  SEQUENCE *sequence = make_sequence(4, SEQUENCE_OF_OBJECTS);
  sequence->items.objects[0] = make_object(OBJECT_INTEGER);
  sequence->items.objects[0]->value.integer = 1;
  sequence->items.objects[1] = Symbol("2a");
  sequence->items.objects[2] = Symbol("-3");
  sequence->items.objects[3] = Symbol("");
  object->value.sequence = sequence;
  return object;
}

TEST_F(PropTextTest, ObjectsPrintInTheirForms) {
  // The first byte shows that hex digits are padded to two, the second that they are upper case.
  const unsigned char bytes[] = {0x0A, 0xFF};
  OBJECT *block = make_object(OBJECT_BYTE_BLOCK);
  block->value.block = make_byte_block(2, bytes);
  OBJECT *character = make_object(OBJECT_CHARACTER);
  character->value.character = '\'';
  OBJECT *integer = make_object(OBJECT_INTEGER);
  integer->value.integer = -7;
  // A symbol that would read as a number gets a leading colon when it stands alone (":123"), but a
  // percent sign inside a list ("%-3"). A lone "+" is no number and stays bare. The empty symbol
  // is a bare colon, set on its own line in a list. Strings escape the quote, the percent sign and
  // line ends, and leave colons and single quotes as they are.
  struct Case {
    OBJECT *object;
    const char *text;
  } cases[] = {
      {Symbol("123"), ":123"},
      {Symbol(""), ":"},
      {Symbol("-5"), ":-5"},
      {Symbol("+"), "+"},
      {Symbol("a b:c(d)#e;f%"), "a% b%:c%(d%)%#e%;f%%"},
      {Symbol("x\ny"), "x%\ny"},
      {block, "#0AFF#"},
      {IntArray(OBJECT_ARRAY, {1, 2}), "< 1 2 >"},
      {IntArray(OBJECT_LIST, {1, 2}), "( 1 2 )"},
      {IntArray(OBJECT_LIST, {}), "(  )"},
      {MixedList(), "( 1 %2a %-3 \n:\n )"},
      {prop_test::StringObject(utf8_thin_to_fat("q\"p%c:d 'e\r\n")), "\"q%\"p%%c:d 'e%\r%\n\""},
      {prop_test::StringObject(utf8_thin_to_fat("\xC3\xA9")), "\"\xC3\xA9\""},
      {character, "'%''"},
      {integer, "-7"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(text_test::Capture([&c](FILE *stream) { print_object(c.object, stream); }), c.text);
    // The table owns its objects, so each one is freed once its text has been compared.
    free_typed_object(c.object);
  }
  // This block borrows the local bytes and must not be freed. Printed directly it has no "#"
  // marks, which `print_object` adds around it.
  const BYTE_BLOCK raw = {2, const_cast<unsigned char *>(bytes)};
  EXPECT_EQ(text_test::Capture([&raw](FILE *stream) { print_byte_block(&raw, stream); }), "0AFF");

  NetPtr net(null_fsm());
  add_networkname_prop("abc", net.get());
  EXPECT_EQ(Write(net.get()), "NETWORKNAME: \"abc\"\n");
  // A missing network or stream is answered with 1, where success gives 0.
  EXPECT_EQ(print_net_properties(nullptr, stdout), 1);
  EXPECT_EQ(print_net_properties(net.get(), nullptr), 1);
}

TEST_F(PropTextTest, IllegalTypesAreReportedAndNotPrinted) {
  // Zeroed, so that nothing but the type is set to an illegal value in the loop.
  OBJECT bad = {};
  const std::pair<int32_t, const char *> cases[] = {
      {SYMBOL_PACKAGE_TYPE, "print_object: Illegal Object type \"Symbol_package\""},
      {SEQUENCE_OF_OBJECTS, "print_object: Illegal Object type \"Object\""},
      {9, "print_object: Illegal object type 9"},
  };
  for (const auto &[type, message] : cases) {
    // Errors pile up across rounds, and the check below expects exactly one from this round.
    text_test::errors_seen.clear();
    bad.type = type;
    EXPECT_EQ(text_test::Capture([&bad](FILE *stream) { print_object(&bad, stream); }), "");
    ASSERT_EQ(text_test::errors_seen.size(), 1u);
    EXPECT_EQ(text_test::errors_seen[0], message);
  }
  // The sequence is empty, so the type is checked even when there is no item to print.
  SEQUENCE sequence = {0, 8, {}};
  text_test::errors_seen.clear();
  print_sequence(&sequence, stdout);
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_EQ(text_test::errors_seen[0], "print_sequence: Illegal sequence type 8");
}

TEST_F(PropTextTest, ReaderFormsAndWarnings) {
  // An error costs the property it occurs in, and reading goes on with the next one. In the list
  // that is never closed, the error is noticed at "B:" on the following line, yet B is still read.
  // A repeated key keeps its first place and takes the last value: A, B, A gives A=i3;B=i2.
  // Integers span the full signed 32-bit range, so 2147483648 is already refused.
  struct Case {
    const char *text;
    const char *properties;
    // Everything the reader prints, joined together, is compared and not just warnings: for "[ 1
    // ]" the brackets are echoed as "[]" and the value is the integer 1.
    const char *warnings;
  } cases[] = {
      {"NAME: 12\n", "NAME=i12;", ""},
      {"NAME: 'a'\n", "NAME=c97;", ""},
      {"NAME: abc\n", "NAME=y'abc';", ""},
      {"NAME: :12\n", "NAME=y'12';", ""},
      {"NAME: \"abc\"\n", "NAME=s\"abc\";", ""},
      {"NAME: < 1 2 3 >\n", "NAME=<{0}[i1 i2 i3]>;", ""},
      {"NAME: ( a 1 )\n", "NAME=({-1}[y'a' i1]);", ""},
      {"NAME: ( a b )\n", "NAME=({-3}[y'a' y'b']);", ""},
      {"L: ( ( 1 ) < 'x' > )\n", "L=({-1}[({0}[i1]) <{1}[c120]>]);", ""},
      {"L: ( ( 1 ) ( \"s\" ) )\n", "L=({5}[({0}[i1]) ({2}[s\"s\"])]);", ""},
      {"A: 1\nEND;\nB: 2\n", "A=i1;", ""},
      {"A: 1\nB: 2\nA: 3\n", "A=i3;B=i2;", ""},
      {"A: -2147483648 # comment\nB: +7\n", "A=i-2147483648;B=i7;", ""},
      {"A: 2147483648\nB: 1\n", "B=i1;", "WARNING: Integer out of range at 2147483648 on line 1\n"},
      {"A: 99999999999999999999999\n", "", "WARNING: Integer out of range at 99999999999999999999999 on line 1\n"},
      {"NAME:value\nB: 2\n", "B=i2;", "WARNING: syntax error at NAME\nWARNING: Error found at NAME\n"},
      {"NAME: #0AFF#\nB: 2\n", "B=i2;", "WARNING: syntax error at B:\nWARNING: Illegal value at B:\n"},
      {"NAME: 'ab'\nB: 2\n", "B=i2;", "WARNING: Invalid Character definition at 'ab'\n"},
      {"NAME: ''\n", "", "WARNING: Invalid Character definition at ''\n"},
      {"NAME: \"abc\nB: 2\n", "B=i2;", "WARNING: Invalid String definition at \"abc\n"},
      {"NAME: : x\n", "", "WARNING: Invalid Symbol definition at : \nWARNING: syntax error at x\nWARNING: Error found at x\n"},
      {"A: ( 1 2\nB: 3\n", "B=i3;", "WARNING: syntax error at B:\nWARNING: Illegal value at B:\n"},
      {"12 13\nB: 3\n", "B=i3;", "WARNING: syntax error at 12\nWARNING: Error found at 12\n"},
      {"A%:: \"x%\ny\"\nB: 'z'\n", "A:=s\"x\ny\";B=c122;", ""},
      {"K: a%\n%:b\n", "K=y'a\n:b';", ""},
      {"P: pkg:sym\n", "P=y'sym';", "WARNING: Package no more supported at :sym\n"},
      {"K: [ 1 ]\n", "K=i1;", "[]"},
      {"K: \"\"\nE: <  >\n", "K=s\"\";E=<[]>;", ""},
      {"K: \"\xC3\xA9\"\nC: '\xE2\x82\xAC'\n", "K=s\"\xC3\xA9\";C=c8364;", ""},
  };
  for (const Case &c : cases) {
    // The recorder appends, so text from the previous case would otherwise count against this one.
    printed.clear();
    NetPtr net = Read(c.text);
    EXPECT_EQ(DescribeAll(net.get()), c.properties) << c.text;
    EXPECT_EQ(printed, c.warnings) << c.text;
  }
}

TEST_F(PropTextTest, ReadingStopsAfterEndAndOnNullArguments) {
  // B stands after "END;" and must not show up.
  NetPtr net = Read("A: 1\nEND;\nB: 2\n");
  EXPECT_EQ(DescribeAll(net.get()), "A=i1;");
  // A key the network has already gets the value read.
  FILE *again = FileOf("C: 3\nA: 2\n");
  EXPECT_EQ(read_net_properties(again, net.get()), 0);
  fclose(again);
  // A was there before and keeps its place while its value changes. C is new and goes to the end,
  // although the file names it first.
  EXPECT_EQ(DescribeAll(net.get()), "A=i2;C=i3;");
  EXPECT_EQ(read_net_properties(nullptr, net.get()), 1);
  FILE *file = FileOf("A: 1\n");
  EXPECT_EQ(read_net_properties(file, nullptr), 1);
  fclose(file);
  // A stream that cannot be read is reported and ends the list.
  FILE *unreadable = fopen("/dev/null", "w");
  // A failed read still returns 0. The failure shows in the recorded error alone.
  EXPECT_EQ(read_net_properties(unreadable, net.get()), 0);
  fclose(unreadable);
  // A count of one also shows that the two calls with null arguments above recorded no error.
  ASSERT_EQ(text_test::errors_seen.size(), 1u);
  EXPECT_EQ(text_test::errors_seen[0], "read_net_properties: reading the input failed.");
}

// The stream is left right after "END;", whether it can seek (a file) or
// not (a pipe), so that its reader goes on with what follows; the lines
// the list took are counted.
TEST_F(PropTextTest, TheRestOfTheStreamStaysUnread) {
  // The list takes four lines, because the escaped newline inside the string counts as well: one
  // for A, two for B and one for "END;".
  const std::string text = "A: 1\nB: \"two%\nlines\"\nEND;\nrest 1\nrest 2\n";
  for (bool pipe_stream : {false, true}) {
    int ends[2] = {-1, -1};
    FILE *stream = FileOf(text);
    if (pipe_stream) {
      ASSERT_EQ(pipe(ends), 0);
      // The text fits in the pipe's buffer, so writing it before anyone reads does not block.
      ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
      // The loop that collects the rest ends at EOF, which a pipe gives only once its write end is
      // closed.
      close(ends[1]);
      fclose(stream);
      stream = fdopen(ends[0], "r");
    }
    NetPtr net(null_fsm());
    EXPECT_EQ(read_net_properties(stream, net.get()), 0);
    EXPECT_EQ(DescribeAll(net.get()), "A=i1;B=s\"two\nlines\";") << pipe_stream;
    EXPECT_EQ(read_net_properties_line_count(), 4) << pipe_stream;
    std::string rest;
    for (int c = fgetc(stream); c != EOF; c = fgetc(stream)) rest += static_cast<char>(c);
    // The newline after "END;" has been consumed here, so the rest starts directly with the next
    // line.
    EXPECT_EQ(rest, "rest 1\nrest 2\n") << pipe_stream;
    fclose(stream);
  }
}

TEST_F(PropTextTest, LongValuesAndDeepNestingReadBack) {
  NetPtr net(null_fsm());
  std::u32string long_text;
  // Cycles through nine characters, including the quote, percent sign and newline that have to be
  // escaped and one outside ASCII. That spreads escapes over the whole length of the value.
  for (int i = 0; long_text.size() < 100000; i++) long_text += U"ab \"%:\n'\u00e9"[i % 9];
  std::vector<FAT_CHAR> fat(long_text.begin(), long_text.end());
  fat.push_back(0);
  // The vector keeps its own buffer, so the property is given a separate copy.
  add_string_prop(net.get(), utf8_thin_to_fat("LONG"), copy_fat_string(fat.data()));
  add_prop(utf8_thin_to_fat("SYM"), net.get(), Symbol(std::string(70000, 'x').c_str()));
  const std::string text = Write(net.get());
  EXPECT_GT(text.size(), 100000u);
  NetPtr back = Read(text);
  EXPECT_EQ(DescribeAll(back.get()), DescribeAll(net.get()));

  // The older package form, long on both sides.
  printed.clear();
  // The part before the colon is dropped and the symbol after it becomes the value. Both parts are
  // long, so the lexer has to cope with a big token on each side.
  NetPtr package = Read("P: " + std::string(40000, 'p') + ":" + std::string(40000, 's') + "\n");
  EXPECT_EQ(DescribeAll(package.get()), "P=y'" + std::string(40000, 's') + "';");
  // `rfind` with position 0 tests for a prefix, which avoids spelling out all 40000 letters of the
  // warning.
  EXPECT_EQ(printed.rfind("WARNING: Package no more supported at :sss", 0), 0u);

  // Nesting past the parser's stack gives up on that line only.
  printed.clear();
  // The unclosed parentheses exhaust the parser's stack. D is lost, but the reader must recover in
  // time to take B from the next line.
  NetPtr deep = Read("D: " + std::string(20000, '(') + "\nB: 1\n");
  EXPECT_EQ(DescribeAll(deep.get()), "B=i1;");
  EXPECT_NE(printed.find("WARNING: memory exhausted at ("), std::string::npos);
  EXPECT_NE(printed.find("Aborting\n"), std::string::npos);
  // 5000 levels still fit. The brackets are read without spaces between them and written back with
  // one after each opening and one before each closing bracket.
  const std::string nested = "N: " + std::string(5000, '<') + " 1 " + std::string(5000, '>') + "\n";
  NetPtr five = Read(nested);
  std::string levels;
  for (int i = 0; i < 5000; i++) levels += "< ";
  levels += "1";
  for (int i = 0; i < 5000; i++) levels += " >";
  EXPECT_EQ(Write(five.get()), "N: " + levels + "\n");
}

// Generated values of every type but byte blocks, in the canonical form
// that the reader gives back: a sequence is typed when its items share a
// type, a list of objects holds at least two types.
class Generator {
 public:
  // Equal seeds repeat the same values. With `latin1` set, characters above 0xFF are left out,
  // since ISO 8859-1 has no byte for them.
  explicit Generator(unsigned seed, bool latin1) : random_(seed), latin1_(latin1) {}

  // Gives between `min_length` and `min_length` + 5 characters, closed by a zero. The caller owns
  // the buffer.
  FAT_STRING Text(size_t min_length) {
    // Mixes delimiters, quotes, the comment sign, line ends, digits and signs, plus the letters of
    // END, so that short texts often hit something the writer must escape.
    static const char32_t kPool[] = U"ab Z09:,()<>[]'\"%#;\t\n\r-+END\u00e9\u00ff";
    static const char32_t kWide[] = U"\u20ac\U0001F600";
    const size_t length = min_length + Below(6);
    auto *fat = static_cast<FAT_CHAR *>(vantle_malloc((length + 1) * sizeof(FAT_CHAR), "test"));
    for (size_t i = 0; i < length; i++) {
      // For Latin-1 no number is drawn here, so the same seed leads to different values in the two
      // encodings. Otherwise about one character in eight is wide.
      const bool wide = !latin1_ && Below(8) == 0;
      // The pool's size includes the literal's closing zero. Subtracting 1 keeps it from being
      // drawn, as it would cut the text short.
      fat[i] = wide ? kWide[Below(2)] : kPool[Below(sizeof kPool / sizeof kPool[0] - 1)];
    }
    fat[length] = 0;
    return fat;
  }

  OBJECT *Scalar(int32_t type) {
    OBJECT *object = make_object(type);
    switch (type) {
      // The cast uses all 32 bits of the draw, so negative numbers and values near both limits can
      // occur.
      case OBJECT_INTEGER: object->value.integer = static_cast<int32_t>(random_()); break;
      case OBJECT_CHARACTER: {
        // At least one character is asked for, so `text[0]` is a real character and not the
        // terminator.
        FAT_STRING text = Text(1);
        object->value.character = text[0];
        vantle_free(text);
        break;
      }
      case OBJECT_STRING: object->value.string = Text(0); break;
      default:
        object->value.symbol = static_cast<IO_SYMBOL *>(vantle_malloc(sizeof(IO_SYMBOL), "test"));
        // One symbol in four may be empty, the case that is written as a bare colon. The others
        // have at least one character.
        object->value.symbol->name = Text(Below(4) == 0 ? 0 : 1);
        break;
    }
    return object;
  }

  // A value of the type (-1: any type; no arrays or lists below depth 2).
  OBJECT *Value(int depth, int32_t forced = -1) {
    // Types 0 to 3 are the scalars, 4 and 5 array and list. Limiting the draw to 4 from depth 2 on
    // ends the recursion.
    const int32_t type = forced >= 0 ? forced : static_cast<int32_t>(Below(depth >= 2 ? 4 : 6));
    if (type < OBJECT_ARRAY) return Scalar(type);
    const int32_t count = static_cast<int32_t>(Below(4));
    SEQUENCE *sequence = make_sequence(count, SEQUENCE_OF_OBJECTS);
    // Two items are the least that can differ in type, so shorter sequences are always uniform.
    const bool mixed = count >= 2 && Below(2) == 0;
    // Items of the outermost sequence may be arrays or lists themselves. Items one level further
    // down are scalars.
    const size_t types = depth >= 1 ? 4 : 6;
    const int32_t item_type = static_cast<int32_t>(Below(types));
    for (int32_t i = 0; i < count; i++) {
      int32_t this_type = mixed ? static_cast<int32_t>(Below(types)) : item_type;
      // If the second item drew the type of the first, it moves on to the next type, wrapping
      // around: with four types, 3 becomes 0. Two differing items are enough to make the list
      // mixed, so later ones need no such step.
      if (mixed && i == 1 && this_type == sequence->items.objects[0]->type)
        this_type = static_cast<int32_t>((this_type + 1) % types);
      sequence->items.objects[i] = Value(depth + 1, this_type);
    }
    // The reader types uniform sequences, so the generated one must be typed too or the
    // descriptions would differ: {-1} here against, say, {0} there.
    if (!mixed) NewSequence(sequence);
    OBJECT *object = make_object(type);
    object->value.sequence = sequence;
    return object;
  }

 private:
  size_t Below(size_t n) { return static_cast<size_t>(random_() % n); }
  std::mt19937 random_;
  bool latin1_;
};

TEST_F(PropTextTest, GeneratedListsReadBackInBothEncodings) {
  for (int32_t encoding : {CHAR_ENC_UTF_8, CHAR_ENC_ISO_8859_1}) {
    // Set before writing and reading, since both sides of the round trip depend on the encoding.
    SetEncoding(encoding);
    for (unsigned seed = 1; seed <= 20; seed++) {
      Generator generate(seed, encoding == CHAR_ENC_ISO_8859_1);
      NetPtr net(null_fsm());
      for (int i = 0; i < 40; i++) {
        FAT_STRING key = generate.Text(1);
        // With K and the index in front, a key cannot begin with a character such as "#" or ":".
        // Those can still follow later in the key and need their escapes there.
        std::u32string prefix = U"K";
        for (char digit : std::to_string(i)) prefix.push_back(static_cast<char32_t>(digit));
        prefix += text_test::U32(key);
        // `prefix` holds its own copy of the characters by now, so the generated text can go.
        vantle_free(key);
        std::vector<FAT_CHAR> unique(prefix.begin(), prefix.end());
        unique.push_back(0);
        add_prop(copy_fat_string(unique.data()), net.get(), generate.Value(0));
      }
      const std::string text = Write(net.get());
      printed.clear();
      NetPtr back = Read(text);
      // Escaped text that is read back wrongly often shows up first as a warning, so none is
      // allowed.
      EXPECT_EQ(printed, "") << "seed " << seed;
      EXPECT_EQ(DescribeAll(back.get()), DescribeAll(net.get())) << "seed " << seed << "\n" << text;
    }
  }
}

TEST_F(PropTextTest, NewSequenceTypesOnlyUniformLists) {
  // Symbols become a package; the boxes go, the names move.
  SEQUENCE *symbols = make_sequence(2, SEQUENCE_OF_OBJECTS);
  symbols->items.objects[0] = Symbol("a");
  symbols->items.objects[1] = Symbol("b");
  // Converts in place: the same sequence changes its type and its item storage, and the caller
  // goes on using the same pointer.
  NewSequence(symbols);
  ASSERT_EQ(symbols->type, SYMBOL_PACKAGE_TYPE);
  EXPECT_EQ(DescribeSequence(symbols), "{-3}[y'a' y'b']");
  free_sequence(symbols);

  // Mixed items stay objects; a list of byte blocks keeps one block an item.
  SEQUENCE *mixed = make_sequence(2, SEQUENCE_OF_OBJECTS);
  mixed->items.objects[0] = Symbol("1");
  // The value is left unset because the differing type alone decides that the sequence stays one
  // of objects.
  mixed->items.objects[1] = make_object(OBJECT_INTEGER);
  NewSequence(mixed);
  EXPECT_EQ(mixed->type, SEQUENCE_OF_OBJECTS);
  free_sequence(mixed);
  SEQUENCE *blocks = make_sequence(2, SEQUENCE_OF_OBJECTS);
  for (int i = 0; i < 2; i++) {
    const unsigned char byte = static_cast<unsigned char>(0xA0 + i);
    blocks->items.objects[i] = make_object(OBJECT_BYTE_BLOCK);
    // `byte` is gone after each round. Finding 0xA1 in the second block further down shows that
    // the block has its own copy.
    blocks->items.objects[i]->value.block = make_byte_block(1, &byte);
  }
  NewSequence(blocks);
  ASSERT_EQ(blocks->type, OBJECT_BYTE_BLOCK);
  EXPECT_EQ(blocks->items.blocks[1]->bytes[0], 0xA1);
  EXPECT_EQ(text_test::Capture([blocks](FILE *stream) { print_sequence(blocks, stream); }), "#A0# #A1#");
  free_sequence(blocks);

  // SetSequenceLen zero-fills new items and makes a package's box.
  SEQUENCE package = {0, SYMBOL_PACKAGE_TYPE, {}};
  // The package starts out null, so growing the sequence has to create it as well as its three
  // empty names.
  SetSequenceLen(3, &package);
  ASSERT_NE(package.items.package, nullptr);
  EXPECT_EQ(package.count, 3);
  EXPECT_EQ(package.items.package->names[2], nullptr);
  // Shrinking to 0 releases the names but keeps the package itself, which is why it is freed
  // separately below.
  SetSequenceLen(0, &package);
  EXPECT_EQ(package.items.package->names, nullptr);
  vantle_free(package.items.package);
  SEQUENCE numbers = {0, OBJECT_INTEGER, {}};
  SetSequenceLen(2, &numbers);
  numbers.items.numbers[0] = 5;
  // Growing from 2 to 4 keeps the 5 already stored and fills the added items with 0.
  SetSequenceLen(4, &numbers);
  EXPECT_EQ(numbers.items.numbers[0], 5);
  EXPECT_EQ(numbers.items.numbers[3], 0);
  // The sequence itself is a local variable, so its item storage is freed here without
  // `free_sequence`.
  vantle_free(numbers.items.words);
}

}  // namespace
