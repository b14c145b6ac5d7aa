// Network preparation for lookup: compacted networks uncompacted, check
// nets, vectorisation, range maps recoded for the depth-first search and
// the packed copies it walks, input-side sigmas and the tables that turn a
// word into label ids.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "calculus/flag_elimination.h"
#include "calculus/optimize.h"
#include "calculus/range_map.h"
#include "calculus/reverse.h"
#include "calculus/vectorize.h"
#include "core/alph.h"
#include "core/apply_tables.h"
#include "core/compact_net.h"
#include "core/containers.h"
#include "core/context.h"
#include "core/copy.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/flags.h"
#include "core/id_vect.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/parse_table.h"
#include "core/traversal.h"
#include "lib/lookup/breadth/lookup_breadth_first.h"
#include "lib/lookup/lookup_engine.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_prepare.h"
#include "lib/lookup/narrow/lookup_narrow.h"

NV *LEXNETS;
NVV *STRATEGIES;
NV *LOOKUP_CHECK_NETS;
int LOOKUP_ALGORITHM;
PARSE_TABLE *LOOKUP_PARSE_TABLE;
ALPH *LOOKUP_ID_TABLE;
char *LOOKUP_INPUT_WORD;
LOOKUP_ID *LOOKUP_ID_SEQUENCE;
int32_t LOOKUP_ID_SEQUENCE_SIZE;
int64_t *SUCCESS_COUNT;
NET_LOWER_SIGMA *LOWER_SIGMAS_LEXNETS;

namespace {

// The parse table made for a word with bytes the id table cannot read
// (UTF-8 mode, bytes 128-255), built on first need; unknown characters
// become new symbols there.
constinit PARSE_TABLE *fallback_parse_table = nullptr;
// Whether every symbol the fallback table was made with is one
// character: the id table's ids before a byte it reads as EPSILON are then
// those the table gives.
constinit bool fallback_of_characters = false;
// The side of the input conversion's parse tables (the fallback's too).
constinit int conversion_side = 1;

// The symbol of each byte that is a whole symbol of LOOKUP_PARSE_TABLE and
// starts no longer one (NO_LABEL for the others, '0' and '%'), made for
// the table `byte_ids_of` as it was: a symbol the parser enters, and any
// new table, makes it again.
constinit uint32_t byte_ids[256] = {};
constinit const PARSE_TABLE *byte_ids_of = nullptr;
// Per character of two bytes in UTF-8 (lead byte 0xc0-0xdf, then
// 0x80-0xbf), at ((lead & 0x1f) << 6) | (second & 0x3f): the symbol of
// LOOKUP_PARSE_TABLE that its two bytes are and that starts no longer one
// (NO_LABEL for the others); made with byte_ids, for the table
// `pair_ids_of` as it was.
constexpr size_t kPairs = 32 * 64;
constinit uint32_t pair_ids[kPairs] = {};
constinit const PARSE_TABLE *pair_ids_of = nullptr;
// Counts the changes of the tables above made for LOOKUP_PARSE_TABLE and
// of LOOKUP_ID_TABLE: of the tables lookup_byte_ids hands out.
constinit uint64_t byte_ids_generation = 1;

// The group of networks vectorized with net: itself and the networks its
// insert flags name.
VECTOR *vector_group(NETWORK *net) {
  VECTOR *group = make_vector(10);
  push_to_vector(group, net);
  if (net->labels != nullptr) group = collect_inserted_nets(net->labels, group);
  return group;
}

// Whether vectorizing keeps every state the start reaches and its arcs:
// the network has no *ALTCHAIN* arcs, whose continuations the tables would
// fold into the states before them, and is deterministic without EPSILON
// arcs, claimed so (then it is not made deterministic again) or in fact
// (then making it deterministic gives it back as it was).
bool vectorized_as_it_is(NETWORK *net) {
  if ((net->flags & NET_OPTIMIZED) || altchain_arcs_p(net)) return false;
  if ((net->flags & NET_DETERMINISTIC) && (net->flags & NET_EPSILON_FREE)) return true;
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    if (label_in_arcs_p(state, EPSILON) || !distinct_arc_labels_p(net, state->arcs)) return false;
  }
  return true;
}

