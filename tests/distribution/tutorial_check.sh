#!/bin/sh
# Runs the README's tutorial as printed: the build is installed into a
# temporary prefix whose programs, pkg-config files and libraries come
# first, the files of examples/ are copied into a temporary directory, and
# every "$ command" line of the tutorial's indented blocks runs there; what
# it writes on standard output must be the lines printed under it (up to
# the next command or the end of the block; trailing empty lines aside).
#
#   tutorial_check.sh README SOURCE_DIR CMAKE BUILD_DIR CC [COMPILER-FLAGS]
# Status 77 (skipped) without pkg-config.
set -eu
readme=$1 source=$2 cmake=$3 build=$4 cc=$5 flags=${6:-}
command -v pkg-config >/dev/null 2>&1 || { echo "pkg-config is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
mkdir "$work/bin" "$work/run"
# The C compiler of the build, with its flags, as "cc".
printf '#!/bin/sh\nexec %s %s "$@"\n' "$cc" "$flags" > "$work/bin/cc"
chmod +x "$work/bin/cc"
PATH=$work/bin:$prefix/bin:$PATH
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name probinw.pc)")
export PKG_CONFIG_PATH
LD_LIBRARY_PATH=$(pkg-config --variable=libdir probinw)
export PATH PKG_CONFIG_PATH LD_LIBRARY_PATH
cp "$source"/examples/* "$work/run/"

# The tutorial: from its heading to the next heading of the same level.
sed -n '/^## From a lexicon to an analyser/,/^## /p' "$readme" > "$work/tutorial"
[ -s "$work/tutorial" ] || { echo "no tutorial in $readme"; exit 1; }
# Splits it into cmd.N (the command) and expected.N (its output).
awk -v dir="$work" '
  /^    \$ / { n++; sub(/^    \$ /, ""); print > (dir "/cmd." n); close(dir "/cmd." n);
             printf "" > (dir "/expected." n); inblock = 1; next }
  /^    / && inblock { sub(/^    /, ""); print >> (dir "/expected." n); next }
  /^$/ && inblock { print "" >> (dir "/expected." n); next }
  { inblock = 0 }
' "$work/tutorial"
strip() { sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$1"; }
count=0 status=0
while [ -f "$work/cmd.$((count + 1))" ]; do
  count=$((count + 1))
  n=$count cmd=$work/cmd.$count
  (cd "$work/run" && sh -c "$(cat "$cmd")" > "$work/actual.$n" 2> "$work/errors.$n") ||
    { echo "failed: $(cat "$cmd")"; cat "$work/errors.$n"; status=1; continue; }
  if ! strip "$work/expected.$n" > "$work/e" || ! strip "$work/actual.$n" > "$work/a" || ! diff "$work/e" "$work/a"; then
    echo "differs: $(cat "$cmd")"
    status=1
  fi
done
[ "$count" -gt 0 ] || { echo "no command in the tutorial"; exit 1; }
echo "$count commands"
exit $status
