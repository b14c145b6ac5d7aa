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

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_openfst "$@"
runs=${COMPARE_RUNS:-2}

need --openfst --time "$english" "$british" "$polish"
build_openfst wordlist_min_openfst random_det_min_openfst path_index_openfst compose_openfst

# compare NAME SIZE_FIELDS OURS_COMMAND -- THEIRS_COMMAND
compare() {
  local name=$1 sizes=$2
  shift 2
  echo "== $name"
  interleave "$runs" measure "$@"
  echo "   same result ($sizes): $(same "$sizes" "$our_line" "$their_line")"
  local oa ta
  oa=$(awk -v b="$(field build_s "$our_line")" -v d="$(field det_s "$our_line")" -v m="$(field min_s "$our_line")" \
         'BEGIN { printf "%.3f", b + d + m }')
  ta=$(awk -v b="$(field build_s "$their_line")" -v d="$(field det_s "$their_line")" -v m="$(field min_s "$their_line")" \
         'BEGIN { printf "%.3f", b + d + m }')
  echo "   own timers (last run, build+det+min): ours/theirs = $oa s / $ta s = $(ratio "$oa" "$ta")"
  versus time "$(ours_min wall_s)" "$(theirs_min wall_s)" s
  versus "peak memory" "$(ours_min rss_mib)" "$(theirs_min rss_mib)" MiB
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
  local list=$1 sorted
  sorted=$(mktemp)
  LC_ALL=C sort -u "$list" >"$sorted"
  echo "== word list against MARISA: $list (sorted, $(wc -l <"$sorted") words; theirs: marisa-build)"
  interleave "$runs" measure "$dir/wordlist_min_bench" "$sorted" --build-only -- marisa-build -o /dev/null "$sorted"
  rm -f "$sorted"
  versus time "$(ours_min wall_s)" "$(theirs_min wall_s)" s
  versus "peak memory" "$(ours_min rss_mib)" "$(theirs_min rss_mib)" MiB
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
  local name=$1 part agree
  shift
  echo "== $name"
  interleave "$runs" measure "$@"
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
  interleave "$runs" measure "$dir/intersect_compose_bench" "$op" "$data" -- \
    "$dir/openfst/compose_openfst" "$op" "$data"
  echo "   same result ($sizes): $(same "$sizes" "$our_line" "$their_line")"
  versus "$op" "$(ours_min "$step")" "$(theirs_min "$step")" s
  versus minimization "$(ours_min min_s)" "$(theirs_min min_s)" s
  versus "peak memory" "$(ours_min rss_mib)" "$(theirs_min rss_mib)" MiB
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
