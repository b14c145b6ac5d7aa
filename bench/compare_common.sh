# The set-up every script of bench/ shares. Source it first thing:
#
#   source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
#   bench_setup NAME "$@"
#
# bench_setup sets `here` (bench/), `root` (the source tree) and `dir` (the
# bench directory of a build tree, the script's first argument), and
# defines skip. The word lists are $english, $british and $polish; need
# installs packages and checks lists, printing the script's skip line and
# leaving it (status 0) when they cannot be had.
#
# Every benchmark program prints its results as lines of key=value pairs,
# `bench=<program> case=<case>` first (bench/harness.h); field reads them.

# shellcheck source=bench/bench_packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/bench_packages.sh"

# The word lists (BENCH_ENGLISH, BENCH_BRITISH and BENCH_POLISH put others
# in their place, e.g. short ones to try a script quickly).
english=${BENCH_ENGLISH:-/usr/share/dict/american-english-insane}
british=${BENCH_BRITISH:-/usr/share/dict/british-english-insane}
polish=${BENCH_POLISH:-/usr/share/dict/polish}

# The Debian package of each word list (none for a list given instead).
list_package() {
  case $1 in
    /usr/share/dict/american-english-insane) echo wamerican-insane ;;
    /usr/share/dict/british-english-insane) echo wbritish-insane ;;
    /usr/share/dict/polish) echo wpolish ;;
  esac
}

# bench_setup NAME BUILD_BENCH_DIR [...]
bench_setup() {
  bench_name=$1
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  root=$(cd "$here/.." && pwd)
  dir=${2:?usage: $bench_name BUILD_BENCH_DIR}
  dir=$(cd "$dir" && pwd)
}

# skip REASON...: the skip line, and the script ends.
skip() {
  echo "$bench_name: skipped: $*" >&2
  exit 0
}

