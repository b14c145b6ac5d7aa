### Compose-apply (-a 4): the library's cascade apply engine runs each
### strategy; a result reached through two paths is written once.
$ @lookup_fixture@ two.fst 'x:a | x:0 0:a | y:a ;' && @lookup@ -q two.fst -a 4
--- stdin
a
b
--- stdout
a	y
a	x

b	b	+?

--- stderr
### The same under -a 1 writes x twice.
$ @lookup_fixture@ two.fst 'x:a | x:0 0:a | y:a ;' && @lookup@ -q two.fst -a 1
--- stdin
a
--- stdout
a	y
a	x
a	x

--- stderr
### A cascade reads its input with the strategy's first network; the
### second strategy is tried when the first finds nothing. Every word is
### read from the first id again: a short word after a long one.
$ @lookup_fixture@ l.fst 'b:a | c:[a a] ;' && @lookup_fixture@ n.fst '[a:x]+ ;' && printf 'l.fst\nn.fst\n\nn l\nl\n' > s.script && @lookup@ -q -f s.script -a 4
--- stdin
xx
x
aa
a
q
--- stdout
xx	c

x	b

aa	c

a	b

q	q	+?

--- stderr
### Flag diacritics are obeyed; multi-character output gets the T
### separator once, as under -a 1.
$ @lookup_fixture@ fl.fst '"@P.X.A@" a | "@R.X.A@" b | "@P.X.B@" {cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q -flags TxT fl.fst -a 4
--- stdin
a
b
cat
--- stdout
a	a

b	b	+?

cat	catx+Noun+Sg

--- stderr
