// dovric's registers and the commands that load, move, save and change
// them, the property commands, the checking commands and the RESULT
// attributes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calculus/random_words.h"
#include "calculus/reverse.h"
#include "calculus/union_concat.h"
#include "calculus/vectorize.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/copy.h"
#include "core/fat_string.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/memory.h"
#include "core/net_summary.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/order.h"
#include "core/output_buffer.h"
#include "core/page.h"
#include "core/parse_table.h"
#include "core/prop_text.h"
#include "core/props.h"
#include "compilers/lexicon.h"
#include "formats/net_file.h"
#include "formats/net_file_header.h"
#include "formats/net_file_reader.h"
#include "formats/net_file_writer.h"
#include "formats/text_input.h"
#include "formats/twol.h"
#include "lib/program/command_number.h"
#include "lib/program/output_check.h"
#include "tools/lexicon/dovric_check.h"
#include "tools/lexicon/dovric_compose.h"
#include "tools/lexicon/dovric.h"
#include "lib/shell/tool_shell.h"

namespace {

// Names longer than this are shortened to "...+" and the last part.
constexpr size_t kNameRoom = 2048;
constexpr int kAttributeCount = kResultAttributeCount;
// Entry i names dovric_state.attribute_values[i] and is shown in the menu as number i + 1, so a
// change of order here moves both. The same text becomes the property key when RESULT is saved.
const char *const kAttributeNames[kAttributeCount] = {"COPYRIGHT", "AUTHORS", "CHARENCODING", "SOURCE",
                                                      "LANGUAGE", "CREATION-DATE", "VERSION"};

// The parse tables of lookup and lookdown go stale when the labels change.
void drop_parse_tables(NETWORK *net) {
  if (net == nullptr) return;
  free_parse_table(net->upper_parse_table);
  free_parse_table(net->lower_parse_table);
  // The pointers are cleared after the free so that nothing later reads a freed table through the
  // network.
  net->upper_parse_table = nullptr;
  net->lower_parse_table = nullptr;
}

// first + "+" + second, or "...+" + second when that would not fit.
char *joined_name(const char *first, const char *second) {
  const size_t a = strlen(first);
  const size_t b = strlen(second);
  vantle::PodArray<char> text("REGISTER_NAME");
  auto put = [&](const char *s, size_t n) {
    for (size_t i = 0; i < n; i++) text.push(s[i]);
  };
  // Only the first part is ever given up; the second is copied whole. With a = 2000, b = 46 makes
  // 2047 characters and fits, while b = 47 makes 2048 and turns the first part into "...".
  if (a + 1 + b < kNameRoom) put(first, a);
  else put("...", 3);
  put("+", 1);
  put(second, b);
  // push adds bare characters, so the terminator that vantle_strdup reads up to must be added by
  // hand. The caller owns the returned copy.
  text.push('\0');
  return vantle_strdup(text.data(), "REGISTER_NAME");
}

// Binary network files: the first asked for, the others the further
// words of the line. Null (and the networks of earlier files dropped)
// when the first gives no file or a file is not a network file.
NV *read_network_files() {
  FILE *file = query_fopen("rb", stdin);
  if (file == nullptr) {
    fsm_printf("%d net%s read.\n", 0, "s");
    return nullptr;
  }
  NV *all = make_nv(0);
  const char *shown = last_file_name();
  for (;;) {
    BINARY_INPUT in;
    init_binary_input(&in, file);
    HEADER *header = get_header(&in, &fsm_context, 1);
    // get_header is called only to test the type and has consumed the start of the file; without
    // the rewind networks_from_stream would not begin at the first byte.
    rewind(file);
    if (header == nullptr) {
      fsm_printf("Error: File does not appear to be the right type.\n");
      query_cancelled = 1;
      fclose(file);
      free_nv_and_nets(all);
      return nullptr;
    }
    fsm_printf("Opening '%s'...\n", shown);
    NV *nets = networks_from_stream(file, &fsm_context);
    fclose(file);
    if (nets != nullptr) all = nv_append(nets, all);
    char *word = shell_next_word();
    if (word == nullptr) break;
    // The word continues the script's current line, and it is written before the file is opened.
    if (recording_file != nullptr) fprintf(recording_file, " %s", word);
    file = fopen(word, "rb");
    if (file == nullptr) break;
    shown = word;
  }
  fsm_printf("%d net%s read.\n", all->len, all->len == 1 ? "" : "s");
  return all;
}

// read-source, read-result, merge-source, merge-result.
void load_register(DOVRIC_REGISTER *reg, bool merge) {
  NV *nets = read_network_files();
  // Null (refused or cancelled) and an empty vector end alike: the register keeps its network and
  // its name.
  if (nets == nullptr || nets->len == 0) {
    free_nv_and_nets(nets);
    command_failed();
    return;
  }
  char *name = vantle_strdup(last_file_name(), "REGISTER_NAME");
  // The register's own network joins the union as a copy, so that it
  // stays the register's until the union is in hand.
  if (merge && reg->net != nullptr) nv_push_back(nets, copy_fsm(reg->net));
  // Several networks become one union for the plain read too, not only for a merge. One file
  // network merged into a filled register gives len 2 and so a union; merged into an empty
  // register it is taken as it is.
  NETWORK *net = nets->len == 1 ? nets->nets[0] : union_fsm(nets, 0, 1);
  // Only the vector goes. With a single network, net is still the very network the vector pointed
  // to.
  free_nv_only(nets);
  if (net == nullptr) {
    vantle_free(name);
    command_failed();
    return;
  }
  // The old contents are freed only now, when the new network is known to exist, so a failed union
  // costs the register nothing.
  free_register(reg);
  reg->net = net;
  reg->name = name;
  if (merge) {
    print_net_size(stdout, net);
    reorder_arcs(net, arc_label_cmp);
  }
}

// Fills RULES, which holds a vector of networks and not a single one. The rules are converted and
// vectorized while the setting made in the inner block is in force; nets is declared outside that
// block because it outlives it.
void read_rules() {
  NV *nets = nullptr;
  {
    vantle::SettingsScope dense;
    dense.set(vectorize_n_setting, set_vectorize_n_setting, 1);
    nets = read_network_files();
    if (nets != nullptr && nets->len > 0) {
      convert_twol_nets(nets);
      vectorize_rule_nets(nets);
    }
  }
  if (nets == nullptr || nets->len == 0) {
    free_nv_and_nets(nets);
    command_failed();
    return;
  }
  free_register(&dovric_state.rules);
  // The vector itself passes to the register, and free_register later releases it together with
  // its networks.
  dovric_state.rules.rules = nets;
  dovric_state.rules.name = vantle_strdup(last_file_name(), "REGISTER_NAME");
}

// Writes the record of a file name into the script being recorded.
void record_file_name(const char *name, int standard) {
  if (recording_file == nullptr) return;
  if (standard != 0) {
    fputs(" -", recording_file);
    fsm_fprintf(stderr, "Warning:  Script will not contain stdin keystrokes.\n");
  } else {
    fprintf(recording_file, " %s", name);
  }
}

// Saves through a temporary file renamed over the target: a failed save
// leaves the target as it was and the process going on.
void save_networks(NV *nets) {
  mark_version_nv(nets);
  int standard = 0;
  const char *name = query_file_name("wb", stdin, &standard);
  if (name == nullptr) {
    command_failed();
    return;
  }
  fsm_printf("opening \"%s\"\n", name);
  record_file_name(name, standard);
  fsm_printf("Opening '%s'...\n", name);
  // A nonzero return is a failure. In either case the vector and its networks remain the caller's.
  if (save_networks_to_file(name, 0, nets, &fsm_context, NET_FILE_MODE_OFFSET) != 0) {
    command_failed();
    return;
  }
  fsm_printf("Done.\n");
}

// The saver takes a vector, so the network is wrapped in one for the call. Freeing the vector
// alone afterwards leaves the network with its register.
void save_network(NETWORK *net) {
  NV *nets = net_to_nv(net);
  save_networks(nets);
  free_nv_only(nets);
}

// Turns the attribute values that are set into string properties of the RESULT network. The caller
// must have checked that RESULT holds a network, as no test is made here.
void add_result_attributes() {
  for (int i = 0; i < kAttributeCount; i++) {
    if (dovric_state.attribute_values[i] == nullptr) continue;
    // The values were typed through the shell, so the input encoding decides how their bytes are
    // widened; the key is widened in the same way.
    const bool utf8 = fsm_context.in_encoding == CHAR_ENC_UTF_8;
    FAT_STRING key = utf8 ? utf8_thin_to_fat(kAttributeNames[i]) : thin_to_fat(kAttributeNames[i]);
    FAT_STRING interned = intern_prop_name(key);
    // Interning may return a string other than the one passed in. Only then is key a spare to be
    // freed; if the two are the same, freeing it would destroy the key about to be used.
    if (interned != key) vantle_free(key);
    FAT_STRING value = utf8 ? utf8_thin_to_fat(dovric_state.attribute_values[i]) : thin_to_fat(dovric_state.attribute_values[i]);
    add_string_prop(dovric_state.result.net, interned, value);
  }
}


// A source file that is a network file is parsed only when the user says
// so.
bool text_file_accepted(FILE *file, const char *name) {
  if (!network_file_p(file)) return true;
  fsm_printf("Warning:  '%s' appears to be an FSM file, not a text file.\n", name);
  const char *answer = shell_read_line("Try to parse this file? (y/n) [n]: ");
  // Anything but an answer starting with y or Y refuses, so an empty line and a null answer both
  // mean no. The "Cancelled." below is left out when the input itself has ended.
  if (answer != nullptr && (answer[0] == 'y' || answer[0] == 'Y')) return true;
  if (!shell_answer_ended()) fsm_printf("Cancelled.\n");
  return false;
}

// Parses one file of the compilation, its encoding declaration honoured.
// False when the declaration is refused.
bool compile_one_file(FILE *file, const char *name) {
  int saved = fsm_context.in_encoding;
  int detected = saved;
  if (file != stdin) {
    int status = match_input_encoding(&detected, &saved, file, name, 1);
    // A file that ends while its declaration is being looked for is not refused; it goes on to the
    // parser like any other. Standard input skips this check altogether.
    if (status != TEXT_OK && status != TEXT_END_OF_FILE) return false;
  }
  compile_lexicon_file(file);
  // Undoes a change of encoding that was meant for this file alone. If saved is ISO-8859-1 and
  // detected is UTF-8, the input goes back to ISO-8859-1, so the next file does not inherit the
  // declaration.
  if (file != stdin && detected != 0 && detected != saved) {
    set_encodings({.in = saved}, &fsm_context);
    fsm_printf("Input encoding restored to %s.\n", saved == CHAR_ENC_UTF_8 ? "UTF-8" : "ISO-8859-1");
  }
  return true;
}

// Compiles the file asked for and the further words of the line into one network. Parsing stands
// between begin_lexicon_compilation and end_lexicon_compilation, and SOURCE is replaced only after
// the latter has returned a network.
void compile_source() {
  output_buffer.length = 0;
  FILE *file = query_fopen("rt", stdin);
  if (file == nullptr) {
    command_failed();
    return;
  }
  if (file != stdin && !text_file_accepted(file, last_file_name())) {
    fclose(file);
    command_failed();
    return;
  }
  // This copy is owned here: each way out below either frees it or hands it to SOURCE.
  char *name = vantle_strdup(last_file_name(), "REGISTER_NAME");
  if (begin_lexicon_compilation() != 0) {
    if (file != stdin) fclose(file);
    vantle_free(name);
    command_failed();
    return;
  }
  if (file == stdin) fsm_printf("Type a standard lexicon file. File ends with '<CR>^D'...\n");
  else fsm_printf("Opening '%s'...\n", name);
  const bool parsed = compile_one_file(file, name);
  if (file != stdin) fclose(file);
  if (!parsed) {
    // A compilation that was begun must also be ended when the parse is refused; a network it
    // still returns is of no use and is freed.
    NETWORK *dropped = end_lexicon_compilation(nullptr);
    if (dropped != nullptr) free_network(dropped);
    vantle_free(name);
    command_failed();
    return;
  }
  for (char *word; (word = shell_next_word()) != nullptr;) {
    if (recording_file != nullptr) fprintf(recording_file, " %s", word);
    FILE *more = fopen(word, "r");
    if (more == nullptr) {
      perror(word);
      // A further file that cannot be used counts as a failed command but does not stop the
      // compilation: the loop goes on with the next word.
      command_failed();
      continue;
    }
    // Further files get no question, unlike the first: a binary or network file is passed over at
    // once.
    if (binary_file_p(more) || network_file_p(more)) {
      fclose(more);
      fsm_fprintf(stderr, "%s: not a text file\n", word);
      command_failed();
      continue;
    }
    char *longer = joined_name(name, word);
    vantle_free(name);
    // The old name is freed only after joined_name has read it. The name grows with each file, so
    // the words a, b and c end as "a+b+c".
    name = longer;
    fsm_printf("\nReading from '%s'\n", word);
    compile_one_file(more, word);
    fclose(more);
  }
  NETWORK *net = end_lexicon_compilation(nullptr);
  if (net == nullptr) {
    // No network: SOURCE keeps what it held, and a script stops here.
    vantle_free(name);
    command_failed();
    return;
  }
  free_register(&dovric_state.source);
  dovric_state.source.net = net;
  dovric_state.source.name = name;
  fsm_printf("SOURCE: ");
  print_net_size(stdout, net);
}

void list_result_attributes() {
  size_t widest = 0;
  for (const char *name : kAttributeNames) widest = strlen(name) > widest ? strlen(name) : widest;
  for (int i = 0; i < kAttributeCount; i++) {
    // The empty string printed with a computed width pads the values into one column. The longest
    // name, CREATION-DATE, has 13 characters, so VERSION with 7 gets 6 extra blanks.
    fsm_printf("%d. %s: %*s", i + 1, kAttributeNames[i], static_cast<int>(widest - strlen(kAttributeNames[i])), "");
    fsm_printf("%s\n", dovric_state.attribute_values[i] != nullptr ? dovric_state.attribute_values[i] : "(none)");
  }
}

// Swaps the two sides of the register's network in place. Only arity 2 has sides to swap: arity 1
// is reported as no change, and other values as an error.
void invert_register(DOVRIC_REGISTER *reg, const char *what) {
  if (reg->net == nullptr) {
    need_register(what);
    return;
  }
  const int arity = reg->net->arity;
  if (arity == 2) {
    // The tables belong to the sides as they were, so they must go before the sides change places.
    drop_parse_tables(reg->net);
    invert_fsm(reg->net, 0);
    fsm_printf("%s inverted.\n", what);
  } else if (arity == 1) {
    fsm_printf("No change. %s net is not a transducer.\n", what);
  } else {
    report_error("invert_network: Bad arity: %d", arity);
  }
}

// The value of side comes from do_check_command: 0 for DV_RANDOM_LEX, 1 for DV_RANDOM_SURF and 2
// for DV_RANDOM.
void print_random_words(int side) {
  NETWORK *net = choose_source_or_result();
  if (net == nullptr) return;
  PAGE *page = make_page(fsm_context.default_right_margin, 0);
  make_random_words(net, dovric_state.switches().print_space ? " " : "", dovric_state.switches().obey_flags, 15, side,
                    dovric_state.switches().show_flags, page, 0);
  print_page(stdout, page);
  free_page(page);
}

}  // namespace

