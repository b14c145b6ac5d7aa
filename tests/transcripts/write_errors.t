### Output that cannot be written is a failure, never a success: each
### program writes to /dev/full (a device that is always full) and ends
### with a message on standard error and status 1. A program that finds its
### output lost stops reading its input (what is left of a large input
### stays unread).
### lookup: the results of every algorithm and of a pre-tagged line.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 | {dog}] ;' && printf 'cat\ndog\nx\ncat\tN\tS\n' > w && for a in 1 2 3 4; do @lookup@ -q -a $a n.fst < w > /dev/full; echo "-a $a: status $?"; done
--- stdout
-a 1: status 1
-a 2: status 1
-a 3: status 1
-a 4: status 1
--- stderr
*** Write error on 'standard output': No space left on device.
*** Write error on 'standard output': No space left on device.
*** Write error on 'standard output': No space left on device.
*** Write error on 'standard output': No space left on device.
### lookup -d flushes every word: the first flush loses the text, and its
### cause is gone by the end.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 | {dog}] ;' && printf 'cat\ndog\n' | @lookup@ -q -d n.fst > /dev/full
--- stderr
*** Write error on 'standard output'.
--- status 1
### lookup: the first block that cannot be written ends the reading.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 | {dog}] ;' && yes cat | head -n 300000 > big && { @lookup@ -q n.fst > /dev/full; echo "status $?"; test "$(wc -c)" -gt 1000000 && echo "the rest of the input is left unread"; } < big
--- stdout
status 1
the rest of the input is left unread
--- stderr
*** Write error on 'standard output': No space left on device.
### lookup: a script's temporary files that cannot be written (no file may
### grow under a file size limit of 0) are an error, not read back short.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 | {dog}] ;' && printf 'n n.fst\n\nn\n' > s.script && (trap '' XFSZ; ulimit -f 0; @lookup@ -q -f s.script < /dev/null > /dev/null; echo "status $?") 2>&1 | cat
--- stdout
ERROR in 'LOOKUP' at script line 2 :
temporary files could not be written: File too large
status 1
### tokenize: the deterministic (with and without vectors) and the
### nondeterministic algorithm, and unbuffered output.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && for o in '' -f -n -e; do printf 'a b c\n' | @tokenize@ -q $o t.fst > /dev/full; echo "'$o': status $?"; done
--- stdout
'': status 1
'-f': status 1
'-n': status 1
'-e': status 1
--- stderr
*** Write error on 'standard output': No space left on device.
*** Write error on 'standard output': No space left on device.
*** Write error on 'standard output': No space left on device.
*** Write error on 'standard output': No space left on device.
### tokenize: the first block that cannot be written ends the reading.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && yes 'a b c' | head -n 200000 > big && for o in '' -n; do { @tokenize@ -q $o t.fst > /dev/full; echo "'$o': status $?"; test "$(wc -c)" -gt 600000 && echo "the rest of the input is left unread"; } < big; done
--- stdout
'': status 1
the rest of the input is left unread
'-n': status 1
the rest of the input is left unread
--- stderr
*** Write error on 'standard output': No space left on device.
*** Write error on 'standard output': No space left on device.
### The lookup library's writers return the loss to their caller (its C
### client names the writer that returned -1 and stops): depth-first,
### breadth-first, word-to-number, compose-apply, the depth-first search
### itself and pre-tagged lines.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 | {dog}] ;' && yes cat | head -n 100000 > big && for a in 1 2 3 4 6; do @probinw_client@ @probinw@ '' 1 $a n.fst < big > /dev/full; echo "status $?"; done 2>&1 | grep -v '^words' && yes 'cat	N	S' | head -n 100000 | @probinw_client@ @probinw@ '' 1 1 n.fst > /dev/full
--- stdout
probinw_client: lookup_input_and_write_result_quarrin: the output is lost
status 1
probinw_client: lookup_input_and_write_result_oskrin: the output is lost
status 1
probinw_client: lookup_input_and_write_result_word_to_number: the output is lost
status 1
probinw_client: lookup_input_and_write_result_compose_apply: the output is lost
status 1
probinw_client: apply_id_seq_to_nv_simple: the output is lost
status 1
--- stderr
probinw_client: write_tagged_line: the output is lost
--- status 1
### A small output is lost only when the client flushes it at the end.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 | {dog}] ;' && printf 'cat\ndog\n' | @probinw_client@ @probinw@ '' 1 1 n.fst > /dev/full
--- stderr
probinw_client: standard output: write error
--- status 1
### dovric: save-props and check-all into a file that cannot be written:
### the message, the script stops (status 1) and the next command is not run.
$ printf 'LEXICON Root\ncat # ;\ndog # ;\n' > a.lexc && printf 'NAME: "x"\n' > p.txt && printf 'compile-source a.lexc\nreset-props p.txt\nsave-props /dev/full\nstatus\n' > s1 && printf 'compile-source a.lexc\nsource-to-result\ncheck-all /dev/full\nstatus\n' > s2 && for s in s1 s2; do @dovric@ -q $s > out; echo "$s: status $?"; tail -n 2 out; done
--- stdout
s1: status 1
Stopping the script because of an error
>>> SCRIPT:  EXITING DUE TO ERROR.
s2: status 1
Stopping the script because of an error
>>> SCRIPT:  EXITING DUE TO ERROR.
--- stderr
Write error on '/dev/full': No space left on device.
Write error on '/dev/full': No space left on device.
### dovric: standard output that cannot be written, from a script, from
### commands read from standard input and from the options' help.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'compile-source a.lexc\nsave-props -\nstatus\n' > s && @dovric@ -q s > /dev/full; echo "script: status $?"; @dovric@ -q < s > /dev/full; echo "input: status $?"; @dovric@ -help > /dev/full; echo "help: status $?"
--- stdout
script: status 1
input: status 1
help: status 1
--- stderr
Write error on 'standard output': No space left on device.
Write error on 'standard output': No space left on device.
Write error on 'standard output': No space left on device.
### dovric: a script recorded into a file that cannot be written fails at
### end-script.
$ @dovric@ -q > /dev/null
--- stdin
begin-script /dev/full
status
end-script
--- status 1
--- stderr
Write error on '/dev/full': No space left on device.
### pellar: lex-test-file, pair-test-file and save-tabular into a file
### that cannot be written: the message, the command after it (list-rules)
### is not run, status 1.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n' > p.txt && printf 'a c d\nb c d\n' > in.txt && for c in 'lex-test-file in.txt' 'pair-test-file in.txt' 'save-tabular'; do printf 'read-grammar p.txt\ncompile\n%s /dev/full\nlist-rules\n' "$c" | @pellar@ -q > out 2>err; echo "$c: status $?"; grep '"r1" [0-9]' out; grep Write err; done
--- stdout
lex-test-file in.txt: status 1
Write error on '/dev/full': No space left on device.
pair-test-file in.txt: status 1
Write error on '/dev/full': No space left on device.
save-tabular: status 1
Write error on '/dev/full': No space left on device.
### pellar: standard output that cannot be written, with save-tabular to
### standard output, with a compilation, and from the options' help.
$ printf 'Alphabet a b c d a:b ;\nRules\n"r1" a:b <=> _ c ;\n' > p.txt && printf 'read-grammar p.txt\ncompile\nsave-tabular -\nlist-rules\n' | @pellar@ -q > /dev/full; echo "save-tabular: status $?"; printf 'read-grammar p.txt\ncompile\n' | @pellar@ -q > /dev/full; echo "compile: status $?"; @pellar@ -help > /dev/full; echo "help: status $?"
--- stdout
save-tabular: status 1
compile: status 1
help: status 1
--- stderr
Write error on 'standard output': No space left on device.
Write error on 'standard output': No space left on device.
Write error on 'standard output': No space left on device.
### dovric and pellar whose standard output is a pipe that its reader
### closed early: the write error with its cause, the batch stops there
### (the save at its end is not made) and the status is 1.
$ printf 'LEXICON Root\ncat # ;\n' > a.lexc && { echo 'compile-source a.lexc'; yes status | head -n 1000; echo 'save-source a.fst'; } > s && { @dovric@ -q s; echo "dovric: status $?" >&2; } | head -n 1; test -e a.fst || echo "a.fst not saved"; printf 'Alphabet a b c a:b ;\nRules\n"r1" a:b <=> _ c ;\n' > p.txt && { printf 'read-grammar p.txt\ncompile\n'; yes help | head -n 3000; echo 'save-binary r.bin'; } > ps && { @pellar@ -q < ps; echo "pellar: status $?" >&2; } | head -n 1; test -e r.bin || echo "r.bin not saved"
--- stdout
>>> SCRIPT: compile-source a.lexc
a.fst not saved
pellar> opening "p.txt"
r.bin not saved
--- stderr
Write error on 'standard output': Broken pipe.
dovric: status 1
Write error on 'standard output': Broken pipe.
pellar: status 1
### lookup and tokenize end quietly when the reader of their standard
### output goes, as a filter in a shell pipeline does.
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 | {dog}] ;' && @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && yes cat | head -n 300000 > big && { @lookup@ -q n.fst < big; echo "lookup: status $?" >&2; } | head -n 1 && { @tokenize@ -q t.fst < big; echo "tokenize: status $?" >&2; } | head -n 1
--- stdout
cat	cat	+Noun
cat
--- stderr
lookup: status 141
tokenize: status 141
### A file that grows past the size limit (SIGXFSZ) is a write error in
### every program: the message with its cause, status 1, and a save
### leaves no temporary file.
$ mkdir d && cd d && printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'compile-source a.lexc\nsave-source a.fst\nstatus\n' > s1 && printf 'compile-source a.lexc\nsource-to-result\nsave-result a.fst\nstatus\n' > s2 && printf 'Alphabet a b c a:b ;\nRules\n"r1" a:b <=> _ c ;\n' > p.txt && printf 'read-grammar p.txt\ncompile\nsave-binary r.bin\nlist-rules\n' > ps && (ulimit -f 0; for s in s1 s2; do @dovric@ -q $s > /dev/null; echo "dovric $s: status $?"; done; @pellar@ -q < ps > /dev/null; echo "pellar: status $?") 2>&1 | grep -a -e status -e ERROR; ls -A
--- stdout
*** ERROR: Write error: File too large. Aborting. ***
dovric s1: status 1
*** ERROR: Write error: File too large. Aborting. ***
dovric s2: status 1
*** ERROR: Write error: File too large. Aborting. ***
pellar: status 1
a.lexc
p.txt
ps
s1
s2
$ @lookup_fixture@ n.fst '[{cat} "+Noun":0 | {dog}] ;' && @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && yes cat | head -n 3000 > w && printf 'regex a|b;\nprint words\n' > k && (ulimit -f 1; @lookup@ -q n.fst < w > o; echo "lookup: status $?"; @tokenize@ -q t.fst < w > o; echo "tokenize: status $?"; yes status | head -n 100 | @dovric@ -q > o; echo "dovric: status $?"; yes help | head -n 100 | @pellar@ -q > o; echo "pellar: status $?")
--- stdout
lookup: status 1
tokenize: status 1
dovric: status 1
pellar: status 1
--- stderr
*** Write error on 'standard output': File too large.
*** Write error on 'standard output': File too large.
Write error on 'standard output': File too large.
Write error on 'standard output': File too large.
### A binary network file that cannot be written: every program names the
### cause the failed write reported, and the script stops with status 1.
$ printf 'regex a|b;\nsave stack /dev/full\necho not reached\n' > k && @kelvo@ -q -f k; echo "kelvo: status $?"; printf 'LEXICON Root\ncat # ;\n' > a.lexc && printf 'compile-source a.lexc\nsave-source /dev/full\nstatus\n' > d && @dovric@ -q d > out; echo "dovric: status $?"; printf 'Alphabet a b c a:b ;\nRules\n"r1" a:b <=> _ c ;\n' > p.txt && printf 'read-grammar p.txt\ncompile\nsave-binary /dev/full\nlist-rules\n' | @pellar@ -q > out; echo "pellar: status $?"
--- stdout
kelvo: status 1
dovric: status 1
pellar: status 1
--- stderr

*** ERROR: Write error: No space left on device. Aborting. ***

*** ERROR: Write error: No space left on device. Aborting. ***

*** ERROR: Write error: No space left on device. Aborting. ***
### Under a file size limit of 0 the cause is another: the save fails
### with it, and the old file stays with no temporary file beside it.
$ echo old > n.fst && (trap '' XFSZ; ulimit -f 0; printf 'regex a|b;\nsave stack n.fst\n' | @kelvo@ -q; echo "status $?") 2>&1 | cat; cat n.fst; ls -A | grep fst
--- stdout

*** ERROR: Write error: File too large. Aborting. ***
status 1
old
n.fst
### An AT&T text file on a full device: the same.
$ printf 'regex a|b;\nwrite att /dev/full /dev/null\n' | @kelvo@ -q; echo "status $?"
--- stdout
status 1
--- stderr

*** ERROR: Error when writing AT&T-format file: No space left on device ***
