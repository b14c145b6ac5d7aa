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
#      level when the load is linear in the file;
#   5. kelvo's 'load stack' of the minimal network of 200,000 words of the
#      list (every 21st line), as a whole process (`kelvo -q -f`), against
#      OpenFst's read of the same network as a ConstFst (fstconvert), each
#      run LOAD_RUNS times (default 20) in a row under one timer, in turn,
#      NET_FILE_PAIRS times: the processor time (user and system) per run and the peak
#      memory, ours over theirs from each side's median (goal: at most 1).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_net_file "$@"
pairs=$(pairs_of "${NET_FILE_PAIRS:-5}")

need --openfst --time "$polish"

build_openfst net_file_load_openfst net_file_save_openfst

polish_networks

echo "== loading the minimal network of $polish ($pairs pairs, interleaved)"
interleave "$pairs" last_line "$dir/net_file_load_bench" "$ours_file" -- \
  "$dir/openfst/net_file_load_openfst" "$theirs_file"
echo "   same network (states arcs): $(same "states arcs" "$our_line" "$their_line")"
versus "load time" "$(ours_median load_s)" "$(theirs_median load_s)" s "goal <= 0.5"
versus "peak memory" "$(ours_median peak_mib)" "$(theirs_median peak_mib)" MiB "goal <= 1.0"
versus "file size" "$(field file_bytes "$our_line")" "$(field file_bytes "$their_line")" bytes "goal <= 0.2"

echo "== saving the minimal network of $polish again ($pairs pairs, interleaved)"
interleave "$pairs" last_line "$dir/net_file_save_bench" "$ours_file" "$data/resaved.vnt" -- \
  "$dir/openfst/net_file_save_openfst" "$theirs_file" "$data/resaved.ofst"
# The records (everything after the header texts, whose date differs).
records() {
  local length
  length=$(od -An -tu1 -j11 -N2 "$1" | awk '{ print $1 * 256 + $2 }')
  tail -c +$((length + 1)) "$1"
}
cmp -s <(records "$ours_file") <(records "$data/resaved.vnt") && same=yes || same=NO
echo "   records saved again byte for byte: $same"
versus "save time" "$(ours_median save_s)" "$(theirs_median save_s)" s "goal <= 1.0, aim 0.5"
versus "peak memory" "$(ours_median peak_mib)" "$(theirs_median peak_mib)" MiB "goal <= 1.0"
versus "file size" "$(field file_bytes "$our_line")" "$(field file_bytes "$their_line")" bytes "goal <= 0.2"
rm -f "$data/resaved.vnt" "$data/resaved.ofst"

echo "== linearity: our load time per byte on prefixes of the word list"
lines=$(wc -l <"$polish")
printf '   %-10s %12s %10s %10s %12s\n' words file_bytes arcs load_s ns_per_byte
for part in 8 4 2 1; do
  count=$((lines / part))
  file=$data/$(basename "$polish")-$part.vnt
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

echo "== kelvo: load stack of 200,000 words (every 21st line of $polish) against OpenFst's ConstFst read"
kelvo=$dir/../tools/interactive/kelvo
sample=$data/$(basename "$polish")-200000.txt
[[ -s $sample ]] || awk 'NR % 21 == 0 && n < 200000 { print; n++ }' "$polish" >"$sample"
if [[ ! -s $data/sample.vnt || $dir/wordlist_min_bench -nt $data/sample.vnt ]]; then
  "$dir/wordlist_min_bench" "$sample" --write "$data/sample.vnt" >/dev/null 2>&1
fi
if [[ ! -s $data/sample.const || $dir/openfst/wordlist_min_openfst -nt $data/sample.const ]]; then
  "$dir/openfst/wordlist_min_openfst" "$sample" "$data/sample.ofst" >/dev/null 2>&1
  fstconvert --fst_type=const "$data/sample.ofst" "$data/sample.const"
  rm -f "$data/sample.ofst"
fi
printf 'load stack %s\n' "$data/sample.vnt" >"$data/load.script"
load_runs=${LOAD_RUNS:-20}
# processor_ms COMMAND...: the command run load_runs times in a row under
# one timer; processor milliseconds per run and the peak resident KiB of
# the largest run.
processor_ms() {
  local line
  line=$(/usr/bin/time -f "%U %S %M" bash -c 'for ((i = 0; i < $0; i++)); do "$@" >/dev/null; done' \
           "$load_runs" "$@" 2>&1 | tail -n 1)
  read -r user system peak <<<"$line"
  echo "cpu_ms=$(awk -v u="$user" -v s="$system" -v n="$load_runs" 'BEGIN { printf "%.2f", (u + s) * 1000 / n }')" \
       "peak_kib=$peak"
}
interleave "$pairs" processor_ms "$kelvo" -q -f "$data/load.script" -- \
  "$dir/openfst/net_file_load_openfst" --const "$data/sample.const"
versus "processor time per run (median)" "$(ours_median cpu_ms)" "$(theirs_median cpu_ms)" ms "goal <= 1.0"
versus "peak memory (median)" "$(ours_median peak_kib)" "$(theirs_median peak_kib)" KiB
