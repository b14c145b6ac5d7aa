### compose-result: the lexicon under the rules run together. Rule files are
### made by dovric itself from lexicon text (one transducer each): word
### boundaries, the lexicon labels no rule reads, the dots of final states,
### the counts of the verbose switch; RESULT is named SOURCE+RULES.
$ printf 'LEXICON Root\ncat # ;\ndog # ;\nbe # ;\n' > a.lexc && printf 'LEXICON Root\n%%#:0 W ;\nLEXICON W\ncat:cad B ;\ndog B ;\nLEXICON B\n%%#:0 # ;\n' > r.lexc && printf 'compile-source r.lexc\nsave-source r.fst\n' > s.txt && @dovric@ s.txt > /dev/null && printf 'compile-source a.lexc\nread-rules r.fst\ncompose-result\nstatus\nsave-result out.fst\nverbose\ncompose-result\n' > t.txt && @dovric@ t.txt
--- stdout
>>> SCRIPT: compile-source a.lexc
opening "a.lexc"
Opening 'a.lexc'...
Root... 3
Building lexicon...Minimizing...Done!
SOURCE: 784 bytes. 7 states, 8 arcs, 3 paths.

>>> SCRIPT: read-rules r.fst
Opening 'r.fst'...
1 net read.

>>> SCRIPT: compose-result
744 bytes. 6 states, 6 arcs, 2 paths.
744 bytes. 6 states, 6 arcs, 2 paths.

>>> SCRIPT: status
     SOURCE:  a.lexc = 784 bytes. 7 states, 8 arcs, 3 paths.
      RULES:  r.fst = 1 transducer.
     RESULT:  a.lexc+r.fst = 744 bytes. 6 states, 6 arcs, 2 paths.
   Switches:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF,
              obey-flags=ON, print-space=OFF, recode-cp1252=ON, quit-on-fail=ON,
              show-flags=OFF, time=OFF, utf8-mode=ON, verbose=OFF, completion=ON

>>> SCRIPT: save-result out.fst
opening "out.fst"
Opening 'out.fst'...
Done.

>>> SCRIPT: verbose
Verbose mode is ON.

>>> SCRIPT: compose-result
744 bytes. 6 states, 6 arcs, 2 paths.
744 bytes. 6 states, 6 arcs, 2 paths.

>>> End of script 't.txt'.
--- stderr
Warning:  Labels occur in lexicon output, but not in rule input:
     b e
Initial and final word boundaries added.
No epenthesis.
.Done.
Minimizing...Done.
*** Warning:  Some SOURCE labels do not occur in RESULT:
b e
Warning:  Labels occur in lexicon output, but not in rule input:
     b e
Initial and final word boundaries added.
No epenthesis.
.Done.
9 automata configurations.
1 arcs share destinations.
Minimizing...Done.
*** Warning:  Some SOURCE labels do not occur in RESULT:
b e
### A rule that does not begin with the boundary cancels the boundaries; rules
### without the boundary pair compose without them; an inserted surface symbol
### is epenthesis.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'LEXICON Root\ncat:cad B ;\nLEXICON B\n%%#:0 # ;\n' > r.lexc && printf 'LEXICON Root\ncat:cad # ;\n' > n.lexc && printf 'LEXICON Root\ncat:cate # ;\n' > e.lexc && printf 'compile-source r.lexc\nsave-source r.fst\ncompile-source n.lexc\nsave-source n.fst\ncompile-source e.lexc\nsave-source e.fst\n' > s.txt && @dovric@ s.txt > /dev/null && printf 'compile-source a.lexc\nread-rules r.fst\ncompose-result\nread-rules n.fst\ncompose-result\nread-rules e.fst\ncompose-result\nrandom-surf\n' > t.txt && @dovric@ t.txt
--- stdin

--- stdout
>>> SCRIPT: compile-source a.lexc
opening "a.lexc"
Opening 'a.lexc'...
Root... 1
Building lexicon...Minimizing...Done!
SOURCE: 660 bytes. 4 states, 3 arcs, 1 path.

>>> SCRIPT: read-rules r.fst
Opening 'r.fst'...
1 net read.

>>> SCRIPT: compose-result
660 bytes. 4 states, 3 arcs, 0 paths.
64 bytes. 1 state, 0 arcs, 0 paths.

>>> SCRIPT: read-rules n.fst
Opening 'n.fst'...
1 net read.

>>> SCRIPT: compose-result
660 bytes. 4 states, 3 arcs, 1 path.
660 bytes. 4 states, 3 arcs, 1 path.

>>> SCRIPT: read-rules e.fst
Opening 'e.fst'...
1 net read.

>>> SCRIPT: compose-result
688 bytes. 5 states, 4 arcs, 1 path.
688 bytes. 5 states, 4 arcs, 1 path.

>>> SCRIPT: random-surf
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
cate
cate
cate
cate
cate
cate
cate
cate
cate
cate
cate
cate
cate
cate
cate

