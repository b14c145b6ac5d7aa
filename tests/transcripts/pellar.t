### pellar: options, start-up, switches, the command loop, reading,
### compiling, listing, showing and saving rules. Commands come from
### standard input, which is not a terminal: no history file, and the
### first failure ends the program with "Bye!" and status 1.
### -v prints the version and ends.
$ @pellar@ -v
--- stdout
pellar-3.4.13 (2.25.11)
### -h, -help and an option that is none (-V) give their texts; an option
### that is none ends with status 1.
$ @pellar@ -h
--- stdout
usage: pellar [-h | -help | -q | -latin1 | -v]
$ @pellar@ -help
--- stdout

PELLAR COMMAND-LINE OPTIONS:
--------------------------
-h		print a cryptic 'usage' message and exit.
-help		print this help message and exit.
-q		operate quietly. Don't print unnecessary messages.
-latin1		input and output are ISO-8859-1 (= Latin-1), not UTF-8.
-v		print pellar version number and exit.
$ @pellar@ -V
--- stdout
usage: pellar [-h | -q | -v]
	pellar -latin1
--- status 1
### Every argument counts, in the order given: -q -v prints the version
### and ends; -latin1 -q starts in Latin-1 without a banner; an argument
### that is no option gives the usage after -q too.
$ @pellar@ -q -v; printf 'switches\n' | @pellar@ -latin1 -q; @pellar@ -q -V
--- stdout
pellar-3.4.13 (2.25.11)
pellar>   'closed-sigma' is OFF.
  'quit-on-fail' is ON.
  'resolve' is ON.
  'time' is OFF.
  'trace' is OFF.
  'utf8-mode' is OFF.
pellar> Bye!
usage: pellar [-h | -q | -v]
	pellar -latin1
--- status 1
### -q -latin1 reads a Latin-1 grammar as Latin-1: \344:a and \366:o stay
### apart (shown here by tr as A and O) and the rules test words written
### in Latin-1.
$ printf 'Alphabet a o k \344 \366 \344:a \366:o ;\nRules\n"o" \366:o <=> _ k ;\n"a" \344:a <=> k _ ;\n' > oa.txt && printf 'read-grammar oa.txt\ncompile\nshow o\npair-test\n\366k\344\noka\n\366k\n\366k\nq\n' | @pellar@ -q -latin1 | tr '\344\366' 'AO' | grep -E '<=>|^\(\(|ACCEPTED|REJECTED'
--- stdout
    O:o <=>
    A:a <=>
((? a o A A:a) (k) (O) (O:o))
ACCEPTED
REJECTED: "o" fails in state 2.
### The banner, the menu and the mode; end of input ends the loop.
### The switches right after start.
$ @pellar@
--- stdin
switches
--- stdout
pellar 3.4.13 (core 2.25.11)
Copyright © <YEAR> by Quorvane.
Input/Output ------------------------------------------------------------------
    Rules:        read-grammar.
    Transducers:  install-binary, save-binary, save-tabular.
    Lexicon:      install-lexicon, uninstall-lexicon.
Operations --------------------------------------------------------------------
    Compilation:  compile, redo.
    Intersection: intersect.
    Testing:      lex-test, lex-test-file, pair-test, pair-test-file.
    Switches:     closed-sigma, quit-on-fail, resolve, time, trace, utf8-mode.
Display -----------------------------------------------------------------------
    Result:       labels, list-rules, show, show-rules.
    Misc:         banner, storage, switches.
    Help:         completion, help, history, ?.
Type 'quit' to exit.
Starting in utf8-mode.
pellar>   'closed-sigma' is OFF.
  'quit-on-fail' is ON.
  'resolve' is ON.
  'time' is OFF.
  'trace' is OFF.
  'utf8-mode' is ON.
pellar> Bye!
### -latin1 in any case starts in Latin-1: the banner's sign is one byte
### (shown here by tr as L; the UTF-8 sign reads UL).
$ @pellar@ -LATIN1 | tr '\251\302' 'LU'
--- stdin
switches
quit
--- stdout
pellar 3.4.13 (core 2.25.11)
Copyright L <YEAR> by Quorvane.
Input/Output ------------------------------------------------------------------
    Rules:        read-grammar.
    Transducers:  install-binary, save-binary, save-tabular.
    Lexicon:      install-lexicon, uninstall-lexicon.
