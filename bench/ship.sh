#!/bin/sh
# ship and tavrix on one generated file, in both modes, against a plain cat copy of the same file
# in the same run: best wall-clock time of a few runs, the ratio to the copy (goal: 6 or less) and
# the peak memory of each (goal: 8 MiB or less, whatever the size).
#
#   bench/ship.sh [build-folder] [MiB] [runs]      (defaults: build, 64, 3)
set -eu

build=${1:-build}
mib=${2:-64}
runs=${3:-3}
bin=$(cd "$build/bin" && pwd)
command -v /usr/bin/time >/dev/null 2>&1 || { echo "ship.sh: /usr/bin/time is missing (Debian: time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ovbench-ship.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/TMP" "$work/c/N" "$work/c/F" "$work/home"
OVARINE_DRIVES="C=$work/c;Z=/"
TMP='C:\TMP'
HOME=$work/home
XDG_DATA_HOME=$work/home/.local/share
export OVARINE_DRIVES TMP HOME XDG_DATA_HOME
unset OVARINE_ANSWERS OVCON_CHANNEL 2>/dev/null || true
cd "$work/c"
head -c $((mib * 1024 * 1024)) /dev/urandom > DATA.BIN

# The command file as the shell writes it: the command line, CR LF, the number 0.
cmdfile() { printf '%s\r\n0' "$1" > TMP/vrl0.\$\$\$; }

# Runs "$@" $runs times; sets secs (best wall clock) and kib (largest peak resident set).
measure() {
    secs= kib=0
    i=0
    while [ "$i" -lt "$runs" ]; do
        [ -n "${prepare:-}" ] && eval "$prepare"
        /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null 2>> "$work/stderr.txt"
        t=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0;
                for (k = 1; k <= n; k++) s = s * 60 + p[k]; print s }' "$work/time.txt")
        m=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        if [ -z "$secs" ] || awk "BEGIN { exit !($t < $secs) }"; then secs=$t; fi
        [ "$m" -gt "$kib" ] && kib=$m
        i=$((i + 1))
    done
}

report() {  # name ours-secs ours-kib
    awk -v n="$1" -v a="$2" -v am="$3" -v b="$cat_s" -v bm="$cat_k" 'BEGIN {
        r = b > 0 ? a / b : 0
        printf "%-12s ours %6.2f s %6.1f MiB   cat %6.2f s %6.1f MiB   ratio %.2f%s%s\n", n, a, am / 1024, b, bm / 1024, r,
            (r <= 6.0 ? "" : "  OVER 6"), (am > 8192 ? "  OVER 8 MiB" : "") }'
}

echo "ship benchmark: $mib MiB of random bytes, best of $runs runs"

prepare=
measure sh -c 'exec cat DATA.BIN > COPY.BIN'
cat_s=$secs cat_k=$kib

prepare='cmdfile "C:\OVARINE\ship.exe C:\DATA.BIN C:\N\DATA.SHP"'
measure "$bin/ship" 'C:\TMP\vrl0.$$$'
report encode "$secs" "$kib"

prepare='cmdfile "C:\OVARINE\ship.exe -f C:\DATA.BIN C:\F\DATA.SHP"'
measure "$bin/ship" 'C:\TMP\vrl0.$$$'
report encode-fast "$secs" "$kib"

prepare='cmdfile "C:\OVARINE\tavrix.exe C:\N\PART0001 C:\N\DATA.DEC"'
measure "$bin/tavrix" 'C:\TMP\vrl0.$$$'
report decode "$secs" "$kib"

prepare='cmdfile "C:\OVARINE\tavrix.exe C:\F\PART0001 C:\F\DATA.DEC"'
measure "$bin/tavrix" 'C:\TMP\vrl0.$$$'
report decode-fast "$secs" "$kib"

cmp -s DATA.BIN N/DATA.DEC && cmp -s DATA.BIN F/DATA.DEC || { echo "ship.sh: decoded files differ" >&2; exit 1; }
