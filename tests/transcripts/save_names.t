### A save to a name as long as the file system allows (255 bytes here)
### works in every program's save command: the temporary beside the
### target is named to fit, and none is left.
$ mkdir s && cd s && N=$(printf '%0255d' 0) && printf 'regex a|b;\nsave stack %s\n' $N | @kelvo@ -q; echo "kelvo: status $?"; ls -A; rm $N; printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'compile-source a.lexc\nsave-source %s\n' $N > d && @dovric@ -q d > /dev/null; echo "dovric: status $?"; ls -A; rm $N; printf 'Alphabet a b c a:b ;\nRules\n"r1" a:b <=> _ c ;\n' > p.txt && printf 'read-grammar p.txt\ncompile\nsave-binary %s\n' $N | @pellar@ -q > /dev/null; echo "pellar: status $?"; ls -A
--- stdout
kelvo: status 0
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000
dovric: status 0
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000
a.lexc
d
pellar: status 0
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000
a.lexc
d
p.txt
### A script's line is read whole, however long: a file name of 1,200
### characters opens and saves that file in dovric and pellar, not a name
### cut at some length.
$ mkdir l && cd l && P=$(printf './%.0s' $(seq 600)) && printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'compile-source %sa.lexc\nsave-source %sout\n' $P $P | @dovric@ -q > /dev/null; echo "dovric: status $?"; ls -A; printf 'Alphabet a b c a:b ;\nRules\n"r1" a:b <=> _ c ;\n' > p.txt && printf 'read-grammar %sp.txt\ncompile\nsave-binary %srules\n' $P $P | @pellar@ -q > /dev/null; echo "pellar: status $?"; ls -A
--- stdout
dovric: status 0
a.lexc
out
pellar: status 0
a.lexc
out
p.txt
rules
