### dovric: options, banner, menu, status, the command loop, scripts,
### registers and switches. Scripts run from the command line; piped
### standard input reads as the console (prompts, no history file).
### -v prints the version; -h the usage; -help the option text.
$ @dovric@ -v
--- stdout
dovric-3.7.14 (2.25.11)
$ @dovric@ -h
--- stdout
usage: dovric [-h | -help | -q | -latin1 | -v] 
       dovric [-latin1] scriptfile [scriptfile]*
$ @dovric@ -help
--- stdout

DOVRIC COMMAND-LINE OPTIONS:
-------------------------
-h		print a cryptic 'usage' message and exit.
-help		print this help message and exit.
-q		operate quietly. Don't print unnecessary messages.
-v		print dovric version number and exit.
-latin1		input is IS0-8859-1(= Latin-1), not in UTF-8.
file [file]*	execute the commands in 'file'[s] and exit.
$ @dovric@ -v -h
--- stdout
dovric-3.7.14 (2.25.11)
usage: dovric [-h | -help | -q | -latin1 | -v] 
       dovric [-latin1] scriptfile [scriptfile]*
### Start-up: the banner, the menu and the mode; end of input reads as quit.
$ @dovric@
--- stdout (no newline)
dovric 3.7.14 (core 2.25.11)
Copyright © <YEAR> by Quorvane.
Input/Output ------------------------------------------------------------------
    Source:      compile-source, merge-source, read-source, result-to-source,
                 save-source.
    Rules:       read-rules.
    Result:      merge-result, read-result, save-result, source-to-result.
    Properties:  add-props, reset-props, save-props.
Operations --------------------------------------------------------------------
    Composition: compose-result, extract-surface-forms, invert-source, invert-result.
    Checking:    check-all, lookdown, lookup, random, random-lex, random-surf.
    Switches:    ambiguities, duplicates, failures, obey-flags, print-space,
                 recode-cp1252, quit-on-fail, show-flags, singles, time, utf8-mode.
    Scripts:     begin-script, end-script, run-script.
Display -----------------------------------------------------------------------
    Misc:        banner, labels, props, status, storage.
    Help:        completion, help, history, ?.
Type 'quit' to exit.

Starting in utf8-mode.
dovric> 
### The default switches; ISO-8859-1 (any case) starts in Latin-1.
$ @dovric@ -q
--- stdin
status
--- stdout (no newline)
dovric>      SOURCE:  (none)
      RULES:  (none)
     RESULT:  (none)
   Switches:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF,
              obey-flags=ON, print-space=OFF, recode-cp1252=ON, quit-on-fail=ON,
              show-flags=OFF, time=OFF, utf8-mode=ON, verbose=OFF, completion=ON

dovric> 
$ @dovric@ -q ISO-8859-1
--- stdin
status
--- stdout (no newline)
dovric>      SOURCE:  (none)
      RULES:  (none)
     RESULT:  (none)
   Switches:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF,
              obey-flags=ON, print-space=OFF, recode-cp1252=ON, quit-on-fail=ON,
              show-flags=OFF, time=OFF, utf8-mode=OFF, verbose=OFF, completion=ON

dovric> 
$ @dovric@ -q -Latin-1
--- stdin
utf8-mode
utf8-mode
--- stdout (no newline)
dovric> Utf8-mode is ON.

dovric> Utf8-mode is OFF.

dovric> 
### -iso-8859-1 is not an option: it names a script.
$ @dovric@ -iso-8859-1
--- stdout
Sorry.  Can't find '-iso-8859-1'.
--- status 1
### Compile, save, and read two files back: SOURCE is their union, named
### after the first.
$ printf 'LEXICON Root\ncat # ;\ndog # ;\n' > a.lexc && printf 'LEXICON Root\nbird # ;\n' > b.lexc && printf 'compile-source a.lexc\nsave-source a.fst\ncompile-source b.lexc\nsave-source b.fst\nread-source a.fst b.fst\nstatus\n' > s.txt && @dovric@ s.txt && ls
--- stdout
>>> SCRIPT: compile-source a.lexc
opening "a.lexc"
Opening 'a.lexc'...
Root... 2
Building lexicon...Minimizing...Done!
SOURCE: 744 bytes. 6 states, 6 arcs, 2 paths.

