#!/usr/bin/env bash
# Compares depth-first lookup (lookup_bench) against OpenFst and MARISA on
# the same networks and queries.
#
#   bench/compare_lookup.sh BUILD_BENCH_DIR
#
# BUILD_BENCH_DIR holds wordlist_min_bench and lookup_bench (the bench
# directory of a build tree). Installs what is missing (wpolish,
# wamerican-insane, OpenFst, libmarisa-dev; see bench_packages.sh),
# compiles the OpenFst programs of bench/openfst and bench/marisa's program
# into BUILD_BENCH_DIR. Then, interleaved (LOOKUP_PAIRS pairs, default 3),
# on the same list and LOOKUP_QUERIES queries (default 10^6, one in ten
# reversed):
#   - the acceptors of wamerican-insane, of full wpolish and of a
#     10,000-word sample of it: ours (the engine, and the lookup library
#     through probinw_bench when it was built), OpenFst's acceptor walk
#     over a ConstFst and MARISA;
#   - the analyser of a 100,000-word wpolish sample: ours and OpenFst's
#     transducer lookup;
# and prints every run's figures, whether the hits and analyses agree, the
# median words per second and peak memory, and, for full wpolish, our
# resident memory after 10^7 queries less after 10^5.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
dir=${1:?usage: compare_lookup.sh BUILD_BENCH_DIR}
dir=$(cd "$dir" && pwd)
pairs=${LOOKUP_PAIRS:-3}
queries=${LOOKUP_QUERIES:-1000000}

skip() {
  echo "compare_lookup: skipped: $*" >&2
  exit 0
}

source "$here/bench_packages.sh"
source "$here/compare_common.sh"
install_packages wpolish wamerican-insane libfst-dev libfst-tools libmarisa-dev || skip "packages missing"
polish=/usr/share/dict/polish
american=/usr/share/dict/american-english-insane
[[ -r $polish && -r $american ]] || skip "word lists are missing"

build_openfst apply_openfst wordlist_min_openfst
mkdir -p "$dir/marisa"
if [[ ! -x $dir/marisa/lookup_marisa || $here/marisa/lookup_marisa.cc -nt $dir/marisa/lookup_marisa ]]; then
  echo "== g++ -O2 lookup_marisa"
  g++ -O2 -std=c++17 -I"$root" "$here/marisa/lookup_marisa.cc" -o "$dir/marisa/lookup_marisa" -lmarisa
fi

polish_networks  # ours_file, theirs_file of full wpolish in $data
data=$dir/net_file_data

# list_networks NAME LIST: the minimal networks of LIST as $data/NAME.vnt
# and $data/NAME.ofst, remade when the program that writes them is newer.
list_networks() {
  local name=$1 list=$2
  if [[ ! -s $data/$name.vnt || $dir/wordlist_min_bench -nt $data/$name.vnt ]]; then
    echo "== writing $data/$name.vnt"
    "$dir/wordlist_min_bench" "$list" --write "$data/$name.vnt" | tail -n 1
  fi
  if [[ ! -s $data/$name.ofst || $dir/openfst/wordlist_min_openfst -nt $data/$name.ofst ]]; then
    echo "== writing $data/$name.ofst"
    "$dir/openfst/wordlist_min_openfst" "$list" "$data/$name.ofst" | tail -n 1
  fi
}

# A 10,000-word sample of wpolish: every k-th line, in list order.
sample=$data/polish_10000.txt
if [[ ! -s $sample ]]; then
  lines=$(wc -l <"$polish")
  awk -v k=$((lines / 10000)) 'NR % k == 0 && n < 10000 { print; n++ }' "$polish" >"$sample"
fi
list_networks american "$american"
list_networks polish_10000 "$sample"

# The lookup library (probinw_bench through dlopen) runs on the same
# queries, written to a file once per list.
probinw=$dir/../lib/lookup/libprobinw.so
[[ -x $dir/probinw_bench && -r $probinw ]] || probinw=

