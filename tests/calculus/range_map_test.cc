// Range maps and match tables: the cases of OTHER, list flags and labels
// met twice, match-table filing of flags, networks named by insert flags,
// and random networks against a test of every label for every symbol.
#include "calculus/range_map.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calculus/flag_elimination.h"
#include "calculus/labelset.h"
#include "core/alph.h"
#include "core/containers.h"
#include "core/context.h"
#include "core/flags.h"
#include "core/memory.h"
#include "core/network.h"
#include "core/vector_state.h"
#include "formats/definitions.h"
#include "tests/calculus/oracle.h"
#include "tests/core/label_test_util.h"

namespace {

using oracle::NetPtr;
using text_test::errors_seen;
using Ids = std::vector<uint32_t>;

// Lists and network definitions outlive the networks of a test, so this fixture removes them after
// each one; otherwise a name defined in one test would still resolve in the next.
class RangeMapTest : public label_test::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    fsm_settings.verbose = 0;
  }
  void TearDown() override {
    // Definitions are process-wide: every test leaves none.
    for (uint32_t id = 0; id < LABEL_MAP->count; id++) free_network(remove_net_definition(id));
    undefine_all_lists();
    // Last, because the clean-up above still walks LABEL_MAP by symbol id.
    LabelTest::TearDown();
  }
  // Defines a list under the given name and returns the name's symbol. label_form selects how the
  // alphabet stores its members, so that both representations can be tested.
  static uint32_t List(const char *name, const Ids &members, bool label_form = false) {
    ALPH *alph = make_alph(label_form ? ALPH_LABEL_FORM : ALPH_BINARY_FORM, 0);
    for (uint32_t id : members) sigma_add_to(id, alph);
    const uint32_t symbol = Sym(name);
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so cannot
    // be used in a function that returns one.
    EXPECT_EQ(define_list(symbol, alph, 1), 0);
    return symbol;
  }
};

// A start state with one arc per label (in that order) to a final state,
// its busy state vectorized: the network's labels are the given ones.
NETWORK *Vectorized(const Ids &labels) {
  // Vectorizes the start state by hand, in a fixed order: add all arcs, record the labels and
  // their inverse map, build the vector, free the arcs, then set the flags. An arc added after the
  // labels are copied would be missing from the vectorized labels.
  NETWORK *net = null_fsm();
  STATE *end = add_state_to_net(net);
  end->flags |= STATE_FINAL;
  for (uint32_t label : labels) add_arc_to_state(net, net->start, label, end);
  net->vectorized_labels = copy_alphabet(net->labels);
  net->vectorized_label_count = net->labels->len;
  net->compacted_labels = alph_inverse_map(net->labels);
  // The client fields are cleared first because make_vector_state hands its result back through
  // the start state's client.
  for (STATE *state = net->states; state != nullptr; state = state->next) state->client = nullptr;
  make_vector_state(net->start, net, net->compacted_labels, net->vectorized_label_count);
  // The arcs may go only now, after the vector has been built from them.
  free_state_arcs(net->start, net);
  // Moves the vector from its temporary place in client to the field where a vectorized state
  // keeps it.
  net->start->vector = static_cast<ARC_VECTOR *>(net->start->client);
  net->start->client = nullptr;
  net->start->flags |= STATE_VECTORIZED;
  // Both the state and the network must be marked; make_range_map gives nullptr for a network
  // without arc vectors.
  net->flags |= NET_HAS_ARC_VECTORS;
  return net;
}

// Copies a range in its stored order, so comparisons check order as well as content. A missing
// range and an empty one both come back as an empty list.
Ids RangeLabels(const RANGE_MAP *map, uint32_t symbol) {
  const RANGE *range = range_of_symbol(map, symbol);
  if (range == nullptr || range->count == 0) return {};
  return Ids(range->labels, range->labels + range->count);
}

