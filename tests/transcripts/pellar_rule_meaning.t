### pellar: what compiled rules mean where their parts meet: insertion
### centers beside other insertion pairs, term complements beside .#.,
### centers of several pairs with several contexts, a closed sigma, and
### whole-word contexts.

### An insertion center's alternatives hold the other insertion pairs: 0:a
### may not stand where "r" wants 0:c, nor 0:c where "s" wants 0:a; the
### same under <=>, where 0:a elsewhere stays free.
$ printf 'Alphabet a d 0:c 0:a ;\nRules\n"r" 0:c <= d _ a ;\n"s" 0:a <= a _ d ;\n' > g1 && printf 'Alphabet a d 0:c 0:a ;\nRules\n"r" 0:c <=> d _ a ;\n' > g2 && @pellar@ -q
--- stdin
read-grammar g1
compile
show r
pair-test
d 0 a
d a a
a 0 d
a c d
d 0 a
d c a
q
read-grammar g2
compile
pair-test
d 0 a
d a a
d 0 a
d c a
a 0 d
a a d
q
--- stdout
pellar> opening "g1"
reading from "g1"...
Alphabet... Rules...
  "r" "s"
pellar> Compiling "g1"
Expanding... Analyzing...Compiling rule components:
  "r" "s"

Compiling rules:
 "r"
    0:c <=
 "s"
    0:a <=
Done.
pellar> 
   ? a d 0:a 
1: 1 1 2  1  
2: 1   2  3  
3: 1   2  1  
Equivalence classes:
((? 0:c) (a) (d) (0:a))
pellar> 
Lexical string ('q' = quit): d 0 a
Surface string ('q' = quit): d a a
d
0:a
a
REJECTED: "r" fails in state 3.

Lexical string ('q' = quit): a 0 d
Surface string ('q' = quit): a c d
a
0:c
d
REJECTED: "s" fails in state 3.

Lexical string ('q' = quit): d 0 a
Surface string ('q' = quit): d c a
d
0:c
a
ACCEPTED

Lexical string ('q' = quit): q

pellar> opening "g2"
reading from "g2"...
Alphabet... Rules...
  "r"
pellar> Compiling "g2"
Expanding... Analyzing...Compiling rule components:
  "r"

Compiling rules:
 "r"
    0:c <=>
Done.
pellar> 
Lexical string ('q' = quit): d 0 a
Surface string ('q' = quit): d a a
d
0:a
a
REJECTED: "r" fails in state 4.

Lexical string ('q' = quit): d 0 a
Surface string ('q' = quit): d c a
d
0:c
a
ACCEPTED

Lexical string ('q' = quit): a 0 d
Surface string ('q' = quit): a a d
a
0:a
d
ACCEPTED

Lexical string ('q' = quit): q

pellar> Bye!
### \k and [? - k] beside .#. never match k, on either side of a context,
### under <=, => and /<=.
$ printf 'Alphabet c e k e:c e:k ;\nRules\n"r" e:c <= c _ \\k .#. ;\n' > k1 && printf 'Alphabet c e k e:c e:k ;\nRules\n"r" e:c <= .#. [? - k] _ ;\n' > k2 && printf 'Alphabet c e k e:c e:k ;\nRules\n"r" e:c => c _ \\k .#. ;\n' > k3 && printf 'Alphabet c e k e:c e:k ;\nRules\n"r" e:c /<= .#. \\k _ ;\n' > k4 && @pellar@ -q
--- stdin
read-grammar k1
compile
show r
pair-test
c e k
c e k
c e c
c e c
q
read-grammar k2
compile
pair-test
k e
k e
c e
c e
q
read-grammar k3
compile
pair-test
c e k
c c k
c e c
c c c
q
read-grammar k4
compile
pair-test
k e
k c
c e
c c
q
--- stdout
pellar> opening "k1"
reading from "k1"...
Alphabet... Rules...
  "r"
pellar> Compiling "k1"
Expanding... Analyzing...Compiling rule components:
  "r"

