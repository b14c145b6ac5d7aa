#!/usr/bin/env bash
# kelvo as a program on big jobs, against OpenFst and the library.
#
#   bench/compare_kelvo.sh BUILD_BENCH_DIR
#
# BUILD_BENCH_DIR holds kelvo_regex_file_bench, kelvo_apply_bench, kelvo_script_bench,
# regex_union_bench, wordlist_min_bench and apply_bench (the bench
# directory of a build tree; kelvo is ../tools/interactive/kelvo). Installs
# what is missing (wamerican-insane, wpolish, OpenFst). Then:
#   1. 'read regex < words.regex' and 'save stack out.fst' through
#      `kelvo -q -f` (words.regex: the union of the first REGEX_LINES lines,
#      default 100000, of the list) against OpenFst's union, epsilon
#      removal, determinisation, minimisation and write, interleaved
#      (KELVO_PAIRS pairs, default 3, at least 3): our time and peak memory
#      over OpenFst's from each side's median (goal <= 0.5 each);
#   2. kelvo's read alone against regex_union_bench on the same lines
#      (goal: within 1.2x);
#   3. 'load stack' of the Polish list's minimal network and
#      'apply up < q.txt > out.txt' of apply_bench's 10^5 and 10^6 queries:
#      words per second end to end against apply_bench's rate (goal: at
#      least half) and the peak memory of both counts (goal: flat);
#   4. the smallest commands, 'regex a;' and 'pop stack' 100,000 times
#      through `kelvo -q -f`, against compiling and freeing the expression
#      through the library (kelvo_script_bench's small cases, medians of
#      three interleaved runs): goal <= 2.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_kelvo "$@"
pairs=$(pairs_of "${KELVO_PAIRS:-3}")
lines=${REGEX_LINES:-100000}
kelvo=$dir/../tools/interactive/kelvo

need --openfst "$english" "$polish"

build_openfst regex_union_openfst

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== kelvo: read regex < words.regex, save stack ($lines lines of $english; $pairs pairs, interleaved)"
interleave "$pairs" last_line "$dir/kelvo_regex_file_bench" "$kelvo" "$english" "$lines" -- \
  "$dir/openfst/regex_union_openfst" "$english" "$lines" "$scratch/union.ofst"
echo "   same network (words states arcs): $(same "words states arcs" "$our_line" "$their_line")"
versus time "$(ours_median total_s)" "$(theirs_median total_s)" s "goal <= 0.5"
versus "peak memory" "$(ours_median peak_mib)" "$(theirs_median peak_mib)" MiB "goal <= 0.5"

echo "== kelvo's read against regex_union_bench (best of three each)"
best_read="" best_union=""
for run in 1 2 3; do
  read_line=$("$dir/kelvo_regex_file_bench" "$kelvo" "$english" "$lines" | grep 'case=read')
  union_line=$(last_line "$dir/regex_union_bench" "$english" "$lines")
  t=$(field total_s "$read_line")
  u=$(field total_s "$union_line")
  if [[ -z $best_read ]] || awk -v a="$t" -v b="$best_read" 'BEGIN { exit !(a < b) }'; then best_read=$t; fi
  if [[ -z $best_union ]] || awk -v a="$u" -v b="$best_union" 'BEGIN { exit !(a < b) }'; then best_union=$u; fi
done
echo "   kelvo/regex_union_bench = $best_read s / $best_union s = $(ratio "$best_read" "$best_union") (goal <= 1.2)"

echo "== kelvo: load stack, apply up < q.txt > out.txt ($polish)"
polish_networks
"$dir/kelvo_apply_bench" "$kelvo" "$polish" "$ours_file" 100000 1000000 | sed 's/^/   /'
kelvo_line=$("$dir/kelvo_apply_bench" "$kelvo" "$polish" "$ours_file" 1000000 | tail -n 1)
apply_line=$(last_line "$dir/apply_bench" acceptor "$polish" "$ours_file")
echo "   apply_bench: $apply_line"
echo "   words/s kelvo/apply_bench = $(field words_per_s "$kelvo_line") / $(field words_per_s "$apply_line") =" \
  "$(ratio "$(field words_per_s "$kelvo_line")" "$(field words_per_s "$apply_line")") (goal >= 0.5)"

echo "== kelvo: 'regex a;' and 'pop stack' 100,000 times, against the library (median of three, interleaved)"
small_lines=$("$dir/kelvo_script_bench" --repeats=3 "$kelvo" 1000 | grep 'case=small')
small_kelvo=$(field seconds "$(grep 'case=small ' <<<"$small_lines")")
small_library=$(field seconds "$(grep 'case=small_library ' <<<"$small_lines")")
echo "   kelvo/library = $small_kelvo s / $small_library s = $(ratio "$small_kelvo" "$small_library") (goal <= 2)"
