#!/usr/bin/env bash
# Instructions, not time: a started match's game second of frames beside the physics
# layer's steps and Bullet's alone from the same states, counted by callgrind (for
# machines whose CPU counters cannot be read).
# Usage: bench/callgrind-ratios.sh [benchmark binary, default build/bench/knockabout_bench]
set -euo pipefail
bench=${1:-build/bench/knockabout_bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" \
  "$bench" --benchmark_filter='BM_MatchSecondBesideBareBullet' >"$out/bench.txt" 2>"$out/valgrind.txt"
callgrind_annotate --inclusive=yes --threshold=100 "$out/cg.out" >"$out/annotate.txt"
cost() {
  # Inclusive instructions of the function whose name ends in "$1(": its first line is its total.
  grep -m1 -E "[^A-Za-z]$1\(" "$out/annotate.txt" | awk '{gsub(",", "", $1); print $1}'
}
frames=$(cost EngineGameSecond)
layer=$(cost PhysicsLayerStep)
bare=$(cost BareBulletStep)
seconds=$(grep -m1 -oE 'BM_MatchSecondBesideBareBullet/[0-9]+' "$out/bench.txt" | cut -d/ -f2)
# Per game second: 60 frames, or 50 fixed steps.
awk -v f="$frames" -v l="$layer" -v b="$bare" -v s="$seconds" 'BEGIN {
  f /= s; l /= s; b /= s;
  printf "instructions per game second: frames %.1fM, physics layer %.1fM, bare Bullet %.1fM\n", f / 1e6, l / 1e6, b / 1e6;
  printf "frames / bare Bullet: %.3f\nphysics layer / bare Bullet: %.3f\n", f / b, l / b;
}'