>>> SCRIPT: save-source a.fst
opening "a.fst"
Opening 'a.fst'...
Done.

>>> SCRIPT: compile-source b.lexc
opening "b.lexc"
Opening 'b.lexc'...
Root... 1
Building lexicon...Minimizing...Done!
SOURCE: 688 bytes. 5 states, 4 arcs, 1 path.

>>> SCRIPT: save-source b.fst
opening "b.fst"
Opening 'b.fst'...
Done.

>>> SCRIPT: read-source a.fst b.fst
Opening 'a.fst'...
Opening 'b.fst'...
2 nets read.

>>> SCRIPT: status
     SOURCE:  a.fst = 872 bytes. 9 states, 10 arcs, 3 paths.
      RULES:  (none)
     RESULT:  (none)
   Switches:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF,
              obey-flags=ON, print-space=OFF, recode-cp1252=ON, quit-on-fail=ON,
              show-flags=OFF, time=OFF, utf8-mode=ON, verbose=OFF, completion=ON

>>> End of script 's.txt'.
a.fst
a.lexc
b.fst
b.lexc
s.txt
### A failed command stops the script, and dovric ends with status 1.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'compile-source a.lexc\nsource-to-result\nresult-to-source\nsave-result r.fst\nstatus\n' > s.txt && @dovric@ s.txt
--- stdout
>>> SCRIPT: compile-source a.lexc
opening "a.lexc"
Opening 'a.lexc'...
Root... 1
Building lexicon...Minimizing...Done!
SOURCE: 660 bytes. 4 states, 3 arcs, 1 path.

>>> SCRIPT: source-to-result
Done.

>>> SCRIPT: result-to-source
Done.

>>> SCRIPT: save-result r.fst
Need RESULT for that command.

Stopping the script because of an error
>>> SCRIPT:  EXITING DUE TO ERROR.
--- status 1
### A word that is no command stops the script.
$ printf 'stauts\nstatus\n' > s.txt && @dovric@ s.txt
--- stdout
>>> SCRIPT: stauts
'stauts' is not an operation.  Type '?' for list.

>>> SCRIPT:  EXITING DUE TO ERROR.
--- status 1
### read-source of a file that is no network file ends the script.
$ printf 'read-source s.txt\nstatus\n' > s.txt && @dovric@ s.txt
--- stdout
>>> SCRIPT: read-source s.txt
Error: File does not appear to be the right type.

>>> SCRIPT:  EXITING DUE TO ERROR.
--- stderr

*** ERROR: Cannot process the file header. Wrong type of file. ***
--- status 1
### A script file that cannot be found.
$ @dovric@ missing.txt
--- stdout
Sorry.  Can't find 'missing.txt'.
--- status 1
### Recording: the script holds the commands and their file names.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'compile-source a.lexc\nsave-source a.fst\nbegin-script rec.txt\nread-source a.fst\nstatus\nend-script\n' > s.txt && @dovric@ s.txt | grep -e Recording -e Closing && cat -A rec.txt
--- stdout
Recording commands in 'rec.txt'. Type 'end-script' to stop.
End of script.  Closing 'rec.txt'
$
read-source a.fst$
status$
### set answered on standard input; save-result stores the attribute.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && @dovric@ -q
--- stdin
compile-source a.lexc
source-to-result
set
2
Ann Author
save-result r.fst
read-result r.fst
props
r
--- stdout (no newline)
dovric> opening "a.lexc"
Opening 'a.lexc'...
Root... 1
Building lexicon...Minimizing...Done!
SOURCE: 660 bytes. 4 states, 3 arcs, 1 path.

dovric> Done.

dovric> 1. COPYRIGHT:     (none)
2. AUTHORS:       (none)
3. CHARENCODING:  (none)
4. SOURCE:        (none)
5. LANGUAGE:      (none)
6. CREATION-DATE: (none)
7. VERSION:       (none)
Please type a number (1-7) [cancel]:  AUTHORS selected.
Old value: (none)
New value [cancel]: Done.

dovric> opening "r.fst"
Opening 'r.fst'...
Done.

dovric> Opening 'r.fst'...
1 net read.

dovric> Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
AUTHORS: "Ann Author"
TOOLVERSIONS: ( ( "dovric" "3.7.14" ) ( "libvantle" "2.25.11" ) )

