#!/usr/bin/env bash
# The lookup program's start-up against kelvo's load of the same network
# file, at several sizes of a word list's minimal network.
#
#   bench/compare_lookup_startup.sh BUILD_BENCH_DIR
#
# LOOKUP_STARTUP_SIZES (default "50000 200000 all") are the numbers of
# words, the first lines of wamerican-insane ("all": the whole list),
# "polish" for the whole of wpolish or "english+polish" for both lists
# together; their minimal networks are written by wordlist_min_bench
# --write and kept in BUILD_BENCH_DIR/lookup_startup_data. Interleaved LOOKUP_STARTUP_PAIRS
# times (default 3), every run repeated LOOKUP_STARTUP_REPEAT times
# (default 10), for every size:
#   kelvo:   kelvo -q with `load stack NET` on its standard input
#   lookup:  lookup -q NET < /dev/null
#   breadth: lookup -a 2 -q NET with one word on its standard input (the
#            breadth-first search makes its tables at the first word)
# With LOOKUP_STARTUP_BEFORE naming a lookup program of an earlier build,
# its start-up (before) and its breadth-first run (before_breadth) are
# timed in the same rounds. Each line gives the processor time per run
# (user and system, cpu_ms) and the peak memory of the runs (peak_mib);
# then, from the medians, lookup over kelvo in time (goal <= 1.2) and
# lookup's peak memory, and the breadth-first run's peak memory over
# kelvo's holding of the network (goal <= 1). With
# LOOKUP_STARTUP_CALLGRIND=1 and valgrind at hand, the instructions of one
# run of each (and of the earlier lookup) as well.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_lookup_startup "$@"
pairs=$(pairs_of "${LOOKUP_STARTUP_PAIRS:-3}")
repeat=${LOOKUP_STARTUP_REPEAT:-10}
read -r -a sizes <<<"${LOOKUP_STARTUP_SIZES:-50000 200000 all}"
lists=("$english")
[[ " ${sizes[*]} " != *" polish "* && " ${sizes[*]} " != *" english+polish "* ]] || lists+=("$polish")
need --time "${lists[@]}"
[[ -x $dir/wordlist_min_bench ]] || skip "wordlist_min_bench missing"
lookup=$dir/../tools/lookup/lookup
kelvo=$dir/../tools/interactive/kelvo
before=${LOOKUP_STARTUP_BEFORE:-}

data=$dir/lookup_startup_data
mkdir -p "$data"
for n in "${sizes[@]}"; do
  list=$data/words_$n.txt
  if [[ ! -s $list ]]; then
    case $n in
      all) cp "$english" "$list" ;;
      polish) cp "$polish" "$list" ;;
      english+polish) cat "$english" "$polish" >"$list" ;;
      *) head -n "$n" "$english" >"$list" ;;
    esac
  fi
  if [[ ! -s $data/words_$n.vnt || $dir/wordlist_min_bench -nt $data/words_$n.vnt ]]; then
    echo "== writing $data/words_$n.vnt"
    "$dir/wordlist_min_bench" "$list" --write "$data/words_$n.vnt" | tail -n 1
  fi
  printf 'load stack %s\n' "$data/words_$n.vnt" >"$data/load_$n.kelvo"
done
printf 'hello\n' >"$data/one_word.txt"

# timed LABEL INPUT COMMAND...: the command run $repeat times on INPUT;
# prints the processor time per run and the largest peak of the runs.
timed() {
  local label=$1 input=$2 log line
  shift 2
  log=$(mktemp)
  # shellcheck disable=SC2016
  /usr/bin/time -f '%U %S %M' -o "$log" bash -c 'in=$1; shift; for ((i = 0; i < $0; i++)); do "$@" <"$in" >/dev/null 2>&1; done' \
    "$repeat" "$input" "$@"
  line=$(awk -v n="$repeat" '{ printf "cpu_ms=%.2f peak_mib=%.2f", ($1 + $2) * 1000 / n, $3 / 1024 }' "$log")
  rm -f "$log"
  echo "$label $line"
}

programs=(kelvo lookup breadth)
[[ -z $before ]] || programs+=(before before_breadth)
declare -A runs=()
echo "== lookup -q NET < /dev/null against kelvo's load stack NET ($pairs rounds of $repeat runs each)"
for ((round = 1; round <= pairs; round++)); do
  for n in "${sizes[@]}"; do
    net=$data/words_$n.vnt
    for program in "${programs[@]}"; do
      case $program in
        kelvo) line=$(timed kelvo "$data/load_$n.kelvo" "$kelvo" -q) ;;
        lookup) line=$(timed lookup /dev/null "$lookup" -q "$net") ;;
        before) line=$(timed before /dev/null "$before" -q "$net") ;;
        breadth) line=$(timed breadth "$data/one_word.txt" "$lookup" -a 2 -q "$net") ;;
        before_breadth) line=$(timed before_breadth "$data/one_word.txt" "$before" -a 2 -q "$net") ;;
      esac
      echo "bench=compare_lookup_startup words=$n run=$round $line"
      runs[$program,$n]+="$line"$'\n'
    done
  done
done

med() {  # med PROGRAM SIZE FIELD
  local lines
  mapfile -t lines < <(printf '%s' "${runs[$1,$2]}")
  median $(fields "$3" "${lines[@]}")
}
for n in "${sizes[@]}"; do
  k=$(med kelvo "$n" cpu_ms) l=$(med lookup "$n" cpu_ms)
  echo "   words=$n time lookup/kelvo = $l / $k ms = $(ratio "$l" "$k") (goal <= 1.2);" \
    "peak lookup $(med lookup "$n" peak_mib) MiB, kelvo $(med kelvo "$n" peak_mib) MiB"
  kp=$(med kelvo "$n" peak_mib) bp=$(med breadth "$n" peak_mib)
  echo "   words=$n peak -a 2 / kelvo = $bp / $kp MiB = $(ratio "$bp" "$kp") (goal <= 1)"
  if [[ -n $before ]]; then
    b=$(med before "$n" cpu_ms)
    echo "   words=$n time lookup/before = $l / $b ms = $(ratio "$l" "$b");" \
      "peak before $(med before "$n" peak_mib) MiB, -a 2 before $(med before_breadth "$n" peak_mib) MiB"
  fi
  if [[ ${LOOKUP_STARTUP_CALLGRIND:-0} == 1 ]] && command -v valgrind >/dev/null; then
    ki=$(instructions "$kelvo" -q <"$data/load_$n.kelvo")
    li=$(instructions "$lookup" -q "$data/words_$n.vnt" </dev/null)
    echo "   words=$n instructions lookup/kelvo = $li / $ki = $(ratio "$li" "$ki")"
    if [[ -n $before ]]; then
      bi=$(instructions "$before" -q "$data/words_$n.vnt" </dev/null)
      echo "   words=$n instructions before/kelvo = $bi / $ki = $(ratio "$bi" "$ki")"
    fi
  fi
done
