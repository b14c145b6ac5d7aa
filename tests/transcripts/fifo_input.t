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