dovric> 
### The set and clear menus refuse a number outside 1-7, or a word that is
### no number, naming it, and ask again; blanks around the number do not
### count.
$ printf 'set\nclear\n' > s.txt && @dovric@ s.txt
--- stdin
4294967297
0
abc
 3 
Me
-1
3
--- stdout
>>> SCRIPT: set
1. COPYRIGHT:     (none)
2. AUTHORS:       (none)
3. CHARENCODING:  (none)
4. SOURCE:        (none)
5. LANGUAGE:      (none)
6. CREATION-DATE: (none)
7. VERSION:       (none)
Please type a number (1-7) [cancel]:  '4294967297' is out of range (1 to 7).
Please type a number (1-7) [cancel]:  '0' is out of range (1 to 7).
Please type a number (1-7) [cancel]:  'abc' is not a number.
Please type a number (1-7) [cancel]:  CHARENCODING selected.
Old value: (none)
New value [cancel]: Done.

>>> SCRIPT: clear
1. COPYRIGHT:     (none)
2. AUTHORS:       (none)
3. CHARENCODING:  Me
4. SOURCE:        (none)
5. LANGUAGE:      (none)
6. CREATION-DATE: (none)
7. VERSION:       (none)
Please type a number (1-7) [cancel]:  '-1' is out of range (1 to 7).
Please type a number (1-7) [cancel]:  Cleared CHARENCODING.

>>> End of script 's.txt'.
### Every switch.
$ printf 'ambiguities\nsingles\nduplicates\nfailures\nobey-flags\nprint-space\nrecode-cp1252\nshow-flags\nutf8-mode\nverbose\nquit-on-fail\nquit-on-fail\ntime\nstatus\ntime\n' > s.txt && @dovric@ s.txt
--- stdout
>>> SCRIPT: ambiguities
(check-all) Ambiguities is ON.

>>> SCRIPT: singles
(check-all) Singles is ON.

>>> SCRIPT: duplicates
(check-all) Duplicates is OFF.

>>> SCRIPT: failures
(check-all) Failures is OFF.

>>> SCRIPT: obey-flags
Obey-flags is OFF.

>>> SCRIPT: print-space
Print-space is ON.

>>> SCRIPT: recode-cp1252
Recode-CP1252 is OFF.

>>> SCRIPT: show-flags
Show-flags is ON.

>>> SCRIPT: utf8-mode
Utf8-mode is OFF.

>>> SCRIPT: verbose
Verbose mode is ON.

>>> SCRIPT: quit-on-fail
Quit-on-fail is OFF.

>>> SCRIPT: quit-on-fail
Quit-on-fail is ON.

>>> SCRIPT: time
Timing is ON.

>>> SCRIPT: status
     SOURCE:  (none)
      RULES:  (none)
     RESULT:  (none)
   Switches:  singles=ON, duplicates=OFF, failures=OFF, ambiguities=ON,
              obey-flags=OFF, print-space=ON, recode-cp1252=OFF, quit-on-fail=ON,
              show-flags=ON, time=ON, utf8-mode=OFF, verbose=ON, completion=ON

>>> SCRIPT: time
Timing is OFF.

>>> End of script 's.txt'.
--- stderr
0 sec
0 sec
### A switch followed by ON or OFF (any case) takes that value; alone it
### flips. quit-on-fail ON leaves it ON, so the word that is neither
### fails and stops the script.
$ printf 'quit-on-fail ON\nquit-on-fail off\nquit-on-fail\nsingles On\nsingles\nverbose ON\ncompletion OFF\ncompletion on\nstatus\nambiguities yes\nstatus\n' > s.txt && @dovric@ s.txt
--- stdout
>>> SCRIPT: quit-on-fail ON
Quit-on-fail is ON.

>>> SCRIPT: quit-on-fail off
Quit-on-fail is OFF.

>>> SCRIPT: quit-on-fail
Quit-on-fail is ON.

>>> SCRIPT: singles On
(check-all) Singles is ON.

>>> SCRIPT: singles
(check-all) Singles is OFF.

>>> SCRIPT: verbose ON
Verbose mode is ON.

>>> SCRIPT: completion OFF
Automatic completion is now disabled

>>> SCRIPT: completion on
Automatic completion is now enabled

