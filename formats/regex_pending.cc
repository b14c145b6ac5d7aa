// Placeholders for the operations that formats/internal/regex_pending.h
// lists: each reports that it is missing and yields the empty network.
#include "formats/internal/regex_pending.h"

#include "core/context.h"
#include "core/errors.h"
#include "core/label_map.h"
#include "core/memory.h"

// Takes ownership of the operands of regex operations and frees them, so a caller must not touch
// them after a call. Replacement rules gather their networks in one record, which passes through
// merging and context steps until replace_rules or free_replacement_record releases it with all it
// holds.
struct REPL_STRUCT {
  NV *nets;
};

namespace {

NETWORK *missing(const char *what) {
  report_error("%s is not available in this build.", what);
  return null_fsm();
}

}  // namespace






NETWORK *restrict_fsm(int, NV *contexts, NETWORK *net) {
  free_nv_and_nets(contexts);
  free_network(net);
  return missing("Restriction");
}

REPL_STRUCT *make_replacement_item(NETWORK *left, NETWORK *right, int) {
  auto *record = static_cast<REPL_STRUCT *>(vantle_malloc(sizeof(REPL_STRUCT), "MAKE_REPL"));
  record->nets = make_nv(0);
  nv_push_back(record->nets, left);
  nv_push_back(record->nets, right);
  return record;
}

REPL_STRUCT *merge_replacement_records(REPL_STRUCT *a, REPL_STRUCT *b) {
  a->nets = nv_append(b->nets, a->nets);
  // Only the shell of b goes, because its networks now belong to a.
  vantle_free(b);
  return a;
}

REPL_STRUCT *add_replacement_contexts(REPL_STRUCT *rules, NV *contexts, int) {
  free_nv_and_nets(contexts);
  return rules;
}

void free_replacement_record(REPL_STRUCT *rules) {
  if (rules == nullptr) return;
  free_nv_and_nets(rules->nets);
  vantle_free(rules);
}

NETWORK *make_insert_clause(NETWORK *prefix, NETWORK *suffix) {
  free_network(prefix);
  free_network(suffix);
  return missing("The insert clause");
}

NETWORK *replace_rules(REPL_STRUCT *rules, uint32_t, int) {
  free_replacement_record(rules);
  return missing("Replacement");
}

uint32_t regex_insert_marker() {
  static uint32_t marker = NO_LABEL;
  // NO_LABEL means not yet interned, so the first call interns the symbol and later calls return
  // the same id.
  if (marker == NO_LABEL) intern_thin_symbol(&marker, "...");
  return marker;
}

// Reports nothing and gives null, not the empty network.
NETWORK *re2n_variable(int32_t) { return nullptr; }
