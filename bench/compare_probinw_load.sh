#!/usr/bin/env bash
# The lookup library's load and preparation of a large word list's network
# against OpenFst's read of the same network as a ConstFst, the lookup
# program's load and marisa-lookup's (Debian marisa) load of its trie.
#
#   bench/compare_probinw_load.sh BUILD_BENCH_DIR
#
# PROBINW_LOAD_WORDS (default 200000) words, generated at run time: the
# first lines of wamerican-insane, or with PROBINW_LOAD_LIST=random as many
# random words of 16-24 letters (lookup_bench_inputs random-words, seeded).
# Their minimal network is written by wordlist_min_bench --write and by
# wordlist_min_openfst (then fstconvert --fst_type=const), the trie by
# marisa-build; all kept in BUILD_BENCH_DIR/probinw_load_data. Each program
# then loads its file and stops, interleaved PROBINW_LOAD_PAIRS times
# (default 3), every run repeated PROBINW_LOAD_REPEAT times (default 20):
#   probinw: probinw_bench LIBRARY NET EMPTY (flags Kv29, one strategy;
#            everything the library does before the first query)
#   openfst: net_file_load_openfst --const FILE
#   lookup:  lookup -q NET < /dev/null
#   marisa:  marisa-lookup TRIE < /dev/null
# With PROBINW_BEFORE naming the lookup library of an earlier build, its
# load is timed in the same rounds (before) and ours given as a share of it.
# Each line gives the whole process's processor time per run (user and
# system, cpu_ms) and its peak memory (peak_mib); probinw's also the time
# and peak its own clock saw at the end of the preparation. Then, from the
# medians, probinw over OpenFst in time (goal <= 1.5) and over marisa, and
# probinw's peak memory over lookup's (goal <= 2.5).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_probinw_load "$@"
pairs=$(pairs_of "${PROBINW_LOAD_PAIRS:-3}")
repeat=${PROBINW_LOAD_REPEAT:-20}
words=${PROBINW_LOAD_WORDS:-200000}
kind=${PROBINW_LOAD_LIST:-english}
case $kind in
  english) need --openfst --time "$english" ;;
  random) need --openfst --time ;;
  *) echo "PROBINW_LOAD_LIST: english or random" >&2; exit 2 ;;
esac
install_packages marisa || skip "marisa missing"
command -v marisa-build >/dev/null && command -v marisa-lookup >/dev/null || skip "marisa-lookup missing"
library=$dir/../lib/lookup/libprobinw.so
[[ -x $dir/probinw_bench && -r $library ]] || skip "probinw_bench or the lookup library missing"
lookup=$dir/../tools/lookup/lookup

build_openfst wordlist_min_openfst net_file_load_openfst

data=$dir/probinw_load_data
mkdir -p "$data"
name=$kind-$words
list=$data/$name.txt
if [[ ! -s $list ]]; then
  if [[ $kind == random ]]; then
    "$dir/lookup_bench_inputs" random-words "$words" 71 "$list"
  else
    head -n "$words" "$english" >"$list"
  fi
fi
net=$data/$name.vnt
if [[ ! -s $net || $dir/wordlist_min_bench -nt $net ]]; then
  echo "== writing $net"
  "$dir/wordlist_min_bench" "$list" --write "$net" | tail -n 1
fi
const=$data/$name.cfst
if [[ ! -s $const || $dir/openfst/wordlist_min_openfst -nt $const ]]; then
  "$dir/openfst/wordlist_min_openfst" "$list" "$data/$name.ofst" | tail -n 1
  fstconvert --fst_type=const "$data/$name.ofst" "$const"
  rm -f "$data/$name.ofst"
fi
trie=$data/$name.marisa
[[ -s $trie ]] || marisa-build -o "$trie" "$list" 2>/dev/null
empty=$data/empty.txt
: >"$empty"

# timed LABEL COMMAND...: the command run $repeat times on empty input;
# prints the processor time per run and the largest peak of the runs.
timed() {
  local label=$1 log line
  shift
  log=$(mktemp)
  # shellcheck disable=SC2016
  /usr/bin/time -f '%U %S %M' -o "$log" bash -c 'for ((i = 0; i < $0; i++)); do "$@" </dev/null >/dev/null 2>&1; done' \
    "$repeat" "$@"
  line=$(awk -v n="$repeat" '{ printf "cpu_ms=%.2f peak_mib=%.1f", ($1 + $2) * 1000 / n, $3 / 1024 }' "$log")
  rm -f "$log"
  echo "$label $line"
}

echo "== loading the minimal network of $words words ($kind; $pairs rounds of $repeat runs each)"
"$dir/probinw_bench" "$library" "$net" "$empty" 2>/dev/null | tail -n 1 | sed 's/^/   probinw own clock: /'
before=${PROBINW_BEFORE:-}
programs=(probinw openfst lookup marisa)
[[ -z $before ]] || programs+=(before)
declare -A runs=()
for ((round = 1; round <= pairs; round++)); do
  for program in "${programs[@]}"; do
    case $program in
      before) line=$(timed before "$dir/probinw_bench" "$before" "$net" "$empty") ;;
      probinw) line=$(timed probinw "$dir/probinw_bench" "$library" "$net" "$empty") ;;
      openfst) line=$(timed openfst "$dir/openfst/net_file_load_openfst" --const "$const") ;;
      lookup) line=$(timed lookup "$lookup" -q "$net") ;;
      marisa) line=$(timed marisa marisa-lookup "$trie") ;;
    esac
    echo "   #$round $line"
    runs[$program]+="$line"$'\n'
  done
done
med() {  # med PROGRAM FIELD
  local lines
  mapfile -t lines < <(printf '%s' "${runs[$1]}")
  median $(fields "$2" "${lines[@]}")
}
p=$(med probinw cpu_ms)
echo "   time probinw/OpenFst = $p / $(med openfst cpu_ms) ms = $(ratio "$p" "$(med openfst cpu_ms)") (goal <= 1.5)"
echo "   time probinw/marisa = $p / $(med marisa cpu_ms) ms = $(ratio "$p" "$(med marisa cpu_ms)")"
echo "   time probinw/lookup = $p / $(med lookup cpu_ms) ms = $(ratio "$p" "$(med lookup cpu_ms)")"
m=$(med probinw peak_mib)
echo "   peak probinw/lookup = $m / $(med lookup peak_mib) MiB = $(ratio "$m" "$(med lookup peak_mib)") (goal <= 2.5)"
echo "   peak probinw/OpenFst = $m / $(med openfst peak_mib) MiB = $(ratio "$m" "$(med openfst peak_mib)")"
echo "   peak probinw/marisa = $m / $(med marisa peak_mib) MiB = $(ratio "$m" "$(med marisa peak_mib)")"
if [[ -n $before ]]; then
  echo "   time probinw/before = $p / $(med before cpu_ms) ms = $(ratio "$p" "$(med before cpu_ms)")"
  echo "   peak probinw/before = $m / $(med before peak_mib) MiB = $(ratio "$m" "$(med before peak_mib)")"
fi
