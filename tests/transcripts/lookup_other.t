### OTHER on the output side, in every algorithm: the label ? copies the
### symbol it reads; OTHER as one side of a pair (?:x read on x) writes
### "?". a ?:x has the arcs ?:x, x and a:x after a, so ax gives a?, ax and
### aa, as kelvo's apply up gives them.
$ @lookup_fixture@ ax.fst 'a ?:x ;' && @lookup@ -q -a 1 ax.fst
--- stdin
ax
az
--- stdout
ax	a?
ax	ax
ax	aa

az	az	+?

$ @lookup_fixture@ ax.fst 'a ?:x ;' && @lookup@ -q -a 1 -flags v1 ax.fst
--- stdin
ax
--- stdout
ax	ax
ax	a?
ax	aa

$ @lookup_fixture@ ax.fst 'a ?:x ;' && @lookup@ -q -a 2 ax.fst
--- stdin
ax
--- stdout
ax	aa
ax	ax
ax	a?

### Word-to-number: one number a path.
$ @lookup_fixture@ ax.fst 'a ?:x ;' && @lookup@ -q -a 3 ax.fst
--- stdin
ax
--- stdout
ax		0
ax		1
ax		2

### Compose-apply writes the pair's OTHER as "?" too, and goes on with
### the next word.
$ @lookup_fixture@ ax.fst 'a ?:x ;' && @lookup@ -q -a 4 ax.fst
--- stdin
ax
az
ax
--- stdout
ax	a?
ax	ax
ax	aa

az	az	+?

ax	a?
ax	ax
ax	aa

### A word is read as kelvo's apply reads it: with a parse table (+N is a
### multi-character symbol) 0 and % are ordinary characters, which ?
### copies, in every algorithm.
$ @lookup_fixture@ z.fst '[? | %+N]* ;' && for a in 1 2 4; do printf 'a0\n0%%\n+N0\n' | @lookup@ -q -a $a z.fst; done
--- stdout
a0	a0

0%	0%

+N0		+N0

a0	a0

0%	0%

+N0		+N0

a0	a0

0%	0%

+N0		+N0

### The lookup library's depth-first, breadth-first and compose-apply
### entries, through its C client, give the same sets.
$ @lookup_fixture@ ax.fst 'a ?:x ;' && @lookup_fixture@ z.fst '[? | %+N]* ;' && for a in 1 2 4; do printf 'ax\n' | @probinw_client@ @probinw@ '' 1 $a ax.fst 2>/dev/null; printf 'a0\n' | @probinw_client@ @probinw@ mi 1 $a z.fst 2>/dev/null; done
--- stdout
ax	a?
ax	ax
ax	aa

a0	a0

ax	aa
ax	ax
ax	a?

a0	a0

ax	a?
ax	ax
ax	aa

a0	a0

### Between the networks of a strategy, OTHER written as one side of a pair
### goes on as OTHER (a symbol the writer does not know), also through an
### identity ? between them: ?:c then c:b gives c for c in every algorithm;
### "?" is only the text of a result line.
$ @lookup_fixture@ oc.fst '?:c ;' && @lookup_fixture@ id.fst '? ;' && @lookup_fixture@ cb.fst 'c:b ;' && printf 'oc oc.fst\ncb cb.fst\n\noc cb\n' > s.script && printf 'oc oc.fst\nid id.fst\ncb cb.fst\n\noc id cb\n' > t.script && for a in '-a 1' '-a 1 -flags v1' '-a 2' '-a 4'; do for s in s t; do echo c | @lookup@ -q $a -f $s.script; done; done
--- stdout
c	c

c	c

c	c

c	c

c	c

c	c

c	c

c	c