TEST_F(RangeMapTest, OtherListsAndLabelsMetTwice) {
  const uint32_t a = Sym("a"), b = Sym("b"), c = Sym("c"), e = Sym("e");
  List("Vowel", {a, e});
  List("Other", {b, c});
  const uint32_t l_vowel = Sym("@L.Vowel@"), x_vowel = Sym("@X.Vowel@"), l_other = Sym("@L.Other@");

  NetPtr other_only(Vectorized({OTHER}));
  // The network keeps the map in lower_range_map and a second call returns the same pointer, so
  // the tests never free a map themselves.
  const RANGE_MAP *map = make_range_map(other_only.get(), LOWER);
  ASSERT_NE(map, nullptr);
  // The map is indexed by symbol id, so its size is one more than the largest symbol it covers.
  EXPECT_EQ(map->size, static_cast<int32_t>(OTHER + 1));
  EXPECT_EQ(RangeLabels(map, OTHER), Ids{OTHER});
  EXPECT_EQ(RangeLabels(map, EPSILON), Ids{});
  EXPECT_EQ(other_only->lower_range_map, map);
  EXPECT_EQ(other_only->range_map_size, map->size);
  EXPECT_EQ(make_range_map(other_only.get(), LOWER), map);  // cached

  NetPtr l_net(Vectorized({l_vowel}));
  map = make_range_map(l_net.get(), LOWER);
  EXPECT_EQ(RangeLabels(map, a), Ids{l_vowel});
  EXPECT_EQ(RangeLabels(map, e), Ids{l_vowel});
  EXPECT_EQ(RangeLabels(map, b), Ids{});
  // No label here matches OTHER, yet its range is not empty: the map falls back to OTHER itself.
  EXPECT_EQ(RangeLabels(map, OTHER), Ids{OTHER});
  // The only arc label is the flag, but the list's members must be in the sigma once the map is
  // made.
  EXPECT_TRUE(sigma_member(l_net->sigma, a) && sigma_member(l_net->sigma, e));

  NetPtr x_net(Vectorized({a, b, e, x_vowel}));
  map = make_range_map(x_net.get(), UPPER);
  // The exclude flag matches what is outside Vowel, so it joins b and OTHER, while a and e keep
  // just their own labels.
  EXPECT_EQ(RangeLabels(map, b), (Ids{b, x_vowel}));
  EXPECT_EQ(RangeLabels(map, OTHER), Ids{x_vowel});
  EXPECT_EQ(RangeLabels(map, a), Ids{a});
  EXPECT_EQ(RangeLabels(map, e), Ids{e});

  // b reaches the X flag's count twice (as a symbol of the side and as a
  // member of the other list), but its range holds the flag once.
  NetPtr twice(Vectorized({b, x_vowel, l_other}));
  map = make_range_map(twice.get(), LOWER);
  EXPECT_EQ(RangeLabels(map, b), (Ids{b, x_vowel, l_other}));
  // c is on no arc. It gets a range only as a member of Other, and the X flag joins it because c
  // is outside Vowel.
  EXPECT_EQ(RangeLabels(map, c), (Ids{x_vowel, l_other}));
  EXPECT_TRUE(errors_seen.empty());

  // Networks without arc vectors get none.
  NetPtr plain(oracle::BuildNetwork(2, {1}, {{0, a, 1}}));
  EXPECT_EQ(make_range_map(plain.get(), LOWER), nullptr);
}

TEST_F(RangeMapTest, SidesOfPairsAndEpsilonRanges) {
  const uint32_t a = Sym("a"), b = Sym("b"), flag = Sym("@U.case.nom@");
  const uint32_t ab = Pair(a, b), a_eps = Pair(a, EPSILON), flag_b = Pair(flag, b);
  NetPtr net(Vectorized({ab, a_eps, flag_b, ALTCHAIN_SYMBOL}));
  const RANGE_MAP *lower = make_range_map(net.get(), LOWER);
  const RANGE_MAP *upper = make_range_map(net.get(), UPPER);
  // Each side is looked up separately: a:b and the flag:b pair both have b below, while on the
  // upper side a:b is found under a.
  EXPECT_EQ(RangeLabels(lower, b), (Ids{ab, flag_b}));
  EXPECT_EQ(RangeLabels(lower, EPSILON), (Ids{a_eps, ALTCHAIN_SYMBOL}));
  EXPECT_EQ(RangeLabels(upper, a), (Ids{ab, a_eps}));
  // A U flag matches without consuming a symbol, so its pair is filed under EPSILON, as is
  // ALTCHAIN_SYMBOL. Neither has a range under its own id, as the next two checks show.
  EXPECT_EQ(RangeLabels(upper, EPSILON), (Ids{flag_b, ALTCHAIN_SYMBOL}));
  EXPECT_EQ(RangeLabels(upper, flag), Ids{});
  EXPECT_EQ(RangeLabels(upper, ALTCHAIN_SYMBOL), Ids{});
}

