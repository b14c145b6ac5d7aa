### kelvo's command grammar, loop and scripts: set and show, echo, source,
### the regular-expression commands and output redirection.
### set prints its line when verbose; show prints it always.
$ printf 'show verbose\nset verbose on\nshow verbose\nset verbose off\nshow verbose\nset minimal off\nshow minimal\nshow char-encoding\nset char-encoding latin1\nshow char-encoding\nset char-encoding utf-8\nshow char-encoding\nset random-seed 7\nset copyright-owner "Me Myself"\nset verbose on\nset copyright-owner Other\n' > v.script && @kelvo@ -q -f v.script
--- stdout
variable verbose = OFF
variable verbose = ON
variable verbose = ON
variable verbose = OFF
variable minimal = OFF
variable char-encoding = UTF-8
variable char-encoding = ISO-8859-1
variable char-encoding = UTF-8
variable verbose = ON
variable copyright-owner = Other
bye.
### set directory changes the working directory; show directory prints it.
$ mkdir sub && printf 'set directory sub\nshow directory\nset verbose on\nset directory ..\n' > d.script && @kelvo@ -q -f d.script
--- stdout
<TMP>/sub
variable verbose = ON
<TMP>
bye.
$ printf 'set directory missing\n' > d.script && @kelvo@ -q -f d.script
--- stderr
missing: No such file or directory
*** Error on line 1 in file 'd.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### Extra text after a value: the value is set, the warning, the usage of
### set, and the script stops.
$ printf 'set verbose on extra\necho never\n' > x.script && @kelvo@ -q -f x.script
--- stdout
variable verbose = ON
usage (alias:	set):
	set variable value
bye.
--- stderr

*** Warning: too many arguments, ignoring: extra ***
*** Error on line 1 in file 'x.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ printf 'set char-encoding ascii\necho never\n' > x.script && @kelvo@ -q -f x.script
--- stderr
Cannot set character encoding to 'ascii'.
Only UTF-8 and ISO-8859-1 are currently supported.
*** Error on line 1 in file 'x.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### A number variable cannot be shown; a switch needs ON or OFF.
$ printf 'show random-seed\n' > x.script && @kelvo@ -q -f x.script
--- stdout
usage (alias:	show):
	show variable
variable random-seed == integer
--- stderr

*** Warning: Please, check the parameters: random-seed
Command not executed ***

*** Error on line 1 in file 'x.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ printf 'set verbose maybe\n' > x.script && @kelvo@ -q -f x.script
--- stdout
usage (alias:	set):
	set variable value
variable verbose == ON|OFF
--- stderr

*** Warning: Please, check the parameters: maybe
Command not executed ***

*** Error on line 1 in file 'x.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ printf 'set nonsense on\n' > x.script && @kelvo@ -q -f x.script
--- stdout
usage (alias:	set):
	set variable value
--- stderr

*** Warning: Please, check the parameters: nonsense
Command not executed ***

*** Error on line 1 in file 'x.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ printf 'show copyright-owner\n' > x.script && @kelvo@ -q -f x.script
--- stdout
usage (alias:	show):
	show variable
variable copyright-owner == TEXT
--- stderr

*** Warning: Please, check the parameters: copyright-owner
Command not executed ***

*** Error on line 1 in file 'x.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### 'iffy' is a word of its own, and no command.
$ printf 'echo one\niffy\n' > x.script && @kelvo@ -q -f x.script
--- stdout
one
--- stderr

*** Warning: command 'iffy' not found ***

*** Error on line 2 in file 'x.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### quit ends the source at once: the rest of its line is never read.
$ printf 'quit; echo x\necho never\n' > x.script && @kelvo@ -q -f x.script
### echo prints its text as it is: no text is ever a format.
$ printf 'echo 100%% %%s %%d %%n\necho\techo tab\n' > x.script && @kelvo@ -q -f x.script
--- stdout
100% %s %d %n
echo tab
### A script whose third line names no command: the error line, the abort
### message, status 1; the same with CR LF line ends and a byte-order mark.
$ printf 'echo a\necho b\nfoo\necho never\n' > s.script && @kelvo@ -q -f s.script
--- stdout
a
b
--- stderr

*** Warning: command 'foo' not found ***

