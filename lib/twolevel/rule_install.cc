// Installing binary rule files and intersecting rules.
#include "lib/twolevel/rule_install.h"

#include <algorithm>
#include <cstring>

#include "calculus/intersect.h"
#include "calculus/labelset.h"
#include "calculus/minimize.h"
#include "core/alph.h"
#include "core/char_class.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/heap.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/props.h"
#include "core/sigma_prop.h"
#include "formats/net_file_reader.h"
#include "formats/twol.h"
#include "lib/program/output_check.h"
#include "lib/twolevel/expansion.h"
#include "lib/twolevel/grammar_storage.h"
#include "lib/twolevel/rule_compile.h"
#include "lib/twolevel/rule_tests.h"

namespace {

using vantle::PodArray;

bool by_label_order(uint32_t a, uint32_t b) { return compare_arc_labels(a, b) < 0; }

// With count 0 the array pointer is null, and otherwise the entries start as null. The caller
// fills them in, and may replace the array, as table_to_partition does.
ALPH_VECTOR *make_partition(int32_t count) {
  auto *partition = static_cast<ALPH_VECTOR *>(vantle_malloc(sizeof(ALPH_VECTOR), "MAKE_ALPH_VECTOR"));
  partition->len = count;
  partition->alphs = count > 0 ? static_cast<ALPH **>(vantle_calloc(static_cast<size_t>(count), sizeof(ALPH *), "MAKE_ALPH_VECTOR"))
                               : nullptr;
  return partition;
}

// The labels of alph in label form, in label display order.
ALPH *sorted_labels(const ALPH *alph) {
  // Label form is needed because the items are sorted in place and later read by position:
  // load_rules matches the numbers of an EQV_VECTOR to the pairs by index. The result of
  // sigma_add_to is stored back at each step, since the alphabet may be replaced as it grows.
  ALPH *sorted = make_alph(ALPH_LABEL_FORM, 0);
  ALPH_ITERATOR it;
  start_alph_iterator(&it, alph);
  for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
    sorted = sigma_add_to(label, sorted);
  std::stable_sort(sorted->items, sorted->items + sorted->len, by_label_order);
  return sorted;
}

// A copy of a property's text in the string memory, in the output encoding.
char *prop_text(const OBJECT *value) {
  const FAT_STRING fat = value->value.string;
  const size_t length = fat != nullptr ? fat_strlen(fat) : 0;
  // Four bytes per character is the most that UTF-8 needs, and one more holds the terminator. A
  // property with a null string gives the empty text.
  PodArray<char> buffer(length * 4 + 1, "install_binary_rules");
  if (fat == nullptr) buffer[0] = '\0';
  else if (fsm_context.out_encoding == CHAR_ENC_UTF_8) fat_to_utf8(fat, buffer.data());
  else fat_to_thin(fat, buffer.data());
  return copy_to_string_mem(buffer.data());
}

// Null entries of the table are left out and the others move up, so len can end below
// table->count. The alphabets are copied, which lets the caller free the table afterwards. The
// extra slot keeps the allocation from being empty when the table has no classes.
ALPH_VECTOR *table_to_partition(EQV_CLASS_TABLE *table) {
  ALPH_VECTOR *partition = make_partition(0);
  partition->alphs = static_cast<ALPH **>(vantle_calloc(static_cast<size_t>(table->count) + 1, sizeof(ALPH *), "MAKE_ALPH_VECTOR"));
  for (int32_t i = 0; i < table->count; i++) {
    if (table->entries[i] == nullptr) continue;
    partition->alphs[partition->len++] = copy_alphabet(table->entries[i]);
  }
  return partition;
}

// What the checks of a file found, before anything is installed.
struct Loaded {
  NV *nets = nullptr;
  ALPH *pairs = nullptr;  // the feasible pairs, sorted
  PodArray<ALPH_VECTOR *> partitions{"install_binary_rules"};  // null: a plain transducer
};

// Frees whatever load_rules had gathered when it stopped. partitions can be shorter than nets at
// that point and can hold nulls, so the two are walked separately.
void drop_loaded(Loaded &loaded) {
  for (size_t i = 0; i < loaded.partitions.size(); i++)
    if (loaded.partitions[i] != nullptr) free_alph_vector(loaded.partitions[i]);
  if (loaded.nets != nullptr) {
    for (int32_t i = 0; i < loaded.nets->len; i++) free_network(loaded.nets->nets[i]);
    free_nv_only(loaded.nets);
  }
  free_alph(loaded.pairs);
}

// Reads and checks the networks; false after a report.
bool load_rules(FILE *stream, Loaded &loaded) {
  loaded.nets = networks_from_stream(stream, &fsm_context);
  if (loaded.nets == nullptr || loaded.nets->len == 0) {
    report_error("install_binary_rules: The file cannot be read.");
    return false;
  }
  NETWORK *first = loaded.nets->nets[0];
  // The flag and the SIGMA property of the first network speak for the whole file. If it is
  // marked, the pair alphabet and all networks are converted; otherwise a network is converted
  // only when it carries the flag itself.
  const bool marked = first != nullptr && (first->flags & NET_PAIR_SIGMA) != 0;
  const OBJECT *sigma = first != nullptr ? get_prop_value(first, SIGMA) : nullptr;
  ALPH *pairs = nullptr;
  if (sigma != nullptr && sigma->type == OBJECT_LIST) {
    pairs = prop_val_to_alph(sigma, 1);
    if (pairs != nullptr && marked) convert_twol_alph(pairs, 0);
  }
  for (int32_t i = 0; i < loaded.nets->len; i++) {
    NETWORK *net = loaded.nets->nets[i];
    if (net == nullptr) {
      report_error("install_binary_rules: The file cannot be read.");
      return false;
    }
    if (marked || (net->flags & NET_PAIR_SIGMA) != 0) convert_twol_net(net);
  }
  // Without a usable SIGMA list, the labels of the first network serve as the feasible pairs.
  // first cannot be null here, since the loop above returns on a null network.
  if (pairs == nullptr) pairs = first->labels != nullptr ? copy_alphabet(first->labels) : make_alph(ALPH_LABEL_FORM, 0);
  loaded.pairs = sorted_labels(pairs);
  free_alph(pairs);
  for (int32_t i = 0; i < loaded.nets->len; i++) {
    const OBJECT *vector = get_prop_value(loaded.nets->nets[i], EQV_VECTOR);
    if (vector == nullptr) {
      // The null keeps partitions in step with nets, index by index, and tells
      // install_binary_rules to compute the classes itself.
      loaded.partitions.push(nullptr);
      continue;
    }
    if (vector->type != OBJECT_ARRAY) {
      report_error("install_binary_rules: Expecting an array, got type %d", vector->type);
      return false;
    }
    const SEQUENCE *items = vector->value.sequence;
    if (items != nullptr && items->count > 0 && items->type != OBJECT_INTEGER) {
      report_error("install_binary_rules: Expecting integers, got seq type %d", items->type);
      return false;
    }
    const int32_t count = items != nullptr ? items->count : 0;
    PodArray<int32_t> classes(static_cast<size_t>(count), "install_binary_rules");
    for (int32_t k = 0; k < count; k++) {
      const intptr_t number = items->items.numbers[k];
      // The range is tested on the wide integer, before the cast could cut it down to a value that
      // looks valid. An out-of-range number becomes -1, which makes make_eqv_partition return null
      // and so leads to the report below.
      classes[k] = number < 0 || number > count ? -1 : static_cast<int32_t>(number);
    }
    ALPH_VECTOR *partition = make_eqv_partition(loaded.pairs, classes.data(), count);
    if (partition == nullptr) {
      report_error("install_binary_rules: EQV-VECTOR of network %d does not fit its %d feasible pairs.",
                   static_cast<int>(i + 1), static_cast<int>(loaded.pairs->len));
      return false;
    }
    loaded.partitions.push(partition);
  }
  return true;
}

}  // namespace

