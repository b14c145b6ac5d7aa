// Listing completion candidates in columns, and completing file names.
//
// When the line editor (line_editor.h) finds several candidates for the word
// before the cursor it lists them under the line, asking first when there
// are 100 or more, and extends the line by what they have in common. The
// candidates come from the program's completion hook or, when it gives
// none, from the entries of a directory (file names use "/" as separator).
//
// All output goes to standard output. The screen width is the integer value
// of the environment variable COLUMNS, 80 when it is not set. Every copy is
// bounded by its destination: a prefix or a completed name that does not fit
// is not stored, and the caller sounds the bell.
#ifndef VANTLE_CORE_COMPLETION_LIST_H
#define VANTLE_CORE_COMPLETION_LIST_H

#include <cstddef>

#include "core/vantle_api.h"

// The longest file name, and completed file name, that completion handles.
constexpr size_t COMPLETION_NAME_MAX = 260;
// From this number of candidates on, the user is asked before they are
// listed.
constexpr int COMPLETION_ASK_COUNT = 100;

VANTLE_BEGIN_DECLS

// Sorts texts[0..count) in place, bytes compared as unsigned values, and
// prints them in at most 7 columns that fit the screen width (see the
// module comment), preceded by a line feed. Nothing at all for a count of
// 1 or less or for null texts.
VANTLE_API void list_in_columns(char **texts, int count);

// The common prefix of texts[0..count), bytes compared after conversion to
// lower case and spelled as in the last text that shortened it, stored in
// buffer (size bytes, terminated). Returns its length; an empty buffer and
// 0 when count is 0 or the first text is null; -1, with an empty buffer,
// when the prefix needs more than size bytes. Nothing is stored for a null
// buffer or a zero size (result -1).
VANTLE_API int common_prefix(char *buffer, size_t size, char **texts, int count);

// Lists the null-terminated array of candidates (sorting it in place) and
// stores their common prefix in buffer (size bytes). From 100 candidates
// on, "\nDisplay all %d possibilities? (y or n)" is printed and one key is
// read from the console; unless it is y or Y nothing is listed, the buffer
// is emptied and the result is 0. Otherwise the result is the number of
// candidates, or -1 (listed, buffer empty) when the prefix does not fit.
VANTLE_API int show_completions(char *buffer, size_t size, char **candidates);

// Completes a file name that holds a "/": the entries of the directory
// named by its part up to the last "/" whose names begin with the rest
// (case-sensitive; "." and ".." skipped; a directory's name followed by
// "/") are the candidates, sorted bytewise. The result (size bytes) becomes
// the name with the part after its last "/" replaced by the candidates'
// common prefix when that is not empty. Several candidates are listed,
// asking first from 100 on; declining empties the result and gives 1.
// Returns the number of candidates: 0 for a null name, a name without "/",
// a directory that cannot be read, no match, and for a name or completed
// name longer than COMPLETION_NAME_MAX or than the result holds (the
// result is then left as it was).
VANTLE_API int complete_file_name(const char *name, char *result, size_t size);

VANTLE_END_DECLS

#endif
