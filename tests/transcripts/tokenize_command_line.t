### tokenize's command line: options by their second character, one
### tokenizer file, the usage text on standard error, and the statuses.
### Standard output holds nothing but tokens: the loader's messages go to
### standard error.
### No argument at all: the usage, refused.
$ @tokenize@
--- stderr
USAGE:
	 tokenize tokenizer-fst [ options ] [ < infile ] [ > outfile ]
		 Apply a deterministic transducer.
	 tokenize -n [ options ] tokenizer-fst [ < infile ] [ > outfile ]
		 Use a slower but more powerful algorithm that is able
		 to handle a possibly non-deterministic tokenizer.
	 tokenize -h
		 Print the help message. 
	 tokenize -v
		 Print the program version number.
OPTIONS:
	 -d number	 Redefine a default "longest chain" value also
		 known as "nondet_limit". Default value is: 20.
	 -e	 No output buffering -slower- for daemon applications.
	 -f	 No vectorized arcs - a slower (and deterministic
		 only) algorithm is used.
	 -m number	 Redefine the longest token, in input characters;
		 a longer one stops the run. Default value is: 10000000.
	 -q	 Quiet mode. Print no statistics.
	 -utf8	 The input is UTF-8 encoded, not ISO-8859-1 (= Latin-1).
	 -latin1 The input is ISO-8859-1 (= Latin-1) encoded, not UTF-8.
	 -tok TOK	 Use TOK instead of newline (\n) to mark token
			 boundaries.
--- status 1
### -h asks for the usage: status 0. -d 5 before it shows in the text.
$ @tokenize@ -d 5 -help
--- stderr
USAGE:
	 tokenize tokenizer-fst [ options ] [ < infile ] [ > outfile ]
		 Apply a deterministic transducer.
	 tokenize -n [ options ] tokenizer-fst [ < infile ] [ > outfile ]
		 Use a slower but more powerful algorithm that is able
		 to handle a possibly non-deterministic tokenizer.
	 tokenize -h
		 Print the help message. 
	 tokenize -v
		 Print the program version number.
OPTIONS:
	 -d number	 Redefine a default "longest chain" value also
		 known as "nondet_limit". Default value is: 5.
	 -e	 No output buffering -slower- for daemon applications.
	 -f	 No vectorized arcs - a slower (and deterministic
		 only) algorithm is used.
	 -m number	 Redefine the longest token, in input characters;
		 a longer one stops the run. Default value is: 10000000.
	 -q	 Quiet mode. Print no statistics.
	 -utf8	 The input is UTF-8 encoded, not ISO-8859-1 (= Latin-1).
	 -latin1 The input is ISO-8859-1 (= Latin-1) encoded, not UTF-8.
	 -tok TOK	 Use TOK instead of newline (\n) to mark token
			 boundaries.
### An unknown option, and -tok without its value: the usage, refused,
### nothing read.
$ @tokenize@ -x 2>&1 | head -1; exit $(@tokenize@ -x 2>/dev/null; echo $?)
--- stdout
USAGE:
--- status 1
$ @tokenize@ t.fst -tok 2>&1 | head -1; exit $(@tokenize@ t.fst -tok 2>/dev/null; echo $?)
--- stdout
USAGE:
--- status 1
### -v anywhere: the version line, status 0.
$ @tokenize@ -V
--- stderr
tokenize 2.6.6 (2.25.11)
### One tokenizer only: a second file, and -n after a file.
$ @tokenize@ a.fst b.fst
--- stderr
Use at most one single [-l <language>] or
[<deterministic-transducer>] or [-n <nondeterministic-fst>]
--- status 1
$ @tokenize@ a.fst -n b.fst
--- stderr
Use at most one single [-n <nondeterministic-fst>] or
[<deterministic-transducer>]
--- status 1
$ @tokenize@ -n
--- stderr
Usage: -n <nondeterministic-fst>
--- status 1
### -d wants a number.
$ @tokenize@ -d x t.fst
--- stderr
Usage: -d <#nondet_limit>
--- status 1
$ @tokenize@ t.fst -d
--- stderr
Usage: -d <#nondet_limit>
--- status 1
### -d takes an unsigned number of 32 bits: a minus sign or a number past
### 32 bits is refused, not wrapped; the largest is kept and shown whole.
$ for d in -1 4294967396 99999999999999999999; do @tokenize@ -d $d t.fst; echo "status $?"; done; @tokenize@ -d 4294967295 -h 2>&1 | grep 'nondet_limit".'
--- stdout
status 1
status 1
status 1
		 known as "nondet_limit". Default value is: 4294967295.
--- stderr
Usage: -d <#nondet_limit>
Usage: -d <#nondet_limit>
Usage: -d <#nondet_limit>
### A file that cannot be read, or that is no network file: the loader's
### message and status 1 (not the C error number).
$ @tokenize@ missing.fst
--- stderr

*** Warning: Cannot open input file 'missing.fst' ***
--- status 1
$ echo junk > bad.fst && @tokenize@ bad.fst
--- stderr

*** Warning: Unknown file type 10 ***
tokenize: no network in 'bad.fst'
--- status 1
### The boundary symbol must be the output side of a pair label: a
### tokenizer that only copies newlines does not mark tokens with them.
### Nothing is read.
$ @lookup_fixture@ t.fst '[ ? ]*' && @tokenize@ -q t.fst
--- stdin
a b
--- stderr
*** ERROR: Token boundary symbol '
' does not appear
           on the output side of the tokenizer. Aborting...
--- status 1
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && @tokenize@ -q -tok '|' t.fst
--- stderr
*** ERROR: Token boundary symbol '|' does not appear
           on the output side of the tokenizer. Aborting...
--- status 1
### -tok names another boundary.
$ @lookup_fixture@ t.fst '[ [? - " "] | "|":" " ]*' && @tokenize@ -q -tok '|' t.fst
--- stdin (no newline)
ab cd
--- stdout (no newline)
ab|cd
### Verbose (the default): the loader's messages and the statistics go to
### standard error; standard output holds the tokens alone. With -q
### nothing is printed on standard error.
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && @tokenize@ t.fst 2>err; s=$?; sed -e 's/^[A-Z][a-z]* [0-9]*, [0-9]* [0-9:]* GMT$/<HEADER DATE>/' -e 's/^[0-9]* characters\/second$/<RATE> characters\/second/' -e 's/^Total time: .*/Total time: <ELAPSED>/' err >&2; exit $s
--- stdin
a b
--- stdout
a
b
--- stderr
Opening input file 't.fst'
<HEADER DATE>
Closing input file 't.fst'

4 input characters processed.
<RATE> characters/second
Total time: <ELAPSED>
0 failures
$ @lookup_fixture@ t.fst '[ [? - " "] | "\n":" " ]*' && @tokenize@ -Quiet t.fst
--- stdin
a b
--- stdout
a
b
### -m takes a positive number.
$ @tokenize@ t.fst -m; echo "status $?"; @tokenize@ -m 0 t.fst; echo "status $?"; @tokenize@ -m 5x t.fst; echo "status $?"
--- stdout
status 1
status 1
status 1
--- stderr
Usage: -m <#longest_token>
Usage: -m <#longest_token>
Usage: -m <#longest_token>
