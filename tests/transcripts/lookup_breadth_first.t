### Breadth-first (-a 2): all networks of a strategy run in step over the
### input; a result reached through two paths is written once.
$ @lookup_fixture@ two.fst 'x:a | x:0 0:a | y:a ;' && @lookup@ -q two.fst -a b
--- stdin
a
b
--- stdout
a	x
a	y

b	b	+?

--- stderr
### A cascade, the second strategy tried when the first finds nothing;
### the same with output chains never shared (-o 0).
$ @lookup_fixture@ l.fst 'b:a | c:[a a] ;' && @lookup_fixture@ n.fst '[a:x]+ ;' && printf 'l.fst\nn.fst\n\nn l\nl\n' > s.script && @lookup@ -q -f s.script -a 2 && @lookup@ -q -f s.script -a 2 -o 0
--- stdin
xx
x
aa
q
--- stdout
xx	c

x	b

aa	c

q	q	+?

--- stderr
### An unknown symbol goes through OTHER in both networks and comes out as
### itself; one left unresolved in the last network is written "?".
$ @lookup_fixture@ p.fst '[?:a] - a | ?* ;' && @lookup_fixture@ r.fst '?* ;' && printf 'p p.fst\nr r.fst\n\np r\n' > o.script && @lookup@ -q -f o.script -a 2
--- stdin
z
a
--- stdout
z	z

a	?
a	a

--- stderr
### Flag diacritics are obeyed; multi-character output gets the T
### separator once.
$ @lookup_fixture@ fl.fst '"@P.X.A@" a | "@R.X.A@" b | "@P.X.B@" {cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q -flags TxT fl.fst -a 2
--- stdin
a
b
cat
--- stdout
a	a

b	b	+?

cat	catx+Noun+Sg

--- stderr
### -x: each result's labels alone on a line.
$ @lookup_fixture@ fl.fst '"@P.X.A@" a | "@R.X.A@" b | "@P.X.B@" {cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q fl.fst -a 2 -x
--- stdin
a
cat
--- stdout
a

cat+Noun+Sg

--- stderr
### Under -a 4, -x changes nothing: results are text.
$ @lookup_fixture@ fl.fst '"@P.X.A@" a | "@R.X.A@" b | "@P.X.B@" {cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q fl.fst -a 4 -x
--- stdin
cat
--- stdout
cat	cat	+Noun+Sg

--- stderr
### Many results of one word keep their order, and among repeated results
### the last stays: 18 lines from 27 paths, and all 2^15 strings of a and
### b for a^15 (the first lines, the count and the checksum of all).
$ @lookup_fixture@ dup.fst '[[a|b|c]:a]^2 [x:a | x:0 0:a | y:a] ;' && @lookup@ -q dup.fst -a 2
--- stdin
aaa
--- stdout
aaa	cax
aaa	cay
aaa	cbx
aaa	cby
aaa	ccx
aaa	ccy
aaa	bax
aaa	bay
aaa	bbx
aaa	bby
aaa	bcx
aaa	bcy
aaa	aax
aaa	aay
aaa	abx
aaa	aby
aaa	acx
aaa	acy

--- stderr
$ @lookup_fixture@ ab.fst '[[a|b]:a]* ;' && @lookup@ -q ab.fst -a 2 > out && head -n 3 out && wc -l < out && cksum < out
--- stdin
aaaaaaaaaaaaaaa
--- stdout
aaaaaaaaaaaaaaa	bababababababab
aaaaaaaaaaaaaaa	bababababababaa
aaaaaaaaaaaaaaa	bababababababbb
32769
2364384393 1048577
--- stderr
### Through a cascade the second network takes each output of the first as
### it is written: [a|b]* after [[a|b]:a]* gives the same 2^15 lines as
### the first alone, in the same order.
$ @lookup_fixture@ ab.fst '[[a|b]:a]* ;' && @lookup_fixture@ id.fst '[a|b]* ;' && printf 'ab ab.fst\nid id.fst\n\nab id\n' > c.script && @lookup@ -q -f c.script -a 2 > out && head -n 3 out && wc -l < out && cksum < out
--- stdin
aaaaaaaaaaaaaaa
--- stdout
aaaaaaaaaaaaaaa	bababababababab
aaaaaaaaaaaaaaa	bababababababaa
aaaaaaaaaaaaaaa	bababababababbb
32769
2364384393 1048577
--- stderr
### Three networks: the first writes nothing for c (the others go on
### unchanged), the second may write x without reading; repeated results
### come out once, the last of them where it stands.
$ @lookup_fixture@ n0.fst '[[a|b]:a | 0:c]* ;' && @lookup_fixture@ n1.fst '[[[a|b]:a | b] (x:0)]* ;' && @lookup_fixture@ n2.fst '[a|b|x]* ;' && printf 'n0 n0.fst\nn1 n1.fst\nn2 n2.fst\n\nn0 n1 n2\n' > m.script && @lookup@ -q -f m.script -a 2 > out && head -n 3 out && wc -l < out && cksum < out
--- stdin
cacaaccaac
--- stdout
cacaaccaac	abxabxa
cacaaccaac	abxabxax
cacaaccaac	abxaba
1025
3491675320 19969
--- stderr
