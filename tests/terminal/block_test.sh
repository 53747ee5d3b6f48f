# The Block Mark/Print screen on a real terminal: search a fixture directory, F4 on the
# first hit, mark four lines, F9 and Enter, and the file on disk holds exactly those lines;
# then F10 hands the same bytes to a stand-in print spooler (where there is no /dev/lp0).
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

{
    printf 'The elephants on parade were big.\r\n'
    for n in $(seq -w 1 30); do printf 'row %s is filler text\r\n' "$n"; done
} > "$TVX_CWD/A.TXT"
printf 'one elephant here\r\n' > "$TVX_CWD/B.TXT"

HIGHLIGHT="fg=4 bg=7"
NORMAL="fg=11 bg=4"

cursor_is() { [ "$(tvx_cursor)" = "$1" ]; }
move_cursor() {  # KEY TIMES: the cursor row follows each key before the next is sent
    local key=$1 times=$2 k row
    for ((k = 0; k < times; k++)); do
        row=$(tvx_cursor); row=${row#*,}
        if [ "$key" = Up ]; then row=$((row - 1)); else row=$((row + 1)); fi
        tvx_send "$key"
        tvx_until cursor_is "1,$row" || tvx_fail "the cursor did not reach row $row (at $(tvx_cursor))"
    done
}
style_is() { [ "$(tvx_cell_style "$1" "$2")" = "$3" ]; }

# The stand-in lp, alone on the program's PATH, keeps its arguments and its input, and
# writes on the terminal itself, as a spooler that asks or reports there may.
spool=$TVX_DIR/spool
mkdir -p "$spool/bin"
cat > "$spool/bin/lp" <<EOF
#!/bin/sh
PATH=/usr/bin:/bin
printf '%s\n' "\$@" >> "$spool/arguments"
cat >> "$spool/input"
printf '\033[HSPOOLER WAS HERE' > /dev/tty 2>/dev/null
EOF
chmod 755 "$spool/bin/lp"
TVX_ENV="PATH=$spool/bin"

tvx_open_main_screen

tvx_search_here "elefant parrade" "*.TXT"
tvx_wait_for "#   1 of   2"
tvx_wait_row 5 "The elephants on parade were big."

tvx_send F4
tvx_wait_for " BLOCK MARK/PRINT "
tvx_wait_row 23 "║F1=Help │F5=Mark Start │F6=Mark End │F9=File Block │F10=Print Block │ESC=Exit ║"
tvx_expect_row 18 "║TO MARK A BLOCK OF TEXT AND SEND IT TO A FILE OR PRINTER:  Move the cursor    ║"
tvx_until cursor_is "1,10" || tvx_fail "the cursor is not on row 10 (at $(tvx_cursor))"
tvx_cursor_visible || tvx_fail "the cursor is hidden on the block screen"
# Without match highlighting: the matched letters of row 5 look like the rest.
tvx_expect_eq "look of a matched letter" "$NORMAL" "$(tvx_cell_style 5 5)"
file_name=$(tvx_row 3 | sed -e 's/^.*File: //' -e 's/ *[0-9]*% into file.*$//')
[ -n "$file_name" ] || tvx_fail "no file name on row 3"

# F5 on row 5 (no block yet, nothing lit), F6 on row 9: rows 5 to 8 in the highlight colours.
move_cursor Up 5
tvx_send F5
sleep 0.3
tvx_expect_eq "look of row 5 before F6" "$NORMAL" "$(tvx_cell_style 1 5)"
move_cursor Down 4
tvx_send F6
tvx_until style_is 1 8 "$HIGHLIGHT" || tvx_fail "row 8 not highlighted after F6"
for row in 5 6 7 8; do tvx_expect_eq "look of row $row" "$HIGHLIGHT" "$(tvx_cell_style 1 $row)"; done
tvx_expect_eq "look of row 9" "$NORMAL" "$(tvx_cell_style 1 9)"

# F9, Enter on the suggested name: TOLVENIX.OUT in the directory the program started in.
tvx_send F9
tvx_wait_for "DISK FILE TO SEND THE TEXT BLOCK TO:"
tvx_until tvx_screen_has "FILENAME: C:" || tvx_fail "no suggested name"
tvx_screen_has "TOLVENIX.OUT" || tvx_fail "the suggested name is not TOLVENIX.OUT"
tvx_send Enter
tvx_wait_for "Done.  \"F\" adds form-feeds, \"Enter\" adds blank lines, any other key quits."
tvx_screen_has "SENDING THE MARKED BLOCK TO: C:" || tvx_fail "no sending text"
tvx_send Escape
tvx_wait_for "TO MARK A BLOCK OF TEXT AND SEND IT TO A FILE OR PRINTER"

out=$TVX_CWD/TOLVENIX.OUT
[ -f "$out" ] || tvx_fail "no TOLVENIX.OUT in the start directory"
text="TOLVENIX data from:  $file_name"
pad=$((39 - ${#text} / 2))
expected=$TVX_DIR/expected.out
{
    printf '\r\n\r\n\r\n%*s%s\r\n\r\n' "$pad" "" "$text"
    printf 'The elephants on parade were big.\r\n'
    printf ' row 01 is filler text\r\n row 02 is filler text\r\n row 03 is filler text\r\n'
    printf '\r\n'
} > "$expected"
cmp -s "$expected" "$out" || tvx_fail "TOLVENIX.OUT differs:
$(od -c "$out" | head -20)
expected:
$(od -c "$expected" | head -20)"

# After the sending the block's last line stands at the top.
tvx_wait_row 5 " row 03 is filler text"

# F10 to LPT1, a key to go on, Esc at the closing prompt: one job, the file's bytes.
if [ -e /dev/lp0 ]; then
    echo "note: /dev/lp0 exists, so LPT1 is that device; the spooler part is left out"
else
    tvx_send F10
    tvx_wait_for "ABOUT TO SEND THE MARKED BLOCK TO THE PRINTER CONNECTED TO \"LPT1.\""
    tvx_send Enter
    tvx_wait_for "Done.  \"F\" adds form-feeds, \"Enter\" adds blank lines, any other key quits."
    tvx_screen_has "SENDING THE MARKED BLOCK TO: \"LPT1\"" || tvx_fail "no sending text for LPT1"
    [ ! -e "$spool/input" ] || tvx_fail "the spooler was started before the closing prompt ended"
    tvx_send Escape
    tvx_wait_for "TO MARK A BLOCK OF TEXT AND SEND IT TO A FILE OR PRINTER"
    tvx_screen_lacks "Problem with the block's destination!" || tvx_fail "the spooler's job failed"
    # What the spooler wrote on the terminal is drawn over: the whole screen is drawn again.
    tvx_until tvx_screen_lacks "SPOOLER WAS HERE" || tvx_fail "the spooler's output stayed on the screen"
    tvx_expect_eq "the spooler's arguments" "-s" "$(cat "$spool/arguments")"
    cmp -s "$expected" "$spool/input" || tvx_fail "the print job differs:
$(od -c "$spool/input" | head -20)"
fi

# Esc returns to the main search screen, drawn afresh.
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_until tvx_screen_has "#   1 of   2" || tvx_fail "the counter changed"
tvx_send Escape
tvx_wait_for "Spacebar=Main Program"
tvx_send Q
tvx_expect_exit 0
tvx_pass
