/*
 * Holds the one table behind commands, variables and regex help topics, with lookups over it. A
 * row gives a name, a pattern, the scanner mode for what follows, a class, help texts, a settings
 * slot, a handler and a route. When a command word is recognised, interface_parse calls the row's
 * handler with the row itself, so one handler can serve many rows and tell them apart by route:
 * iy_run_apply gets 1 for up and 0 for down. Variable and topic rows have no handler. The row with
 * a null name ends the table and must stay last.
 */
#include "tools/interactive/command_table.h"

#include "calculus/intersect.h"
#include "calculus/predicates.h"
#include "core/context.h"
#include "tools/interactive/command_handlers.h"
#include "tools/interactive/operation_adaptors.h"
#include "tools/interactive/text_commands.h"

// The long texts live with the help module (help_texts.cc), bound in at
// start-up. Every command row names its handler and route.
IY_ENTRY IY_COMMAND[] = {
    // Commands.
    {"add properties", "ad$d prop$erties|add", MODE_ANY_PARAMETER, 4, " |< source-file", "adds attribute-value pairs to the network's property list", "", 0, nullptr, iy_run_properties, IY_ADD_PROPERTIES},
    {"alias", "ali$as", MODE_ATOMI, 0, " |name|name command sequence|", "define a word to be a shorthand notation", "", 0, nullptr, iy_run_alias_definition, 0},
    {"apply up", "apply up|up", MODE_IN_LINE_OR_FILE, 2, " |line|< source-file", "applies the input line to the lower side of the top network", "", 0, nullptr, iy_run_apply, 1},
    {"apply down", "apply down|down", MODE_IN_LINE_OR_FILE, 2, " |line|< source-file", "applies the input line to the upper side of the top network", "", 0, nullptr, iy_run_apply, 0},
    {"apropos", "apr$opos", MODE_READ_LINE, 2, "text", "print brief help information about the relating commands", "", 0, nullptr, iy_run_apropos, 0},
    {"cleanup net", "cleanup net|cleanup", MODE_ANY_PARAMETER, 4, "", "merges X:0 0:Y sequences to X:Y, if possible", "", 0, nullptr, iy_unary_command<iy_cleanup_net>, 0},
    {"clear stack", "clear stack|clear", MODE_ANY_PARAMETER, 1, "", "removes all networks on the stack", "", 0, nullptr, iy_run_stack, IY_STACK_CLEAR},
    {"compact sigma", "comp$act s$igma", MODE_ANY_PARAMETER, 4, "", "eliminate redundant symbols and arcs", "", 0, nullptr, iy_unary_command<iy_compact_sigma>, 0},
    {"compile-replace lower", "compile-re$place l$ower|com-rep l$ower", MODE_ANY_PARAMETER, 4, "", "compile and replace regular expressions in the net", "", 0, nullptr, iy_run_compile_replace, 1},
    {"compile-replace upper", "compile-re$place u$pper|com-rep u$pper", MODE_ANY_PARAMETER, 4, "", "compile and replace regular expressions in the net", "", 0, nullptr, iy_run_compile_replace, 0},
    {"complete net", "complete net|compl$ete", MODE_ANY_PARAMETER, 4, "", "complete the simple automaton", "", 0, nullptr, iy_unary_command<iy_complete_op>, 0},
    {"compose net", "compose net|compo$se", MODE_ANY_PARAMETER, 4, "", "compose the finite-state networks in the stack", "", 0, nullptr, iy_nets_command<iy_compose_op>, 0},
    {"concatenate net", "concat$enate n$et|conc$at", MODE_ANY_PARAMETER, 4, "", "concatenate the finite-state networks in the stack", "", 0, nullptr, iy_nets_command<iy_concatenate_op>, 0},
    {"crossproduct net", "crossproduct net|cross$product", MODE_ANY_PARAMETER, 4, "", "return the crossproduct of the top two automata on the stack", "", 0, nullptr, iy_binary_command<iy_crossproduct_op>, 0},
    {"define", "def$ine", MODE_ATOMI, 1, "symbol|symbol regular expression|function_name prototype regular expression", "bind the given symbol to a network compiled from a regular expression", "", 0, nullptr, iy_run_define, 0},
    {"determinize net", "determinize net|det$erminize", MODE_ANY_PARAMETER, 4, "", "determinize the transducer", "", 0, nullptr, iy_unary_command<iy_determinize_op>, 0},
    {"echo", "echo", MODE_READ_LINE, 2, "text", "prints the text", "", 0, nullptr, iy_run_echo, 0},
    {"edit properties", "edit properties|ed$it", MODE_ATOMI, 4, "", "edits the property list of the top network", "", 0, nullptr, iy_run_edit_properties, 0},
    {"eliminate flag", "eliminate f$lag", MODE_ATOMI, 4, "", "eliminate the given flag attribute symbols from the network", "", 0, nullptr, iy_run_eliminate_flag, 0},
    {"epsilon-remove net", "epsilon-remove net|eps$ilon-remove", MODE_ANY_PARAMETER, 4, "", "epsilon-remove the transducer", "", 0, nullptr, iy_unary_command<iy_epsilon_remove_op>, 0},
    {"help", "\\?|he$lp|desc$ribe", MODE_COMMAND, 2, " |command-name", "print this message", "", 0, nullptr, iy_run_help, 0},
    {"ignore net", "igno$re n$et|igno$re", MODE_ANY_PARAMETER, 4, "", "modify the top network by ignoring the paths in the second network", "", 0, nullptr, iy_binary_command<iy_ignore_op>, 0},
    {"inspect net", "ins$pect n$et|ins$pect", MODE_ATOMI, 2, "", "inspect interactively the top network on the stack", "", 0, nullptr, iy_run_query, IY_INSPECT_NET},
    {"intersect net", "int$ersect n$et|intersect", MODE_ANY_PARAMETER, 4, "", "intersect finite-state networks in the stack", "", 0, nullptr, iy_nets_command<iy_intersect_op>, 0},
    {"invert net", "inv$ert n$et|inv$ert", MODE_ANY_PARAMETER, 4, "", "invert upper and lower side of a transducer", "", 0, nullptr, iy_unary_command<iy_invert_op>, 0},
    {"label net", "lab$el n$et", MODE_ANY_PARAMETER, 4, "", "replaces the top network with a network of its label alphabet.", "", 0, nullptr, iy_unary_command<iy_label_net>, 0},
    {"list", "list", MODE_ATOMI, 1, "|symbol list-of-symbols ;|symbol symbol-range ;", "bind the given symbol to a list of symbols", "", 0, nullptr, iy_run_list, 0},
    {"load defined", "l$oad def$ined|loadd", MODE_IN_FILE, 1, "source-file", "loads and binds symbol definitions from a binary file", "", 0, nullptr, iy_run_defined_file, IY_LOAD},
    {"load stack", "lo$ad s$tack|lo$ad", MODE_IN_FILE, 1, "< source-file", "loads finite state automata from the file", "", 0, nullptr, iy_run_stack_file, IY_LOAD},
    {"lower-side net", "low$er-side n$et|lower-side", MODE_ANY_PARAMETER, 4, "", "extract the lower side of the transducer on the top of the stack", "", 0, nullptr, iy_unary_command<iy_lower_side_op>, 0},
    {"minimize net", "mini$mize n$et|mini$mize", MODE_ANY_PARAMETER, 4, "", "minimize the number of states in the network", "", 0, nullptr, iy_unary_command<iy_minimize_op>, 0},
    {"minus net", "minu$s n$et|minu$s", MODE_ANY_PARAMETER, 4, "", "return net that accepts the strings of the top net on the stack\nminus the strings of the second net", "", 0, nullptr, iy_binary_command<iy_minus_op>, 0},
    {"name net", "na$me n$et|na$me", MODE_ATOMI, 4, "symbol", "gives a name to the top network on the stack", "", 0, nullptr, iy_run_name_net, 0},
    {"negate net", "neg$ate n$et|neg$ate", MODE_ANY_PARAMETER, 4, "", "calculate a negation of the top net of the stack", "", 0, nullptr, iy_unary_command<iy_negate_op>, 0},
    {"one-plus net", "on$e-plus n$et|on$e-plus", MODE_ANY_PARAMETER, 4, "", "concatenate with itself the top net of the stack", "", 0, nullptr, iy_unary_command<iy_one_plus_op>, 0},
    {"pop stack", "po$p s$tack|po$p", MODE_ANY_PARAMETER, 1, "", "remove the top network on the stack", "", 0, nullptr, iy_run_stack, IY_STACK_POP},
    {"push defined", "pu$sh def$ined|pu$sh", MODE_ATOMI, 1, "", "push a defined network onto the stack", "", 0, nullptr, iy_run_push_defined, 0},
    {"print aliases", "pr$int a$liases|aliases", MODE_ANY_PARAMETER, 2, " |>target-file", "print the aliases and their values", "", 0, nullptr, iy_run_print_aliases, 0},
    {"print arc-tally", "pr$int arc-t$ally|arc-tally", MODE_ATOMI, 2, " |upper|lower|>target-file", "displays info about arc frequencies", "", 0, nullptr, iy_run_query, IY_PRINT_ARC_TALLY},
    {"print defined", "pr$int def$ined|pdef$ined", MODE_ANY_PARAMETER, 2, " |>target-file", "print defined symbols and functions (see 'define')", "", 0, nullptr, iy_run_print_defined, 0},
    {"write definition", "wr$ite definition|wdef", MODE_ANY_PARAMETER, 2, "name|name > target-file", "writes the regular expression defining a symbol or a function", "", 0, nullptr, iy_run_write_definition, 0},
    {"write definitions", "wr$ite definitions|wdefs", MODE_ANY_PARAMETER, 2, "|> target-file", "writes the regular expression defining a symbol or a function", "", 0, nullptr, iy_run_write_definitions, 0},
    {"print directory", "pr$int di$rectory|dir$ectory", MODE_READ_LINE, 2, " |filenames |[filenames] >target-file", "print the content of directory", "", 0, nullptr, iy_run_print_directory, 0},
    {"print file-info", "pr$int f$ile-info|file$-info", MODE_ANY_PARAMETER, 2, " |>target-file", "displays info about the last opened (fst) file", "", 0, nullptr, iy_run_print_file_info, 0},
    {"print flags", "pr$int fl$ags|flags", MODE_ANY_PARAMETER, 2, " |>target-file", "displays info about the top network on the stack", "", 0, nullptr, iy_run_query, IY_PRINT_FLAGS},
    {"print labels", "pr$int labels|labels", MODE_ATOMI, 2, " |symbol|  >target-file", "prints the alphabet of the network", "", 0, nullptr, iy_run_query, IY_PRINT_LABELS},
    {"print label-maps", "pr$int label-maps|label-maps", MODE_ATOMI, 2, "  >target-file", "prints information about label-maps", "", 0, nullptr, iy_run_print_label_maps, 0},
    {"print label-tally", "pr$int label-t$ally|label-t$ally|ta$lly", MODE_ANY_PARAMETER, 2, " |>target-file", "displays info about label frequencies", "", 0, nullptr, iy_run_query, IY_PRINT_LABEL_TALLY},
    {"print list", "pr$int list", MODE_ATOMI, 2, "|symbol|symbol >target-file", "prints the members of a list (see list)", "", 0, nullptr, iy_run_print_lists, 1},
    {"print lists", "pr$int lists", MODE_ANY_PARAMETER, 2, " |>target-file", "prints all list symbols and their members (see list)", "", 0, nullptr, iy_run_print_lists, 0},
    {"print longest-string", "pr$int lo$ngest-string|lon$gest-string|pls", MODE_ANY_PARAMETER, 2, " |>target-file", "prints the longest string in the net", "", 0, nullptr, iy_run_query, IY_PRINT_LONGEST_STRING},
    {"print longest-string-size", "pr$int longest-string-size|longest-string-size|plz", MODE_ANY_PARAMETER, 2, " |>target-file", "prints the size of the longest string in the net", "", 0, nullptr, iy_run_query, IY_PRINT_LONGEST_STRING_SIZE},
    {"print lower-words", "pr$int lo$wer-words|low$er-words", MODE_ATOMI, 2, " |name|number|name number|       >target-file", "displays the words accepted by the lower side of the top network", "", 0, nullptr, iy_run_print_words, 1},
    {"print name", "pr$int na$me|pna$me", MODE_ATOMI, 2, " |>target-file", "prints the name of the top network on the stack", "", 0, nullptr, iy_run_print_name, 0},
    {"print net", "pr$int n$et|net", MODE_ATOMI, 2, " |symbol|        >target-file", "prints a text representation of the top network on the stack", "", 0, nullptr, iy_run_query, IY_PRINT_NET},
    {"print random-lower", "pr$int random-l$ower|random-l$ower", MODE_ATOMI, 2, " |name|number|name number|        >target-file", "displays a selection of the words accepted by the lower part of\nthe top network", "", 0, nullptr, iy_run_print_words, IY_RANDOM_WORDS + 1},
    {"print random-upper", "pr$int random-u$pper|random-u$pper", MODE_ATOMI, 2, " |name|number|name number        >target-file", "displays a selection of the words accepted by the upper part of\nthe top network", "", 0, nullptr, iy_run_print_words, IY_RANDOM_WORDS + 0},
    {"print random-words", "pr$int random-w$ords|random-w$ords", MODE_ATOMI, 2, " |name|number|name number        >target-file", "displays a selection of the words accepted by the top network", "", 0, nullptr, iy_run_print_words, IY_RANDOM_WORDS + 2},
    {"print shortest-string", "pr$int sh$ortest-string|short$est-string|pss", MODE_ANY_PARAMETER, 2, " |>target-file", "prints the shortest string in the net", "", 0, nullptr, iy_run_query, IY_PRINT_SHORTEST_STRING},
    {"print shortest-string-size", "pr$int shortest-string-size|shortest-string-size|psz", MODE_ANY_PARAMETER, 2, " |>target-file", "prints the size of the size string in the net", "", 0, nullptr, iy_run_query, IY_PRINT_SHORTEST_STRING_SIZE},
    {"print sigma", "pr$int s$igma|sig$ma", MODE_ATOMI, 2, " |symbol|        >target-file", "prints the alphabet of the network", "", 0, nullptr, iy_run_query, IY_PRINT_SIGMA},
    {"print sigma-tally", "pr$int sigma-t$ally|sigma-t$ally|sit$ally", MODE_ANY_PARAMETER, 2, " |>target-file", "displays info about sigma frequencies", "", 0, nullptr, iy_run_query, IY_PRINT_SIGMA_TALLY},
    {"print sigma-word-tally", "pr$int sigma-w$ord-tally|swt|pswt", MODE_ATOMI, 2, " |upper|lower|>target-file", "displays info about sigma frequencies on paths", "", 0, nullptr, iy_run_sigma_word_tally, 0},
    {"print size", "pr$int siz$e|siz$e", MODE_ATOMI, 2, " |symbol|        >target-file", "prints the size of the network", "", 0, nullptr, iy_run_query, IY_PRINT_SIZE},
    {"print stack", "pr$int sta$ck|sta$ck", MODE_ATOMI, 2, " |        >target-file", "displays the content of the stack", "", 0, nullptr, iy_run_print_stack, 0},
    {"print upper-words", "pr$int upp$er-words|upp$er-words", MODE_ATOMI, 2, " |name|number|name number|        >target-file", "displays the words accepted by the upper side of the top network", "", 0, nullptr, iy_run_print_words, 0},
    {"print words", "pr$int w$ords|word$s", MODE_ATOMI, 2, " |name|number|name number           >target-file", "displays the words accepted by the top network", "", 0, nullptr, iy_run_print_words, 2},
    {"prune net", "pru$ne n$et|pru$ne", MODE_ANY_PARAMETER, 4, "", "prune the network", "", 0, nullptr, iy_unary_command<iy_prune_op>, 0},
    {"quit", "quit|exit|bye|stop|au revoir|hyvästi|visz$lát|auf wiedersehen|hasta la vista|arrivederci", MODE_ANY_PARAMETER, 0, "", "exit program", "", 0, nullptr, iy_run_quit, 0},
    {"read att", "r$ead att", MODE_ATOMI, 1, "1 source-file syms-file|1 source-file syms-file state-names-file|2 source-file isyms-file osyms-file|2 source-file isyms-file osyms-file state-names-file", "reads an AT&T-format text file", "", 0, nullptr, iy_run_att, IY_LOAD},
    {"read dovric", "r$ead dovric", MODE_IN_FILE, 1, " |source-file", "reads a lexicon file and puts the resulting network on the stack", "", 0, nullptr, iy_run_read_text, IY_READ_LEXICON},
    {"read prolog", "r$ead prol$og|rpl", MODE_IN_FILE, 1, " |source-file", "reads in Prolog-clauses and puts network(s) on the stack", "", 0, nullptr, iy_run_read_text, IY_READ_PROLOG},
    {"read properties", "r$ead prop$erties|rprops", MODE_IN_FILE, 4, " |< source-file", "resets the properties of the top network from a file", "", 0, nullptr, iy_run_properties, IY_READ_PROPERTIES},
    {"read regex", "r$ead r$egex|reg$ex", MODE_ANY_PARAMETER, 1, " |< source-file|regular expression ;", "transform a regular expression into a finite state network", "", 0, nullptr, iy_run_read_regex, 0},
    {"read spaced-text", "r$ead s$paced-text|rs", MODE_IN_FILE, 1, " | < source-file", "reads the net as text from a file", "", 0, nullptr, iy_run_read_text, IY_READ_SPACED},
    {"read text", "r$ead t$ext|rt", MODE_IN_FILE, 1, " | < source-file", "reads the net as text from a file", "", 0, nullptr, iy_run_read_text, IY_READ_WORDS},
    {"reverse net", "rev$erse n$et|rev$erse", MODE_ANY_PARAMETER, 4, "", "reverse the top net of the stack", "", 0, nullptr, iy_unary_command<iy_reverse_op>, 0},
    {"rotate stack", "rot$ate st$ack|rot$ate", MODE_ANY_PARAMETER, 1, "", "pushes the top element of the stack to the bottom", "", 0, nullptr, iy_run_stack, IY_STACK_ROTATE},
    {"save defined", "sa$ve def$ined|saved", MODE_OUT_FILE, 1, "target-file", "saves the definitions to a file", "", 0, nullptr, iy_run_defined_file, IY_SAVE},
    {"save stack", "sa$ve st$ack|save|ss", MODE_OUT_FILE, 1, "target-file", "saves the stack of finite state automata to the file", "", 0, nullptr, iy_run_stack_file, IY_SAVE},
    {"set", "se$t var$iable|set", MODE_VARIABLE, 0, "variable value", "sets a new value to the variable", "", 0, nullptr, iy_run_set, 0},
    {"show", "sho$w var$iable|show", MODE_VARIABLE, 0, "variable", "show the value of the variable", "", 0, nullptr, iy_run_show, 0},
    {"shuffle net", "shu$ffle n$et|shu$ffle", MODE_ANY_PARAMETER, 4, "", "shuffle finite-state networks in the stack", "", 0, nullptr, iy_nets_command<iy_shuffle_op>, 0},
    {"sigma net", "sig$ma n$et", MODE_ANY_PARAMETER, 4, "", "replaces the top network with network of its sigma alphabet", "", 0, nullptr, iy_unary_command<iy_sigma_net>, 0},
    {"sort net", "so$rt n$et|sor$t", MODE_ANY_PARAMETER, 4, "", "sort the transducer", "", 0, nullptr, iy_unary_command<iy_sort_net>, 0},
    {"source", "sou$rce", MODE_IN_FILE, 4, "command file", "execute a file of commands", "", 0, nullptr, iy_run_source, 0},
    {"substitute defined", "subs$titute def$ined", MODE_ANY_PARAMETER, 4, "NAME for LABEL", "replaces the given label by the network associated with the name", "", 0, nullptr, iy_run_substitute, IY_SUBSTITUTE_DEFINED},
    {"substitute label", "subs$titute lab$el", MODE_ANY_PARAMETER, 4, "LIST-OF-LABELS for LABEL", "substitutes one or more labels for the given label", "", 0, nullptr, iy_run_substitute, IY_SUBSTITUTE_LABEL},
    {"substitute symbol", "subs$titute sym$bol", MODE_ANY_PARAMETER, 4, "LIST-OF-SYMBOLS for SYMBOL", "substitutes one or more symbols for the given symbol", "", 0, nullptr, iy_run_substitute, IY_SUBSTITUTE_SYMBOL},
    {"substring net", "subs$tring n$et|subs$tring", MODE_ANY_PARAMETER, 4, "", "collects all substrings of the top net of the stack", "", 0, nullptr, iy_unary_command<iy_substring_op>, 0},
    {"system", "sy$stem", MODE_PFILE, 0, "system-command", "execute a system command", "", 0, nullptr, iy_run_system, 0},
    {"collect epsilon-loops", "collect eps$ilon-loops|epsilon-loops", MODE_ATOMI, 3, "", "displays epsilon-loops.", "", 0, nullptr, iy_run_query, IY_COLLECT_EPSILON_LOOPS},
    {"test equivalent", "t$est e$quivalent|equ$ivalent|te", MODE_ATOMI, 3, "", "TRUE if the two top networks on the stack are equivalent.", "", 0, nullptr, iy_test_2_command<equiv_fsm_p>, 0},
    {"test lower-bounded", "t$est lower-b$ounded|lower-b$ounded|tlb", MODE_ATOMI, 3, "", "TRUE if no lower epsilon cycles in the top network on the stack", "", 0, nullptr, iy_run_query, IY_TEST_LOWER_BOUNDED},
    {"test lower-universal", "t$est lower-u$niversal|lower-u$niversal|tlu", MODE_ATOMI, 3, "", "TRUE if the lower language of the top network on the stack is universal", "", 0, nullptr, iy_run_query, IY_TEST_LOWER_UNIVERSAL},
    {"test non-null", "t$est n$on-null|tnn", MODE_ATOMI, 3, "", "TRUE if the top network on the stack is a non-null fsm", "", 0, nullptr, iy_run_query, IY_TEST_NON_NULL},
    {"test null", "t$est nu$ll|tnu", MODE_ATOMI, 3, "", "TRUE if the top network on the stack is a null fsm", "", 0, nullptr, iy_run_query, IY_TEST_NULL},
    {"test overlap", "t$est o$verlap|ov$erlap|to", MODE_ATOMI, 3, "", "TRUE if the languages overlap (of all networks on the stack)", "", 0, nullptr, iy_test_2_command<intersect_p>, 0},
    {"test sublanguage", "t$est subl$anguage|subl$anguage|ts", MODE_ATOMI, 3, "", "TRUE if the language of a network is a sublanguage of the next", "", 0, nullptr, iy_test_2_command<sublanguage_p>, 0},
    {"test upper-bounded", "t$est upper-b$ounded|upper-b$ounded|tub", MODE_ATOMI, 3, "", "TRUE if no upper epsilon cycles in the top network on the stack", "", 0, nullptr, iy_run_query, IY_TEST_UPPER_BOUNDED},
    {"test upper-universal", "t$est upper-u$niversal|upper-u$niversal|tuu", MODE_ATOMI, 3, "", "TRUE if the upper language is universal in the top network on the stack", "", 0, nullptr, iy_run_query, IY_TEST_UPPER_UNIVERSAL},
    {"turn stack", "tu$rn s$tack|tu$rn", MODE_ANY_PARAMETER, 1, "", "reverses the order of the networks on the stack", "", 0, nullptr, iy_run_stack, IY_STACK_TURN},
    {"undefine", "und$efine", MODE_ATOMI, 1, "list of symbols", "unbind a symbol or symbols defined by a 'define' command", "", 0, nullptr, iy_run_undefine, 0},
    {"twosided flag-diacritics", "tw$osided f$lag-diacritics|tfd", MODE_ANY_PARAMETER, 4, "", "change flag diacritics to identity pairs", "", 0, nullptr, iy_unary_command<iy_twosided_flags>, 0},
    {"unlist", "unlist", MODE_ATOMI, 1, "symbol", "disassociates a symbol or symbols from an earlier 'list' set", "", 0, nullptr, iy_run_unlist, 0},
    {"union net", "uni$on n$et|uni$on", MODE_ANY_PARAMETER, 4, "", "makes union of finite-state networks in the stack", "", 0, nullptr, iy_nets_command<iy_union_op>, 0},
    {"upper-side net", "upp$er-side n$et|upper-side", MODE_ANY_PARAMETER, 4, "", "extracts the upper side of the transducer on the top of the stack", "", 0, nullptr, iy_unary_command<iy_upper_side_op>, 0},
    {"write att", "wr$ite att", MODE_ATOMI, 2, "target-file syms-file|target-file isyms-file osyms-file", "writes the network in AT&T text file format", "", 0, nullptr, iy_run_att, IY_SAVE},
    {"write dot", "wr$ite dot|wdo$t|dot", MODE_ATOMI, 2, " |symbol|        >target-file", "writes the network in DOT format", "", 0, nullptr, iy_run_query, IY_WRITE_DOT},
    {"write prolog", "w$rite prol$og|wpl", MODE_ANY_PARAMETER, 1, " |>target-file", "writes the network as Prolog-clauses", "", 0, nullptr, iy_run_write_text, IY_WRITE_PROLOG},
    {"write properties", "w$rite prop$erties|props", MODE_ATOMI, 2, " |symbol|        >target-file", "prints the property list of the network", "", 0, nullptr, iy_run_write_properties, 0},
    {"write spaced-text", "w$rite s$paced-text|ws$paced-text", MODE_ANY_PARAMETER, 1, " |>target-file", "writes the top net of the stack as text to a file", "", 0, nullptr, iy_run_write_text, IY_WRITE_SPACED},
    {"write text", "w$rite t$ext|wt", MODE_ANY_PARAMETER, 1, "|>target-file", "writes the top net of the stack as text to a file", "", 0, nullptr, iy_run_write_text, IY_WRITE_TEXT},
    {"zero-plus net", "z$ero-plus n$et|ze$ro-plus", MODE_ANY_PARAMETER, 4, "", "concatenates the top network any number of times with itself and\nunions it with the language consisting of the empty string. If the\nnetwork is defined as A, the result is equivalent to compiling the\nregular expression [A*].", "", 0, nullptr, iy_unary_command<iy_zero_plus_op>, 0},
    // Variables: the slot is the settings number each is bound to.
    {"variable assert", "(var$iable )?as$sert", MODE_ON_OR_OFF, 100, "ON|OFF", "quit if a test fails and quit-on-fail is ON", "", 37, nullptr, nullptr, 0},
    {"variable char-encoding", "(var$iable )?char-enc$oding", MODE_CHAR_ENCODING, 100, "utf-8|iso-8859-1", "set character encoding", "", 1, nullptr, nullptr, 0},
    {"variable copyright-owner", "(var$iable )?copyright$-owner", MODE_FILENAME, 100, "TEXT", "copyright owner", "", 0, nullptr, nullptr, 0},
    {"variable directory", "(var$iable )?dir$ectory", MODE_FILENAME, 100, "filename", "the working directory", "", 0, nullptr, nullptr, 0},
    {"variable flag-is-epsilon", "(var$iable )?flag-is-eps$ilon|compose-flags-as-special", MODE_ON_OR_OFF, 100, "ON|OFF", "treat flag diacritics as epsilons in composition", "", 6, nullptr, nullptr, 0},
    {"variable minimal", "(var$iable )?minima$l", MODE_ON_OR_OFF, 100, "ON|OFF", "minimize the result of calculus operations", "", 14, nullptr, nullptr, 0},
    {"variable name-nets", "(var$iable )?nam$e-nets", MODE_ON_OR_OFF, 100, "ON|OFF", "give names to defined networks", "", 15, nullptr, nullptr, 0},
    {"variable obey-flags", "(var$iable )?obey$-flags", MODE_ON_OR_OFF, 100, "ON|OFF", "enforce flag diacritics", "", 17, nullptr, nullptr, 0},
    {"variable print-pairs", "(var$iable )?(pr$int)-p$airs", MODE_ON_OR_OFF, 100, "ON|OFF", "show both sides of labels in apply", "", 18, nullptr, nullptr, 0},
    {"variable print-sigma", "(var$iable )?(pr$int)-sigma", MODE_ON_OR_OFF, 100, "ON|OFF", "show the sigma when a network is printed", "", 19, nullptr, nullptr, 0},
    {"variable print-space", "(var$iable )?(pr$int)-space", MODE_ON_OR_OFF, 100, "ON|OFF", "insert a space between symbols in printing words", "", 20, nullptr, nullptr, 0},
    {"variable quit-on-fail", "(var$iable )?quit$-on-fail", MODE_ON_OR_OFF, 100, "ON|OFF", "quit scripts abruptly on any error", "", 22, nullptr, nullptr, 0},
    {"variable quote-special", "(var$iable )?quote-$special", MODE_ON_OR_OFF, 100, "ON|OFF", "print special characters in double quotes", "", 23, nullptr, nullptr, 0},
    {"variable random-seed", "(var$iable )?ran$dom-seed", MODE_NRO, 100, "integer", "seed of the random number generator", "", 24, nullptr, nullptr, 0},
    {"variable recode-cp1252", "(var$iable )?recode-cp$1252", MODE_ON_OR_OFF, 100, "ON|OFF", "translate between Microsoft CP1252 and Unicode", "", 25, nullptr, nullptr, 0},
    {"variable recursive-define", "(var$iable )?recursive-def$ine", MODE_ON_OR_OFF, 100, "ON|OFF", "allow self-reference in definitions", "", 27, nullptr, nullptr, 0},
    {"variable retokenize", "(var$iable )?retok$enize", MODE_ON_OR_OFF, 100, "ON|OFF", "retokenize regular expressions in 'compile-replace'", "", 28, nullptr, nullptr, 0},
    {"variable show-flags", "(var$iable )?show-fl$ags", MODE_ON_OR_OFF, 100, "ON|OFF", "show flag diacritics when printing", "", 33, nullptr, nullptr, 0},
    {"variable sort-arcs", "(var$iable )?sor$t-arcs", MODE_ON_OR_OFF, 100, "ON|OFF", "sort the arcs before printing a network", "", 34, nullptr, nullptr, 0},
    {"variable use-timer", "(var$iable )?use-time$r", MODE_ON_OR_OFF, 100, "ON|OFF", "record and print execution time for some commands", "", 35, nullptr, nullptr, 0},
    {"variable verbose", "(var$iable )?ver$bose", MODE_ON_OR_OFF, 100, "ON|OFF", "print messages", "", 38, nullptr, nullptr, 0},
    // Help topics on the regular-expression language.
    {"regex: braces", "(r$egex: )?brace$s", MODE_ANY_PARAMETER, 200, "", "{abc}: the concatenation of the characters a, b and c", "", 0, nullptr, nullptr, 0},
    {"regex: brackets", "(r$egex: )?bra$ckets", MODE_ANY_PARAMETER, 200, "", "[A]: grouping; (A): optionality", "", 0, nullptr, nullptr, 0},
    {"regex: compose", "(r$egex: )?com$pose", MODE_ANY_PARAMETER, 200, "", "A .o. B: composition of two relations", "", 0, nullptr, nullptr, 0},
    {"regex: concatenate", "(r$egex: )?con$catenate", MODE_ANY_PARAMETER, 200, "", "A B: concatenation", "", 0, nullptr, nullptr, 0},
    {"regex: contains", "(r$egex: )?con$tains", MODE_ANY_PARAMETER, 200, "", "$A: the strings that contain a string of A", "", 0, nullptr, nullptr, 0},
    {"regex: crossproduct", "(r$egex: )?cross$product", MODE_ANY_PARAMETER, 200, "", "A .x. B, A:B: the crossproduct of two languages", "", 0, nullptr, nullptr, 0},
    {"regex: ignore", "(r$egex: )?igno$re", MODE_ANY_PARAMETER, 200, "", "A / B: A with strings of B freely inserted", "", 0, nullptr, nullptr, 0},
    {"regex: iteration", "(r$egex: )?iter$ation", MODE_ANY_PARAMETER, 200, "", "A^n, A^<n, A^>n, A^{m,n}: repetitions", "", 0, nullptr, nullptr, 0},
    {"regex: follows", "(r$egex: )?follow$s", MODE_ANY_PARAMETER, 200, "", "A > B: no string of A comes before a string of B", "", 0, nullptr, nullptr, 0},
    {"regex: intersect", "(r$egex: )?int$ersect", MODE_ANY_PARAMETER, 200, "", "A & B: intersection", "", 0, nullptr, nullptr, 0},
    {"regex: invert", "(r$egex: )?inv$ert", MODE_ANY_PARAMETER, 200, "", "A.i: the inverse relation", "", 0, nullptr, nullptr, 0},
    {"regex: load network", "(r$egex: )?load", MODE_ANY_PARAMETER, 200, "", "@\"file\": the network of a binary file", "", 0, nullptr, nullptr, 0},
    {"regex: lower-side", "(r$egex: )?lower$-side", MODE_ANY_PARAMETER, 200, "", "A.l, A.2: the lower language", "", 0, nullptr, nullptr, 0},
    {"regex: minus", "(r$egex: )?min$us", MODE_ANY_PARAMETER, 200, "", "A - B: the strings of A that are not in B", "", 0, nullptr, nullptr, 0},
    {"regex: negate", "(r$egex: )?neg$ate", MODE_ANY_PARAMETER, 200, "", "~A: the complement of a language", "", 0, nullptr, nullptr, 0},
    {"regex: one-plus", "(r$egex: )?one$-plus", MODE_ANY_PARAMETER, 200, "", "A+: one or more repetitions", "", 0, nullptr, nullptr, 0},
    {"regex: optional", "(r$egex: )?opt$ional", MODE_ANY_PARAMETER, 200, "", "(A): A or the empty string", "", 0, nullptr, nullptr, 0},
    {"regex: operator precedence", "(r$egex: )?op$erator pre$cedence", MODE_ANY_PARAMETER, 200, "", "the binding strength of the operators", "", 0, nullptr, nullptr, 0},
    {"regex: precedes", "(r$egex: )?preced$es", MODE_ANY_PARAMETER, 200, "", "A < B: no string of B comes before a string of A", "", 0, nullptr, nullptr, 0},
    {"regex: priority-union lower", "(r$egex: )?priority-union lower", MODE_ANY_PARAMETER, 200, "", "A .p. B: priority union on the lower side", "", 0, nullptr, nullptr, 0},
    {"regex: priority-union upper", "(r$egex: )?priority-union upper", MODE_ANY_PARAMETER, 200, "", "A .P. B: priority union on the upper side", "", 0, nullptr, nullptr, 0},
    {"regex: read prolog", "(r$egex: )?read prol$og", MODE_ANY_PARAMETER, 200, "", "@pl\"file\": the network of a prolog file", "", 0, nullptr, nullptr, 0},
    {"regex: read regex", "(r$egex: )?read reg$ex", MODE_ANY_PARAMETER, 200, "", "@re\"file\": the union of the expressions of a file", "", 0, nullptr, nullptr, 0},
    {"regex: read spaced-text", "(r$egex: )?read spaced$-text", MODE_ANY_PARAMETER, 200, "", "@stxt\"file\": the network of a spaced-text file", "", 0, nullptr, nullptr, 0},
    {"regex: read text", "(r$egex: )?read t$ext", MODE_ANY_PARAMETER, 200, "", "@txt\"file\": the network of a word list", "", 0, nullptr, nullptr, 0},
    {"regex: replace", "(r$egex: )?repl$ace", MODE_ANY_PARAMETER, 200, "", "A -> B || L _ R: replacement rules", "", 0, nullptr, nullptr, 0},
    {"regex: restrict expression", "(r$egex: )?rest$rict ex$pression", MODE_ANY_PARAMETER, 200, "", "A => L _ R: restriction", "", 0, nullptr, nullptr, 0},
    {"regex: restrict contexts", "(r$egex: )?rest$rict con$texts", MODE_ANY_PARAMETER, 200, "", "the contexts of a restriction", "", 0, nullptr, nullptr, 0},
    {"regex: reverse", "(r$egex: )?rev$erse", MODE_ANY_PARAMETER, 200, "", "A.r: the reverse of a language", "", 0, nullptr, nullptr, 0},
    {"regex: shuffle", "(r$egex: )?shuffle$", MODE_ANY_PARAMETER, 200, "", "A <> B: the strings of A and B interleaved", "", 0, nullptr, nullptr, 0},
    {"regex: substitute", "(r$egex: )?subs$titute", MODE_ANY_PARAMETER, 200, "", "`[A, s, L]: the symbol s replaced by the symbols of L", "", 0, nullptr, nullptr, 0},
    {"regex: term complement", "(r$egex: )?ter$m c$omplement", MODE_ANY_PARAMETER, 200, "", "\\A: any single symbol not in A", "", 0, nullptr, nullptr, 0},
    {"regex: union", "(r$egex: )?uni$on", MODE_ANY_PARAMETER, 200, "", "A | B: union", "", 0, nullptr, nullptr, 0},
    {"regex: upper-side", "(r$egex: )?upper", MODE_ANY_PARAMETER, 200, "", "A.u, A.1: the upper language", "", 0, nullptr, nullptr, 0},
    {"regex: zero-plus", "(r$egex: )?zero$-plus", MODE_ANY_PARAMETER, 200, "", "A*: zero or more repetitions", "", 0, nullptr, nullptr, 0},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0},
};

