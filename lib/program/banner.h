// The two parts of the programs' ownership notice, shared by kelvo, dovric
// and pellar: "Copyright <sign> <year> by <owner>."
//
// Both return static buffers that the next call overwrites; neither fails.
#ifndef VANTLE_LIB_PROGRAM_BANNER_H
#define VANTLE_LIB_PROGRAM_BANNER_H

// The current local year as four characters ("%Y").
const char *copyright_year(void);

// The copyright sign: the two UTF-8 bytes C2 A9 when the context's input or
// output encoding is UTF-8, else the single ISO-8859-1 byte A9.
const char *copyright_sign(void);

#endif
