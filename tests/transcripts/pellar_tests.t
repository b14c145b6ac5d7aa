### pellar: the lexical and pair tests, installing binary rule files and
### intersecting rules.
### Tests before any grammar; then the pair test's verdicts and messages:
### acceptance, a rejection in the first step (state 1), a nonfinal end,
### unequal lengths, an infeasible pair, and "0" as EPSILON.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && @pellar@ -q
--- stdin
quit-on-fail
pair-test
lex-test
read-grammar p.txt
compile
pair-test
a c d
b c d
c
d
a c
b c
a
b
a b c
a b
x y
x y
a 0 c d
b 0 c d
q
--- stdout
pellar>   Quit on failure is OFF.
pellar> 
Please compile or install rules first.
pellar> 
Please compile or install rules first.
pellar> opening "p.txt"
reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> Compiling "p.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=>
 "r2"
    c =>
Done.
pellar> 
Lexical string ('q' = quit): a c d
Surface string ('q' = quit): b c d
a:b
c
d
ACCEPTED

Lexical string ('q' = quit): c
Surface string ('q' = quit): d
Error: 'c:d' is not a feasible pair.

Lexical string ('q' = quit): a c
Surface string ('q' = quit): b c
a:b
c
REJECTED: "r2" in nonfinal state 2.

Lexical string ('q' = quit): a
Surface string ('q' = quit): b
a:b
REJECTED: "r1" in nonfinal state 3.

Lexical string ('q' = quit): a b c
Surface string ('q' = quit): a b

Error: Strings have an unequal number of symbols.

Lexical string ('q' = quit): x y
Surface string ('q' = quit): x y
x
y
ACCEPTED

Lexical string ('q' = quit): a 0 c d
Surface string ('q' = quit): b 0 c d
a:b
0
REJECTED: "r1" fails in state 3.

Lexical string ('q' = quit): q

pellar> Bye!
### The lexical test: every realization with its pairs, an unknown symbol
### through OTHER, a blank string; the storage rows appear after a test
### and are gone after the next read-grammar.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && @pellar@ -q
--- stdin
read-grammar p.txt
compile
lex-test
a c d
x a d
   
q
storage
read-grammar p.txt
storage
--- stdout
pellar> opening "p.txt"
reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> Compiling "p.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=>
 "r2"
    c =>
Done.
pellar> 
Lexical string ('q' = quit): a c d
                             bcd
                             a:b
                             c
                             d

Lexical string ('q' = quit): x a d
                             xad
                             x
                             a
                             d

Lexical string ('q' = quit):    
                             

Lexical string ('q' = quit): q

pellar> 
Memory allocation
-------------------------------------------------------
            Nets:     9 in use,    78 total (15K)
          States:    17 in use,   512 total (8K)
            Arcs:    31 in use,   682 total (8K)
       Alphabets:    49 in use,   682 total (10K)
    Alph vectors:    24 in use,    96 total (83K)
         Strings:    12 in use,  2112 total (2K)
        RE cells:     6 in use,   511 total (12K)
           Rules:     2 in use,    39 total (2K)
        Subrules:     2 in use,    39 total (1K)
        Contexts:     2 in use,    42 total (0K)
   Where clauses:     0 in use,    19 total (0K)
  Character maps:     2 in use,     8 total (16K)
    Symbol nodes:    11 in use,   341 total (8K)
  Configurations:     4 in use,  2000 total (15K)
           Tasks:     0 in use,    15 total (0K)
      Task stack:   216 bytes
     Symbol maps:  3034 bytes

Total allocation:   187K bytes.
pellar> opening "p.txt"
reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> 
Memory allocation
-------------------------------------------------------
            Nets:     0 in use,    78 total (15K)
          States:     0 in use,   512 total (8K)
            Arcs:     0 in use,   682 total (8K)
       Alphabets:    18 in use,   682 total (10K)
    Alph vectors:     8 in use,    96 total (83K)
         Strings:    12 in use,  2112 total (2K)
        RE cells:     6 in use,   511 total (12K)
           Rules:     2 in use,    39 total (2K)
        Subrules:     0 in use,    39 total (1K)
        Contexts:     2 in use,    42 total (0K)
   Where clauses:     0 in use,    19 total (0K)

