#!/usr/bin/env bash
# Runs each benchmark program of the build directory given first.
set -euo pipefail
dir=$1
shift
for bench in "$@"; do
  echo "== $bench"
  "$dir/$bench"
done
