#!/usr/bin/env bash
# The lookup program on a lexicon larger than the Debian lists: random
# words of 16-24 letters (few shared suffixes, so the network grows with
# the list), at two or more sizes, through the command line and through a
# lookup script, against marisa-lookup (Debian marisa) on the same lists.
#
#   bench/compare_lookup_large.sh BUILD_BENCH_DIR
#
# LOOKUP_LARGE_SIZES (default "300000 600000") are the list sizes, the
# first the base of the growth ratios; the lists are generated at run time
# (lookup_bench_inputs random-words, seeded) with their minimal networks
# (wordlist_min_bench --write), tries and LOOKUP_QUERIES queries (default
# 10^6: the list's words, one in ten reversed), kept in the build tree.
# Interleaved LOOKUP_PAIRS times (default 3), for every size:
#   load:   lookup -q NET < /dev/null (load and preparation only)
#   ours:   lookup -q NET < QUERIES > OUT
#   script: lookup -q -f SCRIPT < QUERIES > OUT (one network, one strategy)
#   marisa: marisa-lookup TRIE < QUERIES > OUT
# With LOOKUP_BEFORE naming a lookup program of an earlier build, its
# command line and script runs are timed in the same rounds. Each run
# prints cpu_s (user and system), wall_s and peak_mib; then the medians and
# the ratios the goals are set on: script/command line (goal <= 1.3), each
# size against the first (goal <= 3 for twice the words), our peak memory
# against marisa's (goal <= 1), and whether the hits agree.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_lookup_large "$@"
pairs=$(pairs_of "${LOOKUP_PAIRS:-3}")
queries=${LOOKUP_QUERIES:-1000000}
read -r -a sizes <<<"${LOOKUP_LARGE_SIZES:-300000 600000}"
need --time
install_packages marisa || skip "marisa missing"
command -v marisa-build >/dev/null && command -v marisa-lookup >/dev/null || skip "marisa-lookup missing"

lookup=$dir/../tools/lookup/lookup
before=${LOOKUP_BEFORE:-}
data=$dir/lookup_large_data
mkdir -p "$data"
for n in "${sizes[@]}"; do
  list=$data/words_$n.txt
  if [[ ! -s $list || $dir/lookup_bench_inputs -nt $list ]]; then
    echo "== writing $list"
    "$dir/lookup_bench_inputs" random-words "$n" 71 "$list"
  fi
  if [[ ! -s $data/words_$n.vnt || $list -nt $data/words_$n.vnt || $dir/wordlist_min_bench -nt $data/words_$n.vnt ]]; then
    echo "== writing $data/words_$n.vnt"
    "$dir/wordlist_min_bench" "$list" --write "$data/words_$n.vnt" | tail -n 1
  fi
  [[ -s $data/words_$n.marisa && $data/words_$n.marisa -nt $list ]] ||
    marisa-build -o "$data/words_$n.marisa" "$list" 2>/dev/null
  q=$data/queries_${n}_$queries.txt
  [[ -s $q && $q -nt $list ]] || "$dir/lookup_bench_inputs" queries "$list" "$queries" "$q"
  printf 'w %s\n\nw\n' "$data/words_$n.vnt" >"$data/words_$n.script"
done

# timed INPUT OUTPUT COMMAND...: "cpu_s=... wall_s=... peak_mib=..." of one run.
timed() {
  local input=$1 output=$2 log
  shift 2
  log=$(mktemp)
  /usr/bin/time -f "%e %M %U %S" -o "$log" "$@" <"$input" >"$output" 2>/dev/null
  awk '{ printf "cpu_s=%.2f wall_s=%s peak_mib=%.1f", $3 + $4, $1, $2 / 1024 }' "$log"
  rm -f "$log"
}

# Every run's line is kept in runs[CASE,SIZE] (a blank-separated list).
declare -A runs
record() {  # record CASE SIZE RUN LINE
  echo "bench=compare_lookup_large case=$1 words=$2 run=$3 $4"
  runs[$1,$2]+="$4|"
}
echo "== lookup on random words of 16-24 letters: sizes ${sizes[*]}, $queries queries (interleaved)"
for ((run = 1; run <= pairs; run++)); do
  for n in "${sizes[@]}"; do
    net=$data/words_$n.vnt script=$data/words_$n.script q=$data/queries_${n}_$queries.txt
    record load "$n" "$run" "$(timed /dev/null /dev/null "$lookup" -q "$net")"
    record ours "$n" "$run" "$(timed "$q" "$data/ours_$n.out" "$lookup" -q "$net")"
    record script "$n" "$run" "$(timed "$q" "$data/script_$n.out" "$lookup" -q -f "$script")"
    record marisa "$n" "$run" "$(timed "$q" "$data/marisa_$n.out" marisa-lookup "$data/words_$n.marisa")"
    if [[ -n $before ]]; then
      record before "$n" "$run" "$(timed "$q" /dev/null "$before" -q "$net")"
      record before_script "$n" "$run" "$(timed "$q" /dev/null "$before" -q -f "$script")"
    fi
  done
done

# med CASE SIZE FIELD: the median of the field over the case's runs.
med() {
  local values=() line
  IFS='|' read -r -a lines <<<"${runs[$1,$2]}"
  for line in "${lines[@]}"; do
    [[ -n $line ]] && values+=("$(field "$3" "$line")")
  done
  median "${values[@]}"
}
cases=(load ours script marisa)
[[ -z $before ]] || cases+=(before before_script)
base=${sizes[0]}
for n in "${sizes[@]}"; do
  ours_hits=$(awk -F'\t' 'NF >= 2 && $NF != "+?"' "$data/ours_$n.out" | wc -l)
  script_hits=$(awk -F'\t' 'NF >= 2 && $NF != "+?"' "$data/script_$n.out" | wc -l)
  marisa_hits=$(grep -vc '^-1' "$data/marisa_$n.out" || true)
  agree=NO
  [[ $ours_hits == "$marisa_hits" && $script_hits == "$marisa_hits" ]] && agree=yes
  echo "   $n words: same hits $agree (ours $ours_hits, script $script_hits, marisa $marisa_hits)"
  for c in "${cases[@]}"; do
    echo "     $c: cpu $(med "$c" "$n" cpu_s) s, peak $(med "$c" "$n" peak_mib) MiB"
  done
  echo "     script/command line: cpu $(ratio "$(med script "$n" cpu_s)" "$(med ours "$n" cpu_s)")," \
       "peak $(ratio "$(med script "$n" peak_mib)" "$(med ours "$n" peak_mib)") (goal <= 1.3)"
  echo "     ours/marisa: cpu $(ratio "$(med ours "$n" cpu_s)" "$(med marisa "$n" cpu_s)")," \
       "peak $(ratio "$(med ours "$n" peak_mib)" "$(med marisa "$n" peak_mib)") (goal <= 1)"
  if [[ $n != "$base" ]]; then
    for c in load ours script; do
      echo "     $c $n/$base words: cpu $(ratio "$(med "$c" "$n" cpu_s)" "$(med "$c" "$base" cpu_s)")," \
           "peak $(ratio "$(med "$c" "$n" peak_mib)" "$(med "$c" "$base" peak_mib)") (goal <= 3 for twice the words)"
    done
  fi
done
