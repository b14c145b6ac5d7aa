### A word list written to a file, read back (the file's encoding named
### when verbose) and equal to the network it came from. The file's date
### is masked.
$ @kelvo@ -q 2> err.txt; sed 's/^[A-Z][a-z]* [0-9]*, [0-9]* /<DAY> /' err.txt >&2
--- stdin
regex {cat} | {dog} | {cats} | {ĉu};
write text > w
clear stack
set verbose on
read text < w
set verbose off
regex {cat} | {dog} | {cats} | {ĉu};
test equivalent
system cat w
--- stdout
variable verbose = ON
Opening input file 'w'
Reading UTF-8 text from 'w' 
2.4 Kb. 8 states, 9 arcs, 4 paths.
1, (0=NO,1=YES)
# -*- coding: utf-8 -*-
ĉu
cat
cats
dog
--- stderr
<DAY> <TIME> GMT
Closing 'w'
--- status 0
### Inline input of a script given with -f: a word list, spaced text,
### lexicon source and prolog clauses each end at END; and the script goes
### on with the next line; a later error names its line.
$ cat > s.utf8 && @kelvo@ -q -f s.utf8
--- stdin
read text
käse

bär
END;
print words
read spaced-text
a b
c

d
END;
print words
read dovric
LEXICON Root
cat # ;
dog # ;
END;
print words
read prolog
network(p).
arc(p, 0, 1, "q").
final(p, 1).
END;
print words
foo
--- stdout
käse
bär
a:cb:0
d
cat
dog
q
--- stderr

*** Warning: command 'foo' not found ***

*** Error on line 26 in file 's.utf8'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### The same script in ISO-8859-1.
$ iconv -f utf-8 -t latin1 > s.latin1 && @kelvo@ -q -latin1 -f s.latin1 | iconv -f latin1 -t utf-8
--- stdin
read text
käse

bär
END;
print words
read spaced-text
a b
c

d
END;
print words
read dovric
LEXICON Root
cat # ;
dog # ;
END;
print words
read prolog
network(p).
arc(p, 0, 1, "q").
final(p, 1).
END;
print words
foo
--- stdout
käse
bär
a:cb:0
d
cat
dog
q
--- stderr

*** Warning: command 'foo' not found ***

*** Error on line 26 in file 's.latin1'.
*** Aborting the script because quit-on-fail is ON.
--- status 0
### A script that comes through a pipe reads its inline text without
### seeking, and the line count stays right.
$ cat | @kelvo@ -q -pipe
--- stdin
read text
käse

bär
END;
print words
read spaced-text
a b
c

d
END;
print words
read dovric
LEXICON Root
cat # ;
dog # ;
END;
print words
read prolog
network(p).
arc(p, 0, 1, "q").
final(p, 1).
END;
print words
foo
--- stdout
käse
bär
a:cb:0
d
cat
dog
q
--- stderr

*** Warning: command 'foo' not found ***

*** Error on line 26 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### Input redirected from "-" is standard input, without instructions.
$ printf 'x\ny\n' | @kelvo@ -q -e 'read text < -' -e 'print words' -stop
--- stdin
--- stdout
y
x
--- stderr
--- status 0
### The refusals of 'write text': a transducer, multi-character labels,
### both, a loop, an empty stack; 'write spaced-text' writes a
### transducer.
$ @kelvo@ -q
--- stdin
set quit-on-fail off
regex a:b c;
write text
write spaced-text
regex {ab} | cd;
write text
regex a:b cd;
write text
regex [a b]+;
write text
write spaced-text > never.txt
clear stack
write text
set quit-on-fail on
regex a:b;
write text
echo never
--- stdout
# -*- coding: utf-8 -*-
a c
b c

--- stderr
Net is a transducer. Use 'write spaced-text' instead.
Net contains multi-character labels.
Use 'write spaced-text' instead.
Net is a transducer with multi-character labels.
Use 'write spaced-text' instead.
This net is circular.  Cannot save it as text.
This net is circular.  Cannot save it as text.

