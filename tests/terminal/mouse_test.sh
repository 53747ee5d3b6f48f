# The mouse where a screen has no use for it (the main screen without hits, away from the
# key labels): its reports are asked for while the program runs, read whole and ignored
# (nothing typed, nothing changed), and the keys after them act as ever. Every way out
# stops the reports. (What the mouse does on the hit list and the viewer: hitlist_test.)
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

mouse_modes() { tvx_pane '#{mouse_standard_flag} #{mouse_sgr_flag}'; }

tvx_open_main_screen
tvx_expect_eq "mouse reports while the program runs" "1 1" "$(mouse_modes)"
before=$(tvx_screen_looks)
cursor=$(tvx_cursor)
# A click and its release on the search field, the wheel both ways, a double click, a
# report cut in two by a pause, the right button.
tvx_send_hex 1b 5b 3c 30 3b 32 30 3b 32 30 4d 1b 5b 3c 30 3b 32 30 3b 32 30 6d
tvx_send_hex 1b 5b 3c 36 34 3b 34 30 3b 31 30 4d
tvx_send_hex 1b 5b 3c 36 35 3b 34 30 3b 31 30 4d
tvx_send_hex 1b 5b 3c 30 3b 35 3b 35 4d 1b 5b 3c 30 3b 35 3b 35 4d
tvx_send_hex 1b 5b 3c 30 3b 31
sleep 0.2
tvx_send_hex 32 3b 37 4d
tvx_send_hex 1b 5b 3c 32 3b 35 3b 35 4d
sleep 0.5
tvx_expect_eq "the screen after the mouse" "$before" "$(tvx_screen_looks)"
tvx_expect_eq "the cursor after the mouse" "$cursor" "$(tvx_cursor)"
# The next key types as ever, alone: no part of a report went into the field.
tvx_type "x"
tvx_until eval '[[ "$(tvx_row 20)" == *"Search for: x "* ]]' || tvx_fail "the key after the mouse: $(tvx_row 20)"
tvx_quit_from_main_screen
tvx_expect_terminal_restored
tvx_expect_eq "mouse reports after the end" "0 0" "$(mouse_modes)"

# Ended by a signal: the restore stops them too.
tvx_restart
tvx_wait_for "Spacebar=Main Program"
tvx_expect_eq "mouse reports on the opening screen" "1 1" "$(mouse_modes)"
tvx_signal_program TERM
tvx_expect_exit 143
tvx_expect_terminal_restored
tvx_expect_eq "mouse reports after SIGTERM" "0 0" "$(mouse_modes)"
tvx_pass