*** Error on line 3 in file 's.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ printf 'echo a\r\necho b\r\nfoo\r\necho never\r\n' > s.script && @kelvo@ -q -f s.script
--- stdout
a
b
--- stderr

*** Warning: command 'foo' not found ***

*** Error on line 3 in file 's.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ printf '\357\273\277echo a\necho b\nfoo\necho never\n' > s.script && @kelvo@ -q -f s.script
--- stdout
a
b
--- stderr

*** Warning: command 'foo' not found ***

*** Error on line 3 in file 's.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### With quit-on-fail OFF a failing command does not stop the script; a
### parse error does.
$ printf 'set quit-on-fail off\nset char-encoding ascii\necho goes on\nfoo\necho never\n' > s.script && @kelvo@ -q -f s.script
--- stdout
goes on
--- stderr
Cannot set character encoding to 'ascii'.
Only UTF-8 and ISO-8859-1 are currently supported.

*** Warning: command 'foo' not found ***

*** Error on line 4 in file 's.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### source: a quit inside ends only the sourced file; a failing file stops
### the sourced file and then its caller.
$ printf 'echo in\nquit\necho never\n' > q.script && printf 'source q.script\necho back\nsource < q.script\necho again\n' > m.script && @kelvo@ -q -f m.script
--- stdout
in
back
in
again
$ printf 'echo s2\nfoo\necho never\n' > f.script && printf 'source f.script\necho never\n' > m.script && @kelvo@ -q -f m.script
--- stdout
s2
--- stderr

*** Warning: command 'foo' not found ***

*** Error on line 2 in file 'f.script'.
*** Aborting the script because quit-on-fail is ON.
*** Error on line 1 in file 'm.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ printf 'source missing.script\necho never\n' > m.script && @kelvo@ -q -f m.script
--- stderr

*** ERROR: Input file 'missing.script' cannot be opened. ***
--- status 1
### source << runs the commands a program prints.
$ @kelvo@ -q -e 'source << printf "echo from a pipe\n"' -stop
--- stdout
from a pipe
### use-timer times a sourced file.
### The seconds are those of a loaded machine too: any count passes.
$ printf 'echo in\n' > q.script && printf 'set use-timer on\nsource q.script\n' > m.script && @kelvo@ -q -f m.script 2> timer.err; status=$?; sed 's/^[0-9][0-9]* sec$/N sec/' timer.err >&2; exit $status
--- stdout (no newline)
in
source q.script: 
--- stderr
N sec
### A script that sources itself ends with the error that names it, not a
### crash; with quit-on-fail OFF the nested sources unwind.
$ printf 'source self.script\n' > self.script && @kelvo@ -q -f self.script
--- stderr

*** ERROR: 'self.script' not sourced: sources are nested more than 100 deep. ***
--- status 1
$ printf 'set quit-on-fail off\nsource a.script\necho never\n' > m.script && printf 'source b.script\n' > a.script && printf 'source a.script\n' > b.script && @kelvo@ -q -f m.script
--- stderr

*** ERROR: 'a.script' not sourced: sources are nested more than 100 deep. ***
*** Error on line 2 in file 'm.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### -e: the commands run in order; a failed command stops them (status 1);
### a parse error is reported and the next -e runs; quit ends its string.
$ @kelvo@ -q -e 'echo one' -e 'echo two' -stop
--- stdout
one
two
$ @kelvo@ -q -e 'set char-encoding ascii' -e 'echo never' -stop
--- stderr
Cannot set character encoding to 'ascii'.
Only UTF-8 and ISO-8859-1 are currently supported.
Quitting because quit-on-fail is ON, any remaining commands are not executed.
--- status 1
$ @kelvo@ -q -e 'set verbose maybe' -e 'echo next' -stop
--- stdout
usage (alias:	set):
	set variable value
variable verbose == ON|OFF
next
--- stderr

*** Warning: Please, check the parameters: maybe
Command not executed ***

Error - command not executed
$ @kelvo@ -q -e 'quit; echo never' -e 'echo next' -stop
--- stdout
next
$ @kelvo@ -q -e 'echo a; echo b' -stop
--- stdout
a; echo b
### -l runs a start script and goes on with the console.
$ printf 'echo from l\n' > l.script && @kelvo@ -q -l l.script
--- stdin
echo typed
--- stdout
from l
kelvo[0]: typed
kelvo[0]: 
Do you really want to exit?

