### '>' (or '<') with no file name is a syntax error that stops the script;
### nothing goes to the screen instead.
$ @kelvo@ -q
--- stdin
regex a b;
print net >
echo not reached
--- stdout
usage (alias:	net):
	print net  
	print net symbol
	print net         >target-file
--- stderr

*** Warning: Please, check the parameters: 
Command not executed ***

*** Error on line 2 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### 'print words >' names no file: a syntax error that stops the script;
### nothing is printed on the screen.
$ @kelvo@ -q
--- stdin
regex a b;
print words >
echo not reached
--- stdout
usage (alias:	words):
	print words  
	print words name
	print words number
	print words name number           >target-file
--- stderr

*** Warning: Please, check the parameters: 
Command not executed ***

*** Error on line 2 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### 'write text >' names no file: a syntax error that stops the script;
### nothing is printed on the screen.
$ @kelvo@ -q
--- stdin
regex a b;
write text >
echo not reached
--- stdout
usage (alias:	wt):
	write text >target-file
--- stderr

*** Warning: Please, check the parameters: 
Command not executed ***

*** Error on line 2 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### 'apply up <' names no file: a syntax error that stops the script;
### nothing is printed on the screen.
$ @kelvo@ -q
--- stdin
regex a b;
apply up <
echo not reached
--- stdout
usage (alias:	up):
	apply up  
	apply up line
	apply up < source-file
--- stderr

*** Warning: Please, check the parameters: 
Command not executed ***

*** Error on line 2 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### An output file is not emptied by a command that fails before it writes:
### its input cannot be opened.
$ echo kept > out.txt; printf 'regex a;\napply up < missing.txt out.txt\n' | @kelvo@ -q; echo "status $?"; cat out.txt
--- stdout
status 1
kept
--- stderr

*** ERROR: Input file 'missing.txt' cannot be opened. ***
--- status 0
### Nor by a command line that does not parse.
$ echo kept > a; printf 'regex a;\nprint words > a b\n' | @kelvo@ -q; echo "status $?"; cat a b
--- stdout
usage (alias:	words):
	print words  
	print words name
	print words number
	print words name number           >target-file
status 1
kept
--- stderr

*** Warning: Please, check the parameters: b
Command not executed ***

*** Error on line 2 in the script
*** Aborting the script because quit-on-fail is ON.
cat: b: No such file or directory
--- status 1
### A command line that parses writes its file.
$ echo old > a; printf 'regex a | b;\nprint words > a\n' | @kelvo@ -q; echo "status $?"; cat a
--- stdout
status 0
b
a
--- status 0
### A command that has nothing to write leaves its output file as it was
### (none is created): the file is opened only once the command has what it
### writes.
$ echo kept > f; @kelvo@ -q; echo "status $?"; cat f; test -e g || echo "no g"
--- stdin
set quit-on-fail OFF
print words > f
print random-words > f
print upper-words > f
print size > f
print net > f
print sigma > f
print sigma-word-tally > g
write properties > f
write prolog > f
write text > f
write spaced-text > f
regex a*;
write text > f
--- stdout
status 0
kept
no g
--- stderr

*** ERROR: No net at position 0. ***
No net.

*** ERROR: No net at position 0. ***
No net.
This net is circular.  Cannot save it as text.
