#!/usr/bin/env bash
# Times tolvenix-search against ugrep's fuzzy search and ripgrep's exact search on four
# corpora and all of /usr, and prints a markdown report on standard output (progress on
# standard error), its last section one line per target with pass or fail.
#
#   bench/compare.sh [build-dir]          (default build-dir: build-compare in the tree)
#
# The corpora are made under a temporary directory and removed at the end: a copy of
# /usr/include, a copy of /usr/share/doc, the French, German and Russian manual pages
# (UTF-8 prose, from Debian's manpages-fr, -de and -ru, gunzipped), many small files, one
# big file. Each is searched
# by tolvenix-search (Formatted on 1, 2, 4, 8 and all jobs, Stream on 1 and all), ugrep -Z2
# and rg -i (rg's default search), on one core (pinned with taskset) and on all cores; the
# doc copy also with --no-decompress, and with decompression against rg -z and ugrep -z.
# All of /usr is searched in place, by tolvenix-search with its rules and without them
# against rg's default search and rg -uuu. The commands of a corpus are run in turn, round after round
# (so a tenant that slows the machine for a while slows every command alike), each with
# its output to /dev/null; GNU time gives the peak RSS and strace -c -f the system calls
# per small file. Missing tools are installed by scripts/deps.sh --bench.
#
# Environment (defaults in brackets; smaller values make a quick run):
#   BENCH_TREE_MB      at most this many MB of each tree copy, 0 for all of it [0]
#   BENCH_TINY_FILES   number of small files [200000]
#   BENCH_TINY_BYTES   size of each small file [431]
#   BENCH_BIG_MB       size of the big file in MB [524]
#   BENCH_WARMUP       warm-up rounds, not counted [3]
#   BENCH_RUNS         counted rounds, each command once a round [10]
#   BENCH_USR_RUNS     counted rounds of all of /usr [3]
#   BENCH_JOBS         thread count of the all-core rows [nproc]
#   BENCH_CORE         the CPU of the single-core rows [the first this shell may use]
#   BENCH_CORPORA      which corpora, of: inc doc utf8 tiny big usr [all six]
#   BENCH_TMPDIR       where the temporary directory is made [/tmp]
#   BENCH_BEFORE       a tolvenix-search of an earlier commit, timed beside this one in
#                      Formatted mode on 1, 2, 4, 8 and all jobs as "tolvenix-search before" [none]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
helper="$here/bench/compare.py"
build=${1:-$here/build-compare}
tree_mb=${BENCH_TREE_MB:-0}
tiny_files=${BENCH_TINY_FILES:-200000}
tiny_bytes=${BENCH_TINY_BYTES:-431}
big_mb=${BENCH_BIG_MB:-524}
warmup=${BENCH_WARMUP:-3}
runs=${BENCH_RUNS:-10}
usr_runs=${BENCH_USR_RUNS:-3}
jobs=${BENCH_JOBS:-$(nproc)}
corpora=${BENCH_CORPORA:-inc doc utf8 tiny big usr}
before=${BENCH_BEFORE:-}
fuzzy="recieve bufer"    # misspelled: receive buffer
exact="receive buffer"
calls_small=1000
calls_large=2000

say() { echo "compare.sh: $*" >&2; }

# The tools compared and measured with (taskset comes with util-linux, always installed).
bash "$here/scripts/deps.sh" --bench >&2

# The program, built in a directory of its own.
say "building tolvenix-search in $build"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVENIX_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tolvenix-search >/dev/null
tvx="$build/tolvenix-search"
have_jobs=no
# Read whole: grep -q would close the pipe early, and under pipefail the program's SIGPIPE
# would fail the test.
help_text=$("$tvx" --help)
[[ $help_text == *--jobs* ]] && have_jobs=yes
core=${BENCH_CORE:-$(python3 -c 'import os; print(min(os.sched_getaffinity(0)))')}

load=$(cut -d' ' -f1-3 /proc/loadavg)
root=$(mktemp -d "${BENCH_TMPDIR:-/tmp}/tvbXXXX")
trap 'rm -rf "$root"' EXIT
results="$root/results"
mkdir "$results"