// Marks the failure only when the quit-on-fail switch is on; otherwise the session goes on. It
// returns normally, so a caller must still leave its own work by itself.
void command_failed(void) {
  if (dovric_state.switches().quit_on_fail) fsm_settings.error_flag = 1;
}

void need_register(const char *what) {
  fsm_printf("Need %s for that command.\n", what);
  command_failed();
}

// Asks only when both registers are filled; with one filled, that one is taken. The returned
// network still belongs to its register and must not be freed by the caller.
NETWORK *choose_source_or_result(void) {
  NETWORK *source = dovric_state.source.net;
  NETWORK *result = dovric_state.result.net;
  if (source == nullptr && result == nullptr) {
    need_register("SOURCE or RESULT");
    return nullptr;
  }
  bool use_source = result == nullptr;
  if (source != nullptr && result != nullptr) {
    const char *answer = shell_read_line("Use (s)ource or (r)esult? [r]: ");
    // Ended input also gives null, but without the "Need" message. Callers tell the two cases
    // apart by asking shell_answer_ended again.
    if (shell_answer_ended()) return nullptr;
    use_source = answer != nullptr && (answer[0] == 's' || answer[0] == 'S');
  }
  fsm_printf(use_source ? "NOTE:  Using SOURCE.\n" : "NOTE:  Using RESULT.\n");
  return use_source ? source : result;
}