$ printf 'foo\necho never\n' > l.script && @kelvo@ -q -l l.script -e 'echo after' -stop
--- stdout
after
--- stderr

*** Warning: command 'foo' not found ***

*** Error on line 1 in file 'l.script'.
--- status 1
### Standard input that is not a terminal: no banner, no prompt; a bad
### command aborts; "bye." when verbose.
$ @kelvo@
--- stdin
echo hello
--- stdout
hello
bye.
$ @kelvo@
--- stdin
echo hello
foo
echo never
--- stdout
hello
bye.
--- stderr

*** Warning: command 'foo' not found ***

*** Error on line 2 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### Regular expressions: one network per expression, with the summary line
### when verbose; over two lines; the rest of the line runs.
$ printf 'set verbose on\nregex a b|c;\nregex a\nb;\nregex a b;echo x\nread regex d e;\n' > r.script && @kelvo@ -q -f r.script
--- stdout
variable verbose = ON
644 bytes. 3 states, 3 arcs, 2 paths.
632 bytes. 3 states, 2 arcs, 1 path.
632 bytes. 3 states, 2 arcs, 1 path.
x
632 bytes. 3 states, 2 arcs, 1 path.
bye.
### With minimal OFF the network is left as compiled.
$ printf 'set verbose on\nregex a|a;\nset minimal off\nregex a|a;\n' > r.script && @kelvo@ -q -f r.script
--- stdout
variable verbose = ON
604 bytes. 2 states, 1 arc, 1 path.
variable minimal = OFF
632 bytes. 3 states, 2 arcs, 2 paths.
bye.
### 'regex' alone: expression lines up to END;.
$ printf 'set verbose on\nregex\na;\nb c;\nd|e;\nEND;\necho after\n' > r.script && @kelvo@ -q -f r.script
--- stdout
variable verbose = ON
604 bytes. 2 states, 1 arc, 1 path.
632 bytes. 3 states, 2 arcs, 1 path.
616 bytes. 2 states, 2 arcs, 2 paths.
after
bye.
### A broken expression on a command line stops the script.
$ printf 'regex a |;\necho never\n' > r.script && @kelvo@ -q -f r.script
--- stderr

*** Warning: Regex error at ; on line 1 in 'r.script' ***

*** Warning: Input contains 1 or more errors ***
*** Error on line 1 in file 'r.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### An expression's warning names the script and the line it stands on,
### also after the expressions of a sourced script, of a file and of a block.
$ printf 'b;\nc;\n' > f.regex && printf 'regex b;\nregex c ];\n' > in.script && printf 'set quit-on-fail off\nregex a;\nsource in.script\nread regex < f.regex\nregex\nd;\nEND;\nregex e |;\nprint stack\n' > out.script && @kelvo@ -q -f out.script
--- stdout
0: 604 bytes. 2 states, 1 arc, 1 path.
1: 604 bytes. 2 states, 1 arc, 1 path.
2: 604 bytes. 2 states, 1 arc, 1 path.
3: 604 bytes. 2 states, 1 arc, 1 path.
4: 604 bytes. 2 states, 1 arc, 1 path.
--- stderr

*** Warning: Regex error at ] on line 2 in 'in.script' ***

*** Warning: Input contains 1 or more errors ***

*** Warning: Regex error at ; on line 8 in 'out.script' ***

*** Warning: Input contains 1 or more errors ***
### read regex from a file: three expressions push three; with the second
### broken one is pushed, a warning, status 1.
$ printf 'a b;\nc|d;\ne;\n' > f.regex && printf 'set verbose on\nread regex < f.regex\nregex < f.regex\n' > r.script && @kelvo@ -q -f r.script
--- stdout
variable verbose = ON
Opening file f.regex...
632 bytes. 3 states, 2 arcs, 1 path.
616 bytes. 2 states, 2 arcs, 2 paths.
604 bytes. 2 states, 1 arc, 1 path.
Closing file f.regex...
Opening file f.regex...
632 bytes. 3 states, 2 arcs, 1 path.
616 bytes. 2 states, 2 arcs, 2 paths.
604 bytes. 2 states, 1 arc, 1 path.
Closing file f.regex...
bye.
$ printf 'a b;\nc|;\ne;\n' > f.regex && printf 'set verbose on\nread regex < f.regex\necho never\n' > r.script && @kelvo@ -q -f r.script
--- stdout
variable verbose = ON
Opening file f.regex...
632 bytes. 3 states, 2 arcs, 1 path.
Closing file f.regex...
bye.
--- stderr

