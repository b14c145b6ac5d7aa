### The deterministic tokenizer. The tokenizers map the input (lower)
### side to the output (upper) side; "\n":" " turns a blank into the
### token boundary, [? - ...] copies every other character.
### One token a line, each written when its boundary is reached.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && @tokenize@ -q t.fst
--- stdin
a b
--- stdout
a
b
### A character outside the input alphabet (z, é) is taken by the OTHER
### arc and written as itself.
$ @lookup_fixture@ t.fst '[ a | "\n":" " | [? - a - " "] ]*' && @tokenize@ -q t.fst
--- stdin (no newline)
az é
--- stdout (no newline)
az
é
### A symbol that no path can take: the pending output and the symbol,
### then FAIL_TOKEN, counted in the statistics; tokenizing starts again.
$ @lookup_fixture@ t.fst '[ a b | "\n":" " | [? - a - " "] ]*' && @tokenize@ t.fst 2>err; s=$?; grep failure err >&2; exit $s
--- stdin (no newline)
ac ab cab ac
--- stdout (no newline)
acFAIL_TOKEN
ab
cab
acFAIL_TOKEN
--- stderr
2 failures
### A symbol that no path can take with no pending output: the run ends,
### what was written stays, and the status is 1.
$ @lookup_fixture@ t.fst '[ a b "\n":" " | [? - a - " "] ]*' && @tokenize@ -q t.fst
--- stdin (no newline)
ab  ab
--- stdout
ab
--- stderr
*** Unexpected termination. No configuration available.
--- status 1
### Alternatives beyond the nondet limit: the context of the first one
### between the framing messages, status 1, standard output untouched.
$ @lookup_fixture@ t.fst '[ "X":a b | "Y":a c | "\n":" " | [? - a - " "] ]*' && @tokenize@ -q -d 0 t.fst
--- stdin (no newline)
zz ab
--- stdout
zz
--- stderr

*** Tokenize Error: nondet_limit = 1 reached. Increase it or check the fst.

*** Tokenize Error. START Context information (starting on a new line):
X
*** Tokenize Error. END Context information (see "START Context information"  above).
--- status 1
### Within the limit the alternatives settle on the path that goes on.
$ @lookup_fixture@ t.fst '[ "X":a b | "Y":a c | "\n":" " | [? - a - " "] ]*' && @tokenize@ -q t.fst
--- stdin (no newline)
ab ac
--- stdout (no newline)
Xb
Yc
### Several final configurations at the end: the warning, and the first
### one's output only.
$ @lookup_fixture@ t.fst '[ "X":a | "Y":a | "\n":" " | [? - a - " "] ]*' && @tokenize@ -q t.fst
--- stdin (no newline)
za
--- stdout (no newline)
zX
--- stderr
*** This tokenizer is not deterministic. There are alternative outputs.
*** Only one is produced.
### At the end of the input only the path that ends there is written: a
### path that dies there after writing the boundary leaves nothing. Each
### line: the default, -f and -n on one input.
$ @lookup_fixture@ t.fst '[[b @-> {aX} || _ %.] .o. [%. @-> X]].i' && for i in b b.b; do printf '%s' "$i" > in; for m in '' -f -n; do @tokenize@ -q -tok X $m t.fst < in; printf ' '; done; echo; done
--- stdout
b b b 
aXXb aXXb aXXb 
### Empty input: nothing written, 0 characters and 0 failures.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && @tokenize@ t.fst 2>err; s=$?; grep -e processed -e failure err >&2; exit $s
--- stderr
0 input characters processed.
0 failures
### A tokenizer without OTHER on its input side is refused before
### anything is written, status 1, with vectors and with -f.
$ @lookup_fixture@ t.fst '[ a | "\n":" " ]*' && printf 'a a' > in && for m in '' -f; do @tokenize@ -q $m t.fst < in; echo "status $?"; done
--- stdout
status 1
status 1
--- stderr
*** Tokenize Stop. The fst does not contain the OTHER symbol.
*** Tokenize Stop. The fst does not contain the OTHER symbol.
### A state with 54 arcs is vectorized; -f walks the arc lists. Both give
### the same bytes ("." gets a boundary inserted after it).
$ @lookup_fixture@ t.fst '[ [a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z] | "\n":" " | "." "\n":0 | [? - [a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z] - " " - "."] ]*' && printf 'Hello big World. Zz 12 yes.' > in && @tokenize@ -q t.fst < in > vectors && @tokenize@ -q -f t.fst < in > lists && cmp vectors lists && cat vectors
--- stdout
Hello
big
World.

Zz
12
yes.
### A reduced label set goes through its match table: the same bytes as
### the tokenizer unreduced.
$ @lookup_fixture@ r.fst '@reduce:[ a | b | "\n":" " | [? - a - b - " "] ]*' && @lookup_fixture@ u.fst '[ a | b | "\n":" " | [? - a - b - " "] ]*' && printf 'ab ba xa' > in && @tokenize@ -q r.fst < in > reduced && @tokenize@ -q u.fst < in > full && cmp reduced full && cat full
--- stdout (no newline)
ab
ba
xa
### -utf8: multibyte characters are single symbols.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && @tokenize@ -q -utf8 t.fst
--- stdin (no newline)
žluť kůň
--- stdout (no newline)
žluť
kůň
### A byte that cannot start a UTF-8 character ends the input: what was
### due is written, status 1.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && printf 'ab c\377d' | @tokenize@ -q -utf8 t.fst
--- stdout (no newline)
ab
c
--- stderr