// Why the group of networks vectorized with net keeps its arc lists, or
// null: a group holding **VECTOR_EPSILON** would get the dense form, which
// the searches cannot read; a network with a cycle of arcs that read
// nothing on a side read as input would have the states such a cycle
// passes through moved (made deterministic, or chains folded), and the
// searches go round a cycle as far as its states allow, so they would
// find other results.
const char *arc_lists_kept(NETWORK *net, int side) {
  VECTOR *group = vector_group(net);
  const char *why = nullptr;
  if (vector_epsilon_in_nv_p(group) != 0) why = "network with **VECTOR_EPSILON** in its sigma: not vectorized\n";
  for (int32_t i = 0; why == nullptr && i < group->count; i++) {
    auto *member = static_cast<NETWORK *>(group->items[i]);
    if (member == nullptr || (member->flags & (NET_COMPACTED | NET_HAS_ARC_VECTORS))) continue;
    const bool cycle =
        (side != LOWER && !linearbounded_p(UPPER, member)) || (side != UPPER && !linearbounded_p(LOWER, member));
    if (cycle && !vectorized_as_it_is(member)) why = "network with a cycle of arcs that read nothing: not vectorized\n";
  }
  free_vector(group);
  return why;
}

}  // namespace

int vectorize_for_search(NETWORK *net, int32_t threshold, int side) {
  if (net == nullptr) return 0;
  const char *why = arc_lists_kept(net, side);
  if (why == nullptr) return vectorize_dense_states_of_net(net, threshold);
  if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_COMMENTS) work_message("%s", why);
  return 0;
}

// Gives a compacted network its states and arcs back (the states the start
// reaches, each state's arcs in the block's order) and drops the block. The network's claims hold as
// before, except those about the state list and the block. A corrupt block
// (reported by the decoder) leaves what was decoded before it, with the
// claims it may break withdrawn.
void uncompact_network(NETWORK *net) {
  if (net == nullptr || !(net->flags & NET_COMPACTED)) return;
  struct Decoded {
    uint32_t from;
    uint32_t label;
    uint32_t to;
  };
  COMP_CONF conf{};
  make_comp_conf(&conf);
  vantle::PodArray<COMPACT_STATE *> records("UNCOMPACT");
  vantle::PodArray<Decoded> arcs("UNCOMPACT");
  bool failed = init_comp_conf_net(&conf, net) != 0;
  COMPACT_STATE *start = comp_conf_start_state(&conf);
  records.push(start);
  for (size_t k = 0; !failed && k < records.size(); k++) {
    uint32_t position = records[k]->location;
    if (!enter_compact_state(&conf, &position)) {
      failed = true;
      break;
    }
    while (true) {
      const int read = read_compact_arc(&conf, &position);
      if (read < 0) failed = true;
      if (read <= 0) break;
      COMPACT_STATE *destination = get_conf_dest_state(&conf);
      if (static_cast<size_t>(destination->number) == records.size()) records.push(destination);
      arcs.push({static_cast<uint32_t>(k), compact_arc_label(&conf), static_cast<uint32_t>(destination->number)});
      if (conf.last_arc) break;
    }
  }
  // The block shares its word with the state list.
  unsigned char *block = net->compacted_block;
  net->compacted_block = nullptr;
  net->states = nullptr;
  const NET_FLAGS claims = net->flags;
  net->num_states = 0;
  net->num_arcs = 0;
  vantle::PodArray<STATE *> states("UNCOMPACT");
  states.resize(records.size());
  for (size_t k = records.size(); k-- > 0;) {
    states[k] = make_state(nullptr, net);
    if (records[k]->flags & COMPACT_STATE_FINAL) states[k]->flags |= STATE_FINAL;
  }
  net->start = states[0];
  for (size_t i = arcs.size(); i-- > 0;) {
    const Decoded &arc = arcs[i];
    STATE *from = states[arc.from];
    push_arc(make_arc(arc.label, states[arc.to], net), from);
    if (from->arcs->next != nullptr || arc.label == EPSILON) from->flags &= ~STATE_DETERMINISTIC;
  }
  free_comp_conf(&conf);
  vantle_free(block);
  net->compacted_size = 0;
  net->compacted_start = 0;
  free_alph(net->compacted_labels);
  net->compacted_labels = nullptr;
  const NET_FLAGS gone = NET_COMPACTED | NET_START_FINAL | NET_PATH_INDEXED | NET_SORTED_STATES;
  net->flags = failed ? net->flags & ~(gone | NET_MINIMIZED | NET_PRUNED | NET_COMPLETED) : claims & ~gone;
}

