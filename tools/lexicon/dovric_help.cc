// dovric's help texts, the help command and the '?' menu.
#include <cstdio>
#include <cstring>

#include "core/output_buffer.h"
#include "lib/program/output_check.h"
#include "tools/lexicon/dovric.h"
#include "lib/shell/tool_shell.h"

namespace {

// The lines of each command's text, by id; test has none.
constexpr int kMaxLines = 18;
// The row number is the command id, the same number that dovric_command_table gives by position,
// so a new command needs a row here and an entry there at the same place. Row 19 holds the text of
// 'lookup', and entry 19 there is "lookup". If one of the two is shifted, help prints the text of
// a neighbouring command. The extra column keeps a null after the longest text: 'check-all' in row
// 4 fills all 18 lines, and slot 18 stays null. A text of 19 lines would still compile, but
// print_text would drop its last line.
const char *const kHelp[DV_COMMAND_COUNT][kMaxLines + 1] = {
    /*  0 */ {"'add-props' reads a set of attribute-value pairs from a text file and", "appends them to the property list of the SOURCE or the RESULT", "network."},
    /*  1 */ {"'ambiguities' is a switch that affects the output of the 'check-all'", "command. If the 'ambiguities' switch is ON, 'check-all' prints all the", "surface forms in RESULT that relate to two or more lexical forms. For", "example, it can detect that the French word 'suis' belongs to two", "paradigms: the copula 'être' and the verb 'suivre'.  If the", "'ambiguities' switch is OFF, 'check-all' does not print such forms.", "The default setting is OFF."},
    /*  2 */ {"'banner' displays information about the version and the authors of the", "Quorvane DOVRIC."},
    /*  3 */ {"'begin-script <file>' records all subsequently typed dovric commands in", "<file> until 'end-script'.  Such a script of commands can then be run", "using 'run-script'."},
    /*  4 */ {"'check-all' helps you verify the RESULT network produced by using", "'compose-result' to compose the SOURCE network with the RULES", "network(s).  'check-all' compares the upper side of the SOURCE", "network to the RESULT network and tabulates and displays the number of", "upper-side SOURCE strings that have one, none or several realizations", "in the RESULT net.  The enumeration of examples by 'check-all' is", "controlled by a set of switches:  If the 'singles' switch is ON, all", "upper-side SOURCE strings with one output in the RESULT are printed", "alongside the result.  If the 'failures' switch is ON, every upper-side", "SOURCE string that is no longer in the RESULT is printed, followed by", "a row of asterisks.  If the 'duplicates' switch is ON, each upper-side", "SOURCE string with multiple outputs in the RESULT is printed with all", "of its output forms.  If the 'ambiguities' switch is ON, each lower-side ", "RESULT string that corresponds to two or more lexical strings is", "printed out with all of the related lexical strings.  The default", "settings are: 'failures' = ON, 'duplicates' = ON, 'singles' = OFF, and ", "'ambiguities' = OFF.  Use the 'status' command to see the settings of", "the switches."},
    /*  5 */ {"'clear' erases RESULT attributes specified by the 'set' command."},
    /*  6 */ {"'compile-source <textfile>' reads the dovric source file contained in", "<textfile>, compiles it, and stores the resulting network in the", "SOURCE register.  You can save this network to file with the command", "'save-source'.  To read a pre-compiled network from file into the", "SOURCE register, use the command 'read-source'.  To compose the SOURCE", "network with a set of rule transducers, previously read in by", "'read-rules', use the command 'compose-result'."},
    /*  7 */ {"'compose-result' composes the RULES network(s) under the SOURCE", "network, storing the result in the RESULT register.  This command", "requires that the SOURCE and RULES registers contain networks.", "'compose-result' uses the intersecting-composition algorithm.", "The RULES register may contain a single FST or a set of transducers", "produced by compiling a set of pellar rules and saving them without", "intersecting; in such cases, the intersecting-composition algorithm", "performs the necessary intersection and composition. Any Flag Diacritics", "on the lower-side of the SOURCE network are treated as epsilons", "in the composition and are preserved on the lower-side of the RESULT", "network.  The RULES may not contain Flag Diacritics."},
    /*  8 */ {"'completion' is toggled switch that turns OFF/ON the automatic", "command-completion feature and activates (or deactivates) the history", "mechanism.  The default setting is ON."},
    /*  9 */ {"'duplicates' is a switch that affects the output of the 'check-all'", "command.  If the 'duplicates' switch is ON, 'check-all' prints all", "lexical forms in the RESULT network with multiple surface outputs.  If ", "the 'duplicates' switch is OFF, 'check-all' does not print such", "forms. The default setting is ON. "},
    /* 10 */ {"'end-script' stops recording dovric commands into a script file.  Begin", "recording a new script with 'begin-script'; run an existing script", "with 'run-script'."},
    /* 11 */ {"'extract-surface-forms' replaces the RESULT network with a simple FSM", "that contains only the surface forms from the original RESULT network."},
    /* 12 */ {"'failures' is a switch that affects the output of the 'check-all'", "command.  If the 'failures' switch is ON, 'check-all' prints all", "lexical forms from the SOURCE network that yield no output in the", "RESULT network; each lexical form is paired with a string of asterisks", "to indicate the failure.  If the 'failures' switch is OFF, 'check-all'", "does not print such forms.  The effect of 'failures'=ON is to display", "all the forms that were lost in the process of composing the RULES", "network(s).  This is usually helpful, and the default setting is ON."},
    /* 13 */ {"'help <command>' displays short documentation on what <command> does.", "'help all' prints out all help messages."},
    /* 14 */ {"'history' displays the history list."},
    /* 15 */ {"'invert-source' inverts the two sides of the SOURCE network.  If the", "SOURCE network is a transducer, the upper side becomes the lower", "side and vice versa.  If the network is not a transducer, the", "invert command has no effect."},
    /* 16 */ {"'invert-result' inverts the two sides of the RESULT network.  If the", "RESULT network is a transducer, the upper side becomes the lower", "side and vice versa.  If the network is not a transducer, the", "invert command has no effect."},
    /* 17 */ {"'labels' displays the label set of the SOURCE, RESULT, or RULES", "network.  The lower side SOURCE network labels should match the upper", "side of the RULES network labels. If a symbol on the lower side of", "some source label does not appear on the upper side of at least one", "rule label, every string that contains that source label will", "disappear in the composition."},
    /* 18 */ {"'lookdown <string>' searches the SOURCE network or the RESULT network", "for <string> by matching <string> against the upper side of the", "transducer, and printing out all related strings on the lower side of", "the transducer."},
    /* 19 */ {"'lookup <string>' searches the SOURCE network or the RESULT network", "for <string> by matching <string> against the lower side of the", "transducer, and printing out all related strings on the upper side of", "the transducer."},
    /* 20 */ {"'merge-source <fsmfile>' loads the pre-compiled network in <fsmfile>", "and merges (unions) it with the network currently stored in the SOURCE", "register (if any), storing the result in the SOURCE register.  This", "allows the SOURCE network to be constructed as a union of any number", "of saved networks."},
    /* 21 */ {"'merge-result <fsmfile>' loads the pre-compiled network in <fsmfile>", "and merges (unions) it with the network currently stored in the RESULT", "register (if any), storing the result in the RESULT register (if any),", "storying the result in the RESULT register.  This allows the RESULT,", "network to be constructed as a union of any number of saved networks."},
    /* 22 */ {"'obey-flags' is an ON/OFF or toggled switch. If it is ON,", "Flag-Diacritic constraints are enforced and Flag Diacritics are not", "displayed.  If it is OFF, Flag-Diacritic constraints are not enforced", "and Flag Diacritics are visible; i.e. Flag Diacritics are treated as", "normal multicharacter symbols.  The default setting is ON."},
    /* 23 */ {"'print-space' is an ON/OFF switch. If it is ON, 'random', 'random-lex', and", "'random-surf' print a space between output symbols. Default is OFF."},
    /* 24 */ {"'props' displays the property list of the SOURCE or the RESULT network."},
    /* 25 */ {"'recode-cp1252' is an ON/OFF toggle switch. When it is ON, undefined", "byte codes in the Unicode table (0x80-0x9F) that are used in Microsoft", "Code Page 1252 (\"Microsoft Latin-1\") are mapped to their proper two-byte", "Unicode representations on input, and translated back to one-byte Microsoft", "codes on output when utf8-mode is OFF. The default for 'recoce-cp1252 is ON."},
    /* 26 */ {"'?' displays a menu of available dovric commands."},
    /* 27 */ {"'quit' exits dovric."},
    /* 28 */ {"'quit-on-fail' is an ON/OFF toggle switch. When it is ON, dovric", "stops the execution of a script if it encounters a faulty command", "that cannot be executed because of a typo, a missing file, or", "some other problem. When this occurs in an interactive mode, the", "control is returned to the user. If dovric is run non-interactively", "by a shell script, it exits abruptly if an error occurs when", "'quit-on-fail' is ON. Default is ON."},
    /* 29 */ {"'random' prints 15 random paths (words) from either the SOURCE network ", "or the RESULT network, depending on the user's choice.  Each path is", "printed as a sequence of symbol pairs."},
    /* 30 */ {"'random-lex' prints 15 random words from the upper-side language of", "either the SOURCE network or the RESULT network, depending on the", "user's choice.  Only the lexical or upper side words are printed."},
    /* 31 */ {"'random-surf' prints 15 random words from the lower-side language of", "either the SOURCE network or the RESULT network, depending on the", "user's choice.  Only the surface or lower side words are printed."},
    /* 32 */ {"'read-result <fsmfile>' loads the pre-compiled network in <fsmfile>", "and stores it in the RESULT register.  Any previous RESULT network", "is overwritten."},
    /* 33 */ {"'read-rules <fsmfile>' loads the transducer network(s) in <fsmfile>", "and stores them in the RULES register, overwriting any previous", "RULES network(s).  The files read by 'read-rules' should be binary", "files saved from kelvo or pellar."},
    /* 34 */ {"'read-source <fsmfile>' loads the pre-compiled network in <fsmfile>", "and stores it in the SOURCE register.  Any previous SOURCE network", "is overwritten."},
    /* 35 */ {"'reset-props' reads a set of attribute-value pairs from a text file", "and resets the property list of the SOURCE or the RESULT network,", "overwriting any previously stored properties."},
    /* 36 */ {"'result-to-source' moves the network in the RESULT register to the", "SOURCE register, clearing the RESULT register and overwriting any", "previous SOURCE network."},
    /* 37 */ {"'run-script <textfile>' executes the script of dovric commands", "previously stored in <textfile>. Record a new script with", "'begin-script' and 'end-script'.  Scripts can also be created in a", "text editor."},
    /* 38 */ {"'save-props' writes the property list of the SOURCE or the RESULT", "network to a text file in the format expected by 'add-props' and", "'reset-props'."},
    /* 39 */ {"'save-result <filename>' stores the current RESULT network to file in", "a binary format.  Use 'read-result' or 'read-source' to read in files", "created in this way."},
    /* 40 */ {"'save-source <filename>' stores the current SOURCE network to file in", "a binary format.  Use 'read-source' or 'read-result' to read in files", "created in this way."},
    /* 41 */ {"'set' allows you to edit certain attributes of the RESULT."},
    /* 42 */ {"'show-flags' is an ON/OFF switch. If it is ON, 'random', 'random-lex',", "and 'random-surf' display flag diacritics. Default is OFF."},
    /* 43 */ {"'singles' is an ON/OFF or toggled switch that affects the output of", "the 'check-all' command.  If the 'singles' switch is ON, 'check-all'", "prints all upper-side strings from the SOURCE network that yield", "exactly one surface output in the RESULT network.  If the 'singles'", "switch is OFF, 'check-all' does not print such forms.  Usually the", "listing of such 'singles' solutions is overwhelming and not", "interesting, so the default setting is OFF."},
    /* 44 */ {"'source-to-result' copies the network in the SOURCE register to the", "RESULT register, overwriting any previous RESULT network."},
    /* 45 */ {"'status' displays information about the current SOURCE, RULES, and", "RESULT.  It also displays the current setting of the switches."},
    /* 46 */ {"'storage' displays statistics about current memory usage."},
    /* 47 */ {},
    /* 48 */ {"'time' is an ON/OFF or toggled switch that provides timing information", "for some commands. The default setting is OFF."},
    /* 49 */ {"'utf8-mode' is an ON/OFF or toggled switch that indicates the", "expected character encoding format of text input. If utf8-mode is ON,", "text input to dovric should consist of  UTF-8 encoded Unicode characters.", "If utf8-mode is OFF, the input should be in ISO-8859-1 (= Latin 1)", "format. The default setting is ON."},
    /* 50 */ {"'verbose' is an ON/OFF or toggled switch that, when ON, causes", "debugging information to be printed during certain operations.  Such", "information is likely to be useful only to dovric developers.  The", "default setting is OFF."},
};

// First line "%s\n", lines between "  %s\n", the last "  %s\n\n"; a
// text of one line "%s\n\n".
void print_text(int id) {
  // The id is used as an index without a test. print_command_help checks the range before it
  // passes an id on, and a new caller has to do the same or pass a fixed id.
  const char *const *lines = kHelp[id];
  // The text has no stored length, so the lines are counted up to the first null. The bound is
  // tested first, so a row is not read past slot 17 here. The count has to be known before
  // printing, because the last line is printed differently from those before it.
  int count = 0;
  while (count < kMaxLines && lines[count] != nullptr) count++;
  // A text of one line, such as that of 'clear' in row 5, is first and last line at once. In the
  // loop below it would take the branch for i == 0 and end with one newline, losing the blank line
  // that separates it from the next text.
  if (count == 1) {
    printf("%s\n\n", lines[0]);
    return;
  }
  for (int i = 0; i < count; i++) {
    if (i == 0) printf("%s\n", lines[i]);
    else if (i + 1 < count) printf("  %s\n", lines[i]);
    else printf("  %s\n\n", lines[i]);
  }
}

// Chooses what 'help all' prints. This affects that list alone: 'help verbose', 'help set' and
// 'help clear' still print their texts, since dovric_help does not ask this function about a
// single command. With 51 ids and five left out, 'help all' prints 46 texts.
bool listed_in_help_all(int id) {
  // help is left out because print_command_help adds the text of '?' to it, and that text also
  // comes up in the list under its own id, so it would appear twice. test is left out because its
  // row is empty and would put an apology in the middle of the list. The other three are also the
  // ones that dovric_menu does not show.
  return id != DV_HELP && id != DV_VERBOSE && id != DV_SET && id != DV_CLEAR && id != DV_TEST;
}

}  // namespace

