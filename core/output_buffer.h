// The output line buffer: words, paths, states and property values are
// printed a word at a time. A printer first builds the next word in the one
// process-wide buffer (the *_out appenders, which write nothing), then
// flushes it; the flush decides whether the word goes on the current output
// line after a blank or on a new, indented line. A line is broken only
// after it has passed the margin: the word that passes it stays on the line.
//
// The buffer holds OUTPUT_BUFFER_SIZE pending characters. Characters that do
// not fit are dropped and counted; the 1st, 257th, 513th ... dropped one
// warns "Output buffer full, please increase output_buffer_size to at least
// %d." with the size the buffer would have needed so far. Nothing is ever
// written past the buffer, and the warning never stops the printing.
//
// All writing goes through the string and byte slots of io_hooks (a null
// slot writes nothing); a null stream is standard output. One thread: the
// printers must not interleave words for different streams.
#ifndef VANTLE_CORE_OUTPUT_BUFFER_H
#define VANTLE_CORE_OUTPUT_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/fat_string.h"
#include "core/vantle_api.h"

struct NETWORK;
struct OBJECT;
struct SEQUENCE;
struct BYTE_BLOCK;

constexpr int32_t OUTPUT_BUFFER_SIZE = 10000;

struct OUTPUT_BUFFER {
  int32_t length;                      // pending characters not yet written (0 to OUTPUT_BUFFER_SIZE)
  int64_t column;                      // characters written on the current output line, blanks included
  int64_t display_column;              // display width written: symbol names, blanks, indentation
  int64_t lost;                        // characters dropped since start-up because the text was full
  char text[OUTPUT_BUFFER_SIZE + 1];   // the pending word and room for its terminator
};

VANTLE_BEGIN_DECLS

// The process-wide buffer.
VANTLE_API extern OUTPUT_BUFFER output_buffer;

// Building the pending word.
VANTLE_API void char_out(int byte);
VANTLE_API void spaces_out(int32_t n);
VANTLE_API void string_out(const char *text);
// Decimal digits of a non-negative number; int_out writes '-' first for a
// negative one (every 64-bit value, the most negative included).
VANTLE_API void digits_out(uint64_t number);
VANTLE_API void int_out(int64_t number);
// Two upper-case hex digits; hex_out: upper-case hex without leading
// zeros but with at least two digits.
VANTLE_API void hex_byte_out(int byte);
VANTLE_API void hex_out(uint64_t number);
// The appenders of one character cannot see the next one, and a numeric
// escape ("\x" or "\u" and hex digits) has no end mark: a caller appending
// a string must use the string appenders, which write a hex digit that
// would follow such an escape as itself as "\x" and two hex digits instead.
//
// Up to 255 the byte itself; above, "\u" and hex_out of the code up to
// 0xFFFF, else hex_out of the bits above 16 and four digits of the low 16.
VANTLE_API void fat_char_out(FAT_CHAR code);
// Up to 127 the byte, above that its UTF-8 bytes.
VANTLE_API void fat_char_out_utf8(FAT_CHAR code);
// ISO-8859-1 output. Above 255: "\u" and two hex digits per significant
// byte (at least the two low ones) when UTF-8 is in force, recode-cp1252 is
// OFF or Windows-1252 has no byte for it; else its Windows-1252 byte. Up to
// 255: the byte when printable_char_p, else "\x" and two hex digits.
VANTLE_API void fat_char_esc_out(FAT_CHAR code);
// UTF-8 output: 0-6, 14-31, 127 and every C1 control (0x80-0x9F) as "\x"
// and two hex digits; above U+10FFFF as fat_char_esc_out's "\u" form;
// anything else as its UTF-8 bytes.
VANTLE_API void fat_char_esc_out_utf8(FAT_CHAR code);
// A character below 256 that is '%', 160 or in the special set is quoted:
// 7-13 as "\a" ... "\r" between double quotes, the blank and 160 between
// double quotes, any other as '%' and the character. Others go to the
// escaping appender of the output encoding.
VANTLE_API void fat_char_special_out(const char *special, FAT_CHAR code);
// Each character by fat_char_out_utf8 or fat_char_out by the output
// encoding; the _utf8 one always by fat_char_out_utf8; the quoted one by
// fat_char_special_out with the set " 0\n?%\t"; in each, a hex digit after
// a numeric escape is written as "\x" and two hex digits (U+0100 a as
// "\u100\x61").
VANTLE_API void fat_string_out(const FAT_CHAR *fat);
VANTLE_API void fat_string_out_utf8(const FAT_CHAR *fat);
VANTLE_API void fat_string_quoted_out(const FAT_CHAR *fat);
// A symbol of the current label map: EPSILON as "0", OTHER as "?", the
// boundary symbol as ".#."; any other adds fat_esc_length of its name to
// the display column and is written quoted (mode 1, one-character names)
// or plain. Ids outside the current map write nothing.
VANTLE_API void symbol_out(uint32_t id, int mode);
// A tuple of the current map: its members by symbol_out joined by ':'
// (the display column grows by 3). In pair-sigma mode (PAIR_SIGMA) a member
// that is OTHER is left out, and the display column grows by 1.
VANTLE_API void tuple_out(uint32_t id, int mode);
// symbol_out for a symbol, tuple_out for a tuple.
VANTLE_API void label_out(uint32_t id, int mode);
// "f" when final, then "s" and the number: s12, fs3.
VANTLE_API void state_name_out(int64_t number, int final);

