#!/bin/sh
# The examples' test fails a page whose example no longer holds: a copy of
# the regular-expression page with one result changed, and of the C++
# page with a file name changed in a command, must both be reported, and
# the run must fail.
#
#   manual_examples_tamper.sh MAN_DIR CMAKE BUILD_DIR CC CXX [COMPILER-FLAGS]
# Status 77 (skipped) without pkg-config.
set -eu
man_dir=$1
shift
command -v pkg-config >/dev/null 2>&1 || { echo "pkg-config is not installed"; exit 77; }
pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
sed 's/^bbnbnb$/bbnbnx/' "$man_dir/vantle-regex.7" > "$pages/vantle-regex.7"
sed 's/^\$ cat umlaut.re$/$ cat umlaut.rx/' "$man_dir/vantlew.3" > "$pages/vantlew.3"
cmp -s "$man_dir/vantle-regex.7" "$pages/vantle-regex.7" && { echo "the result to change is gone"; exit 1; }
cmp -s "$man_dir/vantlew.3" "$pages/vantlew.3" && { echo "the command to change is gone"; exit 1; }
status=0
out=$(sh "$(dirname "$0")/manual_examples.sh" "$1" "$2" "$pages" "$3" "$4" "${5:-}") || status=$?
echo "$out"
[ "$status" -eq 1 ] || { echo "status $status, not 1"; exit 1; }
echo "$out" | grep -qx 'vantle-regex.7: differs: kelvo -q' || { echo "the changed result passed"; exit 1; }
echo "$out" | grep -qx 'vantlew.3: failed: cat umlaut.rx' || { echo "the failing command passed"; exit 1; }