Operations --------------------------------------------------------------------
    Compilation:  compile, redo.
    Intersection: intersect.
    Testing:      lex-test, lex-test-file, pair-test, pair-test-file.
    Switches:     closed-sigma, quit-on-fail, resolve, time, trace, utf8-mode.
Display -----------------------------------------------------------------------
    Result:       labels, list-rules, show, show-rules.
    Misc:         banner, storage, switches.
    Help:         completion, help, history, ?.
Type 'quit' to exit.
Starting in latin1-mode.
pellar>   'closed-sigma' is OFF.
  'quit-on-fail' is ON.
  'resolve' is ON.
  'time' is OFF.
  'trace' is OFF.
  'utf8-mode' is OFF.
pellar> Bye!
### Each toggle says its new state; utf8-mode sets both encodings, so the
### banner's sign follows it.
$ @pellar@ -q | tr '\251\302' 'LU'
--- stdin
closed-sigma
quit-on-fail
resolve
time
trace
utf8-mode
banner
switches
closed-sigma
quit-on-fail
resolve
time
trace
utf8-mode
banner
switches
completion
completion
--- stdout
pellar>   Closed alphabet is ON.
pellar>   Quit on failure is OFF.
pellar>   Conflict resolution is OFF.
pellar>   Timing is ON.
pellar>   Verbose mode is ON.
pellar>   Utf8-mode is OFF.
pellar> pellar 3.4.13 (core 2.25.11)
Copyright L <YEAR> by Quorvane.
pellar>   'closed-sigma' is ON.
  'quit-on-fail' is OFF.
  'resolve' is OFF.
  'time' is ON.
  'trace' is ON.
  'utf8-mode' is OFF.
pellar>   Closed alphabet is OFF.
pellar>   Quit on failure is ON.
pellar>   Conflict resolution is ON.
pellar>   Timing is OFF.
pellar>   Verbose mode is OFF.
pellar>   Utf8-mode is ON.
pellar> pellar 3.4.13 (core 2.25.11)
Copyright UL <YEAR> by Quorvane.
pellar>   'closed-sigma' is OFF.
  'quit-on-fail' is ON.
  'resolve' is ON.
  'time' is OFF.
  'trace' is OFF.
  'utf8-mode' is ON.
pellar> Automatic completion is now disabled
pellar>  completion
Automatic completion is now enabled
pellar> Bye!
### A switch followed by ON or OFF (any case) takes that value; alone it
### flips. A word that is neither fails the command, the switch as it was,
### and ends piped input under quit-on-fail ON.
$ @pellar@ -q
--- stdin
quit-on-fail ON
quit-on-fail off
quit-on-fail
closed-sigma ON
closed-sigma on
resolve
resolve ON
trace ON
trace OFF
time off
utf8-mode OFF
completion OFF
switches
resolve yes
switches
--- stdout
pellar>   Quit on failure is ON.
pellar>   Quit on failure is OFF.
pellar>   Quit on failure is ON.
pellar>   Closed alphabet is ON.
pellar>   Closed alphabet is ON.
pellar>   Conflict resolution is OFF.
pellar>   Conflict resolution is ON.
pellar>   Verbose mode is ON.
pellar>   Verbose mode is OFF.
pellar>   Timing is OFF.
pellar>   Utf8-mode is OFF.
pellar> Automatic completion is now disabled
pellar>  switches
  'closed-sigma' is ON.
  'quit-on-fail' is ON.
  'resolve' is ON.
  'time' is OFF.
  'trace' is OFF.
  'utf8-mode' is OFF.
pellar>  resolve yes
'yes' is not ON or OFF.
Bye!
--- status 1
### Quit at the end of good input: status 0 and the release.
$ @pellar@ -q
--- stdin
switches
quit
switches
--- stdout
pellar>   'closed-sigma' is OFF.
  'quit-on-fail' is ON.
  'resolve' is ON.
  'time' is OFF.
  'trace' is OFF.
  'utf8-mode' is ON.