// Prints the text for one id and accepts a number outside the table, which gets the apology.
// dovric_help uses it for a single command as well as for each step of 'help all'.
void print_command_help(int id) {
  // The range tests have to stand before the look into the table, since || stops at the first true
  // part and a bad id then never becomes an index. The last test catches a row without text: its
  // first slot is null, as in row 47 for test.
  if (id < 0 || id >= DV_COMMAND_COUNT || kHelp[id][0] == nullptr) {
    printf("Sorry. No help on that.\n");
    return;
  }
  print_text(id);
  // The text of help goes on with the text of '?'.
  if (id == DV_HELP) print_text(DV_MENU);
}

// Handles 'help' by its argument: no word gives the text of help itself, 'all' gives the long
// list, and another word is looked up as a command name. One word is examined, so in 'help lookup
// lookdown' the second name has no effect here.
void dovric_help(void) {
  const char *word = current_word;
  // This test has to come before strcmp, which must not be given a null pointer.
  if (word == nullptr) {
    print_command_help(DV_HELP);
    return;
  }
  // Compared before the command lookup, so 'all' is a reserved word here. A command installed
  // under that name could not get its own help text through 'help all'.
  if (strcmp(word, "all") == 0) {
    printf("\n");
    // The texts come out in id order, which is the order of the rows in kHelp and not the grouping
    // used by the menu.
    for (int id = 0; id < DV_COMMAND_COUNT; id++)
      if (listed_in_help_all(id)) print_command_help(id);
    return;
  }
  CMD *cmd = find_cmd(word);
  // An unknown word gets the apology and then the text of help, which tells the user how to ask.
  // This differs from a known command without a text: 'help test' is found, and print_command_help
  // prints the apology alone.
  if (cmd == nullptr) {
    printf("Sorry. No help on that.\n");
    print_command_help(DV_HELP);
    return;
  }
  print_command_help(cmd->id);
}

