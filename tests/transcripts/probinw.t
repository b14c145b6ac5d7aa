### The lookup library loaded by a C application (probinw_client) through
### dlopen: depth-first lookup of the same words gives what the lookup
### program gives, under flag sets that take the packed search, vectorized
### states, check nets, result networks, the separators and a parse table.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 "+Sg":0 | {cat} "+Noun":0 "+Pl":s | {ab}:{x} | "@P.A.on@" {q} | "@R.A.on@" {r} | ?:x {y} | {ca} "+Noun":0 [t:0]^5] ;' && printf 'cat\ncats\nx\nq\nr\nxy\nay\nca\nbird\n\nx\ty\tz\n' > w && for f in '' cKv29 cv1 k0 n xT+T mi v1n; do @probinw_client@ @probinw@ "$f" 1 1 n.fst < w > a; @lookup@ -flags "$f" n.fst < w > b 2>/dev/null; cmp -s a b || echo "differs under '$f'"; done; cat a
--- stdout
cat	cat	+Noun+Sg

cats	cat	+Noun+Pl

x	ab

q	q

r	r	+?

xy	xy
xy	ay
xy	?y
xy	yy
xy	by
xy	cy
xy	qy
xy	ry
xy	sy
xy	ty
xy		+Nouny
xy		+Sgy
xy		+Ply

ay	ay	+?

ca	ca	+Nounttttt

bird	bird	+?

x	y	z

### Breadth-first lookup through the library gives what lookup -a 2 gives,
### an unresolved OTHER of ?:x written as "?" (the words before "xy" leave
### nothing behind).
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 "+Sg":0 | {cat} "+Noun":0 "+Pl":s | {ab}:{x} | "@P.A.on@" {q} | "@R.A.on@" {r} | ?:x {y} | {ca} "+Noun":0 [t:0]^5] ;' && printf 'r\nxy\ncat\nxy\nbird\n\nx\ty\tz\nxy\n' > w && for f in '' cKv29 k0 n mi v1n; do @probinw_client@ @probinw@ "$f" 1 2 n.fst < w > a || echo "status $? under '$f'"; @lookup@ -a 2 -flags "$f" n.fst < w > b 2>/dev/null; cmp -s a b || echo "differs under '$f'"; done; grep -c '?y' a
--- stdout
3
### The breadth-first control records made step by step (last index first,
### record 0 offered the second strategy again and keeping its own): two
### strategies tried in order, as lookup -a 2 with a script of the same two.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 | ?:x {y}] ;' && @lookup_fixture@ m.fst '[{dog} "+Noun":0 | ?:z {o}] ;' && printf 'n n.fst\nm m.fst\n\nn\nm\n' > s.script && printf 'cat\ndog\nxy\nzo\nwo\n' > w && @probinw_client@ @probinw@ '' 1 5 n.fst m.fst < w > a && @lookup@ -q -f s.script -a 2 < w > b && cmp a b && cat a
--- stdout
cat	cat	+Noun

dog	dog	+Noun

xy	yy
xy	xy
xy	ay
xy	cy
xy	ty
xy		+Nouny
xy	?y

zo	oo
zo	zo
zo	do
zo	go
zo		+Nouno
zo	?o

wo	wo	+?

### apply_input_seq_to_nv_oskrin called per word as the header gives it
### (after allocate_alt_alg_memory and init_strats_contr, no reset before
### it), one strategy after another: what lookup -a 2 writes.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 | ?:x {y}] ;' && @lookup_fixture@ m.fst '[{dog} "+Noun":0 | ?:z {o}] ;' && printf 'n n.fst\nm m.fst\n\nn\nm\n' > s.script && printf 'cat\ndog\nxy\nwo\ncat\n' > w && @probinw_client@ @probinw@ '' 1 11 n.fst m.fst < w > a && @lookup@ -q -f s.script -a 2 < w > b && cmp a b && grep -c . a
--- stdout
11
### The lower depth-first entry, apply_id_seq_to_nv_simple, run by the
### application from the start of the network on each converted word
### (with flags, an OTHER copied, arc lists and vectorized states), writes
### what lookup writes.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 "+Sg":0 | {cat} "+Noun":0 "+Pl":s | {ab}:{x} | "@P.A.on@" {q} | "@R.A.on@" {r} | ?:x {y} | {ca} "+Noun":0 [t:0]^5] ;' && printf 'cat\ncats\nx\nq\nr\nxy\nay\nbird\n' > w && for f in '' v1 mi; do @probinw_client@ @probinw@ "$f" 1 6 n.fst < w > a || echo "status $? under '$f'"; @lookup@ -flags "$f" n.fst < w > b 2>/dev/null; cmp -s a b || echo "differs under '$f'"; done; grep -c . a
--- stdout
20
### Word-to-number through the library: the path numbers lookup -a 3
### writes.
$ @lookup_fixture@ wn.fst '[{cat} | {cats} | {dog} | {do} | {cat}:{kat} | {a}^<4 {b}] ;' && printf 'cat\ndog\ndo\nkat\nbird\nab\naaab\n\nx\ty\tz\n' > w && for f in '' c mi; do @probinw_client@ @probinw@ "$f" 1 3 wn.fst < w > a || echo "status $? under '$f'"; @lookup@ -a 3 -flags "$f" wn.fst < w > b 2>/dev/null; cmp -s a b || echo "differs under '$f'"; done; cat a
--- stdout
cat		7

