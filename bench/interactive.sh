#!/usr/bin/env bash
# Times the full-screen program in a tmux pane of 80 x 25, in one of two cases:
#
#   bench/interactive.sh [DIR] [build-dir]        (defaults: /usr/include, build-compare)
#   bench/interactive.sh live [DIR] [build-dir]
#
# The search case: from F10 (from the Y of "Do it anyway?" after the first) until "Search
# ended" shows, against tolvenix-search on the same settings, the two by turns; prints
# both medians and their ratio. The terminal's own latency (the key through tmux, the
# screen back) is in the first, the start of a process in the second.
#
# The live case: on the live search screen (F9), the request BENCH_LIVE_TEXT ["recieve
# bufer length", 20 characters] typed at BENCH_KEYS_PER_S [15] keys a second; for each key,
# the time until its character shows in the field (the terminal's own latency, with that
# of the look at the screen), until the screen first lists hits for the text typed so far
# and until it shows that search complete ("-" where the next key came first; a blank
# typed shows as the text before it); then the program's CPU time
# in the second that starts 100 ms after the last list, and tolvenix-search's time for
# the whole request. BENCH_RUNS [3] rounds, medians per key over them.
#
# Both search DIR and the directories below it (the delivered search area) with the
# delivered settings (no defaults file), so on all processors in the delivered mode: the
# search case for BENCH_TEXT ["recieve bufer"] in "*.*", BENCH_RUNS [10] searches each.
# BENCH_NO_BUILD=1 takes the build directory's programs as they are.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
live=false
if [ "${1:-}" = live ]; then
    live=true
    shift
fi
dir=$(cd "${1:-/usr/include}" && pwd)
build=$(cd "${2:-$here/build-compare}" 2>/dev/null && pwd || echo "${2:-$here/build-compare}")
text=${BENCH_TEXT:-recieve bufer}
if $live; then
    runs=${BENCH_RUNS:-3}
    text=${BENCH_LIVE_TEXT:-recieve bufer length}
else
    runs=${BENCH_RUNS:-10}
fi

if [ "${BENCH_NO_BUILD:-}" != 1 ]; then
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVENIX_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" --target tolvenix tolvenix-search >/dev/null
fi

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

# The program's CPU time so far, in clock ticks (user and system, all its threads).
cpu_ticks() {
    local program
    program=$(pgrep -P "$(tvx_pane '#{pane_pid}')" | head -1)
    awk '{ print $14 + $15 }' "/proc/$program/stat"
}

# The live case: the request typed key by key at the rate asked, each key's times.
live_case() {
    local rate=${BENCH_KEYS_PER_S:-15} n=${#text} round k step next now screen prefix
    local -a echo first final cpu tool_times
    step=$((1000 / rate))
    tvx_open_main_screen
    tvx_send Enter
    tvx_wait_for "SEARCH SPECIFICATION"
    tvx_type_into_row 21 "*.*"
    for ((round = 0; round < runs; round++)); do
        tool_times+=("$(tool_once)")
        tvx_send F9
        tvx_wait_for "No text to search for"
        local -a sent=() seen_echo=() seen_first=() seen_final=()
        next=$(now_ms)
        k=0
        # Each pass looks at the screen once; the keys go out on time between the looks.
        while :; do
            now=$(now_ms)
            if ((k < n && now >= next)); then
                tvx_type "${text:k:1}"
                sent[k]=$now
                k=$((k + 1))
                next=$((next + step))
            fi
            screen=$(tvx_screen)
            now=$(now_ms)
            local seeking state row5 typed field rows
            mapfile -t rows <<<"$screen"  # no process per row: the looks come the more often
            seeking=${rows[1]:-} field=${rows[19]:-} row5=${rows[4]:-} state=${rows[17]:-}
            # The terminal's own latency: the key typed into the field, seen.
            for ((typed = k; typed >= 1; typed--)); do
                [ -z "${seen_echo[typed - 1]:-}" ] || break
                [[ "$field" == "║Search for: ${text:0:typed}"* ]] && seen_echo[typed - 1]=$((now - sent[typed - 1]))
            done
            # The list on screen is for the text typed when the header shows it.
            for ((typed = k; typed >= 1; typed--)); do
                prefix=${text:0:typed}
                [[ "$seeking" == "║Seeking: $prefix"* ]] && [[ "$seeking" != "║Seeking: $prefix"[!\ ]* ]] && break
            done
            if ((typed >= 1)) && [ -z "${seen_final[typed - 1]:-}" ]; then
                [[ "$row5" == "  1 "* ]] && [ -z "${seen_first[typed - 1]:-}" ] && seen_first[typed - 1]=$((now - sent[typed - 1]))
                if [[ "$state" == *"Search complete"* ]]; then
                    seen_final[typed - 1]=$((now - sent[typed - 1]))
                    [ -n "${seen_first[typed - 1]:-}" ] || seen_first[typed - 1]=${seen_final[typed - 1]}
                fi
            fi
            ((k < n)) || [ -z "${seen_final[n - 1]:-}" ] || break
            ((now - sent[k - 1] < 20000)) || { echo "live: no complete list for \"$text\" after 20 s" >&2; exit 1; }
        done
        # Nothing more to do: the program's CPU time in a second from 100 ms on.
        sleep 0.1
        local before after
        before=$(cpu_ticks)
        sleep 1
        after=$(cpu_ticks)
        cpu+=($(((after - before) * 1000 / $(getconf CLK_TCK))))
        for ((k = 0; k < n; k++)); do
            echo[k]+="${seen_echo[k]:--} "
            first[k]+="${seen_first[k]:--} "
            final[k]+="${seen_final[k]:--} "
        done
        tvx_send Escape
        tvx_wait_for "MAIN SEARCH SCREEN"
    done
    # med VALUES...: the median of the numbers among them, "-" when none is one.
    med() {
        local numbers
        numbers=$(printf '%s\n' "$@" | grep -E '^[0-9]+$' || true)
        if [ -n "$numbers" ]; then median <<<"$numbers"; else echo -; fi
    }
    echo "live search of $dir, \"$text\" typed at $rate keys/s, $runs rounds; medians (ms):"
    printf '  %-3s %-22s %8s %8s %8s\n' key "text so far" echo first final
    for ((k = 0; k < n; k++)); do
        # shellcheck disable=SC2086
        printf '  %-3s %-22s %8s %8s %8s\n' "$((k + 1))" "\"${text:0:k+1}\"" "$(med ${echo[k]})" "$(med ${first[k]})" \
            "$(med ${final[k]})"
    done
    echo "  tolvenix-search for the whole text    $(med "${tool_times[@]}") ms"
    echo "  CPU time 100-1100 ms after the last list $(med "${cpu[@]}") ms"
    tvx_quit_from_main_screen >/dev/null 2>&1 || true
}

if $live; then
    live_case
    exit 0
fi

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
