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

# The mouse (SGR reports, cells from 1): a click on "F7=Hit list" opens the list, a click
# on the fifth row selects it, a double click on the second opens that hit.
sgr() { printf '%s' "$1" | od -An -tx1; }  # the bytes of a report after ESC [ <
sgr_press() { tvx_send_hex 1b 5b 3c $(sgr "$1;$2;$3M"); }
sgr_release() { tvx_send_hex 1b 5b 3c $(sgr "0;$1;$2m"); }
sgr_press 0 60 23; sgr_release 60 23
tvx_wait_for " HIT LIST "
sgr_press 0 30 9; sgr_release 30 9
tvx_wait_for "#   5 of   5"
# The second click follows once the first has selected (a key read discards what came
# with it, as typed-ahead keys).
sgr_press 0 30 6; sgr_release 30 6
tvx_wait_for "#   2 of   5"
sgr_press 0 30 6; sgr_release 30 6
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_wait_for "#   2 of   5"
# The wheel scrolls the viewer: down a notch moves the text, up a notch brings it back.
row5=$(tvx_row 5)
sgr_press 65 40 8
tvx_until eval '[ "$(tvx_row 5)" != "$row5" ]' || tvx_fail "the wheel did not scroll"
sgr_press 64 40 8
tvx_until eval '[ "$(tvx_row 5)" = "$row5" ]' || tvx_fail "the wheel did not scroll back"

# A resize draws the screen afresh at the terminal's size, on the list as on the main
# screen, and back at 80 x 25 it is as before.
# row_spans N HEAD: row N starts with HEAD and runs, blank-padded, to a ║ in column 132.
row_spans() {
    local row
    row=$(tvx_row "$1")
    [[ "$row" == "$2"*" ║" ]] && [ "$(printf '%s' "$row" | LC_ALL=C.UTF-8 wc -m)" -eq 132 ]
}
before=$(tvx_screen)
tvx_resize 132 43
tvx_until row_spans 41 "║F1=Help│F2=Specs│F3=Utils│F4=Mark/print│F5=Prev│F6=Next│F7=Hit list│F10=Search" ||
    tvx_fail "the main screen's key row at 132 x 43: $(tvx_row 41)"
tvx_send F7
tvx_wait_for " HIT LIST "
tvx_until row_spans 41 "║F1=Help│Enter=Show in viewer│F8=Edit│Esc=Back to the Main Search Screen" ||
    tvx_fail "the list's key row at 132 x 43: $(tvx_row 41)"
tvx_until eval '[[ "$(tvx_row 9)" == "  5 "* ]]' || tvx_fail "the list at 132 x 43: $(tvx_row 9)"
tvx_resize 80 25
tvx_wait_row 23 "║F1=Help│Enter=Show in viewer│F8=Edit│Esc=Back to the Main Search Screen       ║"
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_until eval '[ "$(tvx_screen)" = "$before" ]' || tvx_fail "the main screen after the resizes: $(tvx_screen)"
tvx_pass