dog		6

do		5

kat		4

bird	bird	+?

ab		3

aaab		1

x	y	z

### apply_id_seq_to_nv_simple called from a result callback, and again
### from inside that search: each search goes on with all its results
### when the one it called ends (arc lists and vectorized states).
$ @lookup_fixture@ r.fst '[b:a | c:b | f:b | g:c | h:f] ;' && printf 'a\nz\n' > w && @probinw_client@ @probinw@ '' 1 10 r.fst < w && @probinw_client@ @probinw@ v1 1 10 r.fst < w | grep -c again
--- stdout
result: b
  again: f
    and again: h
  again: c
    and again: g

z	z	+?

4
### A malformed pre-tagged line is reported with the input line that
### lookup_read_line counted, gets "+?", and the lookup goes on.
$ @lookup_fixture@ n.fst '{cat} "+Noun":0 ;' && printf 'cat\nc\tcat\ncat\n' | @probinw_client@ @probinw@ '' 1 1 n.fst
--- stdout
cat	cat	+Noun

c	c	+?

cat	cat	+Noun

--- stderr
lookup: input line 2: pre-tagged input line with 2 tokens; the number of tokens cannot be even
### Side 0 generates: the input is read on the upper side.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 "+Sg":0 | {cat} "+Noun":0 "+Pl":s | "+Noun"] ;' && printf 'cat+Noun+Sg\ncat+Noun+Pl\ncats\n+Noun\n' | @probinw_client@ @probinw@ cmi 0 1 n.fst
--- stdout
cat+Noun+Sg	cat

cat+Noun+Pl	cats

cats	cats	+?

+Noun		+Noun

### Side 0 reads the input on the upper side with every preparation:
### vectorized states, check nets (made for the lower side first, then
### again), result networks, breadth-first, the lower depth-first entry and
### the application's own recoding give what lookup gives for the inverted
### network; flag m's u and l name the network's own sides.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 "+Sg":0 | {cat} "+Noun":0 "+Pl":s | {ab}:{x} | "@P.A.on@" {q} | "@R.A.on@" {r} | ?:x {y} | {ca} "+Noun":0 [t:0]^5 | "+Noun"] ;' && @lookup_fixture@ ni.fst '[{cat} "+Noun":0 "+Sg":0 | {cat} "+Noun":0 "+Pl":s | {ab}:{x} | "@P.A.on@" {q} | "@R.A.on@" {r} | ?:x {y} | {ca} "+Noun":0 [t:0]^5 | "+Noun"].i ;' && printf 'cat+Noun+Sg\ncat+Noun+Pl\nab\nq\nr\nay\nca+Nounttttt\ncats\n+Noun\n\nx\ty\tz\n' > w && for alg in 1 2 6 9; do for f in mi cKv29mi cv1mi k0mi nmi v1nmi; do case $alg$f in 6*n*) continue;; esac; a2=; [ $alg = 2 ] && a2='-a 2'; @probinw_client@ @probinw@ "$f" 0 $alg n.fst < w > a || echo "status $? under '$f', $alg"; @lookup@ $a2 -flags "$f" ni.fst < w > b 2>/dev/null; cmp -s a b || echo "differs under '$f', $alg"; done; done; @probinw_client@ @probinw@ mu 0 1 n.fst < w > a && @lookup@ -flags ml ni.fst < w > b && cmp a b && cat a
--- stdout
cat+Noun+Sg	cat

cat+Noun+Pl	cats

ab	x

q	q

r	r	+?

ay	xy

ca+Nounttttt	ca

cats	cats	+?

+Noun		+Noun

x	y	z

### Breadth-first results as id sequences: into LOOKUP_OUTPUT_BUFFER and
### to the library's line of label names (what lookup -a 2 -x writes), or
### into the application's buffer and to its callback.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 "+Sg":0 | {ab}:{x} | ?:x {y} | {ca} "+Noun":0 [t:0]^5] ;' && printf 'cat\nx\nxy\nca\nbird\n' > w && @probinw_client@ @probinw@ '' 1 7 n.fst < w > a && @lookup@ -a 2 -x n.fst < w > b 2>/dev/null && cmp a b && @probinw_client@ @probinw@ '' 1 8 n.fst < w
--- stdout
[cat+Noun+Sg]

[ab]

[yy]
[xy]
[ay]
[by]
[cy]
[ty]
[+Nouny]
[+Sgy]
[?y]