Total allocation:   144K bytes.
pellar> Bye!
### Boundaries: with #:0 feasible every string is tested between them; a
### rule that lets surface material in without end stops at 10000 labels
### (the endless results a b*, and the boundary lines, filtered out). The
### rule constrains nothing: its classes merge into one and "a" passes.
$ printf 'Alphabet a b 0:b #:0 ;\nRules\n"r" a => _ ;\n' > q.txt && @pellar@ -q 2>&1 | grep -v '^ *\(\(0:\)\?b\|#:0\|ab*\)$' | cut -c1-60
--- stdin
read-grammar q.txt
compile
lex-test
a
q
pair-test
a
a
q
--- stdout
pellar> opening "q.txt"
reading from "q.txt"...
Alphabet... Rules...
  "r"
pellar> Compiling "q.txt"
Expanding... Analyzing...Compiling rule components:
  "r"

Compiling rules:
 "r"
    a =>
Done.
pellar> 
Lexical string ('q' = quit): a
Aborting because too much output is being produced.
"a" cannot be processed.

Lexical string ('q' = quit): q

pellar> 
Lexical string ('q' = quit): a
Surface string ('q' = quit): a
ACCEPTED

Lexical string ('q' = quit): q

pellar> Bye!
### save-binary and install-binary give the same rules and verdicts; a
### truncated file is refused and the installed rules still answer.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && printf 'read-grammar p.txt\ncompile\nsave-binary a.fst\n' | @pellar@ -q > /dev/null && head -c 300 a.fst > bad.fst && @pellar@ -q
--- stdin
quit-on-fail
install-binary a.fst
list-rules
show r1
install-binary bad.fst
list-rules
pair-test
a c d
b c d
q
--- stdout
pellar>   Quit on failure is OFF.
pellar> Reading "a.fst"
pellar> "r1" 3 x 4
"r2" 2 x 3
2 rules.
pellar> 
   ? a c a:b 
1: 1 2 1  3  
2: 1 2    3  
3.     1     
Equivalence classes:
((? b d) (a) (c) (a:b))
pellar> Reading "bad.fst"
pellar> "r1" 3 x 4
"r2" 2 x 3
2 rules.
pellar> 
Lexical string ('q' = quit): a c d
Surface string ('q' = quit): b c d
a:b
c
d
ACCEPTED

Lexical string ('q' = quit): q

pellar> Bye!
--- stderr

*** ERROR: Unexpected end-of-file. ***

*** ERROR: install_binary_rules: The file cannot be read. ***
### Intersecting all rules: one rule "Unnamed 1" whose verdicts are the
### conjunction of the rules'; one selected rule cancels and keeps the list.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && @pellar@ -q
--- stdin
quit-on-fail
read-grammar p.txt
compile
intersect
n
r1

list-rules
intersect
y

list-rules
pair-test
a c d
b c d
a d
b d
q
--- stdout
pellar>   Quit on failure is OFF.
pellar> opening "p.txt"
reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> Compiling "p.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=>
 "r2"
    c =>
Done.
pellar> Intersect all rules? (y/n) [y]: n
Please name the rules one by one.
First rule <CR> = Abort): r1
Next rule (<CR> = Done): Only one rule selected. Cancelling the operation.
pellar> "r1" 3 x 4
"r2" 2 x 3
2 rules.
pellar> Intersect all rules? (y/n) [y]: y
Name the intersection: Composing common alphabet...Expanding...Intersecting...
4 states, 5 equivalence classes, 11 arcs.
pellar> "Unnamed 1" 4 x 5
1 rule.
pellar> 
Lexical string ('q' = quit): a c d
Surface string ('q' = quit): b c d
a:b
c
d
ACCEPTED

