### pellar: reading, compiling, listing and showing rules, redo, long
### paths, the trace tables and the installed lexicon.
### read-grammar, list-rules before and after compile, show (header with
### %0 and %?, blank cells), a rule name in double quotes, labels,
### show-rules (a blank line answers the paging prompt), storage.
$ printf 'Alphabet a b c %%0 %%? %%%%x a:b %%0:b 0:b ;\nRules\n"r1" a:b <=> _ c ;\n"z" %%0:b => _ %%? ;\n"e" 0:b => a _ %%%%x ;\n' > g.txt && @pellar@ -q
--- stdin
list-rules
read-grammar g.txt
labels
list-rules
compile
list-rules
show z
show "e"
show

r1
labels
show-rules


storage
--- stdout
pellar> 0 rules.
pellar> opening "g.txt"
reading from "g.txt"...
Alphabet... Rules...
  "r1" "z" "e"
pellar> Please compile rules first.
pellar> "r1" "z" "e"
3 rules.
pellar> Compiling "g.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "z" "e"

Compiling rules:
 "r1"
    a:b <=>
 "z"
    0:b =>
 "e"
    0:b =>
Done.
pellar> "r1" 3 x 4
"z" 2 x 3
"e" 3 x 4
3 rules.
pellar> 
   ? %? %0:b 
1: 1  1   2  
2.    1      
Equivalence classes:
((? a b c %x 0 a:b 0:b) (?) (0:b))
pellar> 
   ? a %x 0:b 
1: 1 2  1     
2: 1 2  1  3  
3.      1     
Equivalence classes:
((? b c 0 ? a:b 0:b) (a) (%x) (0:b))
pellar> Rule name: Rule name: r1

   ? a c a:b 
1: 1 2 1  3  
2: 1 2    3  
3.     1     
Equivalence classes:
((? b %x 0 ? 0:b 0:b) (a) (c) (a:b))
pellar>   ? a b c %x 0 ? a:b 0:b 0:b
Size: 10, Label Map: Default
pellar> 
"r1"
   ? a c a:b 
1: 1 2 1  3  
2: 1 2    3  
3.     1     
Equivalence classes:
((? b %x 0 ? 0:b 0:b) (a) (c) (a:b))

Type <CR> to continue...
"z"
   ? %? %0:b 
1: 1  1   2  
2.    1      
Equivalence classes:
((? a b c %x 0 a:b 0:b) (?) (0:b))

Type <CR> to continue...
"e"
   ? a %x 0:b 
1: 1 2  1     
2: 1 2  1  3  
3.      1     
Equivalence classes:
((? b c 0 ? a:b 0:b) (a) (%x) (0:b))
pellar> 
Memory allocation
-------------------------------------------------------
            Nets:    13 in use,    78 total (15K)
          States:    26 in use,   512 total (8K)
            Arcs:    53 in use,   682 total (8K)
       Alphabets:    59 in use,   682 total (10K)
    Alph vectors:    29 in use,   112 total (95K)
         Strings:    24 in use,  2112 total (2K)
        RE cells:     9 in use,   511 total (12K)
           Rules:     3 in use,    39 total (2K)
        Subrules:     3 in use,    39 total (1K)
        Contexts:     3 in use,    42 total (0K)
   Where clauses:     0 in use,    19 total (0K)

Total allocation:   156K bytes.
pellar> Bye!
### A rule that is not there: the names, then the end of piped input.
$ printf 'Alphabet a b c %%0 %%? %%%%x a:b %%0:b 0:b ;\nRules\n"r1" a:b <=> _ c ;\n"z" %%0:b => _ %%? ;\n"e" 0:b => a _ %%%%x ;\n' > g.txt && @pellar@ -q
--- stdin
read-grammar g.txt
compile
show "x y"
switches
--- stdout
pellar> opening "g.txt"
reading from "g.txt"...
Alphabet... Rules...
  "r1" "z" "e"
pellar> Compiling "g.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "z" "e"

Compiling rules:
 "r1"
    a:b <=>
 "z"
    0:b =>
 "e"
    0:b =>
