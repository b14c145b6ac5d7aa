### The stacks: names, turn, rotate, load onto a stack, empty-stack
### failures. With verbose ON a named stack is printed between two
### "Current stack: " lines; a new name takes the first free entry from 7.
### Positions are shown with 'print longest-string N'.
$ @kelvo@ -q
--- stdin
print stack
set verbose on
print stack l
print stack foo
print stack bar
print stack all
set verbose off
regex a;
regex b;
regex c;
print stack
turn stack
print longest-string 0
rotate stack
print stack
print longest-string 0
print longest-string 1
print longest-string 2
save stack ab.fst
clear stack
regex z;
load stack ab.fst
print longest-string 0
print longest-string 1
print longest-string 2
print longest-string 3
print stack all
clear stack
clear stack
turn stack
rotate stack
set verbose on
turn stack
rotate stack
print stack all
set verbose off
pop stack
echo never
--- stdout
Stack is empty.
variable verbose = ON
Current stack: Lexicon
Stack is empty.
Current stack: Standard
Current stack: foo
Stack is empty.
Current stack: Standard
Current stack: bar
Stack is empty.
Current stack: Standard
no stacks in use.
0: 604 bytes. 2 states, 1 arc, 1 path.
1: 604 bytes. 2 states, 1 arc, 1 path.
2: 604 bytes. 2 states, 1 arc, 1 path.
a
0: 604 bytes. 2 states, 1 arc, 1 path.
1: 604 bytes. 2 states, 1 arc, 1 path.
2: 604 bytes. 2 states, 1 arc, 1 path.
b
c
a
b
c
a
z
Standard   contains   4 net(s)
variable verbose = ON
Can't. Stack is empty.
Can't. Stack is empty.
no stacks in use.
--- stderr
*** Error on line 37 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ @kelvo@ -q
--- stdin
push defined nothing
echo never
--- stderr
'nothing' is not a defined symbol
*** Error on line 1 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### A failed operation keeps its operands: crossproduct of two transducers
### is refused and both stay ('minus net' then takes them). An operation
### on too few networks fails before it starts.
$ @kelvo@ -q
--- stdin
set quit-on-fail off
regex a:b;
regex c:d e;
crossproduct net
print stack
print longest-string 0
print longest-string 1
minus net
print stack
clear stack
set quit-on-fail on
union net
echo never
--- stdout
0: 632 bytes. 3 states, 2 arcs, 1 path.
1: 604 bytes. 2 states, 1 arc, 1 path.
Upper side: ce
Lower side: de
Upper side: a
Lower side: b
0: 632 bytes. 3 states, 2 arcs, 1 path.
--- stderr

*** ERROR: Aborting crossproduct.
    Operation is not applicable to a transducer. ***
'union net' requires a net.
*** Error on line 12 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### Three networks saved, cleared and loaded again: each one is equivalent
### to its expression (the last test shows that a difference is seen).
$ @kelvo@ -q
--- stdin
regex a:b c;
regex [d | e]+;
regex ~[f g];
save stack three.fst
clear stack
load stack three.fst
pop stack
pop stack
regex a:b c;
test equivalent
clear stack
load stack three.fst
pop stack
rotate stack
pop stack
regex [d | e]+;
test equivalent
clear stack
load stack three.fst
turn stack
pop stack
pop stack
regex ~[f g];
test equivalent
regex a;
test equivalent
--- stdout
1, (0=NO,1=YES)
1, (0=NO,1=YES)
1, (0=NO,1=YES)
0, (0=NO,1=YES)
### A save into a directory that cannot be written, or over a target that
### cannot be written, fails: the old file stays, no temporary file is left,
### and with quit-on-fail OFF the session goes on. Run as an unprivileged
### user, for whom the modes hold.
$ [ "$(id -u)" = 0 ] && R="setpriv --reuid=65534 --regid=65534 --clear-groups" || R=; chmod 777 . && mkdir ro && echo old > ro/x.fst && chmod 555 ro && echo old > kept.fst && chmod 444 kept.fst && printf 'regex a;\nset quit-on-fail off\nsave stack ro/x.fst\necho goes on\nsave stack kept.fst\nprint stack\n' > f.script && $R @kelvo@ -q -f f.script; echo "status $?"; ls -A . ro | grep -v "^\.std"; cat ro/x.fst kept.fst
--- stdout
goes on
0: 604 bytes. 2 states, 1 arc, 1 path.
status 0
.:
f.script
kept.fst
ro

