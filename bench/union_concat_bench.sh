#!/usr/bin/env bash
# Runs the union and concatenation benchmark on Debian's largest English
# word list.
#
#   bench/union_concat_bench.sh BUILD_BENCH_DIR
#
# Installs wamerican-insane when missing, then runs
# BUILD_BENCH_DIR/union_concat_bench on it for n = 25,000, 50,000 and
# 100,000 words.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup union_concat_bench "$@"
need "$english"

echo "== union_concat_bench"
"$dir/union_concat_bench" "$english" 25000 50000 100000
