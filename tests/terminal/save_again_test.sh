# Two saves in one run: the running program's file is replaced by the first, and the
# second still proposes and patches that same file.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

copy=$TVX_DIR/prog/tv
tvx_use_copy "$copy"
M=$(tvx_marker_offset "$1")
proposed="C:$(realpath "$copy" | tr / '\\')"

tvx_open_main_screen
tvx_send F3
tvx_wait_for "UTILITY SETTINGS"
tvx_change_setting F4 Up "Expand tabs to how many spaces │ 6"
tvx_save_proposed "$proposed"
tvx_wait_for "UTILITY SETTINGS"
tvx_expect_eq "tab width after the first save" 06 "$(tvx_file_bytes "$copy" $((M + 12)) 1)"

tvx_change_setting F4 Up "Expand tabs to how many spaces │ 7"
tvx_save_proposed "$proposed"
tvx_wait_for "UTILITY SETTINGS"
tvx_leave_program

# Only the tab width byte differs from the program as built.
expected=$TVX_DIR/expected
cp "$1" "$expected"
printf '\007' | dd of="$expected" bs=1 seek=$((M + 12)) conv=notrunc status=none
cmp "$expected" "$copy" >/dev/null || tvx_fail "the copy is not the program with tab width 7:
$(cmp -l "$expected" "$copy" | head -10)"
tvx_pass
