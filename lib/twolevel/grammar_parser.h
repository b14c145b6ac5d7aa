// The rule-file parser.
//
// grammar_parse reads one rule file through the rule scanner (attached
// beforehand with grammar_restart, after reset_grammar_storage) and builds
// the grammar: declarations, sets, definitions, rules and INFO properties
// (grammar_storage.h). Returns 0 when the file was read and no where clause
// had errors; 1 after a syntax error, a failed read, or a where-clause
// error; 2 when the parser's stack (at most 10000 entries) overflowed. A
// syntax error writes "parse error at '<token>'", an overflow "parser stack
// overflow at '<token>'", on standard output; there is no recovery. After
// either, the next file reads normally.
#ifndef VANTLE_LIB_TWOLEVEL_GRAMMAR_PARSER_H
#define VANTLE_LIB_TWOLEVEL_GRAMMAR_PARSER_H

int grammar_parse(void);

#endif
