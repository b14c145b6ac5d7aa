### pellar: saving rule transducers as a binary file (read back by dovric
### and kelvo) and as a tabular file, its dialogue for reserved symbols,
### and saves refused after compilation errors.
### save-binary: show gives the same table after a save, and a second save
### works as the first.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && @pellar@ -q && ls *.fst
--- stdin
read-grammar p.txt
compile
show r1
save-binary a.fst
show r1
save-binary b.fst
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
   ? a c a:b 
1: 1 2 1  3  
2: 1 2    3  
3.     1     
Equivalence classes:
((? b d) (a) (c) (a:b))
pellar> opening "a.fst"
Writing "a.fst"
pellar> 
   ? a c a:b 
1: 1 2 1  3  
2: 1 2    3  
3.     1     
Equivalence classes:
((? b d) (a) (c) (a:b))
pellar> opening "b.fst"
Writing "b.fst"
pellar> Bye!
a.fst
b.fst
### No rules to save before compiling.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && @pellar@ -q
--- stdin
read-grammar p.txt
save-binary x.fst
--- stdout
pellar> opening "p.txt"
reading from "p.txt"...
Alphabet... Rules...
  "r1" "r2"
pellar> No rules to save.
Bye!
--- status 1
### Across programs: dovric composes a lexicon with the saved rules; the
### surface side holds the forms the rules allow (a:b before c only).
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && @pellar@ -q > /dev/null && printf 'LEXICON Root\nac # ;\nad # ;\ncad # ;\nacd # ;\n' > a.lexc && printf 'compile-source a.lexc\nread-rules r.fst\ncompose-result\nsave-result res.fst\n' > s.txt && @dovric@ s.txt > /dev/null 2>&1 && printf 'load res.fst\nprint lower-words\n' | @kelvo@ -q | sort
--- stdin
read-grammar p.txt
compile
save-binary r.fst
--- stdout
ad
bcd
### save-tabular without reserved symbols: NULL 0; 0 for a missing
### transition.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n"r2" c => _ d ;\n' > p.txt && @pellar@ -q && cat t.txt
--- stdin
read-grammar p.txt
compile
save-tabular t.txt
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
pellar> Writing "t.txt"
pellar> Bye!
ALPHABET
  ? a b c d
NULL 0
END

AUTOMATA
"r1" 3 4
1: 1 2 1 3 
2: 1 2 0 3 
3. 0 0 1 0 

"r2" 2 3
1: 1 2 1 
2. 0 0 1 

ALIGNMENT
  ? ? 1 1
  a a 2 1
  b b 1 1
  c c 3 2
  d d 1 3
  a b 4 1
