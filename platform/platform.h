// The thin layer between the core library and the operating system.
//
// Everything the library needs of the host that is not plain standard C++
// lives here: the page size that sizes heap blocks and text pages,
// temporary files, terminal detection and in-memory streams. All of it is
// POSIX; nothing here keeps state beyond the process.
#ifndef VANTLE_PLATFORM_PLATFORM_H
#define VANTLE_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdio>

// The system page size as the library sees it: a constant, so that heap
// blocks and pages have the same geometry on every host.
constexpr unsigned VANTLE_PAGE_SIZE = 4096;

// Directory for temporary files: $TMPDIR, else $TEMP, else "/tmp".
// The result is borrowed from the environment or a literal.
const char *platform_temp_dir();

// Creates a new temporary file with exclusive creation in platform_temp_dir(),
// its name beginning with prefix. On success opens it with mode ("w+",
// "wb+", ...), copies its path into path (at most path_size bytes,
// terminated) and returns the stream; the caller closes and removes it.
// Returns nullptr when the file cannot be made or the path does not fit.
FILE *platform_temp_file(const char *prefix, const char *mode, char *path, size_t path_size);
// The same with a fixed suffix after the unique part ("kelvo_XXXXXX.dot").
// A path needs strlen(platform_temp_dir()) + strlen(prefix) +
// strlen(suffix) + 8 bytes at most.
FILE *platform_temp_file_with_suffix(const char *prefix, const char *suffix, const char *mode, char *path,
                                     size_t path_size);

// A temporary file that stands for a target while it is written and that
// a terminating signal must not leave behind. platform_guarded_mkstemp
// makes the file as mkstemp does (path is the template, filled in; the
// caller keeps the buffer alive and unchanged) and, when it was made,
// guards it: until platform_temporary_guard_end, SIGTERM, SIGINT, SIGHUP
// and SIGXFSZ remove the file, put back the actions the guard replaced and
// hand the signal on to the action the process had: the application's
// own handler runs (plain or SA_SIGINFO, with the signal's information
// and under its own mask) and the process goes on when it returns; the
// default action ends the process by the signal. A signal the process
// ignores stays ignored. After a handler has run, the file is gone and
// platform_temporary_guard_signal names the signal: the caller stops and
// renames nothing. No signal falls between the file's creation and its
// guard. _end puts back the actions the guard replaced; a signal that
// arrives while it does so finds the file already renamed or removed (the
// caller ends the guard after either). One guard at a time. The
// descriptor, or -1 with errno.
int platform_guarded_mkstemp(char *path);
void platform_temporary_guard_end(void);

// The signal for which the guard removed its file, or 0 while the file
// stands (or no guard was set).
int platform_temporary_guard_signal(void);

// Renames the guarded file over target, provided that its name still
// names the file open as fd (the same device and inode, checked with the
// guarded signals held back, so that the guard cannot remove it in
// between): whatever was put at the name after the file went is never
// renamed. 0 when renamed; 1 when the guard removed the file for a
// signal; 2 when the name no longer names the file open as fd; -1 with
// errno when the rename failed. After 0 or 2 the guard leaves the name
// alone: it is the target's, or another file's.
int platform_guarded_rename(int fd, const char *target);

// Removes the guarded file where it still stands (not where the guard
// removed it, nor where platform_guarded_rename gave its name away), with
// the guarded signals held back.
void platform_guarded_unlink(void);

// "SIGTERM", "SIGINT", "SIGHUP" or "SIGXFSZ" for the signals a guard
// takes; "a signal" for any other.
const char *platform_signal_name(int sig);

// Zero-filled memory for a large block of bytes, mapped from the system
// directly and starting on a 2 MiB boundary; the whole 2 MiB stretches of
// the block are offered to the system's huge pages where it has them
// (fewer page faults and translation misses; the tail, shorter than a
// stretch, keeps ordinary pages, so no more memory is resident than the
// block's bytes that are touched, rounded to whole stretches within it).
// Null when the system gives none. Freed with platform_unmap_block and the
// same byte count.
void *platform_map_block(size_t bytes);
void platform_unmap_block(void *block, size_t bytes);
// 1 when the stream is attached to a terminal, else 0.
int platform_is_terminal(FILE *stream);

// A write-and-seek stream held in memory. *buffer and *size are updated by
// the C library on every fflush; the buffer stays owned by the stream until
// it is closed, after which the caller frees *buffer.
FILE *platform_memory_stream(char **buffer, size_t *size);

#endif