// Releases what the register owns and leaves it with three null pointers, so it can be refilled or
// freed again. The record itself stays in place.
void free_register(DOVRIC_REGISTER *reg) {
  if (reg->net != nullptr) free_network(reg->net);
  if (reg->rules != nullptr) free_nv_and_nets(reg->rules);
  vantle_free(reg->name);
  *reg = DOVRIC_REGISTER{nullptr, nullptr, nullptr};
}

void set_register_name(DOVRIC_REGISTER *reg, const char *name) {
  // The copy is made before the old name is freed, so name may point at the register's own name.
  // Null is stored as an empty string.
  char *copy = vantle_strdup(name != nullptr ? name : "", "REGISTER_NAME");
  vantle_free(reg->name);
  reg->name = copy;
}

void do_register_command(int id, const char *name) {
  switch (id) {
    case DV_COMPILE_SOURCE: compile_source(); break;
    case DV_READ_SOURCE: load_register(&dovric_state.source, false); break;
    case DV_READ_RESULT: load_register(&dovric_state.result, false); break;
    case DV_MERGE_SOURCE: load_register(&dovric_state.source, true); break;
    case DV_MERGE_RESULT: load_register(&dovric_state.result, true); break;
    case DV_READ_RULES: read_rules(); break;
    case DV_SAVE_SOURCE:
      if (dovric_state.source.net == nullptr) need_register("SOURCE");
      else save_network(dovric_state.source.net);
      break;
    case DV_SAVE_RESULT:
      if (dovric_state.result.net == nullptr) {
        need_register("RESULT");
      } else {
        // The attributes reach the network here, at the moment of saving, and not when they are
        // edited.
        add_result_attributes();
        save_network(dovric_state.result.net);
      }
      break;
    case DV_RESULT_TO_SOURCE:
      if (dovric_state.result.net == nullptr) {
        need_register("RESULT");
        break;
      }
      free_register(&dovric_state.source);
      // A move, not a copy: SOURCE takes over RESULT's pointers. RESULT is then overwritten with
      // nulls instead of being passed to free_register, which would free what SOURCE now owns.
      dovric_state.source = dovric_state.result;
      drop_parse_tables(dovric_state.source.net);
      dovric_state.result = DOVRIC_REGISTER{nullptr, nullptr, nullptr};
      fsm_printf("Done.\n");
      break;
    case DV_SOURCE_TO_RESULT: {
      if (dovric_state.source.net == nullptr) {
        need_register("SOURCE");
        break;
      }
      // Here both registers stay filled, so the network must be doubled. The copy is made before
      // RESULT is freed, and a failed copy leaves RESULT alone.
      NETWORK *copy = copy_fsm(dovric_state.source.net);
      if (copy == nullptr) {
        command_failed();
        break;
      }
      drop_parse_tables(copy);
      free_register(&dovric_state.result);
      dovric_state.result.net = copy;
      // The name is copied as well, since each register frees its own.
      set_register_name(&dovric_state.result, dovric_state.source.name);
      fsm_printf("Done.\n");
      break;
    }
    default: fsm_printf("Sorry.  '%s' isn't implemented.\n", name);
  }
}

