### Symbol lists: the built-in lists at start-up; a list of plain symbols
### and of a quoted range; the unknown symbol and a flag diacritic refused
### one by one while the rest is defined; a list left empty; a transducer
### defines nothing; a list of the popped network, and of none; "unlist"
### of a non-list, of a name, of "0" and of all, built-in lists included;
### under quit-on-fail ON a refused member stops the script once the list
### is defined.
$ @kelvo@
--- stdin
print lists | head -2
list vowels a e i o u ;
print list vowels
list digits "0-9" ;
print list digits > d.txt
system cat d.txt
set quit-on-fail off
list mixed ? x "@U.f.v@" y ;
print list mixed
list only ? ;
print list only
list pair a:b ;
print list pair
regex c d;
list popped
print list popped
print stack
list nothing
unlist x
unlist vowels
print list vowels
print lists | wc -l
unlist 0
print lists
list again k ;
unlist all
print lists
set quit-on-fail on
list stop a ? ;
echo never
--- stdout
all:	A B C D E F G H I J K L M N O P Q R S T U V W X Y Z a b c d e f
        g h i j k l m n o p q r s t u v w x y z "\x01" "\x02" "\x03" 
Defined list vowels
vowels:	a e i o u
Defined list digits
Opening 'd.txt'
Closing 'd.txt'
digits:	"0" 1 2 3 4 5 6 7 8 9
variable quit-on-fail = OFF
Defined list mixed
mixed:	x y
Defined list only
only:	
632 bytes. 3 states, 2 arcs, 1 path.
Defined list popped
popped:	c d
Stack is empty.
69
no list symbols
Defined list again
no list symbols
variable quit-on-fail = ON
Defined list stop
bye.
--- stderr
*** Error: The unknown symbol '?' is not a legal list symbol. Ignoring it.
*** Error:'@U.f.v@' is not a legal list symbol. Ignoring it.
*** Error: The unknown symbol '?' is not a legal list symbol. Ignoring it.
*** Warning: List 'only' is empty.
*** Error: A transducer cannot be used for list definitions.
    Cannot define list 'pair'.

*** ERROR: Symbol 'pair' is not defined as a list ***
*** Error: Empty list definition.

*** ERROR: Symbol 'vowels' is not defined as a list ***
*** Error: The unknown symbol '?' is not a legal list symbol. Ignoring it.
*** Error on line 29 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
