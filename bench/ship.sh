#!/bin/sh
# ship and tavrix on one generated file, in both modes, against a copy of the same file kept as
# they keep their outputs (lib.sh's kept_copy), in the same run: best wall-clock time of a few
# runs, the ratio to the copy (goal: 6 or less) and the peak memory of each (goal: 8 MiB or less,
# whatever the size).
#
#   bench/ship.sh [build-folder] [MiB] [runs]      (defaults: build, 64, 3)
set -eu
. "$(dirname "$0")/lib.sh"

bench_args "$@"
bench_need "Debian: time" /usr/bin/time
bench_sandbox ship N F

echo "ship benchmark: $mib MiB of random bytes, best of $runs runs"

prepare=
measure sh -c "$kept_copy" DATA.BIN COPY.BIN
cat_s=$secs cat_k=$kib

run() {  # name program command-line
    prepare="cmdfile '$3'"
    measure "$bin/$2" 'C:\TMP\vrl0.$$$'
    bench_report "$1" "$secs" "$kib" cat "$cat_s" "$cat_k" 6
}

run encode ship 'C:\OVARINE\ship.exe C:\DATA.BIN C:\N\DATA.SHP'
run encode-fast ship 'C:\OVARINE\ship.exe -f C:\DATA.BIN C:\F\DATA.SHP'
run decode tavrix 'C:\OVARINE\tavrix.exe C:\N\PART0001 C:\N\DATA.DEC'
run decode-fast tavrix 'C:\OVARINE\tavrix.exe C:\F\PART0001 C:\F\DATA.DEC'

cmp -s DATA.BIN N/DATA.DEC && cmp -s DATA.BIN F/DATA.DEC || { echo "ship.sh: decoded files differ" >&2; exit 1; }
