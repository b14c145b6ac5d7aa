// The long texts that help prints, one per entry of the command table,
// keyed by the entry's name.
#include <cstring>

#include "tools/interactive/help.h"

namespace {

// One row of the text table. Both pointers refer to string literals, which live as long as the
// program, so nothing here is allocated or freed and a pointer taken from a row stays valid after
// the lookup returns. Neither may be null: the search passes name to strcmp unchecked, and a null
// text would look to the caller just like a name that was not found.
struct LongText {
  // The key, spelled exactly as the name in the command table. Commands use their full name,
  // variables carry the prefix "variable " and topics the prefix "regex: " with one blank after
  // the colon. The prefix is part of the key: "variable minimal" finds its text, while "minimal"
  // or "regex:union" finds nothing. When an entry is renamed in the command table, its key must be
  // renamed too, or help for it silently loses the long text.
  const char *name;
  // Printed through %s, so a percent sign would come out as it is. It neither starts nor ends with
  // a line end, because iy_help_command puts one before it and, after it, either a blank line or
  // the line with the current value; an extra "\n" at the end would show as an unwanted gap.
  // Nothing wraps the text when it is printed, so the breaks inside it are the ones seen on the
  // screen. An empty text would be bound like any other, but then treated by iy_help_command as no
  // text at all.
  const char *text;
};

// The rows are grouped as commands, variables and topics for the reader only; the search ignores
// the grouping. Keys have to be unique, since a second row with the same key would not be reached.
// There is no closing null row, unlike in the command table, because the loop takes the size from
// the array. Adjacent literals join into one text, so a comma belongs only after the key and at
// the end of the row. Figures in the texts, such as the 15 random strings, are plain words: when a
// default changes in a command, the text must be changed by hand.
const LongText kLongTexts[] = {
    // Commands.
    {"add properties",
     "Adds attribute-value pairs to the property list of the top network.\n"
     "The pairs are read as lines 'KEY: value' from the file, or, without\n"
     "a file, from the lines that follow up to END;. A key already present\n"
     "gets the new value."},
    {"alias",
     "Without arguments, prints every alias. 'alias NAME' reads the body\n"
     "from the lines that follow, up to END;. 'alias NAME commands' makes\n"
     "the rest of the line the body. An alias is called by its name; $1\n"
     "to $9 in the body stand for the words that follow the name."},
    {"apply up",
     "Applies the top network of the Standard stack to strings from its\n"
     "lower side and prints the upper-side results, or ??? when there is\n"
     "none. The string is the rest of the line, or, without one, each line\n"
     "that follows up to END; (or of a file given with '<')."},
    {"apply down",
     "Applies the top network of the Standard stack to strings from its\n"
     "upper side and prints the lower-side results, or ??? when there is\n"
     "none. The string is the rest of the line, or, without one, each line\n"
     "that follows up to END; (or of a file given with '<')."},
    {"apropos",
     "Lists the commands, variables and help topics whose name or short\n"
     "description contains the text; the search is case-sensitive.\n"
     "'apropos variable' lists every variable with its current value.\n"
     "Without a text, prints the general help."},
    {"cleanup net",
     "Replaces the top network by an equivalent one in which a label x:0\n"
     "followed by 0:y is merged into x:y wherever that is possible."},
    {"clear stack", "Pops and frees every network of the current stack."},
    {"compact sigma",
     "Removes from the top network the symbols that always behave as the\n"
     "unknown symbol does, and the arcs that they make redundant."},
    {"compile-replace lower",
     "Compiles the regular expressions that the lower side of the top\n"
     "network spells between ^[ and ^] and replaces each such path by the\n"
     "language it denotes."},
    {"compile-replace upper",
     "Compiles the regular expressions that the upper side of the top\n"
     "network spells between ^[ and ^] and replaces each such path by the\n"
     "language it denotes."},
    {"complete net",
     "Makes the top automaton complete: every state gets an arc for every\n"
     "symbol of the sigma, missing arcs going to a new non-final state."},
    {"compose net",
     "Replaces the networks of the stack by their composition: the top\n"
     "network applies first, its lower side meeting the upper side of the\n"
     "next one."},
    {"concatenate net",
     "Replaces the networks of the stack by their concatenation, the top\n"
     "network first."},
    {"crossproduct net",
     "Replaces the top two automata by the transducer that maps every\n"
     "string of the top one to every string of the second."},
    {"define",
     "'define NAME regular expression ;' binds the name to the network of\n"
     "the expression; 'define NAME' binds it to the top network, popped.\n"
     "The name then stands for that network in expressions. 'define\n"
     "F(X, Y) body ;' defines a function of the regular-expression language."},
    {"determinize net", "Makes the top network deterministic: no state has two arcs with the same label."},
    {"echo", "Prints the rest of the line."},
    {"edit properties",
     "Opens the property list of the top network for editing: keys and\n"
     "values can be added, changed and removed."},
    {"eliminate flag",
     "Removes the flag diacritics of the named attribute from the top\n"
     "network, keeping only the paths that those flags allow."},
    {"epsilon-remove net", "Removes the epsilon arcs of the top network without changing what it accepts."},
    {"help",
     "Without an argument, prints the general help and the commands class\n"
     "by class. With a command, a variable or a regular-expression topic\n"
     "(as in 'help regex union'), prints its usage and description, and a\n"
     "variable's current value. Any other text is looked up as with apropos."},
    {"ignore net",
     "Replaces the top two networks by the top one in which the strings of\n"
     "the second may appear anywhere, any number of times."},
    {"inspect net",
     "Walks the top network state by state: the arcs of the current state\n"
     "are listed and a number follows an arc."},
    {"intersect net",
     "Replaces the automata of the stack by their intersection: the strings\n"
     "that all of them accept."},
    {"invert net", "Exchanges the upper and the lower side of the top network."},
    {"label net",
     "Replaces the top network by a network that accepts each label of its\n"
     "label alphabet as a one-symbol string."},
    {"list",
     "'list NAME symbols ;' makes NAME stand for the set of the given\n"
     "symbols; a quoted range such as \"0-9\" gives every symbol between the\n"
     "two characters. 'list NAME' takes the symbols of the top network,\n"
     "popped. The unknown symbol and flag diacritics cannot be members,\n"
     "and a transducer defines nothing. Lists are used by the list flag\n"
     "diacritics and compile-replace."},
    {"load defined",
     "Reads a binary file saved with 'save defined' and defines each of its\n"
     "networks under its name."},
    {"load stack",
     "Reads the networks of a binary file and pushes them onto the current\n"
     "stack; the first network of the file ends up on top."},
    {"lower-side net", "Replaces the top network by the automaton of its lower-side strings."},
    {"minimize net", "Replaces the top network by an equivalent one with the fewest states."},
    {"minus net",
     "Replaces the top two automata by the strings of the top one that the\n"
     "second does not accept."},
    {"name net",
     "Gives the top network the name, stored as its NETWORKNAME property,\n"
     "and prints it."},
    {"negate net", "Replaces the top automaton by its complement: every string that it does not accept."},
    {"one-plus net", "Replaces the top network by one or more concatenations of itself, [A+]."},
    {"pop stack", "Removes the top network of the current stack and frees it."},
    {"push defined", "Pushes a copy of the network defined under the name onto the current stack."},
    {"print aliases", "Prints every alias with its body, or 'No aliases.'."},
    {"print arc-tally",
     "Prints how many states have how many arcs in the top network, for\n"
     "both sides or for the upper or lower side."},
    {"print defined", "Prints the defined networks, the user-defined functions and the lists."},
    {"write definition",
     "Writes the regular expression that defined the name or the function.\n"
     "Redirected to a file, the line starts with 'define ', so that the\n"
     "file can be read back with 'source'."},
    {"write definitions",
     "Writes the regular expressions of every definition and function; on\n"
     "the screen the system functions are listed as well."},
    {"print directory", "Lists the files of the working directory, or those the rest of the line names."},
    {"print file-info", "Prints the header of the binary file read or written last: its date, owner and networks."},
    {"print flags",
     "Prints the properties recorded for the top network: deterministic,\n"
     "pruned, minimized, epsilon-free, loop-free and the others, and its\n"
     "arity."},
    {"print labels", "Prints the label alphabet of the top network, pairs included, and its size."},
    {"print label-maps", "Prints the label maps of the session and their sizes."},
    {"print label-tally", "Prints how many arcs of the top network carry each label."},
    {"print list", "Prints the members of the named list after its name, a colon and a tab."},
    {"print lists",
     "Prints every list with its members, built-in lists included, or 'no\n"
     "list symbols' when there is none."},
    {"print longest-string", "Prints the longest string of the upper and of the lower side of the top network."},
    {"print longest-string-size", "Prints the length of the longest string of each side of the top network."},
    {"print lower-words",
     "Prints the strings of the lower side of the top network (or of the\n"
     "named network), all of them or as many as the number says."},
    {"print name", "Prints the NETWORKNAME of the top network."},
    {"print net",
     "Prints the top network (or the named one, or the one at a position\n"
     "of the stack): its sigma, size, flags and the arcs of every state."},
    {"print random-lower",
     "Prints strings of the lower side of the top network chosen at random,\n"
     "15 unless a number is given."},
    {"print random-upper",
     "Prints strings of the upper side of the top network chosen at random,\n"
     "15 unless a number is given."},
    {"print random-words",
     "Prints paths of the top network chosen at random, 15 unless a number\n"
     "is given."},
    {"print shortest-string", "Prints the shortest string of the upper and of the lower side of the top network."},
    {"print shortest-string-size", "Prints the length of the shortest string of each side of the top network."},
    {"print sigma", "Prints the sigma of the top network, every symbol that it knows of, and its size."},
    {"print sigma-tally", "Prints how many arcs of the top network carry each symbol of the sigma."},
    {"print sigma-word-tally",
     "Prints how often each symbol of the sigma occurs on the paths of the\n"
     "top network, for both sides or for the upper or lower side."},
    {"print size", "Prints the size of the top network: bytes, states, arcs and paths."},
    {"print stack",
     "Prints a summary line for every network of the current stack, or of\n"
     "the named stack; 'print stack all' lists the stacks in use."},
    {"print upper-words",
     "Prints the strings of the upper side of the top network (or of the\n"
     "named network), all of them or as many as the number says."},
    {"print words",
     "Prints the paths of the top network (or of the named network), all\n"
     "of them or as many as the number says."},
    {"prune net", "Removes the states of the top network that lie on no path from the start to a final state."},
    {"quit", "Ends the session, or, in a sourced file, that file."},
    {"read att",
     "Reads a network in the AT&T text format and pushes it onto the\n"
     "current stack. With 1, the file holds an automaton and one symbol\n"
     "file names its symbols; with 2, a transducer with an input and an\n"
     "output symbol file. A file of state names may follow."},
    {"read dovric",
     "Compiles a lexicon description from a file, or from the lines that\n"
     "follow, and pushes the network onto the current stack."},
    {"read prolog",
     "Reads networks written as prolog clauses from a file, or from the\n"
     "lines that follow, onto the Standard stack; the first network of the\n"
     "input ends up on top."},
    {"read properties",
     "Replaces the property list of the top network by the 'KEY: value'\n"
     "lines of the file, or of the lines that follow up to END;."},
    {"read regex",
     "Compiles the regular expression that follows, up to ';', and pushes\n"
     "its network onto the current stack. With '<' file, every expression\n"
     "of the file is compiled."},
    {"read spaced-text",
     "Reads paths written as symbols separated by blanks, from a file or\n"
     "from the lines that follow up to END;, and pushes their network onto\n"
     "the current stack. Two adjacent lines make a transducer path; a\n"
     "blank line separates paths."},
    {"read text",
     "Reads a word list, one word per line, from a file or from the lines\n"
     "that follow up to END;, and pushes the network of the words onto\n"
     "the current stack. Every character is one symbol."},
    {"reverse net", "Replaces the top network by its reverse: every path read backwards."},
    {"rotate stack", "Moves the top network of the current stack to the bottom."},
    {"save defined", "Saves every defined network, with its name, to a binary file."},
    {"save stack", "Saves the networks of the current stack to a binary file, the top one first."},
    {"set", "Gives the variable a new value; 'help variable' lists them."},
    {"show", "Prints the current value of the variable."},
    {"shuffle net",
     "Replaces the networks of the stack by their shuffle: the strings of\n"
     "each interleaved in every possible way."},
    {"sigma net",
     "Replaces the top network by a network that accepts each symbol of its\n"
     "sigma as a one-symbol string."},
    {"sort net", "Sorts the arcs of every state of the top network."},
    {"source", "Runs the commands of the file, then comes back."},
    {"substitute defined",
     "Replaces every arc of the top network labelled with the label by the\n"
     "network defined under the name."},
    {"substitute label",
     "Replaces every arc of the top network labelled with the label by arcs\n"
     "with the given labels; NOTHING removes those arcs."},
    {"substitute symbol",
     "Replaces the symbol, on every label of the top network where it\n"
     "occurs, by each of the given symbols; NOTHING removes those labels."},
    {"substring net", "Replaces the top network by the network of all the substrings of its paths."},
    {"system", "Runs the rest of the line as a command of the system's shell."},
    {"collect epsilon-loops", "Finds and prints the loops of the top network made of epsilon arcs."},
    {"test equivalent",
     "Prints 1 when the top network and the next ones accept the same\n"
     "language, else 0."},
    {"test lower-bounded",
     "Prints 1 when the top network has no loop whose labels are all empty\n"
     "on the lower side, else 0."},
    {"test lower-universal", "Prints 1 when the lower side of the top network accepts every string, else 0."},
    {"test non-null", "Prints 1 when the top network accepts some string, else 0."},
    {"test null", "Prints 1 when the top network accepts nothing, else 0."},
    {"test overlap", "Prints 1 when the top network and the next ones have a string in common, else 0."},
    {"test sublanguage",
     "Prints 1 when every string of the top network is also accepted by\n"
     "the next one, else 0."},
    {"test upper-bounded",
     "Prints 1 when the top network has no loop whose labels are all empty\n"
     "on the upper side, else 0."},
    {"test upper-universal", "Prints 1 when the upper side of the top network accepts every string, else 0."},
    {"turn stack", "Reverses the order of the networks of the current stack."},
    {"undefine",
     "Removes the definitions of the names; a name ending in '(' removes a\n"
     "function. 'undefine all' removes every definition, function and list."},
    {"twosided flag-diacritics",
     "Changes the flag diacritics of the top network into identity pairs\n"
     "that carry the flag on both sides."},
    {"unlist",
     "Makes the symbol an ordinary symbol again, no longer a list. 'unlist\n"
     "all' (or 'unlist 0') removes every list, built-in lists included."},
    {"union net",
     "Replaces the networks of the stack by their union: every string that\n"
     "one of them accepts."},
    {"upper-side net", "Replaces the top network by the automaton of its upper-side strings."},
    {"write att",
     "Writes the top network of the Standard stack in the AT&T text format\n"
     "to the file, with its symbols in the symbol file. A transducer needs\n"
     "two symbol files, one for the input and one for the output side."},
    {"write dot",
     "Writes the top network in the DOT language of graph viewers, to a\n"
     "file or to a viewer."},
    {"write prolog",
     "Writes every network of the current stack, the top one first, as\n"
     "prolog clauses: network, symbol, arc and final facts."},
    {"write properties", "Prints the property list of the top network."},
    {"write spaced-text",
     "Writes every path of the top network of the Standard stack, symbols\n"
     "separated by blanks; a transducer path takes two lines. The network\n"
     "must have no loop."},
    {"write text",
     "Writes every word of the top network of the Standard stack, one per\n"
     "line. The network must have no loop and be an automaton of\n"
     "one-character symbols; use 'write spaced-text' for others."},
    {"zero-plus net", "Replaces the top network by zero or more concatenations of itself, [A*]."},
    // Variables.
    {"variable assert",
     "When ON and quit-on-fail is ON too, a test that prints 0 stops the\n"
     "running script."},
    {"variable char-encoding",
     "The encoding of commands, text input and text output: UTF-8 or\n"
     "ISO-8859-1. Text files that declare their own encoding are read in it."},
    {"variable copyright-owner",
     "The owner written, with the date, at the head of the files that\n"
     "'save stack' and 'save defined' make."},
    {"variable directory", "The working directory; setting it changes to the directory given."},
    {"variable flag-is-epsilon",
     "When ON, composition treats flag diacritics as epsilons that stay in\n"
     "the result; when OFF, as ordinary symbols."},
    {"variable minimal",
     "When ON, the results of operations and of compiled regular\n"
     "expressions are minimized."},
    {"variable name-nets",
     "When ON, a network made by 'define' or 'list' gets the name as its\n"
     "NETWORKNAME."},
    {"variable obey-flags",
     "When ON, word listings, random words and apply obey flag diacritics;\n"
     "when OFF, flag diacritics are ordinary symbols."},
    {"variable print-pairs", "When ON, apply up and apply down show both sides of every label."},
    {"variable print-sigma", "When ON, the sigma is shown when a network is printed."},
    {"variable print-space", "When ON, word listings put a blank between symbols."},
    {"variable quit-on-fail",
     "When ON, a command that fails stops the running script, and an error\n"
     "ends a run that is not interactive."},
    {"variable quote-special", "When ON, word listings print 0, ?, blanks, tabs and newlines quoted."},
    {"variable random-seed",
     "Setting it seeds the generator of random numbers, so that random\n"
     "words repeat. It cannot be shown."},
    {"variable recode-cp1252",
     "When ON, the bytes 0x80 to 0x9F are read as the characters of\n"
     "Windows-1252 and written back as those bytes."},
    {"variable recursive-define",
     "When ON, in 'define A <expression>;' an A inside the expression stands\n"
     "for what is being defined."},
    {"variable retokenize", "When ON, compile-replace requires explicit token boundaries in the paths it compiles."},
    {"variable show-flags", "When ON, print commands show flag diacritics."},
    {"variable sort-arcs", "When ON, the arcs are sorted before a network is printed or written as prolog."},
    {"variable use-timer", "When ON, the time taken is printed after 'source' and the operations."},
    {"variable verbose", "When ON, the banner, progress, summaries and 'bye.' are printed."},
    // Help topics.
    {"regex: braces",
     "{abc} is the string of the characters a, b and c, each one symbol:\n"
     "the same as [a b c]."},
    {"regex: brackets",
     "[A] groups A, as parentheses do in arithmetic. (A) is optional: A or\n"
     "the empty string."},
    {"regex: compose",
     "A .o. B is the composition of the relations: x maps to z when A maps\n"
     "x to some y that B maps to z."},
    {"regex: concatenate",
     "A B, the expressions side by side, is the concatenation: a string of\n"
     "A followed by a string of B."},
    {"regex: contains",
     "$A is every string that contains a string of A: [?* A ?*]. $.A\n"
     "contains exactly one, $?A at most one."},
    {"regex: crossproduct",
     "A .x. B (and A:B for symbols and bracketed expressions) maps every\n"
     "string of A to every string of B."},
    {"regex: ignore", "A / B is A with strings of B inserted anywhere, any number of times."},
    {"regex: iteration",
     "A^n is n concatenations of A, A^<n fewer than n, A^>n more than n, and\n"
     "A^{m,n} from m to n of them."},
    {"regex: follows", "A > B: no string of A comes before a string of B."},
    {"regex: intersect", "A & B is the intersection: the strings of both A and B."},
    {"regex: invert", "A.i is the inverse relation: the upper and lower sides exchanged."},
    {"regex: load network", "@\"file\" stands for the network saved in the binary file."},
    {"regex: lower-side", "A.l (or A.2) is the language of the lower side of A."},
    {"regex: minus", "A - B is the strings of A that are not in B."},
    {"regex: negate", "~A is the complement of A: every string that A does not accept."},
    {"regex: one-plus", "A+ is one or more concatenations of A."},
    {"regex: optional", "(A) is A or the empty string."},
    {"regex: operator precedence",
     "From the tightest binding to the loosest: A:B; the term complement \\;\n"
     "the postfix operators * + ^ .1 .2 .u .l .i .r; the prefix operators\n"
     "~ $ $? $.; ignore /; concatenation; | & - .P. .p.; shuffle <>; the\n"
     "restriction =>; < > .x. and the replacement rules; and last .o.\n"
     "Brackets change the grouping."},
    {"regex: precedes", "A < B: no string of B comes before a string of A."},
    {"regex: priority-union lower",
     "A .p. B maps a string as A does when A maps it from the lower side,\n"
     "and as B does otherwise."},
    {"regex: priority-union upper",
     "A .P. B maps a string as A does when A maps it from the upper side,\n"
     "and as B does otherwise."},
    {"regex: read prolog", "@pl\"file\" stands for the network written as prolog clauses in the file."},
    {"regex: read regex", "@re\"file\" stands for the union of the regular expressions of the file."},
    {"regex: read spaced-text", "@stxt\"file\" stands for the network of the spaced-text file."},
    {"regex: read text", "@txt\"file\" stands for the network of the words of the file, one per line."},
    {"regex: replace",
     "A -> B replaces every string of A by the strings of B; A -> B || L _ R\n"
     "only between the contexts L and R. Other arrows (->@, ->>, (->))\n"
     "choose longest, shortest or optional matches."},
    {"regex: restrict expression",
     "A => L _ R: every string of A must stand between a string of L and a\n"
     "string of R."},
    {"regex: restrict contexts",
     "Several contexts L1 _ R1, L2 _ R2 separated by commas may follow =>:\n"
     "one of them must hold. .#. marks the edge of the string."},
    {"regex: reverse", "A.r is the reverse of A: every string read backwards."},
    {"regex: shuffle", "A <> B interleaves the strings of A and B in every possible way."},
    {"regex: substitute",
     "`[A, s, L] replaces the symbol s in A by each symbol of the list L;\n"
     "an empty list removes the paths with s."},
    {"regex: term complement", "\\A is every single symbol that is not in A: [? - A]."},
    {"regex: union", "A | B is the union: the strings of A and those of B."},
    {"regex: upper-side", "A.u (or A.1) is the language of the upper side of A."},
    {"regex: zero-plus", "A* is zero or more concatenations of A: the empty string, A, A A, ..."},
};

}  // namespace

