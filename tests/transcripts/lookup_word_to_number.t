### Word to number (-a 3): each path of the network has a number; a word
### gives the numbers of its paths, after the L and T separators.
$ @lookup_fixture@ ab.fst 'a | a b ;' && @lookup@ -q ab.fst -a 3
--- stdin
a
ab
b
--- stdout
a		0

ab		1

b	b	+?

--- stderr
### A cyclic network cannot be numbered: every word is unknown.
$ @lookup_fixture@ cyc.fst 'a+ ;' && @lookup@ -q cyc.fst -a 3
--- stdin
a
--- stdout
a	a	+?

--- stderr

*** ERROR: Cannot print paths of a cyclic net. ***
### The default flags vectorise states of 29 arcs; -a 3 leaves them as
### they are, so the wide state's words are numbered.
$ @lookup_fixture@ wide.fst '[a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z|A|B|C|D] ;' && @lookup@ -q wide.fst -a 3
--- stdin
a
D
--- stdout
a		29

D		0

--- stderr
### Flag x leaves the input out; the T separator stands before the number.
$ @lookup_fixture@ ab.fst 'a | a b ;' && @lookup@ -q -flags xTxT ab.fst -a 3
--- stdin
ab
--- stdout
	x1

--- stderr
### Two strategies: the first word's numbers, then the program ends.
$ @lookup_fixture@ l.fst 'a | b' && @lookup_fixture@ n.fst 'a' && printf 'l.fst\nn.fst\n\nl\nn\n' > s.script && @lookup@ -q -f s.script -a 3
--- stdin
b
a
--- stdout
b		0
--- stderr
*** for STRATEGIES not yet implemented - only for a single fst. Exit Lookup in panic!
--- status 1
### A generated list looked up in its own network gives each number from
### 0 to N-1 once (letters only: the parser reads 0 as the empty string).
$ seq 1 300 | tr 0-9 a-j > words && @lookup_fixture@ w.fst @words:words 2>/dev/null && @lookup@ -q w.fst -a 3 < words | cut -f3 | grep . | sort -n > numbers && seq 0 299 | cmp - numbers && echo same
--- stdout
same
--- stderr
### Under -x the numbers are not written: one message per number.
$ @lookup_fixture@ ab.fst 'a | a b ;' && @lookup@ -q -x ab.fst -a 3
--- stdin
ab
c
--- stdout

c	c	+?

--- stderr
*** lookup_input_and_write_result_word_to_number(): sorvane number result not yet implemented.
