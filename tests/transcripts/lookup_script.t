### Lookup scripts: a file-name section, an empty line, strategies.
### l.fst maps a to b, n.fst maps x to a (input on the lower side).
### Default symbols l, n, g: the strategy "n l" reads the input with
### n.fst and its output with l.fst.
$ @lookup_fixture@ l.fst 'b:a ;' && @lookup_fixture@ n.fst 'a:x ;' && printf 'l.fst\nn.fst\n\nn l\n' > s.script && @lookup@ -f s.script
--- stdin
x
a
--- stdout
x	b

a	a	+?

--- stderr
Reading script from "s.script"

  *****  LEXICON LOOK-UP  *****


LOOKUP STATISTICS (success with different strategies):
strategy 0:	1 times 	(50.00 %)
not found:	1 times 	(50.00 %)

corpus size:	2 words
execution time:	<SECONDS> sec
speed:		<SPEED> words/sec

  *****  END OF LEXICON LOOK-UP  *****

$ @lookup_fixture@ l.fst 'b:a ;' && @lookup_fixture@ n.fst 'a:x ;' && printf 'l.fst\r\nn.fst\r\n \t\r\nn l\r\n\r\n\r\nl\r\n' > s.script && @lookup@ -f s.script
--- stdin
x
a
q
--- stdout
x	b

a	b

q	q	+?

--- stderr
Reading script from "s.script"

  *****  LEXICON LOOK-UP  *****


LOOKUP STATISTICS (success with different strategies):
strategy 0:	1 times 	(33.33 %)
strategy 1:	1 times 	(33.33 %)
not found:	1 times 	(33.33 %)

corpus size:	3 words
execution time:	<SECONDS> sec
speed:		<SPEED> words/sec

  *****  END OF LEXICON LOOK-UP  *****

$ @lookup_fixture@ l.fst 'b:a ;' && @lookup_fixture@ n.fst 'a:x ;' && printf 's l.fst\ns n.fst\n\ns\n' > s.script && @lookup@ -q -f s.script
--- stdin
x
a
--- stdout
x	a

a	a	+?

$ printf 'a.fst\nb.fst\nc.fst\nd.fst\n\nl\n' > s.script && @lookup@ -q -f s.script
--- stderr
ERROR in 'LOOKUP' at script line 4 :
you must assign a symbol to the file 'd.fst'
in line 4 of the script
--- status 1
### More than two tokens; the section ends without an empty line.
$ printf 'l.fst\ns t u.fst\n\nl\n' > s.script && @lookup@ -q -f s.script
--- stderr
ERROR in 'LOOKUP' at script line 2 :
too many tokens in line 2 of the script
s t u.fst
--- status 1
$ printf 'l.fst\nn.fst\n' > s.script && @lookup@ -q -f s.script
--- stderr
ERROR in 'LOOKUP' at script line 2 :
unexpected end of file name section in script
--- status 1
### No strategy; an undefined symbol; a section without files has no
### symbol at all.
$ @lookup_fixture@ l.fst 'b:a ;' && printf 'l.fst\n\n\n  \n' > s.script && @lookup@ -q -f s.script
--- stderr
ERROR in 'LOOKUP' at script line 4 :
no strategies given in lookup script
--- status 1
$ @lookup_fixture@ l.fst 'b:a ;' && printf 'l.fst\n\nl n\n' > s.script && @lookup@ -q -f s.script
--- stderr
ERROR in 'LOOKUP' at script line 3 :
undefined symbol 'n' in strategy 'l n'
--- status 1
$ printf '\nl\n' > s.script && @lookup@ -q -f s.script
--- stderr
ERROR in 'LOOKUP' at script line 2 :
undefined symbol 'l' in strategy 'l'
--- status 1
### Missing scripts and network files, a file without a network.
$ @lookup@ -f none.script
--- stderr
ERROR in 'LOOKUP' at script line 0 :
lookup script 'none.script'
could not be found or opened
--- status 1
$ printf 'l.fst\n\nl\n' > s.script && @lookup@ -q -f s.script
--- stderr
ERROR in 'LOOKUP' at script line 3 :
network file 'l.fst' could not be found or opened
--- status 1
$ : > l.fst && printf 'l.fst\n\nl\n' > s.script && @lookup@ -q -f s.script
--- stderr

*** ERROR: Unexpected end-of-file. ***
ERROR in 'LOOKUP' at script line 3 :
file 0 does not contain any network
--- status 1
### A symbol longer than a line buffer is kept whole.
$ @lookup_fixture@ l.fst 'b:a ;' && x=$(printf '%02100d' 0) && printf '%s l.fst\n\n%s\n' $x $x > s.script && @lookup@ -q -f s.script
--- stdin
a
--- stdout
a	b

$ @lookup_fixture@ l.fst 'b:a ;' && mkdir de && printf '../l.fst\n\nl\n' > de/g.script && cd de && LOOKUP_SCRIPT_BASE=$PWD LOOKUP_SCRIPT_GERMAN=/g.script @lookup@ -l german
--- stdin
a
--- stdout
a	b

--- stderr
Reading script from "<TMP>/de/g.script"

  *****  LEXICON LOOK-UP  *****


