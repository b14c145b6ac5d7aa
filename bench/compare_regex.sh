#!/usr/bin/env bash
# Compiling regular expressions: a word list's union against OpenFst, its
# growth with the list, and expressions of n rules.
#
#   bench/compare_regex.sh BUILD_BENCH_DIR
#
# BUILD_BENCH_DIR holds regex_union_bench and regex_rules_bench (the bench
# directory of a build tree). Installs what is missing (wamerican-insane,
# OpenFst, GNU time; see bench_packages.sh) and compiles
# bench/openfst/regex_union_openfst into BUILD_BENCH_DIR/openfst. Then:
#   1. compiles "{w1} | {w2} | ... ;" of the first REGEX_LINES lines
#      (default 200000) of the list, ours and OpenFst's union (epsilon
#      removal, determinisation, minimisation) in turn, REGEX_PAIRS pairs
#      (default 5, at least 3), and prints our processor time (user and
#      system), wall time and peak memory over OpenFst's from each side's
#      median;
#   2. compiles the first 25000, 50000, 100000 and 200000 lines (best of
#      three) and prints each doubling's growth of the time (goal <= 2.2);
#   3. runs regex_rules_bench (n = 5, 10, 20, 40 rules of four kinds) and
#      prints each doubling's growth of time and states;
#   4. runs regex_rules_bench --sets ("->" sets of 16 to 256 rules in left,
#      right and two-sided contexts; goal x4.5 per doubling) and
#      --deleting (directed rules that delete or write a symbol or a string
#      in 1 to 16 contexts that read the rule's own symbols and .#.; goal
#      1 s and 64 MiB each, each line's ratios to it).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_regex "$@"
pairs=$(pairs_of "${REGEX_PAIRS:-5}")
lines=${REGEX_LINES:-200000}

list=$english
need --openfst --time "$list"

build_openfst regex_union_openfst

echo "== the union of the first $lines lines of $list ($pairs pairs, interleaved)"
interleave "$pairs" last_line "$dir/regex_union_bench" "$list" "$lines" -- \
  "$dir/openfst/regex_union_openfst" "$list" "$lines"
echo "   same network (words states arcs): $(same "words states arcs" "$our_line" "$their_line")"
versus "processor time" "$(ours_median cpu_s)" "$(theirs_median cpu_s)" s "goal <= 0.12"
versus "wall time" "$(ours_median total_s)" "$(theirs_median total_s)" s
versus "peak memory" "$(ours_median peak_mib)" "$(theirs_median peak_mib)" MiB "goal <= 0.5"

echo "== growth: the union of the first N lines (best of three)"
printf '   %-8s %8s %8s %9s %9s %8s\n' lines states arcs parse_s peak_mib growth
previous=""
for count in 25000 50000 100000 200000; do
  best="" line=""
  for run in 1 2 3; do
    line=$("$dir/regex_union_bench" "$list" "$count" | tail -n 1)
    t=$(field parse_s "$line")
    if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  growth=-
  [[ -n $previous ]] && growth=$(ratio "$best" "$previous")
  printf '   %-8s %8s %8s %9s %9s %8s\n' "$count" "$(field states "$line")" "$(field arcs "$line")" "$best" \
    "$(field peak_mib "$line")" "$growth"
  previous=$best
done
echo "   (goal: growth <= 2.2 per doubling)"

echo "== rules: n = 5, 10, 20, 40"
"$dir/regex_rules_bench" | awk '
  /^bench=/ {
    print "   " $0
    delete v
    for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    if (!("seconds" in v)) { kind = ""; next }
    if (v["case"] == kind && prev_s > 0)
      printf "      growth: seconds x%.2f, states x%.2f, peak x%.2f\n", v["seconds"] / prev_s,
        (prev_states > 0 ? v["states"] / prev_states : 0), (prev_peak > 0 ? v["peak_mib"] / prev_peak : 0)
    kind = v["case"]; prev_s = v["seconds"]; prev_states = v["states"]; prev_peak = v["peak_mib"]
    next
  }
  { print "   " $0 }'

echo "== rule sets: n = 16 to 256 (goal: growth <= 4.5 per doubling)"
"$dir/regex_rules_bench" --sets | sed 's/^/   /'

echo "== directed rules in 1 to 16 contexts (goal: 1 s and 64 MiB each)"
"$dir/regex_rules_bench" --deleting | sed 's/^/   /'
