// The library's new-symbols flag.
//
// Set when a symbol of more than one character is made in any label map.
// A program that caches parse tables (whose longest-match splitting may
// miss the new symbols) refreshes them and clears the flag; the library
// only sets it. Process-wide, one thread.
#ifndef VANTLE_CORE_NEW_SYMBOLS_H
#define VANTLE_CORE_NEW_SYMBOLS_H

extern int new_symbols_flag;

#endif
