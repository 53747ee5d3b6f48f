# F8 on a real terminal: the hit's file opens in the user's editor at the line of the
# hit's first matched byte, with the terminal handed over as on exit; afterwards the main
# search screen is exactly as it was. An editor that cannot be started gives a message.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

# A.TXT (CR LF line ends) holds the best hit on line 31; B.TXT (LF) a weaker one on line 1.
{
    for n in $(seq -w 1 30); do printf 'row %s is filler text\r\n' "$n"; done
    printf 'and then the elephants on parade went by\r\n'
    for n in $(seq -w 32 60); do printf 'row %s is more filler\r\n' "$n"; done
} > "$TVX_CWD/A.TXT"
printf 'one elephant here\nand nothing more\n' > "$TVX_CWD/B.TXT"
host_a=$(cd "$TVX_CWD" && pwd -P)/A.TXT

# The stand-in editor keeps its arguments, the terminal's modes and a line it reads.
mkdir -p "$TVX_DIR/bin"
editor=$TVX_DIR/bin/tvx-edit
write_editor() {
    cat > "$editor" <<EOF
#!/bin/sh
printf '%s\n' "\$@" > "$TVX_DIR/arguments.part"
stty -g > "$TVX_DIR/stty.editor"
mv "$TVX_DIR/arguments.part" "$TVX_DIR/arguments"
printf 'EDITOR SCREEN\n'
IFS= read -r line
printf '%s' "\$line" | od -An -c > "$TVX_DIR/typed"
EOF
    chmod 755 "$editor"
}
write_editor
TVX_ENV="VISUAL= PAGER= EDITOR=tvx-edit PATH=$TVX_DIR/bin:/usr/bin:/bin"

tvx_open_main_screen
# No hit yet: F8 and Alt-8 do nothing.
before=$(tvx_screen)
tvx_send F8
tvx_send M-8
sleep 0.5
[ -e "$TVX_DIR/arguments" ] && tvx_fail "F8 without a hit started the editor"
tvx_expect_eq "screen after F8 without a hit" "$before" "$(tvx_screen)"

tvx_search_here "elefant parrade" "*.TXT"
tvx_wait_for "#   1 of   2"
# A scroll place of its own, and the search text field active with its cursor.
row5=$(tvx_row 5)
tvx_send Down
tvx_until eval '[ "$(tvx_row 5)" != "$row5" ]' || tvx_fail "Down did not scroll"
before=$(tvx_screen_looks)
cursor_before=$(tvx_cursor)

tvx_send F8
tvx_until test -e "$TVX_DIR/arguments" || tvx_fail "the editor was not started"
tvx_expect_eq "editor arguments" "+31
$host_a" "$(cat "$TVX_DIR/arguments")"
# The terminal as the shell left it: its modes, the normal screen, no keypad mode, and no
# bracketed paste (a paste arrives as its bare text).
tvx_expect_eq "terminal modes for the editor" "$(cat "$TVX_DIR/stty.before")" "$(cat "$TVX_DIR/stty.editor")"
if tvx_alternate_screen; then tvx_fail "the editor got the alternate screen"; fi
tvx_wait_for "EDITOR SCREEN"
tvx_expect_eq "keypad mode for the editor" 0 "$(tvx_pane '#{keypad_flag}')"
tvx_tmux set-buffer -b tvx "pasted words"
tvx_tmux paste-buffer -p -b tvx -t "$TVX_SESSION"
tvx_send Enter
tvx_until test -e "$TVX_DIR/typed" || tvx_fail "the editor did not end"
tvx_expect_eq "text pasted into the editor" "$(printf 'pasted words' | od -An -c)" "$(cat "$TVX_DIR/typed")"

# Back: the same screen, the same colours, the same cursor, and the keys work again.
screen_back() { [ "$(tvx_screen_looks)" = "$before" ]; }
tvx_until screen_back || tvx_fail "the screen after the editor differs:
$(diff <(echo "$before") <(tvx_screen_looks))"
tvx_alternate_screen || tvx_fail "the program did not take the alternate screen back"
tvx_expect_eq "cursor after the editor" "$cursor_before" "$(tvx_cursor)"
tvx_send F6
tvx_wait_for "#   2 of   2"
tvx_wait_for "one elephant here"