TEST_F(RangeMapTest, InsertFlagsNameNetworksOnceAndUndefinedOnesFail) {
  const uint32_t a = Sym("a");
  const uint32_t i_b = Sym("@I.B@"), i_a = Sym("@I.A@"), i_c = Sym("@I.C@"), i_none = Sym("@I.None@");
  // A enters B, B enters A and itself: a cycle.
  NETWORK *net_a = oracle::BuildNetwork(2, {1}, {{0, i_b, 1}});
  NETWORK *net_b = oracle::BuildNetwork(2, {1}, {{0, i_a, 1}, {0, i_b, 1}, {0, a, 1}});
  // From here the definition holds the network, and TearDown frees it; that is why these two are
  // not NetPtrs.
  ASSERT_EQ(define_net(Sym("A"), net_a, 0), 0);
  ASSERT_EQ(define_net(Sym("B"), net_b, 0), 0);
  NetPtr top(oracle::BuildNetwork(2, {1}, {{0, i_a, 1}, {0, a, 1}}));
  // The top network names A, A names B, and B names A and itself again. Each network is collected
  // once, in the order it was met, so the cycle ends.
  VECTOR *nets = collect_inserted_nets(top->labels, nullptr);
  ASSERT_EQ(nets->count, 2);
  EXPECT_EQ(nets->items[0], net_a);
  EXPECT_EQ(nets->items[1], net_b);
  free_vector(nets);
  // An undefined one is reported and passed over.
  NetPtr undefined(oracle::BuildNetwork(2, {1}, {{0, i_c, 1}, {0, i_b, 1}}));
  nets = collect_inserted_nets(undefined->labels, nullptr);
  // C is undefined and yields the single error; B is still collected, followed by A, which B
  // names.
  EXPECT_EQ(nets->count, 2);
  EXPECT_EQ(errors_seen.size(), 1u);
  free_vector(nets);

  // make_range_map builds the maps of the networks entered first; an
  // undefined network makes the map fail.
  errors_seen.clear();
  NetPtr vectorized(Vectorized({a, i_b}));
  ASSERT_NE(make_range_map(vectorized.get(), LOWER), nullptr);
  NetPtr broken(Vectorized({a, i_none}));
  EXPECT_EQ(make_range_map(broken.get(), LOWER), nullptr);
  // A failed build must leave nothing cached, or a later call could take it for a finished map.
  EXPECT_EQ(broken->lower_range_map, nullptr);
  EXPECT_FALSE(errors_seen.empty());
}

TEST_F(RangeMapTest, MatchTablesFileFlagsAndListMembers) {
  const uint32_t a = Sym("a"), b = Sym("b"), x = Sym("x");
  const uint32_t u = Sym("@U.f.v@"), i = Sym("@I.Sub@");
  const uint32_t x_u = Pair(x, u);
  // a and b lead to the same state from everywhere: one class.
  NetPtr net(oracle::BuildNetwork(4, {2, 3}, {{0, a, 1}, {0, b, 1}, {1, u, 2}, {1, i, 3}, {0, x_u, 3}}));
  // Match tables are built on the label classes that this step makes. The flag is checked because
  // a network may also come out unreduced.
  reduce_label_set(net.get());
  ASSERT_TRUE(net->flags & NET_REDUCED_LABELSET);
  // The smallest label id of a class stands for the whole class and names its row in the table.
  const uint32_t rep = a < b ? a : b;
  // A table from make_match_table belongs to the caller, unlike the one net_match_table caches in
  // the network further down.
  std::unique_ptr<MATCH_TABLE, decltype(&free_match_table)> lower(make_match_table(net.get(), LOWER),
                                                                  free_match_table);
  ASSERT_NE(lower, nullptr);
  // Copies one cell, in stored order. A nullptr counts as an empty cell, and count is not read in
  // that case.
  auto cell = [](const MATCH_TABLE *table, uint32_t c, uint32_t symbol) {
    int32_t count;
    const uint32_t *labels = match_table_cell(table, c, symbol, &count);
    return labels == nullptr ? Ids{} : Ids(labels, labels + count);
  };
  auto members = [](const MATCH_TABLE *table, uint32_t c) {
    int32_t count;
    const uint32_t *labels = match_table_members(table, c, &count);
    return labels == nullptr ? Ids{} : Ids(labels, labels + count);
  };
  EXPECT_EQ(members(lower.get(), rep), (Ids{std::min(a, b), std::max(a, b)}));
  EXPECT_EQ(cell(lower.get(), rep, a), Ids{a});
  EXPECT_EQ(cell(lower.get(), rep, b), Ids{b});
  // An ordinary flag under EPSILON, an insert flag under itself.
  EXPECT_EQ(cell(lower.get(), u, EPSILON), Ids{u});
  // The ordinary flag is moved to EPSILON, not filed twice, so its own column stays empty.
  EXPECT_EQ(cell(lower.get(), u, u), Ids{});
  EXPECT_EQ(cell(lower.get(), i, i), Ids{i});
  EXPECT_EQ(cell(lower.get(), x_u, EPSILON), Ids{x_u});
  EXPECT_TRUE(match_table_has_row(lower.get(), EPSILON));
  EXPECT_TRUE(match_table_has_row(lower.get(), ALTCHAIN_SYMBOL));
  std::unique_ptr<MATCH_TABLE, decltype(&free_match_table)> upper(make_match_table(net.get(), UPPER),
                                                                  free_match_table);
  // The same pair is filed by its side's symbol: under EPSILON for the lower side's flag, but
  // under x for the upper side.
  EXPECT_EQ(cell(upper.get(), x_u, x), Ids{x_u});
  // Cached in the network, and freed with it or when the labels come back.
  ASSERT_NE(net_match_table(net.get(), LOWER), nullptr);
  restore_label_set(net.get(), nullptr);
  EXPECT_EQ(net->lower_match_table, nullptr);
}

