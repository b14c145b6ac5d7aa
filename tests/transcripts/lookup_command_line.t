### lookup's command line: options read left to right by their second
### character, one source of networks, the usage text and the version.
### The fixture network maps cat to cat+Noun+Sg.
### No argument at all.
$ @lookup@
--- stderr
*** Calling problem. Help:   lookup -h 
--- status 1
### -V alone prints the version line (program, then core library).
$ @lookup@ -V
--- stderr
lookup 2.5.19 (2.25.11)
$ @lookup@ -version
--- stderr
lookup 2.5.19 (2.25.11)
### With more arguments v is no option letter: the usage text.
$ @lookup@ -v x
--- stderr
USAGES:
        lookup -h 
                       (HELP)
        lookup -v 
                       (version)
 .... | lookup <lexicon_file> [ options ] | ....
                       a single lexical fst defined explicitly
 .... | lookup -l <language>  [ options ] | ....
                       default fst-s and strategies for a given language
 .... | lookup -f <lookup_script> [ options ] | ....
		       one or more strategies - lists of cascaded fst-s
OPTIONS: 
                  [-flags <LOOKUP_FLAGS-values>] 
                       The environment variable LOOKUP_FLAGS can also be specified. 
                              [-flags <yourflags>]  >  LOOKUP_FLAGS  >  default values (see below). 
                          c - print all comments; 
                          n - at [-a 1]: result net for the lookup of every word; 
                          k# - at [-a 1]: checknet if less then # states; 
                          K  - at [-a 1]: fst (1st) and deterministic checknet (2nd) from same input file; 
                          v# - vectorize states with at least # arcs; 
                          e# - at [-a 1]: speculative choice between checknet or not; 
                          m$ - multi-character symbols 
                               $ = i : INPUT side  (usually the LOWER side) 
                               $ = u : UPPER side 
                               $ = l : LOWER side 
			       $ = b : BOTH sides; 
                         L...L - the string between the L-s separates input and output forms (default is tabulator); 
                         T...T - the string between the T-s separates lemma and tag(s) (default is tabulator); 
                         x - do not copy the input to the output (default: copy); 
                         I# - input buffer size (default is 2000).
                              If the value is bigger than 50000, check
                              and increase "stacksize" by the
                              ulimit/limit/unlimit command; C-shell:
                                   unlimit stacksize    
                  [-a <1|2|3|d|b>]
                       Algorithm choice.
                       1 or d: depth-first;
                       2 or b: breadth-first;
                       3: word_to_number mapping
                          (no arcs vectorization - v# - then);
                       4 or c: compose-apply
                          (no arcs vectorization - v# - then).
                       Default is 1.
                  [-d]
                       Immediate output (recommended for daemon usage, otherwise suboptimal).
                  [-o #] 
                       A value - tied to the symbol length of a token - to tune 
                       storage versus time optimization in the breadth-first
                       part. If slow - decrease it. Default is: 8.
                  [-q] 
                       Quiet mode. Print no messages. 
                  [-utf8]
                       Input and output is UTF-8 encoded, not ISO-8859-1.
                  [-latin1]
                       Input and output is ISO-8859-1 encoded, not UTF-8.
                  [-x]
                       Sorvane style output.
ENVIRONMENT:
        LOOKUP_FLAGS default value is: cKv29 
--- status 1
### -h and any other option letter: the usage text.
$ @lookup@ -h
--- stderr
USAGES:
        lookup -h 
                       (HELP)
        lookup -v 
                       (version)
 .... | lookup <lexicon_file> [ options ] | ....
                       a single lexical fst defined explicitly
 .... | lookup -l <language>  [ options ] | ....
                       default fst-s and strategies for a given language
 .... | lookup -f <lookup_script> [ options ] | ....
		       one or more strategies - lists of cascaded fst-s
OPTIONS: 
                  [-flags <LOOKUP_FLAGS-values>] 
                       The environment variable LOOKUP_FLAGS can also be specified. 
                              [-flags <yourflags>]  >  LOOKUP_FLAGS  >  default values (see below). 
                          c - print all comments; 
                          n - at [-a 1]: result net for the lookup of every word; 
                          k# - at [-a 1]: checknet if less then # states; 
                          K  - at [-a 1]: fst (1st) and deterministic checknet (2nd) from same input file; 
                          v# - vectorize states with at least # arcs; 
                          e# - at [-a 1]: speculative choice between checknet or not; 
                          m$ - multi-character symbols 
                               $ = i : INPUT side  (usually the LOWER side) 
                               $ = u : UPPER side 
                               $ = l : LOWER side 
			       $ = b : BOTH sides; 
                         L...L - the string between the L-s separates input and output forms (default is tabulator); 
                         T...T - the string between the T-s separates lemma and tag(s) (default is tabulator); 
                         x - do not copy the input to the output (default: copy); 
                         I# - input buffer size (default is 2000).
                              If the value is bigger than 50000, check
                              and increase "stacksize" by the
                              ulimit/limit/unlimit command; C-shell:
                                   unlimit stacksize    
                  [-a <1|2|3|d|b>]
                       Algorithm choice.
                       1 or d: depth-first;
                       2 or b: breadth-first;
                       3: word_to_number mapping
                          (no arcs vectorization - v# - then);
                       4 or c: compose-apply
                          (no arcs vectorization - v# - then).
                       Default is 1.
                  [-d]
                       Immediate output (recommended for daemon usage, otherwise suboptimal).
                  [-o #] 
                       A value - tied to the symbol length of a token - to tune 
                       storage versus time optimization in the breadth-first
                       part. If slow - decrease it. Default is: 8.
                  [-q] 
                       Quiet mode. Print no messages. 
                  [-utf8]
                       Input and output is UTF-8 encoded, not ISO-8859-1.
                  [-latin1]
                       Input and output is ISO-8859-1 encoded, not UTF-8.
                  [-x]
                       Sorvane style output.
ENVIRONMENT:
        LOOKUP_FLAGS default value is: cKv29 
--- status 1
### -o sets the chain depth that the usage text shows.
$ @lookup@ -o 0 -h
--- stderr
USAGES:
        lookup -h 
                       (HELP)
        lookup -v 
                       (version)
 .... | lookup <lexicon_file> [ options ] | ....
                       a single lexical fst defined explicitly
 .... | lookup -l <language>  [ options ] | ....
                       default fst-s and strategies for a given language
 .... | lookup -f <lookup_script> [ options ] | ....
		       one or more strategies - lists of cascaded fst-s
OPTIONS: 
                  [-flags <LOOKUP_FLAGS-values>] 
                       The environment variable LOOKUP_FLAGS can also be specified. 
                              [-flags <yourflags>]  >  LOOKUP_FLAGS  >  default values (see below). 
                          c - print all comments; 
                          n - at [-a 1]: result net for the lookup of every word; 
                          k# - at [-a 1]: checknet if less then # states; 
                          K  - at [-a 1]: fst (1st) and deterministic checknet (2nd) from same input file; 
                          v# - vectorize states with at least # arcs; 
                          e# - at [-a 1]: speculative choice between checknet or not; 
                          m$ - multi-character symbols 
                               $ = i : INPUT side  (usually the LOWER side) 
                               $ = u : UPPER side 
                               $ = l : LOWER side 
			       $ = b : BOTH sides; 
                         L...L - the string between the L-s separates input and output forms (default is tabulator); 
                         T...T - the string between the T-s separates lemma and tag(s) (default is tabulator); 
                         x - do not copy the input to the output (default: copy); 
                         I# - input buffer size (default is 2000).
                              If the value is bigger than 50000, check
                              and increase "stacksize" by the
                              ulimit/limit/unlimit command; C-shell:
                                   unlimit stacksize    
                  [-a <1|2|3|d|b>]
                       Algorithm choice.
                       1 or d: depth-first;
                       2 or b: breadth-first;
                       3: word_to_number mapping
                          (no arcs vectorization - v# - then);
                       4 or c: compose-apply
                          (no arcs vectorization - v# - then).
                       Default is 1.
                  [-d]
                       Immediate output (recommended for daemon usage, otherwise suboptimal).
                  [-o #] 
                       A value - tied to the symbol length of a token - to tune 
                       storage versus time optimization in the breadth-first
                       part. If slow - decrease it. Default is: 0.
                  [-q] 
                       Quiet mode. Print no messages. 
                  [-utf8]
                       Input and output is UTF-8 encoded, not ISO-8859-1.
                  [-latin1]
                       Input and output is ISO-8859-1 encoded, not UTF-8.
                  [-x]
                       Sorvane style output.
ENVIRONMENT:
        LOOKUP_FLAGS default value is: cKv29 
--- status 1
$ @lookup@ -o 4294967295 -z
--- stderr
USAGES:
        lookup -h 
                       (HELP)
        lookup -v 
                       (version)
 .... | lookup <lexicon_file> [ options ] | ....
                       a single lexical fst defined explicitly
 .... | lookup -l <language>  [ options ] | ....
                       default fst-s and strategies for a given language
 .... | lookup -f <lookup_script> [ options ] | ....
		       one or more strategies - lists of cascaded fst-s
OPTIONS: 
                  [-flags <LOOKUP_FLAGS-values>] 
                       The environment variable LOOKUP_FLAGS can also be specified. 
                              [-flags <yourflags>]  >  LOOKUP_FLAGS  >  default values (see below). 
                          c - print all comments; 
                          n - at [-a 1]: result net for the lookup of every word; 
                          k# - at [-a 1]: checknet if less then # states; 
                          K  - at [-a 1]: fst (1st) and deterministic checknet (2nd) from same input file; 
                          v# - vectorize states with at least # arcs; 
                          e# - at [-a 1]: speculative choice between checknet or not; 
                          m$ - multi-character symbols 
                               $ = i : INPUT side  (usually the LOWER side) 
                               $ = u : UPPER side 
                               $ = l : LOWER side 
			       $ = b : BOTH sides; 
                         L...L - the string between the L-s separates input and output forms (default is tabulator); 
                         T...T - the string between the T-s separates lemma and tag(s) (default is tabulator); 
                         x - do not copy the input to the output (default: copy); 
                         I# - input buffer size (default is 2000).
                              If the value is bigger than 50000, check
                              and increase "stacksize" by the
                              ulimit/limit/unlimit command; C-shell:
                                   unlimit stacksize    
                  [-a <1|2|3|d|b>]
                       Algorithm choice.
                       1 or d: depth-first;
                       2 or b: breadth-first;
                       3: word_to_number mapping
                          (no arcs vectorization - v# - then);
                       4 or c: compose-apply
                          (no arcs vectorization - v# - then).
                       Default is 1.
                  [-d]
                       Immediate output (recommended for daemon usage, otherwise suboptimal).
                  [-o #] 
                       A value - tied to the symbol length of a token - to tune 
                       storage versus time optimization in the breadth-first
                       part. If slow - decrease it. Default is: 4294967295.
                  [-q] 
                       Quiet mode. Print no messages. 
                  [-utf8]
                       Input and output is UTF-8 encoded, not ISO-8859-1.
                  [-latin1]
                       Input and output is ISO-8859-1 encoded, not UTF-8.
                  [-x]
                       Sorvane style output.
ENVIRONMENT:
        LOOKUP_FLAGS default value is: cKv29 
--- status 1
### -apple names -a; the value's first character the algorithm.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -apple 2 cat.fst -q
--- stdin
cat
--- stdout
cat	cat	+Noun+Sg

--- stderr
 * Breadth-first algorithm *
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ cat.fst -A 3 -q
--- stdin
cat
--- stdout
cat		0

--- stderr
 * word_to_number algorithm *
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ cat.fst -a Compose -q
--- stdin
cat
--- stdout
cat	cat	+Noun+Sg

--- stderr
 * compose-apply algorithm *
### -a dfs is depth-first.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -a dfs cat.fst
--- stdin
cat
--- stdout
cat	cat	+Noun+Sg

--- stderr
 * Depth-first algorithm *

  *****  LEXICON LOOK-UP  *****


LOOKUP STATISTICS (success with different strategies):
strategy 0:	1 times 	(100.00 %)
not found:	0 times 	(0.00 %)

corpus size:	1 word
execution time:	<SECONDS> sec
speed:		<SPEED> word/sec

  *****  END OF LEXICON LOOK-UP  *****

$ @lookup@ -a 5 cat.fst
--- stderr
Usage:
        -a 1   or  -a d
                      (depth-first algorithm)
        -a 2   or  -a b
                      (breadth-first algorithm)
        -a 3
                      (word to number algorithm)
        -a 4   or  -a c
                      (compose-apply algorithm)
--- status 1
$ @lookup@ -a 1 -a 1
--- stderr
 * Depth-first algorithm *
Use at most one single [-a <1|d|2|b|4|c>
--- status 1
$ @lookup@ -a
--- stderr
Usage:
        -a 1     or         -a d
                      (depth-first algorithm)
        -a 2     or         -a b
                      (breadth-first algorithm)
        -a 4   or           -a c
                      (compose-apply algorithm)
--- status 1
### -q after -a: the algorithm line is written, nothing after it.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -a d -q cat.fst
--- stdin
cat
--- stdout
cat	cat	+Noun+Sg

--- stderr
 * Depth-first algorithm *
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q -a d cat.fst
--- stdin
cat
--- stdout
cat	cat	+Noun+Sg

$ @lookup@ -o
--- stderr
Usage:
        -o #  
              (limit storage optimization in favor of faster execution
               at long token strings - breadth-first algorithm)
--- status 1
$ @lookup@ -o x1
--- stderr
Usage:
        -o # 
              (limit storage optimization in favor of faster execution
               at long token strings - breadth-first algorithm)
--- status 1
$ @lookup@ -o ''
--- stderr
Usage:
        -o # 
              (limit storage optimization in favor of faster execution
               at long token strings - breadth-first algorithm)
--- status 1
$ @lookup@ -o -1
--- stderr
Usage:
        -o # 
              (limit storage optimization in favor of faster execution
               at long token strings - breadth-first algorithm)
--- status 1
### A second source of networks.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q cat.fst -f s.script
--- stderr
Use at most one single [-l <language>] or
[-f <lookup_script>] or [<lexicon_file>]
--- status 1
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -q cat.fst cat.fst
--- stderr
Use at most one single [-l <language>] or
[-f <lookup_script>] or [<lexicon_file>]
--- status 1
### Script options: only -f and -l exactly; -lang is refused by the
### script reader, at script line 0.
$ @lookup@ -lang english
--- stderr
ERROR in 'LOOKUP' at script line 0 :
unknown option '-lang' in command line
--- status 1
$ @lookup@ -F s.script
--- stderr
ERROR in 'LOOKUP' at script line 0 :
unknown option '-F' in command line
--- status 1
$ @lookup@ -l
--- stderr
Usage: [-l <language>]
or: [-f <lookup_script>
--- status 1
$ @lookup@ -q -f
--- stderr
Usage: [-l <language>]
or: [-f <lookup_script>
--- status 1
### A missing file, a file that is no network file, no source at all.
$ @lookup@ missing.fst
--- stderr
ERROR in 'LOOKUP' :
Lexicon file 'missing.fst' could not be found or opened

--- status 1
$ echo text > text.fst && @lookup@ text.fst
--- stderr

*** ERROR: Unexpected end-of-file. ***
ERROR in 'LOOKUP' :
'text.fst' is not the right type of file

--- status 1
$ : > empty.fst && @lookup@ empty.fst
--- stderr

*** ERROR: Unexpected end-of-file. ***
ERROR in 'LOOKUP' :
'empty.fst' is not the right type of file

--- status 1
$ @lookup@ -q -d -x
--- stderr
*** Calling problem. Help:   lookup -h 
--- status 1
### -flagsX skips its value; -flags as the last argument is ignored; a
### -flags value wins over the environment.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && @lookup@ -flagsX missing.fst cat.fst -flags
--- stdin
cat
--- stdout
cat	cat	+Noun+Sg

--- stderr

  *****  LEXICON LOOK-UP  *****


LOOKUP STATISTICS (success with different strategies):
strategy 0:	1 times 	(100.00 %)
not found:	0 times 	(0.00 %)

corpus size:	1 word
execution time:	<SECONDS> sec
speed:		<SPEED> word/sec

  *****  END OF LEXICON LOOK-UP  *****

$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && LOOKUP_FLAGS=c @lookup@ -flags 'L = L' cat.fst
--- stdin
cat
--- stdout
cat = cat	+Noun+Sg

$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && LOOKUP_FLAGS='L | L' @lookup@ cat.fst
--- stdin
cat
--- stdout
cat | cat	+Noun+Sg

$ @lookup@ -flags cL cat.fst
--- stderr
ERROR in 'LOOKUP' :
in LOOKUP_FLAGS: wrong specification of flag 'L'
--- status 1
### -utf8 and -latin1 in any case; UTF-8 is the default.
$ @lookup_fixture@ e.fst 'é ;' && @lookup@ -q e.fst
--- stdin
é
--- stdout
é	é

$ @lookup_fixture@ e.fst 'é ;' && @lookup@ -q e.fst -LATIN-1
--- stdin
é
--- stdout
é	é	+?

$ @lookup_fixture@ e.fst 'é ;' && @lookup@ -q -latin1 -Utf8 e.fst
--- stdin
é

--- stdout
é	é

