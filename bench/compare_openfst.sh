#!/usr/bin/env bash
# Compares the minimisation, path-count, composition, intersection and
# subtraction benchmarks and dovric's compose-result with their OpenFst
# counterparts, and the word-list builder with MARISA's.
#
#   bench/compare_openfst.sh BUILD_BENCH_DIR
#
# BUILD_BENCH_DIR holds wordlist_min_bench, random_det_min_bench,
# path_index_bench and intersect_compose_bench (the bench directory of a
# build tree). Installs what is missing (with apt-get, as root or through
# sudo): the word lists wamerican-insane, wbritish-insane and wpolish,
# OpenFst (libfst-dev, libfst-tools), MARISA (marisa) and GNU time. Compiles the OpenFst
# programs of bench/openfst with g++ -O2 into BUILD_BENCH_DIR/openfst, then
# runs ours and theirs interleaved (ours, theirs, ours, theirs) on the same
# inputs, measuring wall time and peak resident memory with /usr/bin/time -v,
# and prints each run's figures, whether the results agree, and our time
# and peak memory over theirs (each side's better run of two). The machines
# of composition and intersection are built once by intersect_compose_bench
# and written in OpenFst's text form; each side reads them in its own
# process.
#
# Word list against MARISA: our time and peak memory over marisa-build's,
# each side's median (and best) of the runs, on the three lists; goal: at
# most 0.8 of its time, at most its memory. OPENFST_ONLY=marisa runs this
# part alone (COMPARE_RUNS=3 for medians of three).
#
# Calculus at scale (calculus_scale_bench): intersection and subtraction of
# random deterministic acceptors of CALCULUS_STATES states each (default
# "150 400 800": results of about 20,000, 140,000 and 570,000 states), each
# run as a whole process that makes the operands, runs the operation and
# saves the result; ours and theirs interleaved (COMPARE_RUNS, at least 3,
# pairs). Per size: the result's states and arcs, and from each side's
# median the processor time, wall time (operation and save by the
# programs' own timers) and peak memory, ours over theirs; goal: at most
# 0.9 of their time. OPENFST_ONLY=calculus runs this part alone.
#
# Calculus from files (calculus_scale_bench write and file): intersection
# and composition of random deterministic machines of CALCULUS_FILE_STATES
# states each (default "150 400 700": results of about 20,000, 140,000 and
# 430,000 states) and minimization of the intersection, against OpenFst's
# fstintersect, fstcompose and fstminimize on the same machines, each side
# a whole process that reads its operands, runs the operation and writes
# the result, pinned with taskset to processor CALCULUS_CPU (default the
# last); ours and theirs interleaved (COMPARE_RUNS, at least 3, pairs).
# Per operation and size: the result's states and arcs, each side's median
# processor time (user and system) and wall time and peak memory, ours
# over theirs (goal: at most 0.7 of their processor time), our operation's
# own processor time, and (CALCULUS_INSTRUCTIONS=0 leaves them out) the
# instructions of one run of each under callgrind. OPENFST_ONLY=calculus-files
# runs this part alone; it needs only OpenFst's command-line programs.
#
# compose-result (compose_result_bench): the tagged lexicon of lines 1, 5,
# 9, ... of the English list, of its odd lines, of all of it and of the
# Polish list, composed with four rules; the machines are written once by
# compose_result_bench write. OPENFST_ONLY=compose-result runs this part
# alone.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup compare_openfst "$@"
runs=${COMPARE_RUNS:-2}

# compare_calculus_scale: see the header.
compare_calculus_scale() {
  local op states pairs
  pairs=$(pairs_of "$runs")
  build_openfst calculus_scale_openfst
  for states in ${CALCULUS_STATES:-150 400 800}; do
    for op in intersect subtract; do
      echo "== calculus at scale: $op of two random deterministic acceptors of $states states ($pairs pairs)"
      interleave "$pairs" measure "$dir/calculus_scale_bench" "$op" "$states" "$work/ours.vnt" -- \
        "$dir/openfst/calculus_scale_openfst" "$op" "$states" "$work/theirs.ofst"
      echo "   same result (states arcs): $(same "states arcs" "$our_line" "$their_line");" \
           "RESULT $(field states "$our_line") states, $(field arcs "$our_line") arcs"
      versus "processor time (median)" "$(ours_median cpu_s)" "$(theirs_median cpu_s)" s "goal at most 0.9"
      versus "wall time (median)" "$(ours_median wall_s)" "$(theirs_median wall_s)" s
      versus "$op (median)" "$(ours_median op_s)" "$(theirs_median op_s)" s
      versus "save (median)" "$(ours_median save_s)" "$(theirs_median save_s)" s
      versus "peak memory (median)" "$(ours_median rss_mib)" "$(theirs_median rss_mib)" MiB
      rm -f "$work/ours.vnt" "$work/theirs.ofst"
    done
  done
}

