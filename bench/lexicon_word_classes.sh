#!/usr/bin/env bash
# Writes a dovric source from a word list: every other lower-case ASCII
# word of three letters or more, lemma and tags on the upper side, in
# continuation classes for nouns (+N+Sg:0, +N+Pl:s), verbs (+V+Inf:0,
# +V+Past:ed, ...), verbs that drop a final e (bake:bak, the e read as
# nothing) and the rest (+X:0), the class told by the forms the list holds.
#
#   bench/lexicon_word_classes.sh WORDS >SOURCE
set -euo pipefail
awk '
    !/^[a-z]+$/ { next }
    { words[$0] = 1; order[n++] = $0 }
    END {
      print "Multichar_Symbols +N +Sg +Pl +V +Inf +Past +Prog +3sg +X"
      print "LEXICON Root"
      for (i = 0; i < n; i += 2) {
        w = order[i]
        if (length(w) < 3) continue
        stem = substr(w, 1, length(w) - 1)
        if (w ~ /e$/ && ((stem "ed") in words) && ((stem "ing") in words)) print w ":" stem " VE ;"
        else if (((w "ed") in words) && ((w "ing") in words)) print w " V ;"
        else if ((w "s") in words) print w " N ;"
        else print w " X ;"
      }
      print "LEXICON VE\n+V+Inf:e # ;\n+V+Past:ed # ;\n+V+Prog:ing # ;\n+V+3sg:es # ;"
      print "LEXICON V\n+V+Inf:0 # ;\n+V+Past:ed # ;\n+V+Prog:ing # ;\n+V+3sg:s # ;"
      print "LEXICON N\n+N+Sg:0 # ;\n+N+Pl:s # ;"
      print "LEXICON X\n+X:0 # ;"
    }' "${1:?usage: lexicon_word_classes.sh WORDS}"
