### The inspector walks from the start state: following two arcs around a
### loop back to the start shows the level at which that state stands on the
### path; '<' goes back one level and at level 1 ends the walk; '-N' returns
### to level N; levels and arc numbers out of range are named; a final state
### without arcs has only its level line; text that is no number shows the
### guide again. 'print net' prints the same before and after.
$ @kelvo@ -q -pipe
--- stdin
regex [a b]*;
print net
inspect net
1
1
<
-5
-1
3
2
1
x
0
print net
regex a;
inspect net
1
<
<
echo after
--- stdout
Sigma: a b
Size: 2.
Flags: deterministic, pruned, minimized, epsilon_free
Arity: 1
fs0: a -> s1.
s1: b -> fs0.
'N' transits arc N, '-N' returns to level N, '<' to previous level, '0' quits.
Level 1 (final)
Arcs: 1. a

Inspect: a --> Level 2
Arcs: 1. b

Inspect: a b --> Level 3 (= 1) (final)
Arcs: 1. a

Inspect: a --> Level 2
Arcs: 1. b

Inspect: State names range from 1 to 2
a --> Level 2
Arcs: 1. b

Inspect: Level 1 (final)
Arcs: 1. a

Inspect: Arc names range from 1 to 1
Level 1 (final)
Arcs: 1. a

Inspect: Arc names range from 1 to 1
Level 1 (final)
Arcs: 1. a

Inspect: a --> Level 2
Arcs: 1. b

Inspect: 'N' transits arc N, '-N' returns to level N, '<' to previous level, '0' quits.
a --> Level 2
Arcs: 1. b

Inspect: Sigma: a b
Size: 2.
Flags: deterministic, pruned, minimized, epsilon_free
Arity: 1
fs0: a -> s1.
s1: b -> fs0.
'N' transits arc N, '-N' returns to level N, '<' to previous level, '0' quits.
Level 1
Arcs: 1. a

Inspect: a --> Level 2 (final)

Inspect: Level 1
Arcs: 1. a

Inspect: after
### Listings by side: 'up' matches the lower side, 'down' the upper one;
### an arc whose side is OTHER matches a symbol outside the sigma (an unknown
### one, or "%" taken as typed) but never EPSILON ("0"); numbers are those of
### the state's arcs.
$ @kelvo@ -q -pipe
--- stdin
regex [b:c | ?:?] a;
inspect net
up a
down c
up z
down %
up 0
13
0
--- stdout (no newline)
'N' transits arc N, '-N' returns to level N, '<' to previous level, '0' quits.
Level 1
Arcs: 1. ?:?, 2. a:?, 3. c:?, 4. b:?, 5. ?:c, 6. ?:b, 7. ?, 8. c:b, 9. b,
      10. c, 11. a, 12. a:b, 13. b:c, 14. a:c, 15. b:a, 16. c:a, 17. ?:a

Inspect: 11. a, 15. b:a, 16. c:a, 17. ?:a

Inspect: 3. c:?, 8. c:b, 10. c, 16. c:a,

Inspect: 1. ?:?, 2. a:?, 3. c:?, 4. b:?, 7. ?,

Inspect: 1. ?:?, 5. ?:c, 6. ?:b, 7. ?, 17. ?:a

Inspect: 
Inspect: b:c --> Level 2
Arcs: 1. a

Inspect: 
### An answer longer than 128 characters is one answer: the guide comes
### once. End of input ends the inspector, and kelvo goes on to its own end.
$ @kelvo@ -q -pipe
--- stdin
regex a b;
inspect net
1
yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy
--- stdout (no newline)
'N' transits arc N, '-N' returns to level N, '<' to previous level, '0' quits.
Level 1
Arcs: 1. a

Inspect: a --> Level 2
Arcs: 1. b

Inspect: 'N' transits arc N, '-N' returns to level N, '<' to previous level, '0' quits.
a --> Level 2
Arcs: 1. b

Inspect: 
### With -f the answers are the script's next lines.
$ printf 'regex a:b;\ninspect net\ndown a\n1\n0\necho done\n' > i.script && @kelvo@ -q -f i.script
--- stdout
'N' transits arc N, '-N' returns to level N, '<' to previous level, '0' quits.
Level 1
Arcs: 1. a:b

Inspect: 1. a:b

Inspect: a:b --> Level 2 (final)

Inspect: done