Done.
pellar> Can't locate "x y".
Rule names are:
"r1" "z" "e"
Bye!
--- status 1
### read-grammar cancelled by an empty answer; a file that does not open.
$ @pellar@ -q
--- stdin
quit-on-fail
read-grammar

read-grammar nothere.txt
--- stdout
pellar>   Quit on failure is OFF.
pellar> Input file (- = stdin) [cancel]: Cancelled.
pellar> pellar> Bye!
--- stderr
nothere.txt: No such file or directory
### A coding declaration in the rule file sets both encodings and the
### switch; the names come out in ISO-8859-1 (shown by tr: a Latin-1 byte
### as L, the UTF-8 bytes as UU). The banner and menu are cut off.
$ printf '! -*- coding: iso-8859-1 -*-\nAlphabet a \344 a:\344 ;\nRules\n"r" a:\344 <=> _ a ;\n' > lat.txt && @pellar@ | tail -n +19 | tr '\303\244\344' 'UUL'
--- stdin
switches
read-grammar lat.txt
compile
show r
switches
--- stdout
  'quit-on-fail' is ON.
  'resolve' is ON.
  'time' is OFF.
  'trace' is OFF.
  'utf8-mode' is ON.
pellar> opening "lat.txt"
Input encoding set to ISO-8859-1
  Utf8-mode is OFF.
reading from "lat.txt"...
Alphabet... Rules...
  "r"
pellar> Compiling "lat.txt"
Expanding... Analyzing...Compiling rule components:
  "r"

Compiling rules:
 "r"
    a:L <=>
Done.
pellar> 
   ? a a:L 
1: 1 2  3  
2: 1    3  
3.   2     
Equivalence classes:
((? L) (a) (a:L))
pellar>   'closed-sigma' is OFF.
  'quit-on-fail' is ON.
  'resolve' is ON.
  'time' is OFF.
  'trace' is OFF.
  'utf8-mode' is OFF.
pellar> Bye!
### Ten states and more: row labels right-aligned to the widest.
$ printf 'Alphabet a b c a:b ;\nRules\n"long" a:b <=> _ c c c c c c c c c ;\n' > long.txt && @pellar@ -q
--- stdin
read-grammar long.txt
compile
show long
--- stdout
pellar> opening "long.txt"
reading from "long.txt"...
Alphabet... Rules...
  "long"
pellar> Compiling "long.txt"
Expanding... Analyzing...Compiling rule components:
  "long"

Compiling rules:
 "long"
    a:b <=>
Done.
pellar> 
    ? a  c a:b 
 1: 1 2  1  3  
 2: 1 2 12  3  
 3.      4     
 4.      5     
 5.      6     
 6.      7     
 7.      8     
 8.      9     
 9.     10     
10.     11     
11.      1     
12: 1 2 13  3  
13: 1 2 14  3  
14: 1 2 15  3  
15: 1 2 16  3  
16: 1 2 17  3  
17: 1 2 18  3  
18: 1 2 19  3  
19: 1 2     3  
Equivalence classes:
((? b) (a) (c) (a:b))
pellar> Bye!
### One rule: "1 rule."
$ printf 'Alphabet a b c a:b ;\nRules\n"long" a:b <=> _ c c c c c c c c c ;\n' > long.txt && @pellar@ -q
--- stdin
read-grammar long.txt
list-rules
--- stdout
pellar> opening "long.txt"
reading from "long.txt"...
Alphabet... Rules...
  "long"
pellar> "long"
1 rule.
pellar> Bye!
### redo before read-grammar fails.
$ @pellar@ -q
--- stdin
redo
--- stdout
pellar> No rule file. Please do 'read-grammar' first.
Bye!
--- status 1
### redo after read-grammar only reads; after compile it reads and
### compiles again. With time ON the timed commands give their seconds
### on standard error (here with the figure masked).
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && @pellar@ -q 2> err.txt; sed 's/^[0-9]* sec$/N sec/' err.txt
--- stdin
time
read-grammar p.txt
redo
list-rules
compile
redo
list-rules
--- stdout
pellar>   Timing is ON.
pellar> opening "p.txt"
reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> "r1" "r2"
2 rules.
pellar> Compiling "p.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=>
 "r2"
    c =>
