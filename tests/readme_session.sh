#!/bin/sh
# Types the first session of README.md into kelvo on a pseudo-terminal
# (script(1)) and compares what kelvo prints with the session's text, so
# that the two cannot drift apart. The dates of loaded files are masked.
#
#   readme_session.sh KELVO README
set -eu
kelvo=$1
readme=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The session: the indented block from the first prompt to "bye.".
sed -n '/^ *kelvo\[0\]: /,/^ *bye\.$/p' "$readme" | sed 's/^ *//' > expected
[ -s expected ] || { echo "no session found in $readme"; exit 1; }
sed -n 's/^kelvo\[[0-9]*\]: //p' expected > commands
mask='s/^[A-Z][a-z]* [0-9]\{1,2\}, [0-9]\{4\} [0-9:]\{8\} GMT$/<date>/'
# The commands arrive once the line editor reads the terminal; what the
# terminal echoed of them earlier, and the banner, are dropped.
(sleep 1; cat commands) | HOME="$work" TERM=dumb script -qec "$kelvo" /dev/null | tr -d '\r' |
  sed -n '/^Copyright/,$p' | sed 1d | sed "$mask" > actual
sed "$mask" expected > expected.masked
diff expected.masked actual