// classes[i] is the class of pairs->items[i], counted from 1; 0 leaves the pair out of every
// class. The numbers 1, 2, 1 for pairs p, q, r give the classes {p, r} and {q}. A number that is
// skipped leaves an empty class, so 1, 3, 1 gives three classes with the second one empty. Null is
// returned when the counts differ or a number is out of range.
ALPH_VECTOR *make_eqv_partition(ALPH *pairs, const int32_t *classes, int32_t count) {
  if (pairs == nullptr || count != pairs->len) return nullptr;
  int32_t highest = 0;
  for (int32_t i = 0; i < count; i++) {
    if (classes[i] < 0 || classes[i] > count) return nullptr;
    highest = std::max(highest, classes[i]);
  }
  ALPH_VECTOR *partition = make_partition(highest);
  for (int32_t c = 0; c < highest; c++) partition->alphs[c] = make_alph(ALPH_LABEL_FORM, 0);
  for (int32_t i = 0; i < count; i++)
    if (classes[i] > 0) partition->alphs[classes[i] - 1] = sigma_add_to(pairs->items[i], partition->alphs[classes[i] - 1]);
  return partition;
}

// Returns 0 on success and 1 after a report. The file is read and checked in full before the
// current grammar is reset, so a file that is refused leaves the installed rules as they were.
int install_binary_rules(FILE *stream) {
  Loaded loaded;
  if (!load_rules(stream, loaded)) {
    drop_loaded(loaded);
    return 1;
  }
  reset_grammar_storage();
  feasible_pairs = loaded.pairs;
  // The pairs now belong to the global. Clearing the field, as is done for the partitions below,
  // leaves one owner for each object.
  loaded.pairs = nullptr;
  NETWORK *first = loaded.nets->nets[0];
  const OBJECT *source = get_prop_value(first, SOURCE);
  // A SOURCE property of the wrong type is reported but does not stop the installation; the rules
  // are still installed and the result is still 0.
  if (source == nullptr) grammar_file_name = vantle_strdup("???", "install_binary_rules");
  else if (source->type != OBJECT_STRING) report_error("install_binary_rules: Expecting a string, got type %d", source->type);
  else grammar_file_name = vantle_strdup(prop_text(source), "install_binary_rules");
  for (int32_t i = 0; i < loaded.nets->len; i++) {
    NETWORK *net = loaded.nets->nets[i];
    RULE *rule = static_cast<RULE *>(cell_alloc(grammar_heaps().rule));
    // Zeroing the record also sets next to null, which ends the list when this rule is appended at
    // the tail.
    memset(rule, 0, sizeof(RULE));
    rule->serial = i + 1;
    rule->net = net;
    rule->partition = loaded.partitions[i];
    loaded.partitions[i] = nullptr;
    if (rule->partition == nullptr) {
      printf("Computing equivalence classes.\n");
      NV *one = make_nv(0);
      nv_push_back(one, net);
      // The classes are computed while the network still has its full set of arcs.
      // reduce_label_set deletes redundant arcs afterwards, and the partition then records which
      // labels the remaining ones stand for.
      EQV_CLASS_TABLE *table = eqv_classes(one);
      free_nv_only(one);
      rule->partition = table_to_partition(table);
      free_eqv_class_table(&table);
      printf("Deleting redundant arcs.\n");
      printf("Net converted from STANDARD to TWOL format.\n");
      reduce_label_set(net);
      net->flags |= NET_PAIR_SIGMA;
    }
    const OBJECT *name = get_prop_value(net, NETWORKNAME);
    rule->name = name != nullptr && name->type == OBJECT_STRING ? prop_text(name) : copy_to_string_mem("Unnamed");
    if (rule_list_tail == nullptr) rule_list = rule;
    else rule_list_tail->next = rule;
    rule_list_tail = rule;
  }
  rule_count = loaded.nets->len;
  grammar_status = GRAMMAR_INSTALLED;
  // Only the vector goes; the networks now belong to their rules.
  free_nv_only(loaded.nets);
  loaded.nets = nullptr;
  return 0;
}