// Counts commands, variables and help topics together by walking to the row with the null name. No
// separate total is kept, so a new row needs no other change, provided it stands before that last
// row; anything placed after it would not be counted. The walk is repeated on each call, so a
// caller that loops over the table does better to keep the result.
int iy_entry_count(void) {
  // Serves as both the index being tested and the number of rows passed, so a table holding only
  // the end row would give 0.
  int count = 0;
  while (IY_COMMAND[count].name != nullptr) count++;
  // The end row is not included. With three rows before it the result is 3: valid indexes are 0 to
  // 2, and index 3 is the end row, whose name and pattern are null and must not be read as text.
  return count;
}

// Fills in at run time where each variable's value is kept, because the table itself is written
// with null storage. It has to run before code reaches a setting through its row. Only slots 1 to
// 42 are looked up: "variable minimal" has slot 14 and gets the address for setting 14, while
// "variable directory" has slot 0 and keeps null. Code that uses storage must therefore expect
// null for some variables. This write is also why the table cannot be const.
void iy_bind_variables(void) {
  // Relies on the null name to stop, as iy_entry_count does; without that row the walk would run
  // past the array.
  for (IY_ENTRY *entry = IY_COMMAND; entry->name != nullptr; entry++) {
    // Commands and help topics are passed over by class, not by slot, so their storage is left as
    // the table has it. Their rows all carry slot 0 today, but a number put there would still not
    // be bound to a setting.
    if (entry->entry_class != IY_VARIABLE_CLASS) continue;
    // The random seed is set, never stored; variables without a slot
    // (copyright-owner, directory) keep their own handling.
    if (entry->slot == 24) entry->storage = nullptr;
    else if (entry->slot >= 1 && entry->slot <= 42) entry->storage = fsm_setting_by_number(entry->slot);
  }
}

