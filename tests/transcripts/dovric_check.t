### check-all: the report head, failures padded to the display width (the
### longest upper-side string plus 1, at most 50), shown words with their
### surface forms aligned under one another, a word at least as wide as the
### width on its own line with its forms after 20 blanks, the empty word,
### the summary. With ambiguities ON, a surface form of two lexical forms
### lists both after "-> "; the labels-to-ignore dialogue lists the labels
### on an empty answer and accepts none.
$ @kelvo@ -q -e "regex {cat}|{dog}|{be}|0|{ox}|{abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabc};" -e 'save stack s.fst' -e 'clear stack' -e "regex {cat}:{cats}|{cat}:{kat}|{dog}|{ox}:{oxen}|{ax}:{oxen}|{abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabc}:{vl}|0:{e};" -e 'save stack r.fst' -stop > /dev/null && printf 'read-source s.fst\nread-result r.fst\ncheck-all -\nsingles\nduplicates\ncheck-all -\nambiguities\ncheck-all -\n' > t.txt && @dovric@ -q t.txt
--- stdin


--- stdout
>>> SCRIPT: read-source s.fst
Opening 's.fst'...
1 net read.

>>> SCRIPT: read-result r.fst
Opening 'r.fst'...
1 net read.

>>> SCRIPT: check-all -
SWITCHES:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF.
==================================================================
SOURCE: s.fst
RESULT: r.fst
SWITCHES:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF.
OBEY-FLAGS: ON
==================================================================
be                                                ****************
cat                                               kat
                                                  cats

Source word count: 6
Single: 4, Multiple: 1, Failure: 1
Output word count: 6

>>> SCRIPT: singles
(check-all) Singles is ON.

>>> SCRIPT: duplicates
(check-all) Duplicates is OFF.

>>> SCRIPT: check-all -
SWITCHES:  singles=ON, duplicates=OFF, failures=ON, ambiguities=OFF.
==================================================================
SOURCE: s.fst
RESULT: r.fst
SWITCHES:  singles=ON, duplicates=OFF, failures=ON, ambiguities=OFF.
OBEY-FLAGS: ON
==================================================================
                                                  e
abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabc
                    vl
be                                                ****************
dog                                               dog
ox                                                oxen

Source word count: 6
Single: 4, Multiple: 1, Failure: 1
Output word count: 6

>>> SCRIPT: ambiguities
(check-all) Ambiguities is ON.
Labels to ignore (Regex): (<CR> for list) List of labels:
a b c d e f g h i j k l m n o p q r s t u v w x y z
Labels to ignore (Regex):  WARNING: No labels to ignore

>>> SCRIPT: check-all -
SWITCHES:  singles=ON, duplicates=OFF, failures=ON, ambiguities=ON.
==================================================================
SOURCE: s.fst
RESULT: r.fst
SWITCHES:  singles=ON, duplicates=OFF, failures=ON, ambiguities=ON.
OBEY-FLAGS: ON
==================================================================
                                                  e
abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabc
                    vl
be                                                ****************
dog                                               dog
ox                                                oxen  -> ax
                                                        -> ox

Source word count: 6
Single: 4, Ambiguities: 1, Failure: 1
Output word count: 6

>>> End of script 't.txt'.
### A narrow width; a report file; failures and duplicates OFF print only the
### summary; verbose adds the date to the head.
$ @kelvo@ -q -e "regex {cat}|{dog}|{be};" -e 'save stack s.fst' -e 'clear stack' -e "regex {cat}:{cats}|{cat}:{kat}|{dog};" -e 'save stack r.fst' -stop > /dev/null && printf 'read-source s.fst\nread-result r.fst\ncheck-all report.txt\nfailures\nduplicates\nverbose\ncheck-all -\n' > t.txt && @dovric@ -q t.txt && cat report.txt
--- stdout
>>> SCRIPT: read-source s.fst
Opening 's.fst'...
1 net read.

>>> SCRIPT: read-result r.fst
Opening 'r.fst'...
1 net read.

>>> SCRIPT: check-all report.txt
SWITCHES:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF.

>>> SCRIPT: failures
(check-all) Failures is OFF.

>>> SCRIPT: duplicates
(check-all) Duplicates is OFF.

>>> SCRIPT: verbose
Verbose mode is ON.

>>> SCRIPT: check-all -
SWITCHES:  singles=OFF, duplicates=OFF, failures=OFF, ambiguities=OFF.
==================================================================
Tue Dec 15 11:27:34 2026
SOURCE: s.fst
RESULT: r.fst
SWITCHES:  singles=OFF, duplicates=OFF, failures=OFF, ambiguities=OFF.
OBEY-FLAGS: ON
==================================================================
0
Source word count: 3
Single: 1, Multiple: 1, Failure: 1
Output word count: 3

>>> End of script 't.txt'.
==================================================================
SOURCE: s.fst
RESULT: r.fst
SWITCHES:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF.
OBEY-FLAGS: ON
==================================================================
be  ****************
cat kat
    cats

