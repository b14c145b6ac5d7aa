// The include path, the records of files read and written, and the
// dependency file.
//
// Input files named by a relative path are looked up in the working
// directory first and then in the include directories (the interactive
// tool's -I option), in the order they were added. With the setting
// record_files on (the -M option), every file opened here is recorded as
// read or written (temporary files aside), and at the end a make-style
// dependency file lists the files written as targets and the files read as
// prerequisites.
//
// The include path and the two sets (io_reads, io_writes: fixed hash
// tables of 101 buckets holding their own copies of the paths, each chain
// in byte order) are process-wide. Paths are never cut: a joined name is
// as long as its parts. Running out of memory ends the process.
#ifndef VANTLE_FORMATS_INCLUDE_PATH_H
#define VANTLE_FORMATS_INCLUDE_PATH_H

#include <cstdio>

#include "core/hash.h"
#include "core/vantle_api.h"

VANTLE_BEGIN_DECLS

// The sets of paths read and written; null until the first path of each.
VANTLE_API extern HASH_TABLE *io_reads;
VANTLE_API extern HASH_TABLE *io_writes;

// Appends a copy of the directory to the include path.
VANTLE_API void fsm_add_include_path(const char *directory);
// Empties the include path.
VANTLE_API void clear_include_path(void);
// Opens path with mode. When that fails with a missing file, the mode
// reads ("r") and the path begins with neither "/" nor ".", each include
// directory joined with "/" to the path is tried in order; the first that
// opens is used, and a failure other than a missing file ends the search.
// With record_files on, the name actually opened is recorded (as read when
// the mode has "r"). A mode that reads opens only what readable_stream_p
// accepts: a directory fails with errno EISDIR, another special file with
// EINVAL. A stream that cannot seek (a pipe, a FIFO) is handed on as it is:
// a reader that must go back in it makes it seekable_input.
// The stream, or null.
VANTLE_API FILE *fopen_in_include_path(const char *path, const char *mode);
// Whether a stream is one that text can be read from: a regular file, a
// pipe or a character device (a terminal); not a directory, socket or
// block device.
VANTLE_API int readable_stream_p(FILE *stream);
// For a reader that goes back in its input (a network file's reader reads
// the header, then the file from its start and at the locations it
// lists): a stream that cannot seek (a pipe, a FIFO, a terminal) is read
// to its end, once, into a temporary file that takes its place: the stream
// is closed and the temporary, at its start, returned. A stream that can
// seek, and null, are returned as they are. When the copy cannot be made,
// a warning names the path, the temporary directory and the cause, and
// the result is null (the stream closed, errno set).
VANTLE_API FILE *seekable_input(FILE *stream, const char *path);
// A new temporary file in the user's temporary directory ($TMPDIR, else
// $TEMP, else /tmp), its name beginning with prefix, open for reading and
// writing in binary ("wb+") and without a name once open: nothing is left
// on disk when it is closed or the process ends. The stream, or null.
VANTLE_API FILE *nameless_temp_file(const char *prefix);
// Records the path in io_reads (is_read) or io_writes, unless it is a
// temporary file: an absolute path inside the directory TMPDIR names (when
// set and not empty) or beginning with "/tmp/" in any letter case.
VANTLE_API void record_file_io(const char *path, int is_read);
// Adds a copy of path to *set unless it is there, making the set (a fixed
// table of 101 buckets named set_name) first when *set is null.
VANTLE_API void register_file_io(const char *set_name, const char *path, HASH_TABLE **set);
// With at least one file recorded as written, creates path (nothing
// happens when it cannot be created) and writes the rule: every written
// file that can be opened for reading followed by a blank, a colon, then
// for every read file that can be opened " \" and a line feed before it;
// a final line feed. Paths are escaped for make: "\ " for a blank, "\#"
// for '#', "$$" for '$'. Files that no longer exist are left out.
VANTLE_API void write_dependency_file(const char *path);
// Frees io_writes, then io_reads, with every path copy.
VANTLE_API void free_file_io_sets(void);
// ".deps/<name>.Plo" with the part of the script's name after its last
// "/": a new string (vantle_free); null for a null name.
VANTLE_API char *dependency_file_name(const char *script);

VANTLE_END_DECLS

#endif
