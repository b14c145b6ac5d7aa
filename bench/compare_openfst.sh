#!/usr/bin/env bash
# Compares the minimisation, path-count, composition, intersection and
# subtraction benchmarks with their OpenFst counterparts, and the word-list
# builder with MARISA's.
#
#   bench/compare_openfst.sh BUILD_BENCH_DIR
#
# BUILD_BENCH_DIR holds wordlist_min_bench, random_det_min_bench,
# path_index_bench and intersect_compose_bench (the bench directory of a
# build tree). Installs what is missing (with apt-get, as root or through
# sudo): the word lists wamerican-insane, wbritish-insane and wpolish,
# OpenFst (libfst-dev, libfst-tools), MARISA (marisa) and GNU time. Compiles the OpenFst
# programs of bench/openfst with g++ -O2 into BUILD_BENCH_DIR/openfst, then
# runs ours and theirs interleaved (ours, theirs, ours, theirs) on the same
# inputs, measuring wall time and peak resident memory with /usr/bin/time -v,
# and prints each run's figures, whether the results agree, and our time
# and peak memory over theirs (each side's better run of two). The machines
# of composition and intersection are built once by intersect_compose_bench
# and written in OpenFst's text form; each side reads them in its own
# process.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
dir=${1:?usage: compare_openfst.sh BUILD_BENCH_DIR}
dir=$(cd "$dir" && pwd)
runs=${COMPARE_RUNS:-2}

skip() {
  echo "compare_openfst: skipped: $*" >&2
  exit 0
}

# Packages.
source "$here/bench_packages.sh"
install_packages wamerican-insane wbritish-insane wpolish libfst-dev libfst-tools time || skip "packages missing"

english=/usr/share/dict/american-english-insane
british=/usr/share/dict/british-english-insane
polish=/usr/share/dict/polish
for list in "$english" "$british" "$polish"; do
  [[ -r $list ]] || skip "$list is missing"
done

# The OpenFst programs.
mkdir -p "$dir/openfst"
for program in wordlist_min_openfst random_det_min_openfst path_index_openfst compose_openfst; do
  if [[ ! -x $dir/openfst/$program || $here/openfst/$program.cc -nt $dir/openfst/$program ||
        $here/random_nets.h -nt $dir/openfst/$program || $here/word_list.h -nt $dir/openfst/$program ]]; then
    echo "== g++ -O2 $program"
    g++ -O2 -std=c++17 -I"$root" "$here/openfst/$program.cc" -o "$dir/openfst/$program" -lfst -ldl -lpthread
  fi
done

# Runs a program under /usr/bin/time -v; prints its last line followed by
# "wall_s=... rss_mib=...".
measure() {
  local log out
  log=$(mktemp)
  out=$(/usr/bin/time -v "$@" 2>"$log" | tail -n 1)
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
           n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$log")
  rm -f "$log"
  echo "$out wall_s=$wall rss_mib=$rss"
}

field() {  # field NAME LINE
  sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"
}

min_of() {  # the smallest of the numbers given
  printf '%s\n' "$@" | sort -g | head -n 1
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'
}

# compare NAME SIZE_FIELDS OURS_COMMAND -- THEIRS_COMMAND
compare() {
  local name=$1 sizes=$2
  shift 2
  local ours=() theirs=()
  while [[ $1 != -- ]]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  echo "== $name"
  echo "   ours:   ${ours[*]}"
  echo "   theirs: ${theirs[*]}"
  local our_wall=() our_rss=() their_wall=() their_rss=() line our_line="" their_line=""
  for ((run = 1; run <= runs; run++)); do
    line=$(measure "${ours[@]}")
    echo "   ours   #$run: $line"
    our_line=$line
    our_wall+=("$(field wall_s "$line")")
    our_rss+=("$(field rss_mib "$line")")
    line=$(measure "${theirs[@]}")
    echo "   theirs #$run: $line"
    their_line=$line
    their_wall+=("$(field wall_s "$line")")
    their_rss+=("$(field rss_mib "$line")")
  done
  local agree=yes field_name
  for field_name in $sizes; do
    [[ $(field "$field_name" "$our_line") == "$(field "$field_name" "$their_line")" ]] || agree=NO
  done
  local ow tw orss trss
  ow=$(min_of "${our_wall[@]}")
  tw=$(min_of "${their_wall[@]}")
  orss=$(min_of "${our_rss[@]}")
  trss=$(min_of "${their_rss[@]}")
  echo "   same result ($sizes): $agree"
  local oa ta
  oa=$(awk -v b="$(field build_s "$our_line")" -v d="$(field det_s "$our_line")" -v m="$(field min_s "$our_line")" \
         'BEGIN { printf "%.3f", b + d + m }')
  ta=$(awk -v b="$(field build_s "$their_line")" -v d="$(field det_s "$their_line")" -v m="$(field min_s "$their_line")" \
         'BEGIN { printf "%.3f", b + d + m }')
  echo "   own timers (last run, build+det+min): ours/theirs = $oa s / $ta s = $(ratio "$oa" "$ta")"
  echo "   time ours/theirs = $ow s / $tw s = $(ratio "$ow" "$tw");" \
       "peak memory ours/theirs = $orss MiB / $trss MiB = $(ratio "$orss" "$trss")"
}

