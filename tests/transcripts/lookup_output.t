### lookup's per-line loop and result text. cat.fst maps cat to
### cat+Noun+Sg (c, a, t single characters; +Noun and +Sg symbols).
### The T separator goes before the first multi-character symbol; an
### unknown word gets "+?"; every word ends with an empty line.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ cat.fst
--- stdin
cat
dog
--- stdout
cat	cat	+Noun+Sg

dog	dog	+?

--- stderr

  *****  LEXICON LOOK-UP  *****


LOOKUP STATISTICS (success with different strategies):
strategy 0:	1 times 	(50.00 %)
not found:	1 times 	(50.00 %)

corpus size:	2 words
execution time:	<SECONDS> sec
speed:		<SPEED> words/sec

  *****  END OF LEXICON LOOK-UP  *****

$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -flags 'xT+T' cat.fst
--- stdin
cat
--- stdout
	cat++Noun+Sg

$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -flags 'L = LT|T' cat.fst
--- stdin
cat
dog
--- stdout
cat = cat|+Noun+Sg

dog	dog	+?

$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q cat.fst
--- stdin
w	l1	t1	l2	t2
x		l1			t1
   
	alone
cat
--- stdout
w	l1	t1
w	l2	t2

x	l1	t1


cat	cat	+Noun+Sg

### A pre-tagged line of an even number of tokens is reported with its
### line number; its first token gets "+?" and the run goes on.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q cat.fst
--- stdin
cat
w	l1
cat
w	l1	t1	l2
cat
--- stdout
cat	cat	+Noun+Sg

w	w	+?

cat	cat	+Noun+Sg

w	w	+?

cat	cat	+Noun+Sg

--- stderr
lookup: input line 2: pre-tagged input line with 2 tokens; the number of tokens cannot be even
lookup: input line 4: pre-tagged input line with 4 tokens; the number of tokens cannot be even
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && (printf w; seq 1 1202 | sed 's/^/\t/' | tr -d '\n'; echo) > long.txt && @lookup@ -q -flags I10000 cat.fst < long.txt > out.txt && sed -n '1p;601,603p' out.txt && wc -l < out.txt
--- stdout
w	1	2
w	1201	1202

602
### The T separator rule counts characters: in UTF-8 the lemma's é is one
### character (two bytes), so café and cafe get the same lines.
$ @lookup_fixture@ cafe.fst '[{café} | {cafe}] %+N:0 ;' && @lookup@ -q cafe.fst
--- stdin
cafe
café
--- stdout
cafe	cafe	+N

café	café	+N

$ @lookup_fixture@ cafe.fst '{café} "+Noun":0 | {cat} "+Noun":0 ;' && @lookup@ -q -flags 'T|T' cafe.fst
--- stdin
café
cat
--- stdout
café	café|+Noun

cat	cat|+Noun

$ @lookup_fixture@ cafe.fst '{café} "+Noun":0 | {cat} "+Noun":0 ;' && @lookup@ -q -latin1 -flags 'T|T' cafe.fst
--- stdin
café
--- stdout
café	café	+?

$ @lookup_fixture@ amb.fst '{cat} "+Noun":0 "+Sg":0 | {cat} "+Verb":0 | {cat} "+Noun":0 "+Pl":0 ;' && @lookup@ -q -flags n amb.fst
--- stdin
cat
dog
--- stdout
cat	cat	+Verb
cat	cat	+Noun+Pl
cat	cat	+Noun+Sg

dog	dog	+?

$ @lookup_fixture@ amb.fst '{cat} "+Noun":0 "+Sg":0 | {cat} "+Verb":0 | {cat} "+Noun":0 "+Pl":0 ;' && @lookup@ -q amb.fst
--- stdin
cat
--- stdout
cat	cat	+Noun+Pl
cat	cat	+Noun+Sg
cat	cat	+Verb

$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ cat.fst
--- stderr

  *****  LEXICON LOOK-UP  *****


LOOKUP STATISTICS (success with different strategies):
strategy 0:	0 times 	(0.00 %)
not found:	0 times 	(0.00 %)

corpus size:	0 words
execution time:	<SECONDS> sec
speed:		<SPEED> words/sec

  *****  END OF LEXICON LOOK-UP  *****

### The statistics: per strategy, not found, corpus size, time and speed.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ cat.fst -d
--- stdin
cat
dog
cat
--- stdout
cat	cat	+Noun+Sg

dog	dog	+?

cat	cat	+Noun+Sg

--- stderr

  *****  LEXICON LOOK-UP  *****


LOOKUP STATISTICS (success with different strategies):
strategy 0:	2 times 	(66.67 %)
not found:	1 times 	(33.33 %)

corpus size:	3 words
execution time:	<SECONDS> sec
speed:		<SPEED> words/sec

  *****  END OF LEXICON LOOK-UP  *****

$ @lookup_fixture@ cats.fst '{cat} | {cats} ;' && @lookup@ -flags cI5 cats.fst
--- stdin
cat
cats
catss
cat
--- stdout
cat	cat

cats	cats

--- stderr

  *****  LEXICON LOOK-UP  *****

