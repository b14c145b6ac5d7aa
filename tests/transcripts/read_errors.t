### A read that fails is not the end of the input: every program names the
### input and the cause and ends with status 1. A directory given as a file
### is read with EISDIR.
### dovric: a script, and commands on standard input.
$ mkdir d && @dovric@ -q d; echo "status $?"; @dovric@ -q < d; echo "status $?"
--- stdout
>>> SCRIPT:  EXITING DUE TO ERROR.
status 1
dovric> status 1
--- stderr
Read error on 'd': Is a directory.
Read error on 'standard input': Is a directory.
### pellar: commands on standard input, a rule file and both test files;
### the batch stops at the failed command.
$ mkdir d && @pellar@ -q < d; echo "status $?"; printf 'read-grammar d\n' | @pellar@ -q; echo "status $?"
--- stdout
pellar> Bye!
status 1
pellar> opening "d"
reading from "d"...
Bye!
status 1
--- stderr
Read error on 'standard input': Is a directory.
input in flex scanner failed
Read error on 'd': Is a directory.
$ mkdir d && printf 'Alphabet a b c a:b ;\nRules\n"r1" a:b <=> _ c ;\n' > p.txt && for command in lex-test-file pair-test-file; do printf 'read-grammar p.txt\ncompile\n%s d out.txt\nswitches\n' $command | @pellar@ -q > log; echo "status $? $(wc -c < out.txt)"; grep -e opening -e Bye log; done
--- stdout
status 1 0
pellar> opening "p.txt"
pellar> opening "d"
Bye!
status 1 0
pellar> opening "p.txt"
pellar> opening "d"
Bye!
--- stderr

Read error on 'd': Is a directory.

Read error on 'd': Is a directory.
### kelvo: a script given with -f, and commands on standard input.
$ mkdir d && @kelvo@ -q -f d; echo "status $?"; @kelvo@ -q < d; echo "status $?"
--- stdout
status 1
status 1
--- stderr
*** Read error on 'd': Is a directory.
*** Read error on 'standard input': Is a directory.
### lookup and tokenize: the words on standard input.
$ mkdir d && @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && @lookup@ -q t.fst < d; echo "status $?"; @tokenize@ -q t.fst < d; echo "status $?"
--- stdout
status 1
status 1
--- stderr
lookup: Read error on 'standard input': Is a directory.
*** Read error on 'standard input': Is a directory.