namespace {

bool flag_label_p(uint32_t id) {
  return LABEL_MAP != nullptr && id < LABEL_MAP->count && LABEL_MAP->items[id]->flag != nullptr;
}

// The length in output bytes of a symbol's name; 0 for the specials.
int symbol_length(uint32_t id) {
  if (id == EPSILON || id == ALTCHAIN_SYMBOL || id == OTHER || LABEL_MAP == nullptr || id >= LABEL_MAP->count)
    return 0;
  const LABEL *label = LABEL_MAP->items[id];
  if (label->arity != 1 || label->name == nullptr) return 0;
  return static_cast<int>(fat_strlen(label->name));
}

}  // namespace

void uncompact_lexnets(void) {
  for (int32_t i = 0; LEXNETS != nullptr && i < LEXNETS->len; i++) uncompact_network(LEXNETS->nets[i]);
}

void CHK_make_all_check_nets(void) {
  if (LEXNETS == nullptr) return;
  uncompact_lexnets();
  if (LOOKUP_CHECK_NETS == nullptr) LOOKUP_CHECK_NETS = make_nv(LEXNETS->len);
  for (int32_t i = 0; i < LEXNETS->len; i++) {
    NETWORK *net = LEXNETS->nets[i];
    if (net == nullptr || LOOKUP_CHECK_NETS->nets[i] != nullptr) continue;
    if (static_cast<uint32_t>(net->num_states) < static_cast<uint32_t>(LOOKUP_FLAGS.check_net_states)) continue;
    LOOKUP_CHECK_NETS->nets[i] = lookup_engine_settings().input_side ? lower_fsm(net, 1, 1) : upper_fsm(net, 1, 1);
    if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_COMMENTS) work_message("transducer %d: check_net made\n", i);
  }
}

void set_lookup_input_side(int side) {
  side = side ? 1 : 0;
  if (side == lookup_engine_settings().input_side) return;
  lookup_detail::engine_settings.input_side = side;
  // Check nets accept the input side: those made for the other side are
  // made again, vectorized as they were.
  for (int32_t i = 0; LOOKUP_CHECK_NETS != nullptr && LEXNETS != nullptr && i < LOOKUP_CHECK_NETS->len; i++) {
    NETWORK *old = LOOKUP_CHECK_NETS->nets[i];
    if (old == nullptr || i >= LEXNETS->len || LEXNETS->nets[i] == nullptr) continue;
    const bool vectorized = (old->flags & NET_HAS_ARC_VECTORS) != 0;
    free_network(old);
    NETWORK *net = LEXNETS->nets[i];
    NETWORK *check = side ? lower_fsm(net, 1, 1) : upper_fsm(net, 1, 1);
    if (vectorized) vectorize_for_search(check, LOOKUP_FLAGS.vectorize_arcs, side);
    LOOKUP_CHECK_NETS->nets[i] = check;
  }
  if (LOWER_SIGMAS_LEXNETS != nullptr) make_lower_sigmas_all_networks();
}

void CHK_free_all_check_nets(void) {
  free_nv_and_nets(LOOKUP_CHECK_NETS);
  LOOKUP_CHECK_NETS = nullptr;
}

void vectorize_all_networks(void) {
  if (LEXNETS == nullptr) return;
  uncompact_lexnets();
  for (int32_t i = 0; i < LEXNETS->len; i++) {
    // Either side: a client of the library chooses the input side after
    // the networks are vectorized.
    if (!network_stateless_p(LEXNETS->nets[i])) vectorize_for_search(LEXNETS->nets[i], LOOKUP_FLAGS.vectorize_arcs, 2);
    if (LOOKUP_CHECK_NETS != nullptr && i < LOOKUP_CHECK_NETS->len)
      vectorize_for_search(LOOKUP_CHECK_NETS->nets[i], LOOKUP_FLAGS.vectorize_arcs, 2);
  }
}

