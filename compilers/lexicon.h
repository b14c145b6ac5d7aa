// Compiling lexicon source files.
//
// A lexicon source file lists morphemes in named sublexicons (continuation
// classes). An optional Multichar_Symbols section declares symbols of
// several characters, an optional Definitions section names regular
// expressions for use in the entries, and each LEXICON section lists
// entries: a form, an upper:lower pair of forms, or a regular expression
// in angle brackets, each followed by the class that continues it and a
// ";". The class "#" ends a word.
//
//   Multichar_Symbols +Noun +Pl
//   Definitions
//   Vowel = a | e | i | o | u ;
//   LEXICON Root
//   cat N ;
//   <Vowel+> # ;
//   LEXICON N
//   +Noun:0 # ;
//   +Noun+Pl:s # ;
//
// The result accepts every path that starts in the root class (the class
// named Root or ROOT, else the first class named) and follows the
// continuations to "#". Forms split into symbols by longest match over the
// declared multi-character symbols ("%" makes the next byte literal, an
// unescaped "0" is the empty string); the sides of a pair are aligned
// symbol by symbol, the shorter padded with the empty string at its end.
#ifndef VANTLE_COMPILERS_LEXICON_H
#define VANTLE_COMPILERS_LEXICON_H

#include <cstdint>
#include <cstdio>

#include "core/network.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// Compiles the lexicon source read from file (standard input when null)
// and returns the minimal network of the lexicon; the caller owns it. The
// Definitions section fills a private table, freed when the compilation
// ends; the caller's definitions are set aside meanwhile and come back
// unchanged, list definitions included. *lines (when given) receives the
// number of lines read.
//
// Syntax errors ("\nline %lld: syntax error at '%s'\n") and expressions
// that do not compile ("\nline %lld: Regular expression error: '%s'\n")
// are printed on standard output; either makes the compilation fail with
// the error "Compilation aborted because of %lld parse error(s)." and the
// empty-language network as the result. Classes named but never declared,
// declared twice, or declared but never used draw errors and warnings and
// the compilation goes on. One compilation runs at a time: a call made
// while one runs (a lexicon file operator inside an entry's expression)
// is refused with the error "A lexicon cannot be compiled while another
// one is being compiled." and gives the empty-language network; the
// running compilation goes on. With verbose ON (and standard input not a
// terminal) the classes and their entry counts are listed on standard
// output as they are read. Running out of memory ends the process.
VANTLE_API NETWORK *network_from_lexicon_file(FILE *file, int64_t *lines);

// One lexicon from several files read in turn, as one source: begin (0,
// or 1 with the error above when a compilation runs), one
// compile_lexicon_file a file (the scanner restarts on each at line 1 in
// the state of a file's start; the classes, symbols and definitions of
// the earlier files stay), then end. end_lexicon_compilation gives the
// network, or null when a file had a syntax or expression error (the
// "Compilation aborted" error reported) or no class was defined; *lines,
// when given, gets the lines read in all files.
VANTLE_API int begin_lexicon_compilation(void);
VANTLE_API void compile_lexicon_file(FILE *file);
VANTLE_API NETWORK *end_lexicon_compilation(int64_t *lines);

VANTLE_END_DECLS

#endif  // VANTLE_COMPILERS_LEXICON_H
