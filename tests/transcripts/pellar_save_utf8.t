### pellar: binary rule files of grammars whose pairs hold characters
### beyond ASCII, read back in a new session by pellar, dovric and kelvo.
### Each pair travels as one symbol "upper:lower"; the whole name must be
### written, however many bytes its characters take in UTF-8.
### install-binary in a new session: the label list still holds ä:a, and
### pair-test accepts uä/ua and rejects äu/au by the rule.
$ printf 'Alphabet a u ä:a ;\nRules\n"h" ä:a <=> u _ ;\n' > g.txt && printf 'read-grammar g.txt\ncompile\nsave-binary h.fst\n' | @pellar@ -q > /dev/null && @pellar@ -q
--- stdin
install-binary h.fst
labels
show h
pair-test
uä
ua
äu
au
q
--- stdout
pellar> Reading "h.fst"
pellar>   ? a u ä:a
Size: 4, Label Map: Default
pellar> 
   ? u ä:a 
1: 1 2     
2: 1 2  1  
Equivalence classes:
((? a) (u) (ä:a))
pellar> 
Lexical string ('q' = quit): uä
Surface string ('q' = quit): ua
u
ä:a
ACCEPTED

Lexical string ('q' = quit): äu
Surface string ('q' = quit): au
ä:a
REJECTED: "h" fails in state 1.

Lexical string ('q' = quit): q

pellar> Bye!
### Two pairs on one accented symbol (é:x é:y) stay two labels: pellar
### installs both with their classes and tests by them.
$ printf 'Alphabet a é:x é:y ;\nRules\n"x" é:x => _ a ;\n"y" é:y => a _ ;\n' > e.txt && printf 'read-grammar e.txt\ncompile\nsave-binary e.fst\n' | @pellar@ -q > /dev/null && @pellar@ -q
--- stdin
install-binary e.fst
labels
show x
show y
pair-test
éa
xa
aé
ay
éa
ya
q
--- stdout
pellar> Reading "e.fst"
pellar>   ? a é:x é:y
Size: 4, Label Map: Default
pellar> 
   ? a é:x 
1: 1 1  2  
2.   1     
Equivalence classes:
((? é:y) (a) (é:x))
pellar> 
   ? a é:y 
1: 1 2     
2: 1 2  1  
Equivalence classes:
((? é:x) (a) (é:y))
pellar> 
Lexical string ('q' = quit): éa
Surface string ('q' = quit): xa
é:x
a
ACCEPTED

Lexical string ('q' = quit): aé
Surface string ('q' = quit): ay
a
é:y
ACCEPTED

Lexical string ('q' = quit): éa
Surface string ('q' = quit): ya
é:y
REJECTED: "y" fails in state 1.

Lexical string ('q' = quit): q

pellar> Bye!
### The same file through dovric's read-rules.
$ printf 'Alphabet a é:x é:y ;\nRules\n"x" é:x => _ a ;\n"y" é:y => a _ ;\n' > e.txt && printf 'read-grammar e.txt\ncompile\nsave-binary e.fst\n' | @pellar@ -q > /dev/null && @dovric@ -q
--- stdin
read-rules e.fst
labels 2
--- stdout (no newline)
dovric> Opening 'e.fst'...
2 nets read.

dovric> ? a é:x é:y
Size: 4, Label Map: Default

dovric> 
### The same file through kelvo's load stack: both networks, each with
### both pairs.
$ printf 'Alphabet a é:x é:y ;\nRules\n"x" é:x => _ a ;\n"y" é:y => a _ ;\n' > e.txt && printf 'read-grammar e.txt\ncompile\nsave-binary e.fst\n' | @pellar@ -q > /dev/null && @kelvo@ -q
--- stdin
load stack e.fst
print stack
print labels
pop stack
print labels
--- stdout
0: 2.2 Kb. 2 states, 5 arcs, Circular.
1: 2.2 Kb. 2 states, 7 arcs, Circular.
Labels: ? a é:x é:y
Size: 4.
Labels: ? a é:x é:y
Size: 4.
### Three-byte characters and multi-character symbols on either side of a
### pair: kelvo reads every pair as pellar wrote it.
$ printf 'Alphabet a b €:e ab:€ %%+Pl:0 ;\nRules\n"e" €:e => _ a ;\n"p" ab:€ => _ %%+Pl: ;\n' > m.txt && printf 'read-grammar m.txt\ncompile\nsave-binary m.fst\n' | @pellar@ -q > /dev/null && @kelvo@ -q
--- stdin
load stack m.fst
print labels
pop stack
print labels
--- stdout
Labels: ? a b ab:€ +Pl:0 €:e
Size: 6.
Labels: ? a b ab:€ +Pl:0 €:e
Size: 6.
### Across programs: a grammar with ö:o and ä:a, its rules intersected and
### saved, composed by dovric with a lexicon: the surface side holds the
### forms the rules ask for (ö is o before k, ä is a after k, and stays
### itself elsewhere).
$ printf 'Alphabet a o k ö ä ö:o ä:a ;\nRules\n"o" ö:o <=> _ k ;\n"a" ä:a <=> k _ ;\n' > oa.txt && printf 'read-grammar oa.txt\ncompile\nintersect\ny\nall\nsave-binary oa.fst\n' | @pellar@ -q > /dev/null && printf 'LEXICON Root\nkä # ;\nök # ;\nöä # ;\nkäk # ;\nöka # ;\näk # ;\n' > l.lexc && printf 'compile-source l.lexc\nread-rules oa.fst\ncompose-result\nlabels 2\nsave-result res.fst\n' > s.txt && @dovric@ -q s.txt && printf 'load res.fst\nprint words\n' | @kelvo@ -q | LC_ALL=C sort
--- stdout
>>> SCRIPT: compile-source l.lexc
opening "l.lexc"
Opening 'l.lexc'...
Root... 6
Building lexicon...Minimizing...Done!
SOURCE: 1.3 Kb. 7 states, 9 arcs, 6 paths.

>>> SCRIPT: read-rules oa.fst
Opening 'oa.fst'...
1 net read.

>>> SCRIPT: compose-result
1.4 Kb. 9 states, 10 arcs, 6 paths.
1.3 Kb. 8 states, 10 arcs, 6 paths.

>>> SCRIPT: labels 2
? a k o ä ö ä:a ö:o
Size: 8, Label Map: Default

>>> SCRIPT: save-result res.fst
opening "res.fst"
Opening 'res.fst'...
Done.

>>> End of script 's.txt'.
kä:a
kä:ak
äk
ö:ok
ö:oka
öä
--- stderr
No surrounding word boundaries added.
No epenthesis.
....Done.
Minimizing...Done.