void recode_eps_range_map(NETWORK *net, int side) {
  if (net == nullptr || !(net->flags & NET_HAS_ARC_VECTORS)) return;
  RANGE_MAP *map = side ? net->lower_range_map : net->upper_range_map;
  if (map == nullptr || map->size <= static_cast<int32_t>(EPSILON))
    error_message("range map cannot be recoded. WARN THE PROGRAMMER !!!");
  update_match_tables();
  const uint32_t *match = side ? LABEL_MAP->lower_match : LABEL_MAP->upper_match;
  ALPH *labels = net->labels;
  int32_t found = 0;
  auto reads_nothing = [&](uint32_t label) {
    const uint32_t in = label < LABEL_MAP->matched ? match[label] : label;
    return in == EPSILON || in == ALTCHAIN_SYMBOL || flag_label_p(in);
  };
  if (labels != nullptr && labels->type == ALPH_LABEL_FORM)
    for (int32_t j = 0; j < labels->len; j++) found += reads_nothing(labels->items[j]) ? 1 : 0;
  // The map keeps every range in one store: a new store with the EPSILON
  // range replaced, the other ranges moved over.
  int64_t total = found;
  for (int32_t s = 0; s < map->size; s++)
    if (s != static_cast<int32_t>(EPSILON)) total += map->ranges[s].count;
  auto *store = static_cast<uint32_t *>(vantle_malloc(static_cast<size_t>(total + 1) * sizeof(uint32_t), "SET_RANGE"));
  int64_t at = 0;
  for (int32_t s = 0; s < map->size; s++) {
    RANGE &range = map->ranges[s];
    uint32_t *start = store + at;
    if (s == static_cast<int32_t>(EPSILON)) {
      int32_t n = 0;
      if (labels != nullptr && labels->type == ALPH_LABEL_FORM)
        for (int32_t j = 0; j < labels->len; j++)
          if (reads_nothing(labels->items[j])) start[n++] = labels->items[j];
      range.symbol = static_cast<int32_t>(EPSILON);
      range.count = n;
    } else if (range.count > 0) {
      memcpy(start, range.labels, static_cast<size_t>(range.count) * sizeof(uint32_t));
    }
    range.labels = range.count > 0 ? start : nullptr;
    at += range.count;
  }
  vantle_free(map->store);
  map->store = store;
}

void make_range_map_for_every_net(void) {
  update_match_tables();
  if (LEXNETS == nullptr) return;
  uncompact_lexnets();
  for (int32_t i = 0; i < LEXNETS->len; i++) {
    NETWORK *net = LEXNETS->nets[i];
    if (net == nullptr || network_stateless_p(net)) continue;
    make_range_map(net, lookup_engine_settings().input_side);
    // The search keeps its marks in the client words.
    if (!(net->flags & NET_COMPACTED)) {
      for (STATE *state = net->states; state != nullptr; state = state->next)
        if (state->client != nullptr) state->client = nullptr;  // a clear word is not written
      net->flags &= ~NET_PATH_INDEXED;
    }
  }
  if (LOOKUP_ALGORITHM == LOOKUP_DEPTH_FIRST) {
    for (int32_t i = 0; i < LEXNETS->len; i++) recode_eps_range_map(LEXNETS->nets[i], lookup_engine_settings().input_side);
    make_packed_networks();
  }
}

void make_lower_sigmas_all_networks(void) {
  free_lower_sigma_table();
  if (LEXNETS == nullptr) return;
  LOWER_SIGMAS_LEXNETS = static_cast<NET_LOWER_SIGMA *>(
      vantle_calloc(static_cast<size_t>(LEXNETS->len > 0 ? LEXNETS->len : 1), sizeof(NET_LOWER_SIGMA), "LOWER_SIGMAS"));
  for (int32_t i = 0; i < LEXNETS->len; i++) {
    NETWORK *net = LEXNETS->nets[i];
    if (net == nullptr) continue;
    ALPH *lower = side_sigma(net, lookup_engine_settings().input_side);
    if (lower != nullptr && sigma_member(lower, OTHER)) {
      free_alph(lower);
      lower = net->sigma;
    }
    LOWER_SIGMAS_LEXNETS[i] = {lower, net};
  }
}

void free_lower_sigma_table(void) {
  if (LOWER_SIGMAS_LEXNETS == nullptr) return;
  for (int32_t i = 0; LEXNETS != nullptr && i < LEXNETS->len; i++) {
    NET_LOWER_SIGMA &entry = LOWER_SIGMAS_LEXNETS[i];
    if (entry.sigma != nullptr && (entry.net == nullptr || entry.sigma != entry.net->sigma)) free_alph(entry.sigma);
  }
  vantle_free(LOWER_SIGMAS_LEXNETS);
  LOWER_SIGMAS_LEXNETS = nullptr;
}

