#!/usr/bin/env bash
# Runs the parse-table benchmark on Debian's largest English word list.
#
#   bench/parse_table_bench.sh BUILD_BENCH_DIR
#
# Installs wamerican-insane when missing, then runs
# BUILD_BENCH_DIR/parse_table_bench on it: a quarter, half and all of its
# words as the symbols of one parse table.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup parse_table_bench "$@"
need "$english"

echo "== parse_table_bench"
"$dir/parse_table_bench" "$english"
