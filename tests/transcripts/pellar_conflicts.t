### install-lexicon narrows the conflict reports to what a word of the
### lexicon meets and shows the words; with a lexicon no word of which
### meets the conflict nothing is reported. Only one lexicon is installed.
$ printf 'read regex {cad} | {bad} ;\nsave stack lex\nclear stack\nread regex {cab} | {dab} ;\nsave stack other\nquit\n' | @kelvo@ > /dev/null; printf 'Alphabet a b c d a:b a:c ; Rules "r1" a:b <= c _ ; "r2" a:c <= _ d ;' > g; @pellar@ -q
--- stdin
install-lexicon lex
read-grammar g
compile
install-lexicon other
redo
uninstall-lexicon
uninstall-lexicon
--- stdout
pellar> 672 bytes. 4 states, 4 arcs, 2 paths.
pellar> opening "g"
reading from "g"...
Alphabet... Rules...
  "r1" "r2"
pellar> Compiling "g"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
*** Warning: Unresolved <= conflict with respect to 'a:b' vs. 'a:c'
    between "r1"
        and "r2"

 **** Conflicting pair(s) of contexts: 
  c _  ;
   _ d ;
 *** Sample string affected by the conflict: cad

    a:b <=
 "r2"
    a:c <=
Done.
pellar> 672 bytes. 4 states, 4 arcs, 2 paths.
pellar> reading from "g"...
Alphabet... Rules...
  "r1" "r2"
Compiling "g"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=
 "r2"
    a:c <=
Done.
pellar> pellar> No lexicon has been installed.
Bye!
--- status 1
### A <= rule that loses a conflict with every one of its contexts forbids
### nothing: the rules are tested, saved and intersected. A <=> loser
### keeps the contexts of its => half: z:c needs c after it.
$ printf 'Alphabet a c x x:y x:z ; Rules "gen" x:y <= a _ ; "spec" x:z <= a _ ;' > g1; printf 'Alphabet a c x x:y x:z ; Rules "gen" x:y <= _ c ; "spec" x:z <=> _ c ;' > g2; @pellar@ -q
--- stdin
read-grammar g1
compile
pair-test
a x
a y
a x
a z
q
lex-test
a x
q
save-binary o.fst
intersect
y
all
list-rules
read-grammar g2
compile
pair-test
x c
y c
x c
z c
x a
z a
x a
x a
q
--- stdout
pellar> opening "g1"
reading from "g1"...
Alphabet... Rules...
  "gen" "spec"
pellar> Compiling "g1"
Expanding... Analyzing...Compiling rule components:
  "gen" "spec"

Compiling rules:
 "gen"
>>> Resolving a <= conflict with respect to 'x:y' vs. 'x:z'
    between "gen"
        and "spec"
    by giving precedence to "gen"
    x:y <=
 "spec"
    x:z <=
Done.
pellar> 
Lexical string ('q' = quit): a x
Surface string ('q' = quit): a y
a
x:y
ACCEPTED

Lexical string ('q' = quit): a x
Surface string ('q' = quit): a z
a
x:z
REJECTED: "gen" fails in state 2.

Lexical string ('q' = quit): q

pellar> 
Lexical string ('q' = quit): a x
                             ay
                             a
                             x:y

Lexical string ('q' = quit): q

pellar> opening "o.fst"
Writing "o.fst"
pellar> Intersect all rules? (y/n) [y]: y
Name the intersection: all
Composing common alphabet...Expanding...Intersecting...
2 states, 3 equivalence classes, 5 arcs.
pellar> "all" 2 x 3
1 rule.
pellar> opening "g2"
reading from "g2"...
Alphabet... Rules...
  "gen" "spec"
pellar> Compiling "g2"
Expanding... Analyzing...Compiling rule components:
  "gen" "spec"

Compiling rules:
 "gen"
>>> Resolving a <= conflict with respect to 'x:y' vs. 'x:z'
    between "gen"
        and "spec"
    by giving precedence to "gen"
    x:y <=
 "spec"
    x:z <=>
Done.
pellar> 
Lexical string ('q' = quit): x c
Surface string ('q' = quit): y c
x:y
c
ACCEPTED

Lexical string ('q' = quit): x c
Surface string ('q' = quit): z c
x:z
c
REJECTED: "gen" fails in state 2.

Lexical string ('q' = quit): x a
Surface string ('q' = quit): z a
x:z
a
REJECTED: "spec" fails in state 2.

Lexical string ('q' = quit): x a
Surface string ('q' = quit): x a
x
a
ACCEPTED

Lexical string ('q' = quit): q

pellar> Bye!
### An unresolved conflict shows at most ten words of each context example,
### the shortest first, those of one length in the display order of their
### labels (? first), then "...".
$ printf 'Alphabet a b d m a:b a:c ; Rules "r1" a:b <= ? ? _ ; "r2" a:c <= _ :m d ;' > g; @pellar@ -q
--- stdin
read-grammar g
compile
--- stdout
pellar> opening "g"
reading from "g"...
Alphabet... Rules...
  "r1" "r2"
pellar> Compiling "g"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
*** Warning: Unresolved <= conflict with respect to 'a:b' vs. 'a:c'
    between "r1"
        and "r2"

 **** Conflicting pair(s) of contexts: 
  ? ? _  ;
   _ :m d ;
Left context example:    ? ?
? a
? b
? d
? m
? a:b
? a:c
a ?
a a
a b
...
Right context example:    m d
m d ?
m d a
m d b
m d d
m d m
m d a:b
m d a:c
m d ? ?
m d ? a
...

    a:b <=
 "r2"
    a:c <=
Done.
pellar> Bye!