compare "word list: $english" "states arcs" \
  "$dir/wordlist_min_bench" "$english" -- "$dir/openfst/wordlist_min_openfst" "$english"
compare "word list: $polish" "states arcs" \
  "$dir/wordlist_min_bench" "$polish" -- "$dir/openfst/wordlist_min_openfst" "$polish"
# MARISA (Debian package marisa), the succinct trie that people pick for
# plain dictionaries: marisa-build and ours (building only, no word list
# written back) on the same sorted list, run interleaved; our time and peak
# memory over theirs.
compare_marisa() {  # compare_marisa LIST
  local list=$1 sorted line our_wall=() our_rss=() their_wall=() their_rss=()
  sorted=$(mktemp)
  LC_ALL=C sort -u "$list" >"$sorted"
  echo "== word list against MARISA: $list (sorted, $(wc -l <"$sorted") words)"
  for ((run = 1; run <= runs; run++)); do
    line=$(measure "$dir/wordlist_min_bench" "$sorted" --build-only)
    echo "   ours   #$run: $line"
    our_wall+=("$(field wall_s "$line")")
    our_rss+=("$(field rss_mib "$line")")
    line=$(measure marisa-build -o /dev/null "$sorted")
    echo "   marisa #$run: $line"
    their_wall+=("$(field wall_s "$line")")
    their_rss+=("$(field rss_mib "$line")")
  done
  rm -f "$sorted"
  local ow tw orss trss
  ow=$(min_of "${our_wall[@]}")
  tw=$(min_of "${their_wall[@]}")
  orss=$(min_of "${our_rss[@]}")
  trss=$(min_of "${their_rss[@]}")
  echo "   time ours/marisa = $ow s / $tw s = $(ratio "$ow" "$tw");" \
       "peak memory ours/marisa = $orss MiB / $trss MiB = $(ratio "$orss" "$trss")"
}
if install_packages marisa && command -v marisa-build >/dev/null; then
  compare_marisa "$english"
  compare_marisa "$polish"
else
  echo "== word list against MARISA: skipped (the Debian package marisa cannot be installed)"
fi
compare "random non-deterministic networks (bench/random_nets.h)" "det_states det_arcs min_states min_arcs" \
  "$dir/random_det_min_bench" -- "$dir/openfst/random_det_min_openfst"