Compiling rules:
 "r"
    e:c <=
Done.
pellar> 
   ? c e k 
1: 1 2 1 1 
2: 1 2 3 1 
3: 4 5 4 1 
4. 1 2 1 1 
5. 1 2 3 1 
Equivalence classes:
((? e:c) (c) (e e:k) (k))
pellar> 
Lexical string ('q' = quit): c e k
Surface string ('q' = quit): c e k
c
e
k
ACCEPTED

Lexical string ('q' = quit): c e c
Surface string ('q' = quit): c e c
c
e
c
REJECTED: "r" in nonfinal state 5.

Lexical string ('q' = quit): q

pellar> opening "k2"
reading from "k2"...
Alphabet... Rules...
  "r"
pellar> Compiling "k2"
Expanding... Analyzing...Compiling rule components:
  "r"

Compiling rules:
 "r"
    e:c <=
Done.
pellar> 
Lexical string ('q' = quit): k e
Surface string ('q' = quit): k e
k
e
ACCEPTED

Lexical string ('q' = quit): c e
Surface string ('q' = quit): c e
c
e
REJECTED: "r" fails in state 2.

Lexical string ('q' = quit): q

pellar> opening "k3"
reading from "k3"...
Alphabet... Rules...
  "r"
pellar> Compiling "k3"
Expanding... Analyzing...Compiling rule components:
  "r"

Compiling rules:
 "r"
    e:c =>
Done.
pellar> 
Lexical string ('q' = quit): c e k
Surface string ('q' = quit): c c k
c
e:c
k
REJECTED: "r" fails in state 3.

Lexical string ('q' = quit): c e c
Surface string ('q' = quit): c c c
c
e:c
c
ACCEPTED

Lexical string ('q' = quit): q

pellar> opening "k4"
reading from "k4"...
Alphabet... Rules...
  "r"
pellar> Compiling "k4"
Expanding... Analyzing...Compiling rule components:
  "r"

Compiling rules:
 "r"
    e:c /<=
Done.
pellar> 
Lexical string ('q' = quit): k e
Surface string ('q' = quit): k c
k
e:c
ACCEPTED

Lexical string ('q' = quit): c e
Surface string ('q' = quit): c c
c
e:c
REJECTED: "r" fails in state 2.

Lexical string ('q' = quit): q

pellar> Bye!
### => with a center of two pairs and two contexts: every occurrence of
### the center stands in one of them, also one that overlaps another.
$ printf 'Alphabet a b c x:y ;\nRules\n"r" x:y x:y => a _ ; b _ ;\n' > m && @pellar@ -q
--- stdin
read-grammar m
compile
pair-test
x x
y y
c x x
c y y
a x x
a y y
b x x
b y y
a x x x
a y y y
b x x a x x
b y y a y y
q
--- stdout
pellar> opening "m"
reading from "m"...
Alphabet... Rules...
  "r"
pellar> Compiling "m"
Expanding... Analyzing...Compiling rule components:
  "r"

Compiling rules:
 "r"
    x:y x:y => 2 1
Done.
pellar> 
Lexical string ('q' = quit): x x
Surface string ('q' = quit): y y
x:y
x:y
REJECTED: "r" fails in state 2.

Lexical string ('q' = quit): c x x
Surface string ('q' = quit): c y y
c
x:y
x:y
REJECTED: "r" fails in state 2.

Lexical string ('q' = quit): a x x
Surface string ('q' = quit): a y y
a
x:y
x:y
ACCEPTED

Lexical string ('q' = quit): b x x
Surface string ('q' = quit): b y y
b
x:y
x:y
ACCEPTED

Lexical string ('q' = quit): a x x x
Surface string ('q' = quit): a y y y
a
x:y
x:y
x:y
REJECTED: "r" fails in state 2.

Lexical string ('q' = quit): b x x a x x
Surface string ('q' = quit): b y y a y y
b
x:y
x:y
a
x:y
x:y
ACCEPTED

Lexical string ('q' = quit): q

