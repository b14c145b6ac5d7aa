#!/usr/bin/env bash
# Reversal and word listing on the minimal network of the Polish word list.
#
#   bench/compare_reverse.sh BUILD_BENCH_DIR
#
# BUILD_BENCH_DIR holds wordlist_min_bench and reverse_bench (the bench
# directory of a build tree). Installs what is missing (wpolish, OpenFst,
# GNU time; see bench_packages.sh) and compiles the OpenFst programs of
# bench/openfst into BUILD_BENCH_DIR/openfst. Then:
#   1. writes the minimal network of the list twice, ours and OpenFst's
#      (BUILD_BENCH_DIR/net_file_data, shared with compare_net_file.sh and
#      remade only when a program is newer), and reverses each with
#      minimization in its own process, interleaved (ours, theirs, ...
#      REVERSE_PAIRS pairs, default 3, at least 3): each run's figures, and
#      from each side's median our time and peak memory over OpenFst's;
#   2. lists every word of our minimal network with print_fsm_words: the
#      words, the time, words per second and whether the words, sorted,
#      are the list's;
#   3. reverses the tries of 10^5, 2x10^5 and 4x10^5 words without
#      minimization: the time per arc stays level when it is linear.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_reverse "$@"
pairs=$(pairs_of "${REVERSE_PAIRS:-3}")

need --openfst --time "$polish"

build_openfst reverse_openfst

polish_networks

echo "== 1. reversing the minimal network of $polish, minimized ($pairs pairs, interleaved)"
echo "   (theirs: Reverse, RmEpsilon, Determinize, Minimize)"
interleave "$pairs" last_line "$dir/reverse_bench" min "$ours_file" -- "$dir/openfst/reverse_openfst" "$theirs_file"
agree=$(same "states arcs" "$our_line" "$their_line")
echo "   reversed network: $(field states "$our_line") states, $(field arcs "$our_line") arcs;" \
     "same as OpenFst's: $agree (expected 223921 states, 780956 arcs)"
versus time "$(ours_median rev_s)" "$(theirs_median rev_s)" s "goal <= 0.5"
versus "peak memory" "$(ours_median peak_mib)" "$(theirs_median peak_mib)" MiB "goal <= 0.5"

echo "== 2. listing every word (print_fsm_words into a sink)"
echo "   $dir/reverse_bench words $ours_file $polish"
echo "   $("$dir/reverse_bench" words "$ours_file" "$polish" | tail -n 1)"

echo "== 3. reversing tries without minimization (best of three each)"
echo "   $dir/reverse_bench trie $polish 100000 200000 400000"
"$dir/reverse_bench" trie "$polish" 100000 200000 400000 | sed 's/^/   /'