*** Warning: Regex error at ; on line 2 in 'f.regex' ***

*** Warning: Input contains 1 or more errors ***
*** Error on line 2 in file 'r.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ printf 'read regex < missing.regex\necho never\n' > r.script && @kelvo@ -q -f r.script
--- stderr
missing.regex: No such file or directory
*** Error on line 1 in file 'r.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ @kelvo@ -e 'set verbose on' -e 'read regex << printf "a;\nb c;\n"' -stop
--- stdout
variable verbose = ON
604 bytes. 2 states, 1 arc, 1 path.
632 bytes. 3 states, 2 arcs, 1 path.
Closing file printf "a;\nb c;\n"...
### Output to a file (with Opening and Closing when verbose), through a
### pipe, and a pipe without a command.
$ printf 'print file-info > o.txt\n' > o.script && @kelvo@ -q -f o.script && cat o.txt
--- stdout
No files have been read or saved yet.
$ printf 'set verbose on\nprint file-info > o.txt\n' > o.script && @kelvo@ -q -f o.script && cat o.txt
--- stdout
variable verbose = ON
Opening 'o.txt'
Closing 'o.txt'
bye.
No files have been read or saved yet.
$ printf 'print file-info | tr a-z A-Z\n' > o.script && @kelvo@ -q -f o.script
--- stdout
NO FILES HAVE BEEN READ OR SAVED YET.
$ printf 'print file-info |\n' > o.script && @kelvo@ -q -f o.script
--- stdout (no newline)
No files have been loaded or saved yet.
--- stderr

*** Warning: Illegal or missing pipe. ***
$ printf 'print file-info > no/such/dir/o.txt\n' > o.script && @kelvo@ -q -f o.script
--- stdout (no newline)
No files have been loaded or saved yet.
--- stderr
no/such/dir/o.txt: No such file or directory
$ printf 'print file-info extra\n' > o.script && @kelvo@ -q -f o.script
--- stdout
usage (alias:	file-info):
	print file-info  
	print file-info >target-file
--- stderr

*** Warning: Please, check the parameters: extra
Command not executed ***

*** Error on line 1 in file 'o.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
### system and print directory run the user's own command line.
$ touch a1 b2 && printf 'system echo sys\nprint directory a1 b2\n' > o.script && @kelvo@ -q -f o.script
--- stdout
sys
a1  b2
### An expression that starts with a number keeps it.
$ @kelvo@ -q -e 'set verbose on' -e 'regex 12 3;' -stop
--- stdout
variable verbose = ON
2.2 Kb. 3 states, 2 arcs, 1 path.
### print label-maps lists every label map, the current one marked; a new pair label counts in it.
$ @kelvo@ -q -e 'print label-maps' -e 'regex a:b;' -e 'print label-maps > maps.txt' -stop && cat maps.txt
--- stdout
  Attribute: 1 labels
  Value: 1 labels
* Default: 370 labels
  Attribute: 1 labels
  Value: 1 labels
* Default: 371 labels
### Expressions and bare commands among blanks, ';' and every kind of line
### end (CR LF, CR, LF, a CR that ends the file): what is on the stack and
### the line an error names.
$ printf 'regex a;\r\npop stack  \r\nregex   b c;\rpop stack\t\nregex  1;\npop stack\r\nregex {ab} ;  pop stack;regex x; print size\nregex\t3 ;\n\nprint stack\npop stack\npop stack\npop stack\n' > lines.script && @kelvo@ -q -f lines.script
--- stdout
604 bytes. 2 states, 1 arc, 1 path.
0: 348 bytes. 2 states, 1 arc, 1 path.
1: 604 bytes. 2 states, 1 arc, 1 path.
--- stderr
*** Error on line 13 in file 'lines.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ printf 'regex a;   \n  pop stack   ;  pop stack\n' > semi.script && @kelvo@ -q -f semi.script
--- stderr
*** Error on line 2 in file 'semi.script'.
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ printf 'regex a;\npop stack\r' > cr.script && @kelvo@ -q -f cr.script
