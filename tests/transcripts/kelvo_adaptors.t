### The substitute commands. NOTHING removes every path through the
### symbol and says so with verbose; a list of one names its symbol, a
### longer one counts them; 0 is EPSILON. A symbol or label that the
### network lacks fails and leaves the network as it was.
$ @kelvo@ -q
--- stdin
set quit-on-fail off
set verbose on
regex a x b | c;
substitute symbol NOTHING for x
print words
substitute symbol x for q
print words
substitute symbol d "e f" for c
print words
substitute symbol 0 for d
print words
substitute symbol z for ?
set verbose off
regex a:b c | d;
substitute label x:y z for a:b
print words
substitute label c for a:b
print words
substitute label NOTHING for d
print words
--- stdout
variable verbose = ON
672 bytes. 4 states, 4 arcs, 2 paths.
Eliminated all paths containing 'x'.
604 bytes. 2 states, 1 arc, 1 path.
c
No occurrences of symbol 'q' in the network.
604 bytes. 2 states, 1 arc, 1 path.
c
Substituted 2 symbols for 'c'.
2.2 Kb. 2 states, 2 arcs, 2 paths.
e f
d
Substituted '0' for 'd'.
2.1 Kb. 2 states, 1 arc, 2 paths.

e f
No occurrences of symbol '?' in the network.
2.1 Kb. 2 states, 1 arc, 2 paths.
zc
d
x:yc
No occurrences of label 'a:b' in the network.
zc
d
x:yc
zc
x:yc
### The failures stop a script at their line with quit-on-fail ON.
$ @kelvo@ -q
--- stdin
regex a;
substitute symbol b for q
echo never
--- stdout
No occurrences of symbol 'q' in the network.
--- stderr
*** Error on line 2 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### "substitute defined": a transducer may not replace a symbol that
### occurs in a pair; a language may (the pair keeps its other side); an
### undefined name and an absent symbol fail.
$ @kelvo@ -q
--- stdin
set quit-on-fail off
define T a:b;
define L x y;
regex c:d e;
substitute defined T for c
substitute defined T for e
print words
substitute defined L for c
print words
substitute defined Nope for e
substitute defined L for q
set verbose on
regex p q;
substitute defined L for q
print words
--- stdout
Symbol 'T' names a transducer and 'c' occurs in a symbol pair.
Cannot substitute.
c:da:b
x:dy:0a:b
Symbol 'Nope' is undefined.
No occurrences of symbol 'q' in the network.
variable verbose = ON
632 bytes. 3 states, 2 arcs, 1 path.
Substituted network 'L' for 'q'.
660 bytes. 4 states, 3 arcs, 1 path.
pxy
bye.
### "label net" and "sigma net" replace the network by the one-symbol
### strings of its labels or of its sigma.
$ @kelvo@ -q
--- stdin
regex a b:c;
label net
print net
regex a b:c;
sigma net
print net
print stack
--- stdout
Sigma: a b c
Size: 3.
Flags: deterministic, pruned, minimized, epsilon_free, loop_free
Arity: 2
s0: b:c -> fs1, a -> fs1.
fs1: (no arcs)
Sigma: a b c
Size: 3.
Flags: deterministic, pruned, minimized, epsilon_free, loop_free
Arity: 1
s0: c -> fs1, b -> fs1, a -> fs1.
fs1: (no arcs)
0: 628 bytes. 2 states, 3 arcs, 3 paths.
1: 616 bytes. 2 states, 2 arcs, 2 paths.
### "name net" prints the name even with verbose OFF (-q); "print name"
### prints it again, and the name survives an operation that keeps the
### network.
$ @kelvo@ -q
--- stdin
regex a b;
name net first
print name
name net "two words"
print name > name.txt
system cat name.txt
sort net
print name
echo -
pop stack
print name
echo never
--- stdout
first
first
two words
two words
two words
-
--- stderr
'print name' requires a net.
*** Error on line 11 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### The flag eliminations: an attribute that does not occur fails; one
### that does is removed. compile-replace compiles the marked expression
### on its side; without markers it fails and keeps the network.
$ @kelvo@ -q
--- stdin
set quit-on-fail off
regex a;
eliminate flag F
regex "@U.F.x@" a;
eliminate flag F
print words
print sigma
clear stack
regex "^[" a %+ "^]";
compile-replace lower
lower-side net
regex a+;
test equivalent
clear stack
regex a;
compile-replace lower
print stack
--- stdout
Flag attribute 'F' does not occur in the network.
a
Sigma: a
Size: 1.
1, (0=NO,1=YES)
0: 604 bytes. 2 states, 1 arc, 1 path.
--- stderr

*** ERROR: No occurrences of '^[' and '^]'. ***
### Property lines that follow "add properties" or "read properties" in a
### script are read up to END; and the script goes on after them, from a
### file, from a pipe and from standard input; a later error names its
### own line. A file argument is read whole.
$ printf 'X: 1\n' > p.txt; cat > s.txt; @kelvo@ -q -f s.txt; echo "status $?"; cat s.txt | @kelvo@ -q; echo "status $?"; @kelvo@ -q < s.txt
--- stdin
regex a;
add properties
AUTHOR: "me"
COUNT: 5
END;
write properties
read properties
Y: "y"
END;
write properties
add properties < p.txt
write properties
read properties p.txt
write properties
nosuchcommand
echo never
--- stdout
DEFINITION: "a;"
AUTHOR: "me"
COUNT: 5
Y: "y"
Y: "y"
X: 1
X: 1
status 1
DEFINITION: "a;"
AUTHOR: "me"
COUNT: 5
Y: "y"
Y: "y"
X: 1
X: 1
status 1
DEFINITION: "a;"
AUTHOR: "me"
COUNT: 5
Y: "y"
Y: "y"
X: 1
X: 1
--- stderr

*** Warning: command 'nosuchcommand' not found ***

*** Error on line 15 in file 's.txt'.
*** Aborting the script because quit-on-fail is ON.

*** Warning: command 'nosuchcommand' not found ***

*** Error on line 15 in the script
*** Aborting the script because quit-on-fail is ON.

*** Warning: command 'nosuchcommand' not found ***

*** Error on line 15 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
