#!/usr/bin/env bash
# Times the full-screen program's search against tolvenix-search's on the same settings:
# in a tmux pane of 80 x 25, from F10 (from the Y of "Do it anyway?" after the first) until
# "Search ended" shows, and tolvenix-search from its start to its end, the two by turns;
# prints both medians and their ratio. The terminal's own latency (the key through tmux,
# the screen back) is in the first, the start of a process in the second.
#
#   bench/interactive.sh [DIR] [build-dir]   (defaults: /usr/include, build-compare)
#
# Both search DIR and the directories below it (the delivered search area) for the text
# BENCH_TEXT ["recieve bufer"] in the files "*.*", with the delivered settings (no defaults
# file), so on all processors in the delivered mode; BENCH_RUNS [10] searches each.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "${1:-/usr/include}" && pwd)
build=${2:-$here/build-compare}
runs=${BENCH_RUNS:-10}
text=${BENCH_TEXT:-recieve bufer}

[ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVENIX_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tolvenix tolvenix-search >/dev/null

. "$here/tests/terminal/lib.sh"
TVX_CWD=$dir TVX_TIMEOUT=60 TVX_ENV=
tvx_init "$build/tolvenix"
mkdir -p "$TVX_CONFIG"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The batch tool, as the program searches: from DIR, the settings of no defaults file.
tool_once() {
    local start
    start=$(now_ms)
    (cd "$dir" && XDG_CONFIG_HOME=$TVX_CONFIG "$build/tolvenix-search" "$text" "*.*" >/dev/null)
    echo $(($(now_ms) - start))
}

# The program: the request typed once, then searched again and again.
tvx_open_main_screen
tvx_type_into_row 20 "$text"
tvx_send Enter
tvx_wait_for "SEARCH SPECIFICATION"
tvx_type_into_row 21 "*.*"
# Turn about, a search of each, so that both meet the same load of the machine.
times=() tools=()
for ((k = 0; k <= runs; k++)); do
    tool=$(tool_once)
    ((k == 0)) || tools+=("$tool")
    if ((k == 0)); then
        start=$(now_ms)
        tvx_send F10
    else
        tvx_send F10
        tvx_wait_for "Do it anyway"
        start=$(now_ms)
        tvx_send y
    fi
    until tvx_screen_has "Search ended"; do :; done
    ((k == 0)) || times+=($(($(now_ms) - start)))  # the first warms the cache
    mode=$(tvx_row 3 | sed -n 's/.*MODE: *\([A-Za-z/]*\).*/\1/p')
    tvx_send x
    tvx_wait_for "MAIN SEARCH SCREEN"
done
program=$(printf '%s\n' "${times[@]}" | median)
tool=$(printf '%s\n' "${tools[@]}" | median)
echo "searching $dir for \"$text\" (mode $mode), $runs runs each, medians:"
echo "  tolvenix-search        $tool ms"
echo "  tolvenix F10 to end    $program ms"
python3 -c "import sys; print('  ratio                  %.2f' % (float(sys.argv[2]) / float(sys.argv[1])))" "$tool" "$program"
tvx_leave_program >/dev/null 2>&1 || true