// ---------------------------------------------------------------------
// Random networks against a test of every label for every symbol.

struct Reference {
  int side;
  // What a side symbol is.
  const LABEL *Label(uint32_t id) const { return id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr; }
  const FLAG_DIACR *Flag(uint32_t id) const {
    const LABEL *label = Label(id);
    return label != nullptr ? label->flag : nullptr;
  }
  // For a list flag, value is the id of the list's symbol. The result is nullptr when no list has
  // been defined under that name.
  const ALPH *ListOf(const FLAG_DIACR *flag) const {
    const LABEL *list = Label(static_cast<uint32_t>(flag->value));
    return list != nullptr && list->type == LABEL_LIST ? list->list : nullptr;
  }
  uint32_t Side(uint32_t label) const { return side == LOWER ? lower_id(label) : upper_id(label); }
  bool ListFlag(uint32_t id) const {
    const FLAG_DIACR *flag = Flag(id);
    return flag != nullptr && (flag->action == FLAG_LIST || flag->action == FLAG_EXCLUDE_LIST);
  }

  // The counting pass, written out.
  std::map<uint32_t, int> Counts(const Ids &labels) const {
    // Gives an upper bound, not the exact range size. For the labels b, @X.Vowel@ and @L.Other@
    // with Other = {b, c}, b is counted four times: for itself, twice for the X flag and once for
    // the L flag. Its range holds only three labels.
    std::map<uint32_t, int> counts;
    std::set<uint32_t> sigma;
    for (uint32_t label : labels)
      if (Side(label) != EPSILON) sigma.insert(Side(label));
    for (uint32_t label : labels) {
      const uint32_t x = Side(label);
      const FLAG_DIACR *flag = Flag(x);
      if (x == ALTCHAIN_SYMBOL) {
        counts[EPSILON]++;
      } else if (flag == nullptr) {
        counts[x]++;
      } else if (ListFlag(x)) {
        const ALPH *list = ListOf(flag);
        // A flag naming an undefined list counts for nothing, not even for OTHER when it excludes.
        if (list == nullptr) continue;
        if (flag->action == FLAG_LIST) {
          for (uint32_t m : oracle::AlphabetMembers(list)) counts[m]++;
          continue;
        }
        for (uint32_t s : sigma)
          if (s != x && s != OTHER && s != ALTCHAIN_SYMBOL && s != EPSILON && Flag(s) == nullptr &&
              !sigma_member(list, s))
            counts[s]++;
        // An exclude flag also matches symbols that are known only through other lists on this
        // side, so their members are counted where the excluded list lacks them.
        for (uint32_t y : sigma) {
          const FLAG_DIACR *other = Flag(y);
          if (other == nullptr || other->action != FLAG_LIST || ListOf(other) == nullptr || ListOf(other) == list)
            continue;
          for (uint32_t m : oracle::AlphabetMembers(ListOf(other)))
            if (!sigma_member(list, m)) counts[m]++;
        }
        // Counted even when the excluded list itself contains OTHER, in which case the flag does
        // not join the range of OTHER.
        counts[OTHER]++;
      } else if (flag->action != FLAG_INSERT) {
        counts[EPSILON]++;
      }
    }
    return counts;
  }
  // Whether the label joins the symbol's range.
  bool Joins(uint32_t symbol, uint32_t label) const {
    // Decides membership exactly, label by label, where Counts only bounds it. Flags and
    // ALTCHAIN_SYMBOL are never looked up as symbols, so nothing joins them.
    if (symbol == ALTCHAIN_SYMBOL || Flag(symbol) != nullptr) return false;
    const uint32_t x = Side(label);
    const FLAG_DIACR *flag = Flag(x);
    if (x == symbol) return true;
    if (flag != nullptr && ListFlag(x)) {
      const ALPH *list = ListOf(flag);
      if (list == nullptr) return false;
      return flag->action == FLAG_LIST ? sigma_member(list, symbol) != 0
                                       : symbol != EPSILON && !sigma_member(list, symbol);
    }
    // What is left matches without input: ALTCHAIN_SYMBOL and flags other than list and insert
    // flags join EPSILON.
    return symbol == EPSILON && (x == ALTCHAIN_SYMBOL || (flag != nullptr && flag->action != FLAG_INSERT));
  }
};