# compare_calculus_files: see the header. Ours and theirs each read their
# operands from their own binary files (written once, and sorted for
# OpenFst, untimed), run the operation and write the result; whole
# processes pinned to one processor, interleaved.
compare_calculus_files() {
  local states op pairs data pin=() cpu=${CALCULUS_CPU:-$(($(nproc) - 1))}
  pairs=$(pairs_of "$runs")
  command -v taskset >/dev/null && pin=(taskset -c "$cpu")
  data=$work/files
  for states in ${CALCULUS_FILE_STATES:-150 400 700}; do
    for op in intersect compose; do
      rm -rf "$data"
      mkdir -p "$data"
      "$dir/calculus_scale_bench" write "$op" "$states" "$data" >/dev/null
      fstcompile "$data/A.txt" | fstarcsort --sort_type=olabel >"$data/A.fst"
      fstcompile "$data/B.txt" | fstarcsort --sort_type=ilabel >"$data/B.fst"
      calculus_file_op "$op" "$states" "$data/A.vnt $data/B.vnt" "$data/A.fst $data/B.fst" "$data/$op"
      [[ $op == intersect ]] &&
        calculus_file_op minimize "$states" "$data/intersect.vnt" "$data/intersect.fst" "$data/minimize"
    done
  done
}

# calculus_file_op OP STATES OUR_INPUTS THEIR_INPUTS OUT: one operation of
# compare_calculus_files; the results are left in OUT.vnt and OUT.fst.
calculus_file_op() {
  local op=$1 states=$2 ours=$3 theirs=$4 out=$5 peer their_states their_arcs
  peer=fst$op
  echo "== calculus from files: $op, operands of $states states ($pairs pairs; theirs: $peer; pinned: ${pin[*]:-no})"
  # shellcheck disable=SC2086
  interleave "$pairs" measure "${pin[@]}" "$dir/calculus_scale_bench" file "$op" $ours "$out.vnt" -- \
    "${pin[@]}" "$peer" $theirs "$out.fst"
  their_states=$(fstinfo "$out.fst" | sed -n 's/^# of states *//p')
  their_arcs=$(fstinfo "$out.fst" | sed -n 's/^# of arcs *//p')
  echo "   same result (states arcs): $( [[ $(field states "$our_line") == "$their_states" &&
    $(field arcs "$our_line") == "$their_arcs" ]] && echo yes || echo NO);" \
       "RESULT $(field states "$our_line") states, $(field arcs "$our_line") arcs"
  versus "processor time (median)" "$(ours_median proc_s)" "$(theirs_median proc_s)" s "goal at most 0.7"
  versus "wall time (median)" "$(ours_median wall_s)" "$(theirs_median wall_s)" s
  versus "peak memory (median)" "$(ours_median rss_mib)" "$(theirs_median rss_mib)" MiB
  echo "   ours: $op alone $(ours_median op_cpu_s) s processor time (median), save $(ours_median save_s) s"
  if [[ ${CALCULUS_INSTRUCTIONS:-1} != 0 ]] && command -v valgrind >/dev/null; then
    # shellcheck disable=SC2086
    versus instructions "$(instructions "$dir/calculus_scale_bench" file "$op" $ours "$out.vnt")" \
      "$(instructions "$peer" $theirs "$out.fst")" ""
  fi
}
if [[ ${OPENFST_ONLY:-} == calculus-files ]]; then
  need --openfst-tools --time
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  compare_calculus_files
  exit 0
fi
if [[ ${OPENFST_ONLY:-} == calculus ]]; then
  need --openfst --time
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  compare_calculus_scale
  exit 0
fi

