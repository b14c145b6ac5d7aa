// Writing networks to binary network files.
//
// networks_to_stream writes a vector of networks as one file: the header
// with placeholders, one record per network, then the file length and the
// net locations patched into their places. save_networks_to_file does the
// same for a path, so that the target is either the old file or the whole
// new one: the bytes go to a temporary file made with exclusive creation
// in the target's own directory (named after the target, cut to the
// file system's limit on a name's length), which is flushed, synced,
// given the existing target's permission bits (0777: no setuid, setgid or
// sticky bit; a new target: 0666 less the umask) and renamed over the
// target. A target that exists but that the user could not open
// for writing is refused ("Cannot open output file '%s': CAUSE.") and
// left alone, as opening it would; so are a directory, a path that cannot
// be resolved and a name longer than its directory allows, all before
// anything is written; a device is written in place (a rename would
// replace the device node). On any failure the temporary file is removed
// and the target is left as it was; running out of memory on the way also
// removes it before the process ends, and so does SIGTERM, SIGINT, SIGHUP
// or SIGXFSZ before the signal goes on to the action the process had: the
// default action ends the process by the signal; after the application's
// own handler the process goes on and the save stops at its next step,
// renames nothing and fails with "Save of '%s' interrupted by SIGNAL:
// nothing was replaced." (unless the writer already failed with its own
// message). The file renamed over the target is always the one written:
// its name is checked against the open descriptor (device and inode)
// with those signals held back, and a name that another file has taken
// fails the save ("Cannot rename '%s' to '%s': the temporary file was
// replaced.").
//
// What is written:
//   - the requested networks, each followed by the defined networks that
//     its insert flags name (recursively) and that were not written
//     already; such a definition carries "NETWORKNAME" and "TYPE" 'D' and,
//     when it was not itself requested, stored flag bit 19, which tells a
//     reader that it was saved only because another network needs it;
//   - labels ordered by use (most used first, equal counts by smaller id),
//     so that most arc headers take one byte; atoms in id order: the
//     sigma's symbols, the sides of pairs in it, and label components
//     missing from it (which join the sigma, with the warning "'%s'
//     appears as a label component but it is not in the sigma.");
//   - states numbered depth first from the start state, arcs in each
//     state's order, destinations reached for the first time implicit.
//
// States with arc vectors are written through the arc iterator as plain
// arcs; optimized networks and shared arc lists are written as the lists
// read (shared tails once per state). Compacted and virtual networks, and
// networks whose vectors are dense, are refused: their record is not
// written, their location is 0 and the warning "network_to_stream: Cannot
// write a compacted network." (or "virtual", "vectorized") is reported;
// the other networks are still written. A network carrying the
// compression mark goes to writer slot 3 of file_format_hooks.
//
// Writing changes the saved networks only in ways that keep their
// language: an unpruned network is pruned; a wrong arity or count is
// corrected (with a programmer alert); epsilon_free is claimed when the
// counting walk met no EPSILON arc; "DEFINED_LISTS" records the lists that
// its list flags need; "NETWORKNAME" and "TYPE" mark definitions; the
// path-index bit is cleared, since state numbers pass through the client
// words. Arc labels are never rewritten: label indices come from a side
// table, so the networks stay usable whatever happens to the write. No
// flag bit is set for the duration of the write: stored bit 19 is put
// into the record's word directly.
//
// Costs: per network one walk along the state list (counts and label
// uses; a depth-first numbering walk instead for networks with arc
// vectors or shared lists), a sort of the labels used, and the depth-first
// walk that writes the arcs; tables indexed by label id, as large as the
// label map. A pruned network whose arc writer numbers other counts than
// the counting walk found (a false pruned claim) fails the write with
// "network_to_stream: state count mismatch. Difference is %d." rather than
// giving a record that cannot be read.
//
// Strings hold characters above U+FFFF in full (character size 4) when
// any network of the file has one in its sigma or its property strings;
// mode 1 (plain strings) keeps 16 bits. The write date is the clock's
// 64-bit time stored modulo 2^32; when the clock cannot be read, the date
// text is "Date unknown" and the date the earliest one a reader accepts.
//
// Failures are reported, never end the process (quit-on-fail applies as
// to any error): a failed write, flush, sync or close is the error "Write
// error: CAUSE. Aborting." with the cause that call reported ("Write
// error. Aborting." when it reported none) and the call returns 1. Running out of memory ends
// the process ("Out of memory: TAG").
#ifndef VANTLE_FORMATS_NET_FILE_WRITER_H
#define VANTLE_FORMATS_NET_FILE_WRITER_H

