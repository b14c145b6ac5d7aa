// The core library's name and version, in one place. The banner is what
// version stamps parse (props.h: update_libversion); the programs print
// the name and version in their own banners.
#ifndef VANTLE_CORE_VERSION_H
#define VANTLE_CORE_VERSION_H

#define VANTLE_CORE_NAME "libvantle"
#define VANTLE_CORE_VERSION "2.25.11"
#define VANTLE_CORE_BUILD "evu 34269"
#define VANTLE_CORE_DATE "2011-06-25"
#define VANTLE_CORE_BANNER VANTLE_CORE_NAME "-" VANTLE_CORE_VERSION " (" VANTLE_CORE_BUILD ") " VANTLE_CORE_DATE

// The program that stamps networks unless it names itself
// (vantle_set_program_version).
#define VANTLE_DEFAULT_PROGRAM_NAME "kelvo"
#define VANTLE_DEFAULT_PROGRAM_VERSION "2.15.7"

#endif
