// Compacted networks: decoding the byte block in which a compacted network
// (NET_COMPACTED) keeps its states and arcs.
//
// The block. Byte 0 is the format code: 0 to 4 (current layouts, which
// differ only in how destinations are written), 99 or 100 (older layouts).
// A state is a location: the 32-bit offset of its first byte from the
// block's start; the network keeps its start state's location in
// compacted_start. When the network is path-indexed (NET_PATH_INDEXED) a
// state begins with its path count, which the readers skip. The state's
// arcs follow, the last one marked.
//   Codes 0-4: an arc is a header and a destination. The header's first
//   byte holds bit 7 "more bytes follow", bit 6 "the destination is
//   final", bit 5 "last arc" and the highest 5 bits of the label index;
//   each following byte adds 7 bits, highest first, bit 7 again "more".
//   The destination offset follows: for code 0 a variable-length number
//   (7 bits a byte, highest first, bit 7 "more"), for codes 1 to 4 that
//   many bytes, most significant first. A path count is a variable-length
//   number.
//   Code 99: a 16-bit header word, most significant byte first (bit 0 the
//   destination is final, bit 1 last arc, bits 2-15 the label index), then
//   a 4-byte destination.
//   Code 100: a last-arc byte, a destination-final byte, a 4-byte label
//   index and a 4-byte destination. Path counts of 99 and 100 take 4
//   bytes; their numbers are most significant byte first.
// A label index selects a label of the network's compacted label table
// (compacted_labels, label form); an index at or beyond the table's size
// ends the state's arcs, which is how a state without arcs is written.
// The arcs of a state also end where the block ends.
//
// Blocks come from outside, so every read is checked against the block's
// size: a header or number cut by the block's end, a variable-length
// number of more than 5 bytes or beyond 32 bits, and a destination (or
// start) outside the block are reported once per configuration as the
// error "Corrupt compacted network: <what> at byte <offset>." and end the
// decoding: the configuration reads nothing more until it is set up again.
// Nothing is ever read outside the block. An unknown format code is
// reported ("init_compact_net_globals: Bad first byte: %d") and selects no
// decoders: the network then has no arcs.
//
// A decoding configuration (COMP_CONF) holds the decoders chosen for one
// network, the fields of the arc just decoded and a table of compact-state
// records, one per state location met. The records are cells of the
// configuration's "Compact states" heap (their addresses stay valid until
// the configuration is set up again or freed) and are numbered 0, 1, ...
// in the order they are made. The table hashes the whole location, so
// finding a record costs O(1) expected and decoding a block is linear in
// its size. The module keeps one configuration of its own (the
// module-level decoders) for the printing of compacted networks
// (net_summary.h).
//
// Allocation failure ends the process ("MAKE_COMP_CONF", "INIT_HEAP",
// "GET_DEST_STATE").
#ifndef VANTLE_CORE_COMPACT_NET_H
#define VANTLE_CORE_COMPACT_NET_H

#include <cstdint>

#include "core/alph.h"
#include "core/heap.h"
#include "core/network.h"
#include "core/vantle_api.h"

// Bits of a compact-state record's flag word; its low byte is a visit mark.
constexpr uint32_t COMPACT_STATE_FINAL = 0x200;       // the state is final
constexpr uint32_t COMPACT_STATE_FAR = 0x100;         // its location is 128 or more
constexpr uint32_t COMPACT_STATE_VISIT_MASK = 0xff;  // visit mark, 0 when made

struct COMPACT_STATE {
  uint32_t location;  // offset of the state's first byte from the block start
  uint32_t flags;     // COMPACT_STATE_* bits and the visit mark
  intptr_t number;    // 0, 1, ... in the order the records were made
};

// A decoder reads one item at *position, checked against the block, and
// moves *position past it: 1, or 0 after a reported corrupt block.
typedef int (*COMPACT_DECODER)(COMP_CONF *conf, uint32_t *position);