ro:
x.fst
old
old
--- stderr

*** ERROR: Cannot open output file 'ro/x.fst': Permission denied. ***

*** ERROR: Cannot open output file 'kept.fst': Permission denied. ***
### A target name longer than the file system allows is refused with the
### cause before anything is written; the script stops there.
$ n=$(printf 'n%.0s' $(seq 256)) && printf 'regex a;\nsave stack %s\necho not reached\n' "$n" > f.script && { @kelvo@ -q -f f.script; echo "status $?"; } 2>&1 | sed "s/$n/<256 n>/"; ls -A | grep -v "^\.std"
--- stdout

*** ERROR: Cannot open output file '<256 n>': File name too long. ***
status 1
f.script
### -s loads a saved file before the loop; a file that cannot be loaded
### stops the options that follow.
$ printf 'regex a | b;\nsave stack ab.fst\n' > s.script && @kelvo@ -q -f s.script && @kelvo@ -q -s ab.fst -e 'print words' -stop && @kelvo@ -q -s missing.fst -e 'print words' -stop
--- stdout
b
a
--- stderr

*** Warning: Cannot open input file 'missing.fst' ***
Command -e "print words" not executed
--- status 1
### With -M and a .deps entry the dependency file of the script names the
### saved file, in .deps of the working directory wherever the script is.
$ mkdir .deps dir sub sub/.deps && printf 'regex a;\nsave stack out.fst\n' > dir/x.script && @kelvo@ -q -M -f dir/x.script && cat .deps/x.Plo && cd sub && printf 'regex b;\nsave stack y.fst\n' > ../y.script && @kelvo@ -q -M -f ../y.script && cat .deps/y.Plo && ls -A .. | grep -v '^\.std'
--- stdout
out.fst :
y.fst :
.deps
dir
out.fst
sub
y.script
### "save stack" on an empty stack makes no file and fails.
$ printf 'set verbose on\nsave stack e.fst\necho never\n' | @kelvo@ -q; echo "status $?"; test -e e.fst || echo "no e.fst"
--- stdout
variable verbose = ON
bye.
status 1
no e.fst
--- stderr
No nets to save.
*** Error on line 2 in the script
*** Aborting the script because quit-on-fail is ON.
### The DEFINITION of a network made by regex is there for every command
### that can see the network, whatever follows it: another regex, a
### "pop stack" of another network, turn stack; "define" keeps it too.
$ @kelvo@ -q
--- stdin
regex a;
regex b c;
pop stack
write properties
regex d;
pop stack
write properties
define D e | f;
push D
write properties
regex g; pop stack; regex h;
turn stack
write properties
pop stack
pop stack
write properties
print stack
--- stdout
DEFINITION: "a;"
DEFINITION: "a;"
DEFINITION: "e | f;"
DEFINITION: "a;"
DEFINITION: "h;"
0: 604 bytes. 2 states, 1 arc, 1 path.
### At the end the networks left on the stack go with the heaps, freed as
### a whole: nothing is printed for them, and nothing is left behind.
$ @kelvo@ -q
--- stdin
regex [a | b]+ c;
save stack abc.fst
name net ABC
regex x y;
load stack abc.fst
define D e;
push D
print stack
--- stdout
ABC
0: 604 bytes. 2 states, 1 arc, 1 path.
1: 668 bytes. 3 states, 5 arcs, Circular.
2: 632 bytes. 3 states, 2 arcs, 1 path.
3: 668 bytes. 3 states, 5 arcs, Circular.
