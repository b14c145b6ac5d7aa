// Reading networks from binary network files.
//
// networks_from_file probes and checks the file's header, reads every
// record into a network (labels, sigma, properties, states and arcs),
// converts two-level rule networks (twol.h) and defines the networks that
// were saved as definitions (definitions.h). Every program loads its
// networks through it.
//
// A record's arc section lists the arcs in the order of a depth-first walk
// from the start state (state 0): after an arc to a state reached for the
// first time that has arcs comes that state's first arc header, and the
// state takes the next free number; any other destination is written as
// its number. The reader rebuilds the states in number order with their
// arcs in file order, in time linear in the record's bytes; an EPSILON arc
// to its own state is read and dropped, as every builder drops it.
//
// A file is outside input and may be damaged. The end of the file
// anywhere (header, location table, record) is the error "Unexpected
// end-of-file.": the load frees everything it made and returns null.
// Inside a record every index is checked against its table (label index,
// atom index, arity 1 or 2, destination known or the next free number, no
// more states than the state count says), and nothing is allocated for a
// count that the bytes left could not hold. A record that fails a check
// before its byte count is dropped with its message; the reader then goes
// to the next record's location when the file has a location table and
// can seek, and otherwise stops reading the file with an error, keeping
// the networks read so far. Nothing here ends the process; errors follow
// quit-on-fail like every error.
//
// The stored flags are kept where the reader can stand behind them: a
// loaded network is never virtual; loop_free, deterministic and the
// bounded sides are kept only when they hold (checked in the same linear
// pass, with a warning when a stored claim was false); epsilon_free comes
// from the labels; arcs_sorted is withdrawn, as label ids differ from
// those of the writing process. Labels are interned in the current label
// map; a network belongs to that map.
//
// Ownership: the returned vector and its networks are the caller's
// (free_nv_and_nets). Running out of memory ends the process ("Out of
// memory: TAG").
#ifndef VANTLE_FORMATS_NET_FILE_READER_H
#define VANTLE_FORMATS_NET_FILE_READER_H

#include <cstdio>

#include "core/alph.h"
#include "core/context.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vantle_api.h"
#include "formats/net_file.h"

struct SEQUENCE;

VANTLE_BEGIN_DECLS

// The whole load of a file by path (found through the include path): the
// type probe and the strict header check ("Bad file header. '%s' cannot be
// loaded." when it fails), the records, the two-level conversion and the
// definitions. Type 1 files go to reader slot 3 of file_format_hooks. With
// verbose ON, "Opening input file '%s'", the file's date and "Closing
// input file '%s'" on standard output. After a load the current header
// names the file. A vector of at least one network, or null.
VANTLE_API NV *networks_from_file(FSM_CONTEXT *context, const char *path);
// Reads the header (leniently about dates) and every record of an open
// file positioned at the start of the file's bytes. A vector of at least
// one network, or null.
VANTLE_API NV *networks_from_stream(FILE *file, FSM_CONTEXT *context);
// Reads one record at the input's position. A record of an unknown file
// type gives the warning "Unrecognized file type: %d." and the empty
// network; a byte count that differs from the bytes read gives the error
// "network_from_stream: Byte count mismatch. Expected %d, got %d." and the
// empty network. A record dropped before its byte count gives null with
// in->failed set to NET_FILE_MALFORMED; the end of the file gives null
// with NET_FILE_END.
VANTLE_API NETWORK *network_from_stream(FSM_CONTEXT *context, BINARY_INPUT *in);
// An arc-section reader of a program's own, which keeps some networks in a
// form of its own (lookup's byte copies): called for a record that is not
// compacted, with its network (labels, sigma and properties read, no
// states), the record's input at the start of the arc section and the
// section's state and arc counts. True when it read the section (the input
// after it, the network as it should stand); false leaves the input where
// it was and the network as it was, and the record's arcs are read the
// standard way (reader slot 2).
typedef bool (*ARC_SECTION_READER)(NETWORK *net, BINARY_INPUT *in, FSM_CONTEXT *context, long state_count,
                                   long arc_count);
// networks_from_stream and network_from_stream with arc_reader offered
// every record's arc section first (null: none, as without it). The hooks
// are not touched: the reader is this call's alone.
VANTLE_API NV *networks_from_stream_with(FILE *file, FSM_CONTEXT *context, ARC_SECTION_READER arc_reader);
VANTLE_API NETWORK *network_from_stream_with(FSM_CONTEXT *context, BINARY_INPUT *in, ARC_SECTION_READER arc_reader);
// The standard arc reader of reader slot 2: fills net (whose labels are in
// label form, one entry per label index) with state_count states and
// arc_count arcs read from the file. Called by network_from_stream, it
// shares the record's input; called otherwise, it reads the file from its
// position, *count following the bytes, and puts back the byte after the
// arc section. Errors: "get_arcs_and_states: Arc count mismatch.
// Difference is %d.", "get_arcs_and_states: State count mismatch.
// Difference is %d." (stored minus read), "get_arc: no state at loc %d",
// an arc header or label index that does not fit, more states than the
// count. The network, or null after an error (its states and arcs stay in
// net, which the caller frees).
VANTLE_API NETWORK *get_arcs_and_states(NETWORK *net, FILE *file, FSM_CONTEXT *context, const char *name,
                                        int pending_byte, long state_count, long arc_count, long *count,
                                        int file_type, int char_size);
// Removes the one EPSILON of a label-form alphabet, keeping the order of
// the others: the error "remove_epsilon: Two epsilons?" when there are
// more, "remove_epsilon: No epsilons?" when there is none.
VANTLE_API void remove_epsilon(ALPH *labels);
// Marks the network optimized when every state's ALTCHAIN arc is the last
// of its list and no label of the continuation state's arcs is also on
// one of the state's other arcs. Linear in the arcs.
VANTLE_API void check_optimized_shape(NETWORK *net);
// Defines the list of a "DEFINED_LISTS" entry: a sequence of strings whose
// first is the list's name and the others its members (else the error
// "Expecting a list of strings." and nothing is defined).
VANTLE_API void define_list_from_object(const SEQUENCE *entry);

VANTLE_END_DECLS

#endif
