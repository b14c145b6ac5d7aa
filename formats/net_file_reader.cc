/*
 * Rebuilds networks from the bytes of a binary network file. networks_from_file finds and checks
 * the file, then hands the open stream to the loop in networks_from_stream_with, which reads the
 * header and calls read_record once for each record it can reach. read_record takes the parts in
 * their stored order (counts and flags, properties, labels, arcs, byte count), and each part
 * relies on the ones before it. One BINARY_INPUT carries the position, the byte count, the byte
 * read ahead and the failure status through these steps, and the loop decides from that status
 * whether to go on, stop or give up the load. While a hook reader runs, the file-level pointer
 * record_input gives it the same input.
 */
#include "formats/net_file_reader.h"

#include <climits>
#include <cstring>

#include "core/errors.h"
#include "core/flags.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/props.h"
#include "core/startup.h"
#include "formats/definitions.h"
#include "formats/include_path.h"
#include "formats/internal/arc_section.h"
#include "formats/internal/binary_input.h"
#include "formats/net_file_header.h"
#include "formats/twol.h"

namespace {

using vantle::OpenSet;
using vantle::PodArray;
using vantle::StampedTable;

// The input of the record being read, for the arc reader that the record
// reader calls through the hook table with only the file in hand.
BINARY_INPUT *record_input = nullptr;


bool standard_type(int type) {
  // Any other type makes read_record warn and return the empty network. NET_FILE_COMPRESSED_INDEX
  // is not in the list, as networks_from_file sends such a file to reader slot 3 before any record
  // is read.
  return type == NET_FILE_VERY_OLD_STANDARD || type == NET_FILE_OLD_STANDARD || type == NET_FILE_OLD_COMPACTED ||
         type == NET_FILE_STANDARD || type == NET_FILE_COMPACTED || type == NET_FILE_VERY_OLD_COMPACTED;
}

// Marks the record dropped after the caller reported why.
void drop_record(BINARY_INPUT *in) {
  // The first cause wins: NET_FILE_END must not be overwritten here, because
  // networks_from_stream_with abandons the whole load for it but only one record for
  // NET_FILE_MALFORMED.
  if (in->failed == NET_FILE_OK) in->failed = NET_FILE_MALFORMED;
}

// Interns a symbol of the file; a full label map drops the record.
bool intern_file_symbol(BINARY_INPUT *in, FAT_STRING name, uint32_t *id) {
  const int rc = intern_symbol(id, name);
  if (rc == 0 && *id != NO_LABEL) return true;
  report_error("network_from_stream: Cannot intern the symbols of the network (code %d).", rc);
  drop_record(in);
  return false;
}

bool intern_code_point(BINARY_INPUT *in, intptr_t code, uint32_t *id) {
  // Tested at the full width of intptr_t, before the cast to FAT_CHAR could cut a large number
  // down to one that looks valid.
  if (code <= 0 || code > 0x10FFFF) {
    binary_input_malformed(in, "an atom that is no character");
    return false;
  }
  FAT_STRING name = charcode_to_fstring(static_cast<FAT_CHAR>(code));
  const bool ok = intern_file_symbol(in, name, id);
  // The string was made only for the interning and is freed on both outcomes; the caller gets
  // nothing but the id.
  vantle_free(name);
  return ok;
}

// ---------------------------------------------------------------------------
// Properties.

void define_lists(const OBJECT *value) {
  // Errors in here are reported but do not drop the record: get_properties stores the value as a
  // property either way and reads on.
  if (value == nullptr || value->type != OBJECT_LIST || value->value.sequence == nullptr) {
    report_error("The value of 'DEFINED_LISTS' should be a list of lists.");
    return;
  }
  const SEQUENCE *lists = value->value.sequence;
  // The element type matters only when there are elements, so an empty list of another type
  // defines nothing and gives no error.
  if (lists->count > 0 && lists->type != OBJECT_LIST) {
    report_error("Expecting a list of lists.");
    return;
  }
  for (int32_t i = 0; i < lists->count; i++) define_list_from_object(lists->items.sequences[i]);
}

bool get_properties(int32_t count, NETWORK *net, BINARY_INPUT *in) {
  for (int32_t i = 0; i < count; i++) {
    FAT_STRING key = get_file_string(in);
    if (key == nullptr) return false;
    // A name the library knows is shared; any other key stays the list's
    // own (keys from files are not interned for good).
    FAT_STRING interned = find_interned_name(key);
    if (interned != nullptr) {
      vantle_free(key);
      key = interned;
    }
    OBJECT *value = get_object(in);
    if (value == nullptr) {
      // By now key is either the library's shared string or one owned here, hence free_name_string
      // and not vantle_free.
      free_name_string(key);
      return false;
    }
    if (fat_strcmp(key, DEFINED_LISTS) == 0) define_lists(value);
    PROP *stored = add_prop(key, net, value);
    // Compared by address, not by text: unless the stored entry holds this very string, nothing in
    // the list refers to it and it has to be released here.
    if (stored == nullptr || stored->key != key) free_name_string(key);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Atoms and labels.

// The atom table: entry 0 EPSILON, 1 OTHER, then the stored symbols.
bool get_atoms(BINARY_INPUT *in, PodArray<uint32_t> *atoms, uint32_t *highest) {
  atoms->clear();
  // A label component is an index into this array, so the two fixed entries must come first. With
  // stored symbols a and b the table is EPSILON, OTHER, a, b, and component 3 means b.
  atoms->push(EPSILON);
  atoms->push(OTHER);
  *highest = OTHER;
  SEQUENCE *sequence = get_sequence(in);
  if (sequence == nullptr) return false;
  bool ok = true;
  if (static_cast<int64_t>(sequence->count) + 2 > static_cast<int64_t>(MAX_LABEL)) {
    report_error("make_alph: Cannot allocate alphabet larger than MAX_LABEL, size requested was %d",
                 sequence->count + 2);
    drop_record(in);
    ok = false;
  }
  atoms->reserve(static_cast<size_t>(sequence->count) + 2);
  // Testing ok here lets a sequence refused for its size skip the loop and still reach
  // free_sequence below, the one place that releases it.
  for (int32_t i = 0; ok && i < sequence->count; i++) {
    uint32_t id = NO_LABEL;
    // The type of the sequence tells which member of the items union is valid. Only
    // SEQUENCE_OF_OBJECTS has a type for each element, which the inner switch reads.
    switch (sequence->type) {
      case OBJECT_INTEGER:
      case OBJECT_CHARACTER:
        ok = intern_code_point(in, sequence->items.numbers[i], &id);
        break;
      case OBJECT_STRING:
      case OBJECT_SYMBOL:
        ok = intern_file_symbol(in, sequence->items.strings[i], &id);
        break;
      case SYMBOL_PACKAGE_TYPE:
        ok = intern_file_symbol(in, sequence->items.package->names[i], &id);
        break;
      case SEQUENCE_OF_OBJECTS: {
        OBJECT *object = sequence->items.objects[i];
        switch (object->type) {
          case OBJECT_INTEGER:
            ok = intern_code_point(in, object->value.integer, &id);
            break;
          case OBJECT_CHARACTER:
            ok = intern_code_point(in, static_cast<intptr_t>(object->value.character), &id);
            break;
          case OBJECT_STRING:
            ok = intern_file_symbol(in, object->value.string, &id);
            break;
          case OBJECT_SYMBOL:
            ok = intern_file_symbol(in, object->value.symbol->name, &id);
            break;
          default:
            report_error("get_atoms: Unimplemented object type %d", object->type);
            drop_record(in);
            ok = false;
        }
        break;
      }
      default:
        report_error("get_atoms: Illegal symbol type %d", sequence->type);
        drop_record(in);
        ok = false;
    }
    if (!ok) break;
    // A repeated symbol is pushed again, since dropping it would shift the number of every atom
    // after it.
    atoms->push(id);
    if (id > *highest) *highest = id;
  }
  free_sequence(sequence);
  return ok;
}

// One label of the file from its components. Old files (type 8) take -1
// as OTHER in every place, with an error where it does not repeat the
// component before; other files take, in a pair, a first -1 as OTHER and a
// later one as a repeat of the component before, and refuse -1 as the
// one component of a label of arity 1 (the writer stores atom 1 there).
bool read_label(BINARY_INPUT *in, int arity, bool old_file, const PodArray<uint32_t> &atoms, uint32_t *id,
                bool *uses_other) {
  // components keeps the numbers as read, for the tests on repeats and -1; ids keeps the labels
  // they stand for.
  int32_t components[2] = {0, 0};
  uint32_t ids[2] = {EPSILON, EPSILON};
  for (int c = 0; c < arity; c++) {
    int32_t component = get_number(in);
    if (in->failed != NET_FILE_OK) return false;
    // The size is cast to a signed type so that -1 compares as smaller and goes on to the branch
    // for negative numbers; compared as unsigned it would be refused here.
    if (component >= static_cast<int64_t>(atoms.size())) {
      binary_input_malformed(in, "a label component outside the atom table");
      return false;
    }
    if (component < 0) {
      if (old_file) {
        if (component != -1 || (c > 0 && components[c - 1] != -1)) {
          report_error("get_alphabet: Illegal negative label %d", component);
          // The record is kept in spite of the error. Storing -1 in place of the bad number means
          // that a pair -5, -1 is reported once, for the -5, and becomes OTHER in both places.
          component = -1;
        }
        ids[c] = OTHER;
      } else if (component != -1) {
        binary_input_malformed(in, "a negative label component other than -1");
        return false;
      } else if (arity == 1) {
        // -1 marks OTHER or a repeat only in a pair.
        binary_input_malformed(in, "a label component -1 in a network of arity 1");
        return false;
      } else {
        // With atoms EPSILON, OTHER, a, the pair 2, -1 gives a in both places, and the pair -1, -1
        // gives OTHER in both.
        ids[c] = c == 0 ? OTHER : ids[c - 1];
      }
    } else {
      ids[c] = atoms[component];
    }
    components[c] = component;
    // A -1 in second place needs no test of its own: it repeats the first component, which has set
    // the flag already if it was 1 or -1. For old files get_labels returns before it looks at the
    // flag.
    if (component == 1 || (c == 0 && component == -1)) *uses_other = true;
  }
  // Equal components need no tuple: 2, 2 is the plain id of atom 2, and 0, 0 is EPSILON. The test
  // is on the stored numbers, not on the ids, so 2, -1 and -1, -1 go to intern_tuple even though
  // both of their ids are the same.
  if (arity == 1 || (components[0] == components[1] && components[0] != -1)) {
    *id = ids[0];
    return true;
  }
  const int rc = intern_tuple(2, id, ids);
  if (rc != 0 || *id == NO_LABEL) {
    report_error("network_from_stream: Cannot intern the labels of the network (code %d).", rc);
    drop_record(in);
    return false;
  }
  return true;
}

// The label section: atoms, label count, arity, components. The labels
// alphabet gets one entry per label index; the sigma (not for old files,
// whose sigma is recovered from a property) every stored atom, and OTHER
// when a label uses it.
bool get_labels(BINARY_INPUT *in, NETWORK *net, bool old_file) {
  PodArray<uint32_t> atoms("NETWORK_FROM_FILE");
  uint32_t highest = OTHER;
  if (!get_atoms(in, &atoms, &highest)) return false;
  const int32_t count = get_number(in);
  const int32_t arity = get_number(in);
  // One test serves both reads, because failed stays set once a read has failed. It has to come
  // before the values are judged.
  if (in->failed != NET_FILE_OK) return false;
  if (count < 0) {
    binary_input_malformed(in, "a negative label count");
    return false;
  }
  if (arity != 1 && arity != 2) {
    binary_input_malformed(in, "an arity other than 1 and 2");
    return false;
  }
  if (!binary_input_room(in, count, arity)) return false;
  net->arity = static_cast<uint16_t>(arity);
  // Replaces the empty alphabet that read_record made. From here the network owns the new one, so
  // a failure halfway through the labels leaves it for read_record to free with the network.
  free_alph(net->labels);
  net->labels = make_alph(ALPH_LABEL_FORM, count);
  // Set first and cleared by any EPSILON label, which overrides what the stored flags said.
  // read_record relies on the result: it calls remove_epsilon exactly when the flag is clear.
  net->flags |= NET_EPSILON_FREE;
  bool uses_other = false;
  for (int32_t i = 0; i < count; i++) {
    uint32_t id = NO_LABEL;
    if (!read_label(in, arity, old_file, atoms, &id, &uses_other)) return false;
    // The position is the label index that the arc section uses, so repeated labels and EPSILON
    // have to stay in place until the arcs are read.
    net->labels->items[i] = id;
    if (id == EPSILON) net->flags &= ~NET_EPSILON_FREE;
  }
  if (old_file) return true;
  free_alph(net->sigma);
  // Room for the ids 0 to highest: a highest id of 300 asks for 301 entries. highest starts at
  // OTHER, so OTHER fits even when the file stores no symbols.
  net->sigma = make_alph(ALPH_BINARY_FORM, static_cast<int32_t>(highest) + 1);
  // Starts after the two fixed entries. EPSILON is left out of the sigma, and OTHER is added below
  // only if some label uses it.
  for (size_t k = 2; k < atoms.size(); k++) sigma_add_to(atoms[k], net->sigma);
  if (uses_other) sigma_add_to(OTHER, net->sigma);
  return true;
}

// Keeps the first entry of each label id, in order.
void unique_labels(ALPH *labels) {
  // Different indexes can come to the same id, for example when the file stores one symbol twice.
  // This may run only after the arcs are read, because it moves entries to new indexes.
  if (labels == nullptr || labels->type != ALPH_LABEL_FORM || labels->len < 2) return;
  StampedTable<uint8_t> seen("NETWORK_FROM_FILE");
  int32_t kept = 0;
  for (int32_t i = 0; i < labels->len; i++) {
    const uint32_t id = labels->items[i];
    if (!seen.insert(id, 1)) continue;
    // kept is at most i, so the write never reaches an entry still to be looked at. The ids 7, 9,
    // 7, 4 become 7, 9, 4, and the loop below sets the last place to 0.
    labels->items[kept++] = id;
  }
  for (int32_t i = kept; i < labels->len; i++) labels->items[i] = 0;
  labels->len = kept;
}

// ---------------------------------------------------------------------------
// Records.

// The arc section of a record that is not compacted: by the caller's
// reader when it takes it, else by the reader of slot 2.
NETWORK *read_arcs(FSM_CONTEXT *context, BINARY_INPUT *in, NETWORK *net, int32_t state_count, int32_t arc_count,
                   ARC_SECTION_READER arc_reader) {
  if (arc_reader != nullptr && arc_reader(net, in, context, state_count, arc_count)) return net;
  FILE_FORMAT_READER reader =
      file_format_hooks.readers[2] != nullptr ? file_format_hooks.readers[2] : get_arcs_and_states;
  // get_arcs_and_states recognizes its caller by this pointer and then goes on with the same
  // input, including a byte already read ahead. It is cleared right after the call because the
  // input may be a local variable of networks_from_stream_with, gone by the time of a later direct
  // call.
  record_input = in;
  NETWORK *result = reader(net, in->file, context, "Standard", in->pending, state_count, arc_count, &in->count,
                           in->file_type, in->char_size);
  record_input = nullptr;
  return result;
}

NETWORK *read_record(FSM_CONTEXT *context, BINARY_INPUT *in, ARC_SECTION_READER arc_reader) {
  init_prop_names();
  // Both start afresh for each record: the byte count stored at its end covers that record alone,
  // and a pending of -1 means that no byte has been read ahead.
  in->count = 0;
  in->pending = -1;
  const int type = in->file_type;
  if (!standard_type(type)) {
    report_warning("Unrecognized file type: %d.", type);
    return null_fsm();
  }
  const int32_t state_count = get_number(in);
  const int32_t arc_count = get_number(in);
  const int32_t stored = get_number(in);
  if (in->failed != NET_FILE_OK) return nullptr;
  // The flag word may use 24 bits at most, so 0xFFFFFF is the largest value taken.
  if (state_count < 0 || arc_count < 0 || stored < 0 || stored > 0xFFFFFF) {
    binary_input_malformed(in, "a negative count or flag word");
    return nullptr;
  }
  NETWORK *net = make_network();
  net->labels = make_alph(ALPH_LABEL_FORM, 0);
  net->sigma = make_alph(ALPH_BINARY_FORM, 0);
  // Must come before the labels, as get_labels overrides the epsilon flag, and before the arcs, as
  // NET_COMPACTED decides which reader gets them.
  stored_flags_to_net(static_cast<uint32_t>(stored), net);
  // A network read here has its arcs in its lists, never computed later.
  net->flags &= ~NET_VIRTUAL;
  const int32_t properties = get_number(in);
  bool ok = in->failed == NET_FILE_OK;
  if (ok && properties < 0) {
    binary_input_malformed(in, "a negative property count");
    ok = false;
  }
  if (ok && properties > 0) ok = binary_input_room(in, properties, 2) && get_properties(properties, net, in);
  if (ok) ok = get_labels(in, net, type == NET_FILE_VERY_OLD_STANDARD);
  if (!ok) {
    free_network(net);
    return nullptr;
  }
  NETWORK *result;
  if (net->flags & NET_COMPACTED) {
    net->num_states = state_count;
    net->num_arcs = arc_count;
    // name may point into the context's string, so that string is freed only after the reader
    // returns. It is cleared then too, and a later compacted record finds "Compacted" unless the
    // name has been set again.
    const char *name = context->remembered_file_name != nullptr ? context->remembered_file_name : "Compacted";
    FILE_FORMAT_READER reader = file_format_hooks.readers[0] != nullptr ? file_format_hooks.readers[0]
                                                                          : refuse_network_reader;
    record_input = in;
    result = reader(net, in->file, context, name, in->pending, state_count, arc_count, &in->count, type,
                    in->char_size);
    record_input = nullptr;
    vantle_free(context->remembered_file_name);
    context->remembered_file_name = nullptr;
    if (result != nullptr) {
      free_alph(result->compacted_labels);
      // Copied before unique_labels and remove_epsilon change labels, so compacted_labels keeps
      // every entry at its stored index.
      result->compacted_labels = copy_alphabet(result->labels);
    }
  } else {
    if (state_count == 0) report_warning("network_from_stream: Number of expected states is %d!", state_count);
    result = read_arcs(context, in, net, state_count, arc_count, arc_reader);
  }
  // A reader may return a network and still have set failed, so both are tested. It may also have
  // returned a network other than net; then there are two to free, each once.
  if (result == nullptr || in->failed != NET_FILE_OK) {
    // Dropped before its byte count (the reader reported why).
    if (result != nullptr && result != net) free_network(result);
    free_network(net);
    // Covers a reader that returned null without setting failed: the caller must learn that the
    // input is not at the end of the record.
    drop_record(in);
    return nullptr;
  }
  if (result != net) free_network(net);
  net = result;
  // Cleared a second time because the network may now be one that the reader made itself, which
  // the first clearing did not touch.
  net->flags &= ~NET_VIRTUAL;
  if (!(net->flags & NET_COMPACTED)) net->flags &= ~NET_START_FINAL;
  unique_labels(net->labels);
  // Needs the repeats gone first. EPSILON, a, EPSILON, b is now EPSILON, a, b, and loses its one
  // EPSILON here; in the other order remove_epsilon would complain of two.
  if (!(net->flags & NET_EPSILON_FREE)) remove_epsilon(net->labels);
  // The arc reader may have had to read one byte beyond its section to find the end. That byte
  // begins the stored count, so the number is continued from it and not read anew.
  const int32_t stored_count = in->pending >= 0 ? get_number_rest(in->pending, in) : get_number(in);
  in->pending = -1;
  if (in->failed != NET_FILE_OK) {
    free_network(net);
    return nullptr;
  }
  const bool mismatch = stored_count != in->count;
  if (mismatch)
    report_error("network_from_stream: Byte count mismatch. Expected %d, got %ld.", stored_count, in->count);
  if (type == NET_FILE_VERY_OLD_STANDARD) {
    // From the property, or else from the labels.
    free_alph(net->sigma);
    // Set to null so that the test after recover_sigma shows whether the property supplied a
    // sigma.
    net->sigma = nullptr;
    recover_sigma(net);
    if (net->sigma == nullptr) sigma(net);
  }
  if (mismatch) {
    free_network(net);
    // failed stays NET_FILE_OK here, so networks_from_stream_with puts the empty network into the
    // vector and takes the input to be at the start of the next record.
    return null_fsm();
  }
  update_has_flags(net);
  // The test for the symbol is needed: check_optimized_shape finds nothing to object to in a
  // network without ALTCHAIN arcs and would mark it optimized.
  if (sigma_member(net->labels, ALTCHAIN_SYMBOL) && !(net->flags & (NET_OPTIMIZED | NET_COMPACTED)))
    check_optimized_shape(net);
  return net;
}

}  // namespace

// ---------------------------------------------------------------------------

void install_file_format_readers(void) { file_format_hooks.readers[2] = get_arcs_and_states; }

NETWORK *get_arcs_and_states(NETWORK *net, FILE *file, FSM_CONTEXT *context, const char *, int, long state_count,
                             long arc_count, long *count, int file_type, int char_size) {
  if (net == nullptr) return nullptr;
  if (context == nullptr) context = &fsm_context;
  // The file alone does not prove that read_record is the caller; the address of the count does,
  // as it lies inside the input that read_record published.
  if (record_input != nullptr && record_input->file == file && &record_input->count == count)
    return vantle::read_arc_section(net, record_input, context, state_count, arc_count) ? net : nullptr;
  // A caller of its own: read the file from its position.
  BINARY_INPUT in;
  init_binary_input(&in, file);
  // Carries on from the caller's count, so that *count grows by the bytes of this section instead
  // of starting over.
  in.count = count != nullptr ? *count : 0;
  in.file_type = file_type;
  in.char_size = char_size;
  const bool ok = vantle::read_arc_section(net, &in, context, state_count, arc_count);
  if (ok && in.pending >= 0) {
    // The byte after the section is the caller's again.
    ungetc(in.pending, file);
    // The byte was counted when it was read; taking it off again leaves *count at the end of the
    // section, where the file now stands.
    in.count--;
  }
  if (count != nullptr) *count = in.count;
  return ok ? net : nullptr;
}

NETWORK *network_from_stream(FSM_CONTEXT *context, BINARY_INPUT *in) {
  return network_from_stream_with(context, in, nullptr);
}

NETWORK *network_from_stream_with(FSM_CONTEXT *context, BINARY_INPUT *in, ARC_SECTION_READER arc_reader) {
  if (in == nullptr) return nullptr;
  if (context == nullptr) context = &fsm_context;
  // No header is read on this way in, so the input's file_type must already be set: read_record
  // chooses by it.
  return read_record(context, in, arc_reader);
}

NV *networks_from_stream(FILE *file, FSM_CONTEXT *context) { return networks_from_stream_with(file, context, nullptr); }

NV *networks_from_stream_with(FILE *file, FSM_CONTEXT *context, ARC_SECTION_READER arc_reader) {
  if (file == nullptr) return nullptr;
  if (context == nullptr) context = &fsm_context;
  const long base = ftell(file);
  BINARY_INPUT in;
  init_binary_input(&in, file);
  // ftell gives -1 for a stream without a position, such as a pipe. Such a stream can still be
  // read as long as each record begins where the one before ended.
  const bool seekable = base >= 0 && in.end != INT64_MAX;
  const HEADER *header = get_header(&in, context, 0);
  if (header == nullptr) return nullptr;
  const int type = header->file_type;
  const bool table = net_file_has_location_table(type);
  const uint32_t net_count = header->net_count;
  // The header is reused by later reads: keep the locations here.
  PodArray<uint32_t> locations("NETWORKS_FROM_STREAM");
  if (table) {
    locations.resize(net_count);
    if (net_count > 0) memcpy(locations.data(), header->locations, net_count * sizeof(uint32_t));
  }
  NV *nv = make_nv(0);
  bool in_step = true;  // the input is where the next record begins
  for (uint32_t i = 0; i < net_count; i++) {
    if (table) {
      const uint32_t location = locations[i];
      // An entry of 0 has no record to read. It is passed over without a message, and in_step
      // keeps its value for the next entry.
      if (location == 0) continue;
      if (in.position != location) {
        // Locations count from where the network bytes begin, so with base 100 a location of 40 is
        // offset 140 of the file. Only moves forward are made: a location behind the current
        // position ends the reading.
        if (!seekable || location < in.position || fseek(file, base + static_cast<long>(location), SEEK_SET) != 0) {
          report_error("networks_from_stream: Network %u of the file cannot be found; the rest of the file is not "
                       "read.",
                       i + 1);
          break;
        }
        // Warned of only when the record before was read to its end; after a dropped record a gap
        // is expected.
        if (in_step) report_warning("networks_from_stream: Network %u does not begin where the one before ends.", i + 1);
        // fseek moves the file without the input knowing, so its position is set by hand; the next
        // comparison with a location depends on it.
        in.position = location;
      }
    } else if (!in_step) {
      report_error("networks_from_stream: Network %u of the file cannot be found; the rest of the file is not read.",
                   i + 1);
      break;
    }
    NETWORK *net = read_record(context, &in, arc_reader);
    // Tested before failed is reset below. The end of the file discards the networks already read
    // as well, while a malformed record costs only itself.
    if (in.failed == NET_FILE_END) {
      free_network(net);
      free_nv_and_nets(nv);
      return nullptr;
    }
    in_step = in.failed == NET_FILE_OK;
    // Left set, the old failure would make the next record fail at its first test. in_step has
    // recorded it by now.
    in.failed = NET_FILE_OK;
    if (net != nullptr) nv_push_back(nv, net);
  }
  if (nv->len == 0) {
    free_nv_only(nv);
    return nullptr;
  }
  return nv;
}

NV *networks_from_file(FSM_CONTEXT *context, const char *path) {
  if (context == nullptr) context = &fsm_context;
  // Opened once: a pipe gives its bytes to one reader only, and is copied,
  // since the header is read twice and the networks at their locations.
  FILE *file = seekable_input(fopen_in_include_path(path, "rb"), path);
  if (file == nullptr) {
    report_warning("Cannot open input file '%s'", path);
    return nullptr;
  }
  // Big reads: a network file is read front to back.
  setvbuf(file, nullptr, _IOFBF, 1 << 16);
  int type = -1;
  if (vantle::probe_stream_type(&type, file, path) != FILE_PROBE_OK) {
    fclose(file);
    return nullptr;
  }
  if (type == NET_FILE_COMPRESSED_INDEX) {
    // Closed first because the loader gets the path and no stream. The -1 counts tell it that no
    // state or arc count has been read.
    fclose(file);
    NETWORK *net = make_network();
    FILE_FORMAT_READER loader =
        file_format_hooks.readers[3] != nullptr ? file_format_hooks.readers[3] : refuse_network_reader;
    NETWORK *result = loader(net, nullptr, context, path, 0, -1, -1, nullptr, NET_FILE_COMPRESSED_INDEX, 0);
    // The loader may fill net, return another network or fail; net is freed here in the last two
    // cases.
    if (result != net) free_network(net);
    if (result == nullptr) return nullptr;
    NV *nv = net_to_nv(result);
    define_named_nets(nv);
    return nv;
  }
  vantle_free(context->remembered_file_name);
  // Lent to the context for the length of this load, where read_record uses it to name a compacted
  // network. Each way out below frees it again.
  context->remembered_file_name = context->remember_file_name ? vantle_strdup(path, "NETWORKS_FROM_FILE") : nullptr;
  BINARY_INPUT probe;
  init_binary_input(&probe, file);
  const bool good = get_header(&probe, context, 1) != nullptr;
  // The strict check has used up the header, and networks_from_stream reads it once more, so the
  // file must go back to its first byte. If it cannot, the load fails with the same message.
  if (!good || fseek(file, 0, SEEK_SET) != 0) {
    report_error("Bad file header. '%s' cannot be loaded.", path);
    fclose(file);
    vantle_free(context->remembered_file_name);
    context->remembered_file_name = nullptr;
    return nullptr;
  }
  if (fsm_settings.verbose) fsm_printf("Opening input file '%s'\n", path);
  NV *nv = networks_from_stream(file, context);
  convert_twol_nets(nv);
  if (nv != nullptr) {
    if (fsm_settings.verbose) {
      const char *date = context->current_header.date_text;
      fsm_printf("%s\n", date != nullptr ? date : "");
      fsm_printf("Closing input file '%s'\n", path);
    }
    set_header_file_name(&context->current_header, path);
  }
  fclose(file);
  vantle_free(context->remembered_file_name);
  context->remembered_file_name = nullptr;
  // Comes after convert_twol_nets, so that the definitions are made from the converted networks.
  if (nv != nullptr) define_named_nets(nv);
  return nv;
}

void remove_epsilon(ALPH *labels) {
  if (labels == nullptr || labels->type != ALPH_LABEL_FORM) return;
  int32_t found = 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < labels->len; i++) {
    // Each EPSILON is taken out even when there are several; the messages below report the odd
    // count but do not undo the removal.
    if (labels->items[i] == EPSILON) {
      found++;
      continue;
    }
    labels->items[kept++] = labels->items[i];
  }
  if (found > 1) report_error("remove_epsilon: Two epsilons?");
  if (found == 0) report_error("remove_epsilon: No epsilons?");
  for (int32_t i = kept; i < labels->len; i++) labels->items[i] = 0;
  labels->len = kept;
}

void check_optimized_shape(NETWORK *net) {
  if (net == nullptr || net->states == nullptr || (net->flags & NET_COMPACTED)) return;
  struct Key {
    uint64_t state;  // the continuation state's address, as a number
    uint64_t label;  // a label on its arcs
  };
  // The labels of every continuation state, once per state.
  OpenSet<Key> continuation_labels("CHECK_OPTIMIZED_SHAPE");
  OpenSet<uint64_t> continuations("CHECK_OPTIMIZED_SHAPE");
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    bool seen = false;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      if (arc_label(arc) != ALTCHAIN_SYMBOL) continue;
      // Returning leaves the flag as it was. A second ALTCHAIN arc in the list is caught here too,
      // since the first one then has an arc after it.
      if (seen || arc->next != nullptr) return;  // not the last of its list
      seen = true;
      const STATE *target = arc->destination;
      if (target == nullptr) return;
      const auto key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(target));
      // Many states may share one continuation; its arcs are walked only the first time, which
      // keeps the work linear.
      if (!continuations.insert(key)) continue;
      for (const ARC *a = target->arcs; a != nullptr; a = a->next) continuation_labels.insert({key, arc_label(a)});
    }
  }
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    const ARC *chain = nullptr;
    for (const ARC *arc = state->arcs; arc != nullptr; arc = arc->next)
      if (arc_label(arc) == ALTCHAIN_SYMBOL) chain = arc;
    if (chain == nullptr) continue;
    const auto key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(chain->destination));
    // The first pass has shown that the chain arc is the last, so stopping there covers all the
    // other arcs. A state with a, b and a chain to a state with b, c fails on b; if that state had
    // c, d, it would pass. The address in the key keeps each state to the labels of its own
    // continuation.
    for (const ARC *arc = state->arcs; arc != chain; arc = arc->next)
      if (continuation_labels.contains({key, arc_label(arc)})) return;
  }
  net->flags |= NET_OPTIMIZED;
}

void define_list_from_object(const SEQUENCE *entry) {
  if (entry == nullptr || (entry->type != OBJECT_STRING && entry->type != OBJECT_SYMBOL) || entry->count < 1) {
    report_error("Expecting a list of strings.");
    return;
  }
  uint32_t name = NO_LABEL;
  // A copy is interned and then freed, so the caller's entry is left untouched.
  FAT_STRING copy = copy_fat_string(entry->items.strings[0]);
  const int rc = intern_symbol(&name, copy);
  vantle_free(copy);
  if (rc != 0 || name == NO_LABEL || name == EPSILON) {
    report_error("Expecting a list of strings.");
    return;
  }
  ALPH *members = make_alph(ALPH_LABEL_FORM, 0);
  for (int32_t i = 1; i < entry->count; i++) {
    uint32_t id = NO_LABEL;
    copy = copy_fat_string(entry->items.strings[i]);
    const int member_rc = intern_symbol(&id, copy);
    vantle_free(copy);
    // A member that cannot be interned is left out without a message and the list is still
    // defined. The strings Vowel, a, e define Vowel with members a and e; a name alone defines an
    // empty list.
    if (member_rc == 0) sigma_add_to(id, members);
  }
  define_list(name, members, 0);
}