END
### A symbol named 0 and one named ?: the dialogue refuses 0, ?, % and
### existing names; the accepted names stand for EPSILON and OTHER; a second
### save does not ask again.
$ printf 'Alphabet a b c %%0 %%? %%%%x a:b %%0:b 0:b ;\nRules\n"r1" a:b <=> _ c ;\n"z" %%0:b => _ %%? ;\n"e" 0:b => a _ %%%%x ;\n' > g.txt && @pellar@ -q && cat t.txt
--- stdin
read-grammar g.txt
compile
save-tabular t.txt
0
?
%
a
NIL
Q
save-tabular -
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
pellar> Writing "t.txt"
NULL symbol? (Don't choose 0, ?, %, or an existing symbol): 0
NULL symbol? (Don't choose 0, ?, %, or an existing symbol): ?
NULL symbol? (Don't choose 0, ?, %, or an existing symbol): %
NULL symbol? (Don't choose 0, ?, %, or an existing symbol): a
NULL symbol? (Don't choose 0, ?, %, or an existing symbol): NIL
OTHER symbol? (Don't choose 0, ?, %, or an existing symbol): Q
pellar> ALPHABET
  ? a b c %x %0 %?
NULL NIL
END

AUTOMATA
"r1" 3 4
1: 1 2 1 3 
2: 1 2 0 3 
3. 0 0 1 0 

"z" 2 3
1: 1 1 2 
2. 0 1 0 

"e" 3 4
1: 1 2 1 0 
2: 1 2 1 3 
3. 0 0 1 0 

ALIGNMENT
  Q Q 1 1 1
  a a 2 1 2
  b b 1 1 1
  c c 3 1 1
  %x %x 1 1 3
  %0 %0 1 1 1
  %? %? 1 2 1
  a b 4 1 1
  NIL b 1 1 4
  %0 b 1 3 1
END
pellar> Bye!
ALPHABET
  ? a b c %x %0 %?
NULL NIL
END

AUTOMATA
"r1" 3 4
1: 1 2 1 3 
2: 1 2 0 3 
3. 0 0 1 0 

"z" 2 3
1: 1 1 2 
2. 0 1 0 

"e" 3 4
1: 1 2 1 0 
2: 1 2 1 3 
3. 0 0 1 0 

ALIGNMENT
  Q Q 1 1 1
  a a 2 1 2
  b b 1 1 1
  c c 3 1 1
  %x %x 1 1 3
  %0 %0 1 1 1
  %? %? 1 2 1
  a b 4 1 1
  NIL b 1 1 4
  %0 b 1 3 1
END
### End of input at the dialogue fails the save: the question is named, nothing
### is written.
$ printf 'Alphabet a b c %%0 %%? %%%%x a:b %%0:b 0:b ;\nRules\n"r1" a:b <=> _ c ;\n"z" %%0:b => _ %%? ;\n"e" 0:b => a _ %%%%x ;\n' > g.txt && @pellar@ -q; echo status $?; ls
--- stdin
read-grammar g.txt
compile
save-tabular t.txt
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
pellar> Writing "t.txt"
NULL symbol? (Don't choose 0, ?, %, or an existing symbol): 
No answer to "NULL symbol? (Don't choose 0, ?, %, or an existing symbol):": end of input.
Bye!
status 1
g.txt
### A replacement name of 120 bytes is kept whole.
$ printf 'Alphabet a b c %%0 %%? %%%%x a:b %%0:b 0:b ;\nRules\n"r1" a:b <=> _ c ;\n"z" %%0:b => _ %%? ;\n"e" 0:b => a _ %%%%x ;\n' > g.txt && @pellar@ -q | grep -c NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
--- stdin
read-grammar g.txt
compile
save-tabular -
NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN
Q
--- stdout
3
### After compilation errors both saves warn and fail; an existing target
### keeps its bytes.
$ printf 'Alphabet a b c a:b ;\nRules\n"d" a:b /<= ?* _ ?* ;\n' > bad.txt && echo old > x.fst && echo old > t.txt && @pellar@ -q; cat x.fst t.txt; ls
--- stdin
quit-on-fail
read-grammar bad.txt
compile
save-binary x.fst
save-tabular t.txt
--- stdout
pellar>   Quit on failure is OFF.
pellar> opening "bad.txt"
reading from "bad.txt"...
Alphabet... Rules...
  "d"
pellar> Compiling "bad.txt"
Expanding... Analyzing...Compiling rule components:
  "d"

Compiling rules:
 "d"
    a:b /<=
*** Error: Rule "d" 
    is defective.  It disallows
    a:b

*** Warning: The following rules are defective:
   "d"

Done.
pellar> opening "x.fst"
>>> Warning: An error occurred during compilation.
>>>          Automata may be defective.
pellar> >>> Warning: An error occurred during compilation.
>>>          Automata may be defective.
pellar> Bye!
old
old
bad.txt
t.txt
x.fst
### A whole-word rule's saved classes number every feasible pair: kelvo
### loads the file, and dovric composes a lexicon with it (e alone becomes
### c, nowhere else).
$ printf 'Alphabet e c e:c ;\nRules\n"r1" e:c <=> .#. _ .#. ;\n' > g.txt && printf 'read-grammar g.txt\ncompile\nsave-binary r.fst\n' | @pellar@ -q > /dev/null && printf 'load r.fst\nprint net\n' | @kelvo@ -q && printf 'LEXICON Root\ne # ;\nee # ;\nce # ;\n' > l.lexc && printf 'compile-source l.lexc\nread-rules r.fst\ncompose-result\nsave-result res.fst\n' > s.txt && @dovric@ -q s.txt > d.out 2>&1; echo "dovric $?" && printf 'load res.fst\nprint words\n' | @kelvo@ -q | LC_ALL=C sort
--- stdout
Sigma: ? c e
Size: 3.
Net: Name: r1

Flags: pruned, epsilon_free
Arity: 2
fs0 [non-det]: c -> fs1, e -> s2, ? -> fs1, e:c -> fs3.
fs1: c -> fs1, ? -> fs1, e -> fs1.
s2: c -> fs1, e -> fs1, ? -> fs1.
fs3: (no arcs)
dovric 0
ce
e:c
ee
