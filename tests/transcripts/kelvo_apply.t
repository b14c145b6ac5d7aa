### Queries: shortest and longest string sizes and strings of a
### transducer (the shortest size is not the longest), universality of each
### side, the verdict lines, the printers of the top or of a position, word
### listings, and 'assert': with quit-on-fail ON a 0 stops the script.
$ @kelvo@ -q
--- stdin
regex [a | b c:0 d];
print shortest-string-size
print longest-string-size
print shortest-string
print longest-string
regex [a .x. ?*];
test lower-universal
test upper-universal
test null
test non-null
test upper-bounded
regex [0:a]*;
test lower-bounded
test upper-bounded
print size 2
print sigma 2
print labels 2
print flags 2
print label-tally 2
print sigma-tally 2
print arc-tally 2
print sigma-word-tally lower
regex a | b;
print words
print upper-words > w.txt
system cat w.txt
set random-seed 7
print random-words 3
set assert on
test null
echo never
--- stdout
Upper side: 1
Lower_side: 1
Upper side: 3
Lower side: 2
Upper side: a
Lower side: a
Upper side: bcd
Lower side: bd
1 (1 = TRUE, 0 = FALSE)
0 (1 = TRUE, 0 = FALSE)
0 (1 = TRUE, 0 = FALSE)
1 (1 = TRUE, 0 = FALSE)
0 (1 = TRUE, 0 = FALSE)
1 (1 = TRUE, 0 = FALSE)
0 (1 = TRUE, 0 = FALSE)
672 bytes. 4 states, 4 arcs, 2 paths.
Sigma: a b c d
Size: 4.
Labels: a b d c:0
Size: 4.
Flags: deterministic, pruned, minimized, epsilon_free, loop_free
Arity: 2
1.  a  1    2.  b  1    3.  d  1    4. c:0 1
1. a 1    2. b 1    3. c 1    4. d 1
#states  #arcs   #states  #arcs   #states  #arcs   #states  #arcs
     1      2         2      1         1      0
1. * 1    2. a 1
b
a
b
a
a
a
a
0 (1 = TRUE, 0 = FALSE)
--- stderr
*** Error on line 30 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### A position beyond the stack: the verbose line, then the error.
$ @kelvo@ -q
--- stdin
regex a;
regex b;
print words 1
print longest-string 1
set verbose on
print net 5
echo never
--- stdout
b
a
variable verbose = ON
--- stderr
Can't access net 5. Stack has 2 nets.

*** ERROR: No net at position 5. ***
--- status 1
### Apply: a word on the line (';' ends it), lines of the script up to
### END; after which the script goes on, lines of a file (LF, CR LF or CR
### ends, up to END;) to standard output or to a file, "???" for no result,
### print-pairs, print-space and obey-flags. An empty stack fails.
$ printf 'dog\r\ncat\rEND;\nrest\n' > words.txt && @kelvo@ -q
--- stdin
regex {cat}:{chat} | {dog}:{chien};
apply up chien
apply down dog; echo same line
apply down
cat
bird
END;
echo the script goes on
apply down < words.txt
apply down < words.txt > out.txt
echo out.txt:
system cat out.txt
apply up > out2.txt < words.txt
system cat out2.txt
set print-pairs on
apply down cat
set print-pairs off
set print-space on
apply down cat
set print-space off
regex "@U.c.a@" a "@U.c.b@";
apply down a
set obey-flags off
apply down a
set quit-on-fail off
clear stack
apply down a
echo went on
set quit-on-fail on
set verbose on
apply up a
echo never
--- stdout
dog
chien
same line
chat
???
the script goes on
chien
chat
out.txt:
chien
chat
???
???
c<a:h><t:a><0:t>
c h a t
???
@U.c.a@a@U.c.b@
went on
variable verbose = ON
bye.
--- stderr

*** Warning: No net found. ***
*** Error on line 31 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### A sourced file's lines are applied up to its end; the outer script
### goes on.
$ printf 'apply up\nchien\nchat' > inner.script && @kelvo@ -q
--- stdin
regex {cat}:{chat} | {dog}:{chien};
source inner.script
echo back in the outer script
apply up chat
--- stdout
dog
cat
back in the outer script
cat
### With use-timer ON an operation command reports its time ("minimize
### net", "union net"); "minus net" and the other drivers do not. The
### seconds are masked.
$ printf 'set use-timer on\nregex a | b;\nregex a;\nminimize net\nminus net\nunion net\n' | @kelvo@ -q 2>&1 | sed 's/[0-9][0-9]* sec/N sec/'
--- stdout
minimize net: N sec
union net: N sec