// Looks the name up by comparing it with the rows from the first on, so a name near the end, such
// as "regex: zero-plus", costs a comparison with almost every row and an unknown one with all of
// them. Binding the whole command table multiplies that by the number of its entries, which is why
// iy_bind_long_texts does it once and keeps the results. The result is the literal itself, not a
// copy: the caller stores the pointer as it is and must not free it. Abbreviations are not
// resolved here, so the full name has to be passed.
const char *iy_long_text(const char *name) {
  // strcmp must not be given a null pointer. The binding loop stops at the null name that ends the
  // command table and so does not come here with one; the test serves direct callers, who get the
  // same answer as for an unknown name.
  if (name == nullptr) return nullptr;
  // Each row is taken by reference, so no row is copied, and the bounds come from the array type:
  // rows can be added or removed without a count to update.
  for (const LongText &entry : kLongTexts) {
    // The whole name must match, with case and blanks. Comparing only the beginning would go wrong
    // for names that extend another: "print longest-string-size" would stop at the earlier row
    // "print longest-string", and "print label-maps" must not be answered for "print label".
    if (strcmp(entry.name, name) == 0) return entry.text;
  }
  // Null rather than an empty string, because iy_bind_long_texts overwrites long_text with any
  // result that is not null; an empty string would wipe out a text that the entry already had. An
  // entry left with no text still gets its usage printed by iy_help_command, and nothing more.
  return nullptr;
}
