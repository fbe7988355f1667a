#!/bin/sh
# mime against Python's email package on the same file: one MIME message with a base64
# attachment.  Best wall-clock time of a few runs, the speed-up, and the peak memory of each.
# Goals: mime at least 3 times as fast as Python, at most 8 MiB for ours whatever the size.
#
#   bench/mime.sh [build-folder] [MiB] [runs]      (defaults: build, 64, 3)
set -eu

build=${1:-build}
mib=${2:-64}
runs=${3:-3}
bin=$(cd "$build/bin" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for p in python3 /usr/bin/time; do
    command -v "$p" >/dev/null 2>&1 || { echo "mime.sh: $p is missing (Debian: python3, time)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ovbench-mime.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/TMP" "$work/c/OUT" "$work/home"
OVARINE_DRIVES="C=$work/c;Z=/"
TMP='C:\TMP'
HOME=$work/home
XDG_DATA_HOME=$work/home/.local/share
export OVARINE_DRIVES TMP HOME XDG_DATA_HOME
unset OVARINE_ANSWERS OVCON_CHANNEL SPLITSIZE 2>/dev/null || true
cd "$work/c"
head -c $((mib * 1024 * 1024)) /dev/urandom > DATA.BIN

# The command file as MIME-Encode writes it: one item per line, then the number 0.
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

# Runs "$@" $runs times; sets secs (best wall clock) and kib (largest peak resident set).
measure() {
    secs= kib=0
    i=0
    while [ "$i" -lt "$runs" ]; do
        /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null 2>> "$work/stderr.txt"
        t=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0;
                for (k = 1; k <= n; k++) s = s * 60 + p[k]; print s }' "$work/time.txt")
        m=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        if [ -z "$secs" ] || awk "BEGIN { exit !($t < $secs) }"; then secs=$t; fi
        [ "$m" -gt "$kib" ] && kib=$m
        i=$((i + 1))
    done
}

echo "mime benchmark: $mib MiB of random bytes, best of $runs runs"
measure "$bin/mime" 'C:\TMP\vrl0.$$$'
ours_s=$secs ours_k=$kib
measure python3 peer.py DATA.BIN OUT/PEER.M
peer_s=$secs peer_k=$kib
awk -v a="$ours_s" -v am="$ours_k" -v b="$peer_s" -v bm="$peer_k" 'BEGIN {
    r = a > 0 ? b / a : 0
    printf "mime   ours %6.2f s %6.1f MiB   python %6.2f s %6.1f MiB   speed-up %.2f (goal 3)%s%s\n", a, am / 1024,
        b, bm / 1024, r, (r >= 3 ? "" : "  TOO SLOW"), (am > 8192 ? "  OVER 8 MiB" : "") }'

# What we wrote must read back in Python with the attachment intact.
python3 "$here/../tests/mime/check_mime.py" DATA.BIN DATA.BIN OUT/DATA.M > "$work/check.txt" ||
    { cat "$work/check.txt" >&2; echo "mime.sh: Python does not read our message back" >&2; exit 1; }