5 characters without an end-of-line
lookup: input line 3 has 5 or more characters (see flag I); the rest of the input is not read

LOOKUP STATISTICS (success with different strategies):
strategy 0:	2 times 	(100.00 %)
not found:	0 times 	(0.00 %)

corpus size:	2 words
execution time:	<SECONDS> sec
speed:		<SPEED> words/sec

  *****  END OF LEXICON LOOK-UP  *****

--- status 1
### A line with a zero byte is not looked up (the byte would cut the word):
### it is reported with its number and gets "+?" with its bytes as read
### (up to a third zero byte), counted as not found; the run goes on.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 | {ab} ;' && printf 'ab\000cd\ncat\nc\000\000\000t\nab\n' | @lookup@ -flags c cat.fst > out && od -An -c out
--- stdout
   a   b  \0   c   d  \t   a   b  \0   c   d  \t   +   ?  \n  \n
   c   a   t  \t   c   a   t  \t   +   N   o   u   n   +   S   g
  \n  \n   c  \0  \0  \t   c  \0  \0  \t   +   ?  \n  \n   a   b
  \t   a   b  \n  \n
--- stderr

  *****  LEXICON LOOK-UP  *****

lookup: input line 1 holds a zero byte; it is not looked up
lookup: input line 3 holds a zero byte; it is not looked up

LOOKUP STATISTICS (success with different strategies):
strategy 0:	2 times 	(50.00 %)
not found:	2 times 	(50.00 %)

corpus size:	4 words
execution time:	<SECONDS> sec
speed:		<SPEED> words/sec

  *****  END OF LEXICON LOOK-UP  *****

### The result text fills the output buffer (I-1 bytes) and, one byte
### longer, grows it.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q -flags I13 cat.fst
--- stdin
dog
cat
--- stdout
dog	dog	+?

cat	cat	+Noun+Sg

$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q -flags I12 cat.fst
--- stdin
dog
cat
--- stdout
dog	dog	+?

cat	cat	+Noun+Sg

$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q -flags I0 cat.fst
--- stderr
ERROR in 'LOOKUP' :
in LOOKUP_FLAGS: the input buffer size (flag I) must be at least 1, not 0
--- status 1
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q -flags I-5 cat.fst
--- stderr
ERROR in 'LOOKUP' :
in LOOKUP_FLAGS: the input buffer size (flag I) must be at least 1, not -5
--- status 1
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q -flags I2000000000 cat.fst
--- stderr
ERROR in 'LOOKUP' :
in LOOKUP_FLAGS: the input buffer size 2000000000 with 1 networks needs 4000000002 ids of buffer, more than can be had
--- status 1
### A number beyond the 32 bits of its flag is refused, naming the flag,
### not cut to 32 bits (I4294967396 would be I100), in every numeric flag.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && for f in I4294967396 I-2147483649 k99999999999 v0x100000000 e99999999999999999999; do echo cat | @lookup@ -q -flags $f cat.fst; echo "status $?"; done; echo cat | @lookup@ -q -flags v2147483647I2147 cat.fst
--- stdout
status 1
status 1
status 1
status 1
status 1
cat	cat	+Noun+Sg

--- stderr
ERROR in 'LOOKUP' :
in LOOKUP_FLAGS: the number of flag 'I' is out of range: 4294967396
ERROR in 'LOOKUP' :
in LOOKUP_FLAGS: the number of flag 'I' is out of range: -2147483649
ERROR in 'LOOKUP' :
in LOOKUP_FLAGS: the number of flag 'k' is out of range: 99999999999
ERROR in 'LOOKUP' :
in LOOKUP_FLAGS: the number of flag 'v' is out of range: 0x100000000
ERROR in 'LOOKUP' :
in LOOKUP_FLAGS: the number of flag 'e' is out of range: 99999999999999999999
### A last line without a line end is looked up.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && printf 'dog\r\ncat' | @lookup@ -q cat.fst
--- stdout
dog	dog	+?

cat	cat	+Noun+Sg

### A result longer than the output buffer and the id buffer (flag I) is
### written whole under every algorithm, with a result network (flag n)
### and through a cascade with check nets; the run goes on.
$ @lookup_fixture@ lt.fst '{abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij}:a "+Noun":0 | b ;' && @lookup_fixture@ any.fst '?* ;' && printf 'n any.fst\nl lt.fst\n\nn l\n' > c.script && printf 'a\nb\n' > words && for run in 'I20 1 lt.fst' 'I20 2 lt.fst' 'I20 4 lt.fst' 'nI20 1 lt.fst' 'I20k0 1 -f c.script'; do set -- $run; echo "== $*"; @lookup@ -flags $1 -a $2 $3 $4 < words; echo "status $?"; done
--- stdout
== I20 1 lt.fst
a	abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij	+Noun

b	b

status 0
== I20 2 lt.fst
a	abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij	+Noun

b	b

status 0
== I20 4 lt.fst
a	abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij	+Noun

b	b

status 0
== nI20 1 lt.fst
a	abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij	+Noun

b	b

status 0
== I20k0 1 -f c.script
a	abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij	+Noun

b	b

status 0
--- stderr
