#!/bin/sh
# The README's list of fuzz targets is the list of fuzz/CMakeLists.txt:
# the same names, and the count it prints is theirs.
#
#   readme_fuzz_check.sh README FUZZ_CMAKELISTS
set -eu
readme=$1 cmakelists=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -n '/^set(FUZZ_TARGETS/,/^)/p' "$cmakelists" | sed '1d;$d' | tr -d ' ' | sort > "$work/targets"
section=$(sed -n '/^The targets (/,/^The ordinary build/p' "$readme")
count=$(printf '%s\n' "$section" | sed -n 's/^The targets (\([0-9]*\);.*/\1/p')
printf '%s\n' "$section" | sed 1d | grep -oE '`[a-z0-9_]+`' | tr -d '`' | sort > "$work/listed"
status=0
diff "$work/targets" "$work/listed" || { echo "the README's fuzz targets (>) differ from fuzz/CMakeLists.txt (<)"; status=1; }
[ "$count" = "$(wc -l < "$work/targets" | tr -d ' ')" ] ||
  { echo "the README counts $count fuzz targets; fuzz/CMakeLists.txt has $(wc -l < "$work/targets")"; status=1; }
exit $status