int longest_symbol_length(const ALPH *labels, int side) {
  if (labels == nullptr) return 0;
  int longest = 0;
  auto consider = [&](uint32_t label) {
    const uint32_t upper = upper_id(label), lower = lower_id(label);
    int length = 0;
    if (side == 0)
      length = symbol_length(upper);
    else if (side == 1)
      length = symbol_length(lower);
    else
      length = std::max(symbol_length(upper), symbol_length(lower));
    longest = std::max(longest, length);
  };
  if (labels->type == ALPH_LABEL_FORM) {
    for (int32_t i = 0; i < labels->len; i++) consider(labels->items[i]);
  } else {
    for (int32_t i = 0; i < labels->len; i++)
      if (labels->items[i]) consider(static_cast<uint32_t>(i));
  }
  return longest;
}

ALPH *make_common_label_alph(NV *nets) {
  int64_t total = 0;
  for (int32_t i = 0; i < nets->len; i++) {
    NETWORK *net = nets->nets[i];
    if (net == nullptr || net->labels == nullptr) continue;
    if (net->labels->type != ALPH_LABEL_FORM) binary_to_label(net->labels);
    total += net->labels->len;
  }
  ALPH *common = make_alph(ALPH_LABEL_FORM, static_cast<int32_t>(total));
  if (common == nullptr) not_enough_memory("MAKE_ALPH");
  int32_t at = 0;
  for (int32_t i = 0; i < nets->len; i++) {
    NETWORK *net = nets->nets[i];
    if (net == nullptr || net->labels == nullptr) continue;
    for (int32_t j = 0; j < net->labels->len; j++) {
      const uint32_t label = net->labels->items[j];
      bool keep = true;
      if (flag_label_p(label)) {
        const int32_t action = LABEL_MAP->items[label]->flag->action;
        keep = !(action == FLAG_CLEAR || action == FLAG_POSITIVE_SET || action == FLAG_NEGATIVE_SET ||
                 action == FLAG_UNIFY || action == FLAG_DISALLOW || action == FLAG_REQUIRE ||
                 action == FLAG_SET_TO_ATTR || action == FLAG_EQUAL_ATTR || action == FLAG_FAIL);
        flag_action_kind(LABEL_MAP->items[label]->flag);  // reports an unknown action
      }
      common->items[at++] = keep ? label : EPSILON;
    }
  }
  return label_to_binary(common);
}

namespace {

int parse_table_side(int i_side) {
  if (!(LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_MULTICHAR)) return lookup_engine_settings().input_side;
  switch (LOOKUP_FLAGS.multichar_side) {
    case 'b':
      return 2;
    case 'i':
      return i_side ? 1 : 0;
    case 'l':
      return 1;
    case 'u':
      return 0;
    default:
      error_message("in LOOKUP_FLAGS:\nwrong side '%c' for multi-character symbols specified",
                    LOOKUP_FLAGS.multichar_side);
  }
}

PARSE_TABLE *build_parse_table(int side) {
  ALPH *common = make_common_label_alph(LEXNETS);
  update_match_tables();
  PARSE_TABLE *table = create_parse_table(nullptr, common, side);
  free_alph(common);
  return table;
}

}  // namespace

namespace {

// The length of the longest symbol of the networks on the side.
int longest_symbol_of_networks(int side) {
  int longest = 0;
  for (int32_t i = 0; LEXNETS != nullptr && i < LEXNETS->len; i++)
    if (LEXNETS->nets[i] != nullptr) longest = std::max(longest, longest_symbol_length(LEXNETS->nets[i]->labels, side));
  return longest;
}

}  // namespace

PARSE_TABLE *make_multichar_parse_table(int side) {
  if (LEXNETS == nullptr || LEXNETS->len == 0) return nullptr;
  if (longest_symbol_of_networks(side) <= 1) return nullptr;
  return build_parse_table(side);
}

void make_id_vector_or_parse_table(void) { make_id_vector_or_parse_table(lookup_engine_settings().input_side); }

void make_id_vector_or_parse_table(int i_side) {
  byte_ids_of = nullptr;
  free_parse_table(LOOKUP_PARSE_TABLE);
  LOOKUP_PARSE_TABLE = nullptr;
  const int side = parse_table_side(i_side);
  if (side != conversion_side) {
    free_parse_table(fallback_parse_table);
    fallback_parse_table = nullptr;
    conversion_side = side;
  }
#ifdef LOOKUP_LIBRARY_FORM
  // The library tries a parse table only under flag m.
  if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_MULTICHAR) LOOKUP_PARSE_TABLE = make_multichar_parse_table(side);