Lexical string ('q' = quit): a d
Surface string ('q' = quit): b d
a:b
d
REJECTED: "Unnamed 1" fails in state 3.

Lexical string ('q' = quit): q

pellar> Bye!
### A question of intersect that meets the end of input fails the command:
### nothing is intersected, and with quit-on-fail ON the batch stops with
### status 1 (OFF: it reads on).
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && printf 'read-grammar p.txt\ncompile\nintersect y\n' | @pellar@ -q; echo status $?; printf 'quit-on-fail OFF\nread-grammar p.txt\ncompile\nintersect\nn\nr1\n' | @pellar@ -q; echo status $?
--- stdout
pellar> opening "p.txt"
reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> Compiling "p.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=>
 "r2"
    c =>
Done.
pellar> Name the intersection: 
No answer to "Name the intersection:": end of input.
Bye!
status 1
pellar>   Quit on failure is OFF.
pellar> opening "p.txt"
reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> Compiling "p.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=>
 "r2"
    c =>
Done.
pellar> Intersect all rules? (y/n) [y]: n
Please name the rules one by one.
First rule <CR> = Abort): r1
Next rule (<CR> = Done): 
No answer to "Next rule (<CR> = Done):": end of input.
pellar> Bye!
status 0
### lex-test-file writes each line and its results, a dot per line on
### standard error; pair-test-file takes the lines two at a time.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && printf 'a c d\n\n  \na d\n' > in.txt && printf 'a c d\nb c d\na d\nb d\n' > pin.txt && @pellar@ -q && cat out.txt pout.txt
--- stdin
read-grammar p.txt
compile
lex-test-file in.txt out.txt
pair-test-file pin.txt pout.txt
--- stdout
pellar> opening "p.txt"
reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> Compiling "p.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=>
 "r2"
    c =>
Done.
pellar> opening "in.txt"
pellar> opening "pin.txt"
pellar> Bye!

a c d
bcd
  a:b
  c
  d

a d
ad
  a
  d

a c d
b c d
  a:b
  c
  d
  ACCEPTED

a d
b d
  a:b
  d
  REJECTED: "r1" fails in state 3.
--- stderr
..
..
### A plain transducer (no class vector) installs with the conversion
### messages, under the name "Unnamed", its labels the feasible pairs.
$ printf 'regex [a:b | c]* ;\nsave stack plain.fst\n' | @kelvo@ -q > /dev/null && @pellar@ -q
--- stdin
install-binary plain.fst
list-rules
labels
pair-test
a c
b c
q
lex-test
a c
q
--- stdout
pellar> Reading "plain.fst"
Computing equivalence classes.
Deleting redundant arcs.
Net converted from STANDARD to TWOL format.
pellar> "Unnamed" 1 x 1
1 rule.
pellar>   c a:b
Size: 2, Label Map: Default
pellar> 
Lexical string ('q' = quit): a c
Surface string ('q' = quit): b c
a:b
c
ACCEPTED

Lexical string ('q' = quit): q

pellar> 
Lexical string ('q' = quit): a c
                             bc
                             a:b
                             c

Lexical string ('q' = quit): q

pellar> Bye!
### A test-file line of 10001 symbols is read whole and refused once (no
### dot); end of input at a test prompt ends the command.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && awk 'BEGIN { for (i = 0; i < 10001; i++) printf "d "; print "" }' > long.txt && @pellar@ -q && wc -l < out.txt
--- stdin
read-grammar p.txt
compile
lex-test-file long.txt out.txt
pair-test
a c d
--- stdout
pellar> opening "p.txt"
reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> Compiling "p.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=>
 "r2"
    c =>
Done.
pellar> opening "long.txt"
Error: A test string may have at most 10000 symbols.
pellar> 
Lexical string ('q' = quit): a c d
Surface string ('q' = quit): 
pellar> Bye!
2
--- stderr

