// The rule parser's work state and its list of label ids.
#include "lib/twolevel/grammar_parser_state.h"

#include "core/support.h"
#include "lib/twolevel/rule_records.h"

// Keeps what the rule parser has gathered so far of the rule, chain or where clause it is reading,
// together with a growable list of label ids. The list is reset, filled one id at a time, then
// read in place or made into an alphabet.
RE_CELL *current_center = nullptr;
CONTEXT *context_head = nullptr;
CONTEXT *context_tail = nullptr;
RE_CELL *list_head = nullptr;
RE_CELL *list_tail = nullptr;
RE_CELL *where_variables = nullptr;
int32_t where_mode = MODE_FREELY;
int32_t grammar_error_count = 0;
int32_t grammar_parse_failed = 0;

namespace {

vantle::PodArray<uint32_t> label_vector{"ADD_LABEL_VECTOR"};

}  // namespace

void reset_label_vector(void) { label_vector.clear(); }

void add_to_label_vector(uint32_t id) { label_vector.push(id); }

int32_t label_vector_count(void) { return static_cast<int32_t>(label_vector.size()); }

// Read the ids before adding more: a push may move the array.
const uint32_t *label_vector_ids(void) { return label_vector.data(); }

ALPH *label_vector_alph(void) { return lab_vector_to_alph(label_vector.data(), label_vector_count()); }

void free_label_vector(void) { label_vector.release(); }
