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

dir=${1:?usage: compare_att.sh BUILD_BENCH_DIR [WORDFILE]}
words=${2:-/usr/share/dict/polish}
[[ -r $words ]] || { echo "$words is missing: skipped"; exit 0; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
ours=$("$dir/att_bench" "$words" "$out" | tail -n 1)
echo "ours: $ours"
if ! command -v fstcompile >/dev/null 2>&1 || ! command -v fstinfo >/dev/null 2>&1; then
  echo "OpenFst's fstcompile and fstinfo are not installed: skipped"
  exit 0
fi
start=$(date +%s.%N)
fstcompile --acceptor --isymbols="$out/net.syms" "$out/net.att" "$out/net.fst"
end=$(date +%s.%N)
info=$(fstinfo "$out/net.fst")
states=$(sed -n 's/^# of states *//p' <<<"$info")
arcs=$(sed -n 's/^# of arcs *//p' <<<"$info")
echo "fstcompile: states=$states arcs=$arcs compile_s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')"
want_states=$(sed -n 's/.*\bstates=\([0-9]*\).*/\1/p' <<<"$ours")
want_arcs=$(sed -n 's/.*\barcs=\([0-9]*\).*/\1/p' <<<"$ours")
if [[ $states != "$want_states" || $arcs != "$want_arcs" ]]; then
  echo "MISMATCH: ours states=$want_states arcs=$want_arcs" >&2
  exit 1
fi
echo "counts agree"
