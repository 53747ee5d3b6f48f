# The hit list on a real terminal: F7 and Alt-7 open it from the main search screen, the
# arrows move the selection, Enter shows the selected hit there, Esc leaves the current
# hit as it was.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

for n in 1 2 3 4 5; do
    pad=$(printf '%*s' "$n" '' | tr ' ' x)
    printf 'filler line\n%s the zebra crossing\n' "$pad" > "$TVX_CWD/Z$n.TXT"
done
host=$(cd "$TVX_CWD" && pwd -P)

tvx_open_main_screen
tvx_search_here "zebra crossing" "*.TXT"
tvx_wait_for "#   1 of   5"

tvx_send F7
tvx_wait_for " HIT LIST "
# One hit a row, best first: rank, score, path, line 2, the text of the line.
for rank in 1 2 3 4 5; do
    row=$(tvx_row $((4 + rank)))
    case $row in
    "  $rank "*"$host"*" 2 "*"the zebra crossing"*) ;;
    "  $rank "*"..."*"TXT"*" 2 "*"the zebra crossing"*) ;;
    *) tvx_fail "list row $rank: [$row]" ;;
    esac
done
tvx_expect_row 23 "║F1=Help│Enter=Show in viewer│F8=Edit│Esc=Back to the Main Search Screen       ║"
# The selected row is in the highlight colours, the others are not.
[ "$(tvx_cell_style 1 5)" != "$(tvx_cell_style 1 6)" ] || tvx_fail "the selection is not shown"

tvx_send Down
tvx_send Down
tvx_wait_for "#   3 of   5"
tvx_send Enter
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_wait_for "#   3 of   5"
tvx_send F6
tvx_wait_for "#   4 of   5"

# Alt-7 opens it too, on the current hit; Esc leaves that hit current.
tvx_send M-7
tvx_wait_for " HIT LIST "
tvx_wait_for "#   4 of   5"
tvx_send Home
tvx_wait_for "#   1 of   5"
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_wait_for "#   4 of   5"
tvx_pass