void do_props_command(int id, const char *name) {
  NETWORK *net = choose_source_or_result();
  if (net == nullptr) {
    if (!shell_answer_ended()) fsm_fprintf(stderr, "No lexicon!\n");
    command_failed();
    return;
  }
  const bool writing = id == DV_SAVE_PROPS;
  FILE *file = query_fopen(writing ? "w" : "r", stdin);
  if (file == nullptr) {
    command_failed();
    return;
  }
  // The file's name, for the report of a save that lost text.
  vantle::PodArray<char> file_name("save-props");
  if (writing) {
    const char *asked = last_file_name();
    // The extra byte takes the terminating zero along, because shell_close_output receives the
    // array as a C string.
    file_name.resize(strlen(asked) + 1);
    memcpy(file_name.data(), asked, strlen(asked) + 1);
  }
  switch (id) {
    case DV_ADD_PROPS: read_net_properties(file, net); break;
    case DV_RESET_PROPS:
      // The list is emptied from its head, and the head moves on before the free, as next cannot
      // be read afterwards. The file is already open at this point, so a name that cannot be
      // opened costs no properties.
      while (net->props != nullptr) {
        PROP *prop = net->props;
        net->props = prop->next;
        free_prop(prop);
      }
      read_net_properties(file, net);
      break;
    case DV_SAVE_PROPS: print_net_properties(net, file); break;
    default: fsm_printf("Sorry.  '%s' isn't implemented.\n", name);
  }
  if (writing) shell_close_output(file, file_name.data());
  else if (file != stdin) fclose(file);
}

