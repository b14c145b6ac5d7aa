#!/usr/bin/env bash
# The lookup program as a whole (network loaded from its file, queries
# read from a file, results written to a file) against marisa-lookup
# (Debian marisa) on the same list and queries.
#
#   bench/compare_lookup_program.sh BUILD_BENCH_DIR
#
# LOOKUP_ALGORITHM (default 1) is lookup's -a value: 1 depth-first (hits
# against marisa's), 3 word-to-number (the job marisa-lookup does: a word
# to its number). LOOKUP_LIST (english, the default, or polish) chooses
# the word list.
#
# On wamerican-insane's (or wpolish's) minimal network (wordlist_min_bench --write) and
# LOOKUP_QUERIES queries (default 10^6, lookup_bench's: the list's words,
# seeded, one in ten reversed), interleaved LOOKUP_PAIRS times (default 3):
#   ours:   lookup -q NET < QUERIES > OUT
#   floor:  the same on a network that accepts nothing (same reader,
#           writer and line count, no search)
#   marisa: marisa-lookup TRIE < QUERIES > OUT (the trie built before)
# Each run prints wall_s, peak_mib and words_per_s; ours also load_s and
# load_cpu_s (the same run on empty input: load and preparation). With
# LOOKUP_BEFORE naming a lookup program of an earlier build, its load is
# timed in the same rounds (before_load_s, before_load_cpu_s) and ours is
# given as a share of it (goal < 0.25). Then the medians, ours/marisa in
# time (goal <= 0.5) and in processor time (goal <= 0.25), the floor's
# lines per second (goal >= 5 M), whether the hits agree, and our peak
# memory on 10^7 queries less on 10^5 (goal <= 1 MiB). Last, with valgrind
# at hand (LOOKUP_CALLGRIND=0 leaves it out), our instructions per query
# on both lists: callgrind's count of a run on LOOKUP_CALLGRIND_QUERIES
# queries (default 200,000) less that of a run on none, over their number
# (goal <= 1000).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_lookup_program "$@"
pairs=$(pairs_of "${LOOKUP_PAIRS:-3}")
queries=${LOOKUP_QUERIES:-1000000}
algorithm=${LOOKUP_ALGORITHM:-1}
case ${LOOKUP_LIST:-english} in
  english) list=$english name=american ;;
  polish) list=$polish name=polish ;;
  *) echo "LOOKUP_LIST: english or polish" >&2; exit 2 ;;
esac
need --time "$list"
install_packages marisa || skip "marisa missing"
command -v marisa-build >/dev/null && command -v marisa-lookup >/dev/null || skip "marisa-lookup missing"

lookup=$dir/../tools/lookup/lookup
data=$dir/lookup_program_data
mkdir -p "$data"
network_of() {  # network_of NAME LIST: the path of LIST's minimal network, made once
  local path=$data/$1.vnt
  if [[ ! -s $path || $dir/wordlist_min_bench -nt $path ]]; then
    echo "== writing $path" >&2
    "$dir/wordlist_min_bench" "$2" --write "$path" | tail -n 1 >&2
  fi
  echo "$path"
}
net=$(network_of "$name" "$list")
empty=$data/empty.vnt
[[ -s $empty ]] || "$dir/lookup_bench_inputs" empty-net "$empty"
trie=$data/$name.marisa
[[ -s $trie ]] || marisa-build -o "$trie" "$list" 2>/dev/null
query_file() {  # query_file COUNT [NAME LIST]: the path of COUNT queries of the list, made once
  local name=${2:-$name} list=${3:-$list}
  local path=$data/${name}_queries_$1.txt
  [[ -s $path && $path -nt $dir/lookup_bench_inputs ]] || "$dir/lookup_bench_inputs" queries "$list" "$1" "$path"
  echo "$path"
}
q=$(query_file "$queries")

# timed INPUT OUTPUT COMMAND...: "wall_s=... cpu_s=... peak_mib=..." of one
# run (cpu_s: user and system time, steadier than wall_s on a busy machine).
timed() {
  local input=$1 output=$2 log
  shift 2
  log=$(mktemp)
  /usr/bin/time -f "%e %M %U %S" -o "$log" "$@" <"$input" >"$output" 2>/dev/null
  awk '{ printf "wall_s=%s cpu_s=%.2f peak_mib=%.1f", $1, $3 + $4, $2 / 1024 }' "$log"
  rm -f "$log"
}
rate() {  # rate LINE: queries per second of a timed line
  awk -v n="$queries" -v s="$(field wall_s "$1")" 'BEGIN { if (s > 0) printf "%.0f", n / s; else print "n/a" }'
}

