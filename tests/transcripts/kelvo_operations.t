### Each operation command of the route table, checked inside kelvo: the
### operands, the command, an expression of the expected result, and
### 'test equivalent' of the two. The operands are gone from the stack
### (a third network would make the test 0). "minus net" is the top minus
### the second; "concatenate net" and "compose net" take the top first.
$ @kelvo@ -q
--- stdin
echo minus net
regex b | c;
regex a | b;
minus net
regex a;
test equivalent
clear stack
echo crossproduct net
regex b;
regex a;
crossproduct net
regex a:b;
test equivalent
clear stack
echo ignore net
regex x;
regex a b;
ignore net
regex [a b] / x;
test equivalent
clear stack
echo compose net
regex b:c;
regex a:b;
compose net
regex a:c;
test equivalent
clear stack
echo concatenate net
regex b;
regex a;
concatenate net
regex a b;
test equivalent
clear stack
echo intersect net
regex a | b;
regex b | c;
intersect net
regex b;
test equivalent
clear stack
echo shuffle net
regex b;
regex a c;
shuffle net
regex [b a c | a b c | a c b];
test equivalent
clear stack
echo union net
regex b;
regex a;
union net
regex a | b;
test equivalent
clear stack
echo complete net
regex a b;
complete net
regex a b;
test equivalent
clear stack
echo determinize net
regex a | a b;
determinize net
regex a (b);
test equivalent
clear stack
echo epsilon-remove net
regex a 0 b;
epsilon-remove net
regex a b;
test equivalent
clear stack
echo invert net
regex a:b;
invert net
regex b:a;
test equivalent
clear stack
echo lower-side net
regex a:b;
lower-side net
regex b;
test equivalent
clear stack
echo minimize net
regex a | a;
minimize net
regex a;
test equivalent
clear stack
echo negate net
regex a;
negate net
regex ~a;
test equivalent
clear stack
echo one-plus net
regex a;
one-plus net
regex a+;
test equivalent
clear stack
echo prune net
regex a b;
prune net
regex a b;
test equivalent
clear stack
echo reverse net
regex a b;
reverse net
regex b a;
test equivalent
clear stack
echo substring net
regex a b;
substring net
regex (a) (b);
test equivalent
clear stack
echo upper-side net
regex a:b;
upper-side net
regex a;
test equivalent
clear stack
echo zero-plus net
regex a;
zero-plus net
regex a*;
test equivalent
clear stack
echo test sublanguage, the top against each of the others
regex a | b | c;
regex a | b;
regex a;
test sublanguage
turn stack
test sublanguage
clear stack
echo test overlap
regex b | c;
regex a | b;
test overlap
regex c;
test overlap
--- stdout
minus net
1, (0=NO,1=YES)
crossproduct net
1, (0=NO,1=YES)
ignore net
1, (0=NO,1=YES)
compose net
1, (0=NO,1=YES)
concatenate net
1, (0=NO,1=YES)
intersect net
1, (0=NO,1=YES)
shuffle net
1, (0=NO,1=YES)
union net
1, (0=NO,1=YES)
complete net
1, (0=NO,1=YES)
determinize net
1, (0=NO,1=YES)
epsilon-remove net
1, (0=NO,1=YES)
invert net
1, (0=NO,1=YES)
lower-side net
1, (0=NO,1=YES)
minimize net
1, (0=NO,1=YES)
negate net
1, (0=NO,1=YES)
one-plus net
1, (0=NO,1=YES)
prune net
1, (0=NO,1=YES)
reverse net
1, (0=NO,1=YES)
substring net
1, (0=NO,1=YES)
upper-side net
1, (0=NO,1=YES)
zero-plus net
1, (0=NO,1=YES)
test sublanguage, the top against each of the others
1, (0=NO,1=YES)
0, (0=NO,1=YES)
test overlap
1, (0=NO,1=YES)
0, (0=NO,1=YES)
### A symbol named like one of the rule compilers' own brackets or markers
### is refused with an error naming it, and the expression pushes nothing
### (a context naming a rule bracket used to make the rule the identity);
### the same rule with an ordinary context still compiles. In a script the
### error stops it.
$ @kelvo@ -q
--- stdin
set quit-on-fail OFF
regex a -> b || "*<0-1*" _ ;
regex Implode({*<<*}) a ;
print stack
regex a -> b || c _ ;
apply down ca
--- stdout
Stack is empty.
cb
--- stderr

*** ERROR: The symbol '*<0-1*' is reserved for the library's own brackets and markers. ***

*** Warning: Input contains 1 or more errors ***

*** ERROR: The symbol '*<<*' is reserved for the library's own brackets and markers. ***

*** Warning: Input contains 1 or more errors ***
$ cat > s && @kelvo@ -q -f s
--- stdin
regex a -> b || _ "*>0-1*" ;
echo not reached
--- stderr

*** ERROR: The symbol '*>0-1*' is reserved for the library's own brackets and markers. ***
--- status 1
### A definition under a reserved name is refused as well: the rule
### compilers would take the defined network for their own bracket.
$ @kelvo@ -q
--- stdin
set quit-on-fail OFF
define *<0-1* b ;
list *>0-1* b c ;
regex a -> c || x _ ;
apply down xa
--- stdout
xc
--- stderr

*** ERROR: The symbol '*<0-1*' is reserved for the library's own brackets and markers. ***

*** ERROR: The symbol '*>0-1*' is reserved for the library's own brackets and markers. ***
### A reserved name that arrives inside a network is refused by a rule as
### a written one is, and the rule pushes nothing: a network read from an
### AT&T file, saved and read back through @"file", defined from the
### stack, or in a definition of a loaded file. A plain union keeps the
### symbol, and an ordinary rule still compiles.
$ printf '0\t1\t*<0-1*\n1\n' > br.att && printf '**EPSILON**\t0\n**OTHER**\t1\n*<0-1*\t2\n' > br.sym && @kelvo@ -q
--- stdin
set quit-on-fail OFF
read att 1 br.att br.sym
save stack br.fst
define Br
define Loaded @"br.fst" ;
regex a -> b || @"br.fst" _ ;
regex a -> @"br.fst" || c _ ;
regex @"br.fst" @-> b ;
regex a => _ Br ;
regex a -> b // Loaded _ ;
print stack
regex Br | a ;
print words
regex a -> b || c _ ;
apply down ca
--- stdout
Stack is empty.
a
*<0-1*
cb
--- stderr

*** ERROR: The symbol '*<0-1*' is reserved for the library's own brackets and markers. ***

*** Warning: Input contains 1 or more errors ***

*** ERROR: The symbol '*<0-1*' is reserved for the library's own brackets and markers. ***

*** Warning: Input contains 1 or more errors ***

*** ERROR: The symbol '*<0-1*' is reserved for the library's own brackets and markers. ***

*** Warning: Input contains 1 or more errors ***

*** ERROR: The symbol '*<0-1*' is reserved for the library's own brackets and markers. ***

*** Warning: Input contains 1 or more errors ***

*** ERROR: The symbol '*<0-1*' is reserved for the library's own brackets and markers. ***

*** Warning: Input contains 1 or more errors ***
### In a script such a rule stops it.
$ printf '0\t1\t*<0-1*\n1\n' > br.att && printf '**EPSILON**\t0\n**OTHER**\t1\n*<0-1*\t2\n' > br.sym && cat > s && @kelvo@ -q -f s
--- stdin
read att 1 br.att br.sym
define Br
regex a -> b || Br _ ;
echo not reached
--- stderr

*** ERROR: The symbol '*<0-1*' is reserved for the library's own brackets and markers. ***
--- status 1
