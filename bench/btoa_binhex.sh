#!/bin/sh
# In one run: hoxl against macutils hexbin on the same BinHex 4.0 file, and fenx against a copy
# of its input kept as fenx keeps its output (lib.sh's kept_copy).  Best wall-clock time of a few runs, the ratio, and the peak memory of each.
# Goals: hoxl no slower than hexbin, fenx within 6 times the copy, at most 8 MiB for ours.
#
#   bench/btoa_binhex.sh [build-folder] [MiB] [runs]      (defaults: build, 64, 3)
set -eu
. "$(dirname "$0")/lib.sh"

bench_args "$@"
bench_need "Debian: macutils, python3, time" binhex hexbin python3 /usr/bin/time
bench_sandbox b2a OUT PEER

echo "btoa/BinHex benchmark: $mib MiB of random bytes, best of $runs runs"

# fenx reads what our encoder writes; the peer is a kept copy of the same input.
cmdfile 'C:\OVARINE\btoa.exe C:\DATA.BIN C:\DATA.B2A'
"$bin/btoa" 'C:\TMP\vrl0.$$$' > /dev/null
bench_versus fenx 'C:\OVARINE\fenx.exe C:\DATA.B2A C:\OUT\DATA.DEC' fenx copy 6 sh -c "$kept_copy" DATA.B2A OUT/COPY.B2A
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
bench_versus hoxl 'C:\OVARINE\hoxl.exe -n C:\OUT\BIG C:\BIG.HQX' hoxl hexbin 1 \
    sh -c 'cd PEER && exec hexbin -3 ../BIG.HQX'
cmp -s DATA.BIN OUT/BIG.data && cmp -s big.rsrc OUT/BIG.rsrc && cmp -s DATA.BIN PEER/Bench_file.data ||
    { echo "btoa_binhex.sh: decoded forks differ" >&2; exit 1; }
