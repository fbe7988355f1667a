#!/bin/sh
# The shell's start: wall-clock time from starting build/bin/ovarine until the first paint of
# its main window (the status display) has ended, and the shell's peak memory, best and worst
# of a few runs.  Goals: under 0.5 s and under 80 MiB.
#
#   bench/shell.sh [build-folder] [runs] [offscreen|xvfb]     (defaults: build, 5, offscreen)
#
# The layer writes the time of that first paint to the file named by OVARINE_PAINT_MARK and,
# with OVARINE_PAINT_QUIT set, quits; /usr/bin/time -v gives the peak memory.  With "xvfb" the
# shell draws on a virtual X display (Debian: xvfb) instead of Qt's offscreen platform.
set -eu

build=${1:-build}
runs=${2:-5}
platform=${3:-offscreen}
bin=$(cd "$build/bin" && pwd)
[ -x /usr/bin/time ] || { echo "shell.sh: /usr/bin/time is missing (Debian: time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ovbench-shell.XXXXXX")
xpid=
cleanup() {
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/c/TMP" "$work/home"
OVARINE_DRIVES="C=$work/c;Z=/"
TMP='C:\TMP'
HOME=$work/home
XDG_DATA_HOME=$work/home/.local/share
XDG_CONFIG_HOME=$work/home/.config
XDG_CACHE_HOME=$work/home/.cache
OVARINE_PAINT_MARK=$work/mark
OVARINE_PAINT_QUIT=1
export OVARINE_DRIVES TMP HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME OVARINE_PAINT_MARK OVARINE_PAINT_QUIT

case $platform in
offscreen) QT_QPA_PLATFORM=offscreen; export QT_QPA_PLATFORM ;;
xvfb)
    command -v Xvfb >/dev/null 2>&1 || { echo "shell.sh: Xvfb is missing (Debian: xvfb)" >&2; exit 1; }
    n=99
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xpid=$!
    i=0
    while [ ! -e "/tmp/.X11-unix/X$n" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
    DISPLAY=":$n"; QT_QPA_PLATFORM=xcb; export DISPLAY QT_QPA_PLATFORM ;;
*) echo "shell.sh: unknown platform $platform" >&2; exit 2 ;;
esac

cd "$bin"
results=$work/results
: > "$results"
i=0
while [ $i -lt "$runs" ]; do
    rm -f "$OVARINE_PAINT_MARK"
    start=$(date +%s.%N)
    /usr/bin/time -v -o "$work/time" ./ovarine >/dev/null 2>"$work/err" || true
    if [ ! -s "$OVARINE_PAINT_MARK" ]; then
        echo "shell.sh: the shell ended without painting its window:" >&2
        cat "$work/err" >&2
        exit 1
    fi
    kib=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time")
    echo "$start $(cat "$OVARINE_PAINT_MARK") $kib" >> "$results"
    i=$((i + 1))
done

awk -v platform="$platform" '
{ t = $2 - $1; m = $3 / 1024
  if (NR == 1 || t < tmin) tmin = t; if (NR == 1 || t > tmax) tmax = t
  if (NR == 1 || m < mmin) mmin = m; if (NR == 1 || m > mmax) mmax = m }
END {
  printf "shell start (%s, %d runs)\n", platform, NR
  printf "  first paint   best %.3f s   worst %.3f s   goal < 0.5 s   %s\n", tmin, tmax, tmax < 0.5 ? "ok" : "MISSED"
  printf "  peak memory   best %.1f MiB  worst %.1f MiB  goal < 80 MiB  %s\n", mmin, mmax, mmax < 80 ? "ok" : "MISSED"
}' "$results"
