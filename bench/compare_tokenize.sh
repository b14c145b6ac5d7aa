#!/usr/bin/env bash
# The tokenize program against tr on the same text.
#
#   bench/compare_tokenize.sh BUILD_BENCH_DIR
#
# A tokenizer compiled by kelvo turns every run of blanks, tabs and line
# ends into one line end and copies every other character through
# OTHER:OTHER; `tr -s ' \t\n' '\n'` maps text the same way and is the
# reference. Texts: the files of the Debian package fortunes concatenated
# and repeated to at least TOKENIZE_MB megabytes (default 100, ISO-8859-1
# mode), and wpolish's words joined by blanks and line ends with a fixed
# seed (-utf8). Interleaved TOKENIZE_PAIRS times (default 3), each text:
#   tokenize -q, tokenize -q -f, tokenize -q -n, tr
# Each run prints wall_s, peak_mib and mb_per_s, and whether its output is
# tr's byte for byte. Then the medians: tokenize/tr in MB/s (goal >= 0.5),
# tokenize -n/tr in MB/s (goal >= 0.33), -n/tokenize in time, and the peak
# memory of each mode on 1x, 2x and 4x the ISO-8859-1 text (goal: within
# 1 MiB).
#
# Then the peak memory of each mode on one token of TOKENIZE_TOKEN_MB
# megabytes (default 50) without a separator, the token limit raised to it
# (-m), in bytes of memory per input byte (goal: a few), and the refusal of
# that token under the default limit (status 1).
#
# TOKENIZE_PARTS (default "text memory token") chooses the parts to run.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_tokenize "$@"
pairs=$(pairs_of "${TOKENIZE_PAIRS:-3}")
megabytes=${TOKENIZE_MB:-100}
parts=" ${TOKENIZE_PARTS:-text memory token} "
part() { [[ $parts == *" $1 "* ]]; }
if part text || part memory; then
  need --time "$polish"
  install_packages fortunes || skip "fortunes missing"
else
  need --time
fi

tokenize=$dir/../tools/tokenize/tokenize
kelvo=$dir/../tools/interactive/kelvo
[[ -x $tokenize && -x $kelvo ]] || skip "tokenize or kelvo not built"
data=$dir/tokenize_data
mkdir -p "$data"
net=$data/blanks.vnt
# The first blank of a run becomes the line end, the others nothing; a run
# is never split into two.
cat >"$data/blanks.script" <<'SCRIPT'
regex [ ["\n":" " | "\n":"\t" | "\n":"\n"] [0:" " | 0:"\t" | 0:"\n"]* ]^<2 [ [? - [" " | "\t" | "\n"]]+ ["\n":" " | "\n":"\t" | "\n":"\n"] [0:" " | 0:"\t" | 0:"\n"]* ]* [? - [" " | "\t" | "\n"]]* ;
save stack blanks.vnt
SCRIPT
(cd "$data" && "$kelvo" -q -f blanks.script >/dev/null)
[[ -s $net ]] || skip "the tokenizer did not compile"

latin=$data/fortunes_$megabytes.txt
if (part text || part memory) && [[ ! -s $latin ]]; then
  find /usr/share/games/fortunes/ -type f ! -name "*.dat" ! -name "*.u8" -exec cat {} + 2>/dev/null >"$data/fortunes.txt" || true
  [[ -s $data/fortunes.txt ]] || skip "no fortunes text"
  : >"$latin"
  while (($(stat -c %s "$latin") < megabytes * 1000000)); do cat "$data/fortunes.txt" >>"$latin"; done
fi
utf8=$data/polish.txt
part text && [[ ! -s $utf8 ]] && awk 'BEGIN { srand(47) } { printf "%s%s", $0, (rand() < 0.1 ? "\n" : " ") }' "$polish" >"$utf8"

timed() {  # timed INPUT OUTPUT COMMAND...
  local input=$1 output=$2 log
  shift 2
  log=$(mktemp)
  /usr/bin/time -f "%e %M" -o "$log" "$@" <"$input" >"$output" 2>/dev/null
  awk '{ printf "wall_s=%s peak_mib=%.1f", $1, $2 / 1024 }' "$log"
  rm -f "$log"
}
mbs() {  # mbs FILE LINE
  awk -v n="$(stat -c %s "$1")" -v s="$(field wall_s "$2")" 'BEGIN { if (s > 0) printf "%.1f", n / s / 1e6; else print "n/a" }'
}

