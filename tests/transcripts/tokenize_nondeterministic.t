### tokenize -n: the nondeterministic tokenizer and its output lattice.
### An unambiguous text gives the bytes of the deterministic tokenizer,
### with vectorized states and with arc lists (-f).
$ @lookup_fixture@ t.fst '[ [a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z] | "\n":" " | "." "\n":0 | [? - [a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z] - " " - "."] ]*' && printf 'Hello big World. Zz 12 yes.' > in && @tokenize@ -q t.fst < in > det && @tokenize@ -q -n t.fst < in > vectors && @tokenize@ -q -f -n t.fst < in > lists && cmp det vectors && cmp det lists && cat det
--- stdout
Hello
big
World.

Zz
12
yes.
### Two outputs for one stretch: "[" first "|" second "]", in the order
### of the tokenizer's arcs where they branch (Y:a before X:a here); a
### stretch of one path is written as it is.
$ @lookup_fixture@ t.fst '[ "X":a "Z":b | "Y":a "W":b | "\n":" " | [? - a - " "] ]*' && @tokenize@ -q -n t.fst
--- stdin (no newline)
zab ab q
--- stdout (no newline)
z[YW|XZ]
[YW|XZ]
q
### Branches that share a tail are joined where they meet.
$ @lookup_fixture@ t.fst '[ "X":a b | "Y":a b | "\n":" " | [? - a - " "] ]*' && @tokenize@ -q -n t.fst
--- stdin (no newline)
zab
--- stdout (no newline)
z[Y|X]b
### Refusals before any input is read, status 1: flag diacritics, and a
### tokenizer without OTHER.
$ @lookup_fixture@ t.fst '[ "@P.C.one@" a | "\n":" " | [? - a - " "] ]*' && @tokenize@ -q -n t.fst
--- stdin
a
--- stderr
*** Tokenize Stop: the fst has flag_diacritics; their handling
is not yet implemented for " -n" (the non-deterministic variant).
--- status 1
$ @lookup_fixture@ t.fst '[ a | "\n":" " ]*' && @tokenize@ -q -n t.fst
--- stdin
a
--- stderr
 Stop. The fst does not contain the OTHER symbol.
--- status 1
### Input that no path can take ends the run; what was written stays.
$ @lookup_fixture@ t.fst '[ a b "\n":" " | [? - a - " "] ]*' && @tokenize@ -q -n t.fst
--- stdin (no newline)
ab ab  ab
--- stdout
ab
ab
--- stderr
delete_output_state: Lost all states.
*** Unexpected termination. No configuration available.
--- status 1
### A tokenizer whose final state is reached only by reading "." has no
### state that could end the output without reading: the whole text of
### a million symbols is one lattice, written at the end, the same bytes
### as the deterministic tokenizer's (and as tr's).
$ @lookup_fixture@ t.fst '[ [? - " " - "."] | "\n":" " ]* "."' && (yes 'ab cd' | head -c 999999 | tr '\n' ' '; printf '.') > in && @tokenize@ -q -n t.fst < in > lattice && @tokenize@ -q t.fst < in > det && cmp lattice det && tr -s ' ' '\n' < in | cmp - det && wc -l < det
--- stdout
333333
### Paths that die beside the one that goes on: what the surviving path
### wrote since they branched off stays, also where the surviving final
### state reaches, without reading, a state that is not final. Each line:
### the default, -f and -n on one input.
$ @lookup_fixture@ t.fst '[[[a|c]+ @-> {cc} || _ X] .o. [%. @-> X] .o. [c @-> {cc} || _ X]].i' && for i in ac cac zcac b.ac; do printf '%s' "$i" > in; for m in '' -f -n; do @tokenize@ -q -tok X $m t.fst < in; printf ' '; done; echo; done
--- stdout
ac ac ac 
cac cac cac 
zcac zcac zcac 
bXac bXac bXac 
### Two paths that write the same X, one of them through a state that a
### move reading nothing leaves again: the lattice stays free of cycles
### (joining such branches would make one) and is written in the order
### of its paths, not the order its states were made.
$ @lookup_fixture@ t.fst '[[0:X X:0] | [a:b] | [a:b a] | [? - a - b] ]*' && printf 'X.' | @tokenize@ -q -tok X -n t.fst
--- stdout (no newline)
[X|X].
### Statistics: the symbols read and no failures.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && @tokenize@ -n t.fst 2>err; s=$?; grep -e processed -e failure err >&2; exit $s
--- stdin (no newline)
ab cd
--- stdout (no newline)
ab
cd
--- stderr
5 input characters processed.
0 failures