need --openfst --time "$english" "$british" "$polish"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# compare_compose_result: ours and theirs interleaved on each input (same
# sizes: SOURCE, RESULT's states, arcs and paths); each phase's time (each
# side's own timer, best run), peak memory, our time per RESULT arc against
# the quarter list's, and our nine-rule set against our four.
compare_compose_result() {
  local input list step data sizes="source_states source_arcs states arcs paths" quarter="" ours_s per_arc
  build_openfst compose_result_openfst
  for input in "$english 4" "$english 2" "$english 1" "$polish 1"; do
    read -r list step <<<"$input"
    data=$work/compose_result_$(basename "$list")_$step
    echo "== compose-result: $list, lines 1, 1 + $step, 1 + 2 * $step, ..."
    echo "   $(last_line "$dir/compose_result_bench" write "$list" "$data" "$step")"
    interleave "$runs" measure "$dir/compose_result_bench" compose "$data" rules4 -- \
      "$dir/openfst/compose_result_openfst" "$data" rules4
    echo "   same result ($sizes): $(same "$sizes" "$our_line" "$their_line");" \
         "RESULT $(field states "$our_line") states, $(field arcs "$our_line") arcs, $(field paths "$our_line") paths"
    versus composition "$(ours_min compose_s)" "$(theirs_min compose_s)" s "goal 0.5"
    versus minimization "$(ours_min min_s)" "$(theirs_min min_s)" s "goal 0.5"
    versus "composition (processor time)" "$(ours_min compose_cpu_s)" "$(theirs_min compose_cpu_s)" s
    versus "minimization (processor time)" "$(ours_min min_cpu_s)" "$(theirs_min min_cpu_s)" s
    versus "peak memory" "$(ours_min rss_mib)" "$(theirs_min rss_mib)" MiB "goal 1.0, aim 0.5"
    ours_s=$(awk -v c="$(ours_min compose_s)" -v m="$(ours_min min_s)" 'BEGIN { printf "%.3f", c + m }')
    # Per arc from processor time, which other work on the machine disturbs less.
    per_arc=$(awk -v c="$(ours_min compose_cpu_s)" -v m="$(ours_min min_cpu_s)" -v a="$(field arcs "$our_line")" \
                'BEGIN { printf "%.3f", (c + m) * 1e6 / a }')
    if [[ $list == "$english" ]]; then
      [[ $step == 4 ]] && quarter=$per_arc
      echo "   ours: $per_arc us (processor) per RESULT arc; over the quarter list's: $(ratio "$per_arc" "$quarter") (goal at most 1.3)"
    fi
    local nine=() run nine_s
    for ((run = 1; run <= runs; run++)); do
      nine+=("$(measure "$dir/compose_result_bench" compose "$data" rules9)")
      echo "   ours nine rules #$run: ${nine[-1]}"
    done
    nine_s=$(awk -v c="$(min_of $(fields compose_s "${nine[@]}"))" -v m="$(min_of $(fields min_s "${nine[@]}"))" \
               'BEGIN { printf "%.3f", c + m }')
    echo "   nine rules: same result ($sizes): $(same "$sizes" "$our_line" "${nine[-1]}");" \
         "time nine/four = $nine_s s / $ours_s s = $(ratio "$nine_s" "$ours_s") (goal at most 2)"
    rm -rf "$data"
  done
}
if [[ ${OPENFST_ONLY:-} == compose-result ]]; then
  compare_compose_result
  exit 0
fi
# MARISA (Debian package marisa), the succinct trie that people pick for
# plain dictionaries: marisa-build and ours (building only, no word list
# written back) on the same sorted list, run interleaved; our time and peak
# memory over theirs.
compare_marisa() {  # compare_marisa LIST
  local list=$1 sorted
  sorted=$(mktemp)
  LC_ALL=C sort -u "$list" >"$sorted"
  echo "== word list against MARISA: $list (sorted, $(wc -l <"$sorted") words; theirs: marisa-build)"
  interleave "$runs" measure "$dir/wordlist_min_bench" "$sorted" --build-only -- marisa-build -o /dev/null "$sorted"
  rm -f "$sorted"
  versus "time (median)" "$(ours_median wall_s)" "$(theirs_median wall_s)" s "goal at most 0.8"
  versus "time (best)" "$(ours_min wall_s)" "$(theirs_min wall_s)" s
  versus "peak memory (median)" "$(ours_median rss_mib)" "$(theirs_median rss_mib)" MiB "goal at most 1"
}
compare_marisa_lists() {
  if install_packages marisa && command -v marisa-build >/dev/null; then
    compare_marisa "$english"
    compare_marisa "$british"
    compare_marisa "$polish"
  else
    echo "== word list against MARISA: skipped (the Debian package marisa cannot be installed)"
  fi
}
if [[ ${OPENFST_ONLY:-} == marisa ]]; then
  compare_marisa_lists
  exit 0
fi
build_openfst wordlist_min_openfst random_det_min_openfst path_index_openfst compose_openfst

# compare NAME SIZE_FIELDS OURS_COMMAND -- THEIRS_COMMAND
compare() {
  local name=$1 sizes=$2
  shift 2
  echo "== $name"
  interleave "$runs" measure "$@"
  echo "   same result ($sizes): $(same "$sizes" "$our_line" "$their_line")"
  local oa ta
  oa=$(awk -v b="$(field build_s "$our_line")" -v d="$(field det_s "$our_line")" -v m="$(field min_s "$our_line")" \
         'BEGIN { printf "%.3f", b + d + m }')
  ta=$(awk -v b="$(field build_s "$their_line")" -v d="$(field det_s "$their_line")" -v m="$(field min_s "$their_line")" \
         'BEGIN { printf "%.3f", b + d + m }')
  echo "   own timers (last run, build+det+min): ours/theirs = $oa s / $ta s = $(ratio "$oa" "$ta")"
  versus time "$(ours_min wall_s)" "$(theirs_min wall_s)" s
  versus "peak memory" "$(ours_min rss_mib)" "$(theirs_min rss_mib)" MiB
}

