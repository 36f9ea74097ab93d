#!/usr/bin/env bash
# The executable's own contract: a headless run exits 0 after an orderly quit, and a
# second run on the same data folder finds what the first one saved.
set -euo pipefail
bin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$bin" --version | grep -Eq '^knockabout [0-9]+\.[0-9]+\.[0-9]+$'

# 15 s: the splash waits its 10 s for a remote configuration there is none of, then
# home opens and boots the game.
"$bin" --headless --frames 900 --data-dir "$dir/data" 2>"$dir/first.log"
grep -qx '\[warning\] Init game data!' "$dir/first.log"
[ "$(grep -c 'Init game data!' "$dir/first.log")" -eq 1 ]
[ -f "$dir/data/prefs.sqlite3" ]
# Every log line has one of the three prefixes.
! grep -Ev '^\[(info|warning|error)\] ' "$dir/first.log"

"$bin" --headless --frames 900 --data-dir "$dir/data" 2>"$dir/second.log"
! grep -q 'Init game data!' "$dir/second.log"
! grep -q '^\[error\]' "$dir/first.log" "$dir/second.log"

# The autopilot's match run: one line per match in the fixed format, and the same
# seed and starting folder print the same lines, byte for byte.
"$bin" --headless --matches 2 --seed 3 --data-dir "$dir/m1" >"$dir/m1.txt" 2>/dev/null
"$bin" --headless --matches 2 --seed 3 --data-dir "$dir/m2" >"$dir/m2.txt" 2>/dev/null
[ "$(wc -l <"$dir/m1.txt")" -eq 2 ]
grep -Evq '^match [0-9]+: arena=[a-z0-9-]+ result=(won|lost) seconds=[0-9]+\.[0-9] knockouts=[0-9]+ coins=-?[0-9]+ level=-?[0-9]+$' "$dir/m1.txt" && exit 1
cmp "$dir/m1.txt" "$dir/m2.txt"

# A bad flag is refused with a usage line and no run: exit status 2. So is a number out
# of its flag's range, which is never wrapped or clamped into it.
for bad in "--frames" "--bogus" "--matches 2147483648" "--seed -1" "--seed 99999999999999999999" \
           "--frames 99999999999999999999"; do
  status=0
  # shellcheck disable=SC2086
  "$bin" --headless $bad >/dev/null 2>"$dir/bad.log" || status=$?
  [ "$status" -eq 2 ] || { echo "$bad: exit $status, not 2"; exit 1; }
  grep -q '^usage: knockabout' "$dir/bad.log"
done
# Help lists every flag on standard output and exits 0.
"$bin" --help >"$dir/help.txt"
"$bin" -h | cmp - "$dir/help.txt"
for flag in --headless --matches --frames --seed --data-dir --screenshot --scene --fixed-clock --window --version --help; do
  grep -q -- "$flag" "$dir/help.txt" || { echo "--help leaves out $flag"; exit 1; }
done
echo "headless run ok"
