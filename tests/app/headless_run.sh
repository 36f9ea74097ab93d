#!/usr/bin/env bash
# The executable's own contract: a headless run exits 0 after an orderly quit, and a
# second run on the same data folder finds what the first one saved.
set -euo pipefail
bin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$bin" --version | grep -Eq '^knockabout [0-9]+\.[0-9]+\.[0-9]+$'

"$bin" --headless --frames 120 --data-dir "$dir/data" 2>"$dir/first.log"
grep -qx '\[warning\] Init game data!' "$dir/first.log"
[ "$(grep -c 'Init game data!' "$dir/first.log")" -eq 1 ]
[ -f "$dir/data/prefs.sqlite3" ]
# Every log line has one of the three prefixes.
! grep -Ev '^\[(info|warning|error)\] ' "$dir/first.log"

"$bin" --headless --frames 120 --data-dir "$dir/data" 2>"$dir/second.log"
! grep -q 'Init game data!' "$dir/second.log"
! grep -q '^\[error\]' "$dir/first.log" "$dir/second.log"

# A bad flag is refused with a usage line and no run.
if "$bin" --frames 2>/dev/null; then exit 1; fi
echo "headless run ok"
