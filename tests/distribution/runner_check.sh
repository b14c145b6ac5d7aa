#!/bin/sh
# The transcript runner as a user runs it by hand: from another directory,
# with a relative --bin path, its report going into a pipe. One case passes
# through the relative path; each of the two failing cases is reported once.
#
#   runner_check.sh TRANSCRIPT_RUNNER
set -eu
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir bin
printf '#!/bin/sh\necho hello "$@"\n' > bin/hello
chmod +x bin/hello
cat > cases.t <<'CASES'
$ @hello@ world
--- stdout
hello world
$ echo one
--- stdout
two
$ echo three
--- stdout
four
CASES
{ st=0; "$runner" --bin hello=bin/hello cases.t || st=$?; echo "$st" > status; } | cat > report
status=$(cat status)
fail() { echo "$1"; cat report; exit 1; }
[ "$status" -eq 1 ] || fail "runner status $status, expected 1"
[ "$(grep -c 'differs for' report)" -eq 2 ] || fail "each failure is to be reported once"
grep -q '^1 of 3 cases passed$' report || fail "the case with the relative --bin path is to pass"
