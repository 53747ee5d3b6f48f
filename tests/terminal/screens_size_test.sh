# A help page and the Utility Settings screen on a real terminal that is resized: each is
# drawn afresh at the new size, its frame reaching the terminal's right and bottom edges,
# the wheel leafs through the help pages, a click on a label acts as its key, and back
# at 80 x 25 each screen is as it was.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

sgr() { printf '%s' "$1" | od -An -tx1; }  # the bytes of a report after ESC [ <
sgr_press() { tvx_send_hex 1b 5b 3c $(sgr "$1;$2;$3M"); }
sgr_release() { tvx_send_hex 1b 5b 3c $(sgr "0;$1;$2m"); }
# row_spans N HEAD TAIL WIDTH: row N starts with HEAD, ends with TAIL and is WIDTH wide.
row_spans() {
    local row
    row=$(tvx_row "$1")
    [[ "$row" == "$2"*"$3" ]] && [ "$(printf '%s' "$row" | LC_ALL=C.UTF-8 wc -m)" -eq "$4" ]
}

tvx_open_main_screen
tvx_send F1
tvx_wait_for "MAIN SEARCH HELP SCREEN - PG. 1 OF 3"
help80=$(tvx_screen)

tvx_resize 132 43
tvx_until row_spans 42 "╚═" "═╝" 132 || tvx_fail "the help page's bottom at 132 x 43: $(tvx_row 42)"
tvx_until row_spans 40 "╟─" "─╢" 132 || tvx_fail "the help page's rule at 132 x 43: $(tvx_row 40)"
tvx_until row_spans 30 "║" "║" 132 || tvx_fail "the help page's blank rows at 132 x 43: $(tvx_row 30)"
[[ "$(tvx_row 41)" == "║"*"Press ESC to return to the Main Search Screen"*"║" ]] ||
    tvx_fail "the help page's navigation row at 132 x 43: $(tvx_row 41)"
# The wheel leafs on, and back.
sgr_press 65 40 20
tvx_wait_for "MAIN SEARCH HELP SCREEN - PG. 2 OF 3"
sgr_press 64 40 20
tvx_wait_for "MAIN SEARCH HELP SCREEN - PG. 1 OF 3"
tvx_resize 80 25
tvx_until eval '[ "$(tvx_screen)" = "$help80" ]' || tvx_fail "the help page back at 80 x 25: $(tvx_screen)"

tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_send F3
tvx_wait_for " UTILITY SETTINGS "
utility80=$(tvx_screen)
tvx_resize 100 30
tvx_until row_spans 29 "╚═" "═╝" 100 || tvx_fail "the settings screen's bottom at 100 x 30: $(tvx_row 29)"
tvx_until row_spans 4 "║ F2 = Beep at end of a search │ No" "║" 100 ||
    tvx_fail "the settings screen's row 4 at 100 x 30: $(tvx_row 4)"
[[ "$(tvx_row 28)" == "║"*"Press ESC to return to the Main Search Screen"*"║" ]] ||
    tvx_fail "the settings screen's instructions at 100 x 30: $(tvx_row 28)"
# A click on a setting's label acts as its key: F2 changes "Beep at end", Up steps it on.
sgr_press 0 10 4; sgr_release 10 4
tvx_wait_for "The UpArrow and Downarrow keys scroll through all allowed choices."
tvx_send Up
tvx_until row_spans 4 "║ F2 = Beep at end of a search │ Once" "║" 100 ||
    tvx_fail "the click on F2 and Up: $(tvx_row 4)"
tvx_send Down
tvx_until row_spans 4 "║ F2 = Beep at end of a search │ No" "║" 100 || tvx_fail "Down: $(tvx_row 4)"
tvx_send Enter
tvx_wait_for "Press a function key to select the indicated setting."
tvx_resize 80 25
tvx_until eval '[ "$(tvx_screen)" = "$utility80" ]' || tvx_fail "the settings screen back at 80 x 25: $(tvx_screen)"
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_pass