// RESULT := SOURCE composed with RULES, named SOURCE+RULES. A refused
// composition leaves RESULT as it was.
void compose_result(void) {
  if (dovric_state.source.net == nullptr || dovric_state.rules.rules == nullptr) {
    need_register("SOURCE and RULES");
    return;
  }
  drop_parse_tables(dovric_state.source.net);
  NETWORK *result = full_compose_lexicon_fst(dovric_state.source.net, dovric_state.rules.rules, dovric_state.switches().verbose);
  if (result == nullptr) {
    command_failed();
    return;
  }
  free_register(&dovric_state.result);
  dovric_state.result.net = result;
  const char *source_name = dovric_state.source.name != nullptr ? dovric_state.source.name : "";
  const char *rules_name = dovric_state.rules.name != nullptr ? dovric_state.rules.name : "";
  vantle::TextBuffer combined("REGISTER_NAME");
  // The same limit as in joined_name: "lex" and "rules" need 3 + 1 + 5 = 9 characters and stay
  // whole. A register without a name counts as empty text, which leaves just "+" and the other
  // name.
  if (strlen(source_name) + 1 + strlen(rules_name) < 2048) {
    combined += source_name;
  } else {
    combined += "...";
  }
  combined += "+";
  combined += rules_name;
  set_register_name(&dovric_state.result, combined.c_str());
}

