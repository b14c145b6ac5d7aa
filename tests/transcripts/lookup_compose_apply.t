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
### Differential: 10,000 words (2,440 generated stems with four endings
### and one non-word each) through an analyser, the same analyser with
### flag diacritics, and a cascade of the analyser and a network that
### writes A or a for a: -a 4 and -a 2 (with and without shared output
### chains) give, word by word, the set -a 1 gives.
$ awk 'BEGIN{srand(48); c="bcdfgklmnprstvz"; v="aeiou"; for(i=0;i<2500;i++){n=2+int(rand()*3); w=""; for(j=0;j<n;j++){w=w substr(c,1+int(rand()*15),1) substr(v,1+int(rand()*5),1)} print w}}' | sort -u > stems && head -1500 stems | awk '{printf "%s{%s}", (NR>1?"|":""), $0}' > nouns && tail -1500 stems | awk '{printf "%s{%s}", (NR>1?"|":""), $0}' > verbs && printf '[[%s] "+N":0 ["+Sg":0 | "+Pl":s] | [%s] "+V":0 ["+Inf":0 | "+Past":{ed} | "+Prog":{ing} | "+3sg":s]] ;' "$(cat nouns)" "$(cat verbs)" > analyser.re && printf '["@P.C.N@" [%s] | "@P.C.V@" [%s]] ["@R.C.N@" "+N":0 ["+Sg":0 | "+Pl":s] | "@R.C.V@" "+V":0 ["+Inf":0 | "+Past":{ed} | "+Prog":{ing} | "+3sg":s]] ;' "$(cat nouns)" "$(cat verbs)" > flags.re && awk '{print $0; print $0 "s"; print $0 "ed"; print $0 "ing"; print $0 "x"}' stems | head -10000 > words && wc -l < words && @lookup_fixture@ an.fst "$(cat analyser.re)" 2>/dev/null && @lookup_fixture@ fl.fst "$(cat flags.re)" 2>/dev/null && @lookup_fixture@ up.fst '[A:a | ?]* ;' && printf 'an.fst\nup.fst\n\nl n\n' > c.script && for a in 1 4 2 '2 -o 0'; do n=$(echo $a | tr -d ' -'); @lookup@ -q an.fst -a $a < words | sort -u > an$n && @lookup@ -q fl.fst -a $a < words | sort -u > fl$n && @lookup@ -q -f c.script -a $a < words | sort -u > c$n; done && wc -l < c1 && for n in 4 2 2o0; do cmp an1 an$n && cmp fl1 fl$n && cmp c1 c$n || exit 1; done && echo same
--- stdout
10000
16439
same
--- stderr
