#!/usr/bin/env bash
# Runs the parse-table benchmark on Debian's largest English word list.
#
#   bench/parse_table_bench.sh BUILD_BENCH_DIR
#
# Installs wamerican-insane when missing (with apt-get, as root or through
# sudo), then runs BUILD_BENCH_DIR/parse_table_bench on it: a quarter, half
# and all of its words as the symbols of one parse table.
set -euo pipefail

dir=${1:?usage: parse_table_bench.sh BUILD_BENCH_DIR}
list=/usr/share/dict/american-english-insane

skip() {
  echo "parse_table_bench: skipped: $*" >&2
  exit 0
}

if ! dpkg -s wamerican-insane >/dev/null 2>&1; then
  if [[ $(id -u) -eq 0 ]]; then
    apt_get=(apt-get)
  elif command -v sudo >/dev/null 2>&1; then
    apt_get=(sudo apt-get)
  else
    skip "missing wamerican-insane and neither root nor sudo to install it"
  fi
  echo "== installing wamerican-insane"
  export DEBIAN_FRONTEND=noninteractive
  "${apt_get[@]}" install -y wamerican-insane >/dev/null 2>&1 ||
    { "${apt_get[@]}" update >/dev/null 2>&1 && "${apt_get[@]}" install -y wamerican-insane >/dev/null; } ||
    skip "could not install wamerican-insane"
fi
[[ -r $list ]] || skip "$list is missing"

echo "== parse_table_bench"
"$dir/parse_table_bench" "$list"
