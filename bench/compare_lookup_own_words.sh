#!/usr/bin/env bash
# lookup on lexicons queried with words of their own language, against
# lookup on their bare lists (their lower sides): processor time, peak
# memory and callgrind's instructions, and the outputs of each route; and
# the cost of lines with a byte that no symbol begins.
#
#   bench/compare_lookup_own_words.sh BUILD_BENCH_DIR
#
# Shapes (made here once, by dovric and kelvo):
#   suffixes: 130,000 stems of ngerman and british-insane whose suffix
#             letters follow their tags (`+N:0 +Pl:en +Gen:s`, runs of up
#             to 6 tags, adjectives with 27 analyses;
#             bench/lexicon_tags_then_letters.sh)
#   classes:  the lexicon of compare_lookup_analyser.sh (tags after the
#             letters; bench/lexicon_word_classes.sh)
# Queries: OWN_QUERIES (default 10^6) forms of the shape's own lexicon,
# seeded, one in ten reversed (most of those miss); `high`: the same with
# a byte 0xff after one line in a hundred. Routes: lookup -q -a 1 NET and
# lookup -q -f SCRIPT, OWN_ROUNDS rounds (default 3, interleaved),
# medians; instructions on the first OWN_COUNTED queries (default 20,000)
# when valgrind is at hand, and per line of 10,000 lines that miss, with
# and without a byte 0xff (in processor time too, over the lines a hundred
# times over). Goals: a lexicon at most 1.3x its bare list's
# processor time and instructions; a line with 0xff at most 2x a miss.
# With OWN_BEFORE naming the lookup program of an earlier build, its runs
# are given beside ours and its outputs compared with ours.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_lookup_own_words "$@"
rounds=$(pairs_of "${OWN_ROUNDS:-3}")
queries=${OWN_QUERIES:-1000000}
counted=${OWN_COUNTED:-20000}
before=${OWN_BEFORE:-}
german=/usr/share/dict/ngerman
need --time "$british"
install_packages wngerman || skip "word lists missing"
[[ -r $german ]] || skip "word lists missing"

lookup=$dir/../tools/lookup/lookup
kelvo=$dir/../tools/interactive/kelvo
dovric=$dir/../tools/lexicon/dovric
data=$dir/lookup_own_words_data
mkdir -p "$data"
cd "$data"

# compile SHAPE: SHAPE.vnt from SHAPE.lexc, bare_SHAPE.vnt its lower side,
# and a script of each.
compile() {
  printf 'compile-source %s.lexc\nsave-source %s.vnt\n' "$1" "$1" >"$1.dovric"
  "$dovric" -q "$1.dovric" >/dev/null 2>&1
  printf 'load stack %s.vnt\nlower-side net\nsave stack bare_%s.vnt\n' "$1" "$1" | "$kelvo" -q >/dev/null 2>&1
  for net in "$1" "bare_$1"; do printf 'n %s\n\nn\n' "$data/$net.vnt" >"$net.script"; done
}

if [[ ! -s suffixes.vnt || $dovric -nt suffixes.vnt ]]; then
  echo "== making the lexicons"
  cat "$german" "$british" | "$here/lexicon_tags_then_letters.sh" /dev/stdin 130000 suffixes.lexc suffixes.forms
  compile suffixes
  "$here/lexicon_word_classes.sh" "$british" >classes.lexc
  awk '$NF == ";" && NF == 3 {
         split($1, pair, ":"); w = pair[1]; s = pair[2]
         if ($2 == "VE") print s "e\n" s "ed\n" s "ing\n" s "es"
         else if ($2 == "V") print w "\n" w "ed\n" w "ing\n" w "s"
         else if ($2 == "N") print w "\n" w "s"
         else if ($2 == "X") print w }' classes.lexc >classes.forms
  compile classes
