### The rule-file reader: progress words, rule names, the parser's result
### and each rule as the trace lays it out.
$ @twol_probe@
--- stdin
Info Version "1.0" CompoundChar '+' End
Alphabet a b c:d ;
Sets V = a b ;
Rules
"one" a | b <= c _ [a b]* ; _ .#. ;
"two" X:d => _ ; where X in (a c) matched ;
"three" a : b /<= X _ Y ; where X in V Y in (c) ;
--- stdout
reading from "-"...
Alphabet... Sets... Rules...
  "one" "two" "three"

result 0, parse failed 0, status 1

"one"
a | b <=
    c _ [a b]* ;
     _ .#. ;
"two"
X:d =>
     _  ;
               where X in (a c)
                     matched;
"three"
a ? b /<=
    X _ Y ;
               where X in V
                     Y in c;

### A syntax error stops the file; the next file reads normally, also
### after a file that ended inside its INFO section and after a file that
### cannot be read.
$ printf 'Alphabet ;' > bad; printf 'Info Version' > info; printf 'Alphabet a ; Rules "r" a <= _ ;' > good; @twol_probe@ bad good info good / good
--- stdout
reading from "bad"...
Alphabet...parse error at ';'
  in line 1


result 1, parse failed 1, status 0
reading from "good"...
Alphabet... Rules...
  "r"

result 0, parse failed 0, status 1

"r"
a <=
     _  ;
reading from "info"...
parse error at ''
  in line 1

result 1, parse failed 1, status 0
reading from "good"...
Alphabet... Rules...
  "r"

result 0, parse failed 0, status 1

"r"
a <=
     _  ;
reading from "/"...

result 1, parse failed 1, status 0
reading from "good"...
Alphabet... Rules...
  "r"

result 0, parse failed 0, status 1

"r"
a <=
     _  ;
--- stderr
input in flex scanner failed
### The trace switch shows declarations, sets and rules as they are read;
### at the end of the input nothing waits for a key.
$ printf 'Alphabet a b ;\nSets V = a b ;\nDefinitions D = a b* ;\nRules\n"r" V <= D _ ;\n' > g; @twol_probe@ --trace g
--- stdout
reading from "g"...

Alphabet
  a b
Type <CR> to continue...
Sets
  V = a b;

Type <CR> to continue...
Definitions
  D = a b*;

Type <CR> to continue...
Rules

"r"
V <=
    D _  ;
Type <CR> to continue...
result 0, parse failed 0, status 1

"r"
V <=
    D _  ;
### Expansion and analysis: each rule's subrules, the feasible pairs and
### the implied definitions; an analysis or expansion error stops the work.
$ printf 'Alphabet a b c d e f a:0 e:0 ;\nSets V = a e ;\nDefinitions D = V:0 | b ;\nRules\n"m" X <= _ Y ; where X in (a b c) Y in (d e f) matched ;\n"x" X Y <= D _ ; where X in (a b) Y in (a b) mixed ;\n"p" X:0 <= _ ; where X in (a b) ;\n"v" V:0 <= _ :f ;\n' > g1; printf 'Alphabet a ; Rules "r" x: <= _ ;\n' > g2; printf 'Alphabet a ; Rules "r" X Y <= _ ; where X in (a b c) Y in (d e) mixed ;\n' > g3; @twol_probe@ --analyse g1 g2 g3
--- stdout
reading from "g1"...
Alphabet... Sets... Definitions... Rules...
  "m" "x" "p" "v"

result 0, parse failed 0, status 1

"m"
X <=
     _ Y ;
               where X in (a b c)
                     Y in (d e f)
                     matched;
"x"
X Y <=
    D _  ;
               where X in (a b)
                     Y in (a b)
                     mixed;
"p"
X:0 <=
     _  ;
               where X in (a b);

"v"
V:0 <=
     _ :f ;
expanding
rule "m":
a <=
     _ d ;
b <=
     _ e ;
c <=
     _ f ;
rule "x":
a b <=
    D _  ;
b a <=
    D _  ;
rule "p":
a:0 <=
     _  ;
b:0 <=
     _  ;
rule "v":
V:0 <=
     _ :f ;
analysing
feasible pairs: ? a b c d e f a:0 e:0 b:0
implied V:0 = a:0 e:0
implied :f = f
Compiling definitions:
 "D"
analysed
reading from "g2"...
Alphabet... Rules...
  "r"

result 0, parse failed 0, status 1

"r"
x: <=
     _  ;
expanding
rule "r":
x: <=
     _  ;
analysing
Error: No realizations for "x:".
feasible pairs: ? a
implied x: =
analysis failed
reading from "g3"...
Alphabet... Rules...
  "r"

result 0, parse failed 0, status 1

"r"
X Y <=
     _  ;
               where X in (a b c)
                     Y in (d e)
                     mixed;
expanding
*** Error in "r"
    In MIXED mode variables must have. the same number of values.
expansion failed
### Compiling: conflicts resolved, then pair strings against the rules (an
### unknown symbol travels as OTHER; an empty line is the empty string).
$ printf 'Alphabet a b c a:b ; Rules "r1" a:b => c _ ; "r2" a:b => b _ ;' > g; @twol_probe@ --compile g
--- stdin
c a:b
b a:b
a a:b

x a:b
--- stdout
reading from "g"...
Alphabet... Rules...
  "r1" "r2"

result 0, parse failed 0, status 1

"r1"
a:b =>
    c _  ;
"r2"
a:b =>
    b _  ;
Compiling ""
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
>>> Resolving a => conflict with respect to 'a:b'
    between "r1"
        and "r2"
    a:b => 2 1
 "r2"
    a:b => 2 1
Done.
compile result 0
ACCEPTED
ACCEPTED
REJECTED "r1"
ACCEPTED
REJECTED "r1"
### Without resolution each rule keeps its own context; closed sigma.
$ printf 'Alphabet a b c a:b ; Rules "r1" a:b => c _ ; "r2" a:b => b _ ;' > g; @twol_probe@ --compile --no-resolve --closed-sigma g
--- stdin
c a:b
b a:b
--- stdout
reading from "g"...
Alphabet... Rules...
  "r1" "r2"

result 0, parse failed 0, status 1

"r1"
a:b =>
    c _  ;
"r2"
a:b =>
    b _  ;
Compiling ""
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b =>
 "r2"
    a:b =>
Done.
compile result 0
REJECTED "r2"
REJECTED "r1"