#else
  LOOKUP_PARSE_TABLE = make_multichar_parse_table(side);
#endif
  if (LOOKUP_PARSE_TABLE != nullptr) {
    LOOKUP_FLAGS.flag_bits |= LOOKUP_FLAG_MULTICHAR;
  } else {
    free_alph(LOOKUP_ID_TABLE);
    LOOKUP_ID_TABLE = make_id_vect();
    byte_ids_generation++;
    LOOKUP_FLAGS.flag_bits &= ~LOOKUP_FLAG_MULTICHAR;
  }
}

namespace {

// The word's symbols by longest match in the table, as apply reads a
// string: every byte literal ('0' and '%' too), an unknown character a
// new symbol. Goes on with a conversion that has put n ids into ids and
// reached word. The byte ids are made again only when a symbol is
// entered: a byte that no symbol begins and that is no character enters
// none.
int convert_by_longest_match(const char *word, LOOKUP_ID *ids, PARSE_TABLE *table, int32_t n = 0) {
  if (table == nullptr) {  // reported as the parser reports it
    uint32_t id = NO_LABEL;
    const char *end = word;
    const int status = parse_next_symbol(&end, word, table, &id);
    ids[0] = LOOKUP_ID_END;
    return status;
  }
  const int32_t room = LOOKUP_FLAGS.input_buffer_size;
  for (const char *at = word; *at != 0;) {
    uint32_t id = NO_LABEL;
    const char *end = at;
    int entered = 0;
    const int status = parse_next_symbol_entering(&end, at, table, &id, &entered);
    if (entered) byte_ids_of = nullptr;
    if (status != 0 || end == at) {
      ids[0] = LOOKUP_ID_END;
      return status != 0 ? status : 1;
    }
    if (n >= room || id >= LOOKUP_ID_END) {  // too long, or a new symbol past the ids
      ids[0] = LOOKUP_ID_END;
      return 1;
    }
    ids[n++] = static_cast<LOOKUP_ID>(id);
    at = end;
  }
  ids[n] = LOOKUP_ID_END;
  return 0;
}

int walk_longest_matches(const char *word, LOOKUP_ID *ids, PARSE_TABLE *table, int32_t n = 0);

// A word with a byte that the id table reads as EPSILON (a character of
// several bytes, as a rule): through the fallback table, from that byte,
// at, with the n ids before it, when the table holds symbols of one
// character; else from the start.
int convert_with_fallback(const char *word, LOOKUP_ID *ids, const char *at, int32_t n) {
  if (fallback_parse_table == nullptr) {
    fallback_parse_table = build_parse_table(conversion_side);
    fallback_of_characters = longest_symbol_of_networks(conversion_side) <= 1;
  }
  if (fallback_parse_table == nullptr || fallback_parse_table->root == nullptr)
    return convert_by_longest_match(word, ids, fallback_parse_table);
  if (!fallback_of_characters) return walk_longest_matches(word, ids, fallback_parse_table);
  return walk_longest_matches(at, ids, fallback_parse_table, n);
}

}  // namespace

namespace {

void make_byte_ids(const PARSE_TABLE *table) {
  for (int b = 0; b < 256; b++) {
    const CH_NODE *node = table->root->nodes[b];
    const bool whole = b != 0 && node != nullptr && node->child_count == 0 && node->id < LOOKUP_ID_END;
    byte_ids[b] = whole ? node->id : NO_LABEL;
  }
  byte_ids_of = table;
  pair_ids_of = nullptr;
  // Those of the fallback table are not handed out (lookup_byte_ids).
  if (table == LOOKUP_PARSE_TABLE) byte_ids_generation++;
}

// The table's longest matches, walked here while every symbol is known;
// at a symbol that is not, or when the buffer is full, the table's reader
// goes on from where the walk is (it also enters the new symbols). A '0'
// is the symbol 0 and a '%' the symbol %, as apply reads a string. Goes on
// with a conversion that has put n ids into ids and reached word.
int walk_longest_matches(const char *word, LOOKUP_ID *ids, PARSE_TABLE *table, int32_t n) {
  if (byte_ids_of != table) make_byte_ids(table);
  const int32_t room = LOOKUP_FLAGS.input_buffer_size;
  const auto *p = reinterpret_cast<const unsigned char *>(word);
  while (*p != 0) {
    if (n >= room) return convert_by_longest_match(reinterpret_cast<const char *>(p), ids, table, n);
    const uint32_t whole = byte_ids[*p];
    if (whole != NO_LABEL) {
      ids[n++] = static_cast<LOOKUP_ID>(whole);
      p++;
      continue;
    }
    const CH_NODE *node = table->root->nodes[*p];
    uint32_t best = NO_LABEL;
    const unsigned char *end = p;
    for (const unsigned char *q = p; node != nullptr;) {
      q++;
      if (node->id != NO_LABEL) {
        best = node->id;
        end = q;
      }
      if (*q == 0 || node->child_count == 0) break;
      node = parse_table_child(node, *q);
    }
    if (best == NO_LABEL || best >= LOOKUP_ID_END)
      return convert_by_longest_match(reinterpret_cast<const char *>(p), ids, table, n);
    ids[n++] = static_cast<LOOKUP_ID>(best);
    p = end;
  }
  ids[n] = LOOKUP_ID_END;
  return 0;
}

}  // namespace