for text in latin utf8; do
  part text || break
  input=${!text}
  flag=()
  [[ $text == utf8 ]] && flag=(-utf8)
  tr -s ' \t\n' '\n' <"$input" >"$data/tr.out"
  declare -A walls=()
  for ((run = 1; run <= pairs; run++)); do
    for mode in det f n tr; do
      case $mode in
        det) line=$(timed "$input" "$data/out" "$tokenize" -q "${flag[@]}" "$net") ;;
        f) line=$(timed "$input" "$data/out" "$tokenize" -q -f "${flag[@]}" "$net") ;;
        n) line=$(timed "$input" "$data/out" "$tokenize" -q "${flag[@]}" -n "$net") ;;
        tr) line=$(timed "$input" "$data/out" tr -s ' \t\n' '\n') ;;
      esac
      same=no
      cmp -s "$data/out" "$data/tr.out" && same=yes
      echo "bench=compare_tokenize case=$text-$mode run=$run $line mb_per_s=$(mbs "$input" "$line") same_as_tr=$same"
      walls[$mode]+="$(field wall_s "$line") "
    done
  done
  det=$(median ${walls[det]}) n=$(median ${walls[n]}) t=$(median ${walls[tr]})
  echo "bench=compare_tokenize case=$text-summary tokenize_over_tr_mbs=$(awk -v a="$t" -v b="$det" 'BEGIN { printf "%.2f", a / b }') n_over_tr_mbs=$(awk -v a="$t" -v b="$n" 'BEGIN { printf "%.2f", a / b }') n_over_tokenize_time=$(awk -v a="$n" -v b="$det" 'BEGIN { printf "%.2f", a / b }') goals=0.5,0.33"
  unset walls
done

# Peak memory on 1x, 2x and 4x the ISO-8859-1 text.
for scale in 1 2 4; do
  part memory || break
  scaled=$data/scaled_$scale.txt
  : >"$scaled"
  for ((k = 0; k < scale; k++)); do cat "$latin" >>"$scaled"; done
  for mode in det f n; do
    case $mode in
      det) line=$(timed "$scaled" /dev/null "$tokenize" -q "$net") ;;
      f) line=$(timed "$scaled" /dev/null "$tokenize" -q -f "$net") ;;
      n) line=$(timed "$scaled" /dev/null "$tokenize" -q -n "$net") ;;
    esac
    echo "bench=compare_tokenize case=memory-$mode scale=$scale $line"
  done
  rm -f "$scaled"
done

# One token without a separator, the limit raised to it; then the default
# limit, which refuses it.
if part token; then
  token_mb=${TOKENIZE_TOKEN_MB:-50}
  token_bytes=$((token_mb * 1000000))
  token=$data/token_$token_mb.txt
  [[ -s $token ]] || head -c "$token_bytes" /dev/zero | tr '\0' a >"$token"
  for mode in det f n; do
    case $mode in
      det) line=$(timed "$token" "$data/out" "$tokenize" -q -m "$token_bytes" "$net") ;;
      f) line=$(timed "$token" "$data/out" "$tokenize" -q -f -m "$token_bytes" "$net") ;;
      n) line=$(timed "$token" "$data/out" "$tokenize" -q -m "$token_bytes" -n "$net") ;;
    esac
    same=no
    cmp -s "$data/out" "$token" && same=yes
    per_byte=$(awk -v m="$(field peak_mib "$line")" -v n="$token_bytes" 'BEGIN { printf "%.2f", m * 1048576 / n }')
    echo "bench=compare_tokenize case=token-$mode token_mb=$token_mb $line bytes_per_input_byte=$per_byte same_as_input=$same"
  done
  status=0
  "$tokenize" -q "$net" <"$token" >/dev/null 2>&1 || status=$?
  echo "bench=compare_tokenize case=token-default-limit token_mb=$token_mb status=$status"
fi
