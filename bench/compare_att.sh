#!/usr/bin/env bash
# The minimal network of the Polish word list written as AT&T text, and
# compiled by OpenFst's fstcompile when it is installed (nothing is
# installed here).
#
#   bench/compare_att.sh BUILD_BENCH_DIR [WORDFILE]
#
# Prints att_bench's figures, then fstcompile's time and fstinfo's state
# and arc counts, which must equal ours.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_att "$@"
words=${2:-$polish}
[[ -r $words ]] || skip "$words is missing"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
ours=$("$dir/att_bench" "$words" "$out" | tail -n 1)
echo "ours: $ours"
if ! command -v fstcompile >/dev/null 2>&1 || ! command -v fstinfo >/dev/null 2>&1; then
  skip "OpenFst's fstcompile and fstinfo are not installed"
fi
start=$(date +%s.%N)
fstcompile --acceptor --isymbols="$out/net.syms" "$out/net.att" "$out/net.fst"
end=$(date +%s.%N)
info=$(fstinfo "$out/net.fst")
states=$(sed -n 's/^# of states *//p' <<<"$info")
arcs=$(sed -n 's/^# of arcs *//p' <<<"$info")
theirs="bench=fstcompile case=compile states=$states arcs=$arcs compile_s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')"
echo "theirs: $theirs"
if [[ $(same "states arcs" "$ours" "$theirs") != yes ]]; then
  echo "MISMATCH: ours states=$(field states "$ours") arcs=$(field arcs "$ours")" >&2
  exit 1
fi
echo "counts agree"