int convert_string_with_parse_table(const char *word, LOOKUP_ID *ids) {
  PARSE_TABLE *table = LOOKUP_PARSE_TABLE;
  if (table == nullptr || table->root == nullptr) return convert_by_longest_match(word, ids, table);
  return walk_longest_matches(word, ids, table);
}

namespace {

void make_pair_ids(const PARSE_TABLE *table) {
  for (uint32_t lead = 0; lead < 32; lead++) {
    const CH_NODE *first = table->root->nodes[0xc0 + lead];
    for (uint32_t second = 0; second < 64; second++) {
      const CH_NODE *node = first != nullptr ? parse_table_child(first, static_cast<unsigned char>(0x80 + second)) : nullptr;
      const bool whole = node != nullptr && node->child_count == 0 && node->id != NO_LABEL && node->id < LOOKUP_ID_END;
      pair_ids[(lead << 6) | second] = whole ? node->id : NO_LABEL;
    }
  }
  pair_ids_of = table;
  byte_ids_generation++;
}

}  // namespace

const LookupByteIds *lookup_byte_ids(void) {
  static LookupByteIds tables = {};
  if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_MULTICHAR) {
    const PARSE_TABLE *table = LOOKUP_PARSE_TABLE;
    // Both made for this table: the tables as last given.
    if (pair_ids_of == table && byte_ids_of == table && table != nullptr) return &tables;
    if (table == nullptr || table->root == nullptr) return nullptr;
    if (byte_ids_of != table) make_byte_ids(table);
    make_pair_ids(table);
    tables = {byte_ids, pair_ids, NO_LABEL, byte_ids_generation};
    return &tables;
  }
  pair_ids_of = nullptr;  // the tables above are for the case above alone
  if (LOOKUP_ID_TABLE == nullptr || LOOKUP_ID_TABLE->len < 256) return nullptr;
  tables = {LOOKUP_ID_TABLE->items, nullptr, EPSILON, byte_ids_generation};
  return &tables;
}

int convert_string_to_id_seq(const char *word, LOOKUP_ID *ids) {
  if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_MULTICHAR) return convert_string_with_parse_table(word, ids);
  const int32_t room = LOOKUP_FLAGS.input_buffer_size;
  int32_t n = 0;
  for (const unsigned char *at = reinterpret_cast<const unsigned char *>(word); *at != 0; at++) {
    const uint32_t id = LOOKUP_ID_TABLE->items[*at];
    if (id == EPSILON) return convert_with_fallback(word, ids, reinterpret_cast<const char *>(at), n);
    if (n >= room) {
      ids[0] = LOOKUP_ID_END;
      return 1;
    }
    ids[n++] = static_cast<LOOKUP_ID>(id);
  }
  ids[n] = LOOKUP_ID_END;
  return 0;
}

