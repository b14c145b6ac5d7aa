// Internal to the binary file layer: the standard reader's arc section
// (the walk of formats/net_file_reader.h), read with the input's bytes in
// place (byte_window.h).
#ifndef VANTLE_FORMATS_INTERNAL_ARC_SECTION_H
#define VANTLE_FORMATS_INTERNAL_ARC_SECTION_H

#include "core/context.h"
#include "core/network.h"
#include "formats/net_file.h"

namespace vantle {

// Reads the arc section of state_count states and arc_count arcs into net
// (its labels in label form, one entry per label index), from the byte
// after the counts on; on success in->pending holds the byte after the
// section. Settles the network's claims (deterministic, loop-free, the
// bounded sides, arcs_sorted) by what the walk found. False after an
// error, reported and marked in in->failed; the states made so far are
// then linked into net, so that freeing net frees them.
bool read_arc_section(NETWORK *net, BINARY_INPUT *in, FSM_CONTEXT *context, long state_count, long arc_count);

}  // namespace vantle

#endif