// Prints the menu from the groups and subgroups that dovric_command_table installs. The two
// numbers in each row select the commands, so a command moves to another row by changing its entry
// there. A command given a pair that has no row here still works when typed but does not show in
// the menu.
void dovric_menu(void) {
  // Pending output is flushed before the counters are set to zero. In the opposite order the
  // buffer would already count as empty when it is flushed, and the text waiting in it would be
  // lost.
  flush_output(stdout);
  output_buffer.length = 0;
  output_buffer.column = 0;
  output_buffer.display_column = 0;
  print_menu_header("Input/Output");
  // In group 0 the subgroup stands for the register concerned. For the two commands that move a
  // network between registers it is the one written to: 'result-to-source' is in subgroup 0 with
  // the SOURCE commands, 'source-to-result' in subgroup 2 with the RESULT commands.
  print_menu_names("Source:", 0, 0);
  print_menu_names("Rules:", 0, 1);
  print_menu_names("Result:", 0, 2);
  print_menu_names("Properties:", 0, 3);
  print_menu_header("Operations");
  print_menu_names("Composition:", 1, 0);
  print_menu_names("Checking:", 1, 1);
  print_menu_names("Switches:", 1, 2);
  // The subgroup goes from 2 to 4 because no command is installed under group 1, subgroup 3.
  // dispatch sends the script commands on by the same 4, so the number has to be changed in both
  // places and in the table.
  print_menu_names("Scripts:", 1, 4);
  print_menu_header("Display");
  print_menu_names("Misc:", 2, 0);
  print_menu_names("Help:", 2, 1);
  // 'quit' is installed in group 3, for which there is no row above, so it is named here by hand.
  // Group 4, with 'clear', 'set', 'test' and 'verbose', has no row either and is not mentioned.
  printf("Type 'quit' to exit.\n\n");
}

