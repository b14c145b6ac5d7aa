### Lines with a byte that begins no symbol and no UTF-8 character (0xff):
### each is reported as it is met and written as an unknown word, over a
### list and over an analyser whose tags make a parse table. Standard error
### apart from standard output may hold its reports, so the cases show
### both apart (a pipe and the runner's, two files) and as one stream,
### where the reports come before the results still held (a file) or
### before their own line's results (written at once, -d).
$ @lookup_fixture@ cd.fst '{cat} | {dog} ;' && printf 'cat\nca\377\ndog\n\377\ndo\377g\n' | @lookup@ -q -a 1 cd.fst | cat -v
--- stdout
cat	cat

caM-^?	caM-^?	+?

dog	dog

M-^?	M-^?	+?

doM-^?g	doM-^?g	+?

--- stderr

*** ERROR: Cannot parse a symbol starting with 0xFF in UTF8-mode. ***

*** ERROR: Cannot parse a symbol starting with 0xFF in UTF8-mode. ***

*** ERROR: Cannot parse a symbol starting with 0xFF in UTF8-mode. ***
$ @lookup_fixture@ cd.fst '{cat} | {dog} ;' && printf 'cat\nca\377\ndog\n\377\ndo\377g\n' | @lookup@ -q -d -a 1 cd.fst 2>&1 | cat -v
--- stdout
cat	cat


*** ERROR: Cannot parse a symbol starting with 0xFF in UTF8-mode. ***
caM-^?	caM-^?	+?

dog	dog


*** ERROR: Cannot parse a symbol starting with 0xFF in UTF8-mode. ***
M-^?	M-^?	+?


*** ERROR: Cannot parse a symbol starting with 0xFF in UTF8-mode. ***
doM-^?g	doM-^?g	+?

$ @lookup_fixture@ an.fst '[{cat} | {dog}] "+N":0 | {do} "+V":0 ;' && printf 'cat\nca\377\ndog\n\377\n' | @lookup@ -q -a 1 an.fst > out 2>&1; cat -v out
--- stdout

*** ERROR: Cannot parse a symbol starting with 0xFF in UTF8-mode. ***

*** ERROR: Cannot parse a symbol starting with 0xFF in UTF8-mode. ***
cat	cat	+N

caM-^?	caM-^?	+?

dog	dog	+N

M-^?	M-^?	+?

$ @lookup_fixture@ an.fst '[{cat} | {dog}] "+N":0 | {do} "+V":0 ;' && printf 'cat\nca\377\ndo\n\377\n' | @lookup@ -q -a 1 an.fst > out 2> err; cat -v out; echo ==; cat -v err
--- stdout
cat	cat	+N

caM-^?	caM-^?	+?

do	do	+V

M-^?	M-^?	+?

==

*** ERROR: Cannot parse a symbol starting with 0xFF in UTF8-mode. ***

*** ERROR: Cannot parse a symbol starting with 0xFF in UTF8-mode. ***