struct COMP_CONF {
  const unsigned char *block;           // the byte block
  uint32_t block_size;                  // its length in bytes
  uint32_t start;                       // location of the start state
  uint32_t location;                    // destination of the arc just decoded
  uint32_t state_number;                // the number a state starts with, when read
  COMPACT_DECODER label_decoder;        // header: label index and the two marks
  COMPACT_DECODER destination_decoder;  // destination into location
  COMPACT_DECODER number_reader;        // the number a state starts with, into state_number
  COMPACT_DECODER skip;                 // steps over that number
  int32_t label_count;                  // size of the label table
  int32_t destination_final;            // marks of the arc just decoded
  int32_t last_arc;
  int32_t width;                        // destination bytes: 0 variable, else 1-4 (4 for 99 and 100)
  int32_t path_counts;                  // 1 when every state begins with its path count
  const ALPH *labels;                   // the network's compacted label table
  HEAP *state_heap;                     // "Compact states": the records
  void *state_table;                    // private: location -> record, records in order
  uint32_t label_index;                 // label index of the arc just decoded
  int32_t embedded;                     // 1: the caller's record; 0: made by make_comp_conf
  int32_t format;                       // the format code, -1 when none was selected
  int32_t start_final;                  // the start state is final (NET_START_FINAL)
  int32_t failed;                       // 1 once a corrupt block was reported
};

VANTLE_BEGIN_DECLS

// Readies a configuration: the caller's zeroed (or freed) record, marked
// embedded, or a new one (conf null; embedded 0), with a fresh "Compact
// states" heap (128 records a block) and an empty table. No decoders yet.
VANTLE_API COMP_CONF *make_comp_conf(COMP_CONF *conf);
// Releases the heap and table, and the record when make_comp_conf
// allocated it. Null: nothing.
VANTLE_API void free_comp_conf(COMP_CONF *conf);
// Sets the configuration up for a compacted network: its block, size,
// start, label table, path-count flag and start finality; empties the
// record table; selects the decoders by the block's first byte. 0, or 1
// when the block cannot be decoded (reported: an empty block, a start
// outside it, an unknown code); the network then has no arcs.
VANTLE_API int init_comp_conf_net(COMP_CONF *conf, const NETWORK *net);
// Selects the decoders of a format code: 0, or 1 after "init_compact_net_
// globals: Bad first byte: %d", leaving the decoders unset.
VANTLE_API int init_compact_net_decoders(COMP_CONF *conf, int code);

// The record of the configuration's current location (the destination
// just decoded), made when missing with the destination-final mark of the
// arc just decoded.
VANTLE_API COMPACT_STATE *get_conf_dest_state(COMP_CONF *conf);
// The record of the start location, made when missing (final when the
// network's start is).
VANTLE_API COMPACT_STATE *comp_conf_start_state(COMP_CONF *conf);

// Reading the arcs of the state at *position (a record's location):
// enter_compact_state first steps over the number the state starts with
// (path-indexed networks): 1, or 0 after a corrupt block. Then each
// read_compact_arc decodes the next arc into the configuration (label
// index, marks, location) and moves *position past it: 1 for an arc, 0 at
// the end of the state's arcs (an index at or beyond the label table, the
// block's end, no decoders), -1 once the block was found corrupt.
VANTLE_API int enter_compact_state(COMP_CONF *conf, uint32_t *position);
VANTLE_API int read_compact_arc(COMP_CONF *conf, uint32_t *position);
// The label of the arc just decoded.
VANTLE_API uint32_t compact_arc_label(const COMP_CONF *conf);

// Depth-first visit of every state reachable from the state at location
// (explicit stack): each arc's destination record is found or made, and a
// record not yet visited is marked (visit mark 1) and walked in turn, so
// records are made in the order a recursive walk would make them. The
// location's own record must exist and be marked by the caller. Stops at
// a corrupt block. _ctx walks through the configuration, the other through
// the module-level decoders.
VANTLE_API void walk_compact_net_ctx(uint32_t location, COMP_CONF *conf);
VANTLE_API void walk_compact_net(uint32_t location);

// The module-level decoders: init_compact_net_globals selects them by
// format code (as init_compact_net_decoders); get_dest_state is
// get_conf_dest_state through them; reset_compact_states empties their
// record table and returns the records to their heap.
VANTLE_API int init_compact_net_globals(int code);
VANTLE_API COMPACT_STATE *get_dest_state(void);
VANTLE_API void reset_compact_states(void);

VANTLE_END_DECLS

// Internal to the library (not exported). The module-level configuration,
// readied with its heap and table on first use.
COMP_CONF *compact_module_conf(void);
// The records of a configuration in the order they were made, and how many.
COMPACT_STATE *const *comp_conf_states(const COMP_CONF *conf, uint32_t *count);

#endif
