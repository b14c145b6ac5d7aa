### install-lexicon narrows the conflict reports to what a word of the
### lexicon meets and shows the words; with a lexicon no word of which
### meets the conflict nothing is reported. Only one lexicon is installed.
$ printf 'read regex {cad} | {bad} ;\nsave stack lex\nclear stack\nread regex {cab} | {dab} ;\nsave stack other\nquit\n' | @kelvo@ > /dev/null; printf 'Alphabet a b c d a:b a:c ; Rules "r1" a:b <= c _ ; "r2" a:c <= _ d ;' > g; @pellar@ -q
--- stdin
install-lexicon lex
read-grammar g
compile
install-lexicon other
redo
uninstall-lexicon
uninstall-lexicon
--- stdout
pellar> 672 bytes. 4 states, 4 arcs, 2 paths.
pellar> opening "g"
reading from "g"...
Alphabet... Rules...
  "r1" "r2"
pellar> Compiling "g"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
*** Warning: Unresolved <= conflict with respect to 'a:b' vs. 'a:c'
    between "r1"
        and "r2"

 **** Conflicting pair(s) of contexts: 
  c _  ;
   _ d ;
 *** Sample string affected by the conflict: cad

    a:b <=
 "r2"
    a:c <=
Done.
pellar> 672 bytes. 4 states, 4 arcs, 2 paths.
pellar> reading from "g"...
Alphabet... Rules...
  "r1" "r2"
Compiling "g"
Expanding... Analyzing...Compiling rule components:
  "r1" "r2"

Compiling rules:
 "r1"
    a:b <=
 "r2"
    a:c <=
Done.
pellar> pellar> No lexicon has been installed.
Bye!
--- status 1