void do_compose_command(int id, const char *name) {
  switch (id) {
    case DV_COMPOSE_RESULT: compose_result(); break;
    case DV_EXTRACT_SURFACE_FORMS:
      if (dovric_state.result.net == nullptr) {
        need_register("RESULT");
        break;
      }
      drop_parse_tables(dovric_state.result.net);
      // The register takes the network that lower_fsm returns in place of the one it gave; its
      // name is left unchanged.
      dovric_state.result.net = lower_fsm(dovric_state.result.net, 0, 1);
      break;
    case DV_INVERT_SOURCE: invert_register(&dovric_state.source, "SOURCE"); break;
    case DV_INVERT_RESULT: invert_register(&dovric_state.result, "RESULT"); break;
    default: fsm_printf("Sorry.  '%s' isn't implemented.\n", name);
  }
}

void do_check_command(int id, const char *name) {
  switch (id) {
    case DV_CHECK_ALL: check_all_command(); break;
    // Lookup and lookdown share one function, and the side passed is the only difference made
    // here.
    case DV_LOOKUP: lookup_command(LOWER); break;
    case DV_LOOKDOWN: lookup_command(UPPER); break;
    case DV_RANDOM: print_random_words(2); break;
    case DV_RANDOM_LEX: print_random_words(0); break;
    case DV_RANDOM_SURF: print_random_words(1); break;
    default: fsm_printf("Sorry.  '%s' isn't implemented.\n", name);
  }
}

