# The presenter on terminals larger than 80 x 25: a screen of the terminal's whole size,
# drawn afresh at each resize with no cell of the old one left, the notice below 80 x 25,
# and the mouse's reports read as keys with their cells, whatever the read boundaries.
# The program in the pane is a stand-in (TVX_PRESENT_PROBE) that shows a framed screen of
# the size it is given and, on row 2, the last key it read and how many.
. "$(dirname "$0")/lib.sh"
tvx_init "${TVX_PRESENT_PROBE:-}"

# expected_screen COLUMNS ROWS STATUS: the stand-in's screen as the terminal shows it.
expected_screen() {
    local w=$1 h=$2 status="size $1x$2 $3" r
    local dots rule
    dots=$(printf '%*s' $((w - 2)) '' | tr ' ' '.')
    rule=$(printf '%*s' $((w - 2)) '' | tr ' ' '-')
    for ((r = 1; r <= h; r++)); do
        if ((r == 1 || r == h)); then echo "|$rule|"
        elif ((r == 2)); then echo "|.$status${dots:${#status}+1}|"
        else echo "|$dots|"
        fi
    done
}
screen_is() { [ "$(tvx_screen)" = "$(expected_screen "$@")" ]; }
expect_screen() {
    tvx_until screen_is "$@" || tvx_fail "the screen is not the $1 x $2 one with \"$3\":
$(diff <(expected_screen "$@") <(tvx_screen) | head -20)"
}

tvx_start_size 132 43
expect_screen 132 43 "ready"
tvx_expect_eq "mouse reports asked for" "1 1" "$(tvx_pane '#{mouse_standard_flag} #{mouse_sgr_flag}')"

# Mouse reports (ESC [ < button ; column ; row M, m on release), cells counted from 0.
tvx_send_hex 1b 5b 3c 30 3b 35 3b 33 4d                       # left press at column 5, row 3
expect_screen 132 43 "key 203 at 4,2 read 1"
tvx_send_hex 1b 5b 3c 30 3b 35 3b 33 6d                       # its release: no key
tvx_send_hex 1b 5b 3c 36 34 3b 31 33 32 3b 34 33 4d           # wheel up at the bottom right
expect_screen 132 43 "key 201 at 131,42 read 2"
tvx_send_hex 1b 5b 3c 36 35 3b 31 3b 31 4d                    # wheel down
expect_screen 132 43 "key 202 at 0,0 read 3"
# Two presses on one cell at once: a click, then a double click.
tvx_send_hex 1b 5b 3c 30 3b 39 3b 39 4d 1b 5b 3c 30 3b 39 3b 39 6d 1b 5b 3c 30 3b 39 3b 39 4d
expect_screen 132 43 "key 204 at 8,8 read 5"
# A report cut in two with a pause longer than the wait for a lone Esc: one click, no text.
tvx_send_hex 1b 5b 3c 30 3b 31 32
sleep 0.2
tvx_send_hex 3b 37 4d
expect_screen 132 43 "key 203 at 11,6 read 6"
# The other buttons and a malformed report are no keys; the next key is read as itself.
tvx_send_hex 1b 5b 3c 32 3b 35 3b 35 4d 1b 5b 3c 30 3b 35 4d
tvx_type "x"
expect_screen 132 43 "key 120 at -1,-1 read 7"

# Smaller, still at least 80 x 25: drawn afresh at the new size.
tvx_resize 100 30
expect_screen 100 30 "key 120 at -1,-1 read 7"
# Below 80 x 25: the notice; larger again: the screen is back at the terminal's size.
tvx_resize 70 20
tvx_wait_for "Tolvenix needs a terminal of at least 80 columns and 25 rows."
# The mouse over the notice points at nothing: no key.
tvx_send_hex 1b 5b 3c 30 3b 35 3b 33 4d 1b 5b 3c 36 34 3b 35 3b 33 4d
sleep 0.3
tvx_resize 120 40
expect_screen 120 40 "key 120 at -1,-1 read 7"
tvx_resize 80 25
expect_screen 80 25 "key 120 at -1,-1 read 7"

tvx_send q
tvx_expect_exit 0
tvx_expect_terminal_restored
tvx_expect_eq "mouse reports after the end" "0 0" "$(tvx_pane '#{mouse_standard_flag} #{mouse_sgr_flag}')"
tvx_pass
