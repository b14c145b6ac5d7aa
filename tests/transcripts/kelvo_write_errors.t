### A word list written to a full disk: the write error is reported, the command
### fails and the script stops with status 1.
$ echo a > w && cat > s && @kelvo@ -q -f s
--- stdin
regex a | b;
write text > /dev/full
echo not reached
--- stderr
Write error on '/dev/full': No space left on device.
*** Error on line 2 in file 's'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### Prolog clauses on a full disk: the same.
$ echo a > w && cat > s && @kelvo@ -q -f s
--- stdin
regex a | b;
write prolog > /dev/full
echo not reached
--- stderr
Write error on '/dev/full': No space left on device.
*** Error on line 2 in file 's'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### The words on a full disk: the same.
$ echo a > w && cat > s && @kelvo@ -q -f s
--- stdin
regex a | b;
print words > /dev/full
echo not reached
--- stderr
Write error on '/dev/full': No space left on device.
*** Error on line 2 in file 's'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### A dot graph on a full disk: the same.
$ echo a > w && cat > s && @kelvo@ -q -f s
--- stdin
regex a | b;
write dot > /dev/full
echo not reached
--- stderr
Write error on '/dev/full': No space left on device.
*** Error on line 2 in file 's'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### The results of apply on a full disk: the same.
$ echo a > w && cat > s && @kelvo@ -q -f s
--- stdin
regex a | b;
apply up < w > /dev/full
echo not reached
--- stderr
Write error on '/dev/full': No space left on device.
*** Error on line 2 in file 's'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### Standard output that loses what was printed fails the program at exit.
$ @kelvo@ -q > /dev/full
--- stdin
regex a | b;
print words
--- stderr
Write error on 'standard output': No space left on device.
--- status 1
### Also when the program only prints its version.
$ @kelvo@ -v > /dev/full
--- stderr
Write error on 'standard output': No space left on device.
--- status 1
### A pipe whose reader stops early ends that output quietly: the command
### succeeds and the script goes on with its stack.
$ cat > s && @kelvo@ -q -f s
--- stdin
regex [a|b]^18;
print words | head -2
print words | true
print size
--- stdout
bbbbbbbbbbbbbbbbbb
bbbbbbbbbbbbbbbbba
1.3 Kb. 19 states, 36 arcs, 262144 paths.
### A file that grows past the size limit is a write error, not the end of
### the program.
$ cat > s && ulimit -f 1 && @kelvo@ -q -f s
--- stdin
regex [a|b]^12;
print words > big
echo not reached
--- stderr
Write error on 'big': File too large.
*** Error on line 2 in file 's'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