pellar> Bye!
### A failing command ends piped input: "Bye!" and status 1; the rest is
### not run.
$ @pellar@ -q
--- stdin
compile
switches
--- stdout
pellar> No grammar. Please read it in first
Bye!
--- status 1
### The same for a failed save, read or write.
$ printf 'Alphabet a b ;\nRules\n"r" a:b => _ b ;\n' > g.txt && for c in 'save-binary /dev/full' 'save-tabular /dev/full' 'read-grammar nothere.txt'; do printf "read-grammar g.txt\ncompile\n$c\nsave-binary after.bin\n" | @pellar@ -q > out.txt 2> err.txt; echo "status $?"; tail -n +14 out.txt; cat err.txt; done; ls
--- stdout
status 1
Writing "/dev/full"
Bye!

*** ERROR: Write error: No space left on device. Aborting. ***
status 1
Bye!
Write error on '/dev/full': No space left on device.
status 1
nothere.txt: No such file or directory
err.txt
g.txt
out.txt
### With completion OFF a word that is no command ends piped input too.
$ @pellar@ -q
--- stdin
completion
frobnicate
switches
--- stdout
pellar> Automatic completion is now disabled
pellar>  frobnicate
'frobnicate' is not an operation.  Type '?' for list.

Bye!
--- status 1
### With completion ON as well.
$ @pellar@ -q
--- stdin
frobnicate
switches
--- stdout
pellar> 'frobnicate' is not an operation.  Type '?' for list.

Bye!
--- status 1
### With quit-on-fail OFF a failure is reported and the loop goes on.
$ @pellar@ -q
--- stdin
quit-on-fail
compile
labels
list-rules
show r
show-rules
save-binary
save-tabular
redo
--- stdout
pellar>   Quit on failure is OFF.
pellar> No grammar. Please read it in first
pellar> Nothing to display.  No grammar.
pellar> 0 rules.
pellar> Nothing to display.  No grammar.
pellar> Nothing to display.  No grammar.
pellar> No rules to save.
pellar> No rules to save.
pellar> No rule file. Please do 'read-grammar' first.
pellar> Bye!
### A parse error names the file and the line of the token; a repetition
### count that asks for more than 10,000 copies (nested counts multiply) is
### an error of the grammar that names its rule or definition, and the
### session goes on.
$ printf 'Alphabet a b ;\nRules\n"r" a <= b _\n  ; "s" b <= ]\n' > bad; printf 'Alphabet a b ;\nRules\n"big" a <= b^99999999 _ ;\n"nested" a => [b^200 a]^100 _ ;\n"fine" b <= [a^100]^100 _ ;\n' > big; printf 'Alphabet a b ;\nDefinitions\nX = a^10001 ;\nRules\n"r" a <= X _ ;\n' > def; printf 'Alphabet a b ; Rules "r" a <= b^3 _ ;' > ok; @pellar@ -q
--- stdin
quit-on-fail
read-grammar bad
read-grammar big
compile
read-grammar def
read-grammar ok
compile
--- stdout
pellar>   Quit on failure is OFF.
pellar> opening "bad"
reading from "bad"...
Alphabet... Rules...
  "r"parse error at ']'
  in bad, line 4

pellar> opening "big"
reading from "big"...
Alphabet... Rules...
  "big"
*** Error: In rule "big", repetition counts ask for more than 10000 copies.
 "nested"
*** Error: In rule "nested", repetition counts ask for more than 10000 copies.
 "fine"

2 errors found.
pellar> Please fix errors before compilation.
pellar> opening "def"
reading from "def"...
Alphabet... Definitions...
*** Error: In definition "X", repetition counts ask for more than 10000 copies.
 Rules...
  "r"

1 error found.
pellar> opening "ok"
reading from "ok"...
Alphabet... Rules...
  "r"
pellar> Compiling "ok"
Expanding... Analyzing...Compiling rule components:
  "r"

Compiling rules:
 "r"
    a <=
*** Notice: In "r"
a <=
    b^3 _  ;
*** is redundant because the lexical side of "a"
    has no other possible surface realization.

Done.
pellar> Bye!
