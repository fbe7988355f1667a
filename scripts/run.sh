#!/usr/bin/env bash
# Installs what is missing, builds, and starts the shell with the module folder set to build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  cat <<MSG
There is no display here, so the shell cannot open its window.
Start it on a desktop with:  scripts/run.sh
Every module can also be run by hand; see "Running a module by hand" in README.md, e.g.:
  printf 'C:\\\\OVARINE\\\\ozt.exe file.zip file.uue\n0' > cmd.txt && build/bin/ozt cmd.txt
MSG
  exit 0
fi
# The shell's module folder is the folder it starts in (an options file's szServerPath aside),
# so it starts in build/bin; file arguments are made absolute first.
args=()
for a in "$@"; do
  if [ -e "$a" ]; then args+=("$(realpath -- "$a")"); else args+=("$a"); fi
done
cd build/bin
exec ./ovarine ${args[@]+"${args[@]}"}
