#!/bin/sh
# mime against Python's email package on the same file: one MIME message with a base64
# attachment.  Best wall-clock time of a few runs, the speed-up, and the peak memory of each.
# Goals: mime at least 3 times as fast as Python, at most 8 MiB for ours whatever the size.
#
#   bench/mime.sh [build-folder] [MiB] [runs]      (defaults: build, 64, 3)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

bench_args "$@"
bench_need "Debian: python3, time" python3 /usr/bin/time
bench_sandbox mime OUT

# The command file as MIME-Encode writes it: one item per line, then the number 0.  mime leaves
# it in place, so one serves every run.
printf 'C:\\OVARINE\\mime.exe\r\n-s "bench"\r\n-o C:\\OUT\\DATA.M\r\nC:\\DATA.BIN\r\n0' > TMP/vrl0.\$\$\$

cat > peer.py <<'PY'
import sys
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
msg = MIMEMultipart()
msg["Subject"] = "bench"
with open(sys.argv[1], "rb") as f:
    part = MIMEApplication(f.read())
part.add_header("Content-Disposition", "inline", filename="DATA.BIN")
msg.attach(part)
with open(sys.argv[2], "wb") as f:
    f.write(msg.as_bytes())
PY

echo "mime benchmark: $mib MiB of random bytes, best of $runs runs"
prepare=
measure "$bin/mime" 'C:\TMP\vrl0.$$$'
ours_s=$secs ours_k=$kib
measure python3 peer.py DATA.BIN OUT/PEER.M
bench_speedup mime "$ours_s" "$ours_k" python "$secs" "$kib" 3

# What we wrote must read back in Python with the attachment intact.
python3 "$here/../tests/mime/check_mime.py" DATA.BIN DATA.BIN OUT/DATA.M > "$work/check.txt" ||
    { cat "$work/check.txt" >&2; echo "mime.sh: Python does not read our message back" >&2; exit 1; }
