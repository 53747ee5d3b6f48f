# The user's defaults file: with a program file that cannot be replaced (no write bit:
# refused also for root), F10 proposes the defaults file, Enter makes it with the folder,
# the program file stays as it was, and the next start reads it. An invalid one is then
# ignored with one line on the terminal, and the built-in defaults hold.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

copy=$TVX_DIR/prog/tolvenix
tvx_use_copy "$copy"
chmod 555 "$copy"
defaults=$TVX_CONFIG/tolvenix/defaults
M=$(tvx_marker_offset "$1")

tvx_open_main_screen
tvx_send F3
tvx_wait_for "UTILITY SETTINGS"
tvx_change_setting F4 Up "Expand tabs to how many spaces │ 6"
tvx_send F10
tvx_wait_for "If OK, press Enter."
tvx_expect_row_starts 9 "║  The defaults file to be updated is: C:\\"
[[ "$(tvx_row 9)" == *'\tolvenix\defaults'*"║" ]] || tvx_fail "row 9 does not name the defaults file: [$(tvx_row 9)]"
tvx_send Enter
TVX_TIMEOUT=20 tvx_wait_for "---- Press any key to return to the previous screen ----"
tvx_expect_row_starts 13 "║  Creating the file C:\\"
[[ "$(tvx_row 13)" == *"...done."*"║" ]] || tvx_fail "row 13 does not report the file made: [$(tvx_row 13)]"
tvx_expect_row_starts 14 "║  Default settings now successfully changed in the file."
tvx_expect_inside_frame
tvx_send Space
tvx_wait_for "UTILITY SETTINGS"
tvx_leave_program

[ -f "$defaults" ] || tvx_fail "no defaults file at $defaults"
# The block, then the addition: "TVX+", version 1, one byte of data (the delivered rules).
tvx_expect_eq "defaults file size" 458 "$(stat -c %s "$defaults")"
tvx_expect_eq "the addition after the block" 5456582b010113 "$(tvx_file_bytes "$defaults" 451 7)"
tvx_expect_eq "marker in the defaults file" 1 "$(tvx_marker_offset "$defaults")"
tvx_expect_eq "tab width in the defaults file" 06 "$(tvx_file_bytes "$defaults" 13 1)"
tvx_expect_eq "every other byte of the block" "$(tvx_file_bytes "$1" $((M - 1)) 13)$(tvx_file_bytes "$1" $((M + 13)) 437)" "$(tvx_file_bytes "$defaults" 0 13)$(tvx_file_bytes "$defaults" 14 437)"
cmp "$1" "$copy" >/dev/null || tvx_fail "the program file was changed"

# The next start reads the defaults file.
restart() {
    tvx_tmux kill-session -t "$TVX_SESSION" >/dev/null 2>&1
    rm -f "$TVX_DIR/status"
    tvx_open_main_screen
    tvx_send F3
    tvx_wait_for "UTILITY SETTINGS"
}
restart
tvx_screen_has "Expand tabs to how many spaces │ 6" || tvx_fail "the saved tab width was not loaded"
tvx_leave_program

# A short file is ignored: one line on the terminal, the built-in tab width.
head -c 450 "$defaults" > "$defaults.short" && mv "$defaults.short" "$defaults"
restart
tvx_screen_has "Expand tabs to how many spaces │ 5" || tvx_fail "the built-in tab width does not hold"
tvx_leave_program
tvx_expect_terminal_restored
# The terminal's rows joined where the line wrapped.
shown=$(tvx_tmux capture-pane -p -J -t "$TVX_SESSION" | sed -n '/^TVX-BEFORE$/,/^TVX-AFTER$/p')
tvx_expect_eq "the program's output" "TVX-BEFORE
tolvenix: ignoring the defaults file $defaults: it is not a defaults block of 451 bytes
TVX-AFTER" "$shown"
tvx_pass
