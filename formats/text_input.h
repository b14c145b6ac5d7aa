// Text input files and their encodings, and the console's small readers.
//
// Every reader of a text file opens it with fopen_text_file: it refuses
// files that look binary, reads a byte-order mark and a coding declaration
// on the first line ("-*- coding: NAME -*-" on a line holding "#" or "!"),
// switches the context's input encoding to the declared one and gives the
// caller the pair of encodings that fclose_text_file (or
// restore_input_encoding) needs to switch it back. Files nested inside
// each other restore in reverse order of opening.
//
// Encodings are numbered as in the context: 1 ISO-8859-1, 2 UTF-8; 0 means
// "none declared". Nothing here cuts outside input: names, directories
// and console lines are as long as they are.
#ifndef VANTLE_FORMATS_TEXT_INPUT_H
#define VANTLE_FORMATS_TEXT_INPUT_H

#include <cstdio>

#include "core/vantle_api.h"

// Statuses of the line reader and the encoding detection.
constexpr int TEXT_OK = 0;
constexpr int TEXT_END_OF_FILE = -1;
constexpr int TEXT_REFUSED = 3;       // unsupported byte-order mark or declaration
constexpr int TEXT_UNOPENABLE = 9;    // match_input_encoding could not open the path
constexpr int TEXT_BINARY = 10;       // a third NUL byte in the line
constexpr int TEXT_LINE_TOO_LONG = 13;

VANTLE_BEGIN_DECLS

// Reads one line of at most size - 1 bytes into line, through the
// byte-from-a-stream slot of the IO hooks (an empty slot reads as end of
// file). A line ends at LF, CR or CR LF, which is not stored; trailing
// white space is removed and a NUL written. Two NUL bytes are kept as
// characters, a third ends the line with TEXT_BINARY. A longer line stops
// at size - 1 bytes with TEXT_LINE_TOO_LONG (reported when verbose) and
// its rest stays in the stream. TEXT_END_OF_FILE when nothing was read;
// an unterminated last line is TEXT_OK (reported when verbose). size >= 1.
VANTLE_API int get_text_line(char *line, int size, FILE *stream);

// get_text_line, and the number of bytes the line keeps (after trimming;
// NUL bytes count, so it may exceed strlen) in *kept.
VANTLE_API int get_text_line_length(char *line, int size, FILE *stream, int *kept);

// 1 when the file looks binary: among its first 99 bytes there is a third
// NUL and it does not begin with a byte-order mark (FF FE, FE FF,
// EF BB BF, 00 00 FE FF). The file position is left as it was; a stream
// that cannot seek (a pipe) is looked at from where it is, and the bytes
// read are given back to it (glibc's push-back area holds them all; a byte
// the C library refuses is reported as an error).
VANTLE_API int binary_file_p(FILE *stream);

// Examines the first line: sets *encoding to the detected encoding (0, 1
// or 2) and leaves the file at its starting offset plus the length of the
// byte-order mark it skipped. TEXT_OK, TEXT_REFUSED (with a warning where
// the mark is known), TEXT_BINARY or TEXT_END_OF_FILE. A stream that
// cannot seek is examined from where it is; the bytes of the line after
// the mark are given back to it, as binary_file_p gives its bytes back.
VANTLE_API int detect_text_encoding(int *encoding, FILE *stream);

// The coding declaration of line: on "utf-8"/"utf8" *encoding := 2, on a
// Latin-1 name := 1 (refused with a warning when *encoding is already 2,
// a UTF-8 mark); TEXT_OK, or TEXT_REFUSED for an unknown name.
VANTLE_API int parse_coding_declaration(const char *line, int *encoding);

// *saved := the current input encoding; detects the file's encoding (the
// open stream, else path opened for reading and closed again) and makes it
// the input encoding. *detected is the encoding switched to, else *saved.
// TEXT_UNOPENABLE when path cannot be opened (warned); a binary verdict is
// reported as an error. Returns the status of detect_text_encoding.
VANTLE_API int match_input_encoding(int *detected, int *saved, FILE *stream, const char *path,
                                    int verbose);

// Switches the input encoding back to saved when detected is neither 0
// nor saved.
VANTLE_API void restore_input_encoding(int saved, int detected, int verbose);

// Opens a text input file (include path applies) and switches the input
// encoding to its declaration; the stream is left after any byte-order
// mark. A pipe (a FIFO, /dev/stdin) is not copied: its lines can be read
// as they come, and its binary test looks no further than the end of its
// first line, which its writer may send before the rest. Null, with an error, for a file that cannot be opened, looks
// binary or is refused; then the input encoding is unchanged. The caller
// closes the stream with fclose_text_file and the two encodings.
VANTLE_API FILE *fopen_text_file(const char *path, int *saved, int *detected);

// Closes what fopen_text_file opened and restores the input encoding.
// Null and standard input are left alone.
VANTLE_API void fclose_text_file(FILE *stream, const char *path, int saved, int detected);

// The file's modification time in UTC, "%B %d, %Y %H:%M:%S GMT" in
// English; "" for null or standard input. A static buffer, overwritten by
// the next call.
VANTLE_API const char *file_date_string(FILE *stream);

// Computes the home directory once: HOME, else windir, else the working
// directory.
VANTLE_API void init_home_directory(void);
// The home directory (computed on first use); owned by the library.
VANTLE_API const char *home_directory(void);

// A new text (vantle_free): "" gives the working directory ending in "/";
// "~" alone the home directory; "~" with a "/" the home directory, "/" and
// the part after the first "/"; any other name a copy. Null for null.
VANTLE_API char *expand_file_name(const char *name);

// The next line of input for the interactive editors: first the rest of
// the text read last, piece by piece at line feeds; then a new text,
// through the line-from-a-stream slot, after "prompt " on standard output
// when stream is standard input. Texts are echoed (">>> SCRIPT: " from a
// file, plainly from a standard input that is not a terminal). An empty
// line from standard input is read again when repeat_on_empty is set,
// else gives null; from a file the next line is read. Null at end of input
// (standard input's end-of-file mark is cleared). The result is the
// reader's own buffer, valid until the next call.
VANTLE_API const char *prompt_and_read_line(FILE *stream, const char *prompt, int repeat_on_empty);

// 1 when the last prompt_and_read_line gave null because the input
// ended, 0 when it gave a line or null for an empty line.
VANTLE_API int prompt_reader_ended(void);

// When the last prompt_and_read_line gave null because a read failed (a
// directory, an input/output error), the errno of that read (EIO when the
// read gave none); 0 otherwise, also at a plain end of input. The input
// counts as ended all the same.
VANTLE_API int prompt_reader_failure(void);

// Forgets the rest of the text prompt_and_read_line read last.
VANTLE_API void reset_prompt_reader(void);

// Asks "question (y/n) [default]: " and reads an answer from standard
// input: 1 for y or Y, 0 for n or N, the default for a bare line end (1
// only for a default y or Y). The rest of the typed line is discarded.
// At end of input, on a read error or with no input slot, the default
// answer is taken at once.
VANTLE_API int ask_yes_no(const char *question, int default_answer);

VANTLE_END_DECLS

#endif
