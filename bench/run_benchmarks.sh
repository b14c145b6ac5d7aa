#!/usr/bin/env bash
# Runs every benchmark: `make bench` calls it on the bench directory of its
# build tree (build-bench).
#
#   bench/run_benchmarks.sh BUILD_BENCH_DIR
#
# First the programs on generated input, then the programs on a word list
# that no comparison script runs (each prints a skip line when its list
# cannot be installed), then every comparison script. Before running
# anything it checks that each *_bench program of BUILD_BENCH_DIR is run by
# one of these steps, so that no benchmark is built and never run.
#
#   BENCH_SCALE=X   passed as --scale=X to the programs run here (default 1)
#   BENCH_ONLY=RE   runs only the steps whose name matches the regular
#                   expression RE (e.g. BENCH_ONLY='regex|lexicon')
#
# A failing step does not stop the others; the driver fails at the end.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/compare_common.sh"
bench_setup run_benchmarks "$@"
scale=${BENCH_SCALE:-1}
only=${BENCH_ONLY:-}

# Programs on generated input, run with no arguments of their own.
generated=(heap_hash_bench order_bench text_bench label_map_bench page_bench copy_bench trie_bench
  determinize_bench epsilon_bench builder_scaling_bench labelset_bench range_map_bench lookup_breadth_bench
  symbol_union_bench)
# Programs on a word list run by this driver (see word_list_steps).
listed=(case_functions_bench lexicon_bench compile_replace_bench substitute_bench replace_bench check_all_bench
  twolevel_compile_bench)
# Comparison scripts, and the programs each runs.
scripts=(parse_table_bench.sh union_concat_bench.sh compare_openfst.sh compare_net_file.sh compare_apply.sh
  compare_reverse.sh compare_regex.sh compare_att.sh compare_lookup.sh compare_lookup_program.sh compare_lookup_large.sh
  compare_kelvo.sh compare_tokenize.sh compare_probinw_load.sh compare_lookup_startup.sh compare_lookup_analyser.sh
  compare_lookup_own_words.sh)
scripted=(parse_table_bench union_concat_bench wordlist_min_bench random_det_min_bench path_index_bench
  intersect_compose_bench calculus_scale_bench compose_result_bench net_file_load_bench net_file_save_bench apply_bench
  reverse_bench regex_union_bench regex_rules_bench att_bench lookup_bench probinw_bench kelvo_regex_file_bench
  kelvo_apply_bench)
# Programs that time other programs, run with the programs they time.
timers=(kelvo_startup_bench kelvo_script_bench long_line_bench)

missing=()
for program in "$dir"/*_bench; do
  [[ -x $program ]] || continue
  name=$(basename "$program")
  [[ " ${generated[*]} ${listed[*]} ${scripted[*]} ${timers[*]} " == *" $name "* ]] || missing+=("$name")
done
if ((${#missing[@]})); then
  echo "run_benchmarks: built but run by no step (add them to bench/run_benchmarks.sh): ${missing[*]}" >&2
  exit 1
fi

failed=()
# step NAME COMMAND...: runs the command unless BENCH_ONLY leaves it out.
step() {
  local name=$1
  shift
  [[ -z $only || $name =~ $only ]] || return 0
  echo "== $name"
  "$@" || failed+=("$name")
}

# on_list LIST PROGRAM ARGS...: runs the program when the word list can be
# had, else prints its skip line.
on_list() {
  local list=$1 program=$2
  shift 2
  local package
  package=$(list_package "$list")
  if { [[ -z $package ]] || install_packages "$package"; } && [[ -r $list ]]; then
    "$dir/$program" --scale="$scale" "$@"
  else
    echo "$program: skipped: $list is missing"
  fi
}

for program in "${generated[@]}"; do
  step "$program" "$dir/$program" --scale="$scale"
done

step case_functions_bench on_list "$english" case_functions_bench "$english"
step twolevel_compile_bench on_list "$english" twolevel_compile_bench "$english"
step lexicon_bench on_list "$polish" lexicon_bench "$polish"
step "lexicon_bench --growth" on_list "$polish" lexicon_bench --growth "$polish"
step "lexicon_bench --regex" on_list "$polish" lexicon_bench --regex "$polish"
step "lexicon_bench --long" "$dir/lexicon_bench" --long
step compile_replace_bench on_list "$english" compile_replace_bench "$english" 1000 2000 4000
step substitute_bench on_list "$english" substitute_bench "$english" 50000 100000 200000
step "replace_bench ->" "$dir/replace_bench" --scale="$scale" 0 5 10 20 40
step "replace_bench --contexts @>" "$dir/replace_bench" --scale="$scale" --contexts '@>' '||' 2 3 4 8
step "replace_bench --contexts @> ,," "$dir/replace_bench" --scale="$scale" --contexts '@>' ',,' 2 3 4 8
step "replace_bench --contexts @> //" "$dir/replace_bench" --scale="$scale" --contexts '@>' '//' 2 3 4 8
step "replace_bench --contexts @> \\/" "$dir/replace_bench" --scale="$scale" --contexts '@>' '\/' 2 3 4 8
step "replace_bench --contexts >@ \\\\" "$dir/replace_bench" --scale="$scale" --contexts '>@' '\\' 2 3 4 8
step "replace_bench --contexts >@ \\/" "$dir/replace_bench" --scale="$scale" --contexts '>@' '\/' 2 3 4 8
# Every arrow in every context direction, in up to sixteen mixed contexts.
for arrow in '->' '(->)' '@->' '@>' '->@' '>@'; do
  for op in '||' '//' '\\' '\/'; do
    step "replace_bench --mixed $arrow $op" "$dir/replace_bench" --mixed "$arrow" "$op" 2 4 8 12 16
  done
done
step "replace_bench --right ->" "$dir/replace_bench" --scale="$scale" --right '->' 32 64 128
step "replace_bench --right @->" "$dir/replace_bench" --scale="$scale" --right '@->' 32 64 128
step "check_all_bench english" on_list "$english" check_all_bench "$english"
step "check_all_bench polish" on_list "$polish" check_all_bench "$polish"

step kelvo_startup_bench "$dir/kelvo_startup_bench" "$dir/../tools/interactive/kelvo" "$dir/kelvo_startup_probe"
step kelvo_script_bench "$dir/kelvo_script_bench" --scale="$scale" "$dir/../tools/interactive/kelvo"
step long_line_bench "$dir/long_line_bench" --scale="$scale" "$dir/../tools/interactive/kelvo" \
  "$dir/../tools/lexicon/dovric" "$dir/../tools/twolevel/pellar"

for script in "${scripts[@]}"; do
  step "$script" bash "$here/$script" "$dir"
done

if ((${#failed[@]})); then
  echo "run_benchmarks: failed: ${failed[*]}" >&2
  exit 1
fi
