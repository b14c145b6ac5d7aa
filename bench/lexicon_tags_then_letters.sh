#!/usr/bin/env bash
# Writes a dovric source whose suffix letters follow its tags, and the
# forms it analyses, from a word list.
#
#   bench/lexicon_tags_then_letters.sh WORDS STEMS SOURCE FORMS
#
# STEMS stems (130,000 for the benchmark) of the lower-case ASCII words of
# WORDS, each with its tags on the upper side and suffix letters after
# them on the lower, as `+N:0 +Pl:en +Gen:s`: nouns (+N, number, case:
# 3 tags, 8 analyses), verbs (+V, mood, tense, person, number: up to 5
# tags) and adjectives (+A, degree, declension, gender, number, case:
# runs of 6 tags, 27 analyses, the declensions written alike). FORMS gets
# every lower form of every stem, one a line.
set -euo pipefail
words=${1:?usage: lexicon_tags_then_letters.sh WORDS STEMS SOURCE FORMS}
stems=${2:?} source=${3:?} forms=${4:?}
LC_ALL=C awk -v want="$stems" -v source="$source" -v forms="$forms" '
  function form(stem, suffixes, n, parts, i) {
    n = split(suffixes, parts, " ")
    for (i = 1; i <= n; i++) print stem parts[i] >forms
  }
  /^[a-z]+$/ && length($0) >= 3 && !($0 in seen) && count < want { seen[$0] = 1; stem[count++] = $0 }
  END {
    print "Multichar_Symbols +N +V +A +Sg +Pl +Nom +Gen +Dat +Acc +Inf +Ind +Sbjv +Pres +Past +1 +2 +3" \
      " +Pos +Cmp +Sup +St +Wk +Mix +Masc +Fem +Neut" >source
    print "LEXICON Root" >source
    for (i = 0; i < count; i++) {
      w = stem[i]
      if (i % 20 < 12) { print w " N ;" >source; form(w, "- s en ens") }
      else if (i % 20 < 17) { print w " V ;" >source; form(w, "en e st t te test ten tet") }
      else { print w " A ;" >source; form(w, "e en em ere eren erem ste sten stem") }
    }
    print "LEXICON N\n+N:0 NNum ;" >source
    print "LEXICON NNum\n+Sg:0 NCase ;\n+Pl:en NCase ;" >source
    print "LEXICON NCase\n+Nom:0 # ;\n+Gen:s # ;\n+Dat:0 # ;\n+Acc:0 # ;" >source
    print "LEXICON V\n+V:0 VMood ;\n+V+Inf:en # ;" >source
    print "LEXICON VMood\n+Ind:0 VTense ;\n+Sbjv:0 VSbjv ;" >source
    print "LEXICON VTense\n+Pres:0 VPres ;\n+Past:te VPast ;" >source
    print "LEXICON VPres\n+1+Sg:e # ;\n+2+Sg:st # ;\n+3+Sg:t # ;\n+1+Pl:en # ;" >source
    print "LEXICON VPast\n+1+Sg:0 # ;\n+2+Sg:st # ;\n+3+Pl:n # ;\n+2+Pl:t # ;" >source
    print "LEXICON VSbjv\n+Pres:0 VPres ;" >source
    print "LEXICON A\n+A:0 ADeg ;" >source
    print "LEXICON ADeg\n+Pos:0 ADecl ;\n+Cmp:er ADecl ;\n+Sup:st ADecl ;" >source
    print "LEXICON ADecl\n+St:0 AAgr ;\n+Wk:0 AAgr ;\n+Mix:0 AAgr ;" >source
    print "LEXICON AAgr\n+Masc+Sg+Nom:e # ;\n+Fem+Sg+Dat:en # ;\n+Neut+Sg+Dat:em # ;" >source
  }' "$words"
# The forms of the empty suffix ("-") are the stems themselves.
sed -i 's/-$//' "$forms"
