### The general help: its text, the five class headers and the names
### wrapped once a line passes 58 characters.
$ @kelvo@ -q
--- stdin
help
--- stdout

General:
        apropos <text>
will help in finding the command related to text. Then use
        help <full command name>
Some commands have built-in aliases. They are equivalent, that is,
        help <built-in-alias name>
will give the same result.  Some full and built-in alias command names
can be abbreviated. When in doubt, ask `help' to list and explain
valid abbreviations!
        help variable
will print out a list of variables that control the behavior of
the interface and some finite-state operations.
        show <variable name>
shows the current value of the variable. The 'set' command can be
used to set a variable to a new value.

COMMAND CLASS: System commands

alias, quit, set, show, system

COMMAND CLASS: Input/output and stack commands

clear stack, define, list, load defined, load stack, pop stack,
push defined, read att, read dovric, read prolog, read regex,
read spaced-text, read text, rotate stack, save defined, save stack,
turn stack, undefine, unlist, write prolog, write spaced-text,
write text

COMMAND CLASS: Display commands

apply up, apply down, apropos, echo, help, inspect net, print aliases,
print arc-tally, print defined, write definition, write definitions,
print directory, print file-info, print flags, print labels,
print label-maps, print label-tally, print list, print lists,
print longest-string, print longest-string-size, print lower-words,
print name, print net, print random-lower, print random-upper,
print random-words, print shortest-string, print shortest-string-size,
print sigma, print sigma-tally, print sigma-word-tally, print size,
print stack, print upper-words, print words, write att, write dot,
write properties

COMMAND CLASS: Tests of network properties

collect epsilon-loops, test equivalent, test lower-bounded, test lower-universal,
test non-null, test null, test overlap, test sublanguage, test upper-bounded,
test upper-universal

COMMAND CLASS: Operations on networks

add properties, cleanup net, compact sigma, compile-replace lower,
compile-replace upper, complete net, compose net, concatenate net,
crossproduct net, determinize net, edit properties, eliminate flag,
epsilon-remove net, ignore net, intersect net, invert net, label net,
lower-side net, minimize net, minus net, name net, negate net,
one-plus net, prune net, read properties, reverse net, shuffle net,
sigma net, sort net, source, substitute defined, substitute label,
substitute symbol, substring net, twosided flag-diacritics, union net,
upper-side net, zero-plus net

### 'apropos' alone prints the same general help.
$ printf 'help\n' | @kelvo@ -q > help.txt && printf 'apropos\n' | @kelvo@ -q > apropos.txt && cmp help.txt apropos.txt && echo same
--- stdout
same
### Help of a variable with its value, of a command whose usage is empty,
### of a topic named with and without "regex:", of a command by its
### alias, of nothing known; a part of "functions" lists the system
### functions; the owner and the working directory as current values; a
### search in names and short texts, and a capitalised one that finds
### nothing.
$ @kelvo@ -q
--- stdin
help verbose
help clear stack
help regex union
help regex: union
help union
help xyzzy
help unct
help copyright-owner
help variable directory
apropos tally
apropos Tally
echo end
--- stdout
variable verbose == ON|OFF

When ON, the banner, progress, summaries and 'bye.' are printed.
Current value is OFF.

usage (alias:	clear):
	clear stack 

Pops and frees every network of the current stack.

	regex: union ()

A | B is the union: the strings of A and those of B.

	regex: union ()

A | B is the union: the strings of A and those of B.

usage (alias:	union):
	union net 

Replaces the networks of the stack by their union: every string that
one of them accepts.

No description for xyzzy.
Type "help" to list all commands
or try "apropos xyzzy" to find appropriate commands.
System Functions:	UpCase(X [,side]),	OptUpCase(X [,side]),
			DownCase(X [,side]),	OptDownCase(X [,side]),
			Cap(X [,side]),		OptCap(X [,side]),
			AnyCase(X, [,side]) --- where side is U, L or B.

			Explode(X),		Implode(x[,y [,z ...]]),
			ExplodeMap(X),

			ImplodeMap(X),

			Sigma(X),		Labels(X),

			Lit(X),

			Lst(X), 		Exc(X),
			Ins(X).
variable copyright-owner == TEXT

The owner written, with the date, at the head of the files that
'save stack' and 'save defined' make.
Current value is "Quorvane".

variable directory == filename

The working directory; setting it changes to the directory given.
Current value is <TMP>


print arc-tally	:  displays info about arc frequencies
print label-tally	:  displays info about label frequencies
print sigma-tally	:  displays info about sigma frequencies
print sigma-word-tally	:  displays info about sigma frequencies on paths
end
### 'apropos variable' lists the commands whose short text names a
### variable, then every variable with its value in its columns; one
### without a value by its short text alone.
$ @kelvo@ -q
--- stdin
apropos variable
--- stdout
set			:  sets a new value to the variable
show			:  show the value of the variable
assert		 :  OFF	: quit if a test fails and quit-on-fail is ON
char-encoding	 : UTF-8 : set character encoding
copyright-owner	 : Quorvane
directory	 :  <TMP>
flag-is-epsilon	 :  OFF	: treat flag diacritics as epsilons in composition
minimal		 :  ON	: minimize the result of calculus operations
name-nets	 :  OFF	: give names to defined networks
obey-flags	 :  ON	: enforce flag diacritics
print-pairs	 :  OFF	: show both sides of labels in apply
print-sigma	 :  ON	: show the sigma when a network is printed
print-space	 :  OFF	: insert a space between symbols in printing words
quit-on-fail	 :  ON	: quit scripts abruptly on any error
quote-special	 :  OFF	: print special characters in double quotes
variable random-seed	:  seed of the random number generator
recode-cp1252	 :  ON	: translate between Microsoft CP1252 and Unicode
recursive-define :  OFF	: allow self-reference in definitions
retokenize	 :  ON	: retokenize regular expressions in 'compile-replace'
show-flags	 :  OFF	: show flag diacritics when printing
sort-arcs	 :  ON	: sort the arcs before printing a network
use-timer	 :  OFF	: record and print execution time for some commands
verbose		 :  OFF	: print messages
