### Storing and listing. The table is listed bucket by bucket (the bucket
### of a name is h = c + 13h over its bytes, modulo 123) and each bucket in
### name order: jb and sh share bucket 0, ab, iu and sn bucket 6, a is in
### bucket 97. Redefining keeps one entry; a body read from lines keeps
### their line ends and ends in a blank; the end mark alone deletes.
$ @kelvo@ -q
--- stdin
print aliases
alias sn echo sn
alias a echo a
alias iu echo iu
alias jb echo jb
alias ab echo ab
alias sh echo sh
alias ab   echo ab again   
alias
alias two
a
b
END;
alias marks
 END;
end;
END; 	
print aliases > list.txt
system cat list.txt
alias sn
END;
alias none
END;
alias iu
END;
print aliases
--- stdout
No aliases.
alias jb	echo jb
alias sh	echo sh
alias ab	echo ab again
alias iu	echo iu
alias sn	echo sn
alias a	echo a
alias jb	echo jb
alias sh	echo sh
alias ab	echo ab again
alias iu	echo iu
alias sn	echo sn
alias marks	 END;
end; 
alias a	echo a
alias two	a
b 
alias jb	echo jb
alias sh	echo sh
alias ab	echo ab again
alias marks	 END;
end; 
alias a	echo a
alias two	a
b 
### Calls. "$1" to "$9" take the words after the name (a quoted word
### whole), a missing one is empty, and the rest of the line is appended,
### so that a redirection applies to the body's last command. A body
### without "$" takes the whole line as its rest. Names are
### case-sensitive, and a command word is never an alias.
$ @kelvo@ -q
--- stdin
alias greet echo hello $1 and $2!
greet you
greet "big world" me and more
alias plain echo plain
plain and the rest; echo next
alias both regex a | b; print words
both > w.txt
system cat w.txt
alias echo echo aliased
echo not aliased
alias Greet echo upper
Greet
greet2
echo never
--- stdout
hello you and !
hello big world and me! and more
plain and the rest
next
b
a
not aliased
upper
--- stderr

*** Warning: command 'greet2' not found ***

*** Error on line 13 in the script
*** Aborting the script because quit-on-fail is ON.
--- status 1
### A self-call runs 21 deep, then the refusal comes once; with
### quit-on-fail ON it ends the run, OFF the script goes on. While the
### calls unwind, the calls they still make are dropped: a body calling
### itself twice does not make two to the 21st calls.
$ @kelvo@ -q
--- stdin
alias rec show verbose; rec
rec
echo never
--- stdout
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
--- stderr

*** ERROR: Too deep recursion on aliases. ***
--- status 1
$ @kelvo@ -q
--- stdin
set quit-on-fail off
alias rec show verbose; rec; rec
rec
echo after
--- stdout
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
variable verbose = OFF
after
--- stderr

*** ERROR: Too deep recursion on aliases. ***
### A body that repeats "$1" a thousand times, called with a word of a
### thousand characters, expands whole.
$ awk 'BEGIN { b = "alias big echo "; for (i = 0; i < 1000; i++) b = b "$1"; w = ""; for (i = 0; i < 1000; i++) w = w "x"; print b; print "big " w }' > s && @kelvo@ -q < s | wc -c
--- stdout
1000001
