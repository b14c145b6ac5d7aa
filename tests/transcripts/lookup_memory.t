### Buffers that cannot be had are refused before any input is read (the
### address space is limited to 300 MB; the id buffer would take 800 MB).
### Not run under the sanitizers, which need more address space.
$ @lookup_fixture@ cat.fst '{cat} "+Noun":0 "+Sg":0 ;' && ulimit -v 300000 && @lookup@ -q -flags I100000000 cat.fst
--- stdin
cat
--- stderr
ERROR in 'LOOKUP' :
in LOOKUP_FLAGS: the buffers of the input buffer size 100000000 with 1 networks cannot be had
--- status 1
