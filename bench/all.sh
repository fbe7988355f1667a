#!/bin/sh
# Every benchmark in one run, one after the other; a script that fails (a peer missing, a wrong
# output) is named at the end and makes the exit status 1, the others still run.  The shell's
# start is timed only when the build has the shell.
#
#   bench/all.sh [build-folder] [MiB] [runs]      (defaults: build, 64, 3)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
mib=${2:-64}
runs=${3:-3}
failed=

for s in copy ship uu btoa_binhex mime parvel; do
    sh "$here/$s.sh" "$build" "$mib" "$runs" || failed="$failed $s"
    echo
done
if [ -x "$build/bin/ovarine" ]; then
    sh "$here/shell.sh" "$build" "$runs" || failed="$failed shell"
else
    echo "shell: skipped ($build/bin/ovarine not built)"
fi

[ -z "$failed" ] || { echo "failed:$failed" >&2; exit 1; }
