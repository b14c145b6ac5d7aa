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
