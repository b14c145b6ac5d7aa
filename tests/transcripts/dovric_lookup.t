### lookup matches the lower side and prints the upper side of every path,
### lookdown the other way round; two paths print two lines; no path prints
### the row of asterisks; without a word on the line, "Word:" asks for one on
### standard input (an empty answer ends the command).
$ @kelvo@ -q -e 'regex {cat}:{chat} | {cat}:{chatte} | {dog}:{chien} | {dig}:{chien};' -e 'save stack r.fst' -stop > /dev/null && printf 'read-result r.fst\nlookup chien\nlookdown cat\nlookup cat\nlookdown\nlookdown\n' > t.txt && @dovric@ -q t.txt
--- stdin
dog

--- stdout
>>> SCRIPT: read-result r.fst
Opening 'r.fst'...
1 net read.

>>> SCRIPT: lookup chien
NOTE:  Using RESULT.
dig
dog

>>> SCRIPT: lookdown cat
NOTE:  Using RESULT.
chat
chatte

>>> SCRIPT: lookup cat
NOTE:  Using RESULT.
****************

>>> SCRIPT: lookdown
NOTE:  Using RESULT.
Word: dog
chien

>>> SCRIPT: lookdown
NOTE:  Using RESULT.
Word: 
>>> End of script 't.txt'.
### An input-free loop (a flag diacritic that obey-flags lets through again
### and again) reaches the depth limit: the warning comes once and the search
### ends there.
$ @kelvo@ -q -e 'regex ["@U.X.a@"]* a:0;' -e 'save stack e.fst' -stop > /dev/null && printf 'read-result e.fst\nlookdown a\nlookup\n' > t.txt && @dovric@ -q t.txt
--- stdin

--- stdout
>>> SCRIPT: read-result e.fst
Opening 'e.fst'...
1 net read.

>>> SCRIPT: lookdown a
NOTE:  Using RESULT.
****************

>>> SCRIPT: lookup
NOTE:  Using RESULT.
Word: 
>>> End of script 't.txt'.
--- stderr

*** Warning: Recursion exceeds limit (10000). Aborting... ***
### obey-flags ON: the path whose flags conflict is not printed, nor are the
### flags; OFF: both paths, flags and all.
$ @kelvo@ -q -e 'regex "@P.X.a@" a "@R.X.a@" | "@P.X.b@" a:b "@R.X.a@";' -e 'save stack f.fst' -stop > /dev/null && printf 'read-result f.fst\nlookdown a\nlookup b\nobey-flags\nlookdown a\nlookup b\n' > t.txt && @dovric@ -q t.txt
--- stdout
>>> SCRIPT: read-result f.fst
Opening 'f.fst'...
1 net read.

>>> SCRIPT: lookdown a
NOTE:  Using RESULT.
a

>>> SCRIPT: lookup b
NOTE:  Using RESULT.
****************

>>> SCRIPT: obey-flags
Obey-flags is OFF.

>>> SCRIPT: lookdown a
NOTE:  Using RESULT.
@P.X.b@b@R.X.a@
@P.X.a@a@R.X.a@

>>> SCRIPT: lookup b
NOTE:  Using RESULT.
@P.X.b@a@R.X.a@

>>> End of script 't.txt'.
### OTHER matches a symbol outside the network's alphabet only (c is in it);
### an OTHER identity arc prints the input symbol.
$ @kelvo@ -q -e 'regex [? - c] d;' -e 'save stack o.fst' -stop > /dev/null && printf 'read-result o.fst\nlookup xd\nlookup zd\nlookup cd\nlookup dd\nlookdown c\n' > t.txt && @dovric@ -q t.txt
--- stdout
>>> SCRIPT: read-result o.fst
Opening 'o.fst'...
1 net read.

>>> SCRIPT: lookup xd
NOTE:  Using RESULT.
xd

>>> SCRIPT: lookup zd
NOTE:  Using RESULT.
zd

>>> SCRIPT: lookup cd
NOTE:  Using RESULT.
****************

>>> SCRIPT: lookup dd
NOTE:  Using RESULT.
dd

>>> SCRIPT: lookdown c
NOTE:  Using RESULT.
****************

>>> End of script 't.txt'.
### The parse tables follow the register's network: after invert-source the
### sides are exchanged; after merge-source the new words are found.
$ @kelvo@ -q -e 'regex {cat}:{chat};' -e 'save stack c.fst' -e 'clear stack' -e 'regex {dog}:{chien};' -e 'save stack d.fst' -stop > /dev/null && printf 'read-source c.fst\nlookup chat\nlookdown cat\ninvert-source\nlookup chat\nlookup cat\nlookdown dog\nmerge-source d.fst\nlookdown dog\n' > t.txt && @dovric@ -q t.txt
--- stdout
>>> SCRIPT: read-source c.fst
Opening 'c.fst'...
1 net read.

>>> SCRIPT: lookup chat
NOTE:  Using SOURCE.
cat

>>> SCRIPT: lookdown cat
NOTE:  Using SOURCE.
chat

>>> SCRIPT: invert-source
SOURCE inverted.

>>> SCRIPT: lookup chat
NOTE:  Using SOURCE.
****************

>>> SCRIPT: lookup cat
NOTE:  Using SOURCE.
chat

>>> SCRIPT: lookdown dog
NOTE:  Using SOURCE.
****************

