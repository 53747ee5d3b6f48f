# Saving the defaults into a copy of the real program file: change settings on the
# Search Specifications and the Utility Settings screens, F10, Enter; the copy's setting
# bytes and line fields hold the new values, every other byte is as it was, and the copy
# started again shows the new settings.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

original=$1
copy=$TVX_DIR/prog/tolvenix
tvx_use_copy "$copy"

# M: the offset of the marker's first character in the program file.
M=$(tvx_marker_offset "$original")
[ -n "$M" ] || tvx_fail "no defaults block in the program file"
[ "$(LC_ALL=C grep -caF 'A.X.O.L.O.|' "$original")" = 1 ] || tvx_fail "the marker occurs more than once"

resting="Press a function key to select the indicated setting."
editing="The UpArrow and Downarrow keys scroll through all allowed choices."

# change KEY STEP TEXT: on the Utility Settings screen, F-key KEY, one step Up or Down,
# the value TEXT shown, Enter.
change() {
    tvx_send "$1"
    tvx_wait_for "$editing"
    tvx_send "$2"
    tvx_wait_for "$3"
    tvx_send Enter
    tvx_wait_for "$resting"
}

# A start path must name a directory: one of the test's own, typed in the C:\ form.
mkdir -p "$TVX_DIR/Data"
start_path="C:$(realpath "$TVX_DIR/Data" | tr / '\\')"
[ ${#start_path} -le 80 ] || tvx_fail "the test's directory is too long for the defaults"

tvx_open_main_screen

# ---- Search Specifications: start path, search area, which files, a Scan List line ----
tvx_send F2
tvx_wait_for "SEARCH SPECIFICATIONS"
tvx_send F2
tvx_wait_for "Typical entries:"
tvx_type_into_row 5 "$start_path"
tvx_send Enter
tvx_wait_gone "Typical entries:"
tvx_change_setting F3 Down "Search area:  The above directory only"
tvx_change_setting F4 Up "+ SCAN LIST names"
tvx_send F6
tvx_wait_for 'Names only: no drive or path.'
tvx_type_into_row 16 " NOTES.TXT"
tvx_send Enter
tvx_wait_gone 'Names only: no drive or path.'
tvx_row 16 | grep -qF "TEST1.TXT NOTES.TXT" || tvx_fail "the Scan List line is not TEST1.TXT NOTES.TXT"
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"

# ---- Utility Settings: every setting one step away from its delivered value ----------
tvx_send F3
tvx_wait_for "UTILITY SETTINGS"
tvx_change_setting F2 Down "Beep at end of a search │ Continuous"
tvx_change_setting F3 Up "Beep on errors │ No"
tvx_change_setting F4 Up "Expand tabs to how many spaces │ 6"
tvx_change_setting F5 Up "Printer Location │ LPT2"
tvx_change_setting F6 Up "Printer left-margin offset │  1"
tvx_change_setting F7 Up "Formatted - find one (the best) match per file"
tvx_change_setting F8 Up "Flag only strong matches"
tvx_change_setting F9 Up "Text/background color select │ 4:"
scheme=$(tvx_row 18 | sed -e 's/^.*│ \(4:[^║]*\)║.*$/\1/' -e 's/ *$//')

# ---- F10, the own path proposed, Enter ------------------------------------------------
proposed="C:$(realpath "$copy" | tr / '\\')"
tvx_save_proposed "$proposed"
tvx_wait_for "UTILITY SETTINGS"
tvx_leave_program

# ---- The file: the ten setting bytes and the five fields, nothing else ------------------
[ "$(stat -c %a "$copy")" = 755 ] || tvx_fail "the copy's permission bits changed to $(stat -c %a "$copy")"
[ "$(tvx_marker_offset "$copy")" = "$M" ] || tvx_fail "the marker moved"
tvx_expect_eq "bytes M + 11 to M + 20" "02060201030400020002" "$(tvx_file_bytes "$copy" $((M + 11)) 10)"
padded() { printf '%-80s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
tvx_expect_eq "start path field" "$(padded "$start_path")" "$(tvx_file_bytes "$copy" $((M + 42)) 80)"
tvx_expect_eq "Scan List line 1 field" "$(padded 'TEST1.TXT NOTES.TXT')" "$(tvx_file_bytes "$copy" $((M + 288)) 80)"
for offset in 124 206 370; do  # unchanged lines keep their delivered text
    tvx_expect_eq "field at M + $offset" "$(tvx_file_bytes "$original" $((M + offset)) 80)" "$(tvx_file_bytes "$copy" $((M + offset)) 80)"
done

expected=$TVX_DIR/expected
cp "$original" "$expected"
put() { dd of="$expected" bs=1 seek="$1" conv=notrunc status=none; }
printf '\002\006\002\001\003\004\000\002\000\002' | put $((M + 11))
printf '%-80s' "$start_path" | put $((M + 42))
printf '%-80s' 'TEST1.TXT NOTES.TXT' | put $((M + 288))
cmp "$expected" "$copy" >/dev/null || tvx_fail "bytes outside the settings changed:
$(cmp -l "$expected" "$copy" | head -10)"

# ---- The copy started again shows the new settings ----------------------------------
tvx_tmux kill-session -t "$TVX_SESSION" >/dev/null 2>&1
rm -f "$TVX_DIR/status"
tvx_open_main_screen
tvx_wait_for "MODE:Formatted"
tvx_screen_has "one per file" || tvx_fail "the search mode was not loaded"
tvx_send F2
tvx_wait_for "SEARCH SPECIFICATIONS"
tvx_row 5 | grep -qF "$start_path" || tvx_fail "the start path was not loaded"
tvx_screen_has "Search area:  The above directory only" || tvx_fail "the search area was not loaded"
tvx_row 9 | grep -qF "+ SCAN LIST names" || tvx_fail "the file selection was not loaded"
tvx_row 16 | grep -qF "TEST1.TXT NOTES.TXT" || tvx_fail "the Scan List was not loaded"
tvx_send Escape
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_send F3
tvx_wait_for "UTILITY SETTINGS"
for text in "Beep at end of a search │ Continuous" "Beep on errors │ No " \
    "Expand tabs to how many spaces │ 6" "Printer Location │ LPT2" \
    "Printer left-margin offset │  1" "Formatted - find one (the best) match per file" \
    "Flag only strong matches" "Text/background color select │ $scheme"; do
    tvx_screen_has "$text" || tvx_fail "not loaded: $text"
done
tvx_leave_program
tvx_pass
