#!/bin/sh
# The manual pages render without a warning from man's formatter, and the
# page of each program names every option that the program's usage text
# (-h) and option help (-help) show, and the options it takes that
# neither shows (below).
#
#   manual_check.sh MAN_DIR PROGRAM...
# Status 77 (skipped) without groff.
set -eu
man_dir=$1
shift
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
status=0
for page in "$man_dir"/*.[0-9]; do
  warnings=$(groff -man -ww -z "$page" 2>&1) || true
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings"
    status=1
  fi
done
for program in "$@"; do
  page=$man_dir/$(basename "$program").1
  [ -f "$page" ] || { echo "no page for $program"; status=1; continue; }
  name=$(basename "$program")
  case $name in
    kelvo) unshown="-I -M" ;;
    *) unshown="" ;;
  esac
  for option in $unshown $({ "$program" -h 2>&1; "$program" -help 2>&1 </dev/null; } | grep -oE "(^|[][ |	])-[a-z0-9]+([][ |	]|\$)" | tr -d '[]| 	' | sort -u); do
    escaped=$(printf '%s' "$option" | sed 's/-/\\\\-/g')
    grep -q -- "$escaped" "$page" || { echo "$page does not name $option"; status=1; }
  done
done
exit $status