// Lets the user pick an attribute and then clears it or asks for a new value. A bad number is
// explained and asked for again, while an empty or null answer leaves everything as it was.
void edit_result_attribute(int clear) {
  list_result_attributes();
  int number = 0;
  char question[64];
  snprintf(question, sizeof question, "Please type a number (1-%d) [cancel]:  ", kAttributeCount);
  for (;;) {
    const char *answer = shell_read_line(question);
    if (answer == nullptr || answer[0] == '\0') {
      if (!shell_answer_ended()) fsm_printf("Cancelled.\n");
      return;
    }
    // Blanks around the number do not count.
    std::string word(answer);
    // The trimming works on the characters, not on the string's recorded length, so the text is
    // read below through c_str().
    trim_line(word.data());
    long long chosen = 0;
    std::string refusal;
    if (read_command_number(word.c_str(), 1, kAttributeCount, &chosen, &refusal)) {
      number = static_cast<int>(chosen);
      break;
    }
    fsm_printf("%s.\n", refusal.c_str());
  }
  // The menu counts from 1 and the arrays from 0: answer 3 gives index 2, CHARENCODING.
  const int at = number - 1;
  if (clear) {
    vantle_free(dovric_state.attribute_values[at]);
    dovric_state.attribute_values[at] = nullptr;
    fsm_printf("Cleared %s.\n", kAttributeNames[at]);
    return;
  }
  fsm_printf("%s selected.\n", kAttributeNames[at]);
  fsm_printf("Old value: ");
  fsm_printf("%s\n", dovric_state.attribute_values[at] != nullptr ? dovric_state.attribute_values[at] : "(none)");
  const char *value = shell_read_line("New value [cancel]: ");
  // An empty line cancels, so a value cannot be emptied here; that is what clear is for.
  if (value == nullptr || value[0] == '\0') {
    if (!shell_answer_ended()) fsm_printf("Cancelled.\n");
    return;
  }
  // The record keeps its own copy, made before the old value is freed.
  char *copy = vantle_strdup(value, "edit_result_attribute");
  vantle_free(dovric_state.attribute_values[at]);
  dovric_state.attribute_values[at] = copy;
  fsm_printf("Done.\n");
}

void release_result_attributes(void) {
  // The loop variable is a reference, so the null lands in the record itself and a second call
  // finds no stale pointer.
  for (char *&value : dovric_state.attribute_values) {
    vantle_free(value);
    value = nullptr;
  }
}