*** ERROR: No net at position 0. ***
No net.
Net is a transducer. Use 'write spaced-text' instead.
*** Error on line 16 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### AT&T files of arity 1 and 2 written and read back equal; a wrong
### arity, a file that cannot be opened; on an empty stack the files are
### made, empty.
$ @kelvo@ -q
--- stdin
regex {cat} | {dog};
write att one.att one.sym
clear stack
read att 1 one.att one.sym
regex {cat} | {dog};
test equivalent
clear stack
regex [a:b c] | d:0;
write att two.att in.sym out.sym
clear stack
read att 2 two.att in.sym out.sym
regex [a:b c] | d:0;
test equivalent
system cat two.att in.sym out.sym
set quit-on-fail off
read att 3 two.att in.sym out.sym
read att 1 missing.att one.sym
write att no/dir.att x.sym
clear stack
write att empty.att empty.sym
system wc -c empty.att empty.sym
print stack
--- stdout
1, (0=NO,1=YES)
1, (0=NO,1=YES)
0	1	d	**EPSILON**
0	2	a	b
1
2	1	c	c
**EPSILON**	0
**OTHER**	1
a	2
c	3
d	4
**EPSILON**	0
**OTHER**	1
b	2
c	3
0 empty.att
0 empty.sym
0 total
Stack is empty.
--- stderr

*** ERROR: First parameter to 'read att' should be 1 or 2. ***

*** ERROR: Could not open "missing.att" ***

*** ERROR: Could not open "no/dir.att" ***

*** ERROR: No net at position 0. ***

*** ERROR: Stack is empty. ***
--- status 0
### Three networks written as prolog and read back keep their order;
### a parse error pushes nothing; an empty stack writes nothing.
$ @kelvo@ -q
--- stdin
regex a;
regex b c;
regex d:e;
write prolog > p.pl
clear stack
read prolog < p.pl
print stack
write prolog > again.pl
system cmp p.pl again.pl && echo same order
print words
set quit-on-fail off
system printf 'network(x).\narc(x, 0, 1 "a").\n' > bad.pl
read prolog bad.pl
print stack
clear stack
set verbose on
write prolog
--- stdout
0: 604 bytes. 2 states, 1 arc, 1 path.
1: 632 bytes. 3 states, 2 arcs, 1 path.
2: 604 bytes. 2 states, 1 arc, 1 path.
same order
d:e
*** syntax error at '"a"'
0: 604 bytes. 2 states, 1 arc, 1 path.
1: 632 bytes. 3 states, 2 arcs, 1 path.
2: 604 bytes. 2 states, 1 arc, 1 path.
variable verbose = ON
bye.
--- stderr

*** Warning: Parse error on line 2 in file 'bad.pl'. ***
No nets to write.
--- status 0
### 'read att' with too few files is a syntax error: its usage, and the
### script stops.
$ @kelvo@ -q
--- stdin
read att 1 net.att
echo never
--- stdout
usage:
	read att 1 source-file syms-file
	read att 1 source-file syms-file state-names-file
	read att 2 source-file isyms-file osyms-file
	read att 2 source-file isyms-file osyms-file state-names-file
--- stderr

*** Warning: Please, check the parameters: 
Command not executed ***

*** Error on line 1 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### 'read dovric' reads a lexicon file to its end or to END: a stray
### keyword after the last entry fails the command and stops the script;
### notes after END are never read.
$ printf 'LEXICON Root\na More ;\nLEXICON More\nb # ;\nDefinitions\nc # ;\nd # ;\n' > stray.lexc && printf 'LEXICON Root\na More ;\nLEXICON More\nb # ;\nEND\nDefinitions\nc # ;\nnotes < not read\n' > end.lexc && @kelvo@ -q
--- stdin
read dovric end.lexc
print words
read dovric stray.lexc
print words
--- stdout
ab

line 5: syntax error at '#'
--- stderr

*** ERROR: Compilation aborted because of 1 parse error. ***
--- status 1