// Finds the coarsest partition that respects all the given ones. Labels start in one block, and
// each partition splits the blocks whose labels it puts in different classes. From {a b c}{d} and
// {a b}{c d} the result is {a b}{c}{d}. The labels come from the first partition, so one that
// occurs only in a later partition is ignored. EPSILON is left out.
ALPH_VECTOR *common_eqv_partition(ALPH_VECTOR *const *partitions, int32_t count) {
  PodArray<uint32_t> universe("COMMON_EQV_PARTITION");
  if (count > 0 && partitions[0] != nullptr)
    for (int32_t c = 0; c < partitions[0]->len; c++) {
      ALPH_ITERATOR it;
      if (partitions[0]->alphs[c] == nullptr) continue;
      start_alph_iterator(&it, partitions[0]->alphs[c]);
      for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
        if (label != EPSILON) universe.push(label);
    }
  std::sort(universe.data(), universe.data() + universe.size());
  // block[i]: the block of universe[i]; refined by each partition in turn.
  const size_t n = universe.size();
  PodArray<uint64_t> keys(n, "COMMON_EQV_PARTITION");
  PodArray<uint32_t> block(n, "COMMON_EQV_PARTITION");
  PodArray<uint32_t> class_of("COMMON_EQV_PARTITION");
  for (size_t i = 0; i < n; i++) block[i] = 0;
  for (int32_t p = 0; p < count; p++) {
    class_of.clear();
    const ALPH_VECTOR *partition = partitions[p];
    for (int32_t c = 0; partition != nullptr && c < partition->len; c++) {
      if (partition->alphs[c] == nullptr) continue;
      ALPH_ITERATOR it;
      start_alph_iterator(&it, partition->alphs[c]);
      for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it)) {
        if (class_of.size() <= label) {
          const size_t old = class_of.size();
          class_of.resize(static_cast<size_t>(label) + 1);
          // 0xffffff stands for "in no class of this partition". Labels without a class therefore
          // share a key and stay together if they were together before. A null partition gives
          // this value to every label and splits nothing.
          for (size_t k = old; k < class_of.size(); k++) class_of[k] = 0xffffff;
        }
        class_of[label] = static_cast<uint32_t>(c);
      }
    }
    PodArray<size_t> order(n, "COMMON_EQV_PARTITION");
    for (size_t i = 0; i < n; i++) {
      const uint32_t c = universe[i] < class_of.size() ? class_of[universe[i]] : 0xffffff;
      // The old block fills the high half and the class the low half, so two labels get equal keys
      // only if both agree. Blocks can thus be split but never merged: labels of blocks 0 and 1
      // that share class 1 get different keys.
      keys[i] = (static_cast<uint64_t>(block[i]) << 32) | c;
      order[i] = i;
    }
    std::stable_sort(order.data(), order.data() + n, [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    uint32_t next = 0;
    for (size_t k = 0; k < n; k++) {
      // Equal keys are neighbours after the sort, so counting the changes gives block numbers from
      // 0 without gaps. The block count below relies on this.
      if (k > 0 && keys[order[k]] != keys[order[k - 1]]) next++;
      block[order[k]] = next;
    }
  }
  uint32_t blocks = 0;
  for (size_t i = 0; i < n; i++) blocks = std::max(blocks, block[i] + 1);
  ALPH_VECTOR *common = make_partition(static_cast<int32_t>(blocks));
  for (uint32_t b = 0; b < blocks; b++) common->alphs[b] = make_alph(ALPH_LABEL_FORM, 0);
  for (size_t i = 0; i < n; i++) common->alphs[block[i]] = sigma_add_to(universe[i], common->alphs[block[i]]);
  for (uint32_t b = 0; b < blocks; b++) {
    ALPH *alph = common->alphs[b];
    // Sorting puts the class's first label in display order at items[0]. adjust_local_alphabets
    // takes that label as the head that represents the class.
    std::stable_sort(alph->items, alph->items + alph->len, by_label_order);
  }
  std::stable_sort(common->alphs, common->alphs + common->len, [](const ALPH *a, const ALPH *b) {
    if (a->len == 0 || b->len == 0) return a->len == 0 && b->len != 0;
    return by_label_order(a->items[0], b->items[0]);
  });
  return common;
}

