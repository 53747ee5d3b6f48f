# How the program's screen meets the real terminal: colours by terminal kind, the fallback
# without UTF-8, monochrome, resizing, keys through the terminal, and the end by a signal.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"
opening="Spacebar=Main Program"

# An 8-colour terminal: bright yellow becomes bold brown; no UTF-8: line-drawing characters.
TVX_TERM=screen TVX_LANG=C tvx_start
tvx_wait_for "$opening"
tvx_expect_eq "yellow on 8 colours" "fg=3 bg=4 bold" "$(tvx_cell_style 3 7)"
tvx_expect_eq "banner on 8 colours" "fg=4 bg=7" "$(tvx_cell_style 35 2)"
row1=$(tvx_row 1)
case $row1 in
*"═"* | *"╔"*) tvx_fail "UTF-8 box characters sent to a terminal without UTF-8: $row1" ;;
esac
tvx_expect_row 6 "l$(printf 'q%.0s' {1..19})v$(printf 'q%.0s' {1..37})v$(printf 'q%.0s' {1..20})k"
[ "$(tvx_row 7)" = "$(tvx_row 7 | LC_ALL=C tr -cd '\11\12\15\40-\176')" ] ||
    tvx_fail "bytes outside ASCII in the text rows without UTF-8"

# Monochrome when NO_COLOR is set: the light background of the highlight shows reversed.
TVX_ENV="NO_COLOR=1" tvx_restart
tvx_wait_for "$opening"
tvx_expect_eq "normal text on monochrome" "fg=default bg=default" "$(tvx_cell_style 3 7)"
tvx_expect_eq "highlight on monochrome" "fg=default bg=default reverse" "$(tvx_cell_style 35 2)"

# Too small a terminal says so; large enough again, the screen is back. A resize is no key.
tvx_restart
tvx_wait_for "$opening"
tvx_resize 79 25
tvx_wait_for "Tolvenix needs a terminal of at least 80 columns and 25 rows."
tvx_resize 80 24
tvx_wait_for "Tolvenix needs a terminal of at least 80 columns and 25 rows."
tvx_resize 100 30
tvx_wait_for "$opening"
tvx_wait_row 29 "╚════════╧═══════╧════════╧════════════════╧═══════════════════════════════════$(printf '═%.0s' {1..20})╝"
tvx_expect_row 30 ""
tvx_resize 80 25
tvx_wait_row 2 "$(printf '%20s' '')║             TOLVENIX                ║"

# Keys through the terminal: Alt-1 stands for F1; Esc alone is told from a sequence.
tvx_send M-1
tvx_wait_gone "$opening"
tvx_send Escape
tvx_wait_for "$opening"
tvx_send_hex 1b 4f 50   # F1 as xterm sends it
tvx_wait_gone "$opening"
tvx_send Escape
tvx_wait_for "$opening"

# SIGTERM gives the terminal back and ends the program with 128 + 15.
tvx_signal_program TERM
tvx_expect_exit 143
tvx_expect_terminal_restored
tvx_pass