Source word count: 3
Single: 1, Multiple: 1, Failure: 1
Output word count: 3
### A cyclic SOURCE: each path is followed until it would re-enter a state on
### it, and the count says the language is infinite. Here the estimate of the
### longest string is 4, but the simple path ecfgh has 5 symbols: it is
### printed whole, on its own line.
$ @kelvo@ -q -e 'regex a [b c]* [f g h | b d] | e [c b]* [d | c f g h];' -e 'save stack c.fst' -stop > /dev/null && printf 'read-source c.fst\nsource-to-result\nsingles\ncheck-all -\n' > t.txt && @dovric@ -q t.txt
--- stdout
>>> SCRIPT: read-source c.fst
Opening 'c.fst'...
1 net read.

>>> SCRIPT: source-to-result
Done.

>>> SCRIPT: singles
(check-all) Singles is ON.

>>> SCRIPT: check-all -
SWITCHES:  singles=ON, duplicates=ON, failures=ON, ambiguities=OFF.
==================================================================
SOURCE: c.fst
RESULT: c.fst
SWITCHES:  singles=ON, duplicates=ON, failures=ON, ambiguities=OFF.
OBEY-FLAGS: ON
==================================================================
abd  abd
afgh afgh
ecfgh
                    ecfgh
ed   ed

Source word count: 4  (actually, infinite)
Single: 4, Multiple: 0, Failure: 0
Output word count: 4

>>> End of script 't.txt'.
### Flag diacritics: obeyed, a path whose flags conflict gives no word and the
### flags are not part of the words; not obeyed, they are printed and looked
### up like other symbols.
$ @kelvo@ -q -e 'regex "@P.X.a@" a "@R.X.a@" | "@P.X.b@" b "@R.X.a@";' -e 'save stack f.fst' -stop > /dev/null && printf 'read-source f.fst\nsource-to-result\nsingles\ncheck-all -\nobey-flags\ncheck-all -\n' > t.txt && @dovric@ -q t.txt
--- stdout
>>> SCRIPT: read-source f.fst
Opening 'f.fst'...
1 net read.

>>> SCRIPT: source-to-result
Done.

>>> SCRIPT: singles
(check-all) Singles is ON.

>>> SCRIPT: check-all -
SWITCHES:  singles=ON, duplicates=ON, failures=ON, ambiguities=OFF.
==================================================================
SOURCE: f.fst
RESULT: f.fst
SWITCHES:  singles=ON, duplicates=ON, failures=ON, ambiguities=OFF.
OBEY-FLAGS: ON
==================================================================
a a

Source word count: 1
Single: 1, Multiple: 0, Failure: 0
Output word count: 1

>>> SCRIPT: obey-flags
Obey-flags is OFF.

>>> SCRIPT: check-all -
SWITCHES:  singles=ON, duplicates=ON, failures=ON, ambiguities=OFF.
==================================================================
SOURCE: f.fst
RESULT: f.fst
SWITCHES:  singles=ON, duplicates=ON, failures=ON, ambiguities=OFF.
OBEY-FLAGS: OFF
==================================================================
@P.X.a@a@R.X.a@ @P.X.a@a@R.X.a@
@P.X.b@b@R.X.a@ @P.X.b@b@R.X.a@

Source word count: 2
Single: 2, Multiple: 0, Failure: 0
Output word count: 2

>>> End of script 't.txt'.
### Without RESULT check-all needs both registers and fails (the script stops,
### status 1); with both, an empty answer to the file ask cancels the report
### after the switch line, and the cancelled ask ends the script.
$ @kelvo@ -q -e 'regex a;' -e 'save stack a.fst' -stop > /dev/null && printf 'read-source a.fst\ncheck-all -\n' > t.txt && printf 'read-source a.fst\nsource-to-result\ncheck-all\nstatus\n' > u.txt && @dovric@ -q t.txt; echo "status $?"; @dovric@ -q u.txt
--- stdin

--- stdout
>>> SCRIPT: read-source a.fst
Opening 'a.fst'...
1 net read.

>>> SCRIPT: check-all -
Need SOURCE and RESULT for that command.

Stopping the script because of an error
>>> SCRIPT:  EXITING DUE TO ERROR.
status 1
>>> SCRIPT: read-source a.fst
Opening 'a.fst'...
1 net read.

>>> SCRIPT: source-to-result
Done.

>>> SCRIPT: check-all
SWITCHES:  singles=OFF, duplicates=ON, failures=ON, ambiguities=OFF.
Output file (- = stdout) [cancel]: Cancelled.

>>> SCRIPT:  EXITING DUE TO ERROR.
--- status 1
### Words given to the labels-to-ignore ask are refused one by one.
$ @kelvo@ -q -e 'regex a;' -e 'save stack a.fst' -stop > /dev/null && printf 'quit-on-fail\nread-result a.fst\nambiguities\n' > t.txt && @dovric@ -q t.txt
--- stdin
x, y
--- stdout
>>> SCRIPT: quit-on-fail
Quit-on-fail is OFF.

>>> SCRIPT: read-result a.fst
Opening 'a.fst'...
1 net read.

>>> SCRIPT: ambiguities
(check-all) Ambiguities is ON.
Labels to ignore (Regex): (<CR> for list) x, y
WARNING: No labels to ignore

>>> End of script 't.txt'.
--- stderr

*** ERROR: SetIgnoreLabels: Invalid REGEX value ***

*** ERROR: SetIgnoreLabels: Invalid REGEX value ***
