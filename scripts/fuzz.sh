#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (BUILD/fuzz/NAME), each from its committed corpus
# fuzz/<area>/corpus-NAME/, and prints per target its executions, time and findings.
#
#   scripts/fuzz.sh [BUILD] [SECONDS] [--runs N] [--jobs N] [--leaks] [NAME...]
#
# SECONDS (default 20) is each target's time; --runs N ends a target after N executions when
# that comes first.  --jobs N runs N targets at once (default: the processor count).  --leaks
# turns LeakSanitizer on (the short run leaves it off for speed).  NAMEs pick targets.
# A target with findings keeps them (crash-*, leak-*, timeout-*, oom-*) in BUILD/findings/NAME.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
seconds=20
runs=0
jobs=$(nproc)
leaks=0
names=()
positional=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --leaks) leaks=1; shift ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *)
      case $positional in
        0) build=$1 ;;
        1) seconds=$1 ;;
        *) names+=("$1") ;;
      esac
      positional=$((positional + 1))
      shift ;;
  esac
done

targets=()
for exe in "$build"/fuzz/*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  if [ ${#names[@]} -gt 0 ]; then
    keep=0
    for n in "${names[@]}"; do [ "$n" = "$name" ] && keep=1; done
    [ $keep = 1 ] || continue
  fi
  targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets in $build/fuzz" >&2
  exit 1
fi

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# One target: its log and a result line "NAME EXECS SECONDS FINDINGS STATUS" in $results.
run_target() {
  local name=$1 exe="$build/fuzz/$1" work log start end status execs found
  work=$(mktemp -d)
  log="$results/$name.log"
  mkdir -p "$work/corpus" "$work/findings"
  for corpus in fuzz/*/corpus-"$name"; do cp -r "$corpus/." "$work/corpus/"; done
  local args=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -close_fd_mask=3
              -print_final_stats=1 -artifact_prefix="$work/findings/")
  [ "$runs" -gt 0 ] && args+=(-runs="$runs")
  start=$(date +%s)
  status=0
  # An absolute corpus path: the targets change their working folder.
  ASAN_OPTIONS=detect_leaks=$leaks "$exe" "${args[@]}" "$work/corpus" >"$log" 2>&1 || status=$?
  end=$(date +%s)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(find "$work/findings" -type f | wc -l)
  if [ "$found" -gt 0 ]; then
    rm -rf "$build/findings/$name"
    mkdir -p "$build/findings"
    cp -r "$work/findings" "$build/findings/$name"
  fi
  echo "$name ${execs:-0} $((end - start)) $found $status" >"$results/$name.result"
  rm -rf "$work"
}

echo "fuzz: ${#targets[@]} targets, ${seconds}s each$([ "$runs" -gt 0 ] && echo " or $runs runs"), $jobs at once, leaks $([ $leaks = 1 ] && echo on || echo off)"
running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-22s %12s %8s %9s\n' target executions seconds findings
for name in "${targets[@]}"; do
  execs=0 secs=0 found=0 rc=1
  [ -f "$results/$name.result" ] && read -r _ execs secs found rc <"$results/$name.result"
  printf '%-22s %12s %8s %9s\n' "$name" "$execs" "$secs" "$found"
  if [ "$found" -gt 0 ] || [ "$rc" -ne 0 ]; then
    echo "---- $name (exit status $rc; findings in $build/findings/$name)"
    grep -v '^#[0-9]' "$results/$name.log" | tail -n 40
    status=1
  fi
done
echo "fuzz: ${#targets[@]} targets run"
exit $status