*** ERROR: Cannot parse a symbol starting with 0xFF in UTF8-mode. ***
--- status 1
### Zero bytes in the text are skipped, the text behind them is read, and
### their count is reported at the end, by each form.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && for m in '' -f -n; do printf 'a\000b c\000\000' | @tokenize@ -q $m t.fst; echo; done
--- stdout
ab
c
ab
c
ab
c
--- stderr
*** Tokenize Warning: 3 zero bytes (NUL) of the input skipped.
*** Tokenize Warning: 3 zero bytes (NUL) of the input skipped.
*** Tokenize Warning: 3 zero bytes (NUL) of the input skipped.
### Flag diacritics are obeyed: "ad" sets C to one and then requires two.
$ @lookup_fixture@ t.fst '[ [ "@P.C.one@" a | "@P.C.two@" b ] [ "@R.C.one@" c | "@R.C.two@" d ] | "\n":" " | [? - a - b - c - d - " "] ]*' && @tokenize@ -q t.fst
--- stdin (no newline)
ac bd ad x
--- stdout (no newline)
ac
bd
adFAIL_TOKEN
x
### ISO-8859-1 is the start encoding: é (two UTF-8 bytes) is two symbols.
$ @lookup_fixture@ t.fst '[ [? - " "] | "|":" " ]*' && @tokenize@ -q -tok '|' t.fst | od -An -c
--- stdin (no newline)
é é
--- stdout
 303 251   | 303 251
### Control characters of the text are copied as they are, not escaped.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && printf 'a\007b\001 c' | @tokenize@ -q t.fst | od -An -c
--- stdout
   a  \a   b 001  \n   c
### Bytes 0x80 to 0x9F of ISO-8859-1 text (read as Windows-1252
### characters) are written back as the same bytes, the five that
### Windows-1252 leaves undefined too.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && printf '\200\210\227 \201\235\237' | @tokenize@ -q t.fst | od -An -tx1
--- stdout
 80 88 97 0a 81 9d 9f
### A token longer than the limit (-m, in input characters) stops the run
### with status 1; what was written before it stays. A token of the limit
### is written. The default form, then -f, then -n, which writes each
### character as soon as its path is single: there the long token's
### characters up to the limit are out before the run stops.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && for m in '' -f -n; do printf 'ab abcd abcde' | @tokenize@ -q -m 4 $m t.fst; echo " status $?"; done
--- stdout
ab
abcd
 status 1
ab
abcd
 status 1
ab
abcd
abcd status 1
--- stderr

*** Tokenize Error: a token of more than 4 input characters (see -m); the rest of the input is not read.

*** Tokenize Error: a token of more than 4 input characters (see -m); the rest of the input is not read.

*** Tokenize Error: a token of more than 4 input characters (see -m); the rest of the input is not read.
### In -utf8 the limit and the statistics count characters, not bytes,
### in every form.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && for m in '' -f -n; do printf '\304\205\304\231 \304\205\304\231\304\207\305\274 \304\205\304\231\304\207\305\274\305\272' | @tokenize@ -q -utf8 -m 4 $m t.fst; echo " status $?"; printf '\304\205\304\231 \304\205\304\231\304\207\305\274\n' | @tokenize@ -utf8 $m t.fst 2>&1 >/dev/null | grep processed; done
--- stdout
ąę
ąęćż
 status 1
8 input characters processed.
ąę
ąęćż
 status 1
8 input characters processed.
ąę
ąęćż
ąęćż status 1
8 input characters processed.
--- stderr

*** Tokenize Error: a token of more than 4 input characters (see -m); the rest of the input is not read.

*** Tokenize Error: a token of more than 4 input characters (see -m); the rest of the input is not read.

*** Tokenize Error: a token of more than 4 input characters (see -m); the rest of the input is not read.
### The limit counts the symbols since the output was last written, also
### while alternatives are pending ("X":a b | "Y":a c), and in -n a
### lattice that nothing can end before the input does.
$ @lookup_fixture@ t.fst '[ "X":a b | "Y":a c | "\n":" " | [? - a - " "] ]*' && printf 'zz ab ac abab' | @tokenize@ -q -m 3 t.fst; echo " status $?"; @lookup_fixture@ d.fst '[ [? - " " - "."] | "\n":" " ]* "."' && printf 'ab cd ef.' | @tokenize@ -q -m 9 -n d.fst; echo " status $?"; printf 'ab cd ef.' | @tokenize@ -q -m 7 -n d.fst; echo " status $?"
--- stdout
zz
Xb
Yc
 status 1
ab
cd
ef. status 0
 status 1
--- stderr

*** Tokenize Error: a token of more than 3 input characters (see -m); the rest of the input is not read.

*** Tokenize Error: a token of more than 7 input characters (see -m); the rest of the input is not read.
### A token of three million characters, the limit raised to it, comes
### out whole, by the default form and -f.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && head -c 3000000 /dev/zero | tr '\0' a > in && printf ' b' >> in && @tokenize@ -q -m 3000000 t.fst < in > out && @tokenize@ -q -f -m 3000000 t.fst < in | cmp - out && tr ' ' '\n' < in | cmp - out && wc -c < out
--- stdout
3000002
