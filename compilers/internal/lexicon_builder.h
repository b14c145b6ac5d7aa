// The lexicon builder's steps, called by the lexicon parser in file order
// (not exported). Each class is a network of its own while the file is
// read; the parser's actions hand over the multi-character symbols, the
// definitions, the classes and their entries. Text arguments stay the
// caller's.
#ifndef VANTLE_COMPILERS_INTERNAL_LEXICON_BUILDER_H
#define VANTLE_COMPILERS_INTERNAL_LEXICON_BUILDER_H

#include <cstddef>
#include <cstdint>

#include "core/network.h"

namespace vantle {

// Multi-character symbols: the list starts with the one-character symbols
// of the encoding's bytes; each declared word (escapes resolved) is added;
// closing makes the alphabet the entry forms are split with.
void start_multichar_list();
void add_multichar_word(const char *word);
void add_label_vector(uint32_t id);
void close_multichar_list();

// A definition: name = text of length bytes (an expression compiled and
// defined in the compilation's private table).
void define_from_text(const char *name, const char *text, size_t length);

// Before the first LEXICON, and after the last one.
void begin_lexicons();
void end_progress_line();

// The class label "<<<name>>>" (escapes resolved), with its class network
// made when missing; returns the label id.
uint32_t class_label(const char *name);
NETWORK *init_sublexicon(uint32_t label);
void start_lexicon(uint32_t label);
void end_lexicon();

// Entries of the current class, each continued by the class label.
void add_string_entry(const char *form, uint32_t label);
void add_pair_entry(const char *upper, const char *lower, uint32_t label);
// Takes net.
void add_regex_entry(NETWORK *net, uint32_t label);
// Compiles text (length bytes) and adds it as add_regex_entry does; an
// expression that does not compile, or that holds a NUL byte, is reported
// and stands as the symbol "*** regex error ***".
void add_regex_text_entry(const char *text, size_t length, uint32_t label);

// An info string was read (ignored; the first one of a compilation warns).
void note_info_string();
// The parser's error report: the message line, the compilation failed.
void lexicon_syntax_error(const char *message);

}  // namespace vantle

#endif