>>> SCRIPT: status
     SOURCE:  (none)
      RULES:  (none)
     RESULT:  (none)
   Switches:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF,
              obey-flags=ON, print-space=OFF, recode-cp1252=ON, quit-on-fail=ON,
              show-flags=OFF, time=OFF, utf8-mode=ON, verbose=ON, completion=ON

>>> SCRIPT: ambiguities yes
'yes' is not ON or OFF.

Stopping the script because of an error
>>> SCRIPT:  EXITING DUE TO ERROR.
--- status 1
### labels 3 with RESULT empty; labels 5 asks again and an empty answer
### cancels; a question that meets the end of input fails its command and
### stops the script.
$ printf 'labels 3\nlabels 5\nlabels\n' > s.txt && @dovric@ s.txt
--- stdin

--- stdout
>>> SCRIPT: labels 3
Sorry.  No RESULT defined.

>>> SCRIPT: labels 5
1 = SOURCE, 2 = RULES, 3 = RESULT.
Choose 1, 2, or 3 [Cancel]:  Cancelled.

>>> SCRIPT: labels
1 = SOURCE, 2 = RULES, 3 = RESULT.
Choose 1, 2, or 3 [Cancel]:  
No answer to "Choose 1, 2, or 3 [Cancel]:": end of input.

Stopping the script because of an error
>>> SCRIPT:  EXITING DUE TO ERROR.
--- status 1
### help: of help, of a word that is no command, of test, of random (its
### three lines only), of random-lex.
$ printf 'help\nhelp lookp\nhelp test\nhelp random\nhelp random-lex\n' > s.txt && @dovric@ s.txt
--- stdout
>>> SCRIPT: help
'help <command>' displays short documentation on what <command> does.
  'help all' prints out all help messages.

'?' displays a menu of available dovric commands.


>>> SCRIPT: help lookp
Sorry. No help on that.
'help <command>' displays short documentation on what <command> does.
  'help all' prints out all help messages.

'?' displays a menu of available dovric commands.


>>> SCRIPT: help test
Sorry. No help on that.

>>> SCRIPT: help random
'random' prints 15 random paths (words) from either the SOURCE network 
  or the RESULT network, depending on the user's choice.  Each path is
  printed as a sequence of symbol pairs.


>>> SCRIPT: help random-lex
'random-lex' prints 15 random words from the upper-side language of
  either the SOURCE network or the RESULT network, depending on the
  user's choice.  Only the lexical or upper side words are printed.


>>> End of script 's.txt'.
### The checking commands without registers say what they need.
$ printf 'quit-on-fail\ncheck-all\nlookup\nlookdown\n' > s.txt && @dovric@ s.txt
--- stdout
>>> SCRIPT: quit-on-fail
Quit-on-fail is OFF.

>>> SCRIPT: check-all
Need SOURCE and RESULT for that command.

>>> SCRIPT: lookup
Need SOURCE or RESULT for that command.

>>> SCRIPT: lookdown
Need SOURCE or RESULT for that command.

>>> End of script 's.txt'.
### Piped commands are a batch: with quit-on-fail ON a failed save, read
### or write, or a word that is no command, stops it with status 1 and
### nothing after it runs (no after.fst).
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && for c in 'save-source /dev/full' 'read-source nothere.fst' 'stauts' 'begin-script /dev/full\nend-script'; do printf "compile-source a.lexc\n$c\nsave-source after.fst\n" | @dovric@ -q > out.txt 2> err.txt; echo "status $?"; tail -n +7 out.txt; cat err.txt; done; ls
--- stdout
status 1
dovric> opening "/dev/full"
Opening '/dev/full'...

Stopping the script because of an error

*** ERROR: Write error: No space left on device. Aborting. ***
status 1
dovric> 0 nets read.

Stopping the script because of an error
nothere.fst: No such file or directory
status 1
dovric> 'stauts' is not an operation.  Type '?' for list.

status 1
dovric> Recording commands in '/dev/full'. Type 'end-script' to stop.

dovric> End of script.  Closing '/dev/full'

Stopping the script because of an error
Write error on '/dev/full': No space left on device.
a.lexc
err.txt
out.txt
### Failed loads keep SOURCE: its network and its name (with quit-on-fail
### OFF piped commands go on after a failure, and a question that meets the
### end of input fails its command without stopping the batch).
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'LEXICON Root\ncat # \n' > bad.lexc && @dovric@ -q
--- stdin
quit-on-fail OFF
compile-source a.lexc
read-source nothere.fst
status
read-source a.lexc
compile-source bad.lexc
status
read-source
--- stdout (no newline)
dovric> Quit-on-fail is OFF.

