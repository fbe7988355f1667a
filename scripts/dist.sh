#!/usr/bin/env bash
# Makes the distribution folder the installer expects: the programs and the help and filter files
# under their underscore names, the two text files, the console host the modules run in, and the
# shell as install.exe.
#   scripts/dist.sh [BUILD_DIR [OUT_DIR]]      (default: build, BUILD_DIR/dist)
# Then run OUT_DIR/install.exe: it moves everything into the folder it asks for.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$build/dist}
# The programs of the module table, as the build lists them, and the console host.
if [ ! -f "$build/modules.txt" ]; then
  echo "dist.sh: $build is not a configured build folder (no modules.txt)" >&2
  exit 1
fi
mapfile -t programs < "$build/modules.txt"
mkdir -p "$out"
for m in "${programs[@]}" ovcon; do
  cp "$build/bin/$m" "$out/$m.ex_"
done
cp dist/OVARINE.HLP "$out/ovarine.hl_"
for f in dist/filters/*.flt; do
  b=$(basename "$f" .flt)
  cp "$f" "$out/$b.fl_"
done
printf 'Ovarine 7.5\r\nBinary to text conversion for mail and news.\r\n' > "$out/ovarine.txt"
printf 'Run INSTALL.EXE and name the folder to install Ovarine into.\r\n' > "$out/readme.txt"
cp "$build/bin/ovarine" "$out/install.exe"
echo "$out"