compare "word list: $english" "states arcs" \
  "$dir/wordlist_min_bench" "$english" -- "$dir/openfst/wordlist_min_openfst" "$english"
compare "word list: $polish" "states arcs" \
  "$dir/wordlist_min_bench" "$polish" -- "$dir/openfst/wordlist_min_openfst" "$polish"
compare_marisa_lists
compare "random non-deterministic networks (bench/random_nets.h)" "det_states det_arcs min_states min_arcs" \
  "$dir/random_det_min_bench" -- "$dir/openfst/random_det_min_openfst"

# compare_paths NAME OURS_COMMAND -- THEIRS_COMMAND: the path counts of the
# trie and of the minimal network, ours (index_net) and theirs (reverse
# shortest distance in the 64-bit log semiring), run interleaved; each
# side's own timer of the count (best of its three counts) and the memory
# the count adds at its peak.
compare_paths() {
  local name=$1 part agree
  shift
  echo "== $name"
  interleave "$runs" measure "$@"
  for part in trie min; do
    # Their count is a floating-point sum: it agrees within one part in a
    # million.
    agree=yes
    [[ $(field "${part}_states" "$our_line") == "$(field "${part}_states" "$their_line")" ]] || agree=NO
    awk -v a="$(field "${part}_paths" "$our_line")" -v b="$(field "${part}_paths" "$their_line")" \
      'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 1e-6 * a) }' || agree=NO
    echo "   $part: $(field "${part}_states" "$our_line") states, paths ours $(field "${part}_paths" "$our_line")" \
         "theirs $(field "${part}_paths" "$their_line"), same (to 1e-6): $agree"
    echo "   $part: count time ours/theirs = $(field "${part}_s" "$our_line") s / $(field "${part}_s" "$their_line") s" \
         "= $(ratio "$(field "${part}_s" "$our_line")" "$(field "${part}_s" "$their_line")");" \
         "added memory ours/theirs = $(field "${part}_added_mib" "$our_line") MiB /" \
         "$(field "${part}_added_mib" "$their_line") MiB =" \
         "$(ratio "$(field "${part}_added_mib" "$our_line")" "$(field "${part}_added_mib" "$their_line")")"
  done
}

compare_paths "path counts: $polish" "$dir/path_index_bench" "$polish" -- "$dir/openfst/path_index_openfst" "$polish"

# compare_op NAME OP STEP_FIELD SIZE_FIELDS DIR: composition or intersection
# of the machines in DIR (written once by intersect_compose_bench), ours and
# theirs interleaved; each side's own timer of the operation (best of the
# runs; theirs without the arc sorting, which it reports as sort_s) and of
# the minimization after it, and the process's peak memory.
compare_op() {
  local name=$1 op=$2 step=$3 sizes=$4 data=$5
  echo "== $name"
  interleave "$runs" measure "$dir/intersect_compose_bench" "$op" "$data" -- \
    "$dir/openfst/compose_openfst" "$op" "$data"
  echo "   same result ($sizes): $(same "$sizes" "$our_line" "$their_line")"
  versus "$op" "$(ours_min "$step")" "$(theirs_min "$step")" s
  versus minimization "$(ours_min min_s)" "$(theirs_min min_s)" s
  versus "peak memory" "$(ours_min rss_mib)" "$(theirs_min rss_mib)" MiB
}

for list in "$english" "$polish"; do
  mkdir -p "$work/$(basename "$list")"
  "$dir/intersect_compose_bench" write-compose "$list" "$work/$(basename "$list")" >/dev/null
  compare_op "composition [L, R]: $list" compose compose_s "compose_states compose_arcs min_states min_arcs" \
    "$work/$(basename "$list")"
done
mkdir -p "$work/intersect"
"$dir/intersect_compose_bench" write-intersect "$english" "$british" "$work/intersect" >/dev/null
compare_op "intersection: $english & $british" intersect intersect_s "pruned_states pruned_arcs min_states min_arcs" \
  "$work/intersect"
compare_op "subtraction: $english - $british" subtract subtract_s "min_states min_arcs" "$work/intersect"
compare_calculus_scale
compare_calculus_files
compare_compose_result
