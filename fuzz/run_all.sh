#!/usr/bin/env bash
# Runs every fuzz target for a while and reports what each found.
#
#   fuzz/run_all.sh [SECONDS [JOBS]]
#
# SECONDS per target (default 60), at most JOBS targets at once (default 3).
# Builds the fuzz build (clang, libFuzzer, ASan and UBSan) in build-fuzz/
# first, configuring it when it is missing (BUILD_DIR overrides the place).
# Each target starts from its committed corpus fuzz/corpus/<target>/; the
# inputs it finds go to a scratch directory (SCRATCH_DIR, default
# <build>/fuzz-scratch/<target>/), never into the committed corpus. What
# makes a target fail (crash, sanitizer report, leak, timeout, out of
# memory) is copied to fuzz/corpus/<target>/ under libFuzzer's name
# (crash-<sha1>, leak-<sha1>, ...), so that CTest replays it, and listed.
# Exit status: 0 when nothing was found, 1 when something was, 2 on a
# build or usage problem.
set -u

seconds=${1:-60}
jobs=${2:-3}
if ! [[ $seconds =~ ^[0-9]+$ && $jobs =~ ^[0-9]+$ && $jobs -ge 1 ]]; then
  echo "usage: $0 [SECONDS [JOBS]]" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
scratch_root=${SCRATCH_DIR:-$build/fuzz-scratch}
# The names of the list, written on one line or one a line.
targets=$(awk '/^set\(FUZZ_TARGETS/ { on = 1 } on { print } on && /\)/ { exit }' "$root/fuzz/CMakeLists.txt" |
  sed -e 's/^set(FUZZ_TARGETS//' -e 's/)$//' | tr -s ' \n' '  ')
if [[ -z $targets ]]; then
  echo "no FUZZ_TARGETS in fuzz/CMakeLists.txt" >&2
  exit 2
fi

# Longest input per target: room for the largest structure each reads.
max_len() {
  case $1 in
    quoted_literal) echo 1100 ;;   # past the reader's 1023-byte limit
    network_laws) echo 160 ;;      # two networks of at most 24 arcs
    flag_names) echo 96 ;;
    regex_scanner) echo 4096 ;;    # past the 1023 bytes of a symbol's first buffer
    regex_parser | format_round_trip) echo 2048 ;;
    file_operators) echo 4096 ;;   # an expression and a file body
    line_editor) echo 2100 ;;      # twice past the line's 1023 characters
    word_list_reader | spaced_text_reader) echo 10100 ;;  # past the readers' 10,000-byte lines
    att_reader) echo 2048 ;;       # past the 500-byte lines of the text and the maps
    *) echo 512 ;;
  esac
}

# Further options per target.
extra_args() {
  case $1 in
    network_file | att_reader | file_operators) echo "-malloc_limit_mb=128" ;;  # memory in proportion to the file, never a count's worth
    *) ;;
  esac
}

if [[ ! -f $build/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTLE_FUZZ=ON >/dev/null || exit 2
fi
binaries=()
for t in $targets; do binaries+=("${t}_fuzz"); done
cmake --build "$build" -j "$jobs" --target "${binaries[@]}" >"$build/fuzz-build.log" 2>&1 || {
  tail -30 "$build/fuzz-build.log" >&2
  exit 2
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

run_target() {
  local t=$1 dir=$scratch_root/$1
  mkdir -p "$dir/corpus" "$dir/artifacts"
  rm -f "$dir/artifacts"/*
  local start=$SECONDS
  "$build/fuzz/${t}_fuzz" "$dir/corpus" "$root/fuzz/corpus/$t" -max_total_time="$seconds" \
    -max_len="$(max_len "$t")" $(extra_args "$t") -timeout=30 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
    >"$dir/log" 2>&1
  echo "$((SECONDS - start))" >"$dir/elapsed"
}

running=0
for t in $targets; do
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
wait

found=0
printf '%-16s %12s %8s  %s\n' target executions seconds result
for t in $targets; do
  dir=$scratch_root/$t
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  result="nothing found"
  artifacts=()
  for file in "$dir/artifacts"/*; do
    [[ -f $file ]] || continue
    artifacts+=("$(basename "$file")")
    cp "$file" "$root/fuzz/corpus/$t/"
  done
  if ((${#artifacts[@]} > 0)); then
    found=1
    result="FOUND ${artifacts[*]} (copied to fuzz/corpus/$t/; log $dir/log)"
  elif ! grep -q '^Done [0-9]* runs' "$dir/log"; then
    found=1
    result="ENDED WITHOUT FINISHING (log $dir/log)"
  fi
  printf '%-16s %12s %8s  %s\n' "$t" "${runs:-?}" "$(cat "$dir/elapsed" 2>/dev/null || echo '?')" "$result"
done
exit $found
