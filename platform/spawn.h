// Starting outside programs without a shell.
//
// A program is looked for on PATH and started with posix_spawnp, its
// arguments passed as they are (no shell sees them, so blanks, ';' and
// quotes in a file name mean nothing special). The children started here
// run in the background; they are remembered and reaped by
// platform_reap_children, which the callers run now and then and which runs
// once more, without waiting, when the process exits. Nothing here is
// shared with other threads.
#ifndef VANTLE_PLATFORM_SPAWN_H
#define VANTLE_PLATFORM_SPAWN_H

// 1 when PATH names a directory holding an executable regular file called
// name (an unset PATH searches nothing), else 0; -1 when memory ran out.
int platform_program_on_path(const char *name);

// Starts name (looked for on PATH) with the one argument, standard streams
// inherited, and remembers the child. 0, or the error number when it could
// not be started (ENOMEM when there was no memory to remember it).
int platform_spawn_detached(const char *name, const char *argument);

// Reaps the remembered children that have ended; with wait set, waits for
// all of them. Returns how many are still running.
int platform_reap_children(int wait);

#endif
