# Linux text on a UTF-8 terminal: a C file with LF line ends shows one line of the file per
# row, with the line of the top row on row 25, and a UTF-8 file shows its characters on
# their rows (an escape byte in it shows as a blank and does nothing to the terminal).
# Without UTF-8 the same file shows by the 7-bit rule.
. "$(dirname "$0")/lib.sh"
tvx_init "$1"

cat > "$TVX_CWD/MAIN.C" <<'C'
#include <stdio.h>

int main(void) {
    int counter = 0;
    for (;;) {
        if (counter++ > 10)
            break;  // leave the loop
    }
    return counter;
}
C
{
    printf 'Le caf\303\251 cr\303\250me et les croissants\n'
    printf '%080d\n' 0
    printf 'na\303\257ve r\303\251sum\303\251, 5 \303\227 3 \302\265m\n'
    printf 'esc \033[31m here\n'
    printf '\346\227\245\346\234\254\350\252\236 wide\n'
} > "$TVX_CWD/CAFE.TXT"

tvx_open_main_screen
tvx_search_here "counter" "*.C"
tvx_wait_row 5 "#include <stdio.h>"
tvx_expect_row 6 ""
tvx_expect_row 7 "int main(void) {"
tvx_expect_row 8 "    int counter = 0;"
tvx_expect_row 11 "            break;  // leave the loop"
tvx_expect_row 14 "}"
tvx_expect_row 15 ""
tvx_expect_row 16 ""
tvx_expect_row 25 "Line 1  $TVX_CWD/MAIN.C"
# Down moves by one line of the file, and row 25 follows.
tvx_send Down
tvx_wait_row 5 ""
tvx_expect_row 6 "int main(void) {"
tvx_wait_row 25 "Line 2  $TVX_CWD/MAIN.C"
tvx_send PageDown
tvx_wait_row 25 "Line 10  $TVX_CWD/MAIN.C"
tvx_expect_row 5 "}"
tvx_send Escape
tvx_wait_for "Spacebar=Main Program"
tvx_send q
tvx_expect_exit 0

tvx_restart
tvx_wait_for "Spacebar=Main Program"
tvx_send Space
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_search_here "croissants" "*.TXT"
tvx_wait_row 5 "Le café crème et les croissants"
tvx_expect_row 6 "$(printf '%080d' 0)"
tvx_expect_row 7 "naïve résumé, 5 × 3 µm"
tvx_expect_row 8 "esc  [31m here"
tvx_expect_row 9 "日本語 wide"
tvx_expect_row 10 ""
# The escape byte changed no colour: the row keeps the normal colours.
tvx_expect_eq "look of row 8 after the escape" "fg=11 bg=4" "$(tvx_cell_style 10 8)"
tvx_expect_eq "look of the text after the wide characters" "fg=11 bg=4" "$(tvx_cell_style 5 9)"
tvx_send Escape
tvx_wait_for "Spacebar=Main Program"
tvx_send q
tvx_expect_exit 0

# No UTF-8: the same layout, each character a '?', nothing but ASCII on the text rows.
TVX_LANG=C
tvx_restart
tvx_wait_for "Spacebar=Main Program"
tvx_send Space
tvx_wait_for "MAIN SEARCH SCREEN"
tvx_search_here "croissants" "*.TXT"
tvx_wait_row 5 "Le caf? cr?me et les croissants"
tvx_expect_row 7 "na?ve r?sum?, 5 ? 3 ?m"
if tvx_screen | sed -n '5,16p' | LC_ALL=C grep -q '[^ -~]'; then
    tvx_fail "bytes outside ASCII in the text rows without UTF-8"
fi
tvx_send Escape
tvx_wait_for "Spacebar=Main Program"
tvx_send q
tvx_expect_exit 0
tvx_pass