# need [--openfst] [--openfst-tools] [--time] LIST...: installs the packages
# of the word lists given (and OpenFst, its command-line programs alone, GNU
# time) when missing; skips when one cannot be had.
need() {
  local packages=() lists=() list package
  while (($#)); do
    case $1 in
      --openfst) packages+=(libfst-dev libfst-tools) ;;
      --openfst-tools) packages+=(libfst-tools) ;;
      --time) packages+=(time) ;;
      *)
        lists+=("$1")
        package=$(list_package "$1")
        [[ -z $package ]] || packages+=("$package")
        ;;
    esac
    shift
  done
  ((${#packages[@]} == 0)) || install_packages "${packages[@]}" || skip "packages missing (${packages[*]})"
  for list in "${lists[@]}"; do
    [[ -r $list ]] || skip "$list is missing"
  done
}

# field NAME LINE: the value of NAME= in a result line.
field() {
  sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"
}

# fields NAME LINE...: the value of NAME= in each line, one a line.
fields() {
  local name=$1 line
  shift
  for line in "$@"; do field "$name" "$line"; done
}

# median NUMBER...: the median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# min_of NUMBER...: the smallest of the numbers given.
min_of() {
  printf '%s\n' "$@" | sort -g | head -n 1
}

# ratio A B: A / B to three places, "n/a" when B is not positive.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'
}

# same NAMES LINE_A LINE_B: "yes" when the two lines agree on every field
# named (blank-separated), else "NO".
same() {
  local name
  for name in $1; do
    [[ $(field "$name" "$2") == "$(field "$name" "$3")" ]] || { echo NO; return; }
  done
  echo yes
}

# measure COMMAND...: runs it under /usr/bin/time -v; prints its last line
# followed by "wall_s=... proc_s=... rss_mib=..." (proc_s: the processor
# time, user and system, of the process and its children).
measure() {
  local log out wall proc rss
  log=$(mktemp)
  out=$(/usr/bin/time -v "$@" 2>"$log" | tail -n 1)
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
           n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$log")
  proc=$(awk -F': ' '/(User|System) time \(seconds\)/ { s += $2 } END { printf "%.3f", s }' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$log")
  rm -f "$log"
  echo "$out wall_s=$wall proc_s=$proc rss_mib=$rss"
}

# instructions COMMAND...: the instructions callgrind counts in one run of
# the command (its standard input and output as the caller gives them;
# valgrind must be at hand).
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*refs: *\([0-9,]*\).*/\1/p' | tr -d ,
}

# last_line COMMAND...: the command's last line of output.
last_line() {
  "$@" | tail -n 1
}

# pairs_of COUNT: COUNT, at least 3 (medians want three runs a side).
pairs_of() {
  echo $(($1 >= 3 ? $1 : 3))
}

# interleave PAIRS RUNNER OURS... -- THEIRS...: prints both commands, runs
# ours and theirs in turn, PAIRS times, each through RUNNER (last_line or
# measure), printing every run's line; leaves the lines in ours_lines and
# theirs_lines (our_line and their_line: the last of each).
interleave() {
  local pairs=$1 runner=$2 run line
  shift 2
  local ours=() theirs=()
  while [[ $1 != -- ]]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  echo "   ours:   ${ours[*]}"
  echo "   theirs: ${theirs[*]}"
  ours_lines=()
  theirs_lines=()
  for ((run = 1; run <= pairs; run++)); do
    line=$("$runner" "${ours[@]}")
    echo "   ours   #$run: $line"
    ours_lines+=("$line")
    line=$("$runner" "${theirs[@]}")
    echo "   theirs #$run: $line"
    theirs_lines+=("$line")
  done
  our_line=${ours_lines[-1]}
  their_line=${theirs_lines[-1]}
}

# ours_median, theirs_median, ours_min, theirs_min FIELD: over the lines
# of the last interleave.
ours_median() { median $(fields "$1" "${ours_lines[@]}"); }
theirs_median() { median $(fields "$1" "${theirs_lines[@]}"); }
ours_min() { min_of $(fields "$1" "${ours_lines[@]}"); }
theirs_min() { min_of $(fields "$1" "${theirs_lines[@]}"); }

# versus WHAT OURS THEIRS UNIT [GOAL]: one line of a comparison.
versus() {
  echo "   $1 ours/theirs = $2${4:+ $4} / $3${4:+ $4} = $(ratio "$2" "$3")${5:+ ($5)}"
}

# build_openfst PROGRAM...: compiles bench/openfst/PROGRAM.cc into
# $dir/openfst when the program is missing or older than its source or a
# header of bench/ it may include.
build_openfst() {
  local program header stale
  mkdir -p "$dir/openfst"
  for program in "$@"; do
    stale=0
    [[ ! -x $dir/openfst/$program || $here/openfst/$program.cc -nt $dir/openfst/$program ]] && stale=1
    for header in "$here"/*.h; do
      [[ $header -nt $dir/openfst/$program ]] && stale=1
    done
    if ((stale)); then
      echo "== g++ -O2 $program"
      g++ -O2 -std=c++17 -I"$root" "$here/openfst/$program.cc" -o "$dir/openfst/$program" -lfst -ldl -lpthread
    fi
  done
}

# polish_networks: the minimal network of the Polish word list ($polish)
# written by both sides into data=$dir/net_file_data (named after the
# list), remade only when the program that writes it is newer; sets
# ours_file and theirs_file.
polish_networks() {
  build_openfst wordlist_min_openfst
  data=$dir/net_file_data
  mkdir -p "$data"
  ours_file=$data/$(basename "$polish").vnt
  theirs_file=$data/$(basename "$polish").ofst
  if [[ ! -s $ours_file || $dir/wordlist_min_bench -nt $ours_file ]]; then
    echo "== writing $ours_file"
    "$dir/wordlist_min_bench" "$polish" --write "$ours_file" | tail -n 1
  fi
  if [[ ! -s $theirs_file || $dir/openfst/wordlist_min_openfst -nt $theirs_file ]]; then
    echo "== writing $theirs_file (OpenFst minimises the whole trie: this takes a while)"
    "$dir/openfst/wordlist_min_openfst" "$polish" "$theirs_file" | tail -n 1
  fi
}
