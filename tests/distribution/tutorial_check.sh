#!/bin/sh
# Runs the README's tutorial as printed: the build is installed into a
# temporary prefix; the tutorial's environment block (the indented block
# that begins "prefix=") is the only environment its commands get, with
# its prefix set to the temporary one, over a bare PATH (HOME is a
# temporary directory); its copy line copies the installed examples, and
# every "$ command" line of the tutorial's indented blocks runs in the
# copy; what it writes on standard output must be the lines printed under
# it (up to the next command or the end of the block; trailing empty lines
# aside).
#
#   tutorial_check.sh README SOURCE_DIR CMAKE BUILD_DIR CC [COMPILER-FLAGS]
# Status 77 (skipped) without pkg-config.
set -eu
readme=$1 cmake=$3 build=$4 cc=$5 flags=${6:-}
command -v pkg-config >/dev/null 2>&1 || { echo "pkg-config is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
mkdir "$work/bin" "$work/home"
# The C compiler of the build, with its flags, as "cc": the bare PATH
# below is this directory and the system's.
printf '#!/bin/sh\nexec %s %s "$@"\n' "$cc" "$flags" > "$work/bin/cc"
chmod +x "$work/bin/cc"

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
# The environment block, its prefix made the temporary one.
awk '/^    prefix=/ { inblock = 1 } /^    / && inblock { sub(/^    /, ""); print; next } { inblock = 0 }' \
  "$work/tutorial" | sed "s|^prefix=.*|prefix='$prefix'|" > "$work/environment"
[ -s "$work/environment" ] || { echo "no environment block (prefix=...) in the tutorial"; exit 1; }
in_tutorial() { # DIRECTORY COMMAND
  env -i HOME="$work/home" PATH="$work/bin:/usr/bin:/bin" sh -c ". '$work/environment' && cd '$1' && $2"
}
copy=$(sed -n 's/^    \(cp -r .*\)/\1/p' "$work/tutorial")
[ -n "$copy" ] || { echo "no copy line (cp -r ...) in the tutorial"; exit 1; }
in_tutorial "$work" "$copy" || { echo "failed: $copy"; exit 1; }
run=$work/home/nouns
[ -f "$run/nouns.lexc" ] || { echo "the copy line does not make ~/nouns with the examples"; exit 1; }
strip() { sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$1"; }
count=0 status=0
while [ -f "$work/cmd.$((count + 1))" ]; do
  count=$((count + 1))
  n=$count cmd=$work/cmd.$count
  in_tutorial "$run" "$(cat "$cmd")" > "$work/actual.$n" 2> "$work/errors.$n" ||
    { echo "failed: $(cat "$cmd")"; cat "$work/errors.$n"; status=1; continue; }
  if ! strip "$work/expected.$n" > "$work/e" || ! strip "$work/actual.$n" > "$work/a" || ! diff "$work/e" "$work/a"; then
    echo "differs: $(cat "$cmd")"
    status=1
  fi
done
[ "$count" -gt 0 ] || { echo "no command in the tutorial"; exit 1; }
echo "$count commands"
exit $status
