# Saving from a program file whose path is longer than DOS's 80 characters: two copies side
# by side, NAME (its C:\ path exactly 80 characters) and NAME.new, and NAME.new running.
# The own path is proposed whole (a cut one would name the sibling) and is the file patched.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

name=ttttttttttttttttttttt
base=$(realpath "$TVX_DIR")
# "C:", the directory, a separator and the name make 80 characters.
pad=$((80 - 2 - 1 - ${#name} - ${#base} - 1))
if [ "$pad" -lt 1 ]; then
    echo "skipped: the test's directory $base is too long"
    exit "$TVX_SKIP"
fi
deep=$base/$(printf 'd%.0s' $(seq "$pad"))
held=$deep/$name
running=$deep/$name.new
[ $((2 + ${#held})) = 80 ] || tvx_fail "the held copy's path is $((2 + ${#held})) characters, not 80"
tvx_use_copy "$running"
cp "$1" "$held" || tvx_fail "cannot copy the program"
M=$(tvx_marker_offset "$1")
TVX_CWD=$deep

tvx_open_main_screen
tvx_send F3
tvx_wait_for "UTILITY SETTINGS"
tvx_change_setting F4 Up "Expand tabs to how many spaces │ 6"
tvx_send F10
# Proposed whole, shown by its drive and its end inside the frame; Enter patches it.
tvx_wait_for "The program file to be updated is:"
tvx_screen_has "$name.new" || tvx_fail "the proposal does not show the file's name"
tvx_expect_inside_frame
tvx_send Enter
TVX_TIMEOUT=20 tvx_wait_for "---- Press any key to return to the previous screen ----"
tvx_expect_row_starts 15 "║  Default settings now successfully changed in the file."
tvx_expect_inside_frame
tvx_send Space
tvx_wait_for "UTILITY SETTINGS"
tvx_leave_program

tvx_expect_eq "tab width in the running file" 06 "$(tvx_file_bytes "$running" $((M + 12)) 1)"
cmp "$1" "$held" >/dev/null || tvx_fail "the sibling was changed:
$(cmp -l "$1" "$held" | head -10)"
tvx_pass
