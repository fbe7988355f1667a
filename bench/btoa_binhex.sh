#!/bin/sh
# In one run: hoxl against macutils hexbin on the same BinHex 4.0 file, and fenx against a plain
# copy of its input.  Best wall-clock time of a few runs, the ratio, and the peak memory of each.
# Goals: hoxl no slower than hexbin, fenx within 6 times the copy, at most 8 MiB for ours.
#
#   bench/btoa_binhex.sh [build-folder] [MiB] [runs]      (defaults: build, 64, 3)
set -eu

build=${1:-build}
mib=${2:-64}
runs=${3:-3}
bin=$(cd "$build/bin" && pwd)
for p in binhex hexbin python3 /usr/bin/time; do
    command -v "$p" >/dev/null 2>&1 || { echo "btoa_binhex.sh: $p is missing (Debian: macutils, python3, time)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ovbench-b2a.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/TMP" "$work/c/OUT" "$work/c/PEER" "$work/home"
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

report() {  # name ours-secs ours-kib peer-name peer-secs peer-kib allowed-ratio
    awk -v n="$1" -v a="$2" -v am="$3" -v pn="$4" -v b="$5" -v bm="$6" -v lim="$7" 'BEGIN {
        r = b > 0 ? a / b : 0
        printf "%-6s ours %6.2f s %6.1f MiB   %-7s %6.2f s %6.1f MiB   ratio %.2f (goal %.0f)%s%s\n", n, a, am / 1024,
            pn, b, bm / 1024, r, lim, (r <= lim ? "" : "  TOO SLOW"), (am > 8192 ? "  OVER 8 MiB" : "") }'
}

echo "btoa/BinHex benchmark: $mib MiB of random bytes, best of $runs runs"

# fenx reads what our encoder writes; the peer is a plain copy of the same input.
cmdfile 'C:\OVARINE\btoa.exe C:\DATA.BIN C:\DATA.B2A'
"$bin/btoa" 'C:\TMP\vrl0.$$$' > /dev/null
prepare='cmdfile "C:\OVARINE\fenx.exe C:\DATA.B2A C:\OUT\DATA.DEC"'
measure "$bin/fenx" 'C:\TMP\vrl0.$$$'
fenx_s=$secs fenx_k=$kib
prepare=
measure cp DATA.B2A OUT/COPY.B2A
report fenx "$fenx_s" "$fenx_k" copy "$secs" "$kib" 6
cmp -s DATA.BIN OUT/DATA.DEC || { echo "btoa_binhex.sh: fenx output differs" >&2; exit 1; }
rm -f DATA.B2A OUT/COPY.B2A OUT/DATA.DEC

# A BinHex 4.0 file from macutils binhex: the data fork is DATA.BIN, a small resource fork.
head -c 4096 /dev/urandom > big.rsrc
ln DATA.BIN big.data
python3 - "$mib" <<'PY'
import struct, sys, os
info = bytearray(128)
name = b"Bench file"
info[1] = len(name); info[2:2 + len(name)] = name; info[65:73] = b"BINAMACA"
struct.pack_into(">II", info, 83, os.path.getsize("big.data"), os.path.getsize("big.rsrc"))
open("big.info", "wb").write(bytes(info))
PY
binhex big.info > BIG.HQX
prepare='cmdfile "C:\OVARINE\hoxl.exe -n C:\OUT\BIG C:\BIG.HQX"'
measure "$bin/hoxl" 'C:\TMP\vrl0.$$$'
hoxl_s=$secs hoxl_k=$kib
prepare=
measure sh -c 'cd PEER && exec hexbin -3 ../BIG.HQX'
report hoxl "$hoxl_s" "$hoxl_k" hexbin "$secs" "$kib" 1
cmp -s DATA.BIN OUT/BIG.data && cmp -s big.rsrc OUT/BIG.rsrc && cmp -s DATA.BIN PEER/Bench_file.data ||
    { echo "btoa_binhex.sh: decoded forks differ" >&2; exit 1; }
