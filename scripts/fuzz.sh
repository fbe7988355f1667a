#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (BUILD/fuzz/NAME) for a fixed time, starting from its
# committed corpus fuzz/<area>/corpus-NAME/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-20}
shopt -s nullglob
status=0
ran=0
for exe in "$build"/fuzz/*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  work=$(mktemp -d)
  for corpus in fuzz/*/corpus-"$name"; do cp -r "$corpus/." "$work/"; done
  echo "-- $name (${seconds}s)"
  # An absolute corpus path: some targets change their working folder.
  if ! ASAN_OPTIONS=detect_leaks=0 "$exe" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 \
        -print_final_stats=0 -artifact_prefix="$work/" "$work" >"$work.log" 2>&1; then
    tail -n 40 "$work.log"
    cp "$work"/crash-* "$work"/timeout-* "$work"/oom-* "$build/" 2>/dev/null || true  # kept for a rerun
    status=1
  fi
  rm -rf "$work" "$work.log"
  ran=$((ran + 1))
done
echo "fuzz: $ran targets run"
[ "$ran" -gt 0 ] || status=1
exit $status
