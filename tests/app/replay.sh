#!/usr/bin/env bash
# Recorded matches play again alone: a match recorded with --record and replayed with
# --replay prints the same line, for several seeds and for the last match of a longer
# run; a replay leaves the data folder's saves alone; a file that is no recording of
# this build is refused with its reason and exit status 2.
set -euo pipefail
bin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

check() {  # seed matches
  local seed=$1 matches=$2 out="$dir/s$1-$2"
  "$bin" --headless --matches "$matches" --seed "$seed" --data-dir "$out" --record "$out.rec" 2>"$out.log" | tail -1 >"$out.rec.txt"
  "$bin" --headless --replay "$out.rec" >"$out.replay.txt" 2>"$out.replay.log" ||
    { echo "seed $seed: the replay failed"; grep '^\[error\]' "$out.replay.log"; exit 1; }
  cmp "$out.rec.txt" "$out.replay.txt" || { echo "seed $seed: $(cat "$out.rec.txt") / $(cat "$out.replay.txt")"; exit 1; }
  # The data folder kept the same match.
  cmp "$out.rec" "$out/last-match.rec"
}
# Side by side: each pair is a second or two.
pids=()
for seed in 1 2 3 4 5; do check "$seed" 1 & pids+=($!); done
check 7 3 & pids+=($!)
for pid in "${pids[@]}"; do wait "$pid"; done
grep -q '^match 3: ' "$dir/s7-3.replay.txt"

# On the player's own folder, the replay changes none of the saves.
saves=$(sha256sum <"$dir/s1-1/prefs.sqlite3")
"$bin" --headless --replay "$dir/s1-1.rec" --data-dir "$dir/s1-1" >/dev/null 2>&1
[ "$(sha256sum <"$dir/s1-1/prefs.sqlite3")" = "$saves" ] || { echo "the replay changed the saves"; exit 1; }

refused() {  # file, words the message must hold
  local status=0
  "$bin" --headless --replay "$1" >/dev/null 2>"$dir/refused.log" || status=$?
  [ "$status" -eq 2 ] || { echo "$1: exit $status, not 2"; cat "$dir/refused.log"; exit 1; }
  grep -q "^knockabout: cannot replay .*$2" "$dir/refused.log" || { echo "$1: $(cat "$dir/refused.log")"; exit 1; }
}
good="$dir/s1-1.rec"
size=$(stat -c %s "$good")
refused "$dir/none.rec" "cannot open"
printf 'hello' >"$dir/text.rec" && refused "$dir/text.rec" "not a match recording"
head -c $((size / 2)) "$good" >"$dir/half.rec" && refused "$dir/half.rec" "truncated"
# One byte near the end changed: the checksum no longer matches.
cp "$good" "$dir/damaged.rec"
byte=$(od -An -tu1 -j $((size - 3)) -N1 "$good" | tr -d ' ')
printf "\\$(printf %o $(((byte + 1) % 256)))" | dd of="$dir/damaged.rec" bs=1 seek=$((size - 3)) conv=notrunc 2>/dev/null
refused "$dir/damaged.rec" "damaged"
# The build id's last hex digit changed: another build made it.
sed 's|\(0\.[0-9]*\.[0-9]*/[0-9a-f]\{15\}\)[0-9a-f]|\1g|' "$good" >"$dir/other.rec"
refused "$dir/other.rec" "another build"
echo "replay: ok"