Done.
pellar> reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
Compiling "p.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=>
 "r2"
    c =>
Done.
pellar> "r1" 3 x 4
"r2" 2 x 3
2 rules.
pellar> Bye!
N sec
N sec
N sec
### A path of 300 characters is kept whole.
$ mkdir -p dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee/ffffffffffffffffffffffffffffffffffffffffffffffffff && printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee/ffffffffffffffffffffffffffffffffffffffffffffffffff/grammar.txt && @pellar@ -q
--- stdin
read-grammar dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee/ffffffffffffffffffffffffffffffffffffffffffffffffff/grammar.txt
compile
redo
list-rules
--- stdout
pellar> opening "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee/ffffffffffffffffffffffffffffffffffffffffffffffffff/grammar.txt"
reading from "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee/ffffffffffffffffffffffffffffffffffffffffffffffffff/grammar.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> Compiling "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee/ffffffffffffffffffffffffffffffffffffffffffffffffff/grammar.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=>
 "r2"
    c =>
Done.
pellar> reading from "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee/ffffffffffffffffffffffffffffffffffffffffffffffffff/grammar.txt"...
Alphabet... Rules...
  "r1" "r2"
Compiling "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd/eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee/ffffffffffffffffffffffffffffffffffffffffffffffffff/grammar.txt"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=>
 "r2"
    c =>
Done.
pellar> "r1" 3 x 4
"r2" 2 x 3
2 rules.
pellar> Bye!
### The trace shows each compiled part as a table.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && @pellar@ -q
--- stdin
trace
read-grammar p.txt



compile





--- stdout
pellar>   Verbose mode is ON.
pellar> opening "p.txt"
reading from "p.txt"...

Alphabet
  a b c d a:b
Type <CR> to continue...
Rules

"r1"
a:b <=>
     _ c ;
Type <CR> to continue...
"r2"
c =>
     _ d ;
Type <CR> to continue...pellar> Compiling "p.txt"

Expanding

Analyzing
Feasible Pairs
  ? a b c d a:b ;

Type <CR> to continue...
Implied Definitions
Compiling rule components:
 "r1" "r2"

Compiling rules:
 "r1"
    a:b <=
   ? a c a:b 
1: 1 2 1  1  
2: 1 2    1  

Type <CR> to continue... =>
   ? a c a:b 
1: 1 1 1  2  
2.     1     

Type <CR> to continue...
 "r2"
    c =>
   ? c d 
1: 1 2 1 
2.     1 

Type <CR> to continue...
Done.
pellar> pellar> Bye!
### install-lexicon keeps the first network of a lexicon file and refuses
### a file that is none; uninstall-lexicon with none installed fails.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && printf 'LEXICON Root\nac # ;\n' > a.lexc && printf 'compile-source a.lexc\nsave-source lex.fst\n' > s.txt && @dovric@ s.txt > /dev/null && @pellar@ -q
--- stdin
quit-on-fail
install-lexicon lex.fst
install-lexicon p.txt
uninstall-lexicon
uninstall-lexicon
--- stdout
pellar>   Quit on failure is OFF.
pellar> 632 bytes. 3 states, 2 arcs, 1 path.
pellar> "p.txt". appears not to be a lexicon file.
pellar> pellar> No lexicon has been installed.
pellar> Bye!
### A rule file is read to its end: a section keyword after the last rule
### is a parse error at that token, not the end of the rules, and with
### quit-on-fail ON the session ends with status 1.
$ printf 'Alphabet a b c d e f a:b e:c f:a ;\nRules\n"s" a:b <=> _ d ;\nRules\n"t" e:c <=> _ d ;\n' > g.txt && @pellar@ -q
--- stdin
read-grammar g.txt
list-rules
--- stdout
pellar> opening "g.txt"
reading from "g.txt"...
Alphabet... Rules...
parse error at 'Rules'
  in g.txt, line 4
  