# One command line per row, named tool|mode|threads for the report.
names=() commands=()
row() {
    names+=("$1")
    commands+=("$2")
}
tvx_jobs() { [ "$have_jobs" = yes ] && echo "--jobs $1"; return 0; }
rows_for() {
    local dir=$1 key=$2
    names=() commands=()
    local tvx_args="--start $dir --area 1 --select 0"
    local pin="taskset -c $core"
    if [ "$key" = usr ]; then
        # In place: the rules (binary, ignore files, hidden names, links) against rg's
        # defaults, and without them (--binary --no-ignore --hidden) against rg -uuu.
        row "tolvenix-search|Formatted|$jobs" "$tvx $tvx_args --mode 1 $(tvx_jobs "$jobs") '$fuzzy' '*.*'"
        row "tolvenix-search|Formatted, no rules|$jobs" \
            "$tvx $tvx_args --mode 1 $(tvx_jobs "$jobs") --binary --no-ignore --hidden '$fuzzy' '*.*'"
        row "rg -i (exact)||$jobs" "rg -c -i -j$jobs '$exact' $dir"
        row "rg -i -uuu (exact)||$jobs" "rg -c -i -uuu -j$jobs '$exact' $dir"
        return 0
    fi
    row "tolvenix-search|Formatted|1" "$pin $tvx $tvx_args --mode 1 $(tvx_jobs 1) '$fuzzy' '*.*'"
    row "tolvenix-search|Stream|1" "$pin $tvx $tvx_args --mode 0 $(tvx_jobs 1) '$fuzzy' '*.*'"
    if [ "$jobs" -gt 1 ]; then
        if [ "$have_jobs" = yes ]; then
            local n
            for n in 2 4 8; do
                [ "$n" -lt "$jobs" ] && row "tolvenix-search|Formatted|$n" "$tvx $tvx_args --mode 1 --jobs $n '$fuzzy' '*.*'"
            done
        fi
        row "tolvenix-search|Formatted|$jobs" "$tvx $tvx_args --mode 1 $(tvx_jobs "$jobs") '$fuzzy' '*.*'"
        row "tolvenix-search|Stream|$jobs" "$tvx $tvx_args --mode 0 $(tvx_jobs "$jobs") '$fuzzy' '*.*'"
        if [ "$key" = doc ]; then
            row "tolvenix-search|Formatted, --no-decompress|$jobs" \
                "$tvx $tvx_args --mode 1 $(tvx_jobs "$jobs") --no-decompress '$fuzzy' '*.*'"
            row "rg -i -z (exact)||$jobs" "rg -c -i -z -j$jobs '$exact' $dir"
            row "ugrep -Z2 -z||$jobs" "ugrep -r -c -i -Z2 -z -J$jobs '$fuzzy' $dir"
        fi
    fi
    if [ -n "$before" ]; then
        local m
        row "tolvenix-search before|Formatted|1" "$pin $before $tvx_args --mode 1 --jobs 1 '$fuzzy' '*.*'"
        # The same job counts as this build's rows, each once.
        for m in 2 4 8; do
            [ "$m" -lt "$jobs" ] && row "tolvenix-search before|Formatted|$m" "$before $tvx_args --mode 1 --jobs $m '$fuzzy' '*.*'"
        done
        [ "$jobs" -gt 1 ] && row "tolvenix-search before|Formatted|$jobs" "$before $tvx_args --mode 1 --jobs $jobs '$fuzzy' '*.*'"
    fi
    row "ugrep -Z2||1" "$pin ugrep -r -c -i -Z2 -J1 '$fuzzy' $dir"
    [ "$jobs" -gt 1 ] && row "ugrep -Z2||$jobs" "ugrep -r -c -i -Z2 -J$jobs '$fuzzy' $dir"
    row "rg -i (exact)||1" "$pin rg -c -i -j1 '$exact' $dir"
    [ "$jobs" -gt 1 ] && row "rg -i (exact)||$jobs" "rg -c -i -j$jobs '$exact' $dir"
    return 0
}

# Runs one command line (split as the timing splits it, without a shell) under a prefix command.
run_split() {
    local -a prefix=() argv=()
    while [ "$1" != -- ]; do
        prefix+=("$1")
        shift
    done
    eval "argv=($2)"
    "${prefix[@]}" "${argv[@]}"
}

