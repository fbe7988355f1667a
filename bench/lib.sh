# Shared by the benchmark scripts (sourced, POSIX sh): arguments, the sandbox, the command file,
# timing and the report line.
#
#   . "$(dirname "$0")/lib.sh"
#   bench_args "$@"                       build folder, MiB, runs -> build mib runs bin
#   bench_need "Debian: time" /usr/bin/time ...   stops when a program is missing
#   bench_sandbox name [folder ...]       temporary drive C (with TMP and the folders), the
#                                          environment pointing into it, cd there, and DATA.BIN
#                                          of $mib MiB of random bytes; removed on exit
#   cmdfile "C:\OVARINE\x.exe ..."        the command file as the shell writes it
#   sh -c "$kept_copy" in out              a copy synced as every output is
#   prepare='...' measure cmd args ...    best wall clock in secs, the median in median, largest
#                                          peak memory in kib
#   bench_versus name command-line program peer-name goal peer-command ...
#                                          ours (run from the command file) then the peer, and the
#                                          report line; ours_s and ours_k keep our figures
#   bench_report name secs kib peer-name peer-secs peer-kib goal
#                                          one line: both, the ratio ours / peer, and what misses
#                                          a goal (ratio above goal, more than 8 MiB for ours)
#   bench_speedup (same arguments)        the same with the speed-up peer / ours (goal: at least)

bench_args() {
    build=${1:-build}
    mib=${2:-64}
    runs=${3:-3}
    bin=$(cd "$build/bin" && pwd)
}

bench_need() {  # hint program ...
    _hint=$1
    shift
    for _p in "$@"; do
        command -v "$_p" >/dev/null 2>&1 || { echo "$(basename "$0"): $_p is missing ($_hint)" >&2; exit 1; }
    done
}

bench_sandbox() {  # name folder ...
    work=$(mktemp -d "${TMPDIR:-/tmp}/ovbench-$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    shift
    mkdir -p "$work/c/TMP" "$work/home"
    for _d in "$@"; do mkdir -p "$work/c/$_d"; done
    OVARINE_DRIVES="C=$work/c;Z=/"
    TMP='C:\TMP'
    HOME=$work/home
    XDG_DATA_HOME=$work/home/.local/share
    export OVARINE_DRIVES TMP HOME XDG_DATA_HOME
    unset OVARINE_ANSWERS OVCON_CHANNEL SPLITSIZE 2>/dev/null || true
    cd "$work/c"
    head -c $((mib * 1024 * 1024)) /dev/urandom > DATA.BIN
}

# A copy kept as the system keeps every file it writes: synced before it takes its name, and its
# folder synced after (sh -c "$kept_copy" INPUT COPY).  The machine's limit for a module's output.
kept_copy='cat "$0" > "$1.tmp" && sync "$1.tmp" && mv "$1.tmp" "$1" && sync "$(dirname "$1")"'

# The command file as the shell writes it: the command line, CR LF, the number 0.
cmdfile() { printf '%s\r\n0' "$1" > TMP/vrl0.\$\$\$; }

# Runs "$@" $runs times, after eval "$prepare" each time; sets secs (best wall clock, to the
# millisecond: a copy of 64 MiB takes only some hundredths), median (the middle one of the runs)
# and kib (largest peak resident set).
measure() {
    secs= kib=0 _all=
    _i=0
    while [ "$_i" -lt "$runs" ]; do
        [ -n "${prepare:-}" ] && eval "$prepare"
        _t0=$(date +%s%N)
        /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null 2>> "$work/stderr.txt"
        _t1=$(date +%s%N)
        _t=$(awk -v a="$_t0" -v b="$_t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
        _m=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
        if [ -z "$secs" ] || awk "BEGIN { exit !($_t < $secs) }"; then secs=$_t; fi
        _all="$_all $_t"
        [ "$_m" -gt "$kib" ] && kib=$_m
        _i=$((_i + 1))
    done
    median=$(echo $_all | tr ' ' '\n' | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
}

bench_versus() {  # name command-line program peer-name goal peer-command ...
    prepare="cmdfile '$2'"
    measure "$bin/$3" 'C:\TMP\vrl0.$$$'
    ours_s=$secs ours_k=$kib
    _n=$1 _pn=$4 _g=$5
    shift 5
    prepare=
    measure "$@"
    bench_report "$_n" "$ours_s" "$ours_k" "$_pn" "$secs" "$kib" "$_g"
}

bench_report() {  # name secs kib peer-name peer-secs peer-kib goal
    _bench_line ratio "$@"
}

# The same line for a goal of being faster: the speed-up peer / ours, and whether it falls short.
bench_speedup() {  # name secs kib peer-name peer-secs peer-kib goal
    _bench_line speed-up "$@"
}

_bench_line() {  # ratio|speed-up name secs kib peer-name peer-secs peer-kib goal
    awk -v k="$1" -v n="$2" -v a="$3" -v am="$4" -v pn="$5" -v b="$6" -v bm="$7" -v lim="$8" 'BEGIN {
        if (k == "ratio") { r = b > 0 ? a / b : 0; miss = r > lim }
        else { r = a > 0 ? b / a : 0; miss = r < lim }
        printf "%-12s ours %7.3f s %6.1f MiB   %-8s %7.3f s %6.1f MiB   %s %5.2f (goal %g)%s%s\n", n, a, am / 1024,
            pn, b, bm / 1024, k, r, lim, (miss ? "  MISSED" : ""), (am > 8192 ? "  OVER 8 MiB" : "") }'
}