fi
for shape in suffixes classes; do
  if [[ ! -s $shape.own_$queries.txt ]]; then
    awk -v count="$queries" 'BEGIN { srand(11) } { w[n++] = $0 }
      END { for (i = 0; i < count; i++) { x = w[int(rand() * n)]
              if (i % 10 == 9) { r = ""; for (k = length(x); k > 0; k--) r = r substr(x, k, 1); x = r }
              print x } }' "$shape.forms" >"$shape.own_$queries.txt"
    awk '{ print NR % 100 == 50 ? $0 "\xff" : $0 }' "$shape.own_$queries.txt" >"$shape.high_$queries.txt"
  fi
done

# timed PROGRAM QUERIES OUT ARGS...: "cpu_s peak_mib" of one run.
timed() {
  local program=$1 input=$2 out=$3 log
  shift 3
  log=$(mktemp)
  /usr/bin/time -f "%U %S %M" -o "$log" "$program" -q "$@" <"$input" >"$out" 2>/dev/null
  awk '{ printf "%.3f %.1f\n", $1 + $2, $3 / 1024 }' "$log"
  rm -f "$log"
}

# run PROGRAM QUERIES OUT NET ROUTE: timed, by -a 1 or by the script.
run() {
  if [[ $5 == a1 ]]; then timed "$1" "$2" "$3" -a 1 "$4.vnt"; else timed "$1" "$2" "$3" -f "$4.script"; fi
}

programs=(ours)
[[ -z $before ]] || programs+=(before)
cases=("suffixes own" "classes own" "classes high")
declare -A cpus peaks cpu peak
echo "== lookup -a 1 NET and lookup -f SCRIPT, $queries queries, $rounds rounds interleaved (medians)"
for ((r = 0; r < rounds; r++)); do
  for c in "${cases[@]}"; do
    read -r shape set <<<"$c"
    for net in "$shape" "bare_$shape"; do
      for route in a1 script; do
        for program in "${programs[@]}"; do
          binary=$lookup
          [[ $program == ours ]] || binary=$before
          key=$program.$net.$set.$route
          read -r t p < <(run "$binary" "$shape.${set}_$queries.txt" "$key.out" "$net" "$route")
          cpus[$key]+="$t " peaks[$key]+="$p "
        done
      done
    done
  done
done
for c in "${cases[@]}"; do
  read -r shape set <<<"$c"
  for net in "$shape" "bare_$shape"; do
    for route in a1 script; do
      for program in "${programs[@]}"; do
        key=$program.$net.$set.$route
        # shellcheck disable=SC2086
        cpu[$key]=$(median ${cpus[$key]}) peak[$key]=$(median ${peaks[$key]})
        echo "bench=compare_lookup_own_words case=$net queries=$set route=$route program=$program" \
          "cpu_s=${cpu[$key]} peak_mib=${peak[$key]}"
      done
    done
  done
done
counting=no
command -v valgrind >/dev/null && counting=yes
declare -A refs
# counted_run PROGRAM INPUT NET ROUTE: instructions of one run.
counted_run() {
  if [[ $4 == a1 ]]; then instructions "$1" -q -a 1 "$3.vnt" <"$2"; else instructions "$1" -q -f "$3.script" <"$2"; fi
}
: >nothing.txt
if [[ $counting == yes ]]; then
  # Instructions a query: those of a run less those of a run without
  # queries (the network's load).
  for c in "${cases[@]}"; do
    read -r shape set <<<"$c"
    head -n "$counted" "$shape.${set}_$queries.txt" >counted.txt
    for net in "$shape" "bare_$shape"; do
      for route in a1 script; do
        all=$(counted_run "$lookup" counted.txt "$net" "$route")
        none=$(counted_run "$lookup" nothing.txt "$net" "$route")
        refs[$net.$set.$route]=$(((all - none) / counted))
        echo "bench=compare_lookup_own_words case=$net queries=$set route=$route" \
          "instructions_per_query=${refs[$net.$set.$route]} queries_counted=$counted"
      done
    done
  done
  # A line with a byte 0xff against a line that misses, over the bare list
  # of the classes: instructions a line, less those of a run without lines.
  awk 'NR % 10 == 0 && lines++ < 10000 { r = ""; for (k = length($0); k > 0; k--) r = r substr($0, k, 1); print r "q" }' \
    "classes.own_$queries.txt" >misses.txt
  sed 's/q$/\xff/' misses.txt >high_bytes.txt
  lines=$(wc -l <misses.txt)
  for program in "${programs[@]}"; do
    binary=$lookup
    [[ $program == ours ]] || binary=$before
    for net in bare_classes classes; do
      none=$(counted_run "$binary" nothing.txt "$net" a1)
      miss=$((($(counted_run "$binary" misses.txt "$net" a1) - none) / lines))
      high=$((($(counted_run "$binary" high_bytes.txt "$net" a1) - none) / lines))
      echo "bench=compare_lookup_own_words case=$net queries=misses program=$program instructions_per_line=$miss"
      echo "bench=compare_lookup_own_words case=$net queries=0xff program=$program instructions_per_line=$high"
      echo "   $net, $program: a line with 0xff $(ratio "$high" "$miss")x a line that misses (goal <= 2)"
    done
  done