// Starts the shell and installs the commands. dovric_main calls it before it reads the arguments,
// because a script named there is run at once and its words have to be found by find_cmd.
void dovric_command_table(void) {
  // Static, so the pointer handed to tool_shell_start stays valid after this function has
  // returned. The prompt is the same text as kPrompt in dovric_main.cc, which is used when reading
  // from a script; a change to one needs a change to the other.
  static const TOOL_SHELL_CONFIG config = {"dovric> ", ".dovric_history", DV_COMMAND_COUNT, 17, 1, 0};
  tool_shell_start(&config);
  // One command as installed: the typed name and the two numbers that place it in the menu and
  // steer it in dispatch. The id is not stored, since it is the position in the array.
  struct Entry {
    const char *name;
    int group;
    int subgroup;
  };
  // The order has to follow the DV_ ids and the rows of kHelp. For example, "lookup" is entry 19
  // with group 1 and subgroup 1: it is installed with id 19, dispatch sends it to
  // do_check_command, the menu lists it under Checking, and 'help lookup' prints row 19. An entry
  // too many does not compile, but one too few leaves a null name at the end, which the loop below
  // would install.
  static const Entry entries[DV_COMMAND_COUNT] = {
      {"add-props", 0, 3},       {"ambiguities", 1, 2},      {"banner", 2, 0},
      {"begin-script", 1, 4},    {"check-all", 1, 1},        {"clear", 4, 3},
      {"compile-source", 0, 0},  {"compose-result", 1, 0},   {"completion", 2, 1},
      {"duplicates", 1, 2},      {"end-script", 1, 4},       {"extract-surface-forms", 1, 0},
      {"failures", 1, 2},        {"help", 2, 1},             {"history", 2, 1},
      {"invert-source", 1, 0},   {"invert-result", 1, 0},    {"labels", 2, 0},
      {"lookdown", 1, 1},        {"lookup", 1, 1},           {"merge-source", 0, 0},
      {"merge-result", 0, 2},    {"obey-flags", 1, 2},       {"print-space", 1, 2},
      {"props", 2, 0},           {"recode-cp1252", 1, 2},    {"?", 2, 1},
      {"quit", 3, 0},            {"quit-on-fail", 1, 2},     {"random", 1, 1},
      {"random-lex", 1, 1},      {"random-surf", 1, 1},      {"read-result", 0, 2},
      {"read-rules", 0, 1},      {"read-source", 0, 0},      {"reset-props", 0, 3},
      {"result-to-source", 0, 0}, {"run-script", 1, 4},      {"save-props", 0, 3},
      {"save-result", 0, 2},     {"save-source", 0, 0},      {"set", 4, 3},
      {"show-flags", 1, 2},      {"singles", 1, 2},          {"source-to-result", 0, 2},
      {"status", 2, 0},          {"storage", 2, 0},          {"test", 4, 0},
      {"time", 1, 2},            {"utf8-mode", 1, 2},        {"verbose", 4, 2},
  };
  for (int id = 0; id < DV_COMMAND_COUNT; id++)
    install_cmd(entries[id].name, id, entries[id].group, entries[id].subgroup);
}