namespace {

// Recodes each transducer from its own classes to the common ones: an arc
// of an own head gains an arc for every further common head of its class.
void adjust_local_alphabets(NV *nets, ALPH_VECTOR *const *partitions, ALPH_VECTOR *common) {
  ALPH *heads = make_alph(ALPH_LABEL_FORM, 0);
  for (int32_t c = 0; c < common->len; c++)
    if (common->alphs[c]->len > 0) heads = sigma_add_to(common->alphs[c]->items[0], heads);
  for (int32_t r = 0; r < nets->len; r++) {
    NETWORK *net = nets->nets[r];
    const ALPH_VECTOR *own = partitions[r];
    // Take an own class {a b c} that the common partition splits into {a} and {b c}. The
    // transducer has arcs for a alone, so each arc labelled a gains a twin labelled b with the
    // same destination. Afterwards the transducers speak of the same heads and can be intersected
    // label by label.
    for (int32_t c = 0; own != nullptr && c < own->len; c++) {
      const ALPH *members = own->alphs[c];
      if (members == nullptr || members->len == 0) continue;
      PodArray<uint32_t> gathered("adjust_local_alphabets");
      ALPH_ITERATOR it;
      start_alph_iterator(&it, members);
      for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
        if (sigma_member(heads, label)) gathered.push(label);
      const uint32_t own_head = members->type == ALPH_LABEL_FORM ? members->items[0] : NO_LABEL;
      // The own head must come first among the gathered heads, because the arcs to be copied carry
      // it. This holds when own classes are sorted in display order and the common partition
      // refines them. If it fails, the class is reported and its arcs stay as they are.
      if (gathered.empty() || gathered[0] != own_head) {
        report_error("adjust_local_alphabets: Local head not in global (%d)", static_cast<int>(own_head));
        continue;
      }
      // One gathered head means that the class was not split, so its arcs already carry the right
      // label.
      if (gathered.size() < 2) continue;
      for (STATE *state = net->states; state != nullptr; state = state->next) {
        // New arcs go in front of the old first arc, where the walk has already passed, so it does
        // not meet the arcs it adds.
        ARC *front = state->arcs;
        for (ARC *arc = front; arc != nullptr; arc = arc->next) {
          if (arc_label(arc) != own_head) continue;
          for (size_t g = 1; g < gathered.size(); g++) {
            ARC *added = make_arc(gathered[g], arc->destination, net);
            added->next = state->arcs;
            state->arcs = added;
          }
        }
      }
      // The added arcs can break both the sort order and minimality, so neither flag may stay set.
      net->flags &= ~(NET_MINIMIZED | NET_ARCS_SORTED);
    }
    free_alph(net->labels);
    net->labels = copy_alphabet(heads);
    if (net->sigma == nullptr) net->sigma = make_alph(ALPH_BINARY_FORM, 0);
    ALPH_ITERATOR it;
    start_alph_iterator(&it, heads);
    for (uint32_t label = next_alph_item(&it); label != NO_LABEL; label = next_alph_item(&it))
      net->sigma = sigma_add_to(label, net->sigma);
  }
  free_alph(heads);
}

}  // namespace

