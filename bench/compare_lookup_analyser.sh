#!/usr/bin/env bash
# lookup on analysers against lookup on the bare word lists they are made
# of: peak memory and processor time, and the outputs of each route.
#
#   bench/compare_lookup_analyser.sh BUILD_BENCH_DIR
#
# Shapes (the networks made here once, by kelvo and dovric):
#   tagged:  british-insane + ngerman + french merged, `W "+Tag":0`
#            (an arc that reads nothing after every word); bare: W
#   lexicon: a dovric source written from british-insane (every other
#            word): lemma and tags on the upper side, continuation
#            classes for nouns (+N+Sg:0, +N+Pl:s), verbs (+V+Inf:0,
#            +V+Past:ed, ...), verbs that drop a final e (bake:bak, the
#            e read as nothing) and the rest (+X:0); some 270,000 forms;
#            bare: its lower side
# Routes: lookup -q -a 1 NET, and lookup -q -f SCRIPT (one network, one
# strategy), on ANALYSER_QUERIES queries (default 10^6: words of the
# merged list, seeded, one in ten reversed), ANALYSER_PAIRS rounds
# (default 3, interleaved), medians. Goal: an analyser at most 1.5x its bare list's
# peak memory and 1.3x its processor time. With ANALYSER_BEFORE naming the
# lookup program of an earlier build, its runs are given beside ours, and
# its outputs compared with ours (byte-identical).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_lookup_analyser "$@"
pairs=$(pairs_of "${ANALYSER_PAIRS:-3}")
queries=${ANALYSER_QUERIES:-1000000}
before=${ANALYSER_BEFORE:-}
german=/usr/share/dict/ngerman french=/usr/share/dict/french
need --time "$british"
install_packages wngerman wfrench || skip "word lists missing"
[[ -r $german && -r $french ]] || skip "word lists missing"

lookup=$dir/../tools/lookup/lookup
kelvo=$dir/../tools/interactive/kelvo
dovric=$dir/../tools/lexicon/dovric
data=$dir/lookup_analyser_data
mkdir -p "$data"
cd "$data"

if [[ ! -s tagged.vnt || $kelvo -nt tagged.vnt ]]; then
  echo "== making the tagged list and the lexicon"
  cat "$british" "$german" "$french" | LC_ALL=C sort -u >merged.txt
  printf 'read text merged.txt\ndefine W\nregex W ;\nsave stack bare_tagged.vnt\nclear stack\nregex W "+Tag":0 ;\nsave stack tagged.vnt\n' |
    "$kelvo" -q >/dev/null 2>&1
  "$here/lexicon_word_classes.sh" "$british" >lexicon.lexc
  printf 'compile-source lexicon.lexc\nsave-source lexicon.vnt\n' >lexicon.dovric
  "$dovric" -q lexicon.dovric >/dev/null 2>&1
  printf 'load stack lexicon.vnt\nlower-side net\nsave stack bare_lexicon.vnt\n' | "$kelvo" -q >/dev/null 2>&1
  for net in tagged bare_tagged lexicon bare_lexicon; do printf 'n %s\n\nn\n' "$data/$net.vnt" >"$net.script"; done
fi
if [[ ! -s queries_$queries.txt ]]; then
  awk -v count="$queries" 'BEGIN { srand(7) } { w[n++] = $0 }
    END { for (i = 0; i < count; i++) { x = w[int(rand() * n)]
            if (i % 10 == 9) { r = ""; for (k = length(x); k > 0; k--) r = r substr(x, k, 1); x = r }
            print x } }' merged.txt >"queries_$queries.txt"
fi

# timed PROGRAM OUT ARGS...: "cpu_s peak_mib" of one run on the queries.
timed() {
  local program=$1 out=$2 log
  shift 2
  log=$(mktemp)
  /usr/bin/time -f "%U %S %M" -o "$log" "$program" -q "$@" <"queries_$queries.txt" >"$out" 2>/dev/null
  awk '{ printf "%.3f %.1f\n", $1 + $2, $3 / 1024 }' "$log"
  rm -f "$log"
}

programs=(ours)
[[ -z $before ]] || programs+=(before)
declare -A cpus peaks cpu peak
echo "== lookup -a 1 NET and lookup -f SCRIPT, $queries queries, $pairs rounds interleaved (medians)"
for ((run = 0; run < pairs; run++)); do
  for shape in tagged lexicon; do
    for net in "$shape" "bare_$shape"; do
      for route in a1 script; do
        for program in "${programs[@]}"; do
          binary=$lookup
          [[ $program == ours ]] || binary=$before
          if [[ $route == a1 ]]; then
            read -r c p < <(timed "$binary" "$program.$net.$route.out" -a 1 "$net.vnt")
          else
            read -r c p < <(timed "$binary" "$program.$net.$route.out" -f "$net.script")
          fi
          cpus[$program.$net.$route]+="$c " peaks[$program.$net.$route]+="$p "
        done
      done
    done
  done
done
for shape in tagged lexicon; do
  for net in "$shape" "bare_$shape"; do
    for route in a1 script; do
      for program in "${programs[@]}"; do
        key=$program.$net.$route
        # shellcheck disable=SC2086
        cpu[$key]=$(median ${cpus[$key]}) peak[$key]=$(median ${peaks[$key]})
        echo "bench=compare_lookup_analyser case=$net route=$route program=$program cpu_s=${cpu[$key]}" \
          "peak_mib=${peak[$key]}"
      done
    done
  done
done
for shape in tagged lexicon; do
  for route in a1 script; do
    key=$shape.$route bare=bare_$shape.$route
    same_routes=$(cmp -s "ours.$shape.a1.out" "ours.$shape.script.out" && echo yes || echo NO)
    echo "   $shape ($route): peak $(ratio "${peak[ours.$key]}" "${peak[ours.$bare]}")x the bare list's" \
      "(goal <= 1.5), time $(ratio "${cpu[ours.$key]}" "${cpu[ours.$bare]}")x (goal <= 1.3); -a 1 and -f agree: $same_routes"
    if [[ -n $before ]]; then
      echo "     before: peak ${peak[before.$key]} MiB, time ${cpu[before.$key]} s; outputs identical:" \
        "$(cmp -s "ours.$key.out" "before.$key.out" && echo yes || echo NO)"
    fi
  done
done