# compare_paths NAME OURS_COMMAND -- THEIRS_COMMAND: the path counts of the
# trie and of the minimal network, ours (index_net) and theirs (reverse
# shortest distance in the 64-bit log semiring), run interleaved; each
# side's own timer of the count (best of its three counts) and the memory
# the count adds at its peak.
compare_paths() {
  local name=$1
  shift
  local ours=() theirs=()
  while [[ $1 != -- ]]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  echo "== $name"
  echo "   ours:   ${ours[*]}"
  echo "   theirs: ${theirs[*]}"
  local line our_line="" their_line=""
  for ((run = 1; run <= runs; run++)); do
    line=$(measure "${ours[@]}")
    echo "   ours   #$run: $line"
    our_line=$line
    line=$(measure "${theirs[@]}")
    echo "   theirs #$run: $line"
    their_line=$line
  done
  local part agree
  for part in trie min; do
    # Their count is a floating-point sum: it agrees within one part in a
    # million.
    agree=yes
    [[ $(field "${part}_states" "$our_line") == "$(field "${part}_states" "$their_line")" ]] || agree=NO
    awk -v a="$(field "${part}_paths" "$our_line")" -v b="$(field "${part}_paths" "$their_line")" \
      'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 1e-6 * a) }' || agree=NO
    echo "   $part: $(field "${part}_states" "$our_line") states, paths ours $(field "${part}_paths" "$our_line")" \
         "theirs $(field "${part}_paths" "$their_line"), same (to 1e-6): $agree"
    echo "   $part: count time ours/theirs = $(field "${part}_s" "$our_line") s / $(field "${part}_s" "$their_line") s" \
         "= $(ratio "$(field "${part}_s" "$our_line")" "$(field "${part}_s" "$their_line")");" \
         "added memory ours/theirs = $(field "${part}_added_mib" "$our_line") MiB /" \
         "$(field "${part}_added_mib" "$their_line") MiB =" \
         "$(ratio "$(field "${part}_added_mib" "$our_line")" "$(field "${part}_added_mib" "$their_line")")"
  done
}

compare_paths "path counts: $polish" "$dir/path_index_bench" "$polish" -- "$dir/openfst/path_index_openfst" "$polish"

# compare_op NAME OP STEP_FIELD SIZE_FIELDS DIR: composition or intersection
# of the machines in DIR (written once by intersect_compose_bench), ours and
# theirs interleaved; each side's own timer of the operation (best of the
# runs; theirs without the arc sorting, which it reports as sort_s) and of
# the minimization after it, and the process's peak memory.
compare_op() {
  local name=$1 op=$2 step=$3 sizes=$4 data=$5
  echo "== $name"
  local line our_line="" their_line="" our_step=() their_step=() our_min=() their_min=() our_rss=() their_rss=()
  for ((run = 1; run <= runs; run++)); do
    line=$(measure "$dir/intersect_compose_bench" "$op" "$data")
    echo "   ours   #$run: $line"
    our_line=$line
    our_step+=("$(field "$step" "$line")")
    our_min+=("$(field min_s "$line")")
    our_rss+=("$(field rss_mib "$line")")
    line=$(measure "$dir/openfst/compose_openfst" "$op" "$data")
    echo "   theirs #$run: $line"
    their_line=$line
    their_step+=("$(field "$step" "$line")")
    their_min+=("$(field min_s "$line")")
    their_rss+=("$(field rss_mib "$line")")
  done
  local agree=yes field_name
  for field_name in $sizes; do
    [[ $(field "$field_name" "$our_line") == "$(field "$field_name" "$their_line")" ]] || agree=NO
  done
  echo "   same result ($sizes): $agree"
  local os ts om tm orss trss
  os=$(min_of "${our_step[@]}")
  ts=$(min_of "${their_step[@]}")
  om=$(min_of "${our_min[@]}")
  tm=$(min_of "${their_min[@]}")
  orss=$(min_of "${our_rss[@]}")
  trss=$(min_of "${their_rss[@]}")
  echo "   $op ours/theirs = $os s / $ts s = $(ratio "$os" "$ts"); minimization ours/theirs = $om s / $tm s =" \
       "$(ratio "$om" "$tm"); peak memory ours/theirs = $orss MiB / $trss MiB = $(ratio "$orss" "$trss")"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for list in "$english" "$polish"; do
  mkdir -p "$work/$(basename "$list")"
  "$dir/intersect_compose_bench" write-compose "$list" "$work/$(basename "$list")" >/dev/null
  compare_op "composition [L, R]: $list" compose compose_s "compose_states compose_arcs min_states min_arcs" \
    "$work/$(basename "$list")"
done
mkdir -p "$work/intersect"
"$dir/intersect_compose_bench" write-intersect "$english" "$british" "$work/intersect" >/dev/null
compare_op "intersection: $english & $british" intersect intersect_s "pruned_states pruned_arcs min_states min_arcs" \
  "$work/intersect"
compare_op "subtraction: $english - $british" subtract subtract_s "min_states min_arcs" "$work/intersect"
