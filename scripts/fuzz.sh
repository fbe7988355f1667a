#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a fixed time over its committed corpus.
# A target fuzz/<area>/<name>.cpp has its corpus in fuzz/<area>/corpus-<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-20}
shopt -s nullglob
status=0
for src in fuzz/*/*.cpp; do
  name=$(basename "$src" .cpp)
  exe="$build/fuzz/$name"
  [ -x "$exe" ] || continue
  corpus="$(dirname "$src")/corpus-$name"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
  echo "-- $name (${seconds}s)"
  if ! (cd "$work" && ASAN_OPTIONS=detect_leaks=0 "$OLDPWD/$exe" -max_total_time="$seconds" -rss_limit_mb=1024 \
        -timeout=10 -print_final_stats=0 . >"$work.log" 2>&1); then
    tail -n 40 "$work.log"
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