TEST_F(RangeMapTest, RandomRangesEqualAFullTest) {
  std::mt19937 random(2024);
  Ids symbols;
  for (const char *name : {"a", "b", "c", "d", "e", "*"}) symbols.push_back(Sym(name));
  List("V", {symbols[0], symbols[4]});
  // This list holds OTHER and uses the label form, which covers excluding OTHER and the second way
  // of storing members.
  List("W", {symbols[1], symbols[2], OTHER}, true);
  // Defined so that @I.Sub@ resolves; an insert flag without a network would make every map that
  // contains it fail.
  ASSERT_EQ(define_net(Sym("Sub"), oracle::BuildNetwork(1, {0}, {}), 0), 0);
  for (const char *name : {"@L.V@", "@X.V@", "@L.W@", "@X.W@", "@U.f.x@", "@I.Sub@", "@L.Nolist@", "@R.f@"})
    symbols.push_back(Sym(name));
  Ids pool = symbols;
  pool.push_back(OTHER);
  pool.push_back(ALTCHAIN_SYMBOL);
  for (int i = 0; i < 40; i++) {
    const uint32_t upper = symbols[random() % symbols.size()], lower = symbols[random() % symbols.size()];
    const uint32_t pair = Pair(random() % 5 == 0 ? EPSILON : upper, lower);
    if (pair != EPSILON) pool.push_back(pair);
  }
  for (int round = 0; round < 150; round++) {
    std::set<uint32_t> chosen;
    const size_t wanted = 1 + random() % 12;
    while (chosen.size() < wanted) chosen.insert(pool[random() % pool.size()]);
    Ids labels(chosen.begin(), chosen.end());
    // The set hands labels out in ascending order. Shuffling separates the network's label order,
    // which ranges must follow, from the order of ids.
    std::shuffle(labels.begin(), labels.end(), random);
    errors_seen.clear();
    NetPtr net(Vectorized(labels));
    for (int side : {UPPER, LOWER}) {
      const Reference reference{side};
      update_match_tables();
      const std::map<uint32_t, int> counts = reference.Counts(labels);
      const RANGE_MAP *map = make_range_map(net.get(), side);
      ASSERT_NE(map, nullptr) << round;
      // Starts at OTHER because the map covers that symbol even when nothing larger has been
      // counted.
      uint32_t largest = OTHER;
      for (const auto &[symbol, count] : counts)
        if (count > 0 && symbol > largest) largest = symbol;
      ASSERT_EQ(map->size, static_cast<int32_t>(largest + 1)) << round;
      for (uint32_t symbol = 0; symbol <= largest; symbol++) {
        const auto counted = counts.find(symbol);
        Ids expected;
        if (counted != counts.end() && counted->second > 0) {
          for (uint32_t label : labels)
            if (reference.Joins(symbol, label)) expected.push_back(label);
          // With @X.W@ as the only label, OTHER is counted once, but W contains OTHER, so no label
          // joins. The range is then the symbol itself.
          if (expected.empty() && counted->second == 1 && (symbol == OTHER || symbol == STAR_SYMBOL))
            expected.push_back(symbol);
          RANGE one{};
          build_symbol_range(&one, symbol, counted->second, net.get(), side);
          EXPECT_EQ(Ids(one.labels, one.labels + one.count), expected) << round << " symbol " << symbol;
          // The range is built into a local struct, so its label array has to be freed here.
          vantle_free(one.labels);
        }
        // Applied only after the direct check of build_symbol_range, because it is the map that
        // fills an empty range of OTHER with OTHER.
        if (symbol == OTHER && expected.empty()) expected.push_back(OTHER);
        ASSERT_EQ(RangeLabels(map, symbol), expected) << round << " side " << side << " symbol " << symbol;
      }
    }
    // Counts may be too high but never too low, so no range may overflow the room its count gave
    // it. Other errors are let through.
    for (const std::string &error : errors_seen)
      EXPECT_EQ(error.find("Too many matches"), std::string::npos) << error;
  }
}

