### "define" with a name alone binds the popped network; on an empty
### stack it fails and defines nothing. A broken expression gives "Cannot
### define" and keeps both the stack and the old definition.
$ @kelvo@ -q
--- stdin
set quit-on-fail off
define A
print defined
regex c;
define B a b;
print stack
define B [a;
print stack
write definition B
clear stack
push defined B
regex a b;
test equivalent
clear stack
regex x | y;
define A
print stack
print defined
--- stdout
No defined networks.
No user-defined functions.
No user-defined lists.
0: 604 bytes. 2 states, 1 arc, 1 path.
0: 604 bytes. 2 states, 1 arc, 1 path.
B	a b;
1, (0=NO,1=YES)
Stack is empty.
A	x | y;
B	a b;
No user-defined functions.
No user-defined lists.
--- stderr

*** Warning: Regex error (syntax error) at ; ***

*** Warning: Input contains 1 or more errors ***

*** Warning: Cannot define B. ***
$ @kelvo@ -q
--- stdin
define A
echo never
--- stderr
*** Error on line 1 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
$ @kelvo@ -q
--- stdin
define B [a;
echo never
--- stderr

*** Warning: Regex error (syntax error) at ; ***

*** Warning: Input contains 1 or more errors ***

*** Warning: Cannot define B. ***
*** Error on line 1 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### "write definition" prints "define " only when redirected; the file,
### sourced again after "undefine", restores the definition. An undefined
### name fails: "Symbol " on standard output, the rest on standard error.
$ @kelvo@ -q
--- stdin
define B [a | b]+ c;
write definition B
write definition B > defs.txt
system cat defs.txt
undefine B
print defined
source defs.txt
write definition B
push defined B
regex [a | b]+ c;
test equivalent
write definition Nope
echo never
--- stdout (no newline)
B	[a | b]+ c;
define B	[a | b]+ c;
No defined networks.
No user-defined functions.
No user-defined lists.
B	[a | b]+ c;
1, (0=NO,1=YES)
Symbol 
--- stderr
 'Nope' has not been defined.
*** Error on line 12 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### A function written with "write definition" to a file ends with its
### closing ';', its own ';' as "%;": sourced in a fresh kelvo, it defines the
### same function, body lines included.
$ printf 'define g(x, y) [x |\n y "%%;"] ;\nwrite definition g( > g.txt\n' | @kelvo@ -q; cat g.txt; @kelvo@ -q
--- stdin
source g.txt
write definition g(
regex g(b, c);
print words
--- stdout
define g(x, y)	[x |
 y "%;"] ;
g(x, y)	[x |
 y "%;"] ;
c;
b
### "save defined", "undefine all" and "load defined" restore every
### definition under its name; functions and lists go with "undefine all".
### A name ending in "(" undefines only the function.
$ @kelvo@ -q
--- stdin
define A a;
define B b+;
define C A B;
define f(x) x x;
define f a b;
print defined
save defined defs.fst
undefine all
print defined
load defined defs.fst
print defined
push defined C
regex a b+;
test equivalent
define f(x) x x;
undefine f(
print defined
undefine f
print defined
--- stdout
f	a b;
A	a;
B	b+;
C	A B;
f(x)	x x
No user-defined lists.
No defined networks.
No user-defined functions.
No user-defined lists.
f	a b;
A	a;
B	b+;
C	A B;
No user-defined functions.
No user-defined lists.
1, (0=NO,1=YES)
f	a b;
A	a;
B	b+;
C	A B;
No user-defined functions.
No user-defined lists.
A	a;
B	b+;
C	A B;
No user-defined functions.
No user-defined lists.
### "save defined" with nothing defined saves nothing and fails; "load
### defined" of a file that holds no networks fails with the reader's
### message and defines nothing.
$ printf 'set verbose on\nsave defined d.fst\n' | @kelvo@ -q; printf 'define A a;\n' > t.txt; @kelvo@ -q
--- stdin
set quit-on-fail off
load defined t.txt
print defined
--- stdout
variable verbose = ON
bye.
No defined networks.
No user-defined functions.
No user-defined lists.
--- stderr
No nets to save.
*** Error on line 2 in the script
*** Aborting the script because quit-on-fail is ON.

*** Warning: This looks like a text file. Cannot load it. ***
### "write definitions" adds the system functions on standard output
### only; with verbose, "undefine" names each name it undefined.
$ @kelvo@ -q
--- stdin
define f(x, y) x y;
define A a;
write definitions
write definitions > all.txt
system cat all.txt
set verbose on
undefine A f(
--- stdout
A	a;
f(x, y)	x y
System Functions:	UpCase(X [,side]),	OptUpCase(X [,side]),
			DownCase(X [,side]),	OptDownCase(X [,side]),
			Cap(X [,side]),		OptCap(X [,side]),
			AnyCase(X, [,side]) --- where side is U, L or B.

			Explode(X),		Implode(x[,y [,z ...]]),
			ExplodeMap(X),

			ImplodeMap(X),

			Sigma(X),		Labels(X),

			Lit(X),

			Lst(X), 		Exc(X),
			Ins(X).
A	a;
f(x, y)	x y
variable verbose = ON
Undefined network 'A'.
Undefined A.
Undefined function 'f('.
Undefined f(.
bye.
### Names are read in the input encoding: "undefine all" finds the
### function of a name with characters beyond ASCII.
$ @kelvo@ -q
--- stdin
define fä(x) x x;
define Bä b;
undefine all
print defined
--- stdout
No defined networks.
No user-defined functions.
No user-defined lists.
### A function whose body calls it twice stops at the nesting limit: the
### limit is reported once and the calls still pending are not expanded.
$ @kelvo@ -q
--- stdin
set quit-on-fail off
define f(x) x;
define f(x) f(x) f(x);
regex f(a);
test null
--- stdout
1 (1 = TRUE, 0 = FALSE)
--- stderr

*** ERROR: Function 'f(x)' is called more than 100 levels deep. The call is not expanded. ***