fi
# The same lines in processor time: each set a hundred times over, less a
# run without lines, medians of the rounds.
if [[ ! -s misses.txt ]]; then
  awk 'NR % 10 == 0 && lines++ < 10000 { r = ""; for (k = length($0); k > 0; k--) r = r substr($0, k, 1); print r "q" }' \
    "classes.own_$queries.txt" >misses.txt
  sed 's/q$/\xff/' misses.txt >high_bytes.txt
fi
for set in misses high_bytes; do
  for ((k = 0; k < 100; k++)); do cat "$set.txt"; done >"${set}_times.txt"
done
lines=$(wc -l <misses_times.txt)
declare -A line_cpus
for ((r = 0; r < rounds; r++)); do
  for program in "${programs[@]}"; do
    binary=$lookup
    [[ $program == ours ]] || binary=$before
    for set in nothing misses_times high_bytes_times; do
      read -r t _ < <(timed "$binary" "$set.txt" lines.out -a 1 bare_classes.vnt)
      line_cpus[$program.$set]+="$t "
    done
  done
done
for program in "${programs[@]}"; do
  # shellcheck disable=SC2086
  none=$(median ${line_cpus[$program.nothing]})
  # shellcheck disable=SC2086
  miss=$(awk -v t="$(median ${line_cpus[$program.misses_times]})" -v z="$none" -v n="$lines" 'BEGIN { printf "%.3f", (t - z) * 1e6 / n }')
  # shellcheck disable=SC2086
  high=$(awk -v t="$(median ${line_cpus[$program.high_bytes_times]})" -v z="$none" -v n="$lines" 'BEGIN { printf "%.3f", (t - z) * 1e6 / n }')
  echo "bench=compare_lookup_own_words case=bare_classes queries=misses program=$program cpu_us_per_line=$miss"
  echo "bench=compare_lookup_own_words case=bare_classes queries=0xff program=$program cpu_us_per_line=$high"
  echo "   bare_classes, $program: a line with 0xff $(ratio "$high" "$miss")x a line that misses in processor time (goal <= 2)"
done
for c in "${cases[@]}"; do
  read -r shape set <<<"$c"
  for route in a1 script; do
    key=$shape.$set.$route bare=bare_$shape.$set.$route
    agree=$(cmp -s "ours.$shape.$set.a1.out" "ours.$shape.$set.script.out" && echo yes || echo NO)
    counted_ratio=n/a
    [[ $counting == no ]] || counted_ratio=$(ratio "${refs[$key]}" "${refs[$bare]}")
    echo "   $shape, $set queries ($route): time $(ratio "${cpu[ours.$key]}" "${cpu[ours.$bare]}")x the bare list's," \
      "instructions ${counted_ratio}x (goal <= 1.3), peak $(ratio "${peak[ours.$key]}" "${peak[ours.$bare]}")x;" \
      "-a 1 and -f agree: $agree"
    if [[ -n $before ]]; then
      echo "     before: time ${cpu[before.$key]} s (bare ${cpu[before.$bare]} s); outputs identical:" \
        "$(cmp -s "ours.$key.out" "before.$key.out" && echo yes || echo NO)"
    fi
  done
done
