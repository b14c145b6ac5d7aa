#!/usr/bin/env bash
# Runs the union and concatenation benchmark on Debian's largest English
# word list.
#
#   bench/union_concat_bench.sh BUILD_BENCH_DIR
#
# Installs wamerican-insane when missing (bench_packages.sh), then runs
# BUILD_BENCH_DIR/union_concat_bench on it for n = 25,000, 50,000 and
# 100,000 words.
set -euo pipefail

dir=${1:?usage: union_concat_bench.sh BUILD_BENCH_DIR}
list=/usr/share/dict/american-english-insane
# shellcheck source=bench/bench_packages.sh
source "$(dirname "$0")/bench_packages.sh"

install_packages wamerican-insane || { echo "union_concat_bench: skipped" >&2; exit 0; }
[[ -r $list ]] || { echo "union_concat_bench: skipped: $list is missing" >&2; exit 0; }

echo "== union_concat_bench"
"$dir/union_concat_bench" "$list" 25000 50000 100000