# Alt-8 opens hit 2 (line 1 of B.TXT).
rm -f "$TVX_DIR/arguments" "$TVX_DIR/typed"
tvx_send M-8
tvx_until test -e "$TVX_DIR/arguments" || tvx_fail "Alt-8 did not start the editor"
tvx_expect_eq "editor arguments for hit 2" "+1
$(dirname "$host_a")/B.TXT" "$(cat "$TVX_DIR/arguments")"
tvx_send Enter
tvx_until test -e "$TVX_DIR/typed" || tvx_fail "the editor did not end"
tvx_until tvx_alternate_screen || tvx_fail "the program did not take the alternate screen back"
tvx_wait_for "#   2 of   2"
tvx_wait_for "one elephant here"

# The editor gone: a message on row 25, nothing else changes.
rm "$editor"
before=$(tvx_screen_looks)
tvx_send F8
tvx_wait_row 25 "Couldn't start the editor \"tvx-edit\" (set by EDITOR)."
tvx_send Escape
# Row 25 is back at rest: the line of the top row and the file.
tvx_until tvx_row_is 25 "Line 1  $(dirname "$host_a")/B.TXT" || tvx_fail "the message stayed"
tvx_expect_eq "screen after the message" "$before" "$(tvx_screen_looks)"
tvx_quit_from_main_screen
tvx_expect_terminal_restored

# tvx_editor_up: a fresh program with one hit, F8, and the editor showing.
tvx_editor_up() {
    rm -f "$TVX_DIR"/arguments "$TVX_DIR"/typed "$TVX_DIR"/editor.*
    tvx_restart
    tvx_wait_for "Spacebar=Main Program"
    tvx_send Space
    tvx_wait_for "MAIN SEARCH SCREEN"
    tvx_search_here "elefant parrade" "A.TXT"
    tvx_send F8
    tvx_wait_for "EDITOR SCREEN"
}
# tvx_state PID: the process's state letter (T when stopped); empty once it is gone.
tvx_state() { ps -o stat= -p "$1" 2>/dev/null | cut -c1; }
program_pid() { pgrep -P "$(tvx_pane '#{pane_pid}')" | head -1; }

# A stopped editor (Ctrl-Z) stops the program too, where a shell with job control can
# continue both. The pane's shell has none (nothing could continue a stopped program), so
# the stop passes: the editor runs on, and what is typed still reaches it.
write_editor
tvx_editor_up
tvx_until test -e "$TVX_DIR/arguments" || tvx_fail "the editor was not started"
program=$(program_pid)
editor_pid=$(pgrep -P "$program" | head -1)
kill -STOP "$editor_pid"
tvx_until eval '[ "$(tvx_state "$editor_pid")" = S ]' || tvx_fail "the stopped editor was not continued"
tvx_type "after the stop"
tvx_send Enter
tvx_until test -e "$TVX_DIR/typed" || tvx_fail "the editor did not get the terminal back"
tvx_expect_eq "text typed after the stop" "$(printf 'after the stop' | od -An -c)" "$(cat "$TVX_DIR/typed")"
tvx_wait_for "#   1 of   1"
tvx_quit_from_main_screen
tvx_expect_terminal_restored

# sigterm_while_editing TRAP: an editor that sets TRAP and modes of its own runs (and
# what it runs); SIGTERM ends the program with the signal's status, the editor is gone,
# and the shell's modes are back.
sigterm_while_editing() {
    cat > "$editor" <<EOF
#!/bin/sh
$1
stty -icanon -echo -onlcr
echo \$\$ > "$TVX_DIR/editor.pid"
printf 'EDITOR SCREEN\n'
while :; do sleep 0.05; done
EOF
    tvx_editor_up
    tvx_until test -e "$TVX_DIR/editor.pid" || tvx_fail "the editor did not start"
    tvx_signal_program TERM
    tvx_expect_exit 143
    tvx_until eval '[ -z "$(tvx_state "$(cat "$TVX_DIR/editor.pid")")" ]' || tvx_fail "the editor still runs"
    tvx_expect_terminal_restored
}

# The editor gets the signal too and ends.
sigterm_while_editing "trap 'echo TERM > \"$TVX_DIR/editor.term\"; exit 143' TERM"
test -e "$TVX_DIR/editor.term" || tvx_fail "the editor did not get the signal"
# An editor that ignores the signal does not keep the program from ending: it is killed
# after its few seconds' grace.
sigterm_while_editing "trap '' TERM"
tvx_pass
