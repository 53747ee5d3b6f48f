# The settings screens on a real terminal: the search area set on the Search
# Specifications screen rules the next search; the mode set on the Utility Settings screen
# changes the layout of the hit on show without a new search; the main screen's help
# pages leafed with Up and Down.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

printf 'The elephants on parade were big.\r\nSecond line here.\r\n' > "$TVX_CWD/A.TXT"
mkdir -p "$TVX_CWD/SUB"
printf 'elephants on parade in the child directory\r\n' > "$TVX_CWD/SUB/B.TXT"

Normal="fg=11 bg=4"     # scheme 3
Highlight="fg=4 bg=7"

# wait_style COLUMN ROW STYLE: until the cell has the look STYLE.
wait_style() {
    tvx_until eval '[ "$(tvx_cell_style '"$1 $2"')" = "'"$3"'" ]' ||
        tvx_fail "cell $1,$2 is $(tvx_cell_style "$1" "$2"), expected $3"
}

tvx_open_main_screen

# The start directory only: the child directory's file is not searched.
tvx_search_here "elephants parade" "*.TXT"
tvx_wait_for "#   1 of   1"
tvx_wait_for "work\\A.TXT"
tvx_screen_lacks "B.TXT" || tvx_fail "the child directory was searched"
tvx_wait_for "MODE:Formatted"
tvx_wait_row 5 "The elephants on parade were big."
tvx_wait_row 6 " Second line here."

# F3, F7 and Up twice: 1 (Formatted, all) -> 3 -> 0 (Stream, all); Esc twice.
tvx_send F3
tvx_wait_for "UTILITY SETTINGS"
tvx_wait_for "F7 = Search and display mode"
tvx_send F7
wait_style 3 14 "$Highlight"
tvx_send Up
tvx_wait_for "Formatted - find one (the best) match per file"
tvx_send Up
tvx_wait_for "Stream - find multiple matches per file"
tvx_send Escape
wait_style 3 14 "$Normal"
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"

# The same hit, no new search, now in the Stream layout: the line end runs on as blanks.
tvx_wait_for "MODE: Stream,"
tvx_wait_row 5 "The elephants on parade were big.  Second line here."
tvx_screen_has "#   1 of   1" || tvx_fail "the hit list changed"

# F2, F3 and Up: the start directory and its child directories; Esc back.
tvx_send F2
tvx_wait_for "SEARCH SPECIFICATIONS"
tvx_wait_for 'F3 = Search area:  The above directory only'
tvx_send F3
wait_style 3 7 "$Highlight"
tvx_send Up
tvx_wait_for 'F3 = Search area:  The above directory + "child directories"'
tvx_send Enter
wait_style 3 7 "$Normal"
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"

# The next search reads the child directory too. The search signature is a plain sum, in
# which this change of area and that of mode cancel out: the repetition question may come.
tvx_send F10
tvx_until eval 'tvx_screen_has "Search ended" || tvx_screen_has "Do it anyway?"' ||
    tvx_fail "no search started"
if tvx_screen_has "Do it anyway?"; then tvx_send y; fi
tvx_wait_for "Search ended"
tvx_screen_has "FILES SEARCHED: 2" || tvx_fail "not both files searched"
tvx_screen_has "SUB\\B.TXT" || tvx_fail "the child directory's file is not listed"
tvx_send Space
tvx_wait_for "#   1 of   2"

# F1: three pages; Up on the first and Down on the last do nothing.
Nav1="║  Press ESC to return to the Main Search Screen, DOWNARROW for next screen.   ║"
Nav2="║ Press ESC to return to Main Search Screen, UP/DWNARROW for prev/next screen. ║"
Nav3="║ Press ESC to return to the Main Search Screen, UPARROW for previous screen.  ║"
tvx_send F1
tvx_wait_for " MAIN SEARCH HELP SCREEN - PG. 1 OF 3 "
tvx_expect_row 23 "$Nav1"
tvx_send Up
sleep 0.3
tvx_screen_has "PG. 1 OF 3" || tvx_fail "Up left the first page"
tvx_send Down
tvx_wait_for " MAIN SEARCH HELP SCREEN - PG. 2 OF 3 "
tvx_expect_row 23 "$Nav2"
tvx_send Down
tvx_wait_for " MAIN SEARCH HELP SCREEN - PG. 3 OF 3 "
tvx_expect_row 23 "$Nav3"
tvx_send Down
sleep 0.3
tvx_screen_has "PG. 3 OF 3" || tvx_fail "Down left the last page"
tvx_send Up
tvx_wait_for " MAIN SEARCH HELP SCREEN - PG. 2 OF 3 "
tvx_send Up
tvx_wait_for " MAIN SEARCH HELP SCREEN - PG. 1 OF 3 "
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_wait_for "#   1 of   2"

tvx_send Escape
tvx_wait_for "Spacebar=Main Program"
tvx_send Q
tvx_expect_exit 0
tvx_pass
