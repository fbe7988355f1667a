#!/usr/bin/env bash
# parvel against uudeview and Python's email on one base64 attachment with Content-MD5.
# Usage: bench/parvel.sh [build folder] [MiB]   (defaults: build, 64)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
mib=${2:-64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/TMP" "$work/c/IN" "$work/c/OUT" "$work/uu" "$work/py"

python3 - "$work/c/IN/big.m" "$mib" <<'PY'
import base64, hashlib, os, sys
path, mib = sys.argv[1], int(sys.argv[2])
data = os.urandom(mib << 20)
with open(path, 'w', newline='\n') as f:
    f.write('MIME-Version: 1.0\nSubject: bench\nContent-Type: multipart/mixed; boundary="=_bench"\n\n')
    f.write('--=_bench\nContent-Type: application/octet-stream; name="big.bin"\n')
    f.write('Content-Disposition: attachment; filename="big.bin"\nContent-Transfer-Encoding: base64\n')
    f.write('Content-MD5: %s\n\n' % base64.b64encode(hashlib.md5(data).digest()).decode())
    enc = base64.b64encode(data)
    for i in range(0, len(enc), 76):
        f.write(enc[i:i + 76].decode() + '\n')
    f.write('--=_bench--\n')
with open(path + '.sum', 'w') as f:
    f.write(hashlib.md5(data).hexdigest())
PY

# Wall seconds and peak KiB of one command, run in folder $1.
measure() {
  local dir=$1; shift
  ( cd "$dir" && /usr/bin/time -f '%e %M' "$@" >/dev/null 2>"$work/time.err" ) || true
  tail -n 1 "$work/time.err"
}

export OVARINE_DRIVES="C=$work/c;Z=/" TMP="$work/c/TMP"
printf 'C:\\OVARINE\\parvel.exe C:\\IN\\big.m\n0' > "$work/c/TMP/vrl0.\$\$\$"
read -r pv_s pv_k <<<"$(measure "$work/c/OUT" "$build/bin/parvel" 'C:\TMP\vrl0.$$$')"
read -r uu_s uu_k <<<"$(measure "$work/uu" uudeview -i -q "$work/c/IN/big.m")"
cat > "$work/py/dec.py" <<'PY'
import email, email.policy, sys
with open(sys.argv[1], 'rb') as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
for part in msg.walk():
    name = part.get_filename()
    if name:
        with open(name, 'wb') as out:
            out.write(part.get_payload(decode=True))
PY
read -r py_s py_k <<<"$(measure "$work/py" python3 "$work/py/dec.py" "$work/c/IN/big.m")"

want=$(cat "$work/c/IN/big.m.sum")
for f in "$work/c/OUT/big.bin" "$work/uu/big.bin" "$work/py/big.bin"; do
  got=$(md5sum "$f" 2>/dev/null | cut -d' ' -f1 || true)
  [ "$got" = "$want" ] || echo "WRONG OUTPUT: $f"
done

printf '%-10s %8s %10s\n' program seconds peak-KiB parvel "$pv_s" "$pv_k" uudeview "$uu_s" "$uu_k" python "$py_s" "$py_k"
python3 - "$pv_s" "$uu_s" "$py_s" "$pv_k" <<'PY'
import sys
pv, uu, py, kib = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
best = min(uu, py)
ratio = best / pv if pv > 0 else float('inf')
print('faster peer / parvel: %.1fx (goal >= 3x)  parvel peak %.1f MiB (goal <= 8)' % (ratio, kib / 1024))
PY
