#!/bin/sh
# ozt against GNU uuencode and ekh against GNU uudecode on the same generated file, in one run:
# best wall-clock time of a few runs, the ratio ours / GNU (goal: 1 or less), and the peak
# memory of each.
#
#   bench/uu.sh [build-folder] [MiB] [runs]      (defaults: build, 64, 3)
set -eu
. "$(dirname "$0")/lib.sh"

bench_args "$@"
bench_need "Debian: sharutils, time" uuencode uudecode /usr/bin/time
bench_sandbox uu OUT

echo "uu benchmark: $mib MiB of random bytes, best of $runs runs"

bench_versus encode 'C:\OVARINE\ozt.exe C:\DATA.BIN C:\OUT\DATA' ozt GNU 1 \
    sh -c 'exec uuencode DATA.BIN data.bin > OUT/gnu.uue'

bench_versus decode 'C:\OVARINE\ekh.exe C:\OUT\DATA.ozt C:\OUT\DATA.DEC' ekh GNU 1 \
    uudecode -o OUT/gnu.dec OUT/gnu.uue

cmp -s DATA.BIN OUT/DATA.DEC && cmp -s DATA.BIN OUT/gnu.dec || { echo "uu.sh: decoded files differ" >&2; exit 1; }
