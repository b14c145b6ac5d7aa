### The property editor on the top network: the banner when verbose; ADD of a
### string keeps its blank; "12" runs ADD (only the first character counts);
### an integer may be negative; a name the network has is refused at once;
### "4x" is no integer; "9" is out of range; DELETE with 0 or past the count
### is refused; MODIFY keeps the property's place; PRINT shows a value; an
### empty line leaves the editor and the network stays on the stack, with
### the properties as edited.
$ @kelvo@ -q -pipe
--- stdin
regex a;
set verbose on
edit properties
1
NAME

Jane Doe
12
AGE
2
-42
1
AGE
1
X
2
4x
9
2
0
2
4
4
2
3
2
2
7
4
2
4
3

set verbose off
write properties
print size
--- stdout
variable verbose = ON
+-------------------------+
| NETWORK PROPERTY EDITOR |
+-------------------------+

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 1
Type name of new property [cancel]: NAME
Value type (1 = string, 2 = integer) [string]: Type string value: Jane Doe
Done!

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 12
Type name of new property [cancel]: AGE
Value type (1 = string, 2 = integer) [string]: 2
Type integer value: -42
Done!

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 1
Type name of new property [cancel]: AGE

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 1
Type name of new property [cancel]: X
Value type (1 = string, 2 = integer) [string]: 2
Type integer value: 4x

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 9

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 2
1. DEFINITION
2. NAME
3. AGE
Number of property to delete [cancel]: 0

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 2
1. DEFINITION
2. NAME
3. AGE
Number of property to delete [cancel]: 4

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 4
1. DEFINITION
2. NAME
3. AGE
Number of property to print [cancel]: 2
NAME: "Jane Doe"

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 3
1. DEFINITION
2. NAME
3. AGE
Number of property to modify [cancel]: 2
Value type (1 = string, 2 = integer) [string]: 2
integer value: 7
Done!

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 4
1. DEFINITION
2. NAME
3. AGE
Number of property to print [cancel]: 2
NAME: 7

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 4
1. DEFINITION
2. NAME
3. AGE
Number of property to print [cancel]: 3
AGE: -42

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 604 bytes. 2 states, 1 arc, 1 path.
DEFINITION: "a;"
NAME: 7
AGE: -42
604 bytes. 2 states, 1 arc, 1 path.
--- stderr

*** Warning: That name already exists. Choose another name or try MODIFY. ***

*** Warning: Value is not an integer! ***
%% input out of range (0-4)

*** Warning: Number out of range [1..3]. ***

*** Warning: Number out of range [1..3]. ***
### Without properties DELETE, MODIFY and PRINT say so and the menu comes
### again; "Invalid type." refuses a value type other than 1 or 2.
$ @kelvo@ -q -pipe
--- stdin
regex a;
edit properties
2
1
2
3
4
1
K
3
0
--- stdout

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 2
1. DEFINITION
Number of property to delete [cancel]: 1
Done!

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 2
No props to delete!

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 3
No props to modify!

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 4
No props to print!

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 1
Type name of new property [cancel]: K
Value type (1 = string, 2 = integer) [string]: 3

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 0
--- stderr

*** Warning: Invalid type. ***
### End of input at any prompt ends the step and the editor, and kelvo
### ends normally.
$ for answers in '' '1' '1\nN' '1\nN\n1' '1\nN\n2' '2' '3' '3\n1' '3\n1\n2' '4'; do printf "regex a;\nedit properties\n$answers" > in; @kelvo@ -q -pipe < in > out 2>&1; echo "$? $(tail -n 1 out)"; done
--- stdout
0 Prop-edit (0-4) [exit]: 
0 Prop-edit (0-4) [exit]: 
0 Prop-edit (0-4) [exit]: 
0 Prop-edit (0-4) [exit]: 
0 Prop-edit (0-4) [exit]: 
0 Prop-edit (0-4) [exit]: 
0 Prop-edit (0-4) [exit]: 
0 Prop-edit (0-4) [exit]: 
0 Prop-edit (0-4) [exit]: 
0 Prop-edit (0-4) [exit]: 
### With -f the answers are the script's next lines, and the script goes on
### after the editor.
$ printf 'regex a;\nedit properties\n1\nLANG\n\nfi\n4\n2\n0\necho done\n' > e.script && @kelvo@ -q -f e.script
--- stdout

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 1
Type name of new property [cancel]: LANG
Value type (1 = string, 2 = integer) [string]: Type string value: fi
Done!

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 4
1. DEFINITION
2. LANG
Number of property to print [cancel]: 2
LANG: "fi"

Choose one of the following:
    1. ADD prop
    2. DELETE prop
    3. MODIFY prop
    4. PRINT prop
    0. EXIT prop editor

Prop-edit (0-4) [exit]: 0
done