// Turns a scanner mode into its name without the MODE_ prefix, so MODE_COMMAND reads as "COMMAND".
// The result is a string constant that lives as long as the program; callers must neither change
// nor free it.
const char *iy_mode_name(int mode) {
  // Indexed by the mode's number, so the names must stand in the order of the mode constants: the
  // first has index 0 and the last of the 23, "YES_NO", index 22. A new mode needs its name at the
  // matching place. If MODE_COUNT grew without a name being added, the array would end in null
  // pointers and the range test below would let them through; a name too many does not compile.
  static const char *const kNames[MODE_COUNT] = {
      "COMMAND",   "VARIABLE", "HELP_TOPIC",   "ANY_PARAMETER", "ATOMI",           "LIST_ITEMS",
      "FUNCTION_BODY", "IN_FILE", "IN_NAME",   "OUT_FILE",      "OUT_NAME",        "COMMAND_TEXT",
      "PFILE",     "IN_LINE_OR_FILE", "READ_LINE", "FILENAME",   "NRO",             "ON_OR_OFF",
      "CHAR_ENCODING", "AFTER_VALUE", "BODY_LINE", "FIRST_TOKEN", "YES_NO"};
  // Both ends are tested before indexing, since the mode comes as a plain int. A value of -1 or of
  // MODE_COUNT itself gives the empty string, not a null pointer, so the result can be printed
  // directly.
  return mode >= 0 && mode < MODE_COUNT ? kNames[mode] : "";
}

// Gives the heading for a class of commands. The rows write their class as a plain number, 0 to 4
// for commands, 100 for variables and 200 for help topics, so changing the value of a class
// constant means changing the rows that use it as well.
const char *iy_class_name(int entry_class) {
  // Matched by constant and not by position, unlike the mode names, so the cases can stand in any
  // order. Each one returns at once, so none falls through into the next.
  switch (entry_class) {
    case IY_SYSTEM_COMMANDS: return "System commands";
    case IY_STACK_COMMANDS: return "Input/output and stack commands";
    case IY_DISPLAY_COMMANDS: return "Display commands";
    case IY_TEST_COMMANDS: return "Tests of network properties";
    case IY_OPERATION_COMMANDS: return "Operations on networks";
    // Also the answer for variables, whose class has no case here. A new command class without a
    // case would get an empty heading and no error, so it has to be added above as well.
    default: return "";
  }
}
