# The opening screen on a real terminal at 80 x 25, and "Q" giving the terminal back.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"
tvx_start

tvx_wait_for "TOLVENIX"
tvx_wait_row 24 "╚════════╧═══════╧════════╧════════════════╧═══════════════════════════════════╝"

blanks() { printf "%*s" "$1" ""; }
repeat() { local s="" i; for ((i = 0; i < $2; i++)); do s+=$1; done; printf "%s" "$s"; }

tvx_expect_row 1 "$(blanks 20)╔$(repeat ═ 37)╗$(blanks 21)"
tvx_expect_row 2 "$(blanks 20)║             TOLVENIX                ║$(blanks 21)"
for row in 3 4 5; do
    line=$(tvx_row $row)
    tvx_expect_eq "row $row left of the box" "$(blanks 20)║" "${line:0:21}"
    tvx_expect_eq "row $row right of the box" "║" "${line:58}"
done
tvx_expect_row 6 "╔═══════════════════╩═════════════════════════════════════╩════════════════════╗"
tvx_expect_row 7 '║ Tolvenix does "fuzzy-logic" flexible-match text searching.  You type in the  ║'
tvx_expect_row 8 "║ words or phrase you are looking for, as near as you can remember it.  CLOSE  ║"
tvx_expect_row 9 "║ IS GOOD ENOUGH!  Tolvenix then scans one file, all files in a directory, or  ║"
tvx_expect_row 10 '║ all files on the entire drive, and displays the matched text in "best match  ║'
tvx_expect_row 11 "║ first\" order.  Press F1 for more information.                                ║"
tvx_expect_row 12 "╟$(repeat ─ 78)╢"
for row in 13 14 15 16 17 18 19 20 21; do
    tvx_expect_row $row "║$(blanks 78)║"
done
tvx_expect_row 22 "╟────────┬───────┬────────┬────────────────┬───────────────────────────────────╢"
tvx_expect_row 23 '║"Q"=Quit│F1=Info│F2=Diag.│F4=Errata/Revlog│Spacebar=Main Program              ║'
tvx_expect_row 24 "╚════════╧═══════╧════════╧════════════════╧═══════════════════════════════════╝"

# Scheme 3: yellow on blue, the banner blue on grey; the cursor hidden.
tvx_expect_eq "look of the text" "fg=11 bg=4" "$(tvx_cell_style 3 7)"
tvx_expect_eq "look of the frame" "fg=11 bg=4" "$(tvx_cell_style 1 24)"
tvx_expect_eq "look of the banner" "fg=4 bg=7" "$(tvx_cell_style 35 2)"
if tvx_cursor_visible; then tvx_fail "the cursor shows on the opening screen"; fi
tvx_alternate_screen || tvx_fail "the program does not use the alternate screen"

# Keys that mean nothing here change nothing; Ctrl-C is an ordinary key, not an interrupt.
tvx_send C-c F3 Escape Up
sleep 0.3
tvx_exited && tvx_fail "the program ended on a key other than Q"
tvx_expect_row 2 "$(blanks 20)║             TOLVENIX                ║$(blanks 21)"

tvx_send q
tvx_expect_exit 0
tvx_expect_terminal_restored
tvx_screen_lacks "TOLVENIX" || tvx_fail "the program's screen is still shown after the end"
tvx_pass
