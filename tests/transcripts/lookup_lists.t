### Generated word lists (letters a to e and é, 1 to 7 of them): every
### word of a list is found in its own network, and the words of one list
### found in the other's network are exactly the words the lists share,
### under the default flags, with every state vectorized, with result
### networks and with check nets.
$ awk 'function w(n, t, i) { t = ""; for (i = 0; i < n; i++) { s = (s * 69069 + 1) % 4294967296; t = t L[int(s / 65536) % 6] } return t } BEGIN { split("a b c d e é", P, " "); for (i = 0; i < 6; i++) L[i] = P[i + 1]; s = 1; for (k = 0; k < 3000; k++) { s = (s * 69069 + 1) % 4294967296; print w(1 + int(s / 65536) % 7) > "a.txt" } s = 2; for (k = 0; k < 3000; k++) { s = (s * 69069 + 1) % 4294967296; print w(1 + int(s / 65536) % 7) > "b.txt" } }' && @lookup_fixture@ a.fst @words:a.txt 2>/dev/null && @lookup_fixture@ b.fst @words:b.txt 2>/dev/null && LC_ALL=C sort -u a.txt > as && LC_ALL=C sort -u b.txt > bs && LC_ALL=C comm -12 as bs > both && wc -l < both && for f in cKv29 cv1 cn ck0 ce5; do for x in a b; do @lookup@ -flags $f $x.fst < $x.txt 2>&1 >/dev/null | grep 'not found'; done; @lookup@ -q -flags $f a.fst < b.txt | awk -F'\t' 'NF == 2 { print $1 }' | LC_ALL=C sort -u | cmp - both && echo same; done
--- stdout
328
not found:	0 times 	(0.00 %)
not found:	0 times 	(0.00 %)
same
not found:	0 times 	(0.00 %)
not found:	0 times 	(0.00 %)
same
not found:	0 times 	(0.00 %)
not found:	0 times 	(0.00 %)
same
not found:	0 times 	(0.00 %)
not found:	0 times 	(0.00 %)
same
not found:	0 times 	(0.00 %)
not found:	0 times 	(0.00 %)
same