namespace {

// A negative serial marks a rule as selected. Numbering from 1 also clears these marks, so it must
// wait until the selection is no longer needed.
void renumber_rules() {
  int32_t serial = 1;
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next) rule->serial = serial++;
}

// 0 when every selected rule is compiled and none is compacted; -1 after
// the message.
int check_selected(const PodArray<RULE *> &selected) {
  for (size_t i = 0; i < selected.size(); i++) {
    RULE *rule = selected[i];
    if (rule->partition == nullptr && rule->net == nullptr) {
      printf("Please compile the rules first.\n");
      return -1;
    }
    if (rule->net != nullptr && (rule->net->flags & NET_COMPACTED) != 0) {
      report_error("Cannot apply '%s' to a compacted net. Please uncompact first.", "intersection");
      return -1;
    }
  }
  return 0;
}

// The selected transducers intersected over their common classes
// (*common); each rule gets its partition first when it has none.
NETWORK *intersect_selected(const PodArray<RULE *> &selected, ALPH_VECTOR **common) {
  NV *nets = make_nv(0);
  PodArray<ALPH_VECTOR *> partitions("intersect_rules");
  for (size_t i = 0; i < selected.size(); i++) {
    RULE *rule = selected[i];
    if (rule->partition == nullptr) {
      NV *one = make_nv(0);
      nv_push_back(one, rule->net);
      EQV_CLASS_TABLE *table = eqv_classes(one);
      free_nv_only(one);
      rule->partition = table_to_partition(table);
      free_eqv_class_table(&table);
    }
    // The result of min_fsm goes into the vector and is recoded below. The rule's own transducer
    // has to outlast this step, since unlink_merged frees it later.
    nv_push_back(nets, min_fsm(rule->net, 1));
    // The pointer is borrowed: the rule keeps its partition until unlink_merged frees it, which
    // must come after the intersection.
    partitions.push(rule->partition);
  }
  printf("Composing common alphabet...");
  flush_output(stdout);
  *common = common_eqv_partition(partitions.data(), static_cast<int32_t>(partitions.size()));
  printf("Expanding...");
  flush_output(stdout);
  adjust_local_alphabets(nets, partitions.data(), *common);
  printf("Intersecting...");
  flush_output(stdout);
  NETWORK *result = intersect_nv(nets, 0, 1);
  free_nv_only(nets);
  printf("\n");
  return result;
}

