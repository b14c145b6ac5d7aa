// Internal to the library: the formats layer's part of the release of
// all library memory (library/release.h).
#ifndef VANTLE_FORMATS_INTERNAL_RELEASE_H
#define VANTLE_FORMATS_INTERNAL_RELEASE_H

namespace vantle {

// Frees the console reader's text and the home directory.
void release_text_input();
// Undefines every defined network and frees the Definitions table, every
// user function and the Function table.
void release_definitions();

}  // namespace vantle

#endif