dovric> opening "a.lexc"
Opening 'a.lexc'...
Root... 1
Building lexicon...Minimizing...Done!
SOURCE: 660 bytes. 4 states, 3 arcs, 1 path.

dovric> 0 nets read.

dovric>      SOURCE:  a.lexc = 660 bytes. 4 states, 3 arcs, 1 path.
      RULES:  (none)
     RESULT:  (none)
   Switches:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF,
              obey-flags=ON, print-space=OFF, recode-cp1252=ON, quit-on-fail=OFF,
              show-flags=OFF, time=OFF, utf8-mode=ON, verbose=OFF, completion=ON

dovric> Error: File does not appear to be the right type.

dovric> opening "bad.lexc"
Opening 'bad.lexc'...
Root...
line 3: syntax error at '#'

dovric>      SOURCE:  a.lexc = 660 bytes. 4 states, 3 arcs, 1 path.
      RULES:  (none)
     RESULT:  (none)
   Switches:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF,
              obey-flags=ON, print-space=OFF, recode-cp1252=ON, quit-on-fail=OFF,
              show-flags=OFF, time=OFF, utf8-mode=ON, verbose=OFF, completion=ON

dovric> Input file [cancel]: 
No answer to "Input file [cancel]:": end of input.
0 nets read.

dovric> 
--- stderr
nothere.fst: No such file or directory

*** ERROR: Cannot process the file header. Wrong type of file. ***

*** ERROR: Compilation aborted because of 1 parse error. ***
### A refused first file fails compile-source and parses none of the others.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'compile-source nothere.lexc a.lexc\nstatus\n' > s.txt && @dovric@ s.txt
--- stdout
>>> SCRIPT: compile-source nothere.lexc a.lexc

>>> SCRIPT:  EXITING DUE TO ERROR.
--- stderr
nothere.lexc: No such file or directory
--- status 1
### Of two command-line scripts, the first stopped (its question meets the end
### of input), the second runs whole.
$ printf 'read-source\nstatus\n' > one.txt && printf 'labels 1\nlabels 3\n' > two.txt && @dovric@ one.txt two.txt
--- stdout
>>> SCRIPT: read-source
Input file [cancel]: 
No answer to "Input file [cancel]:": end of input.
0 nets read.

>>> SCRIPT:  EXITING DUE TO ERROR.
>>> SCRIPT: labels 1
Sorry.  No SOURCE defined.

>>> SCRIPT: labels 3
Sorry.  No RESULT defined.

>>> End of script 'two.txt'.
--- status 1
### A save that fails at its write (the file-size limit) leaves the old
### file byte for byte and no temporary file; the script stops.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && (echo 'LEXICON Root'; seq 1000 1400 | tr 0-9 a-j | sed 's/.*/&x&y& # ;/') > big.lexc && printf 'compile-source a.lexc\nsave-source out.fst\n' > one.txt && @dovric@ one.txt > /dev/null && cp out.fst keep.fst && printf 'compile-source big.lexc\nsave-source out.fst\n' > two.txt && (trap '' XFSZ; ulimit -f 4; @dovric@ two.txt > log.txt 2> err.txt; echo "status $?"); tail -3 log.txt; grep -c 'Write error' err.txt; cmp out.fst keep.fst && ls | grep -v -e log.txt -e err.txt
--- stdout
status 1

Stopping the script because of an error
>>> SCRIPT:  EXITING DUE TO ERROR.
1
a.lexc
big.lexc
keep.fst
one.txt
out.fst
two.txt
### A set value of 5,000 characters is stored whole; no part of it runs
### as a command.
$ { printf 'set\n1\n'; printf '%5000s\n' '' | tr ' ' v; printf 'set\n\n'; } | @dovric@ -q | awk '/COPYRIGHT: *v/ {print length($NF)} /not an operation/ {print}'
--- stdout
5000
### A lexicon that yields no network fails compile-source: the script
### stops before it saves, and SOURCE keeps its network.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'LEXICON Root\ncat # \n' > bad.lexc && printf 'compile-source a.lexc\ncompile-source bad.lexc\nsave-source out.fst\n' > s.txt && @dovric@ s.txt > /dev/null; echo "status $?"; ls
--- stdout
status 1
a.lexc
bad.lexc
s.txt
--- stderr