[ca+Nounttttt]

bird	bird	+?

### Range maps made without recoding, each network then recoded by the
### application on its side: depth-first lookup as the program's.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 "+Sg":0 | {cat} "+Noun":0 "+Pl":s | {ab}:{x} | "@P.A.on@" {q} | "@R.A.on@" {r} | ?:x {y} | {ca} "+Noun":0 [t:0]^5 | "+Noun"] ;' && printf 'cat\ncats\nx\nq\nr\nxy\nca\nbird\n' > w && for f in '' v1 cKv29 k0 v1n; do @probinw_client@ @probinw@ "$f" 1 9 n.fst < w > a || echo "status $? under '$f'"; @lookup@ -flags "$f" n.fst < w > b 2>/dev/null; cmp -s a b || echo "differs under '$f'"; done; grep -c . a
--- stdout
20
### Ids are 16 bits: a symbol interned past them is unknown, never cut to a
### smaller id or to the end id 0xffff (which would end "cat" + symbol
### early and find "cat"). The first line interns 70,000 new symbols,
### then "cat" is followed by each of them; only the plain "cat" is found.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 ;' && LC_ALL=C awk 'function ch(cp) { return sprintf("%c%c%c%c", 240 + int(cp / 262144), 128 + int(cp / 4096) % 64, 128 + int(cp / 64) % 64, 128 + cp % 64) } BEGIN { for (i = 0; i < 70000; i++) printf "%s", ch(65536 + i); print ""; for (i = 0; i < 70000; i++) print "cat" ch(65536 + i); print "cat" }' | @probinw_client@ @probinw@ I400000 1 1 cat.fst | grep -c Noun
--- stdout
1
### A network with a label id of 0xffff or more is refused (after the
### reader's progress line).
$ LC_ALL=C awk 'BEGIN { for (i = 0; i < 70000; i++) printf "%c%c%c%c\n", 240 + int((65536 + i) / 262144), 128 + int((65536 + i) / 4096) % 64, 128 + int((65536 + i) / 64) % 64, 128 + (65536 + i) % 64 }' > list && @lookup_fixture@ big.fst @words:list 2>/dev/null && { echo cat | @probinw_client@ @probinw@ '' 1 1 big.fst 2> err; status=$?; tail -n 2 err; exit $status; }
--- stdout
ERROR in 'LOOKUP' :
label id 65535 does not fit the library's 16-bit ids
--- status 1
### compose-apply writes nothing and counts nothing for an unknown word.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 "+Sg":0 | {cat} "+Noun":0 "+Pl":s] ;' && printf 'cats\ndog\ncat\n' | @probinw_client@ @probinw@ '' 1 4 n.fst
--- stdout
cats	cat	+Noun+Pl


cat	cat	+Noun+Sg

--- stderr
words 0, not found 0
### A breadth-first result longer than the buffer: LOOKUP_OUTPUT_BUFFER
### grows to hold it; the application's buffer of I + 1 ids gets it cut,
### with a warning.
$ @lookup_fixture@ lt.fst '{abcdefghijklmnopqrstuvwxyz}:a | b ;' && printf 'a\nb\n' > w && @probinw_client@ @probinw@ I20 1 7 lt.fst < w && @probinw_client@ @probinw@ I20 1 8 lt.fst < w
--- stdout
abcdefghijklmnopqrstuvwxyz

b

[abcdefghijklmnopqrst]

[b]

--- stderr

*** Warning: The output of 'a' does not fit in the id buffer; a result is cut. ***
### A depth-first output longer than the id buffer grows it, through the
### driver, apply_id_seq_to_nv_simple and a search started by a result
### function.
$ @lookup_fixture@ lt.fst '{abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij}:a | b ;' && printf 'a\nb\n' > w && for m in 1 6 10; do @probinw_client@ @probinw@ I20 1 $m lt.fst < w; done
--- stdout
a	abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij

b	b

a	abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij

b	b

result: abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij
  again: nothing

result: b
  again: b
    and again: b

--- stderr
### With LOOKUP_OUTPUT_FILE left null the library writes on standard output
### what it writes to the stream set to it: every driver,
### apply_id_seq_to_nv_simple, the breadth-first line writer and the
### tagged-line writer.
$ @lookup_fixture@ n.fst '[{dog}:{chien} | {dogs}:{chiens} | {cat} "+Noun":0] ;' && printf 'chien\nchiens\ncat\nbird\nx\ty\tz\n' > w && for a in 2 3 4 5 6 7 8 9 10 1; do @probinw_client@ @probinw@ '' 1 $a n.fst < w > a 2>&1; @probinw_client@ -null-output @probinw@ '' 1 $a n.fst < w > b 2>&1 || echo "status $? with algorithm $a"; cmp -s a b || echo "differs with algorithm $a"; done; cat b
--- stdout
chien	dog

chiens	dogs

cat	cat	+Noun

bird	bird	+?

x	y	z

