# A current directory whose name holds é, Cyrillic and CJK: on a UTF-8 terminal the
# "Current location" rows show its characters (日 in two columns); under LANG=C each byte
# is a cell of its own and the path is cut by bytes.
. "$(dirname "$0")/lib.sh"
name='ÉTÉ-ЖУК-日本'
tvx_init "$1"
TVX_CWD=$TVX_DIR/work/$name
mkdir -p "$TVX_CWD"
real=$(realpath "$TVX_DIR")
location="C:$(printf '%s' "$real/work" | tr / '\\' | tr a-z A-Z)\\$name"

# The Search Specifications screen and the summary, on the screen of the terminal.
tvx_open_main_screen
tvx_send F2
tvx_wait_for "SEARCH SPECIFICATIONS"
tvx_row 2 | grep -qF "(Current location: $location)" || tvx_fail "row 2 is not the location: $(tvx_row 2)"
tvx_send Escape
tvx_wait_gone "SEARCH SPECIFICATIONS"
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_send Enter
tvx_wait_for "SEARCH SPECIFICATION"
tvx_screen_has "(Current location: $location)" || tvx_fail "the summary's location is not $location:
$(tvx_screen)"
tvx_screen_has "BEGIN SEARCH AT: $location" || tvx_fail "the summary does not begin at $location:
$(tvx_screen)"
tvx_send Enter
tvx_wait_gone "BEGIN SEARCH AT:"
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_quit_from_main_screen

# Under LANG=C: a cell a byte, the path cut by bytes to the 46 cells of row 2's room.
TVX_LANG=C tvx_restart
tvx_wait_for "Spacebar=Main Program"
tvx_send Space
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_send F2
tvx_wait_for "SEARCH SPECIFICATIONS"
row=$(tvx_row 2)
lead="(Current location: "
inside=${row#*"$lead"}
inside=${inside%")"*}
bytes=$(printf '%s' "$location" | LC_ALL=C wc -c)
tvx_expect_eq "the location's cells under LANG=C in [$row]" "$(( bytes < 46 ? bytes : 46 ))" "${#inside}"
tvx_leave_program
tvx_pass