LOOKUP STATISTICS (success with different strategies):
strategy 0:	1 times 	(100.00 %)
not found:	0 times 	(0.00 %)

corpus size:	1 word
execution time:	<SECONDS> sec
speed:		<SPEED> word/sec

  *****  END OF LEXICON LOOK-UP  *****

$ @lookup@ -q -l german
--- stderr
ERROR in 'LOOKUP' at script line 0 :
lookup script '/opt/Brellin/tagging/german/gusk/lookup.script'
could not be found or opened
--- status 1
$ LOOKUP_SCRIPT_BASE=/nowhere @lookup@ -q -l dutch
--- stderr
ERROR in 'LOOKUP' at script line 0 :
lookup script '/nowheredutch/gusk/lookup.script'
could not be found or opened
--- status 1
$ LOOKUP_SCRIPT_ITALIAN=it.script @lookup@ -q -l italian
--- stderr
ERROR in 'LOOKUP' at script line 0 :
lookup script '/opt/Brellin/tagging/it.script'
could not be found or opened
--- status 1
$ @lookup@ -q -l English
--- stderr
ERROR in 'LOOKUP' at script line 0 :
unknown language 'English' in command line
--- status 1
### A lexicon file of three networks: strategies [0], [1, 0] and [2, 0].
$ @lookup_fixture@ three.fst '{cat} "+N":0 ;' '{cat}:{cats} ;' '{cat}:{kat} ;' && @lookup@ three.fst
--- stdin
cat
cats
kat
dog
--- stdout
cat	cat	+N

cats	cat	+N

kat	cat	+N

dog	dog	+?

--- stderr

  *****  LEXICON LOOK-UP  *****


LOOKUP STATISTICS (success with different strategies):
strategy 0:	1 times 	(25.00 %)
strategy 1:	1 times 	(25.00 %)
strategy 2:	1 times 	(25.00 %)
not found:	1 times 	(25.00 %)

corpus size:	4 words
execution time:	<SECONDS> sec
speed:		<SPEED> words/sec

  *****  END OF LEXICON LOOK-UP  *****

$ @lookup_fixture@ l3.fst 'b:a ;' 'z ;' 'q ;' && @lookup_fixture@ n.fst 'a:x ;' && printf 'n n.fst\nv l3.fst\n\nn v\n' > s.script && @lookup@ -q -flags K -f s.script
--- stdin
x
--- stdout
x	x	+?

$ @lookup_fixture@ l3.fst 'b:a ;' 'a ;' 'q ;' && @lookup_fixture@ n.fst 'a:x ;' && printf 'n n.fst\nv l3.fst\n\nn v\n' > s.script && @lookup@ -q -flags K -f s.script
--- stdin
x
--- stdout
x	b

$ @lookup_fixture@ l1.fst 'b:a ;' && @lookup_fixture@ n.fst 'a:x ;' && printf 'n n.fst\nv l1.fst\n\nn v\n' > s.script && @lookup@ -q -flags K -f s.script
--- stdin
x
--- stdout
x	b

$ @lookup_fixture@ l3.fst 'b:a ;' 'z ;' 'q ;' && @lookup_fixture@ n.fst 'a:x ;' && printf 'n n.fst\nv l3.fst\n\nn v\n' > s.script && @lookup@ -q -flags c -f s.script
--- stdin
x
--- stdout
x	b

$ @lookup_fixture@ l.fst 'b:a ;' && printf 'l.fst\n\nl\n' > s.script && mkdir t && echo a | TMPDIR=$PWD/t @lookup@ -q -f s.script && ls -A t
--- stdout
a	b

$ printf 'l.fst\n\nq\n' > s.script && mkdir t && TMPDIR=$PWD/t @lookup@ -q -f s.script; ls -A t
--- stderr
ERROR in 'LOOKUP' at script line 3 :
undefined symbol 'q' in strategy 'q'
$ printf 'l.fst\n\nl\n' > s.script && TMPDIR=$PWD/none @lookup@ -q -f s.script
--- stderr
ERROR in 'LOOKUP' at script line 0 :
temporary files could not be opened
--- status 1
### A language script path longer than 2001 characters is kept whole.
$ @lookup_fixture@ l.fst 'b:a ;' && d=$(printf 'd%0249d/' 1 2 3 4 5 6 7 8 9) && mkdir -p $d && printf '%s\n\nl\n' $PWD/l.fst > $d/e.script && echo a | LOOKUP_SCRIPT_BASE=$PWD/$d LOOKUP_SCRIPT_ENGLISH=e.script @lookup@ -q -l english
--- stdout
a	b

### A lexicon file whose second network has flags, under the default flags
### (check nets): the strategy of that network runs without check nets,
### its flags obeyed, and the run goes on.
$ @lookup_fixture@ lex.fst 'a | x:b ;' '"@P.F.x@" b:c "@R.F.x@" | "@P.F.y@" b:d "@R.F.x@" ;' && @lookup@ -q lex.fst
--- stdin
a
c
d
z
--- stdout
a	a

c	x

d	d	+?

z	z	+?

--- stderr