bench_corpus() {
    local key=$1 dir=$2 rounds=$3
    say "timing the $key corpus"
    rows_for "$dir" "$key"
    # Warm the cache (all of /usr by the warm-up rounds alone).
    [ "$key" = usr ] || find "$dir" -type f -exec cat {} + >/dev/null
    local k
    for k in "${!names[@]}"; do
        printf '%s\t%s\n' "${names[$k]}" "${commands[$k]}"
    done >"$results/$key.commands"
    python3 "$helper" time "$results/$key.commands" "$warmup" "$rounds" >"$results/$key.json"
    [ "$key" = usr ] && return 0  # its peak RSS is that of the made corpora's runs
    for k in "${!names[@]}"; do
        run_split /usr/bin/time -f %M -o "$results/rss" -- "${commands[$k]}" >/dev/null 2>&1 || true
        printf '%s\t%s\t%s\n' "$key" "${names[$k]}" "$(tail -n 1 "$results/rss")" >>"$results/rss.tsv"
    done
}

for key in $corpora; do
    say "making the $key corpus"
    case $key in
    inc) python3 "$helper" tree /usr/include "$root/inc" "$tree_mb" >"$results/inc.stats" ;;
    doc) python3 "$helper" tree /usr/share/doc "$root/doc" "$tree_mb" >"$results/doc.stats" ;;
    utf8)
        mkdir -p "$root/utf8src"
        for lang in fr de ru; do cp -rL "/usr/share/man/$lang" "$root/utf8src/"; done
        find "$root/utf8src" -type f -name '*.gz' -exec gunzip -f {} +
        python3 "$helper" tree "$root/utf8src" "$root/utf8" "$tree_mb" >"$results/utf8.stats"
        rm -rf "${root:?}/utf8src"
        ;;
    tiny) python3 "$helper" tiny "$root/tiny" "$tiny_files" "$tiny_bytes" >"$results/tiny.stats" ;;
    big) python3 "$helper" big "$root/big" "$big_mb" >"$results/big.stats" ;;
    usr)
        python3 "$helper" size /usr >"$results/usr.stats"
        bench_corpus usr /usr "$usr_runs"
        continue
        ;;
    *)
        say "unknown corpus $key (inc, doc, utf8, tiny, big or usr)"
        exit 2
        ;;
    esac
    bench_corpus "$key" "$root/$key" "$runs"
    rm -rf "${root:?}/$key"
done

# System calls per small file: the difference between a search of 1,000 and one of 2,000
# files of 2,000 bytes, so the calls of starting and ending the process cancel out.
say "counting system calls"
for n in $calls_small $calls_large; do
    python3 "$helper" tiny "$root/calls$n" "$n" 2000 >/dev/null
done
calls_rows=("tolvenix-search|Formatted|1" "rg -i (exact)||1")
[ "$have_jobs" = yes ] && [ "$jobs" -gt 1 ] && calls_rows+=("tolvenix-search|Formatted|$jobs")
[ "$jobs" -gt 1 ] && calls_rows+=("rg -i (exact)||$jobs")
for n in $calls_small $calls_large; do
    rows_for "$root/calls$n" calls
    for k in "${!names[@]}"; do
        for want in "${calls_rows[@]}"; do
            [ "${names[$k]}" = "$want" ] || continue
            out="$results/calls-$k-$n"
            # Unpinned: taskset's own calls would count but not cancel out in the difference.
            run_split strace -c -f -o "$out" -- "${commands[$k]#taskset -c $core }" >/dev/null 2>&1 || true
            printf '%s\t%s\t%s\n' "${names[$k]}" "$n" "$out" >>"$results/calls.tsv"
        done
    done
done

{
    printf 'jobs\t%s\n' "$jobs"
    printf 'have_jobs\t%s\n' "$have_jobs"
    printf 'core\t%s\n' "$core"
    printf 'load\t%s\n' "$load"
    printf 'cpu\t%s\n' "$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)"
    printf 'commit\t%s\n' "$(git -C "$here" describe --always --dirty 2>/dev/null || echo unknown)"
    printf 'ugrep\t%s\n' "$(ugrep --version | head -n 1 | cut -d' ' -f1-2)"
    printf 'rg\t%s\n' "$(rg --version | head -n 1 | cut -d' ' -f1-2)"
    printf 'warmup\t%s\n' "$warmup"
    printf 'runs\t%s\n' "$runs"
    printf 'usr_runs\t%s\n' "$usr_runs"
    printf 'fuzzy\t%s\n' "$fuzzy"
    printf 'exact\t%s\n' "$exact"
    printf 'calls_small\t%s\n' "$calls_small"
    printf 'calls_large\t%s\n' "$calls_large"
} >"$results/meta.tsv"
python3 "$helper" report "$results"