>>> End of script 't.txt'.
--- stderr
Insertion of word boundaries canceled.
No epenthesis.
Done.
Minimizing...Done.
*** Warning:  Some SOURCE labels do not occur in RESULT:
a c t
No surrounding word boundaries added.
No epenthesis.
.Done.
Minimizing...Done.
No surrounding word boundaries added.
Epenthetical forms are possible.
.Done.
Minimizing...Done.
### Without SOURCE and RULES the command fails and RESULT stays empty.
$ printf 'compose-result\nstatus\n' > s.txt && @dovric@ s.txt
--- stdout
>>> SCRIPT: compose-result
Need SOURCE and RULES for that command.

Stopping the script because of an error
>>> SCRIPT:  EXITING DUE TO ERROR.
--- status 1
### Rules from the regular-expression language know most letters only
### through OTHER: the identity OTHER writes the letter it read, so RESULT
### keeps the lexicon's letters. Rule transducers with different label sets
### are refused with a one-line error.
$ printf 'LEXICON Root\nchat N ;\nacharnement N ;\nLEXICON N\n+N+Sg:0 # ;\n+N+Pl:s # ;\n' > a.lexc && printf 'regex a -> e || _ t ;\nsave stack r.fst\nclear stack\nregex a -> b ;\nregex c -> d ;\nsave stack r2.fst\n' | @kelvo@ -q > /dev/null && printf 'compile-source a.lexc\nread-rules r.fst\ncompose-result\nlookdown acharnement+N+Sg\nlookdown chat+N+Pl\nread-rules r2.fst\ncompose-result\n' > t.txt && @dovric@ t.txt
--- stdin


--- stdout
>>> SCRIPT: compile-source a.lexc
opening "a.lexc"
Opening 'a.lexc'...
Root... 2, N... 2
Building lexicon...Minimizing...Done!
SOURCE: 1.3 Kb. 23 states, 24 arcs, 4 paths.

>>> SCRIPT: read-rules r.fst
Opening 'r.fst'...
1 net read.

>>> SCRIPT: compose-result
1.4 Kb. 27 states, 28 arcs, 4 paths.
1.3 Kb. 23 states, 24 arcs, 4 paths.

>>> SCRIPT: lookdown acharnement+N+Sg
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
acharnement

>>> SCRIPT: lookdown chat+N+Pl
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
chets

>>> SCRIPT: read-rules r2.fst
Opening 'r2.fst'...
2 nets read.

>>> SCRIPT: compose-result

Stopping the script because of an error
>>> SCRIPT:  EXITING DUE TO ERROR.
--- stderr
No surrounding word boundaries added.
No epenthesis.
.Done.
Minimizing...Done.

*** ERROR: full_compose_lexicon_fst: Rules do not share one label set. ***
--- status 1
### A rule that writes OTHER as one side of a pair (a:?, 0:?) writes every
### symbol of the lexicon that the rule does not know, as the composition of
### the lexicon with the rule does: RESULT gives what kelvo's compose net gives.
$ @kelvo@ -q -e 'regex {ac}|{bc}|{ÿc};' -e 'save stack s.fst' -e 'clear stack' -e 'regex a -> ? || _ c;' -e 'save stack r1.fst' -e 'load stack s.fst' -e 'compose net' -e 'apply down ac' -e 'clear stack' -e 'regex [..] -> ? || a _ c;' -e 'save stack r2.fst' -e 'load stack s.fst' -e 'compose net' -e 'apply down ac' -stop && printf 'read-source s.fst\nread-rules r1.fst\ncompose-result\nlookdown ac\nread-rules r2.fst\ncompose-result\nlookdown ac\n' > t.txt && @dovric@ -q t.txt
--- stdin


--- stdout
cc
ÿc
bc
?c
ac
acc
aac
aÿc
abc
a?c
>>> SCRIPT: read-source s.fst
Opening 's.fst'...
1 net read.

>>> SCRIPT: read-rules r1.fst
Opening 'r1.fst'...
1 net read.

>>> SCRIPT: compose-result
1.3 Kb. 4 states, 9 arcs, 7 paths.
1.2 Kb. 3 states, 8 arcs, 7 paths.

>>> SCRIPT: lookdown ac
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
ac
bc
cc
?c
ÿc

>>> SCRIPT: read-rules r2.fst
Opening 'r2.fst'...
1 net read.

>>> SCRIPT: compose-result
1.3 Kb. 5 states, 10 arcs, 7 paths.
1.3 Kb. 4 states, 9 arcs, 7 paths.

>>> SCRIPT: lookdown ac
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
aac
abc
acc
a?c
aÿc

>>> End of script 't.txt'.
--- stderr
No surrounding word boundaries added.
No epenthesis.
.Done.
Minimizing...Done.
No surrounding word boundaries added.
Epenthetical forms are possible.
.Done.
Minimizing...Done.