// Property values (props.h). object_out writes an integer as it is, a
// character between single quotes, a string between double quotes, a
// symbol by fat_string_quoted_out, an array between '<' and '>', a list
// between '(' and ')', a byte block as "\x" and its bytes in hex, any other
// type as "<unprintable object of type N>"; then flushes the word.
// sequence_out writes the items (characters and strings unquoted, the
// names of a symbol sequence after "::") and flushes after each one; an
// unknown element type is reported as "sequence_out: Illegal sequence type
// %d" and writes nothing. Inside brackets the items are separated by
// flushes and the closing bracket joins the last one. With a margin of 0
// or less every word is dropped instead of flushed. Nesting depth costs
// heap memory, not stack.
VANTLE_API void object_out(const OBJECT *object, int32_t margin, int32_t indent, FILE *stream);
VANTLE_API void sequence_out(const SEQUENCE *sequence, int32_t margin, int32_t indent, FILE *stream);
// Each byte as two hex digits, each pair flushed with flush_joined_out
// (dropped with a margin of 0 or less).
VANTLE_API void byte_block_out(FILE *stream, const BYTE_BLOCK *block, int32_t indent, int32_t margin);

// Writing. flush_word_out breaks the line (newline and indentation) when
// the column has passed the margin, else separates the word from what is on
// the line by one blank; then writes the word. flush_joined_out breaks the
// line when the display column has passed the margin and writes the word
// without a separating blank.
VANTLE_API void flush_word_out(FILE *stream, int32_t indent, int32_t margin);
VANTLE_API void flush_joined_out(int32_t indent, FILE *stream, int32_t margin);
// Flushes a pending word (when the margin is positive), drops whatever is
// still pending, ends the output line when anything was written on it and
// sets both columns to 0.
VANTLE_API void end_line_out(int32_t margin, FILE *stream);
// Each symbol or pair of the lexicon builder's current alphabet (the
// symbols used by the compilation in progress), in mode 1, flushed with
// indentation 4 at margin 78. Nothing when no compilation runs.
VANTLE_API void sigma_out(FILE *stream);
// The names of the network's set flags ("deterministic", "pruned", ...),
// each but the last followed by ',', as words at margin 72; the line is
// ended; then "Arity:" and the arity on a line of their own. A null stream
// is standard output.
VANTLE_API void print_net_flags(FILE *stream, const NETWORK *net);
// Writes end - start seconds to standard error as "%d min %d sec\n" (a
// minute or more) or "%d sec\n".
VANTLE_API void print_elapsed_time(long end, long start);

VANTLE_END_DECLS

#endif