>>> SCRIPT: merge-source d.fst
Opening 'd.fst'...
1 net read.
860 bytes. 9 states, 9 arcs, 2 paths.

>>> SCRIPT: lookdown dog
NOTE:  Using SOURCE.
chien

>>> End of script 't.txt'.
### compose-result expands SOURCE's OTHER to the rule symbols it lacks: the
### multicharacter +Pl then reads as one symbol in SOURCE, where before it was
### three characters that the one-symbol OTHER could not cover. RESULT reads
### it too.
$ printf 'Multichar_Symbols +Pl\nLEXICON Root\n%%#:0 W ;\nLEXICON W\na B ;\nLEXICON B\n%%+Pl:s E ;\nLEXICON E\n%%#:0 # ;\n' > r.lexc && printf 'compile-source r.lexc\nsave-source r.fst\n' > s.txt && @dovric@ -q s.txt > /dev/null && @kelvo@ -q -e 'regex a ?;' -e 'save stack s.fst' -stop > /dev/null && printf 'read-source s.fst\nlookdown a+Pl\nread-rules r.fst\ncompose-result\nlookdown a+Pl\nlookdown a+Pl\n' > t.txt && @dovric@ -q t.txt 2>/dev/null
--- stdin
s
r
--- stdout
>>> SCRIPT: read-source s.fst
Opening 's.fst'...
1 net read.

>>> SCRIPT: lookdown a+Pl
NOTE:  Using SOURCE.
****************

>>> SCRIPT: read-rules r.fst
Opening 'r.fst'...
1 net read.

>>> SCRIPT: compose-result
2.2 Kb. 3 states, 2 arcs, 1 path.
2.2 Kb. 3 states, 2 arcs, 1 path.

>>> SCRIPT: lookdown a+Pl
Use (s)ource or (r)esult? [r]: NOTE:  Using SOURCE.
a+Pl

>>> SCRIPT: lookdown a+Pl
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
as

>>> End of script 't.txt'.
### A whole session: a lexicon and a rule compiled, composed, looked up both
### ways and checked.
$ printf 'LEXICON Root\ncat N ;\ndog N ;\nfox N ;\nLEXICON N\n%%+Sg:0 # ;\n%%+Pl:^s # ;\n' > a.lexc && printf 'LEXICON Root\n%%#:0 W ;\nLEXICON W\nc W ;\na W ;\nt W ;\nd W ;\no W ;\ng W ;\nf W ;\nx W ;\ns W ;\n%%^:0 W ;\n%%^:e W ;\n%%#:0 # ;\n' > r.lexc && printf 'compile-source r.lexc\nsave-source r.fst\n' > s.txt && @dovric@ -q s.txt > /dev/null && printf 'compile-source a.lexc\nread-rules r.fst\ncompose-result\nlookdown fox+Pl\nlookup dogs\nlookup cates\nlookup cat\nsingles\ncheck-all -\n' > t.txt && @dovric@ -q t.txt
--- stdin




--- stdout
>>> SCRIPT: compile-source a.lexc
opening "a.lexc"
Opening 'a.lexc'...
Root... 3, N... 2
Building lexicon...Minimizing...Done!
SOURCE: 996 bytes. 13 states, 15 arcs, 6 paths.

>>> SCRIPT: read-rules r.fst
Opening 'r.fst'...
1 net read.

>>> SCRIPT: compose-result
1.0 Kb. 13 states, 16 arcs, 9 paths.
1.0 Kb. 13 states, 16 arcs, 9 paths.

>>> SCRIPT: lookdown fox+Pl
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
foxes
foxs

>>> SCRIPT: lookup dogs
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
dog+Pl

>>> SCRIPT: lookup cates
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
cat+Pl

>>> SCRIPT: lookup cat
Use (s)ource or (r)esult? [r]: NOTE:  Using RESULT.
cat+Sg

>>> SCRIPT: singles
(check-all) Singles is ON.

>>> SCRIPT: check-all -
SWITCHES:  singles=ON, duplicates=ON, failures=ON, ambiguities=OFF.
==================================================================
SOURCE: a.lexc
RESULT: a.lexc+r.fst
SWITCHES:  singles=ON, duplicates=ON, failures=ON, ambiguities=OFF.
OBEY-FLAGS: ON
==================================================================
cat+Pl cates
       cats
cat+Sg cat
dog+Pl doges
       dogs
dog+Sg dog
fox+Pl foxes
       foxs
fox+Sg fox

Source word count: 6
Single: 3, Multiple: 3, Failure: 0
Output word count: 9

>>> End of script 't.txt'.
--- stderr
Initial and final word boundaries added.
No epenthesis.
.Done.
Minimizing...Done.
### A word that is not valid UTF-8 cannot be split into symbols: nothing is
### printed for it, not even the asterisks.
$ @kelvo@ -q -e 'regex {cat}:{chat};' -e 'save stack c.fst' -stop > /dev/null && printf 'read-result c.fst\nlookup ch\377t\nlookup chat\n' > t.txt && @dovric@ -q t.txt | tr '\377' '?'
--- stdout
>>> SCRIPT: read-result c.fst
Opening 'c.fst'...
1 net read.

>>> SCRIPT: lookup ch?t
NOTE:  Using RESULT.

>>> SCRIPT: lookup chat
NOTE:  Using RESULT.
cat

>>> End of script 't.txt'.
