# Sourced by the comparison scripts of bench/ after bench_packages.sh, with
# `here` (this directory), `root` (the source tree) and `dir` (the bench
# directory of a build tree) set.

# field NAME LINE: the value of NAME= in a result line.
field() {
  sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"
}

# median NUMBER...: the median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# ratio A B: A / B to three places, "n/a" when B is not positive.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'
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
# written by both sides into data=$dir/net_file_data, remade only when the
# program that writes it is newer; sets ours_file and theirs_file.
polish_networks() {
  build_openfst wordlist_min_openfst
  data=$dir/net_file_data
  mkdir -p "$data"
  ours_file=$data/polish.vnt
  theirs_file=$data/polish.ofst
  if [[ ! -s $ours_file || $dir/wordlist_min_bench -nt $ours_file ]]; then
    echo "== writing $ours_file"
    "$dir/wordlist_min_bench" "$polish" --write "$ours_file" | tail -n 1
  fi
  if [[ ! -s $theirs_file || $dir/openfst/wordlist_min_openfst -nt $theirs_file ]]; then
    echo "== writing $theirs_file (OpenFst minimises the whole trie: this takes a while)"
    "$dir/openfst/wordlist_min_openfst" "$polish" "$theirs_file" | tail -n 1
  fi
}