Bye!
--- status 1
### Every token that cannot continue a rule fails the file where it
### stands: each section keyword, Attention with or without its list, an
### INFO entry, a lone ";"; a Sets section after a rule that names the set
### fails too. Notes and blank lines after the last rule read as before.
$ n=0; for t in Rules Sets Definitions Alphabet Diacritics Restricted Attention 'Attention = ( a ) ;' 'INFO Authors "x" END' ';'; do n=$((n+1)); printf 'Alphabet a b d a:b ;\nRules\n"s" a:b <=> _ d ;\n%s\n"t" b => _ d ;\n' "$t" > t$n; done; printf 'Alphabet a c e i z z:c %%+ ;\nRules\n"r" z:c <=> _ %%+: Front ;\nSets\nFront = e i ;\n' > sets; printf 'Alphabet a b d a:b ;\nRules\n"s" a:b <=> _ d ;\n! a note\n\n"t" b => _ d ; ! the last rule\n\n! the end\n' > notes; @pellar@ -q
--- stdin
quit-on-fail
read-grammar t1
list-rules
compile
read-grammar t2
read-grammar t3
read-grammar t4
read-grammar t5
read-grammar t6
read-grammar t7
read-grammar t8
read-grammar t9
read-grammar t10
read-grammar sets
read-grammar notes
list-rules
--- stdout
pellar>   Quit on failure is OFF.
pellar> opening "t1"
reading from "t1"...
Alphabet... Rules...
parse error at 'Rules'
  in t1, line 4
  
pellar> 0 rules.
pellar> No grammar. Please read it in first
pellar> opening "t2"
reading from "t2"...
Alphabet... Rules...
parse error at 'Sets'
  in t2, line 4
  
pellar> opening "t3"
reading from "t3"...
Alphabet... Rules...
parse error at 'Definitions'
  in t3, line 4
  
pellar> opening "t4"
reading from "t4"...
Alphabet... Rules...
parse error at 'Alphabet'
  in t4, line 4
  
pellar> opening "t5"
reading from "t5"...
Alphabet... Rules...
parse error at 'Diacritics'
  in t5, line 4
  
pellar> opening "t6"
reading from "t6"...
Alphabet... Rules...
parse error at 'Restricted'
  in t6, line 4
  
pellar> opening "t7"
reading from "t7"...
Alphabet... Rules...
parse error at 'Attention'
  in t7, line 4
  
pellar> opening "t8"
reading from "t8"...
Alphabet... Rules...
parse error at 'Attention'
  in t8, line 4
  
pellar> opening "t9"
reading from "t9"...
Alphabet... Rules...
parse error at 'Authors'
  in t9, line 4
  
pellar> opening "t10"
reading from "t10"...
Alphabet... Rules...
parse error at ';'
  in t10, line 4
  
pellar> opening "sets"
reading from "sets"...
Alphabet... Rules...
parse error at 'Sets'
  in sets, line 4
  
pellar> opening "notes"
reading from "notes"...
Alphabet... Rules...
  "s" "t"
pellar> "s" "t"
2 rules.
pellar> Bye!
### A double-quoted text is a rule's name, never a symbol: in the
### Alphabet, a set, a definition or a rule's context it is a parse error.
$ printf 'Alphabet a b "x y" ;\nRules\n"r" a:b <=> _ b ;\n' > q1; printf 'Alphabet a b ;\nSets\nS = a "b" ;\nRules\n"r" a:b <=> _ S ;\n' > q2; printf 'Alphabet a b ;\nDefinitions\nD = "a" ;\nRules\n"r" a:b <=> _ D ;\n' > q3; printf 'Alphabet a b ;\nRules\n"r" a:b <=> _ "b" ;\n' > q4; @pellar@ -q
--- stdin
quit-on-fail
read-grammar q1
read-grammar q2
read-grammar q3
read-grammar q4
--- stdout
pellar>   Quit on failure is OFF.
pellar> opening "q1"
reading from "q1"...
Alphabet...parse error at '"x y"'
  in q1, line 1

pellar> opening "q2"
reading from "q2"...
Alphabet... Sets...parse error at '"b"'
  in q2, line 3

pellar> opening "q3"
reading from "q3"...
Alphabet... Definitions...parse error at '"a"'
  in q3, line 3

pellar> opening "q4"
reading from "q4"...
Alphabet... Rules...
parse error at '"b"'
  in q4, line 3
  
pellar> Bye!