pellar> Bye!
### closed-sigma ON: the rule has no OTHER arc and no OTHER class, and an
### unknown pair is refused.
$ printf 'Alphabet a x:y ;\nRules\n"r" x:y => a _ ;\n' > s && @pellar@ -q
--- stdin
closed-sigma
read-grammar s
compile
show r
pair-test
z
z
a x
a y
x
y
q
--- stdout
pellar>   Closed alphabet is ON.
pellar> opening "s"
reading from "s"...
Alphabet... Rules...
  "r"
pellar> Compiling "s"
Expanding... Analyzing...Compiling rule components:
  "r"

Compiling rules:
 "r"
    x:y =>
Done.
pellar> 
   a x:y 
1: 2     
2: 2  1  
Equivalence classes:
((a) (x:y))
pellar> 
Lexical string ('q' = quit): z
Surface string ('q' = quit): z
z
REJECTED: "r" fails in state 1.

Lexical string ('q' = quit): a x
Surface string ('q' = quit): a y
a
x:y
ACCEPTED

Lexical string ('q' = quit): x
Surface string ('q' = quit): y
x:y
REJECTED: "r" fails in state 1.

Lexical string ('q' = quit): q

pellar> Bye!
### closed-sigma ON in a grammar that writes ?: OTHER stays feasible, and an
### unknown symbol before the context of "r1" leaves the rule as it is
### with an open sigma.
$ printf 'Alphabet k c i c:i k:0 ;\nRules\n"r1" c:i <=> _ k ;\n"d" k:0 => ? _ ? ;\n' > g && @pellar@ -q
--- stdin
closed-sigma
read-grammar g
compile
labels
pair-test
zck
zik
zck
zck
q
--- stdout
pellar>   Closed alphabet is ON.
pellar> opening "g"
reading from "g"...
Alphabet... Rules...
  "r1" "d"
pellar> Compiling "g"
Expanding... Analyzing...Compiling rule components:
  "r1" "d"

Compiling rules:
 "r1"
    c:i <=>
 "d"
    k:0 =>
Done.
pellar>   ? c i k c:i k:0
Size: 6, Label Map: Default
pellar> 
Lexical string ('q' = quit): zck
Surface string ('q' = quit): zik
z
c:i
k
ACCEPTED

Lexical string ('q' = quit): zck
Surface string ('q' = quit): zck
z
c
k
REJECTED: "r1" fails in state 2.

Lexical string ('q' = quit): q

pellar> Bye!
### A context anchored at both ends names no pair beside the center's:
### under every arrow the pairs the rule does not mention share OTHER's
### class.
$ for a in '=>' '<=' '<=>' '/<='; do printf 'Alphabet e c e:c ;\nRules\n"r1" e:c %s .#. _ .#. ;\n' "$a" > g.txt && printf 'read-grammar g.txt\ncompile\nshow r1\n' | @pellar@ -q | grep -A1 Equivalence; done
--- stdout
Equivalence classes:
((? c e) (e:c))
Equivalence classes:
((? c e:c) (e))
Equivalence classes:
((? c) (e) (e:c))
Equivalence classes:
((? c e) (e:c))
### A whole-word rule intersected with another: no error, and the
### intersection gives the verdicts the two rules gave.
$ printf 'Alphabet e c e:c ;\nRules\n"r1" 0:e /<= .#. _ e e .#. ;\n"r2" 0:e => e:c _ ;\n' > w.txt && printf 'read-grammar w.txt\ncompile\npair-test\ne0ee\nceee\n0ee\neee\nq\nintersect\ny\nboth\nshow both\npair-test\ne0ee\nceee\n0ee\neee\nq\n' | @pellar@ -q | grep -E 'ACCEPTED|REJECTED|classes|^\(\('
--- stdout
ACCEPTED
REJECTED: "r2" fails in state 1.
2 states, 3 equivalence classes, 5 arcs.
Equivalence classes:
((? c e) (e:c) (0:e))
ACCEPTED
REJECTED: "both" fails in state 1.