TEST_F(RangeMapTest, RandomMatchTablesEqualAFullTest) {
  std::mt19937 random(77);
  Ids symbols;
  for (const char *name : {"a", "b", "c", "d"}) symbols.push_back(Sym(name));
  for (const char *name : {"@U.f.x@", "@I.Sub@", "@L.V@", "@T.Sub@"}) symbols.push_back(Sym(name));
  Ids pool = symbols;
  pool.push_back(ALTCHAIN_SYMBOL);
  // The first four symbols are the plain letters, so a pair can have a flag on its upper side but
  // always has a letter on the lower one.
  for (int i = 0; i < 12; i++) pool.push_back(Pair(symbols[random() % symbols.size()], symbols[random() % 4]));
  int tables = 0;
  for (int round = 0; round < 200; round++) {
    oracle::RandomShape shape;
    shape.states = 2 + static_cast<int>(random() % 4);
    shape.arcs = static_cast<int>(random() % 14);
    shape.epsilon_share = 0;
    NetPtr net(oracle::RandomNetwork(random, pool, shape));
    reduce_label_set(net.get());
    // Networks that were not reduced have no classes to test and are skipped; the count of tables
    // at the end makes sure that enough remain.
    if (!(net->flags & NET_REDUCED_LABELSET)) continue;
    const ALPH *classes = get_eqv_label_map(net.get());
    ASSERT_NE(classes, nullptr);
    Ids full;
    // Collects labels in ascending id order, the order in which the table must list a class's
    // members. A zero entry means that the label is in no class.
    for (int32_t id = 1; id < classes->len; id++)
      if (classes->items[id] != 0) full.push_back(static_cast<uint32_t>(id));
    for (int side : {UPPER, LOWER}) {
      const Reference reference{side};
      std::unique_ptr<MATCH_TABLE, decltype(&free_match_table)> table(make_match_table(net.get(), side),
                                                                      free_match_table);
      ASSERT_NE(table, nullptr);
      tables++;
      // Runs over every id the table covers, so an id that represents no class must come back with
      // no members.
      for (uint32_t c = 0; c < static_cast<uint32_t>(table->count); c++) {
        Ids members;
        for (uint32_t label : full)
          if (classes->items[label] == c) members.push_back(label);
        int32_t count;
        const uint32_t *listed = match_table_members(table.get(), c, &count);
        ASSERT_EQ(listed == nullptr ? Ids{} : Ids(listed, listed + count), members) << round << " class " << c;
        if (!match_table_has_row(table.get(), c)) continue;
        // Goes two symbols past the table's width, where a lookup must give an empty cell instead
        // of reading beyond the row.
        for (uint32_t symbol = 0; symbol < static_cast<uint32_t>(table->symbol_count) + 2; symbol++) {
          Ids expected;
          for (uint32_t label : members) {
            // A label is filed under its side's symbol, except that ordinary flags and
            // ALTCHAIN_SYMBOL go to EPSILON. Insert flags, for example, keep their own id.
            uint32_t filed = reference.Side(label);
            const FLAG_DIACR *flag = reference.Flag(filed);
            if (filed == ALTCHAIN_SYMBOL || (flag != nullptr && flag_action_kind(flag) == FLAG_KIND_ORDINARY))
              filed = EPSILON;
            if (filed == symbol) expected.push_back(label);
          }
          const uint32_t *cell = match_table_cell(table.get(), c, symbol, &count);
          ASSERT_EQ(cell == nullptr ? Ids{} : Ids(cell, cell + count), expected)
              << round << " class " << c << " symbol " << symbol;
        }
      }
      // Every class on the arcs has a row.
      ALPH_ITERATOR it;
      start_alph_iterator(&it, net->labels);
      for (uint32_t id; (id = next_alph_item(&it)) != NO_LABEL;) EXPECT_TRUE(match_table_has_row(table.get(), id));
    }
  }
  // At most 400 tables can be built, two for each of 200 networks. Without this bound the test
  // would pass even if every network had been skipped.
  EXPECT_GT(tables, 100);
}

}  // namespace
