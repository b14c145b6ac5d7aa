#!/bin/sh
# Runs the examples of every manual page from the page's own text: the
# build is installed into a temporary prefix, and for each page the
# installed files of the README's tutorial (share/doc/vantle/examples) and
# of the pages' examples (share/doc/vantle/man-examples) are copied into a
# directory of its own, where every "$ command" line of the page's no-fill
# blocks (.nf to .fi, in the EXAMPLE section or anywhere else) runs, in
# the order of the page, with the installed programs, pkg-config files and
# libraries and no other environment ("cc" and "c++" are the build's
# compilers). A command must succeed, and what it writes on
# standard output must be the lines printed under it, up to the next
# command or the end of the block (trailing empty lines aside); lines of
# a block before its first command are text, not output. A line
# "PROGRAM[N]: text" under the command "PROGRAM" is a prompt and what the
# user types: the text goes to the command's standard input, and the line
# is not output (the prompt is not written when the input is not a
# terminal). Every page must have an example with at least one command.
#
#   manual_examples.sh CMAKE BUILD_DIR MAN_DIR CC CXX [COMPILER-FLAGS]
# Status 77 (skipped) without pkg-config.
set -eu
cmake=$1 build=$2 man_dir=$3 cc=$4 cxx=$5 flags=${6:-}
command -v pkg-config >/dev/null 2>&1 || { echo "pkg-config is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
mkdir "$work/bin" "$work/home"
printf '#!/bin/sh\nexec %s %s "$@"\n' "$cc" "$flags" > "$work/bin/cc"
printf '#!/bin/sh\nexec %s %s "$@"\n' "$cxx" "$flags" > "$work/bin/c++"
chmod +x "$work/bin/cc" "$work/bin/c++"
docs=$prefix/share/doc/vantle
libdir=$(dirname "$(find "$prefix" -name libprobinw.so -o -name 'libprobinw.so.*' | head -n 1)")
pcdir=$(dirname "$(find "$prefix" -name probinw.pc)")
strip() { sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$1"; }
status=0
for page in "$man_dir"/*.[0-9]; do
  name=$(basename "$page")
  dir=$work/$name
  mkdir "$dir" "$dir/run"
  cp "$docs"/examples/* "$docs"/man-examples/* "$dir/run/" ||
    { echo "$name: the example files are not installed under share/doc/vantle"; status=1; continue; }
  # The page's no-fill blocks, as the reader sees them; a line ".fi" (no
  # line of text begins with a dot) ends each block.
  awk '/^\.nf/ { fill = 1; next } /^\.fi/ { fill = 0; print ".fi"; next } fill && !/^\./ { print }' "$page" |
    sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\(ha/^/g' -e 's/\\(ti/~/g' -e 's/\\(ga/`/g' \
        -e 's/\\&//g' -e 's/\\e/\\/g' > "$dir/example"
  # Splits it into cmd.N, expected.N and input.N.
  awk -v dir="$dir" '
    $0 == ".fi" { running = 0; next }
    /^\$ / { n++; sub(/^\$ /, ""); print > (dir "/cmd." n); close(dir "/cmd." n)
             split($0, words, " "); program = words[1]; running = 1
             printf "" > (dir "/expected." n); printf "" > (dir "/input." n); next }
    running && index($0, program "[") == 1 && match($0, /^[^ ]*\[[0-9]+\]: /) {
             print substr($0, RLENGTH + 1) >> (dir "/input." n); next }
    running { print >> (dir "/expected." n) }
  ' "$dir/example"
  [ -f "$dir/cmd.1" ] || { echo "$name: no command in its examples"; status=1; continue; }
  n=1
  while [ -f "$dir/cmd.$n" ]; do
    cmd=$(cat "$dir/cmd.$n")
    if ! (cd "$dir/run" && env -i HOME="$work/home" PATH="$prefix/bin:$work/bin:/usr/bin:/bin" \
            PKG_CONFIG_PATH="$pcdir" LD_LIBRARY_PATH="$libdir" sh -c "$cmd" \
            < "$dir/input.$n" > "$dir/actual.$n" 2> "$dir/errors.$n"); then
      echo "$name: failed: $cmd"
      cat "$dir/errors.$n"
      status=1
    elif ! strip "$dir/expected.$n" > "$dir/e" || ! strip "$dir/actual.$n" > "$dir/a" ||
         ! diff "$dir/e" "$dir/a"; then
      echo "$name: differs: $cmd"
      status=1
    fi
    n=$((n + 1))
  done
  echo "$name: $((n - 1)) commands"
done
exit $status
