#!/usr/bin/env bash
# A crash leaves a report that the next launch finds: the game dies of SIGSEGV at a set
# frame (KNOCKABOUT_CRASH_AT_FRAME), then starts again on the same data folder.
set -uo pipefail
bin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

KNOCKABOUT_CRASH_AT_FRAME=30 "$bin" --headless --frames 100 --data-dir "$dir/data" 2>"$dir/first.log"
status=$?
[ "$status" -eq $((128 + 11)) ] || { echo "expected death by SIGSEGV, got status $status"; cat "$dir/first.log"; exit 1; }
reports=("$dir"/data/crash-*.txt)
[ -s "${reports[0]}" ] || { echo "no crash report in the data folder"; ls -la "$dir/data"; exit 1; }
grep -q 'SIGSEGV' "${reports[0]}" || { echo "the report does not name the signal"; exit 1; }
grep -q 'Enabling data collection' "${reports[0]}" || { echo "the report lacks the last log lines"; exit 1; }

"$bin" --headless --frames 10 --data-dir "$dir/data" 2>"$dir/second.log" || exit 1
grep -q "Crash report waiting: .*$(basename "${reports[0]}")" "$dir/second.log" || {
  echo "the next launch did not mention the report:"; cat "$dir/second.log"; exit 1; }
echo "crash report ok"
