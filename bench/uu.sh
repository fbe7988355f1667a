#!/bin/sh
# ozt against GNU uuencode and ekh against GNU uudecode on the same generated file, in one run:
# best wall-clock time of a few runs, the ratio ours / GNU, and the peak memory of each.
#
#   bench/uu.sh [build-folder] [MiB] [runs]      (defaults: build, 64, 3)
set -eu

build=${1:-build}
mib=${2:-64}
runs=${3:-3}
bin=$(cd "$build/bin" && pwd)
for p in uuencode uudecode /usr/bin/time; do
    command -v "$p" >/dev/null 2>&1 || { echo "uu.sh: $p is missing (Debian: sharutils, time)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ovbench-uu.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/TMP" "$work/c/OUT" "$work/home"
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

report() {  # name ours-secs ours-kib gnu-secs gnu-kib
    awk -v n="$1" -v a="$2" -v am="$3" -v b="$4" -v bm="$5" 'BEGIN {
        r = b > 0 ? a / b : 0
        printf "%-8s ours %6.2f s %6.1f MiB   GNU %6.2f s %6.1f MiB   ratio %.2f %s%s\n", n, a, am / 1024, b, bm / 1024, r,
            (r <= 1.0 ? "" : "  SLOWER"), (am > 8192 ? "  OVER 8 MiB" : "") }'
}

echo "uu benchmark: $mib MiB of random bytes, best of $runs runs"

prepare='cmdfile "C:\OVARINE\ozt.exe C:\DATA.BIN C:\OUT\DATA"'
measure "$bin/ozt" 'C:\TMP\vrl0.$$$'
enc_s=$secs enc_k=$kib
prepare=
measure sh -c 'exec uuencode DATA.BIN data.bin > OUT/gnu.uue'
report encode "$enc_s" "$enc_k" "$secs" "$kib"

prepare='cmdfile "C:\OVARINE\ozt.exe -u C:\DATA.BIN C:\OUT\UNIX"'
measure "$bin/ozt" 'C:\TMP\vrl0.$$$'
report "encode-u" "$secs" "$kib" "$enc_s" "$enc_k" | sed 's/GNU/ozt/; s/ratio/vs CR LF/'

prepare='cmdfile "C:\OVARINE\ekh.exe C:\OUT\DATA.ozt C:\OUT\DATA.DEC"'
measure "$bin/ekh" 'C:\TMP\vrl0.$$$'
dec_s=$secs dec_k=$kib
prepare=
measure uudecode -o OUT/gnu.dec OUT/gnu.uue
report decode "$dec_s" "$dec_k" "$secs" "$kib"

cmp -s DATA.BIN OUT/DATA.DEC && cmp -s DATA.BIN OUT/gnu.dec || { echo "uu.sh: decoded files differ" >&2; exit 1; }
