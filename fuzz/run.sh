#!/usr/bin/env bash
# Runs the fuzz targets side by side for a bounded time and reports each one's
# executions and duration. `make fuzz` and `make fuzz-ci` call this.
#
#   fuzz/run.sh <build dir> <seconds> [target ...]     (targets: json_records scene_file prefs_store replay_file)
#
# Each target starts from its kept corpus (<build>/fuzz-corpus/<target>, which grows from
# run to run), its regression inputs (fuzz/regressions/<target>) and fresh seeds. An input
# that fails is written to <build>/fuzz-artifacts/<target>/; once its fault is fixed, copy
# it to fuzz/regressions/<target>/ so that the normal tests replay it.
set -u

build=${1:?usage: fuzz/run.sh <build dir> <seconds> [target ...]}
seconds=${2:?usage: fuzz/run.sh <build dir> <seconds> [target ...]}
shift 2
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(json_records scene_file prefs_store replay_file)
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)

# The store target writes a database per input: keep that off the disk.
scratch=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
scratch=$(mktemp -d "$scratch/knockabout-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

rm -rf "$build/fuzz-seeds"
TMPDIR=$scratch "$build/fuzz/fuzz_seeds" "$build/fuzz-seeds" >/dev/null || exit 1
mkdir -p "$build/fuzz-logs"

declare -A max_len=([json_records]=4096 [scene_file]=131072 [prefs_store]=65536 [replay_file]=65536)
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/fuzz-corpus/$t" "$build/fuzz-artifacts/$t"
  args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1
        -max_len="${max_len[$t]:-4096}" -artifact_prefix="$build/fuzz-artifacts/$t/")
  [ -f "$root/fuzz/$t.dict" ] && args+=(-dict="$root/fuzz/$t.dict")
  TMPDIR=$scratch UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$t" "${args[@]}" \
    "$build/fuzz-corpus/$t" "$root/fuzz/regressions/$t" "$build/fuzz-seeds/$t" \
    >"$build/fuzz-logs/$t.log" 2>&1 &
  pids+=($!)
done
echo "fuzz: ${targets[*]} for ${seconds} s each, side by side (logs in $build/fuzz-logs)"

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}"
  rc=$?
  log="$build/fuzz-logs/$t.log"
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  took=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | tail -1 | grep -o 'in [0-9]*' | grep -o '[0-9]*')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  if [ "$rc" -eq 0 ]; then
    echo "fuzz_$t: ${runs:-?} executions in ${took:-?} s, ${cov:-cov: ?}, no fault"
  else
    failed=1
    artifact=$(grep -o "Test unit written to .*" "$log" | tail -1 | sed 's/Test unit written to //')
    echo "fuzz_$t: FAULT after ${runs:-?} executions (exit $rc): ${artifact:-see $log}"
    grep -m3 -E '^(==[0-9]+==ERROR|SUMMARY|fuzz: |.*runtime error)' "$log" | sed 's/^/  /'
  fi
done
exit $failed