acceptor() {  # acceptor LABEL LIST OURS THEIRS
  local label=$1 list=$2 ours=$3 theirs=$4
  echo "== acceptor $label: $queries queries (interleaved: ours, probinw, OpenFst, MARISA)"
  local rate=() orate=() mrate=() prate=() peak=() opeak=() mpeak=() line oline mline pline
  local qfile=$data/$(basename "$ours" .vnt)_queries_$queries.txt
  if [[ -n $probinw && ( ! -s $qfile || $dir/lookup_bench_inputs -nt $qfile ) ]]; then
    "$dir/lookup_bench_inputs" queries "$list" "$queries" "$qfile"
  fi
  for ((run = 1; run <= pairs; run++)); do
    line=$("$dir/lookup_bench" acceptor "$list" "$ours" "$queries" | tail -n 1)
    echo "   ours    #$run: $line"
    if [[ -n $probinw ]]; then
      pline=$("$dir/probinw_bench" "$probinw" "$ours" "$qfile" | tail -n 1)
      echo "   probinw #$run: $pline"
      prate+=("$(field words_per_s "$pline")")
    fi
    oline=$("$dir/openfst/apply_openfst" acceptor "$list" "$theirs" "$queries" | tail -n 1)
    echo "   openfst #$run: $oline"
    mline=$("$dir/marisa/lookup_marisa" "$list" "$queries" | tail -n 1)
    echo "   marisa  #$run: $mline"
    rate+=("$(field words_per_s "$line")"); orate+=("$(field words_per_s "$oline")"); mrate+=("$(field words_per_s "$mline")")
    peak+=("$(field peak_mib "$line")"); opeak+=("$(field peak_mib "$oline")"); mpeak+=("$(field peak_mib "$mline")")
  done
  local agree=yes
  [[ $(field found "$line") == "$(field solutions "$oline")" && $(field found "$line") == "$(field found "$mline")" ]] || agree=NO
  echo "   same hits: $agree (ours $(field found "$line"), OpenFst $(field solutions "$oline"), MARISA $(field found "$mline"))"
  local r o m
  r=$(median "${rate[@]}"); o=$(median "${orate[@]}"); m=$(median "${mrate[@]}")
  echo "   words per second ours/OpenFst = $r / $o = $(ratio "$r" "$o") (goal >= 2); ours/MARISA = $(ratio "$r" "$m") (goal >= 1)"
  echo "   peak memory ours, OpenFst, MARISA = $(median "${peak[@]}"), $(median "${opeak[@]}"), $(median "${mpeak[@]}") MiB"
  if [[ -n $probinw ]]; then
    local p
    p=$(median "${prate[@]}")
    echo "   same hits probinw: $([[ $(field found "$pline") == "$(field found "$mline")" ]] && echo yes || echo NO) (probinw $(field found "$pline"))"
    echo "   words per second probinw/OpenFst = $p / $o = $(ratio "$p" "$o") (goal >= 2); probinw/MARISA = $p / $m = $(ratio "$p" "$m") (goal >= 1.5)"
  fi
}

acceptor wamerican-insane "$american" "$data/american.vnt" "$data/american.ofst"
acceptor wpolish "$polish" "$ours_file" "$theirs_file"
acceptor wpolish-10000 "$sample" "$data/polish_10000.vnt" "$data/polish_10000.ofst"

echo "== analyser (100,000 wpolish words, two tags): $queries queries (interleaved: ours, OpenFst)"
rate=(); orate=(); peak=(); opeak=()
for ((run = 1; run <= pairs; run++)); do
  line=$("$dir/lookup_bench" analyser "$polish" "$queries" | tail -n 1)
  echo "   ours    #$run: $line"
  oline=$("$dir/openfst/apply_openfst" analyser "$polish" "$queries" | tail -n 1)
  echo "   openfst #$run: $oline"
  rate+=("$(field words_per_s "$line")"); orate+=("$(field words_per_s "$oline")")
  peak+=("$(field peak_mib "$line")"); opeak+=("$(field peak_mib "$oline")")
done
agree=yes
[[ $(field results "$line") == "$(field solutions "$oline")" ]] || agree=NO
echo "   same analyses: $agree (ours $(field results "$line"), OpenFst $(field solutions "$oline"))"
r=$(median "${rate[@]}"); o=$(median "${orate[@]}")
echo "   words per second ours/OpenFst = $r / $o = $(ratio "$r" "$o") (goal >= 2)"
echo "   peak memory ours, OpenFst = $(median "${peak[@]}"), $(median "${opeak[@]}") MiB"

echo "== memory: wpolish acceptor, $((queries * 10)) queries"
line=$("$dir/lookup_bench" acceptor "$polish" "$ours_file" $((queries * 10)) | tail -n 1)
echo "   ours: $line"
echo "   resident memory at the end less after 10^5 queries =" \
     "$(awk -v a="$(field rss_end_mib "$line")" -v b="$(field rss_1e5_mib "$line")" 'BEGIN { printf "%.2f", a - b }') MiB (goal <= 1)"
