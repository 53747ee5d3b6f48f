# Saving the defaults under a file-size limit smaller than the program file: the new copy
# cannot be written, the saving screen says so, the program goes on and ends normally, the
# program file is as it was and no new copy (.tolvenix.XXXXXX) is left beside it.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

mkdir -p "$TVX_DIR/prog" || tvx_fail "no directory for the copy"
copy=$TVX_DIR/prog/tolvenix
cp "$1" "$copy" && chmod 755 "$copy" || tvx_fail "cannot copy the program"
size_kb=$(($(stat -c %s "$copy") / 1024))
[ "$size_kb" -gt 8 ] || tvx_fail "the program file is too small for the test"
# The program runs under the limit (in the shell's blocks, 512 or 1024 bytes: below the size either way).
limited=$TVX_DIR/limited.sh
printf '#!/bin/sh\nulimit -f %d || exit 97\nexec %s "$@"\n' "$((size_kb / 2))" "$(printf '%q' "$copy")" > "$limited"
chmod 755 "$limited"
TVX_BIN=$limited

tvx_open_main_screen
tvx_send F3
tvx_wait_for "UTILITY SETTINGS"
tvx_send F10
tvx_wait_for "If OK, press Enter."
tvx_send Enter
TVX_TIMEOUT=20 tvx_wait_for "Couldn't replace the settings in the file.  Press any key to continue."
tvx_screen_has "...found it." || tvx_fail "the file was not found first"
tvx_screen_has "...found them." || tvx_fail "the settings were not found first"
tvx_screen_lacks "Default settings now successfully changed" || tvx_fail "a failed save was reported as done"
tvx_send Space
tvx_wait_for "MANUAL PROGRAM-LOCATION ENTRY"
tvx_send Escape
tvx_wait_for "UTILITY SETTINGS"
tvx_leave_program
tvx_expect_terminal_restored

cmp -s "$1" "$copy" || tvx_fail "the program file changed"
left=$(find "$TVX_DIR/prog" -mindepth 1 ! -name tolvenix)
[ -z "$left" ] || tvx_fail "left behind: $left"
tvx_pass
