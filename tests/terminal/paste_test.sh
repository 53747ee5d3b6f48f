# Pasting on a real terminal: the program turns bracketed paste on, so a paste types its
# text into the field; every way out turns it off again.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

# tvx_paste TEXT: pastes TEXT into the pane as a terminal does, bracketed when the program
# has asked for it.
tvx_paste() {
    tvx_tmux set-buffer -b tvx-paste -- "$1"
    tvx_tmux paste-buffer -p -b tvx-paste -t "$TVX_SESSION"
}

# After the end the shell's terminal echoes a paste as typed: no paste markers around it.
expect_paste_mode_off() {
    tvx_paste "pasted-after-$1"
    tvx_wait_for "pasted-after-$1"
    if tvx_screen_has "[200~"; then tvx_fail "bracketed paste still on after $1"; fi
}

tvx_open_main_screen
tvx_paste "elefant parrade"
tvx_until eval '[[ "$(tvx_row 20)" == *"Search for: elefant parrade "* ]]' ||
    tvx_fail "the paste did not arrive whole in the search field"
tvx_send Enter
tvx_wait_for "SEARCH SPECIFICATION"
# Only what a file spec may hold goes in: the drive and path characters are dropped
# without a word; a blank and a + are a name's like any other.
tvx_paste "ab/ c:+.txt"
tvx_until eval '[[ "$(tvx_row 21)" == *"ab c+.txt "* ]]' || tvx_fail "the file spec paste"
tvx_expect_row 25 ""
tvx_send Escape
tvx_wait_for "Spacebar=Main Program"
# Elsewhere a paste is one key that does nothing: the "q" in it does not end the program.
tvx_paste "q"
sleep 0.3
tvx_screen_has "Spacebar=Main Program" || tvx_fail "a paste on the opening screen acted"
# A start marker without its end (text holding one, pasted where there is no bracketed
# paste): once the bytes pause, the paste is over and the keys act again. A key sent
# before the pause counts as pasted text, so F1 is sent again after each wait.
tvx_send_hex 1b 5b 32 30 30 7e 61 62 63
helped=
for _ in $(seq 1 20); do
    sleep 0.3
    tvx_send F1
    if TVX_TIMEOUT=1 tvx_until tvx_screen_lacks "Spacebar=Main Program"; then helped=1; break; fi
done
[ -n "$helped" ] || tvx_fail "no key acts after a paste's start marker without its end"
tvx_send Escape
tvx_wait_for "Spacebar=Main Program"
tvx_send q
tvx_expect_exit 0
tvx_expect_terminal_restored
expect_paste_mode_off "Q"

# Ended by a signal: the restore turns it off too.
tvx_restart
tvx_wait_for "Spacebar=Main Program"
tvx_signal_program TERM
tvx_expect_exit 143
tvx_expect_terminal_restored
expect_paste_mode_off "SIGTERM"
tvx_pass
