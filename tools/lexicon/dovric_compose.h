// Intersecting composition of a lexicon with vectorized rule transducers.
#ifndef VANTLE_TOOLS_LEXICON_DOVRIC_COMPOSE_H
#define VANTLE_TOOLS_LEXICON_DOVRIC_COMPOSE_H

struct NETWORK;
struct NV;

// RESULT of composing the lexicon source (its lower side) with the rules
// run in parallel (their upper side): a new minimized network whose arcs
// are sorted by label, or null after an error. The rules must carry one
// label set with destination tables for every state that has arcs (as
// read-rules leaves them); a compacted or vectorized lexicon is refused.
// The lexicon's OTHER arcs are expanded in place to the rule symbols it
// lacks. Progress and warnings go to standard error, sizes to standard
// output; verbose adds the configuration and shared-arc counts.
NETWORK *full_compose_lexicon_fst(NETWORK *source, NV *rules, int verbose);

#endif