void alloc_lookup_buffers(void) {
  // Sizes in 64 bits; the search indexes the id buffer with 32-bit
  // positions, so a buffer of more ids is refused like one that cannot be
  // had.
  const int64_t size = LOOKUP_FLAGS.input_buffer_size;
  if (size < 1)
    error_message("in LOOKUP_FLAGS: the input buffer size (flag I) must be at least 1, not %lli",
                  static_cast<long long>(size));
  const int64_t nets = LEXNETS != nullptr ? LEXNETS->len : 1;
  const int64_t ids = (size + 1) * (nets + 1);
  if (ids > INT32_MAX)
    error_message("in LOOKUP_FLAGS: the input buffer size %lli with %lli networks needs %lli ids of buffer, more "
                  "than can be had",
                  static_cast<long long>(size), static_cast<long long>(nets), static_cast<long long>(ids));
  vantle_free(LOOKUP_INPUT_WORD);
  vantle_free(LOOKUP_ID_SEQUENCE);
  LOOKUP_ID_SEQUENCE_SIZE = 0;
  // Buffers that cannot be had are refused like a wrong size (vantle_free
  // releases them).
  LOOKUP_INPUT_WORD = static_cast<char *>(calloc(static_cast<size_t>(size) + 1, 1));
  LOOKUP_ID_SEQUENCE = static_cast<LOOKUP_ID *>(calloc(static_cast<size_t>(ids + kLookupIdSlack), sizeof(LOOKUP_ID)));
  if (LOOKUP_INPUT_WORD == nullptr || LOOKUP_ID_SEQUENCE == nullptr) {
    vantle_free(LOOKUP_INPUT_WORD);
    vantle_free(LOOKUP_ID_SEQUENCE);
    LOOKUP_INPUT_WORD = nullptr;
    LOOKUP_ID_SEQUENCE = nullptr;
    error_message("in LOOKUP_FLAGS: the buffers of the input buffer size %lli with %lli networks cannot be had",
                  static_cast<long long>(size), static_cast<long long>(nets));
  }
  LOOKUP_ID_SEQUENCE_SIZE = static_cast<int32_t>(ids);
}

bool grow_id_sequence(int64_t position) {
  if (LOOKUP_ID_SEQUENCE == nullptr || position < 0 || position >= INT32_MAX) return false;
  if (position < LOOKUP_ID_SEQUENCE_SIZE) return true;
  int64_t size = static_cast<int64_t>(LOOKUP_ID_SEQUENCE_SIZE) * 2;
  if (size <= position) size = position + 1;
  if (size > INT32_MAX) size = INT32_MAX;
  LOOKUP_ID_SEQUENCE = static_cast<LOOKUP_ID *>(vantle_realloc(
      LOOKUP_ID_SEQUENCE, static_cast<size_t>(size + kLookupIdSlack) * sizeof(LOOKUP_ID), "LOOKUP_ID_SEQUENCE"));
  // The result writer reads ids sixteen at a time from any place of the
  // sequence: the grown part and the slack past it are defined, as the
  // first allocation's are.
  memset(LOOKUP_ID_SEQUENCE + LOOKUP_ID_SEQUENCE_SIZE, 0,
         static_cast<size_t>(size + kLookupIdSlack - LOOKUP_ID_SEQUENCE_SIZE) * sizeof(LOOKUP_ID));
  LOOKUP_ID_SEQUENCE_SIZE = static_cast<int32_t>(size);
  return true;
}

void alloc_success_count(void) {
  vantle_free(SUCCESS_COUNT);
  const int32_t n = STRATEGIES != nullptr && STRATEGIES->len > 0 ? STRATEGIES->len : 1;
  SUCCESS_COUNT = static_cast<int64_t *>(vantle_calloc(static_cast<size_t>(n), sizeof(int64_t), "SUCCESS_COUNT"));
}

void free_lookup_engine(void) {
  free_lower_sigma_table();
  CHK_free_all_check_nets();
  byte_ids_of = nullptr;
  free_parse_table(LOOKUP_PARSE_TABLE);
  LOOKUP_PARSE_TABLE = nullptr;
  free_parse_table(fallback_parse_table);
  fallback_parse_table = nullptr;
  conversion_side = 1;
  lookup_detail::engine_settings.input_side = 1;
  free_alph(LOOKUP_ID_TABLE);
  LOOKUP_ID_TABLE = nullptr;
  vantle_free(LOOKUP_INPUT_WORD);
  LOOKUP_INPUT_WORD = nullptr;
  vantle_free(LOOKUP_ID_SEQUENCE);
  LOOKUP_ID_SEQUENCE = nullptr;
  LOOKUP_ID_SEQUENCE_SIZE = 0;
  vantle_free(SUCCESS_COUNT);
  SUCCESS_COUNT = nullptr;
  free_depth_first_state();
  free_alt_alg_memory();
  free_strats_control();
  LOOKUP_alt_alg_result_fn = nullptr;
}