echo "== lookup program -a $algorithm on $list: $queries queries (interleaved: ours, floor, marisa)"
before=${LOOKUP_BEFORE:-}
ours=() floor=() marisa=() load=() lcpu=() bload=() bcpu=() opeak=() fpeak=() mpeak=() ocpu=() fcpu=() mcpu=()
for ((run = 1; run <= pairs; run++)); do
  if [[ -n $before ]]; then
    b=$(timed /dev/null /dev/null "$before" -q -a "$algorithm" "$net")
    echo "bench=compare_lookup_program case=before run=$run before_load_s=$(field wall_s "$b") before_load_cpu_s=$(field cpu_s "$b") before_peak_mib=$(field peak_mib "$b")"
    bload+=("$(field wall_s "$b")"); bcpu+=("$(field cpu_s "$b")")
  fi
  l=$(timed /dev/null /dev/null "$lookup" -q -a "$algorithm" "$net")
  o=$(timed "$q" "$data/ours.out" "$lookup" -q -a "$algorithm" "$net")
  f=$(timed "$q" "$data/floor.out" "$lookup" -q -a "$algorithm" "$empty")
  m=$(timed "$q" "$data/marisa.out" marisa-lookup "$trie")
  echo "bench=compare_lookup_program case=ours run=$run load_s=$(field wall_s "$l") load_cpu_s=$(field cpu_s "$l") load_peak_mib=$(field peak_mib "$l") $o words_per_s=$(rate "$o")"
  echo "bench=compare_lookup_program case=floor run=$run $f lines_per_s=$(rate "$f")"
  echo "bench=compare_lookup_program case=marisa run=$run $m words_per_s=$(rate "$m")"
  ours+=("$(field wall_s "$o")"); floor+=("$(field wall_s "$f")"); marisa+=("$(field wall_s "$m")")
  load+=("$(field wall_s "$l")"); lcpu+=("$(field cpu_s "$l")"); opeak+=("$(field peak_mib "$o")"); fpeak+=("$(field peak_mib "$f")")
  mpeak+=("$(field peak_mib "$m")")
  ocpu+=("$(field cpu_s "$o")"); fcpu+=("$(field cpu_s "$f")"); mcpu+=("$(field cpu_s "$m")")
done
ours_hits=$(awk -F'\t' 'NF >= 2 && $NF != "+?"' "$data/ours.out" | wc -l)
marisa_hits=$(grep -vc '^-1' "$data/marisa.out" || true)
agree=NO
[[ $ours_hits == "$marisa_hits" ]] && agree=yes
o=$(median "${ours[@]}"); f=$(median "${floor[@]}"); m=$(median "${marisa[@]}")
echo "   same hits: $agree (ours $ours_hits, marisa $marisa_hits)"
oc=$(median "${ocpu[@]}"); fc=$(median "${fcpu[@]}"); mc=$(median "${mcpu[@]}")
echo "   seconds ours/marisa = $o / $m = $(ratio "$o" "$m") (goal <= 0.5); processor seconds $oc / $mc = $(ratio "$oc" "$mc") (goal <= 0.25); load $(median "${load[@]}") s"
mega() { awk -v n="$queries" -v s="$1" 'BEGIN { if (s > 0) printf "%.2f", n / s / 1e6; else print "n/a" }'; }
echo "   floor: $(mega "$f") M lines/s, $(mega "$fc") M lines per cpu second (goal >= 5)"
if [[ -n $before ]]; then
  bl=$(median "${bload[@]}"); bc=$(median "${bcpu[@]}"); ol=$(median "${load[@]}"); oc2=$(median "${lcpu[@]}")
  echo "   load ours/before = $ol / $bl s = $(ratio "$ol" "$bl"); cpu $oc2 / $bc s = $(ratio "$oc2" "$bc") (goal < 0.25)"
fi
echo "   peak memory ours, floor, marisa = $(median "${opeak[@]}"), $(median "${fpeak[@]}"), $(median "${mpeak[@]}") MiB"

echo "== memory: peak on 10^7 queries less on 10^5"
small=$(timed "$(query_file 100000)" /dev/null "$lookup" -q -a "$algorithm" "$net")
large=$(timed "$(query_file 10000000)" /dev/null "$lookup" -q -a "$algorithm" "$net")
echo "bench=compare_lookup_program case=memory small_peak_mib=$(field peak_mib "$small") large_peak_mib=$(field peak_mib "$large")"
echo "   growth $(awk -v a="$(field peak_mib "$large")" -v b="$(field peak_mib "$small")" 'BEGIN { printf "%.2f", a - b }') MiB (goal <= 1)"

if [[ ${LOOKUP_CALLGRIND:-1} == 1 ]] && command -v valgrind >/dev/null; then
  count=${LOOKUP_CALLGRIND_QUERIES:-200000}
  echo "== instructions per query: -a $algorithm, $count queries less none (callgrind)"
  for pair in american:"$english" polish:"$polish"; do
    lname=${pair%%:*} llist=${pair#*:}
    [[ -r $llist ]] || need "$llist"
    lnet=$(network_of "$lname" "$llist")
    with=$(instructions "$lookup" -q -a "$algorithm" "$lnet" <"$(query_file "$count" "$lname" "$llist")")
    none=$(instructions "$lookup" -q -a "$algorithm" "$lnet" </dev/null)
    per=$(awk -v a="$with" -v b="$none" -v n="$count" 'BEGIN { printf "%.0f", (a - b) / n }')
    echo "bench=compare_lookup_program case=instructions list=$lname queries=$count instructions=$with start_instructions=$none per_query=$per"
    echo "   $lname: $per instructions a query (goal <= 1000)"
  done
fi