// The selected records other than kept leave the rule list; every
// selected record loses its transducer and partition.
void unlink_merged(const PodArray<RULE *> &selected, RULE *kept) {
  // link points at the pointer that leads to the current rule, so removing the first rule needs no
  // special case. The tail is rebuilt along the way as the last rule that stays.
  RULE **link = &rule_list;
  rule_list_tail = nullptr;
  while (*link != nullptr) {
    RULE *rule = *link;
    // The test reads the selection marks, so this has to run before renumber_rules clears them.
    if (rule->serial < 0 && rule != kept) {
      *link = rule->next;
      continue;
    }
    rule_list_tail = rule;
    link = &rule->next;
  }
  for (size_t i = 0; i < selected.size(); i++) {
    RULE *rule = selected[i];
    free_network(rule->net);
    rule->net = nullptr;
    free_alph_vector(rule->partition);
    rule->partition = nullptr;
    // kept retains its class table for now: install_intersection takes its presence as the sign
    // that a new one must be built.
    if (rule != kept) {
      vantle_free(rule->eqv_class_tbl);
      rule->eqv_class_tbl = nullptr;
      free_alph(rule->attention);
      rule->attention = nullptr;
    }
  }
  // One record stays for the intersection, so merging 3 rules lowers the count by 2.
  rule_count -= static_cast<int32_t>(selected.size()) - 1;
}

// kept becomes the rule of the intersection, named name (or "Unnamed N"),
// its classes adjusted.
void install_intersection(RULE *kept, const char *name, NETWORK *result, ALPH_VECTOR *common) {
  if (name != nullptr && name[0] != '\0') {
    kept->name = copy_to_string_mem(name);
  } else {
    // The number is the position of kept in the shortened list, which is why the rules are
    // renumbered before this call.
    char text[32];
    snprintf(text, sizeof text, "Unnamed %d", static_cast<int>(kept->serial));
    kept->name = copy_to_string_mem(text);
  }
  kept->net = result;
  kept->partition = common;
  kept->cases = 1;
  kept->components = 1;
  // The merged rule has no source form of its own, so the center, operator, contexts and where
  // part of the first selected rule are cleared.
  kept->center = nullptr;
  kept->op = 0;
  kept->contexts = nullptr;
  kept->where = nullptr;
  grammar_error = 0;
  // adjust_eqv_partition and make_eqv_class_table take no arguments, so current_rule must be set
  // before them. The serial is saved and put back around the first of them.
  current_rule = kept;
  const int32_t serial = kept->serial;
  adjust_eqv_partition();
  kept->serial = serial;
  if (kept->eqv_class_tbl != nullptr) {
    vantle_free(kept->eqv_class_tbl);
    // The old table described the classes of the rule before the merge. It is dropped and rebuilt
    // after the partition has been adjusted.
    kept->eqv_class_tbl = nullptr;
    make_eqv_class_table();
  }
}

}  // namespace

// Merges the rules with a negative serial into the first of them. Fewer than two selected rules
// change nothing and give 0, and a failed check gives -1. The marks are cleared on these early
// exits too, so a selection does not carry over to the next command.
int intersect_rules(const char *name) {
  PodArray<RULE *> selected("intersect_rules");
  for (RULE *rule = rule_list; rule != nullptr; rule = rule->next)
    if (rule->serial < 0) selected.push(rule);
  if (selected.size() < 2 || check_selected(selected) != 0) {
    const int status = selected.size() < 2 ? 0 : -1;
    renumber_rules();
    return status;
  }
  ALPH_VECTOR *common = nullptr;
  NETWORK *result = intersect_selected(selected, &common);
  // The first selected record becomes the intersection, the others leave.
  RULE *kept = selected[0];
  unlink_merged(selected, kept);
  renumber_rules();
  install_intersection(kept, name, result, common);
  const int64_t states = result->num_states;
  const int64_t arcs = result->num_arcs;
  if (states == 1) printf("1 state, ");
  else printf("%lld states, ", static_cast<long long>(states));
  if (common->len == 1) printf("1 equivalence class, ");
  else printf("%d equivalence classes, ", static_cast<int>(common->len));
  if (arcs == 1) printf("1 arc.\n");
  else printf("%lld arcs.\n", static_cast<long long>(arcs));
  // install_intersection set this to 0 before adjusting the classes, so the value reflects this
  // merge and not an earlier command.
  return grammar_error;
}
