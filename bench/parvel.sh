#!/bin/sh
# parvel against uudeview and Python's email on one base64 attachment with Content-MD5: best
# wall-clock time of a few runs, the speed-up over each peer and the peak memory of each.
# Goals: parvel at least 3 times as fast as the faster peer, at most 8 MiB for ours.
#
#   bench/parvel.sh [build-folder] [MiB] [runs]      (defaults: build, 64, 3)
set -eu
. "$(dirname "$0")/lib.sh"

bench_args "$@"
bench_need "Debian: uudeview, python3, time" uudeview python3 /usr/bin/time
bench_sandbox parvel IN OUT UU PY

echo "parvel benchmark: $mib MiB of random bytes as a base64 attachment, best of $runs runs"

python3 - DATA.BIN IN/big.m <<'PY'
import base64, hashlib, sys
data = open(sys.argv[1], 'rb').read()
with open(sys.argv[2], 'w', newline='\n') as f:
    f.write('MIME-Version: 1.0\nSubject: bench\nContent-Type: multipart/mixed; boundary="=_bench"\n\n')
    f.write('--=_bench\nContent-Type: application/octet-stream; name="big.bin"\n')
    f.write('Content-Disposition: attachment; filename="big.bin"\nContent-Transfer-Encoding: base64\n')
    f.write('Content-MD5: %s\n\n' % base64.b64encode(hashlib.md5(data).digest()).decode())
    enc = base64.b64encode(data)
    for i in range(0, len(enc), 76):
        f.write(enc[i:i + 76].decode() + '\n')
    f.write('--=_bench--\n')
PY
cat > PY/dec.py <<'PY'
import email, email.policy, sys
with open(sys.argv[1], 'rb') as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
for part in msg.walk():
    name = part.get_filename()
    if name:
        with open(name, 'wb') as out:
            out.write(part.get_payload(decode=True))
PY

# Each writes big.bin into its own folder, emptied before every run.
prepare='rm -f OUT/*; cmdfile "C:\OVARINE\parvel.exe C:\IN\big.m"'
measure sh -c 'cd OUT && exec "$0" "$@"' "$bin/parvel" 'C:\TMP\vrl0.$$$'
pv_s=$secs pv_k=$kib
prepare='rm -f UU/*'
measure sh -c 'cd UU && exec uudeview -i -q ../IN/big.m'
bench_speedup parvel "$pv_s" "$pv_k" uudeview "$secs" "$kib" 3
prepare='rm -f PY/big.bin'
measure sh -c 'cd PY && exec python3 dec.py ../IN/big.m'
bench_speedup parvel "$pv_s" "$pv_k" python "$secs" "$kib" 3

for f in OUT/big.bin UU/big.bin PY/big.bin; do
    cmp -s DATA.BIN "$f" || { echo "parvel.sh: $f differs from the attached file" >&2; exit 1; }
done
