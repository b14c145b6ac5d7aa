### A file named by a path that is a pipe (a FIFO here) is read whole, its
### first bytes and its coding declaration included, by every reader that
### opens a file by name: kelvo's text, regular-expression and script
### readers, dovric's lexicon and network readers, pellar's rule reader.
$ mkfifo f && { timeout 20 sh -c "printf '# -*- coding: iso-8859-1 -*-\nk\344se\ndog\n' > f" & } && timeout 20 @kelvo@ -q -e 'read text < f' -e 'print words' -stop; echo "status $?"; { timeout 20 sh -c "printf 'a (b) c;\n' > f" & } && timeout 20 @kelvo@ -q -e 'read regex < f' -e 'print words' -stop; echo "status $?"; { timeout 20 sh -c "printf 'regex x y;\nprint words\n' > f" & } && timeout 20 @kelvo@ -q -f f; echo "status $?"
--- stdout
käse
dog
status 0
abc
ac
status 0
xy
status 0
--- status 0
$ mkfifo f && @kelvo@ -q -e 'regex a b | c;' -e 'save stack x.fst' -stop && { timeout 20 sh -c "cat x.fst > f" & } && timeout 20 @kelvo@ -q -e 'load stack f' -e 'print words' -stop; echo "status $?"
--- stdout
c
ab
status 0
--- status 0
$ mkfifo f && printf 'LEXICON Root\ncat # ;\ndog # ;\n' > a.lexc && printf 'compile-source f\nsave-source a.fst\n' > s.txt && { timeout 20 sh -c "cat a.lexc > f" & } && timeout 20 @dovric@ -q s.txt | grep SOURCE; printf 'read-source f\nstatus\n' > d.txt && { timeout 20 sh -c "cat a.fst > f" & } && timeout 20 @dovric@ -q d.txt | grep -e SOURCE: -e 'net read'; echo "status $?"
--- stdout
SOURCE: 744 bytes. 6 states, 6 arcs, 2 paths.
1 net read.
     SOURCE:  f = 744 bytes. 6 states, 6 arcs, 2 paths.
status 0
--- status 0
$ mkfifo f && printf 'Alphabet a b c a:b ;\nRules\n"r1" a:b <=> _ c ;\n' > p.txt && { timeout 20 sh -c "cat p.txt > f" & } && printf 'read-grammar f\ncompile\n' | timeout 20 @pellar@ -q; echo "status $?"
--- stdout
pellar> opening "f"
reading from "f"...
Alphabet... Rules...
  "r1"
pellar> Compiling "f"
Expanding... Analyzing...Compiling rule components:
  "r1"

Compiling rules:
 "r1"
    a:b <=>
Done.
pellar> Bye!
status 0
--- status 0
### lookup reads its network, a script and the networks a script names
### from pipes as well.
$ mkfifo f g.fst && @lookup_fixture@ l.fst 'b:a ;' && { timeout 20 sh -c "cat l.fst > f" & } && printf 'a\nx\n' | timeout 20 @lookup@ -q f; echo "status $?"; printf 'g.fst\n\nl\n' > s.script && { timeout 20 sh -c "cat l.fst > g.fst" & } && { timeout 20 sh -c "cat s.script > f" & } && printf 'a\n' | timeout 20 @lookup@ -q -f f; echo "status $?"
--- stdout
a	b

x	x	+?

status 0
a	b

status 0
--- status 0
### A script named by a pipe path (-f FIFO, source FIFO, -f /dev/stdin)
### runs each command as it arrives: a program that writes a command and
### waits for its answer gets it, as it does through plain standard input.
$ mkfifo f o && drive() { exec 4<o 3>f; for w in one two; do printf 'regex %s;\nsystem echo %s\n' $w $w >&3; got=$(timeout 5 head -n 1 <&4) || got="no answer"; echo "$w: $got"; done; exec 3>&-; wait; echo "status $?"; exec 4<&-; }; { timeout 30 @kelvo@ -q -f f > o & }; drive; { timeout 30 @kelvo@ -q -e 'source f' -stop > o & }; drive; { timeout 30 @kelvo@ -q -f /dev/stdin > o < f & }; drive
--- stdout
one: one
two: two
status 0
one: one
two: two
status 0
one: one
two: two
status 0
--- status 0
### A reader that must go back in a pipe copies it to a temporary file;
### when the temporary directory is missing, the message names it and the
### cause, in every program that loads a network from a pipe path.
$ mkfifo f && @lookup_fixture@ l.fst 'b:a ;' && for run in "@kelvo@ -q -e 'load stack f' -stop" "@lookup@ -q f" "@tokenize@ f" "@dovric@ -q"; do { timeout 20 sh -c 'cat l.fst > f' 2>/dev/null & } ; echo 'read-source f' | TMPDIR=none timeout 20 sh -c "$run" 2>&1; echo "status $?"; wait; done
--- stdout

*** Warning: 'f' cannot seek, and no temporary file for its copy could be made in 'none': No such file or directory. ***

*** Warning: Cannot open input file 'f' ***
Quitting because quit-on-fail is ON, any remaining commands are not executed.
status 1

*** Warning: 'f' cannot seek, and no temporary file for its copy could be made in 'none': No such file or directory. ***
ERROR in 'LOOKUP' :
Lexicon file 'f' could not be found or opened

status 1

*** Warning: 'f' cannot seek, and no temporary file for its copy could be made in 'none': No such file or directory. ***

*** Warning: Cannot open input file 'f' ***
status 1
dovric> 
*** Warning: 'f' cannot seek, and no temporary file for its copy could be made in 'none': No such file or directory. ***
0 nets read.

Stopping the script because of an error
status 1
--- status 0