#include <cstdint>
#include <cstdio>

#include "core/context.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vantle_api.h"

struct VECTOR;

// Modes: the string form of the file.
constexpr int NET_FILE_MODE_OFFSET = 0;  // position-offset strings: file type 21
constexpr int NET_FILE_MODE_PLAIN = 1;   // plain 16-bit strings: file type 19

// Networks with at least this many arcs show a progress bar while written
// (and read).
constexpr long NET_FILE_PROGRESS_ARCS = 2500;

VANTLE_BEGIN_DECLS

// Writes the first n networks of nv (n 0: all) with the definitions they
// insert, as one file at the stream's start; the stream must be open for
// binary writing and able to seek. More networks requested than present:
// the warning "Only %d nets present. Cannot write %d." and nothing is
// written. Fills the context's current header (null context: the
// library's). 0 when the whole file was written, else 1 (the stream then
// holds a partial file). The stream stays open, after the location table.
VANTLE_API int networks_to_stream(int n, NV *nv, FILE *file, FSM_CONTEXT *context, int mode);

// networks_to_stream into path through a temporary file renamed over it
// (see above). The temporary file cannot be made: the error "Cannot open
// output file '%s': CAUSE."; the rename fails: the error "Cannot rename
// '%s' to '%s': CAUSE.". On success the current header names path. 0 on
// success, else 1 with the target unchanged and no temporary file left.
VANTLE_API int save_networks_to_file(const char *path, int n, NV *nv, FSM_CONTEXT *context, int mode);

// Writes a file of any content the way save_networks_to_file does: writer
// (0 on success) fills a temporary file made in the target's directory
// and opened with open_mode ("wb", "w"), which is then flushed, synced,
// given the target's permission bits and renamed over path; a device is written in
// place. The same refusals and messages. 0 on success; 1 when nothing was
// replaced (a handled signal that stopped the save included); 2 when the
// content was written but the rename failed (the target unchanged too).
// No temporary file of the save's is left in any case.
typedef int (*FILE_CONTENT_WRITER)(FILE *file, void *data);
VANTLE_API int save_file_by_rename(const char *path, const char *open_mode, FILE_CONTENT_WRITER writer, void *data);

// Gives net the properties "NETWORKNAME" (the name of symbol, a string)
// and "TYPE" (the character 'D').
VANTLE_API void mark_defined_net(uint32_t symbol, NETWORK *net);

// Records in net's "DEFINED_LISTS" property, once per list, the lists
// that its list flags (@L.x@, @X.x@) name: a list of string sequences, each
// the list's name and its members' names. A flag whose value is no list
// gives the warning "list '%s' referred to by '%s' is undefined." and no
// entry. The property is left alone when no entry was recorded.
VANTLE_API void record_defined_lists(NETWORK *net);

// Fills work (which must be empty) with the networks to write: each of
// nv's first n networks once, each followed by the defined networks its
// insert flags name that are not in work yet. Networks that define a
// symbol are marked (mark_defined_net); an inserted network that defines
// none gives the warning "Cannot find the defined symbol" and is left out.
VANTLE_API void collect_nets_to_save(VECTOR *work, NV *nv, int n);

// The standard arc writer of writer slot 2. It writes the arc section of
// the record that network_to_stream is writing (the states numbered and
// the labels indexed there) and sets the counts of arcs written and
// states numbered; 0 on success. Called for any other record, it reports
// "write_arcs_and_states: no record is being written." and returns 1.
VANTLE_API int write_arcs_and_states(NETWORK *net, FILE *file, FSM_CONTEXT *context, long record_count,
                                     long *arcs_written, long *states_numbered, long file_count, int mode);

// Installs write_arcs_and_states in writer slot 2 of file_format_hooks.
VANTLE_API void install_file_format_writers(void);

VANTLE_END_DECLS

#endif