*** ERROR: Compilation aborted because of 1 parse error. ***
### The SOURCE-or-RESULT answer is read as a whole line.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && { printf 'compile-source a.lexc\nsource-to-result\nprops\n'; printf 's%100s\n' 'status' | tr ' ' x; } | @dovric@ -q | grep -c -e 'not an operation' -e 'Using SOURCE'
--- stdout
1
### read-rules: two-level rule transducers; a failed read keeps RULES.
$ printf 'LEXICON Root\na:b # ;\n' > r.lexc && printf 'compile-source r.lexc\nsave-source r.fst\n' > s.txt && @dovric@ s.txt > /dev/null && @dovric@ -q
--- stdin
quit-on-fail OFF
read-rules r.fst
read-rules nothere.fst
status
labels 2
--- stdout (no newline)
dovric> Quit-on-fail is OFF.

dovric> Opening 'r.fst'...
1 net read.

dovric> 0 nets read.

dovric>      SOURCE:  (none)
      RULES:  r.fst = 1 transducer.
     RESULT:  (none)
   Switches:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF,
              obey-flags=ON, print-space=OFF, recode-cp1252=ON, quit-on-fail=OFF,
              show-flags=OFF, time=OFF, utf8-mode=ON, verbose=OFF, completion=ON

dovric> a:b
Size: 1, Label Map: Default

dovric> 
--- stderr
nothere.fst: No such file or directory
### A session that ends at end of input with completion OFF releases the
### library (leak-free under the sanitizers); history is then unavailable.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'completion\ncompile-source a.lexc\nsave-source a.fst\nread-rules a.fst\nsource-to-result\nset\n2\nAnn\nlabels 1\nhistory\n' | @dovric@ -q > out.txt; echo "status $?"; tail -6 out.txt
--- stdout (no newline)
status 0
Size: 3, Label Map: Default

dovric>  history
Automatic completion disabled. No history available.

dovric>  
### Commands piped on standard input keep no history file.
$ printf 'status\nhistory\nquit\n' | @dovric@ -q > /dev/null; ls -A | grep history; echo done
--- stdout
done
### invert, random words, moving and merging RESULT, properties.
$ printf 'LEXICON Root\ncat:dog # ;\n' > t.lexc && printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'NAME: "x"\nAUTHORS: "Me"\n' > p.txt && printf 'compile-source a.lexc\ninvert-source\nrandom-lex\nsave-source a.fst\ncompile-source t.lexc\ninvert-source\nrandom\nprint-space\nrandom-surf\nsource-to-result\nextract-surface-forms\nmerge-result a.fst\nreset-props p.txt\nsave-props -\nstatus\n' > s.txt && @dovric@ s.txt
--- stdin


--- stdout
>>> SCRIPT: compile-source a.lexc
opening "a.lexc"
Opening 'a.lexc'...
Root... 1
Building lexicon...Minimizing...Done!
SOURCE: 660 bytes. 4 states, 3 arcs, 1 path.

>>> SCRIPT: invert-source
No change. SOURCE net is not a transducer.

>>> SCRIPT: random-lex
NOTE:  Using SOURCE.
cat
cat
cat
cat
cat
cat
cat
cat
cat
cat
cat
cat
cat
cat
cat

>>> SCRIPT: save-source a.fst
opening "a.fst"
Opening 'a.fst'...
Done.

>>> SCRIPT: compile-source t.lexc
opening "t.lexc"
Opening 't.lexc'...
Root... 1
Building lexicon...Minimizing...Done!
SOURCE: 660 bytes. 4 states, 3 arcs, 1 path.

>>> SCRIPT: invert-source
SOURCE inverted.

>>> SCRIPT: random
NOTE:  Using SOURCE.
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t
d:co:ag:t

>>> SCRIPT: print-space
Print-space is ON.

>>> SCRIPT: random-surf
NOTE:  Using SOURCE.
c a t
c a t
c a t
c a t
c a t
c a t
c a t
c a t
c a t
c a t
c a t
c a t
c a t
c a t
c a t

>>> SCRIPT: source-to-result
Done.

