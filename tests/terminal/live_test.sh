# The live search on a real terminal: F9 opens it on the main screen's request, every key
# typed searches again and the list follows; Tab edits the file spec; Esc leaves the main
# screen as it was and no search thread running; Enter takes the request and the hits over.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

# Five files ranked by how far in the words stand: Z1.TXT first.
pad=
for n in 1 2 3 4 5; do
    pad+=x
    printf 'filler line\n%s the zebra crossing\n' "$pad" > "$TVX_CWD/Z$n.TXT"
done
printf 'the quick fox\n' > "$TVX_CWD/FOX.TXT"
printf 'a zebra crossing\n' > "$TVX_CWD/NOTE.DOC"

# threads: the program's threads now.
threads() {
    local program
    program=$(pgrep -P "$(tvx_pane '#{pane_pid}')" | head -1)
    ls "/proc/$program/task" | wc -l
}

# erase ROW N: N Backspaces into the field on ROW, each once the one before has acted
# (keys that come with a Backspace are discarded, as typed ahead).
erase() {
    local row=$1 n=$2 now k
    for ((k = 0; k < n; k++)); do
        now=$(tvx_row "$row")
        tvx_send BSpace
        tvx_until eval '[ "$(tvx_row '"$row"')" != "$now" ]' || tvx_fail "Backspace on row $row: $now"
    done
}

tvx_open_main_screen
tvx_type_into_row 20 "old"
tvx_send Enter
tvx_wait_for "SEARCH SPECIFICATION"
tvx_type_into_row 21 "*.TXT"
tvx_send F9
tvx_wait_for " LIVE SEARCH "
tvx_wait_for "Search complete: 6 files searched, 0 hits"
tvx_expect_row 23 "║F1=Help│Tab=Other field│Enter=Show in viewer│F8=Edit│Esc=Back                 ║"

# Typed on: each key searches again; the list is that of the text typed.
erase 20 3
tvx_wait_for "No text to search for has been specified."
tvx_type_into_row 20 "zebra crossing"
tvx_wait_for "Search complete: 6 files searched, 5 hits"
tvx_expect_row_starts 2 "║Seeking: zebra crossing"
tvx_until eval '[[ "$(tvx_row 5)" == "  1 "*"Z1.TXT"*" 2 "*"the zebra crossing"* ]]' || tvx_fail "row 5: $(tvx_row 5)"
tvx_send Down
tvx_wait_for "#   2 of   5"

# The file spec on its own row.
tvx_send Tab
erase 21 5
tvx_wait_for "Must set \"File spec:\""
tvx_type_into_row 21 "*.DOC"
tvx_wait_for "Search complete: 1 file searched, 1 hit"
tvx_until eval '[[ "$(tvx_row 5)" == "  1 "*"NOTE.DOC"* ]]' || tvx_fail "row 5: $(tvx_row 5)"

# Esc: the main screen's request as it was, and the program on one thread again.
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_expect_row_starts 20 "║Search for: old"
tvx_until eval '[ "$(threads)" = 1 ]' || tvx_fail "threads after Esc: $(threads)"

# Enter takes the request and the selected hit over (Alt-9 opens the screen too).
tvx_send M-9
tvx_wait_for " LIVE SEARCH "
erase 20 3
tvx_wait_for "No text to search for"
tvx_type_into_row 20 "zebra"
tvx_wait_for "Search complete: 6 files searched, 5 hits"
tvx_send End
tvx_wait_for "#   5 of   5"
tvx_send Enter
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_wait_for "#   5 of   5"
tvx_expect_row_starts 20 "║Search for: zebra"
tvx_until eval '[ "$(threads)" = 1 ]' || tvx_fail "threads after Enter: $(threads)"
tvx_quit_from_main_screen
tvx_pass
