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