>>> SCRIPT: extract-surface-forms

>>> SCRIPT: merge-result a.fst
Opening 'a.fst'...
1 net read.
660 bytes. 4 states, 3 arcs, 1 path.

>>> SCRIPT: reset-props p.txt
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
opening "p.txt"

>>> SCRIPT: save-props -
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
NAME: "x"
AUTHORS: "Me"

>>> SCRIPT: status
     SOURCE:  t.lexc = 660 bytes. 4 states, 3 arcs, 1 path.
      RULES:  (none)
     RESULT:  a.fst = 660 bytes. 4 states, 3 arcs, 1 path.
   Switches:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF,
              obey-flags=ON, print-space=ON, recode-cp1252=ON, quit-on-fail=ON,
              show-flags=OFF, time=OFF, utf8-mode=ON, verbose=OFF, completion=ON

>>> End of script 's.txt'.
### help all prints the texts of the 46 commands the menu shows but help.
$ printf 'help all\n' > s.txt && @dovric@ s.txt | grep -c "^'"
--- stdout
46
### After the first script name every argument names a script; -v before
### a script prints the version first.
$ printf 'banner\n' > a.txt && @dovric@ -v a.txt -q
--- stdout
dovric-3.7.14 (2.25.11)
>>> SCRIPT: banner
dovric 3.7.14 (core 2.25.11)
Copyright © <YEAR> by Quorvane.

>>> End of script 'a.txt'.
Sorry.  Can't find '-q'.
--- status 1
### Further files on the compile-source line continue the same lexicon;
### SOURCE is named after them all.
$ printf 'LEXICON Root\ncat N ;\n' > a.lexc && printf 'LEXICON N\n+N:0 # ;\n+Pl:s # ;\n' > b.lexc && printf 'compile-source a.lexc b.lexc\nstatus\n' > s.txt && @dovric@ s.txt | grep -e Reading -e SOURCE
--- stdout
Reading from 'b.lexc'
SOURCE: 800 bytes. 8 states, 8 arcs, 2 paths.
     SOURCE:  a.lexc+b.lexc = 800 bytes. 8 states, 8 arcs, 2 paths.
### A name that would pass 2048 bytes becomes "...+" and the last file.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && long=$(printf '%0200d' 0) && names= && for i in 1 2 3 4 5 6 7 8 9 10 11; do printf 'LEXICON C%s\nx # ;\n' $i > $i$long; names="$names $i$long"; done && printf 'compile-source a.lexc%s\nstatus\n' "$names" > s.txt && @dovric@ s.txt 2>/dev/null | grep '     SOURCE:' | cut -c15-20
--- stdout
...+11
### Without END a lexicon source is read to its end: a keyword or word that
### cannot continue an entry is a syntax error at its line, not the end of
### the lexicons, and the script stops with status 1.
$ printf 'LEXICON Root\na More ;\nLEXICON More\nb # ;\nDefinitions\nc # ;\nd # ;\n' > stray.lexc && @dovric@ -q
--- stdin
compile-source stray.lexc
save-source out.fst
--- stdout
dovric> opening "stray.lexc"
Opening 'stray.lexc'...
Root... 1, More...
line 5: syntax error at '#'

Stopping the script because of an error
--- stderr

*** ERROR: Compilation aborted because of 1 parse error. ***
--- status 1
### A class named before the stray line and defined after it: the syntax
### error names the line, not the class. Text after END is never read.
$ printf 'LEXICON Root\na More ;\nMultichar_Symbols\nLEXICON More\nb # ;\n' > named.lexc && printf 'LEXICON Root\na More ;\nLEXICON More\nb # ;\nEND\nDefinitions\nc # ;\nnotes < not read\n' > end.lexc && @dovric@ -q
--- stdin
quit-on-fail
compile-source named.lexc
compile-source end.lexc
--- stdout (no newline)
dovric> Quit-on-fail is OFF.

dovric> opening "named.lexc"
Opening 'named.lexc'...
Root...
line 3: syntax error at 'More'

dovric> opening "end.lexc"
Opening 'end.lexc'...
Root... 1, More... 1
Building lexicon...Minimizing...Done!
SOURCE: 632 bytes. 3 states, 2 arcs, 1 path.

dovric> 
--- stderr

*** ERROR: Compilation aborted because of 1 parse error. ***
