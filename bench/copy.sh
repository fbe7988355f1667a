#!/bin/sh
# Every module against the machine's limit: a copy of the module's own input in the same folder,
# kept as the module keeps its output (synced before it takes its name, the folder synced after),
# measured in the same run.  The median wall-clock time of a few runs, the ratio module / copy
# with its goal, and the peak memory (goal: 8 MiB or less).  The first line gives what the sync
# costs a plain copy.  Every output is checked: each encoder's output decodes back to the input,
# each decoder's output is the input.
#
#   bench/copy.sh [build-folder] [MiB] [runs]      (defaults: build, 32, 5)
set -eu
. "$(dirname "$0")/lib.sh"

bench_args "${1:-build}" "${2:-32}" "${3:-5}"
bench_need "Debian: macutils, python3, time" binhex python3 /usr/bin/time
bench_sandbox copy U N F B H M P

echo "copy benchmark: $mib MiB of random bytes, each module against a kept copy of its input, median of $runs runs"
prepare=
measure sh -c 'exec cat DATA.BIN > COPY.OUT'
_plain=$median
measure sh -c "$kept_copy" DATA.BIN COPY.OUT
echo "a plain copy takes $_plain s, a kept one $median s"
rm -f COPY.OUT

# versus name goal input program command-line: the copy of input, then the module, one line.
versus() {
    prepare=
    measure sh -c "$kept_copy" "$3" COPY.OUT
    _copy_s=$median _copy_k=$kib
    rm -f COPY.OUT
    prepare="cmdfile '$5'"
    measure "$bin/$4" 'C:\TMP\vrl0.$$$'
    bench_report "$1" "$median" "$kib" copy "$_copy_s" "$_copy_k" "$2"
}

same() {  # what file file
    cmp -s "$2" "$3" || { echo "copy.sh: $1: $3 differs from $2" >&2; exit 1; }
}

versus ozt 3 DATA.BIN ozt 'C:\OVARINE\ozt.exe C:\DATA.BIN C:\U\DATA'
versus ekh 3 U/DATA.ozt ekh 'C:\OVARINE\ekh.exe C:\U\DATA.ozt C:\U\DATA.DEC'
same ozt/ekh DATA.BIN U/DATA.DEC

versus ship 3 DATA.BIN ship 'C:\OVARINE\ship.exe C:\DATA.BIN C:\N\DATA.SHP'
versus tavrix 3 N/part0001 tavrix 'C:\OVARINE\tavrix.exe C:\N\PART0001 C:\N\DATA.DEC'
same ship/tavrix DATA.BIN N/DATA.DEC
versus ship-fast 3 DATA.BIN ship 'C:\OVARINE\ship.exe -f C:\DATA.BIN C:\F\DATA.SHP'
versus tavrix-fast 3 F/part0001 tavrix 'C:\OVARINE\tavrix.exe C:\F\PART0001 C:\F\DATA.DEC'
same "ship/tavrix fast" DATA.BIN F/DATA.DEC

versus btoa 3 DATA.BIN btoa 'C:\OVARINE\btoa.exe C:\DATA.BIN C:\B\DATA.B2A'
versus fenx 3 B/DATA.B2A fenx 'C:\OVARINE\fenx.exe C:\B\DATA.B2A C:\B\DATA.DEC'
same btoa/fenx DATA.BIN B/DATA.DEC

# A BinHex 4.0 file from macutils binhex: the data fork is DATA.BIN, a small resource fork.
head -c 4096 /dev/urandom > H/big.rsrc
ln DATA.BIN H/big.data
python3 - <<'PY'
import struct, os
info = bytearray(128)
name = b"Bench file"
info[1] = len(name); info[2:2 + len(name)] = name; info[65:73] = b"BINAMACA"
struct.pack_into(">II", info, 83, os.path.getsize("H/big.data"), os.path.getsize("H/big.rsrc"))
open("H/big.info", "wb").write(bytes(info))
PY
(cd H && binhex big.info > BIG.HQX)
versus hoxl 3 H/BIG.HQX hoxl 'C:\OVARINE\hoxl.exe -n C:\H\OUT C:\H\BIG.HQX'
same hoxl DATA.BIN H/OUT.data
same hoxl H/big.rsrc H/OUT.rsrc

# mime also takes the MD5 digest of the whole file.  Its command file holds one item a line, the
# number last, and mime leaves it in place; its message must decode back with parvel.
prepare=
measure sh -c "$kept_copy" DATA.BIN COPY.OUT
_copy_s=$median _copy_k=$kib
rm -f COPY.OUT
printf 'C:\\OVARINE\\mime.exe\r\n-s "bench"\r\n-o C:\\M\\DATA.M\r\nC:\\DATA.BIN\r\n0' > TMP/vrl0.\$\$\$
measure "$bin/mime" 'C:\TMP\vrl0.$$$'
bench_report mime "$median" "$kib" copy "$_copy_s" "$_copy_k" 5
cmdfile 'C:\OVARINE\parvel.exe C:\M\DATA.M'
(cd M && "$bin/parvel" 'C:\TMP\vrl0.$$$' > /dev/null)
same mime/parvel DATA.BIN M/DATA.BIN

# parvel on a base64 attachment, without and with Content-MD5 (then it takes the digest too).
python3 - DATA.BIN P/plain.m P/md5.m <<'PY'
import base64, hashlib, sys
data = open(sys.argv[1], 'rb').read()
enc = base64.b64encode(data)
for name, md5 in ((sys.argv[2], None), (sys.argv[3], base64.b64encode(hashlib.md5(data).digest()).decode())):
    with open(name, 'w', newline='\n') as f:
        f.write('MIME-Version: 1.0\nSubject: bench\nContent-Type: multipart/mixed; boundary="=_bench"\n\n')
        f.write('--=_bench\nContent-Type: application/octet-stream; name="big.bin"\n')
        f.write('Content-Disposition: attachment; filename="big.bin"\nContent-Transfer-Encoding: base64\n')
        if md5:
            f.write('Content-MD5: %s\n' % md5)
        f.write('\n')
        for i in range(0, len(enc), 76):
            f.write(enc[i:i + 76].decode() + '\n')
        f.write('--=_bench--\n')
PY
parvel_versus() {  # name goal input
    prepare=
    measure sh -c "$kept_copy" "$3" COPY.OUT
    _copy_s=$median _copy_k=$kib
    rm -f COPY.OUT
    prepare="rm -f P/big.bin; cmdfile 'C:\\OVARINE\\parvel.exe C:\\$(echo "$3" | tr / '\\\\')'"
    measure sh -c 'cd P && exec "$0" "$@"' "$bin/parvel" 'C:\TMP\vrl0.$$$'
    bench_report "$1" "$median" "$kib" copy "$_copy_s" "$_copy_k" "$2"
    same "$1" DATA.BIN P/big.bin
}
parvel_versus parvel 3 P/plain.m
parvel_versus parvel-md5 5 P/md5.m
