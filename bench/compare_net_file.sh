#!/usr/bin/env bash
# Compares loading a binary network file with OpenFst's loading of its own
# binary file of the same network.
#
#   bench/compare_net_file.sh BUILD_BENCH_DIR
#
# BUILD_BENCH_DIR holds wordlist_min_bench, net_file_load_bench and
# net_file_save_bench (the bench directory of a build tree). Installs what is missing (wpolish,
# OpenFst, GNU time; see bench_packages.sh) and compiles the OpenFst
# programs of bench/openfst into BUILD_BENCH_DIR/openfst. Then:
#   1. writes the minimal network of the Polish word list twice, ours with
#      wordlist_min_bench --write and OpenFst's (vector format) with
#      wordlist_min_openfst (kept in BUILD_BENCH_DIR/net_file_data and
#      remade only when a program is newer);
#   2. loads each file in turn (ours, theirs, ... NET_FILE_PAIRS pairs,
#      default 5, at least 3) and prints every run's figures and, from each
#      side's median, our load time, peak memory and file size over
#      OpenFst's;
#   3. saves each file again (ours with net_file_save_bench, theirs in
#      vector format with net_file_save_openfst), interleaved the same way,
#      and prints the save time, peak memory and file size over OpenFst's;
#   4. loads our files of the first 1/8, 1/4, 1/2 and all of the word list
#      (best of three each) and prints the load time per byte, which stays
#      level when the load is linear in the file.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_net_file "$@"
pairs=${NET_FILE_PAIRS:-5}
((pairs >= 3)) || pairs=3

need --openfst --time "$polish"

build_openfst net_file_load_openfst net_file_save_openfst

polish_networks

echo "== loading the minimal network of $polish ($pairs pairs, interleaved)"
interleave "$pairs" last_line "$dir/net_file_load_bench" "$ours_file" -- \
  "$dir/openfst/net_file_load_openfst" "$theirs_file"
our_line=${ours_lines[-1]}
their_line=${theirs_lines[-1]}
echo "   same network (states arcs): $(same "states arcs" "$our_line" "$their_line")"
ol=$(median $(fields load_s "${ours_lines[@]}"))
tl=$(median $(fields load_s "${theirs_lines[@]}"))
op=$(median $(fields peak_mib "${ours_lines[@]}"))
tp=$(median $(fields peak_mib "${theirs_lines[@]}"))
ob=$(field file_bytes "$our_line")
tb=$(field file_bytes "$their_line")
echo "   load time ours/theirs = $ol s / $tl s = $(ratio "$ol" "$tl") (goal <= 0.5)"
echo "   peak memory ours/theirs = $op MiB / $tp MiB = $(ratio "$op" "$tp") (goal <= 1.0)"
echo "   file size ours/theirs = $ob / $tb bytes = $(ratio "$ob" "$tb") (goal <= 0.2)"

echo "== saving the minimal network of $polish again ($pairs pairs, interleaved)"
interleave "$pairs" last_line "$dir/net_file_save_bench" "$ours_file" "$data/resaved.vnt" -- \
  "$dir/openfst/net_file_save_openfst" "$theirs_file" "$data/resaved.ofst"
our_line=${ours_lines[-1]}
their_line=${theirs_lines[-1]}
# The records (everything after the header texts, whose date differs).
records() {
  local length
  length=$(od -An -tu1 -j11 -N2 "$1" | awk '{ print $1 * 256 + $2 }')
  tail -c +$((length + 1)) "$1"
}
cmp -s <(records "$ours_file") <(records "$data/resaved.vnt") && same=yes || same=NO
echo "   records saved again byte for byte: $same"
os=$(median $(fields save_s "${ours_lines[@]}"))
ts=$(median $(fields save_s "${theirs_lines[@]}"))
op=$(median $(fields peak_mib "${ours_lines[@]}"))
tp=$(median $(fields peak_mib "${theirs_lines[@]}"))
ob=$(field file_bytes "$our_line")
tb=$(field file_bytes "$their_line")
echo "   save time ours/theirs = $os s / $ts s = $(ratio "$os" "$ts") (goal <= 1.0, aim 0.5)"
echo "   peak memory ours/theirs = $op MiB / $tp MiB = $(ratio "$op" "$tp") (goal <= 1.0)"
echo "   file size ours/theirs = $ob / $tb bytes = $(ratio "$ob" "$tb") (goal <= 0.2)"
rm -f "$data/resaved.vnt" "$data/resaved.ofst"

echo "== linearity: our load time per byte on prefixes of the word list"
lines=$(wc -l <"$polish")
printf '   %-10s %12s %10s %10s %12s\n' words file_bytes arcs load_s ns_per_byte
for part in 8 4 2 1; do
  count=$((lines / part))
  file=$data/polish-$part.vnt
  if [[ $part -eq 1 ]]; then
    file=$ours_file
  elif [[ ! -s $file || $dir/wordlist_min_bench -nt $file ]]; then
    head -n "$count" "$polish" >"$data/prefix.txt"
    "$dir/wordlist_min_bench" "$data/prefix.txt" --write "$file" >/dev/null 2>&1
    rm -f "$data/prefix.txt"
  fi
  best=""
  line=""
  for run in 1 2 3; do
    line=$("$dir/net_file_load_bench" "$file" | tail -n 1)
    load=$(field load_s "$line")
    if [[ -z $best ]] || awk -v a="$load" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$load; fi
  done
  bytes=$(field file_bytes "$line")
  printf '   %-10s %12s %10s %10s %12s\n' "$count" "$bytes" "$(field arcs "$line")" "$best" \
    "$(awk -v s="$best" -v b="$bytes" 'BEGIN { printf "%.2f", s * 1e9 / b }')"
done
