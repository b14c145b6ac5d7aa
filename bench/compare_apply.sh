#!/usr/bin/env bash
# Compares looking words up with apply against OpenFst walking the same
# networks.
#
#   bench/compare_apply.sh BUILD_BENCH_DIR
#
# BUILD_BENCH_DIR holds wordlist_min_bench and apply_bench (the bench
# directory of a build tree). Installs what is missing (wpolish, OpenFst;
# see bench_packages.sh) and compiles the OpenFst programs of bench/openfst
# into BUILD_BENCH_DIR/openfst. Then:
#   1. writes the minimal network of the Polish word list twice, ours with
#      wordlist_min_bench --write and OpenFst's with wordlist_min_openfst
#      (kept in BUILD_BENCH_DIR/net_file_data, remade only when a program
#      is newer; compare_net_file.sh shares them);
#   2. runs, for the acceptor (that network) and the analyser (a sample of
#      100,000 words with two tags each, built by each program), ours and
#      theirs in turn (APPLY_PAIRS pairs, default 3, at least 3) on the
#      same 1,000,000 queries, and prints every run's figures, whether the
#      solutions agree, and from each side's median our words per second
#      over OpenFst's, the peak memory of both, and our resident memory
#      after 10^6 queries less that after 10^5.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_apply "$@"
pairs=$(pairs_of "${APPLY_PAIRS:-3}")
queries=${APPLY_QUERIES:-1000000}

need --openfst "$polish"

build_openfst apply_openfst

polish_networks

compare() {  # compare MODE OURS_ARGS... -- THEIRS_ARGS...
  local mode=$1 ours=()
  shift
  while [[ $1 != -- ]]; do ours+=("$1"); shift; done
  shift
  echo "== $mode: $queries queries (pairs interleaved: ours, theirs)"
  interleave "$pairs" last_line "$dir/apply_bench" "$mode" "${ours[@]}" -- "$dir/openfst/apply_openfst" "$mode" "$@"
  echo "   same solutions: $(same solutions "$our_line" "$their_line") ($(field solutions "$our_line"))"
  versus "words per second" "$(ours_median words_per_s)" "$(theirs_median words_per_s)" "" "goal >= 2"
  versus "peak memory" "$(ours_median peak_mib)" "$(theirs_median peak_mib)" MiB
  echo "   our resident memory after 10^6 queries less after 10^5 =" \
       "$(awk -v a="$(field rss_1e6_mib "$our_line")" -v b="$(field rss_1e5_mib "$our_line")" \
            'BEGIN { printf "%.2f", a - b }') MiB (goal <= 1)"
}

compare acceptor "$polish" "$ours_file" "$queries" -- "$polish" "$theirs_file" "$queries"
compare analyser "$polish" "$queries" -- "$polish" "$queries"
