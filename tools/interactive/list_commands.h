// Symbol lists in kelvo: "list", "unlist", "print list" and "print lists".
//
// A list is a label of the current label map whose type is LABEL_LIST; the
// label owns its member alphabet (formats/definitions.h makes and replaces
// lists). Ordinary symbols only are members: the unknown symbol, the
// alternation chain symbol and flag diacritics are refused one by one, and
// the list is defined with the others. Failures mark the command failed.
#ifndef VANTLE_TOOLS_INTERACTIVE_LIST_COMMANDS_H
#define VANTLE_TOOLS_INTERACTIVE_LIST_COMMANDS_H

#include <cstdint>
#include <cstdio>

struct ALPH;
struct NETWORK;

// Makes name a list of the symbols of net (either side), which it frees;
// null is refused ("Empty list definition."), and so is a transducer.
void iy_define_list(NETWORK *net, const char *name);
// Reports id as no legal member and removes it from alph.
void iy_reject_list_symbol(uint32_t id, ALPH *alph);
// Turns a list label back into a plain one; others are left alone.
void iy_unlist(uint32_t id);
// iy_unlist of the symbol that name (input encoding) stands for.
void iy_unlist_name(const char *name);
// Every list of the current label map, built-in lists included.
void iy_unlist_all(void);
// The list that name (input encoding) stands for, or the error that it is
// none.
void iy_print_list(const char *name, FILE *out);
// Every list, or "no list symbols".
void iy_print_lists(FILE *out);
// The list of id, wrapped at 72 columns, on out (standard output for null).
void iy_print_list_page(FILE *out, uint32_t id);

#endif
